/*************************************************************************/
/*  debug_host.h                                                         */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_DEBUG_HOST_H
#define VARLO_TESTS_SUPPORT_DEBUG_HOST_H

// A debugging host for the remote script debugger, written from its
// protocol: it listens on the loopback interface for the game, reads its
// messages (a name, a count N and N values, each value one framed packet)
// and sends it commands (one array each).

#include "core/array.h"
#include "core/variant.h"

#include <string>
#include <vector>

namespace varlo_test {

// One message of the game: its name and its values.
struct DebugMessage {
	std::string name;
	std::vector<Variant> values;
};

class DebugHost {
public:
	int port = 0;
	// How long a read waits for the next byte.
	int timeout_msec = 60000;

	// Listens; false when no socket could be made.
	bool start();
	// Waits for the game to connect.
	bool accept_game();
	void close_all();

	bool read_value(Variant &r_value);
	bool read_message(DebugMessage &r_msg);
	// Reads messages up to the first named p_name, keeping all it read.
	bool read_until(const std::string &p_name, std::vector<DebugMessage> &r_seen);
	bool send_command(const Array &p_command);
	// A command of a name and at most one argument.
	bool command(const String &p_name, const Variant &p_arg = Variant());

	~DebugHost() { close_all(); }

private:
	int listen_fd = -1;
	int fd = -1;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_DEBUG_HOST_H
