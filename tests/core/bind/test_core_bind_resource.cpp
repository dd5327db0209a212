/*************************************************************************/
/*  test_core_bind_resource.cpp                                          */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

namespace {

typedef std::vector<std::string> Strings;

using varlo_test::str;

Strings cbr_strings(const DVector<String> &p_array) {
	Strings out;
	for (int i = 0; i < p_array.size(); i++)
		out.push_back(str(p_array.get(i)));
	return out;
}

// What the fake format was asked, in order.
Strings cbr_log;

// A type of its own lets the fake formats claim exactly these resources and leave those of other
// formats alone.
class BindThing : public Resource {
	OBJ_TYPE(BindThing, Resource);
};

// Reads any existing ".fkr" file as a BindThing; writes nothing.
class BindFakeLoader : public ResourceFormatLoader {
public:
	RES load(const String &p_path, const String &p_original_path) override {
		// Logged before the file is looked for, so a load that fails here is noted too. A test can
		// then count how often the format was really asked, as opposed to the cache answering.
		cbr_log.push_back("load " + str(p_path));
		if (!FileAccess::exists(p_path))
			return RES();
		return RES(memnew(BindThing));
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("fkr"); }
	bool handles_type(const String &p_type) const override { return p_type == "BindThing"; }
	String get_resource_type(const String &p_path) const override { return recognize(p_path) ? "BindThing" : ""; }
	// The list is fixed and ignores the path, so a test knows both names and their order without a
	// real file to parse.
	void get_dependencies(const String &p_path, List<String> *p_dependencies) override {
		p_dependencies->push_back("res://dep_a.fkr");
		p_dependencies->push_back("res://dep_b.fkr");
	}
};

class BindFakeSaver : public ResourceFormatSaver {
public:
	// Nothing reaches the disk. The log line, with the flags as a decimal number, is the only
	// trace that a save got this far.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags) override {
		cbr_log.push_back("save " + str(p_path) + " " + std::to_string(p_flags));
		return OK;
	}
	// The resource is used without a null check, so a null one has to be refused before the
	// formats are asked.
	bool recognize(const RES &p_resource) const override { return p_resource->is_type("BindThing"); }
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override {
		p_extensions->push_back("fkr");
		p_extensions->push_back("fkr2");
	}
};

// The registries are given the addresses of these two and are never told to forget them, so they
// are globals that outlive every test.
BindFakeLoader bind_loader;
BindFakeSaver bind_saver;

class CoreBindResourceTest : public ::testing::Test {
protected:
	ScratchProject project;
	Object *loader = nullptr;
	Object *saver = nullptr;

	void SetUp() override {
		static bool registered = false;
		// SetUp runs before each test but the registries last for the whole process. The flag
		// keeps the same loader and saver from being added again each time.
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<BindThing>();
			ResourceLoader::add_resource_format_loader(&bind_loader);
			ResourceSaver::add_resource_format_saver(&bind_saver);
		}
		ASSERT_TRUE(project.make("varlo_cbr", false));
		ScratchProject::write_file(project.root() + "/game/thing.fkr", "x");
		loader = _ResourceLoader::get_singleton();
		saver = _ResourceSaver::get_singleton();
		ASSERT_NE(loader, nullptr);
		ASSERT_NE(saver, nullptr);
		// The log is shared by all tests, so each one starts with it empty.
		cbr_log.clear();
	}
	void TearDown() override {
		// One test switches this global setting off, so it is put back here whether or not that
		// test passed.
		ResourceLoader::set_abort_on_missing_resources(true);
		project.release();
		// The local references of the test body are gone by now, so a resource still cached means
		// that something leaked a reference.
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}
};

