/*************************************************************************/
/*  varlo_x11.cpp                                                        */
/*************************************************************************/
// The process entry of the X11 program.

#include "main/main.h"
#include "platform/x11/os_x11.h"

int main(int argc, char *argv[]) {
	OS_X11 os;

	// A process may be started with no words at all, not even its name.
	const bool named = argc > 0 && argv[0];
	Error err = Main::setup(named ? argv[0] : "varlo", named ? argc - 1 : 0, named ? &argv[1] : argv);
	if (err != OK)
		return 255;

	if (Main::start()) {
		os.run();
	} else {
		// A start that failed is never reported as success.
		os.set_exit_code(1);
	}

	Main::cleanup();
	return os.get_exit_code();
}
