/*************************************************************************/
/*  test_kl_vm_state.cpp                                                 */
/*************************************************************************/
// Tests for suspended calls (yield, resume by value and by signal, dropped
// states) and for the interpreter's debugger hooks.

#include "modules/rivoduda/kl_function_state.h"
#include "tests/modules/rivoduda/kl_vm_fixture.h"

#include "tests/support/test_env.h"

#include "core/globals.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <string>

using namespace kl_vm_test;
using varlo_test::OutputCapture;
typedef KLFunction KF;

namespace {

std::string kl_vm_state_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

Ref<KLFunctionState> kl_vm_state_of(const Variant &p_value) {
	Ref<KLFunctionState> state = p_value;
	return state;
}

} // namespace

// yield twice, then return the sum of the two resume values.
TEST(KLVmYield, EachYieldReturnsANewStateAndTheLastResumeTheResult) {
	Fn f;
	f.frame(0, 3).code({
			KF::OPCODE_YIELD, // 0
			KF::OPCODE_YIELD_RESUME, stk(0), // 1
			KF::OPCODE_YIELD, // 3
			KF::OPCODE_YIELD_RESUME, stk(1), // 4
			KF::OPCODE_OPERATOR, Variant::OP_ADD, stk(0), stk(1), stk(2), // 6
			KF::OPCODE_RETURN, stk(2), // 11
	});
	OutputCapture capture;
	Ref<KLFunctionState> first = kl_vm_state_of(f.run());
	ASSERT_TRUE(first.is_valid());
	EXPECT_TRUE(first->is_valid());

	// Through the bound script method, as scripts resume.
	Variant second_value = Variant(first).call("resume", 2);
	Ref<KLFunctionState> second = kl_vm_state_of(second_value);
	ASSERT_TRUE(second.is_valid());
	EXPECT_NE(second.ptr(), first.ptr());
	EXPECT_FALSE(first->is_valid());
	EXPECT_TRUE(second->is_valid());

	Variant result = second->resume(3);
	EXPECT_EQ(result.get_type(), Variant::INT);
	EXPECT_EQ(kl_vm_state_str(result), "5");
	EXPECT_FALSE(second->is_valid());
	EXPECT_EQ(capture.text(), "");
}

TEST(KLVmYield, ResumingASpentStateReports) {
	Fn f;
	const int one = f.k(1);
	f.frame(0, 1).code({ KF::OPCODE_YIELD, KF::OPCODE_YIELD_RESUME, stk(0), KF::OPCODE_RETURN, one });
	Ref<KLFunctionState> state = kl_vm_state_of(f.run());
	ASSERT_TRUE(state.is_valid());
	EXPECT_EQ(kl_vm_state_str(state->resume()), "1");

	OutputCapture capture;
	Variant again = state->resume(5);
	EXPECT_EQ(again.get_type(), Variant::NIL);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !function ' is true. returned: Variant()" });
}

// f(emitter, out): out[0] = yield(emitter, "sig")
TEST(KLVmYield, SignalArgumentsBecomeTheResumeValue) {
	struct Row {
		std::vector<Variant> emitted;
		Variant::Type type;
		std::string text;
	} rows[] = {
		{ {}, Variant::NIL, "" },
		{ { 5 }, Variant::INT, "5" },
		{ { 1, "b" }, Variant::ARRAY, "1, b" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.emitted.size());
		Fn f;
		const int sig = f.k("sig"), zero = f.k(0);
		f.frame(2, 3).code({
				KF::OPCODE_YIELD_SIGNAL,
				var(0),
				sig, // 0
				KF::OPCODE_YIELD_RESUME,
				stk(2), // 3
				KF::OPCODE_SET,
				var(1),
				zero,
				stk(2), // 5
				KF::OPCODE_END,
		});
		Object *emitter = memnew(Object);
		emitter->add_user_signal(MethodInfo("sig"));
		Array out(true);
		out.push_back(-1);

		OutputCapture capture;
		{
			// Only the connection holds the state from here on.
			Ref<KLFunctionState> state = kl_vm_state_of(f.run({ Variant(emitter), out }));
			ASSERT_TRUE(state.is_valid());
		}
		EXPECT_EQ(kl_vm_state_str(out[0]), "-1");
		if (r.emitted.size() == 0)
			emitter->emit_signal("sig");
		else if (r.emitted.size() == 1)
			emitter->emit_signal("sig", r.emitted[0]);
		else
			emitter->emit_signal("sig", r.emitted[0], r.emitted[1]);
		EXPECT_EQ(out[0].get_type(), r.type);
		EXPECT_EQ(kl_vm_state_str(out[0]), r.text);

		// One-shot: a second emission reaches nothing.
		out[0] = -2;
		emitter->emit_signal("sig");
		EXPECT_EQ(kl_vm_state_str(out[0]), "-2");
		EXPECT_EQ(capture.text(), "");
		memdelete(emitter);
	}
}

