/*************************************************************************/
/*  ip.cpp                                                               */
/*************************************************************************/
#include "core/io/ip.h"

IP *IP::singleton = nullptr;
IP *(*IP::_create)() = nullptr;

IP *IP::create() {
	ERR_FAIL_COND_V(singleton, __null);
	ERR_FAIL_COND_V(!_create, __null);
	return _create();
}

IP::IP() {
	singleton = this;
}

IP::~IP() {
	if (singleton == this)
		singleton = nullptr;
}
