/*************************************************************************/
/*  variant_call_test_util.h                                             */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_VARIANT_CALL_TEST_UTIL_H
#define VARLO_TESTS_CORE_VARIANT_CALL_TEST_UTIL_H

// Shared by the suites of the built-in methods (test_variant_call_*.cpp):
//
//   call, call_ok          one call by name through Variant::call
//   same_bits              bit-exact comparison of two values
//   CallRow, RowCheck,     a table of calls, each checked for CALL_OK, its
//   run_rows               exact result, the called value afterwards and the
//                          reports printed
//   CallErrorRow,          a table of calls that dispatch refuses (or runs),
//   run_error_rows         checked for the error, the count and the result
//   method_count, find_method, listed_method, arg_types, args_unnamed,
//   Signature, check_method_list
//                          the published method lists

#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

namespace varlo_test {

typedef std::vector<Variant> Args;
typedef std::vector<std::string> Messages;

// ---- Calling -------------------------------------------------------------------

// Calls p_method on p_self in place (as a script does: a method that edits
// its value edits p_self). r_err starts as an error, so a dispatch that
// never reports its outcome cannot pass as a success.
inline Variant call(Variant &p_self, const char *p_method, const Args &p_args, Variant::CallError &r_err) {
	std::vector<const Variant *> ptrs;
	for (const Variant &a : p_args)
		ptrs.push_back(&a);
	r_err = Variant::CallError();
	r_err.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return p_self.call(StringName(p_method), ptrs.empty() ? nullptr : ptrs.data(), (int)ptrs.size(), r_err);
}

// The same, expecting CALL_OK.
inline Variant call_ok(Variant &p_self, const char *p_method, const Args &p_args = Args()) {
	Variant::CallError err;
	Variant r = call(p_self, p_method, p_args, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return r;
}

// ---- Bit-exact comparison ----------------------------------------------------------

// The float types are compared as stored bytes, so they must hold nothing but
// their components.
static_assert(sizeof(Vector2) == 2 * sizeof(real_t), "Vector2 is two components");
static_assert(sizeof(Rect2) == 4 * sizeof(real_t), "Rect2 is four components");
static_assert(sizeof(Vector3) == 3 * sizeof(real_t), "Vector3 is three components");
static_assert(sizeof(Matrix32) == 6 * sizeof(real_t), "Matrix32 is six components");
static_assert(sizeof(Plane) == 4 * sizeof(real_t), "Plane is four components");
static_assert(sizeof(Quat) == 4 * sizeof(real_t), "Quat is four components");
static_assert(sizeof(AABB) == 6 * sizeof(real_t), "AABB is six components");
static_assert(sizeof(Matrix3) == 9 * sizeof(real_t), "Matrix3 is nine components");
static_assert(sizeof(Transform) == 12 * sizeof(real_t), "Transform is twelve components");
static_assert(sizeof(Color) == 4 * sizeof(float), "Color is four channels");

template <class T>
inline bool same_bytes(const T &a, const T &b) {
	return memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
inline bool same_dvector_bits(const DVector<T> &a, const DVector<T> &b) {
	if (a.size() != b.size())
		return false;
	for (int i = 0; i < a.size(); i++)
		if (!same_bytes(a.get(i), b.get(i)))
			return false;
	return true;
}

bool same_bits(const Variant &a, const Variant &b);

inline bool same_array_bits(const Array &a, const Array &b) {
	if (a.size() != b.size())
		return false;
	for (int i = 0; i < a.size(); i++)
		if (!same_bits(a.get(i), b.get(i)))
			return false;
	return true;
}

// Same type and the same bits in every float component, element and array
// entry: NaN equals itself, -0 differs from +0. Every other value is compared
// as by same_variant (dictionaries by identity, images by their shared data).
inline bool same_bits(const Variant &a, const Variant &b) {
	if (a.get_type() != b.get_type())
		return false;
	switch (a.get_type()) {
		case Variant::VECTOR2:
			return same_bytes(Vector2(a), Vector2(b));
		case Variant::RECT2:
			return same_bytes(Rect2(a), Rect2(b));
		case Variant::VECTOR3:
			return same_bytes(Vector3(a), Vector3(b));
		case Variant::MATRIX32:
			return same_bytes(Matrix32(a), Matrix32(b));
		case Variant::PLANE:
			return same_bytes(Plane(a), Plane(b));
		case Variant::QUAT:
			return same_bytes(Quat(a), Quat(b));
		case Variant::_AABB:
			return same_bytes(AABB(a), AABB(b));
		case Variant::MATRIX3:
			return same_bytes(Matrix3(a), Matrix3(b));
		case Variant::TRANSFORM:
			return same_bytes(Transform(a), Transform(b));
		case Variant::COLOR:
			return same_bytes(Color(a), Color(b));
		case Variant::ARRAY:
			return same_array_bits(a, b);
		case Variant::REAL_ARRAY:
			return same_dvector_bits<float>(a, b);
		case Variant::VECTOR2_ARRAY:
			return same_dvector_bits<Vector2>(a, b);
		case Variant::VECTOR3_ARRAY:
			return same_dvector_bits<Vector3>(a, b);
		case Variant::COLOR_ARRAY:
			return same_dvector_bits<Color>(a, b);
		default:
			return same_variant(a, b); // REAL is bit-exact there already
	}
}

// ---- Tables of calls -----------------------------------------------------------------

typedef bool (*SameFn)(const Variant &, const Variant &);
typedef std::string (*DescribeFn)(const Variant &);

// The type and display text, for failure messages.
inline std::string describe_value(const Variant &p_value) {
	return ::testing::PrintToString(p_value);
}

// One successful call: p_method on a copy of self with args.
struct CallRow {
	const char *method;
	Variant self;
	Args args;
	Variant expected; // the exact result; NIL for the methods without one
	Variant after = Variant(); // the called value afterwards; NIL: unchanged
	Messages errors = Messages(); // the error reports in order; none: nothing at all is printed
};

// How run_rows judges a row beyond CALL_OK.
struct RowCheck {
	SameFn same = same_bits; // for the result and the called value
	DescribeFn describe = describe_value; // for failure messages
	// A row without reports prints nothing at all; false: only the error
	// reports are checked (for operations that also print progress lines).
	bool quiet = true;
};

// Each row must answer CALL_OK with exactly its result, leave the called
// value as the row says and print exactly its reports. The row's own value
// is never called on, so an edit that reaches a shared copy shows.
inline void run_rows(const std::vector<CallRow> &p_rows, const RowCheck &p_check = RowCheck()) {
	for (size_t i = 0; i < p_rows.size(); i++) {
		const CallRow &row = p_rows[i];
		SCOPED_TRACE(std::string(Variant::get_type_name(row.self.get_type()).utf8().get_data()) + "." + row.method + " on " +
				String(row.self).utf8().get_data() + " (row " + std::to_string(i) + ")");
		Variant self = row.self;
		Variant::CallError err;
		OutputCapture cap;
		Variant ret = call(self, row.method, row.args, err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(p_check.same(ret, row.expected)) << "got " << p_check.describe(ret) << "\nexpected " << p_check.describe(row.expected);
		const Variant &want_self = row.after.get_type() == Variant::NIL ? row.self : row.after;
		EXPECT_TRUE(p_check.same(self, want_self)) << "self " << p_check.describe(self) << "\nexpected " << p_check.describe(want_self);
		EXPECT_EQ(cap.errors(), row.errors);
		if (p_check.quiet && row.errors.empty()) {
			EXPECT_EQ(cap.text(), "");
		}
	}
}

// One call judged by its dispatch: the error, for too few arguments the
// count the call needed, and the result (NIL for every refused call).
struct CallErrorRow {
	Variant self;
	const char *method;
	Args args;
	Variant::CallError::Error error;
	int argument; // checked for CALL_ERROR_TOO_FEW_ARGUMENTS only
	Variant result;
};

// Each row must end with its error and result, print nothing and leave the
// called value as it was (a refused call never reaches the handler).
inline void run_error_rows(const std::vector<CallErrorRow> &p_rows) {
	for (size_t i = 0; i < p_rows.size(); i++) {
		const CallErrorRow &row = p_rows[i];
		SCOPED_TRACE(std::string(Variant::get_type_name(row.self.get_type()).utf8().get_data()) + "." + row.method + " (row " +
				std::to_string(i) + ")");
		Variant self = row.self;
		Variant::CallError err;
		OutputCapture cap;
		Variant ret = call(self, row.method, row.args, err);
		EXPECT_EQ(row.error, err.error);
		if (row.error == Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS) {
			EXPECT_EQ(row.argument, err.argument);
		}
		EXPECT_PRED2(same_bits, row.result, ret);
		EXPECT_PRED2(same_bits, row.self, self);
		EXPECT_EQ(cap.text(), "");
	}
}

// ---- Method lists ------------------------------------------------------------------

// How many methods p_value's type lists.
inline int method_count(const Variant &p_value) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	return list.size();
}

// The entry named p_name, or null.
inline const MethodInfo *find_method(const List<MethodInfo> &p_list, const char *p_name) {
	for (const List<MethodInfo>::Element *E = p_list.front(); E; E = E->next())
		if (E->get().name == p_name)
			return &E->get();
	return nullptr;
}

// A copy of the entry named p_name in p_value's list; a missing entry fails
// the test and gives an empty MethodInfo.
inline MethodInfo listed_method(const Variant &p_value, const char *p_name) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	const MethodInfo *info = find_method(list, p_name);
	if (!info) {
		ADD_FAILURE() << "no method " << p_name << " listed";
		return MethodInfo();
	}
	return *info;
}

// The declared argument types, in order.
inline std::vector<Variant::Type> arg_types(const MethodInfo &p_info) {
	std::vector<Variant::Type> types;
	for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next())
		types.push_back(E->get().type);
	return types;
}

// Whether every argument is listed by its type alone, without a name.
inline bool args_unnamed(const MethodInfo &p_info) {
	for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next())
		if (!E->get().name.empty())
			return false;
	return true;
}

