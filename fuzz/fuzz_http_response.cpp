/*************************************************************************/
/*  fuzz_http_response.cpp                                               */
/*************************************************************************/
// The HTTP client reading any bytes as the response to one request: a
// loopback server in this process sends them and closes, and the client
// polls and reads its body until it stops (a bounded number of steps).

#include "fuzz_env.h"

#include "core/io/http_client.h"
#include "core/io/tcp_server.h"

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static Ref<TCP_Server> fuzz_http_server;
static int fuzz_http_port = 0;

static bool _fuzz_http_listen() {
	if (fuzz_http_server.is_valid())
		return true;
	for (int attempt = 0; attempt < 20; attempt++) {
		int fd = socket(AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in addr;
		memset(&addr, 0, sizeof(addr));
		addr.sin_family = AF_INET;
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bind(fd, (struct sockaddr *)&addr, sizeof(addr));
		socklen_t len = sizeof(addr);
		getsockname(fd, (struct sockaddr *)&addr, &len);
		close(fd);
		Ref<TCP_Server> server = TCP_Server::create_ref();
		if (server.is_valid() && server->listen(ntohs(addr.sin_port)) == OK) {
			fuzz_http_server = server;
			fuzz_http_port = ntohs(addr.sin_port);
			return true;
		}
	}
	return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (!_fuzz_http_listen())
		return 0;

	Ref<HTTPClient> client = memnew(HTTPClient);
	client->connect("127.0.0.1", fuzz_http_port);
	Ref<StreamPeerTCP> served;
	for (int i = 0; i < 1000 && (served.is_null() || client->get_status() == HTTPClient::STATUS_CONNECTING); i++) {
		client->poll();
		if (served.is_null())
			served = fuzz_http_server->take_connection();
	}
	if (served.is_null() || client->get_status() != HTTPClient::STATUS_CONNECTED)
		return 0;
	client->request(HTTPClient::METHOD_GET, "/", Vector<String>());
	if (p_size)
		served->put_data(p_data, (int)(p_size < 65536 ? p_size : 65536)); // stays within the socket buffers
	served->disconnect();

	for (int i = 0; i < 100000; i++) {
		HTTPClient::Status s = client->get_status();
		if (s == HTTPClient::STATUS_REQUESTING)
			client->poll();
		else if (s == HTTPClient::STATUS_BODY)
			client->read_response_body_chunk();
		else
			break;
	}
	List<String> headers;
	client->get_response_headers(&headers);
	return 0;
}
