/*************************************************************************/
/*  kl_function_call.cpp                                                 */
/*************************************************************************/

// The byte-code interpreter: KLFunction::call and its dispatch loop.
//
// A call's frame is one block on the machine stack: _stack_size values,
// then _call_size argument pointers that call and construct instructions
// aim at their operands (no copies). A resumed call works in place on the
// block its KLFunctionState saved. Operands are decoded from their word at
// each use; the instruction's words are all read before it stores, since
// the compiler reuses slots as destinations.
//
// Run-time errors never reach the caller: the error exit offers the text to
// the debugger or prints it with the script's path and line, and the call
// returns what it holds. Only argument-count errors use r_err.
//
// The loop is one template in two forms (kl_function_run.h): the checked
// one reads the stored code and checks every word as it goes; the other
// runs the checked run form, whose words were all checked once, and adds
// the internal opcodes: operators with their INT and REAL cases inline,
// compare-and-jump, operator-and-assign, the counting range loop, and
// calls that go straight to a script function through the call site's
// cache. The position (a pointer into the code) is the loop's own local
// and each call's line is in its state; a call the debugger watches
// publishes both at each line marker and before an error report, the only
// times the debugger reads them.
//
// Such a direct call runs inside its caller's loop when nothing needs the
// whole of _call (no debugger, an argument count the callee takes, the
// depth limit not reached): its frame, built and taken down as _call does,
// comes from the thread's frame stack and holds the callee's state (a
// RunState), the loop points at it and back at the caller's when it leaves
// (reloading only its operand bases), and the result moves into
// the caller's destination. A script recursion then costs no machine stack, and a call
// no entry and exit of _call and of the loop. Everything else, the
// overflow report included, goes through _call as before.
//
// Flow of one call:
//   enter (argument checks, frame) or resume (state's frame)
//   -> register with the debugger's call stack (when one exists)
//   -> dispatch loop (computed goto on GCC, a switch elsewhere)
//      [a direct call: InlineFrame::enter, switch to the callee ...
//       its exit: InlineFrame::leave, switch back, end the call instruction]
//   -> [error exit: report] -> leave (unregister, destroy slots)

#include "modules/rivoduda/kl_function_run.h"

#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/func_ref.h"
#include "core/math/math_funcs.h"
#include "core/method_bind.h"
#include "core/object_type_db.h"
#include "core/os/thread.h"
#include "core/variant_object.h"
#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_functions.h"
#include "modules/rivoduda/kl_instance.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_script_language.h"

#include <alloca.h>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>

#include <typeinfo>
#include <utility>

// Threaded dispatch where the compiler allows it: clang refuses an indirect
// jump that may skip the initialization of an instruction's locals, which
// g++ accepts since every instruction's scope closes before its dispatch.
#if defined(__GNUC__) && !defined(__clang__)
#define KL_COMPUTED_GOTO 1
#else
#define KL_COMPUTED_GOTO 0
#endif

namespace {

// Nested script calls allowed on one thread. Recursion is a nested call
// on the machine stack, so a runaway script would otherwise crash the
// process; 1024 levels through the engine fit the main thread's stack and
// an engine thread's (drivers/unix/thread_posix.cpp), and a call is refused
// sooner where the stack left is short (kl_stack_floor).
const int KL_CALL_DEPTH_MAX = 1024;

// Script calls running on this thread, and whether a call past the limit
// is unwinding them: set at the overflow, cleared when the outermost call
// ends. While it is set, every script call leaves at once and every caller
// leaves after its call instruction, so the overflow is reported once and
// never retried by the callers (a function calling itself twice would
// otherwise report at every leaf).
// Both in one word, so that a call asks one question of it: while the
// calls unwind, it holds KL_CALL_UNWINDING more than the calls running,
// which is past the limit as well. Only a call through _call can be the
// outermost (every other runs inside one), so only its leaving, and the
// sort's, looks for the end of the unwinding.
thread_local int kl_call_depth = 0;
// The depth below which a call by a name that is a value (call() with a
// name, a FuncRef's call_func) may run in its caller's loop. Deeper, it
// goes through the engine as it always did, on the machine stack, so that
// a recursion through such calls ends as before: in the stack's report on
// a thread with a short stack (kl_stack_short), in the depth's elsewhere.
// Calls by name in a game's scripts are rarely nested this deep.
const int KL_BY_NAME_DEPTH = 64;
const int KL_CALL_UNWINDING = 1 << 24;
static_assert(KL_CALL_UNWINDING > 2 * KL_CALL_DEPTH_MAX, "the unwinding word stays past the limit");
inline bool kl_call_unwinding() {
	return kl_call_depth >= KL_CALL_UNWINDING;
}
// The calls past the limit start to unwind.
inline void kl_call_unwind() {
	kl_call_depth += KL_CALL_UNWINDING;
}
// A counted call that may be the outermost leaves: the outermost one ends
// the unwinding.
inline void kl_call_leave_outer() {
	if (--kl_call_depth == KL_CALL_UNWINDING)
		kl_call_depth = 0;
}

// The stack a call through _call leaves below its frame: room for the
// engine's frames down to the next script call, for the native work a
// script may ask for there, and for the refusal's report. A level through
// the engine (a call by name, a funcref, a signal) takes 1.3 to 1.9 KiB
// optimised, 6.3 to 7.4 KiB under the address sanitizer, 2.7 to 3.4 KiB
// under the race checker: either reserve is some 35 levels' worth.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const uintptr_t KL_STACK_RESERVE = 256 * 1024;
#else
const uintptr_t KL_STACK_RESERVE = 64 * 1024;
#endif

// The lowest address a call's frame may reach on this thread: the thread's
// stack limit (Thread::get_caller_stack_limit) and the reserve above it; 0
// when the platform cannot tell, so that no call is refused for its stack.
// The largest address until the thread's first call has asked: the one
// comparison every call makes sends that call to kl_stack_short_cold.
thread_local uintptr_t kl_stack_floor = UINTPTR_MAX;

KL_COLD bool kl_stack_short_cold(uintptr_t p_lowest) {
	if (kl_stack_floor == UINTPTR_MAX) {
		const uintptr_t limit = Thread::get_caller_stack_limit();
		kl_stack_floor = limit ? limit + KL_STACK_RESERVE : 0;
	}
	return p_lowest < kl_stack_floor;
}

// Whether a call whose frame reaches down to p_lowest leaves too little of
// the thread's stack below it.
inline bool kl_stack_short(uintptr_t p_lowest) {
	return unlikely(p_lowest < kl_stack_floor) && kl_stack_short_cold(p_lowest);
}

// The operator of each arithmetic and comparison form, by its opcode
// (KL_RUN_ARITH_OPS, KL_RUN_COMPARE_OPS; KL_FORM_OPERATOR_WORD for any
// other opcode, whose operator is its word's): the operator the general
// way of a form runs (KL_RUN_GENERAL).
const uint8_t KL_FORM_OPERATOR_WORD = 0xff;
struct KLFormOperators {
	uint8_t op[KL_RUN_MAX];
};

constexpr KLFormOperators kl_form_operators_make() {
	KLFormOperators t = {};
	for (int i = 0; i < KL_RUN_MAX; i++)
		t.op[i] = KL_FORM_OPERATOR_WORD;
#define KL_FORM_OPERATOR(m_form) t.op[m_form] = uint8_t(op);
#define KL_FORM_OPERATORS_ARITH(m_name, m_op)        \
	{                                                \
		const int op = m_op;                         \
		KL_RUN_ARITH_FORMS(KL_FORM_OPERATOR, m_name) \
	}
#define KL_FORM_OPERATORS_CMP(m_name, m_op)            \
	{                                                  \
		const int op = m_op;                           \
		KL_RUN_COMPARE_FORMS(KL_FORM_OPERATOR, m_name) \
	}
	KL_RUN_ARITH_OPS(KL_FORM_OPERATORS_ARITH)
	KL_RUN_COMPARE_OPS(KL_FORM_OPERATORS_CMP)
#undef KL_FORM_OPERATORS_CMP
#undef KL_FORM_OPERATORS_ARITH
#undef KL_FORM_OPERATOR
	return t;
}

constexpr KLFormOperators kl_form_operators = kl_form_operators_make();
static_assert(Variant::OP_MAX < KL_FORM_OPERATOR_WORD, "an operator fits its byte");

// The operator the general operator runs for the instruction of opcode
// p_opcode (the stored one in checked code) whose operator word is p_word.
inline int kl_form_operator(int p_opcode, int p_word) {
	const uint8_t op = p_opcode >= 0 && p_opcode < KL_RUN_MAX ? kl_form_operators.op[p_opcode] : KL_FORM_OPERATOR_WORD;
	return op == KL_FORM_OPERATOR_WORD ? p_word : op;
}

// Helpers of the loop that are inline in it, except under the address
// sanitizer: there every inline copy of a helper's addressable locals takes
// a guarded slot of the loop's frame, which each level of recursion
// through _call pays for.
#if defined(__SANITIZE_ADDRESS__)
#define KL_LOOP_HELPER __attribute__((noinline))
#else
#define KL_LOOP_HELPER inline __attribute__((always_inline))
#endif

// The comparison p_op (a constant where it is inlined) of two INTs, as
// Variant::evaluate gives it.
KL_LOOP_HELPER bool kl_compare_ints(Variant::Operator p_op, int32_t p_x, int32_t p_y) {
	switch (p_op) {
		case Variant::OP_EQUAL: return p_x == p_y;
		case Variant::OP_NOT_EQUAL: return p_x != p_y;
		case Variant::OP_LESS: return p_x < p_y;
		case Variant::OP_LESS_EQUAL: return p_x <= p_y;
		case Variant::OP_GREATER: return p_x > p_y;
		default: return p_x >= p_y; // OP_GREATER_EQUAL: the compare forms have no other
	}
}

// Whether p_opcode is the addition fused with the ASSIGN of `x += y` (the
// run form's, whose temporary the ASSIGN alone reads).
KL_LOOP_HELPER bool kl_is_add_assign(int p_opcode) {
	return (p_opcode >= KL_RUN_OP_ADD_ASSIGN && p_opcode <= KL_RUN_OP_ADD_ASSIGN_SI_IN) || p_opcode == KL_RUN_OP_MEMBER_INPLACE || p_opcode == KL_RUN_OP_MEMBER_INPLACE_ADD;
}

// An INT and a REAL (either way round) under + - * /: what Variant::evaluate
// gives them (the REAL arithmetic, the INT taken as a double), into a
// destination that holds nothing to release; false for any other operands.
KL_LOOP_HELPER bool kl_mixed_numbers(int p_op, const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	const Variant::Type ta = p_a.get_type();
	const Variant::Type tb = p_b.get_type();
	if (!((ta == Variant::INT && tb == Variant::REAL) || (ta == Variant::REAL && tb == Variant::INT)) || r_dst.get_type() > Variant::REAL)
		return false;
	// An INT read as itself: every 32-bit value is exact in a double.
	const double x = ta == Variant::INT ? double(*p_a.get_int_ptr()) : double(p_a);
	const double y = tb == Variant::INT ? double(*p_b.get_int_ptr()) : double(p_b);
	switch (p_op) {
		case Variant::OP_ADD: new (&r_dst) Variant(x + y); return true;
		case Variant::OP_SUBSTRACT: new (&r_dst) Variant(x - y); return true;
		case Variant::OP_MULTIPLY: new (&r_dst) Variant(x * y); return true;
		case Variant::OP_DIVIDE: new (&r_dst) Variant(x / y); return true;
		default: return false;
	}
}

// p_op (a constant where it is inlined, which leaves one operation) on
// two numbers into a destination that holds nothing to release, as the
// general operator computes them inline: two INTs or two REALs
// (Variant::evaluate_numbers), an INT and a REAL (kl_mixed_numbers); false,
// with nothing written, for anything else.
KL_LOOP_HELPER bool kl_numbers(int p_op, const Variant &p_a, const Variant &p_b, Variant &r_dst) {
	return Variant::evaluate_numbers(Variant::Operator(p_op), p_a, p_b, r_dst) || kl_mixed_numbers(p_op, p_a, p_b, r_dst);
}

// p_b appended to the String p_a holds, in place; false unless both are Strings.
KL_LOOP_HELPER bool kl_append_in_place(Variant *p_a, const Variant *p_b) {
	const String *left = p_a->get_string_ptr();
	const String *right = p_b->get_string_ptr();
	if (!left || !right)
		return false;
	*const_cast<String *>(left) += *right;
	return true;
}

// The value the dictionary p_dictionary holds at the key p_key, as
// Variant::get reads it (an INT key of one that keeps its keys dense by the
// dense keys' short way), or null when the key is absent.
KL_LOOP_HELPER const Variant *kl_dictionary_read(const Variant *p_dictionary, const Variant *p_key) {
	const Dictionary *dict = p_dictionary->get_dictionary_ptr();
	const int32_t *int_key = p_key->get_int_ptr();
	const Variant *v = int_key ? dict->dense_read(*int_key) : nullptr;
	return v ? v : dict->getptr(*p_key);
}

// The element an array holds at an INT index inside it, or the value a
// dictionary holds at a present key; null for anything else. t_inline
// reads the array's element inline (Array::get_ptr_inline): for the
// readers out of the loop's line, which make several reads; in the loop,
// the inline read's registers cost the other handlers more than the call.
template <bool t_inline = false>
KL_LOOP_HELPER const Variant *kl_indexed_read(const Variant *p_base, const Variant *p_key) {
	if (likely(p_base->get_type() == Variant::ARRAY)) {
		const int32_t *index = p_key->get_int_ptr();
		if (!index)
			return nullptr;
		const Array *const array = p_base->get_array_ptr();
		return t_inline ? array->get_ptr_inline(*index) : array->get_ptr(*index);
	}
	return p_base->get_type() == Variant::DICTIONARY ? kl_dictionary_read(p_base, p_key) : nullptr;
}

// The element KL_RUN_GET_CALL_BASE leaves where it lies: an array's at an
// INT index inside it, when it is a counted object (the array holds a count
// of it), or for KL_RUN_GET_CALL_NAME (p_name) a String; else null, for the
// read's general way. Whether there is one, out of the loop, for the read
// at p_get (the element is read again by the call).
KL_LOOP_HELPER const Variant *kl_call_element_at(const Variant *p_base, const Variant *p_key, bool p_name = false) {
	const Variant *const element = p_base->get_type() == Variant::ARRAY ? kl_indexed_read<true>(p_base, p_key) : nullptr;
	if (!element)
		return nullptr;
	return (p_name ? element->get_type() == Variant::STRING : element->is_ref()) ? element : nullptr;
}
__attribute__((noinline)) bool kl_call_element_lies(const int *p_get, const Variant *p_base, const Variant *p_key) {
	return kl_call_element_at(p_base, p_key, *p_get == KL_RUN_GET_CALL_NAME) != nullptr;
}

// *p_dst = p_src for an element read, which leaves a destination that
// holds the very array read (the same body: a row read again into the
// temporary that held it, as a loop over `a[i][j]` reads a[i]) as it is,
// with no count taken and given back.
KL_LOOP_HELPER void kl_assign_element(Variant *p_dst, const Variant &p_src) {
	// A counted object or a text into a temporary that held a number (the
	// last call's result, an index): its count taken inline, with nothing
	// to release.
	if (p_dst->get_type() <= Variant::REAL && Variant::construct_shared_copy<Reference>(p_dst, p_src))
		return;
	const Array *const array = p_src.get_array_ptr();
	const Array *const held = array ? p_dst->get_array_ptr() : nullptr;
	if (held && *held == *array)
		return;
	*p_dst = p_src;
}

// The element read KL_RUN_CALL_ELEMENT's general way makes after all:
// kl_assign_element, out of the loop (the fast way copies nothing).
__attribute__((noinline)) void kl_call_element_copy(Variant *p_dst, const Variant *p_element) {
	kl_assign_element(p_dst, *p_element);
}

// The element at p_counter of a for loop over p_container into
// p_iterator; false when there is none. Out of the loop: the value on its
// way and its destruction, inline, took registers from every handler.
__attribute__((noinline)) bool kl_iterate_get(const Variant *p_container, const Variant *p_counter, Variant *p_iterator) {
	bool valid = false;
	*p_iterator = p_container->iter_get(*p_counter, valid);
	return valid;
}

// A value of type p_type made of p_args into p_dst (Variant::construct).
// Out of the loop, as kl_iterate_get.
__attribute__((noinline)) void kl_construct_into(Variant *p_dst, Variant::Type p_type, const Variant **p_args, int p_argc, Variant::CallError &r_error) {
	*p_dst = Variant::construct(p_type, p_args, p_argc, r_error);
}

// Deletes p_reference, whose last count a slot that is gone let go.
__attribute__((noinline)) void kl_delete_released(Reference *p_reference) {
	memdelete(p_reference);
}

// Destroys p_slot, a slot of a leaving frame that owns something: a
// counted object's count goes with one locked step inline, and the object
// goes when that was its last, once the slot is a null (nothing reached
// while it dies sees it there); any other value as its destructor lets it
// go.
inline __attribute__((always_inline)) void kl_destroy_owning_slot(Variant *p_slot) {
	if (likely(p_slot->is_ref())) {
		Reference *const reference = static_cast<Reference *>(p_slot->get_object());
		if (likely(!reference->unreference()))
			return;
		Variant::construct_nil_tag(p_slot);
		kl_delete_released(reference);
		return;
	}
	p_slot->~Variant();
}

// Destroys the slots that own something, in one pass: for slots some of
// which likely do (a frame that was handed or stored such a value), where
// a pass over the kinds first would find one and read the slots twice.
inline __attribute__((always_inline)) void kl_destroy_owning_slots(Variant *p_slots, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (p_slots[i].get_type() > Variant::REAL)
			kl_destroy_owning_slot(&p_slots[i]);
	}
}

// Destroys a frame's p_count slots. A number, a bool or nil owns nothing
// and needs no destructor: most slots of a frame hold one, and in most
// frames every slot does, which one pass over the kinds tells (their
// numbers, 0 to 3, set no bit above the second).
static_assert(Variant::NIL == 0 && Variant::BOOL == 1 && Variant::INT == 2 && Variant::REAL == 3, "the plain kinds are the numbers below 4");
inline __attribute__((always_inline)) void kl_destroy_slots(Variant *p_slots, int p_count) {
	unsigned kinds = 0;
	for (int i = 0; i < p_count; i++)
		kinds |= unsigned(p_slots[i].get_type());
	if (likely(kinds <= unsigned(Variant::REAL)))
		return;
	kl_destroy_owning_slots(p_slots, p_count);
}


// p_value appended to the array p_array holds: moved in when p_temporary
// (a temporary of compiled code, which nothing reads after the call) and
// not the array's own value, else copied. Out of the loop: its frame and
// its code are paid for by every instruction.
__attribute__((noinline)) void kl_append(Variant *p_array, Variant *p_value, bool p_temporary) {
	Array *const array = const_cast<Array *>(p_array->get_array_ptr());
	if (p_temporary && p_value != p_array)
		array->append(std::move(*p_value));
	else
		array->append(*p_value);
}

// kl_assign_element for a reader out of the loop's line: a number over a
// number, the reads of a grid's cells, is a copy of its words with no test
// of what else either might be.
inline __attribute__((always_inline)) void kl_assign_read(Variant *p_dst, const Variant &p_src) {
	if (p_src.get_type() <= Variant::REAL && p_dst->get_type() <= Variant::REAL)
		*p_dst = p_src;
	else
		kl_assign_element(p_dst, p_src);
}

// KL_RUN_GET_GET_SS at p_pc, on the loop's operand bases: base key t |
// GET_SS t key2 dst, the inner element into dst, both reads inline; the
// words the two span, or 0, with nothing done, when either read is no
// array's element at an INT index or dictionary's present key. The row's
// pointer is used by the second read alone, as kl_get_by_get's key. Out of
// the loop, as kl_get_by_get: there the two reads took two calls.
__attribute__((noinline)) int kl_get_get(const int *p_pc, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	const auto at = [&](int p_word) { return kl_run_slot_at(p_word, p_stack_bytes, p_constant_bytes); };
	// The base and dst are stack slots (kl_prepare_nested_get).
	const auto stack = [&](int p_word) { return kl_run_stack_at(p_word, p_stack_bytes); };
	const Variant *const outer = kl_indexed_read<true>(stack(p_pc[KL_RUN_W_GET_BASE]), at(p_pc[KL_RUN_W_GET_KEY]));
	const Variant *const element = outer ? kl_indexed_read<true>(outer, at(p_pc[KL_RUN_W_GET_GET_KEY])) : nullptr;
	if (!element)
		return 0;
	kl_assign_read(stack(p_pc[KL_RUN_W_GET_GET_DST]), *element);
	return KL_RUN_W_GET_GET_NEXT;
}

// KL_RUN_GET_BY_GET_SS at p_pc, on the loop's operand bases: base key t |
// GET_SS base2 t dst, or GET_SS_ASSIGN base2 t dst | ASSIGN target dst.
// base2's element at the key that base's element is, read where it lies,
// into dst (the target); the words the instruction spans, or 0, with
// nothing done, when either read is no array's element at an INT index or
// dictionary's present key. The key's pointer is used by the second read
// alone, which runs no script and writes nothing (a dictionary's key is
// found by its hash and ==, by identity for objects and dictionaries), so
// nothing can change base's container while it points into it; it is dead
// before the store, which may release what holds it. Out of the loop: each
// handler's code and registers are paid for by every instruction.
__attribute__((noinline)) int kl_get_by_get(const int *p_pc, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	const auto at = [&](int p_word) { return kl_run_slot_at(p_word, p_stack_bytes, p_constant_bytes); };
	const int *const outer = p_pc + KL_RUN_W_GET_NEXT;
	const Variant *const key = kl_indexed_read<true>(at(p_pc[KL_RUN_W_GET_BASE]), at(p_pc[KL_RUN_W_GET_KEY]));
	const Variant *const element = key ? kl_indexed_read<true>(at(outer[KL_RUN_W_GET_BASE]), key) : nullptr;
	if (!element)
		return 0;
	const bool assigned = *outer == KL_RUN_GET_SS_ASSIGN;
	kl_assign_element(at(assigned ? outer[KL_RUN_W_GET_ASSIGN_TARGET] : outer[KL_RUN_W_GET_DST]), *element);
	return assigned ? KL_RUN_W_GET_GET_ASSIGN_NEXT : KL_RUN_W_GET_GET_NEXT;
}

// KL_RUN_GET_OP_GET_SS at p_pc, on the loop's operand bases: base key t |
// OPERATOR op left right u | GET_SS t u dst. The words the three span, or
// 0, with nothing done, when the row is no array's element at an INT index
// or dictionary's present key, or is no array itself, or the operator is
// not one on two numbers, or its result is no INT index inside the row.
// The row's pointer is used by the second read alone, which runs
// no script and writes nothing; t and u, the key, are left as they were
// (THE ONE READER: the read is the key's one reader), and dst is written
// last, from the element. t_op: the operator when it is known where this
// is inlined (its one operation inline), else -1 (read from its word).
template <int t_op>
inline __attribute__((always_inline)) int kl_get_op_get_as(const int *p_pc, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	const auto at = [&](int p_word) { return kl_run_slot_at(p_word, p_stack_bytes, p_constant_bytes); };
	// The base and dst are stack slots (kl_prepare_get_op_get).
	const auto stack = [&](int p_word) { return kl_run_stack_at(p_word, p_stack_bytes); };
	const int *const op = p_pc + KL_RUN_W_GET_NEXT;
	const int *const inner = op + KL_RUN_W_OP_NEXT;
	const Variant *const row = kl_indexed_read<true>(stack(p_pc[KL_RUN_W_GET_BASE]), at(p_pc[KL_RUN_W_GET_KEY]));
	if (!row)
		return 0;
	// The key is read by an array's read alone (a row of another kind runs
	// the steps), and holds what kl_numbers gives (a number or a bool) or
	// nothing, which owns nothing: it needs no destructor, whose release
	// out of line would keep it in memory.
	const Array *const cells = row->get_array_ptr();
	union KLKey {
		Variant value;
		KLKey() :
				value() {}
		~KLKey() {}
	} key;
	if (!cells || !kl_numbers(t_op >= 0 ? t_op : op[KL_RUN_W_OP], *at(op[KL_RUN_W_OP_LEFT]), *at(op[KL_RUN_W_OP_RIGHT]), key.value))
		return 0;
	const int32_t *const index = key.value.get_int_ptr();
	const Variant *const element = index ? cells->get_ptr_inline(*index) : nullptr;
	if (!element)
		return 0;
	kl_assign_read(stack(inner[KL_RUN_W_GET_DST]), *element);
	return KL_RUN_W_GET_OP_GET_NEXT;
}
// The operators a row's neighbour is reached by, each with its one
// operation inline; the others read theirs. Out of the loop, as
// kl_get_by_get.
__attribute__((noinline)) int kl_get_op_get(const int *p_pc, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	switch (p_pc[KL_RUN_W_GET_OP]) {
		case Variant::OP_ADD:
			return kl_get_op_get_as<Variant::OP_ADD>(p_pc, p_stack_bytes, p_constant_bytes);
		case Variant::OP_SUBSTRACT:
			return kl_get_op_get_as<Variant::OP_SUBSTRACT>(p_pc, p_stack_bytes, p_constant_bytes);
		default:
			return kl_get_op_get_as<-1>(p_pc, p_stack_bytes, p_constant_bytes);
	}
}

// p_value stored at p_key of the array p_base holds, as OPCODE_SET stores
// it when p_key is an INT inside the array (Array::set; an element that
// holds the very array written, the write-back of `a[i][j] = v` into a[i],
// left as it is, with no count taken and given back); false, with nothing
// done, for any other base or key. t_inline: the element read and written
// inline, for a writer out of the loop's line (kl_set_set); the loop's own
// keeps the calls, as kl_indexed_read.
template <bool t_inline = false>
KL_LOOP_HELPER bool kl_array_store(Variant *p_base, const Variant *p_key, const Variant *p_value) {
	const int32_t *const int_key = p_key->get_int_ptr();
	if (p_base->get_type() != Variant::ARRAY || !int_key)
		return false;
	Array *const array = const_cast<Array *>(p_base->get_array_ptr());
	const Variant *const element = t_inline ? array->get_ptr_inline(*int_key) : array->get_ptr(*int_key);
	if (!element)
		return false;
	const Array *const inner = p_value->get_array_ptr();
	if (inner && element->get_type() == Variant::ARRAY && *element->get_array_ptr() == *inner)
		return true;
	if (!t_inline) {
		array->set(*int_key, *p_value);
		return true;
	}
	// Null: the element block could not be unshared, which reported, and
	// set drops its write then too.
	if (Variant *const slot = array->get_write_ptr_inline(*int_key))
		*slot = *p_value;
	return true;
}

// KL_RUN_SET_SET_SS at p_pc, on the loop's operand bases: t k v | SET s k'
// t, the store into a row and the row's write-back (`s[k'][k] = v`), each
// as OPCODE_SET does it when its base is an array and its key an INT
// inside it (kl_array_store): the words the two span; the first's alone,
// when the second is not of that kind (it runs as itself next); or 0,
// with nothing done, when the first is not. The second reads its operands
// after the first has stored: the element replaced may have released an
// object whose destructor ran a script. Out of the loop, as kl_get_by_get.
__attribute__((noinline)) int kl_set_set(const int *p_pc, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	const auto at = [&](int p_word) { return kl_run_slot_at(p_word, p_stack_bytes, p_constant_bytes); };
	// Both bases are stack slots, and the second's value is the row.
	const auto stack = [&](int p_word) { return kl_run_stack_at(p_word, p_stack_bytes); };
	Variant *const row = stack(p_pc[KL_RUN_W_SET_BASE]);
	if (!kl_array_store<true>(row, at(p_pc[KL_RUN_W_SET_KEY]), at(p_pc[KL_RUN_W_SET_VALUE])))
		return 0;
	return kl_array_store<true>(stack(p_pc[KL_RUN_W_SET_SET_BASE]), at(p_pc[KL_RUN_W_SET_SET_KEY]), row) ? KL_RUN_W_SET_SET_NEXT : KL_RUN_W_SET_NEXT;
}

