/*************************************************************************/
/*  temp_dir.h                                                           */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_TEMP_DIR_H
#define VARLO_TESTS_SUPPORT_TEMP_DIR_H

// A fresh folder of one test's own under /tmp, removed with everything in
// it when the object goes. mkdtemp makes it, so no other process can have
// made it or placed anything in it first; it is removed without a shell, so
// no name below it is ever read as a command.

#include <string>

namespace varlo_test {

class TempDir {
public:
	TempDir() {}
	// Makes the folder at once (see make); path() is empty when it could not.
	explicit TempDir(const std::string &p_prefix) { make(p_prefix); }
	~TempDir() { remove(); }
	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	// Makes a fresh folder /tmp/<p_prefix>XXXXXX, after removing the one
	// made before; false when it could not.
	bool make(const std::string &p_prefix);
	// Removes the folder and everything below it; true when nothing is left
	// (also when no folder was made).
	bool remove();
	// The folder, without a trailing "/"; empty when none was made.
	const std::string &path() const { return _path; }
	// p_name below the folder.
	std::string file(const std::string &p_name) const { return _path + "/" + p_name; }

private:
	std::string _path;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_TEMP_DIR_H
