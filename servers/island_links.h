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

#include "core/error_macros.h"
#include "core/typedefs.h"

#include <algorithm>
#include <vector>

template <class C>
class IslandLinks {
public:
	struct Link {
		C *constraint;
		// The constraint's creation serial (the order) over the body's
		// position in it, 0 or 1, in the low bit: a link in 24 bytes, so a
		// body's links take fewer lines for the walk.
		uint64_t serial_pos;
		// The other body of a constraint of two (else null), so the walk
		// can ask for the bodies ahead along with the constraints instead
		// of after each constraint has come in.
		const void *partner;

		uint64_t serial() const { return serial_pos >> 1; }
		int pos() const { return int(serial_pos & 1); }
	};
	static_assert(sizeof(Link) == 2 * sizeof(void *) + sizeof(uint64_t), "a link is its three words");

private:
	std::vector<Link> links;

	// The first link of a serial not below p_serial's: its key against
	// the serial doubled, the position's bit below it.
	typename std::vector<Link>::iterator _find(uint64_t p_serial) {
		return std::lower_bound(links.begin(), links.end(), p_serial << 1, [](const Link &p_link, uint64_t p_key) { return p_link.serial_pos < p_key; });
	}

public:
	/// Enters p_constraint, or gives it a new position if it is there.
	void set(C *p_constraint, int p_pos) {
		const uint64_t serial = p_constraint->get_creation_serial();
		// A serial is made one at a time from 0: it never comes near the
		// top bit, which the position's bit pushes out.
		ERR_FAIL_COND(serial >> 63 || p_pos < 0 || p_pos > 1);
		const uint64_t serial_pos = serial << 1 | uint64_t(p_pos);
		const void *partner = p_constraint->get_body_count() == 2 ? p_constraint->get_body_ptr()[1 - p_pos] : nullptr;
		typename std::vector<Link>::iterator at = _find(serial);
		if (at != links.end() && at->constraint == p_constraint) {
			at->serial_pos = serial_pos;
			at->partner = partner;
		} else
			links.insert(at, Link{ p_constraint, serial_pos, partner });
	}
	void erase(C *p_constraint) {
		typename std::vector<Link>::iterator at = _find(p_constraint->get_creation_serial());
		if (at != links.end() && at->constraint == p_constraint)
			links.erase(at);
	}
	size_t size() const { return links.size(); }
	const Link &operator[](size_t p_index) const { return links[p_index]; }
};

#endif // VARLO_SERVERS_ISLAND_LINKS_H
