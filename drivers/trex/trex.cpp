/*************************************************************************/
/*  trex.cpp                                                             */
/*************************************************************************/
#include "drivers/trex/trex.h"

#include <cstring>
#include <cwchar>
#include <utility>

// Map: character tests; the parser (pattern text to a tree of nodes); the
// code generator (tree to program); the Pike machine (closure walk, search).

/* Character tests ******************************************************/

static inline bool _is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

static inline bool _is_word(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || _is_digit(c) || c == '_';
}

static inline bool _is_space(CharType c) {
	return c == ' ' || (c >= '\t' && c <= '\r');
}

bool TRex::CharClass::contains(CharType p_c) const {
	bool in = false;
	for (const std::pair<CharType, CharType> &r : ranges) {
		if (p_c >= r.first && p_c <= r.second) {
			in = true;
			break;
		}
	}
	if (!in && shorthands) {
		in = ((shorthands & SH_DIGIT) && _is_digit(p_c)) ||
				((shorthands & SH_WORD) && _is_word(p_c)) ||
				((shorthands & SH_SPACE) && _is_space(p_c)) ||
				((shorthands & SH_NOT_DIGIT) && !_is_digit(p_c)) ||
				((shorthands & SH_NOT_WORD) && !_is_word(p_c)) ||
				((shorthands & SH_NOT_SPACE) && !_is_space(p_c));
	}
	return in != negated;
}

/* Parser ***************************************************************/

// Builds the tree of the pattern, then emits the program from it. Every
// failure (bad syntax, caps exceeded) sets `failed` and unwinds.
class TRexCompiler {
public:
	enum Kind {
		N_CHAR,
		N_ANY,
		N_CLASS,
		N_BOL,
		N_EOL,
		N_WORD_B,
		N_NOT_WORD_B,
		N_CAT,
		N_ALT,
		N_GROUP, // value: capture index, or -1 for (?:...)
		N_REPEAT,
	};
	struct Node {
		Kind kind;
		int value = 0; // character, class index or capture index
		int min = 0, max = 0; // N_REPEAT; max -1: no limit
		bool greedy = true;
		std::vector<int> kids;
	};

	const CharType *pat;
	int len;
	int at = 0;
	int depth = 0;
	bool failed = false;
	std::vector<Node> nodes;
	TRex *exp;

	TRexCompiler(const CharType *p_pat, int p_len, TRex *p_exp) :
			pat(p_pat), len(p_len), exp(p_exp) {}

	int add(Kind p_kind, int p_value = 0) {
		Node n;
		n.kind = p_kind;
		n.value = p_value;
		nodes.push_back(std::move(n));
		return (int)nodes.size() - 1;
	}

	bool more() const { return at < len; }
	CharType peek() const { return pat[at]; }

	int parse_alt() {
		if (++depth > TRex::kMaxNesting) {
			failed = true;
			return -1;
		}
		int first = parse_cat();
		if (failed) {
			return -1;
		}
		if (!more() || peek() != '|') {
			depth--;
			return first;
		}
		int alt = add(TRexCompiler::N_ALT);
		nodes[alt].kids.push_back(first);
		while (more() && peek() == '|') {
			at++;
			int next = parse_cat();
			if (failed) {
				return -1;
			}
			nodes[alt].kids.push_back(next);
		}
		depth--;
		return alt;
	}

	int parse_cat() {
		int cat = add(N_CAT);
		while (more() && peek() != '|' && peek() != ')') {
			int atom = parse_atom();
			if (failed) {
				return -1;
			}
			atom = parse_quantifier(atom);
			if (failed) {
				return -1;
			}
			nodes[cat].kids.push_back(atom);
		}
		return cat;
	}

	// Reads digits into r_value (capped above kMaxRepeat); false when there
	// are none.
	bool read_number(int &r_value) {
		int start = at;
		r_value = 0;
		while (more() && _is_digit(peek())) {
			if (r_value <= TRex::kMaxRepeat) {
				r_value = r_value * 10 + (peek() - '0');
			}
			at++;
		}
		return at > start;
	}

