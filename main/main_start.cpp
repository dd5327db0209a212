/*************************************************************************/
/*  main_start.cpp                                                       */
/*************************************************************************/
// Interim: the choice of the main loop and the main scene is not built yet,
// so no main loop can be handed to the platform. start reads the second
// command-line pass and reports that nothing can run; the program then ends
// through cleanup as after any failed start.

#include "main/main.h"

#include "core/error_macros.h"
#include "core/os/os.h"
#include "main/command_line.h"

bool Main::start() {
	ERR_FAIL_COND_V(!_start_success, false);

	MainStartArgs args;
	main_parse_start_args(OS::get_singleton()->get_cmdline_args(), &args);

	ERR_EXPLAIN("No main loop can be chosen yet: main loop selection is not built");
	ERR_FAIL_V(false);
}
