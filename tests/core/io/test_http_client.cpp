/*************************************************************************/
/*  test_http_client.cpp                                                 */
/*************************************************************************/
#include "core/io/http_client.h"

#include "core/os/os.h"
#include "support/allocation_watch.h"
#include "support/instruments.h"
#include "support/loopback_socket.h"
#include "support/soak_random.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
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
        elif path == b"/endless_trailer":
            # Trailer lines without end (4 MiB here), then the connection
            # stays open with nothing more.
            conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1A\r\n" + chunk26 + b"\r\n0\r\n")
            for i in range(4096):
                conn.sendall(b"X-More: 12345678901234567890123456789012345678901234567890123456789\r\n" * 16)
            while conn.recv(65536):
                pass
            break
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

// A forked server process that goes with the test, however the test ends.
struct ForkedServer {
	pid_t pid = -1;
	~ForkedServer() {
		if (pid > 0) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
		}
	}
};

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
		// Trailer lines end where a header block does: they were taken for
		// as long as they came.
		{ "/endless_trailer", HTTPClient::STATUS_CONNECTION_ERROR, nullptr },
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

// A server that takes the connection and never reads it: the request's
// body fills the connection, and the write gives up once the server has
// taken nothing for the time limit, where it waited for as long as the
// server stayed (here the server goes after 20 s). A game polls the client
// from its frame: the request must not hold the frame for ever.
TEST(HTTPClientStalledServer, RequestGivesUpOnAServerThatNeverReads) {
	int stalled_port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &stalled_port);
	ASSERT_GE(listen_fd, 0);
	int small = 4096; // the accepted connection takes little before it is full
	setsockopt(listen_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	ForkedServer server;
	server.pid = fork();
	if (server.pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		int fd = accept(listen_fd, nullptr, nullptr);
		sleep(20);
		_exit(fd < 0);
	}
	::close(listen_fd);
	ASSERT_GT(server.pid, 0);

	Ref<HTTPClient> c = memnew(HTTPClient);
	ASSERT_EQ(c->connect("127.0.0.1", stalled_port), OK);
	for (int i = 0; i < 500 && c->get_status() == HTTPClient::STATUS_CONNECTING; i++) {
		c->poll();
		usleep(2000);
	}
	ASSERT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);
	const String body = String(std::string(8 << 20, 'a').c_str());
	OutputCapture cap;
	uint64_t start = OS::get_singleton()->get_ticks_usec();
	Error err = c->request(HTTPClient::METHOD_POST, "/upload", Vector<String>(), body);
	double seconds = (OS::get_singleton()->get_ticks_usec() - start) / 1e6;
	EXPECT_EQ(err, ERR_TIMEOUT);
	EXPECT_LT(seconds, 10.0);
	EXPECT_GT(seconds, 2.9); // three seconds without progress, not at the first wait
	EXPECT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTION_ERROR);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The peer has taken no data for the write time limit: the connection is dropped." });
	EXPECT_EQ(c->poll(), ERR_CONNECTION_ERROR);
}

// A script's method number reaches request as any int: one the enumeration
// does not name is refused with the index report before anything else is
// looked at (here the client is not even connected).
TEST(HTTPClient, ScriptMethodOutsideTheEnumerationIsRefused) {
	Ref<HTTPClient> c = memnew(HTTPClient);
	for (int method : { -1, (int)HTTPClient::METHOD_MAX, INT_MIN, INT_MAX }) {
		SCOPED_TRACE(method);
		const Variant args[4] = { method, "/", DVector<String>(), "" };
		const Variant *ptrs[4] = { &args[0], &args[1], &args[2], &args[3] };
		Variant::CallError ce;
		OutputCapture cap;
		EXPECT_EQ(int(c->call("request", ptrs, 4, ce)), (int)ERR_INVALID_PARAMETER);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(cap.report_lines(), std::vector<std::string>{ "ERROR: request: Index p_method out of size (METHOD_MAX)." });
		EXPECT_EQ(c->get_status(), HTTPClient::STATUS_DISCONNECTED);
	}
}

TEST(HTTPClient, ReadChunkSizeLimits) {
	Ref<HTTPClient> c = memnew(HTTPClient);
	OutputCapture cap;
	for (int size : { 255, 256, 16777216, 16777217 })
		c->set_read_chunk_size(size);
	const std::string msg = "Condition ' p_size<256 || p_size>(1<<24) ' is true.";
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ msg, msg }));
	EXPECT_EQ(c->poll(), ERR_UNCONFIGURED);
}