	// "{n}", "{n,}" or "{n,m}" at `at`; anything else leaves `at` alone and
	// the brace is then a literal.
	bool read_braces(int &r_min, int &r_max) {
		int save = at;
		at++; // '{'
		if (!read_number(r_min)) {
			at = save;
			return false;
		}
		r_max = r_min;
		if (more() && peek() == ',') {
			at++;
			if (!read_number(r_max)) {
				r_max = -1;
			}
		}
		if (!more() || peek() != '}') {
			at = save;
			return false;
		}
		at++;
		return true;
	}

	int parse_quantifier(int p_atom) {
		if (!more()) {
			return p_atom;
		}
		int min, max;
		CharType c = peek();
		if (c == '*') {
			min = 0;
			max = -1;
			at++;
		} else if (c == '+') {
			min = 1;
			max = -1;
			at++;
		} else if (c == '?') {
			min = 0;
			max = 1;
			at++;
		} else if (c == '{' && read_braces(min, max)) {
			if (min > TRex::kMaxRepeat || max > TRex::kMaxRepeat || (max >= 0 && max < min)) {
				failed = true;
				return -1;
			}
		} else {
			return p_atom;
		}
		int rep = add(N_REPEAT);
		nodes[rep].min = min;
		nodes[rep].max = max;
		if (more() && peek() == '?') {
			nodes[rep].greedy = false;
			at++;
		}
		nodes[rep].kids.push_back(p_atom);
		// A second quantifier has nothing of its own to repeat.
		if (more() && (peek() == '*' || peek() == '+' || peek() == '?')) {
			failed = true;
			return -1;
		}
		return rep;
	}

	// The character of a simple escape, or -1 when p_c has a meaning of its
	// own (a shorthand class or a boundary).
	static int escape_char(CharType p_c) {
		switch (p_c) {
			case 'n':
				return '\n';
			case 't':
				return '\t';
			case 'r':
				return '\r';
			case 'f':
				return '\f';
			case 'v':
				return '\v';
			case 'd':
			case 'w':
			case 's':
			case 'D':
			case 'W':
			case 'S':
			case 'b':
			case 'B':
				return -1;
			default:
				return p_c;
		}
	}

	static uint8_t shorthand_bit(CharType p_c) {
		switch (p_c) {
			case 'd':
				return TRex::SH_DIGIT;
			case 'w':
				return TRex::SH_WORD;
			case 's':
				return TRex::SH_SPACE;
			case 'D':
				return TRex::SH_NOT_DIGIT;
			case 'W':
				return TRex::SH_NOT_WORD;
			case 'S':
				return TRex::SH_NOT_SPACE;
			default:
				return 0;
		}
	}

	int add_class(TRex::CharClass &&p_class) {
		exp->classes.push_back(std::move(p_class));
		return add(N_CLASS, (int)exp->classes.size() - 1);
	}

	int parse_atom() {
		CharType c = peek();
		at++;
		switch (c) {
			case '(': {
				int capture = -1;
				if (at + 1 < len && peek() == '?' && pat[at + 1] == ':') {
					at += 2;
				} else {
					capture = exp->capture_count++;
				}
				int inner = parse_alt();
				if (failed) {
					return -1;
				}
				if (!more() || peek() != ')') {
					failed = true;
					return -1;
				}
				at++;
				int group = add(N_GROUP, capture);
				nodes[group].kids.push_back(inner);
				return group;
			}
			case '[':
				return parse_class();
			case '.':
				return add(N_ANY);
			case '^':
				return add(N_BOL);
			case '$':
				return add(N_EOL);
			case '*':
			case '+':
			case '?':
				failed = true; // nothing to repeat
				return -1;
			case '\\': {
				if (!more()) {
					failed = true;
					return -1;
				}
				CharType e = peek();
				at++;
				int plain = escape_char(e);
				if (plain >= 0) {
					return add(N_CHAR, plain);
				}
				if (e == 'b') {
					return add(N_WORD_B);
				}
				if (e == 'B') {
					return add(N_NOT_WORD_B);
				}
				TRex::CharClass cc;
				cc.shorthands = shorthand_bit(e);
				return add_class(std::move(cc));
			}
			default:
				return add(N_CHAR, c);
		}
	}

