/*************************************************************************/
/*  test_kl_instance.cpp                                                 */
/*************************************************************************/
// Tests for the script instance on scripts whose tables are filled by hand:
// members with setters and getters, "_set"/"_get" along the chain, property
// and method lists, multilevel calls and notifications in chain order, and
// the owner's lifetime.

#include "tests/modules/rivoduda/kl_script_hand.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kl_script_hand;
using kl_vm_test::mem;
using kl_vm_test::stk;
using kl_vm_test::var;
using varlo_test::OutputCapture;

namespace {

// An operand that stands for nil: the address type sits above the low ADDR_BITS bits, and the
// index in those bits is 0. It serves both as a return value and as an argument in the bytecode
// below.
const int KL_INST_NIL = KLFunction::ADDR_TYPE_NIL << KLFunction::ADDR_BITS;

// A script with an empty "_init", valid, held by the test.
Ref<HandScript> kl_inst_script() {
	Ref<HandScript> s = Ref<HandScript>(memnew(HandScript));
	Fn init;
	init.frame(0, 0).code({ KF::OPCODE_RETURN, KL_INST_NIL });
	// This function also appears in method lists, so tests that list methods must expect one
	// "_init()" for each script made here.
	s->add_function("_init", init);
	s->set_valid(true);
	return s;
}

// A function of p_args parameters returning p_value.
void kl_inst_returns(HandScript *p_script, const char *p_name, int p_args, const Variant &p_value) {
	// The value is stored as a constant of the function, and the code returns its address. p_args
	// is only the count that a caller must supply; the parameters are not read.
	Fn f;
	f.frame(p_args, p_args);
	const int k = f.k(p_value);
	f.code({ KF::OPCODE_RETURN, k });
	p_script->add_function(p_name, f);
}

// The function prints its tag and then its arguments with nothing between them. A tag that needs a
// space must carry it: "C._set " called with q and 1 prints "C._set q1".
void kl_inst_prints(HandScript *p_script, const char *p_name, const char *p_tag, int p_args = 0, const Variant &p_ret = Variant()) {
	Fn f;
	print_tag(f, p_tag, p_args, p_ret);
	p_script->add_function(p_name, f);
}

// Owner object of class Object carrying p_script's instance.
struct KLInstOwner {
	// Ties the instance to a scope: the destructor deletes the object, and its script instance
	// goes with it, also when an ASSERT leaves the test early.
	Object *obj = memnew(Object);
	explicit KLInstOwner(const Ref<HandScript> &p_script) { obj->set_script(p_script.get_ref_ptr()); }
	~KLInstOwner() {
		if (obj)
			memdelete(obj);
	}
	// Asks the object anew each time, so it gives null once the script has been dropped. Tests
	// that drop the script rely on this and keep no instance pointer across the call.
	ScriptInstance *si() const { return obj->get_script_instance(); }
};

std::string kl_inst_str(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

// B with "_process", "_ready" and "_notification"; C extends B with the
// same three.
struct KLInstChain {
	Ref<HandScript> b = kl_inst_script();
	Ref<HandScript> c = kl_inst_script();
	KLInstChain() {
		kl_inst_prints(b.ptr(), "_process", "B._process", 1);
		kl_inst_prints(b.ptr(), "_ready", "B._ready");
		kl_inst_prints(b.ptr(), "_notification", "B._notification ", 1);
		// The base is linked before C gets its own functions. Each of the three exists in both
		// scripts under a different tag, so the printed lines show which one ran and in what
		// order.
		c->extend(b.ptr());
		kl_inst_prints(c.ptr(), "_process", "C._process", 1);
		kl_inst_prints(c.ptr(), "_ready", "C._ready");
		kl_inst_prints(c.ptr(), "_notification", "C._notification ", 1);
	}
};

} // namespace

// ---- members ----------------------------------------------------------------

TEST(KLInstanceMembers, SetStoresBeforeTheSetterRunsWithTheSameValue) {
	Ref<HandScript> s = kl_inst_script();
	// x is the first member and so has slot 0, which the setter reads below. The setter named for
	// y does not exist; setting y must then just store the value.
	s->add_member("x", "set_x");
	s->add_member("y", "no_such_setter");
	// set_x(v) prints the argument and the slot it was stored in.
	Fn setter;
	// One parameter, two stack slots (the parameter and one for the result of the print), and room
	// for a call with four arguments.
	setter.frame(1, 2, 4);
	const int tag = setter.k(String("set_x "));
	const int sep = setter.k(String(" slot "));
	// Prints the tag, the argument var(0), the separator and the member slot mem(0), with stk(1)
	// receiving the result. If the value were stored only after the setter, the slot would still
	// show the old value and not 5.
	setter.code({ KF::OPCODE_CALL_BUILT_IN, KLFunctions::TEXT_PRINT, 4, tag, var(0), sep, mem(0), stk(1), KF::OPCODE_RETURN, KL_INST_NIL });
	s->add_function("set_x", setter);

	KLInstOwner o(s);
	ASSERT_NE(o.si(), nullptr);
	OutputCapture capture;
	EXPECT_TRUE(o.si()->set("x", 5));
	EXPECT_TRUE(o.si()->set("y", 6));
	// A single line: y had no setter to run, yet its set answered true and its value can be read
	// back.
	EXPECT_EQ(capture.take(), "set_x 5 slot 5\n");
	Variant v;
	EXPECT_TRUE(o.si()->get("y", v));
	EXPECT_EQ(kl_inst_str(v), "6");
	// Through the owner as a property.
	EXPECT_EQ(kl_inst_str(o.obj->get("y")), "6");
}

TEST(KLInstanceMembers, GetterResultOrTheStoredValueWhenTheGetterFails) {
	Ref<HandScript> s = kl_inst_script();
	s->add_member("good", StringName(), "get_good");
	s->add_member("bad", StringName(), "get_bad");
	kl_inst_returns(s.ptr(), "get_good", 0, 42);
	kl_inst_returns(s.ptr(), "get_bad", 1, 43); // needs an argument: the call fails
	KLInstOwner o(s);
	// Neither member has a setter, so 1 and 2 go into the slots. Reading good then gives the
	// getter's 42, not the stored 1, while bad falls back to its stored 2 because the getter
	// cannot be called without its argument.
	ASSERT_TRUE(o.si()->set("good", 1));
	ASSERT_TRUE(o.si()->set("bad", 2));
	Variant v;
	EXPECT_TRUE(o.si()->get("good", v));
	EXPECT_EQ(kl_inst_str(v), "42");
	EXPECT_TRUE(o.si()->get("bad", v));
	EXPECT_EQ(kl_inst_str(v), "2");
	// A name that is neither a member nor answered by any script makes get return false.
	EXPECT_FALSE(o.si()->get("none", v));
}

TEST(KLInstanceMembers, DerivedInstanceKeepsTheBaseSlots) {
	Ref<HandScript> b = kl_inst_script();
	b->add_member("a");
	b->add_member("b");
	Ref<HandScript> c = kl_inst_script();
	// Extending comes before C's own member, so a and b keep slots 0 and 1 and c gets 2. Functions
	// address members by slot, as mem(0) does above, so base functions would read wrong values if
	// a derived script moved the base slots.
	c->extend(b.ptr());
	c->add_member("c");
	KLInstOwner o(c);
	ASSERT_TRUE(o.si()->set("a", 1));
	ASSERT_TRUE(o.si()->set("b", 2));
	ASSERT_TRUE(o.si()->set("c", 3));
	// The cast holds because the owner carries a HandScript, whose instances are KLInstance
	// objects.
	const KLInstance *inst = static_cast<KLInstance *>(o.si());
	EXPECT_EQ(kl_inst_str(inst->debug_get_member_by_index(0)), "1");
	EXPECT_EQ(kl_inst_str(inst->debug_get_member_by_index(1)), "2");
	EXPECT_EQ(kl_inst_str(inst->debug_get_member_by_index(2)), "3");
	OutputCapture capture;
	// Index 3 is one past the last slot: it gives nil and one report, not a read beyond the
	// members.
	EXPECT_EQ(inst->debug_get_member_by_index(3).get_type(), Variant::NIL);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Index p_index out of size (members.size())." }));
}

// ---- _set and _get along the chain -------------------------------------------

TEST(KLInstanceChain, SetIsOfferedToEachScriptUntilOneAnswersTrue) {
	struct Row {
		const char *name;
		// Only the boolean true ends the walk. The integer 1 counts as "not handled", so B is
		// asked next.
		Variant c_answer; // what C's "_set" returns
		bool expected;
		const char *printed;
	};
	const Row rows[] = {
		{ "derived takes it", true, true, "C._set q1\n" },
		{ "integer 1 is not handled", 1, true, "C._set q1\nB._set q1\n" },
		{ "nil is not handled", Variant(), true, "C._set q1\nB._set q1\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Ref<HandScript> b = kl_inst_script();
		// B always answers true, so the set succeeds in each row. What tells the rows apart is the
		// printed text: whether B was asked at all.
		kl_inst_prints(b.ptr(), "_set", "B._set ", 2, true);
		Ref<HandScript> c = kl_inst_script();
		c->extend(b.ptr());
		kl_inst_prints(c.ptr(), "_set", "C._set ", 2, r.c_answer);
		KLInstOwner o(c);
		OutputCapture capture;
		EXPECT_EQ(o.si()->set("q", 1), r.expected);
		EXPECT_EQ(capture.take(), r.printed);
	}
}

TEST(KLInstanceChain, SetOfAnUnknownNameNobodyTakesAnswersFalse) {
	Ref<HandScript> s = kl_inst_script();
	// The only handler answers false and "q" is no member, so set must return false after the
	// handler has run once.
	kl_inst_prints(s.ptr(), "_set", "_set ", 2, false);
	KLInstOwner o(s);
	OutputCapture capture;
	EXPECT_FALSE(o.si()->set("q", 7));
	EXPECT_EQ(capture.take(), "_set q7\n");
}

// The member is looked up first. Then each script, from the most derived on, is asked for its
// constant and after that through its "_get", before its base gets a turn.
TEST(KLInstanceChain, GetOrderIsMemberConstantsThenGetPerScript) {
	Ref<HandScript> b = kl_inst_script();
	b->add_constant("ONLY_B", 10);
	b->add_constant("BOTH", 11);
	kl_inst_prints(b.ptr(), "_get", "B._get ", 1, String("from B"));
	Ref<HandScript> c = kl_inst_script();
	c->extend(b.ptr());
	c->add_constant("BOTH", 21);
	c->add_member("m");
	kl_inst_prints(c.ptr(), "_get", "C._get ", 1, Variant()); // nil: not handled
	KLInstOwner o(c);
	ASSERT_TRUE(o.si()->set("m", 5));

	struct Row {
		const char *name;
		const char *value;
		const char *printed;
	};
	// BOTH exists in both scripts, and C's 21 wins before any "_get" runs. ONLY_B shows that C's
	// "_get" comes ahead of B's constants, since it prints although the answer comes from B. For
	// other, B's "_get" is the last resort.
	const Row rows[] = {
		{ "m", "5", "" },
		{ "BOTH", "21", "" },
		// C's constants miss, C's "_get" answers nil, then B's constants.
		{ "ONLY_B", "10", "C._get ONLY_B\n" },
		{ "other", "from B", "C._get other\nB._get other\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture capture;
		Variant v;
		EXPECT_TRUE(o.si()->get(r.name, v));
		EXPECT_EQ(kl_inst_str(v), r.value);
		EXPECT_EQ(capture.take(), r.printed);
	}
}

// ---- listings ------------------------------------------------------------------

TEST(KLInstanceListing, ExportedMembersRootFirstThenScriptEntries) {
	Ref<HandScript> b = kl_inst_script();
	b->add_member("b1");
	b->add_member("b2");
	// The members are exported in the reverse of the order in which they were added, and b1 must
	// still be listed first.
	b->export_member("b2", PropertyInfo(Variant::INT, "b2"));
	b->export_member("b1", PropertyInfo(Variant::REAL, "b1"));
	Fn bl;
	bl.frame(0, 2);
	// This entry gives only a name and a type. The missing hint, hint string and usage take the
	// defaults 0, "" and 7 seen in the expected list.
	Dictionary d;
	d["name"] = "from_b";
	d["type"] = int(Variant::STRING);
	Array arr;
	arr.push_back(d);
	const int k = bl.k(arr);
	bl.code({ KF::OPCODE_RETURN, k });
	b->add_function("_get_property_list", bl);

	Ref<HandScript> c = kl_inst_script();
	c->extend(b.ptr());
	c->add_member("c1");
	c->export_member("c1", PropertyInfo(Variant::STRING, "c1", PROPERTY_HINT_FILE, "*.png"));
	Fn cl;
	cl.frame(0, 2);
	// This entry fills in each key, so none of the defaults may replace them.
	Dictionary e;
	e["name"] = "from_c";
	e["type"] = int(Variant::INT);
	e["hint"] = int(PROPERTY_HINT_RANGE);
	e["hint_string"] = "0,10";
	e["usage"] = int(PROPERTY_USAGE_STORAGE);
	Array arr2;
	arr2.push_back(e);
	const int k2 = cl.k(arr2);
	cl.code({ KF::OPCODE_RETURN, k2 });
	c->add_function("_get_property_list", cl);

	KLInstOwner o(c);
	List<PropertyInfo> props;
	o.si()->get_property_list(&props);
	std::vector<std::string> got;
	// Joins name, type, hint, hint string and usage with colons, so "b1:3:0::7" is a REAL with no
	// hint, an empty hint string and usage 7.
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		got.push_back((E->get().name + ":" + itos(E->get().type) + ":" + itos(E->get().hint) + ":" + E->get().hint_string + ":" + itos(E->get().usage)).utf8().get_data());
	const std::string file_hint = std::to_string(int(PROPERTY_HINT_FILE));
	const std::string range_hint = std::to_string(int(PROPERTY_HINT_RANGE));
	// Exported members run from the root script down: b1 and b2, then c1. The entries returned by
	// "_get_property_list" follow in the opposite direction, C's before B's.
	EXPECT_EQ(got, (std::vector<std::string>{ "b1:3:0::7", "b2:2:0::7", "c1:4:" + file_hint + ":*.png:7", "from_c:2:" + range_hint + ":0,10:1", "from_b:4:0::7" }));
}

// One bad entry must not cost the others. Seven entries go in, six are each reported and skipped,
// and the good one at the end still arrives.
TEST(KLInstanceListing, MalformedEntriesAreSkippedOneByOne) {
	Ref<HandScript> s = kl_inst_script();
	Array arr;
	Dictionary no_name;
	no_name["type"] = 1;
	Dictionary no_type;
	no_type["name"] = "t";
	Dictionary bad_type;
	bad_type["name"] = "t";
	bad_type["type"] = 29;
	Dictionary negative_type;
	negative_type["name"] = "t";
	negative_type["type"] = -1;
	Dictionary empty_name;
	empty_name["name"] = "";
	empty_name["type"] = 1;
	Dictionary good;
	good["name"] = "good";
	good["type"] = 1;
	arr.push_back(no_name);
	arr.push_back(no_type);
	arr.push_back(bad_type);
	arr.push_back(negative_type);
	arr.push_back(empty_name);
	arr.push_back(7); // not a dictionary: no name
	arr.push_back(good);
	Fn f;
	f.frame(0, 1);
	const int k = f.k(arr);
	f.code({ KF::OPCODE_RETURN, k });
	s->add_function("_get_property_list", f);
	KLInstOwner o(s);

	OutputCapture capture;
	List<PropertyInfo> props;
	o.si()->get_property_list(&props);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "good");
	// The messages follow the order of the array, and each names the first check its entry fails:
	// name present, type present, type within range, name not empty. The number 7 converts to an
	// empty Dictionary and so fails on the name.
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' !d.has(\"name\") ' is true. Continuing..:", "Condition ' !d.has(\"type\") ' is true. Continuing..:", "Condition ' pinfo.type<0 || pinfo.type>=Variant::VARIANT_MAX ' is true. Continuing..:", "Condition ' pinfo.type<0 || pinfo.type>=Variant::VARIANT_MAX ' is true. Continuing..:", "Condition ' pinfo.name==\"\" ' is true. Continuing..:", "Condition ' !d.has(\"name\") ' is true. Continuing..:" }));
}

TEST(KLInstanceListing, NonArrayListingAbandonsEverything) {
	Ref<HandScript> s = kl_inst_script();
	s->add_member("m");
	s->export_member("m", PropertyInfo(Variant::INT, "m"));
	// A Dictionary that would be a valid entry inside an Array is returned here on its own, so
	// only the type of the listing is wrong.
	Dictionary d;
	d["name"] = "x";
	d["type"] = 1;
	Fn f;
	f.frame(0, 1);
	const int k = f.k(d);
	f.code({ KF::OPCODE_RETURN, k });
	s->add_function("_get_property_list", f);
	KLInstOwner o(s);

	OutputCapture capture;
	List<PropertyInfo> props;
	props.push_back(PropertyInfo(Variant::INT, "caller's"));
	o.si()->get_property_list(&props);
	// The exported member m is valid and still does not appear, so the failure gives up the whole
	// listing. What the caller already had in its list must stay.
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "caller's");
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Method/Function Failed." }));
}

// The derived script is listed before its base, and an overridden method appears once for each
// script, with that script's own parameters. Arguments have no stored names, so they are numbered
// arg0, arg1 and so on, with type 0.
TEST(KLInstanceListing, MethodsPerScriptWithNumberedArguments) {
	Ref<HandScript> b = kl_inst_script();
	kl_inst_returns(b.ptr(), "foo", 2, 0);
	Ref<HandScript> c = kl_inst_script();
	c->extend(b.ptr());
	kl_inst_returns(c.ptr(), "foo", 1, 0);
	KLInstOwner o(c);
	List<MethodInfo> methods;
	o.si()->get_method_list(&methods);
	std::vector<std::string> got;
	for (List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		String line = E->get().name + "(";
		for (List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next())
			line += A->get().name + ":" + itos(A->get().type) + ":" + itos(A->get().usage) + " ";
		got.push_back((line + ")").utf8().get_data());
	}
	// Map order is the interned names' order, so compare as sets per script.
	std::sort(got.begin(), got.begin() + 2);
	std::sort(got.begin() + 2, got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "_init()", "foo(arg0:0:7 )", "_init()", "foo(arg0:0:7 arg1:0:7 )" }));
	EXPECT_TRUE(o.si()->has_method("foo"));
	EXPECT_FALSE(o.si()->has_method("bar"));
}

