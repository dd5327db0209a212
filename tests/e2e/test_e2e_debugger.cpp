/*************************************************************************/
/*  test_e2e_debugger.cpp                                                */
/*************************************************************************/
// The built program's script debuggers on the project "debugger", whose
// script stops at the breakpoint given with "-bp":
// - "-rdebug": a debugging host written here listens on the loopback
//   interface, reads the game's messages and sends it commands (stack dump,
//   variables, step, continue), or drops the connection while it is stopped;
// - "-d": the console debugger, driven on standard input.

#include "core/dictionary.h"
#include "e2e/e2e_run_util.h"
#include "support/debug_host.h"
#include "support/loopback_socket.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

const char *const debugger_breakpoint = "res://main.kl:7";

using varlo_test::DebugHost;
using varlo_test::DebugMessage;

// "stack_frame_vars" as text: "M:" the members, "K:" the locals, each pair
// as name=value; false when the counts do not add up to the message's N.
bool debug_frame_text(const DebugMessage &p_msg, std::string &r_text) {
	size_t i = 0;
	r_text.clear();
	for (const char *part : { "M:", "K:" }) {
		if (i >= p_msg.values.size() || p_msg.values[i].get_type() != Variant::INT)
			return false;
		int pairs = p_msg.values[i++];
		r_text += part;
		for (int p = 0; p < pairs; p++, i += 2) {
			if (i + 1 >= p_msg.values.size())
				return false;
			r_text += std::string(String(p_msg.values[i]).utf8().get_data()) + "=" + String(p_msg.values[i + 1]).utf8().get_data() + " ";
		}
	}
	return i == p_msg.values.size();
}

// The lines of every "output" message, in order.
std::vector<std::string> debug_output_lines(const std::vector<DebugMessage> &p_seen) {
	std::vector<std::string> lines;
	for (const DebugMessage &m : p_seen) {
		if (m.name == "output")
			for (const Variant &v : m.values)
				lines.push_back(String(v).utf8().get_data());
	}
	return lines;
}

// The lines of the script itself among a run's output.
std::vector<std::string> debug_script_lines(const std::string &p_out) {
	std::vector<std::string> own;
	for (const std::string &line : varlo_test::program_lines(p_out)) {
		if (line.compare(0, 4, "big ") == 0 || line.compare(0, 5, "work ") == 0 || line.compare(0, 7, "result ") == 0 || line.compare(0, 6, "again ") == 0)
			own.push_back(line);
	}
	return own;
}

// A game its host left stopped at the breakpoint: it ran on as after
// "continue", said so, and ended normally with all of the script's lines.
void expect_ran_on_without_the_host(const varlo_test::VarloRunResult &r, bool p_stopped) {
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_TRUE(p_stopped);
	EXPECT_NE(r.out.find("The debugging host is gone while the game is stopped: it goes on as after \"continue\"."), std::string::npos) << r.out;
	EXPECT_EQ(debug_script_lines(r.out), (std::vector<std::string>{ "big 65536", "work 50", "result 50", "work 12", "again 12" }));
}

// The console's output as lines. The prompt has no line break: each one is
// made a line of its own.
std::vector<std::string> console_lines(const std::string &p_out) {
	std::string out;
	for (size_t at = 0;;) {
		size_t prompt = p_out.find("debug> ", at);
		out += p_out.substr(at, prompt == std::string::npos ? std::string::npos : prompt + 7 - at);
		if (prompt == std::string::npos)
			break;
		out += "\n";
		at = prompt + 7;
	}
	return varlo_test::program_lines(out);
}

varlo_test::VarloRunResult debug_run(const std::vector<std::string> &p_args, const std::string &p_input) {
	varlo_test::VarloRunOptions options;
	options.program = VARLO_PROGRAM_PATH;
	options.args = p_args;
	options.cwd = std::string(VARLO_E2E_PROJECTS) + "/debugger";
	options.display = varlo_test::varlo_test_display();
	options.input = p_input;
	options.timeout_seconds = 120;
	return varlo_run(options);
}

