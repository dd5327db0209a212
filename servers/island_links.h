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

	// A prefetch the compiler keeps: GCC 12 at -O2 left out all four of
	// the builtin's prefetches of prefetch_last_lines where it was inlined
	// (none in the disassembly), which these asks do not lose.
	static void _prefetch(const char *p_at) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
		__asm__ volatile("prefetcht0 %0"
						 :
						 : "m"(*p_at));
#else
		__builtin_prefetch(p_at);
#endif
	}

	// The first link of a serial not below p_serial's: its key against
	// the serial doubled, the position's bit below it. Searched from the
	// end: the links that come and go are mostly the newest (a pair just
	// made, or made a few steps ago, a new one after every link), so the
	// search reads the list's last lines instead of lines all over it.
	typename std::vector<Link>::iterator _find(uint64_t p_serial) {
		const uint64_t key = p_serial << 1;
		const typename std::vector<Link>::iterator first = links.begin();
		// Every link from hi on is of the serial or later; widen by
		// doubling until one before the range is earlier.
		size_t hi = links.size();
		size_t lo = 0;
		for (size_t step = 1; step <= hi; step <<= 1) {
			if (first[hi - step].serial_pos < key) {
				lo = hi - step + 1;
				break;
			}
			hi -= step;
		}
		return std::lower_bound(first + lo, first + hi, key, [](const Link &p_link, uint64_t p_key) { return p_link.serial_pos < p_key; });
	}

public:
	/// Enters p_constraint, or gives it a new position if it is there.
	/// With r_later, enters nothing: the link is written there for enter()
	/// to take later, when p_constraint may be gone (r_later's constraint
	/// stays as the caller left it when the position is refused).
	void set(C *p_constraint, int p_pos, Link *r_later = nullptr) {
		const uint64_t serial = p_constraint->get_creation_serial();
		// A serial is made one at a time from 0: it never comes near the
		// top bit, which the position's bit pushes out.
		ERR_FAIL_COND(serial >> 63 || p_pos < 0 || p_pos > 1);
		const uint64_t serial_pos = serial << 1 | uint64_t(p_pos);
		const void *partner = p_constraint->get_body_count() == 2 ? p_constraint->get_body_ptr()[1 - p_pos] : nullptr;
		const Link link{ p_constraint, serial_pos, partner };
		if (r_later)
			*r_later = link;
		else
			enter(link);
	}
	/// What set does with the link it makes; reads nothing of the
	/// constraint.
	void enter(const Link &p_link) {
		// A constraint just made is the newest: its link goes last.
		if (links.empty() || links.back().serial_pos < (p_link.serial() << 1)) {
			links.push_back(p_link);
			return;
		}
		typename std::vector<Link>::iterator at = _find(p_link.serial());
		if (at != links.end() && at->constraint == p_link.constraint)
			*at = p_link;
		else
			links.insert(at, p_link);
	}
	void erase(C *p_constraint) { erase(p_constraint, p_constraint->get_creation_serial()); }
	/// The same, p_serial being p_constraint's creation serial: the
	/// constraint is not read, and may be gone.
	void erase(C *p_constraint, uint64_t p_serial) {
		typename std::vector<Link>::iterator at = _find(p_serial);
		if (at != links.end() && at->constraint == p_constraint)
			links.erase(at);
	}
	/// Asks the cache for the lines a search from the end reads first and
	/// an entry at the end writes: the last three and the one after. The
	/// list's two ends must be in; a hint only.
	void prefetch_last_lines() const {
		if (links.empty())
			return;
		const char *end = reinterpret_cast<const char *>(links.data() + links.size());
		_prefetch(end + sizeof(Link) - 1);
		_prefetch(end - 1);
		_prefetch(end - 65);
		_prefetch(end - 129);
	}
	size_t size() const { return links.size(); }
	const Link &operator[](size_t p_index) const { return links[p_index]; }
};

#endif // VARLO_SERVERS_ISLAND_LINKS_H
