/*************************************************************************/
/*  test_kl_script_source.cpp                                            */
/*************************************************************************/
// Tests of scripts compiled from source text: inheritance and the order of
// initialization, setget through the owner, constants, static functions and
// inner classes on the script object, compile errors, and scripts attached
// to nodes of a running scene tree receiving its callbacks.

#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/kl_tokenizer.h"

#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "tests/scene/main/node_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_env.h"

#include "core/globals.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using varlo_test::error_report;
using varlo_test::OutputCapture;

namespace {

// The language with its globals (engine classes, constants) for one test.
struct KLSrcWorld {
	Globals *globals = nullptr;
	RIVodudaLanguage *lang = nullptr;
	KLSrcWorld() {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		lang = memnew(RIVodudaLanguage);
		lang->init();
	}
	~KLSrcWorld() {
		memdelete(lang);
		if (globals)
			memdelete(globals);
	}
	KLSrcWorld(const KLSrcWorld &) = delete;
	KLSrcWorld &operator=(const KLSrcWorld &) = delete;
};

// A script compiled from p_code; p_err receives reload's result.
Ref<RIVoduda> kl_src_compile(const char *p_code, Error *r_err = nullptr, const char *p_path = "") {
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_script_path(p_path);
	s->set_source_code(String::utf8(p_code));
	const Error err = s->reload();
	if (r_err)
		*r_err = err;
	else
		EXPECT_EQ(err, OK) << p_code;
	return s;
}

// The inner script p_name of p_outer.
Ref<RIVoduda> kl_src_inner(const Ref<RIVoduda> &p_outer, const char *p_name) {
	Ref<RIVoduda> inner = p_outer->get(p_name);
	EXPECT_TRUE(inner.is_valid()) << p_name;
	return inner;
}

std::string kl_src_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

const char *const KL_SRC_CHAIN =
		"extends Reference\n"
		"class B:\n"
		"\tvar b = _say(\"B.member\")\n"
		"\tconst ONLY_B = 7\n"
		"\tfunc _say(t):\n"
		"\t\tprint(t)\n"
		"\t\treturn t\n"
		"\tfunc _init():\n"
		"\t\tprint(\"B._init\")\n"
		"\tfunc who():\n"
		"\t\treturn \"B\"\n"
		"\tfunc base_only():\n"
		"\t\treturn b\n"
		"class C extends B:\n"
		"\tvar c = _say(\"C.member\")\n"
		"\tfunc _init():\n"
		"\t\tprint(\"C._init\")\n"
		"\tfunc who():\n"
		"\t\treturn \"C\"\n";

} // namespace

TEST(KLScriptSource, DerivedInitializationOrderAndSlots) {
	KLSrcWorld world;
	Ref<RIVoduda> top = kl_src_compile(KL_SRC_CHAIN);
	ASSERT_TRUE(top->is_valid());
	Ref<RIVoduda> c = kl_src_inner(top, "C");
	ASSERT_TRUE(c.is_valid());

	OutputCapture capture;
	Variant::CallError err;
	Variant made = c->call("new", nullptr, 0, err);
	EXPECT_EQ(capture.take(), "C.member\nB.member\nB._init\nC._init\n");
	Object *o = made;
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(kl_src_str(o->call("who")), "C");
	EXPECT_EQ(kl_src_str(o->call("base_only")), "B.member");
	EXPECT_EQ(kl_src_str(o->get("ONLY_B")), "7");
	EXPECT_EQ(c->debug_get_member_indices().size(), 2);
	EXPECT_EQ(c->debug_get_member_indices().find("b")->get().index, 0);
	EXPECT_EQ(c->debug_get_member_indices().find("c")->get().index, 1);
	EXPECT_TRUE(c->instance_has(o));
	made = Variant();
	EXPECT_FALSE(c->instance_has(o)); // compares the pointer only
}

