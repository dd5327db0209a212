/*************************************************************************/
/*  test_kl_language.cpp                                                 */
/*************************************************************************/
// Tests for the language singleton (global table, call stack, identity,
// debugger and editor answers) and the native class handle.

#include "modules/rivoduda/kl_functions.h"
#include "modules/rivoduda/kl_native_class.h"
#include "modules/rivoduda/kl_parser.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "core/global_constants.h"
#include "core/globals.h"
#include "core/object_type_db.h"
#include "support/test_env.h"
#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

using varlo_test::OutputCapture;
using namespace kl_lang_test;

namespace {

using varlo_test::str;

// Copying into a std::vector lets a test compare the whole list with one EXPECT_EQ, which checks
// order and length together and prints both sides on a mismatch.
std::vector<std::string> kl_lang_list(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next())
		out.push_back(str(E->get()));
	return out;
}

// Sets "debug/script_max_call_stack" for the next language made, and
// restores the default afterwards.
struct KLLangSetting {
	// The language takes its capacity from the setting while it is constructed, so this object has
	// to exist before the memnew of the language it is meant for.
	explicit KLLangSetting(const Variant &p_value) { Globals::get_singleton()->set("debug/script_max_call_stack", p_value); }
	~KLLangSetting() { Globals::get_singleton()->set("debug/script_max_call_stack", 1024); }
};

// A language made under a debugger, with the test thread as main thread.
class KLLanguageStack : public ::testing::Test {
protected:
	// Members are destroyed in reverse order, so the project scope, declared first, goes last,
	// after the functions and the script. The language and the debugger are already gone by then,
	// because TearDown releases them.
	ProjectScope project;
	std::unique_ptr<RecordingDebugger> debugger;
	RIVodudaLanguage *lang = nullptr;
	Ref<ChainScript> script;
	std::unique_ptr<NamedFunction> outer, middle, inner;
	// The three values differ so that a level reported in the wrong place shows up. The language
	// is handed their addresses, which is how a test can move a running frame to another line.
	int lines[3] = { 10, 20, 30 };
	int ips[3] = {};
	Variant stack[2];

	// The debugger must exist before the language is made: a language built without one gets a
	// call stack capacity of 0, as CallStackCapacityFollowsTheSetting shows, and would then have
	// no room for the frames these tests push. The calling thread is made the main thread because
	// calls from other threads leave the stack alone.
	void SetUp() override {
		MainThreadSetter::make_caller_main();
		debugger.reset(new RecordingDebugger);
		lang = memnew(RIVodudaLanguage);
		script = Ref<ChainScript>(memnew(ChainScript));
		script->set_path("res://stack.kl");
		// The functions are given a raw pointer to the script. The Ref in the fixture is declared
		// before them and so outlives them.
		outer.reset(new NamedFunction("outer", script.ptr()));
		middle.reset(new NamedFunction("middle", script.ptr()));
		inner.reset(new NamedFunction("inner", script.ptr()));
	}
	// This is the reverse of SetUp: the language goes while the debugger it was built under still
	// exists. Deleting it here also clears the singleton, which the next test needs to make its
	// own.
	void TearDown() override {
		memdelete(lang);
		debugger.reset();
	}
	// Outer is pushed first and inner last, so inner becomes level 0 and outer level 2. The
	// instance is null in each frame, as for a static function, so these levels have no members to
	// show.
	void push_three() {
		lang->enter_function(nullptr, outer.get(), stack, &ips[0], &lines[0]);
		lang->enter_function(nullptr, middle.get(), stack, &ips[1], &lines[1]);
		lang->enter_function(nullptr, inner.get(), stack, &ips[2], &lines[2]);
	}
};

} // namespace

TEST(KLLanguageSingleton, OneInstanceAtATime) {
	ProjectScope project;
	// A null singleton at the start also shows that the tests run before this one in the same
	// process deleted their languages.
	EXPECT_EQ(RIVodudaLanguage::get_singleton(), nullptr);
	RIVodudaLanguage *first = memnew(RIVodudaLanguage);
	EXPECT_EQ(RIVodudaLanguage::get_singleton(), first);
	{
		// The capture covers just the second construction and its deletion, so the single error
		// counted below can only come from the refused instance.
		OutputCapture cap;
		RIVodudaLanguage *second = memnew(RIVodudaLanguage);
		ASSERT_EQ(cap.errors().size(), 1u);
		EXPECT_EQ(cap.errors()[0], "Condition ' singleton ' is true.");
		EXPECT_EQ(RIVodudaLanguage::get_singleton(), first);
		memdelete(second);
		// Deleting the refused one leaves the first in charge.
		EXPECT_EQ(RIVodudaLanguage::get_singleton(), first);
	}
	// The shared names are filled in by the constructor: init() has not been called here.
	EXPECT_EQ(str(first->strings._script_source), "script/source");
	EXPECT_EQ(str(first->strings._get_property_list), "_get_property_list");
	memdelete(first);
	EXPECT_EQ(RIVodudaLanguage::get_singleton(), nullptr);
}

