/*************************************************************************/
/*  http_client.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_HTTP_CLIENT_H
#define VARLO_CORE_IO_HTTP_CLIENT_H

// A client for HTTP requests over a stream peer.

#include "core/reference.h"

class HTTPClient : public Reference {
	OBJ_TYPE(HTTPClient, Reference);

public:
	HTTPClient() {}
};

#endif // VARLO_CORE_IO_HTTP_CLIENT_H
