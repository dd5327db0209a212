/*************************************************************************/
/*  kl_function_run.h                                                    */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_FUNCTION_RUN_H
#define VARLO_MODULES_RIVODUDA_KL_FUNCTION_RUN_H

// Private to the interpreter (kl_function_*.cpp): the form of a function's
// code that the interpreter runs, and the per-call-site caches of calls.
//
// The stored code (KLFunction::code) is what the compiler wrote, what a
// compiled file holds and what the debugger and the tests read; it never
// changes. Before a function first runs, kl_function_prepare.cpp checks it
// once and makes a run copy of it:
//   - every instruction sits at the same address as in the stored code, so
//     ip, jump targets, default-argument entries, a yield's resume address
//     and the addresses in error texts need no translation;
//   - a checked function (every instruction well formed, every operand
//     index inside its table, every jump and entry on an instruction) runs
//     without per-operand checks; any other runs the checked interpreter,
//     which reports each fault as it reaches it;
//   - in a checked function some opcode words are replaced by the internal
//     opcodes below (specialised or fused with the instruction after them;
//     the instruction after keeps its own words, so a jump to it still runs
//     it alone), and the name word of every call by its call-site index;
//   - one OPCODE_END past the last word ends a call that runs off the end,
//     so the dispatch never compares ip with the size.
//
// Internal opcodes never reach stored code; each keeps the error texts and
// the line of the instructions it stands for, by running them unfused
// whenever its operands are not of the kinds it computes inline.

#include "core/error_macros.h"
#include "core/safe_refcount.h"
#include "modules/rivoduda/kl_function.h"
#include "modules/rivoduda/kl_script_resource.h"

#include <atomic>
#include <stdint.h>
#include <typeinfo>

// The operators that get an opcode of their own, and the comparisons among
// them that also fuse with a following OPCODE_JUMP_IF_NOT on their result.
// X(name, Variant::Operator)
#define KL_RUN_ARITH_OPS(X)                 \
	X(ADD, Variant::OP_ADD)                 \
	X(SUBSTRACT, Variant::OP_SUBSTRACT)     \
	X(MULTIPLY, Variant::OP_MULTIPLY)       \
	X(DIVIDE, Variant::OP_DIVIDE)           \
	X(MODULE, Variant::OP_MODULE)           \
	X(SHIFT_LEFT, Variant::OP_SHIFT_LEFT)   \
	X(SHIFT_RIGHT, Variant::OP_SHIFT_RIGHT) \
	X(BIT_AND, Variant::OP_BIT_AND)         \
	X(BIT_OR, Variant::OP_BIT_OR)           \
	X(BIT_XOR, Variant::OP_BIT_XOR)
#define KL_RUN_COMPARE_OPS(X)             \
	X(EQUAL, Variant::OP_EQUAL)           \
	X(NOT_EQUAL, Variant::OP_NOT_EQUAL)   \
	X(LESS, Variant::OP_LESS)             \
	X(LESS_EQUAL, Variant::OP_LESS_EQUAL) \
	X(GREATER, Variant::OP_GREATER)       \
	X(GREATER_EQUAL, Variant::OP_GREATER_EQUAL)

// The operators whose member forms (below) have an opcode per operator,
// which computes that operator alone: + - * /, the arithmetic of REALs;
// the form's own opcode reads any other from the operator's word.
// X(name, Variant::Operator), in the operators' own order.
#define KL_RUN_FLOAT_OPS(X)             \
	X(ADD, Variant::OP_ADD)             \
	X(SUBSTRACT, Variant::OP_SUBSTRACT) \
	X(MULTIPLY, Variant::OP_MULTIPLY)   \
	X(DIVIDE, Variant::OP_DIVIDE)
// The member forms that have them, X(form): an opcode KL_RUN_<form>_<op>
// for each operator above, in that order.
#define KL_RUN_MEMBER_OP_FORMS(X) \
	X(GET_OP_L)                   \
	X(GET_OP_R)                   \
	X(GET_OP_L_ASSIGN)            \
	X(GET_OP_R_ASSIGN)            \
	X(MEMBER_UPDATE)              \
	X(MEMBER_UPDATE_OP)           \
	X(MEMBER_UPDATE_GET)          \
	X(OP_SET_MEMBER_S)            \
	X(OP_MEMBER)                  \
	X(OP_MEMBER_ASSIGN)           \
	X(OP_MEMBER_INPLACE)