// With a debugger the capacity is the setting plus one, and the setting counts as at least 1024:
// 100 gives 1025 and 5000 gives 5001. The highest accepted value is 1048576; one more is reported
// and falls back to 1024, hence 1025. Adding one to 2147483647 would not fit an int, so that row
// also shows the limit is applied first. Without a debugger the capacity is 0 and even an
// excessive setting goes unreported.
TEST(KLLanguageSingleton, CallStackCapacityFollowsTheSetting) {
	ProjectScope project;
	struct Row {
		bool debugger;
		int setting;
		int capacity;
		bool refused; // reported, and the default used
	} rows[] = {
		{ false, 1024, 0 },
		{ false, 5000, 0 },
		{ true, 1024, 1025 },
		{ true, 100, 1025 },
		{ true, 5000, 5001 },
		{ true, 1048576, 1048577 },
		{ true, 1048577, 1025, true },
		{ true, 2147483647, 1025, true },
		{ false, 2147483647, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.debugger) + " " + std::to_string(r.setting));
		// The order of these locals matters: the setting and the debugger must be in place before
		// the language is constructed, and the capture must be open by then to see the report.
		KLLangSetting setting(r.setting);
		std::unique_ptr<RecordingDebugger> dbg(r.debugger ? new RecordingDebugger : nullptr);
		OutputCapture cap;
		RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
		EXPECT_EQ(lang->get_call_stack_capacity(), r.capacity);
		EXPECT_EQ(cap.errors(), r.refused ? std::vector<std::string>{ "\"debug/script_max_call_stack\" is above 1048576: 1024 is used." } : std::vector<std::string>{});
		// The language has to go before the next row, since a second one made while it lives would
		// be refused as the singleton.
		memdelete(lang);
	}
	// The setting is defined with its default whether or not a debugger exists.
	EXPECT_TRUE(Globals::get_singleton()->has("debug/script_max_call_stack"));
}

TEST(KLLanguageSingleton, GlobalTable) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	// The table is filled by init(), not by the constructor, so the other tests that skip this
	// call work without any globals.
	lang->init();
	// This is a reference to the live map, so the lookups after _add_global below see the current
	// state and not a snapshot.
	const Map<StringName, int> &g = lang->get_global_map();
	const int nconst = GlobalConstants::get_global_constant_count();
	ASSERT_GT(nconst, 0);

	// Engine constants first, in table order, then PI.
	const StringName c0 = GlobalConstants::get_global_constant_name(0);
	ASSERT_TRUE(g.has(c0));
	EXPECT_EQ(g[c0], 0);
	EXPECT_EQ((int)lang->get_global_array()[0], GlobalConstants::get_global_constant_value(0));
	ASSERT_TRUE(g.has("PI"));
	const int pi_idx = g["PI"];
	// PI landing exactly at nconst shows that the constants take the indices 0 to nconst - 1
	// without gaps or repeats.
	EXPECT_EQ(pi_idx, nconst);
	EXPECT_EQ(lang->get_global_array()[pi_idx].get_type(), Variant::REAL);
	EXPECT_EQ((double)lang->get_global_array()[pi_idx], 3.141592653589793);

	// Re-adding keeps the index and replaces the value.
	const int size = lang->get_global_array_size();
	// The new value is an integer on purpose: the type at the old index changes from REAL to INT,
	// which proves that the value was replaced, while the unchanged size proves that no second
	// entry was added.
	lang->_add_global("PI", 3);
	EXPECT_EQ(g["PI"], pi_idx);
	EXPECT_EQ(lang->get_global_array_size(), size);
	EXPECT_EQ(lang->get_global_array()[pi_idx].get_type(), Variant::INT);

	// An engine class is a handle under its own name.
	ASSERT_TRUE(g.has("Reference"));
	// Converting the Variant to this Ref type gives a null Ref if the object is of another class,
	// so is_valid() checks the type of the entry as well as its presence.
	Ref<KLNativeClass> nc = lang->get_global_array()[g["Reference"]];
	ASSERT_TRUE(nc.is_valid());
	EXPECT_EQ(str(nc->get_name()), "Reference");

	// "_Geometry" is published as "Geometry"; the singleton of that name
	// then takes the value at the index the class got.
	EXPECT_FALSE(g.has("_Geometry"));
	ASSERT_TRUE(g.has("Geometry"));
	const int geo = g["Geometry"];
	EXPECT_GT(geo, pi_idx);
	// Comparing object pointers tells the singleton itself from a class handle, which would also
	// be an OBJECT value at this index.
	EXPECT_EQ((Object *)lang->get_global_array()[geo], Globals::get_singleton()->get_singleton_object("Geometry"));
	ASSERT_TRUE(g.has("Globals"));
	EXPECT_EQ((Object *)lang->get_global_array()[g["Globals"]], Globals::get_singleton());
	memdelete(lang);
}