	// After "[": members up to the closing "]"; a "]" first is a member, a
	// "-" first or last is a member.
	int parse_class() {
		TRex::CharClass cc;
		if (more() && peek() == '^') {
			cc.negated = true;
			at++;
		}
		bool first = true;
		while (true) {
			if (!more()) {
				failed = true;
				return -1;
			}
			CharType c = peek();
			if (c == ']' && !first) {
				at++;
				break;
			}
			first = false;
			at++;
			int lo = c;
			if (c == '\\') {
				if (!more()) {
					failed = true;
					return -1;
				}
				CharType e = peek();
				at++;
				lo = escape_char(e);
				if (lo < 0) {
					uint8_t bit = shorthand_bit(e);
					if (!bit) { // \b and \B mean nothing inside a class
						failed = true;
						return -1;
					}
					cc.shorthands |= bit;
					continue;
				}
			}
			int hi = lo;
			if (at + 1 < len && peek() == '-' && pat[at + 1] != ']') {
				at++;
				CharType h = peek();
				at++;
				if (h == '\\') {
					if (!more()) {
						failed = true;
						return -1;
					}
					h = peek();
					at++;
					int eh = escape_char(h);
					if (eh < 0) { // a range cannot end in a class
						failed = true;
						return -1;
					}
					h = eh;
				}
				hi = h;
				if (hi < lo) {
					failed = true;
					return -1;
				}
			}
			cc.ranges.push_back(std::make_pair((CharType)lo, (CharType)hi));
		}
		return add_class(std::move(cc));
	}

	/* Code generator ***************************************************/

	int emit(TRex::Op p_op, int p_x = 0, int p_y = 0) {
		if ((int)exp->program.size() >= TRex::kMaxProgram) {
			failed = true;
			return 0;
		}
		exp->program.push_back(TRex::Inst{ p_op, p_x, p_y });
		return (int)exp->program.size() - 1;
	}

	// A split preferring the next instruction (greedy) or the target.
	void set_split(int p_at, int p_body, int p_out, bool p_greedy) {
		exp->program[p_at].x = p_greedy ? p_body : p_out;
		exp->program[p_at].y = p_greedy ? p_out : p_body;
	}

	void gen(int p_node) {
		if (failed) {
			return;
		}
		const Node &n = nodes[p_node];
		switch (n.kind) {
			case N_CHAR:
				emit(TRex::OP_CHAR, n.value);
				break;
			case N_ANY:
				emit(TRex::OP_ANY);
				break;
			case N_CLASS:
				emit(TRex::OP_CLASS, n.value);
				break;
			case N_BOL:
				emit(TRex::OP_BOL);
				break;
			case N_EOL:
				emit(TRex::OP_EOL);
				break;
			case N_WORD_B:
				emit(TRex::OP_WORD_B);
				break;
			case N_NOT_WORD_B:
				emit(TRex::OP_NOT_WORD_B);
				break;
			case N_CAT:
				for (int kid : n.kids) {
					gen(kid);
				}
				break;
			case N_ALT:
				gen_alt(p_node);
				break;
			case N_GROUP:
				if (n.value >= 0) {
					emit(TRex::OP_SAVE, n.value * 2);
				}
				gen(n.kids[0]);
				if (n.value >= 0) {
					emit(TRex::OP_SAVE, n.value * 2 + 1);
				}
				break;
			case N_REPEAT:
				gen_repeat(p_node);
				break;
		}
	}

