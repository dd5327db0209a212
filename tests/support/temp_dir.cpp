/*************************************************************************/
/*  temp_dir.cpp                                                         */
/*************************************************************************/
#include "support/temp_dir.h"

#include <filesystem>
#include <stdlib.h>

namespace varlo_test {

bool TempDir::make(const std::string &p_prefix) {
	remove();
	std::string name = "/tmp/" + p_prefix + "XXXXXX";
	// mkdtemp replaces the six X's in place, so name is the real path only after it succeeds.
	if (!mkdtemp(&name[0]))
		return false;
	_path = name;
	return true;
}

bool TempDir::remove() {
	if (_path.empty())
		return true;
	std::error_code ec;
	// Passing ec reports a filesystem error without throwing; the destructor calls this, and an
	// exception leaving it would terminate the program.
	std::filesystem::remove_all(_path, ec);
	const bool gone = !ec;
	_path.clear();
	return gone;
}

} // namespace varlo_test
