/*************************************************************************/
/*  test_stream_peer_openssl.cpp                                         */
/*************************************************************************/
#include "drivers/openssl/stream_peer_openssl.h"

#include "core/io/stream_peer_tcp.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

int tls_free_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	bind(fd, (struct sockaddr *)&addr, sizeof(addr));
	socklen_t len = sizeof(addr);
	getsockname(fd, (struct sockaddr *)&addr, &len);
	close(fd);
	return ntohs(addr.sin_port);
}

// Registers the OpenSSL client unless a TLS stream can already be made.
void tls_register_once() {
	StreamPeerSSL *probe = StreamPeerSSL::create();
	if (probe)
		memdelete(probe);
	else
		register_openssl();
}

// A TCP connection to the loopback port p_port, for a TLS stream to wrap.
Ref<StreamPeerTCP> tls_loopback(int p_port) {
	Ref<StreamPeerTCP> connection = StreamPeerTCP::create_ref();
	connection->connect(IP_Address(127, 0, 0, 1), p_port);
	return connection;
}

// A test CA, server certificates it signs for "localhost" and for the
// address 127.0.0.1, and an `openssl s_server` presenting each on a
// loopback port of its own.
class TlsServer : public ::testing::Test {
protected:
	static varlo_test::TempDir *dir;
	static pid_t server_pid;
	static pid_t ip_server_pid;
	static int port;
	static int ip_port;

	static void SetUpTestSuite() {
		dir = new varlo_test::TempDir("varlo_tls");
		std::string d = dir->path();
		std::string cmd = "cd " + d + " && " +
				"openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -subj /CN=VarloTestCA && " +
				"openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=localhost && " +
				"printf 'subjectAltName=DNS:localhost\\n' > san.ext && " +
				"openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext && " +
				"openssl req -newkey rsa:2048 -nodes -keyout ip.key -out ip.csr -subj /CN=VarloAddressServer && " +
				"printf 'subjectAltName=IP:127.0.0.1\\n' > ip.ext && " +
				"openssl x509 -req -in ip.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out ip.pem -days 2 -extfile ip.ext && " +
				"openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 -subj /CN=OtherCA";
		int status = -1;
		varlo_test::run_command(cmd + " 2>&1", &status);
		ASSERT_EQ(status, 0);
		port = tls_free_port();
		server_pid = _serve(port, d + "/server");
		ip_port = tls_free_port();
		ip_server_pid = _serve(ip_port, d + "/ip");
		for (int i = 0; i < 300 && !(_reachable(port) && _reachable(ip_port)); i++)
			usleep(10000);
	}

	static void TearDownTestSuite() {
		for (pid_t pid : { server_pid, ip_server_pid }) {
			if (pid > 0) {
				kill(pid, SIGTERM);
				waitpid(pid, nullptr, 0);
			}
		}
		delete dir;
		unsetenv("SSL_CERT_FILE");
	}

	// `openssl s_server` on p_port with p_stem.pem and p_stem.key.
	static pid_t _serve(int p_port, const std::string &p_stem) {
		pid_t pid = fork();
		if (pid == 0) {
			int null_fd = open("/dev/null", O_RDWR);
			dup2(null_fd, 0);
			dup2(null_fd, 1);
			dup2(null_fd, 2);
			std::string accept = std::to_string(p_port);
			execlp("openssl", "openssl", "s_server", "-accept", accept.c_str(), "-cert", (p_stem + ".pem").c_str(), "-key", (p_stem + ".key").c_str(), "-www", "-quiet", (char *)nullptr);
			_exit(127);
		}
		return pid;
	}

	static bool _reachable(int port) {
		int fd = socket(AF_INET, SOCK_STREAM, 0);
		struct sockaddr_in addr;
		memset(&addr, 0, sizeof(addr));
		addr.sin_family = AF_INET;
		addr.sin_port = htons(port);
		addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		bool ok = ::connect(fd, (struct sockaddr *)&addr, sizeof(addr)) == 0;
		close(fd);
		return ok;
	}

	void SetUp() override {
		tls_register_once();
	}

	static Ref<StreamPeer> tcp(int p_port = port) {
		return tls_loopback(p_port);
	}
};

varlo_test::TempDir *TlsServer::dir = nullptr;
pid_t TlsServer::server_pid = -1;
pid_t TlsServer::ip_server_pid = -1;
int TlsServer::port = 0;
int TlsServer::ip_port = 0;

