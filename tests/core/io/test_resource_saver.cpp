/*************************************************************************/
/*  test_resource_saver.cpp                                              */
/*************************************************************************/
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Checks how ResourceSaver picks a saver, handles a temporary path change, calls the save callback
// and limits its table, using two fake savers that write no file. Each save call goes through
// ResourceSaver to a fake, which appends what it was asked to a shared log and answers with a
// preset error, so a test compares the log with the expected calls. The fakes are registered once
// per process and stay in the table, so the fixture resets their answers and both logs before each
// of its tests.
typedef std::vector<std::string> Strings;

using varlo_test::str;

// The resource type the fake savers take; plain resources they refuse.
class SavedThing : public Resource {
	OBJ_TYPE(SavedThing, Resource);
};

// What the fake savers were asked: "<saver> <path> flags=<n> res=<path the
// resource carried meanwhile>".
Strings rs_log;
Strings rs_callbacks;

class FakeSaver : public ResourceFormatSaver {
public:
	std::string name;
	Strings extensions;
	Error result = OK; // reset before every test

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags) override {
		// The path is read from the resource during the call, so a path it carries just for the
		// length of a save shows up here and nowhere else.
		rs_log.push_back(name + " " + str(p_path) + " flags=" + std::to_string(p_flags) + " res=" + str(p_resource->get_path()));
		return result;
	}
	bool recognize(const RES &p_resource) const override {
		// The validity check comes first so that a null reference is refused without being
		// dereferenced.
		return p_resource.is_valid() && p_resource->is_type("SavedThing");
	}
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override {
		// The resource is ignored, so even one that recognize refuses gets the whole list.
		for (const std::string &e : extensions)
			p_extensions->push_back(e.c_str());
	}

	FakeSaver(const char *p_name, Strings p_extensions) :
			name(p_name), extensions(p_extensions) {}
};

// "Both" and "both" overlap except for case: a path ending in ".both" suits the two savers, while
// ".fs1" suits the first alone.
FakeSaver first_saver("first", { "fs1", "Both" });
FakeSaver second_saver("second", { "both" });

void rs_register_savers() {
	// The table keeps pointers to the global savers across tests; a second registration would list
	// them twice and double the logged calls.
	static bool done = false;
	if (done)
		return;
	done = true;
	ObjectTypeDB::register_type<SavedThing>();
	ResourceSaver::add_resource_format_saver(&first_saver);
	ResourceSaver::add_resource_format_saver(&second_saver);
}

void rs_saved(const String &p_path) {
	rs_callbacks.push_back(str(p_path));
}

class ResourceSaverTest : public ::testing::Test {
protected:
	Ref<SavedThing> thing;

	void SetUp() override {
		rs_register_savers();
		first_saver.result = OK;
		second_saver.result = OK;
		rs_log.clear();
		rs_callbacks.clear();
		thing = Ref<SavedThing>(memnew(SavedThing));
		// Gives the resource a cached path, so that tests can tell whether a save changed it or
		// its cache entry.
		thing->set_path("res://old.fs1");
	}
	void TearDown() override {
		ResourceSaver::set_save_callback(nullptr);
		// The fixture's own reference must go before the count, or the cache would still hold this
		// resource's entry.
		thing.unref();
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}
};

