/*************************************************************************/
/*  test_method_bind.cpp                                                 */
/*************************************************************************/
#include "core/method_bind.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <memory>
#include <vector>

namespace {

// An otherwise empty Reference subclass. Its own class name and type let the Ref tests tell an
// object of the wanted class from a plain Object.
class RefProbe : public Reference {
	OBJ_TYPE(RefProbe, Reference);
};

// The target that the binders call. Its setters store what they receive in public fields and its
// other methods return a value computed from their arguments, so a test learns what a binder
// passed by reading the fields or the result afterwards.
class BindProbe : public Object {
	OBJ_TYPE(BindProbe, Object);

public:
	// A bound enumeration has a fixed underlying type (core/method_bind.h).
	enum Mode : int {
		MODE_OFF = 0,
		// The gap after 0 leaves 1 and 2 without an enumerator, which lets a test send 2 as a
		// value that lies between the named ones.
		MODE_ON = 3
	};

	// Starts at -1 because a missing or NIL argument converts to 0: finding 0 here after a call
	// proves that the method ran and stored it.
	int a = -1;
	int b = -1;
	// Counted by set_pair and touch only; the other setters leave it alone.
	int calls = 0;
	String text;
	float real = -1;
	Mode mode = MODE_OFF;
	// A plain pointer without ownership. The tests aim it at objects on the stack, so it must not
	// be freed through this field.
	Object *object = nullptr;
	BindProbe *probe = nullptr;
	Variant seen_args; // what the vararg method received, as an Array
	// A counted holder: while it is set, it accounts for one of the references that the Ref test
	// adds up.
	Ref<RefProbe> held;

	void set_pair(int p_a, int p_b) {
		a = p_a;
		b = p_b;
		calls++;
	}
	int sum(int p_a, int p_b) const { return p_a + p_b; }
	// Gives every parameter its own decimal place, p1 the lowest and p9 the highest. With single
	// digits as arguments the result spells out their order, so two swapped parameters show up as
	// two swapped digits, and the largest sum, 999999999, still fits a 32-bit int.
	int sum9(int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8, int p9) {
		return p1 + 10 * p2 + 100 * p3 + 1000 * p4 + 10000 * p5 + 100000 * p6 + 1000000 * p7 + 10000000 * p8 + 100000000 * p9;
	}
	void set_text(const String &p_text) { text = p_text; }
	void set_real(float p_real) { real = p_real; }
	void set_mode(Mode p_mode) { mode = p_mode; }
	void set_object(Object *p_object) { object = p_object; }
	void set_probe(BindProbe *p_probe) { probe = p_probe; }
	void touch() { calls++; }
	// Pairs an int parameter with an enumeration result, so the two sides of the signature can be
	// checked apart. The cast accepts any int.
	Error fail(int p_code) { return (Error)p_code; }
	// Returns Object * although it hands out a BindProbe, so the class a binder reports for the
	// result is the declared one, "Object".
	Object *self_or_null(bool p_self) { return p_self ? this : nullptr; }
	Variant echo(const Variant &p_value) const { return p_value; }
	String concat(const String &p_x, const String &p_y) const { return p_x + p_y; }
	bool negate(bool p_value) { return !p_value; }
	float half(float p_value) { return p_value / 2; }
	Ref<RefProbe> get_held() const { return held; }
	void set_held(const Ref<RefProbe> &p_ref) { held = p_ref; }

	// Reads exactly p_argcount entries and dereferences each, so none of those may be null; with a
	// count of 0 the array is not touched and may itself be null. It reports an error on purpose,
	// whatever it was given, so a caller can see that the error and the count come from here and
	// not from the binder.
	Variant vararg(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		Array received;
		for (int i = 0; i < p_argcount; i++)
			received.push_back(*p_args[i]);
		seen_args = received;
		r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.argument = p_argcount;
		return p_argcount;
	}
};

// Adds one method of its own and inherits the rest. In C++ the expression &DerivedProbe::touch has
// the type of a pointer to a BindProbe member, which is why a binder made from it names the base
// class.
class DerivedProbe : public BindProbe {
	OBJ_TYPE(DerivedProbe, BindProbe);

public:
	void own() {}
};

// Releases a binder with memdelete, the engine's own counterpart to memnew; the default deleter of
// unique_ptr would use plain delete instead.
struct BindDeleter {
	void operator()(MethodBind *p_bind) const { memdelete(p_bind); }
};
typedef std::unique_ptr<MethodBind, BindDeleter> BindPtr;

// Calls p_bind on p_object with the values of p_args.
Variant call_with(MethodBind *p_bind, Object *p_object, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
	// Holds addresses of the elements of p_args, not copies. They stay valid for the whole call
	// because the vector is only read here, and a braced list passed by a test lives until the end
	// of that statement.
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	// Without arguments the binder gets a null array and a count of 0, so it has to go by the
	// count before it reads an entry.
	return p_bind->call(p_object, ptrs.empty() ? nullptr : ptrs.data(), (int)ptrs.size(), r_error);
}

} // namespace

