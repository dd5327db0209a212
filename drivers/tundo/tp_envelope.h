/*************************************************************************/
/*  tp_envelope.h                                                        */
/*************************************************************************/
// An envelope of up to 25 nodes: node 0 sits at tick 0, ticks strictly
// increase, values stay within [min_value, max_value].
#ifndef VARLO_DRIVERS_TUNDO_TP_ENVELOPE_H
#define VARLO_DRIVERS_TUNDO_TP_ENVELOPE_H

#include <cstdint>

// Stores a curve of tick and value points, with loop and sustain loop marks kept as node indices
// rather than ticks. Set the range first, then add nodes, then place the loops, since each step is
// checked against the one before. The enabled, loop and carry flags are only stored: height
// lookups ignore them, and applying them is up to the caller.
class TPEnvelope {
public:
	enum {
		MAX_ENVELOPE_NODES = 25,
		ENVELOPE_FRAC_BITS = 8,
		NO_POINT = -5000, // no value at that position
		// Highest tick set_position() will store.
		MAX_TICK = 9999,
	};

	struct Point {
		uint16_t tick_offset;
		int16_t value;
	};

private:
	Point node[MAX_ENVELOPE_NODES] = {};
	// Only slots below this count are part of the envelope.
	int8_t node_count;
	bool on;
	bool carry;
	bool loop_on;
	uint8_t loop_begin_node;
	uint8_t loop_end_node;
	bool sustain_loop_on;
	uint8_t sustain_loop_begin_node;
	uint8_t sustain_loop_end_node;
	// Until set_max() and set_min() are called the range is 0 to 0, which clamps every added value
	// to 0.
	int8_t max_value = 0;
	int8_t min_value = 0;

public:
	void reset(); // nodes and flags; the range stays

	// Returns the new node's index, or -1 when full or the tick is taken.
	int add_position(int p_x, int p_y, bool p_move_loops = true);
	void set_position(int p_node, int p_x, int p_y);
	void del_position(int p_node);

	uint8_t get_node_count() const { return node_count; }
	const Point &get_node(int p_idx) const;

	void set_loop_begin(int pos);
	void set_loop_end(int pos);
	void set_sustain_loop_begin(int pos);
	void set_sustain_loop_end(int pos);
	uint8_t get_loop_begin() const { return loop_begin_node; }
	uint8_t get_loop_end() const { return loop_end_node; }
	uint8_t get_sustain_loop_begin() const { return sustain_loop_begin_node; }
	uint8_t get_sustain_loop_end() const { return sustain_loop_end_node; }

	void set_loop_enabled(bool p_enabled) { loop_on = p_enabled; }
	bool is_loop_enabled() const { return loop_on; }
	void set_sustain_loop_enabled(bool p_enabled) { sustain_loop_on = p_enabled; }
	bool is_sustain_loop_enabled() const { return sustain_loop_on; }
	void set_enabled(bool p_enabled) { on = p_enabled; }
	bool is_enabled() const { return on; }
	void set_carry_enabled(bool p_enabled) { carry = p_enabled; }
	bool is_carry_enabled() const { return carry; }
	// Nodes already stored are not clamped again.
	void set_max(int8_t p_max) { max_value = p_max; }
	int8_t get_max() const { return max_value; }
	void set_min(int8_t p_min) { min_value = p_min; }
	int8_t get_min() const { return min_value; }

	// The value at a tick, or NO_POINT.
	int get_height_at_pos(int pos) const;
	float get_interp_height_at_pos(float pos) const;

	// The fields without initializers get their first values from reset().
	TPEnvelope() { reset(); }
};

#endif // VARLO_DRIVERS_TUNDO_TP_ENVELOPE_H
