/*************************************************************************/
/*  file_access.cpp                                                      */
/*************************************************************************/
#include "core/os/file_access.h"

#include "core/globals.h"
#include "core/io/file_access_pack.h"
#include "core/md5.h"
#include "core/os/os.h"

#include <string.h>

// Opens files by path and reads and writes typed values, text and whole files through objects made
// from a factory table. For reads, open tries the mounted packs, then makes the object for the
// path's scheme and hands it the path. Virtual paths are mapped to real ones under their root, and
// those that climb above it are refused. Wider integers are built by halves from single bytes, in
// an order set by the object's endian_swap, which must therefore match between writing and
// reading.
bool FileAccess::backup_save = false;
FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = {};

// ---- path pieces ---------------------------------------------------------

// The pieces of p_path with "." and empty pieces dropped and each ".." taking
// back the piece before it; false when a ".." has nothing left to take back.
static bool _resolve_pieces(const String &p_path, Vector<String> &r_pieces) {
	// A leading "/" only yields an empty piece, so "/a/b" and "a/b" resolve alike. "a/./b/../c"
	// gives a and c; "a/../../b" fails at the second "..".
	Vector<String> parts = p_path.split("/");
	for (int i = 0; i < parts.size(); i++) {
		const String &piece = parts[i];
		if (piece == "" || piece == ".")
			continue;
		if (piece == "..") {
			if (r_pieces.size() == 0)
				return false;
			r_pieces.resize(r_pieces.size() - 1);
			continue;
		}
		r_pieces.push_back(piece);
	}
	return true;
}

// Both paths are resolved first, so "/p/game/../other" is outside "/p/game"; the root itself
// counts as inside. With an empty root the answer is just whether p_path climbs above its start,
// which is how map_virtual_path uses it. Only the text is examined, not the file system.
bool path_stays_inside(const String &p_root, const String &p_path) {
	Vector<String> root;
	Vector<String> path;
	if (!_resolve_pieces(p_root, root) || !_resolve_pieces(p_path, path))
		return false;
	// Whole pieces, so "/p/game2" is not inside "/p/game".
	if (path.size() < root.size())
		return false;
	for (int i = 0; i < root.size(); i++) {
		if (path[i] != root[i])
			return false;
	}
	return true;
}

// ---- factories and opening -----------------------------------------------

FileAccess *FileAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access])
		return nullptr;
	FileAccess *ret = create_func[p_access]();
	ret->_set_access_type(p_access);
	return ret;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://"))
		return create(ACCESS_RESOURCES);
	if (p_path.begins_with("user://"))
		return create(ACCESS_USERDATA);
	return create(ACCESS_FILESYSTEM);
}

FileAccess::CreateFunc FileAccess::get_create_func(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	return create_func[p_access];
}

void FileAccess::_set_access_type(AccessType p_access) {
	_access_type = p_access;
}

FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Reads are served from the mounted packs first; writes never are.
	if (!(p_mode_flags & WRITE) && PackedData::get_singleton() && !PackedData::get_singleton()->is_disabled()) {
		FileAccess *packed = PackedData::get_singleton()->try_open_path(p_path);
		if (packed) {
			if (r_error)
				*r_error = OK;
			return packed;
		}
	}
	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		if (r_error)
			*r_error = ERR_FILE_CANT_OPEN;
		return nullptr;
	}
	Error err = ret->_open(p_path, p_mode_flags);
	if (r_error)
		*r_error = err;
	if (err != OK) {
		memdelete(ret);
		return nullptr;
	}
	return ret;
}

// Keeps the same object and goes straight to its _open, so the packs are not searched as they are
// in open.
Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return _open(p_path, p_mode_flags);
}

bool FileAccess::exists(const String &p_name) {
	if (PackedData::get_singleton() && PackedData::get_singleton()->has_path(p_name))
		return true;
	FileAccess *f = open(p_name, READ);
	if (!f)
		return false;
	memdelete(f);
	return true;
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, 0);
	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

String map_virtual_path(const String &p_path, const String &p_scheme, const String &p_root) {
	// A virtual path names something under its root: "res://../x" would
	// reach the project directory's parent, so it maps to nothing.
	String rest = p_path.substr(p_scheme.length() + 3, p_path.length());
	ERR_FAIL_COND_V(!path_stays_inside(String(), rest), String());

	if (p_root != "")
		return p_path.replace(p_scheme + ":/", p_root);
	// No root: the path is relative to the working directory, and slashes
	// after the scheme ("res:///x") may not make it absolute.
	String mapped = p_path.replace(p_scheme + "://", "");
	int skip = 0;
	while (skip < mapped.length() && mapped[skip] == '/')
		skip++;
	return mapped.substr(skip, mapped.length() - skip);
}

