/*************************************************************************/
/*  http_client.cpp                                                      */
/*************************************************************************/
#include "core/io/http_client.h"

#include "core/io/ip.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <string.h>

// Drives one HTTP/1.1 connection as a state machine held in status. After connect, repeated poll
// calls lead to STATUS_CONNECTED; request sends a whole request, poll gathers the response
// headers, and read_response_body_chunk hands out the body until status leaves STATUS_BODY. Reads
// pass through _get_http_data on connection, which connect sets to the TCP stream and poll
// replaces with a TLS stream when ssl is set. Size lines, chunk data and trailer lines share the
// buffer chunk, so one stage must finish with it before the next starts. A path that calls close
// on failure sets its own status afterwards.
static const char *_http_methods[HTTPClient::METHOD_MAX] = { "GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "TRACE", "CONNECT" };

// A trailer line longer than this ends the response as an error.
static const int HTTP_MAX_TRAILER_LINE = 8192;

// False while no OS object exists, so the log checks work without one.
static bool _http_verbose() {
	return OS::get_singleton() && OS::get_singleton()->is_stdout_verbose();
}

// Whether p_text would end a line of the request: a url or header holding
// CR or LF would let text from outside add headers or a whole request.
static bool _http_breaks_line(const String &p_text) {
	// find gives an index or -1, so 0 counts as a hit: a text that starts with CR is refused too.
	return p_text.find("\r") >= 0 || p_text.find("\n") >= 0;
}

// What a Content-Length value says, read strictly: decimal digits only, a
// "-" in front making it negative.
enum HTTPLength {
	// The one answer for which r_length is written; with the others the caller's value stays as it
	// was.
	HTTP_LENGTH_OK,
	// Any digits after the sign give this, "-0" included.
	HTTP_LENGTH_NEGATIVE,
	HTTP_LENGTH_TOO_BIG, // past the int range, which must not wrap into a small length
	// An empty value, a lone "-", or any other character, such as the one in "12a" or "+5".
	HTTP_LENGTH_INVALID,
};

static HTTPLength _http_content_length(const String &p_text, int &r_length) {
	const int len = p_text.length();
	const int from = p_text.begins_with("-") ? 1 : 0;
	if (len == from)
		return HTTP_LENGTH_INVALID;
	int64_t value = 0;
	for (int i = from; i < len; i++) {
		const CharType c = p_text[i];
		if (c < '0' || c > '9')
			return HTTP_LENGTH_INVALID;
		// Later digits are still checked but no longer added, so value stays far below the int64_t
		// limit. "2147483648" reaches 214748364 after nine digits, then 2147483648, which is one
		// past the range and gives HTTP_LENGTH_TOO_BIG.
		if (value <= 0x7fffffff) // stops growing once past the range
			value = value * 10 + int(c - '0');
	}
	if (from)
		return HTTP_LENGTH_NEGATIVE;
	if (value > 0x7fffffff)
		return HTTP_LENGTH_TOO_BIG;
	r_length = int(value);
	return HTTP_LENGTH_OK;
}

// Starts connecting; poll does the rest. A literal address goes straight to TCP, while a name
// takes a resolver slot first. OK means only that the attempt has begun.
Error HTTPClient::connect(const String &p_host, int p_port, bool p_ssl, bool p_verify_host) {
	// Cut to 16 bits, a port out of range would reach another one.
	ERR_FAIL_COND_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	// Ends any earlier connection and gives back its resolver slot before the fields below are
	// overwritten.
	close();
	conn_port = p_port;
	conn_host = p_host;
	// The scheme is only cut off, as conn_host is used for the look-up, the Host header and the
	// TLS host check. It does not choose TLS: p_ssl does.
	if (conn_host.begins_with("http://"))
		conn_host = conn_host.substr(7, conn_host.length() - 7);
	else if (conn_host.begins_with("https://"))
		conn_host = conn_host.substr(8, conn_host.length() - 8);
	ssl = p_ssl;
	ssl_verify_host = p_verify_host;
	connection = tcp_connection;
	IP_Address address;
	if (IP_Address::parse(conn_host, &address)) {
		Error err = tcp_connection->connect(address, (uint16_t)p_port);
		if (err) {
			status = STATUS_CANT_CONNECT;
			return err;
		}
		status = STATUS_CONNECTING;
	} else {
		// With no resolver or no free slot this is RESOLVER_INVALID_ID. connect still returns OK
		// then, and the next poll reports ERR_BUG.
		resolving = IP::get_singleton() ? IP::get_singleton()->resolve_hostname_queue_item(conn_host) : IP::RESOLVER_INVALID_ID;
		status = STATUS_RESOLVING;
	}
	return OK;
}

void HTTPClient::set_connection(const Ref<StreamPeer> &p_connection) {
	close();
	connection = p_connection;
}

// Builds the request line, headers and body as one text and sends it with a single put_data. Needs
// STATUS_CONNECTED, so a response body must be read to its end before the next request goes out on
// the same connection.
Error HTTPClient::request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body) {
	ERR_FAIL_INDEX_V(p_method, METHOD_MAX, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(status!=STATUS_CONNECTED, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(connection.is_null(), ERR_INVALID_DATA);
	ERR_FAIL_COND_V(_http_breaks_line(p_url), ERR_INVALID_PARAMETER);
	for (int i = 0; i < p_headers.size(); i++)
		ERR_FAIL_COND_V(_http_breaks_line(p_headers[i]), ERR_INVALID_PARAMETER);

	// The method's number picks the word, so _http_methods must keep the order of enum Method.
	String request = String(_http_methods[p_method]) + " " + p_url + " HTTP/1.1\r\n";
	request += "Host: " + conn_host + ":" + itos(conn_port) + "\r\n";
	// A length is added only for a body that is not empty, and not when the caller's headers
	// already bring one.
	bool add_clen = p_body.length() > 0;
	for (int i = 0; i < p_headers.size(); i++) {
		request += p_headers[i] + "\r\n";
		if (add_clen && p_headers[i].begins_with("Content-Length:"))
			add_clen = false;
	}
	// The length counts UTF-8 bytes, not characters, since bytes are what is sent: a body of one
	// "é" has length 1 as a String but needs "Content-Length: 2".
	if (add_clen)
		request += "Content-Length: " + itos(p_body.utf8().length()) + "\r\n";
	request += "\r\n";
	request += p_body;

	CharString cs = request.utf8();
	// poll looks for the blank line at the end of this buffer, so it must not still hold the
	// previous response's headers.
	response_str.clear();
	Error err = connection->put_data((const uint8_t *)cs.get_data(), cs.length());
	if (err) {
		// close sets STATUS_DISCONNECTED, so the error status has to be set after it.
		close();
		status = STATUS_CONNECTION_ERROR;
		return err;
	}
	status = STATUS_REQUESTING;
	return OK;
}

// The single way in for response bytes. In blocking mode r_received is p_bytes or 0. Otherwise it
// may be anything up to p_bytes, and 0 with OK means nothing has arrived yet, so callers must keep
// their place and try again.
Error HTTPClient::_get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (blocking) {
		Error err = connection->get_data(p_buffer, p_bytes);
		r_received = err == OK ? p_bytes : 0;
		return err;
	}
	return connection->get_partial_data(p_buffer, p_bytes, r_received);
}

// Takes the trailer lines after the last chunk, through the blank line
// that ends them, so that the next response starts where it should.
Error HTTPClient::_read_trailer() {
	while (chunk_trailer) {
		uint8_t byte;
		int rec = 0;
		Error err = _get_http_data(&byte, 1, rec);
		if (err)
			return err;
		// Nothing more for now: chunk_trailer stays set and chunk keeps the part line, so that a
		// later call goes on from here.
		if (rec == 0)
			return OK;
		// Counts over all trailer lines together, so many short lines cannot run on without end
		// either.
		if (++trailer_taken > MAX_HEADER_BLOCK)
			return ERR_INVALID_DATA;
		chunk.push_back(byte);
		if (byte == '\n') {
			// Size 1 is a bare "\n" and size 2 with '\r' in front is "\r\n". After "X: 1\r\n\r\n"
			// the first line has 6 bytes and is dropped, the second has 2 and ends the trailer.
			bool blank = chunk.size() == 1 || (chunk.size() == 2 && chunk[0] == '\r');
			chunk.clear();
			if (blank)
				chunk_trailer = false;
		} else if (chunk.size() > HTTP_MAX_TRAILER_LINE) {
			return ERR_INVALID_DATA;
		}
	}
	return OK;
}

// Takes the connection as far as it can go now and returns. OK can mean "still waiting", so
// callers watch status for progress. In an error status it repeats the matching error and changes
// nothing.
Error HTTPClient::poll() {
	switch (status) {
		case STATUS_RESOLVING: {
			ERR_FAIL_COND_V(resolving==IP::RESOLVER_INVALID_ID, ERR_BUG);
			IP::ResolverStatus rstatus = IP::get_singleton()->get_resolve_item_status(resolving);
			switch (rstatus) {
				case IP::RESOLVER_STATUS_WAITING:
					return OK;
				case IP::RESOLVER_STATUS_DONE: {
					// Read before the item is erased: the resolver gives an address only while the
					// slot is marked done.
					IP_Address host = IP::get_singleton()->get_resolve_item_address(resolving);
					Error err = tcp_connection->connect(host, (uint16_t)conn_port);
					IP::get_singleton()->erase_resolve_item(resolving);
					resolving = IP::RESOLVER_INVALID_ID;
					if (err) {
						status = STATUS_CANT_CONNECT;
						return err;
					}
					status = STATUS_CONNECTING;
					return OK;
				}
				default: {
					IP::get_singleton()->erase_resolve_item(resolving);
					// Marks the slot as given back, so that the close below does not erase it a
					// second time.
					resolving = IP::RESOLVER_INVALID_ID;
					close();
					status = STATUS_CANT_RESOLVE;
					return ERR_CANT_RESOLVE;
				}
			}
		} break;
		case STATUS_CONNECTING: {
			StreamPeerTCP::Status s = tcp_connection->get_status();
			switch (s) {
				case StreamPeerTCP::STATUS_CONNECTING:
					return OK;
				case StreamPeerTCP::STATUS_CONNECTED: {
					if (ssl) {
						Ref<StreamPeerSSL> tls = StreamPeerSSL::create();
						// The TLS stream runs over tcp_connection, which must therefore stay open
						// beneath it.
						Error err = tls.is_null() ? ERR_UNAVAILABLE : tls->connect(tcp_connection, true, ssl_verify_host ? conn_host : String());
						if (err != OK) {
							close();
							status = STATUS_SSL_HANDSHAKE_ERROR;
							return ERR_CANT_CONNECT;
						}
						print_line("SSL! TURNED ON!");
						// From here on requests and responses pass through TLS. tcp_connection is
						// kept as well, because close disconnects through it.
						connection = tls;
					}
					status = STATUS_CONNECTED;
					return OK;
				}
				default:
					close();
					status = STATUS_CANT_CONNECT;
					return ERR_CANT_CONNECT;
			}
		} break;
		case STATUS_REQUESTING: {
			// A trailer of the previous response may have been only partly read. Its remaining
			// bytes come before the new status line and would otherwise be taken for headers.
			if (chunk_trailer) {
				Error err = _read_trailer();
				if (err) {
					close();
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
				if (chunk_trailer)
					return OK;
			}
			while (true) {
				uint8_t byte;
				int rec = 0;
				// One byte at a time, so that nothing past the blank line is taken: the next bytes
				// belong to the body, which is read elsewhere.
				Error err = _get_http_data(&byte, 1, rec);
				if (err) {
					close();
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
				// The headers gathered so far stay in response_str, and the next poll adds to
				// them.
				if (rec == 0)
					return OK;
				response_str.push_back(byte);
				int rs = response_str.size();
				// Accepts "\n\n" as well as "\r\n\r\n" as the end of the headers. Being tested
				// before the size limit, a block of exactly MAX_HEADER_BLOCK bytes that ends here
				// is still taken.
				if ((rs >= 2 && response_str[rs - 2] == '\n' && response_str[rs - 1] == '\n') ||
						(rs >= 4 && response_str[rs - 4] == '\r' && response_str[rs - 3] == '\n' && response_str[rs - 2] == '\r' && response_str[rs - 1] == '\n'))
					break;
				if (rs >= MAX_HEADER_BLOCK) {
					ERR_PRINT("HTTP response headers too long");
					close();
					status = STATUS_CONNECTION_ERROR;
					return ERR_CONNECTION_ERROR;
				}
			}

			String response;
			response.parse_utf8((const char *)response_str.ptr(), response_str.size());
			// The headers may carry cookies and tokens: shown only when asked.
			if (_http_verbose())
				print_line("END OF RESPONSE? :\n" + response + "\n------");

			// Clears what the previous response left behind. A response without a length would
			// otherwise inherit the old one and wait for a body.
			body_size = 0;
			body_left = 0;
			chunk_left = 0;
			chunked = false;
			chunk.clear();
			response_headers.clear();
			// Stands when the first line does not begin with "HTTP".
			response_num = 200;

			HTTPLength length = HTTP_LENGTH_OK;
			Vector<String> responses = response.split("\n");
			for (int i = 0; i < responses.size(); i++) {
				// Splitting at "\n" leaves the '\r' on each line; strip_edges takes it off, which
				// also makes the closing blank line empty.
				String header = responses[i].strip_edges();
				if (header.length() == 0)
					continue;
				if (header.begins_with("Content-Length:")) {
					HTTPLength read = _http_content_length(header.substr(header.find(":") + 1, header.length()).strip_edges(), body_size);
					// Only failures are noted, so a good Content-Length further down does not hide
					// a bad one.
					if (read != HTTP_LENGTH_OK)
						length = read;
					body_left = body_size;
				}
				if (header.begins_with("Transfer-Encoding:")) {
					String encoding = header.substr(header.find(":") + 1, header.length()).strip_edges();
					if (_http_verbose())
						print_line("TRANSFER ENCODING: " + encoding);
					if (encoding == "chunked")
						chunked = true;
				}
				// The second word is the code: "HTTP/1.1 404 Not Found" gives 404. The status line
				// itself is not put among the headers.
				if (i == 0 && responses[i].begins_with("HTTP"))
					response_num = responses[i].get_slice(" ", 1).to_int();
				else
					response_headers.push_back(header);
			}
			// A length that cannot be taken leaves no way to tell where the
			// next response on the connection starts.
			if (length != HTTP_LENGTH_OK) {
				if (length == HTTP_LENGTH_NEGATIVE)
					ERR_PRINT("HTTP negative Content-Length");
				else if (length == HTTP_LENGTH_TOO_BIG)
					ERR_PRINT("HTTP Content-Length too big");
				else
					ERR_PRINT("HTTP invalid Content-Length");
				close();
				status = STATUS_CONNECTION_ERROR;
				return ERR_CONNECTION_ERROR;
			}
			// With no body announced the connection is ready for the next request at once, and
			// STATUS_BODY is never entered.
			status = (body_size || chunked) ? STATUS_BODY : STATUS_CONNECTED;
			return OK;
		} break;
		case STATUS_DISCONNECTED:
			return ERR_UNCONFIGURED;
		case STATUS_CANT_RESOLVE:
			return ERR_CANT_RESOLVE;
		case STATUS_CANT_CONNECT:
			return ERR_CANT_CONNECT;
		case STATUS_CONNECTION_ERROR:
			return ERR_CONNECTION_ERROR;
		case STATUS_SSL_HANDSHAKE_ERROR:
			// The handshake failed: keep saying so until close or connect.
			return ERR_CANT_CONNECT;
		case STATUS_CONNECTED:
		case STATUS_BODY:
			return OK;
	}
	return OK;
}

// Returns the next piece of the body. An empty array may mean that nothing has arrived yet, that
// the body has ended or that reading failed; status tells which. A chunked body comes one whole
// chunk per call, a plain one in pieces of at most read_chunk_size.
DVector<uint8_t> HTTPClient::read_response_body_chunk() {
	typedef DVector<uint8_t> ByteArray; // the chunk's type, as scripts name it
	ERR_FAIL_COND_V(status !=STATUS_BODY, ByteArray());
	Error err = OK;
	// Chunk framing comes first: when the response also gave a Content-Length, body_left is not
	// used here.
	if (chunked) {
		while (true) {
			// Zero means that a size line is being read into chunk. Otherwise chunk_left counts
			// the bytes still to come of the chunk data and its closing "\r\n".
			if (chunk_left == 0) {
				uint8_t b;
				int rec = 0;
				err = _get_http_data(&b, 1, rec);
				if (rec == 0)
					break;
				chunk.push_back(b);
				// Bounds the size line, line end included, so that a stream without "\r\n" cannot
				// grow the buffer.
				if (chunk.size() > 32) {
					ERR_PRINT("HTTP Invalid chunk hex len");
					status = STATUS_CONNECTION_ERROR;
					return DVector<uint8_t>();
				}
				// More than two bytes, so at least one character stands before the line end.
				if (chunk.size() > 2 && chunk[chunk.size() - 2] == '\r' && chunk[chunk.size() - 1] == '\n') {
					int len = 0;
					for (int i = 0; i < chunk.size() - 2; i++) {
						char c = chunk[i];
						int v;
						if (c >= '0' && c <= '9')
							v = c - '0';
						else if (c >= 'a' && c <= 'f')
							v = c - 'a' + 10;
						else if (c >= 'A' && c <= 'F')
							v = c - 'A' + 10;
						else {
							ERR_PRINT("HTTP Chunk len not in hex!!");
							status = STATUS_CONNECTION_ERROR;
							return DVector<uint8_t>();
						}
						// "1a\r\n" gives 1, then (1 << 4) | 10 = 26.
						len = (len << 4) | v;
						// Tested after every digit: len is at most 1 << 24 before the next shift,
						// so the shift cannot overflow an int.
						if (len > (1 << 24)) {
							ERR_PRINT("HTTP Chunk too big!! >16mb");
							status = STATUS_CONNECTION_ERROR;
							return DVector<uint8_t>();
						}
					}
					// A size of 0 marks the last chunk. The trailer is read as far as it has
					// arrived, and poll takes the rest after the next request.
					if (len == 0) {
						status = STATUS_CONNECTED;
						// _read_trailer gathers its lines in chunk, so the size line must be gone
						// first.
						chunk.clear();
						chunk_trailer = true;
						trailer_taken = 0;
						if (_read_trailer() != OK) {
							close();
							status = STATUS_CONNECTION_ERROR;
						}
						return DVector<uint8_t>();
					}
					// Two more for the "\r\n" after the data: a size of 26 makes a buffer of 28,
					// and both parts are read together.
					chunk_left = len + 2;
					chunk.resize(chunk_left);
				}
			} else {
				int rec = 0;
				// The size less what is missing is the place to go on from: with 10 of 28 bytes
				// still to come, writing continues at index 18.
				err = _get_http_data(&chunk.ptr()[chunk.size() - chunk_left], chunk_left, rec);
				if (rec == 0)
					break;
				chunk_left -= rec;
				// The chunk is incomplete. It stays in the buffer, and the caller gets an empty
				// array until a later call completes it.
				if (chunk_left > 0)
					break;
				if (chunk[chunk.size() - 2] != '\r' || chunk[chunk.size() - 1] != '\n') {
					ERR_PRINT("HTTP Invalid chunk terminator (not \\r\\n)");
					status = STATUS_CONNECTION_ERROR;
					return DVector<uint8_t>();
				}
				DVector<uint8_t> ret;
				ret.resize(chunk.size() - 2);
				{
					DVector<uint8_t>::Write w = ret.write();
					memcpy(w.ptr(), chunk.ptr(), chunk.size() - 2);
				}
				// chunk_left is 0 by now, so the next call starts on a size line and needs an
				// empty buffer.
				chunk.clear();
				return ret;
			}
		}
	} else {
		int to_read = MIN(body_left, read_chunk_size);
		DVector<uint8_t> ret;
		ret.resize(to_read);
		int received = 0;
		while (received < to_read) {
			int rec = 0;
			{
				// The Write ends with this block, so none is held when ret is resized below.
				DVector<uint8_t>::Write w = ret.write();
				err = _get_http_data(w.ptr() + received, to_read - received, rec);
			}
			// Hands out what has arrived instead of waiting for the full piece.
			if (rec == 0)
				break;
			received += rec;
			body_left -= rec;
		}
		if (received < to_read)
			ret.resize(received);
		// Bytes received before the failure are still returned. An end of file gives
		// STATUS_DISCONNECTED, other failures STATUS_CONNECTION_ERROR.
		if (err != OK) {
			close();
			status = err == ERR_FILE_EOF ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
		} else if (body_left == 0) {
			status = STATUS_CONNECTED;
		}
		return ret;
	}
	if (err != OK) {
		close();
		status = err == ERR_FILE_EOF ? STATUS_DISCONNECTED : STATUS_CONNECTION_ERROR;
	}
	return DVector<uint8_t>();
}

// Returns to the disconnected state and may be called at any time, also twice. tcp_connection is
// only disconnected, not dropped, because the next connect uses the same object.
void HTTPClient::close() {
	if (tcp_connection.is_valid() && tcp_connection->get_status() != StreamPeerTCP::STATUS_NONE)
		tcp_connection->disconnect();
	connection = Ref<StreamPeer>();
	status = STATUS_DISCONNECTED;
	if (resolving != IP::RESOLVER_INVALID_ID) {
		// The resolver may already be gone when a client is closed late.
		if (IP::get_singleton())
			IP::get_singleton()->erase_resolve_item(resolving);
		resolving = IP::RESOLVER_INVALID_ID;
	}
	response_headers.clear();
	response_str.clear();
	chunk.clear();
	chunk_trailer = false;
	body_size = 0;
	body_left = 0;
	chunk_left = 0;
	response_num = 0;
}

// Hands the headers over once: they are cleared afterwards, so has_response turns false and a
// second call returns ERR_INVALID_PARAMETER.
Error HTTPClient::get_response_headers(List<String> *r_response) {
	if (!response_headers.size())
		return ERR_INVALID_PARAMETER;
	for (int i = 0; i < response_headers.size(); i++)
		r_response->push_back(response_headers[i]);
	response_headers.clear();
	return OK;
}

// Takes the headers as get_response_headers does, so a script gets them once. With none left the
// array is empty and no error is seen.
DVector<String> HTTPClient::_get_response_headers() {
	List<String> rh;
	get_response_headers(&rh);
	DVector<String> ret;
	for (List<String>::Element *E = rh.front(); E; E = E->next())
		ret.push_back(E->get());
	return ret;
}

Dictionary HTTPClient::_get_response_headers_as_dictionary() {
	List<String> rh;
	get_response_headers(&rh);
	Dictionary ret;
	for (List<String>::Element *E = rh.front(); E; E = E->next()) {
		String s = E->get();
		int sp = s.find(":");
		if (sp == -1)
			continue;
		// Cut at the first colon, so "X-Time: 10:30" gives "X-Time" and "10:30". A name that comes
		// twice keeps its last value.
		ret[s.substr(0, sp).strip_edges()] = s.substr(sp + 1, s.length()).strip_edges();
	}
	return ret;
}

void HTTPClient::set_read_chunk_size(int p_size) {
	// A size out of range is reported and the old one stays. Chunked bodies do not use it.
	ERR_FAIL_COND(p_size<256 || p_size>(1<<24));
	read_chunk_size = p_size;
}

// The form bound for scripts. p_method is cast unchecked, because request tests its range.
Error HTTPClient::_request(int p_method, const String &p_url, const DVector<String> &p_headers, const String &p_body) {
	Vector<String> headers;
	for (int i = 0; i < p_headers.size(); i++)
		headers.push_back(p_headers.get(i));
	return request((Method)p_method, p_url, headers, p_body);
}

int HTTPClient::_get_status() const {
	return status;
}

void HTTPClient::_bind_methods() {
	// The values after the method are the defaults for p_ssl and p_verify_host, and should match
	// those in the header.
	ObjectTypeDB::bind_method("connect:Error", &HTTPClient::connect, false, true);
	ObjectTypeDB::bind_method("set_connection", &HTTPClient::set_connection);
	ObjectTypeDB::bind_method("request", &HTTPClient::_request, String());
	ObjectTypeDB::bind_method("send_body_text", &HTTPClient::send_body_text);
	ObjectTypeDB::bind_method("send_body_data", &HTTPClient::send_body_data);
	ObjectTypeDB::bind_method("close", &HTTPClient::close);
	ObjectTypeDB::bind_method("has_response", &HTTPClient::has_response);
	ObjectTypeDB::bind_method("is_response_chunked", &HTTPClient::is_response_chunked);
	ObjectTypeDB::bind_method("get_response_code", &HTTPClient::get_response_code);
	ObjectTypeDB::bind_method("get_response_headers", &HTTPClient::_get_response_headers);
	ObjectTypeDB::bind_method("get_response_headers_as_dictionary", &HTTPClient::_get_response_headers_as_dictionary);
	ObjectTypeDB::bind_method("get_response_body_length", &HTTPClient::get_response_body_length);
	ObjectTypeDB::bind_method("read_response_body_chunk", &HTTPClient::read_response_body_chunk);
	ObjectTypeDB::bind_method("set_read_chunk_size", &HTTPClient::set_read_chunk_size);
	ObjectTypeDB::bind_method("set_blocking_mode", &HTTPClient::set_blocking_mode);
	ObjectTypeDB::bind_method("is_blocking_mode_enabled", &HTTPClient::is_blocking_mode_enabled);
	ObjectTypeDB::bind_method("get_status", &HTTPClient::_get_status);
	ObjectTypeDB::bind_method("poll:Error", &HTTPClient::poll);

	const StringName type = get_type_static();
	// The place in the list is the value bound, so the names must follow enum Method. The loop
	// runs through METHOD_MAX itself.
	const char *methods[METHOD_MAX + 1] = { "METHOD_GET", "METHOD_HEAD", "METHOD_POST", "METHOD_PUT", "METHOD_DELETE", "METHOD_OPTIONS", "METHOD_TRACE", "METHOD_CONNECT", "METHOD_MAX" };
	for (int i = 0; i <= METHOD_MAX; i++)
		ObjectTypeDB::bind_integer_constant(type, methods[i], i);
	// Also in enum order; a new Status needs its name here and a higher loop count.
	const char *statuses[] = { "STATUS_DISCONNECTED", "STATUS_RESOLVING", "STATUS_CANT_RESOLVE", "STATUS_CONNECTING", "STATUS_CANT_CONNECT", "STATUS_CONNECTED", "STATUS_REQUESTING", "STATUS_BODY", "STATUS_CONNECTION_ERROR", "STATUS_SSL_HANDSHAKE_ERROR" };
	for (int i = 0; i < 10; i++)
		ObjectTypeDB::bind_integer_constant(type, statuses[i], i);
	// The codes have gaps, so each name carries its number.
	static const struct {
		const char *name;
		int code;
	} codes[] = {
		{ "RESPONSE_CONTINUE", 100 },
		{ "RESPONSE_SWITCHING_PROTOCOLS", 101 },
		{ "RESPONSE_PROCESSING", 102 },
		{ "RESPONSE_OK", 200 },
		{ "RESPONSE_CREATED", 201 },
		{ "RESPONSE_ACCEPTED", 202 },
		{ "RESPONSE_NON_AUTHORITATIVE_INFORMATION", 203 },
		{ "RESPONSE_NO_CONTENT", 204 },
		{ "RESPONSE_RESET_CONTENT", 205 },
		{ "RESPONSE_PARTIAL_CONTENT", 206 },
		{ "RESPONSE_MULTI_STATUS", 207 },
		{ "RESPONSE_IM_USED", 226 },
		{ "RESPONSE_MULTIPLE_CHOICES", 300 },
		{ "RESPONSE_MOVED_PERMANENTLY", 301 },
		{ "RESPONSE_FOUND", 302 },
		{ "RESPONSE_SEE_OTHER", 303 },
		{ "RESPONSE_NOT_MODIFIED", 304 },
		{ "RESPONSE_USE_PROXY", 305 },
		{ "RESPONSE_TEMPORARY_REDIRECT", 307 },
		{ "RESPONSE_BAD_REQUEST", 400 },
		{ "RESPONSE_UNAUTHORIZED", 401 },
		{ "RESPONSE_PAYMENT_REQUIRED", 402 },
		{ "RESPONSE_FORBIDDEN", 403 },
		{ "RESPONSE_NOT_FOUND", 404 },
		{ "RESPONSE_METHOD_NOT_ALLOWED", 405 },
		{ "RESPONSE_NOT_ACCEPTABLE", 406 },
		{ "RESPONSE_PROXY_AUTHENTICATION_REQUIRED", 407 },
		{ "RESPONSE_REQUEST_TIMEOUT", 408 },
		{ "RESPONSE_CONFLICT", 409 },
		{ "RESPONSE_GONE", 410 },
		{ "RESPONSE_LENGTH_REQUIRED", 411 },
		{ "RESPONSE_PRECONDITION_FAILED", 412 },
		{ "RESPONSE_REQUEST_ENTITY_TOO_LARGE", 413 },
		{ "RESPONSE_REQUEST_URI_TOO_LONG", 414 },
		{ "RESPONSE_UNSUPPORTED_MEDIA_TYPE", 415 },
		{ "RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE", 416 },
		{ "RESPONSE_EXPECTATION_FAILED", 417 },
		{ "RESPONSE_UNPROCESSABLE_ENTITY", 422 },
		{ "RESPONSE_LOCKED", 423 },
		{ "RESPONSE_FAILED_DEPENDENCY", 424 },
		{ "RESPONSE_UPGRADE_REQUIRED", 426 },
		{ "RESPONSE_INTERNAL_SERVER_ERROR", 500 },
		{ "RESPONSE_NOT_IMPLEMENTED", 501 },
		{ "RESPONSE_BAD_GATEWAY", 502 },
		{ "RESPONSE_SERVICE_UNAVAILABLE", 503 },
		{ "RESPONSE_GATEWAY_TIMEOUT", 504 },
		{ "RESPONSE_HTTP_VERSION_NOT_SUPPORTED", 505 },
		{ "RESPONSE_INSUFFICIENT_STORAGE", 507 },
		{ "RESPONSE_NOT_EXTENDED", 510 },
	};
	for (const auto &c : codes)
		ObjectTypeDB::bind_integer_constant(type, c.name, c.code);
}

HTTPClient::HTTPClient() {
	status = STATUS_DISCONNECTED;
	// Must hold the invalid id from the start, or the first close would erase another user's slot.
	resolving = IP::RESOLVER_INVALID_ID;
	conn_port = 80;
	ssl = false;
	ssl_verify_host = true;
	blocking = false;
	chunked = false;
	chunk_left = 0;
	body_size = 0;
	body_left = 0;
	chunk_trailer = false;
	tcp_connection = StreamPeerTCP::create_ref();
	// A request's body goes out in one write from the caller's poll loop: a
	// server that stops taking it for this long is dropped, so the game's
	// frame never waits on it for longer. The TLS stream writes through it.
	if (tcp_connection.is_valid())
		tcp_connection->set_write_idle_limit(3000);
	response_num = 0;
	read_chunk_size = 4096;
}

HTTPClient::~HTTPClient() {
	// Gives back a resolver slot still in use as well as ending the connection.
	close();
}
