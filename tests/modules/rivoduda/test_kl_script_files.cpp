/*************************************************************************/
/*  test_kl_script_files.cpp                                             */
/*************************************************************************/
// Tests of scripts that extend other script files of a project: slots,
// initialization order and calls along a chain of files, constants and inner
// classes of a base file, a base in use refusing to recompile (its own
// instances, or those of a script extending it), and a script whose base
// recompiled with other members making no instance until it recompiles.

#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/register_types.h"

#include "core/io/resource_loader.h"
#include "core/path_remap.h"
#include "core/translation.h"
#include "tests/support/scratch_project.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

namespace {

std::string kl_sf_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// A project whose "res://" is a scratch folder, with the language installed.
class KLScriptFilesTest : public ::testing::Test {
protected:
	ScratchProject project;
	TranslationServer *ts = nullptr;
	PathRemap *remap = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_klsf", false));
		ts = memnew(TranslationServer);
		remap = memnew(PathRemap);
		register_rivoduda_types();
		RIVodudaLanguage::get_singleton()->init();
		write("a.kl",
				"extends Reference\n"
				"const FROM_A = 1\n"
				"var a = _say(\"a.member\")\n"
				"class Tool:\n"
				"\tconst T = 2\n"
				"func _say(t):\n"
				"\tprint(t)\n"
				"\treturn t\n"
				"func _init(x):\n"
				"\tprint(\"a._init \", x)\n"
				"func name():\n"
				"\treturn \"a\"\n");
		write("b.kl",
				"extends \"a.kl\"\n"
				"var b = _say(\"b.member\")\n"
				"func _init().(\"from b\"):\n"
				"\tprint(\"b._init\")\n"
				"func name():\n"
				"\treturn \"b\"\n"
				"func slots():\n"
				"\treturn str(a, \",\", b)\n");
	}
	void TearDown() override {
		unregister_rivoduda_types();
		memdelete(remap);
		memdelete(ts);
		project.release();
	}

	void write(const std::string &p_name, const std::string &p_bytes) { ScratchProject::write_file(project.root() + "/game/" + p_name, p_bytes); }
};

} // namespace

TEST_F(KLScriptFilesTest, ChainOfFilesInitializesAndCallsInOrder) {
	Ref<RIVoduda> b = ResourceLoader::load("res://b.kl");
	ASSERT_TRUE(b.is_valid());
	ASSERT_TRUE(b->is_valid());
	EXPECT_EQ(kl_sf_str(b->get_base()->get_path()), "res://a.kl");

	OutputCapture capture;
	Variant::CallError err;
	Variant made = b->call("new", nullptr, 0, err);
	EXPECT_EQ(capture.take(), "b.member\na.member\na._init from b\nb._init\n");
	Object *o = made;
	ASSERT_NE(o, nullptr);
	EXPECT_EQ(kl_sf_str(o->call("name")), "b");
	EXPECT_EQ(kl_sf_str(o->call("slots")), "a.member,b.member");
	EXPECT_EQ(kl_sf_str(o->get("FROM_A")), "1");
	EXPECT_EQ(kl_sf_str(b->get("FROM_A")), "1");
	// An inner class of the base file, found through the constants.
	Ref<RIVoduda> inner = b->get("Tool");
	ASSERT_TRUE(inner.is_valid());
	EXPECT_EQ(kl_sf_str(inner->get("T")), "2");
	EXPECT_EQ(kl_sf_str(inner->get_script_path()), "res://a.kl");
}

TEST_F(KLScriptFilesTest, BaseWithInstancesRefusesToRecompile) {
	Ref<RIVoduda> a = ResourceLoader::load("res://a.kl");
	ASSERT_TRUE(a.is_valid());
	Ref<RIVoduda> b = ResourceLoader::load("res://b.kl");
	ASSERT_TRUE(b.is_valid());
	Variant::CallError err;
	Variant made = b->call("new", nullptr, 0, err);
	ASSERT_NE(made.operator Object *(), nullptr);
	// The instance is listed under its own script only.
	EXPECT_EQ(b->reload(), ERR_ALREADY_IN_USE);
	made = Variant();
	OutputCapture capture;
	EXPECT_EQ(b->reload(), OK);
	EXPECT_TRUE(b->is_valid());
}