KL_COLD String kl_err_overflow() {
	return "Stack overflow: more than " + itos(KL_CALL_DEPTH_MAX) + " nested script calls (infinite recursion?).";
}

KL_COLD String kl_err_stack_short() {
	return "Stack overflow: too little of the thread's stack is left for another nested script call (infinite recursion?).";
}

// A stack slot or local constant within its table, else null.
inline __attribute__((always_inline)) Variant *kl_fast_operand(int p_address, Variant *p_stack, int p_stack_size, Variant *p_constants, int p_constant_count) {
	const int type = p_address >> KLFunction::ADDR_BITS;
	const int index = p_address & KLFunction::ADDR_MASK;
	if (likely(unsigned(type - KLFunction::ADDR_TYPE_STACK) <= 1u))
		return likely(index < p_stack_size) ? &p_stack[index] : nullptr;
	if (type == KLFunction::ADDR_TYPE_LOCAL_CONSTANT)
		return likely(index < p_constant_count) ? &p_constants[index] : nullptr;
	return nullptr;
}

} // namespace

// What call() hands to the loop. The loop keeps ip in a local and the line
// in its state, and writes them back here when it ends.
struct KLFunction::RunFrame {
	KLInstance *instance;
	CallState *state;
	KLRunCode *run;
	Variant *stack;
	Variant **call_args;
	Variant *self;
	Variant *ret;
	RIVoduda *cls;
	int ip;
	int line;
	int defarg;
	bool registered; // the debugger watches the call: publish ip and line
	int *pub_ip;
	int *pub_line;
};

// ---- calls run inside their caller's loop -------------------------------------

namespace {

// The frames of the calls that run inside their caller's loop: one stack
// of blocks per thread, taken and given back in order. A block emptied
// stays as the spare of the one below it, so a recursion that crosses a
// block's end does not allocate at every crossing; the thread's end frees
// them. Plain malloc: the blocks outlive the engine's memory accounting on
// the main thread.
struct KLFrameBlock {
	KLFrameBlock *below = nullptr;
	KLFrameBlock *spare = nullptr; // an empty block above, kept for reuse
	size_t size = 0;
	size_t used = 0; // while a block above is in use
	uint8_t *bytes() { return reinterpret_cast<uint8_t *>(this + 1); }
};

// The current block as three pointers, so that a push and a pop read and
// write only these.
struct KLFrameStack {
	uint8_t *cursor = nullptr; // where the next push starts
	uint8_t *limit = nullptr; // the end of the current block's bytes
	uint8_t *base = nullptr; // their start
	KLFrameBlock *top = nullptr;

	static constexpr size_t BLOCK_BYTES = 64 * 1024;

	// p_size bytes at a 16-byte boundary; null when memory runs out.
	void *push(size_t p_size) {
		if (unlikely(!has_room(p_size))) {
			if (!_grow(p_size))
				return nullptr;
		}
		return push_in_place(p_size);
	}
	// Whether push(p_size) finds room in the current block (none before
	// the first), and that push.
	bool has_room(size_t p_size) const {
		return size_t(limit - cursor) >= p_size;
	}
	void *push_in_place(size_t p_size) {
		void *at = cursor;
		cursor += p_size;
		return at;
	}
	// Gives back every byte pushed from p_at on: a frame's block, which
	// its push started there.
	void pop_to(void *p_at) {
		cursor = static_cast<uint8_t *>(p_at);
		if (unlikely(cursor == base && top->below))
			_enter(top->below);
	}

	// Frees every block.
	void release() {
		KLFrameBlock *b = top;
		while (b && b->below)
			b = b->below;
		_free_from(b);
		top = nullptr;
		cursor = limit = base = nullptr;
	}

private:
	// Frees p_block and every block above it (each block's spare is the
	// one above it, in use or not).
	static void _free_from(KLFrameBlock *p_block) {
		while (p_block) {
			KLFrameBlock *up = p_block->spare;
			free(p_block);
			p_block = up;
		}
	}
	KL_COLD bool _grow(size_t p_size);
	// Makes p_block the current block, filled as far as it was.
	void _enter(KLFrameBlock *p_block) {
		top = p_block;
		base = p_block->bytes();
		cursor = base + p_block->used;
		limit = base + p_block->size;
	}
};
static_assert(sizeof(KLFrameBlock) % 16 == 0, "blocks keep their frames 16-byte aligned");

// Trivially destroyed, so that a call reaches it with no test of a
// thread-local's first use; the thread's blocks are freed by the holder
// below, which the first block arms.
thread_local KLFrameStack kl_frame_stack;

struct KLFrameStackRelease {
	bool armed = false;
	~KLFrameStackRelease() { kl_frame_stack.release(); }
};
thread_local KLFrameStackRelease kl_frame_stack_release;

bool KLFrameStack::_grow(size_t p_size) {
	kl_frame_stack_release.armed = true;
	if (top)
		top->used = size_t(cursor - base);
	KLFrameBlock *next = top ? top->spare : nullptr;
	if (next && next->size < p_size) {
		top->spare = nullptr;
		_free_from(next);
		next = nullptr;
	}
	if (!next) {
		const size_t size = p_size > BLOCK_BYTES ? p_size : BLOCK_BYTES;
		// Zeroed: a slot made empty keeps the bytes under its tag.
		void *mem = calloc(1, sizeof(KLFrameBlock) + size);
		if (!mem)
			return false;
		next = new (mem) KLFrameBlock;
		next->size = size;
		next->below = top;
		if (top)
			top->spare = next;
	}
	next->used = 0;
	_enter(next);
	return true;
}

} // namespace

// What the loop reads of the call it runs, besides its position: set when
// the call starts and never changed while it runs but for the line and
// slots_may_own, so that a switch to a callee and back moves one pointer
// instead of every field. What differs only for the call that entered the
// loop (its saved state, where its result goes, its class, whether the
// debugger watches it and what kind its instance is) is the loop's (see
// KL_STATE).
struct KLFunction::RunState {
	KLFunction *fn;
	KLRunCode *run;
	KLInstance *instance;
	Variant *stack;
	Variant **call_args;
	Variant *self;
	// The arguments the call was given: fewer than the parameters leave
	// defaults to run (KL_DEFARG).
	int argc;
	// The line the call runs, set by its line markers: a call run in its
	// caller's loop leaves its caller's as it was.
	int line;
	// Some slot of a call run in its caller's loop may hold a value that
	// owns something (a kind above REAL), which its leaving must destroy.
	// Set by every handler except those that store nothing but nulls,
	// bools and numbers into the running call's slots (KL_OP_PLAIN), and
	// whenever a call's result lands in a slot of its caller.
	bool slots_may_own;
	// A call run in its caller's loop counted its owner or made a self of
	// its own, which its leaving undoes.
	bool frame_extras;
	// Whether either of the two flags above is set, read as one word.
	bool may_own_or_extras() const {
		static_assert(offsetof(RunState, frame_extras) == offsetof(RunState, slots_may_own) + 1, "the two flags are neighbours");
		uint16_t both;
		memcpy(&both, &slots_may_own, sizeof(both));
		return both != 0;
	}
	// The code the loop reads: the run form's words, or the stored code in
	// the checked form.
	const int *code;
	// The KL_RUN_GET_CALL_BASE that left its element where it lies for the
	// KL_RUN_CALL_ELEMENT after it, or null when the read took the general
	// way; read only by that call, which runs only right after it
	// (kl_prepare_call_element).
	const int *call_element_get;
};

// One call run inside its caller's loop: its own state, then where its
// caller stopped. Its stack slots, then its argument pointers, follow it in
// its block.
// The bit of InlineFrame::call_dst_bits that marks the initializer of a
// "new" (a Variant's address leaves it clear).
const uintptr_t KL_CALL_DST_NEW = 2;
static_assert(alignof(Variant) >= 4, "a Variant's address has two clear low bits");

struct KLFunction::InlineFrame : KLFunction::RunState {
	RunState *caller; // restored when this call leaves
	// The caller's call instruction, and the instruction after it.
	const int *call_at;
	const int *call_next;
	// The loop's handler of that instruction (builds with threaded
	// dispatch only): a return that lands jumps to it with one read, so
	// that a mispredicted jump is known sooner.
	const void *call_next_handler;
	// Where that instruction puts the result: a stack slot of the caller,
	// where a return may land the result before the frame goes (see
	// OPCODE_RETURN); else the destination (null: dropped) with the low bit
	// set (call_dst), and the next bit too for the initializer of a "new"
	// (KL_CALL_DST_NEW), whose result the return never lands.
	uintptr_t call_dst_bits;
	const int *caller_pc() const { return call_at; }
	Variant *call_dst() const { return reinterpret_cast<Variant *>(call_dst_bits & ~uintptr_t(3)); }
	Object *locked_owner; // counted by this call: released as it leaves (set with frame_extras)
	// The script of a "new" whose initializer this call runs (read only
	// with KL_CALL_DST_NEW): counted by the call, which leaves with the new
	// object (self) as its result rather than the initializer's.
	RIVoduda *new_script;
	// The result of a return that does not land (and of a yield): a null
	// made by its tag alone (see _record).
	alignas(Variant) unsigned char retvalue_storage[sizeof(Variant)];
	// Self, unless the caller's value is used in place: made only when
	// used, so that a call on the caller's self builds no value for it.
	alignas(Variant) unsigned char self_storage[sizeof(Variant)];

	// The bytes of the record, at the start of its block, then the block of
	// a call of run form p_run: the record, its slots and argument pointers.
	static size_t frame_bytes();
	static size_t block_bytes(const KLRunCode *p_run);
	Variant *self_slot() { return reinterpret_cast<Variant *>(self_storage); }
	Variant *retvalue() { return reinterpret_cast<Variant *>(retvalue_storage); }

	// The frame of a call of p_fn (run form p_run) on p_target, built as
	// _call builds its own: the arguments and empty slots, self from the
	// caller's value p_self_of of the owner (null: none, self made from the
	// owner as a call by name makes it), the owner counted unless the
	// caller's own call on p_caller_instance counts it (p_owner_counted:
	// the caller counted it for the call, and the frame takes that count
	// over). Null when the frame stack has no room, with any count left to
	// the caller. p_stored_args: the call instruction's stored
	// argument words in compiled code, else null: an argument in a
	// temporary (which nothing reads after the call) other than p_base
	// (the instruction's base) moves into its slot instead of being
	// copied, once the frame is made.
	static InlineFrame *enter(KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, const Variant *p_base, Variant *p_self_of, bool p_base_lasts, const KLInstance *p_caller_instance, bool p_owner_counted, const Variant **p_args, int p_argcount, const int *p_stored_args);
	// The frame of the initializer p_fn (run form p_run) of a "new" on
	// p_script, whose owner is a plain Reference, made as RIVoduda::_new
	// makes it: the script counted, the new object made with its instance
	// attached and held by self. Null when no frame is needed: r_result
	// holds what _new returns (the initializer ran through _call when the
	// frame stack has no room).
	static InlineFrame *enter_new(RIVoduda *p_script, KLFunction *p_fn, KLRunCode *p_run, const Variant **p_args, int p_argcount, const int *p_stored_args, Variant &r_result);
	// enter's frame with its slots and arguments, but no self.
	static InlineFrame *make(KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, const Variant **p_args, int p_argcount, const int *p_stored_args, const Variant *p_base);
	// The record at the start of p_block, once its first p_argcount slots
	// hold the arguments: the other slots, from p_first_empty (the slot
	// after them, as the caller holds it), made empty and the state set,
	// on p_target; p_may_own: an argument may own something.
	static InlineFrame *_record(uint8_t *p_block, KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, int p_argcount, bool p_may_own, Variant *p_first_empty);
	// _record's state of the record f, all but its slots and whether they
	// may own something: also for a call that writes it before it places
	// the arguments (_call_site_enter).
	static void _record_state(InlineFrame *f, KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, int p_argcount);
	// Leaves as _call leaves: the slots, then the owner's count, then self;
	// the result moves to r_result and the frame's bytes go back.
	void leave(Variant &r_result);
	// leave for a result that landed already.
	void leave_landed();
	void _leave(Variant *r_result);
};

inline __attribute__((always_inline)) size_t KLFunction::InlineFrame::frame_bytes() {
	return (sizeof(InlineFrame) + 15) & ~size_t(15);
}

inline __attribute__((always_inline)) size_t KLFunction::InlineFrame::block_bytes(const KLRunCode *p_run) {
	return frame_bytes() + p_run->inline_slots_bytes;
}

KL_LOOP_HELPER KLFunction::InlineFrame *KLFunction::InlineFrame::make(KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, const Variant **p_args, int p_argcount, const int *p_stored_args, const Variant *p_base) {
	uint8_t *block = static_cast<uint8_t *>(kl_frame_stack.push(block_bytes(p_run)));
	if (unlikely(!block))
		return nullptr;
	Variant *stack = reinterpret_cast<Variant *>(block + frame_bytes());
	for (int i = 0; i < p_argcount; i++) {
		if (p_stored_args && (p_stored_args[i] >> ADDR_BITS) == ADDR_TYPE_STACK && p_args[i] != p_base)
			new (&stack[i]) Variant(std::move(*const_cast<Variant *>(p_args[i])));
		else
			new (&stack[i]) Variant(*p_args[i]);
	}
	return _record(block, p_fn, p_run, p_target, p_argcount, true, stack + p_argcount);
}

KL_LOOP_HELPER void KLFunction::InlineFrame::_record_state(InlineFrame *f, KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, int p_argcount) {
	uint8_t *const block = reinterpret_cast<uint8_t *>(f);
	f->fn = p_fn;
	f->run = p_run;
	f->instance = p_target;
	f->stack = reinterpret_cast<Variant *>(block + frame_bytes());
	// With no call or construct in the function its pointers are never read.
	f->call_args = reinterpret_cast<Variant **>(block + frame_bytes() + p_run->inline_values_bytes);
	f->argc = p_argcount;
	f->frame_extras = false;
}

KL_LOOP_HELPER KLFunction::InlineFrame *KLFunction::InlineFrame::_record(uint8_t *p_block, KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, int p_argcount, bool p_may_own, Variant *p_first_empty) {
	Variant *const slots_end = reinterpret_cast<Variant *>(p_block + frame_bytes() + p_run->inline_values_bytes);
	InlineFrame *f = new (p_block) InlineFrame;
	Variant::construct_nil_tag(f->retvalue());
	for (Variant *v = p_first_empty; v < slots_end; v++)
		Variant::construct_nil_tag(v);
	_record_state(f, p_fn, p_run, p_target, p_argcount);
	f->slots_may_own = p_may_own;
	return f;
}

KL_LOOP_HELPER KLFunction::InlineFrame *KLFunction::InlineFrame::enter(KLFunction *p_fn, KLRunCode *p_run, KLInstance *p_target, const Variant *p_base, Variant *p_self_of, bool p_base_lasts, const KLInstance *p_caller_instance, bool p_owner_counted, const Variant **p_args, int p_argcount, const int *p_stored_args) {
	InlineFrame *f = make(p_fn, p_run, p_target, p_args, p_argcount, p_stored_args, p_base);
	if (unlikely(!f))
		return nullptr;
	// Self as _call makes it from the caller's value of the owner.
	Object *owner = p_target->owner;
	const bool base_ref = p_self_of && p_self_of->is_ref();
	const bool counted = base_ref || (p_target->base_ref && owner && static_cast<Reference *>(owner)->is_adopted());
	if (p_self_of && base_ref == counted) {
		if (p_base_lasts && !p_run->writes_self)
			f->self = p_self_of;
		else
			f->self = new (f->self_storage) Variant(*p_self_of);
	} else if (counted)
		f->self = new (f->self_storage) Variant(Variant::adopt_reference(static_cast<Reference *>(owner)));
	else
		f->self = new (f->self_storage) Variant(owner);
	f->locked_owner = nullptr;
	if (owner && p_target != p_caller_instance) {
		f->locked_owner = owner;
		if (!p_owner_counted)
			owner->_lock_call();
	}
	f->frame_extras = f->locked_owner || f->self == f->self_slot();
	kl_call_depth++;
	return f;
}

// Kept out of the loop (once per object made): inlined, its calls cost the
// loop's other calls registers.
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::InlineFrame::enter_new(RIVoduda *p_script, KLFunction *p_fn, KLRunCode *p_run, const Variant **p_args, int p_argcount, const int *p_stored_args, Variant &r_result) {
	// Counted as the call by name counts it: the script stays while its
	// new instance's initializer runs.
	p_script->_lock_call();
	Variant made;
	KLInstance *inst = p_script->_new_plain_begin(made);
	InlineFrame *f = inst ? make(p_fn, p_run, inst, p_args, p_argcount, p_stored_args, nullptr) : nullptr;
	if (unlikely(!f)) {
		if (inst && !p_script->_create_instance(inst, p_args, p_argcount, &made))
			made = Variant(); // frees the Reference
		r_result = std::move(made);
		p_script->_unlock_call();
		return nullptr;
	}
	// The initializer runs on the new object's one count, as _call runs it
	// on _new's value of it, and counts no call on the owner.
	f->self = new (f->self_storage) Variant(std::move(made));
	f->locked_owner = nullptr;
	f->new_script = p_script;
	f->frame_extras = true;
	kl_call_depth++;
	return f;
}

KL_LOOP_HELPER void KLFunction::InlineFrame::_leave(Variant *r_result) {
	kl_call_depth--; // never the outermost call: that one is a _call
	// Most frames have no slot that owns something and added nothing as
	// they entered: one test of the two flags (neighbours) tells.
	if (likely(!may_own_or_extras())) {
		if (r_result)
			*r_result = std::move(*retvalue());
		kl_frame_stack.pop_to(this);
		return;
	}
	if (slots_may_own)
		kl_destroy_owning_slots(stack, run->inline_slots);
	if (unlikely(frame_extras) && locked_owner)
		locked_owner->_unlock_call(); // may delete the owner and the instance
	if (unlikely(frame_extras) && (call_dst_bits & KL_CALL_DST_NEW)) {
		// A "new": the initializer's result goes, the new object is the
		// result, then the script's count goes, as after _new.
		*retvalue() = Variant();
		if (r_result)
			*r_result = std::move(*self_slot());
		self_slot()->~Variant();
		RIVoduda *const script = new_script;
		kl_frame_stack.pop_to(this);
		script->_unlock_call();
		return;
	}
	// The result is null after, moved out or never set (a return that
	// lands sets none).
	if (r_result)
		*r_result = std::move(*retvalue());
	// Self after the owner's count, as in _call, when the frame made it.
	if (unlikely(frame_extras) && self == self_slot() && self_slot()->get_type() > Variant::REAL)
		kl_destroy_owning_slot(self_slot());
	kl_frame_stack.pop_to(this);
}

KL_LOOP_HELPER void KLFunction::InlineFrame::leave(Variant &r_result) {
	_leave(&r_result);
}

KL_LOOP_HELPER void KLFunction::InlineFrame::leave_landed() {
	_leave(nullptr);
}

// ---- the call-site cache ----------------------------------------------------

namespace {

// The site's way for p_script in the current code epoch, read whole
// (false: none, or a writer at work); r_run is its self_run, r_seq the
// sequence of the last way read. The ways are tried in the order they are
// taken: a site that meets one script finds it in the first, with the
// loads and tests a site of one entry made, and their addresses known
// before the script's (the rejected option, a way chosen by a number of
// the script's such as its layout stamp, has the way's loads wait for the
// script's and that number's).
inline __attribute__((always_inline)) bool kl_call_site_peek(KLCallSite &p_site, RIVoduda *p_script, uint32_t p_epoch, uint32_t &r_seq, KLFunction *&r_function, KLRunCode *&r_run) {
	static_assert(KLCallSite::KL_CALL_SITE_WAYS == 3, "the ways are tried one by one");
	// Acquire loads rather than a fence (which the race checker cannot
	// follow): the second read of the sequence stays after all of them.
	KLCallSiteWay *way = &p_site.ways[0];
	uint32_t seq = way->seq.load(std::memory_order_acquire);
	if (unlikely(way->script.load(std::memory_order_acquire) != p_script)) {
		way = &p_site.ways[1];
		seq = way->seq.load(std::memory_order_acquire);
		if (way->script.load(std::memory_order_acquire) != p_script) {
			way = &p_site.ways[2];
			seq = way->seq.load(std::memory_order_acquire);
			if (way->script.load(std::memory_order_acquire) != p_script) {
				r_seq = seq;
				return false;
			}
		}
	}
	r_seq = seq;
	if (unlikely(seq & 1))
		return false;
	r_function = way->function.load(std::memory_order_acquire);
	r_run = way->self_run.load(std::memory_order_acquire);
	const uint32_t way_epoch = way->epoch.load(std::memory_order_acquire);
	if (unlikely(way->seq.load(std::memory_order_relaxed) != seq))
		return false;
	return likely(way_epoch == p_epoch);
}

// Whether a site whose ways did not serve p_script (p_seq: the sequence of
// the last, as kl_call_site_peek read it) has every way taken in the epoch
// p_epoch: the site then meets more scripts than it has ways, and keeps
// them while the method cache answers for the others (the ways are taken
// in order: the last one taken says they all are). Read outside the
// sequence: a writer at work may make the answer wrong, never the call.
inline __attribute__((always_inline)) bool kl_call_site_elsewhere(const KLCallSite &p_site, const RIVoduda *p_script, uint32_t p_epoch, uint32_t p_seq) {
	const KLCallSiteWay &last = p_site.ways[KLCallSite::KL_CALL_SITE_WAYS - 1];
	const RIVoduda *const script = last.script.load(std::memory_order_relaxed);
	return !(p_seq & 1) && script && script != p_script && last.epoch.load(std::memory_order_relaxed) == p_epoch;
}

// Whether a call of p_argc arguments may run p_run in its caller's loop on
// the caller's value of the owner, as a site's self_run says (see
// KLCallSiteWay::self_run).
inline __attribute__((always_inline)) bool kl_run_takes_in_place(const KLRunCode *p_run, int p_argc) {
	return p_run && p_argc >= p_run->args_min && p_argc <= p_run->args_max && !p_run->writes_self;
}

// The look-up by name behind a miss: the slot of the site's name (in
// p_fn's name table) in instances of p_script when it is a plain member
// for the access (p_write: no setter, else no getter), as KLInstance::set
// and get treat it; else -1.
KL_COLD int kl_member_site_fill(KLMemberSite &p_site, RIVoduda *p_script, const KLFunction *p_fn, bool p_write) {
	// The stamp first: a compilation that runs meanwhile makes a new one,
	// so an entry of the tables it replaced goes under the old stamp.
	const uint32_t stamp = p_script->get_layout_stamp();
	int slot = -1;
	const Map<StringName, RIVoduda::MemberInfo>::Element *E = p_script->debug_get_member_indices().find(p_fn->get_global_names_ptr()[p_site.name]);
	if (E && (p_write ? !E->get().setter : !E->get().getter))
		slot = E->get().index;
	p_site.entry.store(uint64_t(stamp) << 32 | uint32_t(slot), std::memory_order_relaxed);
	return slot;
}

// The index of the member slot of p_inst a member instruction reaches, or
// -1 for the general instruction (a name that is no plain member of its
// script). The instance's own copy of its script's stamp is compared: one
// load fewer than through the script.
KL_LOOP_HELPER int kl_instance_member_index(KLMemberSite &p_site, KLInstance *p_inst, const KLFunction *p_fn, bool p_write) {
	// Relaxed: the entry names no memory, and the word is read whole.
	const uint64_t entry = p_site.entry.load(std::memory_order_relaxed);
	return likely(uint32_t(entry >> 32) == p_inst->get_layout_stamp()) ? int32_t(uint32_t(entry)) : kl_member_site_fill(p_site, p_inst->get_script_ptr(), p_fn, p_write);
}

// The member slot of p_inst a member instruction reaches, or null for the
// general instruction.
KL_LOOP_HELPER Variant *kl_instance_member(KLMemberSite &p_site, KLInstance *p_inst, const KLFunction *p_fn, bool p_write) {
	return p_inst->get_member_slot(kl_instance_member_index(p_site, p_inst, p_fn, p_write));
}

// The KLInstance of the object p_obj, or null: no object (or a freed
// one), an instance of another kind.
KL_LOOP_HELPER KLInstance *kl_object_instance_of(Object *p_obj) {
	ScriptInstance *si = p_obj ? p_obj->get_script_instance() : nullptr;
	if (!si || !kl_is_exactly<KLInstance>(*si))
		return nullptr;
	return static_cast<KLInstance *>(si);
}

// The KLInstance of the object p_base holds (p_owner: the running call's
// owner, for its self p_self), or null as above. A value that counts no
// reference gives null too: its object may be deleted on another thread
// at any time, and is reached by kl_held_member_access.
KL_LOOP_HELPER KLInstance *kl_object_instance(const Variant *p_base, const Variant *p_self, Object *p_owner) {
	if (p_base == p_self)
		return p_base->get_type() == Variant::OBJECT ? kl_object_instance_of(p_owner) : nullptr;
	return p_base->is_ref() ? kl_object_instance_of(p_base->get_object()) : nullptr;
}

// The member slot a member instruction reaches on the object p_base holds,
// or null for the general instruction: no object (or a freed one), an
// instance of another kind, a name that is no plain member of its script,
// and a value that counts no reference (kl_held_member_access).
KL_LOOP_HELPER Variant *kl_member_slot(KLMemberSite &p_site, const Variant *p_base, const Variant *p_self, Object *p_owner, const KLFunction *p_fn, bool p_write) {
	KLInstance *inst = kl_object_instance(p_base, p_self, p_owner);
	return inst ? kl_instance_member(p_site, inst, p_fn, p_write) : nullptr;
}

// What a member instruction does on the object a value that counts no
// reference names (p_base, never the running call's self): the member read
// into r_dst (p_value null) or p_value written into it, with a call of the
// object counted meanwhile (found with it by ID: a deletion on another
// thread waits for the access). False, with nothing done, for the general
// instruction. Out of the loop, as the look-up costs more than the access.
__attribute__((noinline)) bool kl_held_member_access(KLMemberSite &p_site, const Variant *p_base, const KLFunction *p_fn, Variant *r_dst, const Variant *p_value) {
	Object *obj = p_base->lock_uncounted_object();
	KLInstance *inst = kl_object_instance_of(obj);
	Variant *slot = inst ? kl_instance_member(p_site, inst, p_fn, p_value != nullptr) : nullptr;
	// Straight into the destination, even the base: the base's value holds
	// no count of the object, which the call counted here keeps whole.
	if (slot && p_value)
		*slot = *p_value;
	else if (slot)
		*r_dst = *slot;
	if (obj)
		obj->_unlock_call(); // may delete it
	return slot != nullptr;
}

// The member slot of p_inst that both a read (p_read) and a write site
// (p_write) of one name reach, or null for the general instructions: the
// name is no plain member for either access.
KL_LOOP_HELPER Variant *kl_instance_member_update(KLMemberSite &p_read, KLMemberSite &p_write, KLInstance *p_inst, const KLFunction *p_fn) {
	const int index = kl_instance_member_index(p_read, p_inst, p_fn, false);
	return kl_instance_member_index(p_write, p_inst, p_fn, true) == index ? p_inst->get_member_slot(index) : nullptr;
}

// Whether p_base (not the running call's self p_self) is a value that
// counts no reference, for kl_held_member_access.
KL_LOOP_HELPER bool kl_member_held(const Variant *p_base, const Variant *p_self) {
	return p_base != p_self && p_base->get_type() == Variant::OBJECT && !p_base->is_ref();
}

} // namespace

