/*************************************************************************/
/*  island_links.h                                                       */
/*************************************************************************/
#ifndef VARLO_SERVERS_ISLAND_LINKS_H
#define VARLO_SERVERS_ISLAND_LINKS_H

// A body's constraints with the body's position in each, kept flat in
// creation order: the order of the body's constraint map, which stays the
// form the rest of the server reads. The island walk of every step runs
// over these instead of the map, whose tree nodes are scattered over the
// heap. C is a CreationOrdered constraint type of a physics server.

#include "core/typedefs.h"

#include <algorithm>
#include <vector>

template <class C>
class IslandLinks {
public:
	struct Link {
		C *constraint;
		uint64_t serial; // the constraint's creation serial: the order
		int pos;
		// The other body of a constraint of two (else null), so the walk
		// can ask for the bodies ahead along with the constraints instead
		// of after each constraint has come in.
		const void *partner;
	};

private:
	std::vector<Link> links;

	typename std::vector<Link>::iterator _find(const C *p_constraint) {
		return std::lower_bound(links.begin(), links.end(), p_constraint->get_creation_serial(), [](const Link &p_link, uint64_t p_serial) { return p_link.serial < p_serial; });
	}

public:
	/// Enters p_constraint, or gives it a new position if it is there.
	void set(C *p_constraint, int p_pos) {
		const void *partner = p_constraint->get_body_count() == 2 ? p_constraint->get_body_ptr()[1 - p_pos] : nullptr;
		typename std::vector<Link>::iterator at = _find(p_constraint);
		if (at != links.end() && at->constraint == p_constraint) {
			at->pos = p_pos;
			at->partner = partner;
		} else
			links.insert(at, Link{ p_constraint, p_constraint->get_creation_serial(), p_pos, partner });
	}
	void erase(C *p_constraint) {
		typename std::vector<Link>::iterator at = _find(p_constraint);
		if (at != links.end() && at->constraint == p_constraint)
			links.erase(at);
	}
	size_t size() const { return links.size(); }
	const Link &operator[](size_t p_index) const { return links[p_index]; }
};

#endif // VARLO_SERVERS_ISLAND_LINKS_H