	void gen_alt(int p_node) {
		// split L1 next; L1: a; jmp end; next: split L2 next2; ... last.
		std::vector<int> jumps;
		int count = (int)nodes[p_node].kids.size();
		for (int i = 0; i < count && !failed; i++) {
			int kid = nodes[p_node].kids[i];
			if (i + 1 < count) {
				int split = emit(TRex::OP_SPLIT);
				gen(kid);
				jumps.push_back(emit(TRex::OP_JMP));
				if (failed) {
					return;
				}
				set_split(split, split + 1, (int)exp->program.size(), true);
			} else {
				gen(kid);
			}
		}
		if (failed) {
			return;
		}
		for (int j : jumps) {
			exp->program[j].x = (int)exp->program.size();
		}
	}

	void gen_repeat(int p_node) {
		const Node &n = nodes[p_node];
		int kid = n.kids[0];
		int min = n.min, max = n.max;
		bool greedy = n.greedy;
		for (int i = 0; i < min && !failed; i++) {
			gen(kid);
		}
		if (failed) {
			return;
		}
		if (max < 0) {
			// loop: split body out; body; jmp loop; out:
			int loop = emit(TRex::OP_SPLIT);
			gen(kid);
			emit(TRex::OP_JMP, loop);
			if (failed) {
				return;
			}
			set_split(loop, loop + 1, (int)exp->program.size(), greedy);
			return;
		}
		// The optional copies nest: each one is tried only after the one
		// before it matched, and every split leaves to the common end.
		std::vector<int> splits;
		for (int i = min; i < max && !failed; i++) {
			splits.push_back(emit(TRex::OP_SPLIT));
			gen(kid);
		}
		if (failed) {
			return;
		}
		int out = (int)exp->program.size();
		for (int s : splits) {
			set_split(s, s + 1, out, greedy);
		}
	}
};

/* Compile and free *****************************************************/

TRex *TRex::compile(const CharType *p_pattern, int p_len) {
	if (!p_pattern || p_len < 0) {
		return nullptr;
	}
	TRex *exp = new TRex;
	exp->capture_count = 1; // capture 0: the whole match
	TRexCompiler c(p_pattern, p_len, exp);
	int root = c.parse_alt();
	if (!c.failed && c.more()) {
		c.failed = true; // a ")" without its "("
	}
	if (!c.failed) {
		c.emit(OP_SAVE, 0);
		c.gen(root);
		c.emit(OP_SAVE, 1);
		c.emit(OP_MATCH);
	}
	exp->slots = exp->capture_count * 2;
	exp->stride = (exp->slots + 3) & ~3;
	// Each thread list keeps slots per instruction: cap that memory too.
	if (c.failed || (long long)exp->program.size() * exp->stride > (1 << 20)) {
		delete exp;
		return nullptr;
	}
	int size = (int)exp->program.size();
	for (ThreadList &l : exp->lists) {
		l.dense.resize(size);
		l.sparse.resize(size);
		l.caps.resize((size_t)size * exp->stride);
	}
	exp->work_caps.resize(exp->stride);
	exp->stack.resize(size * 2 + 1);
	exp->result.assign(exp->stride, -1);
	if (exp->program[1].op == OP_CHAR) {
		exp->first_char = exp->program[1].x;
	}
	exp->_compute_first_set();
	return exp;
}

void TRex::free(TRex *p_exp) {
	delete p_exp;
}

/* Start filter *******************************************************/

template <class F>
bool TRex::_walk_to_consumers(int p_from, std::vector<int> &r_seen, int p_mark, F p_visit) const {
	std::vector<int> todo = { p_from };
	while (!todo.empty()) {
		int pc = todo.back();
		todo.pop_back();
		if (r_seen[pc] == p_mark) {
			continue;
		}
		r_seen[pc] = p_mark;
		const Inst &in = program[pc];
		switch (in.op) {
			case OP_JMP:
				todo.push_back(in.x);
				break;
			case OP_SPLIT:
				todo.push_back(in.x);
				todo.push_back(in.y);
				break;
			case OP_SAVE:
				todo.push_back(pc + 1);
				break;
			case OP_CHAR:
			case OP_CLASS:
				p_visit(pc);
				break;
			default: // any character, an anchor, an assertion or the match
				return false;
		}
	}
	return true;
}

