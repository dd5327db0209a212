/*************************************************************************/
/*  context_gl.cpp                                                       */
/*************************************************************************/
#include "drivers/gl_context/context_gl.h"

#include "core/error_macros.h"

ContextGL *ContextGL::singleton = nullptr;

ContextGL *ContextGL::get_singleton() {
	return singleton;
}

ContextGL::ContextGL() {
	// A second context would silently take over the first one's role.
	ERR_FAIL_COND(singleton);
	singleton = this;
}

ContextGL::~ContextGL() {
	if (singleton == this)
		singleton = nullptr;
}
