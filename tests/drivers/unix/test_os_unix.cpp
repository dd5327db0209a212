/*************************************************************************/
/*  test_os_unix.cpp                                                     */
/*************************************************************************/
#include "core/globals.h"
#include "core/io/ip.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/os/memory.h"
#include "drivers/unix/os_unix.h"
#include "support/child_run.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using varlo_test::OutputCapture;

namespace {

OS_Unix *unix_os() {
	return static_cast<OS_Unix *>(OS::get_singleton());
}

List<String> words(std::initializer_list<const char *> p_words) {
	List<String> l;
	for (const char *w : p_words)
		l.push_back(String::utf8(w));
	return l;
}

using varlo_test::str;

void feed_stdin(const char *p_text) {
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	ASSERT_EQ(write(fds[1], p_text, strlen(p_text)), (ssize_t)strlen(p_text));
	close(fds[1]);
	dup2(fds[0], STDIN_FILENO);
	close(fds[0]);
}

TEST(OSUnix, FixedAnswers) {
	OS_Unix *os = unix_os();
	EXPECT_EQ(os->get_name(), "Unix");
	EXPECT_EQ(os->get_audio_driver_count(), 1);
	EXPECT_STREQ(os->get_audio_driver_name(0), "dummy");
	EXPECT_STREQ(os->get_audio_driver_name(5), "dummy");
	EXPECT_EQ(os->unix_initialize_audio(0), OK);
	EXPECT_EQ(os->get_process_ID(), (int)getpid());
	EXPECT_EQ(os->get_processor_count(), (int)sysconf(_SC_NPROCESSORS_CONF));
	EXPECT_TRUE(os->get_executable_path().ends_with("/test_drivers_unix"));
}

TEST(OSUnix, LocaleFromLang) {
	struct Row {
		const char *lang; // null: unset
		const char *expected;
	} rows[] = {
		{ nullptr, "en" },
		{ "de_DE", "de_DE" },
		{ "en_US.UTF-8", "en_US" },
		// No language named: English, the language of the plain default.
		{ "C.UTF-8", "en" },
		{ "C", "en" },
		{ "POSIX", "en" },
		{ "", "en" },
		{ "Ca_ES", "Ca_ES" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.lang ? r.lang : "(unset)");
		if (r.lang)
			setenv("LANG", r.lang, 1);
		else
			unsetenv("LANG");
		EXPECT_EQ(str(unix_os()->get_locale()), r.expected);
	}
}

TEST(OSUnix, Environment) {
	setenv("VARLO_TEST_VAR", "a b=c", 1);
	unsetenv("VARLO_TEST_UNSET");
	EXPECT_TRUE(unix_os()->has_environment("VARLO_TEST_VAR"));
	EXPECT_EQ(unix_os()->get_environment("VARLO_TEST_VAR"), "a b=c");
	EXPECT_FALSE(unix_os()->has_environment("VARLO_TEST_UNSET"));
	EXPECT_EQ(unix_os()->get_environment("VARLO_TEST_UNSET"), "");
}

TEST(OSUnix, UserDataDirectoryUnderHome) {
	struct Row {
		const char *name;
		const char *home; // null: unset
		bool shared;
		const char *expected;
	} rows[] = {
		{ "Demo", "/home/u", true, "/home/u/.varlo/app_userdata/Demo" },
		{ "Demo", "/home/u", false, "/home/u/.Demo" },
		{ "", "/home/u", true, "" }, // the resource path
		{ "Demo", nullptr, true, "" },
		// A name that is not one folder's is the resource path, reported.
		{ ".", "/home/u", false, "" },
		{ "..", "/home/u", true, "" },
		{ "../../x", "/home/u", true, "" },
		{ "/", "/home/u", true, "" },
		{ "a\\b", "/home/u", false, "" },
		{ "..Demo.", "/home/u", false, "/home/u/...Demo." },
	};
	Globals *g = memnew(Globals);
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.name) + "|" + (r.home ? r.home : "(unset)") + "|" + (r.shared ? "shared" : "own"));
		g->set("application/name", r.name);
		g->set("application/use_shared_user_dir", r.shared);
		if (r.home)
			setenv("HOME", r.home, 1);
		else
			unsetenv("HOME");
		varlo_test::OutputCapture cap;
		EXPECT_EQ(str(unix_os()->get_data_dir()), r.expected);
		EXPECT_EQ(unix_os()->get_data_dir(), r.expected[0] ? String(r.expected) : unix_os()->get_resource_dir());
		const bool refused = r.home && r.name[0] && !r.expected[0];
		EXPECT_EQ(cap.errors(), refused ? std::vector<std::string>(2, "\"application/name\" cannot be a folder's name (it holds a '/' or is '.' or '..'): \"user://\" is the project's own folder.") : std::vector<std::string>{});
	}
	memdelete(g);
}