TEST(KLLanguageSingleton, Identity) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	EXPECT_EQ(str(lang->get_name()), "RIVoduda");
	EXPECT_EQ(str(lang->get_type()), "RIVoduda");
	EXPECT_EQ(str(lang->get_extension()), "kl");
	EXPECT_EQ(lang->execute_file("res://x.kl"), OK);

	List<String> words;
	lang->get_reserved_words(&words);
	std::vector<std::string> w = kl_lang_list(words);
	// The list holds the 31 words at indices 0 to 30, then 60 function names from "sin" at 31 to
	// "instance_from_id" at 90. The 60 matches the count of public functions checked in
	// TextServices, so adding a function changes both numbers.
	ASSERT_EQ(w.size(), 91u);
	EXPECT_EQ(w[0], "break");
	EXPECT_EQ(w[6], "enum");
	EXPECT_EQ(w[30], "int");
	EXPECT_EQ(w[31], "sin");
	EXPECT_EQ(w[90], "instance_from_id");

	List<String> comments, strings, exts;
	lang->get_comment_delimiters(&comments);
	lang->get_string_delimiters(&strings);
	lang->get_recognized_extensions(&exts);
	// An entry with a space in it holds an opening and a closing mark, as with the triple quotes.
	// "#" has no closing mark, since such a comment runs to the end of its line.
	EXPECT_EQ(kl_lang_list(comments), (std::vector<std::string>{ "#", "\"\"\" \"\"\"" }));
	EXPECT_EQ(kl_lang_list(strings), (std::vector<std::string>{ "\" \"", "' '" }));
	EXPECT_EQ(kl_lang_list(exts), (std::vector<std::string>{ "kl" }));
	memdelete(lang);
}

// Level 0 is the function entered last, so the levels run against the order of the pushes. With
// three frames the valid levels are 0 to 2.
TEST_F(KLLanguageStack, LevelsFromTheInnermost) {
	push_three();
	EXPECT_EQ(lang->debug_get_stack_level_count(), 3);
	const struct {
		int level;
		int line;
		const char *function;
	} rows[] = { { 0, 30, "inner" }, { 1, 20, "middle" }, { 2, 10, "outer" } };
	for (const auto &r : rows) {
		SCOPED_TRACE(r.level);
		EXPECT_EQ(lang->debug_get_stack_level_line(r.level), r.line);
		EXPECT_EQ(str(lang->debug_get_stack_level_function(r.level)), r.function);
		EXPECT_EQ(str(lang->debug_get_stack_level_source(r.level)), "res://stack.kl");
	}
	// The line is read live from the running function.
	lines[2] = 31;
	EXPECT_EQ(lang->debug_get_stack_level_line(0), 31);

	// Level 3 is one past the end and -1 is below the start. Each of the four calls reports one
	// error and gives a neutral answer: -1 for a line, an empty string for a name or source, and
	// untouched lists for locals.
	OutputCapture cap;
	EXPECT_EQ(lang->debug_get_stack_level_line(3), -1);
	EXPECT_EQ(str(lang->debug_get_stack_level_function(-1)), "");
	EXPECT_EQ(str(lang->debug_get_stack_level_source(3)), "");
	List<String> names;
	List<Variant> values;
	lang->debug_get_stack_level_locals(3, &names, &values, 0, 0);
	EXPECT_EQ(names.size(), 0);
	ASSERT_EQ(cap.errors().size(), 4u);
	EXPECT_EQ(cap.errors()[0], "Index p_level out of size (_debug_call_stack_pos).");

	lang->exit_function();
	lang->exit_function();
	lang->exit_function();
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	// Three pops for three pushes empty the stack without a break; a fourth would be the underflow
	// tested further down.
	EXPECT_TRUE(debugger->breaks.empty());
}

