/*************************************************************************/
/*  test_core_bind_os.cpp                                                */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/globals.h"
#include "core/image.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Every check goes through the script binding, so names, defaults and
// conversions are checked with the behaviour.
Object *os() {
	return _OS::get_singleton();
}

TEST(CoreBindOS, RegistersTheScriptMethodsAndConstants) {
	const char *methods[] = { "set_clipboard", "get_video_mode_size", "get_fullscreen_mode_list", "execute", "get_date",
		"get_time", "delay_msec", "is_ok_left_and_cancel_right", "print_all_textures_by_size", "print_resources_by_type",
		"set_use_file_access_save_and_swap", "is_window_maximized" };
	for (const char *m : methods) {
		EXPECT_TRUE(ObjectTypeDB::has_method("_OS", m)) << m;
	}
	// Member functions that scripts do not see.
	EXPECT_FALSE(ObjectTypeDB::has_method("_OS", "get_video_mode"));
	// These two are checked by name only: a call to an unbound method would not tell a missing
	// binding from a failing one.
	EXPECT_FALSE(ObjectTypeDB::has_method("_OS", "get_mouse_pos"));
	EXPECT_FALSE(ObjectTypeDB::has_method("_OS", "get_mouse_button_state"));

	struct Constant {
		const char *name;
		int value;
	};
	const Constant constants[] = {
		{ "DAY_SUNDAY", 0 }, { "DAY_SATURDAY", 6 }, { "MONTH_JANUARY", 0 }, { "MONTH_DECEMBER", 11 },
		{ "SYSTEM_DIR_DESKTOP", 0 }, { "SYSTEM_DIR_DOWNLOADS", 3 }, { "SYSTEM_DIR_RINGTONES", 7 }
	};
	for (const Constant &c : constants) {
		// Some expected values are 0, so the value alone could not tell a real constant from a
		// missing one that reads as 0. The flag settles it.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("_OS", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
	List<String> all;
	ObjectTypeDB::get_integer_constant_list("_OS", &all, true);
	// The total is 7 weekdays, 12 months and 8 system directories (0 to 7). Adding a constant to
	// the binding means changing this number.
	EXPECT_EQ(all.size(), 27);
	EXPECT_EQ(os()->get_type(), "_OS");
}

TEST(CoreBindOS, DateAndTimeInUtc) {
	const char *old_tz = getenv("TZ");
	// The value is copied because a later setenv may invalidate the pointer getenv returned. After
	// this the pointer is only compared with null, which tells an unset variable from an empty
	// one.
	std::string saved = old_tz ? old_tz : "";
	setenv("TZ", "UTC", 1);
	// The C library rereads TZ here. Without it local time could still follow the zone used
	// before.
	tzset();

	Dictionary date, tm;
	struct tm expect;
	// Read again when a second boundary passed between the calls.
	for (int attempt = 0; attempt < 5; attempt++) {
		// The date and the time come from two separate calls, so they are only comparable with one
		// expected value when the same second encloses both.
		time_t before = time(nullptr);
		date = os()->call("get_date");
		tm = os()->call("get_time");
		time_t after = time(nullptr);
		gmtime_r(&after, &expect);
		// Equal readings mean both calls fell within that second, and expect was built from it.
		// Otherwise the loop tries again, five times at most.
		if (before == after)
			break;
	}

	ASSERT_EQ(date.size(), 5);
	ASSERT_EQ(tm.size(), 3);
	// tm_year counts from 1900, so 2024 is stored as 124.
	EXPECT_EQ(date["year"], Variant(1900 + expect.tm_year));
	EXPECT_EQ(date["month"], Variant(expect.tm_mon)); // January is 0
	EXPECT_EQ(date["day"], Variant(expect.tm_mday));
	EXPECT_EQ(date["weekday"], Variant(expect.tm_wday)); // Sunday is 0
	EXPECT_EQ(date["dst"].get_type(), Variant::BOOL);
	EXPECT_EQ(date["dst"], Variant(false)); // UTC has none
	for (const char *key : { "year", "month", "day", "weekday" }) {
		EXPECT_EQ(date[key].get_type(), Variant::INT) << key;
	}
	EXPECT_EQ(tm["hour"], Variant(expect.tm_hour));
	EXPECT_EQ(tm["minute"], Variant(expect.tm_min));
	EXPECT_EQ(tm["second"], Variant(expect.tm_sec));

	if (old_tz)
		setenv("TZ", saved.c_str(), 1);
	else
		unsetenv("TZ");
	// The restored zone has to be read again too, or later tests in this process would keep
	// running in UTC.
	tzset();
}

TEST(CoreBindOS, UnixTimeAndTicks) {
	int64_t now = (int64_t)time(nullptr);
	int64_t unix_time = os()->call("get_unix_time");
	EXPECT_LE(now, unix_time);
	// The clock may move on between the two readings, so up to two seconds of drift are accepted.
	EXPECT_LE(unix_time, now + 2);

	uint32_t t0 = os()->call("get_ticks_msec");
	os()->call("delay_msec", 30);
	uint32_t t1 = os()->call("get_ticks_msec");
	// The unsigned subtraction stays right when the counter wraps: from 4294967290 to 24 it gives
	// 30.
	EXPECT_GE(t1 - t0, 30u);
	// A loose upper bound, so that a busy machine does not fail the test while a delay in the
	// wrong unit (30 seconds) does.
	EXPECT_LT(t1 - t0, 5000u);
}

TEST(CoreBindOS, ExecuteBlockingFillsASharedOutputArray) {
	DVector<String> args;
	args.push_back("hello");
	args.push_back("world");
	// The true makes the array shared: what execute writes through its own copy of the handle
	// shows up here. An array made without it stays as it was, as the next test checks.
	Array out(true);
	out.push_back(7); // cleared first
	Variant pid = os()->call("execute", "/bin/echo", args, true, out);
	EXPECT_EQ(pid, Variant(0)); // a blocking run reports no id
	// The whole output arrives as one element, with its line break kept and not split into lines.
	ASSERT_EQ(out.size(), 1);
	EXPECT_EQ(out[0], Variant("hello world\n"));
}

TEST(CoreBindOS, ExecuteLeavesAnUnsharedArrayAlone) {
	DVector<String> args;
	args.push_back("hi");
	Array out;
	out.push_back(7);
	os()->call("execute", "/bin/echo", args, true, out);
	// The 7 is still there, so the caller's array was neither cleared nor filled.
	ASSERT_EQ(out.size(), 1);
	EXPECT_EQ(out[0], Variant(7));
	// The output array may be left out.
	EXPECT_EQ(os()->call("execute", "/bin/echo", args, true), Variant(0));
}

TEST(CoreBindOS, ExecuteNonBlockingReturnsTheChildId) {
	Array out(true);
	Variant pid = os()->call("execute", "/bin/true", DVector<String>(), false, out);
	EXPECT_GT(int(pid), 0);
	// The array still gets its one element, but it is empty, as the call does not wait to collect
	// what the child prints.
	ASSERT_EQ(out.size(), 1);
	EXPECT_EQ(out[0], Variant(""));
	int status = 0;
	// Reaps the child, which would otherwise stay as a zombie of the test process. It also proves
	// that the id belongs to a direct child that nobody has waited for yet.
	EXPECT_EQ(waitpid(int(pid), &status, 0), int(pid));
}

TEST(CoreBindOS, ExecuteFailureReturnsMinusOneAndStillFillsTheArray) {
	// No descriptor left for the pipe: the platform cannot start the child.
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
	// dup returns the lowest free descriptor, so every number below it is in use. The limit is one
	// above the highest number allowed: with 0 to 4 open, dup gives 5, and a limit of 5 leaves
	// nothing to hand out.
	int lowest_free = dup(0);
	ASSERT_GE(lowest_free, 0);
	close(lowest_free);
	struct rlimit tight = old_limit;
	// Only the soft limit goes down. The hard one keeps its value, so the old limit can be put
	// back without privileges.
	tight.rlim_cur = (rlim_t)lowest_free;

	// The sanitizer reads files the first time it checks a call on a
	// class; let it do that for these calls before the descriptors run out.
	os()->call("execute", "/bin/true", DVector<String>(), true);
	{
		// Takes the output of the warm-up report, which is printed only for its side effects.
		varlo_test::OutputCapture warm;
		ERR_PRINT("warm-up");
	}

	Array out(true);
	out.push_back(7);
	Variant pid;
	std::vector<std::string> errors;
	{
		// The capture starts before the limit drops and is read after the limit is back, so that
		// only the call under test runs short of descriptors.
		varlo_test::OutputCapture cap;
		ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
		pid = os()->call("execute", "/bin/echo", DVector<String>(), true, out);
		// Restored before any result is checked, so a failed expectation does not leave the rest
		// of the process unable to open files.
		setrlimit(RLIMIT_NOFILE, &old_limit);
		errors = cap.errors();
	}
	EXPECT_EQ(pid, Variant(-1));
	ASSERT_EQ(out.size(), 1);
	// The old 7 is gone: a failed start clears the array and adds an empty string, just as a run
	// without output would. Only the -1 tells the two apart.
	EXPECT_EQ(out[0], Variant(""));
	EXPECT_EQ(errors.size(), 1u);
}

TEST(CoreBindOS, Environment) {
	// The value holds an equals sign and a space, so a lookup that cut the text at either would be
	// noticed.
	setenv("VARLO_BIND_OS_TEST", "v=1 /x", 1);
	unsetenv("VARLO_BIND_OS_MISSING");
	EXPECT_EQ(os()->call("has_environment", "VARLO_BIND_OS_TEST"), Variant(true));
	EXPECT_EQ(os()->call("get_environment", "VARLO_BIND_OS_TEST"), Variant("v=1 /x"));
	EXPECT_EQ(os()->call("has_environment", "VARLO_BIND_OS_MISSING"), Variant(false));
	// A missing variable reads as empty text, so a script has to ask has_environment to tell it
	// from one that is set but empty.
	EXPECT_EQ(os()->call("get_environment", "VARLO_BIND_OS_MISSING"), Variant(""));
	unsetenv("VARLO_BIND_OS_TEST");
}

TEST(CoreBindOS, NameLocaleAndDataDir) {
	EXPECT_EQ(os()->call("get_name"), Variant("Unix"));

	const char *old_lang = getenv("LANG");
	std::string saved_lang = old_lang ? old_lang : "";
	setenv("LANG", "pt_BR.UTF-8", 1);
	// The encoding after the dot is dropped: pt_BR.UTF-8 becomes pt_BR.
	EXPECT_EQ(os()->call("get_locale"), Variant("pt_BR"));
	if (old_lang)
		setenv("LANG", saved_lang.c_str(), 1);
	else
		unsetenv("LANG");

	const char *old_home = getenv("HOME");
	std::string saved_home = old_home ? old_home : "";
	varlo_test::TempDir home;
	ASSERT_TRUE(home.make("varlo_bind_os_"));
	// HOME points into a temporary directory, so the expected path does not depend on the user who
	// runs the test.
	setenv("HOME", home.path().c_str(), 1);
	// Globals is made only when no other code has made it yet. A null own means the singleton
	// belongs to someone else and must not be deleted below.
	Globals *own = Globals::get_singleton() ? nullptr : memnew(Globals);
	Globals *g = Globals::get_singleton();
	Variant old_name = g->get("application/name");
	Variant old_shared = g->get("application/use_shared_user_dir");
	g->set("application/name", "Demo");
	g->set("application/use_shared_user_dir", false);
	// With the shared directory switched off, the application name becomes a hidden directory
	// right under HOME.
	EXPECT_EQ(os()->call("get_data_dir"), Variant(String(home.path().c_str()) + "/.Demo"));
	// The old settings go back before own is deleted, as g may be that same object.
	g->set("application/name", old_name);
	g->set("application/use_shared_user_dir", old_shared);
	if (own)
		memdelete(own);
	if (old_home)
		setenv("HOME", saved_home.c_str(), 1);
	else
		unsetenv("HOME");
}

TEST(CoreBindOS, NeutralAnswersWithoutAWindow) {
	EXPECT_EQ(os()->call("is_debug_build"), Variant(false));
	EXPECT_EQ(os()->call("get_fullscreen_mode_list").get_type(), Variant::ARRAY);
	EXPECT_EQ(os()->call("get_screen_position"), Variant(Vector2()));
	// Compared with the platform object's own answer instead of a fixed value, since what matters
	// is that the binding passes it on.
	EXPECT_EQ(os()->call("is_window_fullscreen"), Variant(OS::get_singleton()->is_window_fullscreen()));
	EXPECT_EQ(os()->call("is_window_minimized"), Variant(false));
	EXPECT_EQ(os()->call("get_process_ID"), Variant((int)getpid()));
	EXPECT_EQ(os()->call("get_main_loop"), Variant((Object *)OS::get_singleton()->get_main_loop()));
}

// A window size past the range of an int (NaN, infinity, 1e30) was an
// undefined conversion; it is refused with a report, the mode unchanged.
TEST(CoreBindOS, AVideoModeBeyondTheIntRangeIsRefused) {
	const Variant before = os()->call("get_video_mode_size");
	varlo_test::OutputCapture capture;
	// Each size has one bad component beside a good one, twice in x and once in y, so checking a
	// single axis would not give three reports.
	for (const Vector2 &bad : { Vector2(1e30, 480), Vector2(640, NAN), Vector2(-INFINITY, 480) })
		os()->call("set_video_mode", bad, false, true);
	EXPECT_EQ(capture.errors().size(), 3u);
	EXPECT_EQ(os()->call("get_video_mode_size"), before);
}

TEST(CoreBindOS, ClipboardAndTimeScaleRoundTrip) {
	os()->call("set_clipboard", "copied");
	EXPECT_EQ(os()->call("get_clipboard"), Variant("copied"));
	float old_scale = OS::get_singleton()->get_time_scale();
	os()->call("set_time_scale", 0.5);
	// 0.5 has an exact binary form, so the trip through float can be compared for equality.
	EXPECT_EQ(os()->call("get_time_scale"), Variant(0.5f));
	os()->call("set_time_scale", old_scale);
}

TEST(CoreBindOS, SaveAndSwapSwitchesFileBackupSave) {
	// The switch is global to FileAccess, so the value found here is put back at the end for the
	// tests that follow.
	bool before = FileAccess::is_backup_save_enabled();
	os()->call("set_use_file_access_save_and_swap", true);
	EXPECT_TRUE(FileAccess::is_backup_save_enabled());
	os()->call("set_use_file_access_save_and_swap", false);
	EXPECT_FALSE(FileAccess::is_backup_save_enabled());
	FileAccess::set_backup_save(before);
}

// A cached resource with the two methods the texture report calls.
class BindOSTexture : public Resource {
	OBJ_TYPE(BindOSTexture, Resource);

protected:
	static void _bind_methods() {
		// The report reaches these methods by name, since it cannot know this class. Unbound, they
		// would not be found.
		ObjectTypeDB::bind_method("get_size", &BindOSTexture::get_size);
		ObjectTypeDB::bind_method("get_format", &BindOSTexture::get_format);
	}

public:
	Size2 size;
	// Four bytes a pixel, so 4 by 4 pixels count as 64 bytes and 20 by 20 as 1600.
	int format = Image::FORMAT_RGBA;
	Size2 get_size() const { return size; }
	int get_format() const { return format; }
};

// The report selects by is_type("ImageTexture"); the engine's texture class
// lives outside the core, so this one answers to that name.
class BindOSImageTexture : public BindOSTexture {
public:
	// Only this answer differs. The class has no OBJ_TYPE of its own, so get_type still says
	// BindOSTexture, the name under which the report by type lists it. Other names go on to the
	// base.
	bool is_type(const String &p_type) const override {
		return p_type == "ImageTexture" || BindOSTexture::is_type(p_type);
	}
};

class BindOSOther : public Resource {
	OBJ_TYPE(BindOSOther, Resource);
};

class CoreBindOSReports : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ObjectTypeDB::register_type<BindOSTexture>();
		ObjectTypeDB::register_type<BindOSOther>();
	}

	Ref<BindOSTexture> texture(const char *p_path, Size2 p_size) {
		Ref<BindOSTexture> t = memnew(BindOSImageTexture);
		t->size = p_size;
		// Setting the path enters the resource in the cache, where the reports look for it. The
		// entry lasts only as long as someone holds a reference, so callers have to keep the
		// returned Ref.
		t->set_path(p_path);
		return t;
	}
};

