/*************************************************************************/
/*  test_variant_call.cpp                                                */
/*************************************************************************/

// The dynamic call machinery of the built-in types: dispatch through the
// method tables (argument counts, defaults, errors, listing), construction
// by type, and the named integer constants. The methods of each type are
// tested next to their handlers (test_variant_call_*.cpp); here the dispatch
// is driven through probe methods registered on the empty BOOL table.

#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant_call.h"

#include "support/test_env.h"
#include "variant_call_test_util.h"

#include <gtest/gtest.h>

#include <math.h>

using namespace varlo_test;

typedef Variant V;
typedef Variant::CallError CE;

// ---- Dispatch, through probe methods --------------------------------------

namespace {

// What the last probe call saw.
struct ProbeLog {
	// Counts handler entries. A call refused by the dispatcher must leave it at 0, which tells a
	// refusal apart from a handler that ran and returned nothing.
	int calls = 0;
	// Holds the address of the second argument as the handler received it, not its value, so a
	// test can tell whether the table's own default was passed or a copy of it.
	const Variant *last_arg = nullptr;
	Variant first;
} probe_log;

// Reads two arguments without checking how many there are, so it relies on the dispatcher to
// refuse short calls or fill the gap from the defaults. The int() casts do the conversion: "3" and
// 4.9 become 3 and 4, giving 7.
void probe_sum(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	probe_log.calls++;
	probe_log.first = *p_args[0];
	probe_log.last_arg = p_args[1];
	r_ret = int(*p_args[0]) + int(*p_args[1]);
}

// Never writes r_ret, so the NIL that the caller sees is the value the dispatcher started with.
void probe_flip(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	probe_log.calls++;
	p_self = !bool(p_self); // changes the caller's value, no result
}

// Registers three probes before each test and removes them afterwards. The function table is
// static and shared by the whole test program, so probes left behind would also show up in tests
// that expect bool to have no methods.
class VariantCallDispatch : public ::testing::Test {
protected:
	// Returns a reference to the live table, so clearing it or taking addresses in it acts on what
	// the dispatcher itself uses.
	Map<StringName, _VariantCall::FuncData> &table() { return _VariantCall::type_funcs[Variant::BOOL].functions; }

	void SetUp() override {
		// The log is a global that outlives each test, so counts and pointers from the previous
		// one have to be dropped here.
		probe_log = ProbeLog();
		// Defaults belong to the last arguments: the single 40 goes to "b", not "a". A call with
		// only 2 therefore returns 2 + 40 = 42, while a call with nothing still lacks "a".
		_VariantCall::addfunc(Variant::BOOL, Variant::INT, "probe_sum", probe_sum, varray(40), _VariantCall::Arg(Variant::INT, "a"), _VariantCall::Arg(Variant::INT, "b"));
		// Same handler and arguments but no default, so any difference between this probe and
		// probe_sum comes from the registration alone.
		_VariantCall::addfunc(Variant::BOOL, Variant::INT, "probe_nodef", probe_sum, varray(), _VariantCall::Arg(Variant::INT, "a"), _VariantCall::Arg(Variant::INT, "b"));
		_VariantCall::addfunc(Variant::BOOL, Variant::NIL, "probe_flip", probe_flip, varray());
	}
	void TearDown() override {
		// The BOOL table is empty outside these tests.
		table().clear();
	}
};

} // namespace

