/*************************************************************************/
/*  test_stream_peer.cpp                                                 */
/*************************************************************************/
// The script forms of a stream peer's reads: a count far beyond what the
// peer has is read as the bytes come, never allocated whole.
#include "core/io/stream_peer.h"
#include "core/object_type_db.h"

#include "support/largest_request_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <vector>

namespace {

// A peer holding a few bytes: an exact read of more fails, as a closed
// connection's does.
class HeldBytesPeer : public StreamPeer {
	// Names StreamPeer as the parent, so that a call by name on this class finds the script forms
	// that belong to StreamPeer.
	OBJ_TYPE(HeldBytesPeer, StreamPeer);

public:
	std::vector<uint8_t> held;

	Error put_data(const uint8_t *, int) override { return OK; }
	Error put_partial_data(const uint8_t *, int, int &r_sent) override {
		r_sent = 0;
		return OK;
	}
	// All or nothing: the size is checked before a byte moves, so a refused read leaves both the
	// buffer and the held bytes as they were. Asking for 4 bytes of 3 gives ERR_FILE_EOF and keeps
	// all 3.
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		if (p_bytes > (int)held.size())
			return ERR_FILE_EOF;
		int received = 0;
		return get_partial_data(p_buffer, p_bytes, received);
	}
	// Gives what there is, up to p_bytes, and returns OK even when that is nothing. The bytes
	// given are erased from the front, so the next read goes on where this one stopped. p_bytes
	// must not be negative.
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = std::min<int>(p_bytes, (int)held.size());
		std::copy(held.begin(), held.begin() + r_received, p_buffer);
		held.erase(held.begin(), held.begin() + r_received);
		return OK;
	}
};

Ref<HeldBytesPeer> held_bytes_peer(const std::vector<uint8_t> &p_held) {
	// The type is registered once per process, before the first instance is made; both tests share
	// this flag.
	static bool registered = false;
	if (!registered)
		ObjectTypeDB::register_type<HeldBytesPeer>();
	registered = true;
	Ref<HeldBytesPeer> peer = memnew(HeldBytesPeer);
	peer->held = p_held;
	return peer;
}

// Copies into a std::vector, which gtest can compare and print.
std::vector<uint8_t> stream_peer_bytes(const Variant &p_data) {
	const DVector<uint8_t> data = p_data;
	std::vector<uint8_t> out;
	for (int i = 0; i < data.size(); i++)
		out.push_back(data[i]);
	return out;
}

} // namespace

TEST(StreamPeer, ScriptReadsOfAnyCountAllocateWhatArrivesAndGiveTheBytesOrAnError) {
	std::vector<uint8_t> many(200000);
	// The cast keeps the low 8 bits, so byte 37 is 259 - 256 = 3. The pattern repeats only every
	// 256 bytes, so most lost or swapped pieces of a long read would show.
	for (size_t i = 0; i < many.size(); i++)
		many[i] = (uint8_t)(i * 7);
	struct Case {
		const char *method;
		int count;
		std::vector<uint8_t> held;
		int error;
		std::vector<uint8_t> bytes;
	};
	const Case cases[] = {
		{ "get_data", 2, { 1, 2, 3 }, OK, { 1, 2 } },
		{ "get_data", INT_MAX, { 1, 2, 3 }, ERR_FILE_EOF, {} },
		{ "get_data", (int)many.size(), many, OK, many },
		{ "get_data", 0, { 1 }, OK, {} },
		{ "get_partial_data", 2, { 1, 2, 3 }, OK, { 1, 2 } },
		{ "get_partial_data", INT_MAX, { 1, 2, 3 }, OK, { 1, 2, 3 } },
		{ "get_partial_data", INT_MAX, many, OK, many },
		{ "get_partial_data", 0, { 1 }, OK, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + "(" + std::to_string(c.count) + ") of " + std::to_string(c.held.size()) + " bytes");
		Ref<HeldBytesPeer> peer = held_bytes_peer(c.held);
		Variant arg = c.count;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		Array result;
		size_t largest = 0;
		{
			// The recorder lives only around the call, so neither the peer's own copy of the bytes
			// nor gtest's work counts towards the largest request.
			varlo_test::RecordLargestRequest record;
			result = peer->call(c.method, args, 1, ce);
			largest = record.largest();
		}
		ASSERT_EQ(ce.error, Variant::CallError::CALL_OK);
		ASSERT_EQ(result.size(), 2);
		EXPECT_EQ((int)result[0], c.error);
		EXPECT_EQ(stream_peer_bytes(result[1]), c.bytes);
		// With 3 bytes held the limit is 262147, far below the INT_MAX bytes asked for, so a
		// buffer sized by the count would fail here.
		EXPECT_LT(largest, c.held.size() + 256 * 1024);
	}
}

TEST(StreamPeer, ANegativeCountIsReportedAndReadsNothing) {
	for (const char *method : { "get_data", "get_partial_data" }) {
		SCOPED_TRACE(method);
		Ref<HeldBytesPeer> peer = held_bytes_peer({ 1, 2, 3 });
		Variant arg = -1;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		varlo_test::OutputCapture capture;
		const Array result = peer->call(method, args, 1, ce);
		const std::vector<std::string> errors = capture.errors();
		ASSERT_EQ(errors.size(), 1u);
		EXPECT_NE(errors[0].find("p_bytes < 0"), std::string::npos) << errors[0];
		ASSERT_EQ(result.size(), 2);
		EXPECT_EQ((int)result[0], ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(stream_peer_bytes(result[1]).empty());
		// All three bytes are still held, so the count was refused before the peer's own read took
		// anything.
		EXPECT_EQ(peer->held.size(), 3u);
	}
}
