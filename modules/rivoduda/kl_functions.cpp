/*************************************************************************/
/*  kl_functions.cpp                                                     */
/*************************************************************************/
// The built-in functions' names and fold flags, and their bodies.

#include "kl_functions.h"

#include "kl_script_language.h"
#include "kl_script_resource.h"

#include "core/error_macros.h"
#include "core/func_ref.h"
#include "core/io/resource_loader.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/reference.h"
#include "core/variant_object.h"

#include <cmath>
#include <cstdint>

namespace {

// In id order; scripts spell the functions exactly so.
const char *const kl_func_names[] = {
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
// Both bounds checks use FUNC_MAX, so an id without a name has to fail here and not read past the
// array at run time. Only the number is compared: two names swapped by mistake would still pass.
static_assert(sizeof(kl_func_names) / sizeof(kl_func_names[0]) == KLFunctions::FUNC_MAX, "one name per function id");

// Argument counts in id order: -1 for any count; range checks its own.
const int8_t kl_func_arg_counts[] = {
	1, 1, 1, 1, 1, 1, 1, 1, 1, 2, // sin .. atan2
	1, 2, 2, 1, 1, 1, 1, 1, 2, 1, // sqrt .. log
	1, 1, 1, 2, 1, 2, 3, 3, 0, 0, // exp .. randi
	0, 2, 1, 1, 1, 1, 1, 1, 2, 2, // randf .. min
	3, 1, 1, 2, 2, 1, -1, -1, -1, -1, // clamp .. printerr
	-1, 1, 1, -1, 1, 1, 1, 1, 0, 1, // printraw .. instance_from_id
};
// Counts bytes, which equals elements only while the entries are one byte wide; a wider type would
// need the division used for the names.
static_assert(sizeof(kl_func_arg_counts) == KLFunctions::FUNC_MAX, "one argument count per function id");

// The texts of the arguments joined by p_sep; what str and the print
// family write.
String kl_join_args(const Variant **p_args, int p_arg_count, const String &p_sep) {
	// One argument is its own text: no empty text to append it to (which
	// would copy it into a block of its own).
	if (p_arg_count == 1)
		return String(*p_args[0]);
	// With no arguments the loop does not run and the result is an empty text, so a bare print()
	// writes an empty line.
	String out;
	for (int i = 0; i < p_arg_count; i++) {
		// The separator goes before every argument but the first: three arguments joined by a tab
		// give two tabs and none at the end.
		if (i > 0)
			out += p_sep;
		out += String(*p_args[i]);
	}
	return out;
}

// p_arg counts from zero. r_ret is not touched here, so a caller that wants null as the result
// beside the error must write it itself.
void kl_arg_error(Variant::CallError &r_error, int p_arg, Variant::Type p_expected) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
	r_error.argument = p_arg;
	r_error.expected = p_expected;
}

// range(): the count comes from three 32-bit values whose difference may
// not fit 32 bits, so all of it is worked out in 64 bits; a count that no
// Array can hold is a failed resize, like an allocation refused.
void kl_range(const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	if (p_arg_count < 1) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.argument = 1;
		return;
	}
	if (p_arg_count > 3) {
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = 3;
		return;
	}
	int64_t from = 0;
	int64_t to = 0;
	int64_t step = 1;
	if (p_arg_count == 1) {
		// A single argument is the end, not the start: range(3) gives 0, 1, 2.
		to = (int)*p_args[0];
	} else {
		// Each value is first narrowed to 32 bits and then widened, so the subtractions below
		// cannot overflow: from -2147483648 to 2147483647 is 4294967295, which 64 bits hold
		// easily.
		from = (int)*p_args[0];
		to = (int)*p_args[1];
		if (p_arg_count == 3)
			step = (int)*p_args[2];
	}
	// Has to come before the count, which divides by the step.
	if (step == 0) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		ERR_FAIL();
	}

	Array arr(true);
	// Stays 0 when the step leads away from the end, so range(5, 0) is an empty array and no
	// error.
	int64_t count = 0;
	// The end is excluded and a partial last step still counts. range(0, 10, 3) gives (10 - 0 - 1)
	// / 3 + 1 = 4 values: 0, 3, 6, 9. Downwards, range(5, 0, -2) gives (5 - 0 - 1) / 2 + 1 = 3
	// values: 5, 3, 1.
	if (step > 0 && from < to)
		count = (to - from - 1) / step + 1;
	else if (step < 0 && from > to)
		count = (from - to - 1) / -step + 1;
	// The limit is tested before the resize, so the cast to int never cuts a count short.
	if (count > INT32_MAX || arr.resize((int)count) != OK) {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		r_ret = Variant();
		return;
	}
	// Kept in 64 bits because the last addition may pass the 32-bit range: range(2147483640,
	// 2147483647, 5) stores 2147483640 and 2147483645, then v becomes 2147483650, which is never
	// stored.
	int64_t v = from;
	for (int i = 0; i < (int)count; i++) {
		arr[i] = (int)v;
		v += step;
	}
	r_ret = arr;
}

