/*************************************************************************/
/*  test_script_debugger_remote.cpp                                      */
/*************************************************************************/
// The remote debugger: how a command array is read, how a value's object
// is found, and what a running game sends and serves over a loopback
// connection to a debugging host. A stopped game's protocol is run by the
// built program against a host in tests/e2e/test_e2e_debugger.cpp.

#include "core/reference.h"
#include "core/script_debugger_remote.h"
#include "support/debug_host.h"
#include "support/stub_script_language.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

Array sdr_array(const Variant &p_a, const Variant &p_b = Variant()) {
	Array a;
	a.push_back(p_a);
	if (p_b.get_type() != Variant::NIL)
		a.push_back(p_b);
	return a;
}

} // namespace

TEST(ScriptDebuggerRemote, CommandsAreNamedArrays) {
	struct Row {
		Variant packet;
		bool ok;
		const char *name;
		int args;
		const char *report;
	} rows[] = {
		{ sdr_array("step"), true, "step", 0, "" },
		{ sdr_array("get_stack_frame_vars", 1), true, "get_stack_frame_vars", 1, "" },
		{ Variant("step"), false, "", 0, "Condition ' var.get_type()!=Variant::ARRAY ' is true. Continuing..:" },
		{ Array(), false, "", 0, "Condition ' cmd.size()==0 ' is true. Continuing..:" },
		{ sdr_array(5, "step"), false, "", 0, "Condition ' cmd[0].get_type()!=Variant::STRING ' is true. Continuing..:" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture cap;
		String name;
		Array args;
		EXPECT_EQ(ScriptDebuggerRemote::parse_command(row.packet, name, args), row.ok);
		if (row.ok) {
			EXPECT_EQ(name, row.name);
			EXPECT_EQ(args.size(), row.args);
			EXPECT_TRUE(cap.errors().empty());
		} else {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
		}
	}
}

// An object made where a freed one lived is another object: the value of
// the freed one finds nothing, however equal the addresses.
TEST(ScriptDebuggerRemote, ObjectsAreFoundByInstanceID) {
	alignas(Object) unsigned char storage[sizeof(Object)];
	Object *first = new (storage) Object;
	ObjectID first_id = first->get_instance_ID();
	Variant held(first);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(held), first_id);
	first->~Object();
	Object *second = new (storage) Object;
	ASSERT_EQ((void *)second, (void *)first);
	ASSERT_NE(second->get_instance_ID(), first_id);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(held), 0u);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant(second)), second->get_instance_ID());
	second->~Object();

	// A counted object lives as long as the value.
	Ref<Reference> counted = Ref<Reference>(memnew(Reference));
	Variant holds_counted = counted;
	ObjectID counted_id = counted->get_instance_ID();
	counted = Ref<Reference>();
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(holds_counted), counted_id);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant()), 0u);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant(7)), 0u);
}

namespace {

int sdr_tree_requests = 0;

void sdr_count_tree_request(void *p_udata) {
	sdr_tree_requests++;
}

// The game's debugger connected to a host that has taken the connection.
testing::AssertionResult sdr_connect(varlo_test::DebugHost &p_host, ScriptDebuggerRemote &p_debugger) {
	if (!p_host.start())
		return testing::AssertionFailure() << "the host cannot listen";
	if (p_debugger.connect_to_host("127.0.0.1", p_host.port) != OK)
		return testing::AssertionFailure() << "the game cannot connect to the host";
	if (!p_host.accept_game())
		return testing::AssertionFailure() << "the host did not take the game's connection";
	return testing::AssertionSuccess();
}

} // namespace

// While the game runs: queued messages and one "kill_me" go out at the next
// frame; a stopping command such as "step" is dropped; script lines look at
// the host only on every 512th line, from the first.
TEST(ScriptDebuggerRemote, RunningGameServesTheHost) {
	varlo_test::DebugHost host;
	host.timeout_msec = 2000;
	ScriptDebuggerRemote debugger;
	ASSERT_TRUE(sdr_connect(host, debugger));
	debugger.set_request_scene_tree_message_func(sdr_count_tree_request, nullptr);

	debugger.send_message("hello", sdr_array(1, "a"));
	debugger.request_quit();
	debugger.idle_poll();
	debugger.idle_poll();
	std::vector<varlo_test::DebugMessage> seen;
	ASSERT_TRUE(host.read_until("kill_me", seen));
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0].name, "message:hello");
	ASSERT_EQ(seen[0].values.size(), 2u);
	EXPECT_EQ(int(seen[0].values[0]), 1);
	EXPECT_EQ(String(seen[0].values[1]), "a");
	EXPECT_TRUE(seen[1].values.empty());
	// Only one "kill_me", though two frames went by.
	host.timeout_msec = 200;
	varlo_test::DebugMessage more;
	EXPECT_FALSE(host.read_message(more)) << more.name;

	host.command("step");
	host.command("request_scene_tree");
	usleep(50000);
	debugger.idle_poll();
	EXPECT_EQ(debugger.get_lines_left(), -1);
	EXPECT_EQ(sdr_tree_requests, 1);

	// Lines 1, 513 and 1025 poll; a command sent before each is served there.
	int served_at[3] = { 0, 0, 0 };
	for (int call = 1, next = 0; call <= 1025; call++) {
		if (call == 1 || call == 2 || call == 514) {
			host.command("request_scene_tree");
			usleep(50000);
		}
		int before = sdr_tree_requests;
		debugger.line_poll();
		if (sdr_tree_requests != before && next < 3)
			served_at[next++] = call;
	}
	EXPECT_EQ(served_at[0], 1);
	EXPECT_EQ(served_at[1], 513);
	EXPECT_EQ(served_at[2], 1025);
}

