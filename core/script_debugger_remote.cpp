/*************************************************************************/
/*  script_debugger_remote.cpp                                           */
/*************************************************************************/
// Map: sending, commands, stop loop, polls and capture, life.

#include "core/script_debugger_remote.h"

#include "core/globals.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"
#include "core/os/os.h"

// A bad command from the host is reported as a check of the stop loop,
// which drops the packet and reads the next one ("... Continuing..:"); the
// helper that finds it gives up and the loop goes on.
#define SDR_SKIP_IF(m_cond)                                                       \
	do {                                                                          \
		if (unlikely(m_cond)) {                                                   \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Continuing..:"); \
			return;                                                               \
		}                                                                         \
		_ERR_CLEAR_PENDING();                                                     \
	} while (0)

#define SDR_SKIP_IF_V(m_cond, m_retval)                                           \
	do {                                                                          \
		if (unlikely(m_cond)) {                                                   \
			_ERR_REPORT("Condition ' " _STR(m_cond) " ' is true. Continuing..:"); \
			return m_retval;                                                      \
		}                                                                         \
		_ERR_CLEAR_PENDING();                                                     \
	} while (0)

// ---- sending ----

void ScriptDebuggerRemote::_put_msg_value(const Variant &p_value) {
	// A packet carries its payload after a 4-byte length.
	int limit = packet_peer_stream->get_max_packet_size() - 4;
	int len = 0;
	Error err = encode_variant(p_value, nullptr, len);
	if (err == OK && len <= limit) {
		packet_peer_stream->put_var(p_value);
		return;
	}
	if (err == OK && p_value.get_type() == Variant::STRING) {
		// A string is a type word, a length word and its UTF-8 bytes padded
		// to four: cut whole characters until that fits.
		String text = p_value;
		int room = limit - 8;
		if (text.length() > room)
			text = text.substr(0, room);
		while (text.length() && text.utf8().length() > room)
			text = text.substr(0, text.length() - MAX(1, text.length() / 16));
		packet_peer_stream->put_var(text);
		return;
	}
	String placeholder = "<" + Variant::get_type_name(p_value.get_type()) + (err == OK ? " of " + itos(len) + " bytes, too large to send>" : " that cannot be sent>");
	packet_peer_stream->put_var(placeholder);
}

void ScriptDebuggerRemote::_put_msg_head(const String &p_name, int p_count) {
	_put_msg_value(p_name);
	_put_msg_value(p_count);
}

// "stack_frame_vars": 2 + 2M + 2K values, M member pairs then K local pairs.
void ScriptDebuggerRemote::_send_stack_frame_vars(ScriptLanguage *p_script, const Array &p_args) {
	// The arguments, named as the stop loop names the command array that
	// holds them once the name is taken out.
	const Array &cmd = p_args;
	SDR_SKIP_IF(cmd.size()!=1);
	ERR_FAIL_COND(cmd[0].get_type() != Variant::INT);
	int level = cmd[0];
	ERR_FAIL_INDEX(level, p_script->debug_get_stack_level_count());

	List<String> members, locals;
	List<Variant> member_vals, local_vals;
	p_script->debug_get_stack_level_members(level, &members, &member_vals, -1, -1);
	SDR_SKIP_IF(members.size() !=member_vals.size());
	p_script->debug_get_stack_level_locals(level, &locals, &local_vals, -1, -1);
	SDR_SKIP_IF(locals.size() !=local_vals.size());

	_put_msg_head("stack_frame_vars", 2 + members.size() * 2 + locals.size() * 2);
	const List<String> *names[2] = { &members, &locals };
	const List<Variant> *values[2] = { &member_vals, &local_vals };
	for (int part = 0; part < 2; part++) {
		_put_msg_value(names[part]->size());
		const List<Variant>::Element *V = values[part]->front();
		for (const List<String>::Element *E = names[part]->front(); E; E = E->next(), V = V->next()) {
			if (V->get().get_type() == Variant::OBJECT) {
				_put_msg_value("*" + E->get());
				_put_msg_value(int64_t(safe_get_instance_id(V->get())));
			} else {
				_put_msg_value(E->get());
				_put_msg_value(V->get());
			}
		}
	}
}

ObjectID ScriptDebuggerRemote::safe_get_instance_id(const Variant &p_value) {
	if (p_value.get_type() != Variant::OBJECT)
		return 0;
	// The value checks its object by the instance ID it was made with: an
	// object freed since gives null, also when another now lives at its
	// address.
	Object *obj = p_value;
	return obj ? obj->get_instance_ID() : 0;
}

// ---- commands ----

bool ScriptDebuggerRemote::parse_command(const Variant &p_var, String &r_name, Array &r_args) {
	const Variant &var = p_var; // the packet, as the stop loop names it
	SDR_SKIP_IF_V(var.get_type()!=Variant::ARRAY, false);
	Array cmd = var;
	SDR_SKIP_IF_V(cmd.size()==0, false);
	SDR_SKIP_IF_V(cmd[0].get_type()!=Variant::STRING, false);
	r_name = cmd[0];
	r_args = Array();
	for (int i = 1; i < cmd.size(); i++)
		r_args.push_back(cmd[i]);
	return true;
}

bool ScriptDebuggerRemote::_get_command(String &r_name, Array &r_args) {
	Variant var;
	Error err = packet_peer_stream->get_var(var);
	SDR_SKIP_IF_V(err != OK, false);
	return parse_command(var, r_name, r_args);
}

void ScriptDebuggerRemote::_drop_if_frame_too_long() {
	if (!tcp_client->is_connected() || !packet_peer_stream->is_head_frame_too_long())
		return;
	ERR_PRINT("The debugging host sent a packet longer than the game's input buffer: the connection is dropped.");
	tcp_client->disconnect();
	capturing = false;
}

void ScriptDebuggerRemote::_request_scene_tree() {
	if (request_scene_tree)
		request_scene_tree(request_scene_tree_ud);
}

// ---- stop loop ----

void ScriptDebuggerRemote::debug(ScriptLanguage *p_script, bool p_can_continue) {
	if (!tcp_client->is_connected())
		ERR_FAIL();

	_put_msg_head("debug_enter", 2);
	_put_msg_value(p_can_continue);
	_put_msg_value(p_script->debug_get_error());

	while (true) {
		_get_output();
		if (!tcp_client->is_connected() || packet_peer_stream->get_available_packet_count() <= 0) {
			_drop_if_frame_too_long();
			// Nothing can arrive any more: the game goes on as after
			// "continue" rather than staying stopped for ever. A host that
			// is gone gets no answers, so what it sent before is not served.
			if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
				capturing = false;
				ERR_PRINT("The debugging host is gone while the game is stopped: it goes on as after \"continue\".");
				set_depth(-1);
				set_lines_left(-1);
				return;
			}
			OS::get_singleton()->delay_usec(10000);
			continue;
		}

		String command;
		Array args;
		if (!_get_command(command, args))
			continue;

		if (command == "get_stack_dump") {
			int levels = p_script->debug_get_stack_level_count();
			_put_msg_head("stack_dump", levels);
			for (int i = 0; i < levels; i++) {
				Dictionary d;
				d["file"] = p_script->debug_get_stack_level_source(i);
				d["line"] = p_script->debug_get_stack_level_line(i);
				d["function"] = p_script->debug_get_stack_level_function(i);
				d["id"] = 0;
				_put_msg_value(d);
			}
		} else if (command == "get_stack_frame_vars") {
			_send_stack_frame_vars(p_script, args);
		} else if (command == "step") {
			set_depth(-1);
			set_lines_left(1);
			break;
		} else if (command == "next") {
			set_depth(0);
			set_lines_left(1);
			break;
		} else if (command == "continue") {
			set_depth(-1);
			set_lines_left(-1);
			break;
		} else if (command == "break") {
			ERR_PRINT("Got break when already broke!");
			break;
		} else if (command == "request_scene_tree") {
			_request_scene_tree();
		}
	}

	_put_msg_head("debug_exit", 0);
}

// ---- polls and capture ----

void ScriptDebuggerRemote::_get_output() {
	// What is queued is taken out under the mutex and sent without it: a
	// printing thread holds the print lock when it comes to queue a line, so
	// sending (which may print) under the mutex would take the two the other
	// way round.
	List<String> strings;
	List<Message> msgs;
	mutex->lock();
	while (output_strings.size()) {
		strings.push_back(output_strings.front()->get());
		output_strings.pop_front();
	}
	while (messages.size()) {
		msgs.push_back(messages.front()->get());
		messages.pop_front();
	}
	bool send = strings.size() || msgs.size();
	if (send) {
		sending = true;
		sending_thread = Thread::get_caller_ID();
	}
	mutex->unlock();

	if (strings.size()) {
		_put_msg_head("output", strings.size());
		for (const List<String>::Element *E = strings.front(); E; E = E->next())
			_put_msg_value(E->get());
	}
	for (const List<Message>::Element *E = msgs.front(); E; E = E->next()) {
		const Message &msg = E->get();
		_put_msg_head("message:" + msg.message, msg.data.size());
		for (int i = 0; i < msg.data.size(); i++)
			_put_msg_value(msg.data[i]);
	}

	mutex->lock();
	sending = false;
	// A connection that failed while sending stops the capture here.
	capturing = tcp_client->is_connected();
	mutex->unlock();
}

void ScriptDebuggerRemote::_poll_events() {
	// Only the commands that had come when the poll began: a host sending
	// faster than they are served would otherwise hold the frame for as long
	// as it keeps sending.
	int left = packet_peer_stream->get_available_packet_count();
	// The tree cannot change within a poll: one answer serves every
	// request of it, however many the host sent.
	bool tree_sent = false;
	while (left-- > 0) {
		_get_output();
		String command;
		Array args;
		if (!_get_command(command, args))
			continue;
		if (command == "break") {
			if (get_break_language())
				debug(get_break_language(), true);
			// The stop took commands of its own.
			left = MIN(left, packet_peer_stream->get_available_packet_count());
		} else if (command == "request_scene_tree" && !tree_sent) {
			_request_scene_tree();
			tree_sent = true;
		}
	}
	_drop_if_frame_too_long();
}

void ScriptDebuggerRemote::idle_poll() {
	_get_output();
	if (requested_quit) {
		_put_msg_head("kill_me", 0);
		requested_quit = false;
	}
	if (performance) {
		uint64_t t = OS::get_singleton()->get_ticks_msec();
		if (t - last_perf_time > 1000) {
			last_perf_time = t;
			int max = ObjectTypeDB::get_integer_constant(performance->get_type_name(), "MONITOR_MAX");
			Array arr;
			arr.resize(max);
			for (int i = 0; i < max; i++)
				arr[i] = performance->call("get_monitor", i);
			_put_msg_head("performance", 1);
			_put_msg_value(arr);
		}
	}
	_poll_events();
}

void ScriptDebuggerRemote::line_poll() {
	// Every script line comes here: only every 512th looks at the network.
	if (poll_every % 512 == 0)
		_poll_events();
	poll_every++;
}

void ScriptDebuggerRemote::_print_handler(void *p_this, const String &p_string) {
	ScriptDebuggerRemote *sdr = static_cast<ScriptDebuggerRemote *>(p_this);
	sdr->mutex->lock();
	if (sdr->capturing && !(sdr->sending && sdr->sending_thread == Thread::get_caller_ID()))
		sdr->output_strings.push_back(p_string);
	sdr->mutex->unlock();
}

void ScriptDebuggerRemote::send_message(const String &p_message, const Array &p_args) {
	mutex->lock();
	if (capturing && !(sending && sending_thread == Thread::get_caller_ID())) {
		Message msg;
		msg.message = p_message;
		msg.data = p_args;
		messages.push_back(msg);
	}
	mutex->unlock();
}

void ScriptDebuggerRemote::request_quit() {
	requested_quit = true;
}

void ScriptDebuggerRemote::set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {
	request_scene_tree = p_func;
	request_scene_tree_ud = p_udata;
}

// ---- life ----

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, uint16_t p_port) {
	IP_Address ip;
	if (p_host.is_valid_ip_address())
		ip = p_host;
	else
		ip = IP::get_singleton()->resolve_hostname(p_host);
	tcp_client->connect(ip, p_port);

	// Up to three seconds, one report a second; a connection that is made
	// within a second ends the wait at once.
	for (int tries = 0; tries < 3; tries++) {
		for (int wait = 0; wait < 100 && tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTING; wait++)
			OS::get_singleton()->delay_usec(10000);
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTED)
			break;
		if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTING)
			OS::get_singleton()->delay_usec(1000000);
		print_line("Remote Debugger: Connection failed with status: " + itos(tcp_client->get_status()) + "'', retrying in 1 sec.");
	}

	if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		print_line("Remote Debugger: Unable to connect");
		return FAILED;
	}
	packet_peer_stream->set_stream_peer(tcp_client);
	capturing = true;
	return OK;
}

ScriptDebuggerRemote::ScriptDebuggerRemote() {
	tcp_client = StreamPeerTCP::create_ref();
	packet_peer_stream = Ref<PacketPeerStream>(memnew(PacketPeerStream));
	if (tcp_client.is_valid()) {
		// A host that takes nothing for this long while the connection is
		// full is dropped: the game's frame never waits on it for longer,
		// and a host busy for a moment keeps its connection.
		tcp_client->set_write_idle_limit(3000);
		packet_peer_stream->set_stream_peer(tcp_client);
	}
	mutex = Mutex::create(true);
	phl.printfunc = _print_handler;
	phl.userdata = this;
	add_print_handler(&phl);
	if (Globals::get_singleton())
		performance = Globals::get_singleton()->get_singleton_object("Performance");
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	remove_print_handler(&phl);
	memdelete(mutex);
}

#undef SDR_SKIP_IF
#undef SDR_SKIP_IF_V
