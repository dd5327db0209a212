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

#include "core/script_debugger_remote.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Two stack levels with a member, locals of a few types and an object.
class FuzzStackLanguage : public ScriptLanguage {
public:
	Object *object = nullptr;

	String get_name() const override { return "FuzzStack"; }
	void init() override {}
	String get_type() const override { return "FuzzStack"; }
	String get_extension() const override { return "fuzz"; }
	Error execute_file(const String &p_path) override { return OK; }
	void finish() override {}
	void get_reserved_words(List<String> *p_words) const override {}
	void get_comment_delimiters(List<String> *p_delimiters) const override {}
	void get_string_delimiters(List<String> *p_delimiters) const override {}
	String get_template(const String &p_class_name, const String &p_base_class_name) const override { return String(); }
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const override { return true; }
	Script *create_script() const override { return nullptr; }
	bool has_named_classes() const override { return false; }
	int find_function(const String &p_function, const String &p_code) const override { return -1; }
	String make_function(const String &p_class, const String &p_name, const DVector<String> &p_args) const override { return String(); }
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override {}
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
	void debug_get_globals(List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {}
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override { return String(); }
	void get_recognized_extensions(List<String> *p_extensions) const override {}
	void get_public_functions(List<MethodInfo> *p_functions) const override {}
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override {}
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
