/*************************************************************************/
/*  test_kl_vm.cpp                                                       */
/*************************************************************************/
// Tests for the compiled function record and the byte-code interpreter,
// on hand-assembled byte-code: argument checks and default entries, every
// opcode's main path, operand kinds, and the run-time error texts with the
// script, function and line they name.

#include "tests/modules/rivoduda/kl_vm_fixture.h"

#include "modules/rivoduda/kl_functions.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kl_vm_test;
using varlo_test::OutputCapture;
typedef KLFunction KF;

namespace {

// Different values can share a text: nil and an empty string both give "". Tests where that
// matters compare the type as well.
std::string kl_vm_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// One small program: build assembles it, and the loop in MainPaths compares the type and text of
// what it returns with expected.
struct KLVmProgramRow {
	const char *name;
	std::function<void(Fn &)> build;
	Variant expected;
};

} // namespace

// ---- the record -------------------------------------------------------------

TEST(KLVmRecord, NewRecordIsEmpty) {
	// A bare record is a valid object to ask about and to run: the pointers are null, the counts
	// 0, and the name a marker instead of an empty string.
	KLFunction f;
	EXPECT_EQ(String(f.get_name()), "<anonymous>");
	EXPECT_EQ(f.get_code(), nullptr);
	EXPECT_EQ(f.get_code_size(), 0);
	EXPECT_EQ(f.get_default_argument_count(), 0);
	EXPECT_EQ(f.get_max_stack_size(), 0);
	EXPECT_EQ(f.get_argument_count(), 0);
	EXPECT_EQ(f.get_script(), nullptr);
}

TEST(KLVmRecord, TableAccessOutsideReportsAndAnswersTheMarker) {
	Fn f;
	f.k(10);
	f.gname("a");
	f.defaults({ 4, 2 }).code({ KF::OPCODE_END });

	EXPECT_EQ(kl_vm_str(f.get_constant(0)), "10");
	EXPECT_EQ(String(f.get_global_name(0)), "a");
	EXPECT_EQ(f.get_default_argument_addr(1), 2);

	// For each table the index just below and the index just past the end are tried. That is 1 for
	// the tables with a single entry and 2 for the default entries, which hold two.
	struct Row {
		std::function<std::string()> access;
		std::string value;
		std::string report;
	} rows[] = {
		{ [&] { return kl_vm_str(f.get_constant(-1)); }, "<errconst>", "Index p_idx out of size (constants.size())." },
		{ [&] { return kl_vm_str(f.get_constant(1)); }, "<errconst>", "Index p_idx out of size (constants.size())." },
		{ [&] { return std::string(String(f.get_global_name(-1)).utf8().get_data()); }, "<errgname>", "Index p_idx out of size (global_names.size())." },
		{ [&] { return std::string(String(f.get_global_name(1)).utf8().get_data()); }, "<errgname>", "Index p_idx out of size (global_names.size())." },
		{ [&] { return std::to_string(f.get_default_argument_addr(-1)); }, "-1", "Index p_arg out of size (default_arguments.size())." },
		{ [&] { return std::to_string(f.get_default_argument_addr(2)); }, "-1", "Index p_arg out of size (default_arguments.size())." },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		OutputCapture capture;
		EXPECT_EQ(rows[i].access(), rows[i].value);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ rows[i].report });
	}
}

// ---- entering a call --------------------------------------------------------