TEST_F(ResourceSaverTest, ChoosesBySaverOrderResourceAndExtension) {
	struct Row {
		const char *path;
		Error first, second; // what each saver answers
		Error expected;
		Strings asked;
	};
	const Row rows[] = {
		{ "res://a.fs1", OK, OK, OK, { "first res://a.fs1 flags=3 res=res://old.fs1" } },
		// Extensions compare ignoring case; the first saver wins.
		{ "res://a.BOTH", OK, OK, OK, { "first res://a.BOTH flags=3 res=res://old.fs1" } },
		// A failing saver lets the next one with the extension try.
		{ "res://a.both", ERR_FILE_CANT_WRITE, OK, OK, { "first res://a.both flags=3 res=res://old.fs1", "second res://a.both flags=3 res=res://old.fs1" } },
		// When all fail, the last error is the answer.
		{ "res://a.both", ERR_FILE_CANT_WRITE, ERR_OUT_OF_MEMORY, ERR_OUT_OF_MEMORY, { "first res://a.both flags=3 res=res://old.fs1", "second res://a.both flags=3 res=res://old.fs1" } },
		{ "res://a.fs1", ERR_FILE_CANT_WRITE, OK, ERR_FILE_CANT_WRITE, { "first res://a.fs1 flags=3 res=res://old.fs1" } },
		{ "res://a.png", OK, OK, ERR_FILE_UNRECOGNIZED, {} },
		// The path goes to the saver as given.
		{ "/tmp/a.fs1", OK, OK, OK, { "first /tmp/a.fs1 flags=3 res=res://old.fs1" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		first_saver.result = row.first;
		second_saver.result = row.second;
		rs_log.clear();
		OutputCapture cap;
		// The two flags together make the 3 in the expected log lines. Without FLAG_CHANGE_PATH
		// the savers see the old path, whatever path is being saved to.
		EXPECT_EQ(ResourceSaver::save(row.path, thing, ResourceSaver::FLAG_RELATIVE_PATHS | ResourceSaver::FLAG_BUNDLE_RESOURCES), row.expected);
		EXPECT_EQ(rs_log, row.asked);
		EXPECT_EQ(str(thing->get_path()), "res://old.fs1");
		EXPECT_EQ(cap.text(), "");
	}

	// A resource no saver recognizes is refused whatever the extension.
	Ref<Resource> plain = memnew(Resource);
	// Drops what the last row logged, so that an empty log proves no saver was called.
	rs_log.clear();
	EXPECT_EQ(ResourceSaver::save("res://a.fs1", plain), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(rs_log.empty());
}

TEST_F(ResourceSaverTest, ChangePathHoldsTheNewPathOnlyWhileSaving) {
	const uint32_t flags = ResourceSaver::FLAG_CHANGE_PATH | ResourceSaver::FLAG_COMPRESS;
	EXPECT_EQ(ResourceSaver::save("res://new.fs1", thing, flags), OK);
	// The log has the new path while the checks below find the old one: the change lasted just as
	// long as the save.
	EXPECT_EQ(rs_log, Strings{ "first res://new.fs1 flags=36 res=res://new.fs1" });
	EXPECT_EQ(str(thing->get_path()), "res://old.fs1");
	EXPECT_EQ(ResourceCache::get("res://old.fs1").ptr(), thing.ptr());
	EXPECT_FALSE(ResourceCache::has("res://new.fs1"));

	// A failed save leaves no trace either: no file holds the new path.
	rs_log.clear();
	first_saver.result = ERR_FILE_CANT_WRITE;
	// The two errors differ to show which one comes back: the second saver's, as it was tried
	// last.
	second_saver.result = ERR_FILE_CANT_OPEN;
	EXPECT_EQ(ResourceSaver::save("res://new.both", thing, flags), ERR_FILE_CANT_OPEN);
	// The extra parentheses keep the macro from splitting its arguments at the comma inside the
	// braces.
	EXPECT_EQ(rs_log, (Strings{ "first res://new.both flags=36 res=res://new.both", "second res://new.both flags=36 res=res://new.both" }));
	EXPECT_EQ(str(thing->get_path()), "res://old.fs1");
	EXPECT_EQ(ResourceCache::get("res://old.fs1").ptr(), thing.ptr());
	EXPECT_FALSE(ResourceCache::has("res://new.both"));
}

TEST_F(ResourceSaverTest, CallbackFollowsSuccessfulSavesToResPaths) {
	ResourceSaver::set_save_callback(rs_saved);
	EXPECT_EQ(ResourceSaver::save("res://a.fs1", thing), OK);
	EXPECT_EQ(ResourceSaver::save("user://a.fs1", thing), OK);
	EXPECT_EQ(ResourceSaver::save("/tmp/a.fs1", thing), OK);
	first_saver.result = ERR_FILE_CANT_WRITE;
	// Only the first saver takes ".fs1", so its error is final and no callback follows.
	EXPECT_EQ(ResourceSaver::save("res://b.fs1", thing), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(rs_callbacks, Strings{ "res://a.fs1" });

	ResourceSaver::set_save_callback(nullptr);
	first_saver.result = OK;
	EXPECT_EQ(ResourceSaver::save("res://c.fs1", thing), OK);
	EXPECT_EQ(rs_callbacks, Strings{ "res://a.fs1" });
}

TEST_F(ResourceSaverTest, ExtensionsOfEverySaverWithoutAskingRecognize) {
	Ref<Resource> plain = memnew(Resource);
	// The plain resource is one the fakes refuse to save, yet it must get the same extensions.
	for (const RES &res : { RES(thing), plain }) {
		List<String> extensions;
		ResourceSaver::get_recognized_extensions(res, &extensions);
		Strings got;
		for (const List<String>::Element *e = extensions.front(); e; e = e->next())
			got.push_back(str(e->get()));
		// The core savers come first; ours close the list.
		ASSERT_GE(got.size(), 3u);
		// Stepping back three from the end needs the size check above. "Both" and "both" each
		// stay, so the list is not merged by case.
		EXPECT_EQ(Strings(got.end() - 3, got.end()), (Strings{ "fs1", "Both", "both" }));
	}
}

// Registers 64 more savers; exits 0 when the table refused some with the
// report and the earlier savers still work.
void rs_fill_table_and_exit() {
	static std::vector<FakeSaver> fillers;
	fillers.reserve(64);
	for (int i = 0; i < 64; i++)
		fillers.emplace_back("filler", Strings{ "zz" + std::to_string(i) });
	size_t refused = 0;
	OutputCapture cap;
	for (FakeSaver &f : fillers) {
		// Discards earlier output, so the errors read below belong to this one registration.
		cap.take();
		ResourceSaver::add_resource_format_saver(&f);
		Strings errors = cap.errors();
		if (errors == Strings{ "Condition ' saver_count >= MAX_SAVERS ' is true." })
			refused++;
		else if (!errors.empty())
			_exit(3);
	}
	if (refused == 0)
		_exit(1);
	Ref<SavedThing> thing = memnew(SavedThing);
	// Fillers register in order, so when some are refused the last, "zz63", is among them and its
	// extension finds no saver, while "zz0" got in and still saves.
	bool ok = ResourceSaver::save("res://a.fs1", thing) == OK && ResourceSaver::save("res://a.zz63", thing) == ERR_FILE_UNRECOGNIZED && ResourceSaver::save("res://a.zz0", thing) == OK;
	_exit(ok ? 0 : 2);
}

TEST(ResourceSaverTable, SixtyFourSaversAtMost) {
	// This test runs without the fixture, so it must register the savers itself; the call does
	// nothing if an earlier test already did.
	rs_register_savers();
	// The saver tests leave their savers answering as their last row asked.
	first_saver.result = OK;
	second_saver.result = OK;
	// The exit test runs the function in a child process, so the filled table never reaches the
	// other tests. Exit code 1 means nothing was refused, 2 a wrong save result and 3 an
	// unexpected report.
	EXPECT_EXIT(rs_fill_table_and_exit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
