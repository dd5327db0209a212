/*************************************************************************/
/*  loopback_socket.cpp                                                  */
/*************************************************************************/
#include "support/loopback_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace varlo_test {

// Leaving the port at 0 lets the system choose a free one. *r_port is written only on success.
int loopback_listen(int p_backlog, int *r_port) {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return -1;
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(addr);
	// The order matters: bind fixes the port, and getsockname then writes it back into addr, where
	// it is read below.
	if (bind(fd, (struct sockaddr *)&addr, sizeof(addr)) != 0 || listen(fd, p_backlog) != 0 || getsockname(fd, (struct sockaddr *)&addr, &len) != 0) {
		close(fd);
		return -1;
	}
	*r_port = ntohs(addr.sin_port);
	return fd;
}

bool socket_read_all(int p_fd, void *p_dst, size_t p_size, int p_timeout_msec) {
	uint8_t *d = (uint8_t *)p_dst;
	while (p_size) {
		struct pollfd pfd = { p_fd, POLLIN, 0 };
		// The time limit starts again for each chunk, so a peer that sends slowly can take longer
		// than p_timeout_msec in total.
		if (poll(&pfd, 1, p_timeout_msec) != 1)
			return false;
		ssize_t n = recv(p_fd, d, p_size, 0);
		if (n <= 0)
			return false;
		d += n;
		p_size -= size_t(n);
	}
	return true;
}

bool socket_read_u32(int p_fd, uint32_t &r_value, int p_timeout_msec) {
	uint8_t b[4];
	if (!socket_read_all(p_fd, b, 4, p_timeout_msec))
		return false;
	// Bytes 78 56 34 12 (hex) give 0x12345678. The top byte is widened to unsigned before its
	// shift, because 128 or more would not fit a signed int.
	r_value = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
	return true;
}

void append_u32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++)
		r_out.push_back(char(p_value >> (8 * i)));
}

void append_u64(std::string &r_out, uint64_t p_value) {
	append_u32(r_out, uint32_t(p_value));
	// The low half goes first, so 0x100000002 is appended as 02 00 00 00 01 00 00 00.
	append_u32(r_out, uint32_t(p_value >> 32));
}

bool LoopbackServer::start(const std::function<void(int p_fd)> &p_serve) {
	_listen_fd = loopback_listen(1, &_port);
	if (_listen_fd < 0)
		return false;
	_thread = std::thread([this, p_serve]() {
		int fd = accept(_listen_fd, nullptr, nullptr);
		{
			std::lock_guard<std::mutex> guard(_lock);
			_fd = fd;
		}
		if (fd >= 0)
			p_serve(fd);
	});
	return true;
}

void LoopbackServer::stop() {
	if (_listen_fd < 0)
		return;
	shutdown(_listen_fd, SHUT_RDWR);
	{
		std::lock_guard<std::mutex> guard(_lock);
		if (_fd >= 0)
			shutdown(_fd, SHUT_RDWR);
	}
	if (_thread.joinable())
		_thread.join();
	// After the join no other thread touches _fd, so it is read without the lock, and the body can
	// no longer use a closed descriptor.
	if (_fd >= 0)
		close(_fd);
	close(_listen_fd);
	_fd = _listen_fd = -1;
}

Watchdog::Watchdog(int p_seconds, const std::function<void()> &p_action) {
	_thread = std::thread([this, p_seconds, p_action]() {
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
		while (!_done && std::chrono::steady_clock::now() < end)
			usleep(10000);
		p_action();
	});
}

void Watchdog::finish() {
	// The flag is set before the join, so the thread leaves its wait within about 10 ms and runs
	// the action before this returns.
	_done = true;
	if (_thread.joinable())
		_thread.join();
}

} // namespace varlo_test