TEST(KLVmCall, NoCodeAnswersNilAndLeavesTheCallError) {
	KLFunction f;
	Variant::CallError err;
	// Set to a code that the call does not produce here. With the field left at CALL_OK, a call
	// that wrote CALL_OK could not be told from one that left it alone.
	err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	Variant ret = f.call(nullptr, nullptr, 0, err);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

// f(a, b = 10): return a + b
TEST(KLVmCall, ArgumentCountsAndOneDefault) {
	Fn f;
	const int ten = f.k(10);
	// The default table is indexed by how many arguments are missing, so it has one entry more
	// than there are defaults. With both given, entry 0 starts at word 4; with b missing, entry 1
	// starts at word 1, which assigns 10 first. Slots 0 and 1 are the parameters and slot 2 holds
	// the sum.
	f.frame(2, 3).defaults({ 4, 1 });
	f.code({
			KF::OPCODE_JUMP_TO_DEF_ARGUMENT, // 0
			KF::OPCODE_ASSIGN, var(1), ten, // 1: b = 10
			KF::OPCODE_OPERATOR, Variant::OP_ADD, var(0), var(1), stk(2), // 4
			KF::OPCODE_RETURN, stk(2), // 9
	});

	// f(5) enters at word 1 and gives 5 + 10 = 15. On failure the argument field holds the limit
	// that was broken: at least 1 needed, at most 2 taken.
	struct Row {
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		std::string result;
	} rows[] = {
		{ { 1, 2 }, Variant::CallError::CALL_OK, 0, "3" },
		{ { 5 }, Variant::CallError::CALL_OK, 0, "15" },
		{ {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, "" },
		{ { 1, 2, 3 }, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 2, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.args.size());
		OutputCapture capture;
		Variant::CallError err;
		Variant ret = f.run(r.args, &err);
		EXPECT_EQ(err.error, r.error);
		if (r.error != Variant::CallError::CALL_OK) {
			EXPECT_EQ(err.argument, r.argument);
			EXPECT_EQ(ret.get_type(), Variant::NIL);
		}
		EXPECT_EQ(kl_vm_str(ret), r.result);
		// A wrong argument count is told through the call error alone. Nothing is printed, so
		// reporting it is left to the caller.
		EXPECT_EQ(capture.text(), "");
	}
}

// f(a, b = 20, c = 300): return a + b + c; each default computes exactly
// the missing ones.
TEST(KLVmCall, TwoDefaultsStartAtTheirEntries) {
	Fn f;
	const int b_def = f.k(20);
	const int c_def = f.k(300);
	// Three given start at word 7, two at word 4, one at word 1. The entries run on into each
	// other, so the one for b must come before the one for c: starting at 1 fills in both.
	f.frame(3, 4).defaults({ 7, 4, 1 });
	f.code({
			KF::OPCODE_JUMP_TO_DEF_ARGUMENT, // 0
			KF::OPCODE_ASSIGN, var(1), b_def, // 1
			KF::OPCODE_ASSIGN, var(2), c_def, // 4
			KF::OPCODE_OPERATOR, Variant::OP_ADD, var(0), var(1), stk(3), // 7
			KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(3), var(2), stk(3), // 12
			KF::OPCODE_RETURN, stk(3), // 17
	});
	// Values of different sizes show which defaults were used: f(1, 2) is 1 + 2 + 300 = 303, and
	// f(1) is 1 + 20 + 300 = 321.
	EXPECT_EQ(kl_vm_str(f.run({ 1, 2, 3 })), "6");
	EXPECT_EQ(kl_vm_str(f.run({ 1, 2 })), "303");
	EXPECT_EQ(kl_vm_str(f.run({ 1 })), "321");
}

// ---- opcodes ----------------------------------------------------------------

TEST(KLVmOpcodes, MainPaths) {
	// Jump targets are word positions counted from the start of the program, so adding or removing
	// a word in a row means recounting its targets.
	const KLVmProgramRow rows[] = {
		{ "operator", [](Fn &f) {
			 int a = f.k(2), b = f.k(3);
			 f.frame(0, 1).code({ KF::OPCODE_OPERATOR, Variant::OP_MULTIPLY, a, b, stk(0), KF::OPCODE_RETURN, stk(0) });
		 },
				6 },
		{ "operator into its own operand", [](Fn &f) {
			 int one = f.k(1);
			 // The destination is also the left operand, so the sum has to be complete before the
			 // slot is overwritten. With 41 passed in, 42 comes back.
			 f.frame(1, 1).code({ KF::OPCODE_OPERATOR, Variant::OP_ADD, var(0), one, var(0), KF::OPCODE_RETURN, var(0) });
		 },
				Variant() }, // run with no argument below: replaced by the argument row
		{ "operator and the assign of its result, read again", [](Fn &f) {
			 int two = f.k(2), three = f.k(3);
			 // 2 + 3 goes to slot 1 and is copied to slot 0, then both are multiplied: 5 * 5 = 25.
			 // An interpreter that folded the operator and the assign into one step and skipped
			 // slot 1 would fail here.
			 f.frame(0, 2).code({ KF::OPCODE_OPERATOR, Variant::OP_ADD, two, three, stk(1), KF::OPCODE_ASSIGN, stk(0), stk(1),
					 KF::OPCODE_OPERATOR, Variant::OP_MULTIPLY, stk(0), stk(1), stk(0), KF::OPCODE_RETURN, stk(0) });
		 },
				25 },
		{ "comparison tested, then read again", [](Fn &f) {
			 int one = f.k(1), two = f.k(2);
			 // 1 < 2 holds, so the jump to word 10 is not taken and word 8 returns slot 0. The
			 // comparison must have stored true in the slot as well as deciding the jump.
			 f.frame(0, 1).code({ KF::OPCODE_OPERATOR, Variant::OP_LESS, one, two, stk(0), KF::OPCODE_JUMP_IF_NOT, stk(0), 10,
					 KF::OPCODE_RETURN, stk(0), KF::OPCODE_RETURN, two });
		 },
				true },
		{ "assign true", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN_TRUE, stk(0), KF::OPCODE_RETURN, stk(0) });
		 },
				true },
		{ "assign false", [](Fn &f) {
			 int one = f.k(1);
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), one, KF::OPCODE_ASSIGN_FALSE, stk(0), KF::OPCODE_RETURN, stk(0) });
		 },
				false },
		{ "construct", [](Fn &f) {
			 int x = f.k(1.5), y = f.k(2);
			 // The words are the type, the argument count, the arguments and the destination. The
			 // third frame number has to cover the argument count, here 2; a smaller one is
			 // refused.
			 f.frame(0, 1, 2).code({ KF::OPCODE_CONSTRUCT, Variant::VECTOR2, 2, x, y, stk(0), KF::OPCODE_RETURN, stk(0) });
		 },
				Vector2(1.5, 2) },
		{ "set and get by key", [](Fn &f) {
			 int one = f.k(1), two = f.k(2), seven = f.k(7);
			 // Builds [1, 2], replaces element 1 with 7 and reads it back. The key is the constant
			 // 1, also used as the first element.
			 f.frame(0, 2).code({ KF::OPCODE_CONSTRUCT_ARRAY, 2, one, two, stk(0),
					 KF::OPCODE_SET, stk(0), one, seven,
					 KF::OPCODE_GET, stk(0), one, stk(1),
					 KF::OPCODE_RETURN, stk(1) });
		 },
				7 },
		{ "set and get by name", [](Fn &f) {
			 int zero = f.k(0), five = f.k(5.0);
			 int x = f.gname("x");
			 f.frame(0, 2, 2).code({ KF::OPCODE_CONSTRUCT, Variant::VECTOR2, 2, zero, zero, stk(0),
					 KF::OPCODE_SET_NAMED, stk(0), x, five,
					 KF::OPCODE_GET_NAMED, stk(0), x, stk(1),
					 KF::OPCODE_RETURN, stk(1) });
		 },
				5.0 },
		{ "call drops, call_return stores", [](Fn &f) {
			 int nine = f.k(9);
			 int push = f.gname("push_back"), size = f.gname("size");
			 // Both call forms take the same words, including a destination that CALL has no use
			 // for. Two pushes of 9 make the size 2, so the calls changed the array in slot 0
			 // itself and not a copy.
			 f.frame(0, 2, 1).code({ KF::OPCODE_CONSTRUCT_ARRAY, 0, stk(0),
					 KF::OPCODE_CALL, 1, stk(0), push, nine, stk(1),
					 KF::OPCODE_CALL, 1, stk(0), push, nine, stk(1),
					 KF::OPCODE_CALL_RETURN, 0, stk(0), size, stk(1),
					 KF::OPCODE_RETURN, stk(1) });
		 },
				2 },
		{ "jump over", [](Fn &f) {
			 int one = f.k(1), two = f.k(2);
			 // The jump goes from word 3 to word 8 and skips words 5 to 7, which would have
			 // replaced the 1 by 2.
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), one, KF::OPCODE_JUMP, 8, KF::OPCODE_ASSIGN, stk(0), two, KF::OPCODE_RETURN, stk(0) });
		 },
				1 },
		{ "jump_if taken", [](Fn &f) {
			 int t = f.k(true), one = f.k(1), two = f.k(2);
			 // The two returns sit at words 3 and 5, so the result tells which way the jump went.
			 // The same layout serves the next two rows.
			 f.frame(0, 0).code({ KF::OPCODE_JUMP_IF, t, 5, KF::OPCODE_RETURN, one, KF::OPCODE_RETURN, two });
		 },
				2 },
		{ "jump_if not taken", [](Fn &f) {
			 int z = f.k(0), one = f.k(1), two = f.k(2);
			 // The condition is tested for truth and need not be a bool: the int 0 counts as false
			 // here, as the empty string does in the next row.
			 f.frame(0, 0).code({ KF::OPCODE_JUMP_IF, z, 5, KF::OPCODE_RETURN, one, KF::OPCODE_RETURN, two });
		 },
				1 },
		{ "jump_if_not taken", [](Fn &f) {
			 int z = f.k(""), one = f.k(1), two = f.k(2);
			 f.frame(0, 0).code({ KF::OPCODE_JUMP_IF_NOT, z, 5, KF::OPCODE_RETURN, one, KF::OPCODE_RETURN, two });
		 },
				2 },
		{ "sum over an array", [](Fn &f) {
			 int a = f.k(1), b = f.k(2), c = f.k(3), zero = f.k(0);
			 // Slot 2 keeps the loop's position, slot 3 the current element, slot 1 the sum.
			 // ITERATE_BEGIN fetches the first element and falls into the body at 14. ITERATE
			 // fetches the next one, or leaves for 26 when there is none, and the jump at 24 goes
			 // back to the body. The sum runs 0, 1, 3, 6.
			 f.frame(0, 4).code({ KF::OPCODE_CONSTRUCT_ARRAY, 3, a, b, c, stk(0), // 0
					 KF::OPCODE_ASSIGN, stk(1), zero, // 6
					 KF::OPCODE_ITERATE_BEGIN, stk(2), stk(0), 26, stk(3), // 9
					 KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(1), stk(3), stk(1), // 14
					 KF::OPCODE_ITERATE, stk(2), stk(0), 26, stk(3), // 19
					 KF::OPCODE_JUMP, 14, // 24
					 KF::OPCODE_RETURN, stk(1) }); // 26
		 },
				6 },
		{ "nothing to iterate", [](Fn &f) {
			 int zero = f.k(0);
			 // An empty array sends ITERATE_BEGIN straight to word 13, which returns the 0 in slot
			 // 1. Had the body been entered, the END at word 11 would have given nil. The 0 after
			 // it fills word 12.
			 f.frame(0, 4).code({ KF::OPCODE_CONSTRUCT_ARRAY, 0, stk(0), // 0
					 KF::OPCODE_ASSIGN, stk(1), zero, // 3
					 KF::OPCODE_ITERATE_BEGIN, stk(2), stk(0), 13, stk(3), // 6
					 KF::OPCODE_END, 0, // 11
					 KF::OPCODE_RETURN, stk(1) }); // 13
		 },
				0 },
		{ "assert never fails", [](Fn &f) {
			 int no = f.k(false), one = f.k(1);
			 // The condition is false, and yet nothing is reported and the next instruction runs.
			 f.frame(0, 0).code({ KF::OPCODE_ASSERT, no, KF::OPCODE_RETURN, one });
		 },
				1 },
		{ "line and end", [](Fn &f) {
			 // END stops the function at once with nil, so the return after it is not reached.
			 // LINE only records the line for later reports.
			 f.frame(0, 0).code({ KF::OPCODE_LINE, 4, KF::OPCODE_END, KF::OPCODE_RETURN, NIL });
		 },
				Variant() },
		{ "jump to the end", [](Fn &f) {
			 int one = f.k(1);
			 // The target 4 is the number of words in the program, one past the last. That is
			 // still a legal target and ends the function with nil.
			 f.frame(0, 0).code({ KF::OPCODE_JUMP, 4, KF::OPCODE_RETURN, one });
		 },
				Variant() },
		{ "nil operand", [](Fn &f) {
			 int one = f.k(1);
			 // The slot holds 1 first, so the nil that comes back must have been written by the
			 // second assign.
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), one, KF::OPCODE_ASSIGN, stk(0), NIL, KF::OPCODE_RETURN, stk(0) });
		 },
				Variant() },
	};
	for (const KLVmProgramRow &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture capture;
		Fn f;
		r.build(f);
		// Only the row that adds into its own operand takes an argument. It runs with 41 and is
		// compared with 42, whatever its expected field says, so a new row with one parameter
		// would also be measured against 42.
		const bool takes_arg = f.get_argument_count() == 1;
		Variant ret = takes_arg ? f.run({ 41 }) : f.run();
		const Variant expected = takes_arg ? Variant(42) : r.expected;
		EXPECT_EQ(ret.get_type(), expected.get_type());
		EXPECT_EQ(kl_vm_str(ret), kl_vm_str(expected));
		EXPECT_EQ(capture.text(), "");
	}
}

