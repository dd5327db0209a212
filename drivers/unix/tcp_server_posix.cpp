/*************************************************************************/
/*  tcp_server_posix.cpp                                                 */
/*************************************************************************/
#include "drivers/unix/tcp_server_posix.h"

#include "core/os/memory.h"
#include "drivers/unix/stream_peer_tcp_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Listens on an IPv4 port and hands out each accepted connection as a StreamPeerTCPPosix. listen
// prepares the socket and stores the host filter, is_connection_available polls it without
// waiting, and take_connection accepts and filters. listen_sockfd ties them together: at -1
// nothing is listening, and both the poll and stop return at once.
TCP_Server *TCPServerPosix::_create() {
	return memnew(TCPServerPosix);
}

void TCPServerPosix::make_default() {
	TCP_Server::_create = _create;
}

Error TCPServerPosix::listen(uint16_t p_port, const List<String> *p_accepted_hosts) {
	printf("********* listening on port %i\n", p_port);
	int sockfd = socket(AF_INET, SOCK_STREAM, 0);
	ERR_FAIL_COND_V(sockfd == -1, FAILED);
	fcntl(sockfd, F_SETFL, fcntl(sockfd, F_GETFL, 0) | O_NONBLOCK);
	int reuse = 1;
	// Lets the port be bound again while old connections on it linger in TIME_WAIT. A refusal is
	// merely printed, since bind may still succeed.
	if (setsockopt(sockfd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) < 0)
		printf("REUSEADDR failed!");
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_port = htons(p_port);
	addr.sin_addr.s_addr = INADDR_ANY;
	if (bind(sockfd, (struct sockaddr *)&addr, sizeof(addr)) != 0) {
		::close(sockfd);
		return ERR_ALREADY_IN_USE;
	}
	if (::listen(sockfd, 1) != 0) {
		::close(sockfd);
		ERR_FAIL_V(FAILED);
	}
	// The earlier listener is stopped once the new socket is already listening, so a failed call
	// leaves it and its host filter in place.
	if (listen_sockfd != -1) {
		puts("FAILED");
		stop();
	}
	listen_sockfd = sockfd;
	// Cleared first, so that a call without a list accepts any host instead of inheriting the
	// previous filter.
	accepted_hosts.clear();
	if (p_accepted_hosts)
		accepted_hosts = *p_accepted_hosts;
	printf("OK! %i\n", listen_sockfd);
	return OK;
}

bool TCPServerPosix::is_connection_available() const {
	if (listen_sockfd == -1)
		return false;
	struct pollfd pfd;
	pfd.fd = listen_sockfd;
	pfd.events = POLLIN;
	pfd.revents = 0;
	// A timeout of 0 makes this a plain query; the waiting connection stays queued for
	// take_connection.
	int ret = ::poll(&pfd, 1, 0);
	if (ret < 0) {
		// The report names the failure as an error value; the answer is
		// still that no connection is waiting.
		ERR_PRINT("Condition ' ret < 0 ' is true. returned: FAILED");
		return false;
	}
	if (ret == 0 || !(pfd.revents & POLLIN))
		return false;
	puts("has connection!");
	return true;
}

// Gives a null reference both when nobody is waiting and when the caller's host is filtered out.
Ref<StreamPeerTCP> TCPServerPosix::take_connection() {
	if (!is_connection_available())
		return Ref<StreamPeerTCP>();
	struct sockaddr_in their;
	socklen_t size = sizeof(their);
	int fd = accept(listen_sockfd, (struct sockaddr *)&their, &size);
	ERR_FAIL_COND_V(fd == -1, Ref<StreamPeerTCP>());
	IP_Address ip;
	ip.host = their.sin_addr.s_addr;
	// The peer's address is known after accept, so an unlisted host is connected briefly and then
	// closed. The match is on text: entries must be spelled as String(ip) writes them.
	if (!accepted_hosts.empty() && !accepted_hosts.find(String(ip))) {
		::close(fd);
		return Ref<StreamPeerTCP>();
	}
	StreamPeerTCPPosix *conn = memnew(StreamPeerTCPPosix);
	// The port needs ntohs, while the address keeps network order as IP_Address holds it. The peer
	// now owns fd.
	conn->set_socket(fd, ip, ntohs(their.sin_port));
	return Ref<StreamPeerTCP>(conn);
}

void TCPServerPosix::stop() {
	if (listen_sockfd == -1)
		return;
	puts("CLOSING CONNECTION");
	int ret = ::close(listen_sockfd);
	ERR_FAIL_COND(ret!=0);
	listen_sockfd = -1;
}

TCPServerPosix::TCPServerPosix() {
	listen_sockfd = -1;
}

TCPServerPosix::~TCPServerPosix() {
	stop();
}
