/*************************************************************************/
/*  test_object_type_db.cpp                                              */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/register_core_types.h"
#include "support/child_run.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using varlo_test::OutputCapture;

namespace {

/* ---------------------------------------------------------------------- */
/*  Test classes                                                          */
/* ---------------------------------------------------------------------- */

class TdbBase : public Object {
	OBJ_TYPE(TdbBase, Object);

protected:
	// The tests compare several results of this declaration list exactly:
	// PropertyListInDeclarationOrder expects these six properties in this order, so a property
	// added, removed or moved here changes the list expected there.
	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_value", &TdbBase::set_value);
		ObjectTypeDB::bind_method("get_value", &TdbBase::get_value);
		ObjectTypeDB::bind_method("set_slot", &TdbBase::set_slot);
		ObjectTypeDB::bind_method("get_slot", &TdbBase::get_slot);
		ObjectTypeDB::bind_method("tdb_shared", &TdbBase::shared);
		ObjectTypeDB::bind_method("tdb_base_only", &TdbBase::base_only);

		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
		// An empty setter name makes "ro" read-only. It shares get_value with "value", so a test
		// can see through the field that a write to "ro" called nothing.
		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "ro"), StringName(), "get_value");
		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "wo"), "set_value", StringName());
		// The trailing 2 is an index passed ahead of the value. Writing 9 to "slot2" calls
		// set_slot(2, 9) and fills slots[2]; reading it calls get_slot(2).
		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "slot2"), "set_slot", "get_slot", 2);
		// Shares its name with the integer constant 99 bound below. After 6 is written through the
		// property, reading "clash" must give 6 and not 99, which shows that within one class the
		// property is found first.
		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "clash"), "set_value", "get_value");
		// Declared before its accessors exist: always called by name.
		ObjectTypeDB::add_property("TdbBase", PropertyInfo(Variant::INT, "late"), "set_late", "get_late");
		ObjectTypeDB::bind_method("set_late", &TdbBase::set_late);
		ObjectTypeDB::bind_method("get_late", &TdbBase::get_late);

		ObjectTypeDB::bind_integer_constant("TdbBase", "TDB_BASE_CONST", 7);
		// Accepted although a property already has this name: properties and constants do not
		// collide on declaration, and IntegerConstants still expects "clash" in the constant list.
		ObjectTypeDB::bind_integer_constant("TdbBase", "clash", 99);
		ObjectTypeDB::add_signal("TdbBase", MethodInfo("tdb_base_signal"));
	}

public:
	// The storage behind four properties: "value", "ro", "wo" and "clash". A write through one of
	// them shows in the others that can be read.
	int value = 0;
	int slots[4] = { 0, 0, 0, 0 };
	int late = 0;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	// The index is not checked, so it must lie between 0 and 3. The one property that uses it
	// always passes 2.
	void set_slot(int p_index, int p_value) { slots[p_index] = p_value; }
	int get_slot(int p_index) const { return slots[p_index]; }
	void set_late(int p_value) { late = p_value; }
	int get_late() const { return late; }
	// Not virtual on purpose of the tests: a binder made from &TdbBase::shared runs this body even
	// on a TdbDerived object. The result 1 against the derived 2 therefore tells which binder was
	// called.
	int shared() { return 1; }
	int base_only() { return 10; }
	// Puts each argument in its own decimal digit, p1 lowest, so one number shows which value
	// reached which parameter as long as the values are 0 to 9. five(1, 2, 3, 4, 5) gives 54321,
	// and five(0, 0, 0, 1, 2) gives 21000.
	int five(int p1, int p2, int p3, int p4, int p5) { return p1 + 10 * p2 + 100 * p3 + 1000 * p4 + 10000 * p5; }
	Object *get_self() { return this; }
	// Returns 3 where base_only returns 10, so a call shows whether a second binding under the
	// same name replaced the first.
	int other() { return 3; }

	// Answers with the number of arguments it was handed, so the caller can check that all of them
	// arrived, even beyond those the MethodInfo declares.
	Variant vararg(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount;
	}
};

class TdbDerived : public TdbBase {
	OBJ_TYPE(TdbDerived, TdbBase);

protected:
	static void _bind_methods() {
		// This must stay the only method bound for TdbDerived itself, because
		// MethodLookupThroughAncestors compares the class's own method list with exactly this one
		// name.
		ObjectTypeDB::bind_method("tdb_shared", &TdbDerived::shared);
		// Has neither setter nor getter; it serves the listing tests, where it must come before
		// the properties inherited from TdbBase.
		ObjectTypeDB::add_property("TdbDerived", PropertyInfo(Variant::REAL, "derived_prop"), StringName(), StringName());
		// A derived constant hides the ancestor's property of the same name.
		ObjectTypeDB::bind_integer_constant("TdbDerived", "value", 42);
		ObjectTypeDB::bind_integer_constant("TdbDerived", "TDB_DERIVED_CONST", 8);
	}

public:
	int shared() { return 2; }
};

// Registered through register_virtual_type, which leaves the record without a creation function.
// Instancing it by name must fail, so no test may give this class a compatibility replacement.
class TdbVirtual : public Object {
	OBJ_TYPE(TdbVirtual, Object);
};

// A second class without a creation function. CompatibilityNames gives this one a replacement that
// stays in the registry, while InstanceByName still needs TdbVirtual to fail.
class TdbVirtual2 : public Object {
	OBJ_TYPE(TdbVirtual2, Object);
};

class TdbFactory : public Object {
	OBJ_TYPE(TdbFactory, Object);

public:
	// Shared by the whole process and read on each creation. A test that sets it must put it back
	// to false, or later instancing of TdbFactory, directly or through a compatibility name,
	// yields null.
	static bool refuse;
	// The registry's creation function for this class. The caller owns the object and releases it
	// with memdelete; null is a permitted answer, not an error.
	static TdbFactory *create() { return refuse ? nullptr : memnew(TdbFactory); }
};
bool TdbFactory::refuse = false;

// Switched off and on by the tests; has one method of its own.
class TdbToggle : public TdbBase {
	OBJ_TYPE(TdbToggle, TdbBase);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("tdb_toggle_only", &TdbToggle::toggle_only); }

public:
	void toggle_only() {}
};

// Never registered: no object of it is made at all, since an object that
// asks for its class name registers its class (OBJ_TYPE's get_type_name).
class TdbUnbound : public Object {
	OBJ_TYPE(TdbUnbound, Object);

public:
	// The body is never run. Binding needs only the member pointer, whose type names TdbUnbound,
	// so the tests can try to bind it without making an object.
	void lost() {}
	Variant vararg(const Variant **p_args, int p_argcount, Variant::CallError &r_error) { return Variant(); }
};

// Unregistered until the one test that makes an object of it asks the
// registry for a property of that object (which registers it bare); kept
// apart from TdbUnbound, which the binding tests need never registered.
class TdbStray : public Object {
	OBJ_TYPE(TdbStray, Object);
};

// Registered bare by the one test that binds their methods, so that the
// other tests' method lists do not see them.
class TdbRebindBase : public Object {
	OBJ_TYPE(TdbRebindBase, Object);

public:
	int base_only() { return 10; }
};

class TdbRebindDerived : public TdbRebindBase {
	OBJ_TYPE(TdbRebindDerived, TdbRebindBase);

public:
	int shared() { return 2; }
};

// Registered bare; the tests declare its members while objects of it exist.
class TdbLate : public Object {
	OBJ_TYPE(TdbLate, Object);

public:
	int value = 0;
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
};

// Gains many constants while other threads look them up.
class TdbCrowd : public Object {
	OBJ_TYPE(TdbCrowd, Object);
};

