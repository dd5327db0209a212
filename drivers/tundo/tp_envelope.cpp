/*************************************************************************/
/*  tp_envelope.cpp                                                      */
/*************************************************************************/
#include "drivers/tundo/tp_envelope.h"

// Edits the node list and reads heights from it. Additions and moves both end in set_position(),
// the one place where ticks and values are clamped, while adding and deleting also shift the loop
// indices so that they follow their nodes. The two height lookups share one method: find the first
// node at or after the position, then interpolate from the node before it. Emptying the envelope
// only zeroes the count, so slots beyond it may hold old points.
void TPEnvelope::reset() {
	node_count = 0;
	on = false;
	carry = false;
	loop_on = false;
	loop_begin_node = 0;
	loop_end_node = 0;
	sustain_loop_on = false;
	sustain_loop_begin_node = 0;
	sustain_loop_end_node = 0;
}

int TPEnvelope::add_position(int p_x, int p_y, bool p_move_loops) {
	if (node_count == MAX_ENVELOPE_NODES)
		return -1;
	int idx = 0;
	for (int i = 0; i < node_count; i++) {
		// Two nodes on one tick would leave no width to interpolate over, so a duplicate is
		// refused.
		if (node[i].tick_offset == p_x)
			return -1;
		if (node[i].tick_offset < p_x)
			idx = i + 1;
	}
	node_count++;
	if (p_move_loops) {
		uint8_t *loops[4] = { &loop_begin_node, &loop_end_node, &sustain_loop_begin_node, &sustain_loop_end_node };
		for (uint8_t *l : loops) {
			// With nodes at 0, 10 and 20 and a loop end of 2, adding tick 5 makes it 3, still the
			// node at 20.
			if (*l >= idx)
				(*l)++;
		}
	}
	for (int i = node_count - 1; i > idx; i--)
		node[i] = node[i - 1];
	set_position(idx, p_x, p_y);
	return idx;
}

void TPEnvelope::set_position(int p_node, int p_x, int p_y) {
	if (p_node < 0 || p_node >= node_count)
		return;
	// Node 0 is pinned to tick 0. Others stop beside their neighbors: between 10 and 20, a request
	// for 25 gives 19 and one for 5 gives 11.
	if (p_node == 0) {
		p_x = 0;
	} else if (node[p_node - 1].tick_offset >= p_x) {
		p_x = node[p_node - 1].tick_offset + 1;
	} else if (p_node < node_count - 1 && p_x >= node[p_node + 1].tick_offset) {
		p_x = node[p_node + 1].tick_offset - 1;
	}
	if (p_y > max_value)
		p_y = max_value;
	if (p_y < min_value)
		p_y = min_value;
	if (p_x > MAX_TICK)
		p_x = MAX_TICK;
	node[p_node].tick_offset = p_x;
	node[p_node].value = p_y;
}

void TPEnvelope::del_position(int p_node) {
	// Node 0 cannot be deleted, and at least two nodes always remain.
	if (node_count < 3 || p_node <= 0 || p_node >= node_count)
		return;
	uint8_t *loops[4] = { &loop_begin_node, &loop_end_node, &sustain_loop_begin_node, &sustain_loop_end_node };
	for (uint8_t *l : loops) {
		// A loop point on the deleted node moves to the one before it. p_node is at least 1, so
		// the unsigned index cannot wrap.
		if (*l >= p_node)
			(*l)--;
	}
	for (int i = p_node; i < node_count - 1; i++)
		node[i] = node[i + 1];
	node_count--;
}

const TPEnvelope::Point &TPEnvelope::get_node(int p_idx) const {
	// A bad index gives the last node, or slot 0 when empty, so the reference is always into the
	// array.
	if (p_idx < 0 || p_idx >= node_count)
		return node[node_count > 0 ? node_count - 1 : 0];
	return node[p_idx];
}

// Nodes must exist before loop points are set, as a position past the count is ignored. Moving one
// end past the other drags it along: begin 3 with end 1 makes both 3.
void TPEnvelope::set_loop_begin(int pos) {
	if (pos < 0 || pos >= node_count)
		return;
	loop_begin_node = pos;
	if (loop_end_node < loop_begin_node)
		loop_end_node = loop_begin_node;
}

void TPEnvelope::set_loop_end(int pos) {
	if (pos < 0 || pos >= node_count)
		return;
	loop_end_node = pos;
	if (loop_begin_node > loop_end_node)
		loop_begin_node = loop_end_node;
}

void TPEnvelope::set_sustain_loop_begin(int pos) {
	if (pos < 0 || pos >= node_count)
		return;
	sustain_loop_begin_node = pos;
	if (sustain_loop_end_node < sustain_loop_begin_node)
		sustain_loop_end_node = sustain_loop_begin_node;
}

void TPEnvelope::set_sustain_loop_end(int pos) {
	if (pos < 0 || pos >= node_count)
		return;
	sustain_loop_end_node = pos;
	if (sustain_loop_begin_node > sustain_loop_end_node)
		sustain_loop_begin_node = sustain_loop_end_node;
}

int TPEnvelope::get_height_at_pos(int pos) const {
	int n = node_count;
	if (n > 0 && pos > node[n - 1].tick_offset)
		return node[n - 1].value;
	if (n <= 1)
		return NO_POINT;
	int limit = -1;
	for (int i = 0; i < n; i++) {
		if (node[i].tick_offset >= pos) {
			limit = i;
			break;
		}
	}
	if (pos == 0)
		return node[0].value;
	if (limit < 1)
		return NO_POINT;
	int x0 = node[limit - 1].tick_offset, y0 = node[limit - 1].value;
	int x1 = node[limit].tick_offset, y1 = node[limit].value;
	int div = x1 == x0 ? 1 : x1 - x0;
	// From (0, 0) to (10, 64), tick 3 gives 192 / 10 = 19, the fraction dropped.
	return y0 + (y1 - y0) * (pos - x0) / div;
}

float TPEnvelope::get_interp_height_at_pos(float pos) const {
	int n = node_count;
	if (n > 0 && pos > node[n - 1].tick_offset)
		return node[n - 1].value;
	if (n <= 1)
		return NO_POINT;
	if (pos == 0.0f)
		return node[0].value;
	int limit = -1;
	for (int i = 0; i < n; i++) {
		if (node[i].tick_offset >= pos) {
			limit = i;
			break;
		}
	}
	if (limit < 1)
		return NO_POINT;
	float x0 = node[limit - 1].tick_offset, y0 = node[limit - 1].value;
	float x1 = node[limit].tick_offset, y1 = node[limit].value;
	float div = x1 == x0 ? 1.0f : x1 - x0;
	// The same segment at 3.0 gives 19.2.
	return y0 + (pos - x0) * (y1 - y0) / div;
}
