/*************************************************************************/
/*  file_access_zip.cpp                                                  */
/*************************************************************************/
// Zip packs over the system minizip. Sizes an archive declares are checked
// against the file before an entry is opened, so a hostile directory cannot
// make a reader promise more bytes than its file can yield.

#include "core/io/file_access_zip.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <string.h>

namespace {

const int ZIP_METHOD_STORED = 0;
const int ZIP_METHOD_DEFLATED = 8;

// Deflate yields at most 258 bytes for every 2 bits of input.
const uint64_t ZIP_DEFLATE_RATIO_MAX = 1032;

// Bytes skipped per read while seeking forward in a deflated entry.
const int ZIP_SKIP_CHUNK = 16384;

// Offset that zip entries carry in the pack table; never used as a position,
// it only has to differ from 0 (which marks an erased entry).
const uint64_t ZIP_PACK_TABLE_OFFSET = 1;

// Seek target of both I/O tables, in 64 bits so that archives beyond 2 GiB
// are positioned where asked.
int64_t zip_io_seek_target(FileAccess *p_file, uLong p_offset, int p_origin) {
	int64_t target = (int64_t)p_offset;
	switch (p_origin) {
		case ZLIB_FILEFUNC_SEEK_CUR:
			target += (int64_t)p_file->get_pos();
			break;
		case ZLIB_FILEFUNC_SEEK_END:
			target += (int64_t)p_file->get_len();
			break;
		default:
			break;
	}
	return target;
}

// ---- pack I/O table: the opaque value is an opened FileAccess ----

voidpf ZCALLBACK varlo_open(voidpf p_opaque, const char *p_name, int p_mode) {
	if (p_mode & ZLIB_FILEFUNC_MODE_WRITE)
		return nullptr;
	FileAccess *f = (FileAccess *)p_opaque;
	return (f && f->is_open()) ? p_opaque : nullptr;
}

uLong ZCALLBACK varlo_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = (FileAccess *)p_opaque;
	// minizip never asks for more than its own small buffers hold.
	ERR_FAIL_COND_V(p_size > 0x7FFFFFFF, 0);
	// The true count: a short read at the end of a damaged archive must not
	// pass the unfilled rest of minizip's buffer off as archive bytes.
	int got = f->get_buffer((uint8_t *)p_buf, (int)p_size);
	return got < 0 ? 0 : (uLong)got;
}

uLong ZCALLBACK varlo_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	return 0;
}

long ZCALLBACK varlo_tell(voidpf p_opaque, voidpf p_stream) {
	return (long)((FileAccess *)p_opaque)->get_pos();
}

long ZCALLBACK varlo_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess *f = (FileAccess *)p_opaque;
	int64_t target = zip_io_seek_target(f, p_offset, p_origin);
	if (target < 0)
		return -1;
	f->seek((uint64_t)target);
	return 0;
}

int ZCALLBACK varlo_close(voidpf p_opaque, voidpf p_stream) {
	((FileAccess *)p_opaque)->close();
	return 0;
}

int ZCALLBACK varlo_testerror(voidpf p_opaque, voidpf p_stream) {
	return ((FileAccess *)p_opaque)->get_error() != OK ? 1 : 0;
}

// ---- file-slot I/O table: the opaque value is a FileAccess ** ----

voidpf ZCALLBACK zipio_open(voidpf p_opaque, const char *p_name, int p_mode) {
	FileAccess **slot = (FileAccess **)p_opaque;
	String name;
	name.parse_utf8(p_name);
	int flags = (p_mode & ZLIB_FILEFUNC_MODE_WRITE) ? FileAccess::WRITE : FileAccess::READ;
	*slot = FileAccess::open(name, flags);
	return *slot ? p_opaque : nullptr;
}