// A binder that counts its deletions.
int counting_deleted = 0;
// Used to follow ownership: it is handed to the registry with memnew, and the destructor shows
// whether cleanup deleted it exactly once.
class CountingBind : public MethodBind {
public:
	// The arguments of bind_methodfi do not name a class, so the binder itself has to. The class
	// named here must be registered, or the binding is refused.
	String get_instance_type() const override { return "TdbBase"; }
	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override { return Variant(); }
	~CountingBind() { counting_deleted++; }
};

/* ---------------------------------------------------------------------- */
/*  Helpers                                                               */
/* ---------------------------------------------------------------------- */

std::vector<std::string> to_std(const List<String> &p_list) {
	// Keeps the order of the list, because some tests check which name comes first. The
	// std::string copy is made in the same statement as utf8(), while that temporary is still
	// alive.
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next())
		out.push_back(E->get().utf8().get_data());
	return out;
}

// Takes its argument by value and sorts the copy, so a caller can compare its own untouched list
// with the sorted one, as the type list test does.
std::vector<std::string> sorted(std::vector<std::string> p_names) {
	std::sort(p_names.begin(), p_names.end());
	return p_names;
}

bool contains(const std::vector<std::string> &p_names, const std::string &p_name) {
	return std::find(p_names.begin(), p_names.end(), p_name) != p_names.end();
}

std::vector<std::string> method_names(const StringName &p_type, bool p_no_inheritance) {
	// With p_no_inheritance true only the class's own methods are collected; with false its
	// ancestors' methods follow. The order is left as the registry gives it, since a test relies
	// on the class coming first.
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list(p_type, &methods, p_no_inheritance);
	std::vector<std::string> out;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next())
		out.push_back(E->get().name.utf8().get_data());
	return out;
}

std::vector<std::string> property_names(const StringName &p_type, bool p_no_inheritance) {
	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list(p_type, &props, p_no_inheritance);
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		out.push_back(E->get().name.utf8().get_data());
	return out;
}

// Calls a binder directly, without a look-up by name. The pointers refer to the elements of
// p_args, which must therefore live until the call returns; temporaries written in the call
// expression do. With no arguments the count is 0.
Variant call_bind(MethodBind *p_bind, Object *p_object, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	// The reference matters: with a copy per round, the stored addresses would point at a variable
	// that is gone after the round.
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	// Filled by the call but not looked at, so a call that fails shows itself to the tests only
	// through the returned value.
	Variant::CallError ce;
	return p_bind->call(p_object, ptrs.data(), (int)ptrs.size(), ce);
}

// Registered lazily, by its first object; binding is slow, so first objects
// made on two threads at once overlap inside it.
class TdbLazy : public Object {
	OBJ_TYPE(TdbLazy, Object);

protected:
	static void _bind_methods() {
		// Counted before the pause, so a second thread entering while the first one still sleeps
		// raises the count to 2 and is noticed.
		binds++;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		ObjectTypeDB::bind_method("lazy_value", &TdbLazy::lazy_value);
		// Declared last, so a thread that finds both the method and this signal has seen the whole
		// of the binding and not a half-filled record.
		ObjectTypeDB::add_signal("TdbLazy", MethodInfo("lazy_signal"));
	}

public:
	// Atomic because several threads may enter _bind_methods at once if registration fails to keep
	// them apart. The expected total for the process is 1.
	static std::atomic<int> binds;
	int lazy_value() const { return 7; }
};
std::atomic<int> TdbLazy::binds(0);

// Named for captured error messages, but the tests also use it for lists of class, method,
// property and extension names.
typedef std::vector<std::string> Errors;

// The test environment starts the registry (and the core classes) and
// cleans it up at the end; the suite adds its own classes.
class ObjectTypeDBTest : public ::testing::Test {
protected:
	// Runs once before the first test of the suite. The registry is shared by the whole process,
	// so whatever a test declares or switches afterwards stays in force for the tests that follow
	// unless that test undoes it.
	static void SetUpTestSuite() {
		// TdbBase is not registered by a line of its own: registering TdbDerived has to bring its
		// ancestor in first, and the first test checks that it did.
		ObjectTypeDB::register_type<TdbDerived>();
		ObjectTypeDB::register_virtual_type<TdbVirtual>();
		ObjectTypeDB::register_virtual_type<TdbVirtual2>();
		// Unlike register_type, this makes instances through TdbFactory::create, which is what
		// lets the class answer null.
		ObjectTypeDB::register_create_type<TdbFactory>();
		ObjectTypeDB::register_type<TdbToggle>();
	}
};

} // namespace

/* ---------------------------------------------------------------------- */
/*  Classes and inheritance                                               */
/* ---------------------------------------------------------------------- */

TEST_F(ObjectTypeDBTest, RegistrationRegistersAncestorsFirst) {
	struct Row {
		const char *type;
		const char *parent;
	} rows[] = { { "TdbDerived", "TdbBase" }, { "TdbBase", "Object" }, { "Object", "" }, { "TdbFactory", "Object" } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		EXPECT_TRUE(ObjectTypeDB::type_exists(row.type));
		EXPECT_EQ(ObjectTypeDB::type_inherits_from(row.type), row.parent);
	}

	// Two queries about an unknown name, but one message: type_exists answers quietly and only
	// type_inherits_from reports the missing record.
	OutputCapture cap;
	EXPECT_FALSE(ObjectTypeDB::type_exists("TdbNoSuchClass"));
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("TdbNoSuchClass"), "");
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !ti ' is true. returned: \"\"" }));
}

// A true answer may need several steps: TdbDerived has the parent TdbBase, whose parent is Object.
// The names are compared before a record is needed, which is why an unregistered name matches
// itself without a message, while going on to its parent reports once.
TEST_F(ObjectTypeDBTest, IsTypeWalksParentNames) {
	struct Row {
		const char *type, *inherits;
		bool expected;
		size_t errors;
	} rows[] = {
		{ "TdbDerived", "TdbBase", true, 0 },
		{ "TdbDerived", "Object", true, 0 },
		{ "TdbDerived", "TdbDerived", true, 0 },
		{ "TdbBase", "TdbDerived", false, 0 },
		{ "Object", "TdbBase", false, 0 },
		{ "TdbNoSuchClass", "TdbNoSuchClass", true, 0 }, // a name is always itself
		{ "TdbNoSuchClass", "Object", false, 1 }, // the unknown name is reported once
		{ "", "", false, 0 },
		{ "", "Object", false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + " / " + row.inherits);
		// Made anew in each round, so the number of errors belongs to this row alone.
		OutputCapture cap;
		EXPECT_EQ(ObjectTypeDB::is_type(row.type, row.inherits), row.expected);
		EXPECT_EQ(cap.errors().size(), row.errors);
	}
}

TEST_F(ObjectTypeDBTest, RegisteringTwiceKeepsTheFirstRecord) {
	OutputCapture cap;
	// Offers a different parent than the registered one. If the record were replaced, the parent
	// would become TdbVirtual and the bound get_value would be gone; the two checks below cover
	// both.
	ObjectTypeDB::_add_type2("TdbBase", "TdbVirtual");
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' types.has(name) ' is true." }));
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("TdbBase"), "Object");
	EXPECT_TRUE(ObjectTypeDB::get_method("TdbBase", "get_value") != nullptr);

	// Through the template nothing happens the second time.
	cap.take();
	ObjectTypeDB::register_type<TdbDerived>();
	EXPECT_EQ(cap.text(), "");
	EXPECT_TRUE(ObjectTypeDB::can_instance("TdbDerived"));
}

