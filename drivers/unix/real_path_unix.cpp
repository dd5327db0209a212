/*************************************************************************/
/*  real_path_unix.cpp                                                   */
/*************************************************************************/
#include "drivers/unix/real_path_unix.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"

#include <stdlib.h>
#include <sys/stat.h>

String unix_decode_name(const char *p_name) {
	String s;
	if (!s.parse_utf8(p_name))
		return s;
	s = String();
	for (const char *c = p_name; *c; c++)
		s += (CharType)(uint8_t)*c;
	return s;
}

String unix_real_path(const String &p_path) {
	char *real = realpath(p_path.utf8().get_data(), nullptr);
	if (!real)
		return String();
	String s = unix_decode_name(real);
	free(real);
	return s;
}

// The path without its last piece: "." above a bare name, "/" above a
// piece of the system's root.
static String _parent_path(const String &p_path) {
	int slash = p_path.find_last("/");
	if (slash < 0)
		return ".";
	if (slash == 0)
		return "/";
	return p_path.substr(0, slash);
}

bool unix_links_stay_inside(const String &p_root, const String &p_path, bool p_follow_last) {
	if (p_root == "")
		return true;
	const String real_root = unix_real_path(p_root);
	if (real_root == "")
		return true; // nothing exists below a root that does not
	String probe = p_follow_last ? p_path : _parent_path(p_path);
	// A plain path, not one of this root's (or the root itself, whose own
	// name is being removed or renamed).
	if (!path_stays_inside(p_root, probe) && !path_stays_inside(real_root, probe))
		return true;

	while (true) {
		const String real = unix_real_path(probe);
		if (real != "") {
			if (path_stays_inside(real_root, real))
				return true;
			break;
		}
		struct stat st;
		if (lstat(probe.utf8().get_data(), &st) == 0) {
			if (S_ISLNK(st.st_mode))
				break; // a link to nothing
			return true; // there, yet not searchable: the system refuses it by itself
		}
		const String up = _parent_path(probe);
		if (up == probe)
			return true;
		probe = up;
	}
	ERR_PRINT(("Path leads outside its root through a link: " + p_path).utf8().get_data());
	return false;
}