// ---- calls and notifications ----------------------------------------------------

TEST(KLInstanceCalls, CallRunsTheMostDerivedFunction) {
	Ref<HandScript> b = kl_inst_script();
	kl_inst_returns(b.ptr(), "only_b", 0, "b");
	kl_inst_returns(b.ptr(), "both", 0, "b");
	Ref<HandScript> c = kl_inst_script();
	c->extend(b.ptr());
	kl_inst_returns(c.ptr(), "both", 0, "c");
	KLInstOwner o(c);
	Variant::CallError err;
	// Both scripts have this function and C's runs; the next call finds only_b in the base. B's
	// version of both must not run.
	EXPECT_EQ(kl_inst_str(o.si()->call("both", nullptr, 0, err)), "c");
	EXPECT_EQ(kl_inst_str(o.si()->call("only_b", nullptr, 0, err)), "b");
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	// At the level of the instance an unknown method is an error, with no fallback to the owner's
	// class.
	o.si()->call("missing", nullptr, 0, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	// The owner goes on to its class, which has the method.
	EXPECT_EQ(kl_inst_str(o.obj->call("get_instance_ID")), itos(o.obj->get_instance_ID()).utf8().get_data());
}

TEST(KLInstanceCalls, MultilevelAndNotificationOrder) {
	KLInstChain chain;
	KLInstOwner o(chain.c);
	// The argument array holds only a pointer, so this Variant has to outlive the calls.
	const Variant delta = 0.5;
	const Variant *args[1] = { &delta };
	OutputCapture capture;
	o.si()->call_multilevel("_process", args, 1);
	EXPECT_EQ(capture.take(), "C._process0.5\nB._process0.5\n");
	// The reversed walk starts at the base, so that B._ready has run before C._ready. The plain
	// multilevel call and the notification start at the derived script.
	o.si()->call_multilevel_reversed("_ready", nullptr, 0);
	EXPECT_EQ(capture.take(), "B._ready\nC._ready\n");
	o.si()->notification(7);
	EXPECT_EQ(capture.take(), "C._notification 7\nB._notification 7\n");
	// Through the owner, which adds its class after (or before) the scripts.
	o.obj->notification(8);
	EXPECT_EQ(capture.take(), "C._notification 8\nB._notification 8\n");
}

// ---- lifetime --------------------------------------------------------------------

TEST(KLInstanceLifetime, DeletingTheOwnerLeavesTheScriptsInstances) {
	// Two owners share one script, and each is counted separately. An owner leaves the count in
	// two ways, by being deleted or by having its script cleared; both must leave the other
	// owner's entry alone.
	Ref<HandScript> s = kl_inst_script();
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	a->set_script(s.get_ref_ptr());
	b->set_script(s.get_ref_ptr());
	EXPECT_EQ(s->instance_count(), 2);
	EXPECT_TRUE(s->instance_has(a));
	memdelete(a);
	EXPECT_EQ(s->instance_count(), 1);
	EXPECT_TRUE(s->instance_has(b));
	b->set_script(RefPtr());
	EXPECT_EQ(s->instance_count(), 0);
	// After clearing, the object lives on without an instance and still has to be deleted.
	EXPECT_EQ(b->get_script_instance(), nullptr);
	memdelete(b);
}

TEST(KLInstanceLifetime, LastInstanceFreesTheScript) {
	// The script is followed by its id, because an id can still be looked up after the object is
	// gone and a pointer cannot be used then.
	ObjectID script_id = 0;
	Object *owner = memnew(Object);
	{
		Ref<HandScript> s = kl_inst_script();
		script_id = s->get_instance_ID();
		owner->set_script(s.get_ref_ptr());
	}
	// The test's own reference ended with the block, so the script is alive only because the
	// instance holds it. Deleting the owner removes that last hold.
	EXPECT_NE(ObjectDB::get_instance(script_id), nullptr);
	memdelete(owner);
	EXPECT_EQ(ObjectDB::get_instance(script_id), nullptr);
}

TEST(KLInstanceLifetime, WalksStopWhenAFunctionDropsTheScript) {
	// The first function run clears the owner's script, which deletes the
	// instance; the walk must not run the next function on it.
	struct Row {
		const char *name;
		const char *method;
		bool reversed_walk;
		// Decides which script gets the dropping function. The reversed walk runs the base first,
		// so there B must drop and C must stay silent.
		bool first_is_base; // the function that runs first
	};
	const Row rows[] = {
		{ "multilevel", "_process", false, false },
		{ "reversed", "_ready", true, true },
		{ "notification", "_notification", false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const int args = std::string(r.method) == "_ready" ? 0 : 1;
		Fn drop;
		// One stack slot more than the parameters, to take the result of the call, and room for
		// one call argument.
		drop.frame(args, args + 1, 1);
		const int set_script = drop.gname("set_script");
		// Runs set_script(nil) on the owner itself: one argument, self as the base, the method
		// name, the nil argument, and stk(args) for the result. It then returns nil without
		// touching the instance.
		drop.code({ KF::OPCODE_CALL, 1, kl_vm_test::SELF, set_script, KL_INST_NIL, stk(args), KF::OPCODE_RETURN, KL_INST_NIL });
		Fn tell;
		print_tag(tell, "second ran", args);

		Ref<HandScript> b = kl_inst_script();
		Ref<HandScript> c = kl_inst_script();
		c->extend(b.ptr());
		b->add_function(r.method, r.first_is_base ? drop : tell);
		c->add_function(r.method, r.first_is_base ? tell : drop);
		KLInstOwner o(c);
		ASSERT_NE(o.si(), nullptr);

		OutputCapture capture;
		const Variant arg = 3;
		const Variant *argv[1] = { &arg };
		if (std::string(r.method) == "_notification")
			o.si()->notification(3);
		else if (r.reversed_walk)
			o.si()->call_multilevel_reversed(r.method, argv, args);
		else
			o.si()->call_multilevel(r.method, argv, args);
		// The function that would run second prints "second ran", so empty output shows that the
		// walk stopped. It would otherwise go on with an instance that no longer belongs to the
		// owner.
		EXPECT_EQ(capture.take(), "");
		EXPECT_EQ(o.si(), nullptr);
		EXPECT_EQ(c->instance_count(), 0);
	}
}

// A function that drops its owner's script still reads its instance to the
// end, however it is reached: by the owner's call by name, whose count it
// shares, or by the instance's own call, which counts the owner itself, also
// right after the owner's call of the same object has returned.
TEST(KLInstanceLifetime, AFunctionThatDropsTheScriptKeepsItsInstanceToTheEnd) {
	enum Way {
		OWNER_CALL,
		INSTANCE_CALL,
		INSTANCE_CALL_AFTER_OWNER_CALL,
	};
	const struct {
		const char *name;
		Way way;
	} rows[] = {
		{ "the owner's call", OWNER_CALL },
		{ "the instance's call", INSTANCE_CALL },
		{ "the instance's call after the owner's", INSTANCE_CALL_AFTER_OWNER_CALL },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.name);
		Fn drop;
		drop.frame(0, 1, 1);
		const int set_script = drop.gname("set_script");
		// The return reads member slot 0 after set_script has already cleared the script. The
		// value 7 can only come back if the slots outlive the removal until the function ends.
		drop.code({ KF::OPCODE_CALL, 1, kl_vm_test::SELF, set_script, KL_INST_NIL, stk(0), KF::OPCODE_RETURN, kl_vm_test::mem(0) });
		Ref<HandScript> s = kl_inst_script();
		s->add_member("kept");
		s->add_function("drop", drop);
		kl_inst_returns(s.ptr(), "other", 0, "other");
		KLInstOwner o(s);
		ASSERT_NE(o.si(), nullptr);
		ASSERT_TRUE(o.si()->set("kept", 7));

		Variant::CallError err;
		Variant result;
		if (r.way == OWNER_CALL) {
			result = o.obj->call("drop", nullptr, 0, err);
		} else {
			if (r.way == INSTANCE_CALL_AFTER_OWNER_CALL) {
				// This call has returned before the next one starts, so whatever it held on the
				// object is gone again, and the instance's own call cannot lean on it.
				EXPECT_EQ(kl_inst_str(o.obj->call("other")), "other");
			}
			result = o.si()->call("drop", nullptr, 0, err);
		}
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		// The result is checked together with the removal: the function could read its member to
		// the end, and afterwards the owner has no instance and the script counts none.
		EXPECT_EQ(kl_inst_str(result), "7");
		EXPECT_EQ(o.si(), nullptr);
		EXPECT_EQ(s->instance_count(), 0);
	}
}

TEST(KLInstanceLifetime, PropertyWalksStopWhenAFunctionDropsTheScript) {
	// C's handler clears the owner's script and answers "not handled"; B's
	// handler must not run on the deleted instance.
	struct Row {
		const char *name;
		const char *method;
		// Besides sizing the function's frame, this count picks the operation below: 2 for set, 1
		// for get and 0 for the property list.
		int args;
	};
	const Row rows[] = {
		{ "set", "_set", 2 },
		{ "get", "_get", 1 },
		{ "property list", "_get_property_list", 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Fn drop;
		drop.frame(r.args, r.args + 1, 1);
		const int set_script = drop.gname("set_script");
		drop.code({ KF::OPCODE_CALL, 1, kl_vm_test::SELF, set_script, KL_INST_NIL, stk(r.args), KF::OPCODE_RETURN, KL_INST_NIL });
		Fn tell;
		// Returns an empty Array, so that running it as a "_get_property_list" would be accepted;
		// its printed tag is what gives away a walk that went too far.
		print_tag(tell, "base ran", r.args, Array());
		Ref<HandScript> b = kl_inst_script();
		Ref<HandScript> c = kl_inst_script();
		c->extend(b.ptr());
		b->add_function(r.method, tell);
		c->add_function(r.method, drop);
		KLInstOwner o(c);
		ASSERT_NE(o.si(), nullptr);

		OutputCapture capture;
		Variant v;
		List<PropertyInfo> props;
		if (r.args == 2)
			EXPECT_FALSE(o.si()->set("q", 1));
		else if (r.args == 1)
			EXPECT_FALSE(o.si()->get("q", v));
		else
			o.si()->get_property_list(&props);
		// No output means that B was never reached. The interrupted set and get report "not
		// handled", and the interrupted listing adds nothing to the caller's list.
		EXPECT_EQ(capture.take(), "");
		EXPECT_EQ(props.size(), 0);
		EXPECT_EQ(o.si(), nullptr);
	}
}

// ---- layout -----------------------------------------------------------------

namespace {

// An instance made with its slots in place, whose flags and stamp the test
// sets: they share one word with the slot count.
class KLInstSlots : public KLInstance {
public:
	// make_with_slots is given the slot count and then the stamp; the stamp is what arrives here,
	// while the slots are set up apart from this constructor.
	explicit KLInstSlots(uint32_t p_stamp) { layout_stamp = p_stamp; }
	void set_flags(bool p_base_ref, bool p_counted) {
		base_ref = p_base_ref;
		counted = p_counted;
	}
	bool flag_base_ref() const { return base_ref; }
	bool flag_counted() const { return counted; }
	int slot_count() const { return members.size(); }
};

} // namespace

TEST(KLInstanceLayout, ScriptMadeReferenceIsOneBlockOfPinnedSize) {
	// The Reference, the 32-byte instance and 24 bytes a member, one after
	// the other in one allocation: 152 bytes for two members is the largest
	// request that fits the allocator's 176-byte step (the pool's 16-byte
	// pad and malloc's 8-byte header on top, rounded to 16).
	struct Row {
		int members;
		ptrdiff_t bytes;
	};
	// The instance starts 72 bytes into the block, and the bytes to the end are 72 + 32 + 24 a
	// member: 104 for none, 104 + 48 = 152 for two and 104 + 144 = 248 for six. A field added to
	// either class changes these numbers.
	const Row rows[] = { { 0, 104 }, { 2, 152 }, { 6, 248 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.members);
		Ref<HandScript> s = kl_inst_script();
		for (int i = 0; i < r.members; i++)
			s->add_member(StringName(String("m") + itos(i)));
		Variant::CallError err;
		// This Variant holds the new Reference. The owner and instance pointers below are only
		// borrowed from it and end when it is cleared.
		Variant made = s->call("new", nullptr, 0, err);
		ASSERT_EQ(err.error, Variant::CallError::CALL_OK);
		Object *owner = made;
		ASSERT_NE(owner, nullptr);
		KLInstance *inst = static_cast<KLInstance *>(owner->get_script_instance());
		ASSERT_NE(inst, nullptr);
		const char *at = reinterpret_cast<const char *>(owner);
		EXPECT_EQ(reinterpret_cast<const char *>(inst) - at, 72);
		// Adds the offset of the slots and their total size to the instance's address, which gives
		// the end of the last slot measured from the start of the owner.
		EXPECT_EQ(reinterpret_cast<const char *>(inst) + KLInstance::slots_offset() + r.members * sizeof(Variant) - at, r.bytes);
		EXPECT_EQ(inst->get_layout_stamp(), s->get_layout_stamp());
		EXPECT_TRUE(s->instance_has(owner));
		for (int i = 0; i < r.members; i++) {
			// Slot i must lie exactly i Variants after the first, and the first directly at
			// slots_offset, so code may compute the address of a slot instead of asking for it.
			// New slots start as nil.
			EXPECT_EQ(inst->get_member_slot(i), reinterpret_cast<Variant *>(reinterpret_cast<char *>(inst) + KLInstance::slots_offset()) + i);
			EXPECT_EQ(inst->get_member_slot(i)->get_type(), Variant::NIL);
		}
		EXPECT_EQ(inst->get_member_slot(r.members), nullptr);
		EXPECT_EQ(inst->get_member_slot(-1), nullptr);
		// Clearing the last reference frees the Reference and its instance together, and the
		// script must no longer count it.
		made = Variant();
		EXPECT_EQ(s->instance_count(), 0);
	}
}

TEST(KLInstanceLayout, MadeWithSlotsInPlaceKeepsValuesStampAndFlags) {
	const int counts[] = { 0, 1, 4 };
	for (int n : counts) {
		SCOPED_TRACE(n);
		// The stamp fills the whole 32 bits, including the top one, so a field that is too narrow
		// or overlaps another would return a different number.
		KLInstSlots *inst = KLInstance::make_with_slots<KLInstSlots>(n, 0xfedcba98u);
		ASSERT_NE(inst, nullptr);
		EXPECT_EQ(inst->slot_count(), n);
		const Variant *first = reinterpret_cast<const Variant *>(reinterpret_cast<const char *>(inst) + KLInstance::slots_offset());
		for (int i = 0; i < n; i++) {
			EXPECT_EQ(inst->get_member_slot(i), first + i);
			EXPECT_EQ(inst->get_member_slot(i)->get_type(), Variant::NIL);
			*inst->get_member_slot(i) = i ? Variant(String("v") + itos(i)) : Variant(7);
		}
		EXPECT_EQ(inst->get_member_slot(n), nullptr);
		EXPECT_EQ(inst->get_member_slot(-1), nullptr);
		// The flags written after the slots leave count, values and stamp.
		const bool flags[] = { true, false };
		for (bool f : flags) {
			// The two flags always get opposite values, and both pairs are tried, so writing one
			// into the place of the other cannot go unseen.
			inst->set_flags(f, !f);
			EXPECT_EQ(inst->flag_base_ref(), f);
			EXPECT_EQ(inst->flag_counted(), !f);
			EXPECT_EQ(inst->slot_count(), n);
			EXPECT_EQ(inst->get_layout_stamp(), 0xfedcba98u);
			if (n) {
				EXPECT_EQ(int(*inst->get_member_slot(0)), 7);
				// With one slot, the last is also the first and holds the number 7. With four,
				// slot 3 holds the text "v3".
				EXPECT_EQ(String(*inst->get_member_slot(n - 1)), n > 1 ? String("v") + itos(n - 1) : String("7"));
			}
		}
		// The strings go with the block: the leak check sees any left.
		memdelete(inst);
	}
	// One below and one above the permitted counts. Both must be refused with a null pointer and a
	// report, because the count has a fixed width and a larger one would be cut short.
	const int refused[] = { -1, KLInstance::SLOTS_MAX + 1 };
	for (int n : refused) {
		SCOPED_TRACE(n);
		OutputCapture capture;
		EXPECT_EQ(KLInstance::make_with_slots<KLInstSlots>(n, 1u), nullptr);
		EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' p_slots < 0 || p_slots > SLOTS_MAX ' is true. returned: nullptr" }));
	}
}

TEST(KLInstanceLayout, AScriptWithMoreMembersThanACountHoldsMakesNoInstance) {
	// The Reference made for the instance goes again with the refusal: the
	// leak check sees it otherwise. The report names the script and the
	// limit (it named neither before).
	struct Row {
		int members;
		const char *path;
		const char *refusal; // empty: made
	};
	// The first row sits exactly on the limit of 65535 and must succeed; the others are one above
	// it. A script with an empty path is called "built-in" in the report.
	const Row rows[] = {
		{ KLInstance::SLOTS_MAX, "res://big.kl", "" },
		{ KLInstance::SLOTS_MAX + 1, "res://big.kl", "res://big.kl: a script class has at most 65535 member variables, its bases' counted; this one has 65536." },
		{ KLInstance::SLOTS_MAX + 1, "", "built-in: a script class has at most 65535 member variables, its bases' counted; this one has 65536." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.refusal);
		// An empty refusal text marks the row in which the instance is made.
		const bool made_one = !*r.refusal;
		Ref<HandScript> s = kl_inst_script();
		s->set_script_path(r.path);
		for (int i = 0; i < r.members; i++)
			s->add_member(StringName(String("m") + itos(i)));
		// Capturing starts only after the members are added, so the one expected report belongs to
		// the call of "new".
		OutputCapture capture;
		Variant::CallError err;
		Variant made = s->call("new", nullptr, 0, err);
		EXPECT_EQ(made.get_type() == Variant::OBJECT, made_one);
		EXPECT_EQ(capture.errors(), made_one ? std::vector<std::string>{} : std::vector<std::string>{ r.refusal });
		EXPECT_EQ(s->instance_count(), made_one ? 1 : 0);
		if (made_one) {
			Object *owner = made;
			KLInstance *inst = static_cast<KLInstance *>(owner->get_script_instance());
			ASSERT_NE(inst, nullptr);
			// At the limit the last slot is number 65534 and must be reachable, while 65535 is
			// already outside.
			EXPECT_NE(inst->get_member_slot(r.members - 1), nullptr);
			EXPECT_EQ(inst->get_member_slot(r.members), nullptr);
		}
		made = Variant();
		EXPECT_EQ(s->instance_count(), 0);
	}
}
