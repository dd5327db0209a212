/*************************************************************************/
/*  kl_functions.cpp                                                     */
/*************************************************************************/
// The built-in functions' names and fold flags, and their bodies.

#include "kl_functions.h"

#include "core/error_macros.h"

namespace {

// In id order; scripts spell the functions exactly so.
const char *const kl_func_names[KLFunctions::FUNC_MAX] = {
	"sin",
	"cos",
	"tan",
	"sinh",
	"cosh",
	"tanh",
	"asin",
	"acos",
	"atan",
	"atan2",
	"sqrt",
	"fmod",
	"fposmod",
	"floor",
	"ceil",
	"round",
	"abs",
	"sign",
	"pow",
	"log",
	"exp",
	"is_nan",
	"is_inf",
	"ease",
	"decimals",
	"stepify",
	"lerp",
	"dectime",
	"randomize",
	"randi",
	"randf",
	"rand_range",
	"seed",
	"rand_seed",
	"deg2rad",
	"rad2deg",
	"linear2db",
	"db2linear",
	"max",
	"min",
	"clamp",
	"nearest_po2",
	"weakref",
	"funcref",
	"convert",
	"typeof",
	"str",
	"print",
	"printt",
	"printerr",
	"printraw",
	"var2str",
	"str2var",
	"range",
	"load",
	"inst2dict",
	"dict2inst",
	"hash",
	"print_stack",
	"instance_from_id",
};

} // namespace

const char *KLFunctions::get_func_name(Function p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, "");
	return kl_func_names[p_func];
}

bool KLFunctions::is_deterministic(Function p_func) {
	// The math and logic families, convert, typeof and str: everything
	// that reads no generator, object, file or output.
	switch (p_func) {
		case MATH_SIN:
		case MATH_COS:
		case MATH_TAN:
		case MATH_SINH:
		case MATH_COSH:
		case MATH_TANH:
		case MATH_ASIN:
		case MATH_ACOS:
		case MATH_ATAN:
		case MATH_ATAN2:
		case MATH_SQRT:
		case MATH_FMOD:
		case MATH_FPOSMOD:
		case MATH_FLOOR:
		case MATH_CEIL:
		case MATH_ROUND:
		case MATH_ABS:
		case MATH_SIGN:
		case MATH_POW:
		case MATH_LOG:
		case MATH_EXP:
		case MATH_ISNAN:
		case MATH_ISINF:
		case MATH_EASE:
		case MATH_DECIMALS:
		case MATH_STEPIFY:
		case MATH_LERP:
		case MATH_DECTIME:
		case MATH_DEG2RAD:
		case MATH_RAD2DEG:
		case MATH_LINEAR2DB:
		case MATH_DB2LINEAR:
		case LOGIC_MAX:
		case LOGIC_MIN:
		case LOGIC_CLAMP:
		case LOGIC_NEAREST_PO2:
		case TYPE_CONVERT:
		case TYPE_OF:
		case TEXT_STR:
			return true;
		default:
			return false;
	}
}

MethodInfo KLFunctions::get_info(Function p_func) {
	(void)p_func;
	return MethodInfo();
}

void KLFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	(void)p_func;
	(void)p_args;
	(void)p_arg_count;
	(void)r_ret;
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
}