TEST_F(VariantCallDispatch, ArgumentCounts) {
	V self = true;
	// A refused call is expected to return NIL, written V(), and to leave the handler uncalled.
	struct Case {
		const char *name;
		Args args;
		CE::Error error;
		V result;
		int calls;
	};
	const Case cases[] = {
		{ "probe_sum", { 1, 2 }, CE::CALL_OK, 3, 1 },
		{ "probe_sum", { 1, 2, 99, 98 }, CE::CALL_OK, 3, 1 }, // surplus ignored
		{ "probe_sum", { 2 }, CE::CALL_OK, 42, 1 }, // last from the default
		{ "probe_sum", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, V(), 0 }, // two missing
		{ "probe_nodef", { 2 }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, V(), 0 },
		{ "probe_nodef", { "3", 4.9 }, CE::CALL_OK, 7, 1 }, // converted by the handler
		{ "no_such_method", { 1 }, CE::CALL_ERROR_INVALID_METHOD, V(), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Reset for each row, so the expected count is that of one call and not a running sum.
		probe_log = ProbeLog();
		CE err;
		V r = call(self, c.name, c.args, err);
		EXPECT_EQ(c.error, err.error);
		// The type is checked on its own, so the row doesn't depend on how == treats values of
		// different types.
		EXPECT_EQ(c.result.get_type(), r.get_type());
		EXPECT_TRUE(c.result == r);
		EXPECT_EQ(c.calls, probe_log.calls);
		if (c.error == CE::CALL_ERROR_TOO_FEW_ARGUMENTS) {
			// For this error the field holds the number of declared arguments, not the index of
			// the missing one: it is 2 both when two are missing and when only the second is.
			EXPECT_EQ(2, err.argument); // the expected count
		}
	}
}

TEST_F(VariantCallDispatch, DefaultIsPassedByPointer) {
	V self = true;
	CE err;
	call(self, "probe_sum", { 7 }, err);
	ASSERT_EQ(CE::CALL_OK, err.error);
	// The handler gets the address of the default stored in the table, without a copy. The entry
	// must therefore stay in place while the call runs.
	EXPECT_EQ(&table()["probe_sum"].default_args[0], probe_log.last_arg);
	EXPECT_TRUE(V(7) == probe_log.first);
}

TEST_F(VariantCallDispatch, MethodChangesCallersValueAndReturnsNil) {
	V self = true;
	CE err;
	V r = call(self, "probe_flip", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_EQ(Variant::NIL, r.get_type());
	EXPECT_EQ(Variant::BOOL, self.get_type());
	// The handler's p_self is the caller's own Variant, so the flip from true to false is still
	// visible after the call.
	EXPECT_FALSE(bool(self));
}

TEST_F(VariantCallDispatch, RegistrationStopsAtFirstUnnamedArgumentAndReplaces) {
	// An Arg() without a name ends the argument list. "c" comes after the gap and is dropped,
	// which leaves one argument instead of two or three.
	_VariantCall::addfunc(Variant::BOOL, Variant::INT, "probe_gap", probe_sum, varray(), _VariantCall::Arg(Variant::INT, "a"), _VariantCall::Arg(), _VariantCall::Arg(Variant::INT, "c"));
	EXPECT_EQ(1, table()["probe_gap"].arg_count);
	EXPECT_EQ(1, table()["probe_gap"].arg_types.size());

	// Registering an existing name overwrites the whole entry, its argument count and defaults
	// included. The call below passes nothing and would fail with too few arguments if anything of
	// the old two-argument entry were left.
	_VariantCall::addfunc(Variant::BOOL, Variant::NIL, "probe_sum", probe_flip, varray());
	EXPECT_EQ(0, table()["probe_sum"].arg_count);
	V self = true;
	CE err;
	call(self, "probe_sum", {}, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_FALSE(bool(self)); // the replacement ran
}

TEST_F(VariantCallDispatch, MethodList) {
	List<MethodInfo> list;
	V(true).get_method_list(&list);
	// Exactly the three probes from SetUp; a method registered for bool elsewhere would break this
	// count.
	ASSERT_EQ(3, list.size());
	const MethodInfo *sum = nullptr;
	// The entry is looked up by name, so the test doesn't depend on the order in which the table
	// is listed.
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next())
		if (E->get().name == "probe_sum")
			sum = &E->get();
	ASSERT_NE(nullptr, sum);
	ASSERT_EQ(2, sum->arguments.size());
	// The types survive into the listing but the names do not: the probe was registered with "a"
	// and "b", yet both come back empty.
	for (const List<PropertyInfo>::Element *E = sum->arguments.front(); E; E = E->next()) {
		EXPECT_EQ(Variant::INT, E->get().type);
		EXPECT_TRUE(E->get().name.empty());
		EXPECT_EQ(PROPERTY_HINT_NONE, E->get().hint);
		EXPECT_EQ((uint32_t)PROPERTY_USAGE_DEFAULT, E->get().usage);
	}
	ASSERT_EQ(1, sum->default_arguments.size());
	EXPECT_TRUE(V(40) == sum->default_arguments[0]);
	// The declared result type is not listed either: probe_sum was registered as returning INT,
	// but the listing says NIL.
	EXPECT_EQ(Variant::NIL, sum->return_val.type);
	EXPECT_EQ((uint32_t)METHOD_FLAG_NORMAL, sum->flags);
	EXPECT_EQ(0, sum->id);
}

// ---- Dispatch on values with no table, and on objects ------------------------

TEST(VariantCall, ValuesWithoutMethods) {
	// NIL, bool, int and real. The bool row also depends on the dispatch fixture having cleared
	// its probes.
	const V values[] = { V(), V(false), V(3), V(2.5) };
	for (const V &c : values) {
		// The array is const and a call may change the value it is made on, so each row works on a
		// copy.
		V v = c;
		SCOPED_TRACE(Variant::get_type_name(v.get_type()).utf8().get_data());
		CE err;
		V r = v.call("length", nullptr, 0, err);
		EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);
		EXPECT_EQ(Variant::NIL, r.get_type());
		EXPECT_FALSE(v.has_method("length"));
		List<MethodInfo> list;
		v.get_method_list(&list);
		EXPECT_EQ(0, list.size());
	}
}

TEST(VariantCall, ObjectValues) {
	// The cast makes this a value of type OBJECT holding a null pointer, which is not the same as
	// NIL. Calls on it fail with their own error rather than with an invalid method.
	V null_object((Object *)nullptr);
	CE err;
	EXPECT_EQ(Variant::NIL, null_object.call("get_type", nullptr, 0, err).get_type());
	EXPECT_EQ(CE::CALL_ERROR_INSTANCE_IS_NULL, err.error);
	EXPECT_FALSE(null_object.has_method("free"));

	Object *obj = memnew(Object);
	V v(obj);
	V r = v.call("get_type", nullptr, 0, err);
	// err still held the null-instance error from the call above, so this also shows that a
	// successful call overwrites an old error.
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_TRUE(r == V("Object"));
	v.call("no_such_method", nullptr, 0, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);
	EXPECT_TRUE(v.has_method("get_type"));
	EXPECT_FALSE(v.has_method("length"));
	List<MethodInfo> list;
	v.get_method_list(&list); // the object lists its own methods elsewhere
	EXPECT_EQ(0, list.size());
	// The test owns the object. v still holds the pointer here, so nothing may be called through
	// it after this line.
	memdelete(obj);
}

// Every built-in type has its table filled at start-up.
TEST(VariantCall, MethodCountsPerType) {
	// A method added to or removed from a type changes its row here and the total at the end.
	struct Case {
		V value;
		int count;
	};
	const Case cases[] = {
		{ V(String()), 49 },
		{ V(Vector2()), 19 },
		{ V(Rect2()), 9 },
		{ V(Vector3()), 17 },
		{ V(Plane()), 10 },
		{ V(Quat()), 8 },
		{ V(Color()), 8 },
		{ V(Image()), 18 },
		{ V(RID()), 1 },
		{ V(NodePath()), 7 },
		{ V(Dictionary()), 9 },
		{ V(Array()), 15 },
		{ V(DVector<uint8_t>()), 7 },
		{ V(DVector<int>()), 5 },
		{ V(DVector<float>()), 5 },
		{ V(DVector<String>()), 5 },
		{ V(DVector<Vector2>()), 5 },
		{ V(DVector<Vector3>()), 5 },
		{ V(DVector<Color>()), 5 },
		{ V(AABB()), 20 },
		{ V(Matrix32()), 14 },
		{ V(Matrix3()), 14 },
		{ V(Transform()), 9 },
		{ V(InputEvent()), 4 },
	};
	int total = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(Variant::get_type_name(c.value.get_type()).utf8().get_data());
		List<MethodInfo> list;
		c.value.get_method_list(&list);
		EXPECT_EQ(c.count, list.size());
		total += list.size();
	}
	// The sum of the listed sizes. It also catches a row that was dropped or entered twice, which
	// the check inside the loop cannot see.
	EXPECT_EQ(268, total);
}

