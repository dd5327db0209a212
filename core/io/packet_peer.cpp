/*************************************************************************/
/*  packet_peer.cpp                                                      */
/*************************************************************************/
#include "core/io/packet_peer.h"

#include "core/globals.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"

#include <string.h>

// ---- PacketPeer ----

Error PacketPeer::get_packet_buffer(DVector<uint8_t> &r_buffer) const {
	const uint8_t *buffer = nullptr;
	int buffer_size = 0;
	Error err = get_packet(&buffer, buffer_size);
	if (err)
		return err;
	r_buffer.resize(buffer_size);
	if (buffer_size > 0) {
		DVector<uint8_t>::Write w = r_buffer.write();
		memcpy(w.ptr(), buffer, buffer_size);
	}
	return OK;
}

Error PacketPeer::put_packet_buffer(const DVector<uint8_t> &p_buffer) {
	int len = p_buffer.size();
	if (len == 0)
		return OK;
	DVector<uint8_t>::Read r = p_buffer.read();
	return put_packet(r.ptr(), len);
}

Error PacketPeer::get_var(Variant &r_variant) const {
	const uint8_t *buffer = nullptr;
	int buffer_size = 0;
	Error err = get_packet(&buffer, buffer_size);
	if (err)
		return err;
	return decode_variant(r_variant, buffer, buffer_size);
}

Error PacketPeer::put_var(const Variant &p_var) {
	int len = 0;
	Error err = encode_variant(p_var, nullptr, len);
	if (err)
		return err;
	if (len == 0)
		return OK;
	Vector<uint8_t> block;
	uint8_t *buf = block.resize(len) == OK ? block.ptr() : nullptr;
	ERR_FAIL_COND_V(!buf, ERR_OUT_OF_MEMORY);
	err = encode_variant(p_var, buf, len);
	ERR_FAIL_COND_V(err, err);
	return put_packet(buf, len);
}

Variant PacketPeer::_bnd_get_var() const {
	Variant var;
	get_var(var);
	return var;
}

void PacketPeer::_bind_methods() {
	ObjectTypeDB::bind_method("get_var", &PacketPeer::_bnd_get_var);
	ObjectTypeDB::bind_method("put_var", &PacketPeer::put_var);
	ObjectTypeDB::bind_method("get_available_packet_count", &PacketPeer::get_available_packet_count);
}

// ---- PacketPeerStream ----

Error PacketPeerStream::_poll_buffer() const {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	int want = MIN(ring_buffer.space_left(), temp_buffer.size());
	int read = 0;
	Error err = peer->get_partial_data(temp_buffer.ptr(), want, read);
	if (err)
		return err;
	if (read == 0)
		return OK;
	int w = ring_buffer.write(temp_buffer.ptr(), read);
	ERR_FAIL_COND_V(w!=read, ERR_BUG);
	return OK;
}

static uint32_t _frame_length(const uint8_t *p_bytes) {
	return (uint32_t)p_bytes[0] | ((uint32_t)p_bytes[1] << 8) | ((uint32_t)p_bytes[2] << 16) | ((uint32_t)p_bytes[3] << 24);
}

int PacketPeerStream::get_available_packet_count() const {
	_poll_buffer();
	uint32_t remaining = (uint32_t)ring_buffer.data_left();
	int offset = 0;
	int count = 0;
	while (remaining > 3) {
		uint8_t lbuf[4];
		ring_buffer.copy(lbuf, offset, 4);
		uint32_t len = _frame_length(lbuf);
		remaining -= 4;
		offset += 4;
		if (len > remaining)
			break;
		remaining -= len;
		offset += (int)len;
		count++;
	}
	return count;
}

Error PacketPeerStream::get_packet(const uint8_t **r_buffer, int &r_buffer_size) const {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	_poll_buffer();
	int remaining = ring_buffer.data_left();
	ERR_FAIL_COND_V(remaining<4, ERR_UNAVAILABLE);
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	remaining -= 4;
	uint32_t len = _frame_length(lbuf);
	if ((uint32_t)remaining < len) {
		// Spelled out: the unsigned length against the bytes waiting.
		ERR_PRINT("Condition ' remaining<(int)len ' is true. returned: ERR_UNAVAILABLE");
		return ERR_UNAVAILABLE;
	}
	// A ring twice the scratch buffer can hold a frame longer than the
	// scratch buffer; the frame is bounded by the ring, so it may grow to it.
	if ((int)len > temp_buffer.size())
		temp_buffer.resize((int)len);
	ring_buffer.advance_read(4);
	ring_buffer.read(temp_buffer.ptr(), (int)len, true);
	*r_buffer = temp_buffer.ptr();
	r_buffer_size = (int)len;
	return OK;
}

Error PacketPeerStream::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(peer.is_null(), ERR_UNCONFIGURED);
	Error err = _poll_buffer();
	if (err)
		return err;
	if (p_buffer_size == 0)
		return OK;
	ERR_FAIL_COND_V(p_buffer_size<0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_buffer_size+4 > temp_buffer.size(), ERR_INVALID_PARAMETER);
	uint8_t *dst = temp_buffer.ptr();
	uint32_t len = (uint32_t)p_buffer_size;
	for (int i = 0; i < 4; i++)
		dst[i] = (uint8_t)(len >> (8 * i));
	memcpy(dst + 4, p_buffer, p_buffer_size);
	return peer->put_data(dst, p_buffer_size + 4);
}

bool PacketPeerStream::is_head_frame_too_long() const {
	if (ring_buffer.data_left() < 4)
		return false;
	uint8_t lbuf[4];
	ring_buffer.copy(lbuf, 0, 4);
	return _frame_length(lbuf) > (uint32_t)(ring_buffer.size() - 1 - 4);
}

int PacketPeerStream::get_max_packet_size() const {
	return temp_buffer.size();
}

void PacketPeerStream::set_stream_peer(const Ref<StreamPeer> &p_peer) {
	ERR_FAIL_COND(p_peer.is_null());
	if (p_peer.ptr() != peer.ptr())
		ring_buffer.advance_read(ring_buffer.data_left());
	peer = p_peer;
}

void PacketPeerStream::_set_stream_peer(REF p_peer) {
	ERR_FAIL_COND(p_peer.is_null());
	set_stream_peer(p_peer);
}

void PacketPeerStream::set_input_buffer_max_size(int p_max_size) {
	ERR_FAIL_COND(ring_buffer.data_left());
	unsigned int m = (unsigned int)p_max_size + 4;
	ring_buffer.resize(nearest_shift(m));
	temp_buffer.resize((int)next_power_of_2(m));
}

void PacketPeerStream::_bind_methods() {
	ObjectTypeDB::bind_method("set_stream_peer", &PacketPeerStream::_set_stream_peer);
}

PacketPeerStream::PacketPeerStream() {
	int rbsize = GLOBAL_DEF("core/packet_stream_peer_max_buffer_po2", 16);
	// Below 8 bytes not even a frame's length fits the ring (every packet
	// would wait for ever); above 16 MB each peer holds two buffers of
	// that size, and past 30 the sizes no longer fit an int.
	if (rbsize < 3 || rbsize > 24) {
		ERR_PRINT("\"core/packet_stream_peer_max_buffer_po2\" lies outside 3..24: 16 is used.");
		rbsize = 16;
	}
	ring_buffer.resize(rbsize);
	temp_buffer.resize(1 << rbsize);
}
