/*************************************************************************/
/*  fuzz_debugger_messages.cpp                                           */
/*************************************************************************/
// The remote script debugger reading any bytes as the debugging host's
// commands: a loopback host thread in this process accepts the game, sends
// them and closes, while the game is stopped in a script of two stack
// levels and then runs on (where "break" stops it again). The stop ends at
// "step", "next", "continue" or when the host is gone.

#include "fuzz_env.h"
#include "support/loopback_socket.h"
#include "support/stub_script_language.h"

#include "core/script_debugger_remote.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Two stack levels with a member, locals of a few types and an object.
class FuzzStackLanguage : public varlo_test::StubScriptLanguage {
public:
	Object *object = nullptr;

	String get_name() const override { return "FuzzStack"; }
	String get_type() const override { return "FuzzStack"; }
	String get_extension() const override { return "fuzz"; }
	String debug_get_error() const override { return "Breakpoint"; }
	int debug_get_stack_level_count() const override { return 2; }
	int debug_get_stack_level_line(int p_level) const override { return 10 + p_level; }
	String debug_get_stack_level_function(int p_level) const override { return p_level ? "outer" : "inner"; }
	String debug_get_stack_level_source(int p_level) const override { return "res://fuzz.kl"; }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		p_locals->push_back("n");
		p_values->push_back(p_level);
		p_locals->push_back("text");
		p_values->push_back("local");
		p_locals->push_back("node");
		p_values->push_back(object);
	}
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		p_members->push_back("counter");
		p_values->push_back(3);
	}
};

void fuzz_debugger_tree_request(void *p_udata) {
	static_cast<ScriptDebuggerRemote *>(p_udata)->send_message("scene_tree", Array());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();

	int port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &port);
	if (listen_fd < 0)
		return 0;

	// Stays within the socket buffers, so the host never waits on the game;
	// what the game sends is drained until it closes.
	size_t size = p_size < 65536 ? p_size : 65536;
	std::thread host([&]() {
		int fd = accept(listen_fd, nullptr, nullptr);
		if (fd < 0)
			return;
		send(fd, p_data, size, MSG_NOSIGNAL);
		shutdown(fd, SHUT_WR);
		char sink[4096];
		while (recv(fd, sink, sizeof(sink), 0) > 0) {
		}
		close(fd);
	});

	{
		FuzzStackLanguage lang;
		Object object;
		lang.object = &object;
		ScriptDebuggerRemote debugger;
		debugger.set_break_language(&lang);
		debugger.set_request_scene_tree_message_func(fuzz_debugger_tree_request, &debugger);
		if (debugger.connect_to_host("127.0.0.1", port) == OK) {
			debugger.debug(&lang, true);
			// What came after the stop's end, read as the running game does.
			for (int i = 0; i < 4; i++)
				debugger.idle_poll();
		}
	}
	host.join();
	close(listen_fd);
	return 0;
}