TEST_F(KLLanguageStack, PrintStackListsTheFrames) {
	push_three();
	OutputCapture cap;
	// The return value starts out as a string so that "left alone" can be told apart from "set to
	// Nil": print_stack writes its text to the output and does not touch the result.
	Variant ret = "kept";
	Variant::CallError err;
	KLFunctions::call(KLFunctions::PRINT_STACK, nullptr, 0, ret, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(str(ret), "kept");
	EXPECT_EQ(cap.text(),
			"Frame 0 - res://stack.kl:30 in function 'inner'\n"
			"Frame 1 - res://stack.kl:20 in function 'middle'\n"
			"Frame 2 - res://stack.kl:10 in function 'outer'\n");
	for (int i = 0; i < 3; i++)
		lang->exit_function();
}

// A pop on an empty stack is reported through the debugger, not as a printed error, and the break
// allows execution to continue. The level count stays at 0 instead of going negative, so later
// pushes still land at the right level.
TEST_F(KLLanguageStack, UnderflowBreaksIntoTheDebugger) {
	lang->exit_function();
	ASSERT_EQ(debugger->breaks.size(), 1u);
	EXPECT_TRUE(debugger->breaks[0].can_continue);
	EXPECT_EQ(debugger->breaks[0].error, "Stack Underflow (Engine Bug)");
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
}

// Pushes beyond the capacity are not shown as levels but still have to be matched by pops. Here
// 1030 pushes leave 1025 visible levels, the first 5 pops use up the surplus and leave 1025, and
// the next 1025 bring the count to 0. If the surplus were forgotten, the last 5 pops would break
// as underflows.
TEST_F(KLLanguageStack, PushesPastTheCapacityStayPaired) {
	const int cap = lang->get_call_stack_capacity();
	ASSERT_EQ(cap, 1025);
	for (int i = 0; i < cap + 5; i++)
		lang->enter_function(nullptr, inner.get(), stack, &ips[0], &lines[i % 3]);
	EXPECT_EQ(lang->debug_get_stack_level_count(), cap);
	for (int i = 0; i < 5; i++)
		lang->exit_function();
	EXPECT_EQ(lang->debug_get_stack_level_count(), cap);
	for (int i = 0; i < cap; i++)
		lang->exit_function();
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	EXPECT_TRUE(debugger->breaks.empty());
}

// The lambda pops once more than it pushes. On the main thread that would be an underflow break,
// so an empty break list shows that neither call from the other thread reaches the stack.
TEST_F(KLLanguageStack, OtherThreadsAreInvisible) {
	varlo_test::run_together(1, [&](int) {
		lang->enter_function(nullptr, outer.get(), stack, &ips[0], &lines[0]);
		lang->exit_function();
		lang->exit_function();
	});
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	EXPECT_TRUE(debugger->breaks.empty());
}

TEST_F(KLLanguageStack, PopLowersAStepDepth) {
	// The frames are pushed before stepping is switched on, because a push made while stepping
	// would itself change the depth.
	push_three();
	debugger->set_lines_left(1);
	debugger->set_depth(1);
	lang->exit_function();
	EXPECT_EQ(debugger->get_depth(), 0);
	// With no lines left to step, the debugger is not stepping, so this pop leaves the depth at 0;
	// lowering it to -1 would turn it into the value that stands for "step".
	debugger->set_lines_left(0);
	lang->exit_function();
	EXPECT_EQ(debugger->get_depth(), 0);
	lang->exit_function();
}

// While stepping with a depth of 0 or more ("next"), a push goes one level
// deeper and its pop comes back; a "step" (depth -1) and no stepping at
// all keep the depth.
TEST_F(KLLanguageStack, PushDeepensAStepDepthAndItsPopTakesItBack) {
	// In the second row the depth goes from 2 to 3 and back to 2. The third row has lines left but
	// depth -1, and the last two have no lines left, even with depth 4, so all three stay as they
	// are through both calls.
	const struct {
		int lines_left, depth, pushed;
	} cases[] = { { 1, 0, 1 }, { 3, 2, 3 }, { 1, -1, -1 }, { 0, 0, 0 }, { 0, 4, 4 } };
	for (const auto &c : cases) {
		debugger->set_lines_left(c.lines_left);
		debugger->set_depth(c.depth);
		lang->enter_function(nullptr, inner.get(), stack, &ips[0], &lines[0]);
		EXPECT_EQ(debugger->get_depth(), c.pushed) << c.lines_left << " " << c.depth;
		lang->exit_function();
		EXPECT_EQ(debugger->get_depth(), c.depth) << c.lines_left << " " << c.depth;
	}
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
}

// A parse error has no running function, so while it is current it stands in for the whole call
// stack with a single frame. The three real frames are hidden, not lost: the next ordinary break
// shows them again.
TEST_F(KLLanguageStack, ParseErrorBreakUntilTheNextBreak) {
	push_three();
	EXPECT_TRUE(lang->debug_break_parse("res://bad.kl", 12, "Expected ':'"));
	ASSERT_EQ(debugger->breaks.size(), 1u);
	EXPECT_FALSE(debugger->breaks[0].can_continue);
	// The debugger recorded this level count during the break itself, so the replacement frame
	// must be set up before the debugger is called.
	EXPECT_EQ(debugger->breaks[0].levels, 1);
	EXPECT_EQ(str(lang->debug_get_error()), "Expected ':'");
	EXPECT_EQ(lang->debug_get_stack_level_count(), 1);
	// Level 3 would be out of range for the real stack, yet the line of the parse error comes
	// back: the level is not looked at while such an error is current.
	EXPECT_EQ(lang->debug_get_stack_level_line(3), 12);
	EXPECT_EQ(str(lang->debug_get_stack_level_source(0)), "res://bad.kl");
	EXPECT_EQ(str(lang->debug_get_stack_level_function(0)), "");
	List<String> names;
	List<Variant> values;
	// Both lists stay empty for the parse error's frame, which has neither a function to take
	// locals from nor an instance to take members from.
	lang->debug_get_stack_level_locals(0, &names, &values, 0, 0);
	lang->debug_get_stack_level_members(0, &names, &values, 0, 0);
	EXPECT_EQ(names.size(), 0);
	{
		// print_stack shows the break's single frame.
		OutputCapture cap;
		Variant ret;
		Variant::CallError err;
		KLFunctions::call(KLFunctions::PRINT_STACK, nullptr, 0, ret, err);
		EXPECT_EQ(cap.text(), "Frame 0 - res://bad.kl:12 in function ''\n");
	}

	EXPECT_TRUE(lang->debug_break("Division By Zero", true));
	ASSERT_EQ(debugger->breaks.size(), 2u);
	EXPECT_TRUE(debugger->breaks[1].can_continue);
	EXPECT_EQ(debugger->breaks[1].levels, 3);
	EXPECT_EQ(lang->debug_get_stack_level_line(0), 30);
	EXPECT_EQ(str(lang->debug_parse_stack_level_expression(0, "a+b", 1, 1)), "");
	for (int i = 0; i < 3; i++)
		lang->exit_function();
}

TEST(KLLanguageSingleton, NoDebuggerNoBreak) {
	ProjectScope project;
	// Making this the main thread rules out the thread as the reason for the refusal, which leaves
	// the missing debugger. Neither message is kept, so the error text stays empty, and the parse
	// error does not put up its frame either.
	MainThreadSetter::make_caller_main();
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	EXPECT_FALSE(lang->debug_break("boom", true));
	EXPECT_FALSE(lang->debug_break_parse("res://a.kl", 3, "bad"));
	EXPECT_EQ(str(lang->debug_get_error()), "");
	EXPECT_EQ(lang->debug_get_stack_level_count(), 0);
	memdelete(lang);
}

TEST(KLLanguageEditor, TextServices) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	EXPECT_EQ(str(lang->get_template("X", "Node2D")),
			"\nextends Node2D\n\n# member variables here, example:\n# var a=2\n# var b=\"textvar\"\n\n"
			"func _ready():\n\t# Initialization here\n\tpass\n\n\n");
	DVector<String> args;
	// With no arguments the parentheses stay closed up; with arguments the names are joined by
	// commas and padded with a space on each side. The class name "X" does not appear in the
	// generated text here or in the template.
	EXPECT_EQ(str(lang->make_function("X", "f", args)), "func f():\n\tpass # replace with function body\n");
	args.push_back("a");
	args.push_back("b");
	EXPECT_EQ(str(lang->make_function("X", "f", args)), "func f( a, b ):\n\tpass # replace with function body\n");
	EXPECT_FALSE(lang->has_named_classes());

	List<String> options;
	// Completion answers OK but offers nothing. The hint has a value beforehand to show that the
	// call leaves the caller's string alone.
	String hint = "h";
	EXPECT_EQ(lang->complete_code("x", "res://", nullptr, &options, hint), OK);
	EXPECT_EQ(options.size(), 0);
	EXPECT_EQ(str(hint), "h");

	List<MethodInfo> funcs;
	lang->get_public_functions(&funcs);
	EXPECT_EQ(funcs.size(), 60);
	List<Pair<String, Variant>> consts;
	lang->get_public_constants(&consts);
	ASSERT_EQ(consts.size(), 1);
	EXPECT_EQ(str(consts.front()->get().first), "PI");
	EXPECT_EQ((double)consts.front()->get().second, 3.141592653589793);
	memdelete(lang);
}