// Real methods through the whole path: defaults, surplus, conversion.
TEST(VariantCall, BuiltInMethodsThroughCall) {
	CE err;
	V red = Color(1, 0, 0);
	// The alpha argument defaults to true and alpha is written first: opaque red is ff, then
	// ff0000. Passing false leaves only the six colour digits.
	EXPECT_TRUE(red.call("to_html", nullptr, 0, err) == V("ffff0000"));
	EXPECT_EQ(CE::CALL_OK, err.error);
	V no_alpha = false;
	const Variant *args1[] = { &no_alpha };
	EXPECT_TRUE(red.call("to_html", args1, 1, err) == V("ff0000"));

	V v2 = Vector2(3, 4);
	V surplus = 17;
	// length() takes no arguments, so the extra 17 is ignored and the result is still sqrt(9 + 16)
	// = 5.
	const Variant *args2[] = { &surplus };
	V len = v2.call("length", args2, 1, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_EQ(Variant::REAL, len.get_type());
	EXPECT_EQ(5.0, double(len));

	v2.call("no_such_method", nullptr, 0, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);
	EXPECT_TRUE(v2.has_method("length"));
	EXPECT_FALSE(v2.has_method("cross"));
}

// ---- Construction ---------------------------------------------------------------

static V construct(Variant::Type p_type, const Args &p_args, CE &r_err) {
	std::vector<const Variant *> ptrs;
	for (const V &v : p_args)
		ptrs.push_back(&v);
	return Variant::construct(p_type, ptrs.data(), (int)ptrs.size(), r_err);
}

TEST(VariantConstruct, NoArgumentsGiveTheDefault) {
	// Goes through each type by number, so a newly added type is covered without a change here. If
	// its default is not zero, it has to join the exceptions below.
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		SCOPED_TRACE(Variant::get_type_name(Variant::Type(t)).utf8().get_data());
		CE err;
		V v = construct(Variant::Type(t), {}, err);
		EXPECT_EQ(CE::CALL_OK, err.error);
		EXPECT_EQ(t, v.get_type());
		// The types left out here are compared by value after the loop: identity rotations and
		// transforms, opaque black, and the two containers.
		if (t != Variant::QUAT && t != Variant::COLOR && t != Variant::MATRIX32 && t != Variant::MATRIX3 && t != Variant::TRANSFORM && t != Variant::DICTIONARY && t != Variant::ARRAY) {
			EXPECT_TRUE(v.is_zero());
		}
	}
	CE err;
	EXPECT_TRUE(construct(Variant::COLOR, {}, err) == V(Color(0, 0, 0, 1)));
	EXPECT_TRUE(construct(Variant::QUAT, {}, err) == V(Quat(0, 0, 0, 1)));
	EXPECT_TRUE(construct(Variant::MATRIX3, {}, err) == V(Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1)));
	EXPECT_TRUE(construct(Variant::TRANSFORM, {}, err) == V(Transform(Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), Vector3())));
	EXPECT_TRUE(construct(Variant::MATRIX32, {}, err) == V(Matrix32()));
	V d = construct(Variant::DICTIONARY, {}, err);
	// An unchanged empty container could be handed out twice without anyone noticing, so sharing
	// is checked apart from the size.
	EXPECT_FALSE(Dictionary(d).is_shared());
	EXPECT_EQ(0, Dictionary(d).size());
	V a = construct(Variant::ARRAY, {}, err);
	EXPECT_FALSE(Array(a).is_shared());
	EXPECT_EQ(0, Array(a).size());
	V o = construct(Variant::OBJECT, {}, err);
	// The operator is called by name to pick the Object pointer out of the conversions that
	// Variant offers.
	EXPECT_EQ(nullptr, o.operator Object *());
	EXPECT_EQ(InputEvent::NONE, InputEvent(construct(Variant::INPUT_EVENT, {}, err)).type);
}

