/*************************************************************************/
/*  script_debugger_remote.h                                             */
/*************************************************************************/
#ifndef VARLO_CORE_SCRIPT_DEBUGGER_REMOTE_H
#define VARLO_CORE_SCRIPT_DEBUGGER_REMOTE_H

// The script debugger of a game watched by a debugging host over TCP. The
// game connects out to the host and keeps one connection; every value goes
// as one framed packet (PacketPeerStream). A message to the host is its
// name, a count N, then exactly N values; a command from the host is one
// array: the command's name, then its arguments.
//
// Game to host: "debug_enter" (can continue, reason), "debug_exit",
// "stack_dump" (a dictionary per level), "stack_frame_vars" (members, then
// locals, each a count and name/value pairs; an object goes as "*" + name
// and its instance ID), "output" (printed lines), "message:" + name (queued
// with send_message), "kill_me", "performance" (the monitors, once a second).
// Host to game: "get_stack_dump", "get_stack_frame_vars" level, "step",
// "next", "continue" (while stopped), "break" (while running),
// "request_scene_tree" (either).

#include "core/io/packet_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/script_language.h"

#include <atomic>

class ScriptDebuggerRemote : public ScriptDebugger {
	struct Message {
		String message;
		Array data;
	};

	Ref<StreamPeerTCP> tcp_client;
	Ref<PacketPeerStream> packet_peer_stream;
	uint64_t last_perf_time = 0;
	Object *performance = nullptr;
	bool requested_quit = false;
	Mutex *mutex = nullptr;
	List<String> output_strings;
	List<Message> messages;
	// While queued output or messages are being sent, the thread sending
	// them: what it prints meanwhile (the network layer's own reports) is
	// dropped, so a flush never feeds itself. Both are read and written under
	// the mutex; the sending itself runs without it.
	bool sending = false;
	Thread::ID sending_thread = 0;
	// Whether lines and messages are kept for the host: the connection's
	// state as the main thread last saw it. Printing threads read this, never
	// the connection itself, which only the main thread touches.
	std::atomic<bool> capturing{ false };
	PrintHandlerList phl;
	uint32_t poll_every = 0;
	RequestSceneTreeMessageFunc request_scene_tree = nullptr;
	void *request_scene_tree_ud = nullptr;

	// Sends one value of a message. A value whose encoding does not fit a
	// packet goes as one that does (a text cut short, or a text naming what
	// could not be sent), so a message always holds the count it announced.
	void _put_msg_value(const Variant &p_value);
	void _put_msg_head(const String &p_name, int p_count);
	void _send_stack_frame_vars(ScriptLanguage *p_script, const Array &p_args);
	// Takes one packet off the stream as a command; false (after a report)
	// when it is none.
	bool _get_command(String &r_name, Array &r_args);
	// A packet the input buffer can never hold blocks every command behind
	// it, and the host's leaving too: the host is not heard any more, so
	// the connection is dropped, with a report.
	void _drop_if_frame_too_long();
	void _request_scene_tree();
	void _get_output();
	void _poll_events();
	static void _print_handler(void *p_this, const String &p_string);

public:
	// The command array in p_var split into its name and arguments; false
	// (after a report) when it is no array, is empty or has no name.
	static bool parse_command(const Variant &p_var, String &r_name, Array &r_args);
	// The instance ID of the live object p_value holds, 0 when it holds none
	// or the object is gone. Found by the ID the value was made with, so an
	// object made since at a freed one's address is never taken for it.
	static ObjectID safe_get_instance_id(const Variant &p_value);

	// OK once connected; FAILED after waiting about 3 s.
	Error connect_to_host(const String &p_host, uint16_t p_port);

	// Stops the game until the host resumes it. A connection lost while
	// stopped resumes it as "continue" does, with a report.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue);
	virtual void idle_poll();
	virtual void line_poll();
	virtual void send_message(const String &p_message, const Array &p_args);
	virtual bool is_remote() const { return true; }
	virtual void request_quit();
	virtual void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata);

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote();
};

#endif // VARLO_CORE_SCRIPT_DEBUGGER_REMOTE_H
