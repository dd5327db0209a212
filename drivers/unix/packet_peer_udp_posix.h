/*************************************************************************/
/*  packet_peer_udp_posix.h                                              */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H
#define VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H

// The POSIX UDP socket.
// The platform's core initialization installs it with make_default, so
// that PacketPeerUDP::create() answers with one of these.

#include "core/io/packet_peer_udp.h"

class PacketPeerUDPPosix : public PacketPeerUDP {
	OBJ_TYPE(PacketPeerUDPPosix, PacketPeerUDP);

	static PacketPeerUDP *_create();

public:
	// Makes this class the one PacketPeerUDP::create() builds.
	static void make_default();

	PacketPeerUDPPosix() {}
};

#endif // VARLO_DRIVERS_UNIX_PACKET_PEER_UDP_POSIX_H
