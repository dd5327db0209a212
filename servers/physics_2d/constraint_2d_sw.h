/*************************************************************************/
/*  constraint_2d_sw.h                                                   */
/*************************************************************************/
// The base of what the stepper sets up and solves once per step: contact
// pairs, area pairs and joints. It holds the bodies it acts on (two at most
// in its own A and B, or in an array the subclass owns) and, for one
// without two bodies, the stamp of the last step's island walk that took
// it (a constraint of two is known taken by its bodies' stamps).
//
// Bodies and areas keep their constraints ordered by creation number, not by
// address: the island walk, and with it the order of solving, then follows
// the order the scene was built and paired in, so the same scene gives the
// same results bit for bit whatever the heap did before.
#ifndef VARLO_SERVERS_PHYSICS_2D_CONSTRAINT_2D_SW_H
#define VARLO_SERVERS_PHYSICS_2D_CONSTRAINT_2D_SW_H

#include "core/rid.h"
#include "core/typedefs.h"
#include "servers/creation_order.h"

class Body2DSW;

class Constraint2DSW : public CreationOrdered {
	// What the island walk reads of each constraint it reaches, in the
	// object's first cache line: its mark and its bodies (in the line too
	// when the constraint keeps them here, as every contact pair and joint
	// does).
	Body2DSW **_body_ptr;
	uint64_t island_step = 0;

protected:
	// The bodies of a constraint of up to two, which _body_ptr then points
	// at: A is index 0, B index 1.
	union {
		struct {
			Body2DSW *A;
			Body2DSW *B;
		};
		Body2DSW *_bodies[2];
	};

private:
	int _body_count;
	bool _contact_pair = false;

protected:
	/// A constraint whose p_body_count bodies (two at most) are A and B.
	explicit Constraint2DSW(int p_body_count) :
			_body_ptr(_bodies), _bodies{ nullptr, nullptr }, _body_count(p_body_count) {}
	/// A constraint that keeps its bodies in an array of its own.
	Constraint2DSW(Body2DSW **p_body_ptr, int p_body_count) :
			_body_ptr(p_body_ptr), _bodies{ nullptr, nullptr }, _body_count(p_body_count) {}
	void _set_contact_pair() { _contact_pair = true; }

public:
	/// Earlier-made constraints first (see the note at the top).
	typedef CreationOrdered::Order<Constraint2DSW> CreationOrder;

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }

	/// A BodyPair2DSW: the stepper may solve its contacts as rows.
	bool is_contact_pair() const { return _contact_pair; }

	Body2DSW **get_body_ptr() const { return _body_ptr; }
	int get_body_count() const { return _body_count; }

	/// Asks the cache for the constraint ahead of its solve; a hint only.
	void prefetch() const { __builtin_prefetch(this); }
	/// The same for the first p_lines cache lines of the object.
	void prefetch_lines(int p_lines) const {
		for (int i = 0; i < p_lines; i++)
			__builtin_prefetch(reinterpret_cast<const char *>(this) + i * 64);
	}
	/// The same for the object's cache line p_line alone.
	void prefetch_line(int p_line) const { __builtin_prefetch(reinterpret_cast<const char *>(this) + p_line * 64); }

	/// The handle the server knows it by: joints have one, the space's
	/// contact and area pairs none.
	virtual RID get_self() const { return RID(); }

	/// False when the constraint has nothing to do this step.
	virtual bool setup(float p_step) = 0;
	virtual void solve(float p_step) = 0;
	/// True when solve, after this step's setup, would change nothing (a
	/// contact pair whose shapes are apart, an area pair): the solver passes
	/// leave such constraints out. Joints always solve.
	virtual bool is_idle() const { return false; }

	virtual ~Constraint2DSW() {}
};

#endif // VARLO_SERVERS_PHYSICS_2D_CONSTRAINT_2D_SW_H
