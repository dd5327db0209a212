/*************************************************************************/
/*  kl_functions.h                                                       */
/*************************************************************************/
// The built-in functions every script may call by name without a receiver
// (sin, print, range, load, inst2dict...). The class is stateless: the
// compiler stores a function's id in byte-code, the interpreter and the
// constant folder both run it through call(). The id order is part of the
// byte-code format, so new functions may only ever be added before
// FUNC_MAX, never inserted.

#ifndef VARLO_MODULES_RIVODUDA_KL_FUNCTIONS_H
#define VARLO_MODULES_RIVODUDA_KL_FUNCTIONS_H

#include "core/object.h"
#include "core/variant.h"

class KLFunctions {
public:
	// Dense ids 0..59, kept in compiled code as an integer operand.
	enum Function {
		MATH_SIN,
		MATH_COS,
		MATH_TAN,
		MATH_SINH,
		MATH_COSH,
		MATH_TANH,
		MATH_ASIN,
		MATH_ACOS,
		MATH_ATAN,
		MATH_ATAN2,
		MATH_SQRT,
		MATH_FMOD,
		MATH_FPOSMOD,
		MATH_FLOOR,
		MATH_CEIL,
		MATH_ROUND,
		MATH_ABS,
		MATH_SIGN,
		MATH_POW,
		MATH_LOG,
		MATH_EXP,
		MATH_ISNAN,
		MATH_ISINF,
		MATH_EASE,
		MATH_DECIMALS,
		MATH_STEPIFY,
		MATH_LERP,
		MATH_DECTIME,
		MATH_RANDOMIZE,
		MATH_RAND,
		MATH_RANDF,
		MATH_RANDOM,
		MATH_SEED,
		MATH_RANDSEED,
		MATH_DEG2RAD,
		MATH_RAD2DEG,
		MATH_LINEAR2DB,
		MATH_DB2LINEAR,
		LOGIC_MAX,
		LOGIC_MIN,
		LOGIC_CLAMP,
		LOGIC_NEAREST_PO2,
		OBJ_WEAKREF,
		FUNC_FUNCREF,
		TYPE_CONVERT,
		TYPE_OF,
		TEXT_STR,
		TEXT_PRINT,
		TEXT_PRINT_TABBED,
		TEXT_PRINTERR,
		TEXT_PRINTRAW,
		VAR_TO_STR,
		STR_TO_VAR,
		GEN_RANGE,
		RESOURCE_LOAD,
		INST2DICT,
		DICT2INST,
		HASH,
		PRINT_STACK,
		INSTANCE_FROM_ID,
		FUNC_MAX
	};

	// The name scripts spell the function with; empty (and an index error
	// reported) for an id outside 0..FUNC_MAX-1.
	static const char *get_func_name(Function p_func);

	// Runs one function over p_arg_count argument pointers (none read past
	// the count). r_ret is written only where the function yields a value;
	// every failure is reported through r_error.
	static void call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error);

	// True for the functions whose result depends only on their arguments,
	// the only ones the front end may fold at compile time.
	static bool is_deterministic(Function p_func);

	// The editor-facing description: empty for every function.
	static MethodInfo get_info(Function p_func);

private:
	// A script instance's class (path and inner-class path) and member
	// values as a dictionary, and back to a fresh instance.
	static void _inst2dict(const Variant &p_arg, Variant &r_ret, Variant::CallError &r_error);
	static void _dict2inst(const Variant &p_arg, Variant &r_ret, Variant::CallError &r_error);
};

#endif // VARLO_MODULES_RIVODUDA_KL_FUNCTIONS_H
