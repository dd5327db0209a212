/*************************************************************************/
/*  body_links_sw.h                                                      */
/*************************************************************************/
// A 3D body's constraints with the body's position in each, kept flat in
// creation order (the order the island walk takes them in), each with the
// other body of a constraint of two: the walk follows those without
// reading the constraint itself (see StepSW).
#ifndef VARLO_SERVERS_PHYSICS_BODY_LINKS_SW_H
#define VARLO_SERVERS_PHYSICS_BODY_LINKS_SW_H

#include "servers/physics/constraint_sw.h"

#include <algorithm>
#include <vector>

class BodyLinksSW {
public:
	struct Link {
		ConstraintSW *constraint;
		BodySW *other; // of a constraint of two bodies; nullptr otherwise
		uint64_t serial; // the constraint's creation serial: the order
		int pos;
		// A contact pair that keeps no point and touched nothing at its
		// last setup (kept so by the pair).
		bool idle_pair;
	};

private:
	std::vector<Link> links;

	std::vector<Link>::iterator _find(uint64_t p_serial) {
		return std::lower_bound(links.begin(), links.end(), p_serial, [](const Link &p_link, uint64_t p_value) { return p_link.serial < p_value; });
	}

public:
	/// Enters p_constraint, or gives it a new position if it is there. The
	/// constraint holds its bodies already.
	void set(ConstraintSW *p_constraint, int p_pos) {
		BodySW *other = p_constraint->get_body_count() == 2 ? p_constraint->get_body_ptr()[1 - p_pos] : nullptr;
		std::vector<Link>::iterator at = _find(p_constraint->get_creation_serial());
		if (at != links.end() && at->constraint == p_constraint) {
			at->pos = p_pos;
			at->other = other;
		} else {
			links.insert(at, Link{ p_constraint, other, p_constraint->get_creation_serial(), p_pos, false });
		}
	}
	void erase(ConstraintSW *p_constraint) {
		std::vector<Link>::iterator at = _find(p_constraint->get_creation_serial());
		if (at != links.end() && at->constraint == p_constraint)
			links.erase(at);
	}
	/// Sets the idle mark of p_constraint's link, when it is here.
	void set_idle_pair(const ConstraintSW *p_constraint, bool p_idle) {
		std::vector<Link>::iterator at = _find(p_constraint->get_creation_serial());
		if (at != links.end() && at->constraint == p_constraint)
			at->idle_pair = p_idle;
	}
	size_t size() const { return links.size(); }
	const Link &operator[](size_t p_index) const { return links[p_index]; }
};

#endif // VARLO_SERVERS_PHYSICS_BODY_LINKS_SW_H