// A reference-counted object is handed to the WeakRef as a reference, any other object by its
// pointer, which must be held for that moment. A value that holds no object gives null and no
// error; a value of another type is an error.
void kl_weakref(const Variant &p_arg, Variant &r_ret, Variant::CallError &r_error) {
	if (p_arg.get_type() != Variant::OBJECT) {
		kl_arg_error(r_error, 0, Variant::OBJECT);
		return;
	}
	if (p_arg.is_ref()) {
		REF r = p_arg;
		if (r.is_null()) {
			r_ret = Variant();
			return;
		}
		Ref<WeakRef> wref = memnew(WeakRef);
		wref->set_ref(r);
		r_ret = wref;
		return;
	}
	// Held while its ID is read: a script Thread may free it meanwhile.
	const variant_object::Use obj(p_arg);
	// Nothing could be held, so there is nothing to point at and the result is null.
	if (!obj) {
		r_ret = Variant();
		return;
	}
	Ref<WeakRef> wref = memnew(WeakRef);
	wref->set_obj(obj.get());
	r_ret = wref;
}

// Checks only the types of its two arguments; it does not itself look up whether the object has
// such a method. A node path is accepted as the name too, though the error names STRING as the
// expected type.
void kl_funcref(const Variant **p_args, Variant &r_ret, Variant::CallError &r_error) {
	if (p_args[0]->get_type() != Variant::OBJECT) {
		kl_arg_error(r_error, 0, Variant::OBJECT);
		r_ret = Variant();
		return;
	}
	if (p_args[1]->get_type() != Variant::STRING && p_args[1]->get_type() != Variant::NODE_PATH) {
		kl_arg_error(r_error, 1, Variant::STRING);
		r_ret = Variant();
		return;
	}
	Ref<FuncRef> fr = memnew(FuncRef);
	fr->set_instance(*p_args[0]);
	fr->set_function(*p_args[1]);
	r_ret = fr;
}

void kl_convert(const Variant **p_args, Variant &r_ret, Variant::CallError &r_error) {
	int type = *p_args[1];
	// Tested while still an int, so that no value outside the enum is ever cast to Variant::Type.
	// The numbers are those typeof returns, so convert(a, typeof(b)) is a valid call.
	if (type < 0 || type >= Variant::VARIANT_MAX) {
		ERR_PRINT("Invalid type argument to convert()");
		r_ret = Variant(0);
		return;
	}
	// construct takes an array of argument pointers; the address of this local serves as an array
	// of one. A conversion it refuses is reported through r_error.
	const Variant *arg = p_args[0];
	r_ret = Variant::construct(Variant::Type(type), &arg, 1, r_error);
}

// Writes one line per level, such as "Frame 0 - file:12 in function 'run'", and nothing when the
// language does not exist.
void kl_print_stack() {
	RIVodudaLanguage *lang = RIVodudaLanguage::get_singleton();
	if (!lang)
		return;
	for (int i = 0; i < lang->debug_get_stack_level_count(); i++) {
		print_line("Frame " + itos(i) + " - " + lang->debug_get_stack_level_source(i) + ":" + itos(lang->debug_get_stack_level_line(i)) + " in function '" + lang->debug_get_stack_level_function(i) + "'");
	}
}

} // namespace

// FUNC_MAX is a value of the enum but has no name, so the index check turns it away too. The text
// returned is static and must not be freed.
const char *KLFunctions::get_func_name(Function p_func) {
	ERR_FAIL_INDEX_V(p_func, FUNC_MAX, "");
	return kl_func_names[p_func];
}

