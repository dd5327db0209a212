/*************************************************************************/
/*  script_debugger_local.cpp                                            */
/*************************************************************************/
#include "core/script_debugger_local.h"

#include "core/os/os.h"
#include "core/print_string.h"

bool ScriptDebuggerLocal::parse_breakpoint_place(const String &p_place, String &r_source, int &r_line) {
	// The last ":" separates the line: the source's own (the one of
	// "res://") stays in it.
	int sep = p_place.find_last(":");
	if (sep < 0)
		return false;
	r_source = p_place.substr(0, sep).strip_edges();
	// The usage text writes the pair "source::line": the doubled colon
	// belongs to the separator, never to the source.
	if (r_source.ends_with(":"))
		r_source = r_source.substr(0, r_source.length() - 1).strip_edges();
	r_line = p_place.substr(sep + 1, p_place.length() - sep - 1).strip_edges().to_int();
	return true;
}

static String _debug_frame_line(ScriptLanguage *p_script, int p_level) {
	return "Frame " + itos(p_level) + " - " + p_script->debug_get_stack_level_source(p_level) + ":" + itos(p_script->debug_get_stack_level_line(p_level)) + " in function '" + p_script->debug_get_stack_level_function(p_level) + "'";
}

static void _debug_print_pairs(const List<String> &p_names, const List<Variant> &p_values) {
	const List<Variant>::Element *V = p_values.front();
	for (const List<String>::Element *E = p_names.front(); E && V; E = E->next(), V = V->next())
		print_line(E->get() + ": " + String(V->get()));
}

// Every command the prompt takes, and only those.
static const char *const debug_local_help[] = {
	"Built-In Debugger command list:\n",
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
};

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue) {
	// Continuing is always allowed at the console.
	(void)p_can_continue;
	String reason = "Debugger Break, Reason: '" + p_script->debug_get_error() + "'";
	print_line(reason);
	print_line("*" + _debug_frame_line(p_script, 0));
	print_line("Enter \"help\" for assistance.");
	int current_frame = 0;
	int total_frames = p_script->debug_get_stack_level_count();

	while (true) {
		OS::get_singleton()->print("debug> ");
		String raw = OS::get_singleton()->get_stdin_string(true);
		if (raw.empty()) {
			// Standard input has ended (even an empty line brings its line
			// break): no command can come, so the game goes on.
			ERR_PRINT("Standard input has ended while the game is stopped: it goes on as after \"continue\".");
			return;
		}
		String line = raw.strip_edges();

		if (line == "") {
			print_line(reason);
			print_line("*" + _debug_frame_line(p_script, current_frame));
			print_line("Enter \"help\" for assistance.");
		} else if (line == "c" || line == "continue") {
			return;
		} else if (line == "bt" || line == "backtrace" || line == "breakpoint") {
			for (int i = 0; i < total_frames; i++)
				print_line((i == current_frame ? "*" : " ") + _debug_frame_line(p_script, i));
		} else if (line.begins_with("fr")) {
			if (line.get_slice_count(" ") == 1) {
				print_line("*" + _debug_frame_line(p_script, current_frame));
			} else {
				int frame = line.get_slice(" ", 1).to_int();
				if (frame < 0 || frame >= total_frames) {
					print_line("Error: Invalid frame.");
				} else {
					current_frame = frame;
					print_line("*" + _debug_frame_line(p_script, current_frame));
				}
			}
		} else if (line == "lv" || line == "locals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_locals(current_frame, &names, &values, -1, -1);
			_debug_print_pairs(names, values);
		} else if (line == "gv" || line == "globals") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_globals(&names, &values, -1, -1);
			_debug_print_pairs(names, values);
		} else if (line == "mv" || line == "members") {
			List<String> names;
			List<Variant> values;
			p_script->debug_get_stack_level_members(current_frame, &names, &values, -1, -1);
			_debug_print_pairs(names, values);
		} else if (line.begins_with("p")) {
			if (line.get_slice_count(" ") == 1)
				print_line("Usage: print <expre>");
			else
				print_line(p_script->debug_parse_stack_level_expression(current_frame, line.get_slice(" ", 1), -1, -1));
		} else if (line == "s" || line == "step") {
			set_depth(-1);
			set_lines_left(1);
			return;
		} else if (line.begins_with("n")) {
			set_depth(0);
			set_lines_left(1);
			return;
		} else if (line.begins_with("br") || line.begins_with("delete")) {
			bool del = line.begins_with("delete");
			if (line.get_slice_count(" ") == 1) {
				if (del)
					clear_breakpoints();
				continue;
			}
			String source;
			int bp_line = 0;
			if (!parse_breakpoint_place(line.get_slice(" ", 1), source, bp_line)) {
				print_line("Error: A breakpoint place is source:line.");
				continue;
			}
			source = breakpoint_find_source(source);
			if (del) {
				remove_breakpoint(bp_line, source);
				print_line("Removed BreakPoint at " + source + ":" + itos(bp_line));
			} else {
				insert_breakpoint(bp_line, source);
				print_line("BreakPoint at " + source + ":" + itos(bp_line));
			}
		} else if (line == "h" || line == "help") {
			for (const char *text : debug_local_help)
				print_line(text);
		} else {
			print_line("Error: Invalid command, enter \"help\" for assistance.");
		}
	}
}

void ScriptDebuggerLocal::send_message(const String &p_message, const Array &p_args) {
	print_line("MESSAGE: '" + p_message + "' - " + String(Variant(p_args)));
}
