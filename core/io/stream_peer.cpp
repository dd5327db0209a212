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

Array StreamPeer::_get_data(int p_bytes) {
	Array ret;
	DVector<uint8_t> data;
	if (p_bytes < 0 || data.resize(p_bytes) != OK) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(DVector<uint8_t>());
		return ret;
	}
	Error err = OK;
	if (p_bytes > 0) {
		DVector<uint8_t>::Write w = data.write();
		err = get_data(w.ptr(), p_bytes);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

Array StreamPeer::_get_partial_data(int p_bytes) {
	Array ret;
	DVector<uint8_t> data;
	if (p_bytes < 0 || data.resize(p_bytes) != OK) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(DVector<uint8_t>());
		return ret;
	}
	int received = 0;
	Error err = OK;
	if (p_bytes > 0) {
		DVector<uint8_t>::Write w = data.write();
		err = get_partial_data(w.ptr(), p_bytes, received);
	}
	data.resize(err == OK ? received : 0);
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

void StreamPeer::_bind_methods() {
	ObjectTypeDB::bind_method("put_data", &StreamPeer::_put_data);
	ObjectTypeDB::bind_method("put_partial_data", &StreamPeer::_put_partial_data);
	ObjectTypeDB::bind_method("get_data", &StreamPeer::_get_data);
	ObjectTypeDB::bind_method("get_partial_data", &StreamPeer::_get_partial_data);
}
