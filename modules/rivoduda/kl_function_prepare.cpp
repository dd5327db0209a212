/*************************************************************************/
/*  kl_function_prepare.cpp                                              */
/*************************************************************************/

// Making a function's run form (kl_function_run.h): one walk over the
// stored code checks every instruction, a second rewrites the opcode words
// the interpreter has faster forms for. Done once per record, by the
// compiler when a function is finished or by the first call of a record
// filled by hand.
//
// A record whose code fails a check runs the checked interpreter: the
// fault (a cut-short instruction, an index outside its table, a jump into
// the middle of an instruction...) is reported when, and only if, the call
// reaches it, as it always was.

#include "modules/rivoduda/kl_function_run.h"

#include "core/error_macros.h"
#include "modules/rivoduda/kl_functions.h"

#include <algorithm>
#include <limits.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>

// The checks of the test builds (the sanitizers' and the debug ones).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(NDEBUG)
#define KL_PREPARE_CHECK_READERS 1
#else
#define KL_PREPARE_CHECK_READERS 0
#endif

std::atomic<uint32_t> kl_code_epoch{ 1 };

void kl_code_epoch_advance() {
	kl_code_epoch.fetch_add(1, std::memory_order_relaxed);
}

KLRunCode::~KLRunCode() {
	if (sites)
		memdelete_arr(sites);
	if (member_sites)
		memdelete_arr(member_sites);
	if (constant_sites)
		memdelete_arr(constant_sites);
	if (replaced && replaced->refs.unref())
		memdelete(replaced);
}

/* ---- holds ----------------------------------------------------------- */

void KLRunCodeRef::replace(KLRunCode *p_run) {
	KLRunCode *old = ptr;
	if (old) {
		// Keeps the old form alive with the new one: a call further up the
		// stack may still be running it.
		p_run->replaced = old;
	}
	__atomic_store_n(&ptr, p_run, __ATOMIC_RELEASE);
}

KLRunCodeRef::KLRunCodeRef(const KLRunCodeRef &p_other) {
	ptr = p_other.get();
	if (ptr)
		ptr->refs.ref_held();
}

KLRunCodeRef &KLRunCodeRef::operator=(const KLRunCodeRef &p_other) {
	KLRunCode *taken = p_other.get();
	if (taken)
		taken->refs.ref_held(); // before the release: they may be one form
	KLRunCode *old = ptr;
	ptr = taken;
	if (old && old->refs.unref())
		memdelete(old);
	return *this;
}

KLRunCodeRef::~KLRunCodeRef() {
	if (ptr && ptr->refs.unref())
		memdelete(ptr);
}

/* ---- the checks ------------------------------------------------------ */

