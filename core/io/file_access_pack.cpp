/*************************************************************************/
/*  file_access_pack.cpp                                                 */
/*************************************************************************/
// PackedData, the KLPC pack source, the packed file reader and the packed
// directory lister. The KLPC table is read whole and checked against the
// file before any entry is registered, so a damaged pack adds nothing.

#include "core/io/file_access_pack.h"

#include "core/error_macros.h"
#include "core/io/marshalls.h"

namespace {

// "KLPC" read as a little-endian u32.
const uint32_t PACK_KLPC_MAGIC = 0x43504C4B;

// Bytes of a table entry besides its path: length, offset, size, digest.
const uint64_t PACK_KLPC_ENTRY_FIXED = 4 + 8 + 8 + 16;

// Nested opens a packed file may cause (a pack inside a pack inside ...);
// beyond this a chain of packs naming each other is taken as a loop.
const int PACK_OPEN_DEPTH_MAX = 8;
thread_local int pack_open_depth = 0;

// One entry of a KLPC table, held until the whole table has been checked.
struct PackTableEntry {
	String path;
	uint64_t offset = 0;
	uint64_t size = 0;
	uint8_t md5[16] = {};
};

} // namespace

// ---- PackedData ----------------------------------------------------------------

PackedData *PackedData::singleton = nullptr;

PackedData::PathMD5::PathMD5(const Vector<uint8_t> &p_digest) {
	ERR_FAIL_COND(p_digest.size() != 16);
	a = decode_uint64(p_digest.ptr());
	b = decode_uint64(p_digest.ptr() + 8);
}

PackedData::PathMD5 PackedData::_path_key(const String &p_path) {
	return PathMD5(p_path.md5_buffer());
}

void PackedData::add_pack_source(PackSource *p_source) {
	ERR_FAIL_NULL(p_source);
	sources.push_back(p_source);
}

bool PackedData::_names_a_tree_place(const String &p_path) {
	if (!p_path.begins_with("res://"))
		return false;
	Vector<String> pieces = p_path.substr(6, p_path.length() - 6).split("/");
	for (int i = 0; i < pieces.size(); i++) {
		if (pieces[i] == "." || pieces[i] == "..")
			return false;
	}
	return true;
}

void PackedData::add_path(const String &pkg_path, const String &path, uint64_t ofs, uint64_t size, const uint8_t *p_md5, PackSource *p_src) {
	PathMD5 key = _path_key(path);
	bool exists = files.has(key);

	PackedFile pf;
	pf.pack = pkg_path;
	pf.offset = ofs;
	pf.size = size;
	if (p_md5) {
		for (int i = 0; i < 16; i++)
			pf.md5[i] = p_md5[i];
	}
	pf.src = p_src;
	files.insert(key, pf);

	if (exists)
		return; // the tree already lists it

	// Only a path below "res://" made of names has a place in the tree:
	// "res://../x" would list a ".." folder that changing directory cannot
	// enter, "user://x" a "user:" folder. The entry still serves its exact
	// path.
	if (!_names_a_tree_place(path)) {
		ERR_PRINT(("Packed path names no place below res://, left out of its listing: " + path).utf8().get_data());
		return;
	}

	// Empty pieces ("a//b", a trailing "/") name no directory: a listing
	// reads an empty name as its end, and changing directory skips them.
	String p = path.replace_first("res://", "");
	PackedDir *cd = root;
	if (p.find("/") != -1) {
		Vector<String> ds = p.get_base_dir().split("/", true);
		for (int j = 0; j < ds.size(); j++) {
			if (ds[j] == "")
				continue;
			Map<String, PackedDir *>::Element *E = cd->subdirs.find(ds[j]);
			if (E) {
				cd = E->get();
			} else {
				PackedDir *pd = memnew(PackedDir);
				pd->name = ds[j];
				pd->parent = cd;
				cd->subdirs.insert(pd->name, pd);
				cd = pd;
			}
		}
	}
	String filename = path.get_file();
	if (filename != "")
		cd->files.insert(filename);
}