void TRex::_compute_first_set() {
	std::vector<int> seen(program.size(), -1);
	if (!_walk_to_consumers(0, seen, 0, [this](int pc) { first_insts.push_back(pc); })) {
		first_insts.clear(); // no filter
		return;
	}
	for (int c = 0; c < 256; c++) {
		first_set[c] = _can_start((CharType)c);
	}
	has_first_set = true;
	_compute_second_set();
}

// The characters below 128 an instruction accepts, as two 64-bit words.
static void _accepted_ascii(const TRex::Inst &p_in, const std::vector<TRex::CharClass> &p_classes, uint64_t r_bits[2]) {
	for (int c = 0; c < 128; c++) {
		bool in = p_in.op == TRex::OP_CHAR ? (CharType)c == (CharType)p_in.x : p_classes[p_in.x].contains((CharType)c);
		if (in) {
			r_bits[c >> 6] |= uint64_t(1) << (c & 63);
		}
	}
}

void TRex::_compute_second_set() {
	// Bounded work: each first instruction walks the program at most once.
	if ((long long)first_insts.size() * (long long)program.size() > (1 << 20)) {
		return;
	}
	std::vector<int> seen(program.size(), -1);
	for (int f : first_insts) {
		uint64_t follow[2] = { 0, 0 };
		const bool any = !_walk_to_consumers(f + 1, seen, f, [&](int pc) { _accepted_ascii(program[pc], classes, follow); });
		if (any) {
			follow[0] = follow[1] = ~uint64_t(0);
		}
		uint64_t firsts[2] = { 0, 0 };
		_accepted_ascii(program[f], classes, firsts);
		for (int c = 0; c < 128; c++) {
			if ((firsts[c >> 6] >> (c & 63)) & 1) {
				second_set[c][0] |= follow[0];
				second_set[c][1] |= follow[1];
			}
		}
	}
	has_second_set = true;
}

bool TRex::_can_start(CharType p_c) const {
	for (int pc : first_insts) {
		const Inst &in = program[pc];
		if (in.op == OP_CHAR ? p_c == (CharType)in.x : classes[in.x].contains(p_c)) {
			return true;
		}
	}
	return false;
}

/* Pike machine *********************************************************/

// Copies a thread's slots (p_stride, a multiple of four): a few 16-byte
// moves instead of a call, as every step of every live thread copies them.
static inline void _copy_slots(int *p_dst, const int *p_src, int p_stride) {
	for (int i = 0; i < p_stride; i += 4) {
		memcpy(p_dst + i, p_src + i, 4 * sizeof(int));
	}
}

// Follows every empty-width path from p_pc at p_pos in priority order,
// adding each instruction once per step; the consuming ones (and the
// match) keep a copy of the capture slots they were reached with. The
// walk uses its own stack, so deep programs cannot overflow the C stack.
void TRex::_add_thread(ThreadList &p_list, int p_pc, const CharType *p_text, int p_pos, int p_begin, int p_end) {
	// Raw pointers: this runs once per live thread per character.
	const Inst *prog = program.data();
	int *caps = work_caps.data();
	int *dense = p_list.dense.data();
	int *sparse = p_list.sparse.data();
	int count = p_list.count;
	// Each instruction enters the list once per step, so the stack holds at
	// most one entry per split and one per save: sized at compile time.
	Pending *stk = stack.data();
	int top = 0;
	stk[top++] = Pending{ p_pc, 0, 0 };
	while (top) {
		Pending p = stk[--top];
		if (p.pc < 0) {
			caps[p.slot] = p.value;
			continue;
		}
		int pc = p.pc;
		while (true) {
			int i = sparse[pc];
			if (i < count && dense[i] == pc) {
				break;
			}
			sparse[pc] = count;
			dense[count++] = pc;
			const Inst &in = prog[pc];
			bool go_on = true;
			switch (in.op) {
				case OP_JMP:
					pc = in.x;
					continue;
				case OP_SPLIT:
					stk[top++] = Pending{ in.y, 0, 0 };
					pc = in.x;
					continue;
				case OP_SAVE:
					stk[top++] = Pending{ -1, in.x, caps[in.x] };
					caps[in.x] = p_pos;
					break;
				case OP_BOL:
					go_on = p_pos == p_begin;
					break;
				case OP_EOL:
					go_on = p_pos == p_end;
					break;
				case OP_WORD_B:
				case OP_NOT_WORD_B: {
					bool before = p_pos > p_begin && _is_word(p_text[p_pos - 1]);
					bool after = p_pos < p_end && _is_word(p_text[p_pos]);
					go_on = (before != after) == (in.op == OP_WORD_B);
				} break;
				default: // consumes a character, or is the match
					_copy_slots(p_list.caps.data() + (size_t)pc * stride, caps, stride);
					go_on = false;
					break;
			}
			if (!go_on) {
				break;
			}
			pc++;
		}
	}
	p_list.count = count;
}