TEST(VariantConstruct, OneArgumentCopiesOrConverts) {
	// Rotation and origin are both set, so a conversion that loses either part gives a different
	// result.
	Transform t(Matrix3(Vector3(0, 0, 1), 0.5f), Vector3(1, 2, 3));
	Matrix3 m(Vector3(0, 1, 0), 0.25f);
	struct Case {
		Variant::Type type;
		V arg;
		CE::Error error;
		V expected;
	};
	// Converting to REAL from another type goes through a 32-bit float: 16777217 is 2^24 + 1,
	// which a float cannot hold, so it arrives as 16777216. A value that is already REAL skips
	// this step and keeps its full precision. The text "12.7" loses its fraction on the way to
	// INT.
	const Case cases[] = {
		{ Variant::REAL, V("0.1"), CE::CALL_OK, V(0.10000000149011612) }, // single precision
		{ Variant::REAL, V(16777217), CE::CALL_OK, V(16777216.0) },
		{ Variant::REAL, V(3), CE::CALL_OK, V(3.0) },
		{ Variant::REAL, V(0.1), CE::CALL_OK, V(0.1) }, // the same type is copied
		{ Variant::INT, V("12.7"), CE::CALL_OK, V(12) },
		{ Variant::BOOL, V(2.5), CE::CALL_OK, V(true) },
		{ Variant::STRING, V(Vector2(1, 2)), CE::CALL_OK, V(String(V(Vector2(1, 2)))) },
		{ Variant::MATRIX32, V(t), CE::CALL_OK, V(Matrix32(V(t))) },
		{ Variant::TRANSFORM, V(m), CE::CALL_OK, V(Transform(m, Vector3())) },
		{ Variant::TRANSFORM, V(Quat(V(m))), CE::CALL_OK, V(Transform(V(Quat(V(m))))) },
		{ Variant::QUAT, V(m), CE::CALL_OK, V(Quat(V(m))) },
		{ Variant::NODE_PATH, V("a/b:c"), CE::CALL_OK, V(NodePath("a/b:c")) },
		{ Variant::NIL, V(5), CE::CALL_OK, V() },
		{ Variant::COLOR, V(Vector2(1, 2)), CE::CALL_ERROR_INVALID_METHOD, V() },
		{ Variant::COLOR, V(5), CE::CALL_OK, V(Color()) }, // accepted, but only a Color converts
		{ Variant::VECTOR2, V(Vector3(1, 2, 3)), CE::CALL_ERROR_INVALID_METHOD, V() },
		{ Variant::STRING, V(Image()), CE::CALL_ERROR_INVALID_METHOD, V() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(Variant::get_type_name(c.type) + " from " + String(c.arg)).utf8().get_data());
		CE err;
		V r = construct(c.type, { c.arg }, err);
		EXPECT_EQ(c.error, err.error);
		// An accepted conversion must give the requested type, and a refused one NIL.
		EXPECT_EQ(c.expected.get_type(), r.get_type());
		EXPECT_TRUE(c.expected == r);
	}

	CE err;
	// NIL converts to an object value that holds a null pointer; the result has type OBJECT and
	// does not stay NIL.
	V o = construct(Variant::OBJECT, { V() }, err);
	EXPECT_EQ(CE::CALL_OK, err.error);
	EXPECT_EQ(Variant::OBJECT, o.get_type());
	EXPECT_EQ(nullptr, o.operator Object *());

	DVector<int> ints;
	ints.push_back(4);
	V arr = construct(Variant::ARRAY, { V(ints) }, err);
	EXPECT_EQ(Variant::ARRAY, arr.get_type());
	EXPECT_TRUE(Array(arr)[0] == V(4));
}

