/*************************************************************************/
/*  dir_access_unix.cpp                                                  */
/*************************************************************************/
#include "drivers/unix/dir_access_unix.h"

#include "core/os/file_access.h"
#include "drivers/unix/real_path_unix.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

DirAccess *DirAccessUnix::create_fs() {
	return memnew(DirAccessUnix);
}

String DirAccessUnix::_real_root() const {
	String root = _get_root_path();
	if (root == "")
		return root;
	String real = unix_real_path(root);
	return real != "" ? real : root;
}

String DirAccessUnix::_resolve(const String &p_path, bool p_follow_last) const {
	String path;
	if (p_path.is_rel_path()) {
		path = current_dir + "/" + p_path;
		String root = _real_root();
		if (root != "" && !path_stays_inside(root, path))
			return String();
	} else {
		path = fix_path(p_path);
		if (path == "")
			return path;
	}
	if (!unix_links_stay_inside(_get_root_path(), path, p_follow_last))
		return String();
	return path;
}

// ---- listing -----------------------------------------------------------------------

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();
	// A rooted object starts in the process's working directory, which
	// need not lie inside its root: it lists nothing until it changes into it.
	String root = _real_root();
	ERR_FAIL_COND_V(root != "" && !path_stays_inside(root, current_dir), FAILED);
	dir_stream = opendir(current_dir.utf8().get_data());
	if (!dir_stream)
		return FAILED;
	return OK;
}

String DirAccessUnix::get_next() {
	if (!dir_stream)
		return String();
	dirent *entry = readdir(dir_stream);
	if (!entry) {
		list_dir_end();
		return String();
	}

	String fname = unix_decode_name(entry->d_name);
	String full = current_dir + "/" + fname;
	struct stat st;
	// stat, not lstat: a link to a directory lists as a directory.
	_cisdir = stat(full.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
	_cishidden = fname != "." && fname != ".." && fname.begins_with(".");
	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream)
		closedir(dir_stream);
	dir_stream = nullptr;
	_cisdir = false;
}

int DirAccessUnix::get_drive_count() {
	return 0;
}

String DirAccessUnix::get_drive(int p_drive) {
	return String();
}

// ---- moving ------------------------------------------------------------------------

Error DirAccessUnix::change_dir(String p_dir) {
	String mapped = fix_path(p_dir);
	if (mapped == "" && p_dir != "")
		return ERR_INVALID_PARAMETER;
	String target = mapped.is_rel_path() ? current_dir + "/" + mapped : mapped;

	String real = unix_real_path(target);
	if (real == "")
		return ERR_INVALID_PARAMETER;
	// ".." that climbs out is refused below without a word; a link that
	// leads out is reported.
	if (!unix_links_stay_inside(_get_root_path(), target))
		return ERR_INVALID_PARAMETER;
	struct stat st;
	CharString creal = real.utf8();
	// What chdir would ask: a directory that may be searched.
	if (stat(creal.get_data(), &st) != 0 || !S_ISDIR(st.st_mode) || access(creal.get_data(), X_OK) != 0)
		return ERR_INVALID_PARAMETER;

	// Whole pieces: "/p/game2" is beside "/p/game", not inside it.
	String root = _real_root();
	if (root != "" && !path_stays_inside(root, real))
		return ERR_INVALID_PARAMETER;

	current_dir = real;
	return OK;
}

String DirAccessUnix::get_current_dir() {
	String root = _real_root();
	if (root == "")
		return current_dir;
	String rest = current_dir.replace_first(root, "");
	if (rest.begins_with("/"))
		rest = rest.substr(1, rest.length() - 1);
	return _get_root_string() + rest;
}

Error DirAccessUnix::make_dir(String p_dir) {
	String path = _resolve(p_dir);
	if (path == "")
		return ERR_CANT_CREATE;
	// 0775 less the process's creation mask.
	if (mkdir(path.utf8().get_data(), S_IRWXU | S_IRWXG | S_IROTH | S_IXOTH) == 0)
		return OK;
	if (errno == EEXIST)
		return ERR_ALREADY_EXISTS;
	return ERR_CANT_CREATE;
}

// ---- tests, renaming and removal ---------------------------------------------------

bool DirAccessUnix::file_exists(String p_file) {
	String path = _resolve(p_file);
	struct stat st;
	return path != "" && stat(path.utf8().get_data(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	String path = _resolve(p_dir);
	struct stat st;
	return path != "" && stat(path.utf8().get_data(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	String path = _resolve(p_file);
	struct stat st;
	ERR_FAIL_COND_V(path == "" || stat(path.utf8().get_data(), &st) != 0, 0);
	return (uint64_t)st.st_mtime;
}

Error DirAccessUnix::rename(String p_from, String p_to) {
	// Renaming moves the names themselves, links included.
	String from = _resolve(p_from, false);
	String to = _resolve(p_to, false);
	if (from == "" || to == "")
		return FAILED;
	return ::rename(from.utf8().get_data(), to.utf8().get_data()) == 0 ? OK : FAILED;
}

Error DirAccessUnix::remove(String p_name) {
	// Relative names are taken below current_dir, like every other call
	// here, never below the process's working directory.
	String path = _resolve(p_name, false);
	if (path == "")
		return FAILED;
	CharString cpath = path.utf8();
	struct stat st;
	if (stat(cpath.get_data(), &st) != 0)
		return FAILED;
	int rc = S_ISDIR(st.st_mode) ? rmdir(cpath.get_data()) : unlink(cpath.get_data());
	return rc == 0 ? OK : FAILED;
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0)
		return ~(uint64_t)0;
	// f_bfree counts the superuser's reserve too; blocks are f_frsize bytes.
	return (uint64_t)vfs.f_bfree * (uint64_t)vfs.f_frsize;
}

DirAccessUnix::DirAccessUnix() {
	current_dir = ".";
	// Still ACCESS_FILESYSTEM here, so no root applies.
	change_dir(".");
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
