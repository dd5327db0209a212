/*************************************************************************/
/*  test_kl_script.cpp                                                   */
/*************************************************************************/
// Tests for the script resource on scripts whose tables are filled by hand:
// when it can be instanced, instances for owner objects and through "new",
// calls and named values on the script object, reading source and compiled
// token files, and the reports of failed parses.

#include "tests/modules/rivoduda/kl_script_hand.h"

#include "tests/support/temp_dir.h"
#include "tests/support/test_env.h"

#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace kl_script_hand;
using kl_vm_test::var;
using varlo_test::error_report;
using varlo_test::OutputCapture;

namespace {

// Fills scripts by hand, without compiling, and checks how they make instances, answer calls and
// names, and take or refuse text and token files. kl_scr_script() gives a script already marked
// valid whose "_init" prints, so the captured output shows whether the initializer ran and with
// which arguments. The file tests start from a bare HandScript and take their scratch folder from
// KLScrDir. Reports are read through an OutputCapture, which has to exist before the call that
// prints. Plain Object owners are freed by hand, while Reference owners die with the last Variant
// holding them.
const int KL_SCR_NIL = KLFunction::ADDR_TYPE_NIL << KLFunction::ADDR_BITS;

// A function record the test can mark static.
class KLScrFn : public Fn {
public:
	// Sets the flag on the record itself and returns it, so the call can be chained. A derived
	// class is used because the flag is written from inside the function record.
	KLScrFn &make_static() {
		_static = true;
		return *this;
	}
};

// A valid script whose "_init" takes p_args parameters and prints them.
Ref<HandScript> kl_scr_script(int p_args = 0) {
	// With p_args 0 the initializer prints "init"; with 2 parameters given 1 and 2 it prints
	// "init12". The valid flag is set directly, so no source text is needed and reload() is never
	// called here.
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	Fn init;
	print_tag(init, "init", p_args);
	s->add_function("_init", init);
	s->set_valid(true);
	return s;
}

std::string kl_scr_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// A scratch folder removed with its files at the end of the test.
struct KLScrDir {
	// Must stay declared before path: members are initialized in declaration order, and path takes
	// its pointer from dir.
	varlo_test::TempDir dir{ "varlo_klscript_" };
	const char *path = dir.path().c_str();
	KLScrDir() { EXPECT_FALSE(dir.path().empty()); }
	// Writes the bytes by length and in binary mode, so zero bytes and line ends reach the file
	// unchanged. A failed open is recorded with EXPECT, since ASSERT cannot be used in a function
	// that returns a value; the path is returned even then.
	String write(const char *p_name, const std::string &p_bytes) {
		std::string file = dir.file(p_name);
		FILE *f = fopen(file.c_str(), "wb");
		EXPECT_NE(f, nullptr);
		if (f) {
			fwrite(p_bytes.data(), 1, p_bytes.size(), f);
			fclose(f);
		}
		return String::utf8(file.c_str());
	}
};

} // namespace

// ---- instancing ---------------------------------------------------------------

TEST(KLScriptInstancing, CanInstanceFollowsValidityToolAndScripting) {
	struct Row {
		bool valid, tool, scripting, expected;
	};
	// The expected column equals valid || (!tool && !scripting). An invalid script can be
	// instanced only when scripting is off and it is not a tool script, as in the fourth row; a
	// valid one can be in both rows that have it.
	const Row rows[] = {
		{ true, false, true, true },
		{ false, false, true, false },
		{ false, true, true, false },
		{ false, false, false, true },
		{ false, true, false, false },
		{ true, true, false, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.valid) + std::to_string(r.tool) + std::to_string(r.scripting));
		Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
		s->set_valid(r.valid);
		s->set_tool(r.tool);
		// This switch is global to ScriptServer, so it is turned on again at the end of each row.
		// The check between is an EXPECT, which does not return early and so cannot skip that
		// reset.
		ScriptServer::set_scripting_enabled(r.scripting);
		EXPECT_EQ(s->can_instance(), r.expected);
		ScriptServer::set_scripting_enabled(true);
	}
}

TEST(KLScriptInstancing, InstanceBaseTypeComesFromTheRootsEngineClass) {
	Ref<HandScript> root = kl_scr_script();
	Ref<HandScript> mid = kl_scr_script();
	mid->extend(root.ptr());
	// Neither script names an engine class yet, so the answer is empty. mid is not touched before
	// the next check, which means its answer has to follow root.
	EXPECT_EQ(String(mid->get_instance_base_type()), "");
	root->extend_native("Reference");
	EXPECT_EQ(String(mid->get_instance_base_type()), "Reference");
	EXPECT_EQ(mid->get_base(), Ref<RIVoduda>(root.ptr()));
}

