/*************************************************************************/
/*  island_links.h                                                       */
/*************************************************************************/
#ifndef VARLO_SERVERS_ISLAND_LINKS_H
#define VARLO_SERVERS_ISLAND_LINKS_H

// A body's constraints with the body's position in each, kept flat in
// creation order: the order of the body's constraint map, which stays the
// form the rest of the server reads. The island walk of every step runs
// over these instead of the map, whose tree nodes are scattered over the
// heap. C is a CreationOrdered constraint type of a physics server that
// keeps, for its bodies at positions 0 and 1, where each one's link is
// (get_island_link_slot and set_island_link_slot).
//
// A list the walk never reads (a static body's: the walk neither starts
// from nor goes through one) may be kept loose instead: a link joins the
// end and leaves by the last one taking its place, both found through the
// slot the constraint keeps, in time independent of the list's length. A
// static ground under a collapsing pile holds a thousand pairs and more,
// of which hundreds are made and ended each step. sort() puts a loose list
// back in creation order for whoever reads it in that order.

#include "core/typedefs.h"

#include <algorithm>
#include <cstring>
#include <new>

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

	/// How many links are kept in the object itself before they move to
	/// the heap: most bodies of a pile touch no more, and a body's links
	/// are then read with the body's own lines instead of after them.
	enum { INLINE_LINKS = 6 };

private:
	Link *links;
	uint32_t count = 0;
	uint32_t capacity = INLINE_LINKS;
	bool loose = false; // links join at the end and leave by a swap
	bool in_order = true; // the links are in creation order
	Link inline_links[INLINE_LINKS];

	void _reserve_one() {
		if (count < capacity)
			return;
		const uint32_t grown = capacity * 2;
		Link *moved = static_cast<Link *>(::operator new(sizeof(Link) * grown));
		std::memcpy(moved, links, sizeof(Link) * count);
		if (links != inline_links)
			::operator delete(links);
		links = moved;
		capacity = grown;
	}
	void _push_back(const Link &p_link) {
		_reserve_one();
		links[count++] = p_link;
	}
	// Where the link of serial p_serial is, or would go, in a list in
	// creation order: the first whose serial is not below it.
	size_t _find(uint64_t p_serial) const {
		return std::lower_bound(links, links + count, p_serial, [](const Link &p_link, uint64_t p_value) { return p_link.serial < p_value; }) - links;
	}
	// Where p_constraint's link is in a loose list, or size() if it is not
	// there: a link at position 0 or 1 is where its constraint says.
	size_t _find_loose(const C *p_constraint) const {
		for (int i = 0; i < 2; i++) {
			const size_t s = p_constraint->get_island_link_slot(i);
			if (s < count && links[s].constraint == p_constraint)
				return s;
		}
		if (p_constraint->get_body_count() > 2) {
			for (size_t s = 0; s < count; s++)
				if (links[s].constraint == p_constraint)
					return s;
		}
		return count;
	}
	void _mark(size_t p_index) {
		const Link &l = links[p_index];
		if (l.pos >= 0 && l.pos < 2)
			l.constraint->set_island_link_slot(l.pos, uint32_t(p_index));
	}

public:
	/// Enters p_constraint, or gives it a new position if it is there.
	void set(C *p_constraint, int p_pos) {
		const void *partner = p_constraint->get_body_count() == 2 ? p_constraint->get_body_ptr()[1 - p_pos] : nullptr;
		const uint64_t serial = p_constraint->get_creation_serial();
		if (loose) {
			const size_t s = _find_loose(p_constraint);
			if (s < count) {
				links[s].pos = p_pos;
				links[s].partner = partner;
			} else {
				in_order = in_order && (count == 0 || links[count - 1].serial < serial);
				_push_back(Link{ p_constraint, serial, p_pos, partner });
			}
			_mark(s);
			return;
		}
		// A new constraint has the highest serial yet: it goes last.
		const size_t at = count == 0 || links[count - 1].serial < serial ? count : _find(serial);
		if (at < count && links[at].constraint == p_constraint) {
			links[at].pos = p_pos;
			links[at].partner = partner;
			return;
		}
		_reserve_one();
		std::memmove(links + at + 1, links + at, sizeof(Link) * (count - at));
		links[at] = Link{ p_constraint, serial, p_pos, partner };
		count++;
	}
	void erase(C *p_constraint) {
		if (loose) {
			const size_t s = _find_loose(p_constraint);
			if (s == count)
				return;
			if (s + 1 < count) {
				links[s] = links[count - 1];
				_mark(s);
				in_order = false;
			}
			count--;
			return;
		}
		const size_t at = _find(p_constraint->get_creation_serial());
		if (at < count && links[at].constraint == p_constraint) {
			std::memmove(links + at, links + at + 1, sizeof(Link) * (count - at - 1));
			count--;
		}
	}
	/// Whether links join at the end and leave by a swap (true) or keep
	/// creation order. Turning loose costs a pass over the links; turning
	/// back, a sort.
	void set_loose(bool p_loose) {
		if (p_loose == loose)
			return;
		if (p_loose) {
			for (size_t i = 0; i < count; i++)
				_mark(i);
		} else
			sort();
		loose = p_loose;
	}
	bool is_loose() const { return loose; }
	/// Puts the links in creation order (a loose list keeps it until a link
	/// leaves from before the end).
	void sort() {
		if (in_order)
			return;
		std::sort(links, links + count, [](const Link &p_a, const Link &p_b) { return p_a.serial < p_b.serial; });
		if (loose) {
			for (size_t i = 0; i < count; i++)
				_mark(i);
		}
		in_order = true;
	}
	size_t size() const { return count; }
	const Link &operator[](size_t p_index) const { return links[p_index]; }
	/// Where the links kept in the object are, for a prefetch: found
	/// without a read.
	const Link *inline_data() const { return inline_links; }

	IslandLinks() :
			links(inline_links) {}
	IslandLinks(const IslandLinks &) = delete;
	IslandLinks &operator=(const IslandLinks &) = delete;
	~IslandLinks() {
		if (links != inline_links)
			::operator delete(links);
	}
};

#endif // VARLO_SERVERS_ISLAND_LINKS_H
