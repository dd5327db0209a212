/*************************************************************************/
/*  stream_peer.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_STREAM_PEER_H
#define VARLO_CORE_IO_STREAM_PEER_H

// A byte stream to a remote peer; the base of the TCP and TLS peers.
// Registered as a class that cannot be instanced by name.

#include "core/array.h"
#include "core/dvector.h"
#include "core/reference.h"

class StreamPeer : public Reference {
	OBJ_TYPE(StreamPeer, Reference);

	// The script forms: they take and give byte arrays and pack the error
	// and the result into one array.
	Error _put_data(const DVector<uint8_t> &p_data);
	Array _put_partial_data(const DVector<uint8_t> &p_data);
	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

protected:
	static void _bind_methods();

public:
	// Sends every byte, waiting as long as needed.
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	// Sends what can go now; r_sent says how many.
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	// Receives exactly p_bytes, waiting as long as needed.
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	// Receives what has arrived, up to p_bytes; r_received says how many.
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;

	StreamPeer() {}
};

#endif // VARLO_CORE_IO_STREAM_PEER_H