TEST_F(CoreBindOSReports, TexturesLargestFirstWithRunningTotal) {
	{
		varlo_test::OutputCapture cap;
		os()->call("print_all_textures_by_size");
		// With no texture cached the report prints nothing, not even a heading.
		EXPECT_EQ(cap.take(), "");
	}
	// 64 and 64 bytes (equal: lower instance ID first) and 1600 bytes; a
	// plain resource of the same class is not a texture.
	Ref<BindOSTexture> a = texture("res://a.tex", Size2(4.7f, 4));
	// The width of a, 4.7, counts as 4 whole pixels, so both textures come to 4 * 4 * 4 = 64 bytes
	// and really tie.
	Ref<BindOSTexture> b = texture("res://b.tex", Size2(4, 4));
	Ref<BindOSTexture> c = texture("res://c.tex", Size2(20, 20));
	Ref<BindOSTexture> plain = memnew(BindOSTexture);
	plain->set_path("res://plain.tex");
	// The expected order of the tie rests on this, so it is checked before the report is read.
	ASSERT_LT(a->get_instance_ID(), b->get_instance_ID());

	varlo_test::OutputCapture cap;
	os()->call("print_all_textures_by_size");
	// The total starts at the full sum and shrinks by each line printed: 1600 + 64 + 64 = 1728
	// bytes is 1.69 KB, then 128, then 64. The size of c is 1600 / 1024, shown as 1.56 KB.
	EXPECT_EQ(cap.take(),
			"res://c.tex - 1.56 KB  (20,20) - total:1.69 KB\n"
			"res://a.tex - 64 Bytes  (4.7,4) - total:128 Bytes\n"
			"res://b.tex - 64 Bytes  (4,4) - total:64 Bytes\n");
}

