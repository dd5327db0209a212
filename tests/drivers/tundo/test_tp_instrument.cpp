/*************************************************************************/
/*  test_tp_instrument.cpp                                               */
/*************************************************************************/
// Envelope editing keeps its invariants; instruments refuse values out of
// range and start from their defaults.
#include "drivers/tundo/tp_instrument.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Flattens the nodes in index order into (tick, value) pairs, so that one comparison checks count,
// order and values together.
std::vector<std::pair<int, int>> tp_nodes(const TPEnvelope &p_env) {
	std::vector<std::pair<int, int>> out;
	for (int i = 0; i < p_env.get_node_count(); i++)
		out.push_back({ p_env.get_node(i).tick_offset, p_env.get_node(i).value });
	return out;
}

} // namespace

TEST(TPEnvelope, AddingKeepsTicksOrderedAndMovesLoopsWhenAsked) {
	TPInstrument ins;
	TPEnvelope &env = *ins.get_volume_envelope();
	// The default volume envelope has nodes at ticks 0 and 30, so the loop begins at the node at
	// tick 30.
	env.set_loop_begin(1);
	// Tick 15 falls between 0 and 30, so the new node gets index 1, which is the return value, and
	// 100 is cut to the envelope's maximum of 64. The last argument asks for loop points to move
	// along: the node at tick 30 is now index 2, and so is the loop begin.
	EXPECT_EQ(env.add_position(15, 100, true), 1);
	EXPECT_EQ(tp_nodes(env), (std::vector<std::pair<int, int>>{ { 0, 64 }, { 15, 64 }, { 30, 64 } }));
	EXPECT_EQ(env.get_loop_begin(), 2);
	// Without the move flag the loop begin stays at index 2, which now names the new node at tick
	// 20 and no longer the one at tick 30.
	EXPECT_EQ(env.add_position(20, 3, false), 2);
	EXPECT_EQ(env.get_loop_begin(), 2);
	// A tick that already has a node is refused with -1, whatever the value.
	EXPECT_EQ(env.add_position(20, 5), -1);
	// Fills the envelope from tick 40 upwards. These ticks lie past the last node at 30, so no add
	// fails as a duplicate, which would leave the count short. The next add, at an unused tick,
	// then fails because the envelope is full.
	for (int t = 40; env.get_node_count() < TPEnvelope::MAX_ENVELOPE_NODES; t++)
		env.add_position(t, 0);
	EXPECT_EQ(env.add_position(5000, 0), -1);

	TPEnvelope &pan = *ins.get_pan_envelope();
	pan.set_position(1, 30, -40);
	EXPECT_EQ(pan.get_node(1).value, -32);
}

TEST(TPEnvelope, MovesStayBetweenNeighboursAndDeletesKeepTwoNodes) {
	TPEnvelope env;
	env.set_min(-64);
	env.set_max(64);
	for (int t : { 0, 10, 20 })
		env.add_position(t, t);
	// The moves run in turn on one envelope with nodes at 0, 10 and 20. Node 1 stops one tick
	// short of its neighbour (25 becomes 19) and one tick after the first node (0 becomes 1). The
	// first node stays at 0, and the last, with no neighbour after it, stops at 9999.
	struct Move {
		int node, x, tick;
	} moves[] = { { 1, 25, 19 }, { 1, 0, 1 }, { 0, 7, 0 }, { 2, 20000, 9999 } };
	for (const Move &m : moves) {
		env.set_position(m.node, m.x, 1);
		EXPECT_EQ(env.get_node(m.node).tick_offset, m.tick) << m.node << " to " << m.x;
	}
	env.set_loop_begin(2);
	// Setting the end before the begin pulls the begin back with it, so begin never lies after
	// end.
	env.set_loop_end(1);
	EXPECT_EQ(env.get_loop_begin(), 1);
	EXPECT_EQ(env.get_loop_end(), 1);
	// The first node cannot be deleted, so the count stays at 3. Deleting node 1 then works and
	// takes the loop begin from 1 to 0; with two nodes left, the next delete does nothing.
	env.del_position(0);
	EXPECT_EQ(env.get_node_count(), 3);
	env.del_position(1);
	EXPECT_EQ(env.get_loop_begin(), 0);
	env.del_position(1);
	EXPECT_EQ(env.get_node_count(), 2);
}