TEST(VariantConstruct, RegisteredConstructors) {
	const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
	// Nine different numbers, set axis by axis. A constructor that mixed up the axes, or took the
	// vectors as rows, would not give an equal matrix.
	Matrix3 cols;
	cols.set_axis(0, Vector3(1, 2, 3));
	cols.set_axis(1, Vector3(4, 5, 6));
	cols.set_axis(2, Vector3(7, 8, 9));
	Transform tr;
	tr.basis = cols;
	tr.origin = Vector3(-1, -2, -3);
	Matrix32 m32;
	m32.elements[0] = Vector2(1, 2);
	m32.elements[1] = Vector2(3, 4);
	m32.elements[2] = Vector2(5, 6);
	struct Case {
		Variant::Type type;
		Args args;
		V expected;
	};
	// The order of a plane's three points sets the side it faces: the origin, x and y give the
	// normal (0, 0, -1). With the same triangle moved to z = 5, the distance is the normal times a
	// point, -1 * 5 = -5. Three equal points span no plane and give a zero normal, not an error.
	// Numbers given as text are converted, so "1.5" works as a coordinate.
	const Case cases[] = {
		{ Variant::VECTOR2, { 1, 2 }, V(Vector2(1, 2)) },
		{ Variant::VECTOR2, { "1.5", 2 }, V(Vector2(1.5, 2)) },
		{ Variant::RECT2, { Vector2(1, 2), Vector2(3, 4) }, V(Rect2(1, 2, 3, 4)) },
		{ Variant::RECT2, { 1, 2, 3, 4.5 }, V(Rect2(1, 2, 3, 4.5)) },
		{ Variant::MATRIX32, { Vector2(1, 2), Vector2(3, 4), Vector2(5, 6) }, V(m32) },
		{ Variant::VECTOR3, { 1, 2, 3 }, V(Vector3(1, 2, 3)) },
		{ Variant::PLANE, { 0, 2, 0, 3 }, V(Plane(Vector3(0, 2, 0), 3)) }, // not normalized
		{ Variant::PLANE, { Vector3(), x, y }, V(Plane(Vector3(0, 0, -1), 0)) },
		{ Variant::PLANE, { Vector3(0, 0, 5), Vector3(1, 0, 5), Vector3(0, 1, 5) }, V(Plane(Vector3(0, 0, -1), -5)) },
		{ Variant::PLANE, { x, x, x }, V(Plane(Vector3(), 0)) },
		{ Variant::PLANE, { z, 4 }, V(Plane(z, 4)) },
		{ Variant::QUAT, { 1, 2, 3, 4 }, V(Quat(1, 2, 3, 4)) },
		{ Variant::QUAT, { y, 0.5 }, V(Quat(y, 0.5)) },
		{ Variant::COLOR, { 1, 0.5, 0 }, V(Color(1, 0.5, 0, 1)) },
		{ Variant::COLOR, { 1, 0.5, 0, 0.25 }, V(Color(1, 0.5, 0, 0.25)) },
		{ Variant::_AABB, { Vector3(1, 2, 3), Vector3(4, 5, 6) }, V(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ Variant::MATRIX3, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9) }, V(cols) },
		{ Variant::MATRIX3, { z, 0.75 }, V(Matrix3(z, 0.75)) },
		{ Variant::TRANSFORM, { Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(-1, -2, -3) }, V(tr) },
		{ Variant::TRANSFORM, { cols, Vector3(-1, -2, -3) }, V(tr) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.expected).utf8().get_data());
		CE err;
		V r = construct(c.type, c.args, err);
		EXPECT_EQ(CE::CALL_OK, err.error);
		// A refused construction returns NIL, so checking the type here shows such a failure
		// plainly before the values are compared.
		EXPECT_EQ(c.type, r.get_type());
		EXPECT_TRUE(c.expected == r) << String(r).utf8().get_data();
	}
}

