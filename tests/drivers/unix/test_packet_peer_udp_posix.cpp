/*************************************************************************/
/*  test_packet_peer_udp_posix.cpp                                       */
/*************************************************************************/
#include "drivers/unix/packet_peer_udp_posix.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> UdpErrors;

int udp_free_port() {
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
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

// A peer listening on a free loopback port.
Ref<PacketPeerUDP> udp_listener(int &r_port, int p_buffer = 65536) {
	Ref<PacketPeerUDP> peer = PacketPeerUDP::create_ref();
	r_port = udp_free_port();
	if (peer.is_null() || peer->listen(r_port, p_buffer) != OK)
		return Ref<PacketPeerUDP>();
	return peer;
}

Error udp_send(Ref<PacketPeerUDP> p_from, int p_to_port, const std::vector<uint8_t> &p_bytes) {
	p_from->set_send_address(IP_Address(127, 0, 0, 1), p_to_port);
	return p_from->put_packet(p_bytes.data(), (int)p_bytes.size());
}

// Waits until p_count packets are queued (or a second has gone).
int udp_wait_for(const Ref<PacketPeerUDP> &p_peer, int p_count) {
	int n = 0;
	for (int i = 0; i < 200 && (n = p_peer->get_available_packet_count()) < p_count; i++)
		usleep(5000);
	return n;
}

} // namespace

TEST(PacketPeerUDPPosix, DatagramsInArrivalOrderWithTheirSenders) {
	int port = 0, port_a = 0, port_b = 0;
	Ref<PacketPeerUDP> rx = udp_listener(port);
	Ref<PacketPeerUDP> a = udp_listener(port_a);
	Ref<PacketPeerUDP> b = udp_listener(port_b);
	ASSERT_TRUE(rx.is_valid() && a.is_valid() && b.is_valid());

	Variant sent = Variant(String("from a"));
	a->set_send_address(IP_Address(127, 0, 0, 1), port);
	ASSERT_EQ(a->put_var(sent), OK);
	ASSERT_EQ(udp_wait_for(rx, 1), 1);
	ASSERT_EQ(udp_send(b, port, { 1, 2, 3 }), OK);
	ASSERT_EQ(udp_wait_for(rx, 2), 2);

	Variant v;
	ASSERT_EQ(rx->get_var(v), OK);
	EXPECT_EQ(v, sent);
	EXPECT_EQ(rx->get_packet_port(), port_a);
	EXPECT_EQ(String(rx->get_packet_address()), "127.0.0.1");
	EXPECT_EQ(rx->call("get_packet_address"), Variant(0x0100007f));

	const uint8_t *bytes = nullptr;
	int size = 0;
	ASSERT_EQ(rx->get_packet(&bytes, size), OK);
	ASSERT_EQ(size, 3);
	EXPECT_EQ(bytes[2], 3);
	EXPECT_EQ(rx->get_packet_port(), port_b);

	OutputCapture cap;
	EXPECT_EQ(rx->get_packet(&bytes, size), ERR_UNAVAILABLE);
	rx->close();
	EXPECT_EQ(rx->get_packet(&bytes, size), FAILED);
	EXPECT_EQ(rx->get_available_packet_count(), 0);
	EXPECT_EQ(cap.errors(), UdpErrors());
}

// A queue of 1024 bytes: a datagram that does not fit in the room left
// waits in the socket and comes later, whole; one larger than the whole
// queue is dropped with a report, never handed out cut short.
TEST(PacketPeerUDPPosix, DatagramsAreNeverCutToTheQueue) {
	int port = 0, port_tx = 0;
	Ref<PacketPeerUDP> rx = udp_listener(port, 1000);
	Ref<PacketPeerUDP> tx = udp_listener(port_tx);
	ASSERT_TRUE(rx.is_valid() && tx.is_valid());

	ASSERT_EQ(udp_send(tx, port, std::vector<uint8_t>(600, 1)), OK);
	ASSERT_EQ(udp_send(tx, port, std::vector<uint8_t>(600, 2)), OK);
	ASSERT_EQ(udp_send(tx, port, std::vector<uint8_t>(1500, 3)), OK);
	ASSERT_EQ(udp_send(tx, port, std::vector<uint8_t>(10, 4)), OK);
	usleep(50000);

	const uint8_t *bytes = nullptr;
	int size = 0;
	std::vector<std::pair<int, int>> got; // (size, fill)
	OutputCapture cap;
	for (int i = 0; i < 4 && rx->get_packet(&bytes, size) == OK; i++)
		got.push_back({ size, bytes[0] });
	EXPECT_EQ(got, (std::vector<std::pair<int, int>>{ { 600, 1 }, { 600, 2 }, { 10, 4 } }));
	EXPECT_EQ(cap.errors(), UdpErrors{ "A received datagram is larger than the whole receive queue: dropped." });
}

TEST(PacketPeerUDPPosix, SendAddressFromText) {
	Ref<PacketPeerUDP> peer = PacketPeerUDP::create_ref();
	int port = 0;
	Ref<PacketPeerUDP> rx = udp_listener(port);
	ASSERT_EQ(peer->_set_send_address("127.0.0.1", port), OK);
	const uint8_t one = 1;
	ASSERT_EQ(peer->put_packet(&one, 1), OK);
	EXPECT_TRUE(peer->is_listening()); // sending made it a socket
	EXPECT_EQ(udp_wait_for(rx, 1), 1);
	// Larger than any datagram may be.
	std::vector<uint8_t> huge(70000, 0);
	EXPECT_EQ(peer->put_packet(huge.data(), (int)huge.size()), FAILED);
}

// Senders flooding the peer with datagrams it does not queue, empty ones or
// ones larger than the whole queue: a poll takes no more of them than of
// queued ones (each spends a record's header of the room the poll began
// with) and returns, where it took them for as long as they came.
TEST(PacketPeerUDPPosix, FloodOfUnqueuedDatagramsLeavesThePoll) {
	struct Row {
		const char *name;
		int queue;
		int size;
	} rows[] = { { "empty", 65536, 0 }, { "larger than the queue", 1000, 1500 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		int port = 0;
		Ref<PacketPeerUDP> rx = udp_listener(port, row.queue);
		ASSERT_TRUE(rx.is_valid());
		std::atomic<bool> stop{ false };
		std::vector<std::thread> senders;
		for (int t = 0; t < 2; t++) {
			senders.emplace_back([&]() {
				int fd = socket(AF_INET, SOCK_DGRAM, 0);
				struct sockaddr_in to;
				memset(&to, 0, sizeof(to));
				to.sin_family = AF_INET;
				to.sin_port = htons((uint16_t)port);
				to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
				std::vector<uint8_t> bytes(row.size + 1, 7);
				auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
				while (!stop && std::chrono::steady_clock::now() < end)
					sendto(fd, bytes.data(), row.size, 0, (struct sockaddr *)&to, sizeof(to));
				close(fd);
			});
		}
		usleep(100000);
		OutputCapture cap;
		auto start = std::chrono::steady_clock::now();
		EXPECT_EQ(rx->get_available_packet_count(), 0);
		double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		stop = true;
		for (std::thread &t : senders)
			t.join();
		EXPECT_LT(seconds, 1.0);
	}
}
