/*************************************************************************/
/*  stream_peer_tcp_posix.cpp                                            */
/*************************************************************************/
#include "drivers/unix/stream_peer_tcp_posix.h"

#include "core/os/memory.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Runs one TCP connection over a non-blocking IPv4 socket and builds waiting transfers on top of
// it with poll. The public put and get calls go through write and read, which first finish a
// pending connect through _poll_connection and then loop on send or recv until the bytes are done,
// the socket would block or the connection ends. status and sockfd are the shared state: connect
// or set_socket fills them, and disconnect or a close by the far end resets them, after which
// transfers return FAILED until a new socket is set.
StreamPeerTCP *StreamPeerTCPPosix::_create() {
	return memnew(StreamPeerTCPPosix);
}

void StreamPeerTCPPosix::make_default() {
	StreamPeerTCP::_create = _create;
}

static void _tcp_address(struct sockaddr_in &r_addr, const IP_Address &p_host, int p_port) {
	memset(&r_addr, 0, sizeof(r_addr));
	r_addr.sin_family = AF_INET;
	r_addr.sin_port = htons((uint16_t)p_port);
	r_addr.sin_addr.s_addr = p_host.host; // the octets are already in network order
}

// Waits on one descriptor and folds poll's answer into an Error. The transfer loops act on
// ERR_TIMEOUT alone; after FAILED, as when a signal interrupts poll, they simply try the socket
// again.
Error StreamPeerTCPPosix::_block(int p_sockfd, bool p_read, bool p_write, int p_msec) const {
	struct pollfd pfd;
	pfd.fd = p_sockfd;
	pfd.events = (p_read ? POLLIN : 0) | (p_write ? POLLOUT : 0);
	pfd.revents = 0;
	int ready = ::poll(&pfd, 1, p_msec);
	if (ready < 0)
		return FAILED;
	return ready == 0 ? ERR_TIMEOUT : OK;
}

// Calls connect a second time on the same socket to learn how the pending attempt went. OK also
// covers an attempt still under way, so callers must look at status afterwards. status is mutable
// because the const get_status comes through here.
Error StreamPeerTCPPosix::_poll_connection(bool p_block) const {
	ERR_FAIL_COND_V(status != STATUS_CONNECTING || sockfd == -1, FAILED);
	if (p_block)
		_block(sockfd, false, true);
	struct sockaddr_in addr;
	_tcp_address(addr, peer_host, peer_port);
	// EISCONN means the handshake finished earlier, which is also how an accepted socket from
	// set_socket becomes STATUS_CONNECTED.
	if (::connect(sockfd, (struct sockaddr *)&addr, sizeof(addr)) == 0 || errno == EISCONN) {
		status = STATUS_CONNECTED;
		return OK;
	}
	if (errno == EINPROGRESS || errno == EALREADY)
		return OK;
	status = STATUS_ERROR;
	return FAILED;
}

Error StreamPeerTCPPosix::connect(const IP_Address &p_host, uint16_t p_port) {
	ERR_FAIL_COND_V(p_host.host == 0, ERR_INVALID_PARAMETER);
	sockfd = socket(AF_INET, SOCK_STREAM, 0);
	if (sockfd == -1) {
		ERR_PRINT("Socket creation failed!");
		disconnect();
		return FAILED;
	}
	// The transfer loops rely on EAGAIN to notice a full or empty socket; on a blocking socket the
	// partial calls would hang.
	fcntl(sockfd, F_SETFL, fcntl(sockfd, F_GETFL, 0) | O_NONBLOCK);
	struct sockaddr_in addr;
	_tcp_address(addr, p_host, p_port);
	// A successful connect leaves errno alone, so a stale EINPROGRESS would make the status test
	// below take a finished connection for a pending one.
	errno = 0;
	if (::connect(sockfd, (struct sockaddr *)&addr, sizeof(addr)) == -1 && errno != EINPROGRESS) {
		ERR_PRINT("Connection to remote host failed!");
		disconnect();
		return FAILED;
	}
	status = errno == EINPROGRESS ? STATUS_CONNECTING : STATUS_CONNECTED;
	peer_host = p_host;
	peer_port = p_port;
	return OK;
}

// Shared by put_data and put_partial_data. With 10 bytes to send and room for 6, the partial form
// returns OK with r_sent 6, while the waiting form polls until the other 4 are taken.
Error StreamPeerTCPPosix::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	if (status == STATUS_NONE || status == STATUS_ERROR)
		return FAILED;
	if (status == STATUS_CONNECTING) {
		if (_poll_connection(p_block) == FAILED)
			return FAILED;
		if (status != STATUS_CONNECTED) {
			r_sent = 0;
			return OK;
		}
	}
	if (sockfd == -1)
		return FAILED;
	errno = 0;
	int total = 0;
	while (p_bytes > 0) {
		// MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
		// SIGPIPE would by default end the process.
		ssize_t n = send(sockfd, p_data, p_bytes, MSG_NOSIGNAL);
		if (n > 0) {
			p_data += n;
			p_bytes -= n;
			total += n;
			continue;
		}
		if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			if (!p_block)
				break;
			// Each wait gets the full limit again, so a slow peer that keeps taking data is not
			// dropped, however long the whole transfer lasts.
			if (_block(sockfd, false, true, write_idle_msec) == ERR_TIMEOUT) {
				disconnect();
				ERR_PRINT("The peer has taken no data for the write time limit: the connection is dropped.");
				r_sent = total;
				return ERR_TIMEOUT;
			}
			continue;
		}
		disconnect();
		ERR_PRINT("Server disconnected!\n");
		return FAILED;
	}
	r_sent = total;
	return OK;
}

