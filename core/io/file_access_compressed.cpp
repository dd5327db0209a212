/*************************************************************************/
/*  file_access_compressed.cpp                                           */
/*************************************************************************/
#include "core/io/file_access_compressed.h"

#include "core/error_macros.h"

int FileAccessCompressed::_block_length(int p_block) const {
	(void)p_block;
	return 0;
}

bool FileAccessCompressed::_load_block(int p_block) const {
	(void)p_block;
	return false;
}

void FileAccessCompressed::_release() {
}

void FileAccessCompressed::configure(const String &p_magic, Compression::Mode p_mode, int p_block_size) {
	(void)p_magic;
	(void)p_mode;
	(void)p_block_size;
}

Error FileAccessCompressed::open_after_magic(FileAccess *p_base) {
	(void)p_base;
	return ERR_UNAVAILABLE;
}

Error FileAccessCompressed::_open(const String &p_path, int p_mode_flags) {
	(void)p_path;
	(void)p_mode_flags;
	return ERR_UNAVAILABLE;
}

void FileAccessCompressed::close() {
}

bool FileAccessCompressed::is_open() const {
	return f != nullptr;
}

void FileAccessCompressed::seek(uint64_t p_position) {
	(void)p_position;
}

void FileAccessCompressed::seek_end(int64_t p_position) {
	(void)p_position;
}

uint64_t FileAccessCompressed::get_pos() const {
	return 0;
}

uint64_t FileAccessCompressed::get_len() const {
	return 0;
}

bool FileAccessCompressed::eof_reached() const {
	return false;
}

uint8_t FileAccessCompressed::get_8() const {
	return 0;
}

int FileAccessCompressed::get_buffer(uint8_t *p_dst, int p_length) const {
	(void)p_dst;
	(void)p_length;
	return 0;
}

Error FileAccessCompressed::get_error() const {
	return OK;
}

void FileAccessCompressed::store_8(uint8_t p_dest) {
	(void)p_dest;
}

bool FileAccessCompressed::file_exists(const String &p_name) {
	(void)p_name;
	return false;
}

uint64_t FileAccessCompressed::_get_modified_time(const String &p_file) {
	(void)p_file;
	return 0;
}

FileAccessCompressed::~FileAccessCompressed() {
}