// A listed method's argument types and default values.
struct Signature {
	const char *name;
	std::vector<Variant::Type> types;
	Args defaults;
};

// p_value's type lists exactly p_names (has_method agrees), and each
// signature's method carries these argument types, these defaults and no
// declared return type.
inline void check_method_list(const Variant &p_value, const std::vector<const char *> &p_names, const std::vector<Signature> &p_signatures) {
	List<MethodInfo> list;
	p_value.get_method_list(&list);
	EXPECT_EQ(list.size(), (int)p_names.size());
	for (const char *name : p_names) {
		EXPECT_TRUE(find_method(list, name) != nullptr) << name;
		EXPECT_TRUE(p_value.has_method(name)) << name;
	}
	for (const Signature &s : p_signatures) {
		SCOPED_TRACE(s.name);
		const MethodInfo *info = find_method(list, s.name);
		ASSERT_TRUE(info != nullptr);
		EXPECT_EQ(arg_types(*info), s.types);
		ASSERT_EQ(info->default_arguments.size(), (int)s.defaults.size());
		for (int i = 0; i < info->default_arguments.size(); i++)
			EXPECT_TRUE(same_bits(info->default_arguments[i], s.defaults[i]));
		EXPECT_EQ(info->return_val.type, Variant::NIL);
	}
}

} // namespace varlo_test

#endif // VARLO_TESTS_CORE_VARIANT_CALL_TEST_UTIL_H
