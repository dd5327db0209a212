/*************************************************************************/
/*  constraint_sw.h                                                      */
/*************************************************************************/
// The base of what the stepper sets up and solves once per step: contact
// pairs, area pairs and joints. It holds the bodies it acts on, in an array
// owned by the subclass, and the mark of the island walk that took it last.
#ifndef VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H
#define VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H

#include "core/rid.h"
#include "core/typedefs.h"
#include "servers/creation_order.h"

#include <cstdint>

class BodySW;

class ConstraintSW : public CreationOrdered {
	BodySW **_body_ptr;
	int _body_count;
	uint16_t solve_lines = 1;
	bool contact_pair = false; // a BodyPairSW
	uint64_t island_step = 0;
	int priority = 1;
	RID self;

protected:
	ConstraintSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr), _body_count(p_body_count) {}
	void set_contact_pair() { contact_pair = true; }

public:
	/// The stepper walks a body's constraints in this order, so the solve
	/// order follows what the scene did, not where the heap put them.
	typedef CreationOrdered::Order<ConstraintSW> CreationOrder;

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }

	/// Solver passes the constraint takes part in (see StepSW).
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }
	/// Asks the cache for the constraint ahead of its solve; a hint only.
	void prefetch() const { __builtin_prefetch(this); }
	/// The same for the first p_lines cache lines of the object.
	void prefetch_lines(int p_lines) const {
		for (int i = 0; i < p_lines; i++)
			__builtin_prefetch(reinterpret_cast<const char *>(this) + i * 64);
	}

	/// What a setup reads first of any constraint: the base, the bodies and
	/// a few of the subclass's first fields, from the start of the object.
	static const int SETUP_HEAD_BYTES = 96;
	/// Asks the cache for the lines that hold the object's bytes
	/// [p_from, p_to); a hint only.
	void prefetch_bytes(int p_from, int p_to) const {
		const char *self_bytes = reinterpret_cast<const char *>(this);
		uintptr_t line = (reinterpret_cast<uintptr_t>(self_bytes) + p_from) & ~uintptr_t(63);
		for (uintptr_t end = reinterpret_cast<uintptr_t>(self_bytes) + p_to; line < end; line += 64)
			__builtin_prefetch(self_bytes + (line - reinterpret_cast<uintptr_t>(self_bytes)));
	}

	/// The cache lines from the start of the object that a solve reads,
	/// which the subclass keeps current; at least 1.
	void set_solve_lines(int p_lines) { solve_lines = uint16_t(p_lines); }
	/// Asks the cache for them, a pass ahead of the solve; a hint only.
	void prefetch_solve() const { prefetch_lines(solve_lines); }
	int get_solve_lines() const { return solve_lines; }

	/// Whether it is a contact pair (BodyPairSW), which the stepper may
	/// solve through the pair's rows instead of its virtual solve.
	bool is_contact_pair() const { return contact_pair; }

	BodySW **get_body_ptr() const { return _body_ptr; }
	int get_body_count() const { return _body_count; }

	/// False when the constraint has nothing to do this step.
	virtual bool setup(float p_step) = 0;
	virtual void solve(float p_step) = 0;

	virtual ~ConstraintSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H