TEST(KLVmYield, SignalCallbackArgumentErrors) {
	Fn f;
	f.frame(0, 1).code({ KF::OPCODE_YIELD, KF::OPCODE_YIELD_RESUME, stk(0), KF::OPCODE_END });
	Ref<KLFunctionState> state = kl_vm_state_of(f.run());
	ASSERT_TRUE(state.is_valid());

	const Variant five = 5, six = 6;
	struct Row {
		std::vector<const Variant *> args;
		Variant::CallError::Error error;
		int argument;
	} rows[] = {
		{ {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ { &five }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0 },
		{ { &six, &five }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.args.size());
		OutputCapture capture;
		Variant::CallError err;
		Variant ret = state->_signal_callback(r.args.empty() ? nullptr : const_cast<const Variant **>(r.args.data()), int(r.args.size()), err);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(err.error, r.error);
		EXPECT_EQ(err.argument, r.argument);
		if (r.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(err.expected, Variant::OBJECT);
		}
		EXPECT_TRUE(state->is_valid()); // still suspended
		EXPECT_EQ(capture.text(), "");
	}
}

TEST(KLVmYield, BadSignalOperandsReportAndStillReturnTheState) {
	Object *emitter = memnew(Object);
	emitter->add_user_signal(MethodInfo("sig"));
	struct Row {
		const char *name;
		Variant object;
		Variant signal;
		std::string report;
	} rows[] = {
		{ "not an object", 3, "sig", "First argument of yield() not of type object." },
		{ "a null object", Variant((Object *)nullptr), "sig", "First argument of yield() not of type object." },
		{ "name not a string", Variant(emitter), 3, "Second argument of yield() not a string (for signal name)." },
		{ "no such signal", Variant(emitter), "nosig", "Error connecting to signal: nosig during yield()." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Fn f;
		const int obj = f.k(r.object), sig = f.k(r.signal);
		f.frame(0, 1).code({ KF::OPCODE_YIELD_SIGNAL, obj, sig, KF::OPCODE_YIELD_RESUME, stk(0), KF::OPCODE_END });
		OutputCapture capture;
		Ref<KLFunctionState> state = kl_vm_state_of(f.run());
		ASSERT_TRUE(state.is_valid());
		EXPECT_TRUE(state->is_valid());
		const std::vector<std::string> reports = capture.errors();
		ASSERT_FALSE(reports.empty());
		EXPECT_EQ(reports.back(), r.report);
	}
	memdelete(emitter);
}

TEST(KLVmYield, DroppingASuspendedStateReleasesItsValues) {
	Ref<Reference> held = memnew(Reference);
	Fn f;
	f.frame(1, 2).code({ KF::OPCODE_YIELD, KF::OPCODE_YIELD_RESUME, stk(1), KF::OPCODE_END });
	Ref<KLFunctionState> state = kl_vm_state_of(f.run({ held }));
	ASSERT_TRUE(state.is_valid());
	EXPECT_EQ(held->reference_get_count(), 2); // the saved argument slot
	state.unref();
	EXPECT_EQ(held->reference_get_count(), 1);
}

// The owner of the instance a call slept on is deleted before the resume:
// the resume reports instead of touching the freed instance.
TEST(KLVmYield, ResumeAfterTheInstanceIsGoneReports) {
	Ref<VmScript> script = memnew(VmScript);
	script->set_file("res://gone.kl");
	Fn f;
	f.named("f").in(script.ptr()).frame(0, 1).code({
			KF::OPCODE_YIELD,
			KF::OPCODE_YIELD_RESUME,
			stk(0),
			KF::OPCODE_ASSIGN,
			mem(0),
			stk(0),
			KF::OPCODE_RETURN,
			stk(0),
	});
	script->add_function("f", f);

	Object *owner = memnew(Object);
	VmInstance *inst = VmInstance::make(owner, script.ptr(), 1);
	owner->set_script_instance(inst);
	Variant::CallError err;
	Ref<KLFunctionState> state = kl_vm_state_of(inst->call("f", nullptr, 0, err));
	ASSERT_TRUE(state.is_valid());
	memdelete(owner);

	OutputCapture capture;
	Variant ret = state->resume(1);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	EXPECT_EQ(capture.text(), varlo_test::error_report("f", "res://gone.kl", 0, "Resumed after yield, but the instance the function ran on is gone."));
	EXPECT_FALSE(state->is_valid());
}

// f(box): after the first resume, box[0] (the state itself) is resumed
// again from inside the resumed call; that inner resume is refused.
TEST(KLVmYield, ResumeFromInsideItsOwnResumedCallIsRefused) {
	Fn f;
	const int zero = f.k(0);
	const int resume = f.gname("resume");
	f.frame(1, 4).code({
			KF::OPCODE_YIELD, // 0
			KF::OPCODE_YIELD_RESUME, stk(1), // 1
			KF::OPCODE_GET, var(0), zero, stk(2), // 3
			KF::OPCODE_CALL_RETURN, 0, stk(2), resume, stk(3), // 7
			KF::OPCODE_RETURN, stk(1), // 12
	});
	Array box(true);
	box.push_back(Variant());
	Ref<KLFunctionState> state = kl_vm_state_of(f.run({ box }));
	ASSERT_TRUE(state.is_valid());
	box[0] = state;

	OutputCapture capture;
	Variant ret = state->resume(7);
	EXPECT_EQ(kl_vm_state_str(ret), "7");
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' resuming ' is true. returned: Variant()" });
	EXPECT_FALSE(state->is_valid());
	box[0] = Variant();
}

// ---- the debugger hooks -----------------------------------------------------

namespace {

// Records every break: the error text and the stack as the language shows
// it at that moment.
class KLVmDebugger : public ScriptDebugger {
public:
	struct Break {
		std::string error;
		bool can_continue;
		int levels;
		int line;
	};
	std::vector<Break> breaks;
	int polls = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		Break b;
		b.error = p_script->debug_get_error().utf8().get_data();
		b.can_continue = p_can_continue;
		b.levels = p_script->debug_get_stack_level_count();
		b.line = b.levels > 0 ? p_script->debug_get_stack_level_line(0) : -1;
		breaks.push_back(b);
	}
	void line_poll() override { polls++; }
	void send_message(const String &p_message, const Array &p_args) override {}
};

// The language talks to the debugger only from the main thread, which the
// start-up code records; a test is its own start-up.
struct KLVmMainThread : public Thread {
	static void make_this_main() { _main_thread_id = get_caller_ID(); }
};

} // namespace

TEST(KLVmDebugger, BreakpointsStepsAndErrorsGoToTheDebugger) {
	KLVmMainThread::make_this_main();
	Globals *globals = Globals::get_singleton() ? nullptr : memnew(Globals);
	KLVmDebugger *debugger = new KLVmDebugger;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	debugger->insert_breakpoint(4, "res://d.kl");

	Fn f;
	f.named("f").from_source("res://d.kl").frame(0, 0).code({
			KF::OPCODE_LINE,
			3,
			KF::OPCODE_LINE,
			4, // breakpoint
			KF::OPCODE_LINE,
			5,
			KF::OPCODE_LINE,
			6, // one step after line 5
			KF::OPCODE_CALL_SELF,
	});
	OutputCapture capture;
	f.run();
	ASSERT_EQ(debugger->breaks.size(), 2u);
	EXPECT_EQ(debugger->breaks[0].error, "Breakpoint");
	EXPECT_TRUE(debugger->breaks[0].can_continue);
	EXPECT_EQ(debugger->breaks[0].levels, 1);
	EXPECT_EQ(debugger->breaks[0].line, 4);
	EXPECT_EQ(debugger->breaks[1].error, "Internal Script Error! - opcode #15 (report please).");
	EXPECT_FALSE(debugger->breaks[1].can_continue);
	EXPECT_EQ(debugger->breaks[1].line, 6);
	EXPECT_EQ(debugger->polls, 4);
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	EXPECT_EQ(capture.text(), ""); // the debugger took the error

	// Stepping into the call ("step", depth -1): each line marker spends one
	// line; the one that spends the last breaks.
	debugger->breaks.clear();
	debugger->remove_breakpoint(4, "res://d.kl");
	debugger->set_depth(-1);
	debugger->set_lines_left(2);
	f.run();
	ASSERT_EQ(debugger->breaks.size(), 2u);
	EXPECT_EQ(debugger->breaks[0].error, "Breakpoint");
	EXPECT_EQ(debugger->breaks[0].line, 4);

	// Stepping over it ("next" in the caller, depth 0): its lines are one
	// level deeper and spend none; only its error breaks.
	debugger->breaks.clear();
	debugger->set_depth(0);
	debugger->set_lines_left(2);
	f.run();
	ASSERT_EQ(debugger->breaks.size(), 1u);
	EXPECT_EQ(debugger->breaks[0].line, 6);
	EXPECT_EQ(debugger->get_lines_left(), 2);
	EXPECT_EQ(debugger->get_depth(), 0);

	memdelete(lang);
	delete debugger;
	if (globals)
		memdelete(globals);
}
