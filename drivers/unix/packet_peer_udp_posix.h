/*************************************************************************/
/*  packet_peer_udp_posix.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H
#define VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H

// The POSIX UDP socket. Received datagrams wait in a ring as records of
// sender address, sender port, length and payload.
// The platform's core initialization installs it with make_default, so
// that PacketPeerUDP::create() answers with one of these.

#include "core/io/packet_peer_udp.h"
#include "core/ring_buffer.h"

class PacketPeerUDPPosix : public PacketPeerUDP {
	OBJ_TYPE(PacketPeerUDPPosix, PacketPeerUDP);

public:
	enum {
		PACKET_BUFFER_SIZE = 65536
	};

private:
	mutable RingBuffer<uint8_t> rb;
	mutable uint8_t recv_buffer[PACKET_BUFFER_SIZE];
	mutable uint8_t packet_buffer[PACKET_BUFFER_SIZE];
	mutable IP_Address packet_ip;
	mutable int packet_port;
	mutable int queue_count;
	mutable int sockfd;

	IP_Address peer_addr;
	int peer_port;

	static PacketPeerUDP *_create();

	int _get_socket() const;
	void _close() const;

public:
	// Makes this class the one PacketPeerUDP::create() builds.
	static void make_default();

	virtual int get_available_packet_count() const override;
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) const override;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	virtual int get_max_packet_size() const override;

	virtual Error listen(int p_port, int p_recv_buffer_size = 65536) override;
	virtual void close() override;
	virtual Error wait() override;
	virtual bool is_listening() const override;
	virtual IP_Address get_packet_address() const override;
	virtual int get_packet_port() const override;
	virtual void set_send_address(const IP_Address &p_address, int p_port) override;

	// Moves waiting datagrams from the socket into the queue.
	virtual Error _poll(bool p_wait) const;

	PacketPeerUDPPosix();
	~PacketPeerUDPPosix();
};

#endif // VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H
