/*************************************************************************/
/*  tcp_server.cpp                                                       */
/*************************************************************************/
#include "core/io/tcp_server.h"

TCP_Server *(*TCP_Server::_create)() = nullptr;

TCP_Server *TCP_Server::create() {
	if (!_create)
		return nullptr;
	return _create();
}
