/*************************************************************************/
/*  fuzz_remote_fs_replies.cpp                                           */
/*************************************************************************/
// The remote file client reading any bytes as the server's replies: a
// loopback server thread in this process accepts the password, sends them
// and closes, while a file is opened and read through the client.

#include "fuzz_env.h"

#include "core/io/file_access_network.h"

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();

	int listen_fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(addr);
	if (bind(listen_fd, (struct sockaddr *)&addr, sizeof(addr)) != 0 || listen(listen_fd, 1) != 0 || getsockname(listen_fd, (struct sockaddr *)&addr, &len) != 0) {
		close(listen_fd);
		return 0;
	}

	// Stays within the socket buffers, so the server never waits on the client.
	size_t size = p_size < 65536 ? p_size : 65536;
	std::thread server([&]() {
		int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0)
			return;
		uint8_t accepted[4] = { 0, 0, 0, 0 };
		send(fd, accepted, 4, MSG_NOSIGNAL);
		send(fd, p_data, size, MSG_NOSIGNAL);
		shutdown(fd, SHUT_RDWR);
		close(fd);
	});

	{
		FileAccessNetworkClient client;
		if (client.connect("127.0.0.1", ntohs(addr.sin_port), "") == OK) {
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