TEST_F(CoreBindOSReports, ResourcesByTypeWithMetadataAndCounts) {
	Ref<BindOSTexture> t = texture("res://t.tex", Size2(1, 1));
	t->set_meta("origin", "import");
	t->set_meta("level", 3);
	Ref<BindOSOther> o = memnew(BindOSOther);
	o->set_path("res://o.res");

	{
		varlo_test::OutputCapture cap;
		os()->call("print_resources_by_type", DVector<String>());
		// An empty list of types selects nothing. It does not mean every type.
		EXPECT_EQ(cap.take(), "");
	}
	{
		DVector<String> types;
		types.push_back("BindOSOther");
		types.push_back("BindOSTexture");
		varlo_test::OutputCapture cap;
		os()->call("print_resources_by_type", types);
		std::string text = cap.take();
		// Cache order decides the listing, the metadata list its own order;
		// the counts come in name order.
		std::string tex_lines = "BindOSTexture: res://t.tex\n level: 3\n origin: import\n";
		std::string other_lines = "BindOSOther: res://o.res\n";
		// Both listing orders are accepted, but the two count lines end the text in the same order
		// either way.
		EXPECT_TRUE(text == tex_lines + other_lines + "BindOSOther count: 1\nBindOSTexture count: 1\n" ||
				text == other_lines + tex_lines + "BindOSOther count: 1\nBindOSTexture count: 1\n")
				<< text;
	}
}

} // namespace