// ---- the method cache -------------------------------------------------------
//
// The method cache maps (script, name) to the script function a call of
// that name reaches on an instance of that script (MethodCache::walk: the
// most derived script first, as KLInstance::call), with its run form when
// the compiler made it, for the calls a call site's ways (KLCallSite) do
// not serve: a site that meets instances of more scripts than it has ways, and the
// calls by a name that is a value (call() with a name, a FuncRef's
// call_func). It is three tables per thread: kl_method_cache, 256 entries
// keyed by the script's address and the name's StringName identity, found
// by the name's hash; beside each, in kl_method_texts, the first
// KL_METHOD_TEXT_CHARS (7) code points of the found function's name, which
// a look-up by text compares instead of reaching the run form's name three
// loads away (7, with the length word, makes an entry of 32 bytes, two to
// a cache line); and kl_text_cache, 64 sets of two KLTextEntry keyed by the
// address of a name's text (copies of one String share it, so a name read
// from a constant or an array each call needs no hash), each entry keeping
// up to KL_TEXT_ENTRY_CHARS (8) code points of the name, which the call's
// text must equal (8 fills the entry to one cache line of 64 bytes); a
// longer name goes to the hashed table at each call. Thread-local, so that
// entries are plain words read and written with no lock and no sequence
// (the call sites, shared by every thread, need a seqlock). Every entry
// holds one code epoch (kl_code_epoch, moved on whenever a script's
// function table is rebuilt or a script goes): an entry of another epoch
// misses and is filled again, so nothing is ever invalidated by hand, and
// within an epoch the names an entry was made for live on, so a name's
// identity never stands for another. A call by a name that is a value runs
// in its caller's loop (an InlineFrame on the thread's frame stack) only
// below KL_BY_NAME_DEPTH (64) nested calls; deeper it goes through the
// engine on the machine stack, so that a recursion through such calls ends
// as a recursion through the engine does (the stack's report on a thread
// with a short stack, the depth limit's elsewhere), not in the frame
// stack's.

namespace {

// The entries of a thread's method cache: a power of two. 256 of 40 bytes
// hold the methods of a game's busiest scripts with few collisions.
const int KL_METHOD_CACHE_SIZE = 256;
thread_local KLMethodEntry kl_method_cache[KL_METHOD_CACHE_SIZE];
// The answer of a look-up that keeps no entry.
thread_local KLMethodEntry kl_method_scratch;

// The text of the name of the entry of the same index, when it has a run
// form (the only entries find_text answers with), for find_text's compare:
// read beside the entry, where the function's own name (the run form's
// name_text) is three loads away, each waiting for the one before. A name of more
// code points than a text holds (length -1) is compared with the run's.
const int KL_METHOD_TEXT_CHARS = 7;
struct KLMethodText {
	int length;
	CharType text[KL_METHOD_TEXT_CHARS];
};
static_assert(sizeof(KLMethodText) == 32, "two texts to a cache line");
thread_local KLMethodText kl_method_texts[KL_METHOD_CACHE_SIZE];

} // namespace

inline __attribute__((always_inline)) KLMethodEntry &KLFunction::MethodCache::slot(const RIVoduda *p_script, uint32_t p_hash) {
	// A script is an allocation of some hundred bytes: its address's bits
	// from the sixth on tell scripts apart.
	const uintptr_t s = reinterpret_cast<uintptr_t>(p_script);
	return kl_method_cache[(p_hash ^ uint32_t(s >> 6) ^ uint32_t(s >> 14)) & (KL_METHOD_CACHE_SIZE - 1)];
}

inline __attribute__((always_inline)) const KLMethodEntry &KLFunction::MethodCache::find(RIVoduda *p_script, const StringName &p_name, bool p_lasting) {
	const uint32_t epoch = kl_code_epoch.load(std::memory_order_relaxed);
	KLMethodEntry &e = slot(p_script, p_name.hash());
	if (likely(e.script == p_script && e.name == p_name.data_unique_pointer() && e.epoch == epoch))
		return e;
	return _fill(e, p_script, p_name, epoch, p_lasting);
}

KLFunction *KLFunction::MethodCache::walk(RIVoduda *p_script, const StringName &p_name) {
	// As KLInstance::call finds it: the most derived script first.
	for (RIVoduda *s = p_script; s; s = s->_base) {
		Map<StringName, KLFunction>::Element *E = s->member_functions.find(p_name);
		if (E)
			return &E->get();
	}
	return nullptr;
}

KL_COLD const KLMethodEntry &KLFunction::MethodCache::_fill(KLMethodEntry &r_entry, RIVoduda *p_script, const StringName &p_name, uint32_t p_epoch, bool p_lasting) {
	KLFunction *const found = walk(p_script, p_name);
	// Only a compiled record's form outlives a change of its tables (there
	// are none); another record is asked at each call.
	KLRunCode *run = found ? found->_get_run_code() : nullptr;
	if (run && !run->compiled)
		run = nullptr;
	// A found function keeps its own name, which must be this one; "free"
	// deletes whatever the scripts have, so no entry leads to a function
	// of that name.
	const CoreStringNames *core_names = CoreStringNames::get_singleton();
	const bool is_free = !core_names || p_name == core_names->_free;
	const bool keep = !is_free && (found ? found->name == p_name : p_lasting);
	KLMethodEntry &e = keep ? r_entry : kl_method_scratch;
	e.script = p_script;
	e.name = p_name.data_unique_pointer();
	e.function = is_free ? nullptr : found;
	e.run = is_free ? nullptr : run;
	e.epoch = p_epoch;
	e.hash = p_name.hash();
	if (keep && e.run) {
		KLMethodText &t = kl_method_texts[&e - kl_method_cache];
		const int length = e.run->name_text.length();
		t.length = length <= KL_METHOD_TEXT_CHARS ? length : -1;
		if (t.length > 0)
			// Read through the const text: the record is shared by every
			// thread, and a writing read would unshare its buffer under
			// them.
			memcpy(t.text, e.run->name_text.c_str(), sizeof(CharType) * length);
	}
	return e;
}

namespace {

// String::hash of p_text (to its first null, as the hash of a StringName of
// it), inline: names are short.
inline __attribute__((always_inline)) uint32_t kl_text_hash(const String &p_text) {
	uint32_t hash = 5381;
	const CharType *c = p_text.ptr();
	if (c) {
		for (; *c; c++)
			hash = ((hash << 5) + hash) + uint32_t(*c);
	}
	return hash;
}

// Whether p_length code points at p_a and p_b are equal.
inline __attribute__((always_inline)) bool kl_chars_equal(const CharType *p_a, const CharType *p_b, int p_length) {
	for (int i = 0; i < p_length; i++) {
		if (p_a[i] != p_b[i])
			return false;
	}
	return true;
}

// Whether p_text is the text of the entry's name (p_entry with its text
// p_stub), as String's == compares them, inline.
inline __attribute__((always_inline)) bool kl_text_is_name(const KLMethodEntry &p_entry, const KLMethodText &p_stub, const String &p_text) {
	const int length = p_text.length();
	if (likely(p_stub.length >= 0))
		return length == p_stub.length && kl_chars_equal(p_text.ptr(), p_stub.text, length);
	const String &name = p_entry.run->name_text;
	return length == name.length() && kl_chars_equal(p_text.ptr(), name.ptr(), length);
}

} // namespace

namespace {

// The entries of a thread's cache of look-ups by text, in sets of two: a
// power of two, few sites call by a name that is a value.
const int KL_TEXT_CACHE_SIZE = 128;
const int KL_TEXT_CACHE_WAYS = 2;
alignas(64) thread_local KLTextEntry kl_text_cache[KL_TEXT_CACHE_SIZE];
// The answer for a name too long for an entry's text.
thread_local KLTextEntry kl_text_scratch;

// The set of the text at p_text, its KL_TEXT_CACHE_WAYS entries. A text
// starts 12 bytes into a block of 16-byte alignment (of 24 bytes or more
// for a name of a code point or more: 24 for one fitted to a text of one
// or two, as the JSON parse makes them, 32 or more by the power-of-two
// rule): its address's bits from the fourth on tell texts apart. Not the script's: the set is then read while the
// script is still on its way (four reads from the call's base), and one
// name called on instances of two scripts keeps both in its set.
inline __attribute__((always_inline)) KLTextEntry *kl_text_set(const CharType *p_text) {
	const uintptr_t t = reinterpret_cast<uintptr_t>(p_text);
	return kl_text_cache + (uint32_t((t >> 4) ^ (t >> 12)) & (KL_TEXT_CACHE_SIZE / KL_TEXT_CACHE_WAYS - 1)) * KL_TEXT_CACHE_WAYS;
}

// Whether the p_length code points at p_text, one to KL_TEXT_ENTRY_CHARS
// (the length of p_entry's text, whose slots past it hold nulls), are the
// entry's text: four code points to a 16-byte compare, read from the
// text's own slots and its terminator's alone, which are all its String's
// block is sure to have (a block fitted to a text of one or two code
// points ends 4 bytes past its terminator). Two code points for a text of
// one or two, four from the start for three or four, and the last four
// too for more. A lane past the text compares the terminator with a null
// of the entry's: a terminator that is not null could only make the texts
// differ, which sends the call to the look-up by hash, never to another
// function. The rejected option, a loop over the code points, costs a call
// a step per code point.
inline __attribute__((always_inline)) bool kl_text_equal(const CharType *p_text, const KLTextEntry &p_entry, int p_length) {
	static_assert(sizeof(CharType) == 4, "four code points in 16 bytes");
	static_assert(offsetof(KLTextEntry, text) % 16 == 0 && alignof(KLTextEntry) <= 64, "an entry's text is aligned in the cache's entries");
	const __m128i *const own = reinterpret_cast<const __m128i *>(p_entry.text);
	if (p_length <= 2) {
		const __m128i eq = _mm_cmpeq_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p_text)), _mm_loadl_epi64(own));
		return _mm_movemask_epi8(eq) == 0xffff;
	}
	__m128i eq = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_text)), _mm_load_si128(own));
	if (p_length > 4) {
		const int last = p_length - 4;
		eq = _mm_and_si128(eq, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p_text + last)), _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_entry.text + last))));
	}
	return _mm_movemask_epi8(eq) == 0xffff;
}

// Whether p_entry (one of the cache's, never kl_text_scratch) answers for
// p_script in p_epoch and p_length code points at p_text: the text
// compared with the entry's, the function's own name, for the set alone
// proves nothing (see KLTextEntry). No entry of a set has a length below
// one, so that the compare never meets an empty text.
inline __attribute__((always_inline)) bool kl_text_entry_is(const KLTextEntry &p_entry, const RIVoduda *p_script, uint32_t p_epoch, const CharType *p_text, int p_length) {
	return p_entry.script == p_script && p_entry.epoch == p_epoch && p_entry.length == p_length && kl_text_equal(p_text, p_entry, p_length);
}

} // namespace

inline __attribute__((always_inline)) const KLTextEntry *KLFunction::MethodCache::find_text(RIVoduda *p_script, const String &p_name, uint32_t p_epoch) {
	const CharType *const text = p_name.ptr();
	if (unlikely(!text))
		return nullptr; // no function has the empty name
	KLTextEntry *const set = kl_text_set(text);
	// A text has a block: its size less its terminator, which an entry's
	// length (one or more) meets only when it is the text's.
	const int length = p_name.size() - 1;
	if (likely(kl_text_entry_is(set[0], p_script, p_epoch, text, length)))
		return &set[0];
	if (likely(kl_text_entry_is(set[1], p_script, p_epoch, text, length)))
		return &set[1];
	return _find_text_fill(set, p_script, p_name, p_epoch);
}

// Not cold: a call whose name is made anew for each call (a text built
// from parts) takes this way every time.
__attribute__((noinline)) const KLTextEntry *KLFunction::MethodCache::_find_text_fill(KLTextEntry *r_set, RIVoduda *p_script, const String &p_name, uint32_t p_epoch) {
	const uint32_t hash = kl_text_hash(p_name);
	KLMethodEntry &e = slot(p_script, hash);
	// The text compared with the function's own name, which the entry's
	// epoch keeps: equal hashes of other texts miss.
	const KLMethodEntry *found = nullptr;
	if (e.script == p_script && e.epoch == p_epoch && e.hash == hash && e.run && kl_text_is_name(e, kl_method_texts[&e - kl_method_cache], p_name)) {
		found = &e;
	} else {
		if (p_name.empty())
			return nullptr;
		const StringName name = p_name;
		const KLMethodEntry &entry = find(p_script, name, false);
		if (entry.run && &entry != &kl_method_scratch)
			found = &entry;
	}
	if (!found)
		return nullptr;
	// The text is the function's own name: it equals it, or the function
	// was found by it.
	// A kept one goes first in its set, the first one's to the second.
	const int length = p_name.length();
	const bool keep = length <= KLTextEntry::KL_TEXT_ENTRY_CHARS;
	if (keep)
		r_set[1] = r_set[0];
	KLTextEntry &t = keep ? r_set[0] : kl_text_scratch;
	t.script = p_script;
	t.function = found->function;
	t.run = found->run;
	t.epoch = p_epoch;
	t.length = keep ? length : -1;
	if (t.length > 0) {
		// The slots past the name null, for kl_text_equal.
		memset(t.text, 0, sizeof(t.text));
		memcpy(t.text, p_name.ptr(), sizeof(CharType) * length);
	}
	return &t;
}

// ---- the calls through the method cache --------------------------------------
//
// Out of the loop's line: inline there, their look-ups and the frame they
// enter would cost every other instruction a register.

// The frame a call by a name that is a value entered (null: none, the call
// by name to make it), and the call's own count of the object called as
// it is now (the running call's owner's is given back).
struct KLFunction::NamedCall {
	InlineFrame *frame;
	Object *held;
};

// What a call instruction on another object runs when its site's ways
// do not serve it (the loop's kl_call_other_pick): the function and its
// form, and where its arguments start; a null run takes the general
// instruction.
struct KLFunction::CallPick {
	KLFunction *fn;
	KLRunCode *run;
	const int *args;
};

inline __attribute__((always_inline)) KLFunction::CallPick KLFunction::_call_site_pick(KLCallSite &p_site, RIVoduda *p_script, const RunState *p_cur, const int *p_pc, uintptr_t p_stack_bytes) {
	// The site read again here, so that the loop keeps nothing of its
	// first read for this way.
	const uint32_t epoch = kl_code_epoch.load(std::memory_order_relaxed);
	uint32_t seq;
	KLFunction *fn;
	KLRunCode *run;
	CallPick pick = { nullptr, nullptr, p_pc + KL_RUN_W_CALL_ARGS };
	if (likely(kl_call_site_peek(p_site, p_script, epoch, seq, fn, run))) {
		if (unlikely(run)) {
			pick.fn = fn;
			pick.run = run;
			return pick; // filled since
		}
		if (fn)
			return pick; // a script function of the site's name
	} else {
		// A site that meets more scripts than it has ways keeps them and asks the
		// method cache for the others; the name is a function's, kept
		// until the epoch moves.
		if (!kl_call_site_elsewhere(p_site, p_script, epoch, seq))
			return pick;
		const KLMethodEntry &found = MethodCache::find(p_script, p_cur->fn->_global_names_ptr[p_site.name], true);
		if (kl_run_takes_in_place(found.run, p_site.argc)) {
			pick.fn = found.function;
			pick.run = found.run;
			return pick;
		}
		if (found.function)
			return pick;
	}
	// A call of "call" that no script function of that name takes: the
	// function its first argument names, when that is a String naming one
	// for the other arguments, below the depth of a call by a name that is
	// a value, as the general instruction's call by name (a site of "call"
	// with a name has an argument or more). The name's operand is found
	// here, on this way alone (p_stack_bytes: the stack slots' base, which
	// the loads of the site's ways would have the compiler read again).
	if (!p_site.is_call || kl_call_depth >= KL_BY_NAME_DEPTH)
		return pick;
	const int argc = p_pc[KL_RUN_W_CALL_ARGC];
	const uintptr_t constant_bytes = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
	auto operand_of = [p_stack_bytes, constant_bytes](int p_word) { return kl_run_slot_at(p_word, p_stack_bytes, constant_bytes); };
	// KL_RUN_CALL_NAME's name is read where KL_RUN_GET_CALL_NAME left it,
	// in its array (null when the array no longer holds a String there).
	const int *const get = *p_pc == KL_RUN_CALL_NAME ? p_cur->call_element_get : nullptr;
	const Variant *const name_arg = get ? kl_call_element_at(operand_of(get[KL_RUN_W_GET_BASE]), operand_of(get[KL_RUN_W_GET_KEY]), true) : operand_of(p_pc[KL_RUN_W_CALL_ARGS]);
	const String *const text = name_arg ? name_arg->get_string_ptr() : nullptr;
	const KLTextEntry *const named = text ? MethodCache::find_text(p_script, *text, epoch) : nullptr;
	// A kept entry's run is never null.
	if (!named || argc - 1 < named->run->args_min || argc - 1 > named->run->args_max || named->run->writes_self)
		return pick;
	pick.fn = named->function;
	pick.run = named->run;
	pick.args = p_pc + KL_RUN_W_CALL_ARGS + 1; // past the name
	return pick;
}

// The call of KL_RUN_CALL_OTHER and its forms at p_pc, in the running call
// p_cur, whose base KL_CALL_OTHER_BEGIN found to be a counted object with a
// KLInstance and whose site's ways do not serve it: the frame of the
// function _call_site_pick finds, made as the forms make theirs (see
// KL_CALL_OTHER_ARGS and KL_CALL_OTHER_END; the base, a stack slot, is self
// in place, as the general instruction has it), its destination left to
// the caller; or null for the general instruction. Out of the loop, but
// not cold (see _enter_by_name).
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::_call_site_enter(const RunState *p_cur, const int *p_pc) {
	const uintptr_t stack_bytes = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
	const uintptr_t constant_bytes = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
	auto operand_of = [stack_bytes, constant_bytes](int p_word) { return kl_run_slot_at(p_word, stack_bytes, constant_bytes); };
	// The base is a stack slot (KL_CALL_OTHER_BEGIN reads it as one): its
	// address, and the script found through it, then wait for no read of
	// the constants' table.
	Variant *const base = kl_run_stack_at(p_pc[KL_RUN_W_CALL_BASE], stack_bytes);
	Object *const owner = base->get_object();
	KLInstance *const inst = static_cast<KLInstance *>(owner->get_script_instance());
	KLCallSite &site = p_cur->run->sites[p_pc[KL_RUN_W_CALL_NAME]];
	const CallPick pick = _call_site_pick(site, inst->script.ptr(), p_cur, p_pc, stack_bytes);
	// KL_RUN_CALL_NAME's name is no argument of a function the site's
	// own name finds (the script's own "call"): its temporary holds none.
	if (!pick.run || (pick.args == p_pc + KL_RUN_W_CALL_ARGS && *p_pc == KL_RUN_CALL_NAME))
		return nullptr;
	const size_t block_size = InlineFrame::block_bytes(pick.run);
	if (unlikely(!kl_frame_stack.has_room(block_size)))
		return nullptr;
	uint8_t *const block = kl_frame_stack.cursor; // the next push's
	kl_frame_stack.cursor = block + block_size;
	// The record as _record makes it, but its state first, before the
	// arguments: then only the slots' bounds and the flag of an argument
	// that owns something stay live through their copies (with the record
	// after them, more values would live through them, in memory). Nothing from
	// here on fails, and no copy of a value runs script code.
	Variant *const stack = reinterpret_cast<Variant *>(block + InlineFrame::frame_bytes());
	Variant *const slots_end = reinterpret_cast<Variant *>(block + InlineFrame::frame_bytes() + pick.run->inline_values_bytes);
	const int *const args_end = p_pc + KL_RUN_W_CALL_ARGS + p_pc[KL_RUN_W_CALL_ARGC];
	InlineFrame *const f = new (block) InlineFrame;
	Variant::construct_nil_tag(f->retvalue());
	InlineFrame::_record_state(f, pick.fn, pick.run, inst, int(args_end - pick.args));
	f->self = base;
	const bool other = inst != p_cur->instance;
	f->locked_owner = other ? owner : nullptr;
	f->frame_extras = other;
	if (other)
		owner->_lock_call();
	kl_call_depth++;
	// The forms exist in compiled code only, whose stored words say which
	// arguments are temporaries: read only for a value that owns something,
	// as the forms read them.
	Variant *param = stack;
	bool args_own = false;
	for (const int *w = pick.args; w != args_end; w++, param++) {
		Variant *const arg = operand_of(*w);
		if (likely(arg->get_type() <= Variant::REAL)) {
			Variant::construct_plain_copy(param, *arg);
			continue;
		}
		args_own = true;
		if ((p_cur->fn->_code_ptr[w - p_cur->code] >> ADDR_BITS) == ADDR_TYPE_STACK && arg != base)
			new (param) Variant(std::move(*arg));
		else
			new (param) Variant(*arg);
	}
	for (Variant *v = param; v < slots_end; v++)
		Variant::construct_nil_tag(v);
	f->slots_may_own = args_own;
	// A call of "call" whose name is a temporary that is also the call's
	// destination (what the compiler makes of `x.call(expr, ...)`): the
	// name did its work when the function was found, and its text goes
	// now, so that the result lands in a slot that owns nothing, as the
	// return lands it when it can (a text there took the general end of a
	// call, several times the release's instructions), as
	// KL_RUN_CALL_OTHER_RETURN_BASE does with its base. A temporary is
	// never read by name, and its value goes either way before anything
	// reads the slot again (the result, or the null of a failed call,
	// lands over it, or the frame goes as the calls unwind); letting a
	// text go runs no code and reaches no frame. After the arguments: one
	// of them that is the same slot has been taken.
	if (pick.args != p_pc + KL_RUN_W_CALL_ARGS && *p_pc != KL_RUN_CALL_OTHER) {
		// The destination's word follows the arguments.
		const int name_word = p_pc[KL_RUN_W_CALL_ARGS];
		if (*args_end == name_word && (p_cur->fn->_code_ptr[(p_pc + KL_RUN_W_CALL_ARGS) - p_cur->code] >> ADDR_BITS) == ADDR_TYPE_STACK) {
			// A stack slot, as every call's destination is.
			Variant *const name = kl_run_stack_at(name_word, stack_bytes);
			if (name->get_type() == Variant::STRING) {
				name->~Variant();
				Variant::construct_nil_tag(name);
			}
		}
	}
	return f;
}

namespace {

// The calling thread's tag in FuncRef::CallMemo's owner: none (UINT64_MAX,
// which no memo's owner holds, as 0 is no owner) until the thread's first
// fill of a memo takes the next number. Never another thread's: 64 bits
// do not wrap.
thread_local uint64_t kl_func_ref_thread = UINT64_MAX;
std::atomic<uint64_t> kl_func_ref_threads{ 0 };

} // namespace

// The frame of p_ref's method on its target, entered as a call by name
// enters it, or null for the call by name, which reports as it always did
// (a freed target, a missing method, a wrong argument count): the target
// found by its ID with one call of it counted, its function through the
// handle's memo (FuncRef::CallMemo) on the thread that owns it, else the
// method cache. p_args(): a pair of at(i), the call's argument i, and
// moves(i), whether it is a temporary, which nothing reads after the call,
// so that it moves into its slot unless it is p_base (the instruction's
// base); made once the frame is, so that what it reads from the running
// call is not kept across the look-ups. p_caller_instance: the running
// call's, which counts its own owner.
template <class Args>
inline __attribute__((always_inline)) KLFunction::InlineFrame *KLFunction::_enter_func_ref(const FuncRef *p_ref, const KLInstance *p_caller_instance, const Variant *p_base, int p_argc, Args p_args) {
	const ObjectID id = p_ref->get_instance_id();
	if (!id)
		return nullptr;
	// Found with a call counted (the deletion rule, core/object.h);
	// lock_instance_here's look-up again only when the first one refuses:
	// the object whose deletion this thread runs.
	Object *obj = ObjectDB::lock_instance_inline(id);
	if (unlikely(!obj)) {
		obj = ObjectDB::lock_instance_here(id);
		if (!obj)
			return nullptr;
	}
	KLInstance *const inst = kl_object_instance_of(obj);
	// The memo holds what the method cache answers for its script, name
	// and epoch (within an epoch a script's functions and their compiled
	// forms stay, and a found function's name with them, so the name's
	// identity stands for no other), kept only for a function the method
	// cache would keep; its fields are the owning thread's alone. Its fill
	// is out of line: a thread that does not own the memo asks the method
	// cache there at each call.
	auto fill = [](const FuncRef *p_fill_ref, FuncRef::CallMemo &r_memo, RIVoduda *p_script, KLFunction *&r_function) __attribute__((noinline)) {
		const KLMethodEntry &e = MethodCache::find(p_script, p_fill_ref->get_function(), false);
		r_function = e.function;
		if (!e.run || e.function->name != p_fill_ref->get_function())
			return e.run;
		uint64_t tag = kl_func_ref_thread;
		if (tag == UINT64_MAX) {
			tag = kl_func_ref_threads.fetch_add(1, std::memory_order_relaxed) + 1;
			kl_func_ref_thread = tag;
		}
		// Claimed once, by the first thread to fill it (one locked step in
		// the handle's life); relaxed, as no other thread reads the fields.
		uint64_t owner = r_memo.owner.load(std::memory_order_relaxed);
		if (owner == 0 && r_memo.owner.compare_exchange_strong(owner, tag, std::memory_order_relaxed))
			owner = tag;
		if (owner == tag) {
			r_memo.script = p_script;
			r_memo.name = p_fill_ref->get_function().data_unique_pointer();
			r_memo.epoch = e.epoch;
			r_memo.function = e.function;
			r_memo.run = e.run;
		}
		return e.run;
	};
	FuncRef::CallMemo &memo = p_ref->_call_memo();
	const uint32_t epoch = kl_code_epoch.load(std::memory_order_relaxed);
	KLFunction *function = nullptr;
	KLRunCode *run = nullptr;
	if (likely(inst && memo.owner.load(std::memory_order_relaxed) == kl_func_ref_thread && memo.script == inst->script.ptr() && memo.epoch == epoch && memo.name == p_ref->get_function().data_unique_pointer())) {
		function = static_cast<KLFunction *>(memo.function);
		run = static_cast<KLRunCode *>(memo.run);
	} else if (inst) {
		run = fill(p_ref, memo, inst->script.ptr(), function);
	}
	if (!run || p_argc < run->args_min || p_argc > run->args_max) {
		obj->_unlock_call(); // may delete it; the call by name reports the count
		return nullptr;
	}
	// The frame as InlineFrame::enter makes it for a call with no caller's
	// value of the owner, made here so that arguments of plain kinds leave
	// the slots free of anything to destroy (enter's are marked as maybe
	// owning, whatever they hold).
	uint8_t *const block = static_cast<uint8_t *>(kl_frame_stack.push(InlineFrame::block_bytes(run)));
	if (unlikely(!block)) {
		obj->_unlock_call(); // may delete it
		return nullptr;
	}
	Variant *param = reinterpret_cast<Variant *>(block + InlineFrame::frame_bytes());
	bool args_own = false;
	const auto args = p_args();
	for (int i = 0; i < p_argc; i++, param++) {
		Variant *const arg = args.first(i);
		if (likely(arg->get_type() <= Variant::REAL)) {
			Variant::construct_plain_copy(param, *arg);
			continue;
		}
		args_own = true;
		if (arg != p_base && args.second(i))
			new (param) Variant(std::move(*arg));
		else
			new (param) Variant(*arg);
	}
	InlineFrame *const f = InlineFrame::_record(block, function, run, inst, p_argc, args_own, param);
	// Self from the owner, as a call by name makes it: the found object,
	// whose instance inst is, whole while the call lock_instance counted
	// runs; one that counts no reference when the function may run on
	// such a self (KLRunCode::needs_counted_self).
	if (run->needs_counted_self && inst->base_ref && static_cast<Reference *>(obj)->is_adopted())
		f->self = new (f->self_storage) Variant(Variant::adopt_reference(static_cast<Reference *>(obj)));
	else
		f->self = new (f->self_storage) Variant(obj);
	// That call is the frame's, unless the running call, on the same
	// instance, counts its owner already.
	f->locked_owner = obj;
	if (unlikely(inst == p_caller_instance)) {
		f->locked_owner = nullptr;
		obj->_unlock_call();
	}
	f->frame_extras = true; // self is the frame's own
	kl_call_depth++;
	return f;
}

