/*************************************************************************/
/*  packet_peer.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_PACKET_PEER_H
#define VARLO_CORE_IO_PACKET_PEER_H

// Peers that exchange whole packets: PacketPeer is the abstract base (not
// instanced by name); PacketPeerStream carries packets over a StreamPeer,
// each framed as a 4-byte little-endian length and the payload.

#include "core/dvector.h"
#include "core/io/stream_peer.h"
#include "core/reference.h"
#include "core/ring_buffer.h"
#include "core/variant.h"
#include "core/vector.h"

class PacketPeer : public Reference {
	OBJ_TYPE(PacketPeer, Reference);

	Variant _bnd_get_var() const;

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const = 0;
	// The bytes belong to the peer and stay valid until its next operation.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) const = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;
	virtual int get_max_packet_size() const = 0;

	virtual Error get_packet_buffer(DVector<uint8_t> &r_buffer) const;
	virtual Error put_packet_buffer(const DVector<uint8_t> &p_buffer);
	virtual Error get_var(Variant &r_variant) const;
	virtual Error put_var(const Variant &p_var);

	PacketPeer() {}
};

class PacketPeerStream : public PacketPeer {
	OBJ_TYPE(PacketPeerStream, PacketPeer);

	// get_packet is const for callers but takes bytes from the stream.
	mutable Ref<StreamPeer> peer;
	mutable RingBuffer<uint8_t> ring_buffer;
	mutable Vector<uint8_t> temp_buffer;

	Error _poll_buffer() const;
	void _set_stream_peer(REF p_peer);

protected:
	static void _bind_methods();

public:
	virtual int get_available_packet_count() const override;
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) const override;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	virtual int get_max_packet_size() const override;

	// Whether the frame at the head announces more bytes than the input
	// buffer can ever hold: it never comes whole, nor does anything behind
	// it, and once the buffer is full nothing more is taken from the stream.
	bool is_head_frame_too_long() const;
	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	void set_input_buffer_max_size(int p_max_size);

	PacketPeerStream();
};

#endif // VARLO_CORE_IO_PACKET_PEER_H
