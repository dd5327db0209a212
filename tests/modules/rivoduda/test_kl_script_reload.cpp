/*************************************************************************/
/*  test_kl_script_reload.cpp                                            */
/*************************************************************************/
// Tests of recompiling a script whose code is in use without an instance:
// a static function running (called by name, from another script, through
// a funcref, resumed after a yield) or waiting in a yield refuses the
// reload until it is done, so that no frame or state runs freed code; an
// inner class whose file recompiles under its static function stays until
// the function returns.
// (Instances, the script's own and those of scripts extending it, are in
// test_kl_script.cpp and test_kl_script_files.cpp.)

#include "modules/rivoduda/kl_script_resource.h"

#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "tests/support/test_env.h"

#include "core/func_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kl_lang_test::CompiledScriptWorld;
using varlo_test::OutputCapture;

namespace {

std::string kl_rl_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// A script with no instance whose static functions reload it: each returns
// what its reload() gave, or goes on after the yield it waits in.
const char *const KL_RL_STATICS =
		"var m = 1\n"
		"static func by_name():\n"
		"\tvar r = reload()\n"
		"\treturn str(\"after \", r)\n"
		"static func resumed():\n"
		"\tvar got = yield()\n"
		"\treturn str(got, \" after \", reload())\n"
		"static func waits():\n"
		"\tvar got = yield()\n"
		"\treturn str(\"resumed \", got)\n"
		"func member_waits():\n"
		"\tyield()\n"
		"\treturn m\n";

Ref<RIVoduda> kl_rl_compile(const char *p_code, const char *p_path) {
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_script_path(p_path);
	s->set_source_code(String::utf8(p_code));
	EXPECT_EQ(s->reload(), OK) << p_code;
	return s;
}

} // namespace

// Before, the reload cleared the function tables under the running frame,
// which read the freed code on (under the address sanitizer: a use after
// free in the loop); the call's reload() now refuses, the call ends with
// its own code, and the script recompiles once the call is done.
TEST(KLScriptReloadInUse, AStaticFunctionRunningRefusesItsScriptsReload) {
	CompiledScriptWorld world;
	Ref<RIVoduda> s = kl_rl_compile(KL_RL_STATICS, "res://statics.kl");
	// Another script's code calls it on the script value.
	Ref<RIVoduda> caller = kl_rl_compile("extends Reference\nfunc run(s):\n\treturn s.by_name()\n", "res://caller.kl");
	Variant::CallError err;
	Variant caller_obj = caller->call("new", nullptr, 0, err);
	ASSERT_NE(caller_obj.operator Object *(), nullptr);
	const std::string running = "Condition ' running_calls.size() ' is true. returned: ERR_ALREADY_IN_USE";
	const std::string suspended = "Condition ' yield_states.size() ' is true. returned: ERR_ALREADY_IN_USE";

	struct Row {
		const char *how;
		const char *result;
		const std::string *report;
	};
	const Row rows[] = {
		{ "by name", "after 21", &running },
		{ "from another script", "after 21", &running },
		{ "through a funcref", "after 21", &running },
		{ "resumed after a yield", "5 after 21", &suspended },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.how);
		const std::string how = r.how;
		Variant ret;
		OutputCapture capture;
		if (how == "by name")
			ret = s->call("by_name", nullptr, 0, err);
		else if (how == "from another script")
			ret = caller_obj.call("run", Variant(s));
		else if (how == "through a funcref") {
			Ref<FuncRef> fr = memnew(FuncRef);
			fr->set_instance(s.ptr());
			fr->set_function("by_name");
			ret = fr->call_func(nullptr, 0, err);
		} else {
			Variant state = s->call("resumed", nullptr, 0, err);
			ASSERT_EQ(state.get_type(), Variant::OBJECT);
			ret = state.call("resume", 5);
		}
		EXPECT_EQ(kl_rl_str(ret), r.result);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ *r.report }));
		capture.take();
		// Done: the script recompiles, and runs its new code.
		EXPECT_EQ(s->reload(), OK);
		EXPECT_TRUE(s->is_valid());
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{}));
	}
}

// A yield state keeps the function record it resumes: before, a reload
// while it waited freed the record, and its resume called through the
// freed function. A state refuses the reload until it is spent, resumed
// or dropped unresumed, whether its function is static or its instance is
// gone.
TEST(KLScriptReloadInUse, AWaitingYieldRefusesItsScriptsReloadUntilSpent) {
	CompiledScriptWorld world;
	Ref<RIVoduda> s = kl_rl_compile(KL_RL_STATICS, "res://statics.kl");
	struct Row {
		const char *name;
		bool member; // the state of a member function, whose owner goes first
		bool resume; // else dropped unresumed
		const char *result;
		std::vector<std::string> resume_errors;
	};
	const Row rows[] = {
		{ "static, resumed", false, true, "resumed 7", {} },
		{ "static, dropped", false, false, "", {} },
		{ "member, owner gone, resumed", true, true, "", { "Resumed after yield, but the instance the function ran on is gone." } },
		{ "member, owner gone, dropped", true, false, "", {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Variant::CallError err;
		Variant state;
		if (r.member) {
			Object *obj = memnew(Object);
			obj->set_script(s.get_ref_ptr());
			state = obj->call("member_waits");
			memdelete(obj);
		} else
			state = s->call("waits", nullptr, 0, err);
		ASSERT_EQ(state.get_type(), Variant::OBJECT);
		OutputCapture capture;
		EXPECT_EQ(s->reload(), ERR_ALREADY_IN_USE);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' yield_states.size() ' is true. returned: ERR_ALREADY_IN_USE" }));
		EXPECT_TRUE(s->is_valid());
		capture.take();
		if (r.resume) {
			EXPECT_EQ(kl_rl_str(state.call("resume", 7)), r.result);
			EXPECT_EQ(capture.errors(), r.resume_errors);
			capture.take();
		}
		state = Variant();
		EXPECT_EQ(s->reload(), OK);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{}));
	}
}

// An inner class is held by its file's tables alone: the file recompiled
// under one of its static functions (reached through the class constant,
// which holds no count of its own) dropped the last hold on it, and the
// function ran on in a freed script. The call keeps its script until it
// returns; the file's new tables have a new inner class.
TEST(KLScriptReloadInUse, AStaticFunctionOfAnInnerClassRunsToItsEndAcrossItsFilesReload) {
	CompiledScriptWorld world;
	Ref<RIVoduda> file = kl_rl_compile(
			"class Inner:\n"
			"\tstatic func reloads(file):\n"
			"\t\tvar r = file.reload()\n"
			"\t\treturn str(\"ran on after \", r)\n"
			"class Caller:\n"
			"\tstatic func call_inner(file):\n"
			"\t\treturn Inner.reloads(file)\n",
			"res://inner.kl");
	Ref<RIVoduda> caller = file->get("Caller");
	ASSERT_TRUE(caller.is_valid());
	const ObjectID inner_id = Ref<RIVoduda>(file->get("Inner"))->get_instance_ID();
	ASSERT_NE(ObjectDB::get_instance(inner_id), nullptr);
	Variant::CallError err;
	const Variant arg = file;
	const Variant *args[1] = { &arg };
	OutputCapture capture;
	EXPECT_EQ(kl_rl_str(caller->call("call_inner", args, 1, err)), "ran on after 0");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{}));
	// Gone once its call returned; the file has a new one.
	EXPECT_EQ(ObjectDB::get_instance(inner_id), nullptr);
	Ref<RIVoduda> inner = file->get("Inner");
	ASSERT_TRUE(inner.is_valid());
	EXPECT_NE(inner->get_instance_ID(), inner_id);
}