// Out of the loop, but not cold: a cold function is made for size, and
// the counts of the call (Object::_lock_call and _unlock_call; the deletion
// rule, core/object.h) and the
// frame's Variants were then calls of their own at every call by name.
__attribute__((noinline)) KLFunction::NamedCall KLFunction::_enter_by_name(const KLCallSite &p_site, Object *p_callee, KLInstance *p_target, Object *p_held, Variant *p_base, bool p_lasting, const RunState *p_cur, const int *p_pc, const Variant **p_args, int p_argc) {
	NamedCall result = { nullptr, p_held };
	// Two ways, each a straight line to the frame: what one of them does
	// not take falls out at its first test.
	if (p_site.is_call) {
		// obj.call(name, ...): the name is the first argument, the call's
		// own count of the object is p_held's.
		if (!p_target || p_args[0]->get_type() != Variant::STRING)
			return result;
		const KLTextEntry *e = MethodCache::find_text(p_target->script.ptr(), *p_args[0]->get_string_ptr(), kl_code_epoch.load(std::memory_order_relaxed));
		KLRunCode *const run = e ? e->run : nullptr;
		if (!run || p_argc - 1 < run->args_min || p_argc - 1 > run->args_max)
			return result; // the call by name reports the count
		const int *const stored_args = p_cur->run->compiled ? p_cur->fn->_code_ptr + (p_pc - p_cur->code) + 5 : nullptr;
		// The running call counts its own owner.
		if (unlikely(p_held) && p_target == p_cur->instance) {
			p_held->_unlock_call();
			result.held = nullptr;
		}
		result.frame = InlineFrame::enter(e->function, run, p_target, p_base, p_base, p_lasting, p_cur->instance, result.held != nullptr, p_args + 1, p_argc - 1, stored_args);
		return result;
	}
	// A FuncRef's call_func: its target by ID, counted here for the call.
	if (!p_site.is_call_func || p_held || p_target || !kl_is_exactly<FuncRef>(*p_callee) || p_callee->get_script_instance())
		return result;
	// In compiled code the instruction's stored words say which arguments
	// are temporaries.
	result.frame = _enter_func_ref(static_cast<const FuncRef *>(p_callee), p_cur->instance, p_base, p_argc, [p_args, p_cur, p_pc] {
		return std::make_pair([p_args](int p_i) { return const_cast<Variant *>(p_args[p_i]); },
				[p_cur, p_pc](int p_i) { return p_cur->run->compiled && (p_cur->fn->_code_ptr[(p_pc - p_cur->code) + 4 + p_i] >> ADDR_BITS) == ADDR_TYPE_STACK; });
	});
	return result;
}

// The call of KL_RUN_CALL_OTHER and its forms at p_pc, in the running call
// p_cur, whose base KL_CALL_OTHER_BEGIN found to be a counted object with
// no KLInstance, at a site of "call_func": when that object is a FuncRef
// with no script instance, the frame of its method on its target, as the
// general instruction's call by name makes it (_enter_by_name), its
// destination left to the caller; else null for the general instruction,
// which then finds what fails again and reports it. The forms' arguments
// are stack slots and local constants alone, read with no test of their
// kind, and their code is compiled. Out of the loop, but not cold (see
// _enter_by_name): the general instruction's decoding of the call before
// its way there took more than the frame itself.
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::_call_func_enter(const RunState *p_cur, const int *p_pc) {
	if (!p_cur->run->sites[p_pc[KL_RUN_W_CALL_NAME]].is_call_func || kl_call_depth >= KL_BY_NAME_DEPTH /* or unwinding */ || unlikely(ScriptDebugger::get_singleton()))
		return nullptr;
	const uintptr_t stack_bytes = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
	const Variant *const base = kl_run_stack_at(p_pc[KL_RUN_W_CALL_BASE], stack_bytes);
	const Object *const callee = base->get_object();
	if (!kl_is_exactly<FuncRef>(*callee) || callee->get_script_instance())
		return nullptr;
	return _enter_func_ref(static_cast<const FuncRef *>(callee), p_cur->instance, base, p_pc[KL_RUN_W_CALL_ARGC], [p_cur, p_pc] {
		const uintptr_t stack_base = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
		const uintptr_t constant_base = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
		const int *const words = p_pc + KL_RUN_W_CALL_ARGS;
		const int *const stored = p_cur->fn->_code_ptr + (words - p_cur->code);
		return std::make_pair([words, stack_base, constant_base](int p_i) { return kl_run_slot_at(words[p_i], stack_base, constant_base); },
				[stored](int p_i) { return (stored[p_i] >> ADDR_BITS) == ADDR_TYPE_STACK; });
	});
}

// The check of the ways is inline in the call instruction's forms; the
// general instruction's, and the look-up that fills a way, are not: inline
// there, the tests of the later ways moved the loop's allocation of its
// registers, and every instruction paid a load for it. A site whose ways
// are all other scripts' asks the method cache, and keeps its ways: a site
// that sees more scripts would otherwise fill one at every change of
// script.
__attribute__((noinline)) KLFunction *KLFunction::_call_site_function(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name, KLRunCode *&r_run) {
	const uint32_t epoch = kl_code_epoch.load(std::memory_order_relaxed);
	uint32_t seq;
	KLFunction *function;
	KLRunCode *run;
	if (likely(kl_call_site_peek(p_site, p_script, epoch, seq, function, run))) {
		r_run = run;
		return function;
	}
	// The cold fill gets a run of its own to write: were it handed r_run,
	// the caller's variable would live in memory on the fast way too.
	KLRunCode *filled = nullptr;
	function = _call_site_fill(p_site, p_script, p_name, seq, epoch, filled);
	r_run = filled;
	return function;
}

KL_COLD KLFunction *KLFunction::_call_site_fill(KLCallSite &p_site, RIVoduda *p_script, const StringName &p_name, uint32_t p_seq, uint32_t p_epoch, KLRunCode *&r_run) {
	if (kl_call_site_elsewhere(p_site, p_script, p_epoch, p_seq)) {
		// The site meets more scripts than it has ways: it keeps them, and the
		// method cache answers for the others. The name is a function's,
		// but the caller's code may be one filled by hand, which no epoch
		// keeps: no entry of a miss.
		const KLMethodEntry &e = MethodCache::find(p_script, p_name, false);
		r_run = e.run;
		return e.function;
	}
	KLFunction *const found = MethodCache::walk(p_script, p_name);
	// Only a compiled record's form outlives a change of its tables (there
	// are none); another record is asked at each call.
	KLRunCode *run = found ? found->_get_run_code() : nullptr;
	if (run && !run->compiled)
		run = nullptr;
	r_run = run;
	KLRunCode *const self_run = kl_run_takes_in_place(run, p_site.argc) ? run : nullptr;
	// The first way free or of another epoch takes the entry, unless one
	// holds it already (a writer met meanwhile); a writer that finds
	// another one at work on that way leaves it the entry.
	for (KLCallSiteWay &way : p_site.ways) {
		uint32_t seq = way.seq.load(std::memory_order_acquire);
		const RIVoduda *const held = way.script.load(std::memory_order_relaxed);
		const bool current = way.epoch.load(std::memory_order_relaxed) == p_epoch;
		if (held && current && held != p_script)
			continue;
		if (!(seq & 1) && !(held == p_script && current) && way.seq.compare_exchange_strong(seq, seq + 1, std::memory_order_acquire)) {
			// Release stores to pair with the reader's acquire loads: a
			// reader that sees one of them sees the odd sequence after it.
			way.script.store(p_script, std::memory_order_release);
			way.function.store(found, std::memory_order_release);
			way.self_run.store(self_run, std::memory_order_release);
			way.epoch.store(p_epoch, std::memory_order_release);
			way.seq.store(seq + 2, std::memory_order_release);
		}
		break;
	}
	return found;
}

// ---- sorting with a script comparison ----------------------------------------

// One sort's comparisons: the frame every one of them runs on, made once.
struct KLFunction::SortCall {
	KLFunction *fn;
	KLRunCode *run;
	KLInstance *instance;
	Object *owner;
	StringName name;
	Variant *stack;
	Variant **call_args;
	Variant *self;

	// The comparison as sort_custom makes it, obj.func(left, right) as a
	// bool: here on the frame, or by name (as sort_custom calls it) once
	// the owner runs another instance or a debugger has come.
	static bool less(void *p_userdata, const Variant &p_left, const Variant &p_right);
};

bool KLFunction::SortCall::less(void *p_userdata, const Variant &p_left, const Variant &p_right) {
	SortCall *c = static_cast<SortCall *>(p_userdata);
	if (unlikely(kl_call_unwinding()))
		return false;
	if (unlikely(c->owner->get_script_instance() != c->instance || ScriptDebugger::get_singleton())) {
		const Variant *args[2] = { &p_left, &p_right };
		Variant::CallError err;
		const Variant res = c->owner->call(c->name, args, 2, err);
		return err.error == Variant::CallError::CALL_OK && bool(res);
	}
	KLFunction *const fn = c->fn;
	new (&c->stack[0]) Variant(p_left);
	new (&c->stack[1]) Variant(p_right);
	for (int i = 2; i < fn->_stack_size; i++)
		new (&c->stack[i]) Variant();
	Variant ret;
	int pub_ip = 0, pub_line = 0;
	RunFrame frame = { c->instance, nullptr, c->run, c->stack, c->call_args, c->self, &ret, c->instance->script.ptr(), 0, fn->_initial_line, fn->_argument_count - 2, false, &pub_ip, &pub_line };
	fn->_run<false>(frame);
	kl_destroy_slots(c->stack, fn->_stack_size);
	return ret;
}

bool KLFunction::_sort_custom(Array &p_array, KLInstance *p_instance, const StringName &p_name) {
	KLRunCode *const run = _get_run_code();
	Object *const owner = p_instance->owner;
	// A compiled form (its tables never change, so it serves the whole
	// sort) that takes two arguments and never stores into self (which is
	// made once here, not once per comparison).
	if (!run->checked || !run->compiled || run->writes_self || run->args_min > 2 || run->args_max < 2 || !owner)
		return false;
	// The general way reports a call refused for the depth or the stack.
	const size_t block_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
	if (ScriptDebugger::get_singleton() || kl_call_depth >= KL_CALL_DEPTH_MAX /* the unwinding too */ || kl_stack_short(uintptr_t(__builtin_frame_address(0)) - block_size))
		return false;
	// As _call makes self and its frame, once.
	const bool counted = p_instance->base_ref && static_cast<Reference *>(owner)->is_adopted();
	Variant self = counted ? Variant::adopt_reference(static_cast<Reference *>(owner)) : Variant(owner);
	uint8_t *block = static_cast<uint8_t *>(alloca(block_size));
	SortCall call = { this, run, p_instance, owner, p_name, reinterpret_cast<Variant *>(block), reinterpret_cast<Variant **>(block + sizeof(Variant) * _stack_size), &self };
	{
		// A comparison that frees the object, or gives it another script,
		// is done with only once the sort is: each comparison reads them.
		Object::CallLock lock(owner);
		kl_call_depth++;
		p_array.sort_with(&SortCall::less, &call);
		kl_call_leave_outer();
	}
	return true;
}

// The arguments as the array's method takes them: an object and a String.
KL_COLD bool KLFunction::_sort_custom_call(Variant *p_base, const Variant **p_args) {
	if (p_args[0]->get_type() != Variant::OBJECT || p_args[1]->get_type() != Variant::STRING)
		return false;
	// Whole until the sort counts it itself (variant_object::Use).
	const variant_object::Use use(*p_args[0]);
	ScriptInstance *si = use ? use->get_script_instance() : nullptr;
	bool sorted = false;
	if (si && kl_is_exactly<KLInstance>(*si)) {
		KLInstance *instance = static_cast<KLInstance *>(si);
		const StringName name = *p_args[1];
		// The function obj.call(name) reaches: the most derived script's.
		for (RIVoduda *s = instance->get_script_ptr(); s; s = s->get_base().ptr()) {
			const Map<StringName, KLFunction>::Element *E = s->debug_get_member_functions().find(name);
			if (E) {
				Array array = *p_base->get_array_ptr();
				sorted = const_cast<KLFunction &>(E->get())._sort_custom(array, instance, name);
				break;
			}
		}
	}
	return sorted; // the use ends after: it may delete the object
}

// ---- dispatch macros --------------------------------------------------------

// Word m_ofs of the instruction at pc, and the instruction's address.
#define KL_W(m_ofs) pc[m_ofs]
#define KL_CODE (cur->code)
#define KL_IP int(pc - KL_CODE)

// The instruction needs m_words words from pc: a record cut short fails
// as an internal error instead of reading past the code. Checked code
// only: the run form's instructions are whole.
#define KL_NEED(m_words)                                       \
	if (t_checked && unlikely(KL_IP + (m_words) > _code_size)) \
		goto kl_error_exit;

