/*************************************************************************/
/*  script_debugger_local.h                                              */
/*************************************************************************/
#ifndef VARLO_CORE_SCRIPT_DEBUGGER_LOCAL_H
#define VARLO_CORE_SCRIPT_DEBUGGER_LOCAL_H

// The script debugger of a game run from a terminal: when a script stops it
// prints where, then reads commands at a "debug> " prompt on standard input
// until the developer continues or steps. Once standard input has ended,
// the stop ends as after "continue".

#include "core/script_language.h"

class ScriptDebuggerLocal : public ScriptDebugger {
public:
	// "source:line" split at its last ":", each part stripped, so a source
	// such as "res://a.kl" stays whole; "source::line", as the usage text
	// writes it, is the same place. False for a place without ":".
	static bool parse_breakpoint_place(const String &p_place, String &r_source, int &r_line);

	virtual void debug(ScriptLanguage *p_script, bool p_can_continue);
	virtual void send_message(const String &p_message, const Array &p_args);
};

#endif // VARLO_CORE_SCRIPT_DEBUGGER_LOCAL_H