// The host stops the game at the breakpoint, reads the stack and the
// variables of both levels, steps one line, reads them again and lets it
// run on.
TEST(E2EDebugger, RemoteHostStepsAndReadsVariables) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	DebugHost host;
	ASSERT_TRUE(host.start());
	std::vector<DebugMessage> seen;
	std::vector<std::string> frames; // the frame texts in the order read
	bool stepped = false, continued = false;
	std::thread session([&]() {
		if (!host.accept_game() || !host.read_until("debug_enter", seen))
			return;
		host.command("get_stack_dump");
		host.read_until("stack_dump", seen);
		for (int level = 0; level < 2; level++) {
			host.command("get_stack_frame_vars", level);
			if (!host.read_until("stack_frame_vars", seen))
				return;
			std::string text;
			frames.push_back(debug_frame_text(seen.back(), text) ? text : "counts do not add up");
		}
		// Wrong commands are dropped and the stop goes on.
		host.command("get_stack_frame_vars");
		host.command("get_stack_frame_vars", "zero");
		host.send_command(Array());
		host.command("step");
		stepped = host.read_until("debug_exit", seen) && host.read_until("debug_enter", seen);
		host.command("get_stack_dump");
		host.read_until("stack_dump", seen);
		host.command("get_stack_frame_vars", 0);
		std::string text;
		if (host.read_until("stack_frame_vars", seen))
			frames.push_back(debug_frame_text(seen.back(), text) ? text : "counts do not add up");
		host.command("continue");
		continued = host.read_until("debug_exit", seen);
		// The second call of the function stops at the breakpoint again.
		continued = continued && host.read_until("debug_enter", seen) && host.command("continue");
		// The rest, up to the end of the game.
		host.read_until("", seen);
	});
	varlo_test::VarloRunResult r = debug_run({ "-rdebug", "127.0.0.1:" + std::to_string(host.port), "-bp", debugger_breakpoint, "-script", "res://main.kl" }, "");
	session.join();
	host.close_all();
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	EXPECT_TRUE(stepped);
	EXPECT_TRUE(continued);

	const DebugMessage *enter = nullptr;
	std::vector<const DebugMessage *> dumps;
	for (const DebugMessage &m : seen) {
		if (m.name == "debug_enter" && !enter)
			enter = &m;
		if (m.name == "stack_dump")
			dumps.push_back(&m);
	}
	ASSERT_NE(enter, nullptr);
	ASSERT_EQ(enter->values.size(), 2u);
	EXPECT_TRUE(bool(enter->values[0]));
	EXPECT_EQ(String(enter->values[1]), "Breakpoint");
	// Stopped at the breakpoint, then one line further after "step".
	ASSERT_EQ(dumps.size(), 2u);
	for (int i = 0; i < 2; i++) {
		ASSERT_EQ(dumps[i]->values.size(), 2u);
		Dictionary top = dumps[i]->values[0], below = dumps[i]->values[1];
		EXPECT_EQ(String(top["file"]), "res://main.kl");
		EXPECT_EQ(int(top["line"]), 7 + i);
		EXPECT_EQ(String(top["function"]), "work");
		EXPECT_EQ(String(below["function"]), "init");
		EXPECT_EQ(int(below["line"]), 21);
		EXPECT_EQ(int(top["id"]), 0);
	}

	// A local too large for a packet goes cut (a text) or as a text saying
	// what it was, and every message keeps the count it announced.
	// (What a local not yet assigned shows is the language's affair: only
	// the ones assigned by then are compared after the step.)
	ASSERT_EQ(frames.size(), 3u);
	EXPECT_EQ(frames[0], "M:counter=10 K:a=20 b= ");
	EXPECT_EQ(frames[1], "M:counter=10 K:big=" + std::string(65524, 'x') + " many=<Array of 80008 bytes, too large to send> ");
	EXPECT_EQ(frames[2].substr(0, 25), "M:counter=10 K:a=20 b=40 ");

	// The long line printed before the stop arrives cut to what a packet
	// holds; the lines after "continue" arrive whole.
	std::vector<std::string> lines = debug_output_lines(seen);
	EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(65524, 'x')), lines.end());
	EXPECT_NE(std::find(lines.begin(), lines.end(), "work 50"), lines.end());
	EXPECT_EQ(debug_script_lines(r.out), (std::vector<std::string>{ "big 65536", "work 50", "result 50", "work 12", "again 12" }));
}

// The host goes away while the game is stopped: the game goes on as after
// "continue", says so, and ends normally.
TEST(E2EDebugger, DroppedHostLeavesTheStop) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	DebugHost host;
	ASSERT_TRUE(host.start());
	bool stopped = false;
	std::thread session([&]() {
		std::vector<DebugMessage> seen;
		stopped = host.accept_game() && host.read_until("debug_enter", seen);
		host.close_all();
	});
	varlo_test::VarloRunResult r = debug_run({ "-rdebug", "127.0.0.1:" + std::to_string(host.port), "-bp", debugger_breakpoint, "-script", "res://main.kl" }, "");
	session.join();
	ASSERT_TRUE(r.started) << r.err;
	expect_ran_on_without_the_host(r, stopped);
}