// The engine's failed-check report, then the error exit with no text.
#define KL_REPORT_IF(m_cond)                                                \
	if (unlikely(m_cond)) {                                                 \
		_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Breaking..:"); \
		goto kl_error_exit;                                                 \
	}
// A check of the words themselves, which the run form passed already.
#define KL_CHECK(m_cond) \
	if (t_checked)       \
	KL_REPORT_IF(m_cond)
// A check of the state at run time, made in both forms.
#define KL_CHECK_ALWAYS(m_cond) KL_REPORT_IF(m_cond)

// The operand at word m_ofs of the instruction; an unresolvable one ends the call.
// Stack slots, local constants, members and self resolve inline; the
// other kinds and every failure go through _get_variant.
#define KL_GET(m_var, m_ofs)                                                                                            \
	Variant *m_var = t_checked ? kl_fast_operand(KL_W(m_ofs), cur->stack, _stack_size, _constants_ptr, _constant_count) \
							   : operand(KL_W(m_ofs));                                                                  \
	if (unlikely(!m_var)) {                                                                                             \
		m_var = cur->fn->_get_variant(KL_W(m_ofs), cur->instance, KL_CLS, *cur->self, cur->stack, err_text);            \
		if (unlikely(!m_var))                                                                                           \
			goto kl_error_exit;                                                                                         \
	}

// One step of a for loop, shared by the two iterate instructions (operands:
// counter, container, end address, element): m_step (iter_init on the
// first step, iter_next after) moves the counter; at the end it jumps past
// the loop, else the element is fetched and the body runs next. The two
// tails end the two failure texts. A macro rather than a function: the
// step jumps to the call's exits and stays inline in the dispatch loop.
#define KL_ITERATE_STEP(m_step, m_step_tail, m_get_tail)                         \
	KL_NEED(KL_RUN_W_ITER_NEXT);                                                 \
	KL_GET(counter, KL_RUN_W_ITER_COUNTER);                                      \
	KL_GET(container, KL_RUN_W_ITER_CONTAINER);                                  \
	if (!container->m_step(*counter, valid)) {                                   \
		if (!valid) {                                                            \
			err_text = kl_err_iterate("iterate on", container, m_step_tail);     \
			goto kl_error_exit;                                                  \
		}                                                                        \
		const int jumpto = KL_W(KL_RUN_W_ITER_EXIT);                             \
		KL_CHECK(jumpto<0 || jumpto>_code_size);                                 \
		pc = KL_CODE + (jumpto);                                                 \
	} else {                                                                     \
		KL_GET(iterator, KL_RUN_W_ITER_VARIABLE);                                \
		valid = kl_iterate_get(container, counter, iterator);                    \
		if (!valid) {                                                            \
			err_text = kl_err_iterate("obtain iterator", container, m_get_tail); \
			goto kl_error_exit;                                                  \
		}                                                                        \
		pc += KL_RUN_W_ITER_NEXT;                                                \
	}

// The checked form's guard before every instruction: the end of the code
// ends the call, an opcode outside the table is reported.
#define KL_CHECKED_FETCH()                                         \
	if (t_checked) {                                               \
		if (unlikely(KL_IP >= _code_size))                         \
			goto kl_exit;                                          \
		last_opcode = *pc;                                         \
		if (unlikely(last_opcode < 0 || last_opcode > OPCODE_END)) \
			goto kl_illegal_opcode;                                \
	}

// Each instruction's block ends before its dispatch: a computed goto out of
// a scope would skip the destructors of the block's locals. Every handler
// also carries a plain label, the target of the fused forms' fallbacks.
// KL_OP_PLAIN starts a handler that stores nothing but nulls, bools and
// numbers into the running call's slots (RunState::slots_may_own); KL_OP
// any other.
#if KL_COMPUTED_GOTO
#define KL_OP_PLAIN(m_op) \
	kl_op_##m_op:
#define KL_DISPATCH()                 \
	{                                 \
		KL_CHECKED_FETCH()            \
		goto *kl_dispatch_table[*pc]; \
	}
#define KL_LOOP_BEGIN KL_DISPATCH();
#define KL_LOOP_END
#else
#define KL_OP_PLAIN(m_op) \
	case m_op:            \
		kl_op_##m_op : __attribute__((unused));
#define KL_DISPATCH() continue
#define KL_LOOP_BEGIN      \
	while (true) {         \
		KL_CHECKED_FETCH() \
		switch (*pc) {
#define KL_LOOP_END             \
	default:                    \
		goto kl_illegal_opcode; \
		}                       \
		}
#endif
#define KL_OP(m_op)   \
	KL_OP_PLAIN(m_op) \
	cur->slots_may_own = true;

// Runs the frame m_frame, just entered, for the call instruction at pc
// (m_argc arguments, result into m_ret, or dropped when null; m_slot: m_ret
// is a stack slot).
// With no debugger the line marker a function starts with only sets the
// line: it is done here.
#define KL_CALL_DST_BITS(m_ret, m_slot) (reinterpret_cast<uintptr_t>(m_ret) | uintptr_t(!(m_slot)))
#define KL_SWITCH_TO_CALLEE(m_frame, m_fn, m_run, m_stack, m_ret, m_slot, m_argc) \
	m_frame->call_dst_bits = KL_CALL_DST_BITS(m_ret, m_slot);                     \
	KL_SWITCH_TO_FRAME(m_frame, m_fn, m_run, m_stack, m_argc)
// The same for a frame whose call_dst_bits are set.
#define KL_SWITCH_TO_FRAME(m_frame, m_fn, m_run, m_stack, m_argc)       \
	m_frame->caller = cur;                                              \
	m_frame->call_at = pc;                                              \
	m_frame->call_next = pc + KL_RUN_W_CALL_FIXED + (m_argc);           \
	KL_KEEP_NEXT_HANDLER(m_frame);                                      \
	cur = m_frame;                                                      \
	KL_CODE = (m_run)->words_ptr;                                       \
	stack_bytes = kl_run_base(m_stack, KL_RUN_STACK_BIAS);              \
	_constants_ptr = (m_fn)->_constants_ptr;                            \
	constant_bytes = kl_run_base(_constants_ptr, KL_RUN_CONSTANT_BIAS); \
	pc = (m_run)->entry_pc;                                             \
	cur->line = (m_run)->entry_line;                                    \
	KL_ENTER_CALLEE(m_run);

// The handler of the caller's instruction after the call, kept in the
// frame m_frame (run form only: a checked function fetches each
// instruction); read back from the frame, and the landing return's
// dispatch to it.
#if KL_COMPUTED_GOTO
#define KL_KEEP_NEXT_HANDLER(m_frame) \
	if (!t_checked)                   \
		m_frame->call_next_handler = kl_dispatch_table[*m_frame->call_next];
#define KL_NEXT_HANDLER(m_frame) const void *const next_handler = (m_frame)->call_next_handler;
#define KL_DISPATCH_RETURNED() goto *next_handler;
#else
#define KL_KEEP_NEXT_HANDLER(m_frame)
#define KL_NEXT_HANDLER(m_frame)
#define KL_DISPATCH_RETURNED() KL_DISPATCH();
#endif

// The first dispatch of a call: straight to the handler its run form
// keeps, which depends on no read of the code (only this loop, the run
// form's, ever keeps or takes it).
#if KL_COMPUTED_GOTO
#define KL_ENTER_CALLEE(m_run)                                                               \
	{                                                                                        \
		const void *handler = (m_run)->entry_handler.load(std::memory_order_relaxed);        \
		if (likely(!t_checked && handler))                                                   \
			goto *handler;                                                                   \
		if (!t_checked)                                                                      \
			(m_run)->entry_handler.store(kl_dispatch_table[*pc], std::memory_order_relaxed); \
		KL_DISPATCH();                                                                       \
	}
#else
#define KL_ENTER_CALLEE(m_run) KL_DISPATCH();
#endif

// The operators with an opcode of their own, whose operands, destination
// and ASSIGN target are stack slots or local constants (the preparation
// gives these forms to no other): both operands INTs or both REALs, into a
// destination that holds nothing to release, computed inline; anything
// else runs the general OPCODE_OPERATOR at the same address, with its
// error texts. The _ASSIGN form does the ASSIGN of `x op= y` that follows
// too, the _JUMP_IF_NOT form the test. The fused forms' result is a
// temporary and their ASSIGN target a stack slot, never a constant: they
// are reached with no test of the kind. The fused forms exist in compiled
// code only, where the ASSIGN or the test is the temporary's one reader:
// the _ASSIGN form stores the result straight into the target, the test
// of two INTs only jumps, and both leave the temporary as it was.
// The general operator on the family's operator m_op, which the general
// way reads by the form's opcode (kl_form_operators) rather than each
// handler setting a variable: one set in every handler of the loop took a
// register each of them competes for.
#define KL_RUN_GENERAL(m_op) goto kl_operator_run;
// One operator form: m_left and m_right reach the operands (slot: either
// table by the word's kind bit; stack_slot, constant_slot: that table).
#define KL_RUN_OPERANDS(m_op, m_left, m_right, m_dst)                      \
	Variant *a = m_left(KL_W(KL_RUN_W_OP_LEFT));                           \
	Variant *b = m_right(KL_W(KL_RUN_W_OP_RIGHT));                         \
	Variant *dst = m_dst(KL_W(KL_RUN_W_OP_DST));                           \
	if (unlikely(!Variant::evaluate_numbers(m_op, *a, *b, *dst, nullptr))) \
		KL_RUN_GENERAL(m_op)                                               \
	pc += KL_RUN_W_OP_NEXT;
#define KL_RUN_ASSIGN(m_op, m_left, m_right)                                  \
	Variant *a = m_left(KL_W(KL_RUN_W_OP_LEFT));                              \
	Variant *b = m_right(KL_W(KL_RUN_W_OP_RIGHT));                            \
	Variant *target = stack_slot(KL_W(KL_RUN_W_OP_ASSIGN_TARGET));            \
	if (unlikely(!Variant::evaluate_numbers(m_op, *a, *b, *target, nullptr))) \
		KL_RUN_GENERAL(m_op)                                                  \
	pc += KL_RUN_W_OP_FUSED_NEXT;
#define KL_RUN_TEST(m_op, m_left, m_right)                                                                   \
	Variant *a = m_left(KL_W(KL_RUN_W_OP_LEFT));                                                             \
	Variant *b = m_right(KL_W(KL_RUN_W_OP_RIGHT));                                                           \
	const int32_t *x = a->get_int_ptr();                                                                     \
	const int32_t *y = b->get_int_ptr();                                                                     \
	if (likely(x && y))                                                                                      \
		truth = kl_compare_ints(m_op, *x, *y);                                                               \
	else if (unlikely(!Variant::evaluate_numbers(m_op, *a, *b, *stack_slot(KL_W(KL_RUN_W_OP_DST)), &truth))) \
		KL_RUN_GENERAL(m_op)                                                                                 \
	if (!truth)                                                                                              \
		pc = KL_CODE + (KL_W(KL_RUN_W_OP_JUMP_TARGET));                                                      \
	else                                                                                                     \
		pc += KL_RUN_W_OP_FUSED_NEXT;
// The _SI forms: an INT left operand with the constant's value in the
// operator's word, the result into the stack slot of word m_dst (the left
// operand itself for _ASSIGN_SI_IN); any other runs the form m_other,
// which reads the constant from its table or stores into a target of its
// own.
#define KL_RUN_INT_RIGHT(m_op, m_dst, m_length, m_other)                                                        \
	Variant *a = stack_slot(KL_W(KL_RUN_W_OP_LEFT));                                                            \
	if (unlikely(!Variant::evaluate_int_right(m_op, *a, KL_W(KL_RUN_W_OP), *stack_slot(KL_W(m_dst)), nullptr))) \
		goto kl_op_##m_other;                                                                                   \
	pc += m_length;
// The _SS_IN form: `x op= y` on two INTs into x itself, which holds
// nothing to release then; any other (two REALs too) runs the _SS form
// m_other, which stores into a target of its own.
#define KL_RUN_ASSIGN_IN(m_op, m_other)                                          \
	Variant *a = stack_slot(KL_W(KL_RUN_W_OP_LEFT));                             \
	const int32_t *y = stack_slot(KL_W(KL_RUN_W_OP_RIGHT))->get_int_ptr();       \
	if (unlikely(!y || !Variant::evaluate_int_right(m_op, *a, *y, *a, nullptr))) \
		goto kl_op_##m_other;                                                    \
	pc += KL_RUN_W_OP_FUSED_NEXT;
#define KL_RUN_TEST_SI(m_op, m_sk)                                        \
	const int32_t *x = stack_slot(KL_W(KL_RUN_W_OP_LEFT))->get_int_ptr(); \
	if (unlikely(!x))                                                     \
		goto kl_op_##m_sk;                                                \
	if (!kl_compare_ints(m_op, *x, KL_W(KL_RUN_W_OP)))                    \
		pc = KL_CODE + (KL_W(KL_RUN_W_OP_JUMP_TARGET));                   \
	else                                                                  \
		pc += KL_RUN_W_OP_FUSED_NEXT;

#define KL_RUN_ARITH_HANDLERS(m_name, m_op)                                                                       \
	KL_OP_PLAIN(KL_RUN_OP_##m_name){ KL_RUN_OPERANDS(m_op, slot, slot, slot) } KL_DISPATCH();                     \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_SK){                                                                         \
		KL_RUN_OPERANDS(m_op, stack_slot, constant_slot, stack_slot)                                              \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_SS){                                                                         \
		KL_RUN_OPERANDS(m_op, stack_slot, stack_slot, stack_slot)                                                 \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_SI){                                                                         \
		KL_RUN_INT_RIGHT(m_op, KL_RUN_W_OP_DST, KL_RUN_W_OP_NEXT, KL_RUN_OP_##m_name##_SK)                        \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN){ KL_RUN_ASSIGN(m_op, slot, slot) } KL_DISPATCH();                    \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN_SK){                                                                  \
		KL_RUN_ASSIGN(m_op, stack_slot, constant_slot)                                                            \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN_SS){                                                                  \
		KL_RUN_ASSIGN(m_op, stack_slot, stack_slot)                                                               \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN_SI){                                                                  \
		KL_RUN_INT_RIGHT(m_op, KL_RUN_W_OP_ASSIGN_TARGET, KL_RUN_W_OP_FUSED_NEXT, KL_RUN_OP_##m_name##_ASSIGN_SK) \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN_SS_IN){                                                               \
		KL_RUN_ASSIGN_IN(m_op, KL_RUN_OP_##m_name##_ASSIGN_SS)                                                    \
	} KL_DISPATCH();                                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_ASSIGN_SI_IN){                                                               \
		KL_RUN_INT_RIGHT(m_op, KL_RUN_W_OP_LEFT, KL_RUN_W_OP_FUSED_NEXT, KL_RUN_OP_##m_name##_ASSIGN_SI)          \
	} KL_DISPATCH();

#define KL_RUN_COMPARE_HANDLERS(m_name, m_op)                                                     \
	KL_OP_PLAIN(KL_RUN_OP_##m_name){ KL_RUN_OPERANDS(m_op, slot, slot, slot) } KL_DISPATCH();     \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_JUMP_IF_NOT){ KL_RUN_TEST(m_op, slot, slot) } KL_DISPATCH(); \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SK){                                             \
		KL_RUN_TEST(m_op, stack_slot, constant_slot)                                              \
	} KL_DISPATCH();                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SS){                                             \
		KL_RUN_TEST(m_op, stack_slot, stack_slot)                                                 \
	} KL_DISPATCH();                                                                              \
	KL_OP_PLAIN(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SI){                                             \
		KL_RUN_TEST_SI(m_op, KL_RUN_OP_##m_name##_JUMP_IF_NOT_SK)                                 \
	} KL_DISPATCH();

// One step of the counting range loop at m_at (KL_RUN_RANGE_ITERATE:
// counter container exit variable, stack slots: kl_prepare_range); the
// container holds an INT only when the counting start put it there,
// beside an INT counter. The counter, a temporary, holds nothing else; the
// variable may, when the body stored into it. Other operands go to
// m_general, the general ITERATE of that instruction.
#define KL_RANGE_STEP(m_at, m_general)                                                     \
	Variant *const counter = stack_slot((m_at)[KL_RUN_W_ITER_COUNTER]);                    \
	const int32_t *const end = stack_slot((m_at)[KL_RUN_W_ITER_CONTAINER])->get_int_ptr(); \
	const int32_t *const now = counter->get_int_ptr();                                     \
	if (unlikely(!end || !now))                                                            \
		goto m_general;                                                                    \
	const int64_t next = int64_t(*now) + 1;                                                \
	if (unlikely(next >= *end)) {                                                          \
		pc = KL_CODE + (m_at)[KL_RUN_W_ITER_EXIT];                                         \
	} else {                                                                               \
		/* below the end: no wrap */                                                       \
		new (counter) Variant(int32_t(next));                                              \
		Variant *const variable = stack_slot((m_at)[KL_RUN_W_ITER_VARIABLE]);              \
		if (likely(variable->get_type() <= Variant::REAL))                                 \
			new (variable) Variant(int32_t(next));                                         \
		else                                                                               \
			*variable = int32_t(next);                                                     \
		pc = (m_at) + KL_RUN_W_ITER_NEXT;                                                  \
	}

// A call on self (KL_RUN_CALL_SELF and its forms), in three parts.
// KL_CALL_SELF_BEGIN: n self site args... [dst]. What the general
// instruction finds true of self is not asked again; what may differ is:
// the instance still its owner's, a compiled function at the site, a call
// that runs in this loop (as the general way decides), and self usable in
// place (a function that stores into self, or an owner adopted since self
// was made, makes another self). Anything else, every error included,
// runs the general instruction. The fast way makes no call, so that none
// of its values has to outlive one: a miss at the site (whose fill is a
// call), a frame stack block without room (growing it is one) or an
// argument other than null, a bool or a number (whose copy may be one)
// takes the general instruction, which fills, grows and copies. A site
// holds a run form only beside the function it belongs to; the fill
// weighed its argument count and stores into self.
// KL_CALL_SELF_ARGS, KL_CALL_SELF_ARG_SLOT: each argument goes from its
// operand (any, or the one stack slot of the _1 forms) straight into the
// callee's slot, before the block is taken: one that is not null, a bool
// or a number leaves the copies made (which own nothing) as free bytes. A
// value of these kinds is copied as it is, with no test of the kind that
// could lead to a call.
// KL_CALL_SELF_END: the block taken, and the frame as InlineFrame::make
// builds it, on the caller's own instance and self (the caller's call
// counts the owner), its arguments owning nothing; then the switch, with
// the result into m_ret (a stack slot: kl_prepare_call) or dropped (null).
// The argument count is the form's own (the _1 forms': a constant, so the
// instruction after the call is known without a read of the code).
// KL_CALL_SITE_FRAME, the end of both calls' first part, on the target
// instance inst: no debugger, the depth limit not reached, a compiled
// function at the site for inst's script that runs in this loop, and room
// for its frame in the current block. Anything else takes the general
// instruction, but a miss at the site goes to m_miss: the call on another
// object's kl_call_other_pick, which asks the method cache for a site that
// meets more scripts than its ways and for a call of "call" with a name, in a block of
// its own (the look-ups and their results merged into this way cost every
// instruction of the loop a register); the call on self's is the general
// instruction, which finds those through the cache.
#define KL_CALL_SITE_FRAME(m_miss)                                                                                                     \
	if (unlikely(kl_call_depth >= KL_CALL_DEPTH_MAX /* or unwinding */ || ScriptDebugger::get_singleton()))                            \
		goto kl_op_OPCODE_CALL;                                                                                                        \
	KLCallSite &site = cur->run->sites[KL_W(KL_RUN_W_CALL_NAME)];                                                                      \
	RIVoduda *const script = inst->script.ptr();                                                                                       \
	uint32_t seq;                                                                                                                      \
	KLFunction *fn;                                                                                                                    \
	KLRunCode *callee_run;                                                                                                             \
	if (unlikely(!kl_call_site_peek(site, script, kl_code_epoch.load(std::memory_order_relaxed), seq, fn, callee_run) || !callee_run)) \
		goto m_miss;                                                                                                                   \
	const int *const args = pc + KL_RUN_W_CALL_ARGS;                                                                                   \
	const size_t block_size = InlineFrame::block_bytes(callee_run);                                                                    \
	if (unlikely(!kl_frame_stack.has_room(block_size)))                                                                                \
		goto kl_op_OPCODE_CALL;                                                                                                        \
	uint8_t *const block = kl_frame_stack.cursor; /* the next push's */                                                                \
	Variant *const callee_stack = reinterpret_cast<Variant *>(block + InlineFrame::frame_bytes());
#define KL_CALL_SELF_BEGIN                                                                                                                 \
	KLInstance *const inst = cur->instance;                                                                                                \
	Variant *const base = cur->self;                                                                                                       \
	if (unlikely(!KL_PLAIN_INSTANCE || !inst->owner || inst->owner->get_script_instance() != inst || base->get_type() != Variant::OBJECT)) \
		goto kl_op_OPCODE_CALL;                                                                                                            \
	if (unlikely(!base->is_ref() && inst->base_ref && static_cast<Reference *>(inst->owner)->is_adopted()))                                \
		goto kl_op_OPCODE_CALL;                                                                                                            \
	KL_CALL_SITE_FRAME(kl_op_OPCODE_CALL)
#define KL_CALL_SELF_ARGS                                        \
	const int *const args_end = args + KL_W(KL_RUN_W_CALL_ARGC); \
	Variant *param = callee_stack;                               \
	for (const int *w = args; w != args_end; w++, param++) {     \
		const Variant *arg;                                      \
		if (likely(*w < 0))                                      \
			arg = slot(*w);                                      \
		else if (unlikely(!(arg = operand_other(cur, *w))))      \
			goto kl_op_OPCODE_CALL;                              \
		if (unlikely(arg->get_type() > Variant::REAL))           \
			goto kl_op_OPCODE_CALL;                              \
		Variant::construct_plain_copy(param, *arg);              \
	}
#define KL_CALL_SELF_ARG_SLOT                              \
	const int *const args_end = args + 1;                  \
	Variant *param = callee_stack + 1;                     \
	{                                                      \
		const Variant *arg = stack_slot(args[0]);          \
		if (unlikely(arg->get_type() > Variant::REAL))     \
			goto kl_op_OPCODE_CALL;                        \
		Variant::construct_plain_copy(callee_stack, *arg); \
	}
#define KL_CALL_SELF_END(m_ret, m_slot)                                                                           \
	kl_frame_stack.push_in_place(block_size);                                                                     \
	InlineFrame *const f = InlineFrame::_record(block, fn, callee_run, inst, int(args_end - args), false, param); \
	f->self = base;                                                                                               \
	kl_call_depth++;                                                                                              \
	KL_SWITCH_TO_CALLEE(f, fn, callee_run, callee_stack, m_ret, m_slot, int(args_end - args));

// A call on another object in a stack slot (KL_RUN_CALL_OTHER and its
// _RETURN form), in three parts, as the call on self's.
// KL_CALL_OTHER_BEGIN: n base site args... [dst]. The way the general
// instruction would take for such a call, without the look-ups it makes of
// the name and the arguments: a counted object (its pointer read from the
// value, with no look-up by ID) whose instance is a KLInstance, a compiled
// function at the site that runs in this loop and never stores into self,
// which is then the slot's value in place, as the general way makes it
// (the slot is the caller's, which nothing changes while the call runs).
// Anything else, every error included, runs the general instruction; every
// test comes before the first argument is copied, so the way out has
// nothing to undo.
// A base that is no counted object goes to kl_call_other_value: an
// array's append there, else the general instruction; a counted object
// with no KLInstance to kl_call_other_plain: a FuncRef's call_func there,
// else the general instruction.
// KL_CALL_OTHER_ARGS: each argument (a stack slot or a local constant, by
// the preparation) into the callee's slot: a null, a bool or a number as
// it is; any other moved out of a temporary other than the base (which
// nothing reads after the call, as InlineFrame::make moves it), else
// copied with its count. The argument's stored word, which tells a
// temporary, is read only for such a value: a pointer into the stored code
// kept through the copies would take a register, and its step a store to
// memory at each argument.
// KL_CALL_OTHER_END: the frame as InlineFrame::enter builds it: the owner
// counted unless it is the running call's own, whose call counts it.
// m_own_base (KL_RUN_CALL_OTHER_RETURN_BASE): the base, a temporary that
// is also the destination, moves into the frame's own self, so that the
// result lands in a slot that owns nothing, as the return lands it when it
// can; the object's count then goes as the frame leaves, after its slots
// and its count of the call, where the landing would have let it go.
#define KL_CALL_OTHER_BEGIN                                             \
	Variant *const base = stack_slot(KL_W(KL_RUN_W_CALL_BASE));         \
	if (unlikely(!base->is_ref()))                                      \
		goto kl_call_other_value;                                       \
	Object *const owner = base->get_object();                           \
	ScriptInstance *const target_si = owner->get_script_instance();     \
	if (unlikely(!target_si || !kl_is_exactly<KLInstance>(*target_si))) \
		goto kl_call_other_plain;                                       \
	KLInstance *const inst = static_cast<KLInstance *>(target_si);      \
	KL_CALL_SITE_FRAME(kl_call_other_pick)
#define KL_CALL_OTHER_ARGS                                                                    \
	const int *const args_end = pc + KL_RUN_W_CALL_ARGS + KL_W(KL_RUN_W_CALL_ARGC);           \
	Variant *param = callee_stack;                                                            \
	bool args_own = false;                                                                    \
	for (const int *w = args; w != args_end; w++, param++) {                                  \
		Variant *const arg = slot(*w);                                                        \
		if (likely(arg->get_type() <= Variant::REAL)) {                                       \
			Variant::construct_plain_copy(param, *arg);                                       \
			continue;                                                                         \
		}                                                                                     \
		args_own = true;                                                                      \
		if ((cur->fn->_code_ptr[w - KL_CODE] >> ADDR_BITS) == ADDR_TYPE_STACK && arg != base) \
			new (param) Variant(std::move(*arg));                                             \
		else                                                                                  \
			new (param) Variant(*arg);                                                        \
	}
#define KL_CALL_OTHER_END(m_ret, m_slot, m_own_base)                                                                 \
	kl_frame_stack.push_in_place(block_size);                                                                        \
	InlineFrame *const f = InlineFrame::_record(block, fn, callee_run, inst, int(args_end - args), args_own, param); \
	f->self = base;                                                                                                  \
	if (m_own_base) {                                                                                                \
		f->self = new (f->self_storage) Variant(std::move(*base));                                                   \
		f->frame_extras = true;                                                                                      \
	}                                                                                                                \
	f->locked_owner = nullptr;                                                                                       \
	if (inst != cur->instance) {                                                                                     \
		f->locked_owner = owner;                                                                                     \
		owner->_lock_call();                                                                                         \
		f->frame_extras = true;                                                                                      \
	}                                                                                                                \
	kl_call_depth++;                                                                                                 \
	KL_SWITCH_TO_CALLEE(f, fn, callee_run, callee_stack, m_ret, m_slot, KL_W(KL_RUN_W_CALL_ARGC));

// The "new" of KL_RUN_CALL_NEW at p_pc, in the running call p_cur whose
// class is p_class, as the general instruction runs it on a plain
// Reference: the frame InlineFrame::enter_new makes for the initializer,
// its destination left to the caller. Null for the general instruction,
// with nothing done: a constant the site does not hold for p_class in this
// epoch (the general instruction finds it and fills the site), a value
// that is no counted RIVoduda, a script with a "new" of its own or whose
// instances are no plain References, an initializer that would not run in
// the loop (the argument count, self stored into), a debugger, the depth
// limit. Null with r_made set when the object was made but no frame (the
// value in r_result, the call done). The form's arguments are stack slots
// and local constants alone.
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::_call_new_enter(RunState *p_cur, const int *p_pc, const RIVoduda *p_class, Variant &r_result, bool &r_made) {
	const KLRunCode *const run = p_cur->run;
	const KLConstantSite *const constant = run->constant_site(p_pc[KL_RUN_W_CALL_BASE] & ADDR_MASK);
	uint32_t seq;
	const Variant *const value = constant ? constant->value_for(p_class, kl_code_epoch.load(std::memory_order_relaxed), seq) : nullptr;
	if (!value || !value->is_ref())
		return nullptr;
	Object *const callee = value->get_object();
	if (callee->get_script_instance() || !kl_is_exactly<RIVoduda>(*callee))
		return nullptr;
	RIVoduda *const script = static_cast<RIVoduda *>(callee);
	KLCallSite &site = run->sites[p_pc[KL_RUN_W_CALL_NAME]];
	KLRunCode *site_run = nullptr;
	KLFunction *const init = script->initializer;
	if (_call_site_function(site, script, p_cur->fn->_global_names_ptr[site.name], site_run) || !init || kl_call_depth >= KL_CALL_DEPTH_MAX /* or unwinding */ || ScriptDebugger::get_singleton() || !script->_makes_plain_reference())
		return nullptr;
	KLRunCode *const init_run = init->_get_run_code();
	const int argc = p_pc[KL_RUN_W_CALL_ARGC];
	if (argc < init_run->args_min || argc > init_run->args_max || init_run->writes_self)
		return nullptr;
	const uintptr_t stack_bytes = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
	const uintptr_t constant_bytes = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
	for (int i = 0; i < argc; i++)
		p_cur->call_args[i] = kl_run_slot_at(p_pc[KL_RUN_W_CALL_ARGS + i], stack_bytes, constant_bytes);
	const int *const stored_args = run->compiled ? p_cur->fn->_code_ptr + (p_pc - p_cur->code) + KL_RUN_W_CALL_ARGS : nullptr;
	InlineFrame *const f = InlineFrame::enter_new(script, init, init_run, const_cast<const Variant **>(p_cur->call_args), argc, stored_args, r_result);
	r_made = !f;
	return f;
}

// KL_RUN_CALL_ELEMENT's call on the element p_cur->call_element_get
// left where it lies, read again: no instruction between the two runs
// script code of its own, but a value one of them lets go may (its
// object's deletion), which could change the array. The frame
// KL_RUN_CALL_OTHER_RETURN would make on a slot holding it, its
// destination set, but with no count of the element taken and given
// back. Null for the general way, with the element copied into the
// base's temporary as the read would have left it: an object with no
// KLInstance, a debugger, the depth limit, no function that runs here,
// a callee that needs a counted self (KLRunCode::needs_counted_self),
// no room for the frame.
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::_call_element_enter(RunState *p_cur, const int *p_pc) {
	const uintptr_t stack_at = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
	const uintptr_t constant_at = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
	const int *const get = p_cur->call_element_get;
	Variant *const base = kl_run_stack_at(p_pc[KL_RUN_W_CALL_BASE], stack_at);
	const Variant *const element = kl_call_element_at(kl_run_slot_at(get[KL_RUN_W_GET_BASE], stack_at, constant_at), kl_run_slot_at(get[KL_RUN_W_GET_KEY], stack_at, constant_at));
	if (unlikely(!element)) {
		// The array changed so: the call on a null, which reports.
		*base = Variant();
		return nullptr;
	}
	Object *const owner = element->get_object();
	ScriptInstance *const target_si = owner->get_script_instance();
	KLInstance *const inst = target_si && kl_is_exactly<KLInstance>(*target_si) ? static_cast<KLInstance *>(target_si) : nullptr;
	// The function the site's ways, or the method cache for a site
	// that meets more scripts, find for a call with these
	// arguments (a call of "call" by a name takes the general way).
	const int *const args = p_pc + KL_RUN_W_CALL_ARGS;
	CallPick pick = { nullptr, nullptr, args };
	if (inst && kl_call_depth < KL_CALL_DEPTH_MAX /* or unwinding */ && !ScriptDebugger::get_singleton()) {
		KLCallSite &site = p_cur->run->sites[p_pc[KL_RUN_W_CALL_NAME]];
		uint32_t seq;
		if (!kl_call_site_peek(site, inst->script.ptr(), kl_code_epoch.load(std::memory_order_relaxed), seq, pick.fn, pick.run) || !pick.run)
			pick = _call_site_pick(site, inst->script.ptr(), p_cur, p_pc, stack_at);
	}
	KLFunction *const fn = pick.fn;
	KLRunCode *const run = pick.args == args ? pick.run : nullptr;
	const size_t block_size = run ? InlineFrame::block_bytes(run) : 0;
	if (!run || run->needs_counted_self || !kl_frame_stack.has_room(block_size)) {
		kl_call_element_copy(base, element);
		p_cur->slots_may_own = true;
		return nullptr;
	}
	uint8_t *const block = kl_frame_stack.cursor;
	Variant *param = reinterpret_cast<Variant *>(block + InlineFrame::frame_bytes());
	const int *const args_end = args + p_pc[KL_RUN_W_CALL_ARGC];
	bool args_own = false;
	for (const int *w = args; w != args_end; w++, param++) {
		Variant *const arg = kl_run_slot_at(*w, stack_at, constant_at);
		if (likely(arg->get_type() <= Variant::REAL)) {
			Variant::construct_plain_copy(param, *arg);
			continue;
		}
		// As KL_CALL_OTHER_ARGS: a temporary moves (no argument is the
		// base's temporary, kl_prepare_call_element).
		args_own = true;
		if ((p_cur->fn->_code_ptr[w - p_cur->code] >> ADDR_BITS) == ADDR_TYPE_STACK)
			new (param) Variant(std::move(*arg));
		else
			new (param) Variant(*arg);
	}
	kl_frame_stack.push_in_place(block_size);
	InlineFrame *const f = InlineFrame::_record(block, fn, run, inst, int(args_end - args), args_own, param);
	// The object lives by the call counted here (the deletion rule,
	// core/object.h: its last count let go meanwhile deletes it when
	// the call ends), or by the running call's own; self names it
	// without a count, and nothing copies it: the callee never names
	// self, and runs no call that could.
	Variant::construct_uncounted(f->self_storage, *element);
	f->self = f->self_slot();
	f->frame_extras = true;
	f->locked_owner = nullptr;
	if (inst != p_cur->instance) {
		f->locked_owner = owner;
		owner->_lock_call();
	}
	kl_call_depth++;
	f->call_dst_bits = KL_CALL_DST_BITS(kl_run_stack_at(*args_end, stack_at), true);
	return f;
}

// KL_RUN_CALL_NAME's call by the name p_cur->call_element_get left
// where it lies: the frame _call_site_enter makes for the function that
// name finds, its destination set, on a counted object with a
// KLInstance. Null for the general way, with the name copied into its
// temporary as the read would have left it: an object of another kind,
// a debugger, the depth limit, a script with a "call" of its own, a
// name of no function that runs here, no room for the frame (a null
// there when a value an argument's instruction let go changed the
// array so that it holds no String there, as KL_RUN_CALL_ELEMENT's).
__attribute__((noinline)) KLFunction::InlineFrame *KLFunction::_call_name_enter(RunState *p_cur, const int *p_pc) {
	const uintptr_t stack_at = kl_run_base(p_cur->stack, KL_RUN_STACK_BIAS);
	const Variant *const base = kl_run_stack_at(p_pc[KL_RUN_W_CALL_BASE], stack_at);
	if (base->is_ref() && kl_call_depth < KL_CALL_DEPTH_MAX /* or unwinding */ && !ScriptDebugger::get_singleton()) {
		ScriptInstance *const target_si = base->get_object()->get_script_instance();
		InlineFrame *const f = target_si && kl_is_exactly<KLInstance>(*target_si) ? _call_site_enter(p_cur, p_pc) : nullptr;
		if (f) {
			f->call_dst_bits = KL_CALL_DST_BITS(kl_run_stack_at(p_pc[KL_RUN_W_CALL_ARGS + p_pc[KL_RUN_W_CALL_ARGC]], stack_at), true);
			return f;
		}
	}
	const uintptr_t constant_at = kl_run_base(p_cur->fn->_constants_ptr, KL_RUN_CONSTANT_BIAS);
	const int *const get = p_cur->call_element_get;
	p_cur->call_element_get = nullptr;
	const Variant *const name = kl_call_element_at(kl_run_slot_at(get[KL_RUN_W_GET_BASE], stack_at, constant_at), kl_run_slot_at(get[KL_RUN_W_GET_KEY], stack_at, constant_at), true);
	Variant *const dst = kl_run_stack_at(p_pc[KL_RUN_W_CALL_ARGS], stack_at);
	if (likely(name))
		kl_call_element_copy(dst, name);
	else
		*dst = Variant();
	p_cur->slots_may_own = true;
	return nullptr;
}

// On a line of the cache: where the loop starts moves its handlers' places
// against the lines, so that code before it changing would move the loop's
// speed.
template <bool t_checked>
__attribute__((aligned(64))) void KLFunction::_run(RunFrame &p_frame) {
	// The running call's state. The loop starts with the call that entered
	// it; a direct call to a script function switches cur to the callee's
	// frame (InlineFrame::enter) and back when it leaves (kl_exit), so every
	// member of the running function is read through cur->fn, never this.
	RunState entered = { this, p_frame.run, p_frame.instance, p_frame.stack, p_frame.call_args, p_frame.self, _argument_count - p_frame.defarg, p_frame.line, true, false, t_checked ? _code_ptr : p_frame.run->words_ptr, nullptr };
	RunState *cur = &entered;
	// The entered call's alone: a call run in this loop has no saved state,
	// its result in its frame, its instance's script as its class, no
	// debugger watching (it runs only without one) and a KLInstance.
	const bool entered_plain_instance = p_frame.instance && kl_is_exactly<KLInstance>(*p_frame.instance);
#define KL_INLINE (cur != &entered)
#define KL_STATE (KL_INLINE ? nullptr : p_frame.state)
#define KL_RET (KL_INLINE ? static_cast<InlineFrame *>(cur)->retvalue() : p_frame.ret)
#define KL_CLS (KL_INLINE ? cur->instance->script.ptr() : p_frame.cls)
#define KL_REGISTERED (!KL_INLINE && p_frame.registered)
#define KL_PLAIN_INSTANCE (entered_plain_instance || KL_INLINE)
	// The first default argument to run (0: all of them).
#define KL_DEFARG (cur->fn->_argument_count - cur->argc)
	// The record never changes once compiled: the fields the loop reads
	// most are read once per switch of function, so that calls made by
	// instructions do not force them to be reloaded. The checked form reads
	// them all; the run form needs only the code, the name table and the
	// operand bases. The locals keep the members' names, which the
	// failed-check texts quote.
	int _code_size = 0, _stack_size = 0, _call_size = 0, _constant_count = 0, _global_names_count = 0;
	Variant *_constants_ptr;
	const StringName *_global_names_ptr = nullptr;
	// The run form reads the name table only at the instructions that
	// name something: a load there is cheaper than one at every switch.
#define KL_GLOBAL_NAMES (t_checked ? _global_names_ptr : cur->fn->_global_names_ptr)
	// The operand kinds that the run form resolves inline (its stack slots
	// and local constants are byte offsets, kl_run_address); null for the
	// rest (and for a member or self without an instance), which
	// _get_variant resolves or reports.
	uintptr_t stack_bytes; // kl_run_base of the stack
	uintptr_t constant_bytes; // kl_run_base of the constants
#define KL_LOAD_FUNCTION()                                    \
	if (t_checked) {                                          \
		_code_size = cur->fn->_code_size;                     \
		_stack_size = cur->fn->_stack_size;                   \
		_call_size = cur->fn->_call_size;                     \
		_constant_count = cur->fn->_constant_count;           \
		_global_names_count = cur->fn->_global_names_count;   \
		_global_names_ptr = cur->fn->_global_names_ptr;       \
	}                                                         \
	_constants_ptr = cur->fn->_constants_ptr;                 \
	stack_bytes = kl_run_base(cur->stack, KL_RUN_STACK_BIAS); \
	constant_bytes = kl_run_base(_constants_ptr, KL_RUN_CONSTANT_BIAS);
	KL_LOAD_FUNCTION();
	const int *pc = KL_CODE + p_frame.ip;
	int last_opcode = -1;
	String err_text;
	// Shared by the handlers rather than declared in each: the frame of
	// this loop is paid for at every level of script recursion (sanitizer
	// builds give each addressable local a guarded slot of its own).
	bool valid = false;
	bool truth = false;
	Variant *return_value = nullptr; // see kl_return
	bool return_from_slot = false;
	Variant::CallError call_error;
	Variant scratch; // a result on its way to its destination; left empty
	// A call instruction's destination (null: none) and the instruction
	// after it, for kl_call_end.
	Variant *call_end_dst = nullptr;
	const int *call_end_next = nullptr;
	// A frame a call instruction entered, for kl_call_switch.
	InlineFrame *switch_frame = nullptr;
	// An element read's value and its destination, for kl_element_store.
	const Variant *store_element = nullptr;
	Variant *store_dst = nullptr;
	(void)truth;
	(void)_constant_count;

	// clang-format off
	// A stack slot's or local constant's word (negative) to its value.
	// Macros and a lambda without captures rather than lambdas capturing
	// the loop's locals: a local whose address a closure holds lives in
	// memory, and the bases are read by nearly every instruction.
#define stack_slot(m_word) kl_run_stack_at(m_word, stack_bytes)
#define constant_slot(m_word) reinterpret_cast<Variant *>(constant_bytes + uintptr_t(intptr_t(m_word)))
#define KL_SLOT_OF(m_word, m_stack_bytes, m_constant_bytes) kl_run_slot_at(m_word, m_stack_bytes, m_constant_bytes)
#define slot(m_word) KL_SLOT_OF(m_word, stack_bytes, constant_bytes)
	// An operand word that is no stack slot or local constant: a member or
	// self of the running call's instance, else null.
	auto operand_other = [](const RunState *p_cur, int p_word) __attribute__((always_inline)) -> Variant * {
		const int type = p_word >> ADDR_BITS;
		const int index = p_word & ADDR_MASK;
		if (type == ADDR_TYPE_MEMBER) {
			// The members are the instance's alone (never copied, so never
			// shared): the read-only pointer spares the copy-on-write check.
			if (p_cur->instance && index < p_cur->instance->members.size())
				return &p_cur->instance->members.ptr()[index];
			return nullptr;
		}
		if (type == ADDR_TYPE_SELF && p_cur->instance)
			return p_cur->self;
		return nullptr;
	};
#define KL_OPERAND_OF(m_word, m_cur, m_stack_bytes, m_constant_bytes) \
	(likely((m_word) < 0) ? KL_SLOT_OF(m_word, m_stack_bytes, m_constant_bytes) : operand_other(m_cur, m_word))
#define operand(m_word) KL_OPERAND_OF(m_word, cur, stack_bytes, constant_bytes)

#if KL_COMPUTED_GOTO
	static const void *const kl_dispatch_table[] = {
#define KL_OP_TABLE(m_op) &&kl_op_##m_op,
#define KL_OP_TABLE_ARITH(m_name, m_op) KL_RUN_ARITH_FORMS(KL_OP_TABLE, m_name)
#define KL_OP_TABLE_CMP(m_name, m_op) KL_RUN_COMPARE_FORMS(KL_OP_TABLE, m_name)
#define KL_OP_TABLE_FLOAT(m_form) KL_RUN_FLOAT_FORMS(KL_OP_TABLE, m_form)
		KL_RUN_EACH_OPCODE(KL_OP_TABLE)
#define KL_LINE_THEN_TABLE(m_op) &&kl_line_then_##m_op,
#define KL_LINE_THEN_TABLE_ARITH(m_name, m_op) KL_RUN_ARITH_FORMS(KL_LINE_THEN_TABLE, m_name)
#define KL_LINE_THEN_TABLE_CMP(m_name, m_op) KL_RUN_COMPARE_FORMS(KL_LINE_THEN_TABLE, m_name)
#define KL_LINE_THEN_TABLE_FLOAT(m_form) KL_RUN_FLOAT_FORMS(KL_LINE_THEN_TABLE, m_form)
		KL_RUN_EACH_OPCODE(KL_LINE_THEN_TABLE)
#undef KL_LINE_THEN_TABLE_FLOAT
#undef KL_LINE_THEN_TABLE_CMP
#undef KL_LINE_THEN_TABLE_ARITH
#undef KL_LINE_THEN_TABLE
#undef KL_OP_TABLE_FLOAT
#undef KL_OP_TABLE_CMP
#undef KL_OP_TABLE_ARITH
#undef KL_OP_TABLE
	};
	// clang-format on
	static_assert(sizeof(kl_dispatch_table) / sizeof(kl_dispatch_table[0]) == KL_RUN_DISPATCH_MAX, "one entry per opcode");
#endif

	KL_LOOP_BEGIN

	KL_OP_PLAIN(OPCODE_OPERATOR) {
		KL_NEED(KL_RUN_W_OP_NEXT);
	}
	// Also the operator forms' way when their operands are not numbers
	// (KL_RUN_GENERAL), the operator their opcode's (an _SI form's word
	// holds its constant); any other's is in its word.
kl_operator_run:
	cur->slots_may_own = true;
	{
		const int op = kl_form_operator(*pc, KL_W(KL_RUN_W_OP));
		KL_CHECK(op>=Variant::OP_MAX);
		KL_CHECK(op<0);
		KL_GET(a, KL_RUN_W_OP_LEFT);
		KL_GET(b, KL_RUN_W_OP_RIGHT);
		// `x += y` on two Strings, fused with its ASSIGN into x: y is
		// appended to x's own text, which grows in place when no other value
		// shares it, instead of a new text of both being made each time (a
		// String built of many pieces would cost their square). The
		// temporary, which only the ASSIGN reads, is left as it was.
		if (!t_checked && op == Variant::OP_ADD && kl_is_add_assign(*pc) && KL_W(KL_RUN_W_OP_ASSIGN_TARGET) == KL_W(KL_RUN_W_OP_LEFT) && kl_append_in_place(a, b)) {
			pc += KL_RUN_W_OP_FUSED_NEXT;
			KL_DISPATCH();
		}
		// So is `x = x + y` (a text built piece by piece in a temporary,
		// "k" + str(i) + ":", is one): the result replaces the left operand
		// anyway.
		if (!t_checked && op == Variant::OP_ADD && KL_W(KL_RUN_W_OP_DST) == KL_W(KL_RUN_W_OP_LEFT) && kl_append_in_place(a, b)) {
			pc += KL_RUN_W_OP_NEXT;
			KL_DISPATCH();
		}
		KL_GET(dst, KL_RUN_W_OP_DST);
		// Two INTs, two REALs or one of each into a destination that holds
		// nothing to release, inline (an operand that is self or another
		// kind of address gets no specialised form, and the stack-slot forms
		// take no mixed pair); anything else, every error included, goes to
		// evaluate.
		if (!t_checked && kl_numbers(op, *a, *b, *dst)) {
			pc += KL_RUN_W_OP_NEXT;
			KL_DISPATCH();
		}
		// The same numbers into a slot that still holds a value of its own
		// (a temporary that a local of a scope left earlier used, holding
		// its object): computed aside, then moved in, which releases the old
		// value after the operands are read, as evaluate's store does.
		if (!t_checked && dst->get_type() > Variant::REAL && kl_numbers(op, *a, *b, scratch)) {
			*dst = std::move(scratch);
			pc += KL_RUN_W_OP_NEXT;
			KL_DISPATCH();
		}
		if (likely(dst->get_type() != Variant::STRING)) {
			Variant::evaluate(Variant::Operator(op), *a, *b, *dst, valid);
			if (unlikely(!valid)) {
				// A String here was written by this evaluation: its reason.
				err_text = kl_err_operator(op, a, b, dst->get_type() == Variant::STRING ? dst : nullptr);
				goto kl_error_exit;
			}
		} else {
			// The slot already holds a String (a reused slot): evaluate aside,
			// so that only a String this evaluation wrote counts as a reason.
			Variant::evaluate(Variant::Operator(op), *a, *b, scratch, valid);
			if (unlikely(!valid)) {
				err_text = kl_err_operator(op, a, b, scratch.get_type() == Variant::STRING ? &scratch : nullptr);
				if (scratch.get_type() != Variant::NIL)
					*dst = std::move(scratch);
				goto kl_error_exit;
			}
			*dst = std::move(scratch);
		}
		pc += KL_RUN_W_OP_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_EXTENDS_TEST) {
		KL_NEED(KL_RUN_W_EXTENDS_NEXT);
		KL_GET(a, KL_RUN_W_EXTENDS_VALUE);
		KL_GET(b, KL_RUN_W_EXTENDS_CLASS);
		KL_GET(dst, KL_RUN_W_EXTENDS_DST);
		// The object tested is read whole (kl_use_object).
		const KLObjectUse use_a = kl_use_object(a);
		Object *const held_a = use_a.held;
		Object *obj_a = use_a.object;
		Object *obj_b = *b;
		bool extends_ok = false;
		RIVoduda *scr_b = obj_b ? Object::cast_to<RIVoduda>(obj_b) : nullptr;
		if (scr_b) {
			ScriptInstance *si = obj_a ? obj_a->get_script_instance() : nullptr;
			if (si && si->get_language() == RIVodudaLanguage::get_singleton()) {
				for (RIVoduda *cmp = static_cast<KLInstance *>(si)->script.ptr(); cmp; cmp = cmp->_base) {
					if (cmp == scr_b) {
						extends_ok = true;
						break;
					}
				}
			}
		} else {
			KLNativeClass *nc = obj_b ? Object::cast_to<KLNativeClass>(obj_b) : nullptr;
			if (!nc) {
				if (held_a)
					held_a->_unlock_call();
				err_text = kl_err_extends(obj_b, b);
				goto kl_error_exit;
			}
			extends_ok = obj_a && ObjectTypeDB::is_type(obj_a->get_type_name(), nc->get_name());
		}
		if (held_a)
			held_a->_unlock_call(); // may delete it
		*dst = extends_ok;
		pc += KL_RUN_W_EXTENDS_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_SET) {
		KL_NEED(KL_RUN_W_SET_NEXT);
		KL_GET(dst, KL_RUN_W_SET_BASE);
		KL_GET(index, KL_RUN_W_SET_KEY);
		KL_GET(value, KL_RUN_W_SET_VALUE);
		// A dictionary's key is written as Variant::set writes it, without
		// the call; an INT key of one that keeps its keys dense by the
		// dense keys' short way.
		if (!t_checked && dst->get_type() == Variant::DICTIONARY) {
			Dictionary *dict = const_cast<Dictionary *>(dst->get_dictionary_ptr());
			const int32_t *int_key = index->get_int_ptr();
			Variant *slot = int_key ? dict->dense_write(*int_key) : nullptr;
			(slot ? *slot : (*dict)[*index]) = *value;
			pc += KL_RUN_W_SET_NEXT;
			KL_DISPATCH();
		}
		// So is an array's element at an INT index inside it.
		if (!t_checked && kl_array_store(dst, index, value)) {
			pc += KL_RUN_W_SET_NEXT;
			KL_DISPATCH();
		}
		dst->set(*index, *value, &valid);
		if (!valid) {
			err_text = kl_err_index("set", index, dst);
			goto kl_error_exit;
		}
		pc += KL_RUN_W_SET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_GET) {
		KL_NEED(KL_RUN_W_GET_NEXT);
		KL_GET(src, KL_RUN_W_GET_BASE);
		KL_GET(index, KL_RUN_W_GET_KEY);
		KL_GET(dst, KL_RUN_W_GET_DST);
		// A dictionary's present key, or an array's element at an INT index
		// inside it, is read as Variant::get reads it, without the call and
		// the copies of its result (an assignment is safe from a value
		// inside the one the destination gives up).
		if (!t_checked) {
			const Variant *v = kl_indexed_read(src, index);
			if (v) {
				*dst = *v;
				pc += KL_RUN_W_GET_NEXT;
				KL_DISPATCH();
			}
		}
		scratch = src->get(*index, &valid);
		if (!valid) {
			err_text = kl_err_index("get", index, src);
			*dst = std::move(scratch);
			goto kl_error_exit;
		}
		*dst = std::move(scratch);
		pc += KL_RUN_W_GET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_SET_NAMED) {
		KL_NEED(KL_RUN_W_SET_NEXT);
		KL_GET(dst, KL_RUN_W_SET_BASE);
		// The run form holds the member site in the name's word.
		const int indexname = t_checked ? KL_W(KL_RUN_W_SET_NAME) : cur->run->member_sites[KL_W(KL_RUN_W_SET_NAME)].name;
		KL_CHECK(indexname<0 || indexname>=_global_names_count);
		KL_GET(value, KL_RUN_W_SET_VALUE);
		const StringName &index = KL_GLOBAL_NAMES[indexname];
		dst->set_named(index, *value, &valid);
		if (!valid) {
			err_text = kl_err_named("set", index, dst);
			goto kl_error_exit;
		}
		pc += KL_RUN_W_SET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_GET_NAMED) {
		KL_NEED(KL_RUN_W_GET_NEXT);
		KL_GET(src, KL_RUN_W_GET_BASE);
		const int indexname = t_checked ? KL_W(KL_RUN_W_GET_NAME) : cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)].name;
		KL_CHECK(indexname<0 || indexname>=_global_names_count);
		KL_GET(dst, KL_RUN_W_GET_DST);
		const StringName &index = KL_GLOBAL_NAMES[indexname];
		scratch = src->get_named(index, &valid);
		if (!valid) {
			err_text = kl_err_named("get", index, src);
			*dst = std::move(scratch);
			goto kl_error_exit;
		}
		*dst = std::move(scratch);
		pc += KL_RUN_W_GET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ASSIGN) {
		KL_NEED(KL_RUN_W_ASSIGN_NEXT);
		KL_GET(dst, KL_RUN_W_ASSIGN_DST);
		KL_GET(src, KL_RUN_W_ASSIGN_SRC);
		*dst = *src;
		pc += KL_RUN_W_ASSIGN_NEXT;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_ASSIGN_TRUE) {
		KL_NEED(KL_RUN_W_ASSIGN_BOOL_NEXT);
		KL_GET(dst, KL_RUN_W_ASSIGN_BOOL_DST);
		*dst = true;
		pc += KL_RUN_W_ASSIGN_BOOL_NEXT;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_ASSIGN_FALSE) {
		KL_NEED(KL_RUN_W_ASSIGN_BOOL_NEXT);
		KL_GET(dst, KL_RUN_W_ASSIGN_BOOL_DST);
		*dst = false;
		pc += KL_RUN_W_ASSIGN_BOOL_NEXT;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT) {
		KL_NEED(KL_RUN_W_CONSTRUCT_ARGS);
		const int t = KL_W(KL_RUN_W_CONSTRUCT_TYPE);
		const int argc = KL_W(KL_RUN_W_CONSTRUCT_ARGC);
		KL_CHECK(t<0 || t>=Variant::VARIANT_MAX);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(KL_RUN_W_CONSTRUCT_FIXED + argc);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, KL_RUN_W_CONSTRUCT_ARGS + i);
			cur->call_args[i] = v;
		}
		KL_GET(dst, KL_RUN_W_CONSTRUCT_ARGS + argc);
		Variant::CallError &err = call_error;
		err = Variant::CallError();
		kl_construct_into(dst, Variant::Type(t), const_cast<const Variant **>(cur->call_args), argc, err);
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = cur->fn->_call_error_text(err, CALL_OF_CONSTRUCTOR, t, nullptr, const_cast<const Variant **>(cur->call_args), argc);
			goto kl_error_exit;
		}
		pc += KL_RUN_W_CONSTRUCT_FIXED + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT_ARRAY) {
		KL_NEED(KL_RUN_W_ARRAY_ITEMS);
		const int argc = KL_W(KL_RUN_W_ARRAY_COUNT);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_code_size);
		KL_NEED(KL_RUN_W_ARRAY_FIXED + argc);
		Array array(true);
		KL_CHECK_ALWAYS(array.resize(argc)!=OK);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, KL_RUN_W_ARRAY_ITEMS + i);
			array[i] = *v;
		}
		KL_GET(dst, KL_RUN_W_ARRAY_ITEMS + argc);
		*dst = array;
		pc += KL_RUN_W_ARRAY_FIXED + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CONSTRUCT_DICTIONARY) {
		KL_NEED(KL_RUN_W_ARRAY_ITEMS);
		const int argc = KL_W(KL_RUN_W_ARRAY_COUNT);
		KL_CHECK(argc<0);
		KL_CHECK(argc>(_code_size-KL_IP)/2);
		KL_NEED(KL_RUN_W_DICT_FIXED + argc * 2);
		Dictionary dict(true);
		for (int i = 0; i < argc; i++) {
			KL_GET(k, KL_RUN_W_DICT_KEYS + i * 2);
			KL_GET(v, KL_RUN_W_DICT_VALUES + i * 2);
			dict[*k] = *v;
		}
		KL_GET(dst, KL_RUN_W_DICT_KEYS + argc * 2);
		*dst = dict;
		pc += KL_RUN_W_DICT_FIXED + argc * 2;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_CALL_RETURN)
	KL_OP(OPCODE_CALL) {
		KL_NEED(KL_RUN_W_CALL_ARGS);
		const bool call_ret = *pc == OPCODE_CALL_RETURN || (!t_checked && (*pc == KL_RUN_CALL_SELF_RETURN || *pc == KL_RUN_CALL_SELF_RETURN_1 || *pc == KL_RUN_CALL_OTHER_RETURN || *pc == KL_RUN_CALL_OTHER_RETURN_BASE || *pc == KL_RUN_CALL_ELEMENT || *pc == KL_RUN_CALL_NAME || *pc == KL_RUN_CALL_NEW));
		const int argc = KL_W(KL_RUN_W_CALL_ARGC);
		KL_GET(base, KL_RUN_W_CALL_BASE);
		// The run form holds the call site in the name's word.
		KLCallSite *const site = t_checked ? nullptr : &cur->run->sites[KL_W(KL_RUN_W_CALL_NAME)];
		const int nameg = t_checked ? KL_W(KL_RUN_W_CALL_NAME) : site->name;
		KL_CHECK(nameg<0 || nameg>=_global_names_count);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(KL_RUN_W_CALL_FIXED + argc);
		const StringName *methodname = &KL_GLOBAL_NAMES[nameg];
		for (int i = 0; i < argc; i++) {
			KL_GET(v, KL_RUN_W_CALL_ARGS + i);
			cur->call_args[i] = v;
		}
		Variant *ret = nullptr;
		if (call_ret) {
			KL_GET(r, KL_RUN_W_CALL_ARGS + argc);
			ret = r;
		}
		Variant::CallError &err = call_error;
		const Variant **argptrs = const_cast<const Variant **>(cur->call_args);
		// A script function of the object's own script instance is called
		// straight, as Object::call would reach it through the instance:
		// "free" (which deletes instead), a freed object, another kind of
		// instance and a name the scripts lack take the general way. The
		// callee counts the call on its object itself.
		// So is "new" on a script whose chain has no function of that name,
		// as the script's call would reach its bound "new".
		KLFunction *direct = nullptr;
		KLRunCode *site_run = nullptr;
		KLInstance *target = nullptr;
		RIVoduda *new_of = nullptr;
		// The object called, read only while it is whole: self's owner,
		// which the running call counts (self names it unless the code
		// stores into self), or the value's (kl_use_object), whose count
		// taken here is ended once the call has returned or a frame of the
		// callee counts the object itself.
		Object *callee = nullptr;
		Object *held = nullptr;
		if (!t_checked && base->get_type() == Variant::OBJECT) {
			if (base == cur->self && cur->instance && !cur->run->writes_self) {
				callee = cur->instance->owner;
			} else if (!site->is_free) {
				const KLObjectUse use = kl_use_object(base);
				callee = use.object;
				held = use.held;
			}
		}
		if (callee && !site->is_free) {
			ScriptInstance *si = callee->get_script_instance();
			if (si && (si == cur->instance ? KL_PLAIN_INSTANCE : kl_is_exactly<KLInstance>(*si))) {
				target = static_cast<KLInstance *>(si);
				direct = _call_site_function(*site, target->script.ptr(), *methodname, site_run);
			} else if (!si && site->is_new && kl_is_exactly<RIVoduda>(*callee)) {
				RIVoduda *script = static_cast<RIVoduda *>(callee);
				if (!_call_site_function(*site, script, *methodname, site_run))
					new_of = script;
			}
		}
		// The callee may run on this frame's value of its owner in place: a
		// stack slot or self, which nothing changes while the call runs.
		const bool lasting = !t_checked && (kl_run_is_stack(KL_W(KL_RUN_W_CALL_BASE)) || base == cur->self);
		// A call by a name that is a value, of a script function that runs
		// in this loop (anything else takes the call by name below, which
		// reports as it always did): obj.call("f", ...) on an object whose
		// scripts have no "call" of their own, as Object::call reaches
		// Object's "call" (which no class binds again) and then "f" on the
		// object's instance; and a FuncRef's call_func, as it calls its
		// method on its target by ID. The name's look-up is the method
		// cache's; "free" is never found there, so the deletion stays the
		// call by name's.
		if (!t_checked && !direct && callee && (site->is_call || site->is_call_func) && kl_call_depth < KL_BY_NAME_DEPTH /* nor unwinding */ && likely(!ScriptDebugger::get_singleton())) {
			const NamedCall named = _enter_by_name(*site, callee, target, held, base, lasting, cur, pc, argptrs, argc);
			held = named.held;
			if (named.frame) {
				named.frame->call_dst_bits = KL_CALL_DST_BITS(ret, ret && kl_run_is_stack(KL_W(KL_RUN_W_CALL_ARGS + argc)));
				switch_frame = named.frame;
				goto kl_call_switch;
			}
		}
		if (!t_checked && direct) {
			// The callee runs in this loop, on a frame of the thread's frame
			// stack, when nothing asks for the whole call: a debugger, the
			// depth limit, an argument count out of range or code that runs
			// checked take the call below, as before.
			KLRunCode *const callee_run = site_run ? site_run : direct->_get_run_code();
			if (likely(argc >= callee_run->args_min && argc <= callee_run->args_max && kl_call_depth < KL_CALL_DEPTH_MAX /* nor unwinding */ && !ScriptDebugger::get_singleton())) {
				const int *const stored_args = cur->run->compiled ? cur->fn->_code_ptr + (pc - KL_CODE) + KL_RUN_W_CALL_ARGS : nullptr;
				// The running call counts its own owner; any other's count
				// taken here goes to the frame.
				if (unlikely(held) && target == cur->instance) {
					held->_unlock_call();
					held = nullptr;
				}
				InlineFrame *f = InlineFrame::enter(direct, callee_run, target, base, base, lasting, cur->instance, held != nullptr, argptrs, argc, stored_args);
				if (likely(f)) {
					f->call_dst_bits = KL_CALL_DST_BITS(ret, ret && kl_run_is_stack(KL_W(KL_RUN_W_CALL_ARGS + argc)));
					switch_frame = f;
					goto kl_call_switch;
				}
			}
		}
		if (!t_checked && new_of && new_of->initializer && likely(kl_call_depth < KL_CALL_DEPTH_MAX && !ScriptDebugger::get_singleton()) && new_of->_makes_plain_reference()) {
			// "new" of a plain Reference: its initializer runs in this
			// loop as a direct call does, when it would run in one (the
			// argument count in range, code that runs unchecked, self
			// never stored into); its frame leaves with the new object.
			KLFunction *const init = new_of->initializer;
			KLRunCode *const init_run = init->_get_run_code();
			if (argc >= init_run->args_min && argc <= init_run->args_max && !init_run->writes_self) {
				const int *const stored_args = cur->run->compiled ? cur->fn->_code_ptr + (pc - KL_CODE) + KL_RUN_W_CALL_ARGS : nullptr;
				InlineFrame *f = InlineFrame::enter_new(new_of, init, init_run, argptrs, argc, stored_args, scratch);
				// The script is counted by the frame, or was while _new ran.
				if (unlikely(held))
					held->_unlock_call();
				if (likely(f)) {
					// Never landed by the return: the result is self.
					Variant *const new_dst = reinterpret_cast<Variant *>(reinterpret_cast<uintptr_t>(ret) | KL_CALL_DST_NEW);
					KL_SWITCH_TO_CALLEE(f, init, init_run, f->stack, new_dst, false, argc);
				}
				call_end_dst = ret;
				call_end_next = pc + KL_RUN_W_CALL_FIXED + argc;
				goto kl_call_end;
			}
		}
		err = Variant::CallError();
		if (direct)
			scratch = direct->_call(target, argptrs, argc, err, nullptr, base, lasting, target == cur->instance || held); // counted by either
		else if (new_of) {
			// Counted as the call by name counts it: the script stays while
			// its new instance's initializer runs.
			Object::CallLock lock(new_of);
			scratch = new_of->_new(argptrs, argc, err);
		} else if (!t_checked && site->is_sort && base->get_type() == Variant::ARRAY && _sort_custom_call(base, argptrs))
			scratch = Variant(); // sort_custom gives nothing
		else if (!t_checked && site->is_append && base->get_type() == Variant::ARRAY) {
			// The array's method as the call by name runs it, without the
			// look-up of its name; a temporary other than the array (which
			// nothing reads after the call, in compiled code) moves in.
			kl_append(base, const_cast<Variant *>(argptrs[0]), cur->run->compiled && (cur->fn->_code_ptr[(pc - KL_CODE) + KL_RUN_W_CALL_ARGS] >> ADDR_BITS) == ADDR_TYPE_STACK);
			scratch = Variant();
		} else if (callee) {
			// As the value's call reaches the object, whole (above).
			scratch = callee->call(*methodname, argptrs, argc, err);
		} else
			scratch = base->call(*methodname, argptrs, argc, err);
		if (unlikely(held))
			held->_unlock_call(); // may delete it
		if (err.error != Variant::CallError::CALL_OK) {
			// The texts describe the operands as they were before the
			// result landed (the destination may be one of them).
			err_text = cur->fn->_call_failure_text(err, *methodname, base, argptrs, argc);
			if (ret)
				*ret = std::move(scratch);
			scratch.clear();
			goto kl_error_exit;
		}
		call_end_dst = ret;
		call_end_next = pc + KL_RUN_W_CALL_FIXED + argc;
	}
	// The end of a call instruction whose call returned (here, or from a
	// call run in this loop): the result in scratch lands, unless the calls
	// are unwinding.