TEST(MethodBind, NewBinderState) {
	BindPtr first(create_method_bind(&BindProbe::set_pair));
	BindPtr second(create_method_bind(&BindProbe::sum));

	// Holds only while the two binders are created back to back: another binder made between them
	// would take the id in the middle.
	EXPECT_EQ(first->get_method_id() + 1, second->get_method_id());
	EXPECT_EQ(first->get_hint_flags(), (uint32_t)METHOD_FLAGS_DEFAULT);
	EXPECT_TRUE(first->get_name() == StringName());
	EXPECT_FALSE(first->is_const());
	EXPECT_FALSE(second->is_const()); // the const form does not set the flag either
	EXPECT_EQ(first->get_default_argument_count(), 0);
	EXPECT_EQ(first->get_instance_type(), "BindProbe");
}

TEST(MethodBind, ArgumentCountAndInstanceTypeFollowTheSignature) {
	struct Row {
		MethodBind *bind;
		int argument_count;
		const char *instance_type;
	} rows[] = {
		{ create_method_bind(&BindProbe::touch), 0, "BindProbe" },
		{ create_method_bind(&BindProbe::set_text), 1, "BindProbe" },
		{ create_method_bind(&BindProbe::sum), 2, "BindProbe" },
		{ create_method_bind(&BindProbe::sum9), 9, "BindProbe" },
		{ create_method_bind(&DerivedProbe::own), 0, "DerivedProbe" },
		// An inherited member belongs to the class that declares it.
		{ create_method_bind(&DerivedProbe::touch), 0, "BindProbe" },
	};
	for (const Row &row : rows) {
		// Takes over the raw pointer from the table, so the binder is freed at the end of the
		// iteration. A row that the loop skipped would leak its binder, and one used twice would
		// be freed twice.
		BindPtr bind(row.bind);
		SCOPED_TRACE(row.argument_count);
		EXPECT_EQ(bind->get_argument_count(), row.argument_count);
		EXPECT_EQ(bind->get_instance_type(), row.instance_type);
	}
}

TEST(MethodBind, ParametersTellTheirDeclaredTypeAndClass) {
	struct Row {
		MethodBind *bind;
		int arg;
		Variant::Type type;
		const char *type_class;
	} rows[] = {
		{ create_method_bind(&BindProbe::set_pair), 1, Variant::INT, "" },
		{ create_method_bind(&BindProbe::set_text), 0, Variant::STRING, "" },
		{ create_method_bind(&BindProbe::set_real), 0, Variant::REAL, "" },
		{ create_method_bind(&BindProbe::negate), 0, Variant::BOOL, "" },
		{ create_method_bind(&BindProbe::set_mode), 0, Variant::INT, "" }, // an enumeration travels as INT
		{ create_method_bind(&BindProbe::echo), 0, Variant::NIL, "" }, // a Variant takes any value
		{ create_method_bind(&BindProbe::set_object), 0, Variant::OBJECT, "Object" },
		{ create_method_bind(&BindProbe::set_probe), 0, Variant::OBJECT, "BindProbe" },
		{ create_method_bind(&BindProbe::set_held), 0, Variant::OBJECT, "RefProbe" },
		// Outside the parameters: any value, no class.
		{ create_method_bind(&BindProbe::set_text), 1, Variant::NIL, "" },
		{ create_method_bind(&BindProbe::set_text), -1, Variant::NIL, "" },
		{ create_method_bind(&BindProbe::touch), 0, Variant::NIL, "" },
	};
	for (const Row &row : rows) {
		BindPtr bind(row.bind);
		SCOPED_TRACE(row.arg);
		SCOPED_TRACE(row.type_class);
		// NIL has two meanings here: a parameter declared as Variant and an index outside the
		// parameters give the same answer.
		EXPECT_EQ(bind->get_argument_type(row.arg), row.type);
		EXPECT_EQ(String(bind->get_argument_class(row.arg)), String(row.type_class));
	}
	// A vararg method's parameters take any value.
	MethodInfo info("vararg", PropertyInfo(Variant::STRING, "first"));
	// The info declares the first parameter as STRING, yet the binder is expected to answer NIL:
	// the declared type is not what it reports.
	BindPtr native(create_native_method_bind(&BindProbe::vararg, info));
	EXPECT_EQ(native->get_argument_type(0), Variant::NIL);
	EXPECT_EQ(String(native->get_argument_class(0)), String());
}

