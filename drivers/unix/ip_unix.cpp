/*************************************************************************/
/*  ip_unix.cpp                                                          */
/*************************************************************************/
#include "drivers/unix/ip_unix.h"

#include "core/os/memory.h"

IP *IP_Unix::_create() {
	return memnew(IP_Unix);
}

void IP_Unix::make_default() {
	IP::_create = _create;
}