kl_call_end:
	if (unlikely(kl_call_unwinding())) {
		scratch.clear();
		goto kl_exit;
	}
	cur->slots_may_own = true; // the result may land in a slot
	// A dropped result goes now, as it always did.
	if (call_end_dst)
		*call_end_dst = std::move(scratch);
	else
		scratch.clear();
	pc = call_end_next;
	KL_DISPATCH();

	KL_OP(OPCODE_CALL_BUILT_IN) {
		KL_NEED(KL_RUN_W_BUILT_IN_ARGS);
		const int func = KL_W(KL_RUN_W_BUILT_IN_FUNC);
		const int argc = KL_W(KL_RUN_W_BUILT_IN_ARGC);
		if (!t_checked && func == KLFunctions::MATH_SQRT && argc == 1) {
			// sqrt of a REAL into a destination that holds nothing to
			// release: the REAL that KLFunctions::call gives it, computed
			// here; anything else takes the general call below.
			const Variant *v = operand(KL_W(KL_RUN_W_BUILT_IN_ARGS));
			Variant *dst = operand(KL_W(KL_RUN_W_BUILT_IN_ARGS + 1));
			if (likely(v && dst && v->get_type() == Variant::REAL && dst->get_type() <= Variant::REAL)) {
				new (dst) Variant(Math::sqrt(double(*v)));
				pc += KL_RUN_W_BUILT_IN_FIXED + 1;
				KL_DISPATCH();
			}
		}
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_CHECK(func<0 || func>=KLFunctions::FUNC_MAX);
		KL_NEED(KL_RUN_W_BUILT_IN_FIXED + argc);
		for (int i = 0; i < argc; i++) {
			KL_GET(v, KL_RUN_W_BUILT_IN_ARGS + i);
			cur->call_args[i] = v;
		}
		KL_GET(dst, KL_RUN_W_BUILT_IN_ARGS + argc);
		Variant::CallError &err = call_error;
		err = Variant::CallError();
		KLFunctions::call(KLFunctions::Function(func), const_cast<const Variant **>(cur->call_args), argc, *dst, err);
		if (unlikely(kl_call_unwinding()))
			goto kl_exit;
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = cur->fn->_call_error_text(err, CALL_OF_BUILT_IN, func, nullptr, const_cast<const Variant **>(cur->call_args), argc);
			goto kl_error_exit;
		}
		pc += KL_RUN_W_BUILT_IN_FIXED + argc;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_CALL_SELF) {
		goto kl_error_exit;
	}

	KL_OP(OPCODE_CALL_SELF_BASE) {
		KL_NEED(KL_RUN_W_SELF_BASE_ARGS);
		const int self_fun = KL_W(KL_RUN_W_SELF_BASE_NAME);
		KL_CHECK(self_fun<0 || self_fun>=_global_names_count);
		const int argc = KL_W(KL_RUN_W_SELF_BASE_ARGC);
		KL_CHECK(argc<0);
		KL_CHECK(argc>_call_size);
		KL_NEED(KL_RUN_W_SELF_BASE_FIXED + argc);
		const StringName *methodname = &KL_GLOBAL_NAMES[self_fun];
		for (int i = 0; i < argc; i++) {
			KL_GET(v, KL_RUN_W_SELF_BASE_ARGS + i);
			cur->call_args[i] = v;
		}
		KL_GET(dst, KL_RUN_W_SELF_BASE_ARGS + argc);
		const Variant **argptrs = const_cast<const Variant **>(cur->call_args);

		Variant::CallError &err = call_error;
		err = Variant::CallError();
		cur->fn->_call_self_base(*methodname, cur->instance, argptrs, argc, *dst, err);

		if (unlikely(kl_call_unwinding()))
			goto kl_exit;
		if (err.error != Variant::CallError::CALL_OK) {
			err_text = cur->fn->_call_error_text(err, CALL_OF_BASE, 0, methodname, argptrs, argc);
			goto kl_error_exit;
		}
		pc += KL_RUN_W_SELF_BASE_FIXED + argc;
	}
	KL_DISPATCH();

	KL_OP(OPCODE_YIELD)
	KL_OP(OPCODE_YIELD_SIGNAL) {
		const bool on_signal = *pc == OPCODE_YIELD_SIGNAL;
		KL_NEED(on_signal ? KL_RUN_W_SIGNAL_NEXT : KL_RUN_W_YIELD_NEXT);
		*KL_RET = cur->fn->_make_yield_state(cur->stack, KL_IP + (on_signal ? KL_RUN_W_SIGNAL_NEXT : KL_RUN_W_YIELD_NEXT), cur->line, KL_DEFARG, *cur->self, KL_CLS, cur->instance);
		if (on_signal) {
			KL_GET(argobj, KL_RUN_W_SIGNAL_OBJECT);
			KL_GET(argname, KL_RUN_W_SIGNAL_NAME);
			err_text = cur->fn->_connect_yield_state(*KL_RET, argobj, argname);
			if (err_text != "")
				goto kl_error_exit;
		}
		goto kl_exit;
	}

	KL_OP(OPCODE_YIELD_RESUME) {
		KL_NEED(KL_RUN_W_RESUME_NEXT);
		if (!KL_STATE) {
			err_text = "Invalid Resume (bug?)";
			goto kl_error_exit;
		}
		KL_GET(result, KL_RUN_W_RESUME_DST);
		*result = KL_STATE->result;
		pc += KL_RUN_W_RESUME_NEXT;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_JUMP) {
		KL_NEED(KL_RUN_W_JUMP_NEXT);
		const int to = KL_W(KL_RUN_W_JUMP_TARGET);
		KL_CHECK(to<0 || to>_code_size);
		pc = KL_CODE + (to);
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_JUMP_IF) {
		KL_NEED(KL_RUN_W_BRANCH_NEXT);
		KL_GET(test, KL_RUN_W_BRANCH_COND);
		if (test->booleanize(valid)) {
			const int to = KL_W(KL_RUN_W_BRANCH_TARGET);
			KL_CHECK(to<0 || to>_code_size);
			pc = KL_CODE + (to);
		} else {
			pc += KL_RUN_W_BRANCH_NEXT;
		}
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_JUMP_IF_NOT) {
		KL_NEED(KL_RUN_W_BRANCH_NEXT);
		KL_GET(test, KL_RUN_W_BRANCH_COND);
		if (!test->booleanize(valid)) {
			const int to = KL_W(KL_RUN_W_BRANCH_TARGET);
			KL_CHECK(to<0 || to>_code_size);
			pc = KL_CODE + (to);
		} else {
			pc += KL_RUN_W_BRANCH_NEXT;
		}
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_JUMP_TO_DEF_ARGUMENT) {
		// The text names the fields as the checked form's locals do.
		const int defarg = KL_DEFARG;
		if (unlikely(defarg < 0 || defarg >= cur->fn->_default_arg_count)) {
			_ERR_REPORT("Condition ' defarg<0 || defarg>=_default_arg_count ' is true. Breaking..:");
			goto kl_error_exit;
		}
		pc = KL_CODE + (cur->fn->_default_arg_ptr[defarg]);
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_RETURN) {
		KL_NEED(KL_RUN_W_RETURN_NEXT);
		KL_GET(r, KL_RUN_W_RETURN_VALUE);
		return_value = r;
		// A stack slot is destroyed as the call leaves: its value moves.
		return_from_slot = t_checked ? unsigned((KL_W(KL_RUN_W_RETURN_VALUE) >> ADDR_BITS) - ADDR_TYPE_STACK) <= 1u : kl_run_is_stack(KL_W(KL_RUN_W_RETURN_VALUE));
	}
	// The return of return_value (return_from_slot: a stack slot's).
