/*************************************************************************/
/*  tcp_server_posix.cpp                                                 */
/*************************************************************************/
#include "drivers/unix/tcp_server_posix.h"

#include "core/os/memory.h"

TCP_Server *TCPServerPosix::_create() {
	return memnew(TCPServerPosix);
}

void TCPServerPosix::make_default() {
	TCP_Server::_create = _create;
}