// ---- Soak: a hostile server on the loopback interface ----

namespace {

// Where one answer of the hostile server must leave the client.
struct HttpSoakCase {
	const char *kind = "";
	std::string response; // what the server sends
	bool drip = false; // in small pieces, with pauses between some
	bool close_after = false; // the server closes once it is sent
	HTTPClient::Status status = HTTPClient::STATUS_CONNECTED;
	bool good = false; // well formed: code and body must be read right
	int code = 0;
	std::string body;
	std::string report; // the one report expected, if any
};

std::string http_soak_hex(size_t p_value, bool p_upper) {
	char buf[32];
	snprintf(buf, sizeof(buf), p_upper ? "%zX" : "%zx", p_value);
	return buf;
}

// A well-formed answer, with a Content-Length or chunked; r_cut_limit gets
// how much of it may be sent before a cut still leaves it unfinished.
HttpSoakCase http_soak_good(varlo_test::SoakRandom &r, size_t &r_head, size_t &r_cut_limit) {
	HttpSoakCase c;
	c.good = true;
	static const int codes[] = { 200, 201, 404, 500 };
	c.code = r.pick(codes);
	std::string head = "HTTP/1.1 " + std::to_string(c.code) + " Reason\r\nX-Soak: 1\r\n";
	if (r.below(3)) {
		c.kind = "good, with a length";
		c.body = r.text(r.below(20000));
		c.response = head + "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n";
		r_head = c.response.size();
		c.response += c.body;
		r_cut_limit = c.response.size();
	} else {
		c.kind = "good, chunked";
		c.response = head + "Transfer-Encoding: chunked\r\n\r\n";
		r_head = c.response.size();
		for (uint32_t n = 1 + r.below(5); n > 0; n--) {
			std::string piece = r.text(1 + r.below(3000));
			c.body += piece;
			c.response += http_soak_hex(piece.size(), r.below(2)) + "\r\n" + piece + "\r\n";
		}
		// A cut after the last size line's CR would leave a finished body.
		r_cut_limit = c.response.size() + 2;
		c.response += "0\r\n";
		if (r.below(2))
			c.response += "X-Trailer: " + r.text(r.below(40)) + "\r\n";
		c.response += "\r\n";
	}
	return c;
}

HttpSoakCase http_soak_case(varlo_test::SoakRandom &r) {
	static const char *ok_chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
	HttpSoakCase c;
	c.status = HTTPClient::STATUS_CONNECTION_ERROR;
	uint32_t roll = r.below(100);
	if (roll < 40) {
		size_t head, cut_limit;
		c = http_soak_good(r, head, cut_limit);
		c.close_after = r.below(4) == 0;
	} else if (roll < 44) {
		c.kind = "good, no body";
		c.good = true;
		c.code = 204;
		c.status = HTTPClient::STATUS_CONNECTED;
		c.response = "HTTP/1.1 204 No Content\r\n\r\n";
	} else if (roll < 50) {
		static const char *lengths[] = { "2147483648", "4294967296", "4294967297", "99999999999", "18446744073709551616", "99999999999999999999999999999" };
		c.kind = "a length past the int range";
		c.response = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + r.pick(lengths) + "\r\n\r\n" + r.text(r.below(100));
		c.report = "HTTP Content-Length too big";
	} else if (roll < 53) {
		c.kind = "a negative length";
		c.response = "HTTP/1.1 200 OK\r\nContent-Length: -" + std::to_string(1 + r.below(100000)) + "\r\n\r\n";
		c.report = "HTTP negative Content-Length";
	} else if (roll < 56) {
		static const char *lengths[] = { "12abc", "0x10", "1 2", "+5", "", "5.0" };
		c.kind = "a length that is no number";
		c.response = std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + r.pick(lengths) + "\r\n\r\nhello";
		c.report = "HTTP invalid Content-Length";
	} else if (roll < 62) {
		static const char *sizes[] = { "80000000", "FFFFFFFF", "ffffffffffffffff", "100000000", "7fffffff", "1000001" };
		c.kind = "a chunk size past 16 MiB (and past 2^31)";
		c.response = std::string(ok_chunked) + r.pick(sizes) + "\r\n" + r.text(r.below(64));
		c.report = "HTTP Chunk too big!! >16mb";
	} else if (roll < 64) {
		// The largest chunk taken: its room is made, then the server goes.
		c.kind = "the largest chunk, cut short";
		c.response = std::string(ok_chunked) + "1000000\r\n" + r.text(1 + r.below(4096));
		c.close_after = true;
		c.status = HTTPClient::STATUS_DISCONNECTED;
	} else if (roll < 67) {
		static const char *sizes[] = { "1;ext=1", "zz", "-1", " 1", "1 " };
		c.kind = "a chunk size that is not hexadecimal";
		c.response = std::string(ok_chunked) + r.pick(sizes) + "\r\nx\r\n";
		c.report = "HTTP Chunk len not in hex!!";
	} else if (roll < 69) {
		c.kind = "a chunk size line too long";
		c.response = std::string(ok_chunked) + std::string(33 + r.below(100), '0') + "\r\n";
		c.report = "HTTP Invalid chunk hex len";
	} else if (roll < 72) {
		c.kind = "a chunk without its CRLF";
		c.response = std::string(ok_chunked) + "5\r\nhello" + r.text(2) + "0\r\n\r\n";
		c.report = "HTTP Invalid chunk terminator (not \\r\\n)";
	} else if (roll < 76) {
		c.kind = "a header block past its limit";
		std::string head = "HTTP/1.1 200 OK\r\n";
		if (r.below(2)) {
			while (head.size() <= size_t(HTTPClient::MAX_HEADER_BLOCK))
				head += "X-Flood: " + r.text(1 + r.below(200)) + "\r\n";
		} else {
			head += "X-Long: " + r.text(HTTPClient::MAX_HEADER_BLOCK + r.below(1000)) + "\r\n";
		}
		c.response = head + "\r\n";
		c.report = "HTTP response headers too long";
	} else if (roll < 94) {
		// A good answer cut anywhere before it is whole, then the close.
		size_t head, cut_limit;
		HttpSoakCase whole = http_soak_good(r, head, cut_limit);
		size_t cut = r.below(uint32_t(cut_limit));
		c.kind = cut < head ? "an answer cut in its headers" : "an answer cut in its body";
		c.response = whole.response.substr(0, cut);
		c.close_after = true;
		c.status = cut < head ? HTTPClient::STATUS_CONNECTION_ERROR : HTTPClient::STATUS_DISCONNECTED;
	} else {
		// No status line, no length: an empty answer of code 200.
		c.kind = "garbage without a status line";
		c.good = true;
		c.code = 200;
		c.status = HTTPClient::STATUS_CONNECTED;
		c.response = "x" + r.text(r.below(500)) + "\r\n\r\n";
	}
	c.drip = c.response.size() <= 8192 && r.below(10) < 3;
	return c;
}

std::vector<HttpSoakCase> http_soak_cases(uint32_t p_seed, int p_count) {
	varlo_test::SoakRandom r{ p_seed };
	std::vector<HttpSoakCase> cases;
	for (int i = 0; i < p_count; i++)
		cases.push_back(http_soak_case(r));
	return cases;
}

// The server, in a child process: one connection at a time, each request
// "GET /case/N" answered with case N; it runs until it is killed.
void http_soak_serve(int p_listen_fd, const std::vector<HttpSoakCase> &p_cases) {
	varlo_test::SoakRandom r{ 12345 };
	while (true) {
		int fd = accept(p_listen_fd, nullptr, nullptr);
		if (fd < 0)
			_exit(0);
		std::string in;
		bool open = true;
		while (open) {
			size_t end;
			while ((end = in.find("\r\n\r\n")) == std::string::npos) {
				char buf[4096];
				ssize_t n = recv(fd, buf, sizeof(buf), 0);
				if (n <= 0) {
					open = false;
					break;
				}
				in.append(buf, size_t(n));
			}
			if (!open)
				break;
			std::string head = in.substr(0, end);
			in.erase(0, end + 4);
			size_t at = head.find("/case/");
			size_t index = at == std::string::npos ? p_cases.size() : size_t(atoi(head.c_str() + at + 6));
			if (index >= p_cases.size())
				break;
			const HttpSoakCase &c = p_cases[index];
			size_t sent = 0;
			while (sent < c.response.size()) {
				size_t piece = c.drip ? 1 + r.below(64) : c.response.size() - sent;
				piece = std::min(piece, c.response.size() - sent);
				if (send(fd, c.response.data() + sent, piece, MSG_NOSIGNAL) <= 0)
					break;
				sent += piece;
				if (c.drip && r.below(4) == 0)
					usleep(1000);
			}
			open = !c.close_after;
		}
		close(fd);
	}
}

} // namespace

