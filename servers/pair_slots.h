/*************************************************************************/
/*  pair_slots.h                                                         */
/*************************************************************************/
#ifndef VARLO_SERVERS_PAIR_SLOTS_H
#define VARLO_SERVERS_PAIR_SLOTS_H

// Slots of whole cache lines for the pair constraints a space's broad phase
// makes and ends, carved from slabs of the static pool. A falling pile makes
// and ends pairs by the hundred a step: a slot taken is the last one given
// back (its lines likely still in the cache) and the pool is asked only for
// a new slab when every slot is taken, so a step that reuses its pairs
// allocates nothing. The free slots and the slabs are chained through their
// own first bytes. The slabs go back to the pool with the slots, every
// object in them ended before.

#include "core/os/memory.h"
#include "core/typedefs.h"

#include <stddef.h>
#include <stdint.h>

class PairSlots {
public:
	static const size_t LINE = 64;

	/// The bytes of a slot for an object of p_size: whole lines.
	static constexpr size_t slot_bytes(size_t p_size) { return (p_size + LINE - 1) & ~(LINE - 1); }

private:
	size_t slot_size;
	size_t slots_per_slab;
	void *free_slots = nullptr; // each free slot starts with the next one
	void *slabs = nullptr; // each slab's block starts with the slab before

	PairSlots(const PairSlots &) = delete;
	PairSlots &operator=(const PairSlots &) = delete;

	// A new slab's slots, chained from its start; false on no memory.
	bool _add_slab() {
		uint8_t *block = static_cast<uint8_t *>(Memory::alloc_static(sizeof(void *) + LINE - 1 + slot_size * slots_per_slab, "pair slots"));
		if (!block)
			return false;
		*reinterpret_cast<void **>(block) = slabs;
		slabs = block;
		uint8_t *first = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(block) + sizeof(void *) + LINE - 1) & ~uintptr_t(LINE - 1));
		// Backwards, so that the slab's slots are taken from its start.
		for (size_t i = slots_per_slab; i-- > 0;) {
			void *slot = first + i * slot_size;
			*static_cast<void **>(slot) = free_slots;
			free_slots = slot;
		}
		return true;
	}

public:
	/// Slots for objects of p_object_size bytes, p_slots_per_slab in a slab.
	explicit PairSlots(size_t p_object_size, size_t p_slots_per_slab = 256) :
			slot_size(slot_bytes(p_object_size)), slots_per_slab(p_slots_per_slab) {}

	~PairSlots() {
		while (slabs) {
			void *before = *static_cast<void **>(slabs);
			Memory::free_static(slabs);
			slabs = before;
		}
	}

	/// A line-aligned slot for one object, or null when a new slab found no
	/// memory.
	void *take() {
		if (!free_slots && !_add_slab())
			return nullptr;
		void *slot = free_slots;
		free_slots = *static_cast<void **>(slot);
		// The next slot, most often one a pair ended in lately and gone
		// cold since: its first line is read and written at the next take.
		if (free_slots)
			__builtin_prefetch(free_slots, 1);
		return slot;
	}

	/// Gives back a slot from take(), its object ended.
	void give(void *p_slot) {
		*static_cast<void **>(p_slot) = free_slots;
		free_slots = p_slot;
	}

	size_t get_slot_size() const { return slot_size; }
};

#endif // VARLO_SERVERS_PAIR_SLOTS_H