// A missing singleton gives an empty root, for which map_virtual_path answers with a path relative
// to the working directory.
String virtual_root_path(bool p_user) {
	if (p_user)
		return OS::get_singleton() ? OS::get_singleton()->get_data_dir() : String();
	return Globals::get_singleton() ? Globals::get_singleton()->get_resource_path() : String();
}

String FileAccess::_get_root_path() const {
	if (_access_type == ACCESS_FILESYSTEM)
		return String();
	return virtual_root_path(_access_type == ACCESS_USERDATA);
}

// Backslashes are turned first, so that a scheme or a ".." written with them is still recognised
// by the tests that follow.
String FileAccess::fix_path(const String &p_path) const {
	String r_path = p_path.replace("\\", "/");
	if (_access_type == ACCESS_USERDATA && r_path.begins_with("user://"))
		return map_virtual_path(r_path, "user", _get_root_path());
	if (_access_type == ACCESS_RESOURCES && Globals::get_singleton() && r_path.begins_with("res://"))
		return map_virtual_path(r_path, "res", _get_root_path());
	return r_path;
}

// ---- typed values ----------------------------------------------------------

uint16_t FileAccess::get_16() const {
	// The low byte comes first unless endian_swap is set: bytes 0x12 0x34 read as 0x3412, or as
	// 0x1234 when swapped.
	uint8_t a = get_8();
	uint8_t b = get_8();
	if (endian_swap) {
		uint8_t c = b;
		b = a;
		a = c;
	}
	return (uint16_t)(((uint16_t)b << 8) | a);
}

uint32_t FileAccess::get_32() const {
	uint16_t a = get_16();
	uint16_t b = get_16();
	// get_16 has already swapped within each half, so swapping the halves completes the reversal:
	// bytes 0x12 0x34 0x56 0x78 give halves 0x1234 and 0x5678, and the result 0x12345678.
	if (endian_swap) {
		uint16_t c = b;
		b = a;
		a = c;
	}
	return ((uint32_t)b << 16) | a;
}

uint64_t FileAccess::get_64() const {
	uint32_t a = get_32();
	uint32_t b = get_32();
	if (endian_swap) {
		uint32_t c = b;
		b = a;
		a = c;
	}
	return ((uint64_t)b << 32) | a;
}

float FileAccess::get_float() const {
	uint32_t bits = get_32();
	float v;
	memcpy(&v, &bits, sizeof(v));
	return v;
}

double FileAccess::get_double() const {
	uint64_t bits = get_64();
	double v;
	memcpy(&v, &bits, sizeof(v));
	return v;
}

real_t FileAccess::get_real() const {
	if (real_is_double)
		return (real_t)get_double();
	return get_float();
}

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t a = p_dest & 0xFF;
	uint8_t b = p_dest >> 8;
	// Mirrors get_16: 0x1234 is written as 0x34 0x12, or as 0x12 0x34 when swapped. The wider
	// stores order only their halves and rely on this for the bytes.
	if (endian_swap) {
		uint8_t c = b;
		b = a;
		a = c;
	}
	store_8(a);
	store_8(b);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t a = p_dest & 0xFFFF;
	uint16_t b = p_dest >> 16;
	if (endian_swap) {
		uint16_t c = b;
		b = a;
		a = c;
	}
	store_16(a);
	store_16(b);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t a = p_dest & 0xFFFFFFFFu;
	uint32_t b = p_dest >> 32;
	if (endian_swap) {
		uint32_t c = b;
		b = a;
		a = c;
	}
	store_32(a);
	store_32(b);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(real_t p_real) {
	store_float((float)p_real);
}

void FileAccess::set_endian_swap(bool p_swap) {
	endian_swap = p_swap;
}

// ---- buffers, lines and strings -------------------------------------------

int FileAccess::get_buffer(uint8_t *p_dst, int p_length) const {
	int i = 0;
	for (i = 0; i < p_length && !eof_reached(); i++)
		p_dst[i] = get_8();
	return i;
}

void FileAccess::store_buffer(const uint8_t *p_src, int p_length) {
	for (int i = 0; i < p_length; i++)
		store_8(p_src[i]);
}

