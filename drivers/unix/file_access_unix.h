/*************************************************************************/
/*  file_access_unix.h                                                   */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_FILE_ACCESS_UNIX_H
#define VARLO_DRIVERS_UNIX_FILE_ACCESS_UNIX_H

// FileAccess on C standard I/O streams, registered for all three access
// types by the Unix layer. With backup saving on, a file opened for writing
// only is written beside its path as path + ".tmp" and renamed onto the path
// when it is closed, so a reader never sees it half-written. A "res://" or
// "user://" file is opened only where its links keep it inside the root
// (real_path_unix.h).

#include "core/os/file_access.h"

#include <stdio.h>

class FileAccessUnix : public FileAccess {
	FILE *f = nullptr; // null while closed
	int flags = 0; // mode flags of the last successful open
	mutable Error last_error = OK; // OK, ERR_FILE_EOF or ERR_FILE_CANT_OPEN
	String save_path; // the real path a ".tmp" file replaces at close
	mutable char *line_buffer = nullptr; // get_line's, grown by getdelim; freed with the object
	mutable size_t line_capacity = 0;

	// Records the end of the file after a failed read or move.
	void check_errors() const;
	// Closes the stream without turning a ".tmp" file into the real one.
	void _close_stream();

public:
	// The factory that nothing registers, kept for callers that want plain
	// files whatever the path's prefix.
	static FileAccess *create_libc();

	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual void close() override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_pos() const override;
	virtual uint64_t get_len() const override;

	virtual bool eof_reached() const override;

	virtual uint8_t get_8() const override;
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;
	// The common line rules, found with a block search of the stream's
	// buffer instead of a virtual get_8 per byte.
	virtual String get_line() const override;

	virtual Error get_error() const override;

	virtual void store_8(uint8_t p_dest) override;

	virtual bool file_exists(const String &p_path) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;

	FileAccessUnix() {}
	virtual ~FileAccessUnix();
};

#endif // VARLO_DRIVERS_UNIX_FILE_ACCESS_UNIX_H