// Which parameters are enumerations (each arrives as an INT).
TEST(MethodBind, EnumerationParametersAreTold) {
	struct Row {
		MethodBind *bind;
		int arg;
		bool is_enum;
	} rows[] = {
		{ create_method_bind(&BindProbe::set_mode), 0, true },
		{ create_method_bind(&BindProbe::set_pair), 1, false },
		{ create_method_bind(&BindProbe::fail), 0, false }, // an enumeration result, an int parameter
		// Outside the parameters.
		{ create_method_bind(&BindProbe::set_mode), 1, false },
		{ create_method_bind(&BindProbe::set_mode), -1, false },
	};
	for (const Row &row : rows) {
		BindPtr bind(row.bind);
		SCOPED_TRACE(row.arg);
		EXPECT_EQ(bind->is_argument_enum(row.arg), row.is_enum);
	}
	// INT is the type an enumeration travels as, so this checks that the declared INT alone does
	// not make the parameter count as one.
	MethodInfo info("vararg", PropertyInfo(Variant::INT, "first"));
	BindPtr native(create_native_method_bind(&BindProbe::vararg, info));
	EXPECT_FALSE(native->is_argument_enum(0));
}

// What a binder says of its result: whether there is one, the type it is
// declared as (NIL for a Variant) and, for an object, its class; and whether
// the method takes its arguments as they come.
TEST(MethodBind, ResultsTellTheirDeclaredTypeAndClass) {
	struct Row {
		const char *what;
		MethodBind *bind;
		bool has_result;
		Variant::Type type;
		const char *type_class;
	} rows[] = {
		{ "void", create_method_bind(&BindProbe::touch), false, Variant::NIL, "" },
		{ "int", create_method_bind(&BindProbe::sum), true, Variant::INT, "" },
		{ "String", create_method_bind(&BindProbe::concat), true, Variant::STRING, "" },
		{ "bool", create_method_bind(&BindProbe::negate), true, Variant::BOOL, "" },
		{ "float", create_method_bind(&BindProbe::half), true, Variant::REAL, "" },
		{ "Error", create_method_bind(&BindProbe::fail), true, Variant::INT, "" },
		{ "Variant", create_method_bind(&BindProbe::echo), true, Variant::NIL, "" },
		{ "Object *", create_method_bind(&BindProbe::self_or_null), true, Variant::OBJECT, "Object" },
		{ "Ref", create_method_bind(&BindProbe::get_held), true, Variant::OBJECT, "RefProbe" },
	};
	for (const Row &row : rows) {
		BindPtr bind(row.bind);
		SCOPED_TRACE(row.what);
		// The type alone cannot tell a void method from one that returns a Variant, as both report
		// NIL; this flag separates touch from echo.
		EXPECT_EQ(bind->has_return(), row.has_result);
		EXPECT_EQ(bind->get_return_type(), row.type);
		EXPECT_EQ(String(bind->get_return_class()), String(row.type_class));
		EXPECT_FALSE(bind->is_vararg());
	}
	MethodInfo info("vararg", PropertyInfo(Variant::STRING, "first"));
	BindPtr native(create_native_method_bind(&BindProbe::vararg, info));
	EXPECT_TRUE(native->is_vararg());
	// The method itself returns a Variant, but the info given to the binder describes parameters
	// only, and has_return is expected to be false.
	EXPECT_FALSE(native->has_return());
}