String FileAccess::get_line() const {
	// Bytes gather in a block on the stack; a long line spills into the heap
	// one block at a time, never one byte at a time.
	const int BLOCK = 256;
	char block[BLOCK];
	int used = 0;
	CharString spill;

	// get_8 gives 0 once the end is met, and a zero byte ends the line
	// anyway, so the end needs no test of its own per byte.
	while (true) {
		uint8_t c = get_8();
		if (c == '\n' || c == '\0')
			break;
		// A carriage return is dropped wherever it stands in the line, not only before the
		// newline.
		if (c != '\r') {
			// Flushed only when another byte needs room, so a line of exactly 256 bytes never
			// spills. A line of 600 bytes spills twice, at 256 and 512, and ends with 88 in the
			// block.
			if (used == BLOCK) {
				int at = spill.size();
				ERR_FAIL_COND_V(spill.resize(at + BLOCK) != OK, String());
				memcpy(spill.ptr() + at, block, BLOCK);
				used = 0;
			}
			block[used++] = (char)c;
		}
	}

	// Decoding waits until the whole line is together, since a multi-byte character may straddle
	// two blocks.
	if (spill.size() == 0)
		return String::utf8(block, used);
	int at = spill.size();
	ERR_FAIL_COND_V(spill.resize(at + used) != OK, String());
	memcpy(spill.ptr() + at, block, used);
	return String::utf8(spill.ptr(), spill.size());
}

Vector<String> FileAccess::get_csv_line() const {
	String line;
	int quotes = 0;
	// A quoted field may go on over the next line; the end of the file ends
	// the record even while a quote is still open.
	do {
		String l = get_line();
		line += l;
		// Counted afresh over the joined line on each pass. A doubled quote adds two, so the count
		// is odd only while a quoted field is open.
		quotes = 0;
		for (int i = 0; i < line.length(); i++) {
			if (line[i] == '"')
				quotes++;
		}
	} while ((quotes & 1) && !eof_reached());

	Vector<String> strings;
	bool in_quote = false;
	String current;
	for (int i = 0; i < line.length(); i++) {
		CharType c = line[i];
		// Commas split only outside quotes: a,"b,c",d gives the three fields a and b,c and d.
		if (!in_quote && c == ',') {
			strings.push_back(current);
			current = String();
		} else if (c == '"') {
			// Within a quoted field a doubled quote stands for one quote character: "say ""hi"""
			// gives say "hi".
			if (i + 1 < line.length() && line[i + 1] == '"') {
				current += "\"";
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			current += c;
		}
	}
	// The last field has no comma after it and is added here, so a blank line gives one empty
	// string, not an empty list.
	strings.push_back(current);
	return strings;
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.length() == 0)
		return;
	CharString cs = p_string.utf8();
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

void FileAccess::store_line(const String &p_line) {
	store_string(p_line);
	store_8('\n');
}

void FileAccess::store_pascal_string(const String &p_string) {
	CharString cs = p_string.utf8();
	// The count is in UTF-8 bytes, not characters: "é" is stored as the count 2 and two bytes.
	store_32(cs.length());
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

String FileAccess::get_pascal_string() {
	uint32_t sl = get_32();
	// The count comes from the file: it may not promise more than is left.
	uint64_t pos = get_pos();
	uint64_t len = get_len();
	uint64_t left = pos < len ? len - pos : 0;
	// The second bound keeps sl + 1, the size with its terminator, within a signed int.
	ERR_FAIL_COND_V(sl > left || sl > 0x7FFFFFFEu, String());

	CharString cs;
	ERR_FAIL_COND_V(cs.resize(sl + 1) != OK, String());
	int got = get_buffer((uint8_t *)cs.ptr(), sl);
	// The terminator goes right after the bytes that were read, so a short read gives a shorter
	// string.
	cs.ptr()[got < 0 ? 0 : got] = 0;

	String ret;
	ret.parse_utf8(cs.get_data());
	return ret;
}

// ---- whole files -------------------------------------------------------------

String FileAccess::get_md5(const String &p_file) {
	FileAccess *f = open(p_file, READ);
	if (!f)
		return String();

	MD5_CTX md5;
	MD5Init(&md5);
	const int CHUNK = 32768;
	Vector<uint8_t> chunk;
	if (chunk.resize(CHUNK) != OK) {
		memdelete(f);
		ERR_FAIL_V(String());
	}
	uint8_t *buf = chunk.ptr();
	while (true) {
		int br = f->get_buffer(buf, CHUNK);
		if (br > 0)
			MD5Update(&md5, buf, br);
		if (br < 4096)
			break;
	}
	MD5Final(&md5);
	memdelete(f);
	return String::md5(md5.digest);
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path) {
	FileAccess *f = open(p_path, READ);
	ERR_FAIL_COND_V(!f, Vector<uint8_t>());
	Vector<uint8_t> data;
	uint64_t len = f->get_len();
	// The length is tested before the cast to int, which could not hold more than 0x7FFFFFFF. An
	// empty file passes and gives an empty array, the same value as a failure but without a
	// report.
	if (len > 0x7FFFFFFF || data.resize((int)len) != OK) {
		memdelete(f);
		ERR_FAIL_V(Vector<uint8_t>());
	}
	if (len > 0) {
		int got = f->get_buffer(data.ptr(), (int)len);
		data.resize(got < 0 ? 0 : got);
	}
	memdelete(f);
	return data;
}
