/*************************************************************************/
/*  packet_peer.h                                                        */
/*************************************************************************/
#ifndef PACKET_PEER_H
#define PACKET_PEER_H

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

#endif // PACKET_PEER_H