TEST(MethodBind, DefaultsFillMissingArgumentsAndSurplusIsIgnored) {
	BindPtr bind(create_method_bind(&BindProbe::set_pair));
	bind->set_default_arguments(varray(50)); // belongs to the last parameter

	struct Row {
		std::vector<Variant> args;
		int a, b;
	} rows[] = {
		{ {}, 0, 50 }, // first parameter: the conversion of NIL
		{ { 7 }, 7, 50 },
		{ { 7, 8 }, 7, 8 },
		{ { 7, 8, 9, 10, 11 }, 7, 8 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args.size());
		// A new probe for every row, so that the fields start at -1 and the call count of 1
		// belongs to this row alone.
		BindProbe probe;
		Variant::CallError ce;
		// Filled with values a successful call would not produce. The error must be overwritten
		// with CALL_OK, while 9 and STRING must still be there afterwards.
		ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		ce.argument = 9;
		ce.expected = Variant::STRING;
		Variant ret = call_with(bind.get(), &probe, row.args, ce);
		EXPECT_EQ(probe.a, row.a);
		EXPECT_EQ(probe.b, row.b);
		EXPECT_EQ(probe.calls, 1);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		// Only the error field is written.
		EXPECT_EQ(ce.argument, 9);
		EXPECT_EQ(ce.expected, Variant::STRING);
	}
}