TEST_F(ObjectTypeDBTest, MissingParentLeavesAnUnlinkedRecord) {
	OutputCapture cap;
	// The child is added before its parent, and this order is the point of the test: the record
	// stores the parent's name but finds no parent record to link to. Adding TdbOrphanParent
	// afterwards does not repair the link.
	ObjectTypeDB::_add_type2("TdbOrphan", "TdbOrphanParent");
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !types.has(ti.inherits) ' is true." }));
	ObjectTypeDB::_add_type2("TdbOrphanParent", "Object");
	ObjectTypeDB::bind_integer_constant("TdbOrphanParent", "TDB_ORPHAN", 5);

	// Names and links give different answers here. is_type goes by stored names, so it passes from
	// TdbOrphan through TdbOrphanParent to Object, although the look-up of a constant below stops
	// at TdbOrphan.
	EXPECT_TRUE(ObjectTypeDB::type_exists("TdbOrphan"));
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("TdbOrphan"), "TdbOrphanParent");
	EXPECT_TRUE(ObjectTypeDB::is_type("TdbOrphan", "TdbOrphanParent"));
	EXPECT_TRUE(ObjectTypeDB::is_type("TdbOrphan", "Object"));
	// Member look-ups follow the parent link only, which was never made.
	bool found = true;
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("TdbOrphan", "TDB_ORPHAN", &found), 0);
	EXPECT_FALSE(found);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("TdbOrphanParent", "TDB_ORPHAN", &found), 5);
	EXPECT_TRUE(found);
}

TEST_F(ObjectTypeDBTest, ParentNameCycleEndsTheWalk) {
	OutputCapture cap;
	ObjectTypeDB::_add_type2("TdbCycleA", "TdbCycleB"); // reported: B missing
	// Closes the circle: A names B as its parent and B names A.
	ObjectTypeDB::_add_type2("TdbCycleB", "TdbCycleA");
	cap.take();
	// Object is not on the circle, so a walk without an end condition would go from A to B and
	// back for ever. The answer must be false, without a message.
	EXPECT_FALSE(ObjectTypeDB::is_type("TdbCycleA", "Object"));
	EXPECT_TRUE(ObjectTypeDB::is_type("TdbCycleA", "TdbCycleB"));
	EXPECT_EQ(cap.text(), "");
}

TEST_F(ObjectTypeDBTest, TypeListIsSortedWithTheCallersEntries) {
	List<String> list;
	// The list is not empty on purpose: get_type_list has to keep what the caller put in and sort
	// it together with the class names, not append a sorted block after it.
	list.push_back("zzz");
	list.push_back("AAA");
	ObjectTypeDB::get_type_list(&list);
	std::vector<std::string> names = to_std(list);
	EXPECT_EQ(names, sorted(names));
	EXPECT_EQ(names.front(), "AAA");
	EXPECT_EQ(names.back(), "zzz");
	for (const char *name : { "Object", "TdbBase", "TdbDerived", "TdbVirtual", "TdbFactory" })
		EXPECT_TRUE(contains(names, name)) << name;
}

TEST_F(ObjectTypeDBTest, InheritersExcludeTheClassItself) {
	List<String> list;
	ObjectTypeDB::get_inheriters_from("TdbBase", &list);
	// An exact list, and one that grows with the registry: any further class registered below
	// TdbBase, by whichever test, has to be added here.
	EXPECT_EQ(sorted(to_std(list)), Errors({ "TdbDerived", "TdbToggle" }));
}

/* ---------------------------------------------------------------------- */
/*  Instancing                                                            */
/* ---------------------------------------------------------------------- */

TEST_F(ObjectTypeDBTest, InstanceByName) {
	// The new object belongs to the caller, so the test deletes it itself. It comes back as a
	// plain Object, yet get_type and the cast show that the derived class was made.
	Object *obj = ObjectTypeDB::instance("TdbDerived");
	ASSERT_TRUE(obj != nullptr);
	EXPECT_EQ(obj->get_type(), "TdbDerived");
	EXPECT_TRUE(Object::cast_to<TdbBase>(obj) != nullptr);
	memdelete(obj);

	struct Row {
		const char *type;
		const char *error;
		bool can_instance;
	} rows[] = {
		{ "TdbNoSuchClass", "Condition ' !ti ' is true. returned: __null", false },
		{ "TdbVirtual", "Condition ' !ti->creation_func ' is true. returned: __null", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		OutputCapture cap;
		EXPECT_EQ(ObjectTypeDB::instance(row.type), nullptr);
		EXPECT_EQ(cap.errors(), Errors({ row.error }));
	}
	OutputCapture cap;
	// Of these two calls only the second reports. A class that exists but has no creation function
	// is an ordinary "no", an unknown name is an error, hence the single expected message.
	EXPECT_FALSE(ObjectTypeDB::can_instance("TdbVirtual"));
	EXPECT_FALSE(ObjectTypeDB::can_instance("TdbNoSuchClass"));
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !ti ' is true. returned: false" }));
}

TEST_F(ObjectTypeDBTest, FactoryMayAnswerNull) {
	Object *obj = ObjectTypeDB::instance("TdbFactory");
	ASSERT_TRUE(obj != nullptr);
	EXPECT_EQ(obj->get_type(), "TdbFactory");
	memdelete(obj);

	// From here to the reset below the factory returns null. The registry must hand that on as it
	// is, since it had a record and a creation function and nothing of its own failed.
	TdbFactory::refuse = true;
	OutputCapture cap;
	EXPECT_EQ(ObjectTypeDB::instance("TdbFactory"), nullptr);
	EXPECT_EQ(cap.text(), ""); // no message of its own
	TdbFactory::refuse = false;
}

TEST_F(ObjectTypeDBTest, CompatibilityNames) {
	// TdbVirtual2 is registered but has no creation function, whereas TdbOnlyCompat has no record
	// at all. In both cases instance must make the replacement, and get_type names the class
	// really made, not the name asked for.
	ObjectTypeDB::add_compatibility_type("TdbVirtual2", "TdbDerived");
	ObjectTypeDB::add_compatibility_type("TdbOnlyCompat", "TdbVirtual2"); // replaced below
	ObjectTypeDB::add_compatibility_type("TdbOnlyCompat", "TdbFactory");

	struct Row {
		const char *asked, *made;
	} rows[] = { { "TdbVirtual2", "TdbDerived" }, { "TdbOnlyCompat", "TdbFactory" } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.asked);
		Object *obj = ObjectTypeDB::instance(row.asked);
		ASSERT_TRUE(obj != nullptr);
		EXPECT_EQ(obj->get_type(), row.made);
		memdelete(obj);
	}

	// can_instance does not consult the replacements; is_type_enabled does.
	OutputCapture cap;
	EXPECT_FALSE(ObjectTypeDB::can_instance("TdbOnlyCompat"));
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !ti ' is true. returned: false" }));
	cap.take();
	EXPECT_TRUE(ObjectTypeDB::is_type_enabled("TdbOnlyCompat"));
	EXPECT_EQ(cap.text(), "");
}

TEST_F(ObjectTypeDBTest, DisabledClass) {
	// TdbToggle is kept for this test because the switch acts on the shared registry. The class is
	// put back to enabled at the end, though the replacement given to it in between remains.
	ObjectTypeDB::set_type_enabled("TdbToggle", false);
	EXPECT_FALSE(ObjectTypeDB::can_instance("TdbToggle"));
	EXPECT_FALSE(ObjectTypeDB::is_type_enabled("TdbToggle"));
	{
		OutputCapture cap;
		EXPECT_EQ(ObjectTypeDB::instance("TdbToggle"), nullptr);
		EXPECT_EQ(cap.errors(), Errors({ "Condition ' ti->disabled ' is true. returned: __null" }));
	}

	// Its methods leave the listing, its ancestors' stay.
	std::vector<std::string> methods = method_names("TdbToggle", false);
	EXPECT_FALSE(contains(methods, "tdb_toggle_only"));
	EXPECT_TRUE(contains(methods, "tdb_base_only"));
	// The class has one method of its own, and disabling hides exactly that, so the list without
	// inheritance is empty.
	EXPECT_TRUE(method_names("TdbToggle", true).empty());
	// Look-ups still search it.
	EXPECT_TRUE(ObjectTypeDB::get_method("TdbToggle", "tdb_toggle_only") != nullptr);

	// A replacement is instanced instead; the class still answers disabled.
	ObjectTypeDB::add_compatibility_type("TdbToggle", "TdbDerived");
	Object *obj = ObjectTypeDB::instance("TdbToggle");
	ASSERT_TRUE(obj != nullptr);
	EXPECT_EQ(obj->get_type(), "TdbDerived");
	memdelete(obj);
	EXPECT_FALSE(ObjectTypeDB::is_type_enabled("TdbToggle"));

	ObjectTypeDB::set_type_enabled("TdbToggle", true);
	EXPECT_TRUE(ObjectTypeDB::can_instance("TdbToggle"));
	// The method is listed again without being bound anew: disabling hid the binder and did not
	// remove it.
	EXPECT_TRUE(contains(method_names("TdbToggle", true), "tdb_toggle_only"));
}

