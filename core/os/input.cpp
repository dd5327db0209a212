/*************************************************************************/
/*  input.cpp                                                            */
/*************************************************************************/
#include "core/os/input.h"

Input *Input::singleton = nullptr;

Input::Input() {
	singleton = this;
}

Input::~Input() {
	if (singleton == this)
		singleton = nullptr;
}