// A host that sends commands faster than the game serves them: a frame's
// poll serves what had come when it began and returns, where it would serve
// the flood for as long as it lasts; and it builds the scene tree once for
// all the requests of it, where it built it for each.
TEST(ScriptDebuggerRemote, FloodOfCommandsLeavesTheFrame) {
	varlo_test::DebugHost host;
	ScriptDebuggerRemote debugger;
	ASSERT_TRUE(sdr_connect(host, debugger));
	int tree_requests = 0;
	debugger.set_request_scene_tree_message_func([](void *p_count) { ++*static_cast<int *>(p_count); }, &tree_requests);

	std::atomic<bool> stop{ false }, flooding{ true };
	std::thread flood([&]() {
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
		while (!stop && std::chrono::steady_clock::now() < end)
			host.command("request_scene_tree");
		flooding = false;
	});
	usleep(200000);
	auto start = std::chrono::steady_clock::now();
	debugger.idle_poll();
	double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	int trees_in_a_poll = tree_requests;
	stop = true;
	while (flooding)
		debugger.idle_poll(); // a send waiting for room gets it
	flood.join();
	EXPECT_LT(seconds, 1.0);
	EXPECT_EQ(trees_in_a_poll, 1);
}

// While the game runs, a packet longer than the input buffer drops the host
// at the frame it is seen, with one report however many frames follow: the
// host is not heard any more (the stop's case is in test_e2e_debugger.cpp).
TEST(ScriptDebuggerRemote, RunningGameDropsAHostWhosePacketCannotFit) {
	varlo_test::DebugHost host;
	host.timeout_msec = 2000;
	ScriptDebuggerRemote debugger;
	ASSERT_TRUE(sdr_connect(host, debugger));
	Array long_command;
	long_command.push_back("request_scene_tree");
	long_command.push_back(String(std::string(70000, 'y').c_str()));
	ASSERT_TRUE(host.send_command(long_command));
	usleep(50000);
	OutputCapture cap;
	for (int frame = 0; frame < 3; frame++)
		debugger.idle_poll();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The debugging host sent a packet longer than the game's input buffer: the connection is dropped." });
	// The game's end of the stream, well before the host's wait runs out.
	std::vector<varlo_test::DebugMessage> seen;
	auto start = std::chrono::steady_clock::now();
	EXPECT_FALSE(host.read_until("", seen));
	EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
	EXPECT_TRUE(seen.empty());
}

// A host that takes nothing the game sends: once the connection holds no
// more, a frame's send waits a bounded time for the host to take a byte,
// then drops it with a report, where it waited for as long as the host
// stayed (here a watchdog ends the host after 20 s).
TEST(ScriptDebuggerRemote, HostThatTakesNothingIsDropped) {
	varlo_test::DebugHost host;
	ScriptDebuggerRemote debugger;
	ASSERT_TRUE(sdr_connect(host, debugger));
	std::atomic<bool> done{ false };
	std::thread watchdog([&]() {
		auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (!done && std::chrono::steady_clock::now() < end)
			usleep(10000);
		if (!done)
			host.close_all();
	});
	Array big;
	big.push_back(String(std::string(60000, 'z').c_str()));
	OutputCapture cap;
	double longest = 0;
	for (int poll = 0; poll < 2000 && cap.errors().empty(); poll++) {
		debugger.send_message("big", big);
		auto start = std::chrono::steady_clock::now();
		debugger.idle_poll();
		longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	done = true;
	watchdog.join();
	EXPECT_LT(longest, 5.0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "The peer has taken no data for the write time limit: the connection is dropped." });
}

namespace {

// A stopped script of one stack level whose source path is 60000
// characters long, so that each "stack_dump" fills much of a connection;
// it counts the stack dumps served.
class LongPathLanguage : public varlo_test::StubScriptLanguage {
public:
	mutable int dumps = 0;

	String get_name() const override { return "LongPath"; }
	String get_type() const override { return "LongPath"; }
	String get_extension() const override { return "lp"; }
	String debug_get_error() const override { return "Breakpoint"; }
	int debug_get_stack_level_count() const override {
		dumps++;
		return 1;
	}
	int debug_get_stack_level_line(int p_level) const override { return 1; }
	String debug_get_stack_level_function(int p_level) const override { return "f"; }
	String debug_get_stack_level_source(int p_level) const override { return String(std::string(60000, 'p').c_str()); }
};

} // namespace

// The same host while the game is stopped, having asked for a thousand
// stack dumps at once: once it is dropped, the stop serves none of the
// commands still waiting (nobody would get the answers) and goes on as
// when the host is gone.
TEST(ScriptDebuggerRemote, StopServesNothingMoreOnceTheHostIsDropped) {
	varlo_test::DebugHost host;
	ScriptDebuggerRemote debugger;
	ASSERT_TRUE(sdr_connect(host, debugger));
	const int asked = 1000;
	for (int i = 0; i < asked; i++)
		ASSERT_TRUE(host.command("get_stack_dump"));
	usleep(50000);
	LongPathLanguage language;
	OutputCapture cap;
	debugger.debug(&language, true);
	EXPECT_LT(language.dumps, asked / 2); // what the connection held before the drop
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "The peer has taken no data for the write time limit: the connection is dropped.", "The debugging host is gone while the game is stopped: it goes on as after \"continue\"." }));
}