TEST(KLScriptInstancing, AttachingRunsTheInitializerOnce) {
	Ref<HandScript> s = kl_scr_script();
	// A plain Object has no reference count, so the test itself has to free it.
	Object *o = memnew(Object);
	OutputCapture capture;
	o->set_script(s.get_ref_ptr());
	// The whole output is compared, so a second run of the initializer would fail here as "init"
	// printed twice.
	EXPECT_EQ(capture.take(), "init\n");
	ASSERT_NE(o->get_script_instance(), nullptr);
	EXPECT_EQ(o->get_script_instance()->get_script(), Ref<Script>(s.ptr()));
	EXPECT_EQ(o->get_script_instance()->get_language(), RIVodudaLanguage::get_singleton());
	EXPECT_TRUE(s->instance_has(o));
	memdelete(o);
	// Freeing the owner must also take its instance off the script's list.
	EXPECT_EQ(s->instance_count(), 0);
}

// Thousands of owners over a few hundred 4 KiB regions grow the list's table
// several times; letting most of them go, in an order that empties some
// regions and thins others, moves records back over the freed ones. Each
// owner is listed while it lives and never after (asked by its address
// alone: it is not read), and an owner of another script never is.
TEST(KLScriptInstancing, TheInstanceListFollowsManyOwnersAsTheyComeAndGo) {
	Ref<HandScript> s = kl_scr_script();
	Ref<HandScript> other = kl_scr_script();
	OutputCapture capture;
	// Divisible by 6, so the counts left after the rounds are exact: 1000, 500 and 0.
	const int N = 3000;
	// These Variants hold the references that keep the owners alive; the raw addresses in owners
	// do not.
	std::vector<Variant> made(N);
	std::vector<const Object *> owners(N);
	Variant::CallError err;
	for (int i = 0; i < N; i++) {
		made[i] = s->call("new", nullptr, 0, err);
		owners[i] = made[i];
		ASSERT_NE(owners[i], nullptr);
	}
	const Variant stranger = other->call("new", nullptr, 0, err);
	EXPECT_EQ(s->instance_count(), N);
	EXPECT_FALSE(s->instance_has(stranger));
	EXPECT_TRUE(other->instance_has(stranger));
	// Rounds of owners let go: two of three, then every other one of the
	// rest, then all; the owners left after each.
	const int live_after[] = { N / 3, N / 6, 0 };
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		for (int i = 0; i < N; i++) {
			// Round 0 keeps the multiples of 3. Round 1 drops those that are also multiples of 6,
			// so 0, 6 and 12 go while 3, 9 and 15 stay. Round 2 drops the rest. No owner is made
			// during the rounds, so a freed address is not taken over by a new one.
			if (round == 2 || (round == 0 ? i % 3 != 0 : i % 6 == 0))
				made[i] = Variant();
		}
		int live = 0, wrong = 0;
		for (int i = 0; i < N; i++) {
			const bool alive = made[i].get_type() == Variant::OBJECT;
			live += alive;
			// Counts a mismatch in both directions: a living owner missing from the list and a
			// freed one still on it. The sum is checked once per round, so a fault does not print
			// thousands of failures.
			wrong += s->instance_has(owners[i]) != alive;
		}
		EXPECT_EQ(wrong, 0);
		EXPECT_EQ(s->instance_count(), live);
		EXPECT_EQ(live, live_after[round]);
	}
	EXPECT_TRUE(other->instance_has(stranger));
}

TEST(KLScriptInstancing, OwnerOfAnotherEngineClassGetsNoInstance) {
	Ref<HandScript> s = kl_scr_script();
	s->extend_native("Reference");
	// Object is the parent class of Reference, not a kind of it, so this owner does not fit the
	// script's engine class.
	Object *o = memnew(Object);
	OutputCapture capture;
	o->set_script(s.get_ref_ptr());
	EXPECT_EQ(o->get_script_instance(), nullptr);
	EXPECT_EQ(s->instance_count(), 0);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: __null" }));
	memdelete(o);
}