// A stream that is no TCP connection: it names no host it dialled.
class TlsBareStream : public StreamPeer {
	OBJ_TYPE(TlsBareStream, StreamPeer);

public:
	Error put_data(const uint8_t *, int) override { return FAILED; }
	Error put_partial_data(const uint8_t *, int, int &r_sent) override {
		r_sent = 0;
		return FAILED;
	}
	Error get_data(uint8_t *, int) override { return FAILED; }
	Error get_partial_data(uint8_t *, int, int &r_received) override {
		r_received = 0;
		return FAILED;
	}
};

} // namespace

// Certificates are trusted from the system store, which SSL_CERT_FILE
// points at the test CA (or at another CA, which does not sign the server).
TEST_F(TlsServer, VerifiesCertificateAndHostName) {
	// The address server's certificate names 127.0.0.1 as an IP
	// alternative name only (its common name is no address), which an
	// address is checked against.
	struct Row {
		bool ip_server;
		const char *trusted;
		bool validate;
		const char *host;
		bool connects;
		StreamPeerSSL::Status status;
	} rows[] = {
		{ false, "ca.pem", true, "localhost", true, StreamPeerSSL::STATUS_CONNECTED },
		{ false, "ca.pem", true, "wrong.example", false, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ false, "ca.pem", true, "127.0.0.1", false, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ false, "other.pem", true, "localhost", false, StreamPeerSSL::STATUS_DISCONNECTED },
		{ false, "other.pem", false, "", true, StreamPeerSSL::STATUS_CONNECTED },
		{ true, "ca.pem", true, "127.0.0.1", true, StreamPeerSSL::STATUS_CONNECTED },
		{ true, "ca.pem", true, "127.0.0.2", false, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ true, "ca.pem", true, "localhost", false, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.ip_server ? "address server " : "name server ") + r.trusted + " " + r.host);
		setenv("SSL_CERT_FILE", dir->file(r.trusted).c_str(), 1);
		StreamPeerSSL *ssl = StreamPeerSSL::create();
		ASSERT_NE(ssl, nullptr);
		Ref<StreamPeerSSL> peer = ssl;
		OutputCapture cap;
		Error err = peer->connect(tcp(r.ip_server ? ip_port : port), r.validate, r.host);
		EXPECT_EQ(err == OK, r.connects);
		EXPECT_EQ(peer->get_status(), r.status);
		if (r.connects) {
			const char request[] = "GET / HTTP/1.0\r\n\r\n";
			ASSERT_EQ(peer->put_data((const uint8_t *)request, (int)strlen(request)), OK);
			uint8_t head[8] = {};
			ASSERT_EQ(peer->get_data(head, 8), OK);
			EXPECT_EQ(std::string((const char *)head, 8), "HTTP/1.0");
			peer->disconnect();
			EXPECT_EQ(peer->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
		} else {
			uint8_t b;
			cap.take();
			EXPECT_EQ(peer->get_data(&b, 1), ERR_UNCONFIGURED);
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !connected ' is true. returned: ERR_UNCONFIGURED" });
		}
	}
}

// Scripts that do not say otherwise get verification of the certificate
// and of the host: the address their connection dialled when they name
// none, so a certificate the CA signed for another server is refused.
TEST_F(TlsServer, ScriptConnectVerifiesByDefault) {
	struct Row {
		const char *trusted;
		bool ip_server;
		bool connects;
		StreamPeerSSL::Status status;
	} rows[] = {
		{ "other.pem", true, false, StreamPeerSSL::STATUS_DISCONNECTED },
		{ "ca.pem", false, false, StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH },
		{ "ca.pem", true, true, StreamPeerSSL::STATUS_CONNECTED },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.trusted) + (r.ip_server ? " address server" : " name server"));
		setenv("SSL_CERT_FILE", dir->file(r.trusted).c_str(), 1);
		Ref<StreamPeerSSL> peer = StreamPeerSSL::create();
		OutputCapture cap;
		EXPECT_EQ(peer->call("connect", Variant(tcp(r.ip_server ? ip_port : port))) == Variant(OK), r.connects);
		EXPECT_EQ(peer->call("get_status"), Variant(r.status));
	}
	Ref<StreamPeerSSL> peer = StreamPeerSSL::create();
	OutputCapture cap;
	EXPECT_EQ(peer->call("accept", Variant(tcp())), Variant(ERR_UNAVAILABLE));
	// A stream that dialled no host gives nothing to check: refused unless
	// the script names a host or turns verification off.
	Ref<StreamPeer> bare = memnew(TlsBareStream);
	EXPECT_EQ(peer->call("connect", Variant(bare)), Variant(ERR_INVALID_PARAMETER));
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' tcp.is_null() || tcp->get_connected_host().host == 0 ' is true. returned: ERR_INVALID_PARAMETER" });
}