// A packet longer than the game's input buffer can never be read, nor can
// anything sent behind it (a "continue" here), and once the buffer is full
// the game would not see the host leave either: the game drops the
// connection, says so, and goes on as when the host is gone.
TEST(E2EDebugger, PacketLongerThanTheInputBufferDropsTheHost) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	Array long_command;
	long_command.push_back("get_stack_frame_vars");
	long_command.push_back(String(std::string(70000, 'y').c_str()));
	for (bool host_stays : { true, false }) {
		SCOPED_TRACE(host_stays ? "host stays" : "host leaves");
		DebugHost host;
		ASSERT_TRUE(host.start());
		bool stopped = false;
		std::thread session([&]() {
			std::vector<DebugMessage> seen;
			stopped = host.accept_game() && host.read_until("debug_enter", seen) && host.send_command(long_command);
			if (host_stays)
				host.command("continue");
			// Up to the game's close, or (leaving) all it sent, so that the
			// close is a plain end of the stream.
			host.timeout_msec = host_stays ? 20000 : 1000;
			host.read_until("", seen);
			host.close_all();
		});
		varlo_test::VarloRunResult r = debug_run({ "-rdebug", "127.0.0.1:" + std::to_string(host.port), "-bp", debugger_breakpoint, "-script", "res://main.kl" }, "");
		session.join();
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_NE(r.out.find("The debugging host sent a packet longer than the game's input buffer: the connection is dropped."), std::string::npos) << r.out;
		expect_ran_on_without_the_host(r, stopped);
	}
}
// No host to reach: with no one listening the game waits about three
// seconds, says so and runs without a debugger (the breakpoint stops
// nothing); a port no socket can have is refused at once, where it would
// have wrapped to another port.
TEST(E2EDebugger, UnreachableHostRunsWithoutDebugger) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	int free_port = 0;
	::close(varlo_test::loopback_listen(1, &free_port)); // nobody listens there now
	struct Row {
		std::string port;
		int connection_failures; // "Connection failed" lines
		const char *report;
	} rows[] = {
		{ std::to_string(free_port), 3, "Remote Debugger: Unable to connect" },
		{ "70000", 0, "Remote Debugger: Invalid port: 70000 (1 to 65535)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.port);
		varlo_test::VarloRunResult r = debug_run({ "-rdebug", "127.0.0.1:" + row.port, "-bp", debugger_breakpoint, "-script", "res://main.kl" }, "");
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		std::vector<std::string> lines = varlo_test::program_lines(r.out);
		const std::string failed = "Remote Debugger: Connection failed with status: 3'', retrying in 1 sec.";
		EXPECT_EQ(std::count(lines.begin(), lines.end(), failed), row.connection_failures) << r.out;
		EXPECT_NE(std::find(lines.begin(), lines.end(), row.report), lines.end()) << r.out;
		EXPECT_EQ(debug_script_lines(r.out), (std::vector<std::string>{ "big 65536", "work 50", "result 50", "work 12", "again 12" }));
	}
}