// Which objects have an instance of a script: a live object whose current
// instance that very script made (not a base's, nor a script extending it,
// nor one it had before); never a freed object, whose pointer is not read.
TEST(KLScriptSource, InstanceHasAnswersForTheScriptsOwnLiveInstancesOnly) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> top = kl_src_compile(
			"extends Reference\n"
			"class B:\n"
			"\tvar b = 1\n"
			"\tfunc swap_and_ask(to, was):\n"
			"\t\tset_script(to)\n"
			"\t\treturn str(was.instance_has(self), \" \", to.instance_has(self))\n"
			"class C extends B:\n"
			"\tvar c = 2\n");
	Ref<RIVoduda> b = kl_src_inner(top, "B");
	Ref<RIVoduda> c = kl_src_inner(top, "C");
	ASSERT_TRUE(b.is_valid() && c.is_valid());
	Variant::CallError err;
	Variant of_c = c->call("new", nullptr, 0, err);
	Variant of_b = b->call("new", nullptr, 0, err);
	Object *plain = memnew(Object);
	struct Row {
		const char *what;
		const Object *object;
		const Ref<RIVoduda> *script;
		bool has;
	};
	const Row rows[] = {
		{ "its own", of_c, &c, true },
		{ "a derived script's, asked of the base", of_c, &b, false },
		{ "a base's, asked of the derived script", of_b, &c, false },
		{ "another file's class", of_b, &top, false },
		{ "no script", plain, &c, false },
		{ "null", nullptr, &c, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ((*r.script)->instance_has(r.object), r.has);
	}
	memdelete(plain);
	// A function still running on the instance its object replaced: the
	// object's instance is the new script's now.
	EXPECT_EQ(kl_src_str(of_b.call("swap_and_ask", Variant(c), Variant(b))), "False True");
	EXPECT_TRUE(c->instance_has(of_b));
	const Object *gone = of_c;
	of_c = Variant();
	EXPECT_FALSE(c->instance_has(gone));
}

namespace {

// The registry's lock (_global_mutex, which a walk over the live objects
// holds), counting the times it is taken while it stands in for the one
// installed, which it still locks.
class KLSrcCountedGlobalLock : public Mutex {
	Mutex *inner;

public:
	int locks = 0;

	void lock() override {
		locks++;
		if (inner)
			inner->lock();
	}
	void unlock() override {
		if (inner)
			inner->unlock();
	}
	Error try_lock() override {
		locks++;
		return inner ? inner->try_lock() : OK;
	}
	KLSrcCountedGlobalLock() :
			inner(_global_mutex) { _global_mutex = this; }
	~KLSrcCountedGlobalLock() { _global_mutex = inner; }
};

} // namespace

// The answer costs a look-up among the owners the script lists, whatever
// else lives: before, every question walked the registry of all live
// objects under its lock. The questions take that lock never, and the same
// questions take the same steps with twenty times as many objects alive,
// each reading at most the one object it names.
TEST(KLScriptSource, InstanceHasTakesNoWalkOverTheLiveObjects) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = kl_src_compile("extends Reference\nvar m = 1\n");
	Ref<RIVoduda> other = kl_src_compile("extends Reference\n");
	Ref<RIVoduda> bystander = kl_src_compile("extends Reference\n");
	Variant::CallError err;
	const Variant of_other = other->call("new", nullptr, 0, err);
	std::vector<Variant> made;
	for (int i = 0; i < 1000; i++)
		made.push_back(s->call("new", nullptr, 0, err));
	// Each pair asks both scripts about one of s's instances.
	const uint64_t pairs = 20000;
	// The steps of the questions, and how many were answered yes.
	auto ask = [&](int &r_found) {
		const uint64_t before = kl_instance_look_up_steps();
		r_found = 0;
		for (uint64_t i = 0; i < pairs; i++) {
			const Object *o = made[i % made.size()];
			r_found += s->instance_has(o) + other->instance_has(o);
		}
		return kl_instance_look_up_steps() - before;
	};
	int found = 0;
	uint64_t steps = 0;
	{
		KLSrcCountedGlobalLock registry_lock;
		steps = ask(found);
		EXPECT_EQ(registry_lock.locks, 0);
	}
	EXPECT_EQ(found, int(pairs));
	// Of each pair, each question probes a record at least and the yes
	// reads its object; a question probes at most one record more than its
	// script's table holds (s's: one per owner at most; other's: one).
	EXPECT_GE(steps, pairs * 3);
	EXPECT_LE(steps, pairs * ((made.size() + 1 + 1) + (1 + 1)));

	std::vector<Object *> plain;
	std::vector<Variant> others_made;
	for (int i = 0; i < 20000; i++)
		plain.push_back(memnew(Object));
	for (int i = 0; i < 1000; i++)
		others_made.push_back(bystander->call("new", nullptr, 0, err));
	EXPECT_EQ(ask(found), steps);
	EXPECT_EQ(found, int(pairs));
	for (Object *o : plain)
		memdelete(o);
}