Error PackedData::add_pack(const String &p_path) {
	for (int i = 0; i < sources.size(); i++) {
		if (sources[i]->try_open_pack(p_path))
			return OK;
	}
	return ERR_FILE_UNRECOGNIZED;
}

FileAccess *PackedData::try_open_path(const String &p_path) {
	Map<PathMD5, PackedFile>::Element *E = files.find(_path_key(p_path));
	if (!E)
		return nullptr;
	if (E->get().offset == 0)
		return nullptr; // erased
	// An entry stored inside the very file it names cannot be read from
	// there: the file system serves that path instead.
	if (E->get().pack == p_path)
		return nullptr;
	if (!E->get().src)
		return nullptr;
	return E->get().src->get_file(p_path, &E->get());
}

bool PackedData::has_path(const String &p_path) {
	return files.has(_path_key(p_path));
}

void PackedData::_free_packed_dirs(PackedDir *p_dir) {
	for (Map<String, PackedDir *>::Element *E = p_dir->subdirs.front(); E; E = E->next())
		_free_packed_dirs(E->get());
	memdelete(p_dir);
}

PackedData::PackedData() {
	singleton = this;
	root = memnew(PackedDir);
	disabled = false;
	add_pack_source(memnew(PackedSourcePCK));
}

PackedData::~PackedData() {
	for (int i = 0; i < sources.size(); i++)
		memdelete(sources[i]);
	sources.clear();
	_free_packed_dirs(root);
	root = nullptr;
	if (singleton == this)
		singleton = nullptr;
}

// ---- KLPC source -------------------------------------------------------------------

namespace {

// Reads the table that starts at the file's position into r_entries; the
// counts and lengths it holds are checked against p_end, the first byte
// after the pack's region, before they size anything.
bool _pack_klpc_read_table(FileAccess *f, uint64_t p_end, Vector<PackTableEntry> &r_entries) {
	uint32_t version = f->get_32();
	uint32_t ver_major = f->get_32();
	uint32_t ver_minor = f->get_32();
	f->get_32(); // revision

	ERR_FAIL_COND_V(version > 0, false);
	ERR_FAIL_COND_V(ver_major > 1 || (ver_major == 1 && ver_minor > 1), false);

	for (int i = 0; i < 16; i++)
		f->get_32(); // reserved

	int32_t file_count = int32_t(f->get_32());
	uint64_t table_pos = f->get_pos();
	ERR_FAIL_COND_V(f->eof_reached() || table_pos > p_end, false);
	if (file_count <= 0)
		return true;

	uint64_t bytes_left = p_end - table_pos;
	ERR_FAIL_COND_V(uint64_t(file_count) > bytes_left / PACK_KLPC_ENTRY_FIXED, false);
	ERR_FAIL_COND_V(r_entries.resize(file_count) != OK, false);

	uint64_t file_len = f->get_len();
	Vector<uint8_t> path_bytes;
	for (int i = 0; i < file_count; i++) {
		bytes_left = p_end - f->get_pos();
		uint32_t path_len = f->get_32();
		ERR_FAIL_COND_V(bytes_left < PACK_KLPC_ENTRY_FIXED || path_len > bytes_left - PACK_KLPC_ENTRY_FIXED, false);

		ERR_FAIL_COND_V(path_bytes.resize(int(path_len)) != OK, false);
		if (path_len > 0 && f->get_buffer(path_bytes.ptr(), int(path_len)) != int(path_len))
			ERR_FAIL_V(false);

		PackTableEntry &e = r_entries[i];
		e.path.parse_utf8((const char *)path_bytes.ptr(), int(path_len));
		e.offset = f->get_64();
		e.size = f->get_64();
		if (f->get_buffer(e.md5, 16) != 16)
			ERR_FAIL_V(false);

		// Data outside the file would only read short, yet its size would
		// still size whole-file reads.
		ERR_FAIL_COND_V(e.offset != 0 && (e.offset > file_len || e.size > file_len - e.offset), false);
	}
	return true;
}

} // namespace