TEST(KLLanguageEditor, AutoIndent) {
	ProjectScope project;
	// Leading widths become nesting levels of one tab each. A wider line opens a level; a narrower
	// one closes every level wider than itself, and opens one again if it still lies above the
	// level left. In the fourth row the widths 2, 6 and 3 give 1, 2 and 2 tabs; in the first, 0, 4
	// and 2 give 0, 1 and 0. Comment lines and blank lines are kept as they are and do not affect
	// the levels.
	struct Row {
		const char *code;
		int from, to;
		const char *expected;
	} rows[] = {
		{ "if x:\n    a()\n  b()", 0, 2, "if x:\n\ta()\nb()" },
		{ "if x:\n  a()\n  # note\n\n    b()\n  c()", 0, 5, "if x:\n\ta()\n  # note\n\n\t\tb()\n\tc()" },
		{ "if x:\n    a()\n    b()", 1, 1, "if x:\n\ta()\n    b()" },
		{ "  a\n      b\n   c", 0, 2, "\ta\n\t\tb\n\t\tc" },
		{ "", 0, 0, "" },
	};
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.code);
		String code = r.code;
		// Both line numbers count from 0 and are inclusive: the row with 1 and 1 changes the
		// second line and leaves the third with its spaces.
		lang->auto_indent_code(code, r.from, r.to);
		EXPECT_EQ(str(code), r.expected);
	}
	memdelete(lang);
}