TEST(MethodBind, NoDefaultsAndNoArgumentsGivesNilConversions) {
	BindPtr bind(create_method_bind(&BindProbe::set_pair));
	BindProbe probe;
	Variant::CallError ce;
	call_with(bind.get(), &probe, {}, ce);
	// The field started at -1, so 0 shows that the method was really called, with NIL converted to
	// int.
	EXPECT_EQ(probe.a, 0);
	EXPECT_EQ(probe.b, 0);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST(MethodBind, SurplusArgumentsAreNeverRead) {
	BindPtr bind(create_method_bind(&BindProbe::set_pair));
	BindProbe probe;
	Variant x = 1, y = 2;
	// The entries past the two parameters are null: reading one would crash.
	const Variant *args[4] = { &x, &y, nullptr, nullptr };
	Variant::CallError ce;
	// Calls the binder directly because call_with takes the address of real Variants and so cannot
	// produce null entries.
	bind->call(&probe, args, 4, ce);
	EXPECT_EQ(probe.a, 1);
	EXPECT_EQ(probe.b, 2);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST(MethodBind, MistypedArgumentsAreConvertedNotRefused) {
	BindPtr bind(create_method_bind(&BindProbe::set_pair));
	struct Row {
		// Passed for both parameters, so the two positions must convert alike. Fractions are cut
		// toward zero, 2.9 to 2 and -2.9 to -2, and a value with no number in it, such as a
		// Vector2, becomes 0.
		Variant arg;
		int expected;
	} rows[] = {
		{ Variant("12"), 12 },
		{ Variant(2.9), 2 },
		{ Variant(-2.9), -2 },
		{ Variant(true), 1 },
		{ Variant(), 0 },
		{ Variant(Vector2(3, 4)), 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(Variant::get_type_name(row.arg.get_type()).utf8().get_data());
		BindProbe probe;
		Variant::CallError ce;
		call_with(bind.get(), &probe, { row.arg, row.arg }, ce);
		EXPECT_EQ(probe.a, row.expected);
		EXPECT_EQ(probe.b, row.expected);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
}

TEST(MethodBind, ParameterConversionsByType) {
	BindProbe probe;
	DerivedProbe derived;
	Object plain;
	Variant::CallError ce;

	BindPtr text(create_method_bind(&BindProbe::set_text));
	call_with(text.get(), &probe, { 12 }, ce);
	EXPECT_EQ(probe.text, "12");

	BindPtr real(create_method_bind(&BindProbe::set_real));
	call_with(real.get(), &probe, { "1.5" }, ce);
	// An exact comparison works because 1.5 has an exact float representation; a value such as 0.1
	// would need a tolerance or the same rounding on both sides.
	EXPECT_EQ(probe.real, 1.5f);

	// Enumerations go through int, without a range check.
	BindPtr mode(create_method_bind(&BindProbe::set_mode));
	struct ModeRow {
		Variant arg;
		int expected;
	} mode_rows[] = { { 3, 3 }, { "3", 3 }, { 2, 2 }, { Variant(), 0 }, { -1, -1 }, { INT_MAX, INT_MAX } }; // 2, -1 and INT_MAX are no enumerator
	for (const ModeRow &row : mode_rows) {
		SCOPED_TRACE(row.expected);
		call_with(mode.get(), &probe, { row.arg }, ce);
		// Mode has int as its fixed underlying type, so it can hold any int, named or not, and the
		// cast back gives the number that was sent.
		EXPECT_EQ((int)probe.mode, row.expected);
	}

	BindPtr object(create_method_bind(&BindProbe::set_object));
	call_with(object.get(), &probe, { Variant(&plain) }, ce);
	EXPECT_EQ(probe.object, &plain);
	// The previous call left &plain in the field, so the null seen next must come from this call.
	call_with(object.get(), &probe, { Variant() }, ce);
	EXPECT_EQ(probe.object, nullptr);

	// A pointer to another Object class: the checked cast of the held object.
	BindPtr cast(create_method_bind(&BindProbe::set_probe));
	struct CastRow {
		Object *held;
		BindProbe *expected;
	} cast_rows[] = { { &derived, &derived }, { &probe, &probe }, { &plain, nullptr }, { nullptr, nullptr } };
	for (const CastRow &row : cast_rows) {
		// Set to a non-null pointer before each call; otherwise the null expected for a failed
		// cast could be left over from an earlier row.
		probe.probe = &probe;
		call_with(cast.get(), &probe, { Variant(row.held) }, ce);
		EXPECT_EQ(probe.probe, row.expected);
	}
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST(MethodBind, ResultsAreWrapped) {
	BindProbe probe;
	Variant::CallError ce;

	struct Row {
		MethodBind *bind;
		std::vector<Variant> args;
		Variant expected;
	} rows[] = {
		{ create_method_bind(&BindProbe::touch), {}, Variant() },
		{ create_method_bind(&BindProbe::sum), { 3, 4 }, Variant(7) },
		{ create_method_bind(&BindProbe::fail), { (int)ERR_INVALID_PARAMETER }, Variant((int)ERR_INVALID_PARAMETER) },
		{ create_method_bind(&BindProbe::echo), { Vector2(1, 2) }, Variant(Vector2(1, 2)) },
		{ create_method_bind(&BindProbe::concat), { "a", "b" }, Variant("ab") },
		{ create_method_bind(&BindProbe::negate), { false }, Variant(true) },
		{ create_method_bind(&BindProbe::half), { 3 }, Variant(1.5) },
	};
	for (Row &row : rows) {
		BindPtr bind(row.bind);
		SCOPED_TRACE(Variant::get_type_name(row.expected.get_type()).utf8().get_data());
		// Starts as an error so that the CALL_OK checked below has to be written by this very
		// call, since ce is shared by all rows.
		ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		Variant ret = call_with(bind.get(), &probe, row.args, ce);
		// Compared apart from the value because Variant equality lets an int equal a real: 7 and
		// 7.0 would pass the next check although the result was wrapped as the wrong type.
		EXPECT_EQ(ret.get_type(), row.expected.get_type());
		EXPECT_TRUE(ret == row.expected);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
}

TEST(MethodBind, ObjectPointerResultHoldsNoReference) {
	BindProbe probe;
	Variant::CallError ce;
	BindPtr bind(create_method_bind(&BindProbe::self_or_null));

	Variant self = call_with(bind.get(), &probe, { true }, ce);
	EXPECT_EQ(self.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)self, &probe);
	// BindProbe derives from Object and not from Reference, so there is no count to hold. The
	// probe lives on the stack and must outlive the Variant that points at it.
	EXPECT_FALSE(self.is_ref());

	// A null pointer is an OBJECT holding null, not NIL.
	Variant none = call_with(bind.get(), &probe, { false }, ce);
	EXPECT_EQ(none.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)none, nullptr);
}

TEST(MethodBind, RefResultsAndParametersCount) {
	BindProbe probe;
	Object plain;
	Variant::CallError ce;
	Ref<RefProbe> ref = memnew(RefProbe);
	probe.held = ref;
	// The two holders are the local ref and probe.held. The later counts build on this number, so
	// the test stops here if it is wrong.
	ASSERT_EQ(ref->reference_get_count(), 2);

	BindPtr get(create_method_bind(&BindProbe::get_held));
	Variant v = call_with(get.get(), &probe, {}, ce);
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_TRUE(v.is_ref());
	EXPECT_EQ((Object *)v, ref.ptr());
	// The Variant is the third holder. The Ref that get_held returned by value is already gone, or
	// the count would be 4.
	EXPECT_EQ(ref->reference_get_count(), 3);
	v.clear();
	EXPECT_EQ(ref->reference_get_count(), 2);

	// A Ref parameter holds the argument's object only when it is of the class.
	BindPtr set(create_method_bind(&BindProbe::set_held));
	{
		// The first row keeps a reference of its own inside its Variant. The enclosing block ends
		// the table's life before the final count, which would otherwise be 2 instead of 1.
		struct Row {
			Variant arg;
			RefProbe *expected;
		} rows[] = { { Variant(ref), ref.ptr() }, { Variant(&plain), nullptr }, { Variant(), nullptr }, { Variant(7), nullptr } };
		for (const Row &row : rows) {
			// Restored for every row, so a null afterwards means that the call replaced the held
			// object with nothing.
			probe.held = ref;
			call_with(set.get(), &probe, { row.arg }, ce);
			EXPECT_EQ(probe.held.ptr(), row.expected);
		}
	}
	probe.held = Ref<RefProbe>();
	EXPECT_EQ(ref->reference_get_count(), 1);
}

TEST(MethodBind, NineParametersInOrder) {
	BindProbe probe;
	Variant::CallError ce;
	BindPtr bind(create_method_bind(&BindProbe::sum9));
	Variant ret = call_with(bind.get(), &probe, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, ce);
	EXPECT_EQ((int)ret, 987654321);
}

TEST(MethodBind, DefaultArgumentRule) {
	BindPtr bind(create_method_bind(&BindProbe::sum9)); // argument_count 9
	// Defaults are stored from the last parameter backwards: the index is the argument count minus
	// the argument minus 1. Argument 8 gives 9 - 8 - 1 = 0, "last", and argument 7 gives 1,
	// "eighth".
	bind->set_default_arguments(varray("last", "eighth"));
	EXPECT_EQ(bind->get_default_argument_count(), 2);

	struct Row {
		int arg;
		Variant expected;
	} rows[] = {
		{ 8, "last" },
		{ 7, "eighth" },
		{ 6, Variant() }, // idx 2: past the stored defaults
		{ 0, Variant() },
		{ 9, Variant() }, // idx -1
		{ -1, Variant() }, // idx 9
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.arg);
		Variant v = bind->get_default_argument(row.arg);
		EXPECT_EQ(v.get_type(), row.expected.get_type());
		EXPECT_TRUE(v == row.expected);
	}

	// An empty list replaces the earlier defaults instead of adding to them, so argument 8, still
	// index 0, now lies past the end and gives NIL.
	bind->set_default_arguments(Vector<Variant>());
	EXPECT_EQ(bind->get_default_argument_count(), 0);
	EXPECT_EQ(bind->get_default_argument(8).get_type(), Variant::NIL);
}

TEST(MethodBind, VarargBinderPassesEverythingThrough) {
	MethodInfo info("vararg", PropertyInfo(Variant::STRING, "first"), PropertyInfo(Variant::NIL, "second"));
	BindPtr bind(create_native_method_bind(&BindProbe::vararg, info));
	// The count comes from the two parameters listed in the info, not from the three in the C++
	// signature of the method.
	EXPECT_EQ(bind->get_argument_count(), 2);
	EXPECT_EQ(bind->get_instance_type(), "BindProbe");

	// A static_cast makes no check at run time; it relies on the binder having been created just
	// above by create_native_method_bind for BindProbe.
	MethodBindNative<BindProbe> *native = static_cast<MethodBindNative<BindProbe> *>(bind.get());
	EXPECT_EQ(native->_gen_argument_type(0), Variant::NIL);
	EXPECT_FALSE(native->is_const());

	// Defaults are stored but never applied.
	bind->set_default_arguments(varray(99));

	struct Row {
		// Sends 0, 1 and 6 arguments against 2 declared parameters, so both too few and too many
		// must arrive as they are. The empty row also shows that the stored 99 is not filled in.
		std::vector<Variant> args;
	} rows[] = { { {} }, { { 1 } }, { { 1, "x", Variant(), 4, 5, 6 } } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.args.size());
		BindProbe probe;
		Variant::CallError ce;
		Variant ret = call_with(bind.get(), &probe, row.args, ce);
		EXPECT_EQ((int)ret, (int)row.args.size());
		// The method's own error reaches the caller unchanged.
		EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
		EXPECT_EQ(ce.argument, (int)row.args.size());
		Array seen = probe.seen_args;
		// Must stop the test on a mismatch, because the loop below uses the size of seen to index
		// row.args and could run past its end.
		ASSERT_EQ(seen.size(), (int)row.args.size());
		for (int i = 0; i < seen.size(); i++)
			EXPECT_TRUE(seen[i] == row.args[i]);
	}
}
