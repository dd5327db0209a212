/*************************************************************************/
/*  os_x11_desktop.cpp                                                   */
/*************************************************************************/
// Desktop services of the X11 platform, through the desktop's standard
// programs: opening a URI or file, and the user's standard folders. The
// programs get their argument as one word of their own (no shell).

#include "platform/x11/os_x11.h"

namespace {

// xdg-user-dir's folder name of each OS::SystemDir, in the order of the enum.
const char *const x11win_user_dir_names[] = {
	"DESKTOP", // SYSTEM_DIR_DESKTOP
	"PICTURES", // SYSTEM_DIR_DCIM
	"DOCUMENTS", // SYSTEM_DIR_DOCUMENTS
	"DOWNLOAD", // SYSTEM_DIR_DOWNLOADS
	"VIDEOS", // SYSTEM_DIR_MOVIES
	"MUSIC", // SYSTEM_DIR_MUSIC
	"PICTURES", // SYSTEM_DIR_PICTURES
	"MUSIC", // SYSTEM_DIR_RINGTONES
};

} // namespace

Error OS_X11::shell_open(String p_uri) {
	// Later openers only when the earlier could not even be started.
	const char *const openers[] = { "/usr/bin/xdg-open", "gnome-open", "kde-open" };
	Error err = OK;
	for (const char *opener : openers) {
		List<String> args;
		args.push_back(p_uri);
		err = execute(opener, args, false);
		if (err == OK) {
			break;
		}
	}
	return err;
}

String OS_X11::get_system_dir(SystemDir p_system_dir) const {
	const int count = sizeof(x11win_user_dir_names) / sizeof(x11win_user_dir_names[0]);
	// Checked as an int: a value cast in from outside may lie past the
	// enumeration (the report names it p_dir).
	const int p_dir = p_system_dir;
	ERR_FAIL_INDEX_V(p_dir, count, ".");
	List<String> args;
	args.push_back(x11win_user_dir_names[p_dir]);
	String output;
	int exit_code = 0;
	// execute is not const: it may record the child it starts.
	Error err = const_cast<OS_X11 *>(this)->execute("/usr/bin/xdg-user-dir", args, true, nullptr, &output, &exit_code);
	// A program that is not installed still forks: its exit code tells.
	if (err != OK || exit_code != 0) {
		return ".";
	}
	return output.strip_edges();
}
