/*************************************************************************/
/*  test_stream_peer_tcp_posix.cpp                                       */
/*************************************************************************/
#include "drivers/unix/stream_peer_tcp_posix.h"

#include "core/io/file_access_network.h"
#include "core/io/http_client.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/tcp_server.h"
#include "core/os/os.h"
#include "support/loopback_socket.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Runs TCP clients, servers and the packet stream laid over them against real sockets on the
// loopback address. Several tests open a TcpPair, which listens on a port from tcp_free_port,
// connects a client and takes the server's end, so that bytes put in at one end can be read at the
// other. Two tests use a plain listening descriptor instead, to control or count connections below
// the engine's classes. Connecting and delivery go on in the background, so the tests poll in
// short sleeps with a bound, or pause, before they check. Error reports are compared as exact
// lists, so an extra message fails a test as much as a lacking one.
typedef std::vector<std::string> TcpErrors;

// A tcp_loopback port nobody listens on right now.
int tcp_free_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// The port field is still zero from the memset, which asks the system to pick a free port;
	// getsockname then reads back which one it chose.
	bind(fd, (struct sockaddr *)&addr, sizeof(addr));
	socklen_t len = sizeof(addr);
	getsockname(fd, (struct sockaddr *)&addr, &len);
	// Closing gives the port up again, so the number is only free until some other socket takes
	// it; callers use it straight away.
	close(fd);
	return ntohs(addr.sin_port);
}

const IP_Address tcp_loopback(127, 0, 0, 1);

// A connected pair over tcp_loopback: a client and the server's side of it.
struct TcpPair {
	// The listener is held as long as the pair, next to the two ends of the connection it made.
	Ref<TCP_Server> server;
	Ref<StreamPeerTCP> client;
	Ref<StreamPeerTCP> accepted;
	int port = 0;

	// Listens before connecting, as an attempt on a port without a listener would be refused.
	// Returns false on any failed step or when a wait runs out, so tests wrap it in ASSERT_TRUE
	// and never go on with half a pair.
	bool open() {
		port = tcp_free_port();
		server = TCP_Server::create_ref();
		client = StreamPeerTCP::create_ref();
		if (server.is_null() || client.is_null() || server->listen(port) != OK)
			return false;
		if (client->connect(tcp_loopback, port) != OK)
			return false;
		// A null reference means no connection has come yet. 200 rounds of 5 ms bound the wait to
		// about one second.
		for (int i = 0; i < 200 && accepted.is_null(); i++) {
			accepted = server->take_connection();
			if (accepted.is_null())
				usleep(5000);
		}
		// The server having its end does not mean that the client object has noticed, so the
		// client's own status is polled as well.
		for (int i = 0; i < 200 && client->get_status() == StreamPeerTCP::STATUS_CONNECTING; i++)
			usleep(5000);
		return accepted.is_valid() && client->get_status() == StreamPeerTCP::STATUS_CONNECTED;
	}
};

} // namespace