// inst2dict then dict2inst gives a new instance of the same inner class with
// the members the dictionary kept, its own and its base's; members the
// dictionary lacks keep their initial values.
TEST_F(KLScriptFilesTest, DictionaryOfAnInstanceMakesItAgainWithItsMembers) {
	write("keep.kl",
			"extends Reference\n"
			"class Base:\n"
			"\tvar base_hp = 1\n"
			"class Unit extends Base:\n"
			"\tvar hp = 10\n"
			"\tvar label = \"new\"\n"
			"func make():\n"
			"\tvar u = Unit.new()\n"
			"\tu.hp = 3\n"
			"\tu.label = \"kept\"\n"
			"\tu.base_hp = 7\n"
			"\treturn u\n"
			"func round_trip(u):\n"
			"\tvar d = inst2dict(u)\n"
			"\td.erase(\"label\")\n"
			"\treturn dict2inst(d)\n");
	Ref<RIVoduda> s = ResourceLoader::load("res://keep.kl");
	ASSERT_TRUE(s.is_valid());
	ASSERT_TRUE(s->is_valid());
	Variant::CallError err;
	Variant holder = s->call("new", nullptr, 0, err);
	Object *o = holder;
	ASSERT_NE(o, nullptr);
	Variant unit = o->call("make");
	Variant again = o->call("round_trip", unit);
	Object *copy = again;
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, (Object *)unit);
	EXPECT_EQ(kl_sf_str(copy->get("hp")), "3");
	EXPECT_EQ(kl_sf_str(copy->get("base_hp")), "7");
	EXPECT_EQ(kl_sf_str(copy->get("label")), "new");
}

// ---- reloading a base ------------------------------------------------------

namespace {

// A base whose member `a` its functions add to, and a second form of it
// with another member before `a`, which moves `a` to the slot of the
// derived scripts' first own member.
const char *const KL_SF_BASE =
		"extends Reference\n"
		"var a = 1\n"
		"func bump():\n"
		"\ta += 100\n"
		"\treturn a\n";
const char *const KL_SF_BASE_MOVED =
		"extends Reference\n"
		"var pad = 0\n"
		"var a = 1\n"
		"func bump():\n"
		"\ta += 100\n"
		"\treturn a\n";
// The same members as KL_SF_BASE, another body.
const char *const KL_SF_BASE_BODY =
		"extends Reference\n"
		"var a = 1\n"
		"func bump():\n"
		"\ta += 1000\n"
		"\treturn a\n";

// The scripts that extend base_<p_tag>.kl, in files of that tag: a file's
// class, one that extends that one, and an inner class of another file.
struct KLSfDerived {
	Ref<RIVoduda> base;
	Ref<RIVoduda> file; // derived_<tag>.kl
	Ref<RIVoduda> deeper; // deeper_<tag>.kl, extends the one above
	Ref<RIVoduda> holder; // holder_<tag>.kl, whose inner class Inner extends the base
	Ref<RIVoduda> inner;
};

} // namespace

class KLScriptFilesReloadTest : public KLScriptFilesTest {
protected:
	KLSfDerived make(const std::string &p_tag) {
		const std::string own =
				"var d = 5\n"
				"func slots():\n"
				"\treturn str(a, \",\", d)\n";
		write("base_" + p_tag + ".kl", KL_SF_BASE);
		write("derived_" + p_tag + ".kl", "extends \"base_" + p_tag + ".kl\"\n" + own);
		write("deeper_" + p_tag + ".kl", "extends \"derived_" + p_tag + ".kl\"\nvar e = 9\n");
		write("holder_" + p_tag + ".kl", "extends Reference\nclass Inner extends \"res://base_" + p_tag + ".kl\":\n\tvar d = 5\n\tfunc slots():\n\t\treturn str(a, \",\", d)\n");
		KLSfDerived s;
		s.base = ResourceLoader::load(String::utf8(("res://base_" + p_tag + ".kl").c_str()));
		s.file = ResourceLoader::load(String::utf8(("res://derived_" + p_tag + ".kl").c_str()));
		s.deeper = ResourceLoader::load(String::utf8(("res://deeper_" + p_tag + ".kl").c_str()));
		s.holder = ResourceLoader::load(String::utf8(("res://holder_" + p_tag + ".kl").c_str()));
		EXPECT_TRUE(s.base.is_valid() && s.file.is_valid() && s.deeper.is_valid() && s.holder.is_valid());
		if (s.holder.is_valid())
			s.inner = s.holder->get("Inner");
		EXPECT_TRUE(s.inner.is_valid());
		return s;
	}
	static Ref<RIVoduda> pick(const KLSfDerived &p_s, const std::string &p_which) {
		return p_which == "file" ? p_s.file : p_which == "deeper" ? p_s.deeper
																  : p_s.inner;
	}
};

