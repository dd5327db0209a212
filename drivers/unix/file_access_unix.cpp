/*************************************************************************/
/*  file_access_unix.cpp                                                 */
/*************************************************************************/
#include "drivers/unix/file_access_unix.h"

#include "core/print_string.h"
#include "drivers/unix/real_path_unix.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

FileAccess *FileAccessUnix::create_libc() {
	return memnew(FileAccessUnix);
}

void FileAccessUnix::check_errors() const {
	if (f && feof(f))
		last_error = ERR_FILE_EOF;
}

void FileAccessUnix::_close_stream() {
	if (f)
		fclose(f);
	f = nullptr;
}

Error FileAccessUnix::_open(const String &p_path, int p_mode_flags) {
	_close_stream();
	// A ".tmp" file of an earlier open stays behind; it never replaces the
	// real file unless close() says so.
	save_path = String();

	String path = fix_path(p_path);
	if (path == "" || !unix_links_stay_inside(_get_root_path(), path))
		return ERR_FILE_CANT_OPEN;

	const char *mode;
	if (p_mode_flags == READ)
		mode = "rb";
	else if (p_mode_flags == WRITE)
		mode = "wb";
	else if (p_mode_flags == READ_WRITE)
		mode = "rb+";
	else
		return ERR_INVALID_PARAMETER;

	CharString real = path.utf8();
	struct stat st;
	if (stat(real.get_data(), &st) == 0 && !S_ISREG(st.st_mode))
		return ERR_FILE_CANT_OPEN;

	if (is_backup_save_enabled() && p_mode_flags == WRITE) {
		// The temporary file is written through too.
		if (!unix_links_stay_inside(_get_root_path(), path + ".tmp"))
			return ERR_FILE_CANT_OPEN;
		save_path = path;
		real = (path + ".tmp").utf8();
	}

	f = fopen(real.get_data(), mode);
	if (!f) {
		save_path = String();
		last_error = ERR_FILE_CANT_OPEN;
		return ERR_FILE_CANT_OPEN;
	}
	last_error = OK;
	flags = p_mode_flags;
	return OK;
}

void FileAccessUnix::close() {
	if (!f)
		return;
	fclose(f);
	f = nullptr;
	if (save_path != "") {
		String target = save_path;
		save_path = String();
		int rc = ::rename((target + ".tmp").utf8().get_data(), target.utf8().get_data());
		ERR_FAIL_COND(rc != 0);
	}
}

bool FileAccessUnix::is_open() const {
	return f != nullptr;
}

void FileAccessUnix::seek(uint64_t p_position) {
	ERR_FAIL_COND(!f);
	last_error = OK;
	if (fseeko(f, (off_t)p_position, SEEK_SET))
		check_errors();
}

void FileAccessUnix::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	if (fseeko(f, (off_t)p_position, SEEK_END))
		check_errors();
}

uint64_t FileAccessUnix::get_pos() const {
	if (!f)
		return 0;
	off_t pos = ftello(f);
	if (pos < 0) {
		check_errors();
		return 0;
	}
	return (uint64_t)pos;
}

uint64_t FileAccessUnix::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	// 64-bit offsets: files of 2 GiB and more report their real length.
	off_t pos = ftello(f);
	if (pos < 0 || fseeko(f, 0, SEEK_END)) {
		check_errors();
		return 0;
	}
	off_t size = ftello(f);
	// Ends with a seek, which clears the end-of-file state as seek() does.
	const_cast<FileAccessUnix *>(this)->seek((uint64_t)pos);
	return size < 0 ? 0 : (uint64_t)size;
}

bool FileAccessUnix::eof_reached() const {
	return last_error == ERR_FILE_EOF;
}

uint8_t FileAccessUnix::get_8() const {
	ERR_FAIL_COND_V(!f, 0);
	// One user per object, so the stream's own lock buys nothing here.
	int c = getc_unlocked(f);
	if (c == EOF) {
		check_errors();
		return 0;
	}
	return (uint8_t)c;
}

String FileAccessUnix::get_line() const {
	if (!f)
		return FileAccess::get_line(); // reports as get_8 does

	// getdelim finds the line feed with a block search inside the stream's
	// own buffer, where a loop over getc pays a call and a reload of the
	// stream's pointers for every byte.
	ssize_t got = getdelim(&line_buffer, &line_capacity, '\n', f);
	if (got <= 0) {
		check_errors();
		return String();
	}
	size_t len = (size_t)got;

	// A zero byte ends the line as well: what getdelim read past it goes
	// back to the stream, and so does an end of file met after it (the seek
	// clears that state, as the line ended before the end).
	const char *zero = (const char *)memchr(line_buffer, 0, len);
	if (zero) {
		size_t kept = (size_t)(zero - line_buffer);
		if (fseeko(f, -(off_t)(len - kept - 1), SEEK_CUR))
			check_errors();
		len = kept;
	} else {
		check_errors();
		if (line_buffer[len - 1] == '\n')
			len--;
	}

	// Carriage returns are dropped wherever they stand.
	char *cr = (char *)memchr(line_buffer, '\r', len);
	if (cr) {
		char *to = cr;
		for (const char *from = cr; from < line_buffer + len; from++) {
			if (*from != '\r')
				*to++ = *from;
		}
		len = (size_t)(to - line_buffer);
	}
	ERR_FAIL_COND_V(len > (size_t)INT_MAX, String());
	return String::utf8(line_buffer, (int)len);
}

int FileAccessUnix::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(!f, -1);
	ERR_FAIL_COND_V(p_length < 0, -1);
	ERR_FAIL_COND_V(!p_dst && p_length > 0, -1);
	int read = (int)fread(p_dst, 1, p_length, f);
	check_errors();
	return read;
}

Error FileAccessUnix::get_error() const {
	return last_error;
}

void FileAccessUnix::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	putc_unlocked(p_dest, f);
}

bool FileAccessUnix::file_exists(const String &p_path) {
	String path = fix_path(p_path);
	if (path == "" || !unix_links_stay_inside(_get_root_path(), path))
		return false;
	FILE *g = fopen(path.utf8().get_data(), "rb");
	if (!g)
		return false;
	fclose(g);
	return true;
}

uint64_t FileAccessUnix::_get_modified_time(const String &p_file) {
	String file = fix_path(p_file);
	struct stat st;
	if (file != "" && unix_links_stay_inside(_get_root_path(), file) && stat(file.utf8().get_data(), &st) == 0)
		return (uint64_t)st.st_mtime;
	print_line("ERROR IN: " + p_file);
	ERR_FAIL_V(0);
}

FileAccessUnix::~FileAccessUnix() {
	close();
	free(line_buffer); // getdelim's allocation
}