// A server answering a fixed-seed run of cases: well-formed answers (with a
// length or chunked, trailers, kept alive or closed), lengths past the int
// range, negative or not numbers, chunk sizes past 16 MiB and past 2^31,
// the largest chunk cut short, bad chunk lines and terminators, header
// blocks past their limit, answers cut anywhere, and any of them in small
// pieces with pauses. The client ends every case where it must, with the
// fixed report where there is one; it never stops waiting on its own (a
// generous bound per case catches a client that would wait for ever); it
// reads every well-formed answer right, the one after a bad one included;
// and no block it allocates is larger than the largest chunk's room (16 MiB
// and its CRLF, in storage rounded to a power of two).
TEST(HTTPClientSoak, HostileServerEndsInTheFixedOutcomes) {
	const int count = 240;
	const std::vector<HttpSoakCase> cases = http_soak_cases(20261230, count);
	int port = 0;
	int listen_fd = varlo_test::loopback_listen(4, &port);
	ASSERT_GE(listen_fd, 0);
	ForkedServer server;
	server.pid = fork();
	if (server.pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGKILL);
		http_soak_serve(listen_fd, cases);
	}
	::close(listen_fd);
	ASSERT_GT(server.pid, 0);

	const uint64_t case_limit_usec = 60 * 1000000ull; // far above any case's need
	std::map<std::string, int> kinds;
	int good_after_bad = 0;
	bool last_bad = false;
	Ref<HTTPClient> c = memnew(HTTPClient);
	{
		varlo_test::AllocationWatch watch;
		for (int i = 0; i < count; i++) {
			const HttpSoakCase &k = cases[i];
			SCOPED_TRACE(std::to_string(i) + ": " + k.kind);
			kinds[k.kind]++;
			uint64_t start = OS::get_singleton()->get_ticks_usec();
			auto in_time = [&]() { return OS::get_singleton()->get_ticks_usec() - start < case_limit_usec; };
			if (c->get_status() != HTTPClient::STATUS_CONNECTED) {
				ASSERT_EQ(c->connect("127.0.0.1", port), OK);
				while (c->get_status() == HTTPClient::STATUS_CONNECTING && in_time() && c->poll() == OK)
					usleep(200);
				ASSERT_EQ(c->get_status(), HTTPClient::STATUS_CONNECTED);
			}
			OutputCapture cap;
			ASSERT_EQ(c->request(HTTPClient::METHOD_GET, ("/case/" + std::to_string(i)).c_str(), Vector<String>()), OK);
			while (c->get_status() == HTTPClient::STATUS_REQUESTING && in_time()) {
				c->poll();
				if (c->get_status() == HTTPClient::STATUS_REQUESTING)
					usleep(200);
			}
			std::string body;
			while (c->get_status() == HTTPClient::STATUS_BODY && in_time()) {
				DVector<uint8_t> piece = c->read_response_body_chunk();
				DVector<uint8_t>::Read rd = piece.read();
				body.append((const char *)rd.ptr(), piece.size());
				if (piece.size() == 0)
					usleep(200);
			}
			ASSERT_TRUE(in_time()) << "the client was still waiting";
			EXPECT_EQ(c->get_status(), k.status);
			EXPECT_EQ(cap.errors(), k.report.empty() ? std::vector<std::string>() : std::vector<std::string>{ k.report });
			if (k.good) {
				EXPECT_EQ(c->get_response_code(), k.code);
				EXPECT_TRUE(body == k.body) << body.size() << " bytes read of " << k.body.size();
				good_after_bad += last_bad;
			}
			last_bad = !k.good;
			if (k.close_after || c->get_status() != HTTPClient::STATUS_CONNECTED)
				c->close();
		}
		if (varlo_test::instrument_built(varlo_test::INSTRUMENT_ALLOCATOR_HOOKS)) {
			EXPECT_LE(watch.largest(), size_t(32 << 20) + 64);
			EXPECT_GT(watch.largest(), size_t(16 << 20)); // the largest chunk's room was made
			EXPECT_LT(watch.peak_growth(), int64_t(40) << 20);
		}
	}
	// The run holds every kind of answer, and good ones right after bad ones.
	EXPECT_EQ(kinds.size(), 15u);
	EXPECT_GT(good_after_bad, 20);
	VARLO_SKIP_WITHOUT(varlo_test::INSTRUMENT_ALLOCATOR_HOOKS, "the bound on the largest block");
}