TEST(KLVmOpcodes, LiteralsAreSharedAndLaterKeysWin) {
	Fn f;
	const int a = f.k("a"), one = f.k(1), two = f.k(2), zero = f.k(0), five = f.k(5);
	// Slot 0 becomes a dictionary, slot 1 the array [dictionary, 1], and slot 2 is assigned from
	// slot 1. Writing 5 to element 0 through slot 2 must show when slot 1 is returned, giving [5,
	// 1]: the assign shares the array instead of copying it.
	f.frame(0, 3).code({
			KF::OPCODE_CONSTRUCT_DICTIONARY,
			2,
			a,
			one,
			a,
			two,
			stk(0),
			KF::OPCODE_CONSTRUCT_ARRAY,
			2,
			stk(0),
			one,
			stk(1),
			KF::OPCODE_ASSIGN,
			stk(2),
			stk(1),
			KF::OPCODE_SET,
			stk(2),
			zero,
			five, // through the second variable
			KF::OPCODE_RETURN,
			stk(1),
	});
	Variant ret = f.run();
	ASSERT_EQ(ret.get_type(), Variant::ARRAY);
	Array arr = ret;
	ASSERT_EQ(arr.size(), 2);
	EXPECT_EQ(kl_vm_str(arr[0]), "5");
	EXPECT_EQ(kl_vm_str(arr[1]), "1");
	EXPECT_TRUE(arr.is_shared());
}

TEST(KLVmOpcodes, DictionaryLiteralKeepsTheLastValueOfAKey) {
	Fn f;
	const int a = f.k("a"), one = f.k(1), two = f.k(2);
	// The pairs are stored in the order written, so "a" first gets 1 and then 2, and a single
	// entry remains.
	f.frame(0, 1).code({ KF::OPCODE_CONSTRUCT_DICTIONARY, 2, a, one, a, two, stk(0), KF::OPCODE_RETURN, stk(0) });
	Dictionary d = f.run();
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(kl_vm_str(d["a"]), "2");
	EXPECT_TRUE(d.is_shared());
}

// ---- run-time errors --------------------------------------------------------

namespace {

// One faulty program and the messages it must print. The list is compared as a whole, so an extra
// report fails a row just as a missing one does.
struct KLVmErrorRow {
	const char *name;
	std::function<void(Fn &)> build;
	std::vector<std::string> reports; // every report's message, in order
};

// Every program starts with a line marker for line 7.
const int KL_VM_LINE = 7;

} // namespace