TEST(CoreBindResourceRegistry, MethodsAndDefaults) {
	struct Row {
		const char *type;
		Strings methods;
	};
	const Row rows[] = {
		{ "_ResourceLoader", { "load_interactive", "load", "get_recognized_extensions_for_type", "set_abort_on_missing_resources", "get_dependencies", "has" } },
		{ "_ResourceSaver", { "save", "get_recognized_extensions" } },
		{ "ResourceInteractiveLoader", { "get_resource", "poll", "wait", "get_stage", "get_stage_count" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		List<MethodInfo> methods;
		ObjectTypeDB::get_method_list(row.type, &methods, true);
		Strings got;
		for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next())
			got.push_back(str(e->get().name));
		// The registry lists methods in its own order.
		Strings expected = row.methods;
		std::sort(got.begin(), got.end());
		std::sort(expected.begin(), expected.end());
		EXPECT_EQ(got, expected);
	}
	struct Defaults {
		const char *type;
		const char *method;
		// How many trailing arguments a script may leave out: with 2 for load, the path alone is
		// enough.
		int count;
	};
	const Defaults defaults[] = {
		{ "_ResourceLoader", "load_interactive", 1 },
		{ "_ResourceLoader", "load", 2 },
		{ "_ResourceLoader", "has", 0 },
		{ "_ResourceSaver", "save", 1 },
	};
	for (const Defaults &d : defaults) {
		SCOPED_TRACE(d.method);
		EXPECT_EQ(ObjectTypeDB::get_method(d.type, d.method)->get_default_argument_count(), d.count);
	}
	// Scripts get an interactive loader only from load_interactive and cannot create one by name.
	EXPECT_FALSE(ObjectTypeDB::can_instance("ResourceInteractiveLoader"));
}

TEST_F(CoreBindResourceTest, HasAnswersForLoadedResourcesOnly) {
	EXPECT_FALSE(bool(loader->call("has", "res://thing.fkr"))); // on disk, never loaded
	RES res = loader->call("load", "res://thing.fkr");
	ASSERT_TRUE(res.is_valid());
	EXPECT_TRUE(bool(loader->call("has", "res://thing.fkr")));
	// This was the last reference. The cache does not keep a resource alive, so its entry goes at
	// once.
	res.unref();
	EXPECT_FALSE(bool(loader->call("has", "res://thing.fkr")));
}

TEST_F(CoreBindResourceTest, HasLocalizesAFileSystemPath) {
	RES res = loader->call("load", "res://thing.fkr");
	ASSERT_TRUE(res.is_valid());
	EXPECT_TRUE(bool(loader->call("has", String::utf8((project.root() + "/game/thing.fkr").c_str()))));
}

TEST_F(CoreBindResourceTest, LoadWithAndWithoutTheCache) {
	RES cached = loader->call("load", "res://thing.fkr");
	ASSERT_TRUE(cached.is_valid());
	RES again = loader->call("load", "res://thing.fkr", "BindThing");
	EXPECT_EQ(again.ptr(), cached.ptr());
	// The last argument bypasses the cache: the file is read again into a second object, and the
	// cached one keeps its place.
	RES fresh = loader->call("load", "res://thing.fkr", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh.ptr(), cached.ptr());
	EXPECT_EQ(ResourceCache::get("res://thing.fkr").ptr(), cached.ptr());
	// Three loads but two entries, since the second was answered from the cache without asking the
	// format.
	EXPECT_EQ(cbr_log, (Strings{ "load res://thing.fkr", "load res://thing.fkr" }));

	OutputCapture cap;
	EXPECT_TRUE(loader->call("load", "res://missing.fkr").is_zero());
	EXPECT_EQ(cap.errors(), Strings{ "Method/Function Failed, returning: RES()" });
}

TEST_F(CoreBindResourceTest, InteractiveLoadThroughTheScriptMethods) {
	// Kept so that the interactive load finds the resource in the cache and has nothing left to
	// read.
	RES cached = loader->call("load", "res://thing.fkr");
	Variant v = loader->call("load_interactive", "res://thing.fkr");
	// A bare pointer. The reference that keeps the loader alive is in v, so v has to outlive every
	// use of ril.
	Object *ril = v;
	ASSERT_NE(ril, nullptr);
	EXPECT_TRUE(ril->is_type("ResourceInteractiveLoader"));
	EXPECT_EQ(int(ril->call("get_stage_count")), 1);
	// Here the end-of-file code means finished, not failed: the single stage is already done at
	// the first poll, and wait answers the same.
	EXPECT_EQ(int(ril->call("poll")), int(ERR_FILE_EOF));
	EXPECT_EQ(int(ril->call("wait")), int(ERR_FILE_EOF));
	EXPECT_EQ(int(ril->call("get_stage")), 1);
	RES got = ril->call("get_resource");
	EXPECT_EQ(got.ptr(), cached.ptr());
}

TEST_F(CoreBindResourceTest, ListsBecomeStringArrays) {
	struct Row {
		const char *type;
		bool lists_fkr;
	};
	const Row rows[] = { { "BindThing", true }, { "", true }, { "Other", false } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		Variant v = loader->call("get_recognized_extensions_for_type", row.type);
		ASSERT_EQ(v.get_type(), Variant::STRING_ARRAY);
		Strings got = cbr_strings(v);
		// Formats registered by other code may add extensions of their own, so only the presence
		// of fkr is checked, not the whole list.
		bool has_fkr = false;
		for (const std::string &e : got)
			has_fkr = has_fkr || e == "fkr";
		EXPECT_EQ(has_fkr, row.lists_fkr);
	}

	Variant deps = loader->call("get_dependencies", "res://thing.fkr");
	ASSERT_EQ(deps.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(cbr_strings(deps), (Strings{ "res://dep_a.fkr", "res://dep_b.fkr" }));

	loader->call("set_abort_on_missing_resources", false);
	EXPECT_FALSE(ResourceLoader::get_abort_on_missing_resources());
}

TEST_F(CoreBindResourceTest, SaverRefusesANullResource) {
	Ref<BindThing> thing = memnew(BindThing);
	// The flags arrive combined: 4 | 32 is the 36 in the log line checked at the end.
	EXPECT_EQ(int(saver->call("save", "res://out.fkr", thing, 4 | 32)), int(OK));
	// The fake saver offers only fkr and fkr2, so a png path is turned down before save is called
	// and leaves no log entry.
	EXPECT_EQ(int(saver->call("save", "res://out.png", thing)), int(ERR_FILE_UNRECOGNIZED));
	Variant exts = saver->call("get_recognized_extensions", thing);
	ASSERT_EQ(exts.get_type(), Variant::STRING_ARRAY);
	Strings got = cbr_strings(exts);
	// The next check steps back two from the end, which needs at least two elements.
	ASSERT_GE(got.size(), 2u);
	EXPECT_EQ(Strings(got.end() - 2, got.end()), (Strings{ "fkr", "fkr2" }));

	OutputCapture cap;
	EXPECT_EQ(int(saver->call("save", "res://out.fkr", Variant())), int(ERR_INVALID_PARAMETER));
	Variant none = saver->call("get_recognized_extensions", Variant());
	// A null resource still gives an array of the declared type, only empty, so a script can loop
	// over it without a check.
	EXPECT_EQ(none.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(cbr_strings(none), Strings{});
	EXPECT_EQ(cap.errors(), (Strings{ "Condition ' p_resource.is_null() ' is true. returned: ERR_INVALID_PARAMETER", "Condition ' p_resource.is_null() ' is true. returned: DVector<String>()" }));
	EXPECT_EQ(cbr_log, Strings{ "save res://out.fkr 36" });
}

} // namespace
