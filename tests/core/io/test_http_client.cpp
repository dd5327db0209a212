/*************************************************************************/
/*  test_http_client.cpp                                                 */
/*************************************************************************/
#include "core/io/http_client.h"

#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// A keep-alive server on loopback that answers each path with fixed bytes;
// "/echo" sends the request it got back as the body.
const char *http_server_py = R"PY(
import socket, sys
chunk26 = b"abcdefghijklmnopqrstuvwxyz"
answers = {
    b"/chunked": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A\r\n" + chunk26 + b"\r\n0\r\nX-Trailer: 1\r\n\r\n",
    b"/missing": b"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nSet-Cookie: session=secret\r\n\r\nnope!",
    b"/moved": b"HTTP/1.0 301 Moved\nLocation: /there\n\n",
    b"/badhex": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;x=y\r\na\r\n",
    b"/toobig": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000001\r\n",
    b"/toolong": b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + b"0" * 33 + b"\r\n",
    b"/negative": b"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n",
    b"/past_int": b"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\nHTTP/1.1 200 OK\r\n",
    b"/far_past_int": b"HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
    b"/int_max_plus_one": b"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n",
    b"/not_digits": b"HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n0123456789ab",
    b"/flood": b"HTTP/1.1 200 OK\r\n" + b"X-Flood: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n" * 2000 + b"\r\n",
    b"/cut": b"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789",
}
def serve(conn):
    data = b""
    while True:
        while b"\r\n\r\n" not in data:
            more = conn.recv(65536)
            if not more:
                break
            data += more
        if b"\r\n\r\n" not in data:
            break
        head, data = data.split(b"\r\n\r\n", 1)
        length = 0
        for line in head.split(b"\r\n"):
            if line.startswith(b"Content-Length:"):
                length = int(line.split(b":")[1])
        while len(data) < length:
            data += conn.recv(65536)
        body, data = data[:length], data[length:]
        path = head.split(b" ")[1]
        if path == b"/echo":
            got = head + b"\r\n\r\n" + body
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: " + str(len(got)).encode() + b"\r\n\r\n" + got)
        else:
            conn.sendall(answers[path])
        if path in (b"/moved", b"/cut"):
            break

srv = socket.socket()
srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
srv.bind(("127.0.0.1", 0))
srv.listen(4)
with open(sys.argv[1], "w") as f:
    f.write(str(srv.getsockname()[1]))
while True:
    conn, _ = srv.accept()
    try:
        serve(conn)
    except Exception:
        pass
    conn.close()
)PY";

class HttpServer : public ::testing::Test {
protected:
	static varlo_test::TempDir *dir;
	static pid_t pid;
	static int port;

	static void SetUpTestSuite() {
		dir = new varlo_test::TempDir("varlo_http");
		std::ofstream(dir->file("server.py")) << http_server_py;
		std::string port_file = dir->file("port");
		pid = fork();
		if (pid == 0) {
			int null_fd = open("/dev/null", O_RDWR);
			dup2(null_fd, 1);
			dup2(null_fd, 2);
			execlp("python3", "python3", dir->file("server.py").c_str(), port_file.c_str(), (char *)nullptr);
			_exit(127);
		}
		for (int i = 0; i < 500 && port == 0; i++) {
			usleep(10000);
			std::ifstream in(port_file);
			in >> port;
		}
	}

	static void TearDownTestSuite() {
		kill(pid, SIGTERM);
		waitpid(pid, nullptr, 0);
		delete dir;
	}

	// Polls until the client leaves p_state (a bounded wait).
	static void wait_past(Ref<HTTPClient> p_client, HTTPClient::Status p_state) {
		for (int i = 0; i < 500 && p_client->get_status() == p_state; i++) {
			p_client->poll();
			if (p_client->get_status() == p_state)
				usleep(2000);
		}
	}

	static Ref<HTTPClient> connected() {
		Ref<HTTPClient> c = memnew(HTTPClient);
		c->connect("127.0.0.1", port);
		wait_past(c, HTTPClient::STATUS_CONNECTING);
		return c;
	}

	struct Response {
		int code = 0;
		std::string body;
		HTTPClient::Status status = HTTPClient::STATUS_DISCONNECTED;
	};

	// One request on p_client, its body read to the end.
	static Response fetch(Ref<HTTPClient> p_client, const char *p_path, const Vector<String> &p_headers = Vector<String>(), const String &p_body = String()) {
		Response r;
		if (p_client->request(HTTPClient::METHOD_GET, p_path, p_headers, p_body) != OK)
			return r;
		wait_past(p_client, HTTPClient::STATUS_REQUESTING);
		r.code = p_client->get_response_code();
		for (int i = 0; i < 500 && p_client->get_status() == HTTPClient::STATUS_BODY; i++) {
			DVector<uint8_t> piece = p_client->read_response_body_chunk();
			DVector<uint8_t>::Read rd = piece.read();
			r.body.append((const char *)rd.ptr(), piece.size());
			if (piece.size() == 0)
				usleep(2000);
		}
		r.status = p_client->get_status();
		return r;
	}
};

varlo_test::TempDir *HttpServer::dir = nullptr;
pid_t HttpServer::pid = -1;
int HttpServer::port = 0;

} // namespace

