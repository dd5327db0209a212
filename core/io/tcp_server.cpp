/*************************************************************************/
/*  tcp_server.cpp                                                       */
/*************************************************************************/
#include "core/io/tcp_server.h"

#include "core/object_type_db.h"

// Creates listening servers through a replaceable factory pointer and binds them for scripts, with
// a wrapper that checks the port and converts the host list before calling the virtual listen.
TCP_Server *(*TCP_Server::_create)() = nullptr;

TCP_Server *TCP_Server::create() {
	if (!_create)
		return nullptr;
	return _create();
}

Ref<TCP_Server> TCP_Server::create_ref() {
	if (!_create)
		return Ref<TCP_Server>();
	return Ref<TCP_Server>(_create());
}

Error TCP_Server::_listen(int p_port, const DVector<String> &p_accepted_hosts) {
	// Port 0 lets the system pick one; cut to 16 bits, a port out of range
	// would listen on another one.
	ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	List<String> hosts;
	for (int i = 0; i < p_accepted_hosts.size(); i++)
		hosts.push_back(p_accepted_hosts.get(i));
	// An empty list must go on as null, which is what means any host. The list is local, so its
	// pointer is good only during this call.
	return listen((uint16_t)p_port, hosts.size() ? &hosts : nullptr);
}

void TCP_Server::_bind_methods() {
	// The default empty array lets a script pass just the port and accept every host.
	ObjectTypeDB::bind_method("listen", &TCP_Server::_listen, DVector<String>());
	ObjectTypeDB::bind_method("is_connection_available", &TCP_Server::is_connection_available);
	ObjectTypeDB::bind_method("take_connection", &TCP_Server::take_connection);
	ObjectTypeDB::bind_method("stop", &TCP_Server::stop);
}
