/*************************************************************************/
/*  scratch_project.cpp                                                  */
/*************************************************************************/
#include "support/scratch_project.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdlib.h>

namespace varlo_test {

namespace {

// The store's resource path is protected: a derived class hands out the
// member pointer.
struct GlobalsPeek : Globals {
	// Naming the member through the derived class passes the access check, yet the pointer has
	// type String Globals::* and so works on a plain Globals. No GlobalsPeek is ever created.
	static String Globals::*resource_path_member() { return &GlobalsPeek::resource_path; }
};

} // namespace

bool ScratchProject::make(const char *p_prefix, bool p_with_user_dir) {
	if (!_dir.make(std::string(p_prefix) + "_"))
		return false;
	std::filesystem::create_directory(_dir.file("game"));
	_globals = memnew(Globals);
	set_resource_path(_dir.file("game"));
	if (p_with_user_dir) {
		std::filesystem::create_directory(_dir.file(".Demo"));
		_globals->set("application/name", "Demo");
		_globals->set("application/use_shared_user_dir", false); // "user://" is HOME/.Demo
		const char *h = getenv("HOME");
		_had_home = h != nullptr;
		// The value is copied because setenv may invalidate the pointer from getenv. _had_home
		// keeps an unset HOME apart from an empty one.
		_old_home = h ? h : "";
		setenv("HOME", _dir.path().c_str(), 1);
		_home_set = true;
	}
	// The cast covers access types 0, 1 and 2.
	for (int t = 0; t < 3; t++) {
		FileAccess::make_default<FileAccessUnix>((FileAccess::AccessType)t);
		DirAccess::make_default<DirAccessUnix>((DirAccess::AccessType)t);
	}
	return true;
}

void ScratchProject::release() {
	if (_home_set) {
		if (_had_home)
			setenv("HOME", _old_home.c_str(), 1);
		else
			unsetenv("HOME");
		// Clearing the flag, like the null store pointer below, keeps a second release from
		// undoing things twice.
		_home_set = false;
	}
	if (_globals)
		memdelete(_globals);
	_globals = nullptr;
	_dir.remove();
}

void ScratchProject::set_resource_path(const std::string &p_path) {
	// Needs the store, so it may be called only between make and release.
	_globals->*GlobalsPeek::resource_path_member() = String::utf8(p_path.c_str());
}

void ScratchProject::write_file(const std::string &p_path, const std::string &p_bytes) {
	// The temporary stream is closed at the end of the statement, so the bytes can be read back at
	// once. Existing content is replaced, and a failed open is not reported.
	std::ofstream(p_path, std::ios::binary) << p_bytes;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ScratchProject::read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

} // namespace varlo_test