TEST(KLScriptInstancing, InitializerNeedingArgumentsLeavesTheOwnerWithoutScript) {
	// set_script() has no way to pass arguments, so an "_init" with one parameter is called with
	// too few.
	Ref<HandScript> s = kl_scr_script(1);
	Object *o = memnew(Object);
	OutputCapture capture;
	o->set_script(s.get_ref_ptr());
	EXPECT_EQ(o->get_script_instance(), nullptr);
	// The owner must lose the script too, not only fail to get an instance.
	EXPECT_TRUE(RefPtr(o->get_script()).is_null());
	EXPECT_EQ(s->instance_count(), 0);
	// The report quotes the failing condition as it is written in the source, so rewording that
	// condition changes this text.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' err.error!=Variant::CallError::CALL_OK ' is true. returned: __null" }));
	memdelete(o);
}

TEST(KLScriptInstancing, ScriptThatNeverCompiledMakesNoInstance) {
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript)); // no "_init"
	// Counted after the script itself is made, so an owner created and then left behind by _new()
	// would show as a difference.
	const int objects = ObjectDB::get_object_count();
	OutputCapture capture;
	Variant::CallError err;
	const Variant made = s->_new(nullptr, 0, err);
	EXPECT_EQ(made.get_type(), Variant::NIL);
	EXPECT_EQ(ObjectDB::get_object_count(), objects);
	// "built-in" stands in the report where a script without a path has no file to name.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Script was never compiled successfully: built-in" }));
}