TEST(StreamPeerTCPPosix, LoopbackBytesBothWays) {
	TcpPair pair;
	ASSERT_TRUE(pair.open());
	EXPECT_EQ(pair.accepted->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	EXPECT_EQ(String(pair.accepted->get_connected_host()), "127.0.0.1");
	EXPECT_EQ(pair.client->get_connected_port(), pair.port);

	const uint8_t out[5] = { 'h', 'e', 'l', 'l', 'o' };
	ASSERT_EQ(pair.client->put_data(out, 5), OK);
	uint8_t in[5] = {};
	ASSERT_EQ(pair.accepted->get_data(in, 5), OK);
	EXPECT_EQ(memcmp(in, out, 5), 0);

	// Nothing waiting: a non-waiting read answers at once with no bytes.
	int got = -1;
	// got starts at -1, so the 0 checked next must have been written by this call.
	EXPECT_EQ(pair.client->get_partial_data(in, 5, got), OK);
	EXPECT_EQ(got, 0);
	ASSERT_EQ(pair.accepted->put_data(out + 1, 4), OK);
	ASSERT_EQ(pair.client->get_data(in, 4), OK);
	EXPECT_EQ(memcmp(in, out + 1, 4), 0);
}

// Ten bytes, then the far end closes: a non-waiting read hands out the ten
// bytes, and only the read after it reports the close.
TEST(StreamPeerTCPPosix, PartialReadDeliversBytesBeforeClose) {
	TcpPair pair;
	ASSERT_TRUE(pair.open());
	const uint8_t ten[10] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	ASSERT_EQ(pair.accepted->put_data(ten, 10), OK);
	pair.accepted->disconnect();
	usleep(50000); // both the bytes and the close are in the client's socket

	uint8_t in[20] = {};
	int got = 0;
	// Twenty bytes are asked for and ten are there: a short count with OK, not an error and not
	// yet the close.
	ASSERT_EQ(pair.client->get_partial_data(in, 20, got), OK);
	ASSERT_EQ(got, 10);
	EXPECT_EQ(memcmp(in, ten, 10), 0);
	// With the bytes gone, this read meets the close: it reports end of file once and drops the
	// connection. The read after it finds no connection at all and gets FAILED instead.
	EXPECT_EQ(pair.client->get_partial_data(in, 20, got), ERR_FILE_EOF);
	EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(pair.client->get_partial_data(in, 20, got), FAILED);
}

TEST(StreamPeerTCPPosix, WaitingReadPastCloseIsEndOfFile) {
	TcpPair pair;
	ASSERT_TRUE(pair.open());
	const uint8_t ten[10] = {};
	ASSERT_EQ(pair.accepted->put_data(ten, 10), OK);
	pair.accepted->disconnect();
	uint8_t in[20];
	// A waiting read wants all 20 bytes. Ten come and then the close, so it cannot be met and ends
	// as end of file; no pause is needed first, because the call itself waits.
	EXPECT_EQ(pair.client->get_data(in, 20), ERR_FILE_EOF);
	EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(String(pair.client->get_connected_host()), "0.0.0.0");
	// Writing to a dead peer fails quietly (no signal, no message).
	OutputCapture cap;
	EXPECT_EQ(pair.client->put_data(ten, 10), FAILED);
	EXPECT_EQ(cap.errors(), TcpErrors());
}

// A peer that resets the connection: the failed send is reported once
// through the error report, and nothing else reaches standard error.
TEST(StreamPeerTCPPosix, ResetPeerFailsThroughTheErrorReportOnly) {
	int port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &port);
	ASSERT_GE(listen_fd, 0);
	Ref<StreamPeerTCP> client = StreamPeerTCP::create_ref();
	ASSERT_EQ(client->connect(tcp_loopback, port), OK);
	int fd = accept(listen_fd, nullptr, nullptr);
	ASSERT_GE(fd, 0);
	for (int i = 0; i < 200 && client->get_status() == StreamPeerTCP::STATUS_CONNECTING; i++)
		usleep(5000);
	ASSERT_EQ(client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	// Linger switched on with a time of zero makes close send a reset instead of the usual orderly
	// end, which is the case under test.
	struct linger reset = { 1, 0 };
	setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
	::close(fd);
	::close(listen_fd);
	usleep(50000); // the reset has reached the client's socket

	// Text buffered before this point must go to the real standard error, not into the temporary
	// file.
	fflush(stderr);
	FILE *err_file = tmpfile();
	ASSERT_NE(err_file, nullptr);
	int saved_err = dup(2);
	// Redirecting descriptor 2 itself, not just the stdio stream, also catches text written
	// straight to the descriptor.
	dup2(fileno(err_file), 2);
	OutputCapture cap;
	const uint8_t byte = 1;
	Error err = client->put_data(&byte, 1);
	// Flushed before descriptor 2 is restored, or text still in the buffer would miss the file and
	// the check on raw.
	fflush(stderr);
	dup2(saved_err, 2);
	::close(saved_err);
	std::string raw(4096, '\0');
	// The duplicated descriptor shares its file position with err_file, so anything written has
	// moved it to the end; reading has to start from the top.
	rewind(err_file);
	raw.resize(fread(&raw[0], 1, raw.size(), err_file));
	fclose(err_file);

	EXPECT_EQ(err, FAILED);
	EXPECT_EQ(client->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(cap.errors(), TcpErrors{ "Server disconnected!" });
	EXPECT_EQ(raw, "");
}

TEST(StreamPeerTCPPosix, RefusedAttemptEndsInError) {
	Ref<StreamPeerTCP> peer = StreamPeerTCP::create_ref();
	ASSERT_TRUE(peer.is_valid());
	OutputCapture cap;
	Error err = peer->connect(tcp_loopback, tcp_free_port());
	// A refusal may come back from connect itself or only show up later in the status, depending
	// on when the system answers. Both ways are accepted, each with its own checks.
	if (err == OK) {
		StreamPeerTCP::Status s = StreamPeerTCP::STATUS_CONNECTING;
		for (int i = 0; i < 200 && s == StreamPeerTCP::STATUS_CONNECTING; i++) {
			s = peer->get_status();
			usleep(5000);
		}
		EXPECT_EQ(s, StreamPeerTCP::STATUS_ERROR);
	} else {
		EXPECT_EQ(err, FAILED);
		EXPECT_EQ(cap.errors(), TcpErrors{ "Connection to remote host failed!" });
	}
}

TEST(StreamPeerTCPPosix, MisuseIsRefused) {
	Ref<StreamPeerTCP> peer = StreamPeerTCP::create_ref();
	OutputCapture cap;
	EXPECT_EQ(peer->connect(IP_Address(), 80), ERR_INVALID_PARAMETER);
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	uint8_t b = 0;
	EXPECT_EQ(peer->put_data(&b, 1), FAILED);
	peer->set_nodelay(true);
	// Two reports for three misused calls: connect and set_nodelay each give one, while put_data
	// on an unconnected peer fails without a message.
	EXPECT_EQ(cap.errors(), (TcpErrors{ "Condition ' p_host.host == 0 ' is true. returned: ERR_INVALID_PARAMETER", "Condition ' !is_connected() ' is true." }));
}

TEST(TCPServerPosix, PortInUseAndAcceptedHosts) {
	int port = tcp_free_port();
	Ref<TCP_Server> first = TCP_Server::create_ref();
	ASSERT_EQ(first->listen(port), OK);
	Ref<TCP_Server> second = TCP_Server::create_ref();
	// The failed listen must leave the object usable, as the same server listens on this port
	// again once the first one has stopped.
	EXPECT_EQ(second->listen(port), ERR_ALREADY_IN_USE);
	first->stop();

	List<String> only;
	only.push_back("10.0.0.5");
	ASSERT_EQ(second->listen(port, &only), OK);
	Ref<StreamPeerTCP> client = StreamPeerTCP::create_ref();
	// The system completes the connection before the server looks at the sender, so the client
	// sees OK even though its address is not on the list.
	ASSERT_EQ(client->connect(tcp_loopback, port), OK);
	// Waits until a connection is pending; otherwise the null below could just mean that nothing
	// had arrived yet.
	for (int i = 0; i < 200 && !second->is_connection_available(); i++)
		usleep(5000);
	EXPECT_TRUE(second->take_connection().is_null());
	EXPECT_FALSE(second->is_connection_available());
}

// Values framed over a real connection, and the frame size limit.
TEST(PacketPeerStream, VariantsOverTcp) {
	TcpPair pair;
	ASSERT_TRUE(pair.open());
	Ref<PacketPeerStream> a = memnew(PacketPeerStream);
	Ref<PacketPeerStream> b = memnew(PacketPeerStream);
	a->set_stream_peer(pair.client);
	b->set_stream_peer(pair.accepted);

	// Two values are written back to back. TCP keeps no message boundaries, so only the framing
	// lets the other side count two packets and read them apart.
	ASSERT_EQ(a->put_var(Variant(42)), OK);
	ASSERT_EQ(a->put_var(Variant(String("two"))), OK);
	int count = 0;
	for (int i = 0; i < 200 && count < 2; i++) {
		count = b->get_available_packet_count();
		usleep(count < 2 ? 5000 : 0);
	}
	ASSERT_EQ(count, 2);
	Variant v;
	ASSERT_EQ(b->get_var(v), OK);
	EXPECT_EQ(v, Variant(42));
	ASSERT_EQ(b->get_var(v), OK);
	EXPECT_EQ(v, Variant(String("two")));

	std::vector<uint8_t> big(65533, 7);
	// A packet needs four bytes beyond its payload in the buffer: 65532 + 4 = 65536 still fits,
	// while 65533 + 4 = 65537 is refused.
	EXPECT_EQ(a->put_packet(big.data(), 65532), OK);
	OutputCapture cap;
	EXPECT_EQ(a->put_packet(big.data(), 65533), ERR_INVALID_PARAMETER);
	EXPECT_EQ(cap.errors(), TcpErrors{ "Condition ' p_buffer_size+4 > temp_buffer.size() ' is true. returned: ERR_INVALID_PARAMETER" });
}

// A waiting read with a limit: it ends with ERR_TIMEOUT once nothing more
// comes within the limit, and leaves the connection usable.
TEST(StreamPeerTCPPosix, IdleLimitEndsAWaitForBytesThatNeverCome) {
	// The rows cover an exact read, a read that leaves bytes behind, one that gets only part of
	// what it asked for, and one that gets nothing.
	struct Row {
		int sent;
		int asked;
		Error expected;
	} rows[] = {
		{ 6, 6, OK },
		{ 6, 4, OK },
		{ 3, 6, ERR_TIMEOUT },
		{ 0, 6, ERR_TIMEOUT },
	};
	const int limit = 100;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.sent);
		TcpPair pair;
		ASSERT_TRUE(pair.open());
		const uint8_t out[6] = { 1, 2, 3, 4, 5, 6 };
		if (row.sent) {
			ASSERT_EQ(pair.accepted->put_data(out, row.sent), OK);
		}
		usleep(20000); // the bytes are in the client's socket
		uint8_t in[6] = {};
		uint64_t start = OS::get_singleton()->get_ticks_msec();
		EXPECT_EQ(pair.client->get_data_idle_limit(in, row.asked, limit), row.expected);
		uint64_t waited = OS::get_singleton()->get_ticks_msec() - start;
		if (row.expected == OK) {
			EXPECT_EQ(memcmp(in, out, row.asked), 0);
			// When enough bytes are already there, the call must return at once and not sit out
			// the limit.
			EXPECT_LT(waited, uint64_t(limit));
		} else {
			EXPECT_GE(waited, uint64_t(limit));
			// The extra second allows for a slow machine, yet still catches a wait that does not
			// end by itself.
			EXPECT_LT(waited, uint64_t(limit) + 1000);
		}
		EXPECT_EQ(pair.client->get_status(), StreamPeerTCP::STATUS_CONNECTED);
		ASSERT_EQ(pair.accepted->put_data(out, 2), OK);
		uint8_t next[2] = {};
		EXPECT_EQ(pair.client->get_data_idle_limit(next, 2, limit), OK);
		// Sending 6 and asking for 4 leaves 5 and 6 in the stream, so the next read starts with
		// out[4], which is 5, ahead of the two new bytes. In the other rows it starts with the new
		// out[0]. For 3 sent and 6 asked this means that the timed-out read used up its three
		// bytes and they do not come again.
		EXPECT_EQ(next[0], row.expected == OK && row.asked < row.sent ? out[row.asked] : out[0]);
	}
}

