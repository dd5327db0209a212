/*************************************************************************/
/*  http_client.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_HTTP_CLIENT_H
#define VARLO_CORE_IO_HTTP_CLIENT_H

// A step-by-step HTTP/1.1 client over a TCP (or TLS) stream: connect,
// request, poll until the headers are in, then read the body in pieces.
// It starts no thread; everything happens inside the caller's calls.

#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/reference.h"
#include "core/vector.h"

class HTTPClient : public Reference {
	OBJ_TYPE(HTTPClient, Reference);

public:
	// A script's number arrives as any int: a fixed type makes it a value
	// request's range check sees (see core/method_bind.h).
	enum Method : int {
		METHOD_GET,
		METHOD_HEAD,
		METHOD_POST,
		METHOD_PUT,
		METHOD_DELETE,
		METHOD_OPTIONS,
		METHOD_TRACE,
		METHOD_CONNECT,
		METHOD_MAX
	};

	enum Status {
		STATUS_DISCONNECTED,
		STATUS_RESOLVING,
		STATUS_CANT_RESOLVE,
		STATUS_CONNECTING,
		STATUS_CANT_CONNECT,
		STATUS_CONNECTED,
		STATUS_REQUESTING,
		STATUS_BODY,
		STATUS_CONNECTION_ERROR,
		STATUS_SSL_HANDSHAKE_ERROR,
	};

	// The largest response header block taken; a longer one is a
	// connection error, not an ever-growing buffer.
	static const int MAX_HEADER_BLOCK = 65536;

private:
	Status status;
	int resolving;
	int conn_port;
	String conn_host;
	bool ssl;
	bool ssl_verify_host;
	bool blocking;
	Vector<uint8_t> response_str;
	bool chunked;
	Vector<uint8_t> chunk;
	int chunk_left;
	int body_size;
	int body_left;
	// After the last chunk: the trailer lines and the blank line that ends
	// them are still to be taken before the next response; no more of
	// them than a header block holds.
	bool chunk_trailer;
	int trailer_taken = 0;
	Ref<StreamPeerTCP> tcp_connection;
	Ref<StreamPeer> connection;
	int response_num;
	Vector<String> response_headers;
	int read_chunk_size;

	Error _get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received);
	Error _read_trailer();
	DVector<String> _get_response_headers();
	Dictionary _get_response_headers_as_dictionary();
	Error _request(int p_method, const String &p_url, const DVector<String> &p_headers, const String &p_body);
	int _get_status() const;

protected:
	static void _bind_methods();

public:
	Error connect(const String &p_host, int p_port, bool p_ssl = false, bool p_verify_host = true);
	Error connect_url(const String &p_url) { return OK; }
	void set_connection(const Ref<StreamPeer> &p_connection);
	Error request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body = String());
	Error send_body_text(const String &p_body) { return OK; }
	Error send_body_data(const DVector<uint8_t> &p_body) { return OK; }
	void close();
	Error poll();

	Status get_status() const { return status; }
	bool has_response() const { return response_headers.size() != 0; }
	bool is_response_chunked() const { return chunked; }
	int get_response_code() const { return response_num; }
	int get_response_body_length() const { return body_size; }
	Error get_response_headers(List<String> *r_response);
	DVector<uint8_t> read_response_body_chunk();

	void set_read_chunk_size(int p_size);
	void set_blocking_mode(bool p_enable) { blocking = p_enable; }
	bool is_blocking_mode_enabled() const { return blocking; }

	HTTPClient();
	~HTTPClient();
};

#endif // VARLO_CORE_IO_HTTP_CLIENT_H
