/*************************************************************************/
/*  trex.h                                                               */
/*************************************************************************/
#ifndef VARLO_DRIVERS_TREX_TREX_H
#define VARLO_DRIVERS_TREX_TREX_H

// A small regular-expression engine over the engine's 32-bit characters.
//
// Dialect: literals; "." (any character); classes "[...]" with ranges and
// "^" negation; the escapes \d \w \s \D \W \S, \b \B (word boundaries),
// \n \t \r \f \v, and "\" before any other character for that character;
// "^" and "$" anchor at the start and end of the searched range; groups
// "(...)" (capturing) and "(?:...)"; alternation "|"; the quantifiers
// * + ? {n} {n,} {n,m}, each with a lazy form ending in "?".
//
// Matching is leftmost-first, as a backtracking matcher would choose, but is
// done by simulating every live alternative in step (a Pike machine): a
// search costs at most the range's length times the program's length, never
// more, whatever the pattern. Nested repeats such as (a*)*b cannot blow up,
// and nothing recurses on the subject, so a long subject cannot overflow the
// stack. The compiled program is capped (kMaxProgram instructions) so that
// counted repeats cannot make that product unbounded either; a pattern over
// the cap fails to compile.
//
// An expression keeps the state of its last search (the capture positions),
// so one expression serves one thread at a time.

#include "core/typedefs.h"

#include <vector>

class TRex {
public:
	// Program instructions above this fail the compile: bounds the time per
	// character searched and the memory kept for capture positions.
	static const int kMaxProgram = 8192;
	// Parentheses nested deeper than this fail the compile: the compiler
	// recurses once per level.
	static const int kMaxNesting = 200;
	// Highest count in {n,m}.
	static const int kMaxRepeat = 1000;

	// Compiles p_len characters of p_pattern; null when the pattern is not
	// valid. The caller frees the result with free().
	static TRex *compile(const CharType *p_pattern, int p_len);
	// Frees an expression made by compile(); null is ignored.
	static void free(TRex *p_exp);

	// Looks for the first position in [p_begin, p_end) of p_text, tried from
	// left to right, where the expression matches; the match may not run
	// past p_end. On success r_begin and r_end are its bounds (end
	// exclusive) and the captures are recorded. An empty or inverted range
	// has no match (the caller keeps the range inside the text).
	bool search_range(const CharType *p_text, int p_begin, int p_end, int &r_begin, int &r_end);
	// Number of captures, capture 0 being the whole match.
	int get_capture_count() const { return capture_count; }
	// Start (as an index of the text searched) and length of capture
	// p_index of the last successful search; a capture that took no part
	// has start -1 and length 0. False for an index outside the captures.
	bool get_capture(int p_index, int &r_start, int &r_len) const;

	// Opcodes; public only so that the compiler's helpers can name them.
	enum Op : uint8_t {
		OP_CHAR, // x: the character
		OP_ANY,
		OP_CLASS, // x: index of the class
		OP_SPLIT, // try x first, then y
		OP_JMP, // to x
		OP_SAVE, // x: capture slot
		OP_BOL,
		OP_EOL,
		OP_WORD_B,
		OP_NOT_WORD_B,
		OP_MATCH,
	};
	struct Inst {
		Op op;
		int x;
		int y;
	};
	// A bracket class: ranges plus the shorthand classes it names.
	struct CharClass {
		std::vector<std::pair<CharType, CharType>> ranges;
		uint8_t shorthands = 0; // bits of SH_*
		bool negated = false;
		bool contains(CharType p_c) const;
	};
	enum {
		SH_DIGIT = 1,
		SH_WORD = 2,
		SH_SPACE = 4,
		SH_NOT_DIGIT = 8,
		SH_NOT_WORD = 16,
		SH_NOT_SPACE = 32,
	};

private:
	// The live threads of one step: a sparse set of program counters in
	// priority order, and the capture slots of each consuming thread.
	struct ThreadList {
		std::vector<int> dense;
		std::vector<int> sparse;
		std::vector<int> caps; // program length times slot count
		int count = 0;
		bool contains(int p_pc) const {
			int i = sparse[p_pc];
			return i < count && dense[i] == p_pc;
		}
	};
	// One pending branch of the closure walk: a program counter, or a
	// capture slot to restore once the preferred branch is explored.
	struct Pending {
		int pc; // -1: restore
		int slot;
		int value;
	};

	std::vector<Inst> program;
	std::vector<CharClass> classes;
	int capture_count = 0;
	int slots = 0; // 2 per capture
	// Slots kept per instruction: slots rounded up to whole groups of four,
	// so that a thread's slots are copied in 16-byte pieces, inline.
	int stride = 0;
	// The literal every match must begin with, or -1: lets the search skip
	// ahead while no thread is alive.
	int first_char = -1;
	// When every match begins by consuming a character (no anchor or empty
	// match at the start): which characters below 256 can begin one, and
	// the instructions that decide for the others.
	bool has_first_set = false;
	bool first_set[256] = {};
	std::vector<int> first_insts;
	// And, for a first character below 128, which characters below 128 can
	// follow it in a match (bit c of second_set[first][c / 64]); a match
	// that may end, or meet an assertion, after its first character lets
	// every character follow. Another thread need not start where the pair
	// rules a match out.
	bool has_second_set = false;
	uint64_t second_set[128][2] = {};

	ThreadList lists[2];
	std::vector<int> work_caps;
	std::vector<Pending> stack;
	std::vector<int> result; // slots of the last match (stride of them)

	// Visits the instructions reached from p_from without consuming a
	// character (through jumps, splits and saves), each once per p_mark in
	// r_seen, calling p_visit(pc) on each that consumes one; false, at once,
	// where any other instruction (any character, an anchor, the match) is
	// reached.
	template <class F>
	bool _walk_to_consumers(int p_from, std::vector<int> &r_seen, int p_mark, F p_visit) const;
	// Fills the start filter from the instructions reachable from the start
	// without consuming.
	void _compute_first_set();
	// Fills second_set from the instructions after each first one.
	void _compute_second_set();
	bool _can_start(CharType p_c) const;
	// Whether a match could begin with p_c, by the first filter (which
	// must exist).
	inline bool _first_ok(CharType p_c) const {
		return (p_c >= 0 && p_c < 256) ? first_set[p_c] : _can_start(p_c);
	}
	// Whether a match could begin at p_pos, whose character passed the
	// first filter, by the character after it.
	inline bool _second_ok(const CharType *p_text, int p_pos, int p_end) const {
		const CharType c = p_text[p_pos];
		if (!has_second_set || c < 0 || c >= 128 || p_pos + 1 >= p_end)
			return true;
		const CharType d = p_text[p_pos + 1];
		return d < 0 || d >= 128 || ((second_set[c][d >> 6] >> (d & 63)) & 1);
	}
	// Whether a match could begin at p_pos (before p_end), by both filters.
	inline bool _may_start(const CharType *p_text, int p_pos, int p_end) const {
		return !has_first_set || (_first_ok(p_text[p_pos]) && _second_ok(p_text, p_pos, p_end));
	}
	void _add_thread(ThreadList &p_list, int p_pc, const CharType *p_text, int p_pos, int p_begin, int p_end);

	TRex() {}
	friend class TRexCompiler;
};

#endif // VARLO_DRIVERS_TREX_TREX_H
