/*************************************************************************/
/*  test_main_command_line.cpp                                           */
/*************************************************************************/
// Both command-line passes, run on word lists in the test process. The
// first pass's values are compared through one summary text per row so that
// every value a row does not mention is checked to stay at its default.

#include "core/globals.h"
#include "core/os/memory.h"
#include "main/command_line.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The words keep their order, and an empty literal stays in the list as an empty String, which
// rows such as { "-path", "", "game" } depend on.
List<String> cl_words(const std::vector<const char *> &p_words) {
	List<String> words;
	for (const char *w : p_words)
		words.push_back(String::utf8(w));
	return words;
}

// Puts "|" between the elements and nothing around them, so an empty element in the middle shows
// as "||". An empty list and a list of one empty string both give "", so a row cannot tell those
// two apart.
std::string cl_join(const List<String> &p_list) {
	std::string out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next())
		out += (E == p_list.front() ? "" : "|") + std::string(E->get().utf8().get_data());
	return out;
}

// Goes through a List so that both containers share one separator rule and the packs, breakpoints
// and handed-on words read alike in the expected texts.
std::string cl_join(const Vector<String> &p_list) {
	List<String> l;
	for (int i = 0; i < p_list.size(); i++)
		l.push_back(p_list[i]);
	return cl_join(l);
}

using varlo_test::str;

// Every first-pass value, in a fixed order.
std::string cl_summary(const MainSetupArgs &a) {
	// The switches add a word only when they are set, while the fields with a value are printed
	// even when empty. The expected texts spell this format out in full, so a field added here has
	// to be added to cl_default and to the literals of the rows too. The error, the help flag, the
	// project folder and the missing-path flag are not part of it; other tests compare them
	// directly.
	std::string s = std::to_string(a.video_mode.width) + "x" + std::to_string(a.video_mode.height);
	s += a.video_mode.fullscreen ? " full" : "";
	s += a.force_res ? " forced" : "";
	s += a.editor ? " editor" : "";
	s += a.quiet_stdout ? " quiet" : "";
	s += " rtm=" + std::to_string(a.rtm);
	s += " vd=" + str(a.video_driver) + " ad=" + str(a.audio_driver);
	s += " path=" + str(a.game_path) + " pack=" + str(a.main_pack);
	s += " debug=" + str(a.debug_mode) + "@" + str(a.debug_host);
	s += " rfs=" + str(a.remotefs) + "/" + str(a.remotefs_pass);
	s += " lang=" + str(a.locale);
	s += " packs=[" + cl_join(a.pack_list) + "] bp=[" + cl_join(a.breakpoints) + "]";
	s += " args=[" + cl_join(a.main_args) + "]";
	return s;
}

// What a pass leaves when no option changes a value. The rtm of -1 stands for "not chosen":
// -rthread gives 0, 1 or 2 for unsafe, safe and separate, and an unknown mode such as "fast"
// leaves the -1 without failing the pass.
const char *cl_default = "640x480 rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]";

// A settings store for "-editor_scene", and the OS values the options change
// put back afterwards.
class MainCommandLine : public ::testing::Test {
protected:
	// Made anew for each test, so a setting written by one test is gone in the next. The parser is
	// not handed this pointer, yet the value of "-editor_scene" can be read back through it.
	Globals *globals = nullptr;
	// The directory the process was in before the test. "-path" changes the directory of the whole
	// test process, so without this record relative paths in later tests would resolve somewhere
	// else.
	char cwd[4096] = {};

	void SetUp() override {
		globals = memnew(Globals);
		ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	}
	// The OS object outlives the fixture, so what the options wrote to it has to be undone by
	// hand. An option that starts to change another OS value needs its reset here, or the outcome
	// of later tests depends on the order they run in.
	void TearDown() override {
		memdelete(globals);
		OS *os = OS::get_singleton();
		os->set_no_window_mode(false);
		os->set_stdout_verbose(false);
		os->set_frame_delay(0);
		os->set_time_scale(1.0);
		os->_custom_level = String();
		// Also covers a test that left early through a failed ASSERT while it stood in its scratch
		// folder, since TearDown still runs then.
		EXPECT_EQ(chdir(cwd), 0);
	}

	// Each call fills a new MainSetupArgs, so no row inherits a value from the row before. Effects
	// on the OS, the settings and the current directory do carry over until something resets them.
	// The summary is returned even when the pass failed, so the caller has to check r_ok, which
	// must not be null.
	std::string parse(const std::vector<const char *> &p_words, bool *r_ok) {
		MainSetupArgs args;
		*r_ok = main_parse_setup_args(cl_words(p_words), &args);
		return cl_summary(args);
	}
};