bool PackedSourcePCK::try_open_pack(const String &p_path) {
	FileAccessRef f = FileAccess::open(p_path, FileAccess::READ);
	if (!f)
		return false;

	uint64_t len = f->get_len();
	uint64_t end = len; // first byte after the pack's table and data
	uint32_t magic = f->get_32();
	if (magic != PACK_KLPC_MAGIC || f->eof_reached()) {
		// A pack glued to the end of another file, found through its
		// trailer: u64 pack length, then the magic.
		if (len < 12 + 4)
			return false;
		f->seek(len - 4);
		magic = f->get_32();
		if (magic != PACK_KLPC_MAGIC)
			return false;
		f->seek(len - 12);
		uint64_t pack_len = f->get_64();
		if (pack_len > len - 12 || pack_len < 4)
			return false;
		f->seek(len - 12 - pack_len);
		magic = f->get_32();
		if (magic != PACK_KLPC_MAGIC)
			return false;
		end = len - 12;
	}

	Vector<PackTableEntry> entries;
	if (!_pack_klpc_read_table(f.f, end, entries))
		return false;

	PackedData *pd = PackedData::get_singleton();
	ERR_FAIL_NULL_V(pd, false);
	for (int i = 0; i < entries.size(); i++) {
		const PackTableEntry &e = entries[i];
		pd->add_path(p_path, e.path, e.offset, e.size, e.md5, this);
	}
	return true;
}

FileAccess *PackedSourcePCK::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	ERR_FAIL_NULL_V(p_file, nullptr);
	FileAccessPack *fa = memnew(FileAccessPack(p_path, *p_file));
	if (!fa->is_valid()) {
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

// ---- FileAccessPack ----------------------------------------------------------------

FileAccessPack::FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file) :
		pf(p_file) {
	(void)p_path;
	// The pack's own file goes through the table too (a pack inside a
	// pack); packs that name each other in a ring stop here.
	if (pack_open_depth < PACK_OPEN_DEPTH_MAX) {
		pack_open_depth++;
		f = FileAccess::open(pf.pack, FileAccess::READ);
		pack_open_depth--;
	}
	ERR_FAIL_COND(!f);
	f->seek(pf.offset);
	pos = 0;
	eof = false;
}

FileAccessPack::~FileAccessPack() {
	if (f)
		memdelete(f);
}

Error FileAccessPack::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_V(ERR_UNAVAILABLE);
}

void FileAccessPack::close() {
	if (f)
		f->close();
}

bool FileAccessPack::is_open() const {
	return f && f->is_open();
}

void FileAccessPack::seek(uint64_t p_position) {
	eof = p_position > pf.size;
	f->seek(pf.offset + p_position);
	pos = p_position;
}

void FileAccessPack::seek_end(int64_t p_position) {
	seek(pf.size + p_position);
}

uint64_t FileAccessPack::get_pos() const {
	return pos;
}

uint64_t FileAccessPack::get_len() const {
	return pf.size;
}

bool FileAccessPack::eof_reached() const {
	return eof;
}

uint8_t FileAccessPack::get_8() const {
	if (pos >= pf.size) {
		eof = true;
		return 0;
	}
	pos++;
	return f->get_8();
}

int FileAccessPack::get_buffer(uint8_t *p_dst, int p_length) const {
	if (eof)
		return 0;
	if (p_length <= 0)
		return 0;

	uint64_t left = pos < pf.size ? pf.size - pos : 0;
	int to_read = p_length;
	if (uint64_t(p_length) > left) {
		to_read = int(left);
		eof = true;
	}
	if (to_read <= 0)
		return 0;

	// The position moves by what was read, so it never passes the end.
	int got = f->get_buffer(p_dst, to_read);
	if (got < 0)
		got = 0;
	if (got < to_read)
		eof = true;
	pos += got;
	return got;
}