TEST_F(ObjectTypeDBTest, UnknownClassReports) {
	struct Row {
		const char *what;
		// Held as a function so that the call runs inside the OutputCapture of its own row.
		// Written directly into the table, the calls would all run while the table is built,
		// before their output is captured.
		std::function<void()> run;
		const char *error;
	} rows[] = {
		{ "set_type_enabled", [] { ObjectTypeDB::set_type_enabled("TdbNoSuchClass", false); }, "Condition ' !types.has(p_type) ' is true." },
		{ "is_type_enabled", [] { EXPECT_FALSE(ObjectTypeDB::is_type_enabled("TdbNoSuchClass")); }, "Condition ' !ti ' is true. returned: false" },
		{ "get_category", [] { EXPECT_FALSE(ObjectTypeDB::get_category("TdbNoSuchClass")); }, "Condition ' !types.has(p_node) ' is true. returned: StringName()" },
		{ "set_method_flags", [] { ObjectTypeDB::set_method_flags("TdbNoSuchClass", "x", 2); }, "Condition ' !check ' is true." },
		{ "add_virtual_method", [] { ObjectTypeDB::add_virtual_method("TdbNoSuchClass", MethodInfo("v")); }, "Condition ' !types.has(p_type) ' is true." },
		{ "get_virtual_methods", [] { List<MethodInfo> l; ObjectTypeDB::get_virtual_methods("TdbNoSuchClass", &l); }, "Condition ' !types.has(p_type) ' is true." },
		{ "add_property", [] { ObjectTypeDB::add_property("TdbNoSuchClass", PropertyInfo(Variant::INT, "p"), "a", "b"); }, "Condition ' !type ' is true." },
		{ "add_signal", [] { ObjectTypeDB::add_signal("TdbNoSuchClass", MethodInfo("s")); }, "Condition ' !type ' is true." },
		{ "get_signal_list", [] { List<MethodInfo> l; ObjectTypeDB::get_signal_list("TdbNoSuchClass", &l); EXPECT_TRUE(l.empty()); }, "Condition ' !type ' is true." },
		{ "bind_integer_constant", [] { ObjectTypeDB::bind_integer_constant("TdbNoSuchClass", "C", 1); }, "Condition ' !type ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		OutputCapture cap;
		row.run();
		EXPECT_EQ(cap.errors(), Errors({ row.error }));
	}

	// The look-ups answer quietly.
	OutputCapture cap;
	// Starts as true so that the false expected below must have been written by the look-up.
	bool ok = true;
	List<String> constants;
	List<PropertyInfo> props;
	EXPECT_EQ(ObjectTypeDB::get_method("TdbNoSuchClass", "get_value"), nullptr);
	EXPECT_FALSE(ObjectTypeDB::has_method("TdbNoSuchClass", "get_value"));
	EXPECT_FALSE(ObjectTypeDB::has_signal("TdbNoSuchClass", "tdb_base_signal"));
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("TdbNoSuchClass", "TDB_BASE_CONST", &ok), 0);
	EXPECT_FALSE(ok);
	ObjectTypeDB::get_integer_constant_list("TdbNoSuchClass", &constants);
	ObjectTypeDB::get_property_list("TdbNoSuchClass", &props);
	EXPECT_TRUE(constants.empty());
	EXPECT_TRUE(props.empty());
	// A registered class without a category gives a false value too, but quietly; only the unknown
	// class in the table above causes a message.
	EXPECT_FALSE(ObjectTypeDB::get_category("TdbBase"));
	EXPECT_EQ(cap.text(), "");
}

TEST_F(ObjectTypeDBTest, ResourceExtensions) {
	ObjectTypeDB::add_resource_base_extension("tdbx", "TdbBase");
	ObjectTypeDB::add_resource_base_extension("tdbx", "TdbVirtual"); // first claim stays
	ObjectTypeDB::add_resource_base_extension("tdby", "TdbDerived");
	ObjectTypeDB::add_resource_base_extension("tdbz", "TdbVirtual");

	struct Row {
		const char *type;
		Errors extensions;
	} rows[] = {
		{ "TdbBase", { "tdbx", "tdby" } },
		{ "TdbDerived", { "tdby" } },
		{ "TdbVirtual", { "tdbz" } },
		{ "Object", { "res", "tdbx", "tdby", "tdbz", "xl" } }, // "res", "xl": Resource, Translation, at start-up
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		List<String> list;
		ObjectTypeDB::get_extensions_for_type(row.type, &list);
		EXPECT_EQ(sorted(to_std(list)), row.extensions);
	}
	List<String> all;
	ObjectTypeDB::get_resource_base_extensions(&all);
	EXPECT_EQ(sorted(to_std(all)), Errors({ "res", "tdbx", "tdby", "tdbz", "xl" }));
}

/* ---------------------------------------------------------------------- */
/*  Methods                                                               */
/* ---------------------------------------------------------------------- */

TEST_F(ObjectTypeDBTest, ReturnTypeAnnotationIsDropped) {
	// The part from the colon on is cut off before the name is stored. The binder and the registry
	// both know the method as "tdb_get_ref", and the full text finds nothing.
	MethodBind *bind = ObjectTypeDB::bind_method("tdb_get_ref:Object", &TdbBase::get_self);
	ASSERT_TRUE(bind != nullptr);
	EXPECT_EQ(String(bind->get_name()), "tdb_get_ref");
	EXPECT_EQ(ObjectTypeDB::get_method("TdbBase", "tdb_get_ref"), bind);
	EXPECT_FALSE(ObjectTypeDB::has_method("TdbBase", String("tdb_get_ref:Object")));
	EXPECT_EQ(bind->get_hint_flags(), (uint32_t)METHOD_FLAGS_DEFAULT);
}