uLong ZCALLBACK zipio_read(voidpf p_opaque, voidpf p_stream, void *p_buf, uLong p_size) {
	FileAccess *f = *(FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(p_size > 0x7FFFFFFF, 0);
	int got = f->get_buffer((uint8_t *)p_buf, (int)p_size);
	return got < 0 ? 0 : (uLong)got;
}

uLong ZCALLBACK zipio_write(voidpf p_opaque, voidpf p_stream, const void *p_buf, uLong p_size) {
	FileAccess *f = *(FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!f, 0);
	ERR_FAIL_COND_V(p_size > 0x7FFFFFFF, 0);
	f->store_buffer((const uint8_t *)p_buf, (int)p_size);
	return p_size;
}

long ZCALLBACK zipio_tell(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = *(FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!f, -1);
	return (long)f->get_pos();
}

long ZCALLBACK zipio_seek(voidpf p_opaque, voidpf p_stream, uLong p_offset, int p_origin) {
	FileAccess *f = *(FileAccess **)p_opaque;
	ERR_FAIL_COND_V(!f, -1);
	int64_t target = zip_io_seek_target(f, p_offset, p_origin);
	if (target < 0)
		return -1;
	f->seek((uint64_t)target);
	return 0;
}

int ZCALLBACK zipio_close(voidpf p_opaque, voidpf p_stream) {
	FileAccess **slot = (FileAccess **)p_opaque;
	if (*slot) {
		(*slot)->close();
		memdelete(*slot);
		*slot = nullptr;
	}
	return 0;
}

int ZCALLBACK zipio_testerror(voidpf p_opaque, voidpf p_stream) {
	FileAccess *f = *(FileAccess **)p_opaque;
	if (!f)
		return 0;
	return f->get_error() != OK ? 1 : 0;
}

// Closes minizip and deletes the handle's file.
void zip_close_archive(ZipEntryHandle *p_handle) {
	unzClose(p_handle->uf);
	memdelete(p_handle->f);
	memdelete(p_handle);
}

// Opens the entry the handle stands on and checks what it declares against
// the file; false (entry closed) when it cannot be read as declared.
bool zip_open_entry(ZipEntryHandle *p_handle) {
	unz_file_info64 info;
	if (unzGetCurrentFileInfo64(p_handle->uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
		return false;
	// Encrypted entries would need a password this engine never has.
	if (info.flag & 1)
		return false;
	if (info.compression_method != ZIP_METHOD_STORED && info.compression_method != ZIP_METHOD_DEFLATED)
		return false;
	if (unzOpenCurrentFile(p_handle->uf) != UNZ_OK)
		return false;

	// Right after opening, minizip's next read of compressed bytes is the
	// first byte of the entry's data, past the local header's name and extra.
	uint64_t start = unzGetCurrentFileZStreamPos64(p_handle->uf);
	uint64_t file_len = p_handle->f->get_len();
	bool fits = start <= file_len && info.compressed_size <= file_len - start;
	if (info.compression_method == ZIP_METHOD_STORED) {
		fits = fits && info.uncompressed_size == info.compressed_size;
	} else {
		fits = fits && info.uncompressed_size / ZIP_DEFLATE_RATIO_MAX <= info.compressed_size;
	}
	if (!fits) {
		unzCloseCurrentFile(p_handle->uf);
		return false;
	}
	p_handle->method = (int)info.compression_method;
	p_handle->data_start = start;
	p_handle->size = info.uncompressed_size;
	p_handle->pos = 0;
	return true;
}

} // namespace

// ---- the entry reader's operations -----------------------------------------

int64_t zip_seek_current_file(ZipEntryHandle *p_handle, uint64_t p_pos) {
	if (!p_handle || !p_handle->uf)
		return UNZ_PARAMERROR;

	if (p_handle->method == ZIP_METHOD_STORED) {
		// Never position past the entry's data.
		p_handle->pos = p_pos < p_handle->size ? p_pos : p_handle->size;
		return (int64_t)p_pos;
	}

	uint64_t produced = unztell64(p_handle->uf);
	if (p_pos < produced) {
		// Inflate cannot go back: start the entry over.
		unzCloseCurrentFile(p_handle->uf);
		int err = unzOpenCurrentFile(p_handle->uf);
		if (err != UNZ_OK)
			return err;
		produced = 0;
	}
	uint8_t skip[ZIP_SKIP_CHUNK];
	while (produced < p_pos) {
		uint64_t left = p_pos - produced;
		int want = left < (uint64_t)ZIP_SKIP_CHUNK ? (int)left : ZIP_SKIP_CHUNK;
		int got = unzReadCurrentFile(p_handle->uf, skip, (unsigned)want);
		if (got < 0)
			return got;
		if (got == 0)
			break;
		produced += (uint64_t)got;
	}
	return (int64_t)p_pos;
}

int zip_read_current_file(ZipEntryHandle *p_handle, uint8_t *p_dst, int p_length) {
	if (!p_handle || !p_handle->uf || p_length < 0)
		return UNZ_PARAMERROR;
	if (p_handle->method != ZIP_METHOD_STORED)
		return unzReadCurrentFile(p_handle->uf, p_dst, (unsigned)p_length);

	uint64_t left = p_handle->size - p_handle->pos;
	int count = (uint64_t)p_length < left ? p_length : (int)left;
	if (count == 0)
		return 0;
	p_handle->f->seek(p_handle->data_start + p_handle->pos);
	int got = p_handle->f->get_buffer(p_dst, count);
	if (got < 0)
		return UNZ_ERRNO;
	p_handle->pos += (uint64_t)got;
	return got;
}

uint64_t zip_tell(ZipEntryHandle *p_handle) {
	if (p_handle->method == ZIP_METHOD_STORED)
		return p_handle->pos;
	return unztell64(p_handle->uf);
}

bool zip_eof(ZipEntryHandle *p_handle) {
	if (p_handle->method == ZIP_METHOD_STORED)
		return p_handle->pos >= p_handle->size;
	return unzeof(p_handle->uf) != 0;
}

zlib_filefunc_def zip_pack_io(FileAccess *p_file) {
	zlib_filefunc_def io;
	io.zopen_file = varlo_open;
	io.zread_file = varlo_read;
	io.zwrite_file = varlo_write;
	io.ztell_file = varlo_tell;
	io.zseek_file = varlo_seek;
	io.zclose_file = varlo_close;
	io.zerror_file = varlo_testerror;
	io.opaque = p_file;
	return io;
}

zlib_filefunc_def zipio_create_io_from_file(FileAccess **p_slot) {
	zlib_filefunc_def io;
	io.zopen_file = zipio_open;
	io.zread_file = zipio_read;
	io.zwrite_file = zipio_write;
	io.ztell_file = zipio_tell;
	io.zseek_file = zipio_seek;
	io.zclose_file = zipio_close;
	io.zerror_file = zipio_testerror;
	io.opaque = p_slot;
	return io;
}

// ---- ZipArchive --------------------------------------------------------------

ZipArchive *ZipArchive::instance = nullptr;

ZipArchive *ZipArchive::get_singleton() {
	if (!instance)
		instance = memnew(ZipArchive);
	return instance;
}

bool ZipArchive::try_open_pack(const String &p_name) {
	String ext = p_name.extension().to_lower();
	if (ext != "zip" && ext != "pcz")
		return false;

	ERR_FAIL_COND_V(!PackedData::get_singleton(), false);
	FileAccess *f = FileAccess::open(p_name, FileAccess::READ);
	if (!f)
		return false;
	zlib_filefunc_def io = zip_pack_io(f);
	unzFile zfile = unzOpen2(p_name.utf8().get_data(), &io);
	if (!zfile)
		memdelete(f);
	ERR_FAIL_COND_V(!zfile, false);

	unz_global_info64 gi;
	int err = unzGetGlobalInfo64(zfile, &gi);
	if (err != UNZ_OK) {
		unzClose(zfile);
		memdelete(f);
	}
	ERR_FAIL_COND_V(err!=(0), false);

	Package pkg;
	pkg.filename = p_name;
	pkg.handle = memnew(ZipEntryHandle);
	pkg.handle->uf = zfile;
	pkg.handle->f = f;
	packages.push_back(pkg);
	int pkg_num = packages.size() - 1;

	// Names are at most 65535 bytes; one buffer holds any of them whole.
	Vector<char> name_buf;
	name_buf.resize(65536);
	char *name = name_buf.ptr();
	static const uint8_t no_md5[16] = {};

	for (uint64_t i = 0; i < gi.number_entry; i++) {
		if (i > 0 && unzGoToNextFile(zfile) != UNZ_OK)
			break; // the directory holds fewer entries than it claims
		unz_file_info64 info;
		err = unzGetCurrentFileInfo64(zfile, &info, name, 65536, nullptr, 0, nullptr, 0);
		ERR_CONTINUE(err != (0));

		// Directory entries ("d/") hold no data; entered into the pack tree
		// they would list as a file with an empty name, which ends a listing.
		if (info.size_filename > 0 && info.size_filename <= 65535 && name[info.size_filename - 1] == '/')
			continue;

		File file;
		file.package = pkg_num;
		if (unzGetFilePos64(zfile, &file.file_pos) != UNZ_OK)
			continue;
		// One character per byte, as the archive stores no encoding.
		String fname = "res://";
		for (uLong c = 0; c < info.size_filename && c < 65535; c++)
			fname += (CharType)(uint8_t)name[c];
		files[fname] = file;
		PackedData::get_singleton()->add_path(p_name, fname, ZIP_PACK_TABLE_OFFSET, 0, no_md5, this);
	}
	return true;
}

FileAccess *ZipArchive::get_file(const String &p_path, PackedData::PackedFile *p_file) {
	FileAccessZip *fa = memnew(FileAccessZip(p_path, *p_file));
	if (!fa->is_open()) {
		// A reader that cannot read is no file at all.
		memdelete(fa);
		return nullptr;
	}
	return fa;
}

bool ZipArchive::file_exists(const String &p_name) const {
	return files.has(p_name);
}

ZipEntryHandle *ZipArchive::get_file_handle(const String &p_file) const {
	ERR_FAIL_COND_V(!file_exists(p_file), __null);
	const File &file = files[p_file];
	ERR_FAIL_INDEX_V(file.package, packages.size(), __null);

	String pkg_name = packages[file.package].filename;
	FileAccess *f = FileAccess::open(pkg_name, FileAccess::READ);
	ERR_FAIL_COND_V(!f, __null);
	zlib_filefunc_def io = zip_pack_io(f);
	unzFile pkg = unzOpen2(pkg_name.utf8().get_data(), &io);
	if (!pkg)
		memdelete(f);
	ERR_FAIL_COND_V(!pkg, __null);

	ZipEntryHandle *h = memnew(ZipEntryHandle);
	h->uf = pkg;
	h->f = f;
	unz64_file_pos file_pos = file.file_pos;
	if (unzGoToFilePos64(pkg, &file_pos) != UNZ_OK || !zip_open_entry(h)) {
		zip_close_archive(h);
		ERR_FAIL_V(__null);
	}
	return h;
}

void ZipArchive::close_handle(ZipEntryHandle *p_file) const {
	ERR_FAIL_COND(!p_file);
	// A seek leaves the running CRC behind, so its verdict means nothing.
	unzCloseCurrentFile(p_file->uf);
	zip_close_archive(p_file);
}

ZipArchive::ZipArchive() {
	instance = this;
}

ZipArchive::~ZipArchive() {
	for (int i = 0; i < packages.size(); i++)
		zip_close_archive(packages[i].handle);
	packages.clear();
	if (instance == this)
		instance = nullptr;
}

// ---- FileAccessZip -----------------------------------------------------------

Error FileAccessZip::_open(const String &p_path, int p_mode_flags) {
	close();
	ERR_FAIL_COND_V(p_mode_flags & FileAccess::WRITE, FAILED);
	ZipArchive *arch = ZipArchive::instance_or_null();
	ERR_FAIL_COND_V(!arch, FAILED);
	zfile = arch->get_file_handle(p_path);
	ERR_FAIL_COND_V(!zfile, FAILED);
	int err = unzGetCurrentFileInfo64(zfile->uf, &file_info, nullptr, 0, nullptr, 0, nullptr, 0);
	if (err != UNZ_OK)
		close();
	ERR_FAIL_COND_V(err != (0), FAILED);
	at_eof = false;
	return OK;
}

void FileAccessZip::close() {
	if (!zfile)
		return;
	ZipArchive *arch = ZipArchive::instance_or_null();
	ERR_FAIL_COND(!arch);
	arch->close_handle(zfile);
	zfile = nullptr;
}

bool FileAccessZip::is_open() const {
	return zfile != nullptr;
}

void FileAccessZip::seek(uint64_t p_position) {
	ERR_FAIL_COND(!zfile);
	zip_seek_current_file(zfile, p_position);
	// A stale end mark would stop a read loop that starts over.
	at_eof = false;
}

void FileAccessZip::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!zfile);
	int64_t target = (int64_t)get_len() + p_position;
	zip_seek_current_file(zfile, target < 0 ? 0 : (uint64_t)target);
	at_eof = false;
}

uint64_t FileAccessZip::get_pos() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return zip_tell(zfile);
}

uint64_t FileAccessZip::get_len() const {
	ERR_FAIL_COND_V(!zfile, 0);
	return file_info.uncompressed_size;
}

bool FileAccessZip::eof_reached() const {
	ERR_FAIL_COND_V(!zfile, true);
	return at_eof;
}

uint8_t FileAccessZip::get_8() const {
	uint8_t ret = 0;
	get_buffer(&ret, 1);
	return ret;
}

int FileAccessZip::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!zfile, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	at_eof = zip_eof(zfile);
	if (at_eof)
		return 0;
	int read = zip_read_current_file(zfile, p_dst, p_length);
	ERR_FAIL_COND_V(read < 0, read);
	if (read < p_length)
		at_eof = true;
	return read;
}

Error FileAccessZip::get_error() const {
	if (!zfile)
		return ERR_UNCONFIGURED;
	if (eof_reached())
		return ERR_FILE_EOF;
	return OK;
}

void FileAccessZip::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

FileAccessZip::FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file) {
	_open(p_path, FileAccess::READ);
}

FileAccessZip::~FileAccessZip() {
	close();
}