TEST(KLScriptSource, SetgetThroughTheOwnerAndConstantsAndStatics) {
	KLSrcWorld world;
	Ref<RIVoduda> s = kl_src_compile(
			"extends Reference\n"
			"const K = 3\n"
			"var x = 1 setget set_x, get_x\n"
			"func set_x(v):\n"
			"\tprint(\"set \", v, \" held \", x)\n"
			"func get_x():\n"
			"\treturn x * 10\n"
			"static func twice(a):\n"
			"\treturn a * 2\n");
	Variant::CallError err;
	const Variant four = 4;
	const Variant *args[1] = { &four };
	EXPECT_EQ(kl_src_str(s->call("twice", args, 1, err)), "8");
	EXPECT_EQ(kl_src_str(s->get("K")), "3");

	Variant made = s->call("new", nullptr, 0, err);
	Object *o = made;
	ASSERT_NE(o, nullptr);
	OutputCapture capture;
	o->set("x", 5);
	EXPECT_EQ(capture.take(), "set 5 held 5\n");
	EXPECT_EQ(kl_src_str(o->get("x")), "50");
	EXPECT_EQ(kl_src_str(o->get("K")), "3");
}

TEST(KLScriptSource, InnerScriptsCarryTheFilesPathAtEveryDepth) {
	KLSrcWorld world;
	Ref<RIVoduda> top = kl_src_compile(
			"extends Reference\n"
			"class A:\n"
			"\tclass AA:\n"
			"\t\tvar z = 1\n",
			nullptr, "res://deep.kl");
	Ref<RIVoduda> a = kl_src_inner(top, "A");
	ASSERT_TRUE(a.is_valid());
	Ref<RIVoduda> aa = kl_src_inner(a, "AA");
	ASSERT_TRUE(aa.is_valid());
	EXPECT_EQ(a->get_script_path(), "res://deep.kl");
	EXPECT_EQ(aa->get_script_path(), "res://deep.kl");
	// Valid with their file, so they can be attached to objects.
	EXPECT_TRUE(a->can_instance());
	EXPECT_TRUE(aa->can_instance());
	Object *o = memnew(Object);
	o->set_script(aa.get_ref_ptr());
	EXPECT_NE(o->get_script_instance(), nullptr);
	memdelete(o);
}

TEST(KLScriptSource, SourcePropertyCompilesTheText) {
	KLSrcWorld world;
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set("script/source", "extends Reference\nconst K = 9\n");
	EXPECT_TRUE(s->is_valid());
	EXPECT_EQ(kl_src_str(s->get("K")), "9");
}

TEST(KLScriptSource, CompileErrorsAreReportedWithTheScriptPath) {
	KLSrcWorld world;
	OutputCapture capture;
	Error err = OK;
	Ref<RIVoduda> s = kl_src_compile("extends NoSuchClassAnywhere\n", &err, "res://bad.kl");
	EXPECT_EQ(err, ERR_COMPILATION_FAILED);
	EXPECT_FALSE(s->is_valid());
	const std::vector<std::string> errors = capture.errors();
	ASSERT_EQ(errors.size(), 2u);
	EXPECT_EQ(errors[0].rfind("Compile Error: ", 0), 0u) << errors[0];
	EXPECT_EQ(errors[1], "Method/Function Failed, returning: ERR_COMPILATION_FAILED");
	EXPECT_NE(capture.text().find("At: res://bad.kl:1."), std::string::npos) << capture.text();
}

// ---- in a running scene tree ------------------------------------------------------

namespace {

class KLScriptTreeTest : public node_test::SceneTestBase {};

const char *const KL_SRC_NODE =
		"extends Node\n"
		"class Base extends Node:\n"
		"\tfunc _ready():\n"
		"\t\tprint(\"Base._ready\")\n"
		"\tfunc _process(d):\n"
		"\t\tprint(\"Base._process\")\n"
		"\tfunc _notification(what):\n"
		"\t\tif what == 13:\n"
		"\t\t\tprint(\"Base._notification ready\")\n"
		"class Leaf extends Base:\n"
		"\tfunc _ready():\n"
		"\t\tprint(\"Leaf._ready\")\n"
		"\t\tset_process(true)\n"
		"\t\tset_fixed_process(true)\n"
		"\t\tset_process_input(true)\n"
		"\tfunc _process(d):\n"
		"\t\tprint(\"Leaf._process\")\n"
		"\tfunc _fixed_process(d):\n"
		"\t\tprint(\"Leaf._fixed_process\")\n"
		"\tfunc _input(ev):\n"
		"\t\tprint(\"Leaf._input\")\n"
		"\tfunc _notification(what):\n"
		"\t\tif what == 13:\n"
		"\t\t\tprint(\"Leaf._notification ready\")\n";

} // namespace