kl_return : {
	Variant *const r = return_value;
	const bool from_slot = return_from_slot;
	if (!t_checked && KL_INLINE) {
		// A call run in this loop into a caller's stack slot that owns
		// nothing: the result lands there at once, since nothing the
		// frame's leaving does can reach that slot or its old value; the
		// frame goes after, then the caller's next instruction runs.
		InlineFrame *f = static_cast<InlineFrame *>(cur);
		Variant *dst = reinterpret_cast<Variant *>(f->call_dst_bits);
		if (likely(!(f->call_dst_bits & 1) && dst->get_type() <= Variant::REAL && !kl_call_unwinding())) {
			// A null, bool or number is copied in the shape it was most
			// likely stored in (its tag, then two words), over a value
			// that owns nothing; the callee's slot it came from needs
			// no emptying, as the frame's slots only go now.
			if (r->get_type() <= Variant::REAL)
				Variant::construct_plain_copy(dst, *r);
			else {
				if (from_slot)
					*dst = std::move(*r);
				else
					*dst = *r;
				f->caller->slots_may_own = true;
			}
			pc = f->call_next;
			KL_NEXT_HANDLER(f); // read before the frame goes
			cur = f->caller;
			f->leave_landed();
			KL_LOAD_FUNCTION();
			KL_DISPATCH_RETURNED();
		}
	}
	if (from_slot)
		*KL_RET = std::move(*r);
	else
		*KL_RET = *r;
	goto kl_exit;
}

	KL_OP(OPCODE_ITERATE_BEGIN) {
		KL_ITERATE_STEP(iter_init, "", "");
	}
	KL_DISPATCH();

	KL_OP(OPCODE_ITERATE) {
		KL_ITERATE_STEP(iter_next, " (type changed since first iteration?)", " (but was obtained on first iteration?)");
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_ASSERT) {
		KL_NEED(KL_RUN_W_ASSERT_NEXT);
		KL_GET(test, KL_RUN_W_ASSERT_COND);
		(void)test; // asserts are checked by nothing at run time
		pc += KL_RUN_W_ASSERT_NEXT;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_LINE) {
		KL_NEED(KL_RUN_W_LINE_NEXT);
		cur->line = KL_W(KL_RUN_W_LINE);
		pc += KL_RUN_W_LINE_NEXT;
		ScriptDebugger *sd = ScriptDebugger::get_singleton();
		if (unlikely(sd)) {
			// Only a call made while a debugger exists is registered.
			if (KL_REGISTERED) {
				*p_frame.pub_line = cur->line;
				*p_frame.pub_ip = KL_IP;
			}
			bool do_break = false;
			if (sd->get_lines_left() > 0) {
				if (sd->get_depth() <= 0)
					sd->set_lines_left(sd->get_lines_left() - 1);
				if (sd->get_lines_left() <= 0)
					do_break = true;
			}
			if (sd->is_breakpoint(cur->line, cur->fn->source))
				do_break = true;
			if (do_break && RIVodudaLanguage::get_singleton())
				RIVodudaLanguage::get_singleton()->debug_break("Breakpoint", true);
			sd->line_poll();
		}
	}
	KL_DISPATCH();

	KL_OP_PLAIN(OPCODE_END) {
		goto kl_exit;
	}

	// ---- the run form's own opcodes (never in checked code) ----

	KL_RUN_ARITH_OPS(KL_RUN_ARITH_HANDLERS)
	KL_RUN_COMPARE_OPS(KL_RUN_COMPARE_HANDLERS)

	KL_OP_PLAIN(KL_RUN_RANGE_BEGIN) {
		// range n from [to] tmp | ASSIGN container tmp | ITERATE_BEGIN counter
		// container exit variable: with INT bounds the container slot gets
		// the end, the counter and the variable the first value, and no
		// array is made. Other bounds, and every error, take the call.
		const int n = KL_W(KL_RUN_W_BUILT_IN_ARGC);
		Variant *first = operand(KL_W(KL_RUN_W_BUILT_IN_ARGS));
		Variant *last = n == 2 ? operand(KL_W(KL_RUN_W_BUILT_IN_ARGS + 1)) : first;
		if (unlikely(!first || !last || first->get_type() != Variant::INT || last->get_type() != Variant::INT))
			goto kl_op_OPCODE_CALL_BUILT_IN;
		const int from = n == 2 ? int(*first) : 0;
		const int to = int(*last);
		const int begin = KL_IP + KL_RUN_W_BUILT_IN_FIXED + KL_RUN_W_ASSIGN_NEXT + n;
		if (from >= to) {
			pc = KL_CODE + (KL_CODE[begin + KL_RUN_W_ITER_EXIT]); // nothing to iterate: ITERATE_BEGIN's exit
		} else {
			// Stack slots, all three (kl_prepare_range).
			*operand(KL_CODE[begin + KL_RUN_W_ITER_COUNTER]) = from;
			*operand(KL_CODE[begin + KL_RUN_W_ITER_CONTAINER]) = to;
			*operand(KL_CODE[begin + KL_RUN_W_ITER_VARIABLE]) = from;
			pc = KL_CODE + (begin + KL_RUN_W_ITER_NEXT);
		}
	}
	KL_DISPATCH();

	// The member forms' bodies, m_op the operator: the form's own
	// opcode reads it from the operator's word, the opcodes per operator
	// (KL_RUN_MEMBER_OP_FORMS, after the last form) have it constant.
	// op member y tmp | ASSIGN member tmp (compiled code): the member is
	// read once and the result (a number, as the member was) lands in it
	// straight; the temporary, which only the ASSIGN reads, is left.
	// Without an instance, or on other operands, the two instructions run.
#define KL_BODY_OP_MEMBER_INPLACE(m_op)                                      \
	Variant *a = operand(KL_W(KL_RUN_W_OP_LEFT));                            \
	if (unlikely(!a))                                                        \
		goto kl_op_OPCODE_OPERATOR;                                          \
	if (unlikely(!kl_numbers(m_op, *a, *slot(KL_W(KL_RUN_W_OP_RIGHT)), *a))) \
		goto kl_op_OPCODE_OPERATOR;                                          \
	pc += KL_RUN_W_OP_FUSED_NEXT;
	// op a b dst (a member or two, the rest stack slots or constants):
	// numbers into a destination that holds nothing to release are
	// computed here; without an instance, or on other operands, the
	// general operator runs. The _ASSIGN form: op a b tmp | ASSIGN target
	// tmp (compiled code), the result into the target straight, the
	// temporary left.
#define KL_BODY_OP_MEMBER_INTO(m_op, m_dst, m_length)                              \
	Variant *a = operand(KL_W(KL_RUN_W_OP_LEFT));                                  \
	Variant *b = operand(KL_W(KL_RUN_W_OP_RIGHT));                                 \
	if (unlikely(!a || !b || !kl_numbers(m_op, *a, *b, *stack_slot(KL_W(m_dst))))) \
		goto kl_op_OPCODE_OPERATOR;                                                \
	pc += m_length;