TEST(VariantConstruct, Errors) {
	CE err;
	V r = construct(Variant::VECTOR2, { Vector3(1, 2, 3), 2 }, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_ARGUMENT, err.error);
	// For an invalid argument the field is the zero-based index of the offending one, unlike a
	// call with too few arguments, where it is the expected count.
	EXPECT_EQ(0, err.argument);
	EXPECT_EQ(Variant::REAL, err.expected);
	EXPECT_EQ(Variant::NIL, r.get_type());

	construct(Variant::COLOR, { 1, 2, Vector2() }, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_ARGUMENT, err.error);
	// The first two arguments convert, so the index points at the third one.
	EXPECT_EQ(2, err.argument);

	// No registered form of Vector2 takes three arguments. That counts as an invalid method, not
	// as a wrong argument, and the same holds for a String made from two.
	construct(Variant::VECTOR2, { 1, 2, 3 }, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);
	construct(Variant::STRING, { "a", "b" }, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);

	// Capturing starts only here, so the one message counted below comes from the type number that
	// is out of range.
	OutputCapture cap;
	r = construct(Variant::Type(29), {}, err);
	EXPECT_EQ(CE::CALL_ERROR_INVALID_METHOD, err.error);
	EXPECT_EQ(Variant::NIL, r.get_type());
	ASSERT_EQ(1u, cap.errors().size());
	EXPECT_EQ("Index p_type out of size (VARIANT_MAX).", cap.errors()[0]);
	EXPECT_NE(std::string::npos, cap.text().find("core/variant_call.cpp"));
	EXPECT_NE(std::string::npos, cap.text().find("construct"));
}