// Every port a caller gives is a 16-bit one: a value past it is refused
// with a report, never cut to its low 16 bits (70000 reaching 4464), and a
// listening port may be 0, for the system to pick one.
TEST(StreamPeerTCPPosix, PortsOutsideSixteenBitsAreRefused) {
	// A listener the cut ports would have reached.
	int port = 0;
	int listen_fd = varlo_test::loopback_listen(4, &port);
	ASSERT_GE(listen_fd, 0);
	// Its low 16 bits equal port: with port 40000 this is 105536, which cut to 16 bits is 40000
	// again. A cut port would therefore reach the listener and show in the count at the end.
	const int past = port + 65536;
	// Connecting and send addresses need a port from 1 to 65535. Listening also takes 0, so its
	// condition and its message differ.
	const std::string connect_msg = "Condition ' p_port < 1 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER";
	const std::string listen_msg = "Condition ' p_port < 0 || p_port > 65535 ' is true. returned: ERR_INVALID_PARAMETER";
	// The peers that connect stay until the listener has counted them.
	std::vector<Ref<Reference>> connected;
	// Goes through call by method name with Variant arguments, so the check is met on the way a
	// dynamic caller takes; the error comes back as a number.
	const std::function<Error(int)> tcp_connect = [&](int p_port) {
		Ref<StreamPeerTCP> peer = StreamPeerTCP::create_ref();
		connected.push_back(peer);
		return Error(int(peer->call("connect", Variant("127.0.0.1"), Variant(p_port))));
	};
	const std::function<Error(int)> http_connect = [&](int p_port) {
		Ref<HTTPClient> client = memnew(HTTPClient);
		connected.push_back(client);
		return client->connect("127.0.0.1", p_port);
	};
	// The client is a local that ends with the call, which is enough here as its rows hold only
	// refused ports.
	const std::function<Error(int)> rfs_connect = [](int p_port) {
		FileAccessNetworkClient client;
		return client.connect("127.0.0.1", p_port);
	};
	// Only sets the address and sends nothing, so the accepted row needs no UDP listener on that
	// port.
	const std::function<Error(int)> udp_send_to = [](int p_port) {
		Ref<PacketPeerUDP> peer = PacketPeerUDP::create_ref();
		return Error(int(peer->call("set_send_address", Variant("127.0.0.1"), Variant(p_port))));
	};
	const std::function<Error(int)> tcp_listen = [](int p_port) {
		Ref<TCP_Server> server = TCP_Server::create_ref();
		return Error(int(server->call("listen", Variant(p_port))));
	};
	const std::function<Error(int)> udp_listen = [](int p_port) {
		Ref<PacketPeerUDP> peer = PacketPeerUDP::create_ref();
		return Error(int(peer->call("listen", Variant(p_port))));
	};
	struct Row {
		const char *what;
		const std::function<Error(int)> *call;
		int port;
		Error expected;
		// Null when the call must succeed without any message.
		const std::string *report;
	} rows[] = {
		{ "TCP connect", &tcp_connect, port, OK, nullptr },
		{ "TCP connect", &tcp_connect, past, ERR_INVALID_PARAMETER, &connect_msg },
		{ "TCP connect", &tcp_connect, -1, ERR_INVALID_PARAMETER, &connect_msg },
		{ "TCP connect", &tcp_connect, 0, ERR_INVALID_PARAMETER, &connect_msg },
		{ "HTTP connect", &http_connect, port, OK, nullptr },
		{ "HTTP connect", &http_connect, past, ERR_INVALID_PARAMETER, &connect_msg },
		{ "HTTP connect", &http_connect, 0, ERR_INVALID_PARAMETER, &connect_msg },
		{ "remote file system connect", &rfs_connect, past, ERR_INVALID_PARAMETER, &connect_msg },
		{ "remote file system connect", &rfs_connect, 0, ERR_INVALID_PARAMETER, &connect_msg },
		{ "UDP send address", &udp_send_to, port, OK, nullptr },
		{ "UDP send address", &udp_send_to, past, ERR_INVALID_PARAMETER, &connect_msg },
		{ "UDP send address", &udp_send_to, -1, ERR_INVALID_PARAMETER, &connect_msg },
		{ "TCP listen", &tcp_listen, 0, OK, nullptr },
		{ "TCP listen", &tcp_listen, past, ERR_INVALID_PARAMETER, &listen_msg },
		{ "TCP listen", &tcp_listen, -1, ERR_INVALID_PARAMETER, &listen_msg },
		{ "UDP listen", &udp_listen, 0, OK, nullptr },
		{ "UDP listen", &udp_listen, 65536, ERR_INVALID_PARAMETER, &listen_msg },
		{ "UDP listen", &udp_listen, -1, ERR_INVALID_PARAMETER, &listen_msg },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.what) + " " + std::to_string(row.port));
		OutputCapture cap;
		EXPECT_EQ((*row.call)(row.port), row.expected);
		std::vector<std::string> errors = cap.errors();
		if (row.report) {
			EXPECT_EQ(errors, TcpErrors{ *row.report });
		} else {
			EXPECT_EQ(errors, TcpErrors());
		}
	}
	// Only the TCP and HTTP rows with the right port reached the listener
	// (waited for generously), and nothing more comes.
	int pending = 0;
	for (int i = 0; i < 100; i++) {
		struct pollfd pfd = { listen_fd, POLLIN, 0 };
		// Waits up to 100 ms a round until two connections have come, then only 20 ms for a
		// surplus one. Silence after the second ends the loop; silence before it costs one of the
		// 100 rounds.
		if (::poll(&pfd, 1, pending < 2 ? 100 : 20) <= 0) {
			if (pending >= 2)
				break;
			continue;
		}
		int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0)
			break;
		pending++;
		::close(fd);
	}
	// One TCP row and one HTTP row use the listener's own port. A third connection would mean that
	// a refused port was cut and used after all.
	EXPECT_EQ(pending, 2);
	::close(listen_fd);
}