#define KL_BODY_OP_MEMBER(m_op) KL_BODY_OP_MEMBER_INTO(m_op, KL_RUN_W_OP_DST, KL_RUN_W_OP_NEXT)
#define KL_BODY_OP_MEMBER_ASSIGN(m_op) KL_BODY_OP_MEMBER_INTO(m_op, KL_RUN_W_OP_ASSIGN_TARGET, KL_RUN_W_OP_FUSED_NEXT)
	KL_OP_PLAIN(KL_RUN_OP_MEMBER_INPLACE) {
		KL_BODY_OP_MEMBER_INPLACE(KL_W(KL_RUN_W_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_OP_MEMBER) {
		KL_BODY_OP_MEMBER(KL_W(KL_RUN_W_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_OP_MEMBER_ASSIGN) {
		KL_BODY_OP_MEMBER_ASSIGN(KL_W(KL_RUN_W_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_CALL_SELF) {
		KL_CALL_SELF_BEGIN;
		KL_CALL_SELF_ARGS;
		KL_CALL_SELF_END(static_cast<Variant *>(nullptr), false);
	}

	KL_OP_PLAIN(KL_RUN_CALL_SELF_RETURN) {
		KL_CALL_SELF_BEGIN;
		KL_CALL_SELF_ARGS;
		KL_CALL_SELF_END(stack_slot(*args_end), true);
	}

	KL_OP_PLAIN(KL_RUN_CALL_SELF_1) {
		KL_CALL_SELF_BEGIN;
		KL_CALL_SELF_ARG_SLOT;
		KL_CALL_SELF_END(static_cast<Variant *>(nullptr), false);
	}

	KL_OP_PLAIN(KL_RUN_CALL_SELF_RETURN_1) {
		KL_CALL_SELF_BEGIN;
		KL_CALL_SELF_ARG_SLOT;
		KL_CALL_SELF_END(stack_slot(*args_end), true);
	}

	KL_OP_PLAIN(KL_RUN_CALL_OTHER) {
		KL_CALL_OTHER_BEGIN;
		KL_CALL_OTHER_ARGS;
		KL_CALL_OTHER_END(static_cast<Variant *>(nullptr), false, false);
	}

	KL_OP_PLAIN(KL_RUN_CALL_OTHER_RETURN) {
		KL_CALL_OTHER_BEGIN;
		KL_CALL_OTHER_ARGS;
		KL_CALL_OTHER_END(stack_slot(*args_end), true, false);
	}

	KL_OP_PLAIN(KL_RUN_CALL_OTHER_RETURN_BASE) {
		KL_CALL_OTHER_BEGIN;
		KL_CALL_OTHER_ARGS;
		KL_CALL_OTHER_END(base, true, true);
	}

	KL_OP_PLAIN(KL_RUN_CALL_ELEMENT) {
		// Out of the loop's line (_call_element_enter), as the method
		// cache's calls: a fourth inline copy of a call's frame cost the
		// other calls' handlers registers.
		if (likely(cur->call_element_get)) {
			switch_frame = _call_element_enter(cur, pc);
			if (likely(switch_frame))
				goto kl_call_switch;
		}
	}
	goto kl_op_KL_RUN_CALL_OTHER_RETURN_BASE;

	KL_OP_PLAIN(KL_RUN_CALL_NAME) {
		// Out of the loop's line (_call_name_enter), as KL_RUN_CALL_ELEMENT.
		if (likely(cur->call_element_get)) {
			switch_frame = _call_name_enter(cur, pc);
			if (likely(switch_frame))
				goto kl_call_switch;
		}
	}
	goto kl_op_KL_RUN_CALL_OTHER_RETURN;

kl_call_other_value : {
	// An array's "append" or "push_back", as the general instruction runs
	// it, with the argument moved in when it is a temporary other than the
	// array (nothing reads it after the call).
	KLCallSite &site = cur->run->sites[KL_W(KL_RUN_W_CALL_NAME)];
	Variant *const base = stack_slot(KL_W(KL_RUN_W_CALL_BASE));
	if (!site.is_append || base->get_type() != Variant::ARRAY)
		goto kl_op_OPCODE_CALL;
	kl_append(base, slot(KL_W(KL_RUN_W_CALL_ARGS)), (cur->fn->_code_ptr[(pc - KL_CODE) + KL_RUN_W_CALL_ARGS] >> ADDR_BITS) == ADDR_TYPE_STACK);
	call_end_dst = *pc != KL_RUN_CALL_OTHER ? stack_slot(KL_W(KL_RUN_W_CALL_ARGS + 1)) : nullptr;
	call_end_next = pc + KL_RUN_W_CALL_FIXED + 1;
	goto kl_call_end;
}

	KL_OP_PLAIN(KL_RUN_RETURN_STACK) {
		return_value = stack_slot(KL_W(KL_RUN_W_RETURN_VALUE));
		return_from_slot = true;
		goto kl_return;
	}

	KL_OP(KL_RUN_GET_MEMBER) {
		// base site dst: a plain member of a script instance is copied from
		// its slot (through a temporary when the destination is the base,
		// whose value may hold the last count of the object).
		Variant *src = operand(KL_W(KL_RUN_W_GET_BASE));
		Variant *dst = operand(KL_W(KL_RUN_W_GET_DST));
		if (unlikely(!src || !dst))
			goto kl_op_OPCODE_GET_NAMED;
		const Variant *member = kl_member_slot(cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)], src, cur->self, cur->instance ? cur->instance->owner : nullptr, cur->fn, false);
		if (unlikely(!member)) {
			if (kl_member_held(src, cur->self) && kl_held_member_access(cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)], src, cur->fn, dst, nullptr)) {
				pc += KL_RUN_W_GET_NEXT;
				KL_DISPATCH();
			}
			goto kl_op_OPCODE_GET_NAMED;
		}
		if (likely(dst != src)) {
			*dst = *member;
		} else {
			scratch = *member;
			*dst = std::move(scratch);
		}
		pc += KL_RUN_W_GET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(KL_RUN_SET_MEMBER) {
		// base site value: a plain member of a script instance is stored in
		// its slot, as KLInstance::set stores a member without a setter.
		Variant *dst = operand(KL_W(KL_RUN_W_SET_BASE));
		Variant *value = operand(KL_W(KL_RUN_W_SET_VALUE));
		if (unlikely(!dst || !value))
			goto kl_op_OPCODE_SET_NAMED;
		Variant *member = kl_member_slot(cur->run->member_sites[KL_W(KL_RUN_W_SET_NAME)], dst, cur->self, cur->instance ? cur->instance->owner : nullptr, cur->fn, true);
		if (unlikely(!member)) {
			if (kl_member_held(dst, cur->self) && kl_held_member_access(cur->run->member_sites[KL_W(KL_RUN_W_SET_NAME)], dst, cur->fn, nullptr, value)) {
				pc += KL_RUN_W_SET_NEXT;
				KL_DISPATCH();
			}
			goto kl_op_OPCODE_SET_NAMED;
		}
		*member = *value;
		pc += KL_RUN_W_SET_NEXT;
	}
	KL_DISPATCH();

	// The stack-slot forms of the two above. A stack slot of the running
	// call is never the self its caller lends it, so the base's object is
	// read from the slot alone; a value there that counts no reference is
	// read (into m_dst) or written (from m_value) by kl_held_member_access,
	// then the instruction m_length words on runs.
#define KL_MEMBER_OF_SLOT(m_var, m_base, m_write, m_general, m_dst, m_value, m_length)                                                                          \
	if (unlikely(!m_base->is_ref())) {                                                                                                                          \
		if (m_base->get_type() == Variant::OBJECT && kl_held_member_access(cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)], m_base, cur->fn, m_dst, m_value)) { \
			pc += m_length;                                                                                                                                     \
			KL_DISPATCH();                                                                                                                                      \
		}                                                                                                                                                       \
		goto m_general;                                                                                                                                         \
	}                                                                                                                                                           \
	KLInstance *const m_var##_inst = kl_object_instance_of(m_base->get_object());                                                                               \
	if (unlikely(!m_var##_inst))                                                                                                                                \
		goto m_general;                                                                                                                                         \
	const int m_var##_index = kl_instance_member_index(cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)], m_var##_inst, cur->fn, m_write);                        \
	if (unlikely(unsigned(m_var##_index) >= unsigned(m_var##_inst->members.size())))                                                                            \
		goto m_general;                                                                                                                                         \
	Variant *const m_var = &m_var##_inst->members.ptr()[m_var##_index];
	// The member into the stack slot at word m_dst, then the instruction
	// m_length words on.
#define KL_GET_MEMBER_OF_SLOT(m_dst, m_length)                                                                                                 \
	KL_MEMBER_OF_SLOT(member, stack_slot(KL_W(KL_RUN_W_GET_BASE)), false, kl_op_OPCODE_GET_NAMED, stack_slot(KL_W(m_dst)), nullptr, m_length); \
	*stack_slot(KL_W(m_dst)) = *member;                                                                                                        \
	pc += m_length;
	KL_OP(KL_RUN_GET_MEMBER_SS) {
		// base site dst: as KL_RUN_GET_MEMBER. The destination may be the
		// base, holding the last count of the member's object: an
		// assignment copies before it releases (Variant::reference).
		KL_GET_MEMBER_OF_SLOT(KL_RUN_W_GET_DST, KL_RUN_W_GET_NEXT);
	}
	KL_DISPATCH();

	KL_OP(KL_RUN_GET_MEMBER_SS_ASSIGN) {
		// base site tmp, then ASSIGN target tmp: the member is copied into
		// the target itself; the temporary, which only the ASSIGN reads, is
		// left as it was. The target may be the base, as above.
		KL_GET_MEMBER_OF_SLOT(KL_RUN_W_GET_ASSIGN_TARGET, KL_RUN_W_GET_ASSIGN_NEXT);
	}
	KL_DISPATCH();
#undef KL_GET_MEMBER_OF_SLOT

	// base site tmp | op left right dst, tmp the operand m_side (2:
	// left, 3: right) of the operator: the member is found as
	// KL_RUN_GET_MEMBER_SS finds it and the operator computes numbers from
	// it in its slot into the stack slot at word m_dst (the operator's, or
	// its ASSIGN's target), then the instruction m_length words on runs;
	// anything else runs the read alone.
#define KL_GET_MEMBER_OPERATOR(m_side, m_dst, m_length, m_op)                                                                                                    \
	const Variant *const base = stack_slot(KL_W(KL_RUN_W_GET_BASE));                                                                                             \
	if (unlikely(!base->is_ref()))                                                                                                                               \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                         \
	KLInstance *const inst = kl_object_instance_of(base->get_object());                                                                                          \
	if (unlikely(!inst))                                                                                                                                         \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                         \
	const Variant *const member = kl_instance_member(cur->run->member_sites[KL_W(KL_RUN_W_GET_NAME)], inst, cur->fn, false);                                     \
	if (unlikely(!member))                                                                                                                                       \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                         \
	const Variant *const other = slot(KL_W(KL_RUN_W_GET_NEXT + KL_RUN_W_OP_LEFT + KL_RUN_W_OP_RIGHT - (m_side)));                                                \
	if (unlikely(!kl_numbers(m_op, (m_side) == KL_RUN_W_OP_LEFT ? *member : *other, (m_side) == KL_RUN_W_OP_LEFT ? *other : *member, *stack_slot(KL_W(m_dst))))) \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                         \
	pc += m_length;
#define KL_BODY_GET_OP_L(m_op) KL_GET_MEMBER_OPERATOR(KL_RUN_W_OP_LEFT, KL_RUN_W_GET_OP_DST, KL_RUN_W_GET_OP_NEXT, m_op)
#define KL_BODY_GET_OP_R(m_op) KL_GET_MEMBER_OPERATOR(KL_RUN_W_OP_RIGHT, KL_RUN_W_GET_OP_DST, KL_RUN_W_GET_OP_NEXT, m_op)
#define KL_BODY_GET_OP_L_ASSIGN(m_op) KL_GET_MEMBER_OPERATOR(KL_RUN_W_OP_LEFT, KL_RUN_W_GET_OP_ASSIGN_TARGET, KL_RUN_W_GET_OP_ASSIGN_NEXT, m_op)
#define KL_BODY_GET_OP_R_ASSIGN(m_op) KL_GET_MEMBER_OPERATOR(KL_RUN_W_OP_RIGHT, KL_RUN_W_GET_OP_ASSIGN_TARGET, KL_RUN_W_GET_OP_ASSIGN_NEXT, m_op)
	KL_OP_PLAIN(KL_RUN_GET_OP_L) {
		KL_BODY_GET_OP_L(KL_W(KL_RUN_W_GET_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_GET_OP_R) {
		KL_BODY_GET_OP_R(KL_W(KL_RUN_W_GET_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_GET_OP_L_ASSIGN) {
		KL_BODY_GET_OP_L_ASSIGN(KL_W(KL_RUN_W_GET_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_GET_OP_R_ASSIGN) {
		KL_BODY_GET_OP_R_ASSIGN(KL_W(KL_RUN_W_GET_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_SET_MEMBER_S) {
		// base site value: as KL_RUN_SET_MEMBER. Stores into no slot of
		// the call (the general instruction it falls back to says so
		// itself).
		KL_MEMBER_OF_SLOT(member, stack_slot(KL_W(KL_RUN_W_SET_BASE)), true, kl_op_OPCODE_SET_NAMED, nullptr, slot(KL_W(KL_RUN_W_SET_VALUE)), KL_RUN_W_SET_NEXT);
		*member = *slot(KL_W(KL_RUN_W_SET_VALUE));
		pc += KL_RUN_W_SET_NEXT;
	}
	KL_DISPATCH();

	// op x y tmp | SET_NAMED base site tmp: the member is found first
	// (the look-up changes nothing a script sees), then numbers are
	// computed into it, as the store of the temporary would leave it.
	// On an object the stack-slot form would not reach, and on any
	// other operands or member value, the two instructions run.
#define KL_BODY_OP_SET_MEMBER_S(m_op)                                                                                    \
	Variant *const base = stack_slot(KL_W(KL_RUN_W_OP_SET_BASE));                                                        \
	if (unlikely(!base->is_ref()))                                                                                       \
		goto kl_op_OPCODE_OPERATOR;                                                                                      \
	KLInstance *const inst = kl_object_instance_of(base->get_object());                                                  \
	if (unlikely(!inst))                                                                                                 \
		goto kl_op_OPCODE_OPERATOR;                                                                                      \
	Variant *const member = kl_instance_member(cur->run->member_sites[KL_W(KL_RUN_W_OP_SET_NAME)], inst, cur->fn, true); \
	if (unlikely(!member || !kl_numbers(m_op, *slot(KL_W(KL_RUN_W_OP_LEFT)), *slot(KL_W(KL_RUN_W_OP_RIGHT)), *member)))  \
		goto kl_op_OPCODE_OPERATOR;                                                                                      \
	pc += KL_RUN_W_OP_SET_NEXT;
	KL_OP_PLAIN(KL_RUN_OP_SET_MEMBER_S) {
		KL_BODY_OP_SET_MEMBER_S(KL_W(KL_RUN_W_OP));
	}
	KL_DISPATCH();
#undef KL_MEMBER_OF_SLOT

	// An array's element at an INT index inside it, or a dictionary's
	// present key, into the stack slot at word m_dst, then the instruction
	// m_length words on, as OPCODE_GET copies them (into the base too: see
	// KL_RUN_GET_MEMBER_SS); anything else runs the general instruction.
#define KL_GET_ELEMENT_OF_SLOT(m_dst, m_length)                \
	const Variant *base = stack_slot(KL_W(KL_RUN_W_GET_BASE)); \
	const Variant *key = slot(KL_W(KL_RUN_W_GET_KEY));         \
	store_element = kl_indexed_read(base, key);                \
	if (unlikely(!store_element))                              \
		goto kl_op_OPCODE_GET;                                 \
	store_dst = stack_slot(KL_W(m_dst));                       \
	pc += m_length;
	KL_OP(KL_RUN_GET_SS) {
		KL_GET_ELEMENT_OF_SLOT(KL_RUN_W_GET_DST, KL_RUN_W_GET_NEXT);
	}
	// The element reads' store (kl_assign_element), inline here alone for
	// the two: a copy of its body in each took a register from every
	// handler of the loop (the running call's state went to memory).
kl_element_store:
	kl_assign_element(store_dst, *store_element);
	KL_DISPATCH();

	// A fused form its helper out of the loop's line runs (m_helper: the
	// words it did, or 0 when it did nothing), else its first instruction's
	// handler, m_alone.
#define KL_BODY_HELPER_FORM(m_helper, m_alone)                    \
	const int length = m_helper(pc, stack_bytes, constant_bytes); \
	if (unlikely(!length))                                        \
		goto m_alone;                                             \
	pc += length;

	KL_OP_PLAIN(KL_RUN_GET_CALL_NAME)
	KL_OP_PLAIN(KL_RUN_GET_CALL_BASE) {
		// base key t, the base of the KL_RUN_CALL_ELEMENT after it (or the
		// name of the KL_RUN_CALL_NAME): t is left as it was (one reader:
		// that call) when the element is a counted object (a String) of an
		// array in a stack slot.
		const bool lies = kl_call_element_lies(pc, stack_slot(KL_W(KL_RUN_W_GET_BASE)), slot(KL_W(KL_RUN_W_GET_KEY)));
		cur->call_element_get = lies ? pc : nullptr;
		if (unlikely(!lies))
			goto kl_op_KL_RUN_GET_SS;
		pc += KL_RUN_W_GET_NEXT;
	}
	KL_DISPATCH();

	KL_OP(KL_RUN_GET_GET_SS) {
		KL_BODY_HELPER_FORM(kl_get_get, kl_op_KL_RUN_GET_SS);
	}
	KL_DISPATCH();

	KL_OP(KL_RUN_GET_BY_GET_SS) {
		KL_BODY_HELPER_FORM(kl_get_by_get, kl_op_KL_RUN_GET_SS);
	}
	KL_DISPATCH();

	KL_OP(KL_RUN_GET_OP_GET_SS) {
		KL_BODY_HELPER_FORM(kl_get_op_get, kl_op_KL_RUN_GET_SS);
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_SET_SET_SS) {
		// Stores into no slot of the call (the general instruction it
		// falls back to says so itself).
		KL_BODY_HELPER_FORM(kl_set_set, kl_op_OPCODE_SET);
	}
	KL_DISPATCH();
#undef KL_BODY_HELPER_FORM

	KL_OP(KL_RUN_GET_SS_ASSIGN) {
		// base key tmp, then ASSIGN target tmp: into the target itself,
		// the temporary left as it was.
		KL_GET_ELEMENT_OF_SLOT(KL_RUN_W_GET_ASSIGN_TARGET, KL_RUN_W_GET_ASSIGN_NEXT);
	}
	goto kl_element_store;
#undef KL_GET_ELEMENT_OF_SLOT

	// base site t1 | ... | SET_NAMED base site' tN, the update m_words
	// long: the member's slot that both sites reach on the object in the
	// base's stack slot, as KL_RUN_GET_MEMBER_SS finds it (null: the read
	// runs alone).
#define KL_MEMBER_UPDATE_SLOT(m_set_name)                                                                  \
	const Variant *const base = stack_slot(KL_W(KL_RUN_W_GET_BASE));                                       \
	KLInstance *const inst = likely(base->is_ref()) ? kl_object_instance_of(base->get_object()) : nullptr; \
	KLMemberSite *const sites = cur->run->member_sites;                                                    \
	Variant *const member = inst ? kl_instance_member_update(sites[KL_W(KL_RUN_W_GET_NAME)], sites[KL_W(m_set_name)], inst, cur->fn) : nullptr;
#define KL_BODY_MEMBER_UPDATE(m_op)                                                                   \
	KL_MEMBER_UPDATE_SLOT(KL_RUN_W_UPDATE_SET_NAME);                                                  \
	if (unlikely(!member || !kl_numbers(m_op, *member, *slot(KL_W(KL_RUN_W_GET_OP_RIGHT)), *member))) \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                              \
	pc += KL_RUN_W_UPDATE_NEXT;
	// The middle operator's result in a value of the loop's own: the
	// temporary may hold what a number may not be stored over. m_op is
	// the outer operator.
#define KL_BODY_MEMBER_UPDATE_OP(m_op)                                                                                                                                                         \
	KL_MEMBER_UPDATE_SLOT(KL_RUN_W_UPDATE_OP_SET_NAME);                                                                                                                                        \
	Variant middle;                                                                                                                                                                            \
	if (unlikely(!member || !kl_numbers(KL_W(KL_RUN_W_GET_OP), *slot(KL_W(KL_RUN_W_GET_OP_LEFT)), *slot(KL_W(KL_RUN_W_GET_OP_RIGHT)), middle) || !kl_numbers(m_op, *member, middle, *member))) \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                                                       \
	pc += KL_RUN_W_UPDATE_OP_NEXT;
	// The second read's member, the middle operator's left operand or its
	// right one, read in its slot.
#define KL_BODY_MEMBER_UPDATE_GET(m_op)                                                                                                                                                  \
	KL_MEMBER_UPDATE_SLOT(KL_RUN_W_UPDATE_GET_SET_NAME);                                                                                                                                 \
	const Variant *const read = member ? kl_instance_member(sites[KL_W(KL_RUN_W_UPDATE_GET_READ_NAME)], inst, cur->fn, false) : nullptr;                                                 \
	const bool read_left = KL_W(KL_RUN_W_UPDATE_GET_MID_LEFT) == KL_W(KL_RUN_W_UPDATE_GET_READ_DST);                                                                                     \
	const Variant *const other = slot(read_left ? KL_W(KL_RUN_W_UPDATE_GET_MID_RIGHT) : KL_W(KL_RUN_W_UPDATE_GET_MID_LEFT));                                                             \
	Variant middle;                                                                                                                                                                      \
	if (unlikely(!read || !kl_numbers(KL_W(KL_RUN_W_UPDATE_GET_MID_OP), read_left ? *read : *other, read_left ? *other : *read, middle) || !kl_numbers(m_op, *member, middle, *member))) \
		goto kl_op_KL_RUN_GET_MEMBER_SS;                                                                                                                                                 \
	pc += KL_RUN_W_UPDATE_GET_NEXT;
	KL_OP_PLAIN(KL_RUN_MEMBER_UPDATE) {
		KL_BODY_MEMBER_UPDATE(KL_W(KL_RUN_W_GET_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_MEMBER_UPDATE_OP) {
		KL_BODY_MEMBER_UPDATE_OP(KL_W(KL_RUN_W_UPDATE_OP_OP));
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_MEMBER_UPDATE_GET) {
		KL_BODY_MEMBER_UPDATE_GET(KL_W(KL_RUN_W_UPDATE_GET_OP));
	}
	KL_DISPATCH();

	// The member forms' opcodes per operator.
#define KL_FLOAT_HANDLER(m_form, m_name, m_op) \
	KL_OP_PLAIN(KL_RUN_##m_form##_##m_name) {  \
		KL_BODY_##m_form(m_op);                \
	}                                          \
	KL_DISPATCH();
#define KL_FLOAT_HANDLERS(m_form)                              \
	KL_FLOAT_HANDLER(m_form, ADD, Variant::OP_ADD)             \
	KL_FLOAT_HANDLER(m_form, SUBSTRACT, Variant::OP_SUBSTRACT) \
	KL_FLOAT_HANDLER(m_form, MULTIPLY, Variant::OP_MULTIPLY)   \
	KL_FLOAT_HANDLER(m_form, DIVIDE, Variant::OP_DIVIDE)
	KL_RUN_MEMBER_OP_FORMS(KL_FLOAT_HANDLERS)
#undef KL_FLOAT_HANDLERS
#undef KL_FLOAT_HANDLER
#undef KL_BODY_MEMBER_UPDATE_GET
#undef KL_BODY_MEMBER_UPDATE_OP
#undef KL_BODY_MEMBER_UPDATE
#undef KL_MEMBER_UPDATE_SLOT
#undef KL_BODY_OP_SET_MEMBER_S
#undef KL_BODY_GET_OP_R_ASSIGN
#undef KL_BODY_GET_OP_L_ASSIGN
#undef KL_BODY_GET_OP_R
#undef KL_BODY_GET_OP_L
#undef KL_GET_MEMBER_OPERATOR
#undef KL_BODY_OP_MEMBER_ASSIGN
#undef KL_BODY_OP_MEMBER
#undef KL_BODY_OP_MEMBER_INTO
#undef KL_BODY_OP_MEMBER_INPLACE

	KL_OP(KL_RUN_ASSIGN_MOVE) {
		// dst tmp: the temporary's value moves (a move into itself keeps it).
		Variant *dst = operand(KL_W(KL_RUN_W_ASSIGN_DST));
		if (unlikely(!dst))
			goto kl_op_OPCODE_ASSIGN;
		*dst = std::move(*stack_slot(KL_W(KL_RUN_W_ASSIGN_SRC)));
		pc += KL_RUN_W_ASSIGN_NEXT;
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_RANGE_ITERATE) {
		KL_RANGE_STEP(pc, kl_op_OPCODE_ITERATE);
	}
	KL_DISPATCH();

	KL_OP_PLAIN(KL_RUN_RANGE_NEXT) {
		// The body's JUMP back to the loop's KL_RUN_RANGE_ITERATE: its step.
		const int *const it = KL_CODE + KL_W(KL_RUN_W_JUMP_TARGET);
		KL_RANGE_STEP(it, kl_range_next_general);
	}
	KL_DISPATCH();
kl_range_next_general:
	pc = KL_CODE + KL_W(KL_RUN_W_JUMP_TARGET);
	goto kl_op_OPCODE_ITERATE;

	// A line marker fused with the instruction after it: with no debugger,
	// the line is set and that instruction's handler runs at once.
#if KL_COMPUTED_GOTO
#define KL_LINE_THEN_CASE(m_op)
#else
#define KL_LINE_THEN_CASE(m_op) case KL_RUN_LINE_THEN + m_op:
#endif
#define KL_LINE_THEN_HANDLER(m_op)                 \
	KL_LINE_THEN_CASE(m_op)                        \
	kl_line_then_##m_op : __attribute__((unused)); \
	if (unlikely(ScriptDebugger::get_singleton())) \
		goto kl_op_OPCODE_LINE;                    \
	cur->line = KL_W(KL_RUN_W_LINE);               \
	pc += KL_RUN_W_LINE_NEXT;                      \
	goto kl_op_##m_op;
#define KL_LINE_THEN_HANDLER_ARITH(m_name, m_op) KL_RUN_ARITH_FORMS(KL_LINE_THEN_HANDLER, m_name)
#define KL_LINE_THEN_HANDLER_CMP(m_name, m_op) KL_RUN_COMPARE_FORMS(KL_LINE_THEN_HANDLER, m_name)
#define KL_LINE_THEN_HANDLER_FLOAT(m_form) KL_RUN_FLOAT_FORMS(KL_LINE_THEN_HANDLER, m_form)
	KL_RUN_EACH_OPCODE(KL_LINE_THEN_HANDLER)
#undef KL_LINE_THEN_HANDLER_FLOAT
#undef KL_LINE_THEN_HANDLER_CMP
#undef KL_LINE_THEN_HANDLER_ARITH
#undef KL_LINE_THEN_HANDLER
#undef KL_LINE_THEN_CASE

	// A call on another object whose site's ways do not serve it: the
	// frame of the function the method cache finds, entered out of line
	// (_call_site_enter), with the result where the form's opcode puts it;
	// anything else takes the general instruction. Only the frame comes
	// back, so that the forms keep nothing across the look-up. A counted
	// object with no KLInstance comes to kl_call_other_plain: a FuncRef's
	// call_func enters its method's frame there (_call_func_enter), landed
	// the same way. The two share the landing: a landing each, or the
	// site's test inline, moves the loop's other handlers against the
	// cache's lines (the arrangement of these labels is chosen for the
	// placement of the handlers, not for this way's own length).
kl_call_other_plain:
	switch_frame = _call_func_enter(cur, pc);
	goto kl_call_other_entered;
kl_call_other_pick : {
	switch_frame = _call_site_enter(cur, pc);
kl_call_other_entered:
	if (unlikely(!switch_frame))
		goto kl_op_OPCODE_CALL;
	Variant *const ret = *pc == KL_RUN_CALL_OTHER ? nullptr : stack_slot(KL_W(KL_RUN_W_CALL_ARGS + KL_W(KL_RUN_W_CALL_ARGC)));
	switch_frame->call_dst_bits = KL_CALL_DST_BITS(ret, ret != nullptr);
	goto kl_call_switch;
}

	KL_OP_PLAIN(KL_RUN_CALL_NEW) {
		// Out of the loop's line (_call_new_enter), as KL_RUN_CALL_ELEMENT.
		bool made = false;
		switch_frame = _call_new_enter(cur, pc, KL_CLS, scratch, made);
		Variant *const ret = stack_slot(KL_W(KL_RUN_W_CALL_ARGS + KL_W(KL_RUN_W_CALL_ARGC)));
		if (likely(switch_frame)) {
			// Never landed by the return: the result is self.
			Variant *const new_dst = reinterpret_cast<Variant *>(reinterpret_cast<uintptr_t>(ret) | KL_CALL_DST_NEW);
			switch_frame->call_dst_bits = KL_CALL_DST_BITS(new_dst, false);
			goto kl_call_switch;
		}
		if (made) {
			call_end_dst = ret;
			call_end_next = pc + KL_RUN_W_CALL_FIXED + KL_W(KL_RUN_W_CALL_ARGC);
			goto kl_call_end;
		}
	}
	goto kl_op_OPCODE_CALL;

	// The switch to a frame a call instruction entered (switch_frame, its
	// destination set) by a call by name, the general instruction's direct
	// call, a call through the method cache, an element's call
	// (KL_RUN_CALL_ELEMENT) or a new object's initializer (KL_RUN_CALL_NEW,
	// just above): one copy for all of them, so
	// that the loop holds one assignment of the running call from a frame
	// made out of line (the fast forms and the general instruction's "new"
	// keep theirs: one more, or
	// the look-up's results merged into the forms, would put the running
	// call in memory in every handler).
kl_call_switch : {
	InlineFrame *const f = switch_frame;
	KL_SWITCH_TO_FRAME(f, f->fn, f->run, f->stack, KL_W(KL_RUN_W_CALL_ARGC));
}

	KL_LOOP_END

kl_illegal_opcode:
	err_text = kl_err_illegal(last_opcode, KL_IP);

kl_error_exit:
	if (!t_checked)
		last_opcode = KL_IP >= 0 && KL_IP < cur->fn->_code_size ? cur->fn->_code_ptr[KL_IP] : -1; // the stored opcode
	if (KL_REGISTERED) {
		*p_frame.pub_line = cur->line;
		*p_frame.pub_ip = KL_IP;
	}
	cur->fn->_report_error(err_text, last_opcode, cur->instance, KL_CLS, cur->line);
	err_text = String();

kl_exit:
	if (!t_checked && KL_INLINE) {
		// A call run in this loop leaves as _call leaves, then its caller's
		// call instruction ends as after a call through _call.
		InlineFrame *f = static_cast<InlineFrame *>(cur);
		call_end_dst = f->call_dst();
		call_end_next = f->call_next;
		pc = f->caller_pc();
		cur = f->caller;
		f->leave(scratch);
		KL_LOAD_FUNCTION();
		goto kl_call_end;
	}
	p_frame.ip = KL_IP;
	p_frame.line = cur->line;
}

// The self a call builds when no state is resumed: a copy of the caller's
// value of the owner, or a value made of the owner; null in r_in_place, or
// the caller's value itself, to be used in place of the one returned (then
// empty). What _call's two ways share; the value is built where the caller
// keeps it. p_uncounted: the call counts a call of the owner and runs with
// no debugger, so that a function that may run on a self that counts no
// reference (KLRunCode::needs_counted_self) gets one.
inline __attribute__((always_inline)) Variant kl_call_self(Object *p_owner, bool p_base_ref, const KLRunCode *p_run, const Variant *p_self, bool p_self_lasts, bool p_uncounted, const Variant *&r_in_place) {
	r_in_place = nullptr;
	// A counted value exists only of an adopted Reference.
	const bool counted = (p_self && p_self->is_ref()) || (p_base_ref && p_owner && static_cast<Reference *>(p_owner)->is_adopted());
	if (p_self && p_self->get_type() == Variant::OBJECT && p_self->is_ref() == counted) {
		// The caller's value of the owner is the value to build.
		if (p_self_lasts && !p_run->writes_self) {
			r_in_place = p_self;
			return Variant();
		}
		if (!counted || !p_uncounted || p_run->needs_counted_self)
			return *p_self;
	}
	if (counted && (!p_uncounted || p_run->needs_counted_self))
		return Variant::adopt_reference(static_cast<Reference *>(p_owner));
	return Variant(p_owner);
}

Variant KLFunction::_call(KLInstance *p_instance, const Variant **p_args, int p_argcount, Variant::CallError &r_err, CallState *p_state, const Variant *p_self, bool p_self_lasts, bool p_owner_held) {
	// The result the loop leaves, on both ways; a call with no code
	// returns it empty.
	Variant retvalue;
	if (!_code_ptr)
		return retvalue;

	r_err.error = Variant::CallError::CALL_OK;

	KLRunCode *const run = _get_run_code();

	// The usual call of a method from the engine (a signal's delivery, a
	// queued call, a callback): a new call on an instance with the argument
	// count the function takes, run in the checked form, with no debugger,
	// the depth and the stack fine. It takes the general way's steps below,
	// each as that way would take it, without what the other cases need
	// kept across the loop; any other call is left to that way at once.
	const size_t lean_block_size = sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
	if (likely(!p_state && p_instance && p_argcount == _argument_count && run->checked && _argument_count <= _stack_size && lean_block_size && kl_call_depth < KL_CALL_DEPTH_MAX && !ScriptDebugger::get_singleton()) && likely(!kl_stack_short(uintptr_t(__builtin_frame_address(0)) - lean_block_size))) {
		uint8_t *const block = static_cast<uint8_t *>(alloca(lean_block_size));
		Variant *const stack = reinterpret_cast<Variant *>(block);
		for (int i = 0; i < p_argcount; i++)
			new (&stack[i]) Variant(*p_args[i]);
		for (int i = p_argcount; i < _stack_size; i++)
			new (&stack[i]) Variant();
		const Variant *in_place;
		// Its owner's call is counted: here, or by the caller (p_owner_held).
		Variant self = kl_call_self(p_instance->owner, p_instance->base_ref, run, p_self, p_self_lasts, true, in_place);
		Variant *const self_value = in_place ? const_cast<Variant *>(in_place) : &self;
		// As below: the owner waits for this call to leave.
		Object *const locked_owner = p_owner_held ? nullptr : p_instance->owner;
		if (locked_owner)
			locked_owner->_lock_call();
		kl_call_depth++;
		{
			Variant **const call_args = _call_size ? reinterpret_cast<Variant **>(block + sizeof(Variant) * _stack_size) : nullptr;
			// Field by field: the initializer's constants had the whole
			// record cleared first by a string store, which costs more than
			// the stores it saves.
			RunFrame frame;
			frame.instance = p_instance;
			frame.state = nullptr;
			frame.run = run;
			frame.stack = stack;
			frame.call_args = call_args;
			frame.self = self_value;
			frame.ret = &retvalue;
			frame.cls = p_instance->script.ptr();
			frame.ip = 0;
			frame.line = _initial_line;
			frame.defarg = 0;
			frame.registered = false; // the debugger's ip and line are never read
			frame.pub_ip = nullptr;
			frame.pub_line = nullptr;
			_run<false>(frame);
		}
		kl_call_leave_outer();
		kl_destroy_slots(stack, _stack_size);
		if (locked_owner)
			locked_owner->_unlock_call(); // may delete the owner and the instance
		return retvalue;
	}

	Variant self;
	Variant *self_value = &self; // self, or the caller's lasting value of the owner
	Variant *stack = nullptr;
	Variant **call_args = nullptr;
	int defarg = 0;
	int line = _initial_line;
	int ip = 0;
	RIVoduda *_class = _script;
	String err_text;
	bool registered = false; // paired with exit_function on every way out
	bool depth_counted = false; // this call is counted in kl_call_depth
	int stack_live = 0; // slots holding constructed values, destroyed on leaving
	Object *locked_owner = nullptr; // kept alive (and its instance) until the call leaves
	// What the debugger reads of this call while it runs.
	int pub_ip = 0;
	int pub_line = 0;
	// The frame reaches down to the block of a new call's slots, which is
	// written before the refusals below: a call short of stack makes none.
	const size_t block_size = p_state ? 0 : sizeof(Variant) * _stack_size + sizeof(Variant *) * _call_size;
	const bool stack_short = kl_stack_short(uintptr_t(__builtin_frame_address(0)) - block_size);

	if (p_state) {
		// The saved block holds stack_size live values, then room for the
		// argument pointers.
		uint8_t *block = p_state->stack.ptr();
		stack = reinterpret_cast<Variant *>(block);
		stack_live = p_state->stack_size;
		if (_call_size && block && uint32_t(p_state->stack.size()) >= sizeof(Variant) * p_state->stack_size + sizeof(Variant *) * _call_size)
			call_args = reinterpret_cast<Variant **>(block + sizeof(Variant) * p_state->stack_size);
		line = p_state->line;
		ip = p_state->ip;
		_class = p_state->_class;
		p_instance = p_state->instance;
		defarg = p_state->defarg;
		self = p_state->self;
		// A plain owner may have been deleted, or given another script,
		// while the call slept: its instance is gone with it. Found with
		// the call counted (the count the call keeps, below), since another
		// thread may be deleting it meanwhile.
		if (p_instance) {
			Object *owner = ObjectDB::lock_instance_here(p_state->instance_id);
			if (!owner || owner->get_script_instance() != p_instance) {
				if (owner)
					owner->_unlock_call();
				p_instance = nullptr;
				err_text = "Resumed after yield, but the instance the function ran on is gone.";
				_report_error(err_text, -1, p_instance, _class, line);
				goto kl_exit;
			}
			locked_owner = owner;
		}
	} else {
		if (p_argcount != _argument_count) {
			if (p_argcount > _argument_count) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
				r_err.argument = _argument_count;
				return Variant();
			}
			const int defaults = _default_arg_count > 0 ? _default_arg_count - 1 : 0;
			const int minimum = _argument_count - defaults;
			if (p_argcount < minimum) {
				r_err.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
				r_err.argument = minimum;
				return Variant();
			}
			defarg = _argument_count - p_argcount;
		}
		// A record whose parameters do not fit its stack would write past
		// the frame.
		ERR_FAIL_COND_V(_argument_count > _stack_size, Variant());

		if (block_size && likely(!stack_short)) {
			uint8_t *block = static_cast<uint8_t *>(alloca(block_size));
			stack = reinterpret_cast<Variant *>(block);
			for (int i = 0; i < p_argcount; i++)
				new (&stack[i]) Variant(*p_args[i]);
			for (int i = p_argcount; i < _stack_size; i++)
				new (&stack[i]) Variant();
			stack_live = _stack_size;
			if (_call_size)
				call_args = reinterpret_cast<Variant **>(block + sizeof(Variant) * _stack_size);
		}

		if (p_instance) {
			const Variant *in_place;
			self = kl_call_self(p_instance->owner, p_instance->base_ref, run, p_self, p_self_lasts, false, in_place);
			if (in_place)
				self_value = const_cast<Variant *>(in_place);
			_class = p_instance->script.ptr();
		}
	}

	// The code may free its own object or drop its script: that waits until
	// this call has left, so the instance stays valid to the end. A caller
	// running on the same instance counts the owner already, and longer: an
	// atomic pair less per call on self.
	if (p_instance && p_instance->owner && !p_owner_held && !locked_owner) {
		locked_owner = p_instance->owner;
		locked_owner->_lock_call();
	}

	if (unlikely(kl_call_depth >= KL_CALL_DEPTH_MAX || stack_short)) {
		if (kl_call_unwinding())
			goto kl_exit;
		err_text = kl_call_depth >= KL_CALL_DEPTH_MAX ? kl_err_overflow() : kl_err_stack_short();
		// The calls running leave at once; a thread's outermost call,
		// refused for its stack, has none to unwind and none to end the
		// unwinding.
		if (kl_call_depth > 0)
			kl_call_unwind();
		_report_error(err_text, -1, p_instance, _class, line);
		goto kl_exit;
	}
	kl_call_depth++;
	depth_counted = true;

	if (unlikely(ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())) {
		pub_ip = ip;
		pub_line = line;
		RIVodudaLanguage::get_singleton()->enter_function(p_instance, this, stack, &pub_ip, &pub_line);
		registered = true;
	}

	{
		RunFrame frame = { p_instance, p_state, run, stack, call_args, self_value, &retvalue, _class, ip, line, defarg, registered, &pub_ip, &pub_line };
		// A resumed call continues in the run form only where an
		// instruction of it begins.
		if (likely(run->checked && (!p_state || (ip >= 0 && ip <= _code_size && run->starts[ip]))))
			_run<false>(frame);
		else
			_run<true>(frame);
	}

kl_exit:
	if (registered && RIVodudaLanguage::get_singleton())
		RIVodudaLanguage::get_singleton()->exit_function();
	if (depth_counted)
		kl_call_leave_outer();
	kl_destroy_slots(stack, stack_live);
	if (locked_owner)
		locked_owner->_unlock_call(); // may delete the owner and the instance
	return retvalue;
}

#undef KL_COMPUTED_GOTO
#undef KL_LOOP_HELPER
#undef KL_W
#undef KL_IP
#undef KL_CALL_SELF_BEGIN
#undef KL_CALL_SITE_FRAME
#undef KL_RANGE_STEP
#undef KL_CALL_SELF_ARGS
#undef KL_CALL_SELF_ARG_SLOT
#undef KL_CALL_SELF_END
#undef KL_CALL_OTHER_BEGIN
#undef KL_CALL_OTHER_ARGS
#undef KL_CALL_OTHER_END
#undef KL_INLINE
#undef KL_STATE
#undef KL_RET
#undef KL_CLS
#undef KL_REGISTERED
#undef KL_PLAIN_INSTANCE
#undef KL_DEFARG
#undef KL_CODE
#undef KL_NEED
#undef KL_REPORT_IF
#undef KL_CHECK
#undef KL_CHECK_ALWAYS
#undef KL_GET
#undef KL_ITERATE_STEP
#undef KL_OP
#undef KL_DISPATCH
#undef KL_CHECKED_FETCH
#undef KL_LOOP_BEGIN
#undef KL_LOOP_END
#undef KL_LOAD_FUNCTION
#undef stack_slot
#undef constant_slot
#undef slot
#undef operand
#undef KL_SLOT_OF
#undef KL_OPERAND_OF
#undef KL_GLOBAL_NAMES
#undef KL_RUN_OPERANDS
#undef KL_RUN_ASSIGN
#undef KL_RUN_TEST
#undef KL_RUN_ARITH_HANDLERS
#undef KL_RUN_COMPARE_HANDLERS
#undef KL_SWITCH_TO_CALLEE
#undef KL_SWITCH_TO_FRAME
#undef KL_CALL_DST_BITS
