/*************************************************************************/
/*  stream_peer_ssl.cpp                                                  */
/*************************************************************************/
#include "core/io/stream_peer_ssl.h"

#include "core/object_type_db.h"

StreamPeerSSL *(*StreamPeerSSL::_create)() = nullptr;

StreamPeerSSL *StreamPeerSSL::create() {
	if (!_create)
		return nullptr;
	return _create();
}

Error StreamPeerSSL::_accept(const Ref<StreamPeer> &p_base) {
	return accept(p_base);
}

Error StreamPeerSSL::_connect(const Ref<StreamPeer> &p_base, bool p_validate_certs, const String &p_for_hostname) {
	return connect(p_base, p_validate_certs, p_for_hostname);
}

int StreamPeerSSL::_get_status() const {
	return get_status();
}

void StreamPeerSSL::_bind_methods() {
	ObjectTypeDB::bind_method("accept:Error", &StreamPeerSSL::_accept);
	// Certificates are checked unless the caller says otherwise.
	ObjectTypeDB::bind_method("connect:Error", &StreamPeerSSL::_connect, true, String());
	ObjectTypeDB::bind_method("get_status", &StreamPeerSSL::_get_status);
	ObjectTypeDB::bind_method("disconnect", &StreamPeerSSL::disconnect);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_DISCONNECTED", STATUS_DISCONNECTED);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_CONNECTED", STATUS_CONNECTED);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_ERROR_NO_CERTIFICATE", STATUS_ERROR_NO_CERTIFICATE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_ERROR_HOSTNAME_MISMATCH", STATUS_ERROR_HOSTNAME_MISMATCH);
}
