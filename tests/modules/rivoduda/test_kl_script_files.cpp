/*************************************************************************/
/*  test_kl_script_files.cpp                                             */
/*************************************************************************/
// Tests of scripts that extend other script files of a project: slots,
// initialization order and calls along a chain of files, constants and inner
// classes of a base file, and a base in use refusing to recompile.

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