// Before, the base recompiled with OK under a live instance of a script
// extending it: the instance kept the old slots and the new base code wrote
// `a` into the slot of the derived member `d` (5 became 105). The reload is
// refused as for the base's own instances, and the instance runs on with
// the code it was made with.
TEST_F(KLScriptFilesReloadTest, ABaseRefusesToRecompileWhileAScriptExtendingItHasInstances) {
	const char *const kinds[] = { "file", "deeper", "inner" };
	for (const char *kind : kinds) {
		SCOPED_TRACE(kind);
		KLSfDerived s = make(std::string("live_") + kind);
		Variant::CallError err;
		Variant obj = pick(s, kind)->call("new", nullptr, 0, err);
		ASSERT_NE(obj.operator Object *(), nullptr);
		s.base->set_source_code(KL_SF_BASE_MOVED);
		OutputCapture capture;
		EXPECT_EQ(s.base->reload(), ERR_ALREADY_IN_USE);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' derived_instances.size() ' is true. returned: ERR_ALREADY_IN_USE" }));
		EXPECT_TRUE(s.base->is_valid());
		EXPECT_EQ(kl_sf_str(obj.call("bump")), "101");
		EXPECT_EQ(kl_sf_str(obj.call("slots")), "101,5");
		obj = Variant();
		capture.take();
		EXPECT_EQ(s.base->reload(), OK);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{}));
	}
}

// A script extending a base that recompiled with other members while the
// script had no instance lays its slots out by the old members: before, its
// new instances ran the new base code over the old slots. It makes none
// until it compiles again against the base as it is now; a base whose
// members stayed as they were (another body) leaves it as it was.
TEST_F(KLScriptFilesReloadTest, AScriptWhoseBaseChangedItsMembersMakesNoInstanceUntilItRecompiles) {
	struct Row {
		const char *kind;
		const char *base;
		const char *refusal; // empty: instances are made without a recompile
		const char *bumped; // bump() on a new instance, once made
	};
	const Row rows[] = {
		{ "file", KL_SF_BASE_MOVED, "res://derived_stale_file.kl: its base res://base_stale_file.kl was reloaded with other member variables; reload this script to make instances of it.", "101" },
		{ "deeper", KL_SF_BASE_MOVED, "res://derived_stale_deeper.kl: its base res://base_stale_deeper.kl was reloaded with other member variables; reload this script to make instances of it.", "101" },
		{ "inner", KL_SF_BASE_MOVED, "res://holder_stale_inner.kl: its base res://base_stale_inner.kl was reloaded with other member variables; reload this script to make instances of it.", "101" },
		{ "file", KL_SF_BASE_BODY, "", "1001" },
		{ "inner", KL_SF_BASE_BODY, "", "1001" },
	};
	for (const Row &r : rows) {
		const std::string tag = std::string("stale_") + r.kind + (*r.refusal ? "" : "_body");
		SCOPED_TRACE(tag);
		KLSfDerived s = make(tag);
		s.base->set_source_code(r.base);
		ASSERT_EQ(s.base->reload(), OK);
		Variant::CallError err;
		OutputCapture capture;
		Variant obj = pick(s, r.kind)->call("new", nullptr, 0, err);
		if (*r.refusal) {
			EXPECT_EQ(obj.get_type(), Variant::NIL);
			EXPECT_EQ(capture.errors(), (std::vector<std::string>{ r.refusal }));
			capture.take();
			// Recompiled from the top down, each against its base as it is.
			const std::string kind = r.kind;
			EXPECT_EQ((kind == "inner" ? s.holder : s.file)->reload(), OK);
			if (kind == "deeper") {
				EXPECT_EQ(s.deeper->reload(), OK);
			}
			Ref<RIVoduda> now = kind == "inner" ? Ref<RIVoduda>(s.holder->get("Inner")) : pick(s, kind);
			obj = now->call("new", nullptr, 0, err);
		}
		ASSERT_NE(obj.operator Object *(), nullptr);
		EXPECT_EQ(kl_sf_str(obj.call("slots")), "1,5");
		EXPECT_EQ(kl_sf_str(obj.call("bump")), r.bumped);
		EXPECT_EQ(kl_sf_str(obj.call("slots")), std::string(r.bumped) + ",5");
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{}));
	}
}
