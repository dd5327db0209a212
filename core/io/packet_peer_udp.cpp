/*************************************************************************/
/*  packet_peer_udp.cpp                                                  */
/*************************************************************************/
#include "core/io/packet_peer_udp.h"

#include "core/io/ip.h"
#include "core/object_type_db.h"

PacketPeerUDP *(*PacketPeerUDP::_create)() = nullptr;

PacketPeerUDP *PacketPeerUDP::create() {
	if (!_create)
		return nullptr;
	return _create();
}

Ref<PacketPeerUDP> PacketPeerUDP::create_ref() {
	if (!_create)
		return Ref<PacketPeerUDP>();
	return Ref<PacketPeerUDP>(_create());
}

Error PacketPeerUDP::_set_send_address(const String &p_address, int p_port) {
	// Cut to 16 bits, a port out of range would reach another one.
	ERR_FAIL_COND_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	IP_Address ip;
	if (!IP_Address::parse(p_address, &ip)) {
		if (!IP::get_singleton())
			return ERR_CANT_RESOLVE;
		ip = IP::get_singleton()->resolve_hostname(p_address);
		if (ip.host == 0)
			return ERR_CANT_RESOLVE;
	}
	set_send_address(ip, p_port);
	return OK;
}

String PacketPeerUDP::_get_packet_ip() const {
	return get_packet_address();
}

int PacketPeerUDP::_get_packet_address() const {
	IP_Address ip = get_packet_address();
	return (int)((uint32_t)ip.field[0] | ((uint32_t)ip.field[1] << 8) | ((uint32_t)ip.field[2] << 16) | ((uint32_t)ip.field[3] << 24));
}

Error PacketPeerUDP::_listen(int p_port, int p_recv_buffer_size) {
	return listen(p_port, p_recv_buffer_size);
}

void PacketPeerUDP::_bind_methods() {
	ObjectTypeDB::bind_method("listen:Error", &PacketPeerUDP::_listen, 65536);
	ObjectTypeDB::bind_method("close", &PacketPeerUDP::close);
	ObjectTypeDB::bind_method("wait:Error", &PacketPeerUDP::wait);
	ObjectTypeDB::bind_method("is_listening", &PacketPeerUDP::is_listening);
	ObjectTypeDB::bind_method("get_packet_ip", &PacketPeerUDP::_get_packet_ip);
	ObjectTypeDB::bind_method("get_packet_address", &PacketPeerUDP::_get_packet_address);
	ObjectTypeDB::bind_method("get_packet_port", &PacketPeerUDP::get_packet_port);
	ObjectTypeDB::bind_method("set_send_address", &PacketPeerUDP::_set_send_address);
}
