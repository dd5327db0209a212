/*************************************************************************/
/*  packet_peer_udp_posix.cpp                                            */
/*************************************************************************/
#include "drivers/unix/packet_peer_udp_posix.h"

#include "core/os/memory.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Address, port and length in front of each queued payload.
static const int UDP_RECORD_HEADER = 12;

PacketPeerUDP *PacketPeerUDPPosix::_create() {
	return memnew(PacketPeerUDPPosix);
}

void PacketPeerUDPPosix::make_default() {
	PacketPeerUDP::_create = _create;
}

int PacketPeerUDPPosix::_get_socket() const {
	if (sockfd != -1)
		return sockfd;
	sockfd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	ERR_FAIL_COND_V(sockfd == -1, -1);
	return sockfd;
}

void PacketPeerUDPPosix::_close() const {
	if (sockfd != -1)
		::close(sockfd);
	sockfd = -1;
	rb.resize(8);
	queue_count = 0;
}

Error PacketPeerUDPPosix::listen(int p_port, int p_recv_buffer_size) {
	// Port 0 lets the system pick one; cut to 16 bits, a port out of range
	// would bind another one.
	ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	close();
	int sock = _get_socket();
	if (sock == -1)
		return ERR_CANT_CREATE;
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_port = htons((uint16_t)p_port);
	addr.sin_addr.s_addr = INADDR_ANY;
	if (bind(sock, (struct sockaddr *)&addr, sizeof(addr)) == -1) {
		close();
		return ERR_UNAVAILABLE;
	}
	printf("UDP Connection listening on port %i  bufsize %i \n", p_port, p_recv_buffer_size);
	rb.resize(nearest_shift((unsigned int)p_recv_buffer_size));
	return OK;
}

void PacketPeerUDPPosix::close() {
	_close();
}

Error PacketPeerUDPPosix::_poll(bool p_wait) const {
	bool taken = false;
	// Every datagram taken spends a record's header of the room the poll
	// began with, also one that is not queued (empty, or dropped): senders
	// flooding such datagrams end the poll as queued ones do.
	int budget = rb.space_left();
	while (true) {
		int free = rb.space_left() - UDP_RECORD_HEADER;
		if (free <= 0 || budget <= UDP_RECORD_HEADER)
			return OK;
		if (sockfd == -1) {
			_close();
			return FAILED;
		}
		// Learn the whole datagram's length before taking it, so that one
		// larger than the room left is never cut short: it waits in the
		// socket until packets are taken, or is dropped (reported) when even
		// an empty queue could not hold it.
		int flags = (p_wait && !taken) ? 0 : MSG_DONTWAIT;
		ssize_t whole = recv(sockfd, recv_buffer, 1, flags | MSG_PEEK | MSG_TRUNC);
		if (whole < 0) {
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return OK;
			_close();
			return FAILED;
		}
		bool fits = whole <= free && whole <= PACKET_BUFFER_SIZE;
		if (!fits && rb.data_left() > 0)
			return OK;
		struct sockaddr_in from;
		socklen_t len = sizeof(from);
		ssize_t n = recvfrom(sockfd, recv_buffer, PACKET_BUFFER_SIZE, MSG_DONTWAIT, (struct sockaddr *)&from, &len);
		if (n < 0) {
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return OK;
			_close();
			return FAILED;
		}
		taken = true;
		budget -= UDP_RECORD_HEADER + (fits ? (int)n : 0);
		if (!fits) {
			ERR_PRINT("A received datagram is larger than the whole receive queue: dropped.");
			continue;
		}
		if (n == 0)
			continue; // an empty datagram carries nothing to queue
		int port = ntohs(from.sin_port);
		int size = (int)n;
		rb.write((const uint8_t *)&from.sin_addr.s_addr, 4);
		rb.write((const uint8_t *)&port, 4);
		rb.write((const uint8_t *)&size, 4);
		rb.write(recv_buffer, size);
		queue_count++;
	}
}

Error PacketPeerUDPPosix::wait() {
	return _poll(true);
}

int PacketPeerUDPPosix::get_available_packet_count() const {
	if (_poll(false) != OK)
		return 0;
	return queue_count;
}

Error PacketPeerUDPPosix::get_packet(const uint8_t **r_buffer, int &r_buffer_size) const {
	Error err = _poll(false);
	if (err != OK)
		return err;
	if (queue_count == 0)
		return ERR_UNAVAILABLE;
	uint32_t host = 0;
	int port = 0;
	int size = 0;
	rb.read((uint8_t *)&host, 4, true);
	rb.read((uint8_t *)&port, 4, true);
	rb.read((uint8_t *)&size, 4, true);
	rb.read(packet_buffer, size, true);
	packet_ip.host = host;
	packet_port = port;
	queue_count--;
	*r_buffer = packet_buffer;
	r_buffer_size = size;
	return OK;
}

Error PacketPeerUDPPosix::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	int sock = _get_socket();
	ERR_FAIL_COND_V(sock == -1, FAILED);
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_port = htons((uint16_t)peer_port);
	addr.sin_addr.s_addr = peer_addr.host;
	while (true) {
		errno = 0;
		ssize_t n = sendto(sock, p_buffer, p_buffer_size, 0, (struct sockaddr *)&addr, sizeof(addr));
		if (n == p_buffer_size)
			return OK;
		if (n < 0 && errno == EAGAIN)
			continue;
		return FAILED;
	}
}

int PacketPeerUDPPosix::get_max_packet_size() const {
	return 512;
}

bool PacketPeerUDPPosix::is_listening() const {
	return sockfd != -1;
}

IP_Address PacketPeerUDPPosix::get_packet_address() const {
	return packet_ip;
}

int PacketPeerUDPPosix::get_packet_port() const {
	return packet_port;
}

void PacketPeerUDPPosix::set_send_address(const IP_Address &p_address, int p_port) {
	peer_addr = p_address;
	peer_port = p_port;
}

PacketPeerUDPPosix::PacketPeerUDPPosix() {
	sockfd = -1;
	packet_port = 0;
	queue_count = 0;
	peer_port = 0;
	rb.resize(0);
}

PacketPeerUDPPosix::~PacketPeerUDPPosix() {
	close();
}
