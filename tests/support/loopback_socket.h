/*************************************************************************/
/*  loopback_socket.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_LOOPBACK_SOCKET_H
#define VARLO_TESTS_SUPPORT_LOOPBACK_SOCKET_H

// Plain POSIX sockets for the peers that tests write themselves (a file
// server, a debugging host): they listen on the loopback interface only,
// and speak the engine's little-endian words.

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace varlo_test {

// A TCP socket listening on 127.0.0.1 at a port the system picks, which
// goes to r_port; -1 when none could be made.
int loopback_listen(int p_backlog, int *r_port);

// Reads exactly p_size bytes from p_fd. False when the peer closes or fails
// first, or when no byte comes for p_timeout_msec (-1: no limit).
bool socket_read_all(int p_fd, void *p_dst, size_t p_size, int p_timeout_msec = -1);
// A little-endian 32-bit word, as socket_read_all reads it.
bool socket_read_u32(int p_fd, uint32_t &r_value, int p_timeout_msec = -1);

// Little-endian words appended to a message being built.
void append_u32(std::string &r_out, uint32_t p_value);
void append_u64(std::string &r_out, uint64_t p_value);

// One peer served on a thread of its own: start listens and hands the first
// connection to the body; stop ends both (shutting the sockets down wakes a
// body blocked in a read) and closes them.
class LoopbackServer {
public:
	// False when no socket could be made.
	bool start(const std::function<void(int p_fd)> &p_serve);
	void stop();
	int port() const { return _port; }

	LoopbackServer() {}
	~LoopbackServer() { stop(); }
	LoopbackServer(const LoopbackServer &) = delete;
	LoopbackServer &operator=(const LoopbackServer &) = delete;

private:
	int _listen_fd = -1;
	int _fd = -1; // the accepted connection, under _lock
	int _port = 0;
	std::mutex _lock;
	std::thread _thread;
};

// Ends a hostile peer that the code under test might wait on for ever:
// runs p_action once on a thread of its own, after p_seconds, or at finish
// (or destruction) when that comes first.
class Watchdog {
public:
	Watchdog(int p_seconds, const std::function<void()> &p_action);
	void finish();
	~Watchdog() { finish(); }
	Watchdog(const Watchdog &) = delete;
	Watchdog &operator=(const Watchdog &) = delete;

private:
	std::atomic<bool> _done{ false };
	std::thread _thread;
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_LOOPBACK_SOCKET_H
