/*************************************************************************/
/*  constraint_sw.h                                                      */
/*************************************************************************/
// The base of what the stepper sets up and solves once per step: contact
// pairs, area pairs and joints. It holds the bodies it acts on, in an array
// owned by the subclass, and the links that chain constraints into islands.
#ifndef VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H
#define VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H

#include "core/rid.h"
#include "core/typedefs.h"

#include <atomic>

class BodySW;

class ConstraintSW {
	BodySW **_body_ptr;
	int _body_count;
	uint64_t island_step = 0;
	ConstraintSW *island_next = nullptr;
	ConstraintSW *island_list_next = nullptr;
	int priority = 1;
	RID self;
	// Which constraint was made first. The stepper walks a body's
	// constraints in this order, so the solve order, and with it every bit
	// of a step, follows what the scene did rather than where the heap put
	// each constraint.
	uint64_t creation_serial;

	static uint64_t _next_creation_serial() {
		static std::atomic<uint64_t> next{ 0 };
		return next.fetch_add(1, std::memory_order_relaxed);
	}

protected:
	ConstraintSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr), _body_count(p_body_count), creation_serial(_next_creation_serial()) {}

public:
	/// Orders constraints by creation, for the maps and sets the step walks.
	struct CreationOrder {
		bool operator()(const ConstraintSW *p_a, const ConstraintSW *p_b) const { return p_a->creation_serial < p_b->creation_serial; }
	};
	uint64_t get_creation_serial() const { return creation_serial; }

	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	ConstraintSW *get_island_next() const { return island_next; }
	void set_island_next(ConstraintSW *p_next) { island_next = p_next; }
	ConstraintSW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(ConstraintSW *p_next) { island_list_next = p_next; }

	/// Solver passes the constraint takes part in (see StepSW).
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	BodySW **get_body_ptr() const { return _body_ptr; }
	int get_body_count() const { return _body_count; }

	/// False when the constraint has nothing to do this step.
	virtual bool setup(float p_step) = 0;
	virtual void solve(float p_step) = 0;

	virtual ~ConstraintSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_CONSTRAINT_SW_H