TEST_F(ObjectTypeDBTest, DefaultsAreStoredLastArgumentFirst) {
	// Defaults are written in the order of the parameters they fill, and they fill the last ones.
	// For tdb_def2, d1 goes to p4 and d2 to p5, so the binder stores { 2, 1 } and a call without
	// arguments gives 1 * 1000 + 2 * 10000 = 21000.
	Variant d1 = 1, d2 = 2, d3 = 3, d4 = 4, d5 = 5;
	struct Row {
		MethodBind *bind;
		std::vector<int> stored; // element 0 belongs to the last parameter
		int called_with_none; // five() with every default applied
	} rows[] = {
		{ ObjectTypeDB::bind_method("tdb_def0", &TdbBase::five), {}, 0 },
		{ ObjectTypeDB::bind_method("tdb_def1", &TdbBase::five, d1), { 1 }, 10000 },
		{ ObjectTypeDB::bind_method("tdb_def2", &TdbBase::five, d1, d2), { 2, 1 }, 21000 },
		{ ObjectTypeDB::bind_method("tdb_def3", &TdbBase::five, d1, d2, d3), { 3, 2, 1 }, 32100 },
		{ ObjectTypeDB::bind_method("tdb_def4", &TdbBase::five, d1, d2, d3, d4), { 4, 3, 2, 1 }, 43210 },
		{ ObjectTypeDB::bind_method("tdb_def5", &TdbBase::five, d1, d2, d3, d4, d5), { 5, 4, 3, 2, 1 }, 54321 },
	};
	TdbBase *obj = memnew(TdbBase);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.stored.size());
		ASSERT_TRUE(row.bind != nullptr);
		Vector<Variant> defs = row.bind->get_default_arguments();
		ASSERT_EQ(defs.size(), (int)row.stored.size());
		EXPECT_EQ(row.bind->get_default_argument_count(), (int)row.stored.size());
		for (int i = 0; i < defs.size(); i++)
			EXPECT_EQ((int)defs[i], row.stored[i]);
		// Parameters with neither an argument nor a default arrive as 0, so tdb_def1 gives 10000
		// from p5 alone. In the last check below, 6 and 7 fill p1 and p2, p3 is 0, and the
		// defaults add 1000 and 20000: 21076.
		EXPECT_EQ((int)call_bind(row.bind, obj, {}), row.called_with_none);
	}
	// Given arguments come first: (6, 7) with defaults 1, 2 for the last two.
	EXPECT_EQ((int)call_bind(rows[2].bind, obj, { 6, 7 }), 21076);
	memdelete(obj);
}

TEST_F(ObjectTypeDBTest, BindingANameTwiceKeepsTheFirst) {
	MethodBind *first = ObjectTypeDB::bind_method("tdb_twice", &TdbBase::base_only);
	ASSERT_TRUE(first != nullptr);
	OutputCapture cap;
	// Bound to a method with a different result, so the later call that returns 10 proves the
	// first binder is still the one in place, not merely that some binder is.
	EXPECT_EQ(ObjectTypeDB::bind_method("tdb_twice", &TdbBase::other), nullptr);
	EXPECT_EQ(cap.errors(), Errors({ "Method/Function Failed, returning: __null" }));
	EXPECT_EQ(ObjectTypeDB::get_method("TdbBase", "tdb_twice"), first);

	TdbBase *obj = memnew(TdbBase);
	EXPECT_EQ((int)call_bind(first, obj, {}), 10);
	memdelete(obj);
}

TEST_F(ObjectTypeDBTest, BindingForAnUnregisteredClass) {
	OutputCapture cap;
	EXPECT_EQ(ObjectTypeDB::bind_method("tdb_lost", &TdbUnbound::lost), nullptr);
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !type ' is true. returned: __null" }));
	// rfind with position 0 can match only at the very start, so this asks whether the captured
	// text begins with the message. The explanation must come before the report of the failed
	// condition.
	EXPECT_EQ(cap.text().rfind("couldn't bind method tdb_lost for instance: TdbUnbound\n", 0), 0u);

	cap.take();
	// Without a binder there is no class to ask for, so the null check has to come before anything
	// that uses it; the message shows that it was this check that stopped the call.
	EXPECT_EQ(ObjectTypeDB::bind_methodfi(METHOD_FLAGS_DEFAULT, nullptr, "tdb_null", nullptr, 0), nullptr);
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !p_bind ' is true. returned: __null" }));
}

TEST_F(ObjectTypeDBTest, MethodLookupThroughAncestors) {
	MethodBind *base_shared = ObjectTypeDB::get_method("TdbBase", "tdb_shared");
	MethodBind *derived_shared = ObjectTypeDB::get_method("TdbDerived", "tdb_shared");
	ASSERT_TRUE(base_shared != nullptr);
	ASSERT_TRUE(derived_shared != nullptr);
	EXPECT_NE(base_shared, derived_shared);
	EXPECT_EQ(derived_shared->get_instance_type(), "TdbDerived");
	EXPECT_EQ(ObjectTypeDB::get_method("TdbDerived", "tdb_base_only"), ObjectTypeDB::get_method("TdbBase", "tdb_base_only"));
	EXPECT_EQ(ObjectTypeDB::get_method("TdbDerived", "tdb_no_such_method"), nullptr);

	// Both binders are called on the same TdbDerived object. The result depends on the binder and
	// not on the object's class: 2 from the derived one, 1 from the base one.
	TdbDerived *obj = memnew(TdbDerived);
	EXPECT_EQ((int)call_bind(derived_shared, obj, {}), 2);
	EXPECT_EQ((int)call_bind(base_shared, obj, {}), 1);
	memdelete(obj);

	struct Row {
		const char *type, *method;
		bool no_inheritance, expected;
	} rows[] = {
		{ "TdbDerived", "tdb_base_only", false, true },
		{ "TdbDerived", "tdb_base_only", true, false },
		{ "TdbDerived", "tdb_shared", true, true },
		{ "TdbBase", "tdb_base_only", true, true },
		{ "TdbBase", "tdb_no_such_method", false, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + "." + row.method);
		EXPECT_EQ(ObjectTypeDB::has_method(row.type, row.method, row.no_inheritance), row.expected);
	}

	std::vector<std::string> own = method_names("TdbDerived", true);
	// Holds only while TdbDerived binds a single method; another test that binds one to this class
	// for good would break it. Test methods are bound to TdbBase or to classes of their own
	// instead.
	EXPECT_EQ(own, Errors({ "tdb_shared" }));
	std::vector<std::string> all = method_names("TdbDerived", false);
	EXPECT_EQ(all.front(), "tdb_shared"); // the class first, then its ancestors
	EXPECT_TRUE(contains(all, "get_value"));
}

TEST_F(ObjectTypeDBTest, LookupsSeeLaterBindingsOnEveryThread) {
	// Answers given before a change (found in an ancestor, or nothing at all)
	// must not outlive it, on this thread or another one.
	ObjectTypeDB::register_type<TdbRebindDerived>();
	MethodBind *base = ObjectTypeDB::bind_method("tdb_rebound", &TdbRebindBase::base_only);
	MethodBind *seen_by_worker = nullptr;
	// Each call starts a new thread and joins it, so seen_by_worker is written before the main
	// thread reads it and needs no lock.
	auto look_on_worker = [&] { std::thread([&] { seen_by_worker = ObjectTypeDB::get_method("TdbRebindDerived", "tdb_rebound"); }).join(); };

	EXPECT_EQ(ObjectTypeDB::get_method("TdbRebindDerived", "tdb_rebound"), base);
	look_on_worker();
	EXPECT_EQ(seen_by_worker, base);

	// The look-ups above were answered with the base binder for this same class and name. The new
	// binding is closer to the class asked for, so both threads must now get this one.
	MethodBind *derived = ObjectTypeDB::bind_method("tdb_rebound", &TdbRebindDerived::shared);
	ASSERT_TRUE(derived != nullptr);
	EXPECT_EQ(ObjectTypeDB::get_method("TdbRebindDerived", "tdb_rebound"), derived);
	look_on_worker();
	EXPECT_EQ(seen_by_worker, derived);

	// Asked while the class is still unknown, so the answer is null. The registration two lines
	// below turns the same question into a hit in TdbRebindBase, which a remembered miss would
	// hide.
	EXPECT_EQ(ObjectTypeDB::get_method("TdbNewcomer", "tdb_rebound"), nullptr);
	OutputCapture cap;
	ObjectTypeDB::_add_type2("TdbNewcomer", "TdbRebindBase");
	EXPECT_EQ(ObjectTypeDB::get_method("TdbNewcomer", "tdb_rebound"), base);
	EXPECT_TRUE(cap.errors().empty());
}

