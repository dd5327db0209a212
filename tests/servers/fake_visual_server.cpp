/*************************************************************************/
/*  fake_visual_server.cpp                                               */
/*************************************************************************/
#include "servers/fake_visual_server.h"

FakeVisualServer::FakeVisualServer() {
	mutex = Mutex::create();
}

FakeVisualServer::~FakeVisualServer() {
	if (mutex)
		memdelete(mutex);
}