TEST_F(KLScriptTreeTest, CallbacksArriveInChainOrder) {
	KLSrcWorld world;
	node_test::RunningTree t;
	Ref<RIVoduda> top = kl_src_compile(KL_SRC_NODE);
	Ref<RIVoduda> leaf = kl_src_inner(top, "Leaf");
	ASSERT_TRUE(leaf.is_valid());

	Node *n = node_test::make_node<Node>("N");
	n->set_script(leaf.get_ref_ptr());
	ASSERT_NE(n->get_script_instance(), nullptr);

	OutputCapture capture;
	t.root()->add_child(n);
	// The engine class hears a notification first (its ready handler runs
	// "_ready" root first), then the scripts, most derived first.
	EXPECT_EQ(capture.take(),
			"Base._ready\nLeaf._ready\n"
			"Leaf._notification ready\nBase._notification ready\n");
	t.tree->iteration(0.5);
	EXPECT_EQ(capture.take(), "Leaf._fixed_process\n");
	t.tree->idle(0.5);
	EXPECT_EQ(capture.take(), "Leaf._process\nBase._process\n");
	InputEvent ev;
	ev.type = InputEvent::KEY;
	t.tree->input_event(ev);
	EXPECT_EQ(capture.take(), "Leaf._input\n");
}

TEST_F(KLScriptTreeTest, ScriptOfAnotherEngineClassGetsNoInstanceOnANode) {
	KLSrcWorld world;
	Ref<RIVoduda> s = kl_src_compile("extends Reference\n");
	Node *n = node_test::make_node<Node>("N");
	OutputCapture capture;
	n->set_script(s.get_ref_ptr());
	EXPECT_EQ(n->get_script_instance(), nullptr);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: __null" }));
	memdelete(n);
}

// ---- compiled token files ----------------------------------------------------------