TEST(KLVmErrors, ReportNamesScriptFunctionAndLine) {
	Ref<VmScript> script = memnew(VmScript);
	script->set_file("res://vm.kl");
	Fn f;
	const int a = f.k(1), b = f.k(0);
	// LINE sets the 12 named in the report, and the function name and file come from the record
	// and its script. The final return would give 1, so the nil checked below shows that the error
	// ended the call before it.
	f.named("divide").in(script.ptr()).frame(0, 1).code({ KF::OPCODE_LINE, 12, KF::OPCODE_OPERATOR, Variant::OP_DIVIDE, a, b, stk(0), KF::OPCODE_RETURN, a });
	OutputCapture capture;
	Variant::CallError err;
	Variant ret = f.run({}, &err);
	EXPECT_EQ(capture.text(), varlo_test::error_report("divide", "res://vm.kl", 12, "Division By Zero in operator '/'."));
	// The call error stays CALL_OK because it speaks only of how the function was called. A caller
	// cannot learn from it that the body failed.
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
}

TEST(KLVmErrors, BuiltInFileWhenTheScriptHasNoPath) {
	Ref<VmScript> script = memnew(VmScript);
	Fn f;
	// With no LINE instruction the report falls back on the function's first line, 3. CALL_SELF is
	// an opcode that fails with a report, so one word is program enough.
	f.named("f").first_line(3).in(script.ptr()).frame(0, 0).code({ KF::OPCODE_CALL_SELF });
	OutputCapture capture;
	f.run();
	EXPECT_EQ(capture.text(), varlo_test::error_report("f", "<built-in>", 3, "Internal Script Error! - opcode #15 (report please)."));
}

