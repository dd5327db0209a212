/*************************************************************************/
/*  stream_peer_tcp.cpp                                                  */
/*************************************************************************/
#include "core/io/stream_peer_tcp.h"

#include "core/object_type_db.h"

// Makes TCP peers through a replaceable factory pointer and exposes them to scripts. Script calls
// that need other types pass through the underscore wrappers, which convert and then forward to
// the virtual methods of the concrete peer.
StreamPeerTCP *(*StreamPeerTCP::_create)() = nullptr;

StreamPeerTCP *StreamPeerTCP::create() {
	if (!_create)
		return nullptr;
	return _create();
}

// Wraps the new peer in a Ref at once, so callers need not handle a bare pointer; with no factory
// the Ref is null.
Ref<StreamPeerTCP> StreamPeerTCP::create_ref() {
	if (!_create)
		return Ref<StreamPeerTCP>();
	return Ref<StreamPeerTCP>(_create());
}

Error StreamPeerTCP::_connect(const Variant &p_host, int p_port) {
	// Cut to 16 bits, a port out of range would reach another one.
	ERR_FAIL_COND_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	// The cast keeps the value only because of the range check: 65616 would otherwise become port
	// 80.
	return connect(p_host, (uint16_t)p_port);
}

String StreamPeerTCP::_get_connected_host() const {
	return get_connected_host();
}

// Hands the enum over as a plain int, so STATUS_CONNECTED arrives as 2, matching the constant
// bound below.
int StreamPeerTCP::_get_status() const {
	return get_status();
}

int StreamPeerTCP::_get_connected_port() const {
	return get_connected_port();
}

void StreamPeerTCP::_bind_methods() {
	// Methods whose signatures already suit scripts are bound directly, the others through their
	// wrappers.
	ObjectTypeDB::bind_method("connect", &StreamPeerTCP::_connect);
	ObjectTypeDB::bind_method("is_connected", &StreamPeerTCP::is_connected);
	ObjectTypeDB::bind_method("get_status", &StreamPeerTCP::_get_status);
	ObjectTypeDB::bind_method("get_connected_host", &StreamPeerTCP::_get_connected_host);
	ObjectTypeDB::bind_method("get_connected_port", &StreamPeerTCP::_get_connected_port);
	ObjectTypeDB::bind_method("disconnect", &StreamPeerTCP::disconnect);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_NONE", STATUS_NONE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_CONNECTING", STATUS_CONNECTING);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_CONNECTED", STATUS_CONNECTED);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "STATUS_ERROR", STATUS_ERROR);
}