// The console debugger on standard input: every command the help offers
// is typed once, breakpoints are placed and removed by "res://" paths, and
// when the input ends at a stop the game goes on and ends normally.
TEST(E2EDebugger, ConsoleTakesEveryCommandItsHelpOffers) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	const char *input[] = {
		"help", "bt", "backtrace", "fr", "frame 1", "fr 5", "lv", "locals", "mv", "members", "gv", "globals", "p", "print",
		"br", "break res://main.kl:9", "br res://main.kl:10", "delete res://main.kl:10", "foo", "",
		"next", // to line 8
		"step", // to line 9
		"n", // to line 10
		"c", // to the second call's breakpoint at line 7
		"s", // to line 8
		"continue", // to the breakpoint "break" placed at line 9
		"delete", // all of them; then the input ends
	};
	std::string text;
	for (const char *line : input)
		text += std::string(line) + "\n";
	varlo_test::VarloRunResult r = debug_run({ "-d", "-bp", debugger_breakpoint, "-script", "res://main.kl" }, text);
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

	std::vector<std::string> lines;
	int big_lines = 0;
	bool input_end_reported = false;
	for (const std::string &line : console_lines(r.out)) {
		if (line.find("Standard input has ended while the game is stopped: it goes on as after \"continue\".") != std::string::npos)
			input_end_reported = true;
		else if (line.compare(0, 5, "big: ") == 0 || line.compare(0, 6, "many: ") == 0 || line[0] == 'x')
			big_lines++;
		else if (line.find("At: core/script_debugger_local.cpp") == std::string::npos)
			lines.push_back(line);
	}
	EXPECT_TRUE(input_end_reported) << r.out;
	EXPECT_EQ(big_lines, 5); // the printed line, and "big" and "many" of "lv" and "locals"
	const std::string stop = "Debugger Break, Reason: 'Breakpoint'";
	const std::string hint = "Enter \"help\" for assistance.";
	const std::string p = "debug> ";
	// clang-format off
	const std::vector<std::string> expected = {
		"big 65536",
		stop, "*Frame 0 - res://main.kl:7 in function 'work'", hint,
		p, "Built-In Debugger command list:", "",
		"\tc,continue :\t\t Continue execution.",
		"\tbt,backtrace :\t\t Show stack trace (frames).",
		"\tfr,frame <frame>:\t Change current frame.",
		"\tlv,locals :\t\t Show local variables for current frame.",
		"\tmv,members :\t\t Show member variables for \"this\" in frame.",
		"\tgv,globals :\t\t Show global variables.",
		"\tp,print <expr> :\t Execute and print variable in expression.",
		"\ts,step :\t\t Step to next line.",
		"\tn,next :\t\t Next line.",
		"\tbr,break source:line :\t Place a breakpoint.",
		"\tdelete [source:line]:\t\t Delete one/all breakpoints.",
		p, "*Frame 0 - res://main.kl:7 in function 'work'", " Frame 1 - res://main.kl:21 in function 'init'",
		p, "*Frame 0 - res://main.kl:7 in function 'work'", " Frame 1 - res://main.kl:21 in function 'init'",
		p, "*Frame 0 - res://main.kl:7 in function 'work'",
		p, "*Frame 1 - res://main.kl:21 in function 'init'",
		p, "Error: Invalid frame.",
		p, p, // "lv", "locals": the long lines
		p, "counter: 10", p, "counter: 10",
		p, p, // no globals
		p, "Usage: print <expre>", p, "Usage: print <expre>",
		p, // "br" alone
		p, "BreakPoint at res://main.kl:9",
		p, "BreakPoint at res://main.kl:10",
		p, "Removed BreakPoint at res://main.kl:10",
		p, "Error: Invalid command, enter \"help\" for assistance.",
		p, stop, "*Frame 1 - res://main.kl:21 in function 'init'", hint,
		p, stop, "*Frame 0 - res://main.kl:8 in function 'work'", hint,
		p, stop, "*Frame 0 - res://main.kl:9 in function 'work'", hint,
		p, "work 50", stop, "*Frame 0 - res://main.kl:10 in function 'work'", hint,
		p, "result 50", stop, "*Frame 0 - res://main.kl:7 in function 'work'", hint,
		p, stop, "*Frame 0 - res://main.kl:8 in function 'work'", hint,
		p, stop, "*Frame 0 - res://main.kl:9 in function 'work'", hint,
		p, p, "work 12", "again 12",
	};
	// clang-format on
	EXPECT_EQ(lines, expected);

	// Every command word the help names was typed above, and none of them
	// was refused ("foo" is the one invalid command).
	std::vector<std::string> offered;
	for (size_t i = 7; i < 18 && i < lines.size(); i++) {
		std::string words = lines[i].substr(1, lines[i].find_first_of(" :") - 1);
		for (size_t at = 0; at <= words.size();) {
			size_t comma = words.find(',', at);
			offered.push_back(words.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
			at = comma == std::string::npos ? words.size() + 1 : comma + 1;
		}
	}
	EXPECT_EQ(offered.size(), 21u);
	for (const std::string &word : offered) {
		bool typed = false;
		for (const char *line : input)
			typed = typed || std::string(line) == word || std::string(line).compare(0, word.size() + 1, word + " ") == 0;
		EXPECT_TRUE(typed) << word;
	}
}

// "next" on a line that calls a script function runs the whole call and
// stops on the caller's next line; "step" on such a line stops inside it.
TEST(E2EDebugger, ConsoleNextRunsACallAndStepEntersIt) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	varlo_test::VarloRunResult r = debug_run({ "-d", "-bp", "res://main.kl:21", "-script", "res://main.kl" }, "next\nstep\ndelete\nc\n");
	ASSERT_TRUE(r.started) << r.err;
	EXPECT_FALSE(r.timed_out);
	EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
	std::vector<std::string> lines;
	for (const std::string &line : console_lines(r.out)) {
		if (line.compare(0, 15, "Debugger Break,") == 0 || line.compare(0, 7, "*Frame ") == 0 || line.compare(0, 4, "big ") == 0 || line.compare(0, 5, "work ") == 0 || line.compare(0, 7, "result ") == 0 || line.compare(0, 6, "again ") == 0)
			lines.push_back(line);
	}
	const std::string stop = "Debugger Break, Reason: 'Breakpoint'";
	const std::vector<std::string> expected = {
		"big 65536",
		stop,
		"*Frame 0 - res://main.kl:21 in function 'init'",
		"work 50",
		"result 50", // "next": the call to work runs through
		stop,
		"*Frame 0 - res://main.kl:22 in function 'init'",
		stop,
		"*Frame 0 - res://main.kl:7 in function 'work'", // "step" enters it
		"work 12",
		"again 12",
	};
	EXPECT_EQ(lines, expected) << r.out;
}

} // namespace