TEST(KLVmErrors, Texts) {
	// Two patterns recur. A mistake a script can make gives one message in the script's terms.
	// Byte-code that breaks a rule usually gives two: the check that refused it, then a general
	// line with the number of the opcode.
	const KLVmErrorRow rows[] = {
		{ "invalid operands", [](Fn &f) {
			 int one = f.k(1);
			 f.frame(0, 2).code({ KF::OPCODE_CONSTRUCT_ARRAY, 1, one, stk(0), KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(0), one, stk(1) });
		 },
				{ "Invalid operands 'Array' and 'int' in operator '+'." } },
		{ "a reason written into a String slot", [](Fn &f) {
			 int abc = f.k("abc"), one = f.k(1), zero = f.k(0);
			 // The operator writes its reason into the destination slot, which already held a
			 // String. The new text has to be recognised as the reason although the slot's type
			 // did not change.
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), abc, KF::OPCODE_OPERATOR, Variant::OP_MODULE, one, zero, stk(0) });
		 },
				{ "Division By Zero in operator '%'." } },
		{ "operator out of range", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_OPERATOR, Variant::OP_MAX, NIL, NIL, stk(0) });
		 },
				{ "Condition ' op>=Variant::OP_MAX ' is true. Breaking..:", "Internal Script Error! - opcode #0 (report please)." } },
		{ "get of a missing key", [](Fn &f) {
			 int k = f.k("k");
			 // The message quotes the key's text. The next row uses an empty key, which has no
			 // text worth quoting, and the message names the key's type instead.
			 f.frame(0, 2).code({ KF::OPCODE_CONSTRUCT_DICTIONARY, 0, stk(0), KF::OPCODE_GET, stk(0), k, stk(1) });
		 },
				{ "Invalid get index 'k' (on base: 'Dictionary')." } },
		{ "get with an empty key", [](Fn &f) {
			 int k = f.k("");
			 f.frame(0, 2).code({ KF::OPCODE_CONSTRUCT_DICTIONARY, 0, stk(0), KF::OPCODE_GET, stk(0), k, stk(1) });
		 },
				{ "Invalid get index of type 'String' (on base: 'Dictionary')." } },
		{ "set on an int", [](Fn &f) {
			 int three = f.k(3), zero = f.k(0);
			 f.frame(0, 0).code({ KF::OPCODE_SET, three, zero, zero });
		 },
				{ "Invalid set index '0' (on base: 'int')." } },
		{ "named get on a null object", [](Fn &f) {
			 int null_obj = f.k(Variant((Object *)nullptr)), foo = f.gname("foo");
			 // An Object value that points to nothing differs from nil: the operand is accepted,
			 // and the message calls the base a null instance.
			 f.frame(0, 1).code({ KF::OPCODE_GET_NAMED, null_obj, foo, stk(0) });
		 },
				{ "Invalid get index 'foo' (on base: 'null instance')." } },
		{ "named get of a method", [](Fn &f) {
			 int size = f.gname("size");
			 // Array has no property called size but does have a method of that name, which is
			 // what brings the hint into the message.
			 f.frame(0, 2).code({ KF::OPCODE_CONSTRUCT_ARRAY, 0, stk(0), KF::OPCODE_GET_NAMED, stk(0), size, stk(1) });
		 },
				{ "Invalid get index 'size' (on base: 'Array'). Did you mean '.size()' ?" } },
		{ "named set of a missing name", [](Fn &f) {
			 int one = f.k(1), w = f.gname("w");
			 f.frame(0, 1, 2).code({ KF::OPCODE_CONSTRUCT, Variant::VECTOR2, 0, stk(0), KF::OPCODE_SET_NAMED, stk(0), w, one });
		 },
				{ "Invalid set index 'w' (on base: 'Vector2')." } },
		{ "name index out of range", [](Fn &f) {
			 // The program has no names at all, so index 3 is refused before the base is looked
			 // at.
			 f.frame(0, 1).code({ KF::OPCODE_GET_NAMED, NIL, 3, stk(0) });
		 },
				{ "Condition ' indexname<0 || indexname>=_global_names_count ' is true. Breaking..:", "Internal Script Error! - opcode #5 (report please)." } },
		{ "missing method", [](Fn &f) {
			 int nope = f.gname("nope");
			 f.frame(0, 1).code({ KF::OPCODE_CONSTRUCT_ARRAY, 0, stk(0), KF::OPCODE_CALL, 0, stk(0), nope, NIL });
		 },
				{ "Invalid call. Unexisting function 'nope' in base 'Array'." } },
		{ "wrong argument count", [](Fn &f) {
			 int resize = f.gname("resize");
			 // The method exists but needs one argument and gets none, so the message gives the
			 // expected count. The row before this one calls a name that does not exist and gets
			 // the other text.
			 f.frame(0, 1).code({ KF::OPCODE_CONSTRUCT_ARRAY, 0, stk(0), KF::OPCODE_CALL_RETURN, 0, stk(0), resize, stk(0) });
		 },
				{ "Invalid call to function 'resize' in base 'Array'. Expected 1 arguments." } },
		{ "negative argument count", [](Fn &f) {
			 int size = f.gname("size");
			 f.frame(0, 1).code({ KF::OPCODE_CALL, -1, NIL, size, NIL });
		 },
				{ "Condition ' argc<0 ' is true. Breaking..:", "Internal Script Error! - opcode #12 (report please)." } },
		{ "constructor arguments", [](Fn &f) {
			 int one = f.k(1);
			 f.frame(0, 1, 3).code({ KF::OPCODE_CONSTRUCT, Variant::VECTOR2, 3, one, one, one, stk(0) });
		 },
				{ "Invalid call. Unexisting 'Vector2' constructor." } },
		{ "illegal opcode", [](Fn &f) {
			 // LINE takes words 0 and 1, so the unknown opcode sits at address 2, the position the
			 // message has to give.
			 f.frame(0, 0).code({ KF::OPCODE_LINE, KL_VM_LINE, 30 });
		 },
				{ "Illegal opcode 30 at address 2" } },
		{ "reserved self call", [](Fn &f) {
			 f.frame(0, 0).code({ KF::OPCODE_CALL_SELF });
		 },
				{ "Internal Script Error! - opcode #15 (report please)." } },
		{ "resume outside a resumption", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_YIELD_RESUME, stk(0) });
		 },
				{ "Invalid Resume (bug?)" } },
		{ "extends on a value that is no class", [](Fn &f) {
			 int three = f.k(3);
			 f.frame(0, 1).code({ KF::OPCODE_EXTENDS_TEST, three, three, stk(0) });
		 },
				{ "Right operand of 'extends' is not a class (type: 'int')." } },
		{ "iterating a bool", [](Fn &f) {
			 int yes = f.k(true);
			 // The exit target 6 is one past the last word, which is allowed, so what fails is the
			 // bool. The next row uses the same words with ITERATE, which assumes a loop already
			 // begun and therefore adds the remark about a changed type.
			 f.frame(0, 2).code({ KF::OPCODE_ITERATE_BEGIN, stk(0), yes, 6, stk(1), KF::OPCODE_END });
		 },
				{ "Unable to iterate on object of type  bool'." } },
		{ "iterating on after the type changed", [](Fn &f) {
			 int yes = f.k(true);
			 f.frame(0, 2).code({ KF::OPCODE_ITERATE, stk(0), yes, 6, stk(1), KF::OPCODE_END });
		 },
				{ "Unable to iterate on object of type  bool' (type changed since first iteration?)." } },
		{ "default entry outside the table", [](Fn &f) {
			 // No arguments are missing, so entry 0 is wanted, but the program has no default
			 // table and even index 0 lies outside it.
			 f.frame(0, 0).code({ KF::OPCODE_JUMP_TO_DEF_ARGUMENT });
		 },
				{ "Condition ' defarg<0 || defarg>=_default_arg_count ' is true. Breaking..:", "Internal Script Error! - opcode #23 (report please)." } },
		{ "jump out of range", [](Fn &f) {
			 // The program has three words. A target of 3 would be its end and legal; 4 is the
			 // first that is not.
			 f.frame(0, 0).code({ KF::OPCODE_JUMP, 4, KF::OPCODE_END });
		 },
				{ "Condition ' to<0 || to>_code_size ' is true. Breaking..:", "Internal Script Error! - opcode #20 (report please)." } },
		{ "self without instance", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), SELF });
		 },
				{ "Cannot access self without instance." } },
		{ "member without instance", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), mem(0) });
		 },
				{ "Cannot access member without instance." } },
		{ "stack slot out of range", [](Fn &f) {
			 // One slot exists, numbered 0, so slot 1 is the first out of range. The address is
			 // checked at run time, when the instruction asks for it.
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(1), NIL });
		 },
				{ "Index address out of size (_stack_size).", "Internal Script Error! - opcode #6 (report please)." } },
		{ "local constant out of range", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), addr(KF::ADDR_TYPE_LOCAL_CONSTANT, 0) });
		 },
				{ "Index address out of size (_constant_count).", "Internal Script Error! - opcode #6 (report please)." } },
		{ "address type 9", [](Fn &f) {
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), addr(9) });
		 },
				{ "Method/Function Failed, returning: __null", "Internal Script Error! - opcode #6 (report please)." } },
		{ "address with the top bit set", [](Fn &f) {
			 // As an int this word is negative. It has to end up with the refused address types,
			 // not be used as a negative index.
			 f.frame(0, 1).code({ KF::OPCODE_ASSIGN, stk(0), int(0x80000000u) });
		 },
				{ "Method/Function Failed, returning: __null", "Internal Script Error! - opcode #6 (report please)." } },
		{ "instruction cut short", [](Fn &f) {
			 // A binary operator takes five words and only three are left. The length is checked
			 // before the operands are read, so nothing past the end of the code is touched.
			 f.frame(0, 1).code({ KF::OPCODE_OPERATOR, Variant::OP_ADD, NIL });
		 },
				{ "Internal Script Error! - opcode #0 (report please)." } },
		{ "more arguments than the frame has pointers", [](Fn &f) {
			 int size = f.gname("size");
			 // The frame reserves room for 0 argument pointers and the call passes 1. The check
			 // keeps that pointer from being written outside the reserved room.
			 f.frame(0, 1, 0).code({ KF::OPCODE_CALL, 1, NIL, size, NIL, NIL });
		 },
				{ "Condition ' argc>_call_size ' is true. Breaking..:", "Internal Script Error! - opcode #12 (report please)." } },
	};
	for (const KLVmErrorRow &r : rows) {
		SCOPED_TRACE(r.name);
		Fn f;
		r.build(f);
		OutputCapture capture;
		Variant::CallError err;
		f.run({}, &err);
		EXPECT_EQ(capture.errors(), r.reports);
		// None of these failures reaches the call error; to the caller, the arguments were fine.
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	}
}

// A destination slot still holding an earlier String is no error reason:
// `[1] + 1` into a slot that held "abc" names the operands.
TEST(KLVmErrors, ReusedStringSlotIsNoOperatorReason) {
	Fn f;
	const int abc = f.k("abc"), one = f.k(1);
	// The counterpart of the modulo row in Texts. There a new text replaced "abc" and was the
	// reason; here the operator leaves no text of its own, and the old "abc" must not be printed
	// as one.
	f.frame(0, 2).code({ KF::OPCODE_ASSIGN, stk(1), abc,
			KF::OPCODE_CONSTRUCT_ARRAY, 1, one, stk(0),
			KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(0), one, stk(1) });
	OutputCapture capture;
	f.run();
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Invalid operands 'Array' and 'int' in operator '+'." });
}