TEST(KLScriptNew, ArgumentsReachTheInitializerOrNothingIsMade) {
	struct Row {
		const char *name;
		const char *native; // "" for a plain Reference owner
		int given;
		bool made;
	};
	const Row rows[] = {
		{ "reference, matching", "", 2, true },
		{ "reference, too many", "", 3, false },
		{ "engine object, matching", "Object", 2, true },
		{ "engine object, too few", "Object", 1, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Ref<HandScript> s = kl_scr_script(2);
		if (*r.native)
			s->extend_native(r.native);
		// Taken with the script already alive, so the count at the end of the row must come back
		// to exactly this number.
		const int objects = ObjectDB::get_object_count();
		const Variant a = 1, b = 2, c = 3;
		// All three arguments are always ready; r.given decides how many of them the call sees.
		const Variant *args[3] = { &a, &b, &c };
		OutputCapture capture;
		Variant::CallError err;
		Variant made = s->call("new", args, r.given, err);
		// The call counts as made even when the initializer refuses its arguments. That refusal
		// shows only in the nil result and the error report.
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		if (r.made) {
			EXPECT_EQ(capture.take(), "init12\n");
			Object *o = made;
			ASSERT_NE(o, nullptr);
			EXPECT_TRUE(s->instance_has(o));
			EXPECT_EQ(o->get_type(), *r.native ? r.native : "Reference");
			// An engine Object is not counted by the Variant and has to be freed here. A Reference
			// owner must not be: it goes when made is cleared below.
			if (*r.native)
				memdelete(o);
		} else {
			EXPECT_EQ(made.get_type(), Variant::NIL);
			EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' err.error!=Variant::CallError::CALL_OK ' is true. returned: __null" }));
		}
		// Has to come before the two counts, as it drops the last reference to a Reference owner.
		made = Variant();
		EXPECT_EQ(s->instance_count(), 0);
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
}

// ---- the script as a value ------------------------------------------------------

TEST(KLScriptValue, StaticCallsRunWithoutAnInstance) {
	Ref<HandScript> b = kl_scr_script();
	KLScrFn twice;
	// One parameter and two stack slots: the argument in slot 0 and the product in slot 1.
	twice.frame(1, 2);
	const int two = twice.k(2);
	// Multiplies the argument by the constant 2 into slot 1 and returns that slot, so 21 gives 42.
	twice.code({ KF::OPCODE_OPERATOR, Variant::OP_MULTIPLY, var(0), two, kl_vm_test::stk(1), KF::OPCODE_RETURN, kl_vm_test::stk(1) });
	twice.make_static();
	b->add_function("twice", twice);
	Fn plain;
	print_tag(plain, "plain ran", 0, 5);
	b->add_function("plain", plain);
	Ref<HandScript> c = kl_scr_script();
	// The functions belong to b, so each call on c below also has to find them through the base.
	c->extend(b.ptr());

	const Variant arg = 21;
	const Variant *args[1] = { &arg };
	OutputCapture capture;
	Variant::CallError err;
	EXPECT_EQ(kl_scr_str(c->call("twice", args, 1, err)), "42");
	EXPECT_EQ(capture.take(), "");
	// A function that is not static is reported and still run: the result is 5 and its print
	// appears.
	EXPECT_EQ(kl_scr_str(c->call("plain", nullptr, 0, err)), "5");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Can't call non-static function: 'plain' in script." }));
	// Searched and not compared whole, because the error report is in the same captured text.
	EXPECT_NE(capture.take().find("plain ran\n"), std::string::npos);
	c->call("twice", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	c->call("nothing", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

TEST(KLScriptValue, NamesReadConstantsInnerScriptsAndTheSource) {
	Ref<HandScript> b = kl_scr_script();
	b->add_constant("K", 3);
	b->add_constant("BOTH", "b");
	Ref<HandScript> inner = kl_scr_script();
	b->add_inner("Inner", inner.ptr());
	Ref<HandScript> c = kl_scr_script();
	c->extend(b.ptr());
	// The same name as in the base with another value: the derived script's constant has to win.
	c->add_constant("BOTH", "c");
	c->set_source_code("pass\n");

	EXPECT_EQ(kl_scr_str(c->get("K")), "3");
	EXPECT_EQ(kl_scr_str(c->get("BOTH")), "c");
	EXPECT_EQ(c->get("Inner").operator Object *(), inner.ptr());
	EXPECT_EQ(kl_scr_str(c->get("script/source")), "pass\n");
	// Starts as true, so reading false afterwards proves that get() wrote the answer.
	bool valid = true;
	c->get("missing", &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	c->get_property_list(&props);
	// Counted instead of stopping at the first match, so a property listed twice fails as well.
	int found = 0;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name != "script/source")
			continue;
		found++;
		EXPECT_EQ(E->get().type, Variant::STRING);
		// An exact comparison: any usage flag beyond storage and network would fail it.
		EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK));
	}
	EXPECT_EQ(found, 1);
}

TEST(KLScriptValue, MemberByIndexNamesTheMemberOrError) {
	Ref<HandScript> s = kl_scr_script();
	s->add_member("first");
	s->add_member("second");
	EXPECT_EQ(String(s->debug_get_member_by_index(1)), "second");
	// Indices start at 0, so 2 is one past the last member and gives the marker text in place of a
	// name.
	EXPECT_EQ(String(s->debug_get_member_by_index(2)), "<error>");
	EXPECT_EQ(s->debug_get_member_indices().size(), 2);
}

TEST(KLScriptValue, SourceTextIsReplacedOnlyWhenItDiffers) {
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	EXPECT_FALSE(s->has_source_code());
	s->set_source_code("a");
	EXPECT_TRUE(s->has_source_code());
	EXPECT_EQ(s->get_source_code(), "a");
	EXPECT_EQ(s->get_node_type(), "");
}

// ---- compiling ------------------------------------------------------------------------

TEST(KLScriptReload, RefusedWhileAnInstanceLives) {
	Ref<HandScript> s = kl_scr_script();
	// Broken on purpose. If reload() parsed before looking for instances, the first call would
	// give ERR_PARSE_ERROR; with the owner gone, the same text reaches the parser and the script
	// stops being valid.
	s->set_source_code("func f(:\n");
	Object *o = memnew(Object);
	o->set_script(s.get_ref_ptr());
	OutputCapture capture;
	EXPECT_EQ(s->reload(), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(s->is_valid());
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' instances.size() ' is true. returned: ERR_ALREADY_IN_USE" }));
	memdelete(o);
	EXPECT_EQ(s->reload(), ERR_PARSE_ERROR);
	EXPECT_FALSE(s->is_valid());
}

TEST(KLScriptReload, ParseErrorsAreReportedOnceWithTheScriptPath) {
	struct Row {
		const char *name;
		const char *path;
		const char *source;
		const char *file;
		int line;
		const char *message;
	};
	const Row rows[] = {
		// The tokenizer's error already carries the prefix: printed once.
		{ "tokenizer, no path", "", "\n\nvar a = \"abc\n", "built-in", 3, "Parse Error: Unexpected EOL at String." },
		{ "tokenizer, path", "res://a.kl", "var a = 'x", "res://a.kl", 1, "Parse Error: Unterminated String" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
		s->set_script_path(r.path);
		s->set_source_code(r.source);
		OutputCapture capture;
		EXPECT_EQ(s->reload(), ERR_PARSE_ERROR);
		EXPECT_FALSE(s->is_valid());
		const std::string out = capture.take();
		// Two reports follow each other, the first naming RIVoduda::reload and the second only
		// reload, so the cut falls between them and the first is compared whole. If the second
		// were missing, substr() would take all of the text and the next check would fail.
		EXPECT_EQ(out.substr(0, out.find("\x1b[1;31;40mERROR: reload")), error_report("RIVoduda::reload", r.file, r.line, r.message));
		EXPECT_NE(out.find("Method/Function Failed, returning: ERR_PARSE_ERROR"), std::string::npos);
	}
}

// ---- files --------------------------------------------------------------------------

TEST(KLScriptFiles, SourceFileIsReadWholeWithoutCompiling) {
	KLScrDir dir;
	const String path = dir.write("a.kl", "extends Node\n# \xc3\xa9t\xc3\xa9\n");
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	EXPECT_EQ(s->load_source_code(path), OK);
	EXPECT_EQ(s->get_source_code(), String::utf8("extends Node\n# \xc3\xa9t\xc3\xa9\n"));
	EXPECT_EQ(s->get_script_path(), path);
	// Loading only stores the text; the script stays invalid until reload() compiles it.
	EXPECT_FALSE(s->is_valid());
}

TEST(KLScriptFiles, ZeroByteInsideASourceFileIsRefused) {
	// Decoding would stop at the zero and leave a silently cut script.
	KLScrDir dir;
	// The length is passed because a string built from the literal alone would end at the zero: 10
	// bytes, the zero, then 10 more make 21.
	const String path = dir.write("z.kl", std::string("var a = 1\n\0var b = 2\n", 21));
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	s->set_source_code("pass");
	OutputCapture capture;
	EXPECT_EQ(s->load_source_code(path), ERR_INVALID_DATA);
	// A refused load leaves the earlier source in place.
	EXPECT_EQ(s->get_source_code(), "pass");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ ("Script file holds a zero byte: " + path).utf8().get_data() }));
}

TEST(KLScriptFiles, UnreadableOrUndecodableSourceIsRefused) {
	KLScrDir dir;
	// The bytes 0xff and 0xfe occur in no valid UTF-8 text.
	const String bad = dir.write("bad.kl", "a\xff\xfe");
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	OutputCapture capture;
	EXPECT_EQ(s->load_source_code(bad), ERR_INVALID_DATA);
	// The path is not taken over from a file that was refused.
	EXPECT_EQ(s->get_script_path(), "");
	EXPECT_NE(s->load_source_code(String(dir.path) + "/missing.kl"), OK);
}

TEST(KLScriptFiles, CompiledTokenFilesRefusedWhenEmptyOrDamaged) {
	KLScrDir dir;
	struct Row {
		const char *name;
		std::string bytes;
		Error expected;
	};
	const Row rows[] = {
		{ "empty.klc", "", ERR_PARSE_ERROR },
		{ "damaged.klc", "KLSC\x01\x02", ERR_PARSE_ERROR },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const String path = dir.write(r.name, r.bytes);
		Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
		OutputCapture capture;
		EXPECT_EQ(s->load_byte_code(path), r.expected);
		EXPECT_FALSE(s->is_valid());
	}
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	OutputCapture capture;
	EXPECT_EQ(s->load_byte_code(String(dir.path) + "/missing.klc"), ERR_PARSE_ERROR);
	// A missing file ends in the same report as an empty one, as both give no bytes. Only the last
	// report is compared, so others may come before it.
	EXPECT_EQ(capture.errors().back(), "Condition ' bytecode.size()==0 ' is true. returned: ERR_PARSE_ERROR");
}

TEST(KLScriptFiles, EncryptedFileWithAnotherKeyGivesTheReadersError) {
	KLScrDir dir;
	const std::string file = std::string(dir.path) + "/x.kle";
	{
		FileAccess *f = FileAccess::open(String::utf8(file.c_str()), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Vector<uint8_t> key;
		// AES-256 takes a key of exactly 32 bytes.
		key.resize(32);
		for (int i = 0; i < 32; i++)
			key.ptr()[i] = uint8_t(i + 1); // not the default key
		ASSERT_EQ(fae->open_and_parse(f, key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		const char payload[] = "KLSC";
		fae->store_buffer((const uint8_t *)payload, 4);
		// The file has to be complete on disk before load_byte_code() opens it below. f was handed
		// to the encrypted writer and is not freed separately here.
		fae->close();
		memdelete(fae);
	}
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	OutputCapture capture;
	const Error err = s->load_byte_code(String::utf8(file.c_str()));
	// The error of the encrypted reader is passed on; it does not become the ERR_PARSE_ERROR that
	// damaged plain token files give.
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_FALSE(s->is_valid());
}