void FileAccessPack::set_endian_swap(bool p_swap) {
	FileAccess::set_endian_swap(p_swap);
	if (f)
		f->set_endian_swap(p_swap);
}

Error FileAccessPack::get_error() const {
	return eof ? ERR_FILE_EOF : OK;
}

void FileAccessPack::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

void FileAccessPack::store_buffer(const uint8_t *p_src, int p_length) {
	ERR_FAIL();
}

bool FileAccessPack::file_exists(const String &p_name) {
	return false;
}

// ---- DirAccessPack -----------------------------------------------------------------

DirAccessPack::DirAccessPack() {
	PackedData *pd = PackedData::get_singleton();
	current = pd ? pd->root : nullptr;
	cdir = false;
}

Error DirAccessPack::list_dir_begin() {
	list_dirs.clear();
	list_files.clear();
	if (!current)
		return OK;
	for (Map<String, PackedData::PackedDir *>::Element *E = current->subdirs.front(); E; E = E->next())
		list_dirs.push_back(E->key());
	for (Set<String>::Element *E = current->files.front(); E; E = E->next())
		list_files.push_back(E->get());
	return OK;
}

String DirAccessPack::get_next() {
	if (!list_dirs.empty()) {
		cdir = true;
		String d = list_dirs.front()->get();
		list_dirs.pop_front();
		return d;
	}
	if (!list_files.empty()) {
		cdir = false;
		String f = list_files.front()->get();
		list_files.pop_front();
		return f;
	}
	return String();
}

bool DirAccessPack::current_is_dir() const {
	return cdir;
}

bool DirAccessPack::current_is_hidden() const {
	return false;
}

void DirAccessPack::list_dir_end() {
	list_dirs.clear();
	list_files.clear();
}

int DirAccessPack::get_drive_count() {
	return 0;
}

String DirAccessPack::get_drive(int p_drive) {
	return String();
}

Error DirAccessPack::change_dir(String p_dir) {
	ERR_FAIL_NULL_V(current, ERR_UNCONFIGURED);
	String nd = p_dir.replace("\\", "/");
	PackedData::PackedDir *pd = current;
	PackedData::PackedDir *top = current;
	while (top->parent)
		top = top->parent;

	if (nd.begins_with("res://")) {
		nd = nd.substr(6, nd.length() - 6);
		pd = top;
	}
	if (nd.begins_with("/")) {
		nd = nd.substr(1, nd.length() - 1);
		pd = top;
	}

	Vector<String> paths = nd.split("/", true);
	for (int i = 0; i < paths.size(); i++) {
		const String &p = paths[i];
		if (p == "" || p == ".")
			continue;
		if (p == "..") {
			if (pd->parent)
				pd = pd->parent;
			continue;
		}
		Map<String, PackedData::PackedDir *>::Element *E = pd->subdirs.find(p);
		if (!E)
			return ERR_INVALID_PARAMETER;
		pd = E->get();
	}
	current = pd;
	return OK;
}

String DirAccessPack::get_current_dir() {
	String p;
	for (PackedData::PackedDir *pd = current; pd && pd->parent; pd = pd->parent) {
		if (p == "")
			p = pd->name;
		else
			p = pd->name + "/" + p;
	}
	return "res://" + p;
}

bool DirAccessPack::file_exists(String p_file) {
	return current && current->files.has(p_file);
}

bool DirAccessPack::dir_exists(String p_dir) {
	return current && current->subdirs.has(p_dir);
}

Error DirAccessPack::make_dir(String p_dir) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::rename(String p_from, String p_to) {
	return ERR_UNAVAILABLE;
}

Error DirAccessPack::remove(String p_name) {
	return ERR_UNAVAILABLE;
}

uint64_t DirAccessPack::get_space_left() {
	return 0;
}
