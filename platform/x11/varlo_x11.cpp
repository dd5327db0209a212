/*************************************************************************/
/*  varlo_x11.cpp                                                        */
/*************************************************************************/
// The process entry of the X11 program.

#include "drivers/gl_context/gl_driver_residency.h"
#include "main/main.h"
#include "platform/x11/os_x11.h"

#ifdef VARLO_LEAK_CHECKED
// What the GL and X libraries keep for good is not the engine's leak.
extern "C" const char *__lsan_default_suppressions() {
	return gl_driver_leak_suppressions();
}
#endif

int main(int argc, char *argv[]) {
	OS_X11 os;

	// A process may be started with no words at all, not even its name.
	const bool named = argc > 0 && argv[0];
	Error err = Main::setup(named ? argv[0] : "varlo", named ? argc - 1 : 0, named ? &argv[1] : argv);
	if (err == ERR_HELP)
		return 0; // the usage text was asked for and printed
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