// Writes each listed constructor as one line of text, such as "Plane(Vector3 normal, float d)", so
// that names, types and order can be compared in one go. A type out of range adds nothing to the
// list, and the result is empty.
static std::vector<std::string> constructor_forms(Variant::Type p_type) {
	List<MethodInfo> list;
	Variant::get_constructor_list(p_type, &list);
	std::vector<std::string> forms;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		const MethodInfo &mi = E->get();
		// The result type is the constructed type even where the entry is named after another one,
		// as in "Quat(Quat from)" listed for Transform.
		EXPECT_EQ(p_type, mi.return_val.type);
		String s = mi.name + "(";
		for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A; A = A->next())
			s += (A == mi.arguments.front() ? "" : ", ") + Variant::get_type_name(A->get().type) + " " + A->get().name;
		forms.push_back((s + ")").utf8().get_data());
	}
	return forms;
}

TEST(VariantConstruct, ConstructorList) {
	EXPECT_EQ((std::vector<std::string>{
					  "Plane(float a, float b, float c, float d)",
					  "Plane(Vector3 v1, Vector3 v2, Vector3 v3)",
					  "Plane(Vector3 normal, float d)",
			  }),
			constructor_forms(Variant::PLANE));
	// The registered forms come first, in order, followed by one entry for each type that converts
	// to Transform. Those entries bear the name of the source type.
	EXPECT_EQ((std::vector<std::string>{
					  "Transform(Vector3 x_axis, Vector3 y_axis, Vector3 z_axis, Vector3 origin)",
					  "Transform(Matrix3 basis, Vector3 origin)",
					  "Matrix32(Matrix32 from)",
					  "Quat(Quat from)",
					  "Matrix3(Matrix3 from)",
			  }),
			constructor_forms(Variant::TRANSFORM));
	// NIL can be made from other types, as the row with 5 showed earlier, so its list consists of
	// many conversions although it has no constructors of its own to offer here.
	std::vector<std::string> nil = constructor_forms(Variant::NIL);
	EXPECT_EQ(28u, nil.size());
	EXPECT_EQ("bool(bool from)", nil.front());

	OutputCapture cap;
	EXPECT_TRUE(constructor_forms(Variant::Type(29)).empty());
	ASSERT_EQ(1u, cap.errors().size());
	EXPECT_EQ("Index p_type out of size (VARIANT_MAX).", cap.errors()[0]);
}

