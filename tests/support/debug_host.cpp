/*************************************************************************/
/*  debug_host.cpp                                                       */
/*************************************************************************/
#include "support/debug_host.h"

#include "core/io/marshalls.h"
#include "support/loopback_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varlo_test {

bool DebugHost::start() {
	listen_fd = loopback_listen(1, &port);
	return listen_fd >= 0;
}

bool DebugHost::accept_game() {
	struct pollfd pfd = { listen_fd, POLLIN, 0 };
	// Bounds the wait, since accept alone would block for good if no game connected; a timeout and
	// a poll error both return false.
	if (poll(&pfd, 1, timeout_msec) != 1)
		return false;
	fd = accept(listen_fd, nullptr, nullptr);
	return fd >= 0;
}

void DebugHost::close_all() {
	if (fd >= 0)
		close(fd);
	if (listen_fd >= 0)
		close(listen_fd);
	// The -1 marks make a second call harmless, as when the destructor runs after an explicit
	// close: a stale number could by then belong to another file.
	fd = listen_fd = -1;
}

// One packet: a 4-byte little-endian length, then the value's encoding.
bool DebugHost::read_value(Variant &r_value) {
	uint32_t len = 0;
	// The length is checked before it sizes the buffer; 1048576 bytes still pass. A refused
	// packet's body stays unread, so the stream is out of step afterwards.
	if (!socket_read_u32(fd, len, timeout_msec) || len > (1u << 20))
		return false;
	std::vector<uint8_t> body(len);
	return socket_read_all(fd, body.data(), len, timeout_msec) && decode_variant(r_value, body.data(), int(len)) == OK;
}

bool DebugHost::read_message(DebugMessage &r_msg) {
	Variant name, count;
	if (!read_value(name) || !read_value(count) || name.get_type() != Variant::STRING || count.get_type() != Variant::INT)
		return false;
	r_msg.name = std::string(String(name).utf8().get_data());
	r_msg.values.clear();
	// A count of 2 means four packets in all: name, count and two values. A count of zero or less
	// leaves the values empty.
	for (int i = 0; i < int(count); i++) {
		Variant v;
		if (!read_value(v))
			return false;
		r_msg.values.push_back(v);
	}
	return true;
}

// Appends to r_seen without clearing it; on failure it still holds the messages that arrived
// whole.
bool DebugHost::read_until(const std::string &p_name, std::vector<DebugMessage> &r_seen) {
	DebugMessage msg;
	while (read_message(msg)) {
		r_seen.push_back(msg);
		if (msg.name == p_name)
			return true;
	}
	return false;
}

bool DebugHost::send_command(const Array &p_command) {
	int len = 0;
	// With no buffer this pass only measures; the second one writes behind the 4-byte length, so a
	// len of 20 sends 24 bytes.
	if (encode_variant(p_command, nullptr, len) != OK)
		return false;
	std::string out;
	append_u32(out, uint32_t(len));
	out.resize(out.size() + size_t(len));
	encode_variant(p_command, (uint8_t *)&out[4], len);
	// MSG_NOSIGNAL turns a closed connection into a failed send instead of a SIGPIPE that would
	// end the test process. A partial send also counts as failure.
	return send(fd, out.data(), out.size(), MSG_NOSIGNAL) == ssize_t(out.size());
}

bool DebugHost::command(const String &p_name, const Variant &p_arg) {
	Array cmd;
	cmd.push_back(p_name);
	// A nil argument is left out of the array, so sending an explicit nil takes send_command.
	if (p_arg.get_type() != Variant::NIL)
		cmd.push_back(p_arg);
	return send_command(cmd);
}

} // namespace varlo_test
