/*************************************************************************/
/*  stream_peer.cpp                                                      */
/*************************************************************************/
#include "core/io/stream_peer.h"

#include "core/object_type_db.h"

Error StreamPeer::_put_data(const DVector<uint8_t> &p_data) {
	int len = p_data.size();
	if (len == 0)
		return OK;
	DVector<uint8_t>::Read r = p_data.read();
	return put_data(r.ptr(), len);
}

Array StreamPeer::_put_partial_data(const DVector<uint8_t> &p_data) {
	Array ret;
	int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}
	DVector<uint8_t>::Read r = p_data.read();
	int sent = 0;
	Error err = put_partial_data(r.ptr(), len, sent);
	ret.push_back(err);
	ret.push_back(err == OK ? sent : 0);
	return ret;
}

// A script may ask for any count: the buffer grows a block at a time as the
// bytes come, so a count far beyond what the peer has (INT_MAX) allocates
// no more than what arrived and a block.
static const int STREAM_PEER_READ_BLOCK = 65536;

static Array stream_peer_result(Error p_err, const DVector<uint8_t> &p_data) {
	Array ret;
	ret.push_back(p_err);
	ret.push_back(p_err == OK ? p_data : DVector<uint8_t>());
	return ret;
}

Array StreamPeer::_get_data(int p_bytes) {
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(p_bytes < 0, stream_peer_result(ERR_OUT_OF_MEMORY, data));
	Error err = OK;
	int got = 0;
	while (got < p_bytes && err == OK) {
		const int block = MIN(p_bytes - got, STREAM_PEER_READ_BLOCK);
		if (data.resize(got + block) != OK)
			return stream_peer_result(ERR_OUT_OF_MEMORY, data);
		DVector<uint8_t>::Write w = data.write();
		err = get_data(w.ptr() + got, block);
		got += block;
	}
	return stream_peer_result(err, data);
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(p_bytes < 0, stream_peer_result(ERR_OUT_OF_MEMORY, data));
	int received = 0;
	Error err = OK;
	// Block by block while each comes back full: what has arrived, up to
	// p_bytes.
	while (received < p_bytes && err == OK) {
		const int block = MIN(p_bytes - received, STREAM_PEER_READ_BLOCK);
		if (data.resize(received + block) != OK)
			return stream_peer_result(ERR_OUT_OF_MEMORY, data);
		int got = 0;
		{
			DVector<uint8_t>::Write w = data.write();
			err = get_partial_data(w.ptr() + received, block, got);
		}
		received += err == OK ? CLAMP(got, 0, block) : 0;
		if (got < block)
			break;
	}
	data.resize(received);
	return stream_peer_result(err, data);
}

void StreamPeer::_bind_methods() {
	ObjectTypeDB::bind_method("put_data", &StreamPeer::_put_data);
	ObjectTypeDB::bind_method("put_partial_data", &StreamPeer::_put_partial_data);
	ObjectTypeDB::bind_method("get_data", &StreamPeer::_get_data);
	ObjectTypeDB::bind_method("get_partial_data", &StreamPeer::_get_partial_data);
}