bool TRex::search_range(const CharType *p_text, int p_begin, int p_end, int &r_begin, int &r_end) {
	std::fill(result.begin(), result.end(), -1);
	if (!p_text || p_begin < 0 || p_begin >= p_end) {
		return false;
	}
	ThreadList *cur = &lists[0];
	ThreadList *next = &lists[1];
	cur->count = 0;
	bool matched = false;
	for (int pos = p_begin;; pos++) {
		if (!matched) {
			if (cur->count == 0 && has_first_set) {
				// Nothing alive: jump to where a match could begin.
				while (pos < p_end) {
					if (first_char >= 0) {
						const CharType *hit = wmemchr(p_text + pos, (CharType)first_char, p_end - pos);
						if (!hit) {
							pos = p_end;
							break;
						}
						pos = (int)(hit - p_text);
					} else {
						while (pos < p_end && !_first_ok(p_text[pos])) {
							pos++;
						}
						if (pos >= p_end) {
							break;
						}
					}
					if (_second_ok(p_text, pos, p_end)) {
						break;
					}
					pos++;
				}
				if (pos >= p_end) {
					break;
				}
			}
			// A thread that starts where no match can begin would only die:
			// it is not started (it has the lowest priority, so the threads
			// before it never notice).
			if (pos >= p_end || _may_start(p_text, pos, p_end)) {
				std::fill(work_caps.begin(), work_caps.end(), -1);
				_add_thread(*cur, 0, p_text, pos, p_begin, p_end);
			}
		}
		if (cur->count == 0) {
			break;
		}
		bool in_range = pos < p_end;
		CharType c = in_range ? p_text[pos] : 0;
		next->count = 0;
		for (int i = 0; i < cur->count; i++) {
			int pc = cur->dense[i];
			const Inst &in = program[pc];
			bool step;
			switch (in.op) {
				case OP_CHAR:
					step = in_range && c == (CharType)in.x;
					break;
				case OP_ANY:
					step = in_range;
					break;
				case OP_CLASS:
					step = in_range && classes[in.x].contains(c);
					break;
				case OP_MATCH:
					// Threads after this one have lower priority: drop them.
					matched = true;
					_copy_slots(result.data(), cur->caps.data() + (size_t)pc * stride, stride);
					i = cur->count;
					continue;
				default:
					continue; // passed through during the closure
			}
			if (step) {
				_copy_slots(work_caps.data(), cur->caps.data() + (size_t)pc * stride, stride);
				_add_thread(*next, pc + 1, p_text, pos + 1, p_begin, p_end);
			}
		}
		std::swap(cur, next);
		if (!in_range) {
			break;
		}
	}
	if (!matched) {
		return false;
	}
	r_begin = result[0];
	r_end = result[1];
	return true;
}

bool TRex::get_capture(int p_index, int &r_start, int &r_len) const {
	if (p_index < 0 || p_index >= capture_count) {
		return false;
	}
	int s = result[p_index * 2];
	int e = result[p_index * 2 + 1];
	if (s < 0 || e < s) {
		r_start = -1;
		r_len = 0;
	} else {
		r_start = s;
		r_len = e - s;
	}
	return true;
}