TEST(TPEnvelope, HeightsInterpolateBetweenNodes) {
	TPEnvelope env;
	env.set_max(64);
	EXPECT_EQ(env.get_height_at_pos(0), TPEnvelope::NO_POINT);
	env.add_position(0, 0);
	// A single node still gives no point at its own tick, while a later position holds its value.
	EXPECT_EQ(env.get_height_at_pos(0), TPEnvelope::NO_POINT);
	EXPECT_EQ(env.get_height_at_pos(3), 0);
	env.add_position(10, 64);
	// From 0 to 64 over 10 ticks the envelope climbs 6.4 a tick: position 3 is 19.2, which the
	// integer form returns as 19. Past the last node both forms hold its value.
	struct Row {
		int pos, height;
		float fpos, fheight;
	} rows[] = { { 0, 0, 0.0f, 0.0f }, { 5, 32, 2.5f, 16.0f }, { 3, 19, 3.0f, 19.2f }, { 10, 64, 10.0f, 64.0f }, { 50, 64, 50.0f, 64.0f } };
	for (const Row &r : rows) {
		EXPECT_EQ(env.get_height_at_pos(r.pos), r.height) << r.pos;
		EXPECT_FLOAT_EQ(env.get_interp_height_at_pos(r.fpos), r.fheight) << r.fpos;
	}
}

TEST(TPInstrument, DefaultsMapEveryNoteToItselfWithoutSample) {
	TPInstrument ins;
	EXPECT_TRUE(ins.is_empty());
	EXPECT_EQ(ins.get_note_number(77), 77);
	EXPECT_EQ(ins.get_sample_number(77), 255);
	EXPECT_EQ(ins.get_volume_global_amount(), 128);
	EXPECT_EQ(ins.get_pan_pitch_center(), 48);
	EXPECT_EQ(tp_nodes(*ins.get_pitch_filter_envelope()), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 30, 0 } }));
	EXPECT_EQ(ins.get_pitch_filter_envelope()->get_min(), -32);
	ins.set_sample_number(10, 99);
	EXPECT_FALSE(ins.is_empty());
}

TEST(TPInstrument, ValuesOutOfRangeAreReportedAndKept) {
	TPInstrument ins;
	// The capture must exist before the first refused call. Each call below adds one message, and
	// the list is compared in call order.
	OutputCapture out;
	ins.set_sample_number(10, 100);
	ins.set_sample_number(120, 1);
	ins.set_note_number(3, 120);
	EXPECT_EQ(ins.get_note_number(200), 0);
	ins.set_volume_global_amount(129);
	ins.set_volume_fadeout(257);
	ins.set_pan_pitch_separation(-33);
	ins.set_pan_pitch_center(120);
	ins.set_filter_default_cutoff(128);
	// The messages quote the failing condition as written in the source, so rewording a check
	// there changes the text expected here.
	EXPECT_EQ(out.errors(), (std::vector<std::string>{
									"Condition ' p_sample_id>TPSong::MAX_SAMPLES && p_sample_id!=TPNote::EMPTY ' is true.",
									"Condition ' p_note>=TPNote::NOTES ' is true.",
									"Condition ' p_note_id>=TPNote::NOTES && p_note_id!=TPNote::EMPTY ' is true.",
									"Condition ' p_note>=TPNote::NOTES ' is true. returned: 0",
									"Condition ' p_amount>MAX_VOLUME ' is true.",
									"Condition ' p_amount>MAX_FADEOUT ' is true.",
									"Condition ' p_amount<-32 ' is true.",
									"Condition ' p_amount>=TPNote::NOTES ' is true.",
									"Condition ' p_amount>MAX_FILTER_CUTOFF ' is true.",
							}));
	// The refused setters left the defaults in place; note 3 still maps to itself.
	EXPECT_EQ(ins.get_sample_number(10), 255);
	EXPECT_EQ(ins.get_note_number(3), 3);
	EXPECT_EQ(ins.get_volume_global_amount(), 128);
	EXPECT_EQ(ins.get_volume_fadeout(), 0);
	EXPECT_EQ(ins.get_pan_pitch_separation(), 0);
}