// Leaves the same state as disconnect but needs an open sockfd. With status back at STATUS_NONE, a
// further read returns FAILED instead of ERR_FILE_EOF.
void StreamPeerTCPPosix::_closed_by_peer() {
	::close(sockfd);
	sockfd = -1;
	status = STATUS_NONE;
	peer_port = 0;
	peer_host = IP_Address();
}

// Shared by the three get calls. If 100 bytes are asked for and 40 arrive before the far end
// closes, the partial form returns OK with 40 and the next call returns ERR_FILE_EOF.
Error StreamPeerTCPPosix::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block, int p_idle_msec) {
	if (!is_connected())
		return FAILED;
	if (status == STATUS_CONNECTING) {
		if (_poll_connection(p_block) == FAILED)
			return FAILED;
		if (status != STATUS_CONNECTED) {
			r_received = 0;
			return OK;
		}
	}
	errno = 0;
	int total = 0;
	while (p_bytes > 0) {
		ssize_t n = recv(sockfd, p_buffer, p_bytes, 0);
		if (n > 0) {
			p_buffer += n;
			p_bytes -= n;
			total += n;
			continue;
		}
		if (n == 0) {
			// The far end closed. A non-waiting read hands out what came
			// before the close; the next read finds the close again.
			if (!p_block && total > 0)
				break;
			_closed_by_peer();
			return ERR_FILE_EOF;
		}
		if (errno == EAGAIN || errno == EWOULDBLOCK) {
			if (!p_block) {
				r_received = total;
				return OK;
			}
			// The limit counts from the last byte: every wait starts afresh.
			if (_block(sockfd, true, false, p_idle_msec) == ERR_TIMEOUT) {
				// Unlike a write that times out, this keeps the connection open; the bytes
				// received so far are already in the caller's buffer.
				r_received = total;
				return ERR_TIMEOUT;
			}
			continue;
		}
		disconnect();
		ERR_PRINT("Server disconnected!\n");
		return FAILED;
	}
	r_received = total;
	return OK;
}

Error StreamPeerTCPPosix::put_data(const uint8_t *p_data, int p_bytes) {
	int sent = 0;
	return write(p_data, p_bytes, sent, true);
}

Error StreamPeerTCPPosix::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	return write(p_data, p_bytes, r_sent, false);
}

Error StreamPeerTCPPosix::get_data(uint8_t *p_buffer, int p_bytes) {
	int received = 0;
	return read(p_buffer, p_bytes, received, true);
}

Error StreamPeerTCPPosix::get_data_idle_limit(uint8_t *p_buffer, int p_bytes, int p_idle_msec) {
	int received = 0;
	// Negative limits become 0, because -1 would reach poll as no limit at all. With 0 the call
	// takes what is already there and times out at once if that is too little.
	return read(p_buffer, p_bytes, received, true, p_idle_msec < 0 ? 0 : p_idle_msec);
}

Error StreamPeerTCPPosix::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	return read(p_buffer, p_bytes, r_received, false);
}

void StreamPeerTCPPosix::set_write_idle_limit(int p_idle_msec) {
	// Here a negative value does mean no limit, and all of them are stored as -1. The setting
	// outlives disconnect.
	write_idle_msec = p_idle_msec < 0 ? -1 : p_idle_msec;
}

// Also true while a connect is pending, so that read can get as far as completing it.
bool StreamPeerTCPPosix::is_connected() const {
	if (status == STATUS_NONE || status == STATUS_ERROR)
		return false;
	if (status != STATUS_CONNECTED)
		return true;
	return sockfd != -1;
}

StreamPeerTCP::Status StreamPeerTCPPosix::get_status() const {
	// Asking for the status is what moves a pending connection forward; the poll does not wait.
	if (status == STATUS_CONNECTING)
		_poll_connection(false);
	return status;
}

// May be called repeatedly: sockfd is -1 after the first call, so no descriptor is closed twice.
void StreamPeerTCPPosix::disconnect() {
	if (sockfd != -1)
		::close(sockfd);
	sockfd = -1;
	status = STATUS_NONE;
	peer_port = 0;
	peer_host = IP_Address();
}

void StreamPeerTCPPosix::set_nodelay(bool p_enabled) {
	ERR_FAIL_COND(!is_connected());
	int flag = p_enabled ? 1 : 0;
	setsockopt(sockfd, IPPROTO_TCP, TCP_NODELAY, &flag, sizeof(flag));
}

IP_Address StreamPeerTCPPosix::get_connected_host() const {
	return peer_host;
}

uint16_t StreamPeerTCPPosix::get_connected_port() const {
	return (uint16_t)peer_port;
}

// Takes over the descriptor, which disconnect or the destructor later closes.
void StreamPeerTCPPosix::set_socket(int p_sockfd, IP_Address p_host, int p_port) {
	sockfd = p_sockfd;
	fcntl(sockfd, F_SETFL, fcntl(sockfd, F_GETFL, 0) | O_NONBLOCK);
	status = STATUS_CONNECTING;
	peer_host = p_host;
	peer_port = p_port;
}

StreamPeerTCPPosix::StreamPeerTCPPosix() {
	status = STATUS_NONE;
	sockfd = -1;
	peer_port = 0;
}

StreamPeerTCPPosix::~StreamPeerTCPPosix() {
	disconnect();
}
