/*************************************************************************/
/*  allocators.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_ALLOCATORS_H
#define VARLO_CORE_ALLOCATORS_H

// BalloonAllocator: a pool of fixed-size blocks in power-of-two size classes
// ("hands"), for structures that make and free many small nodes every frame.
//
// Class h serves blocks of 2^h bytes (1, 2, 4 ... 2^(MAX_HANDS-1)). Every block
// ("balloon") is one static-pool allocation: a Balloon header, then the
// caller's bytes. All balloons of a class form one doubly linked list, the
// ones in use at the front and the free ones behind them, so `last` is free
// whenever used < allocated. A class grows by PREALLOC_COUNT balloons when it
// runs out and gives PREALLOC_COUNT back once at least 2 * PREALLOC_COUNT of
// its balloons are free, so the frequent small allocations stay off the pool.
//
// Not thread-safe: it belongs to the structure that uses it.

#include "core/error_macros.h"
#include "core/os/memory.h"

template <int PREALLOC_COUNT = 64, int MAX_HANDS = 8>
class BalloonAllocator {
	static_assert(PREALLOC_COUNT > 0, "a class must grow by at least one block");
	static_assert(MAX_HANDS > 0 && MAX_HANDS <= 30, "size classes are indexed in the low 30 bits");

	enum {
		USED_FLAG = (1 << 30),
		USED_MASK = USED_FLAG - 1
	};

	// Header in front of every block.
	struct Balloon {
		Balloon *next;
		Balloon *prev;
		uint32_t hand; // class index in the low 30 bits, USED_FLAG while handed out
	};

	// One size class.
	struct Hand {
		int used; // blocks handed out
		int allocated; // blocks owned
		Balloon *first;
		Balloon *last;
	};

	Hand hands[MAX_HANDS];

	// Adds up to PREALLOC_COUNT free balloons of class p_hand behind `last`.
	void _grow(int p_hand) {
		Hand &h = hands[p_hand];
		for (int i = 0; i < PREALLOC_COUNT; i++) {
			Balloon *b = (Balloon *)Memory::alloc_static(sizeof(Balloon) + (1 << p_hand), "");
			if (!b)
				break; // the pool reported; keep what was made
			b->hand = p_hand;
			b->next = nullptr;
			b->prev = h.last;
			if (h.last)
				h.last->next = b;
			else
				h.first = b;
			h.last = b;
			h.allocated++;
		}
	}

public:
	/// A block of at least p_size bytes (at most 2^(MAX_HANDS-1)); null on refusal.
	void *alloc(size_t p_size) {
		size_t max = (size_t)1 << (MAX_HANDS - 1);
		ERR_FAIL_COND_V(p_size>max, __null);

		int hand = 0;
		while (p_size > ((size_t)1 << hand))
			hand++;

		Hand &h = hands[hand];

		if (h.used == h.allocated)
			_grow(hand);
		ERR_FAIL_COND_V(h.used==h.allocated, __null); // the pool could not give a single block

		Balloon *pick = h.last;
		ERR_FAIL_COND_V((pick->hand&USED_FLAG), __null);

		if (pick != h.first) {
			// Unlink from the tail, then link in at the front.
			h.last = pick->prev;
			h.last->next = nullptr;

			pick->next = h.first;
			pick->prev = nullptr;
			h.first->prev = pick;
			h.first = pick;
		} // else: the only balloon of the class, already at the front

		h.used++;
		pick->hand |= USED_FLAG;

		return (void *)(pick + 1);
	}

	/// Gives a block from alloc back; null is ignored.
	void free(void *p_ptr) {
		if (!p_ptr)
			return;
		Balloon *b = ((Balloon *)p_ptr) - 1;
		ERR_FAIL_COND(!(b->hand&USED_FLAG));
		ERR_FAIL_COND((b->hand&USED_MASK)>=(uint32_t)MAX_HANDS); // not a block of this allocator

		b->hand &= USED_MASK;
		Hand &h = hands[b->hand];

		// Move the block to the tail, among the free ones.
		if (b != h.last) {
			if (b == h.first)
				h.first = b->next;
			if (b->prev)
				b->prev->next = b->next;
			b->next->prev = b->prev; // not last, so there is a next

			h.last->next = b;
			b->prev = h.last;
			b->next = nullptr;
			h.last = b;
		}

		h.used--;

		if (h.used <= (h.allocated - (PREALLOC_COUNT * 2))) {
			// Give one step back; the tail holds at least 2 * PREALLOC_COUNT free blocks.
			for (int i = 0; i < PREALLOC_COUNT; i++) {
				ERR_CONTINUE(h.last->hand& USED_FLAG);

				Balloon *new_last = h.last->prev;
				if (new_last)
					new_last->next = nullptr;
				else
					h.first = nullptr;
				Memory::free_static(h.last);
				h.last = new_last;
				h.allocated--;
			}
		}
	}

	/// Frees every balloon of every class, in use or not.
	void clear() {
		for (int i = 0; i < MAX_HANDS; i++) {
			Balloon *b = hands[i].first;
			while (b) {
				Balloon *next = b->next;
				Memory::free_static(b);
				b = next;
			}
			hands[i].used = 0;
			hands[i].allocated = 0;
			hands[i].first = nullptr;
			hands[i].last = nullptr;
		}
	}

	BalloonAllocator() {
		for (int i = 0; i < MAX_HANDS; i++) {
			hands[i].used = 0;
			hands[i].allocated = 0;
			hands[i].first = nullptr;
			hands[i].last = nullptr;
		}
	}

	// Owns its balloons: a copy would free them twice.
	BalloonAllocator(const BalloonAllocator &) = delete;
	BalloonAllocator &operator=(const BalloonAllocator &) = delete;

	~BalloonAllocator() {
		clear();
	}
};

#endif // VARLO_CORE_ALLOCATORS_H