TEST_F(MainCommandLine, FirstPassValues) {
	struct Row {
		std::vector<const char *> words;
		std::string expected;
	};
	// In the last row "-editor_scene" stores its empty value as the project path.
	// "/nonexistent/dir" does not open and is handed on, "/" opens and becomes the path, and
	// "/tmp" is handed on because the path is no longer empty. The 16384 in the "-r" rows is the
	// largest side accepted; 16385 is among the errors below.
	const Row rows[] = {
		{ {}, cl_default },
		{ { "-noop" }, cl_default },
		{ { "-r", "1024x768" }, "1024x768 forced rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		// The height ends at the next "x".
		{ { "-r", "800x600x9" }, "800x600 forced rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-r", "16384x1" }, "16384x1 forced rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-f", "-e", "-quiet" }, "640x480 full editor quiet rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-editor" }, "640x480 editor rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-rthread", "unsafe" }, "640x480 rtm=0 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-rthread", "safe" }, "640x480 rtm=1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-rthread", "separate" }, "640x480 rtm=2 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-rthread", "fast" }, cl_default },
		{ { "-vd", "GLES2", "-ad", "alsa", "-lang", "fr_FR", "-main_pack", "game.pck" },
				"640x480 rtm=-1 vd=GLES2 ad=alsa path=. pack=game.pck debug=@ rfs=/ lang=fr_FR packs=[] bp=[] args=[]" },
		{ { "-pack", "data.zip" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[data.zip] bp=[] args=[]" },
		// A value is the next word whatever it looks like.
		{ { "-rfs", "10.0.0.2", "-rfs_pass", "-secret" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=@ rfs=10.0.0.2/-secret lang= packs=[] bp=[] args=[]" },
		{ { "-bp", "res://a.kl:12,,res://b.kl:30" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[res://a.kl:12||res://b.kl:30] args=[]" },
		{ { "-d" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=local@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-debug" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=local@ rfs=/ lang= packs=[] bp=[] args=[]" },
		{ { "-rdebug", "10.0.0.2:7000" }, "640x480 rtm=-1 vd= ad= path=. pack= debug=remote@10.0.0.2:7000 rfs=/ lang= packs=[] bp=[] args=[]" },
		// Unknown words go on, in order; "." is not empty, so no directory is taken.
		{ { "game.scn", "-script", "main.kl", "-unknown", "/" },
				"640x480 rtm=-1 vd= ad= path=. pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[game.scn|-script|main.kl|-unknown|/]" },
		{ { "-path", "/nonexistent/entry_test_dir" }, "640x480 rtm=-1 vd= ad= path=/nonexistent/entry_test_dir pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]" },
		// An empty project path takes the next word that opens as a directory.
		{ { "-editor_scene", "", "/nonexistent/dir", "/", "/tmp" },
				"640x480 rtm=-1 vd= ad= path=/ pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[/nonexistent/dir|/tmp]" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		bool ok = false;
		EXPECT_EQ(parse(row.words, &ok), row.expected);
		EXPECT_TRUE(ok);
	}
}

// A failed pass says what the user is to mend: the option and what is
// wrong with its value; a help option fails with no error, the usage being
// the answer.
TEST_F(MainCommandLine, FirstPassErrors) {
	struct Row {
		std::vector<const char *> words;
		const char *error; // empty: a help option
	};
	// "-r" has two different complaints. A text without two numbers, or with a side of 0, is no
	// size at all; a side that was read but lies beyond the limits, such as -5 or 16385, gets the
	// range message. The rows that end in a bare option hold the hint for its value, so a new
	// option with a value belongs there as well.
	const Row rows[] = {
		{ { "-h" }, "" },
		{ { "--help" }, "" },
		{ { "/?" }, "" },
		{ { "-noop", "-h", "-noop" }, "" },
		{ { "-r", "1024" }, "option -r: '1024' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ { "-r", "0x768" }, "option -r: '0x768' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ { "-r", "1024x0" }, "option -r: '1024x0' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ { "-r", "x" }, "option -r: 'x' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		{ { "-r", "" }, "option -r: '' is no size WIDTHxHEIGHT, such as 1024x768 (neither may be 0)" },
		// A side no window can have.
		{ { "-r", "-5x7" }, "option -r: '-5x7' has a side outside 1 to 16384" },
		{ { "-r", "1024x16385" }, "option -r: '1024x16385' has a side outside 1 to 16384" },
		{ { "-r", "2147483647x2147483647" }, "option -r: '2147483647x2147483647' has a side outside 1 to 16384" },
		{ { "-rdebug", "10.0.0.2" }, "option -rdebug: '10.0.0.2' is no host:port, such as 127.0.0.1:6007" },
		{ { "-v", "-path" }, "option -path needs a value: a folder" },
		{ { "-r" }, "option -r needs a value: WIDTHxHEIGHT, such as 1024x768" },
		{ { "-vd" }, "option -vd needs a value: a video driver" },
		{ { "-lang" }, "option -lang needs a value: a locale, such as fr_FR" },
		{ { "-rfs" }, "option -rfs needs a value: host[:port]" },
		{ { "-rfs_pass" }, "option -rfs_pass needs a value: a password" },
		{ { "-rthread" }, "option -rthread needs a value: unsafe, safe or separate" },
		{ { "-ad" }, "option -ad needs a value: an audio driver" },
		{ { "-path" }, "option -path needs a value: a folder" },
		{ { "-bp" }, "option -bp needs a value: source:line pairs apart by commas" },
		{ { "-fdelay" }, "option -fdelay needs a value: milliseconds" },
		{ { "-timescale" }, "option -timescale needs a value: a factor, such as 0.5" },
		{ { "-pack" }, "option -pack needs a value: a file" },
		{ { "-main_pack" }, "option -main_pack needs a value: a pack file" },
		{ { "-editor_scene" }, "option -editor_scene needs a value: a scene" },
		{ { "-rdebug" }, "option -rdebug needs a value: host:port" },
	};
	for (const Row &row : rows) {
		// Reads words[0] unchecked, so a row here needs at least one word.
		SCOPED_TRACE(row.words[0] + std::string(row.words.size() > 1 ? std::string(" ") + row.words[1] : ""));
		MainSetupArgs a;
		EXPECT_FALSE(main_parse_setup_args(cl_words(row.words), &a));
		EXPECT_EQ(str(a.option_error), row.error);
		// The error column decides this too: an empty text means help must be set, and any other
		// text means it must not be, so a bad value is never mistaken for a request for the usage.
		EXPECT_EQ(a.help, row.error[0] == 0);
	}
}

TEST_F(MainCommandLine, FirstPassActsOnTheOS) {
	OS *os = OS::get_singleton();
	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("entry_cwd_"));
	const char *tmpl = scratch.path().c_str();
	bool ok = false;
	// "-nowindow" is taken by the pass and reaches no later word list.
	std::string summary = parse({ "-nowindow", "-v", "-fdelay", "10", "-timescale", "0.5", "-path", tmpl, "-editor_scene", "res://e.scn" }, &ok);
	EXPECT_TRUE(ok);
	// "-path" moves the process into the scratch folder, then "-editor_scene" puts its scene in
	// the path field, so the summary shows the scene while getcwd below still finds the folder.
	// The empty args show that no word was left over.
	EXPECT_EQ(summary, "640x480 rtm=-1 vd= ad= path=res://e.scn pack= debug=@ rfs=/ lang= packs=[] bp=[] args=[]");
	EXPECT_TRUE(os->is_no_window_mode_enabled());
	EXPECT_TRUE(os->is_stdout_verbose());
	EXPECT_EQ(os->get_frame_delay(), 10u);
	// An exact comparison works because 0.5 has an exact binary form; a factor such as 0.1 would
	// need a tolerance.
	EXPECT_EQ(os->get_time_scale(), 0.5f);
	EXPECT_EQ(str(globals->get("editor_scene")), "res://e.scn");
	char now[4096];
	ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
	// getcwd returns a path with symbolic links resolved, so the scratch path has to be free of
	// them for the two to be equal.
	EXPECT_EQ(std::string(now), std::string(tmpl));
	// Leaves the folder before it is removed, so the process does not stand in a deleted
	// directory. rmdir takes only an empty folder, so it also checks that the pass put nothing in
	// there.
	EXPECT_EQ(chdir(cwd), 0);
	EXPECT_EQ(rmdir(tmpl), 0);
}

// The first bare word names the project where no option did: a folder is
// taken, a file's folder is where the project is looked for and the file
// goes on as the scene. Values of the second pass's options are no bare
// words, and only the first bare word counts.
TEST_F(MainCommandLine, FirstBareWordNamesTheProject) {
	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("entry_words_"));
	const std::string root = scratch.path();
	const char *tmpl = root.c_str();
	// The tree is game/, game/levels/ and an empty game/main.scn. The row with
	// game/levels/boss.scn names a file that is not made here: it is enough that the folder part
	// exists. With "nowhere/main.scn" the folder is absent too, so the path stays ".".
	ASSERT_EQ(mkdir((root + "/game").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((root + "/game/levels").c_str(), 0755), 0);
	FILE *f = fopen((root + "/game/main.scn").c_str(), "w");
	ASSERT_NE(f, nullptr);
	fclose(f);
	ASSERT_EQ(chdir(tmpl), 0);

	struct Row {
		std::vector<const char *> words;
		std::string expected; // game path, folder as named, -path missing, handed-on words
	};
	const std::string game = root + "/game";
	const std::string game_scene = game + "/main.scn";
	// After a "-path" that opens, the game path is "." because the process has moved there, while
	// the second column keeps the folder as the user wrote it. A bare folder word is kept as the
	// path itself. In { "-test", "-script", "game" } the word "-script" is the value of "-test",
	// which makes "game" the first bare word.
	const Row rows[] = {
		{ {}, ". . 0 []" },
		{ { "game" }, "game game 0 []" },
		{ { "game/" }, "game/ game/ 0 []" },
		{ { "game/main.scn" }, "game game 0 [game/main.scn]" },
		{ { "game/levels/boss.scn" }, "game/levels game/levels 0 [game/levels/boss.scn]" },
		{ { game_scene.c_str() }, game + " " + game + " 0 [" + game_scene + "]" },
		{ { "nowhere/main.scn" }, ". . 0 [nowhere/main.scn]" },
		{ { "main.scn" }, ". . 0 [main.scn]" },
		{ { "res://main.scn" }, ". . 0 [res://main.scn]" },
		{ { "-script", "game/main.scn" }, ". . 0 [-script|game/main.scn]" },
		{ { "-test", "-script", "game" }, "game game 0 [-test|-script]" },
		{ { "-unknown", "game" }, "game game 0 [-unknown]" },
		{ { "game/main.scn", "game" }, "game game 0 [game/main.scn|game]" },
		// An option names the project over any bare word.
		{ { "-path", tmpl, "game" }, std::string(". ") + tmpl + " 0 [game]" },
		{ { "game", "-path", game.c_str() }, ". " + game + " 0 []" },
		{ { "-path", "/nonexistent/entry_dir", "game" }, "/nonexistent/entry_dir /nonexistent/entry_dir 1 [game]" },
		// An empty "-path" is no path: the next folder names the project.
		{ { "-path", "", "game" }, "game game 0 []" },
		{ { "-path", "", "-script", "game/main.scn", "game" }, "game game 0 [-script|game/main.scn]" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		// Needed for each row, as a row with "-path" leaves the process in another folder. After {
		// "game", "-path", game } it stands in game/, where the word "game" of a later row would
		// be looked up as game/game and not be found.
		ASSERT_EQ(chdir(tmpl), 0);
		MainSetupArgs a;
		EXPECT_TRUE(main_parse_setup_args(cl_words(row.words), &a));
		EXPECT_EQ(str(a.game_path) + " " + str(a.project_folder) + " " + (a.path_missing ? "1" : "0") + " [" + cl_join(a.main_args) + "]", row.expected);
	}
	// The scratch object is destroyed when this body ends, before TearDown runs, so its folder has
	// to be left here.
	EXPECT_EQ(chdir(cwd), 0);
}

// The line that leads the report of a project that could not be loaded
// names what the user gave, or the folder whose settings file is damaged.
TEST_F(MainCommandLine, ProjectFailureNamesWhatWasGiven) {
	struct Row {
		const char *folder;
		bool path_missing;
		const char *main_pack;
		// The folder whose settings file is damaged, handed over as the second argument; empty
		// when there is none. In the last row it is the folder named in the message, in place of
		// "sub".
		const char *damaged;
		const char *expected;
	};
	// The arguments are filled in by hand and no pass runs, but the reasons still depend on the
	// file system: /etc/hostname has to exist as an ordinary file to get "not a folder" and "not a
	// pack file" where an absent path gets "no such folder" and "file not found".
	const Row rows[] = {
		{ "emptydir", false, "", "", "no engine.cfg in 'emptydir' or any folder above it" },
		{ "/nonexistent/dir", true, "", "", "cannot use -path '/nonexistent/dir': no such folder" },
		{ "/etc/hostname", true, "", "", "cannot use -path '/etc/hostname': not a folder" },
		{ ".", false, "/nonexistent/game.pck", "", "cannot open the pack '/nonexistent/game.pck' given with -main_pack: file not found" },
		{ ".", false, "/etc/hostname", "", "cannot open the pack '/etc/hostname' given with -main_pack: not a pack file, or a damaged one" },
		{ "sub", false, "", "/p/game", "cannot load the project in '/p/game': its engine.cfb is damaged (reported above); replace it with a good one, or remove it and give the folder an engine.cfg, which is read before any engine.cfb" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		MainSetupArgs a;
		a.project_folder = row.folder;
		a.path_missing = row.path_missing;
		a.main_pack = row.main_pack;
		EXPECT_EQ(str(main_project_failure_text(a, row.damaged)), row.expected);
	}
}

TEST(MainCommandLineWords, UnescapeAndCollect) {
	struct Row {
		const char *word;
		const char *expected;
	};
	// Of the escapes here only "%20" is decoded; "%2C" and the cut-off "%2" stay as they are. In
	// "%%2020" the first percent sign is plain, "%20" becomes a space and the "20" after it is
	// left, giving "% 20". Control characters at the ends are dropped, while decoded spaces there
	// are kept.
	const Row rows[] = {
		{ "my%20scene.scn", "my scene.scn" },
		{ "a%2Cb", "a%2Cb" },
		{ "%20%20", "  " },
		{ "%2", "%2" },
		{ "%%2020", "% 20" },
		{ "\tmain.scn\n", "main.scn" },
		{ "\x01my%20scene\x1f", "my scene" },
		{ "caf\xc3\xa9", "caf\xc3\xa9" },
		{ "", "" },
	};
	// The const_cast only fits the argv type; the entries point at string literals, so the
	// collector must not write to them.
	std::vector<char *> argv;
	for (const Row &row : rows)
		argv.push_back(const_cast<char *>(row.word));
	List<String> words = main_collect_words((int)argv.size(), argv.data());
	// Has to stop the test on a mismatch, because the loop below indexes rows by position and a
	// surplus word would read past the end. The equal count also shows that the first entry is not
	// skipped as a program name and that the empty word is kept.
	ASSERT_EQ(words.size(), (int)(sizeof(rows) / sizeof(rows[0])));
	int i = 0;
	for (const List<String>::Element *E = words.front(); E; E = E->next(), i++) {
		SCOPED_TRACE(rows[i].expected);
		EXPECT_EQ(str(E->get()), rows[i].expected);
	}
	// Steps to the eighth word, "caf\xc3\xa9": five bytes but four characters, so a length of 4
	// shows that the bytes were decoded as UTF-8. A row inserted before it shifts the word this
	// reaches.
	EXPECT_EQ(words.front()->next()->next()->next()->next()->next()->next()->next()->get().length(), 4);
	EXPECT_EQ(str(unescape_cmdline("x%20y%20z")), "x y z");
}

TEST_F(MainCommandLine, SecondPass) {
	struct Row {
		std::vector<const char *> args;
		std::string expected; // editor, script, test, scene, level
	};
	// The first bare word is the scene and later ones are ignored, so x.scn wins over y.scn. The
	// value of an export or import option is used up and does not become the scene, and such an
	// option turns the editor on, which "-doctool" does not. Where the first pass reports an
	// option that lacks its value, this one passes over it.
	const Row rows[] = {
		{ {}, "0||||" },
		{ { "game.scn", "-script", "main.kl" }, "0|main.kl||game.scn|" },
		// A value option in the last place matches nothing.
		{ { "-script" }, "0||||" },
		{ { "-level" }, "0||||" },
		{ { "-s", "a.kl", "-l", "lvl1", "-test", "t", "x.scn", "y.scn" }, "0|a.kl|t|x.scn|lvl1" },
		{ { "-export", "linux", "-e" }, "1||||" },
		{ { "-export_debug", "a.scn" }, "1||||" },
		{ { "-import", "a" }, "1||||" },
		{ { "-import_script", "a" }, "1||||" },
		{ { "-dumpstrings", "out.txt" }, "1||||" },
		{ { "-editor" }, "1||||" },
		{ { "-doctool", "d.xml", "-nodocbase", "scene.scn" }, "0|||scene.scn|" },
		{ { "-optimize", "o", "-optimize_preset", "p", "-noquit", "-convert_old", "s.scn" }, "0|||s.scn|" },
		{ { "", "-x", "b.scn" }, "0|||b.scn|" },
		{ { "-test", "-script" }, "0||-script||" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.expected);
		// The level is stored in the OS object and not in MainStartArgs, so a new struct does not
		// clear it; without this, "lvl1" would show up in the rows after the one that sets it.
		OS::get_singleton()->_custom_level = String();
		MainStartArgs a;
		main_parse_start_args(cl_words(row.args), &a);
		std::string got = std::string(a.editor ? "1" : "0") + "|" + str(a.script) + "|" + str(a.test) + "|" + str(a.game_path) + "|" + str(OS::get_singleton()->get_custom_level());
		EXPECT_EQ(got, row.expected);
	}
}

} // namespace
