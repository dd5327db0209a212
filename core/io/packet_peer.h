/*************************************************************************/
/*  packet_peer.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_PACKET_PEER_H
#define VARLO_CORE_IO_PACKET_PEER_H

// Peers that exchange whole packets: PacketPeer is the abstract base (not
// instanced by name); PacketPeerStream carries packets over a StreamPeer.

#include "core/reference.h"

class PacketPeer : public Reference {
	OBJ_TYPE(PacketPeer, Reference);

public:
	PacketPeer() {}
};

class PacketPeerStream : public PacketPeer {
	OBJ_TYPE(PacketPeerStream, PacketPeer);

public:
	PacketPeerStream() {}
};

#endif // VARLO_CORE_IO_PACKET_PEER_H