// After a chunked body (with a trailer) the next response on the same
// connection is read from its own first byte.
TEST_F(HttpServer, KeptAliveAfterChunkedBody) {
	ASSERT_NE(port, 0);
	Ref<HTTPClient> c = connected();
	ASSERT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);
	Response first = fetch(c, "/chunked");
	EXPECT_EQ(first.code, 200);
	EXPECT_EQ(first.body, "abcdefghijklmnopqrstuvwxyz");
	EXPECT_EQ(first.status, HTTPClient::STATUS_CONNECTED);
	Response second = fetch(c, "/missing");
	EXPECT_EQ(second.code, 404);
	EXPECT_EQ(second.body, "nope!");
	Response third = fetch(c, "/chunked");
	EXPECT_EQ(third.body, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(HttpServer, RequestTextAndHeaders) {
	Ref<HTTPClient> c = connected();
	Vector<String> headers;
	headers.push_back("X-One: 1");
	Response echo = fetch(c, "/echo", headers, String::utf8("caf\xc3\xa9!"));
	EXPECT_EQ(echo.body, "GET /echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-One: 1\r\nContent-Length: 6\r\n\r\ncaf\xc3\xa9!");

	headers.push_back("Content-Length: 6");
	echo = fetch(c, "/echo", headers, String::utf8("caf\xc3\xa9!"));
	EXPECT_EQ(echo.body.find("Content-Length: 6\r\nContent-Length"), std::string::npos);

	// The response headers (a cookie among them) are not printed.
	OutputCapture cap;
	Response missing = fetch(c, "/missing");
	EXPECT_EQ(cap.text().find("secret"), std::string::npos);
	EXPECT_EQ(missing.code, 404);
	Dictionary d = c->call("get_response_headers_as_dictionary");
	EXPECT_EQ(d["Set-Cookie"], Variant(String("session=secret")));
	EXPECT_FALSE(c->has_response());

	Response moved = fetch(c, "/moved");
	EXPECT_EQ(moved.code, 301);
	EXPECT_EQ(moved.status, HTTPClient::STATUS_CONNECTED);
}

TEST_F(HttpServer, BadResponsesEndInErrors) {
	struct Row {
		const char *path;
		HTTPClient::Status status;
		const char *error;
	} rows[] = {
		{ "/badhex", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Chunk len not in hex!!" },
		{ "/toobig", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Chunk too big!! >16mb" },
		{ "/toolong", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Invalid chunk hex len" },
		{ "/negative", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP negative Content-Length" },
		// Past the int range a length is refused, not wrapped (2^32 to 0,
		// which left the body to be read as the next response).
		{ "/past_int", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Content-Length too big" },
		{ "/far_past_int", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Content-Length too big" },
		{ "/int_max_plus_one", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP Content-Length too big" },
		{ "/not_digits", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP invalid Content-Length" },
		{ "/flood", HTTPClient::STATUS_CONNECTION_ERROR, "HTTP response headers too long" },
		{ "/cut", HTTPClient::STATUS_DISCONNECTED, nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.path);
		Ref<HTTPClient> c = connected();
		OutputCapture cap;
		Response res = fetch(c, r.path);
		EXPECT_EQ(res.status, r.status);
		EXPECT_EQ(cap.errors(), r.error ? std::vector<std::string>{ r.error } : std::vector<std::string>());
	}
}

// A url or header holding CR or LF would end the request line early and let
// outside text add headers or a second request: it is refused with a
// report, nothing is sent, and the connection serves the next request.
TEST_F(HttpServer, LineBreaksInUrlOrHeadersAreRefused) {
	Ref<HTTPClient> c = connected();
	const std::string url_msg = "Condition ' _http_breaks_line(p_url) ' is true. returned: ERR_INVALID_PARAMETER";
	const std::string header_msg = "Condition ' _http_breaks_line(p_headers[i]) ' is true. returned: ERR_INVALID_PARAMETER";
	struct Row {
		const char *url;
		const char *header;
		const std::string *report;
	} rows[] = {
		{ "/echo HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /echo", "X-One: 1", &url_msg },
		{ "/echo\nX-Injected: 1", "X-One: 1", &url_msg },
		{ "/echo\r", "X-One: 1", &url_msg },
		{ "/echo", "X-One: 1\r\nX-Injected: 1", &header_msg },
		{ "/echo", "X-One: 1\nX-Injected: 1", &header_msg },
		{ "/echo", "X-One: 1\r", &header_msg },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.url + std::string(" ") + r.header);
		Vector<String> headers;
		headers.push_back("X-Zero: 0");
		headers.push_back(r.header);
		OutputCapture cap;
		EXPECT_EQ(c->request(HTTPClient::METHOD_GET, r.url, headers), ERR_INVALID_PARAMETER);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ *r.report });
		EXPECT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);
		// The server got nothing of it: its next answer is to this request.
		Response echo = fetch(c, "/echo");
		EXPECT_EQ(echo.body, "GET /echo HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
	}
}

// A TLS handshake that failed keeps failing on every later poll.
TEST_F(HttpServer, FailedHandshakeStaysFailed) {
	Ref<HTTPClient> c = memnew(HTTPClient);
	ASSERT_EQ(c->connect("127.0.0.1", port, true), OK);
	Error err = OK;
	for (int i = 0; i < 500 && c->get_status() == HTTPClient::STATUS_CONNECTING; i++) {
		OutputCapture cap;
		err = c->poll();
		usleep(2000);
	}
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_SSL_HANDSHAKE_ERROR);
	EXPECT_EQ(c->poll(), ERR_CANT_CONNECT);
}

TEST(HTTPClient, ReadChunkSizeLimits) {
	Ref<HTTPClient> c = memnew(HTTPClient);
	OutputCapture cap;
	for (int size : { 255, 256, 16777216, 16777217 })
		c->set_read_chunk_size(size);
	const std::string msg = "Condition ' p_size < 256 || p_size > (1 << 24) ' is true.";
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ msg, msg }));
	EXPECT_EQ(c->poll(), ERR_UNCONFIGURED);
}