TEST(KLNativeClassHandle, ReadsIntegerConstantsOnly) {
	Ref<KLNativeClass> obj = memnew(KLNativeClass("Object"));
	// The flag is set to the opposite of the expected outcome before each lookup, so the check
	// passes only if get() writes it, for a miss as well as for a hit.
	bool valid = false;
	Variant v = obj->get("CONNECT_DEFERRED", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(v.get_type(), Variant::INT);
	EXPECT_EQ((int)v, (int)Object::CONNECT_DEFERRED);

	valid = true;
	obj->get("NO_SUCH_CONSTANT", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(str(obj->get_type()), "KLNativeClass");

	// Registered names keep their leading underscore.
	Ref<KLNativeClass> geo = memnew(KLNativeClass("_Geometry"));
	EXPECT_EQ(str(geo->get_name()), "_Geometry");
}

TEST(KLNativeClassHandle, NewMakesObjectsOfTheClass) {
	// A Reference comes back counted: it lives as long as the value.
	Ref<KLNativeClass> ref_class = memnew(KLNativeClass("Reference"));
	Variant made = ref_class->call("new");
	ASSERT_EQ(made.get_type(), Variant::OBJECT);
	Ref<Reference> r = made;
	ASSERT_TRUE(r.is_valid());
	// The two holders are the Variant and the Ref r. Clearing the Variant drops one, and r then
	// keeps the object alive alone.
	EXPECT_EQ(r->reference_get_count(), 2);
	made = Variant();
	EXPECT_EQ(r->reference_get_count(), 1);

	// A plain object is owned by no one.
	Ref<KLNativeClass> obj_class = memnew(KLNativeClass("Object"));
	Variant plain = obj_class->_new();
	Object *o = plain;
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(str(o->get_type()), "Object");
	EXPECT_FALSE(plain.is_ref());
	// Neither the Variant nor the handle frees a plain Object, so the caller has to delete it.
	memdelete(o);

	// A class that cannot be instanced gives Nil after the report.
	Ref<KLNativeClass> none = memnew(KLNativeClass("NoSuchEngineClass"));
	OutputCapture cap;
	Variant nothing = none->_new();
	EXPECT_EQ(nothing.get_type(), Variant::NIL);
	std::vector<std::string> errs = cap.errors();
	// The last error is the one compared, which leaves room for other reports made on the way to
	// the failed creation.
	ASSERT_FALSE(errs.empty());
	EXPECT_EQ(errs.back(), "Condition ' !o ' is true. returned: Variant()");
}

namespace {

// The file script with inner class A holding inner class B; B extends a
// base script with members of its own.
struct KLLangInnerChain {
	// The scripts are linked to each other through raw pointers, so these Refs keep all four alive
	// for as long as the chain exists.
	Ref<ChainScript> file, a, b, base;

	explicit KLLangInnerChain(const String &p_path) {
		file = Ref<ChainScript>(memnew(ChainScript));
		file->set_path(p_path);
		a = Ref<ChainScript>(memnew(ChainScript));
		a->set_inner(file.ptr(), "A");
		b = Ref<ChainScript>(memnew(ChainScript));
		b->set_inner(a.ptr(), "B");
		base = Ref<ChainScript>(memnew(ChainScript));
		base->set_path(p_path);
		b->set_base(base.ptr());
		// "hp" is a member of both B and its base, so a walk up the bases meets it twice and must
		// still yield one entry. "unset" is listed as a member but never given a value by the
		// tests, which checks that such a member is left out.
		b->add_member("hp");
		b->add_member("name");
		base->add_member("hp");
		base->add_member("speed");
		base->add_member("unset");
	}
};

// Arguments are passed as an array of pointers to Variants. The result is preset so that a refused
// call can be seen to leave it alone.
Variant kl_lang_inst2dict(Object *p_obj, Variant::CallError &r_err) {
	Variant arg = p_obj;
	const Variant *args[1] = { &arg };
	Variant ret = "untouched";
	KLFunctions::call(KLFunctions::INST2DICT, args, 1, ret, r_err);
	return ret;
}

} // namespace

TEST(KLLanguageInst2Dict, NamesTheClassAndMemberValues) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	KLLangInnerChain chain("res://units/soldier.kl");
	Object *owner = memnew(Object);
	HandInstance *inst = memnew(HandInstance);
	inst->script = chain.b;
	// The instance has to report this very language; with another one the call is refused, as the
	// first row of RefusedInstances shows.
	inst->language = lang;
	inst->values["hp"] = 7;
	inst->values["name"] = "Ann";
	inst->values["speed"] = 2.5;
	// The owner takes over the instance, so the test deletes just the owner at the end.
	owner->set_script_instance(inst);

	Variant::CallError err;
	Variant ret = kl_lang_inst2dict(owner, err);
	ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(ret.get_type(), Variant::DICTIONARY);
	Dictionary d = ret;
	EXPECT_TRUE(d.is_shared());
	// The five entries are "@path", "@subpath", "hp", "name" and "speed".
	EXPECT_EQ(d.size(), 5);
	EXPECT_EQ(str(d["@path"]), "res://units/soldier.kl");
	NodePath sub = d["@subpath"];
	EXPECT_FALSE(sub.is_absolute());
	// The inner path runs from the outermost inner class down to the instance's own class and
	// leaves out the file script, which "@path" already names.
	EXPECT_EQ(str(String(sub)), "A/B");
	EXPECT_EQ((int)d["hp"], 7);
	EXPECT_EQ(str(d["name"]), "Ann");
	EXPECT_EQ((double)d["speed"], 2.5);
	EXPECT_FALSE(d.has("unset"));

	// An instance of the file's own class has an empty inner path.
	inst->script = chain.file;
	Dictionary top = kl_lang_inst2dict(owner, err);
	EXPECT_EQ(str(String(NodePath(top["@subpath"]))), "");

	memdelete(owner);
	memdelete(lang);
}

TEST(KLLanguageInst2Dict, RefusedInstances) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	struct Row {
		const char *what;
		const char *path;
		bool our_language;
		bool with_script;
		const char *message;
		const char *printed;
	} rows[] = {
		{ "other language", "res://a.kl", false, true, "Not a script with an instance", "" },
		{ "no script", "res://a.kl", true, false, "Not based on a script", "" },
		{ "built-in path", "res://scene.scn::3", true, true, "Not based on a resource file", "PATH: res://scene.scn::3\n" },
		{ "user path", "user://a.kl", true, true, "Not based on a resource file", "PATH: user://a.kl\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		KLLangInnerChain chain(r.path);
		Object *owner = memnew(Object);
		HandInstance *inst = memnew(HandInstance);
		if (r.with_script)
			inst->script = chain.a;
		inst->language = r.our_language ? lang : nullptr;
		owner->set_script_instance(inst);
		OutputCapture cap;
		Variant::CallError err;
		Variant ret = kl_lang_inst2dict(owner, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
		// The failure is reported to the caller as a bad first argument, in addition to the
		// message that is printed.
		EXPECT_EQ(err.argument, 0);
		EXPECT_EQ(err.expected, Variant::DICTIONARY);
		EXPECT_EQ(str(ret), "untouched");
		std::vector<std::string> errs = cap.errors();
		ASSERT_EQ(errs.size(), 1u);
		EXPECT_EQ(errs[0], r.message);
		// The path line, where one is expected, has to open the captured text; anything that
		// follows it is left open.
		EXPECT_EQ(cap.text().find(r.printed), (size_t)0);
		memdelete(owner);
	}
	memdelete(lang);
}

TEST(KLLanguageDict2Inst, MissingInnerClassAddsNoEntry) {
	ProjectScope project;
	KLLangInnerChain chain("res://a.kl");
	// These are the two keys that inst2dict writes, so the dictionary has the right form and the
	// refusal comes from what the keys point to.
	Dictionary d;
	d["@path"] = "res://not/loadable.kl";
	d["@subpath"] = NodePath("A/Missing");
	Variant arg = d;
	const Variant *args[1] = { &arg };
	Variant ret = "untouched";
	Variant::CallError err;
	OutputCapture cap;
	KLFunctions::call(KLFunctions::DICT2INST, args, 1, ret, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.expected, Variant::OBJECT);
	EXPECT_EQ(str(ret), "untouched");
	EXPECT_EQ(chain.file->subclass_count(), 1);
	EXPECT_EQ(chain.a->subclass_count(), 1);
}

TEST(KLLanguageEditor, ValidateListsTopLevelFunctionsByLine) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	const char *good =
			"extends Node\n"
			"static func helper():\n"
			"\treturn 1\n"
			"class Inner:\n"
			"\tfunc hidden():\n"
			"\t\tpass\n"
			"func _ready():\n"
			"\tpass\n";
	// The position and the text are preset so that the checks after the successful call can show
	// that validate() leaves the error outputs alone when the code is good.
	int line = -1, col = -1;
	String text = "kept";
	List<String> funcs;
	EXPECT_TRUE(lang->validate(good, line, col, text, "res://dir/good.kl", &funcs));
	EXPECT_EQ(kl_lang_list(funcs), (std::vector<std::string>{ "helper:2", "_ready:7" }));
	EXPECT_EQ(line, -1);
	EXPECT_EQ(str(text), "kept");

	const char *bad =
			"extends Node\n"
			"func f():\n"
			"\tvar = 3\n";
	// Parsing the same text directly supplies the expected column and message, so the test does
	// not have to repeat the parser's wording.
	KLParser parser;
	ASSERT_NE(parser.parse(bad, "res://dir", true, "res://dir/bad.kl"), OK);
	funcs.clear();
	// A leftover entry shows that a failed validation neither clears the list nor adds to it.
	funcs.push_back("old");
	EXPECT_FALSE(lang->validate(bad, line, col, text, "res://dir/bad.kl", &funcs));
	EXPECT_EQ(line, 3);
	EXPECT_EQ(line, parser.get_error_line());
	EXPECT_EQ(col, parser.get_error_column());
	EXPECT_EQ(str(text), str(parser.get_error()));
	EXPECT_FALSE(text.empty());
	EXPECT_EQ(kl_lang_list(funcs), (std::vector<std::string>{ "old" }));
	memdelete(lang);
}

TEST(KLLanguageEditor, FindFunctionAtTopLevelOnly) {
	ProjectScope project;
	RIVodudaLanguage *lang = memnew(RIVodudaLanguage);
	const char *code =
			"extends Node\n"
			"class Inner:\n"
			"\tfunc only_inner():\n"
			"\t\tpass\n"
			"\n"
			"func top(a):\n"
			"\tpass\n"
			"static func stat():\n"
			"\tpass\n";
	struct Row {
		const char *name;
		int line;
	} rows[] = { { "top", 6 }, { "only_inner", -1 }, { "missing", -1 }, { "Inner", -1 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(lang->find_function(r.name, code), r.line);
	}
	// A lexical error ends the scan.
	EXPECT_EQ(lang->find_function("late", "var s = \"open\nfunc late():\n\tpass\n"), -1);
	// The scan runs from the top and stops at its match, so a broken string further down does not
	// hide a function above it.
	EXPECT_EQ(lang->find_function("early", "func early():\n\tpass\nvar s = \"open\n"), 1);
	memdelete(lang);
}

TEST_F(KLLanguageStack, LocalsAndMembersOfALevel) {
	// Locals live at the level's current line: a entered at 11, b at 12
	// and left at 14, c enters only at 40.
	NamedFunction fn("work", script.ptr());
	fn.add_local("a", 11, 0);
	fn.add_local("b", 12, 1);
	fn.add_local("b", 14, 1, false);
	fn.add_local("c", 40, 1);
	stack[0] = 5;
	stack[1] = "bee";

	script->add_member_slot("hp", 1);
	script->add_member_slot("speed", 0);
	script->add_member_slot("stale", 7); // beyond this instance's slots
	// The instance has slots 0 and 1. "speed" reads 2.5 from slot 0, "hp" reads 9 from slot 1, and
	// "stale" at index 7 has to be skipped instead of read past the end.
	SlotInstance *inst = SlotInstance::make(script, 2);
	inst->set_slot(0, 2.5);
	inst->set_slot(1, 9);

	// The frame keeps the address of this variable, so assigning 20 to it below moves the level
	// without a new push. It has to stay alive until both frames are popped.
	int line = 13;
	lang->enter_function(inst, &fn, stack, &ips[0], &line);
	List<String> names;
	List<Variant> values;
	lang->debug_get_stack_level_locals(0, &names, &values, 0, 0);
	EXPECT_EQ(kl_lang_list(names), (std::vector<std::string>{ "a", "b" }));
	ASSERT_EQ(values.size(), 2);
	EXPECT_EQ((int)values.front()->get(), 5);
	EXPECT_EQ(str(values.back()->get()), "bee");

	line = 20;
	names.clear();
	values.clear();
	lang->debug_get_stack_level_locals(0, &names, &values, 0, 0);
	EXPECT_EQ(kl_lang_list(names), (std::vector<std::string>{ "a" }));

	// Members in the table's order, each read from its own slot.
	names.clear();
	values.clear();
	lang->debug_get_stack_level_members(0, &names, &values, 0, 0);
	std::vector<std::string> want_names;
	std::vector<std::string> want_values;
	// StringName keys need not sort by their text, so the expected order is taken from a walk over
	// the same map instead of being written out. Names and values are collected together to keep
	// each value paired with its member.
	for (const Map<StringName, RIVoduda::MemberInfo>::Element *E = script->member_slots().front(); E; E = E->next()) {
		if (E->get().index > 1)
			continue;
		want_names.push_back(str(E->key()));
		want_values.push_back(E->get().index == 0 ? "2.5" : "9");
	}
	EXPECT_EQ(kl_lang_list(names), want_names);
	std::vector<std::string> got_values;
	for (const List<Variant>::Element *E = values.front(); E; E = E->next())
		got_values.push_back(str(E->get()));
	EXPECT_EQ(got_values, want_values);

	// A static function's level has no members.
	lang->enter_function(nullptr, &fn, stack, &ips[0], &line);
	names.clear();
	lang->debug_get_stack_level_members(0, &names, &values, 0, 0);
	EXPECT_EQ(names.size(), 0);
	lang->exit_function();
	lang->exit_function();
	// This instance was never handed to an owner object, so the test deletes it itself, after the
	// frames that refer to it have been popped.
	memdelete(inst);
}