// The first objects of a class made on several threads at once register it
// once, and every thread sees it complete.
TEST_F(ObjectTypeDBTest, LazyRegistrationRunsOnceAcrossThreads) {
	const int THREADS = 4;
	OutputCapture cap;
	std::atomic<int> complete(0);
	varlo_test::run_together(THREADS, [&](int) {
		// Making the object is what registers the class. The binding pauses for 50 milliseconds,
		// so threads started together meet inside it, and those that come second must wait for the
		// first to finish.
		Object *o = memnew(TdbLazy);
		// Checked at once after the object is made and without any other waiting. A thread let
		// through during the binding would miss the method or the signal and not be counted as
		// complete.
		if (ObjectTypeDB::has_method("TdbLazy", "lazy_value") && ObjectTypeDB::has_signal("TdbLazy", "lazy_signal") && int(o->call("lazy_value")) == 7)
			complete++;
		memdelete(o);
	});
	// Counts for the whole process, so no other test may make a TdbLazy and no look-up may bind it
	// again.
	EXPECT_EQ(TdbLazy::binds.load(), 1);
	EXPECT_EQ(complete.load(), THREADS);
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("TdbLazy"), "Object");
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(ObjectTypeDBTest, MethodFlags) {
	OutputCapture cap;
	// Flags are changed only on a class's own methods. TdbDerived finds tdb_base_only through its
	// parent when looking it up, but here that is an error, and the binder in TdbBase keeps its
	// flags.
	ObjectTypeDB::set_method_flags("TdbDerived", "tdb_base_only", METHOD_FLAG_EDITOR); // an ancestor's
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !check->method_map.has(p_method) ' is true." }));
	EXPECT_EQ(ObjectTypeDB::get_method("TdbBase", "tdb_base_only")->get_hint_flags(), (uint32_t)METHOD_FLAGS_DEFAULT);

	ObjectTypeDB::set_method_flags("TdbBase", "tdb_base_only", METHOD_FLAG_EDITOR | METHOD_FLAG_CONST);
	EXPECT_EQ(ObjectTypeDB::get_method("TdbBase", "tdb_base_only")->get_hint_flags(), 10u);
}

TEST_F(ObjectTypeDBTest, VirtualMethodsAreNotKept) {
	// Taken before the declaration so that the full list can be compared afterwards: the
	// declaration is accepted without a message and leaves no trace in the listings or the
	// look-up.
	std::vector<std::string> before = method_names("TdbBase", false);
	OutputCapture cap;
	ObjectTypeDB::add_virtual_method("TdbBase", MethodInfo("tdb_virtual"));
	List<MethodInfo> virtuals;
	ObjectTypeDB::get_virtual_methods("TdbBase", &virtuals);
	EXPECT_EQ(cap.text(), "");
	EXPECT_TRUE(virtuals.empty());
	EXPECT_EQ(method_names("TdbBase", false), before);
	EXPECT_FALSE(ObjectTypeDB::has_method("TdbBase", "tdb_virtual"));
}

TEST_F(ObjectTypeDBTest, NativeMethods) {
	// One declared argument, which is what get_argument_count reports later. It does not limit the
	// call: seven arguments are passed further down and all seven reach the method.
	MethodInfo info("tdb_native", PropertyInfo(Variant::STRING, "first"));
	MethodBind *bind = ObjectTypeDB::bind_native_method(METHOD_FLAG_EDITOR, "tdb_native", &TdbBase::vararg, info, varray(1, 2));
	ASSERT_TRUE(bind != nullptr);
	EXPECT_EQ(ObjectTypeDB::get_method("TdbDerived", "tdb_native"), bind);
	EXPECT_EQ(String(bind->get_name()), "tdb_native");
	EXPECT_EQ(bind->get_argument_count(), 1);
	EXPECT_EQ(bind->get_hint_flags(), (uint32_t)METHOD_FLAGS_DEFAULT); // flags not applied
	Vector<Variant> defs = bind->get_default_arguments(); // in the order given
	ASSERT_EQ(defs.size(), 2);
	// Contrast with bind_method, which would store the same two values as { 2, 1 }. Here the
	// vector is kept as passed, and two defaults are accepted although only one argument is
	// declared.
	EXPECT_EQ((int)defs[0], 1);
	EXPECT_EQ((int)defs[1], 2);

	TdbBase *obj = memnew(TdbBase);
	EXPECT_EQ((int)call_bind(bind, obj, { 1, 2, 3, 4, 5, 6, 7 }), 7);
	memdelete(obj);

	OutputCapture cap;
	EXPECT_EQ(ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "tdb_native", &TdbBase::vararg), nullptr);
	EXPECT_EQ(cap.errors(), Errors({ "Method/Function Failed, returning: __null" }));
	cap.take();
	// The name is in use on TdbBase, but the class check fails first because TdbUnbound has no
	// record. Unlike bind_method, this path prints no line of its own, which the last check
	// confirms.
	EXPECT_EQ(ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "tdb_native", &TdbUnbound::vararg), nullptr);
	EXPECT_EQ(cap.errors(), Errors({ "Condition ' !type ' is true. returned: __null" }));
	EXPECT_EQ(cap.text().find("couldn't bind"), std::string::npos);
}

/* ---------------------------------------------------------------------- */
/*  Properties                                                            */
/* ---------------------------------------------------------------------- */

TEST_F(ObjectTypeDBTest, PropertiesThroughSetterAndGetter) {
	TdbDerived *obj = memnew(TdbDerived);

	struct Row {
		const char *property;
		int written;
		// Points into obj, which must therefore outlive the table. It lets the test check the
		// stored value apart from what get_property returns, and the two differ for "value".
		int *field; // where the setter stores
		int read; // what get_property yields afterwards
	} rows[] = {
		{ "value", 5, &obj->value, 42 }, // the derived constant "value" wins on reading
		{ "clash", 6, &obj->value, 6 }, // a property wins over a constant of its own class
		{ "slot2", 9, &obj->slots[2], 9 }, // indexed: (2, value) and (2)
		{ "late", 11, &obj->late, 11 }, // accessors bound after the property
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.property);
		EXPECT_TRUE(ObjectTypeDB::set_property(obj, row.property, row.written));
		// For "value", writing passes over the constant in TdbDerived and reaches the setter in
		// TdbBase, so the field holds 5. Reading stops at the constant and gives 42.
		EXPECT_EQ(*row.field, row.written);
		Variant read;
		EXPECT_TRUE(ObjectTypeDB::get_property(obj, row.property, read));
		EXPECT_EQ(read.get_type(), Variant::INT);
		EXPECT_EQ((int)read, row.read);
	}

	// On the base class the ancestor property is reached.
	TdbBase *base = memnew(TdbBase);
	// Set without the registry, so the 17 read back can have come only from the getter.
	base->value = 17;
	Variant read;
	EXPECT_TRUE(ObjectTypeDB::get_property(base, "value", read));
	EXPECT_EQ((int)read, 17);
	memdelete(base);
	memdelete(obj);
}

TEST_F(ObjectTypeDBTest, PropertyWithoutSetterOrGetter) {
	TdbBase *obj = memnew(TdbBase);
	// Lets both outcomes be told apart: had the write to "ro" reached a setter, the field would
	// hold 8.
	obj->value = 3;

	// Read-only: the write is taken and nothing is called.
	EXPECT_TRUE(ObjectTypeDB::set_property(obj, "ro", 8));
	EXPECT_EQ(obj->value, 3);

	// Write-only: the read is taken and r_value stays as it was.
	Variant read = "untouched";
	EXPECT_TRUE(ObjectTypeDB::get_property(obj, "wo", read));
	// A getter-less read counts as handled, so the true result alone does not mean a value was
	// delivered. The string shows that nothing was stored, not even an empty Variant.
	EXPECT_TRUE(read == Variant("untouched"));
	memdelete(obj);
}

