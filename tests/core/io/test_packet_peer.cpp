/*************************************************************************/
/*  test_packet_peer.cpp                                                 */
/*************************************************************************/
#include "core/io/packet_peer.h"

#include "core/globals.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> FrameErrors;

// A stream whose incoming bytes the test feeds, a few at a time.
class FedStream : public StreamPeer {
	OBJ_TYPE(FedStream, StreamPeer);

public:
	std::vector<uint8_t> incoming;
	std::vector<uint8_t> sent;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		sent.insert(sent.end(), p_data, p_data + p_bytes);
		return OK;
	}
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return put_data(p_data, p_bytes);
	}
	Error get_data(uint8_t *, int) override { return FAILED; }
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = std::min<int>(p_bytes, (int)incoming.size());
		std::copy(incoming.begin(), incoming.begin() + r_received, p_buffer);
		incoming.erase(incoming.begin(), incoming.begin() + r_received);
		return OK;
	}
};

struct FramePeer {
	Ref<FedStream> stream = memnew(FedStream);
	Ref<PacketPeerStream> peer = memnew(PacketPeerStream);
	FramePeer() { peer->set_stream_peer(stream); }
	void feed(const std::vector<uint8_t> &p_bytes) { stream->incoming.insert(stream->incoming.end(), p_bytes.begin(), p_bytes.end()); }
};

} // namespace

TEST(PacketPeerStream, FramesCountOnlyWhenWhole) {
	FramePeer f;
	f.peer->put_var(Variant(7));
	f.peer->put_var(Variant(String("abc")));
	std::vector<uint8_t> wire = f.stream->sent;
	ASSERT_GT(wire.size(), 8u);
	EXPECT_EQ(wire[0], wire.size() > 8 ? (uint8_t)8 : 0); // an int encodes in 8 bytes
	EXPECT_EQ(wire[1], 0);

	// Fed a byte at a time, the count moves only as frames complete.
	FramePeer g;
	std::vector<int> counts;
	for (uint8_t b : wire) {
		g.feed({ b });
		counts.push_back(g.peer->get_available_packet_count());
	}
	EXPECT_EQ(counts[11], 1); // 4 + 8 bytes: the first frame
	EXPECT_EQ(counts[10], 0);
	EXPECT_EQ(counts[wire.size() - 2], 1);
	EXPECT_EQ(counts.back(), 2);
	Variant v;
	ASSERT_EQ(g.peer->get_var(v), OK);
	EXPECT_EQ(v, Variant(7));
	ASSERT_EQ(g.peer->get_var(v), OK);
	EXPECT_EQ(v, Variant(String("abc")));
}

TEST(PacketPeerStream, IncompleteFramesStayBuffered) {
	struct Row {
		const char *name;
		std::vector<uint8_t> bytes;
		const char *error;
	} rows[] = {
		{ "three bytes", { 1, 0, 0 }, "Condition ' remaining<4 ' is true. returned: ERR_UNAVAILABLE" },
		{ "length past the ring", { 0xff, 0xff, 0xff, 0xff, 1 }, "Condition ' remaining<(int)len ' is true. returned: ERR_UNAVAILABLE" },
		{ "short payload", { 3, 0, 0, 0, 9, 9 }, "Condition ' remaining<(int)len ' is true. returned: ERR_UNAVAILABLE" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		FramePeer f;
		f.feed(r.bytes);
		OutputCapture cap;
		const uint8_t *buf = nullptr;
		int size = -1;
		EXPECT_EQ(f.peer->get_packet(&buf, size), ERR_UNAVAILABLE);
		EXPECT_EQ(f.peer->get_available_packet_count(), 0);
		EXPECT_EQ(f.peer->get_packet(&buf, size), ERR_UNAVAILABLE); // nothing was consumed
		EXPECT_EQ(cap.errors(), (FrameErrors{ r.error, r.error }));
	}
}

TEST(PacketPeerStream, PeerAndBufferSettings) {
	FramePeer f;
	EXPECT_EQ(f.peer->put_packet(nullptr, 0), OK);
	EXPECT_TRUE(f.stream->sent.empty());
	EXPECT_EQ(f.peer->get_max_packet_size(), 65536);

	f.feed({ 1, 0, 0 });
	f.peer->get_available_packet_count(); // pulls the 3 bytes in
	f.peer->set_stream_peer(f.stream); // the same peer keeps them
	f.feed({ 0, 42 });
	EXPECT_EQ(f.peer->get_available_packet_count(), 1);
	OutputCapture cap;
	f.peer->set_input_buffer_max_size(1000); // refused: bytes are buffered
	Ref<FedStream> other = memnew(FedStream);
	f.peer->set_stream_peer(other); // another peer drops them
	EXPECT_EQ(f.peer->get_available_packet_count(), 0);

	struct Size {
		int max;
		int scratch;
	} sizes[] = { { 1000, 1024 }, { 60, 64 } };
	for (const Size &s : sizes) {
		f.peer->set_input_buffer_max_size(s.max);
		EXPECT_EQ(f.peer->get_max_packet_size(), s.scratch);
	}
	f.peer->set_stream_peer(Ref<StreamPeer>());
	EXPECT_EQ(cap.errors(), (FrameErrors{ "Condition ' ring_buffer.data_left() ' is true.", "Condition ' p_peer.is_null() ' is true." }));
}

// The project's buffer size, a power of 2: one too small for a frame's
// length, or one of gigabytes (or a shift past an int), is reported and
// 2^16 used.
TEST(PacketPeerStream, BufferPowerOutsideItsRangeIsSixteen) {
	Globals *own = Globals::get_singleton() ? nullptr : memnew(Globals);
	struct Row {
		Variant power;
		int scratch;
		bool refused;
	} rows[] = {
		{ 3, 8, false },
		{ 24, 16777216, false },
		{ 2, 65536, true },
		{ -1, 65536, true },
		{ 25, 65536, true },
		{ 31, 65536, true },
		{ 2147483647, 65536, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(int(row.power));
		Globals::get_singleton()->set("core/packet_stream_peer_max_buffer_po2", row.power);
		OutputCapture cap;
		FramePeer f;
		EXPECT_EQ(f.peer->get_max_packet_size(), row.scratch);
		EXPECT_EQ(cap.errors(), row.refused ? FrameErrors{ "\"core/packet_stream_peer_max_buffer_po2\" lies outside 3..24: 16 is used." } : FrameErrors{});
		// The smallest ring still takes an empty packet.
		f.feed({ 0, 0, 0, 0 });
		EXPECT_EQ(f.peer->get_available_packet_count(), 1);
	}
	Globals::get_singleton()->set("core/packet_stream_peer_max_buffer_po2", 16);
	if (own)
		memdelete(own);
}

// A 60-byte limit gives a 128-byte ring but a 64-byte scratch buffer: a
// whole 100-byte frame fits the ring and must come out whole.
TEST(PacketPeerStream, FrameLongerThanScratchBuffer) {
	FramePeer f;
	f.peer->set_input_buffer_max_size(60);
	std::vector<uint8_t> frame = { 100, 0, 0, 0 };
	for (int i = 0; i < 100; i++)
		frame.push_back((uint8_t)i);
	f.feed(frame);
	// Each poll takes at most a scratch buffer's worth from the stream.
	EXPECT_EQ(f.peer->get_available_packet_count(), 0);
	EXPECT_EQ(f.peer->get_available_packet_count(), 1);
	const uint8_t *buf = nullptr;
	int size = 0;
	ASSERT_EQ(f.peer->get_packet(&buf, size), OK);
	ASSERT_EQ(size, 100);
	EXPECT_EQ(buf[99], 99);
}
