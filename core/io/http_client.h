/*************************************************************************/
/*  http_client.h                                                        */
/*************************************************************************/
#ifndef HTTP_CLIENT_H
#define HTTP_CLIENT_H

// A client for HTTP requests over a stream peer.

#include "core/reference.h"

class HTTPClient : public Reference {
	OBJ_TYPE(HTTPClient, Reference);

public:
	HTTPClient() {}
};

#endif // HTTP_CLIENT_H