// A list of what may be folded, not of what may not: a new function left out falls to the default
// and merely runs each time, while one listed wrongly would have a single result fixed into the
// compiled script.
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

// Clears the error, turns away bad ids, checks the argument count against the table and only then
// dispatches. The cases read p_args by fixed index without looking at the count again, so a wrong
// entry in the table would let them read past the arguments.
void KLFunctions::call(Function p_func, const Variant **p_args, int p_arg_count, Variant &r_ret, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	if (p_func < 0 || p_func > FUNC_MAX)
		return;
	// Must be answered before the table lookup, since the tables have no entry for FUNC_MAX.
	if (p_func == FUNC_MAX) {
		ERR_PRINT("Method/Function Failed, returning: ");
		return;
	}
	const int want = kl_func_arg_counts[p_func];
	// A negative entry accepts any count. clamp with two arguments wants 3 and fails as too few;
	// argument then carries the wanted count, 3, and not the index of an argument.
	if (want >= 0 && p_func != GEN_RANGE && p_arg_count != want) {
		r_error.error = p_arg_count < want ? Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS : Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = want;
		return;
	}

	switch (p_func) {
		// Real math: every argument as a double, the result a REAL.
		case MATH_SIN: r_ret = Math::sin((double)*p_args[0]); break;
		case MATH_COS: r_ret = Math::cos((double)*p_args[0]); break;
		case MATH_TAN: r_ret = Math::tan((double)*p_args[0]); break;
		case MATH_SINH: r_ret = Math::sinh((double)*p_args[0]); break;
		case MATH_COSH: r_ret = Math::cosh((double)*p_args[0]); break;
		case MATH_TANH: r_ret = Math::tanh((double)*p_args[0]); break;
		case MATH_ASIN: r_ret = Math::asin((double)*p_args[0]); break;
		case MATH_ACOS: r_ret = Math::acos((double)*p_args[0]); break;
		case MATH_ATAN: r_ret = Math::atan((double)*p_args[0]); break;
		case MATH_ATAN2: r_ret = Math::atan2((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_SQRT: r_ret = Math::sqrt((double)*p_args[0]); break;
		case MATH_FMOD: r_ret = Math::fmod((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_FPOSMOD: r_ret = Math::fposmod((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_FLOOR: r_ret = Math::floor((double)*p_args[0]); break;
		case MATH_CEIL: r_ret = Math::ceil((double)*p_args[0]); break;
		case MATH_ROUND: r_ret = Math::round((double)*p_args[0]); break;
		case MATH_POW: r_ret = Math::pow((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_LOG: r_ret = Math::log((double)*p_args[0]); break;
		case MATH_EXP: r_ret = Math::exp((double)*p_args[0]); break;
		case MATH_EASE: r_ret = Math::ease((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_STEPIFY: r_ret = Math::stepify((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_DECTIME: r_ret = Math::dectime((double)*p_args[0], (double)*p_args[1], (double)*p_args[2]); break;
		case MATH_RANDOM: r_ret = Math::random((double)*p_args[0], (double)*p_args[1]); break;
		case MATH_DEG2RAD: r_ret = Math::deg2rad((double)*p_args[0]); break;
		case MATH_RAD2DEG: r_ret = Math::rad2deg((double)*p_args[0]); break;
		case MATH_LINEAR2DB: r_ret = Math::linear2db((double)*p_args[0]); break;
		case MATH_DB2LINEAR: r_ret = Math::db2linear((double)*p_args[0]); break;

		// Unlike the real math above, nothing is converted: an INT stays an INT, a REAL stays a
		// REAL, and any other type is an error.
		case MATH_ABS: {
			const Variant &v = *p_args[0];
			if (v.get_type() == Variant::INT) {
				int64_t i = v;
				r_ret = i < 0 ? -i : i;
			} else if (v.get_type() == Variant::REAL) {
				r_ret = Math::absf((float)v);
			} else {
				kl_arg_error(r_error, 0, Variant::REAL);
			}
		} break;
		// The result has the argument's type: sign(-5) is the INT -1, sign(-2.5) the REAL -1.0.
		case MATH_SIGN: {
			const Variant &v = *p_args[0];
			if (v.get_type() == Variant::INT) {
				int64_t i = v;
				r_ret = i < 0 ? -1 : (i > 0 ? 1 : 0);
			} else if (v.get_type() == Variant::REAL) {
				float f = v;
				// A not-a-number fails both tests and signs as 0.
				r_ret = f < 0 ? -1.0 : (f > 0 ? 1.0 : 0.0);
			} else {
				kl_arg_error(r_error, 0, Variant::REAL);
			}
		} break;
		case MATH_ISNAN: {
			double d = *p_args[0];
			// Not-a-number is the only value that differs from itself; compiler options that
			// assume it never occurs would break this test.
			r_ret = d != d;
		} break;
		case MATH_ISINF: r_ret = (bool)std::isinf((double)*p_args[0]); break;
		case MATH_DECIMALS: r_ret = Math::decimals((double)*p_args[0]); break;
		case MATH_LERP: {
			float from = *p_args[0];
			float to = *p_args[1];
			float weight = *p_args[2];
			// The weight is not limited to 0..1: lerp(10, 20, 0.25) is 12.5, and a weight of 1.5
			// runs past the end to 25.
			r_ret = (to - from) * weight + from;
		} break;

		case MATH_RANDOMIZE:
			Math::randomize();
			r_ret = Variant();
			break;
		case MATH_RAND: r_ret = (int64_t)Math::rand(); break;
		case MATH_RANDF: r_ret = Math::randf(); break;
		case MATH_SEED:
			Math::seed((uint32_t)*p_args[0]);
			r_ret = Variant();
			break;
		case MATH_RANDSEED: {
			uint32_t seed = *p_args[0];
			// Takes the seed's address and may change it, so the pair is built afterwards: first
			// the value, then the seed as the call left it, ready for the next rand_seed.
			uint32_t value = Math::rand_from_seed(&seed);
			Array pair;
			pair.push_back(value);
			pair.push_back(seed);
			r_ret = pair;
		} break;

		case LOGIC_MAX:
		case LOGIC_MIN: {
			const bool is_max = p_func == LOGIC_MAX;
			// Two INTs are compared in 64 bits and give an INT.
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT) {
				int64_t a = *p_args[0];
				int64_t b = *p_args[1];
				r_ret = (is_max ? a > b : a < b) ? a : b;
			} else {
				// One REAL is enough to make the result a REAL: max(5, 2.5) is 5.0. A comparison
				// with not-a-number is false, so the second argument is then the result, whichever
				// of the two it is.
				float a = *p_args[0];
				float b = *p_args[1];
				r_ret = (is_max ? a > b : a < b) ? a : b;
			}
		} break;
		case LOGIC_CLAMP: {
			if (p_args[0]->get_type() == Variant::INT && p_args[1]->get_type() == Variant::INT && p_args[2]->get_type() == Variant::INT) {
				int64_t v = *p_args[0];
				int64_t lo = *p_args[1];
				int64_t hi = *p_args[2];
				// The lower bound is tested first, which decides the result when the bounds are
				// crossed: clamp(5, 10, 0) is 10, while clamp(15, 10, 0) is 0.
				r_ret = v < lo ? lo : (v > hi ? hi : v);
			} else {
				float v = *p_args[0];
				float lo = *p_args[1];
				float hi = *p_args[2];
				r_ret = v < lo ? lo : (v > hi ? hi : v);
			}
		} break;
		case LOGIC_NEAREST_PO2: {
			uint32_t x = (uint32_t)(int64_t)*p_args[0];
			// Lets a power of two map to itself: 8 becomes 7, the shifts leave 7, and the final
			// increment restores 8. For 0 it wraps to all ones and the increment wraps back, so
			// the result is 0.
			x--;
			// The shifts copy the highest set bit into every lower one: 5 was lowered to 4 (binary
			// 100), becomes 7 (111) and ends as 8.
			x |= x >> 1;
			x |= x >> 2;
			x |= x >> 4;
			x |= x >> 8;
			x |= x >> 16;
			x++;
			r_ret = (int64_t)x;
		} break;

		case OBJ_WEAKREF: kl_weakref(*p_args[0], r_ret, r_error); break;
		case FUNC_FUNCREF: kl_funcref(p_args, r_ret, r_error); break;
		case INSTANCE_FROM_ID: {
			// Ids are accepted as either number type, since arithmetic in a script may have turned
			// one into a REAL.
			Variant::Type t = p_args[0]->get_type();
			if (t != Variant::INT && t != Variant::REAL) {
				kl_arg_error(r_error, 0, Variant::REAL);
				r_ret = Variant();
				break;
			}
			// Counted while the value is made: another thread may free the
			// object meanwhile. One whose deletion has begun is not handed out.
			Object *obj = ObjectDB::lock_instance((uint32_t)*p_args[0]);
			// Assigned before the unlock, which may delete the object; obj must not be used after
			// that.
			r_ret = obj;
			if (obj)
				obj->_unlock_call(); // may delete it
		} break;

		case TYPE_CONVERT: kl_convert(p_args, r_ret, r_error); break;
		case TYPE_OF: r_ret = (int)p_args[0]->get_type(); break;

		case TEXT_STR: r_ret = kl_join_args(p_args, p_arg_count, String()); break;
		case TEXT_PRINT:
			print_line(kl_join_args(p_args, p_arg_count, String()));
			r_ret = Variant();
			break;
		case TEXT_PRINT_TABBED:
			print_line(kl_join_args(p_args, p_arg_count, "\t"));
			r_ret = Variant();
			break;
		case TEXT_PRINTERR:
			// The text is an argument of "%s" and not the format, so a percent sign in it prints
			// as it is. The temporary made by utf8() lives until the call ends, which keeps the
			// data pointer valid.
			OS::get_singleton()->printerr("%s\n", kl_join_args(p_args, p_arg_count, String()).utf8().get_data());
			r_ret = Variant();
			break;
		case TEXT_PRINTRAW:
			// No line end is added, so the next output continues on the same line.
			OS::get_singleton()->print("%s", kl_join_args(p_args, p_arg_count, String()).utf8().get_data());
			r_ret = Variant();
			break;
		case VAR_TO_STR: r_ret = p_args[0]->get_construct_string(); break;
		case STR_TO_VAR:
			if (p_args[0]->get_type() != Variant::STRING) {
				kl_arg_error(r_error, 0, Variant::STRING);
				r_ret = Variant();
				break;
			}
			// Reads the text form that var2str writes and stores the value straight into r_ret.
			Variant::construct_from_string(*p_args[0], r_ret);
			break;

		case GEN_RANGE: kl_range(p_args, p_arg_count, r_ret, r_error); break;
		case RESOURCE_LOAD:
			if (p_args[0]->get_type() != Variant::STRING) {
				kl_arg_error(r_error, 0, Variant::STRING);
				r_ret = Variant();
				break;
			}
			r_ret = ResourceLoader::load(*p_args[0]);
			break;
		case INST2DICT: _inst2dict(*p_args[0], r_ret, r_error); break;
		case DICT2INST: _dict2inst(*p_args[0], r_ret, r_error); break;
		case HASH: r_ret = p_args[0]->hash(); break;
		case PRINT_STACK: kl_print_stack(); break;

		// Already answered above; listed so that the switch names every value of the enum.
		case FUNC_MAX: break;
	}
}

// Null passes through as null. For an instance, the class is written as its file's path plus the
// names of the inner classes leading to it, then the member values are added; _dict2inst reads the
// same keys back.
void KLFunctions::_inst2dict(const Variant &p_arg, Variant &r_ret, Variant::CallError &r_error) {
	if (p_arg.get_type() == Variant::NIL) {
		r_ret = Variant();
		return;
	}
	if (p_arg.get_type() != Variant::OBJECT) {
		kl_arg_error(r_error, 0, Variant::OBJECT);
		r_ret = Variant();
		return;
	}
	// Held while its instance is read: a script Thread may free it meanwhile.
	const variant_object::Use obj(p_arg);
	if (!obj) {
		r_ret = Variant();
		return;
	}
	ScriptInstance *si = obj->get_script_instance();
	// Comes before the script is read: an instance of another language has none of the members
	// used below.
	if (!si || si->get_language() != RIVodudaLanguage::get_singleton()) {
		kl_arg_error(r_error, 0, Variant::DICTIONARY);
		ERR_PRINT("Not a script with an instance");
		return;
	}
	Ref<Script> script_ref = si->get_script();
	RIVoduda *script = Object::cast_to<RIVoduda>(script_ref.ptr());
	if (!script) {
		kl_arg_error(r_error, 0, Variant::DICTIONARY);
		ERR_PRINT("Not based on a script");
		return;
	}

	// Inner classes name themselves; the walk collects them innermost
	// first and ends at the file's own class.
	RIVoduda *p = script;
	Vector<StringName> sname;
	while (p->_owner) {
		sname.push_back(p->name);
		p = p->_owner;
	}
	// For a class C inside B in a file, the walk collected C, B; _dict2inst descends from the file
	// and needs B, C.
	sname.invert();

	if (!p->path.begins_with("res://") || p->path.find("::") != -1) {
		print_line("PATH: " + p->path);
		kl_arg_error(r_error, 0, Variant::DICTIONARY);
		ERR_PRINT("Not based on a resource file");
		return;
	}

	NodePath cp(sname, false, String());
	Dictionary d(true);
	// Both keys are set before the members, so the has() test below also keeps a member from
	// replacing them.
	d["@subpath"] = cp;
	d["@path"] = p->path;

	// Derived scripts first, so their values win over a base's of the
	// same name.
	for (RIVoduda *s = script; s; s = s->_base) {
		// Values are read through the instance, so a member with a getter is stored as what the
		// getter returns, and script code may run during this walk.
		for (const Set<StringName>::Element *E = s->members.front(); E; E = E->next()) {
			Variant value;
			const String key = E->get();
			if (si->get(E->get(), value) && !d.has(key))
				d[key] = value;
		}
	}
	r_ret = d;
}

// Loads the file, descends to the inner class, makes an instance with no arguments and then fills
// in its members. r_ret is written only when all of that succeeded.
void KLFunctions::_dict2inst(const Variant &p_arg, Variant &r_ret, Variant::CallError &r_error) {
	if (p_arg.get_type() != Variant::DICTIONARY) {
		kl_arg_error(r_error, 0, Variant::DICTIONARY);
		return;
	}
	const Dictionary d = p_arg;
	if (!d.has("@path")) {
		kl_arg_error(r_error, 0, Variant::OBJECT);
		return;
	}
	// scr must live as long as cls is used: cls is a plain pointer, and the inner classes are
	// reached through the script it holds.
	Ref<Script> scr = ResourceLoader::load(d["@path"]);
	RIVoduda *cls = Object::cast_to<RIVoduda>(scr.ptr());
	// Covers a load that gave nothing as well as a resource of another kind.
	if (!cls) {
		kl_arg_error(r_error, 0, Variant::OBJECT);
		return;
	}
	// Without this key the file's own class is made.
	if (d.has("@subpath")) {
		NodePath sub = d["@subpath"];
		// Each name is looked up in the class found by the one before: for B, C it finds B in the
		// file and then C in B. An empty path leaves the file's class.
		for (int i = 0; i < sub.get_name_count(); i++) {
			// find(), never operator[]: a missing name must not add an entry.
			const Map<StringName, Ref<RIVoduda>>::Element *E = cls->subclasses.find(sub.get_name(i));
			if (!E || E->get().is_null()) {
				kl_arg_error(r_error, 0, Variant::OBJECT);
				return;
			}
			cls = const_cast<RIVoduda *>(E->get().ptr());
		}
	}
	// The error of a failed construction is passed on as it stands in r_error.
	Variant made = cls->_new(nullptr, 0, r_error);
	if (r_error.error != Variant::CallError::CALL_OK)
		return;
	// The members inst2dict wrote come back: a copy that dropped them would
	// lose the very state the dictionary was made to keep.
	Object *obj = made;
	ScriptInstance *si = obj ? obj->get_script_instance() : nullptr;
	if (si) {
		// Driven by the class's members and not by the dictionary's keys: a key that names no
		// member is ignored, and a member without a key keeps the value the new instance gave it.
		// Setting goes through the instance, so setters run.
		for (RIVoduda *s = cls; s; s = s->_base) {
			for (const Set<StringName>::Element *E = s->members.front(); E; E = E->next()) {
				const String key = E->get();
				if (d.has(key))
					si->set(E->get(), d[key]);
			}
		}
	}
	r_ret = made;
}