// The opcodes of one operator's family, M(opcode) for each in order: an
// arithmetic operator's four kinds, then those of its fusion with the
// ASSIGN of `x op= y`; a comparison's own, then its fusion with a
// following OPCODE_JUMP_IF_NOT in its four kinds.
// clang-format off
#define KL_RUN_ARITH_FORMS(M, m_name) \
	M(KL_RUN_OP_##m_name) M(KL_RUN_OP_##m_name##_SK) M(KL_RUN_OP_##m_name##_SS) M(KL_RUN_OP_##m_name##_SI) \
	M(KL_RUN_OP_##m_name##_ASSIGN) M(KL_RUN_OP_##m_name##_ASSIGN_SK) M(KL_RUN_OP_##m_name##_ASSIGN_SS) \
	M(KL_RUN_OP_##m_name##_ASSIGN_SI) M(KL_RUN_OP_##m_name##_ASSIGN_SS_IN) M(KL_RUN_OP_##m_name##_ASSIGN_SI_IN)
#define KL_RUN_FLOAT_FORMS(M, m_form) \
	M(KL_RUN_##m_form##_ADD) M(KL_RUN_##m_form##_SUBSTRACT) M(KL_RUN_##m_form##_MULTIPLY) M(KL_RUN_##m_form##_DIVIDE)
#define KL_RUN_COMPARE_FORMS(M, m_name) \
	M(KL_RUN_OP_##m_name) M(KL_RUN_OP_##m_name##_JUMP_IF_NOT) \
	M(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SK) M(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SS) \
	M(KL_RUN_OP_##m_name##_JUMP_IF_NOT_SI)
// clang-format on

// The words of every instruction, named once: offsets from its opcode
// word, which the preparation (kl_function_prepare.cpp) and the loop's
// handlers (kl_function_call.cpp) alike read the words through. One line
// per instruction: its words after the opcode, then what it does, in this
// notation: [w] is the value at the address in word w, [b].m a member by
// name, [b][k] an element, `|` joins the instructions a fused form spans
// (below), "-> x" jumps to the address in word x. A form's words are those
// of the stored instructions it spans, in order; its offsets past the
// first instruction are the sums of the parts' lengths (the _NEXT names).
// An instruction with a count n has n operands from its _ARGS or _ITEMS
// word (a dictionary 2n, its keys from _KEYS and its values from _VALUES),
// its destination right after them (_ARGS + n), and is _FIXED + n words
// long.
// clang-format off
enum KLRunWord {
	// OPERATOR op l r d              [d] := [l] op [r]
	KL_RUN_W_OP = 1, KL_RUN_W_OP_LEFT = 2, KL_RUN_W_OP_RIGHT = 3, KL_RUN_W_OP_DST = 4, KL_RUN_W_OP_NEXT = 5,
	// EXTENDS_TEST v c d             [d] := [v] is an instance of [c]
	KL_RUN_W_EXTENDS_VALUE = 1, KL_RUN_W_EXTENDS_CLASS = 2, KL_RUN_W_EXTENDS_DST = 3, KL_RUN_W_EXTENDS_NEXT = 4,
	// SET b k v                      [b][[k]] := [v]
	// SET_NAMED b name v             [b].name := [v]   (name: an index into the name table; a member site's in the run form)
	KL_RUN_W_SET_BASE = 1, KL_RUN_W_SET_KEY = 2, KL_RUN_W_SET_NAME = 2, KL_RUN_W_SET_VALUE = 3, KL_RUN_W_SET_NEXT = 4,
	// GET b k d                      [d] := [b][[k]]
	// GET_NAMED b name d             [d] := [b].name   (name as SET_NAMED's)
	KL_RUN_W_GET_BASE = 1, KL_RUN_W_GET_KEY = 2, KL_RUN_W_GET_NAME = 2, KL_RUN_W_GET_DST = 3, KL_RUN_W_GET_NEXT = 4,
	// ASSIGN d s                     [d] := [s]
	KL_RUN_W_ASSIGN_DST = 1, KL_RUN_W_ASSIGN_SRC = 2, KL_RUN_W_ASSIGN_NEXT = 3,
	// ASSIGN_TRUE d, ASSIGN_FALSE d  [d] := true, false
	KL_RUN_W_ASSIGN_BOOL_DST = 1, KL_RUN_W_ASSIGN_BOOL_NEXT = 2,
	// CONSTRUCT type n a1..an d      [d] := type([a1]..[an])
	KL_RUN_W_CONSTRUCT_TYPE = 1, KL_RUN_W_CONSTRUCT_ARGC = 2, KL_RUN_W_CONSTRUCT_ARGS = 3, KL_RUN_W_CONSTRUCT_FIXED = 4,
	// CONSTRUCT_ARRAY n e1..en d     [d] := [[e1]..[en]]
	KL_RUN_W_ARRAY_COUNT = 1, KL_RUN_W_ARRAY_ITEMS = 2, KL_RUN_W_ARRAY_FIXED = 3,
	// CONSTRUCT_DICTIONARY n k1 v1..kn vn d   [d] := {[k1]: [v1]..}
	KL_RUN_W_DICT_COUNT = 1, KL_RUN_W_DICT_KEYS = 2, KL_RUN_W_DICT_VALUES = 3, KL_RUN_W_DICT_FIXED = 3,
	// CALL n b name a1..an d         [b].name([a1]..[an]); CALL_RETURN: [d] := that   (name: the call site's index in the run form)
	KL_RUN_W_CALL_ARGC = 1, KL_RUN_W_CALL_BASE = 2, KL_RUN_W_CALL_NAME = 3, KL_RUN_W_CALL_ARGS = 4, KL_RUN_W_CALL_FIXED = 5,
	// CALL_BUILT_IN f n a1..an d     [d] := f([a1]..[an])
	KL_RUN_W_BUILT_IN_FUNC = 1, KL_RUN_W_BUILT_IN_ARGC = 2, KL_RUN_W_BUILT_IN_ARGS = 3, KL_RUN_W_BUILT_IN_FIXED = 4,
	// CALL_SELF_BASE name n a1..an d [d] := the base scripts' name([a1]..[an])
	KL_RUN_W_SELF_BASE_NAME = 1, KL_RUN_W_SELF_BASE_ARGC = 2, KL_RUN_W_SELF_BASE_ARGS = 3, KL_RUN_W_SELF_BASE_FIXED = 4,
	// YIELD                          suspend; YIELD_SIGNAL o s: suspend until [o] emits [s]
	KL_RUN_W_YIELD_NEXT = 1, KL_RUN_W_SIGNAL_OBJECT = 1, KL_RUN_W_SIGNAL_NAME = 2, KL_RUN_W_SIGNAL_NEXT = 3,
	// YIELD_RESUME d                 [d] := the value the call is resumed with
	KL_RUN_W_RESUME_DST = 1, KL_RUN_W_RESUME_NEXT = 2,
	// JUMP x                         -> x
	KL_RUN_W_JUMP_TARGET = 1, KL_RUN_W_JUMP_NEXT = 2,
	// JUMP_IF c x, JUMP_IF_NOT c x   [c] true (false): -> x
	KL_RUN_W_BRANCH_COND = 1, KL_RUN_W_BRANCH_TARGET = 2, KL_RUN_W_BRANCH_NEXT = 3,
	// JUMP_TO_DEF_ARGUMENT           -> the entry of the first argument not given
	KL_RUN_W_DEF_ARGUMENT_NEXT = 1,
	// RETURN v                       return [v]
	KL_RUN_W_RETURN_VALUE = 1, KL_RUN_W_RETURN_NEXT = 2,
	// ITERATE_BEGIN k c x v          [k] := the first step over [c], none: -> x; [v] := its element
	// ITERATE k c x v                [k] := the next step, none: -> x; [v] := its element
	KL_RUN_W_ITER_COUNTER = 1, KL_RUN_W_ITER_CONTAINER = 2, KL_RUN_W_ITER_EXIT = 3, KL_RUN_W_ITER_VARIABLE = 4, KL_RUN_W_ITER_NEXT = 5,
	// ASSERT c                       nothing (resolved, never tested)
	KL_RUN_W_ASSERT_COND = 1, KL_RUN_W_ASSERT_NEXT = 2,
	// LINE l                         line := l
	KL_RUN_W_LINE = 1, KL_RUN_W_LINE_NEXT = 2,

	// The fused forms' words past their first instruction:
	// OPERATOR op l r t | ASSIGN d t, and OPERATOR op l r t | JUMP_IF_NOT t x
	KL_RUN_W_OP_ASSIGN_TARGET = KL_RUN_W_OP_NEXT + KL_RUN_W_ASSIGN_DST,
	KL_RUN_W_OP_JUMP_TARGET = KL_RUN_W_OP_NEXT + KL_RUN_W_BRANCH_TARGET,
	KL_RUN_W_OP_FUSED_NEXT = KL_RUN_W_OP_NEXT + KL_RUN_W_ASSIGN_NEXT,
	// OPERATOR op l r t | SET_NAMED s site t
	KL_RUN_W_OP_SET_BASE = KL_RUN_W_OP_NEXT + KL_RUN_W_SET_BASE,
	KL_RUN_W_OP_SET_NAME = KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NAME,
	KL_RUN_W_OP_SET_NEXT = KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NEXT,
	// GET(_NAMED) b k t | ASSIGN d t
	KL_RUN_W_GET_ASSIGN_TARGET = KL_RUN_W_GET_NEXT + KL_RUN_W_ASSIGN_DST,
	KL_RUN_W_GET_ASSIGN_NEXT = KL_RUN_W_GET_NEXT + KL_RUN_W_ASSIGN_NEXT,
	// GET(_NAMED) b k t | OPERATOR op l r d [| ASSIGN e d]; GET b k t | GET t' k' d
	KL_RUN_W_GET_OP = KL_RUN_W_GET_NEXT + KL_RUN_W_OP,
	KL_RUN_W_GET_OP_LEFT = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_LEFT,
	KL_RUN_W_GET_OP_RIGHT = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_RIGHT,
	KL_RUN_W_GET_OP_DST = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_DST,
	KL_RUN_W_GET_OP_NEXT = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_NEXT,
	KL_RUN_W_GET_OP_ASSIGN_TARGET = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_ASSIGN_TARGET,
	KL_RUN_W_GET_OP_ASSIGN_NEXT = KL_RUN_W_GET_NEXT + KL_RUN_W_OP_FUSED_NEXT,
	KL_RUN_W_GET_GET_KEY = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_KEY,
	KL_RUN_W_GET_GET_DST = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_DST,
	KL_RUN_W_GET_GET_NEXT = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_NEXT,
	KL_RUN_W_GET_GET_ASSIGN_NEXT = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_ASSIGN_NEXT,
	// GET b k t | OPERATOR op l r u | GET t u d
	KL_RUN_W_GET_OP_GET_NEXT = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_GET_NEXT,
	// SET t k v | SET s k' t
	KL_RUN_W_SET_SET_BASE = KL_RUN_W_SET_NEXT + KL_RUN_W_SET_BASE,
	KL_RUN_W_SET_SET_KEY = KL_RUN_W_SET_NEXT + KL_RUN_W_SET_KEY,
	KL_RUN_W_SET_SET_VALUE = KL_RUN_W_SET_NEXT + KL_RUN_W_SET_VALUE,
	KL_RUN_W_SET_SET_NEXT = KL_RUN_W_SET_NEXT + KL_RUN_W_SET_NEXT,
	// KL_RUN_MEMBER_UPDATE: GET_NAMED o site t1 | OPERATOR op t1 y t2 | SET_NAMED o site' t2
	KL_RUN_W_UPDATE_SET_NAME = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_SET_NAME,
	KL_RUN_W_UPDATE_NEXT = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_SET_NEXT,
	// KL_RUN_MEMBER_UPDATE_OP: GET_NAMED o site t1 | OPERATOR op2 p q t2 | OPERATOR op t1 t2 t3 | SET_NAMED o site' t3
	KL_RUN_W_UPDATE_OP_OP = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_OP,
	KL_RUN_W_UPDATE_OP_SET_NAME = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NAME,
	KL_RUN_W_UPDATE_OP_NEXT = KL_RUN_W_GET_OP_NEXT + KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NEXT,
	// KL_RUN_MEMBER_UPDATE_GET: GET_NAMED o site t1 | GET_NAMED o site2 u | OPERATOR op2 p q t2 | OPERATOR op t1 t2 t3 | SET_NAMED o site' t3
	KL_RUN_W_UPDATE_GET_READ_NAME = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_NAME,
	KL_RUN_W_UPDATE_GET_READ_DST = KL_RUN_W_GET_NEXT + KL_RUN_W_GET_DST,
	KL_RUN_W_UPDATE_GET_MID_OP = 2 * KL_RUN_W_GET_NEXT + KL_RUN_W_OP,
	KL_RUN_W_UPDATE_GET_MID_LEFT = 2 * KL_RUN_W_GET_NEXT + KL_RUN_W_OP_LEFT,
	KL_RUN_W_UPDATE_GET_MID_RIGHT = 2 * KL_RUN_W_GET_NEXT + KL_RUN_W_OP_RIGHT,
	KL_RUN_W_UPDATE_GET_OP = 2 * KL_RUN_W_GET_NEXT + KL_RUN_W_OP_NEXT + KL_RUN_W_OP,
	KL_RUN_W_UPDATE_GET_SET_NAME = 2 * KL_RUN_W_GET_NEXT + 2 * KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NAME,
	KL_RUN_W_UPDATE_GET_NEXT = 2 * KL_RUN_W_GET_NEXT + 2 * KL_RUN_W_OP_NEXT + KL_RUN_W_SET_NEXT,
};
// clang-format on
// Internal opcodes, numbered after OPCODE_END, one line each: the stored
// instructions a form spans (its words, KLRunWord) and what it does when
// its operands are of the kinds it computes inline; with any others it
// runs its first instruction's general form, which keeps that
// instruction's error texts and line (the fused instructions after it keep
// their own words and run alone next). s, s' are stack slots, k a stack
// slot or local constant, t, u temporaries; site: the member or call site
// that replaced the name's word.
//
// THE ONE READER. A fused form that ends in a temporary's reader (an
// ASSIGN, a JUMP_IF_NOT, a SET_NAMED, an operator, an indexed read, in
// the same form) may leave that temporary as it was, unwritten or holding
// a stale value; KL_RUN_ASSIGN_MOVE leaves its source empty. That is right
// only because in compiled code a temporary the compiler writes for a
// consumer has that one reader: nothing reads it after the form before
// writing it again (a temporary the form itself stores its result into is
// written, not left). The preparation makes these forms for compiled code
// only, and the test builds check the rule on every form it makes
// (kl_run_stale_reader). The forms below that rely on it are marked
// "(one reader)".
//
// An operator form comes in four kinds, in this order: any slots or
// constants (_ANY: read by the kind bit of each word), a stack slot and a
// local constant (_SK), two stack slots (_SS), a stack slot and a local
// constant that is an INT (_SI, in compiled code: the constant's value
// replaces the operator's word, which the forms know already); the last
// three read each operand from its own table with no test, the
// destination a stack slot. The comparisons alone have only the first.
// The ASSIGN forms have two more, of `x op= y` whose target is its left
// operand: _SS_IN and _SI_IN, as _SS and _SI but storing in place.
enum KLRunOperandKind {
	KL_RUN_KIND_ANY,
	KL_RUN_KIND_SK,
	KL_RUN_KIND_SS,
	KL_RUN_KIND_SI,
	KL_RUN_KIND_SS_IN,
	KL_RUN_KIND_SI_IN,
};

// clang-format off
enum KLRunOpcode {
	KL_RUN_AFTER_END = KLFunction::OPCODE_END, // the first internal opcode follows it
	// KL_RUN_OP_<op>_<kind>:                   OPERATOR op l r d            [d] := [l] op [r], two INTs or two REALs inline
	// KL_RUN_OP_<op>_ASSIGN_<kind>:            OPERATOR op l r t | ASSIGN d t        [d] := [l] op [r]  (one reader)
	// KL_RUN_OP_<cmp>_JUMP_IF_NOT_<kind>:      OPERATOR cmp l r t | JUMP_IF_NOT t x  !([l] cmp [r]): -> x  (one reader)
#define KL_RUN_OP_ENUM(m_op) m_op,
#define KL_RUN_OP_ENUM_ARITH(m_name, m_op) KL_RUN_ARITH_FORMS(KL_RUN_OP_ENUM, m_name)
#define KL_RUN_OP_ENUM_CMP(m_name, m_op) KL_RUN_COMPARE_FORMS(KL_RUN_OP_ENUM, m_name)
	KL_RUN_ARITH_OPS(KL_RUN_OP_ENUM_ARITH)
	KL_RUN_COMPARE_OPS(KL_RUN_OP_ENUM_CMP)
#undef KL_RUN_OP_ENUM_CMP
#undef KL_RUN_OP_ENUM_ARITH
#undef KL_RUN_OP_ENUM
	KL_RUN_RANGE_BEGIN,            // CALL_BUILT_IN range n a [b] t | ASSIGN c t | ITERATE_BEGIN s c x v   INT bounds f, e (range(e) from 0, range(f, e)): [s] := [v] := f, [c] := e, f >= e: -> x  (one reader: t)
	KL_RUN_RANGE_ITERATE,          // ITERATE s c x v                       [c] the INT end: [s] := [v] := [s] + 1, past [c]: -> x
	KL_RUN_RANGE_NEXT,             // JUMP x, x a KL_RUN_RANGE_ITERATE       that step, with no jump first
	KL_RUN_OP_MEMBER_INPLACE,      // OPERATOR op m k t | ASSIGN m t        m a member: .m := .m op [k], one opcode for every operator  (one reader)
	KL_RUN_CALL_SELF,              // CALL n self site a1..an d             self's script function at the site, run in this loop on the caller's self
	KL_RUN_CALL_SELF_RETURN,       // CALL_RETURN n self site a1..an s      [s] := the same
	KL_RUN_CALL_SELF_1,            // CALL 1 self site s d                  KL_RUN_CALL_SELF of one argument
	KL_RUN_CALL_SELF_RETURN_1,     // CALL_RETURN 1 self site s s'          KL_RUN_CALL_SELF_RETURN of one argument
	KL_RUN_RETURN_STACK,           // RETURN s                              return [s]
	KL_RUN_GET_MEMBER,             // GET_NAMED b site d                    [d] := [b].m, m a plain member of a KLInstance, in the slot the site found
	KL_RUN_SET_MEMBER,             // SET_NAMED b site v                    [b].m := [v], the same
	KL_RUN_ASSIGN_MOVE,            // ASSIGN d t                            [d] := [t] moved out, no count taken  (one reader)
	KL_RUN_OP_MEMBER,              // OPERATOR op l r s                     l or r a member, the other a member or k: [s] := [l] op [r]
	KL_RUN_OP_MEMBER_ASSIGN,       // OPERATOR op l r t | ASSIGN s t        [s] := [l] op [r]  (one reader)
	KL_RUN_CALL_OTHER,             // CALL n s site k1..kn d                [s] a counted object whose instance is a KLInstance: its script function run in this loop
	KL_RUN_CALL_OTHER_RETURN,      // CALL_RETURN n s site k1..kn s'        [s'] := the same
	KL_RUN_GET_MEMBER_SS,          // GET_NAMED s site s'                   KL_RUN_GET_MEMBER
	KL_RUN_GET_MEMBER_SS_ASSIGN,   // GET_NAMED s site t | ASSIGN s' t      [s'] := [s].m  (one reader)
	KL_RUN_SET_MEMBER_S,           // SET_NAMED s site k                    KL_RUN_SET_MEMBER
	KL_RUN_OP_SET_MEMBER_S,        // OPERATOR op k k' t | SET_NAMED s site t   numbers: [s].m := [k] op [k']  (one reader)
	KL_RUN_GET_OP_L,               // GET_NAMED s site t | OPERATOR op t k s'          [s'] := [s].m op [k]  (one reader)
	KL_RUN_GET_OP_R,               // GET_NAMED s site t | OPERATOR op k t s'          [s'] := [k] op [s].m  (one reader)
	KL_RUN_GET_OP_L_ASSIGN,        // KL_RUN_GET_OP_L | ASSIGN s'' s', s' a temporary  [s''] := [s].m op [k]  (one reader)
	KL_RUN_GET_OP_R_ASSIGN,        // KL_RUN_GET_OP_R | ASSIGN s'' s', s' a temporary  [s''] := [k] op [s].m  (one reader)
	KL_RUN_GET_SS,                 // GET s k s'                            [s'] := [s][[k]], an array's INT index or a dictionary's present key
	KL_RUN_GET_SS_ASSIGN,          // GET s k t | ASSIGN s' t               [s'] := [s][[k]]  (one reader)
	KL_RUN_MEMBER_UPDATE,          // GET_NAMED o site t1 | OPERATOR op t1 k t2 | SET_NAMED o site' t2   numbers: .m := .m op [k]  (one reader)
	KL_RUN_MEMBER_UPDATE_OP,       // GET_NAMED o site t1 | OPERATOR op2 k k' t2 | OPERATOR op t1 t2 t3 | SET_NAMED o site' t3   .m := .m op ([k] op2 [k'])  (one reader)
	KL_RUN_MEMBER_UPDATE_GET,      // GET_NAMED o site t1 | GET_NAMED o site2 u | OPERATOR op2 k u t2 (or u k) | OPERATOR op t1 t2 t3 | SET_NAMED o site' t3   .m := .m op ([k] op2 .n)  (one reader)
	// KL_RUN_<form>_<op>: the member forms of KL_RUN_MEMBER_OP_FORMS, for the operators of KL_RUN_FLOAT_OPS
#define KL_RUN_OP_ENUM(m_op) m_op,
#define KL_RUN_OP_ENUM_FLOAT(m_form) KL_RUN_FLOAT_FORMS(KL_RUN_OP_ENUM, m_form)
	KL_RUN_MEMBER_OP_FORMS(KL_RUN_OP_ENUM_FLOAT)
#undef KL_RUN_OP_ENUM_FLOAT
#undef KL_RUN_OP_ENUM
	KL_RUN_CALL_OTHER_RETURN_BASE, // CALL_RETURN n t site k1..kn t         KL_RUN_CALL_OTHER_RETURN, the object moved out of t into the frame's own self
	KL_RUN_GET_GET_SS,             // GET s k t | GET t k' s'               [s'] := [s][[k]][[k']], the row read where it lies  (one reader)
	KL_RUN_GET_BY_GET_SS,          // GET s k t | GET s' t s'' [| ASSIGN d s'']   [s''] (or [d]) := [s'][[s][[k]]], the key read where it lies  (one reader)
	KL_RUN_GET_OP_GET_SS,          // GET s k t | OPERATOR op k' k'' u | GET t u s'   [s'] := [s][[k]][[k'] op [k'']]  (one reader: t, u)
	KL_RUN_SET_SET_SS,             // SET t k v | SET s k' t                [t][[k]] := [v]; [s][[k']] := [t], arrays at INT indexes: the store into a row and its write-back
	KL_RUN_GET_CALL_BASE,          // GET s k t, then KL_RUN_CALL_ELEMENT   [s] an array, [k] an INT inside it, the element a counted object: t left as it was, the element the call's base where it lies  (one reader: t)
	KL_RUN_CALL_ELEMENT,           // CALL_RETURN n t site k1..kn t         after KL_RUN_GET_CALL_BASE: KL_RUN_CALL_OTHER_RETURN on the element read where it lies
	KL_RUN_GET_CALL_NAME,          // GET s k t, then KL_RUN_CALL_NAME      KL_RUN_GET_CALL_BASE, the element a String: the call's name where it lies  (one reader: t)
	KL_RUN_CALL_NAME,              // CALL_RETURN n s site t k2..kn d       after KL_RUN_GET_CALL_NAME, a site of "call": KL_RUN_CALL_OTHER_RETURN by the name read where it lies
	KL_RUN_CALL_NEW,               // CALL_RETURN n c site k1..kn s         c a class constant, the site's name "new": [s] := a new instance of c's script, its initializer run in this loop
	KL_RUN_MAX,
	// LINE l | X, X any opcode above: KL_RUN_LINE_THEN + X   line := l, then X's handler (with a debugger: the general OPCODE_LINE)
	KL_RUN_LINE_THEN = KL_RUN_MAX,
	KL_RUN_DISPATCH_MAX = KL_RUN_LINE_THEN + KL_RUN_MAX
};
// clang-format on

// Every opcode below KL_RUN_MAX, in order: M(opcode) for each, through
// M##_ARITH(name, op) and M##_CMP(name, op) for the operator families
// (each of which is KL_RUN_ARITH_FORMS(M, name), KL_RUN_COMPARE_FORMS(M,
// name)) and M##_FLOAT(form) for the member forms' (KL_RUN_FLOAT_FORMS(M,
// form)). The dispatch tables are made from it.
#define KL_RUN_EACH_OPCODE(M)         \
	M(OPCODE_OPERATOR)                \
	M(OPCODE_EXTENDS_TEST)            \
	M(OPCODE_SET)                     \
	M(OPCODE_GET)                     \
	M(OPCODE_SET_NAMED)               \
	M(OPCODE_GET_NAMED)               \
	M(OPCODE_ASSIGN)                  \
	M(OPCODE_ASSIGN_TRUE)             \
	M(OPCODE_ASSIGN_FALSE)            \
	M(OPCODE_CONSTRUCT)               \
	M(OPCODE_CONSTRUCT_ARRAY)         \
	M(OPCODE_CONSTRUCT_DICTIONARY)    \
	M(OPCODE_CALL)                    \
	M(OPCODE_CALL_RETURN)             \
	M(OPCODE_CALL_BUILT_IN)           \
	M(OPCODE_CALL_SELF)               \
	M(OPCODE_CALL_SELF_BASE)          \
	M(OPCODE_YIELD)                   \
	M(OPCODE_YIELD_SIGNAL)            \
	M(OPCODE_YIELD_RESUME)            \
	M(OPCODE_JUMP)                    \
	M(OPCODE_JUMP_IF)                 \
	M(OPCODE_JUMP_IF_NOT)             \
	M(OPCODE_JUMP_TO_DEF_ARGUMENT)    \
	M(OPCODE_RETURN)                  \
	M(OPCODE_ITERATE_BEGIN)           \
	M(OPCODE_ITERATE)                 \
	M(OPCODE_ASSERT)                  \
	M(OPCODE_LINE)                    \
	M(OPCODE_END)                     \
	KL_RUN_ARITH_OPS(M##_ARITH)       \
	KL_RUN_COMPARE_OPS(M##_CMP)       \
	M(KL_RUN_RANGE_BEGIN)             \
	M(KL_RUN_RANGE_ITERATE)           \
	M(KL_RUN_RANGE_NEXT)              \
	M(KL_RUN_OP_MEMBER_INPLACE)       \
	M(KL_RUN_CALL_SELF)               \
	M(KL_RUN_CALL_SELF_RETURN)        \
	M(KL_RUN_CALL_SELF_1)             \
	M(KL_RUN_CALL_SELF_RETURN_1)      \
	M(KL_RUN_RETURN_STACK)            \
	M(KL_RUN_GET_MEMBER)              \
	M(KL_RUN_SET_MEMBER)              \
	M(KL_RUN_ASSIGN_MOVE)             \
	M(KL_RUN_OP_MEMBER)               \
	M(KL_RUN_OP_MEMBER_ASSIGN)        \
	M(KL_RUN_CALL_OTHER)              \
	M(KL_RUN_CALL_OTHER_RETURN)       \
	M(KL_RUN_GET_MEMBER_SS)           \
	M(KL_RUN_GET_MEMBER_SS_ASSIGN)    \
	M(KL_RUN_SET_MEMBER_S)            \
	M(KL_RUN_OP_SET_MEMBER_S)         \
	M(KL_RUN_GET_OP_L)                \
	M(KL_RUN_GET_OP_R)                \
	M(KL_RUN_GET_OP_L_ASSIGN)         \
	M(KL_RUN_GET_OP_R_ASSIGN)         \
	M(KL_RUN_GET_SS)                  \
	M(KL_RUN_GET_SS_ASSIGN)           \
	M(KL_RUN_MEMBER_UPDATE)           \
	M(KL_RUN_MEMBER_UPDATE_OP)        \
	M(KL_RUN_MEMBER_UPDATE_GET)       \
	KL_RUN_MEMBER_OP_FORMS(M##_FLOAT) \
	M(KL_RUN_CALL_OTHER_RETURN_BASE)  \
	M(KL_RUN_GET_GET_SS)              \
	M(KL_RUN_GET_BY_GET_SS)           \
	M(KL_RUN_GET_OP_GET_SS)           \
	M(KL_RUN_SET_SET_SS)              \
	M(KL_RUN_GET_CALL_BASE)           \
	M(KL_RUN_CALL_ELEMENT)            \
	M(KL_RUN_GET_CALL_NAME)           \
	M(KL_RUN_CALL_NAME)               \
	M(KL_RUN_CALL_NEW)

// One script's entry in a call site (a way): the function that a call of
// the site's name on an instance of `script` reaches while the scripts'
// code epoch is `epoch`, and that function's run form when a call may run
// it in its caller's loop on the caller's value of the owner (the form is
// the compiler's, takes the site's argc arguments checked and never stores
// into self: a call on self may run it on the caller's self in place, and
// a call on a stack slot on the slot's value), else null, which sends the
// general instruction to the function for its form. A compiled form's
// tables never change, so the form stays the way's as long as the way
// lives. Calls may run on several threads: a seqlock of the way's own
// (even sequence: stable) keeps a reader from mixing two writers' fields,
// so that a reader holds only the way it found, never the site as well.
struct KLCallSiteWay {
	std::atomic<uint32_t> seq{ 0 };
	std::atomic<uint32_t> epoch{ 0 };
	std::atomic<RIVoduda *> script{ nullptr }; // null: a free way
	std::atomic<KLFunction *> function{ nullptr };
	std::atomic<KLRunCode *> self_run{ nullptr };
};
static_assert(sizeof(KLCallSiteWay) == 32, "two ways to a cache line");

// What one call instruction found last: a way for each of the first
// KL_CALL_SITE_WAYS scripts whose instances it met in the current code
// epoch, taken in order (the first free one, or one of an older epoch), so
// that a method overridden down a chain and called on a mixed array finds
// each script's function inline. A site that meets more keeps its ways and
// asks the thread's method cache for the others.
struct KLCallSite {
	enum { KL_CALL_SITE_WAYS = 3 };
	int name = 0; // the instruction's index into the function's name table
	int argc = 0; // the instruction's argument count
	bool is_free = false; // the name deletes objects: never called directly
	bool is_new = false; // the name makes objects: "new" on a script goes straight to it
	bool is_sort = false; // "sort_custom" of two arguments: an array sorted by a script function runs it here
	bool is_append = false; // "append" or "push_back" of one argument: an array's runs with no look-up
	bool is_call = false; // "call" with a name: Object's call by that name, run here when it reaches a script function
	bool is_call_func = false; // "call_func": a FuncRef's call of its method, run here when that is a script function
	KLCallSiteWay ways[KL_CALL_SITE_WAYS];
	// To 128 bytes in all, so that a call reaches its site by a shift.
	uint8_t _spare[16];
};
static_assert(sizeof(KLCallSite) == 128, "a site is found by a shift");

// A thread's cache of the function a call of a name reaches on an
// instance of a script, as KLInstance::call finds it (the most derived
// script first), for the calls a site's ways do not serve: a site that
// meets instances of more scripts than it has ways (an overridden method
// called on a mixed array of many kinds), and the calls whose name is a value (call() with a name,
// a FuncRef's method). An entry is keyed by the script and the name's
// entry (StringName identity), and holds for one code epoch, in which
// every name it was made for lives on (a name of a function's name
// table, which its script keeps, or a found function's own name): so the
// identity of a name never stands for another. One per thread: entries
// are plain words, read and written with no lock and no sequence.
// Plain words with no initializers: a thread's table is zero-filled static
// storage, reached with no test of a first use.
struct KLMethodEntry {
	RIVoduda *script;
	const void *name; // StringName::data_unique_pointer
	KLFunction *function; // null: no script function of that name
	KLRunCode *run; // the function's form when the compiler made it, else null
	uint32_t epoch;
	uint32_t hash; // the name's hash, which is its text's (String::hash)
};

// A thread's cache of the function a call by a name's text reaches on an
// instance of a script (find_text), in front of the method cache: an entry
// is found in a set chosen by the address of the text, for the copies of
// one String share their text (a name read from an array or a constant
// each call), so that such a call finds its entry with no hash of the
// text. The address only chooses the set: the entry keeps the text of the
// function's name, which the call's text must equal, so that a text made
// again at a freed one's address, or changed in place, misses. It holds
// for one code epoch, as KLMethodEntry. One cache line an entry.
struct KLTextEntry {
	RIVoduda *script;
	KLFunction *function; // never null in a kept entry
	KLRunCode *run; // the function's compiled form
	uint32_t epoch;
	int length; // code points of the name, 1 to KL_TEXT_ENTRY_CHARS
	enum { KL_TEXT_ENTRY_CHARS = 8 };
	CharType text[KL_TEXT_ENTRY_CHARS];
};
static_assert(sizeof(KLTextEntry) == 64, "an entry is one cache line");

struct KLFunction::MethodCache {
	// The entry for p_name on p_script in the current epoch, made when
	// missing. p_lasting: p_name lives until the epoch moves (a name of a
	// function's name table), so that the entry may say that no script
	// function has it; else only a found function is kept.
	static const KLMethodEntry &find(RIVoduda *p_script, const StringName &p_name, bool p_lasting);
	// The entry of the script function p_name names on p_script, found by
	// the text, when that function's form is the compiler's; null for any
	// other (none, "free", a record filled by hand), which the caller
	// leaves to the call by name. Names of more than KL_TEXT_ENTRY_CHARS
	// code points are looked up through the method cache at each call.
	// p_epoch: the code epoch, as the caller read it.
	static const KLTextEntry *find_text(RIVoduda *p_script, const String &p_name, uint32_t p_epoch);
	// find_text's look-up by the text's hash, when the entries of the
	// text's set r_set miss; the found one is kept there.
	static const KLTextEntry *_find_text_fill(KLTextEntry *r_set, RIVoduda *p_script, const String &p_name, uint32_t p_epoch);
	// The script function p_name reaches on p_script, or null.
	static KLFunction *walk(RIVoduda *p_script, const StringName &p_name);
	// The entry p_script and a name of hash p_hash share.
	static KLMethodEntry &slot(const RIVoduda *p_script, uint32_t p_hash);
	// find's look-up when the entry is someone else's or stale.
	static const KLMethodEntry &_fill(KLMethodEntry &r_entry, RIVoduda *p_script, const StringName &p_name, uint32_t p_epoch, bool p_lasting);
};

// What one member instruction (KL_RUN_GET_MEMBER, KL_RUN_SET_MEMBER and
// their forms) found last: the slot its name has in every instance of a
// script whose member layout has the stamp it names (RIVoduda::layout_stamp:
// a compilation gives a script a new one, and reloading a script is
// refused while instances of it live), or -1 when the name is no plain
// member there (none, or one with a getter for a read, a setter for a
// write), which the general instruction then handles. Both in one word, the
// stamp above the slot, so that a reader on any thread reads the pair
// whole with one load and a writer replaces it with one store; 0 (no
// layout has stamp 0) is no entry.
struct KLMemberSite {
	int name = 0; // the instruction's index into the function's name table
	std::atomic<uint64_t> entry{ 0 };
};

// What one class constant operand (by its index into the function's name
// table) reached last: the value the name has for a call whose class is
// `cls` while the code epoch is `epoch`. The value lives in a constants
// table of a script of the class's chain or enclosing classes, which only
// a compilation changes, and every compilation moves the epoch on. The
// same seqlock as a call site's.
struct KLConstantSite {
	std::atomic<uint32_t> seq{ 0 };
	std::atomic<uint32_t> epoch{ 0 };
	std::atomic<RIVoduda *> cls{ nullptr };
	std::atomic<Variant *> value{ nullptr };

	// The value remembered for p_class in p_epoch, read whole; null when
	// the site holds none (r_seq: the count read first, for a filling).
	Variant *value_for(const RIVoduda *p_class, uint32_t p_epoch, uint32_t &r_seq) const {
		r_seq = seq.load(std::memory_order_acquire);
		const RIVoduda *const c = cls.load(std::memory_order_acquire);
		Variant *const v = value.load(std::memory_order_acquire);
		const uint32_t e = epoch.load(std::memory_order_acquire);
		return !(r_seq & 1) && seq.load(std::memory_order_relaxed) == r_seq && c == p_class && e == p_epoch ? v : nullptr;
	}
};

// A function's run form, shared by the copies of its record.
struct KLRunCode {
	SafeRefCount refs;
	// What it was made from: a record whose tables change (only hand-made
	// ones do) gets a new run form.
	const int *code_ptr = nullptr;
	int code_size = 0;
	int stack_size = 0;
	int call_size = 0;
	int constant_count = 0;
	int global_names_count = 0;
	int default_arg_count = 0;

	bool checked = false; // runs without per-operand checks
	bool compiled = false; // made by the compiler: the record's tables are final
	// The stack slots a call run in its caller's loop makes: the parameters
	// and every slot an instruction names (the compiler's count may hold
	// more); all of them when the code can yield, which saves the whole frame.
	int inline_slots = 0;
	// The bytes such a call takes after its frame record: those slots, then
	// the argument pointers, rounded to 16; and the slots' own.
	uint32_t inline_slots_bytes = 0;
	uint32_t inline_values_bytes = 0;
	// The argument counts a call may hand a checked form (the parameters
	// less the defaults, up to all of them); none (min above max) when not
	// checked.
	int args_min = 1;
	int args_max = 0;
	// Where a call starts: past a line marker at the very start (2, with
	// that marker's line), else at 0 with the record's initial line (as it
	// was when the form was made: part of what the form was made from).
	int entry_ip = 0;
	int entry_line = 0;
	int initial_line = 0;
	const int *entry_pc = nullptr; // words_ptr + entry_ip
	// The loop's handler of the instruction at entry_ip, kept by the first
	// call that reaches it (builds with threaded dispatch only): a call
	// jumps to it without reading the code first.
	std::atomic<const void *> entry_handler{ nullptr };
	// Some instruction stores into self's address: a call may then not
	// run on its caller's value of the owner in place.
	bool writes_self = false;
	// Some instruction names self (an operand, a call's base), makes a
	// call of any kind, converts a value to a type, iterates or yields.
	// Without one, a call may give the function a self that counts no
	// reference of a Reference (no locked step in and out): the call it
	// counts keeps the object whole until the frame goes, a last release
	// meanwhile waiting for it (the deletion rule, core/object.h), and no
	// instruction of the function can copy that self. Once its last count
	// has gone the object is found dying, never freed, by what may still
	// look for it meanwhile (a property hook of another object, a
	// destructor's script), where a counted self kept it alive to the
	// call's end. Such a self is
	// given by a call on an array's element (KL_RUN_CALL_ELEMENT), a
	// FuncRef's call (_enter_func_ref) and an engine's call with no
	// debugger (_call's lean way: a signal's delivery, a callback); every
	// other call counts it.
	bool needs_counted_self = false;
	// The text of the function's name, for KLFunction::MethodCache::find_text.
	String name_text;
	Vector<int> words; // code_size + 1 words (see above); the stored code when not checked
	const int *words_ptr = nullptr; // words' own, read at every switch of function
	Vector<uint8_t> starts; // one per word: an instruction starts there
	KLCallSite *sites = nullptr;
	int site_count = 0;
	KLMemberSite *member_sites = nullptr;
	int member_site_count = 0;
	// One per entry of the name table when some operand is a class
	// constant, else null.
	KLConstantSite *constant_sites = nullptr;
	KLRunCode *replaced = nullptr; // an older form, kept for calls still running it

	// The site of the class constant at p_index of the name table; null
	// when the form keeps none.
	KLConstantSite *constant_site(int p_index) const {
		return constant_sites && unsigned(p_index) < unsigned(global_names_count) ? &constant_sites[p_index] : nullptr;
	}
	~KLRunCode();
};

// The run form's address words for stack slots and local constants: the
// slot's byte offset in its table plus a bias, 0 for a stack slot (an even
// word), 1 for a constant (an odd one), less 2^31, so that the word is
// negative (every stored address word is not) and the interpreter reaches
// the value with one addition to its table's base (kl_run_base), which an
// address takes in itself. Other addresses keep their stored word.
enum {
	KL_RUN_STACK_BIAS = 0,
	KL_RUN_CONSTANT_BIAS = 1,
};
inline int kl_run_address(int p_stored) {
	const int type = p_stored >> KLFunction::ADDR_BITS;
	const int offset = (p_stored & KLFunction::ADDR_MASK) * int(sizeof(Variant));
	static_assert(sizeof(Variant) % 2 == 0, "the bias keeps the kind in the low bit");
	static_assert(int64_t(KLFunction::ADDR_MASK) * sizeof(Variant) + KL_RUN_CONSTANT_BIAS < (int64_t(1) << 31), "every offset has a word");
	if (type == KLFunction::ADDR_TYPE_STACK || type == KLFunction::ADDR_TYPE_STACK_VARIABLE)
		return int(int64_t(offset + KL_RUN_STACK_BIAS) - (int64_t(1) << 31));
	if (type == KLFunction::ADDR_TYPE_LOCAL_CONSTANT)
		return int(int64_t(offset + KL_RUN_CONSTANT_BIAS) - (int64_t(1) << 31));
	return p_stored;
}
// The base that a table's run-form words (p_bias: KL_RUN_STACK_BIAS or
// KL_RUN_CONSTANT_BIAS) are added to.
inline uintptr_t kl_run_base(const void *p_table, int p_bias) {
	return reinterpret_cast<uintptr_t>(p_table) + (uintptr_t(1) << 31) - uintptr_t(p_bias);
}
// The value a run-form word of a stack slot or a local constant names, on
// the two tables' bases (kl_run_base); kl_run_stack_at for a word that is
// known to name a stack slot.
inline Variant *kl_run_slot_at(int p_word, uintptr_t p_stack_bytes, uintptr_t p_constant_bytes) {
	return reinterpret_cast<Variant *>(((p_word & 1) ? p_constant_bytes : p_stack_bytes) + uintptr_t(intptr_t(p_word)));
}
inline Variant *kl_run_stack_at(int p_word, uintptr_t p_stack_bytes) {
	return reinterpret_cast<Variant *>(p_stack_bytes + uintptr_t(intptr_t(p_word)));
}
// A run-form word that addresses a stack slot.
inline bool kl_run_is_stack(int p_word) {
	return p_word < 0 && !(p_word & 1);
}

// Whether p_value is a T itself, no class derived from it. A class with a
// key function has one type information object in the program, whose
// address answers with one comparison and no comparison of names; a copy
// elsewhere could only make the answer false, which sends the caller the
// general way.
template <class T, class U>
inline bool kl_is_exactly(const U &p_value) {
	return &typeid(p_value) == &typeid(T);
}

// The object a value names, whole for a use that reads it, and the object
// whose call the use counted (held, null for none), which the user ends
// with Object::_unlock_call once done. A counted value keeps its object
// itself; any other may see its object deleted on another thread at any
// time, so it is found with a call of it counted in the same step. A null
// object: none, a deleted one, or one being deleted on another thread.
struct KLObjectUse {
	Object *object;
	Object *held;
};
inline KLObjectUse kl_use_object(const Variant *p_value) {
	if (likely(p_value->is_ref()))
		return { p_value->get_object(), nullptr };
	Object *const held = p_value->lock_uncounted_object();
	return { held, held };
}

// The one-reader rule (THE ONE READER, above) over a checked run form
// p_words of the stored code p_code (p_code_size words each, before the
// line markers take their fused opcodes): the address of the first fused
// form that leaves a temporary as it was while an instruction the code can
// reach after the form reads that temporary before writing it, or -1 when
// the rule holds. The preparation asks it of every compiled function in
// the test builds (kl_function_prepare.cpp).
int kl_run_stale_reader(const int *p_code, const int *p_words, int p_code_size);

// The code epoch: raised whenever a script's function table is rebuilt or
// a script goes, so that every call-site cache entry made before is stale.
extern std::atomic<uint32_t> kl_code_epoch;
void kl_code_epoch_advance();

// Kept out of the loop's frame: the loop's frame is paid for at every level
// of script recursion.
#define KL_COLD __attribute__((noinline, cold))

// The texts of failed instructions (kl_function_cold.cpp).
// How the texts name a value's kind.
String kl_call_var_type(const Variant *p_value);
// p_reason: the String the failed evaluation wrote, or null.
KL_COLD String kl_err_operator(int p_op, const Variant *p_a, const Variant *p_b, const Variant *p_reason);
// p_what: "set" or "get".
KL_COLD String kl_err_index(const char *p_what, const Variant *p_key, const Variant *p_base);
KL_COLD String kl_err_named(const char *p_what, const StringName &p_name, const Variant *p_base);
// p_what: "iterate on" or "obtain iterator"; p_tail follows the type name.
KL_COLD String kl_err_iterate(const char *p_what, const Variant *p_container, const char *p_tail);
KL_COLD String kl_err_illegal(int p_opcode, int p_ip);
KL_COLD String kl_err_extends(Object *p_class_obj, const Variant *p_class);

inline bool KLFunction::_is_run_code_current(const KLRunCode *p_run) const {
	return p_run && p_run->code_ptr == _code_ptr && p_run->code_size == _code_size && p_run->stack_size == _stack_size && p_run->call_size == _call_size && p_run->constant_count == _constant_count && p_run->global_names_count == _global_names_count && p_run->default_arg_count == _default_arg_count && p_run->initial_line == _initial_line;
}

inline KLRunCode *KLFunction::_get_run_code() const {
	KLRunCode *run = _run_code.get();
	if (__builtin_expect(_is_run_code_current(run), 1))
		return run;
	return _prepare_run_code();
}

#endif // VARLO_MODULES_RIVODUDA_KL_FUNCTION_RUN_H
