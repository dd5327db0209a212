/*************************************************************************/
/*  fuzz_remote_fs_replies.cpp                                           */
/*************************************************************************/
// The remote file client reading any bytes as the server's replies: a
// loopback server thread in this process accepts the password, sends them
// and closes, while a file is opened and read through the client.

#include "fuzz_env.h"
#include "support/loopback_socket.h"

#include "core/io/file_access_network.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();

	int port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &port);
	if (listen_fd < 0)
		return 0;

	// Stays within the socket buffers, so the server never waits on the client.
	size_t size = p_size < 65536 ? p_size : 65536;
	std::thread server([&]() {
		int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0)
			return;
		uint8_t accepted[4] = { 0, 0, 0, 0 };
		send(fd, accepted, 4, MSG_NOSIGNAL);
		send(fd, p_data, size, MSG_NOSIGNAL);
		// The end of the replies, then what the client sends is read until
		// it hangs up: a socket closed with unread bytes resets the
		// connection, and the client would lose the replies not yet read.
		shutdown(fd, SHUT_WR);
		char sink[256];
		while (recv(fd, sink, sizeof(sink), 0) > 0) {
		}
		close(fd);
	});

	{
		FileAccessNetworkClient client;
		if (client.connect("127.0.0.1", port, "") == OK) {
			FileAccessNetwork file;
			if (file._open("res://engine.cfg", FileAccess::READ) == OK) {
				uint8_t buf[256];
				file.get_buffer(buf, sizeof(buf));
			}
		}
	}
	server.join();
	close(listen_fd);
	return 0;
}