TEST(OSUnix, WorkingDirectory) {
	varlo_test::TempDir scratch;
	ASSERT_TRUE(scratch.make("varlo_cwd_"));
	const char *tmpl = scratch.path().c_str();
	char before[4096];
	ASSERT_NE(getcwd(before, sizeof(before)), nullptr);
	EXPECT_EQ(unix_os()->set_cwd(tmpl), OK);
	char now[4096];
	ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
	EXPECT_STREQ(now, tmpl);
	EXPECT_EQ(unix_os()->set_cwd(String(tmpl) + "/missing"), ERR_CANT_OPEN);
	ASSERT_NE(getcwd(now, sizeof(now)), nullptr);
	EXPECT_STREQ(now, tmpl);
	EXPECT_EQ(chdir(before), 0);
}

TEST(OSUnix, TicksStartAtCoreInitialization) {
	unix_os()->delay_usec(20000);
	EXPECT_GE(unix_os()->get_ticks_usec(), 20000u);
	unix_os()->initialize_core();
	EXPECT_LT(unix_os()->get_ticks_usec(), 20000u);
}

TEST(OSUnix, DateAndTimeMatchTheSystemClock) {
	String out;
	int code = -1;
	// Read date and time twice around the program so a change of second
	// between them is seen and retried. The program reads the fine clock
	// and the engine the coarse one, which trails it by up to a tick: a
	// second that changed for the program alone is retried too.
	for (int attempt = 0; attempt < 3; attempt++) {
		OS::Time t0 = unix_os()->get_time();
		OS::Date d = unix_os()->get_date();
		out = "";
		ASSERT_EQ(unix_os()->execute("/bin/date", words({ "+%Y %m %d %w %H %M %S" }), true, nullptr, &out, &code), OK);
		OS::Time t1 = unix_os()->get_time();
		if (t0.sec != t1.sec)
			continue;
		int y, mo, da, wd, h, mi, s;
		ASSERT_EQ(sscanf(str(out).c_str(), "%d %d %d %d %d %d %d", &y, &mo, &da, &wd, &h, &mi, &s), 7);
		if (s == (t1.sec + 1) % 60) {
			unix_os()->delay_usec(20000);
			continue;
		}
		EXPECT_EQ(d.year, y);
		EXPECT_EQ((int)d.month, mo - 1); // January is 0
		EXPECT_EQ(d.day, da);
		EXPECT_EQ((int)d.weekday, wd); // Sunday is 0
		EXPECT_EQ(t1.hour, h);
		EXPECT_EQ(t1.min, mi);
		EXPECT_EQ(t1.sec, s);
		EXPECT_EQ(code, 0);
		uint64_t now = (uint64_t)time(nullptr);
		EXPECT_LE(now - unix_os()->get_unix_time(), 1u);
		return;
	}
	FAIL() << "clock never stood still for a second";
}

TEST(OSUnix, StandardInputLines) {
	feed_stdin("first\nsecond\npartial");
	EXPECT_EQ(unix_os()->get_stdin_string(false), "first\n");
	EXPECT_EQ(unix_os()->get_stdin_string(true), "second\n");
	// The incomplete line stays behind for the blocking read.
	EXPECT_EQ(unix_os()->get_stdin_string(false), "");
	EXPECT_EQ(unix_os()->get_stdin_string(true), "partial");
	EXPECT_EQ(unix_os()->get_stdin_string(true), "");
}