namespace {

// The tables an instruction's words index.
struct KLPrepareLimits {
	int code_size;
	int stack_size;
	int call_size;
	int constant_count;
	int global_names_count;
};

// An address word that the unchecked interpreter may resolve: stack slots
// and local constants inside their tables, class constants naming an entry
// of the name table; the other kinds are resolved (and checked) at run
// time as before.
bool kl_prepare_address(int p_word, const KLPrepareLimits &p_limits) {
	const int type = p_word >> KLFunction::ADDR_BITS;
	const int index = p_word & KLFunction::ADDR_MASK;
	switch (type) {
		case KLFunction::ADDR_TYPE_SELF:
		case KLFunction::ADDR_TYPE_CLASS:
		case KLFunction::ADDR_TYPE_MEMBER:
		case KLFunction::ADDR_TYPE_GLOBAL:
		case KLFunction::ADDR_TYPE_NIL:
			return true;
		case KLFunction::ADDR_TYPE_CLASS_CONSTANT:
			return index < p_limits.global_names_count;
		case KLFunction::ADDR_TYPE_LOCAL_CONSTANT:
			return index < p_limits.constant_count;
		case KLFunction::ADDR_TYPE_STACK:
		case KLFunction::ADDR_TYPE_STACK_VARIABLE:
			return index < p_limits.stack_size;
		default:
			return false;
	}
}

// What one instruction is made of, for the checks: its length, which of
// its words are addresses, which is a jump target.
struct KLPrepareShape {
	int length = 0; // 0: not an instruction the checks accept
	int first_address = 0; // addresses fill [first_address, first_address + address_count)
	int address_count = 0;
	int extra_address = -1; // one address outside that run (a destination)
	int target = -1; // word holding a jump target
	int name = -1; // word holding a name-table index
	int dest = -1; // address words the instruction stores into
	int dest2 = -1;
};

// The shape of the instruction at p_ip, reading no word past p_limits.
KLPrepareShape kl_prepare_shape(const int *p_code, int p_ip, const KLPrepareLimits &p_limits) {
	KLPrepareShape s;
	const int left = p_limits.code_size - p_ip;
	auto count_at = [&](int p_ofs) { return p_ofs < left ? p_code[p_ip + p_ofs] : -1; };
	switch (p_code[p_ip]) {
		case KLFunction::OPCODE_OPERATOR: {
			const int op = count_at(KL_RUN_W_OP);
			if (op < 0 || op >= Variant::OP_MAX)
				return s;
			s.length = KL_RUN_W_OP_NEXT, s.first_address = KL_RUN_W_OP_LEFT, s.address_count = 3, s.dest = KL_RUN_W_OP_DST;
		} break;
		case KLFunction::OPCODE_EXTENDS_TEST:
		case KLFunction::OPCODE_GET:
			static_assert(KL_RUN_W_EXTENDS_NEXT == KL_RUN_W_GET_NEXT && KL_RUN_W_EXTENDS_DST == KL_RUN_W_GET_DST, "one shape");
			s.length = KL_RUN_W_GET_NEXT, s.first_address = KL_RUN_W_GET_BASE, s.address_count = 3, s.dest = KL_RUN_W_GET_DST;
			break;
		case KLFunction::OPCODE_SET:
			s.length = KL_RUN_W_SET_NEXT, s.first_address = KL_RUN_W_SET_BASE, s.address_count = 3;
			break;
		case KLFunction::OPCODE_SET_NAMED:
		case KLFunction::OPCODE_GET_NAMED:
			static_assert(KL_RUN_W_SET_NEXT == KL_RUN_W_GET_NEXT && KL_RUN_W_SET_VALUE == KL_RUN_W_GET_DST && KL_RUN_W_SET_NAME == KL_RUN_W_GET_NAME, "one shape");
			s.length = KL_RUN_W_GET_NEXT, s.first_address = KL_RUN_W_GET_BASE, s.address_count = 1, s.extra_address = KL_RUN_W_GET_DST, s.name = KL_RUN_W_GET_NAME;
			if (p_code[p_ip] == KLFunction::OPCODE_GET_NAMED)
				s.dest = KL_RUN_W_GET_DST;
			break;
		case KLFunction::OPCODE_ASSIGN:
			s.length = KL_RUN_W_ASSIGN_NEXT, s.first_address = KL_RUN_W_ASSIGN_DST, s.address_count = 2, s.dest = KL_RUN_W_ASSIGN_DST;
			break;
		case KLFunction::OPCODE_ASSIGN_TRUE:
		case KLFunction::OPCODE_ASSIGN_FALSE:
		case KLFunction::OPCODE_YIELD_RESUME:
			static_assert(KL_RUN_W_ASSIGN_BOOL_NEXT == KL_RUN_W_RESUME_NEXT && KL_RUN_W_ASSIGN_BOOL_DST == KL_RUN_W_RESUME_DST, "one shape");
			s.length = KL_RUN_W_RESUME_NEXT, s.first_address = KL_RUN_W_RESUME_DST, s.address_count = 1, s.dest = KL_RUN_W_RESUME_DST;
			break;
		case KLFunction::OPCODE_RETURN:
		case KLFunction::OPCODE_ASSERT:
			static_assert(KL_RUN_W_RETURN_NEXT == KL_RUN_W_ASSERT_NEXT && KL_RUN_W_RETURN_VALUE == KL_RUN_W_ASSERT_COND, "one shape");
			s.length = KL_RUN_W_RETURN_NEXT, s.first_address = KL_RUN_W_RETURN_VALUE, s.address_count = 1;
			break;
		case KLFunction::OPCODE_CONSTRUCT: {
			const int t = count_at(KL_RUN_W_CONSTRUCT_TYPE);
			const int n = count_at(KL_RUN_W_CONSTRUCT_ARGC);
			if (t < 0 || t >= Variant::VARIANT_MAX || n < 0 || n > p_limits.call_size)
				return s;
			s.length = KL_RUN_W_CONSTRUCT_FIXED + n, s.first_address = KL_RUN_W_CONSTRUCT_ARGS, s.address_count = n + 1, s.dest = KL_RUN_W_CONSTRUCT_ARGS + n;
		} break;
		case KLFunction::OPCODE_CONSTRUCT_ARRAY: {
			const int n = count_at(KL_RUN_W_ARRAY_COUNT);
			if (n < 0 || n > left)
				return s;
			s.length = KL_RUN_W_ARRAY_FIXED + n, s.first_address = KL_RUN_W_ARRAY_ITEMS, s.address_count = n + 1, s.dest = KL_RUN_W_ARRAY_ITEMS + n;
		} break;
		case KLFunction::OPCODE_CONSTRUCT_DICTIONARY: {
			const int n = count_at(KL_RUN_W_DICT_COUNT);
			if (n < 0 || n > left / 2)
				return s;
			s.length = KL_RUN_W_DICT_FIXED + 2 * n, s.first_address = KL_RUN_W_DICT_KEYS, s.address_count = 2 * n + 1, s.dest = KL_RUN_W_DICT_KEYS + 2 * n;
		} break;
		case KLFunction::OPCODE_CALL:
		case KLFunction::OPCODE_CALL_RETURN: {
			const int n = count_at(KL_RUN_W_CALL_ARGC);
			if (n < 0 || n > p_limits.call_size)
				return s;
			// The destination of OPCODE_CALL is never read.
			const bool ret = p_code[p_ip] == KLFunction::OPCODE_CALL_RETURN;
			s.length = KL_RUN_W_CALL_FIXED + n, s.first_address = KL_RUN_W_CALL_ARGS, s.address_count = n + (ret ? 1 : 0), s.extra_address = KL_RUN_W_CALL_BASE, s.name = KL_RUN_W_CALL_NAME;
			if (ret)
				s.dest = KL_RUN_W_CALL_ARGS + n;
		} break;
		case KLFunction::OPCODE_CALL_BUILT_IN: {
			const int f = count_at(KL_RUN_W_BUILT_IN_FUNC);
			const int n = count_at(KL_RUN_W_BUILT_IN_ARGC);
			if (f < 0 || f >= KLFunctions::FUNC_MAX || n < 0 || n > p_limits.call_size)
				return s;
			s.length = KL_RUN_W_BUILT_IN_FIXED + n, s.first_address = KL_RUN_W_BUILT_IN_ARGS, s.address_count = n + 1, s.dest = KL_RUN_W_BUILT_IN_ARGS + n;
		} break;
		case KLFunction::OPCODE_CALL_SELF_BASE: {
			const int n = count_at(KL_RUN_W_SELF_BASE_ARGC);
			if (n < 0 || n > p_limits.call_size)
				return s;
			s.length = KL_RUN_W_SELF_BASE_FIXED + n, s.first_address = KL_RUN_W_SELF_BASE_ARGS, s.address_count = n + 1, s.name = KL_RUN_W_SELF_BASE_NAME, s.dest = KL_RUN_W_SELF_BASE_ARGS + n;
		} break;
		case KLFunction::OPCODE_YIELD:
		case KLFunction::OPCODE_JUMP_TO_DEF_ARGUMENT:
		case KLFunction::OPCODE_END:
			static_assert(KL_RUN_W_YIELD_NEXT == KL_RUN_W_DEF_ARGUMENT_NEXT, "one shape");
			s.length = KL_RUN_W_YIELD_NEXT;
			break;
		case KLFunction::OPCODE_YIELD_SIGNAL:
			s.length = KL_RUN_W_SIGNAL_NEXT, s.first_address = KL_RUN_W_SIGNAL_OBJECT, s.address_count = 2;
			break;
		case KLFunction::OPCODE_JUMP:
			s.length = KL_RUN_W_JUMP_NEXT, s.target = KL_RUN_W_JUMP_TARGET;
			break;
		case KLFunction::OPCODE_JUMP_IF:
		case KLFunction::OPCODE_JUMP_IF_NOT:
			s.length = KL_RUN_W_BRANCH_NEXT, s.first_address = KL_RUN_W_BRANCH_COND, s.address_count = 1, s.target = KL_RUN_W_BRANCH_TARGET;
			break;
		case KLFunction::OPCODE_ITERATE_BEGIN:
		case KLFunction::OPCODE_ITERATE:
			s.length = KL_RUN_W_ITER_NEXT, s.first_address = KL_RUN_W_ITER_COUNTER, s.address_count = 2, s.extra_address = KL_RUN_W_ITER_VARIABLE, s.target = KL_RUN_W_ITER_EXIT, s.dest = KL_RUN_W_ITER_COUNTER, s.dest2 = KL_RUN_W_ITER_VARIABLE;
			break;
		case KLFunction::OPCODE_LINE:
			s.length = KL_RUN_W_LINE_NEXT;
			break;
		default: // OPCODE_CALL_SELF has no length; anything else no meaning
			return s;
	}
	if (s.length > left)
		s.length = 0;
	return s;
}

// Whether every instruction of p_code is well formed, marking in r_starts
// where each begins; jumps and default-argument entries must land on one.
bool kl_prepare_check(const int *p_code, const KLPrepareLimits &p_limits, const int *p_defaults, int p_default_count, Vector<uint8_t> &r_starts) {
	uint8_t *starts = r_starts.ptr();
	for (int ip = 0; ip < p_limits.code_size;) {
		const KLPrepareShape s = kl_prepare_shape(p_code, ip, p_limits);
		if (!s.length)
			return false;
		for (int i = 0; i < s.address_count; i++) {
			if (!kl_prepare_address(p_code[ip + s.first_address + i], p_limits))
				return false;
		}
		if (s.extra_address >= 0 && !kl_prepare_address(p_code[ip + s.extra_address], p_limits))
			return false;
		if (s.name >= 0 && (p_code[ip + s.name] < 0 || p_code[ip + s.name] >= p_limits.global_names_count))
			return false;
		starts[ip] = 1;
		ip += s.length;
	}
	starts[p_limits.code_size] = 1; // running off the end ends the call
	auto lands = [&](int p_to) { return p_to >= 0 && p_to <= p_limits.code_size && starts[p_to]; };
	for (int ip = 0; ip < p_limits.code_size;) {
		const KLPrepareShape s = kl_prepare_shape(p_code, ip, p_limits);
		if (s.target >= 0 && !lands(p_code[ip + s.target]))
			return false;
		ip += s.length;
	}
	for (int i = 0; i < p_default_count; i++) {
		if (!lands(p_defaults[i]))
			return false;
	}
	return true;
}

/* ---- the rewrites ---------------------------------------------------- */

// The internal opcode of an operator, and of the operator fused with the
// instruction after it; 0 when it has none.
void kl_prepare_operator_opcodes(int p_op, int &r_alone, int &r_fused) {
	r_alone = r_fused = 0;
	switch (p_op) {
#define KL_PREPARE_OP_CASE(m_name, m_op)       \
	case m_op:                                 \
		r_alone = KL_RUN_OP_##m_name;          \
		r_fused = KL_RUN_OP_##m_name##_ASSIGN; \
		break;
		KL_RUN_ARITH_OPS(KL_PREPARE_OP_CASE)
#undef KL_PREPARE_OP_CASE
#define KL_PREPARE_CMP_CASE(m_name, m_op)           \
	case m_op:                                      \
		r_alone = KL_RUN_OP_##m_name;               \
		r_fused = KL_RUN_OP_##m_name##_JUMP_IF_NOT; \
		break;
		KL_RUN_COMPARE_OPS(KL_PREPARE_CMP_CASE)
#undef KL_PREPARE_CMP_CASE
		default:
			break;
	}
}

inline bool kl_prepare_is_temporary(int p_word) {
	return (p_word >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_STACK;
}

// A stack slot: a temporary, a parameter or a local.
inline bool kl_prepare_is_stack(int p_word) {
	const int type = p_word >> KLFunction::ADDR_BITS;
	return type == KLFunction::ADDR_TYPE_STACK || type == KLFunction::ADDR_TYPE_STACK_VARIABLE;
}

// A stack slot or local constant: an operand the run form's operator
// forms read with no check of its kind.
inline bool kl_prepare_is_slot(int p_word) {
	return kl_prepare_is_stack(p_word) || (p_word >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_LOCAL_CONSTANT;
}

// An operator on stack slots and constants, alone or with a result that
// is a temporary the next instruction consumes: `x op= y` (an ASSIGN of it
// into a stack slot) or a comparison tested by a JUMP_IF_NOT; an arithmetic
// operator on a member, alone, assigned, or `m op= y` on a member m. Other
// operands keep the general instruction. Checked code
// only, so every word read exists. The fused forms may leave the
// temporary as it was (the `op=` forms store only into the ASSIGN's
// target, the tests of two INTs only jump): in compiled code (p_compiled)
// nothing reads the temporary after the instruction that consumes it, but
// code made by hand may, so there they are not made.
void kl_prepare_operator(const int *p_code, int p_ip, int p_limits_code_size, const Vector<uint8_t> &p_starts, bool p_compiled, const Variant *p_constants, int *r_words) {
	int alone, fused;
	kl_prepare_operator_opcodes(p_code[p_ip + KL_RUN_W_OP], alone, fused);
	if (!alone)
		return;
	const int left = p_code[p_ip + KL_RUN_W_OP_LEFT];
	const int right = p_code[p_ip + KL_RUN_W_OP_RIGHT];
	const int dst = p_code[p_ip + KL_RUN_W_OP_DST];
	const int next = p_ip + KL_RUN_W_OP_NEXT;
	const bool compare = p_code[p_ip + KL_RUN_W_OP] <= Variant::OP_GREATER_EQUAL;
	const auto is_member = [](int p_word) { return (p_word >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_MEMBER; };
	// An arithmetic operator on a member and a member, stack slot or
	// constant, into a stack slot: the member forms, alone or with the
	// ASSIGN of its result into a stack slot (or into its left operand,
	// the member, in place).
	if (!compare && kl_prepare_is_stack(dst) && (is_member(left) || is_member(right)) && (is_member(left) || kl_prepare_is_slot(left)) && (is_member(right) || kl_prepare_is_slot(right))) {
		r_words[p_ip] = KL_RUN_OP_MEMBER;
		if (!p_compiled || next >= p_limits_code_size || !p_starts[next] || !kl_prepare_is_temporary(dst))
			return;
		if (p_code[next] != KLFunction::OPCODE_ASSIGN || p_code[next + KL_RUN_W_ASSIGN_SRC] != dst)
			return;
		const int target = p_code[p_ip + KL_RUN_W_OP_ASSIGN_TARGET];
		if (kl_prepare_is_stack(target))
			r_words[p_ip] = KL_RUN_OP_MEMBER_ASSIGN;
		else if (is_member(left) && target == left && kl_prepare_is_slot(right))
			r_words[p_ip] = KL_RUN_OP_MEMBER_INPLACE;
		return;
	}
	if (!kl_prepare_is_slot(right) || !kl_prepare_is_slot(dst))
		return;
	const bool left_slot = kl_prepare_is_slot(left);
	// Its result stored by the next instruction, alone, into a member of
	// the object in a stack slot: the operator and the store in one.
	if (!compare && p_compiled && left_slot && kl_prepare_is_temporary(dst) && next < p_limits_code_size && p_starts[next] && p_code[next] == KLFunction::OPCODE_SET_NAMED && p_code[next + KL_RUN_W_SET_VALUE] == dst && kl_prepare_is_stack(p_code[next + KL_RUN_W_SET_BASE]) && p_code[next + KL_RUN_W_SET_BASE] != dst) {
		r_words[p_ip] = KL_RUN_OP_SET_MEMBER_S;
		return;
	}
	// The kind of the forms that read each operand from its own table.
	const bool right_constant = (right >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_LOCAL_CONSTANT;
	const int kind = !kl_prepare_is_stack(left) ? KL_RUN_KIND_ANY : right_constant ? KL_RUN_KIND_SK
			: kl_prepare_is_stack(right)                                           ? KL_RUN_KIND_SS
																				   : KL_RUN_KIND_ANY;
	// A compiled record's constants never change: an INT one is read once.
	const bool int_constant = p_compiled && kind == KL_RUN_KIND_SK && p_constants[right & KLFunction::ADDR_MASK].get_type() == Variant::INT;
	const int kind_or_int = int_constant ? KL_RUN_KIND_SI : kind;
	// The form of kind p_kind in the family starting at p_first; an _SI
	// form holds the constant in the operator's word.
	const auto take = [&](int p_first, int p_kind) {
		r_words[p_ip] = p_first + p_kind;
		r_words[p_ip + KL_RUN_W_OP] = p_kind == KL_RUN_KIND_SI || p_kind == KL_RUN_KIND_SI_IN ? int(p_constants[right & KLFunction::ADDR_MASK]) : p_code[p_ip + KL_RUN_W_OP];
	};
	if (left_slot)
		take(alone, !compare && kl_prepare_is_stack(dst) ? kind_or_int : KL_RUN_KIND_ANY);
	if (next >= p_limits_code_size || !p_starts[next] || !kl_prepare_is_temporary(dst))
		return;
	if (compare) {
		if (p_compiled && left_slot && p_code[next] == KLFunction::OPCODE_JUMP_IF_NOT && p_code[next + KL_RUN_W_BRANCH_COND] == dst)
			take(fused, kind_or_int);
		return;
	}
	if (!p_compiled || p_code[next] != KLFunction::OPCODE_ASSIGN || p_code[next + KL_RUN_W_ASSIGN_SRC] != dst)
		return;
	const int target = p_code[p_ip + KL_RUN_W_OP_ASSIGN_TARGET];
	if (left_slot && kl_prepare_is_slot(target) && (target >> KLFunction::ADDR_BITS) != KLFunction::ADDR_TYPE_LOCAL_CONSTANT) {
		const bool in_place = target == left;
		take(fused, in_place && kind_or_int == KL_RUN_KIND_SS ? KL_RUN_KIND_SS_IN : in_place && kind_or_int == KL_RUN_KIND_SI ? KL_RUN_KIND_SI_IN
																															  : kind_or_int);
	}
}

// The loop the compiler writes for `for v in range(...)` (one or two
// arguments):
//   R: CALL_BUILT_IN range n args... T     ASSIGN C T
//   B: ITERATE_BEGIN K C X v               JUMP Y
//   X: JUMP end                            I: ITERATE K C X v     Y: body
// Both the start and the ITERATE get the counting forms.
void kl_prepare_range(const int *p_code, int p_ip, const KLPrepareLimits &p_limits, const Vector<uint8_t> &p_starts, int *r_words) {
	const int n = p_code[p_ip + KL_RUN_W_BUILT_IN_ARGC];
	if (p_code[p_ip + KL_RUN_W_BUILT_IN_FUNC] != KLFunctions::GEN_RANGE || (n != 1 && n != 2))
		return;
	const int tmp = p_code[p_ip + KL_RUN_W_BUILT_IN_ARGS + n];
	const int assign = p_ip + KL_RUN_W_BUILT_IN_FIXED + n;
	const int begin = assign + KL_RUN_W_ASSIGN_NEXT;
	if (begin + KL_RUN_W_ITER_NEXT + KL_RUN_W_JUMP_NEXT + KL_RUN_W_JUMP_NEXT + KL_RUN_W_ITER_NEXT > p_limits.code_size || !p_starts[assign] || !p_starts[begin])
		return;
	const int container = p_code[assign + KL_RUN_W_ASSIGN_DST];
	if (p_code[assign] != KLFunction::OPCODE_ASSIGN || p_code[assign + KL_RUN_W_ASSIGN_SRC] != tmp || !kl_prepare_is_temporary(container))
		return;
	if (p_code[begin] != KLFunction::OPCODE_ITERATE_BEGIN || p_code[begin + KL_RUN_W_ITER_CONTAINER] != container)
		return;
	const int counter = p_code[begin + KL_RUN_W_ITER_COUNTER];
	const int exit = p_code[begin + KL_RUN_W_ITER_EXIT];
	const int variable = p_code[begin + KL_RUN_W_ITER_VARIABLE];
	const int iterate = exit + KL_RUN_W_JUMP_NEXT;
	if (exit != begin + KL_RUN_W_ITER_NEXT + KL_RUN_W_JUMP_NEXT || !p_starts[begin + KL_RUN_W_ITER_NEXT] || !p_starts[exit] || !p_starts[iterate])
		return;
	if (p_code[begin + KL_RUN_W_ITER_NEXT] != KLFunction::OPCODE_JUMP || p_code[exit] != KLFunction::OPCODE_JUMP)
		return;
	if (!kl_prepare_is_stack(variable))
		return;
	if (!kl_prepare_is_temporary(counter) || counter == container || variable == counter || variable == container)
		return;
	if (p_code[iterate] != KLFunction::OPCODE_ITERATE || p_code[iterate + KL_RUN_W_ITER_COUNTER] != counter || p_code[iterate + KL_RUN_W_ITER_CONTAINER] != container || p_code[iterate + KL_RUN_W_ITER_EXIT] != exit || p_code[iterate + KL_RUN_W_ITER_VARIABLE] != variable)
		return;
	r_words[p_ip] = KL_RUN_RANGE_BEGIN;
	r_words[iterate] = KL_RUN_RANGE_ITERATE;
}

// A call of a name other than "free" (p_direct) in compiled code: the form
// that runs it in the caller's loop, when the result, if any, goes to a
// stack slot. On self; or on a stack slot when every argument is a stack
// slot or a local constant (the form then reads them all with no test of
// their kind of address, so it never leaves once it has begun to copy); or
// "new" (p_new) on a class constant, with the same arguments.
void kl_prepare_call(const int *p_code, int p_ip, bool p_direct, bool p_new, int *r_words) {
	if (!p_direct)
		return;
	const int argc = p_code[p_ip + KL_RUN_W_CALL_ARGC];
	const int base = p_code[p_ip + KL_RUN_W_CALL_BASE];
	const bool ret = p_code[p_ip] == KLFunction::OPCODE_CALL_RETURN;
	const bool new_of_constant = p_new && (base >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_CLASS_CONSTANT;
	if (kl_prepare_is_stack(base) || new_of_constant) {
		if (ret && !kl_prepare_is_stack(p_code[p_ip + KL_RUN_W_CALL_ARGS + argc]))
			return;
		if (!ret && new_of_constant)
			return; // a dropped new object takes the general instruction
		for (int i = 0; i < argc; i++) {
			if (!kl_prepare_is_slot(p_code[p_ip + KL_RUN_W_CALL_ARGS + i]))
				return;
		}
		if (new_of_constant)
			r_words[p_ip] = KL_RUN_CALL_NEW;
		else if (!ret)
			r_words[p_ip] = KL_RUN_CALL_OTHER;
		else if (p_code[p_ip + KL_RUN_W_CALL_ARGS + argc] == base && (base >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_STACK)
			r_words[p_ip] = KL_RUN_CALL_OTHER_RETURN_BASE;
		else
			r_words[p_ip] = KL_RUN_CALL_OTHER_RETURN;
		return;
	}
	if ((base >> KLFunction::ADDR_BITS) != KLFunction::ADDR_TYPE_SELF)
		return;
	// One argument in a stack slot: the _1 forms.
	const int one = argc == 1 && kl_prepare_is_stack(p_code[p_ip + KL_RUN_W_CALL_ARGS]) ? KL_RUN_CALL_SELF_1 - KL_RUN_CALL_SELF : 0;
	if (!ret) {
		r_words[p_ip] = KL_RUN_CALL_SELF + one;
		return;
	}
	if (kl_prepare_is_stack(p_code[p_ip + KL_RUN_W_CALL_ARGS + argc]))
		r_words[p_ip] = KL_RUN_CALL_SELF_RETURN + one;
}

// Whether the instruction at p_ip (of shape p_shape) makes its function one
// that needs a counted self (KLRunCode::needs_counted_self): an operand or a
// call's base that is self, a call of any kind (which runs other code), a
// conversion to a type (a text of an object asks the object), an
// iteration (an object's own iterator is code), a yield (whose state keeps
// a copy of self).
bool kl_prepare_needs_counted_self(const int *p_code, int p_ip, const KLPrepareShape &p_shape) {
	switch (p_code[p_ip]) {
		case KLFunction::OPCODE_CALL:
		case KLFunction::OPCODE_CALL_RETURN:
		case KLFunction::OPCODE_CALL_BUILT_IN:
		case KLFunction::OPCODE_CALL_SELF:
		case KLFunction::OPCODE_CALL_SELF_BASE:
		case KLFunction::OPCODE_CONSTRUCT:
		case KLFunction::OPCODE_ITERATE_BEGIN:
		case KLFunction::OPCODE_ITERATE:
		case KLFunction::OPCODE_YIELD:
		case KLFunction::OPCODE_YIELD_SIGNAL:
			return true;
		default:
			break;
	}
	for (int i = 0; i < p_shape.address_count + 1; i++) {
		const int at = i < p_shape.address_count ? p_shape.first_address + i : p_shape.extra_address;
		if (at >= 0 && (p_code[p_ip + at] >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_SELF)
			return true;
	}
	return false;
}

// Whether the instruction at p_ip, p_length words long, stores into a
// temporary (its word p_dst) that the instruction after it, an ASSIGN into
// a stack slot, consumes: in compiled code the two may run as one, storing
// into the ASSIGN's target.
bool kl_prepare_assigned(const int *p_code, int p_ip, int p_length, int p_dst, int p_code_size, const Vector<uint8_t> &p_starts, bool p_compiled) {
	const int next = p_ip + p_length;
	return p_compiled && kl_prepare_is_temporary(p_dst) && next < p_code_size && p_starts[next] && p_code[next] == KLFunction::OPCODE_ASSIGN && p_code[next + KL_RUN_W_ASSIGN_SRC] == p_dst && kl_prepare_is_stack(p_code[next + KL_RUN_W_ASSIGN_DST]);
}

// Whether the instruction at p_ip is an arithmetic operator (not a
// comparison) whose operands are stack slots or local constants, into a
// temporary other than p_not.
bool kl_prepare_is_arith(const int *p_code, int p_ip, int p_not) {
	int alone, fused;
	kl_prepare_operator_opcodes(p_code[p_ip + KL_RUN_W_OP], alone, fused);
	const int left = p_code[p_ip + KL_RUN_W_OP_LEFT];
	const int right = p_code[p_ip + KL_RUN_W_OP_RIGHT];
	const int dst = p_code[p_ip + KL_RUN_W_OP_DST];
	return p_code[p_ip] == KLFunction::OPCODE_OPERATOR && alone && p_code[p_ip + KL_RUN_W_OP] > Variant::OP_GREATER_EQUAL && kl_prepare_is_slot(left) && kl_prepare_is_slot(right) && kl_prepare_is_temporary(dst) && dst != p_not;
}

// The read of a member into a temporary at p_ip that begins `o.m op= y`
// (y a stack slot or local constant), `o.m op= p op2 q` (p and q such) or
// `o.m op= p op2 o.n` (either way round), as the compiler writes them in
// compiled code, where nothing reads the temporaries after their one
// reader:
//   GET_NAMED o m t1 | [[GET_NAMED o n u |] OPERATOR op2 p q t2 |] OPERATOR op t1 y t3 | SET_NAMED o m t3
// with y the middle operator's t2 when there is one, and u one of its
// operands after a read: the update as one instruction
// (KL_RUN_MEMBER_UPDATE, _OP, _GET); else 0.
int kl_prepare_member_update(const int *p_code, int p_ip, int p_code_size) {
	const int base = p_code[p_ip + KL_RUN_W_GET_BASE];
	const int name = p_code[p_ip + KL_RUN_W_GET_NAME];
	const int t1 = p_code[p_ip + KL_RUN_W_GET_DST];
	if (!kl_prepare_is_temporary(t1) || t1 == base)
		return 0;
	int at = p_ip + KL_RUN_W_GET_NEXT;
	int y = -1;
	bool read = false;
	if (at + KL_RUN_W_GET_OP_NEXT <= p_code_size && p_code[at] == KLFunction::OPCODE_GET_NAMED && p_code[at + KL_RUN_W_GET_BASE] == base) {
		// The middle operator's operand read from another member of the
		// object: it reads neither t1 nor the read's temporary twice.
		const int u = p_code[at + KL_RUN_W_GET_DST];
		const int op2 = at + KL_RUN_W_GET_NEXT;
		if (!kl_prepare_is_temporary(u) || u == t1 || u == base || !kl_prepare_is_arith(p_code, op2, t1) || p_code[op2 + KL_RUN_W_OP_DST] == base)
			return 0;
		if ((p_code[op2 + KL_RUN_W_OP_LEFT] == u) == (p_code[op2 + KL_RUN_W_OP_RIGHT] == u) || p_code[op2 + KL_RUN_W_OP_LEFT] == t1 || p_code[op2 + KL_RUN_W_OP_RIGHT] == t1)
			return 0;
		read = true;
		at += KL_RUN_W_GET_NEXT;
	}
	if (at + KL_RUN_W_OP_NEXT > p_code_size || p_code[at] != KLFunction::OPCODE_OPERATOR)
		return 0;
	if (read || p_code[at + KL_RUN_W_OP_LEFT] != t1) {
		// The middle operator: it reads neither t1 nor stores into the base.
		if (p_code[at + KL_RUN_W_OP_RIGHT] == t1 || !kl_prepare_is_arith(p_code, at, t1) || p_code[at + KL_RUN_W_OP_DST] == base)
			return 0;
		y = p_code[at + KL_RUN_W_OP_DST];
		at += KL_RUN_W_OP_NEXT;
		if (at + KL_RUN_W_OP_NEXT > p_code_size)
			return 0;
	}
	const int right = p_code[at + KL_RUN_W_OP_RIGHT];
	if (!kl_prepare_is_arith(p_code, at, -1) || p_code[at + KL_RUN_W_OP_LEFT] != t1 || p_code[at + KL_RUN_W_OP_DST] == base || (y >= 0 ? right != y : right == t1))
		return 0;
	const int set = at + KL_RUN_W_OP_NEXT;
	if (set + KL_RUN_W_SET_NEXT > p_code_size || p_code[set] != KLFunction::OPCODE_SET_NAMED || p_code[set + KL_RUN_W_SET_BASE] != base || p_code[set + KL_RUN_W_SET_NAME] != name || p_code[set + KL_RUN_W_SET_VALUE] != p_code[at + KL_RUN_W_OP_DST])
		return 0;
	if (read)
		return KL_RUN_MEMBER_UPDATE_GET;
	return y >= 0 ? KL_RUN_MEMBER_UPDATE_OP : KL_RUN_MEMBER_UPDATE;
}

// A member instruction's form: the stack-slot forms when its base is a
// stack slot, and a read's destination a stack slot (fused with the ASSIGN
// that consumes it, see kl_prepare_assigned) or a write's value a stack
// slot or local constant; else the form for any operands.
int kl_prepare_member(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts, bool p_compiled) {
	const int base = p_code[p_ip + KL_RUN_W_GET_BASE];
	const int operand = p_code[p_ip + KL_RUN_W_GET_DST];
	if (p_code[p_ip] == KLFunction::OPCODE_SET_NAMED)
		return kl_prepare_is_stack(base) && kl_prepare_is_slot(operand) ? KL_RUN_SET_MEMBER_S : KL_RUN_SET_MEMBER;
	if (!kl_prepare_is_stack(base) || !kl_prepare_is_stack(operand))
		return KL_RUN_GET_MEMBER;
	if (kl_prepare_assigned(p_code, p_ip, 4, operand, p_code_size, p_starts, p_compiled))
		return KL_RUN_GET_MEMBER_SS_ASSIGN;
	const int update = p_compiled ? kl_prepare_member_update(p_code, p_ip, p_code_size) : 0;
	if (update)
		return update;
	// Read into a temporary that an arithmetic operator right after it
	// takes as one operand (the other a stack slot or a local constant),
	// into a stack slot: the two as one, or the three with the operator's
	// ASSIGN of its result.
	const int next = p_ip + KL_RUN_W_GET_NEXT;
	if (!p_compiled || !kl_prepare_is_temporary(operand) || next >= p_code_size || !p_starts[next] || p_code[next] != KLFunction::OPCODE_OPERATOR)
		return KL_RUN_GET_MEMBER_SS;
	int alone, fused;
	kl_prepare_operator_opcodes(p_code[next + KL_RUN_W_OP], alone, fused);
	const int left = p_code[next + KL_RUN_W_OP_LEFT];
	const int right = p_code[next + KL_RUN_W_OP_RIGHT];
	const int dst = p_code[next + KL_RUN_W_OP_DST];
	if (!alone || p_code[next + KL_RUN_W_OP] <= Variant::OP_GREATER_EQUAL || (left == operand) == (right == operand) || !kl_prepare_is_slot(left) || !kl_prepare_is_slot(right) || !kl_prepare_is_stack(dst))
		return KL_RUN_GET_MEMBER_SS;
	const bool assigned = kl_prepare_assigned(p_code, next, 5, dst, p_code_size, p_starts, p_compiled);
	if (left == operand)
		return assigned ? KL_RUN_GET_OP_L_ASSIGN : KL_RUN_GET_OP_L;
	return assigned ? KL_RUN_GET_OP_R_ASSIGN : KL_RUN_GET_OP_R;
}

// The operator a member read fused with it runs when the read runs alone:
// the form for any operands, alone or with its ASSIGN (as the fused read
// was made), with the operator in its word, which the fused read reads.
void kl_prepare_member_operator(const int *p_code, int p_ip, int p_read, int *r_words) {
	int alone, fused;
	kl_prepare_operator_opcodes(p_code[p_ip + KL_RUN_W_OP], alone, fused);
	r_words[p_ip] = p_read == KL_RUN_GET_OP_L_ASSIGN || p_read == KL_RUN_GET_OP_R_ASSIGN ? fused : alone;
	r_words[p_ip + KL_RUN_W_OP] = p_code[p_ip + KL_RUN_W_OP];
}

// The middle operator of KL_RUN_MEMBER_UPDATE_OP, whose word the update
// reads: an _SI form, which holds its constant there, becomes the _SK one.
void kl_prepare_update_operator(const int *p_code, int p_ip, int *r_words) {
	int alone, fused;
	kl_prepare_operator_opcodes(p_code[p_ip + KL_RUN_W_OP], alone, fused);
	if (r_words[p_ip] == alone + KL_RUN_KIND_SI) {
		r_words[p_ip] = alone + KL_RUN_KIND_SK;
		r_words[p_ip + KL_RUN_W_OP] = p_code[p_ip + KL_RUN_W_OP];
	}
}

// The opcode of its operator for the member form p_form at p_ip
// (KL_RUN_MEMBER_OP_FORMS), when that operator has one; else p_form.
int kl_prepare_float_form(int p_form, const int *p_code, int p_ip) {
	int first;
	switch (p_form) {
#define KL_PREPARE_FLOAT_FIRST(m_form) \
	case KL_RUN_##m_form:              \
		first = KL_RUN_##m_form##_ADD; \
		break;
		KL_RUN_MEMBER_OP_FORMS(KL_PREPARE_FLOAT_FIRST)
#undef KL_PREPARE_FLOAT_FIRST
		default:
			return p_form;
	}
	// The operator's word: the outer operator's of an update with a middle
	// one (after a second read or not), the operator's after a read, else
	// the form's own.
	int op_word = KL_RUN_W_OP;
	if (p_form == KL_RUN_MEMBER_UPDATE_GET)
		op_word = KL_RUN_W_UPDATE_GET_OP;
	else if (p_form == KL_RUN_MEMBER_UPDATE_OP)
		op_word = KL_RUN_W_UPDATE_OP_OP;
	else if ((p_form >= KL_RUN_GET_OP_L && p_form <= KL_RUN_GET_OP_R_ASSIGN) || p_form == KL_RUN_MEMBER_UPDATE)
		op_word = KL_RUN_W_GET_OP;
	const int op = p_code[p_ip + op_word];
	static_assert(Variant::OP_SUBSTRACT == Variant::OP_ADD + 1 && Variant::OP_MULTIPLY == Variant::OP_ADD + 2 && Variant::OP_DIVIDE == Variant::OP_ADD + 3, "the opcodes per operator follow the operators' order");
	return op >= Variant::OP_ADD && op <= Variant::OP_DIVIDE ? first + (op - Variant::OP_ADD) : p_form;
}

// An indexed read's form: the stack-slot forms when its base and
// destination are stack slots and its key a stack slot or local constant
// (fused with the ASSIGN that consumes it, see kl_prepare_assigned); else
// the general instruction.
int kl_prepare_get(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts, bool p_compiled) {
	const int dst = p_code[p_ip + KL_RUN_W_GET_DST];
	if (!kl_prepare_is_stack(p_code[p_ip + KL_RUN_W_GET_BASE]) || !kl_prepare_is_slot(p_code[p_ip + KL_RUN_W_GET_KEY]) || !kl_prepare_is_stack(dst))
		return KLFunction::OPCODE_GET;
	return kl_prepare_assigned(p_code, p_ip, 4, dst, p_code_size, p_starts, p_compiled) ? KL_RUN_GET_SS_ASSIGN : KL_RUN_GET_SS;
}

// Whether the indexed read at p_ip (a KL_RUN_GET_SS: base key t) stores
// into a temporary t that the instruction after it, a KL_RUN_GET_SS too,
// reads as its base alone (its key is another operand), in compiled code,
// where nothing reads t after that instruction: `a[i][j]`.
bool kl_prepare_nested_get(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts, const int *p_words) {
	const int t = p_code[p_ip + KL_RUN_W_GET_DST];
	const int next = p_ip + KL_RUN_W_GET_NEXT;
	if (!kl_prepare_is_temporary(t) || t == p_code[p_ip + KL_RUN_W_GET_BASE] || next >= p_code_size || !p_starts[next] || p_words[next] != KL_RUN_GET_SS)
		return false;
	return p_code[next + KL_RUN_W_GET_BASE] == t && p_code[next + KL_RUN_W_GET_KEY] != t;
}

// Whether the indexed read at p_ip (a KL_RUN_GET_SS: base key t) stores
// into a temporary t that the instruction after it, a KL_RUN_GET_SS or
// KL_RUN_GET_SS_ASSIGN, reads as its key alone (its base is another
// operand), in compiled code, where nothing reads t after that
// instruction: `a[b[i]]`.
bool kl_prepare_keyed_get(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts, const int *p_words) {
	const int t = p_code[p_ip + KL_RUN_W_GET_DST];
	const int next = p_ip + KL_RUN_W_GET_NEXT;
	if (!kl_prepare_is_temporary(t) || next >= p_code_size || !p_starts[next] || (p_words[next] != KL_RUN_GET_SS && p_words[next] != KL_RUN_GET_SS_ASSIGN))
		return false;
	return p_code[next + KL_RUN_W_GET_KEY] == t && p_code[next + KL_RUN_W_GET_BASE] != t;
}

// Whether the indexed read at p_ip (a KL_RUN_GET_SS: base key t) stores
// into a temporary t that the second instruction after it, a KL_RUN_GET_SS,
// reads as its base, at the key that the instruction between, an operator
// on two stack slots or local constants other than t, stores into another
// temporary u, in compiled code, where nothing reads t after that read:
// `a[i][j + 1]`. u is neither the first read's base nor t.
bool kl_prepare_get_op_get(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts, const int *p_words) {
	const int t = p_code[p_ip + KL_RUN_W_GET_DST];
	const int base = p_code[p_ip + KL_RUN_W_GET_BASE];
	const int op = p_ip + KL_RUN_W_GET_NEXT;
	const int next = op + KL_RUN_W_OP_NEXT;
	if (!kl_prepare_is_temporary(t) || t == base || p_code[p_ip + KL_RUN_W_GET_KEY] == t || next + KL_RUN_W_GET_NEXT > p_code_size)
		return false;
	if (!p_starts[op] || p_code[op] != KLFunction::OPCODE_OPERATOR || !p_starts[next] || p_words[next] != KL_RUN_GET_SS)
		return false;
	const int left = p_code[op + KL_RUN_W_OP_LEFT];
	const int right = p_code[op + KL_RUN_W_OP_RIGHT];
	const int u = p_code[op + KL_RUN_W_OP_DST];
	if (!kl_prepare_is_slot(left) || !kl_prepare_is_slot(right) || left == t || right == t || !kl_prepare_is_temporary(u) || u == t || u == base)
		return false;
	return p_code[next + KL_RUN_W_GET_BASE] == t && p_code[next + KL_RUN_W_GET_KEY] == u;
}

// Whether the indexed store at p_ip (SET t k v) stores into a temporary t
// that the instruction after it, another indexed store, writes back into
// its base (SET s k' t), every operand of both a stack slot or local
// constant, the bases stack slots: `s[k'][k] = v`, the form
// KL_RUN_SET_SET_SS runs, which leaves no operand as it was.
bool kl_prepare_store_back(const int *p_code, int p_ip, int p_code_size, const Vector<uint8_t> &p_starts) {
	const int t = p_code[p_ip + KL_RUN_W_SET_BASE];
	const int next = p_ip + KL_RUN_W_SET_NEXT;
	if (!kl_prepare_is_temporary(t) || !kl_prepare_is_slot(p_code[p_ip + KL_RUN_W_SET_KEY]) || !kl_prepare_is_slot(p_code[p_ip + KL_RUN_W_SET_VALUE]))
		return false;
	if (next + KL_RUN_W_SET_NEXT > p_code_size || !p_starts[next] || p_code[next] != KLFunction::OPCODE_SET)
		return false;
	const int base = p_code[next + KL_RUN_W_SET_BASE];
	return kl_prepare_is_stack(base) && base != t && kl_prepare_is_slot(p_code[next + KL_RUN_W_SET_KEY]) && p_code[next + KL_RUN_W_SET_VALUE] == t;
}

// The temporaries the fused form at p_ip may leave as it was (THE ONE
// READER, kl_function_run.h) into r_temps, and the stack slots it does
// store into (its result's) into r_stores, their counts into r_count and
// r_store_count (a temporary that is also a store is written); the address
// after the instructions the form spans, or 0 for no such form.
int kl_prepare_fused_span(const int *p_code, const int *p_words, int p_ip, int *r_temps, int &r_count, int *r_stores, int &r_store_count) {
	r_count = 0;
	r_store_count = 0;
	const int op = p_words[p_ip];
	const auto temp = [&](int p_at) { r_temps[r_count++] = p_code[p_at]; };
	const auto store = [&](int p_at) { r_stores[r_store_count++] = p_code[p_at]; };
	switch (op) {
#define KL_PREPARE_SPAN_ARITH(m_name, m_op) \
	case KL_RUN_OP_##m_name##_ASSIGN:       \
	case KL_RUN_OP_##m_name##_ASSIGN_SK:    \
	case KL_RUN_OP_##m_name##_ASSIGN_SS:    \
	case KL_RUN_OP_##m_name##_ASSIGN_SI:    \
	case KL_RUN_OP_##m_name##_ASSIGN_SS_IN: \
	case KL_RUN_OP_##m_name##_ASSIGN_SI_IN:
		KL_RUN_ARITH_OPS(KL_PREPARE_SPAN_ARITH)
#undef KL_PREPARE_SPAN_ARITH
#define KL_PREPARE_SPAN_CMP(m_name, m_op)     \
	case KL_RUN_OP_##m_name##_JUMP_IF_NOT:    \
	case KL_RUN_OP_##m_name##_JUMP_IF_NOT_SK: \
	case KL_RUN_OP_##m_name##_JUMP_IF_NOT_SS: \
	case KL_RUN_OP_##m_name##_JUMP_IF_NOT_SI:
		KL_RUN_COMPARE_OPS(KL_PREPARE_SPAN_CMP)
#undef KL_PREPARE_SPAN_CMP
		case KL_RUN_OP_MEMBER_ASSIGN:
		case KL_RUN_OP_MEMBER_INPLACE:
			temp(p_ip + KL_RUN_W_OP_DST);
			store(p_ip + KL_RUN_W_OP_ASSIGN_TARGET);
			return p_ip + KL_RUN_W_OP_FUSED_NEXT;
		case KL_RUN_OP_SET_MEMBER_S:
			temp(p_ip + KL_RUN_W_OP_DST);
			return p_ip + KL_RUN_W_OP_SET_NEXT;
		case KL_RUN_ASSIGN_MOVE:
			temp(p_ip + KL_RUN_W_ASSIGN_SRC);
			store(p_ip + KL_RUN_W_ASSIGN_DST);
			return p_ip + KL_RUN_W_ASSIGN_NEXT;
		case KL_RUN_GET_MEMBER_SS_ASSIGN:
		case KL_RUN_GET_SS_ASSIGN:
			temp(p_ip + KL_RUN_W_GET_DST);
			store(p_ip + KL_RUN_W_GET_ASSIGN_TARGET);
			return p_ip + KL_RUN_W_GET_ASSIGN_NEXT;
		case KL_RUN_GET_OP_L:
		case KL_RUN_GET_OP_R:
			temp(p_ip + KL_RUN_W_GET_DST);
			store(p_ip + KL_RUN_W_GET_OP_DST);
			return p_ip + KL_RUN_W_GET_OP_NEXT;
		case KL_RUN_GET_OP_L_ASSIGN:
		case KL_RUN_GET_OP_R_ASSIGN:
			temp(p_ip + KL_RUN_W_GET_DST);
			temp(p_ip + KL_RUN_W_GET_OP_DST);
			store(p_ip + KL_RUN_W_GET_OP_ASSIGN_TARGET);
			return p_ip + KL_RUN_W_GET_OP_ASSIGN_NEXT;
		case KL_RUN_MEMBER_UPDATE:
			temp(p_ip + KL_RUN_W_GET_DST);
			temp(p_ip + KL_RUN_W_GET_OP_DST);
			return p_ip + KL_RUN_W_UPDATE_NEXT;
		case KL_RUN_MEMBER_UPDATE_OP:
			temp(p_ip + KL_RUN_W_GET_DST);
			temp(p_ip + KL_RUN_W_GET_OP_DST);
			temp(p_ip + KL_RUN_W_GET_OP_NEXT + KL_RUN_W_OP_DST);
			return p_ip + KL_RUN_W_UPDATE_OP_NEXT;
		case KL_RUN_MEMBER_UPDATE_GET: {
			const int middle = p_ip + KL_RUN_W_UPDATE_GET_MID_OP - KL_RUN_W_OP;
			temp(p_ip + KL_RUN_W_GET_DST);
			temp(p_ip + KL_RUN_W_UPDATE_GET_READ_DST);
			temp(middle + KL_RUN_W_OP_DST);
			temp(middle + KL_RUN_W_OP_NEXT + KL_RUN_W_OP_DST);
			return p_ip + KL_RUN_W_UPDATE_GET_NEXT;
		}
		case KL_RUN_GET_GET_SS:
		case KL_RUN_GET_OP_GET_SS:
			temp(p_ip + KL_RUN_W_GET_DST);
			if (op == KL_RUN_GET_GET_SS) {
				store(p_ip + KL_RUN_W_GET_GET_DST);
				return p_ip + KL_RUN_W_GET_GET_NEXT;
			}
			temp(p_ip + KL_RUN_W_GET_OP_DST);
			store(p_ip + KL_RUN_W_GET_OP_NEXT + KL_RUN_W_GET_DST);
			return p_ip + KL_RUN_W_GET_OP_GET_NEXT;
		case KL_RUN_GET_BY_GET_SS:
			temp(p_ip + KL_RUN_W_GET_DST);
			if (p_words[p_ip + KL_RUN_W_GET_NEXT] != KL_RUN_GET_SS_ASSIGN) {
				store(p_ip + KL_RUN_W_GET_GET_DST);
				return p_ip + KL_RUN_W_GET_GET_NEXT;
			}
			temp(p_ip + KL_RUN_W_GET_GET_DST);
			store(p_ip + KL_RUN_W_GET_GET_NEXT + KL_RUN_W_ASSIGN_DST);
			return p_ip + KL_RUN_W_GET_GET_ASSIGN_NEXT;
		case KL_RUN_RANGE_BEGIN: {
			const int n = p_code[p_ip + KL_RUN_W_BUILT_IN_ARGC];
			const int begin = p_ip + KL_RUN_W_BUILT_IN_FIXED + n + KL_RUN_W_ASSIGN_NEXT;
			temp(p_ip + KL_RUN_W_BUILT_IN_ARGS + n);
			store(begin + KL_RUN_W_ITER_COUNTER);
			store(begin + KL_RUN_W_ITER_CONTAINER);
			store(begin + KL_RUN_W_ITER_VARIABLE);
			return p_ip + KL_RUN_W_BUILT_IN_FIXED + n + KL_RUN_W_ASSIGN_NEXT + KL_RUN_W_ITER_NEXT;
		}
		default:
			return 0;
	}
	// The operator forms fused with the instruction after them: an ASSIGN
	// (whose target they store into) or a JUMP_IF_NOT.
	temp(p_ip + KL_RUN_W_OP_DST);
	if (p_code[p_ip + KL_RUN_W_OP_NEXT] == KLFunction::OPCODE_ASSIGN)
		store(p_ip + KL_RUN_W_OP_ASSIGN_TARGET);
	return p_ip + KL_RUN_W_OP_FUSED_NEXT;
}

// Whether an instruction reachable from p_from (the stored code p_code,
// whose instruction starts are p_starts) reads p_temp before writing it:
// the paths are followed through the jumps, each to its first write.
bool kl_prepare_read_later(const int *p_code, int p_code_size, const uint8_t *p_starts, int p_from, int p_temp, const KLPrepareLimits &p_limits, uint8_t *r_seen) {
	memset(r_seen, 0, p_code_size + 1);
	Vector<int> todo;
	todo.push_back(p_from);
	while (!todo.empty()) {
		const int ip = todo[todo.size() - 1];
		todo.resize(todo.size() - 1);
		if (ip < 0 || ip >= p_code_size || !p_starts[ip] || r_seen[ip])
			continue;
		r_seen[ip] = 1;
		const KLPrepareShape s = kl_prepare_shape(p_code, ip, p_limits);
		const int opcode = p_code[ip];
		bool written = false;
		for (int i = 0; i < s.address_count + 1; i++) {
			const int at = i < s.address_count ? s.first_address + i : s.extra_address;
			if (at < 0 || p_code[ip + at] != p_temp)
				continue;
			// An iteration reads its counter before it steps it.
			const bool stored = (at == s.dest || at == s.dest2) && !(opcode == KLFunction::OPCODE_ITERATE && at == KL_RUN_W_ITER_COUNTER);
			if (!stored)
				return true;
			written = true;
		}
		if (written || opcode == KLFunction::OPCODE_RETURN || opcode == KLFunction::OPCODE_END || opcode == KLFunction::OPCODE_JUMP_TO_DEF_ARGUMENT)
			continue;
		if (s.target >= 0)
			todo.push_back(p_code[ip + s.target]);
		if (opcode != KLFunction::OPCODE_JUMP)
			todo.push_back(ip + s.length);
	}
	return false;
}

// A call on an array's element, `a[i].f(args)`, as the compiler writes it:
//   G: GET s k t       (a KL_RUN_GET_SS)
//      ...             the arguments: only OPERATOR + or - of a stack
//                      slot and an INT constant, and GET s k' u (the same
//                      array), each into a temporary other than s, k, t
//   C: CALL_RETURN n t site a1..an t   (a KL_RUN_CALL_OTHER_RETURN_BASE)
// G becomes KL_RUN_GET_CALL_BASE and C KL_RUN_CALL_ELEMENT, which reads
// the element again from s and k, which those argument instructions leave
// alone: they run no script code of their own whatever their operands (an
// indexed read of an array, a sum, difference or remainder with an INT; a
// failure only reports). Nothing jumps past G into the span (no jump
// target, default-argument entry, or fused form before G that runs G's
// words itself), so C runs only right after G.
// A call by a name read from an array, `o.call(a[i], args)`, is the same
// span with t the first argument, the name, of a call on a stack slot at a
// site of "call":
//   C: CALL_RETURN n o site t a2..an d   (a KL_RUN_CALL_OTHER_RETURN)
// G becomes KL_RUN_GET_CALL_NAME and C KL_RUN_CALL_NAME, which looks the
// name up where it lies; t is no other argument, nor o.
void kl_prepare_call_element(const int *p_code, const KLPrepareLimits &p_limits, const int *p_defaults, int p_default_count, const Variant *p_constants, const KLCallSite *p_sites, int *r_words) {
	const int code_size = p_limits.code_size;
	Vector<int> starts; // the instruction starts in order
	Vector<uint8_t> entered; // a jump or an entry lands there
	if (entered.resize(code_size + 1) != OK)
		return;
	uint8_t *const at = entered.ptr();
	memset(at, 0, code_size + 1);
	for (int ip = 0; ip < code_size;) {
		const KLPrepareShape s = kl_prepare_shape(p_code, ip, p_limits);
		if (s.target >= 0 && uint32_t(p_code[ip + s.target]) <= uint32_t(code_size))
			at[p_code[ip + s.target]] = 1;
		starts.push_back(ip);
		ip += s.length;
	}
	for (int i = 0; i < p_default_count; i++) {
		if (uint32_t(p_defaults[i]) <= uint32_t(code_size))
			at[p_defaults[i]] = 1;
	}
	for (int c = 0; c < starts.size(); c++) {
		const int call = starts[c];
		const bool by_name = r_words[call] == KL_RUN_CALL_OTHER_RETURN && p_sites[r_words[call + KL_RUN_W_CALL_NAME]].is_call;
		if ((r_words[call] != KL_RUN_CALL_OTHER_RETURN_BASE && !by_name) || at[call])
			continue;
		const int argc = p_code[call + KL_RUN_W_CALL_ARGC];
		const int t = p_code[call + (by_name ? KL_RUN_W_CALL_ARGS : KL_RUN_W_CALL_BASE)];
		bool ok = !by_name || (kl_prepare_is_temporary(t) && p_code[call + KL_RUN_W_CALL_BASE] != t);
		for (int a = by_name ? 1 : 0; a < argc; a++)
			ok = ok && p_code[call + KL_RUN_W_CALL_ARGS + a] != t;
		// Back over the arguments' instructions to the read of t.
		int g = c - 1;
		for (; ok && g >= 0; g--) {
			const int ip = starts[g];
			if (r_words[ip] == KL_RUN_GET_SS && p_code[ip + KL_RUN_W_GET_DST] == t)
				break;
			ok = !at[ip];
		}
		if (!ok || g < 0)
			continue;
		const int get = starts[g];
		const int s = p_code[get + KL_RUN_W_GET_BASE];
		const int k = p_code[get + KL_RUN_W_GET_KEY];
		// A name's read may put it over its own key (`a[i % n]`): the key
		// stays in t, which no instruction of the span reads, for the call
		// to read the name again by.
		if (s == t || (k == t && !by_name))
			continue;
		for (int before = g - 1; ok && before >= 0 && before >= g - 4; before--) {
			int temps[4], stores[3], count, store_count;
			ok = kl_prepare_fused_span(p_code, r_words, starts[before], temps, count, stores, store_count) <= get;
		}
		for (int m = g + 1; ok && m < c; m++) {
			const int ip = starts[m];
			int dst;
			if (p_code[ip] == KLFunction::OPCODE_OPERATOR) {
				const int op = p_code[ip + KL_RUN_W_OP];
				const int right = p_code[ip + KL_RUN_W_OP_RIGHT];
				const bool int_constant = (right >> KLFunction::ADDR_BITS) == KLFunction::ADDR_TYPE_LOCAL_CONSTANT && p_constants[right & KLFunction::ADDR_MASK].get_type() == Variant::INT;
				const int left = p_code[ip + KL_RUN_W_OP_LEFT];
				ok = (op == Variant::OP_ADD || op == Variant::OP_SUBSTRACT || op == Variant::OP_MODULE) && kl_prepare_is_stack(left) && left != t && int_constant;
				dst = p_code[ip + KL_RUN_W_OP_DST];
			} else if (p_code[ip] == KLFunction::OPCODE_GET) {
				ok = p_code[ip + KL_RUN_W_GET_BASE] == s && p_code[ip + KL_RUN_W_GET_KEY] != t;
				dst = p_code[ip + KL_RUN_W_GET_DST];
			} else {
				ok = false;
				dst = t;
			}
			ok = ok && kl_prepare_is_temporary(dst) && dst != s && dst != k && dst != t;
		}
		if (!ok)
			continue;
		r_words[get] = by_name ? KL_RUN_GET_CALL_NAME : KL_RUN_GET_CALL_BASE;
		r_words[call] = by_name ? KL_RUN_CALL_NAME : KL_RUN_CALL_ELEMENT;
	}
}

} // namespace

int kl_run_stale_reader(const int *p_code, const int *p_words, int p_code_size) {
	const KLPrepareLimits limits = { p_code_size, INT_MAX, INT_MAX, INT_MAX, INT_MAX };
	Vector<uint8_t> starts;
	Vector<uint8_t> seen;
	if (starts.resize(p_code_size + 1) != OK || seen.resize(p_code_size + 1) != OK)
		return -1;
	uint8_t *const starts_at = starts.ptr();
	memset(starts_at, 0, p_code_size + 1);
	for (int ip = 0; ip < p_code_size;) {
		const int length = kl_prepare_shape(p_code, ip, limits).length;
		if (!length)
			return -1; // not a checked form: nothing is fused
		starts_at[ip] = 1;
		ip += length;
	}
	for (int ip = 0; ip < p_code_size; ip += kl_prepare_shape(p_code, ip, limits).length) {
		int temps[4], stores[3];
		int count, store_count;
		const int end = kl_prepare_fused_span(p_code, p_words, ip, temps, count, stores, store_count);
		for (int i = 0; i < count; i++) {
			const int *const stored = std::find(stores, stores + store_count, temps[i]);
			if (stored == stores + store_count && kl_prepare_read_later(p_code, p_code_size, starts_at, end, temps[i], limits, seen.ptr()))
				return ip;
		}
	}
	return -1;
}

KLRunCode *KLFunction::_prepare_run_code(bool p_compiled) const {
	// One preparation at a time: two first calls on two threads make one form.
	static std::mutex prepare_lock;
	std::lock_guard<std::mutex> guard(prepare_lock);
	KLRunCode *current = _run_code.get();
	if (_is_run_code_current(current))
		return current;

	KLRunCode *run = memnew(KLRunCode);
	run->refs.init();
	run->code_ptr = _code_ptr;
	run->code_size = _code_size;
	run->stack_size = _stack_size;
	run->call_size = _call_size;
	run->constant_count = _constant_count;
	run->global_names_count = _global_names_count;
	run->default_arg_count = _default_arg_count;
	run->initial_line = _initial_line;
	run->name_text = name;

	const KLPrepareLimits limits = { _code_size, _stack_size, _call_size, _constant_count, _global_names_count };
	int inline_slots = _stack_size;
	bool ok = _code_ptr && _code_size > 0 && _argument_count <= _stack_size;
	ok = ok && run->words.resize(_code_size + 1) == OK && run->starts.resize(_code_size + 1) == OK;
	if (ok) {
		memset(run->starts.ptr(), 0, _code_size + 1);
		ok = kl_prepare_check(_code_ptr, limits, _default_arg_ptr, _default_arg_count, run->starts);
	}
	if (ok) {
		int *words = run->words.ptr();
		memcpy(words, _code_ptr, sizeof(int) * _code_size);
		words[_code_size] = OPCODE_END;
		int sites = 0;
		int member_sites = 0;
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (_code_ptr[ip] == OPCODE_CALL || _code_ptr[ip] == OPCODE_CALL_RETURN)
				sites++;
			if (_code_ptr[ip] == OPCODE_GET_NAMED || _code_ptr[ip] == OPCODE_SET_NAMED)
				member_sites++;
		}
		if (sites)
			run->sites = memnew_arr(KLCallSite, sites);
		run->site_count = sites;
		if (member_sites)
			run->member_sites = memnew_arr(KLMemberSite, member_sites);
		run->member_site_count = member_sites;
		const StringName free_name = "free";
		const StringName new_name = "new";
		const StringName sort_name = "sort_custom";
		const StringName append_name = "append";
		const StringName push_back_name = "push_back";
		const StringName call_name = "call";
		const StringName call_func_name = "call_func";
		int site = 0;
		int member_site = 0;
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			switch (_code_ptr[ip]) {
				case OPCODE_OPERATOR:
					kl_prepare_operator(_code_ptr, ip, _code_size, run->starts, p_compiled, _constants_ptr, words);
					break;
				case OPCODE_CALL_BUILT_IN:
					kl_prepare_range(_code_ptr, ip, limits, run->starts, words);
					break;
				case OPCODE_GET:
					words[ip] = kl_prepare_get(_code_ptr, ip, _code_size, run->starts, p_compiled);
					break;
				case OPCODE_SET:
					if (kl_prepare_store_back(_code_ptr, ip, _code_size, run->starts))
						words[ip] = KL_RUN_SET_SET_SS;
					break;
				case OPCODE_ASSIGN:
					if (p_compiled && kl_prepare_is_temporary(_code_ptr[ip + KL_RUN_W_ASSIGN_SRC]))
						words[ip] = KL_RUN_ASSIGN_MOVE;
					break;
				case OPCODE_RETURN:
					if (kl_prepare_is_stack(_code_ptr[ip + KL_RUN_W_RETURN_VALUE]))
						words[ip] = KL_RUN_RETURN_STACK;
					break;
				case OPCODE_CALL:
				case OPCODE_CALL_RETURN: {
					KLCallSite &cs = run->sites[site];
					cs.name = _code_ptr[ip + KL_RUN_W_CALL_NAME];
					cs.argc = _code_ptr[ip + KL_RUN_W_CALL_ARGC];
					cs.is_free = _global_names_ptr[cs.name] == free_name;
					cs.is_new = _global_names_ptr[cs.name] == new_name;
					cs.is_sort = cs.argc == 2 && _global_names_ptr[cs.name] == sort_name;
					cs.is_append = cs.argc == 1 && (_global_names_ptr[cs.name] == append_name || _global_names_ptr[cs.name] == push_back_name);
					cs.is_call = cs.argc >= 1 && _global_names_ptr[cs.name] == call_name;
					cs.is_call_func = _global_names_ptr[cs.name] == call_func_name;
					words[ip + KL_RUN_W_CALL_NAME] = site++;
					kl_prepare_call(_code_ptr, ip, p_compiled && !cs.is_free, cs.is_new, words);
				} break;
				case OPCODE_GET_NAMED:
				case OPCODE_SET_NAMED:
					run->member_sites[member_site].name = _code_ptr[ip + KL_RUN_W_GET_NAME];
					words[ip] = kl_prepare_member(_code_ptr, ip, _code_size, run->starts, p_compiled);
					words[ip + KL_RUN_W_GET_NAME] = member_site++;
					break;
				default:
					break;
			}
		}
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (words[ip] >= KL_RUN_GET_OP_L && words[ip] <= KL_RUN_GET_OP_R_ASSIGN)
				kl_prepare_member_operator(_code_ptr, ip + KL_RUN_W_GET_NEXT, words[ip], words);
			if (words[ip] == KL_RUN_MEMBER_UPDATE_OP)
				kl_prepare_update_operator(_code_ptr, ip + KL_RUN_W_GET_NEXT, words);
		}
		// An indexed read whose temporary the next indexed read takes as its
		// base, each in its stack-slot form: the two as one.
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (p_compiled && words[ip] == KL_RUN_GET_SS && kl_prepare_nested_get(_code_ptr, ip, _code_size, run->starts, words))
				words[ip] = KL_RUN_GET_GET_SS;
		}
		// One whose temporary the next indexed read takes as its key: the
		// two as one, after the forms above (a read that became the first
		// of `a[i][j]` is no second read here).
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (p_compiled && words[ip] == KL_RUN_GET_SS && kl_prepare_keyed_get(_code_ptr, ip, _code_size, run->starts, words))
				words[ip] = KL_RUN_GET_BY_GET_SS;
		}
		// A row read, its key computed, then its element read: the three as
		// one, after the forms above (the operator in its word, which the
		// fused read reads).
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (p_compiled && words[ip] == KL_RUN_GET_SS && kl_prepare_get_op_get(_code_ptr, ip, _code_size, run->starts, words)) {
				words[ip] = KL_RUN_GET_OP_GET_SS;
				kl_prepare_update_operator(_code_ptr, ip + KL_RUN_W_GET_NEXT, words);
			}
		}
		// An element's method called on it where it lies, after the forms
		// above (its read must be a plain KL_RUN_GET_SS).
		if (p_compiled)
			kl_prepare_call_element(_code_ptr, limits, _default_arg_ptr, _default_arg_count, _constants_ptr, run->sites, words);
#if KL_PREPARE_CHECK_READERS
		// The test builds hold every compiled function to the one-reader
		// rule its fused forms rely on, and stop at the first that breaks it.
		if (p_compiled && kl_run_stale_reader(_code_ptr, words, _code_size) >= 0) {
			ERR_PRINT("A fused form leaves a temporary that a later instruction reads (THE ONE READER, kl_function_run.h).");
			abort();
		}
#endif
		// The member forms of + - * / take their operator's opcode, after
		// the tests above of the forms' own.
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length)
			words[ip] = kl_prepare_float_form(words[ip], _code_ptr, ip);
		// A jump to a counting loop's step (the end of its body, a continue)
		// takes the step itself.
		for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
			if (_code_ptr[ip] == OPCODE_JUMP && words[_code_ptr[ip + KL_RUN_W_JUMP_TARGET]] == KL_RUN_RANGE_ITERATE)
				words[ip] = KL_RUN_RANGE_NEXT;
		}
		// Addresses last: the rewrites above read the stored words.
		int named_slots = _argument_count;
		bool yields = false;
		bool class_constants = false;
		auto address = [&](int p_at) {
			const int word = _code_ptr[p_at];
			const int type = word >> ADDR_BITS;
			if (type == ADDR_TYPE_CLASS_CONSTANT)
				class_constants = true;
			if ((type == ADDR_TYPE_STACK || type == ADDR_TYPE_STACK_VARIABLE) && (word & ADDR_MASK) >= named_slots)
				named_slots = (word & ADDR_MASK) + 1;
			words[p_at] = kl_run_address(word);
		};
		for (int ip = 0; ip < _code_size;) {
			const KLPrepareShape s = kl_prepare_shape(_code_ptr, ip, limits);
			if (_code_ptr[ip] == OPCODE_YIELD || _code_ptr[ip] == OPCODE_YIELD_SIGNAL)
				yields = true;
			for (int i = 0; i < s.address_count; i++)
				address(ip + s.first_address + i);
			if (s.extra_address >= 0)
				address(ip + s.extra_address);
			for (int d : { s.dest, s.dest2 }) {
				if (d >= 0 && (_code_ptr[ip + d] >> ADDR_BITS) == ADDR_TYPE_SELF)
					run->writes_self = true;
			}
			if (kl_prepare_needs_counted_self(_code_ptr, ip, s))
				run->needs_counted_self = true;
			ip += s.length;
		}
		if (!yields)
			inline_slots = named_slots;
		if (class_constants)
			run->constant_sites = memnew_arr(KLConstantSite, _global_names_count);
		// Line markers last: each takes the final opcode of the instruction
		// after it (one OPCODE_END past the code follows the last).
		if (p_compiled) {
			for (int ip = 0; ip < _code_size; ip += kl_prepare_shape(_code_ptr, ip, limits).length) {
				if (_code_ptr[ip] == OPCODE_LINE && words[ip + KL_RUN_W_LINE_NEXT] < KL_RUN_MAX)
					words[ip] = KL_RUN_LINE_THEN + words[ip + KL_RUN_W_LINE_NEXT];
			}
		}
	}
	run->entry_line = _initial_line;
	if (_code_size >= KL_RUN_W_LINE_NEXT && _code_ptr[0] == OPCODE_LINE) {
		run->entry_ip = KL_RUN_W_LINE_NEXT;
		run->entry_line = _code_ptr[KL_RUN_W_LINE];
	}
	run->checked = ok;
	run->compiled = p_compiled;
	run->inline_slots = inline_slots;
	run->inline_values_bytes = uint32_t(sizeof(Variant) * run->inline_slots);
	run->inline_slots_bytes = uint32_t((run->inline_values_bytes + sizeof(Variant *) * _call_size + 15) & ~size_t(15));
	if (ok) {
		run->args_max = _argument_count;
		run->args_min = _argument_count - (_default_arg_count > 0 ? _default_arg_count - 1 : 0);
	}
	if (!ok) {
		// The checked interpreter reads the stored code itself.
		run->words = Vector<int>();
	}
	run->words_ptr = static_cast<const Vector<int> &>(run->words).ptr();
	run->entry_pc = run->words_ptr ? run->words_ptr + run->entry_ip : nullptr;
	_run_code.replace(run);
	return run;
}