namespace {

// A scratch file, in a folder of its own, removed at the end of the test.
struct KLSrcFile {
	varlo_test::TempDir dir{ "varlo_klsrc_" };
	std::string path;
	explicit KLSrcFile(const char *p_name) :
			path(dir.file(p_name)) {}
	String str() const { return String::utf8(path.c_str()); }
	void write_plain(const Vector<uint8_t> &p_bytes) const {
		FileAccess *f = FileAccess::open(str(), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		f->store_buffer(p_bytes.ptr(), p_bytes.size());
		f->close();
		memdelete(f);
	}
	void write_encrypted(const Vector<uint8_t> &p_bytes, uint8_t p_key_byte) const {
		FileAccess *f = FileAccess::open(str(), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Vector<uint8_t> key;
		key.resize(32);
		for (int i = 0; i < 32; i++)
			key.ptr()[i] = p_key_byte;
		ASSERT_EQ(fae->open_and_parse(f, key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae->store_buffer(p_bytes.ptr(), p_bytes.size());
		fae->close();
		memdelete(fae);
	}
};

const char *const KL_SRC_SMALL = "extends Reference\nconst K = 5\nclass In:\n\tconst J = 6\n";

} // namespace

TEST(KLScriptSourceFiles, CompiledTokensLoadLikeTheSource) {
	KLSrcWorld world;
	const Vector<uint8_t> bytes = KLTokenizerBuffer::parse_code_string(KL_SRC_SMALL);
	ASSERT_GT(bytes.size(), 0);
	KLSrcFile klc("a.klc");
	klc.write_plain(bytes);
	KLSrcFile kle("a.kle");
	kle.write_encrypted(bytes, 0); // the default key
	for (const KLSrcFile *f : { &klc, &kle }) {
		SCOPED_TRACE(f->path);
		Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
		ASSERT_EQ(s->load_byte_code(f->str()), OK);
		EXPECT_TRUE(s->is_valid());
		EXPECT_EQ(kl_src_str(s->get("K")), "5");
		Ref<RIVoduda> in = kl_src_inner(s, "In");
		ASSERT_TRUE(in.is_valid());
		EXPECT_EQ(in->get_script_path(), f->str());
	}
}

TEST(KLScriptSourceFiles, EncryptionKeyComesFromTheProjectSetting) {
	KLSrcWorld world;
	const Vector<uint8_t> bytes = KLTokenizerBuffer::parse_code_string(KL_SRC_SMALL);
	KLSrcFile kle("k.kle");
	kle.write_encrypted(bytes, 0xab);
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	{
		OutputCapture capture;
		EXPECT_EQ(s->load_byte_code(kle.str()), ERR_FILE_CORRUPT);
	}
	std::string hex;
	for (int i = 0; i < 32; i++)
		hex += "ab";
	Globals::get_singleton()->set("script/encryption_key", String(hex.c_str()));
	EXPECT_EQ(s->load_byte_code(kle.str()), OK);
	EXPECT_EQ(kl_src_str(s->get("K")), "5");

	// A malformed key is reported and the default one used.
	Globals::get_singleton()->set("script/encryption_key", "abc");
	OutputCapture capture;
	EXPECT_EQ(s->load_byte_code(kle.str()), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.errors().front(), "Setting 'script/encryption_key' must be 64 hex digits; using the default key.");
}

TEST(KLScriptSourceFiles, DamagedTokensReportTheLoadOperation) {
	KLSrcWorld world;
	Vector<uint8_t> bytes = KLTokenizerBuffer::parse_code_string(KL_SRC_SMALL);
	bytes.resize(bytes.size() / 2);
	KLSrcFile klc("cut.klc");
	klc.write_plain(bytes);
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	OutputCapture capture;
	EXPECT_EQ(s->load_byte_code(klc.str()), ERR_PARSE_ERROR);
	EXPECT_FALSE(s->is_valid());
	const std::string out = capture.text();
	// The reader reports what it refused; then the load names itself.
	EXPECT_NE(out.find("\x1b[1;31;40mERROR: RIVoduda::load_byte_code: \x1b[1;37;40mParse Error: "), std::string::npos) << out;
	EXPECT_NE(out.find("Method/Function Failed, returning: ERR_PARSE_ERROR"), std::string::npos) << out;
	EXPECT_EQ(out.find("Parse Error: Parse Error:"), std::string::npos) << out;
}

// ---- the debugger ------------------------------------------------------------------

TEST(KLScriptSourceDebugger, ParseErrorOfReloadBreaksIntoTheDebugger) {
	KLSrcWorld world;
	kl_lang_test::MainThreadSetter::make_caller_main();
	kl_lang_test::RecordingDebugger debugger;
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_source_code("var a = 'x");
	OutputCapture capture;
	EXPECT_EQ(s->reload(), ERR_PARSE_ERROR);
	ASSERT_EQ(debugger.breaks.size(), 1u);
	EXPECT_EQ(debugger.breaks[0].error, "Parser Error: Unterminated String");
	EXPECT_FALSE(debugger.breaks[0].can_continue);
}

TEST(KLScriptSource, ExportedMembersListRootFirstInDeclarationOrder) {
	KLSrcWorld world;
	Ref<RIVoduda> top = kl_src_compile(
			"extends Reference\n"
			"class B:\n"
			"\texport var zb = 1\n"
			"\texport(String) var ab = \"s\"\n"
			"class C extends B:\n"
			"\tvar hidden = 0\n"
			"\texport var mc = 2.5\n");
	Ref<RIVoduda> c = kl_src_inner(top, "C");
	ASSERT_TRUE(c.is_valid());
	Variant::CallError err;
	Variant made = c->call("new", nullptr, 0, err);
	Object *o = made;
	ASSERT_NE(o, nullptr);
	// A Reference lists no script properties itself: ask the instance.
	List<PropertyInfo> props;
	ASSERT_NE(o->get_script_instance(), nullptr);
	o->get_script_instance()->get_property_list(&props);
	std::string names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "zb" || E->get().name == "ab" || E->get().name == "mc" || E->get().name == "hidden")
			names += std::string(E->get().name.utf8().get_data()) + ":" + std::to_string(E->get().type) + " ";
	}
	EXPECT_EQ(names, "zb:2 ab:4 mc:3 ");
}
