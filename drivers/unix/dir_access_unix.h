/*************************************************************************/
/*  dir_access_unix.h                                                    */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_DIR_ACCESS_UNIX_H
#define VARLO_DRIVERS_UNIX_DIR_ACCESS_UNIX_H

// DirAccess on the POSIX directory and file-status calls, registered for all
// three access types by the Unix layer. The current directory is kept as an
// absolute real path and every relative path is resolved against it here,
// so the process's working directory is never changed, not even for a
// moment, and other threads resolving relative paths are not disturbed.
// A rooted object's paths stay inside its root by their text and, once the
// links along them are followed, by their real paths (real_path_unix.h).

#include "core/os/dir_access.h"

#include <dirent.h>

class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr; // the listing in progress, or null
	String current_dir; // absolute real path
	bool _cisdir = false; // the last entry listed is a directory
	bool _cishidden = false; // the last entry listed starts with "."

	// The real path of p_path: relative ones below current_dir, virtual ones
	// mapped. Empty when a rooted object's path would leave its root, by its
	// text or (reported) through a link; with p_follow_last false a link
	// as the last piece is taken as itself.
	String _resolve(const String &p_path, bool p_follow_last = true) const;
	// The root with links resolved, so it compares with current_dir.
	String _real_root() const;

public:
	// The factory that nothing registers: plain directories whatever the
	// path's prefix.
	static DirAccess *create_fs();

	virtual Error list_dir_begin() override;
	virtual String get_next() override;
	virtual bool current_is_dir() const override;
	virtual bool current_is_hidden() const override;
	virtual void list_dir_end() override;

	virtual int get_drive_count() override;
	virtual String get_drive(int p_drive) override;

	virtual Error change_dir(String p_dir) override;
	virtual String get_current_dir() override;
	virtual Error make_dir(String p_dir) override;

	virtual bool file_exists(String p_file) override;
	virtual bool dir_exists(String p_dir) override;
	virtual uint64_t get_space_left() override;

	virtual Error rename(String p_from, String p_to) override;
	virtual Error remove(String p_name) override;

	// Seconds since the epoch; 0 (after a report) when it cannot be read.
	virtual uint64_t get_modified_time(String p_file);

	using DirAccess::get_next;

	DirAccessUnix();
	virtual ~DirAccessUnix();
};

#endif // VARLO_DRIVERS_UNIX_DIR_ACCESS_UNIX_H