TEST_F(ObjectTypeDBTest, ConstantsAndUnknownNamesThroughGetProperty) {
	TdbDerived *obj = memnew(TdbDerived);
	struct Row {
		const char *name;
		bool found;
		Variant expected;
	} rows[] = {
		{ "TDB_BASE_CONST", true, 7 },
		{ "TDB_DERIVED_CONST", true, 8 },
		{ "tdb_no_such_property", false, "untouched" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Reset for each row. For the unknown name this very text is the expected result, so a
		// look-up that fails must leave the caller's variable alone.
		Variant read = "untouched";
		EXPECT_EQ(ObjectTypeDB::get_property(obj, row.name, read), row.found);
		EXPECT_TRUE(read == row.expected);
	}
	EXPECT_FALSE(ObjectTypeDB::set_property(obj, "tdb_no_such_property", 1));
	EXPECT_FALSE(ObjectTypeDB::set_property(obj, "TDB_BASE_CONST", 1)); // constants cannot be written
	memdelete(obj);

	// An object whose class is not registered has no properties.
	TdbStray stray;
	Variant read = "untouched";
	EXPECT_FALSE(ObjectTypeDB::set_property(&stray, "value", 1));
	// False here, unlike for a property without a getter: the name was not found at all, and again
	// the variable keeps its text.
	EXPECT_FALSE(ObjectTypeDB::get_property(&stray, "value", read));
	EXPECT_TRUE(read == Variant("untouched"));
}

// Looking a name up before any class declares it must not hide the
// declaration that comes later, whether it is reached through the registry
// or through the object.
TEST_F(ObjectTypeDBTest, NamesDeclaredAfterAMissAreFound) {
	ObjectTypeDB::register_type<TdbLate>();
	TdbLate *obj = memnew(TdbLate);
	// One name becomes a property and the other a constant. Both are missed first, by reading and
	// by writing, so that any remembered miss would stand in the way of the later declarations.
	const char *names[] = { "tdb_late_prop", "TDB_LATE_CONST" };
	for (const char *name : names) {
		SCOPED_TRACE(name);
		Variant read = "untouched";
		bool valid = true;
		EXPECT_FALSE(ObjectTypeDB::get_property(obj, name, read));
		EXPECT_FALSE(ObjectTypeDB::set_property(obj, name, 1));
		EXPECT_TRUE(obj->get(name, &valid).get_type() == Variant::NIL);
		EXPECT_FALSE(valid);
		EXPECT_TRUE(read == Variant("untouched"));
	}

	// The accessors, the property and the constant are all added while obj exists; the same object
	// must see them without being made again.
	ObjectTypeDB::bind_method("tdb_late_set", &TdbLate::set_value);
	ObjectTypeDB::bind_method("tdb_late_get", &TdbLate::get_value);
	ObjectTypeDB::add_property("TdbLate", PropertyInfo(Variant::INT, "tdb_late_prop"), "tdb_late_set", "tdb_late_get");
	ObjectTypeDB::bind_integer_constant("TdbLate", "TDB_LATE_CONST", 31);

	struct Row {
		const char *name;
		bool writable;
		int written;
		int read;
	} rows[] = {
		{ "tdb_late_prop", true, 5, 5 },
		{ "TDB_LATE_CONST", false, 7, 31 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// In the second row this is the 5 written by the first. Writing 7 to the constant must be
		// refused, leave that 5 in place and still read 31.
		int before = obj->value;
		bool valid = false;
		obj->set(row.name, row.written, &valid);
		EXPECT_TRUE(valid == row.writable);
		EXPECT_EQ(obj->value, row.writable ? row.written : before);
		valid = false;
		EXPECT_EQ((int)obj->get(row.name, &valid), row.read);
		EXPECT_TRUE(valid);
		int on_worker = -1;
		// Repeats the read on a thread that took no part in the misses or the declarations. The -1
		// stands for no answer, and the join comes before the result is checked.
		std::thread([&] { on_worker = obj->get(row.name); }).join();
		EXPECT_EQ(on_worker, row.read);
	}
	memdelete(obj);
}

// One thread declares hundreds of constants (the name filter grows several
// times) while others keep asking for them: an answer may only go from
// "none" to the declared value, and in the end every name is found, the
// ones declared before the growth included.
TEST_F(ObjectTypeDBTest, NamesDeclaredWhileOthersLookThemUp) {
	const int NAMES = 600;
	const int READERS = 3;
	ObjectTypeDB::register_type<TdbCrowd>();
	// Filled before the threads start, so they only read it. The constant's value is its index in
	// this vector, which tells a reader what value to expect for a name.
	std::vector<StringName> names;
	for (int i = 0; i < NAMES; i++)
		names.push_back(StringName("tdb_crowd_" + itos(i)));
	// An object per reader: an object caches its class name on first use,
	// which is not made for threads sharing one object.
	std::vector<TdbCrowd *> objects;
	for (int i = 0; i < READERS; i++)
		objects.push_back(memnew(TdbCrowd));
	TdbBase *base = memnew(TdbBase);

	std::atomic<bool> declared(false);
	std::atomic<int> wrong(0);
	std::atomic<int> missing(0);
	varlo_test::run_together(1 + READERS, [&](int p_index) {
		// Index 0 declares and the others read, which is why a reader takes its object from
		// p_index - 1.
		if (p_index == 0) {
			for (int i = 0; i < NAMES; i++)
				ObjectTypeDB::bind_integer_constant("TdbCrowd", names[i], i);
			// Set only after the last constant is bound, so a reader that sees true may count on
			// all 600 being there.
			declared = true;
			return;
		}
		TdbCrowd *obj = objects[p_index - 1];
		std::vector<bool> seen(NAMES, false);
		bool last_pass = false;
		while (!last_pass) {
			// Read before the pass, not after it. If the flag turned true in the middle, names
			// tried earlier in that pass could rightly be absent; reading it first makes sure a
			// full pass starts after the last declaration, and only that pass counts missing
			// names.
			last_pass = declared;
			for (int i = 0; i < NAMES; i++) {
				Variant read;
				bool found = ObjectTypeDB::get_property(obj, names[i], read);
				// Two faults are counted: a found name with a value other than its index, and a
				// name this reader found before that is now gone. A name not found yet is no
				// fault.
				if ((found && (int)read != i) || (seen[i] && !found))
					wrong++;
				if (last_pass && !found)
					missing++;
				seen[i] = seen[i] || found;
			}
		}
	});
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_EQ(missing.load(), 0);

	Variant read;
	EXPECT_TRUE(ObjectTypeDB::get_property(base, "TDB_BASE_CONST", read));
	EXPECT_EQ((int)read, 7);
	EXPECT_TRUE(ObjectTypeDB::set_property(base, "value", 12));
	EXPECT_EQ(base->value, 12);
	memdelete(base);
	for (TdbCrowd *obj : objects)
		memdelete(obj);
}

TEST_F(ObjectTypeDBTest, PropertyListInDeclarationOrder) {
	Errors base = { "value", "ro", "wo", "slot2", "clash", "late" };
	EXPECT_EQ(property_names("TdbBase", true), base);
	EXPECT_EQ(property_names("TdbDerived", true), Errors({ "derived_prop" }));
	Errors all = { "derived_prop" };
	// The class's own properties come first, then those of its parent in their own order, so the
	// lists are joined in this direction.
	all.insert(all.end(), base.begin(), base.end());
	EXPECT_EQ(property_names("TdbDerived", false), all);
}

/* ---------------------------------------------------------------------- */
/*  Signals and constants                                                 */
/* ---------------------------------------------------------------------- */

TEST_F(ObjectTypeDBTest, Signals) {
	ObjectTypeDB::add_signal("TdbDerived", MethodInfo("tdb_changed", PropertyInfo(Variant::INT, "x")));
	// Declaring a signal again replaces it, whereas a second method or constant of the same name
	// is refused. The version with two arguments must be the one left.
	ObjectTypeDB::add_signal("TdbDerived", MethodInfo("tdb_changed", PropertyInfo(Variant::INT, "x"), PropertyInfo(Variant::STRING, "y")));

	struct Row {
		const char *type, *signal;
		bool expected;
	} rows[] = {
		{ "TdbDerived", "tdb_changed", true },
		{ "TdbDerived", "tdb_base_signal", true }, // declared by an ancestor
		{ "TdbBase", "tdb_changed", false },
		{ "TdbBase", "tdb_no_such_signal", false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + "." + row.signal);
		EXPECT_EQ(ObjectTypeDB::has_signal(row.type, row.signal), row.expected);
	}

	List<MethodInfo> own;
	ObjectTypeDB::get_signal_list("TdbDerived", &own, true);
	// One entry although two declarations were made, and without the signal inherited from
	// TdbBase.
	ASSERT_EQ(own.size(), 1);
	EXPECT_EQ(own.front()->get().name, "tdb_changed");
	EXPECT_EQ(own.front()->get().arguments.size(), 2); // the second declaration replaced the first

	List<MethodInfo> all;
	ObjectTypeDB::get_signal_list("TdbDerived", &all, false);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = all.front(); E; E = E->next())
		names.push_back(E->get().name.utf8().get_data());
	EXPECT_EQ(names.front(), "tdb_changed");
	EXPECT_TRUE(contains(names, "tdb_base_signal"));
}

TEST_F(ObjectTypeDBTest, IntegerConstants) {
	OutputCapture cap;
	ObjectTypeDB::bind_integer_constant("TdbBase", "TDB_BASE_CONST", 70);
	EXPECT_EQ(cap.errors(), Errors({ "Method/Function Failed." }));

	struct Row {
		const char *type, *name;
		bool found;
		int value;
	} rows[] = {
		{ "TdbBase", "TDB_BASE_CONST", true, 7 }, // the first value stays
		{ "TdbDerived", "TDB_BASE_CONST", true, 7 },
		{ "TdbDerived", "TDB_DERIVED_CONST", true, 8 },
		{ "TdbBase", "TDB_DERIVED_CONST", false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + "." + row.name);
		// Starts as the opposite of the expected answer, so the check fails if the look-up does
		// not write it.
		bool found = !row.found;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant(row.type, row.name, &found), row.value);
		EXPECT_EQ(found, row.found);
		EXPECT_EQ(ObjectTypeDB::get_integer_constant(row.type, row.name), row.value); // p_success optional
	}

	List<String> own, all;
	ObjectTypeDB::get_integer_constant_list("TdbDerived", &own, true);
	ObjectTypeDB::get_integer_constant_list("TdbDerived", &all, false);
	EXPECT_EQ(sorted(to_std(own)), Errors({ "TDB_DERIVED_CONST", "value" }));
	std::vector<std::string> names = to_std(all);
	// The class's own two constants come before the inherited ones. They are sorted for the
	// comparison so that the test does not depend on their order between themselves.
	EXPECT_EQ(sorted(Errors(names.begin(), names.begin() + 2)), Errors({ "TDB_DERIVED_CONST", "value" }));
	EXPECT_TRUE(contains(names, "TDB_BASE_CONST"));
	EXPECT_TRUE(contains(names, "clash"));
}

