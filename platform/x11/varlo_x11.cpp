/*************************************************************************/
/*  varlo_x11.cpp                                                        */
/*************************************************************************/
// The process entry of the X11 program.
//
// Until the X11 platform object exists, the Unix one stands in: start-up,
// both command-line passes, the usage text and every failure path run as
// they will, but no window opens and there is no run loop to enter.

#include "drivers/unix/os_unix.h"
#include "main/main.h"

int main(int argc, char *argv[]) {
	OS_Unix os;

	// A process may be started with no words at all, not even its name.
	const bool named = argc > 0 && argv[0];
	Error err = Main::setup(named ? argv[0] : "varlo", named ? argc - 1 : 0, named ? &argv[1] : argv);
	if (err != OK)
		return 255;

	if (Main::start()) {
		// The platform's run loop goes here.
	} else {
		// A start that failed is never reported as success.
		os.set_exit_code(1);
	}

	Main::cleanup();
	return os.get_exit_code();
}
