#include "servers/visual_server.h"

VisualServer *VisualServer::singleton = nullptr;

VisualServer::VisualServer() {
	singleton = this;
}

VisualServer::~VisualServer() {
	singleton = nullptr;
}
