/*************************************************************************/
/*  global_constants.h                                                   */
/*************************************************************************/
#ifndef VARLO_CORE_GLOBAL_CONSTANTS_H
#define VARLO_CORE_GLOBAL_CONSTANTS_H

// The fixed table of named integers that scripts see as global constants:
// margins, orientation and alignment, key codes and modifier masks, mouse and
// joystick buttons and axes, error codes, property hints and usage flags and
// the value type codes. The script language reads it once at start-up (the
// count, then each row's name and value); the rows never change.

class GlobalConstants {
public:
	// The number of named rows (429). Walks the table to its terminating row
	// on every call: read it once before a loop.
	static int get_global_constant_count();
	// Name and value of row p_idx; p_idx must be in [0, count): not checked.
	static const char *get_global_constant_name(int p_idx);
	static int get_global_constant_value(int p_idx);
};

#endif // VARLO_CORE_GLOBAL_CONSTANTS_H