/* ---------------------------------------------------------------------- */
/*  Cleanup                                                               */
/* ---------------------------------------------------------------------- */

// Runs in a child process: cleanup empties the registry for good.
TEST_F(ObjectTypeDBTest, CleanupDeletesEveryBinder) {
	// The child reports through its exit code, which is 0 only if the binder was deleted exactly
	// once and no class or extension is left. The registry and the counter of the parent process
	// are not touched, so the other tests can go on.
	EXPECT_EXIT(
			{
				ObjectTypeDB::bind_methodfi(METHOD_FLAGS_DEFAULT, memnew(CountingBind), "tdb_counting", nullptr, 0);
				ObjectTypeDB::cleanup();
				bool ok = counting_deleted == 1 && !ObjectTypeDB::type_exists("TdbBase") && !ObjectTypeDB::type_exists("Object");
				List<String> ext;
				ObjectTypeDB::get_resource_base_extensions(&ext);
				ok = ok && ext.empty();
				exit(ok ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "");
}

namespace {

// The teardown of a program that runs it from an atexit handler, after
// main returned: the main thread's thread-locals, its method cache among
// them, are destroyed by then. What the handler saw, as "name: 0|1" lines.
StringName *tdb_exit_kept = nullptr; // held for good, and cached
void tdb_exit_teardown() {
	// The cache died with its names: one looked up now is not kept by it
	// either, and goes with its last holder.
	{
		StringName late("tdb_exit_late");
		// Would leave the name in a living method cache. Here the local variable must remain its
		// only holder, so that the name is gone when the block ends.
		ObjectTypeDB::get_method("TdbBase", late);
		ObjectTypeDB::get_method("TdbBase", "get_value");
	}
	// Searching for a name that no longer exists gives the empty StringName, so 1 means gone. This
	// is one of the 64 names whose only holder was the cache.
	printf("cached name gone: %d\n", StringName::search("tdb_exit_missing_3") == StringName());
	printf("late name gone: %d\n", StringName::search("tdb_exit_late") == StringName());
	// Twice, and then again inside the rest of the teardown: nothing the
	// dead cache held is let go a second time.
	ObjectTypeDB::cleanup();
	ObjectTypeDB::cleanup();
	// This name has a holder besides the cache. If its reference were let go more than once, it
	// would be missing here; the question comes before unregister_core_types, while the names are
	// still in use.
	printf("kept name alive: %d\n", StringName::search("tdb_exit_kept") == *tdb_exit_kept);
	unregister_core_types();
	// _exit does not write out buffered output, so without this the lines the parent looks for
	// could be lost.
	fflush(stdout);
	_exit(0); // the process is done; nothing else of it is torn down
}

} // namespace

// The main thread's cache filled with calls by name (hits and misses, on
// names only the cache holds and on names held elsewhere too), then the
// program ends and tears the engine down from an atexit handler: the
// cache's names are let go once, when the thread-locals die, and the
// teardown after neither lets them go again nor keeps new ones.
TEST_F(ObjectTypeDBTest, TeardownAfterTheThreadLocalsDiedLetsTheCachedNamesGoOnce) {
	const varlo_test::ChildRun r = varlo_test::run_in_child([] {
		// Allocated and not deleted, so its reference lasts through the end of the thread-locals
		// and into the handler. It must be set before exit, since the handler reads through the
		// pointer.
		tdb_exit_kept = new StringName("tdb_exit_kept");
		// Each missing name is a temporary, so after the statement only the cache can hold it. The
		// repeated look-up of tdb_shared adds hits among the misses.
		for (int i = 0; i < 64; i++) {
			ObjectTypeDB::get_method("TdbBase", StringName(String("tdb_exit_missing_") + itos(i)));
			ObjectTypeDB::get_method("TdbDerived", "tdb_shared");
		}
		ObjectTypeDB::get_method("TdbBase", *tdb_exit_kept);
		ObjectTypeDB::get_method("TdbBase", "get_value");
		// A returned text becomes the child's report, and the test expects that to be empty, so a
		// handler that could not be registered is not mistaken for a teardown that worked.
		if (atexit(tdb_exit_teardown) != 0)
			return std::string("no atexit");
		exit(0); // the thread-locals die, then the handler runs
	});
	EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.output;
	EXPECT_EQ(r.report, "");
	for (const char *line : { "cached name gone: 1\n", "late name gone: 1\n", "kept name alive: 1\n" }) {
		SCOPED_TRACE(line);
		// All three lines end in 1 when the handler's checks hold. A 0, or a child that stopped
		// before printing, leaves the line out, and the whole output is shown.
		EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
	}
}