TEST(KLVmErrors, FailedGetStillWritesTheDestination) {
	Ref<VmScript> script = memnew(VmScript);
	Object *owner = memnew(Object);
	VmInstance *inst = VmInstance::make(owner, script.ptr(), 1);
	owner->set_script_instance(inst);
	// A value the failed get would not produce, so finding nil there afterwards proves that the
	// destination was written even though the function then stopped.
	inst->member(0) = 99;

	Fn f;
	const int k = f.k("k"), one = f.k(1);
	f.frame(0, 1).code({ KF::OPCODE_CONSTRUCT_DICTIONARY, 0, stk(0),
			KF::OPCODE_GET, stk(0), k, mem(0),
			KF::OPCODE_RETURN, one });
	OutputCapture capture;
	Variant ret = f.run({}, nullptr, inst);
	EXPECT_EQ(ret.get_type(), Variant::NIL); // ended before the return
	EXPECT_EQ(inst->member(0).get_type(), Variant::NIL); // what the get answered
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Invalid get index 'k' (on base: 'Dictionary')." });
	// The instance was handed to the owner with set_script_instance, so only the owner is deleted.
	// Tests that skip that step delete the instance themselves.
	memdelete(owner);
}

TEST(KLVmErrors, CallThroughCallAndFree) {
	Ref<Reference> target = memnew(Reference);
	struct Row {
		const char *method;
		std::vector<Variant> args;
		std::vector<std::string> reports;
	} rows[] = {
		{ "call", { "nope" }, { "Invalid call. Unexisting function 'nope (via call)' in base 'Object'." } },
		{ "free", {}, { "Can't 'free' a reference-counted object; it is deleted when its last reference is released.", "Attempted to free a reference." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Fn f;
		const int base = f.k(target);
		const int name = f.gname(r.method);
		// The words of a call are the opcode, the argument count, the base, the name index, the
		// arguments and last the destination, here nil because the result is not wanted.
		std::vector<int> words = { KF::OPCODE_CALL, int(r.args.size()), base, name };
		for (const Variant &a : r.args)
			words.push_back(f.k(a));
		words.push_back(NIL);
		f.frame(0, 0, int(r.args.size())).code(words);
		OutputCapture capture;
		f.run();
		EXPECT_EQ(capture.errors(), r.reports);
	}
	// Each program is gone by now, so a count of 1 shows that free did not delete the object and
	// that the failed calls left no extra count behind.
	EXPECT_EQ(target->reference_get_count(), 1);
}

// ---- classes and instances --------------------------------------------------

namespace {

// base B { const K = 5; func f(): return 1 }, C extends B, and inner class
// I of C.
struct KLVmChain {
	Ref<VmScript> b = memnew(VmScript);
	Ref<VmScript> c = memnew(VmScript);
	Ref<VmScript> inner = memnew(VmScript);

	// Inheritance and nesting are separate links: the inner class sits inside C but extends
	// nothing. K and f exist on B alone, so finding them from anywhere else proves a search. C and
	// the inner class share a path, and only the class name tells them apart in a report.
	KLVmChain() {
		b->add_constant("K", 5);
		c->extend(b.ptr());
		c->set_file("res://c.kl");
		inner->nest_in(c.ptr());
		inner->set_file("res://c.kl");
		inner->set_class_name("Inner");
		Fn f;
		const int one = f.k(1);
		f.named("f").in(b.ptr()).frame(0, 0).code({ KF::OPCODE_RETURN, one });
		b->add_function("f", f);
	}
};

} // namespace

TEST(KLVmClass, ClassConstantsSearchBasesThenEnclosingClasses) {
	KLVmChain chain;
	struct Row {
		VmScript *from;
		const char *name;
		std::string result;
		std::vector<std::string> reports;
	} rows[] = {
		{ chain.b.ptr(), "K", "5", {} },
		{ chain.c.ptr(), "K", "5", {} },
		{ chain.inner.ptr(), "K", "5", {} },
		{ chain.inner.ptr(), "Q", "", { "Method/Function Failed, returning: __null", "Internal Script Error! - opcode #24 (report please)." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Fn f;
		const int k = f.gname(r.name);
		f.in(r.from).frame(0, 0).code({ KF::OPCODE_RETURN, cls_const(k) });
		OutputCapture capture;
		EXPECT_EQ(kl_vm_str(f.run()), r.result);
		EXPECT_EQ(capture.errors(), r.reports);
	}
}

TEST(KLVmClass, ClassOperandIsTheScriptItself) {
	KLVmChain chain;
	Fn f;
	f.in(chain.c.ptr()).frame(0, 0).code({ KF::OPCODE_RETURN, CLASS });
	Variant ret = f.run();
	// Compares object pointers, so an equal but separate script object would not pass.
	EXPECT_EQ((Object *)ret, (Object *)chain.c.ptr());
}

TEST(KLVmClass, BaseCallsStartAboveTheFunctionsOwnScript) {
	KLVmChain chain;
	struct Row {
		const char *method;
		std::string result;
		std::vector<std::string> reports;
	} rows[] = {
		{ "f", "1", {} },
		{ "_init", "", {} },
		{ "h", "", { "Invalid call. Unexisting function 'h'." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Fn g;
		const int name = g.gname(r.method);
		g.in(chain.c.ptr()).frame(0, 1).code({ KF::OPCODE_CALL_SELF_BASE, name, 0, stk(0), KF::OPCODE_RETURN, stk(0) });
		OutputCapture capture;
		EXPECT_EQ(kl_vm_str(g.run()), r.result);
		EXPECT_EQ(capture.errors(), r.reports);
	}
}

TEST(KLVmInstance, MembersSelfAndTheReportedFunctionName) {
	KLVmChain chain;
	Object *owner = memnew(Object);
	VmInstance *inst = VmInstance::make(owner, chain.inner.ptr(), 2);
	owner->set_script_instance(inst);
	inst->member(1) = 20;

	Fn f;
	const int two = f.k(2);
	// Member 1 holds 20, so member 0 becomes 40. The assign of SELF passes because an instance is
	// there. The last opcode fails on purpose, to get a report out.
	f.named("f").frame(0, 1).code({
			KF::OPCODE_OPERATOR,
			Variant::OP_MULTIPLY,
			mem(1),
			two,
			mem(0), // member 0 = member 1 * 2
			KF::OPCODE_ASSIGN,
			stk(0),
			SELF,
			KF::OPCODE_LINE,
			9,
			KF::OPCODE_CALL_SELF,
	});
	OutputCapture capture;
	f.run({}, nullptr, inst);
	EXPECT_EQ(kl_vm_str(inst->member(0)), "40");
	// The record was given no script of its own, so the file and the "Inner." in front of the
	// function name come from the instance's script.
	EXPECT_EQ(capture.text(), varlo_test::error_report("Inner.f", "res://c.kl", 9, "Internal Script Error! - opcode #15 (report please)."));
	memdelete(owner);
}

TEST(KLVmInstance, ExtendsTestFollowsTheScriptChain) {
	KLVmChain chain;
	Ref<VmScript> other = memnew(VmScript);
	Object *owner = memnew(Object);
	owner->set_script_instance(VmInstance::make(owner, chain.c.ptr(), 0));
	Object *plain = memnew(Object);

	struct Row {
		Object *value;
		VmScript *cls;
		bool result;
	} rows[] = {
		{ owner, chain.c.ptr(), true },
		{ owner, chain.b.ptr(), true },
		{ owner, other.ptr(), false },
		{ plain, chain.b.ptr(), false },
		{ nullptr, chain.b.ptr(), false },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		Fn f;
		const int v = f.k(Variant(rows[i].value));
		const int c = f.k(Variant((Object *)rows[i].cls));
		f.frame(0, 1).code({ KF::OPCODE_EXTENDS_TEST, v, c, stk(0), KF::OPCODE_RETURN, stk(0) });
		OutputCapture capture;
		Variant ret = f.run();
		EXPECT_EQ(ret.get_type(), Variant::BOOL);
		EXPECT_EQ(bool(ret), rows[i].result);
		EXPECT_EQ(capture.text(), "");
	}
	memdelete(plain);
	memdelete(owner);
}

TEST(KLVmInstance, SelfHoldsACountOnlyOnAnAdoptedReference) {
	Ref<VmScript> script = memnew(VmScript);
	Fn f;
	f.frame(0, 0).code({ KF::OPCODE_RETURN, SELF });

	// Held by a Ref, so its count is in use. The next object is of the same class but is only
	// reached through a raw pointer, and no one has taken a first count on it.
	Ref<Reference> adopted = memnew(Reference);
	Reference *unadopted = memnew(Reference);
	Object *plain = memnew(Object);
	struct Row {
		const char *name;
		Object *owner;
		bool counted;
	} rows[] = {
		{ "adopted reference", adopted.ptr(), true },
		{ "reference never adopted", unadopted, false },
		{ "plain object", plain, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		VmInstance *inst = VmInstance::make(r.owner, script.ptr(), 0);
		Variant ret = f.run({}, nullptr, inst);
		EXPECT_EQ((Object *)ret, r.owner);
		// A counting value around the raw reference would take the first count and delete the
		// object on letting go, with the test still holding its pointer. SELF must therefore stay
		// a plain pointer there.
		EXPECT_EQ(ret.is_ref(), r.counted);
		// The value is cleared before the instance goes, so a count it held is given back and the
		// adopted object must be at 1 again at the end.
		ret = Variant();
		memdelete(inst);
	}
	EXPECT_EQ(adopted->reference_get_count(), 1);
	memdelete(unadopted);
	memdelete(plain);
}

TEST(KLVmLanguage, GlobalsAndNativeClasses) {
	// Declared first and so destroyed last: the native classes and programs below are gone before
	// the scope ends.
	LanguageScope scope;
	scope.lang->_add_global("A", 1);
	scope.lang->_add_global("B", 42);
	Ref<KLNativeClass> reference_class = memnew(KLNativeClass("Reference"));
	Ref<KLNativeClass> object_class = memnew(KLNativeClass("Object"));

	Fn g;
	g.frame(0, 0).code({ KF::OPCODE_RETURN, glob(1) });
	EXPECT_EQ(kl_vm_str(g.run()), "42");

	Fn outside;
	// Two globals were added, with indices 0 and 1, so 2 is the first outside the array.
	outside.frame(0, 0).code({ KF::OPCODE_RETURN, glob(2) });
	{
		OutputCapture capture;
		outside.run();
		// The parentheses keep the comma inside the braces from being read as one between the
		// macro's arguments.
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Index address out of size (RIVodudaLanguage::get_singleton()->get_global_array_size()).", "Internal Script Error! - opcode #24 (report please)." }));
	}

	Ref<Reference> ref = memnew(Reference);
	Object *plain = memnew(Object);
	struct Row {
		Object *value;
		KLNativeClass *cls;
		bool result;
	} rows[] = {
		{ ref.ptr(), reference_class.ptr(), true },
		{ ref.ptr(), object_class.ptr(), true },
		{ plain, reference_class.ptr(), false },
		{ nullptr, object_class.ptr(), false },
	};
	for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
		SCOPED_TRACE(i);
		Fn f;
		const int v = f.k(Variant(rows[i].value)), c = f.k(Variant((Object *)rows[i].cls));
		f.frame(0, 1).code({ KF::OPCODE_EXTENDS_TEST, v, c, stk(0), KF::OPCODE_RETURN, stk(0) });
		OutputCapture capture;
		Variant ret = f.run();
		EXPECT_EQ(ret.get_type(), Variant::BOOL);
		EXPECT_EQ(bool(ret), rows[i].result);
		EXPECT_EQ(capture.text(), "");
	}
	memdelete(plain);
}

TEST(KLVmLanguage, BaseCallReachesTheEngineClass) {
	LanguageScope scope;
	Ref<VmScript> root = memnew(VmScript);
	// The chain is derived, then root, then the engine class. Neither script has any functions, so
	// a base call from derived passes through root and ends at the engine class.
	root->extend_native(memnew(KLNativeClass("Reference")));
	Ref<VmScript> derived = memnew(VmScript);
	derived->extend(root.ptr());
	Ref<Reference> owner = memnew(Reference);
	VmInstance *inst = VmInstance::make(owner.ptr(), derived.ptr(), 0);

	struct Row {
		const char *method;
		bool with_instance;
		std::string result;
		std::vector<std::string> reports;
	} rows[] = {
		{ "get_type", true, "Reference", {} },
		{ "_init", true, "", {} },
		{ "get_type", false, "", { "Attempt to call function 'get_type' on a null instance." } },
		{ "nope", true, "", { "Invalid call. Unexisting function 'nope'." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Fn f;
		const int name = f.gname(r.method);
		f.in(derived.ptr()).frame(0, 1).code({ KF::OPCODE_CALL_SELF_BASE, name, 0, stk(0), KF::OPCODE_RETURN, stk(0) });
		OutputCapture capture;
		EXPECT_EQ(kl_vm_str(f.run({}, nullptr, r.with_instance ? inst : nullptr)), r.result);
		EXPECT_EQ(capture.errors(), r.reports);
	}
	// The instance was never set on its owner, so it is deleted by hand, while the owner still
	// exists.
	memdelete(inst);
}

TEST(KLVmLanguage, BuiltInCalls) {
	Fn f;
	const int minus3 = f.k(-3), two = f.k(2);
	// A built-in call names the function, the argument count, the arguments and the destination.
	// It has no base and no name index.
	f.frame(0, 1, 2).code({ KF::OPCODE_CALL_BUILT_IN, KLFunctions::MATH_ABS, 1, minus3, stk(0), KF::OPCODE_RETURN, stk(0) });
	EXPECT_EQ(kl_vm_str(f.run()), "3");

	struct Row {
		const char *name;
		int func;
		std::vector<int> args;
		std::vector<std::string> reports;
	} rows[] = {
		{ "too many", KLFunctions::MATH_ABS, { minus3, two }, { "Invalid call to built-in function 'abs'. Expected 1 arguments." } },
		{ "unknown id", KLFunctions::FUNC_MAX, {}, { "Condition ' func<0 || func>=KLFunctions::FUNC_MAX ' is true. Breaking..:", "Internal Script Error! - opcode #14 (report please)." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// The words in minus3 and two were made for f. They mean the same here only if g holds the
		// same two constants in the same order.
		Fn g;
		g.k(-3);
		g.k(2);
		std::vector<int> words = { KF::OPCODE_CALL_BUILT_IN, r.func, int(r.args.size()) };
		words.insert(words.end(), r.args.begin(), r.args.end());
		words.push_back(stk(0));
		g.frame(0, 1, 2).code(words);
		OutputCapture capture;
		g.run();
		EXPECT_EQ(capture.errors(), r.reports);
	}
}

// ---- stack inspection -------------------------------------------------------

TEST(KLVmStackInspection, LiveLocalsAtALine) {
	// func f(a, b):   (line 1; parameters recorded at line 0)
	//     var x       line 2, slot 2
	//     if ...:
	//         var x   line 4, slot 3 (shadows), leaves at line 6
	//     var y       line 7, slot 4
	Fn f;
	f.scope(0, 0, true, "a").scope(0, 1, true, "b").scope(2, 2, true, "x").scope(4, 3, true, "x").scope(6, 3, false, "x").scope(7, 4, true, "y").scope(9, 2, false, "x").scope(10, 5, true, "x");
	struct Row {
		int line;
		std::string expected;
	} rows[] = {
		{ -1, "" },
		{ 0, "a:0 b:1 " },
		{ 3, "a:0 b:1 x:2 " },
		{ 5, "a:0 b:1 x:3 " },
		{ 6, "a:0 b:1 x:2 " },
		{ 8, "a:0 b:1 x:2 y:4 " },
		{ 9, "a:0 b:1 y:4 " },
		{ 10, "a:0 b:1 y:4 x:5 " },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.line);
		List<Pair<StringName, int>> vars;
		f.debug_get_stack_member_state(r.line, &vars);
		std::string got;
		for (List<Pair<StringName, int>>::Element *E = vars.front(); E; E = E->next())
			got += std::string(String(E->get().first).utf8().get_data()) + ":" + std::to_string(E->get().second) + " ";
		EXPECT_EQ(got, r.expected);
	}
}

TEST(KLVmStackInspection, LeavingAnUnknownNameIsReported) {
	Fn f;
	// "zz" leaves without having entered. The record is reported and skipped, and "a", entered
	// before it, must survive.
	f.scope(1, 0, true, "a").scope(2, 1, false, "zz");
	List<Pair<StringName, int>> vars;
	OutputCapture capture;
	f.debug_get_stack_member_state(5, &vars);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !sdmap.has(sd.identifier) ' is true. Continuing..:" });
	ASSERT_EQ(vars.size(), 1);
	EXPECT_EQ(String(vars.front()->get().first), "a");

	KLFunction bare;
	List<Pair<StringName, int>> none;
	// A record without any scope entries gives an empty list, at whatever line it is asked.
	bare.debug_get_stack_member_state(100, &none);
	EXPECT_EQ(none.size(), 0);
}

// ---- recursion ----------------------------------------------------------------

// f(n): return 0 if n == 0 else f(n - 1) + 1, through self; g() calls itself
// twice.
TEST(KLVmRecursion, DeepRecursionRunsAndRunawayRecursionReportsOnce) {
	Ref<VmScript> script = memnew(VmScript);
	script->set_file("res://r.kl");
	Fn f;
	const int zero = f.k(0), one = f.k(1), fname = f.gname("f");
	// For n = 1, slot 1 becomes false, the jump goes to word 10, slot 1 becomes 0, f(0) returns 0
	// into slot 1, and adding 1 gives 1. Slot 1 is both argument and destination of the inner
	// call, so the argument has to be taken over before the result is written.
	f.named("f").in(script.ptr()).frame(1, 2, 1).code({
			KF::OPCODE_OPERATOR, Variant::OP_EQUAL, var(0), zero, stk(1), // 0
			KF::OPCODE_JUMP_IF_NOT, stk(1), 10, // 5
			KF::OPCODE_RETURN, zero, // 8
			KF::OPCODE_OPERATOR, Variant::OP_SUBSTRACT, var(0), one, stk(1), // 10
			KF::OPCODE_CALL_RETURN, 1, SELF, fname, stk(1), stk(1), // 15
			KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(1), one, stk(1), // 21
			KF::OPCODE_RETURN, stk(1), // 26
	});
	script->add_function("f", f);
	Fn g;
	const int gname = g.gname("g"), g_one = g.k(1);
	// Two calls in a row show that an overflow ends each caller on the way out. If g went on after
	// its first call failed, the second would overflow again, and the reports would double from
	// level to level.
	g.named("g").in(script.ptr()).frame(0, 0).code({
			KF::OPCODE_LINE,
			2,
			KF::OPCODE_CALL,
			0,
			SELF,
			gname,
			NIL,
			KF::OPCODE_CALL,
			0,
			SELF,
			gname,
			NIL,
			KF::OPCODE_RETURN,
			g_one,
	});
	script->add_function("g", g);

	Object *owner = memnew(Object);
	VmInstance *inst = VmInstance::make(owner, script.ptr(), 0);
	// SELF stands for the owner, so the calls inside f and g find the script's functions through
	// this link. Without it the first nested call would not find its name.
	owner->set_script_instance(inst);

	struct Row {
		const char *method;
		int arg;
		std::string result;
		size_t reports;
	} rows[] = {
		{ "f", 1000, "1000", 0 },
		{ "f", 100000, "", 1 },
		{ "f", 3, "3", 0 }, // the overflow is over once its calls are gone
		{ "g", 0, "", 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.arg);
		OutputCapture capture;
		Variant arg = r.arg;
		const Variant *args[] = { &arg };
		Variant::CallError err;
		// g has no parameters, so it is called with a count of 0 and the prepared argument is
		// ignored.
		Variant ret = inst->call(r.method, args, String(r.method) == "f" ? 1 : 0, err);
		EXPECT_EQ(kl_vm_str(ret), r.result);
		const std::vector<std::string> reports = capture.errors();
		// An ASSERT, because the first report is read below when one is expected.
		ASSERT_EQ(reports.size(), r.reports);
		if (r.reports) {
			EXPECT_EQ(reports[0], "Stack overflow: more than 1024 nested script calls (infinite recursion?).");
		}
	}
	memdelete(owner);
}
