/*************************************************************************/
/*  xvfb_server.h                                                        */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_XVFB_SERVER_H
#define VARLO_TESTS_SUPPORT_XVFB_SERVER_H

// An Xvfb server of a test's own: a free display number (Xvfb picks it and
// reports it through -displayfd once it accepts connections), no output of
// its own, no reset when its last client leaves, killed when the test
// process dies, stopped with the object.

#include <sys/types.h>

#include <string>
#include <vector>

namespace varlo_test {

class XvfbServer {
	pid_t pid = 0;
	std::string name;

public:
	// Starts Xvfb with p_args after its display options ("-screen", "0",
	// "640x480x24"...). False with the reason in r_error when it cannot run
	// or gives no display.
	bool start(const std::vector<std::string> &p_args, std::string *r_error);
	// Stops the server and waits for it; nothing when none runs.
	void stop();
	// ":N" while the server runs, empty otherwise.
	const std::string &get_name() const { return name; }

	XvfbServer() {}
	~XvfbServer() { stop(); }
	XvfbServer(const XvfbServer &) = delete;
	XvfbServer &operator=(const XvfbServer &) = delete;
};

// The display (":N") of the server ctest starts for the whole run, read
// from the file VARLO_TEST_DISPLAY_FILE names (see tests/xvfb_fixture.sh);
// empty when there is none or the file holds no display name.
std::string shared_xvfb_display();

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_XVFB_SERVER_H