// After the handshake the server sends nothing until it has a request
// (s_server -www): a partial read answers at once with no bytes, where it
// waited for as long as the server stayed (here a watchdog ends the server
// after 20 s). HTTPClient polls for its response through partial reads from
// the game's frame. Once the request is sent, partial reads gather the page.
TEST_F(TlsServer, PartialReadWaitsForNothing) {
	const int own_port = tls_free_port();
	const pid_t own = _serve(own_port, dir->path() + "/server");
	ASSERT_GT(own, 0);
	for (int i = 0; i < 300 && !_reachable(own_port); i++)
		usleep(10000);
	varlo_test::Watchdog watchdog(20, [&]() { kill(own, SIGKILL); });
	Ref<StreamPeerSSL> peer = StreamPeerSSL::create();
	OutputCapture cap;
	Error connected = peer->connect(tcp(own_port), false);
	uint8_t buf[256];
	int got = -1;
	auto start = std::chrono::steady_clock::now();
	Error idle = connected == OK ? peer->get_partial_data(buf, sizeof(buf), got) : connected;
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	int idle_got = got;
	const char *request = "GET / HTTP/1.0\r\n\r\n";
	Error sent = connected == OK ? peer->put_data((const uint8_t *)request, strlen(request)) : connected;
	std::string page;
	Error err = sent;
	for (int i = 0; i < 5000 && err == OK && page.find("</HTML>") == std::string::npos; i++) {
		err = peer->get_partial_data(buf, sizeof(buf), got);
		page.append((const char *)buf, err == OK ? got : 0);
		if (err == OK && got == 0)
			usleep(1000);
	}
	watchdog.finish();
	waitpid(own, nullptr, 0);
	ASSERT_EQ(connected, OK);
	EXPECT_EQ(idle, OK);
	EXPECT_EQ(idle_got, 0);
	EXPECT_LT(seconds, 1.0);
	EXPECT_EQ(sent, OK);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(page.rfind("HTTP/1.0 200 ok\r\n", 0), 0u) << page;
	EXPECT_NE(page.find("</HTML>"), std::string::npos) << page;
}

// A server that takes the connection and says nothing: the handshake gives
// up once no byte has come for five seconds, where it waited for as long as
// the server stayed (here a watchdog ends the server after 20 s). HTTPClient
// runs the handshake inside a poll that must not wait on the server.
TEST(TlsSilentServer, HandshakeGivesUpOnASilentServer) {
	int silent_port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &silent_port);
	ASSERT_GE(listen_fd, 0);
	varlo_test::Watchdog watchdog(20, [&]() {
		shutdown(listen_fd, SHUT_RDWR);
		close(listen_fd);
	});
	tls_register_once();
	Ref<StreamPeerSSL> peer = StreamPeerSSL::create();
	ASSERT_TRUE(peer.is_valid());
	Ref<StreamPeerTCP> connection = tls_loopback(silent_port);
	OutputCapture cap;
	auto start = std::chrono::steady_clock::now();
	Error err = peer->connect(connection, false);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	watchdog.finish();
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_LT(seconds, 10.0);
	EXPECT_GT(seconds, 4.9); // five seconds without a byte, not at the first wait
}

// A server that trickles its first record, a byte every half second, never
// leaves five seconds without one: the handshake still ends by its own time
// limit, where it waited a byte at a time for the whole record (16 KiB, more
// than two hours; here a watchdog ends the server after 20 s). HTTPClient
// runs the handshake inside a poll that must not wait on the server.
TEST(TlsSilentServer, HandshakeEndsByItsTimeLimitOnATricklingServer) {
	varlo_test::LoopbackServer server;
	std::atomic<bool> done{ false };
	ASSERT_TRUE(server.start([&](int p_fd) {
		// A handshake record's head claiming 16 KiB, then its bytes one by one.
		const char head[] = { 0x16, 0x03, 0x03, 0x40, 0x00 };
		send(p_fd, head, sizeof(head), MSG_NOSIGNAL);
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!done && std::chrono::steady_clock::now() < end) {
			if (send(p_fd, "x", 1, MSG_NOSIGNAL) != 1)
				break;
			for (int i = 0; i < 50 && !done; i++)
				usleep(10000);
		}
		shutdown(p_fd, SHUT_RDWR);
	}));
	tls_register_once();
	Ref<StreamPeerSSL> peer = StreamPeerSSL::create();
	ASSERT_TRUE(peer.is_valid());
	Ref<StreamPeerTCP> connection = tls_loopback(server.port());
	OutputCapture cap;
	auto start = std::chrono::steady_clock::now();
	Error err = peer->connect(connection, false);
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	done = true;
	server.stop();
	EXPECT_EQ(err, ERR_CANT_CONNECT);
	EXPECT_LT(seconds, 12.0);
	EXPECT_GT(seconds, 9.9); // the whole handshake's ten seconds, not an idle limit
}
