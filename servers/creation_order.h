/*************************************************************************/
/*  creation_order.h                                                     */
/*************************************************************************/
// A stamp of the order objects were made in, for the maps and sets a step
// walks. Keyed by pointer, their order would follow where the heap put each
// object, and the same scene stepped twice would not give the same bits.
#ifndef VARLO_SERVERS_CREATION_ORDER_H
#define VARLO_SERVERS_CREATION_ORDER_H

#include "core/typedefs.h"

#include <atomic>

class CreationOrdered {
	uint64_t creation_serial;

	static uint64_t _next_creation_serial() {
		static std::atomic<uint64_t> next{ 0 };
		return next.fetch_add(1, std::memory_order_relaxed);
	}

protected:
	CreationOrdered() :
			creation_serial(_next_creation_serial()) {}
	// A copy is another object: it is made later.
	CreationOrdered(const CreationOrdered &) :
			creation_serial(_next_creation_serial()) {}
	CreationOrdered &operator=(const CreationOrdered &) { return *this; }

public:
	/// Which object was made first: an earlier one has a smaller serial.
	uint64_t get_creation_serial() const { return creation_serial; }

	/// Orders pointers to T by creation, for Map and Set.
	template <class T>
	struct Order {
		bool operator()(const T *p_a, const T *p_b) const { return p_a->get_creation_serial() < p_b->get_creation_serial(); }
	};
};

#endif // VARLO_SERVERS_CREATION_ORDER_H
