/*************************************************************************/
/*  scratch_project.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_SCRATCH_PROJECT_H
#define VARLO_TESTS_SUPPORT_SCRATCH_PROJECT_H

// A throw-away project tree for the tests of files and directories: a fresh
// directory under /tmp whose "game" folder is "res://" for a settings store
// of its own, with the POSIX file and directory classes installed for every
// access type. With a user directory, "user://" is root/.Demo: HOME points at
// the root, the application is named "Demo" and no shared user directory is
// used. Everything is undone, and the tree removed, by release().

#include "core/globals.h"
#include "support/temp_dir.h"

#include <string>

namespace varlo_test {

class ScratchProject {
public:
	// Makes the tree under /tmp/<p_prefix>_XXXXXX; false when it could not.
	bool make(const char *p_prefix, bool p_with_user_dir);
	// Restores HOME, deletes the store and removes the tree.
	void release();

	const std::string &root() const { return _dir.path(); }
	Globals *globals() const { return _globals; }
	// What "res://" stands for from now on (the store keeps it to itself
	// until project set-up, which these tests do not run).
	void set_resource_path(const std::string &p_path);

	static void write_file(const std::string &p_path, const std::string &p_bytes);
	static std::string read_file(const std::string &p_path);

private:
	TempDir _dir;
	std::string _old_home;
	bool _had_home = false;
	bool _home_set = false;
	Globals *_globals = nullptr;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_SCRATCH_PROJECT_H