// ---- Integer constants -------------------------------------------------------------

TEST(VariantConstants, Values) {
	// The value is read only for rows marked present; for the others the 0 is a filler.
	struct Case {
		Variant::Type type;
		const char *name;
		bool present;
		int value;
	};
	const Case cases[] = {
		{ Variant::VECTOR3, "AXIS_X", true, 0 },
		{ Variant::VECTOR3, "AXIS_Z", true, 2 },
		{ Variant::INPUT_EVENT, "NONE", true, 0 },
		{ Variant::INPUT_EVENT, "SCREEN_DRAG", true, 7 },
		{ Variant::INPUT_EVENT, "ACTION", true, 8 },
		{ Variant::IMAGE, "COMPRESS_ETC", true, 3 },
		{ Variant::IMAGE, "FORMAT_GRAYSCALE", true, 0 },
		{ Variant::IMAGE, "FORMAT_RGBA", true, 4 },
		{ Variant::IMAGE, "FORMAT_YUV_444", true, 8 },
		{ Variant::IMAGE, "FORMAT_CUSTOM", true, 22 },
		{ Variant::IMAGE, "FORMAT_MAX", false, 0 },
		{ Variant::VECTOR2, "AXIS_X", false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.present, Variant::has_numeric_constant(c.type, c.name));
		// Asking for the value of a missing constant prints an error and returns 0, so absent
		// names stop at the check above.
		if (c.present) {
			EXPECT_EQ(c.value, Variant::get_numeric_constant_value(c.type, c.name));
		}
	}

	// Starts at zero for each type, so types not set below must list no constants at all. A new
	// constant in one of these three needs its count raised.
	int counts[Variant::VARIANT_MAX] = {};
	counts[Variant::VECTOR3] = 3;
	counts[Variant::INPUT_EVENT] = 9;
	counts[Variant::IMAGE] = 27;
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		List<StringName> names;
		Variant::get_numeric_constants_for_type(Variant::Type(t), &names);
		EXPECT_EQ(counts[t], names.size()) << t;
		for (const List<StringName>::Element *E = names.front(); E; E = E->next())
			EXPECT_TRUE(Variant::has_numeric_constant(Variant::Type(t), E->get()));
	}
}

TEST(VariantConstants, Failures) {
	OutputCapture cap;
	// The 0 returned on failure is also the value of AXIS_X, so the result alone cannot tell a
	// missing constant from a real one; has_numeric_constant() can.
	EXPECT_EQ(0, Variant::get_numeric_constant_value(Variant::VECTOR3, "AXIS_W"));
	EXPECT_FALSE(Variant::has_numeric_constant(Variant::Type(29), "AXIS_X"));
	EXPECT_EQ(0, Variant::get_numeric_constant_value(Variant::Type(29), "AXIS_X"));
	List<StringName> names;
	Variant::get_numeric_constants_for_type(Variant::Type(29), &names);
	EXPECT_EQ(0, names.size());
	// The messages in call order: one for the unknown name, then one from each of the three calls
	// with the bad type.
	EXPECT_EQ((std::vector<std::string>{
					  "Condition ' !E ' is true. returned: 0",
					  "Index p_type out of size (Variant::VARIANT_MAX).",
					  "Index p_type out of size (Variant::VARIANT_MAX).",
					  "Index p_type out of size (Variant::VARIANT_MAX).",
			  }),
			cap.errors());
}
