/*************************************************************************/
/*  fuzz_pair_log.h                                                      */
/*************************************************************************/
#ifndef VARLO_FUZZ_FUZZ_PAIR_LOG_H
#define VARLO_FUZZ_FUZZ_PAIR_LOG_H

// The live pairs a broad phase has reported to its callbacks under a fuzz
// run, for either server's collision objects: a pair reported twice
// without an unpair between, or an unpair of no live pair or with another
// pair's token, stops the run.

#include <stdint.h>
#include <stdlib.h>

#include <map>
#include <utility>

template <class OBJECT>
struct FuzzPairLog {
	typedef std::pair<OBJECT *, int> Slot; // an owner and its subindex
	typedef std::pair<Slot, Slot> Pair; // the lower slot first

	std::map<Pair, void *> live; // each live pair's token
	uintptr_t next_token = 1;

	/// One of eight owners; they are only compared, never reached through.
	static OBJECT *owner(int p_index) {
		static char bytes[8];
		return reinterpret_cast<OBJECT *>(&bytes[p_index]);
	}

	static Pair ordered(Slot p_a, Slot p_b) { return p_a < p_b ? Pair(p_a, p_b) : Pair(p_b, p_a); }

	static void *pair(OBJECT *A, int p_subindex_A, OBJECT *B, int p_subindex_B, void *p_self) {
		FuzzPairLog *log = static_cast<FuzzPairLog *>(p_self);
		Pair key = ordered(Slot(A, p_subindex_A), Slot(B, p_subindex_B));
		if (log->live.count(key))
			abort(); // paired twice without an unpair between
		void *token = reinterpret_cast<void *>(log->next_token++);
		log->live[key] = token;
		return token;
	}

	static void unpair(OBJECT *A, int p_subindex_A, OBJECT *B, int p_subindex_B, void *p_data, void *p_self) {
		FuzzPairLog *log = static_cast<FuzzPairLog *>(p_self);
		typename std::map<Pair, void *>::iterator it = log->live.find(ordered(Slot(A, p_subindex_A), Slot(B, p_subindex_B)));
		if (it == log->live.end() || it->second != p_data)
			abort(); // not a live pair, or not its token
		log->live.erase(it);
	}
};

#endif // VARLO_FUZZ_FUZZ_PAIR_LOG_H
