/*************************************************************************/
/*  packet_peer_udp.h                                                    */
/*************************************************************************/
#ifndef VARLO_CORE_IO_PACKET_PEER_UDP_H
#define VARLO_CORE_IO_PACKET_PEER_UDP_H

// A UDP socket. The platform installs the factory of its own implementation
// at start-up; without one, create() answers null.

#include "core/io/ip_address.h"
#include "core/io/packet_peer.h"

class PacketPeerUDP : public PacketPeer {
	OBJ_TYPE(PacketPeerUDP, PacketPeer);

	String _get_packet_ip() const;
	int _get_packet_address() const;
	Error _listen(int p_port, int p_recv_buffer_size);

protected:
	// The platform's factory; null until one is installed.
	static PacketPeerUDP *(*_create)();

	static void _bind_methods();

public:
	// A new peer from the installed factory, or null when there is none.
	static PacketPeerUDP *create();
	static Ref<PacketPeerUDP> create_ref();

	// A dotted address is taken as it is; a host name is resolved first.
	virtual Error _set_send_address(const String &p_address, int p_port);
	virtual Error listen(int p_port, int p_recv_buffer_size = 65536) = 0;
	virtual void close() = 0;
	virtual Error wait() = 0;
	virtual bool is_listening() const = 0;
	virtual IP_Address get_packet_address() const = 0;
	virtual int get_packet_port() const = 0;
	virtual void set_send_address(const IP_Address &p_address, int p_port) = 0;

	PacketPeerUDP() {}
};

#endif // VARLO_CORE_IO_PACKET_PEER_UDP_H