TEST(OSUnix, ExecuteWithPipeReadsTheOutput) {
	String out = "kept:";
	int code = -1;
	EXPECT_EQ(unix_os()->execute("/bin/echo", words({ "hi" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(out, "kept:hi\n");
	EXPECT_EQ(code, 0);
}

// Each argument reaches the program as one unchanged word, whatever the
// shell would make of it.
TEST(OSUnix, ExecutePassesArgumentsUnchanged) {
	const char *script = "for a in \"$@\"; do printf '[%s]' \"$a\"; done";
	List<String> args = words({ "-c", script, "sh", "a b", "it's", "$HOME", "\"q\"", "x;touch /tmp/varlo_never", "`id`", "" });
	const char *expected = "[a b][it's][$HOME][\"q\"][x;touch /tmp/varlo_never][`id`][]";
	for (bool piped : { true, false }) {
		SCOPED_TRACE(piped ? "piped" : "direct");
		String out;
		int code = -1;
		if (piped) {
			EXPECT_EQ(unix_os()->execute("/bin/sh", args, true, nullptr, &out, &code), OK);
			EXPECT_EQ(str(out), expected);
		} else {
			OutputCapture cap; // the "returned:" line
			fflush(stdout);
			EXPECT_EQ(unix_os()->execute("/bin/sh", args, true, nullptr, nullptr, &code), OK);
		}
		EXPECT_EQ(code, 0);
	}
	EXPECT_NE(access("/tmp/varlo_never", F_OK), 0);
}

TEST(OSUnix, ExecuteReportsTheExitCode) {
	struct Row {
		const char *script;
		int expected;
	} rows[] = {
		{ "exit 0", 0 },
		{ "exit 3", 3 },
		{ "exit 255", 255 },
		{ "kill -9 $$", 128 + 9 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.script);
		String out;
		int code = -1;
		EXPECT_EQ(unix_os()->execute("/bin/sh", words({ "-c", r.script }), true, nullptr, &out, &code), OK);
		EXPECT_EQ(code, r.expected);
		code = -1;
		OutputCapture cap;
		EXPECT_EQ(unix_os()->execute("/bin/sh", words({ "-c", r.script }), true, nullptr, nullptr, &code), OK);
		EXPECT_EQ(code, r.expected);
		EXPECT_EQ(cap.text().rfind("returned: ", 0), 0u) << cap.text();
	}
}

// A program that cannot be started must not look like one that succeeded.
TEST(OSUnix, ExecuteOfAMissingProgramIsNotSuccess) {
	int code = -1;
	OutputCapture cap;
	EXPECT_EQ(unix_os()->execute("/nonexistent/program", List<String>(), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 127);
	String out;
	code = -1;
	EXPECT_EQ(unix_os()->execute("/nonexistent/program", List<String>(), true, nullptr, &out, &code), OK);
	EXPECT_EQ(code, 127);
	EXPECT_EQ(out, "");
}

TEST(OSUnix, NonBlockingExecuteThenKill) {
	OS::ProcessID pid = 0;
	uint64_t t0 = unix_os()->get_ticks_usec();
	ASSERT_EQ(unix_os()->execute("/bin/sleep", words({ "30" }), false, &pid), OK);
	EXPECT_LT(unix_os()->get_ticks_usec() - t0, 2000000u);
	ASSERT_GT(pid, 0);
	EXPECT_EQ(::kill((pid_t)pid, 0), 0); // alive
	EXPECT_EQ(unix_os()->kill(pid), OK);
	// Reaped: no zombie is left to wait for.
	errno = 0;
	EXPECT_EQ(waitpid((pid_t)pid, nullptr, WNOHANG), -1);
	EXPECT_EQ(errno, ECHILD);
	EXPECT_EQ(unix_os()->kill(pid), ERR_INVALID_PARAMETER);
}

// An ID that does not fit a process ID must not be cut down to one that
// does (here: the live child's own ID).
TEST(OSUnix, KillRefusesIDsOutsideTheProcessRange) {
	OS::ProcessID pid = 0;
	ASSERT_EQ(unix_os()->execute("/bin/sleep", words({ "30" }), false, &pid), OK);
	EXPECT_EQ(unix_os()->kill(((OS::ProcessID)1 << 32) | pid), ERR_INVALID_PARAMETER);
	EXPECT_EQ(::kill((pid_t)pid, 0), 0); // still alive
	EXPECT_EQ(unix_os()->kill(pid), OK);
}

// 0 names the caller's own process group: refused without a signal. Tried
// in a child of its own group so a regression takes only that child down.
TEST(OSUnix, KillRefusesTheProcessGroup) {
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		setpgid(0, 0);
		_exit(unix_os()->kill(0) == ERR_INVALID_PARAMETER ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFEXITED(status)) << "the child was signalled";
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OSUnix, ErrorReportIsTheColouredTwoLines) {
	OutputCapture cap;
	unix_os()->print_error("fn", "file.cpp", 12, "code", "why");
	unix_os()->print_error("fn", "file.cpp", 13, "code", "");
	EXPECT_EQ(cap.text(), varlo_test::error_report("fn", "file.cpp", 12, "why") + varlo_test::error_report("fn", "file.cpp", 13, "code"));
}

TEST(OSUnix, CoreInitializationInstallsTheNetworkFactories) {
	EXPECT_NE(IP::get_singleton(), nullptr);
	EXPECT_EQ(IP::get_singleton()->get_type(), "IP_Unix");
	struct Row {
		Object *made;
		const char *type;
	} rows[] = {
		{ TCP_Server::create(), "TCPServerPosix" },
		{ StreamPeerTCP::create(), "StreamPeerTCPPosix" },
		{ PacketPeerUDP::create(), "PacketPeerUDPPosix" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.type);
		ASSERT_NE(r.made, nullptr);
		EXPECT_EQ(r.made->get_type(), r.type);
		memdelete(r.made);
	}
}

// A write into a pipe whose reader has gone used to end the process with
// SIGPIPE's default (a game whose sound device's pipe closed, or whose
// output was piped into a reader that ended, exited with status 141). After
// the OS layer's start-up the write fails with EPIPE and the writer goes on.
TEST(OSUnix, StartUpTurnsAGoneReaderIntoAFailedWrite) {
	const varlo_test::ChildRun child = varlo_test::run_in_child([]() -> std::string {
		// As a process starts; this test program's start-up has run already.
		signal(SIGPIPE, SIG_DFL);
		unix_os()->initialize_core();
		int fds[2];
		if (pipe(fds) != 0)
			return "no pipe";
		close(fds[0]);
		errno = 0;
		const ssize_t n = write(fds[1], "x", 1);
		const int err = errno;
		close(fds[1]);
		return n < 0 && err == EPIPE ? "EPIPE" : "wrote " + std::to_string(n) + ", errno " + std::to_string(err);
	});
	ASSERT_TRUE(WIFEXITED(child.status)) << "ended by signal " << WTERMSIG(child.status);
	EXPECT_EQ(child.report, "EPIPE");
}

// Not the programs execute starts: an ignored signal stays ignored across
// exec, and they expect the default.
TEST(OSUnix, ExecutedProgramsGetTheDefaultPipeSignal) {
	const varlo_test::ChildRun child = varlo_test::run_in_child([]() -> std::string {
		signal(SIGPIPE, SIG_IGN);
		String out;
		int code = -1;
		if (unix_os()->execute("grep", words({ "SigIgn", "/proc/self/status" }), true, nullptr, &out, &code) != OK || code != 0)
			return "grep did not run";
		// "SigIgn:\t<hex mask>\n", bit n - 1 for signal n.
		const std::string line = str(out);
		const unsigned long long ignored = strtoull(line.c_str() + line.find('\t') + 1, nullptr, 16);
		return ignored & (1ull << (SIGPIPE - 1)) ? "ignored: " + line : "default";
	});
	ASSERT_TRUE(WIFEXITED(child.status)) << child.output;
	EXPECT_EQ(child.report, "default");
}

} // namespace
