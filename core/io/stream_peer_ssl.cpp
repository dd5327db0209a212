/*************************************************************************/
/*  stream_peer_ssl.cpp                                                  */
/*************************************************************************/
#include "core/io/stream_peer_ssl.h"

#include "core/io/stream_peer_tcp.h"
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
	String host = p_for_hostname;
	if (p_validate_certs && host.empty() && p_base.is_valid()) {
		// A script that names no host gets the one its connection dialled
		// checked: a certificate valid for some other server is no proof of
		// talking to this one. Without such a host there is nothing to check
		// the certificate against, so the connection is refused.
		Ref<StreamPeerTCP> tcp = p_base;
		ERR_FAIL_COND_V(tcp.is_null() || tcp->get_connected_host().host == 0, ERR_INVALID_PARAMETER);
		host = tcp->get_connected_host();
	}
	return connect(p_base, p_validate_certs, host);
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
