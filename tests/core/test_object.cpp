/*************************************************************************/
/*  test_object.cpp                                                      */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/core_string_names.h"
#include "core/io/ip.h"
#include "core/object.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// What the handlers of the test classes saw, in order.
std::vector<std::string> calls;

using varlo_test::str;

// A three-level chain. TMiddle declares no handler at all, so its level of
// every chain must be skipped (and not run TBase's handlers a second time).
class TBase : public Object {
	OBJ_TYPE(TBase, Object);

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		String n = p_name;
		if (n != "shared" && n != "base_only")
			return false;
		calls.push_back("TBase::_set " + str(n));
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		String n = p_name;
		if (n != "shared" && n != "base_only")
			return false;
		r_ret = "TBase:" + n;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "base_only"));
	}
	void _notification(int p_what) {
		calls.push_back("TBase " + std::to_string(p_what));
	}
};

class TMiddle : public TBase {
	OBJ_TYPE(TMiddle, TBase);
};

class TDerived : public TMiddle {
	OBJ_TYPE(TDerived, TMiddle);

	int reg = 0;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		String n = p_name;
		if (n != "shared" && n != "derived_only" && n != "reg_prop")
			return false;
		calls.push_back("TDerived::_set " + str(n));
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		String n = p_name;
		if (n != "shared" && n != "derived_only" && n != "reg_prop")
			return false;
		r_ret = "TDerived:" + n;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::STRING, "derived_only", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL));
	}
	void _notification(int p_what) {
		calls.push_back("TDerived " + std::to_string(p_what));
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_reg", &TDerived::set_reg);
		ObjectTypeDB::bind_method("get_reg", &TDerived::get_reg);
		ObjectTypeDB::add_property("TDerived", PropertyInfo(Variant::INT, "reg_prop"), "set_reg", "get_reg");
	}

public:
	void set_reg(int p_value) {
		reg = p_value;
		calls.push_back("set_reg");
	}
	int get_reg() const { return reg; }
};

// Lists "script/script" and "__meta__" after its class chain.
class TBuiltin : public TBase {
	OBJ_TYPE(TBuiltin, TBase);

protected:
	virtual bool _use_builtin_script() const override { return true; }
};

class TOther : public Object {
	OBJ_TYPE(TOther, Object);
};

// Refuses its deletion while `keep` is set.
class TSticky : public Object {
	OBJ_TYPE(TSticky, Object);

public:
	bool keep = true;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE && keep)
			cancel_delete();
	}
};

// Deletes itself from its own notification 1000.
class TSelfDeleter : public Object {
	OBJ_TYPE(TSelfDeleter, Object);

protected:
	void _notification(int p_what) {
		if (p_what == 1000)
			memdelete(this);
	}
};

// A script instance that takes the names "script_var" and "shared" and logs
// what reaches it.
class FakeInstance : public ScriptInstance {
	Ref<Script> script;

public:
	virtual bool set(const StringName &p_name, const Variant &p_value) override {
		String n = p_name;
		if (n != "script_var" && n != "shared")
			return false;
		calls.push_back("script set " + str(n));
		return true;
	}
	virtual bool get(const StringName &p_name, Variant &r_ret) const override {
		String n = p_name;
		if (n != "script_var" && n != "shared")
			return false;
		r_ret = "script:" + n;
		return true;
	}
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override {
		p_properties->push_back(PropertyInfo(Variant::INT, "script_var"));
	}
	virtual void get_method_list(List<MethodInfo> *p_list) const override {}
	virtual bool has_method(const StringName &p_method) const override { return false; }
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
	virtual void notification(int p_notification) override {
		calls.push_back("script " + std::to_string(p_notification));
	}
	virtual Ref<Script> get_script() const override { return script; }
	virtual ScriptLanguage *get_language() override { return nullptr; }

	FakeInstance(const Ref<Script> &p_script) :
			script(p_script) {}
	~FakeInstance() { calls.push_back("instance deleted"); }
};

class FakeScript : public Script {
	OBJ_TYPE(FakeScript, Script);

public:
	bool instanceable = true;

	virtual bool can_instance() const override { return instanceable; }
	virtual StringName get_instance_base_type() const override { return StringName("Object"); }
	virtual ScriptInstance *instance_create(Object *p_this) override {
		calls.push_back("instance created");
		return memnew(FakeInstance(Ref<Script>(this)));
	}
	virtual bool instance_has(const Object *p_this) const override { return false; }
	virtual bool has_source_code() const override { return false; }
	virtual String get_source_code() const override { return String(); }
	virtual void set_source_code(const String &p_code) override {}
	virtual Error reload() override { return OK; }
	virtual bool is_tool() const override { return false; }
	virtual String get_node_type() const override { return String(); }
	virtual ScriptLanguage *get_language() const override { return nullptr; }
};

// Counts the calls of its bound method "hit".
class TCounter : public Object {
	OBJ_TYPE(TCounter, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("hit", &TCounter::hit);
	}

public:
	int hits = 0;
	void hit() { hits++; }
};

// Asks its own class name while it is being made: for the first object of
// the class, before the class has been registered.
class TAsksItsName : public Object {
	OBJ_TYPE(TAsksItsName, Object);

public:
	StringName name_in_constructor;
	TAsksItsName() { name_in_constructor = get_type_name(); }
};

class ObjectTest : public ::testing::Test {
protected:
	void SetUp() override { calls.clear(); }
};

std::vector<std::string> names_of(const List<PropertyInfo> &p_list) {
	std::vector<std::string> out;
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next())
		out.push_back(str(E->get().name) + "/" + std::to_string(E->get().usage));
	return out;
}

TEST_F(ObjectTest, InstanceIdsStartAtTwoAndAreNotReused) {
	// The core's start-up makes the first objects of the run, the host
	// resolver first, then the geometry singleton.
	ASSERT_NE(IP::get_singleton(), nullptr);
	ASSERT_NE(_Geometry::get_singleton(), nullptr);
	EXPECT_EQ(IP::get_singleton()->get_instance_ID(), 2u);
	EXPECT_EQ(_Geometry::get_singleton()->get_instance_ID(), 3u);
	EXPECT_EQ(_ResourceLoader::get_singleton()->get_instance_ID(), 4u);

	Object *a = memnew(Object);
	Object *b = memnew(TBase);
	ObjectID first = a->get_instance_ID();
	EXPECT_EQ(b->get_instance_ID(), first + 1);

	struct Row {
		ObjectID id;
		Object *expected;
	} rows[] = {
		{ 0, nullptr },
		{ 1, nullptr },
		{ 2, IP::get_singleton() },
		{ 3, _Geometry::get_singleton() },
		{ first, a },
		{ first + 1, b },
		{ first + 2, nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.id);
		EXPECT_EQ(ObjectDB::get_instance(r.id), r.expected);
	}

	int count = ObjectDB::get_object_count();
	memdelete(a);
	EXPECT_EQ(ObjectDB::get_instance(first), nullptr);
	EXPECT_EQ(ObjectDB::get_object_count(), count - 1);

	Object *c = memnew(Object);
	EXPECT_EQ(c->get_instance_ID(), first + 2);
	memdelete(b);
	memdelete(c);
	EXPECT_EQ(ObjectDB::get_object_count(), count - 2);
}

// IDs that land in the same row of the lock-free table.
const int OBJECT_ROW_STRIDE = 1 << 16;

// Five objects whose IDs share the low bits: the first four fill one row of
// the lock-free table, the fifth goes to the map. The objects made between
// them are deleted again. The IDs are found, not counted on: blocks of IDs
// that other threads hold when this thread's IDs come round are skipped.
std::vector<Object *> objects_of_one_row() {
	std::vector<Object *> row = { memnew(Object) };
	const ObjectID low = row[0]->get_instance_ID() % OBJECT_ROW_STRIDE;
	for (int made = 0; row.size() < 5 && made < 16 * OBJECT_ROW_STRIDE; made++) {
		Object *o = memnew(Object);
		if (o->get_instance_ID() % OBJECT_ROW_STRIDE == low)
			row.push_back(o);
		else
			memdelete(o);
	}
	return row;
}

// Objects whose IDs share the low bits fill one row of the lock-free table;
// the fifth is found in the map. A deleted object is never live nor found,
// whichever way it was found.
TEST_F(ObjectTest, IsLiveAnswersForEveryObjectAndNeverForADeletedOne) {
	const int stride = OBJECT_ROW_STRIDE;
	std::vector<Object *> kept = objects_of_one_row();
	ASSERT_EQ(kept.size(), 5u);
	for (int k = 1; k < 5; k++)
		ASSERT_EQ(kept[k]->get_instance_ID() % stride, kept[0]->get_instance_ID() % stride);
	for (Object *o : kept) {
		EXPECT_TRUE(ObjectDB::is_live(o->get_instance_ID(), o));
		EXPECT_EQ(ObjectDB::get_instance(o->get_instance_ID()), o);
	}

	const ObjectID first = kept[0]->get_instance_ID();
	const ObjectID last = kept[4]->get_instance_ID();
	Object *const first_address = kept[0];
	Object *const last_address = kept[4];
	memdelete(kept[0]);
	memdelete(kept[4]);
	EXPECT_FALSE(ObjectDB::is_live(first, first_address));
	EXPECT_FALSE(ObjectDB::is_live(last, last_address));
	EXPECT_EQ(ObjectDB::get_instance(first), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(last), nullptr);
	EXPECT_FALSE(ObjectDB::is_live(0, kept[1]));
	for (int k = 1; k < 4; k++) {
		EXPECT_TRUE(ObjectDB::is_live(kept[k]->get_instance_ID(), kept[k]));
		memdelete(kept[k]);
	}
}

// A thread takes its IDs a block of 64 at a time: alone, its objects still
// get IDs one after the other across the blocks, each found under its own
// ID, and an ID given and freed is never given again. Each row starts on a
// fresh block: the rest of the block the thread holds may be followed by
// blocks that other threads took since (an earlier test's).
TEST_F(ObjectTest, OneThreadsIDsRiseOneByOneAcrossBlocks) {
	const ObjectID block = 64; // blocks start at multiples of it
	auto to_block_end = [block]() {
		for (;;) {
			Object *o = memnew(Object);
			const ObjectID id = o->get_instance_ID();
			memdelete(o);
			if ((id + 1) % block == 0)
				return;
		}
	};
	struct Row {
		const char *name;
		int made; // objects made in a row
		int freed_each; // every so many freed at once (0: none)
	};
	// clang-format off
	const Row rows[] = {
		{ "one", 1, 0 },
		{ "a block", 64, 0 },
		{ "three blocks and more", 3 * 64 + 5, 0 },
		{ "freed as made", 130, 1 },
		{ "every third freed", 200, 3 },
	};
	// clang-format on
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		to_block_end();
		std::vector<Object *> live;
		std::vector<ObjectID> ids;
		int gaps = 0, lost = 0;
		for (int i = 0; i < row.made; i++) {
			Object *o = memnew(Object);
			const ObjectID id = o->get_instance_ID();
			if (!ids.empty() && id != ids.back() + 1)
				gaps++;
			ids.push_back(id);
			if (ObjectDB::get_instance(id) != o)
				lost++;
			if (row.freed_each && i % row.freed_each == 0) {
				memdelete(o);
				if (ObjectDB::get_instance(id) != nullptr)
					lost++;
			} else
				live.push_back(o);
		}
		EXPECT_EQ(gaps, 0);
		EXPECT_EQ(lost, 0);
		for (Object *o : live)
			memdelete(o);
		Object *after = memnew(Object);
		EXPECT_EQ(after->get_instance_ID(), ids.back() + 1);
		memdelete(after);
	}
}

TEST_F(ObjectTest, DebugObjectsVisitsEveryLiveObjectOnce) {
	static std::vector<Object *> seen;
	seen.clear();
	Object *a = memnew(Object);
	Object *b = memnew(TOther);
	ObjectDB::debug_objects([](Object *p_obj) { seen.push_back(p_obj); });
	EXPECT_EQ((int)seen.size(), ObjectDB::get_object_count());
	EXPECT_EQ(std::count(seen.begin(), seen.end(), a), 1);
	EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 1);
	memdelete(a);
	memdelete(b);
}

TEST_F(ObjectTest, TypeQueriesFollowTheClassChain) {
	TDerived *d = memnew(TDerived);
	EXPECT_EQ(str(d->get_type()), "TDerived");
	EXPECT_EQ(str(d->get_save_type()), "TDerived");
	EXPECT_TRUE(d->get_type_name() == StringName("TDerived"));
	EXPECT_EQ(str(TDerived::get_parent_type_static()), "TMiddle");
	EXPECT_EQ(str(Object::get_parent_type_static()), "");
	EXPECT_NE(TDerived::get_type_ptr_static(), TMiddle::get_type_ptr_static());

	struct Row {
		const char *type;
		bool expected;
	} rows[] = { { "Object", true }, { "TBase", true }, { "TMiddle", true }, { "TDerived", true }, { "TOther", false }, { "", false }, { "tderived", false } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.type);
		EXPECT_EQ(d->is_type(r.type), r.expected);
	}

	// The first object of a class registers the class and its ancestors.
	EXPECT_TRUE(ObjectTypeDB::type_exists("TMiddle"));
	EXPECT_EQ(str(ObjectTypeDB::type_inherits_from("TDerived")), "TMiddle");
	EXPECT_EQ(str(ObjectTypeDB::type_inherits_from("TBase")), "Object");
	memdelete(d);
}

TEST_F(ObjectTest, TypeNameIsTheClassesEvenBeforeItRegisters) {
	ASSERT_FALSE(ObjectTypeDB::type_exists("TAsksItsName"));
	TAsksItsName *first = memnew(TAsksItsName);
	EXPECT_EQ(str(String(first->name_in_constructor)), "TAsksItsName");
	TAsksItsName *second = memnew(TAsksItsName);
	// One interned name for the class, handed out by every object.
	EXPECT_EQ(&first->get_type_name(), &second->get_type_name());
	EXPECT_TRUE(second->get_type_name() == StringName("TAsksItsName"));
	memdelete(first);
	memdelete(second);

	Object *plain = memnew(Object);
	EXPECT_TRUE(plain->get_type_name() == StringName("Object"));
	memdelete(plain);
}

TEST_F(ObjectTest, CastToIsSafeOnNullAndChecksTheClass) {
	Object *base = memnew(TBase);
	Object *derived = memnew(TDerived);
	Object *other = memnew(TOther);

	Object *null_object = nullptr;
	const Object *null_const = nullptr;
	EXPECT_EQ(Object::cast_to<TBase>(null_object), nullptr);
	EXPECT_EQ(Object::cast_to<TBase>(null_const), nullptr);

	EXPECT_EQ(Object::cast_to<TBase>(derived), static_cast<TBase *>(derived));
	EXPECT_EQ(Object::cast_to<TMiddle>(derived), static_cast<TMiddle *>(derived));
	EXPECT_EQ(Object::cast_to<TDerived>(base), nullptr);
	EXPECT_EQ(Object::cast_to<TBase>(other), nullptr);
	const Object *cderived = derived;
	EXPECT_EQ(Object::cast_to<TDerived>(cderived), static_cast<const TDerived *>(cderived));
	EXPECT_EQ(Object::cast_to<TOther>(cderived), nullptr);

	memdelete(base);
	memdelete(derived);
	memdelete(other);
}

TEST_F(ObjectTest, NotificationsRunBaseFirstOrReversed) {
	TDerived *d = memnew(TDerived);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TBase 0", "TDerived 0" }));

	calls.clear();
	d->notification(42);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TBase 42", "TDerived 42" }));

	calls.clear();
	d->notification(42, true);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TDerived 42", "TBase 42" }));

	calls.clear();
	memdelete(d);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TDerived 1", "TBase 1" }));
}

TEST_F(ObjectTest, SetGoesToTheFirstLayerThatTakesTheName) {
	TDerived *d = memnew(TDerived);
	calls.clear();

	// The registered setter comes before the class handlers; among those the
	// base class answers first.
	struct Row {
		const char *name;
		const char *handler; // "" when no stage takes the name
	} rows[] = {
		{ "reg_prop", "set_reg" },
		{ "shared", "TBase::_set shared" },
		{ "base_only", "TBase::_set base_only" },
		{ "derived_only", "TDerived::_set derived_only" },
		{ "nothing", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		calls.clear();
		bool valid = false;
		d->set(r.name, 7, &valid);
		EXPECT_EQ(valid, r.handler[0] != 0);
		EXPECT_EQ(calls, r.handler[0] ? std::vector<std::string>{ r.handler } : std::vector<std::string>{});
	}
	EXPECT_EQ(d->get_reg(), 7);
	memdelete(d);
}

TEST_F(ObjectTest, GetAsksTheMostDerivedClassFirst) {
	TDerived *d = memnew(TDerived);
	d->set_reg(5);

	struct Row {
		const char *name;
		Variant expected;
		bool valid;
	} rows[] = {
		{ "reg_prop", 5, true },
		{ "shared", "TDerived:shared", true },
		{ "base_only", "TBase:base_only", true },
		{ "derived_only", "TDerived:derived_only", true },
		{ "nothing", Variant(), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		bool valid = !r.valid;
		Variant v = d->get(r.name, &valid);
		EXPECT_EQ(valid, r.valid);
		EXPECT_EQ(v.get_type(), r.expected.get_type());
		EXPECT_TRUE(v == r.expected);
	}
	memdelete(d);
}

TEST_F(ObjectTest, MetaAndScriptPropertiesReachTheirSlots) {
	TBase *o = memnew(TBase);

	Dictionary meta;
	meta["k"] = 3;
	bool valid = false;
	o->set("__meta__", meta, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(o->has_meta("k"));
	EXPECT_EQ((int)o->get_meta("k"), 3);

	Variant back = o->get("__meta__", &valid);
	EXPECT_TRUE(valid);
	ASSERT_EQ(back.get_type(), Variant::DICTIONARY);
	EXPECT_EQ((int)((Dictionary)back)["k"], 3);

	// No script: the slot reads as an empty reference.
	valid = false;
	Variant script = o->get("script/script", &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(((RefPtr)script).is_null());
	memdelete(o);
}

TEST_F(ObjectTest, PropertyListWalksTheChainInBothOrders) {
	TDerived *d = memnew(TDerived);

	List<PropertyInfo> list;
	d->get_property_list(&list);
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "TBase/256", "base_only/7", "TMiddle/256", "TDerived/256", "reg_prop/7", "derived_only/71" }));

	List<PropertyInfo> reversed;
	d->get_property_list(&reversed, true);
	EXPECT_EQ(names_of(reversed), (std::vector<std::string>{ "TDerived/256", "reg_prop/7", "derived_only/71", "TMiddle/256", "TBase/256", "base_only/7" }));

	// Object adds nothing; a plain object has an empty list.
	Object *plain = memnew(Object);
	List<PropertyInfo> none;
	plain->get_property_list(&none);
	EXPECT_EQ(none.size(), 0);

	memdelete(plain);
	memdelete(d);
}

TEST_F(ObjectTest, BuiltinScriptEntriesFollowTheChain) {
	TBuiltin *o = memnew(TBuiltin);

	List<PropertyInfo> list;
	o->get_property_list(&list);
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "TBase/256", "base_only/7", "TBuiltin/256", "script/script/519" }));
	const PropertyInfo &script = list.back()->get();
	EXPECT_EQ(script.type, Variant::OBJECT);
	EXPECT_EQ(script.hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(str(script.hint_string), "Script");

	// "__meta__" is listed only while there is metadata.
	o->set_meta("a", 1);
	List<PropertyInfo> with_meta;
	o->get_property_list(&with_meta);
	ASSERT_EQ(with_meta.size(), 5);
	EXPECT_EQ(str(with_meta.back()->get().name), "__meta__");
	EXPECT_EQ(with_meta.back()->get().type, Variant::DICTIONARY);
	EXPECT_EQ(with_meta.back()->get().usage, 517u);
	memdelete(o);
}

TEST_F(ObjectTest, TranslatableStringsAreTheInternationalizedValues) {
	TDerived *d = memnew(TDerived);
	List<String> strings;
	d->get_translatable_strings(&strings);
	ASSERT_EQ(strings.size(), 1);
	EXPECT_EQ(str(strings.front()->get()), "TDerived:derived_only");
	memdelete(d);
}

TEST_F(ObjectTest, MetadataStoresErasesAndReportsMissingKeys) {
	Object *o = memnew(Object);
	o->set_meta("a", 1);
	o->set_meta("b", "two");
	o->set_meta("a", 3); // replaces

	List<String> keys;
	o->get_meta_list(&keys);
	std::vector<std::string> names;
	for (List<String>::Element *E = keys.front(); E; E = E->next())
		names.push_back(str(E->get()));
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "a", "b" }));
	EXPECT_EQ((int)o->get_meta("a"), 3);

	{
		// NIL erases; for an absent key it changes and reports nothing.
		OutputCapture cap;
		o->set_meta("a", Variant());
		o->set_meta("absent", Variant());
		EXPECT_TRUE(cap.errors().empty());
	}
	EXPECT_FALSE(o->has_meta("a"));
	EXPECT_TRUE(o->has_meta("b"));

	OutputCapture cap;
	Variant v = o->get_meta("a");
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' !metadata.has(p_name) ' is true. returned: Variant()" }));
	memdelete(o);
}

TEST_F(ObjectTest, PredeleteHandlerCanKeepTheObject) {
	TSticky *s = memnew(TSticky);
	ObjectID id = s->get_instance_ID();
	memdelete(s);
	EXPECT_EQ(ObjectDB::get_instance(id), s);

	s->keep = false;
	memdelete(s);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// A look-up by ID that counts a call: the object found stays whole until
// the call ends, a deletion asked for meanwhile waits for it, and from the
// request on the look-up refuses the object, though get_instance still
// finds it until it goes. Rows: an object of the table, and one of the map
// (the fifth whose ID falls in a row). An object its PREDELETE handler
// keeps is found again.
TEST_F(ObjectTest, LockInstanceCountsACallThatADeletionWaitsFor) {
	std::vector<Object *> row = objects_of_one_row();
	ASSERT_EQ(row.size(), 5u);
	struct Case {
		const char *where;
		Object *object;
	} cases[] = { { "table", row[0] }, { "map", row[4] } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.where);
		Object *o = c.object;
		const ObjectID id = o->get_instance_ID();
		ASSERT_EQ(ObjectDB::lock_instance(id), o);
		memdelete(o); // waits for the counted call
		EXPECT_EQ(ObjectDB::get_instance(id), o);
		EXPECT_TRUE(o->is_deletion_pending());
		EXPECT_EQ(ObjectDB::lock_instance(id), nullptr);
		o->_unlock_call();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(ObjectDB::lock_instance(id), nullptr);
	}
	for (int k = 1; k < 4; k++)
		memdelete(row[k]);

	TSticky *s = memnew(TSticky);
	const ObjectID sticky = s->get_instance_ID();
	memdelete(s);
	ASSERT_EQ(ObjectDB::lock_instance(sticky), s);
	s->_unlock_call();
	s->keep = false;
	memdelete(s);
	EXPECT_EQ(ObjectDB::lock_instance(sticky), nullptr);
	EXPECT_EQ(ObjectDB::lock_instance(0), nullptr);
	EXPECT_EQ(ObjectDB::lock_instance(1), nullptr);
}

// The notification still running would read the freed object: the
// deletion waits for it to end, silently.
TEST_F(ObjectTest, DeletingItselfInsideItsOwnNotificationWaitsForItsEnd) {
	TSelfDeleter *o = memnew(TSelfDeleter);
	ObjectID id = o->get_instance_ID();
	OutputCapture cap;
	o->notification(1000);
	EXPECT_EQ(cap.text(), "");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(ObjectTest, MessagesTranslateOnlyWhenAllowed) {
	Object *o = memnew(Object);
	EXPECT_TRUE(o->XL_MESSAGE("Hello") == StringName("Hello")); // no server

	TranslationServer *ts = memnew(TranslationServer);
	Ref<Translation> t = memnew(Translation);
	t->set_locale("en");
	t->add_message("Hello", "Howdy");
	ts->add_translation(t);

	EXPECT_TRUE(o->XL_MESSAGE("Hello") == StringName("Howdy"));
	EXPECT_TRUE(o->tr("Hello") == StringName("Howdy"));
	EXPECT_TRUE(o->tr("Unknown") == StringName("Unknown"));

	o->set_message_translation(false);
	EXPECT_FALSE(o->can_translate_messages());
	EXPECT_TRUE(o->XL_MESSAGE("Hello") == StringName("Hello"));

	ts->clear();
	t = Ref<Translation>();
	memdelete(ts);
	memdelete(o);
}

TEST_F(ObjectTest, DestroyingATargetRemovesItsConnections) {
	Object *source = memnew(Object);
	Object *target = memnew(Object);
	source->add_user_signal(MethodInfo("sig"));
	ASSERT_EQ(source->connect("sig", target, "get_type"), OK);

	memdelete(target);
	List<Object::Connection> conns;
	source->get_signal_connection_list("sig", &conns);
	EXPECT_EQ(conns.size(), 0);

	// And the other way round: the target outlives its source.
	Object *target2 = memnew(Object);
	ASSERT_EQ(source->connect("sig", target2, "get_type"), OK);
	memdelete(source);
	memdelete(target2);
}

TEST_F(ObjectTest, SetScriptMakesAnInstanceAndSignalsOnlyOnChange) {
	Object *o = memnew(Object);
	TCounter *counter = memnew(TCounter);
	ASSERT_EQ(o->connect("script_changed", counter, "hit"), OK);

	Ref<FakeScript> script = memnew(FakeScript);
	o->set_script(script.get_ref_ptr());
	EXPECT_NE(o->get_script_instance(), nullptr);
	EXPECT_TRUE(o->get_script() == script.get_ref_ptr());
	EXPECT_EQ(counter->hits, 1);
	EXPECT_EQ(calls, (std::vector<std::string>{ "instance created" }));

	// The same reference again: no new instance, no signal.
	calls.clear();
	o->set_script(script.get_ref_ptr());
	EXPECT_EQ(counter->hits, 1);
	EXPECT_TRUE(calls.empty());

	// A script that cannot instance is stored, the old instance goes, and the
	// change is still signalled.
	Ref<FakeScript> inert = memnew(FakeScript);
	inert->instanceable = false;
	o->set_script(inert.get_ref_ptr());
	EXPECT_EQ(o->get_script_instance(), nullptr);
	EXPECT_TRUE(o->get_script() == inert.get_ref_ptr());
	EXPECT_EQ(counter->hits, 2);
	EXPECT_EQ(calls, (std::vector<std::string>{ "instance deleted" }));

	// Through the property: back to no script.
	bool valid = false;
	o->set("script/script", Variant(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(o->get_script().is_null());
	EXPECT_EQ(counter->hits, 3);

	memdelete(counter);
	memdelete(o);
}

TEST_F(ObjectTest, ScriptInstanceComesFirstForPropertiesAndLastForNotifications) {
	TDerived *d = memnew(TDerived);
	Ref<FakeScript> script = memnew(FakeScript);
	d->set_script(script.get_ref_ptr());

	calls.clear();
	d->set("shared", 1);
	d->set("base_only", 1);
	EXPECT_EQ(calls, (std::vector<std::string>{ "script set shared", "TBase::_set base_only" }));
	EXPECT_TRUE(d->get("shared") == Variant("script:shared"));
	EXPECT_TRUE(d->get("derived_only") == Variant("TDerived:derived_only"));

	calls.clear();
	d->notification(9);
	d->notification(9, true);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TBase 9", "TDerived 9", "script 9", "TDerived 9", "TBase 9", "script 9" }));

	// Deleting the object: PREDELETE reaches the script last, then the
	// instance is deleted with the object.
	calls.clear();
	memdelete(d);
	EXPECT_EQ(calls, (std::vector<std::string>{ "TDerived 1", "TBase 1", "script 1", "instance deleted" }));
}

TEST_F(ObjectTest, ScriptVariablesInThePropertyList) {
	Ref<FakeScript> script = memnew(FakeScript);

	// Without the builtin entries the script's variables are listed only in
	// the reversed order, where they come first.
	TBase *plain = memnew(TBase);
	plain->set_script(script.get_ref_ptr());
	List<PropertyInfo> list;
	plain->get_property_list(&list);
	EXPECT_EQ(names_of(list), (std::vector<std::string>{ "TBase/256", "base_only/7" }));
	List<PropertyInfo> reversed;
	plain->get_property_list(&reversed, true);
	EXPECT_EQ(names_of(reversed), (std::vector<std::string>{ "Script Variables/256", "script_var/7", "TBase/256", "base_only/7" }));

	TBuiltin *builtin = memnew(TBuiltin);
	builtin->set_script(script.get_ref_ptr());
	List<PropertyInfo> blist;
	builtin->get_property_list(&blist);
	EXPECT_EQ(names_of(blist), (std::vector<std::string>{ "TBase/256", "base_only/7", "TBuiltin/256", "script/script/519", "Script Variables/256", "script_var/7" }));

	// A script lists no script slot of its own.
	List<PropertyInfo> slist;
	script->get_property_list(&slist);
	for (List<PropertyInfo>::Element *E = slist.front(); E; E = E->next())
		EXPECT_NE(str(E->get().name), "script/script");

	memdelete(plain);
	memdelete(builtin);
}

TEST_F(ObjectTest, SetScriptInstanceInstallsAndTheReferenceFollows) {
	Object *o = memnew(Object);
	TCounter *counter = memnew(TCounter);
	o->connect("script_changed", counter, "hit");
	Ref<FakeScript> script = memnew(FakeScript);

	FakeInstance *first = memnew(FakeInstance(script));
	o->set_script_instance(first);
	EXPECT_EQ(o->get_script_instance(), first);
	EXPECT_TRUE(o->get_script() == script.get_ref_ptr());

	calls.clear();
	o->set_script_instance(first); // the current one: nothing happens
	EXPECT_TRUE(calls.empty());

	o->set_script_instance(memnew(FakeInstance(Ref<Script>())));
	EXPECT_EQ(calls, (std::vector<std::string>{ "instance deleted" }));
	EXPECT_TRUE(o->get_script().is_null());
	EXPECT_EQ(counter->hits, 0);

	memdelete(counter);
	memdelete(o);
}

// An instance built in its object's own allocation, past the object, is
// destroyed in place when it is replaced or the object goes (the address
// checker sees a free of it); one elsewhere, or a second one, is refused.
// Given the script reference's count by its maker, the object holds the
// same counts as when it takes one from the instance.
TEST_F(ObjectTest, InstanceInPlaceIsDestroyedNotFreed) {
	struct Cases {
		bool replace; // replaced while the object lives, else goes with it
		bool given; // the script reference's count given by the maker
	} rows[] = { { true, false }, { false, false }, { true, true }, { false, true } };
	const size_t object_bytes = (sizeof(Object) + 15) & ~size_t(15);
	for (const Cases &r : rows) {
		SCOPED_TRACE(r.replace);
		SCOPED_TRACE(r.given);
		uint8_t *block = static_cast<uint8_t *>(Memory::alloc_static(object_bytes + sizeof(FakeInstance), ""));
		ASSERT_NE(block, nullptr);
		Object *o = new (block) Object;
		postinitialize_handler(o);
		Ref<FakeScript> script = memnew(FakeScript);
		FakeInstance *inside = new (block + object_bytes) FakeInstance(script);
		const int alone = script->reference_get_count(); // this Ref's and the instance's
		if (r.given) {
			Ref<Reference> count;
			count = Ref<FakeScript>(script);
			ASSERT_TRUE(o->set_script_instance_in_place(inside, std::move(count)));
		} else
			ASSERT_TRUE(o->set_script_instance_in_place(inside));
		EXPECT_EQ(script->reference_get_count(), alone + 1);
		EXPECT_EQ(o->get_script_instance(), inside);
		EXPECT_TRUE(o->get_script() == script.get_ref_ptr());
		{
			varlo_test::OutputCapture cap;
			FakeInstance second(script);
			EXPECT_FALSE(o->set_script_instance_in_place(&second)); // a second one
			EXPECT_EQ(cap.errors().size(), 1u);
		}
		calls.clear();
		if (r.replace) {
			o->set_script_instance(nullptr);
			EXPECT_EQ(calls, (std::vector<std::string>{ "instance deleted" }));
			EXPECT_EQ(o->get_script_instance(), nullptr);
		}
		memdelete(o);
		// A kept instance hears the deletion first.
		const std::vector<std::string> expected = r.replace ? std::vector<std::string>{ "instance deleted" } : std::vector<std::string>{ "script 1", "instance deleted" };
		EXPECT_EQ(calls, expected);
	}
	Object *o = memnew(Object);
	FakeInstance elsewhere{ Ref<Script>() };
	{
		varlo_test::OutputCapture cap;
		EXPECT_FALSE(o->set_script_instance_in_place(&elsewhere));
		EXPECT_EQ(cap.errors().size(), 1u);
	}
	EXPECT_EQ(o->get_script_instance(), nullptr);
	memdelete(o);
}

// cleanup() empties the registry of the whole run, the core's own objects
// with it, so it runs in a forked child. Exits 0 when the leaks were listed
// and the registry is empty, else shows what was missed.
[[noreturn]] static void cleanup_child() {
	TBase *leaked = memnew(TBase);
	Ref<Resource> res = memnew(Resource);
	res->set_name("tex");
	OS::get_singleton()->set_stdout_verbose(true);
	std::string text;
	{
		OutputCapture cap;
		ObjectDB::cleanup();
		text = cap.text();
	}
	struct Check {
		const char *what;
		bool ok;
	} checks[] = {
		{ "warning", text.find("ObjectDB Instances still exist!") != std::string::npos },
		{ "leaked object", text.find("Leaked Instance: TBase:" + std::to_string(leaked->get_instance_ID()) + "\n") != std::string::npos },
		{ "leaked resource", text.find("Leaked Instance: Resource:" + std::to_string(res->get_instance_ID()) + " - Resource Name: tex Path: \n") != std::string::npos },
		{ "object count", ObjectDB::get_object_count() == 0 },
		{ "lookup", ObjectDB::get_instance(leaked->get_instance_ID()) == nullptr },
	};
	bool ok = true;
	for (const Check &c : checks) {
		if (!c.ok) {
			fprintf(stderr, "missed: %s\n", c.what);
			ok = false;
		}
	}
	if (!ok)
		fprintf(stderr, "printed: [%s]\n", text.c_str());
	_exit(ok ? 0 : 1);
}

TEST(ObjectDeathTest, CleanupWarnsListsAndEmptiesTheRegistry) {
	EXPECT_EXIT(cleanup_child(), ::testing::ExitedWithCode(0), "");
}

TEST(PropertyInfo, DefaultsAndOrderByName) {
	PropertyInfo p;
	EXPECT_EQ(p.type, Variant::NIL);
	EXPECT_EQ(str(p.name), "");
	EXPECT_EQ(p.hint, PROPERTY_HINT_NONE);
	EXPECT_EQ(str(p.hint_string), "");
	EXPECT_EQ(p.usage, 7u);

	EXPECT_TRUE(PropertyInfo(Variant::INT, "a") < PropertyInfo(Variant::NIL, "b"));
	EXPECT_FALSE(PropertyInfo(Variant::NIL, "b") < PropertyInfo(Variant::INT, "a"));
	EXPECT_FALSE(PropertyInfo(Variant::INT, "a") < PropertyInfo(Variant::REAL, "a"));
}

TEST(PropertyInfo, EnumerationValues) {
	struct Row {
		int value, expected;
	} rows[] = {
		{ PROPERTY_HINT_RESOURCE_TYPE, 13 },
		{ PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS, 17 },
		{ PROPERTY_HINT_MAX, 18 },
		{ PROPERTY_USAGE_NO_INSTANCE_STATE, 1024 },
		{ PROPERTY_USAGE_DEFAULT, 7 },
		{ PROPERTY_USAGE_DEFAULT_INTL, 71 },
		{ PROPERTY_USAGE_NOEDITOR, 5 },
		{ METHOD_FLAG_VIRTUAL, 32 },
		{ METHOD_FLAGS_DEFAULT, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		EXPECT_EQ(r.value, r.expected);
	}
}

TEST(MethodInfo, ConstructorsSetNameArgumentsAndReturnType) {
	MethodInfo m(Variant::INT, "f", PropertyInfo(Variant::STRING, "a"), PropertyInfo(Variant::REAL, "b"));
	EXPECT_EQ(str(m.name), "f");
	ASSERT_EQ(m.arguments.size(), 2);
	EXPECT_EQ(str(m.arguments.front()->get().name), "a");
	EXPECT_EQ(m.arguments.front()->get().type, Variant::STRING);
	EXPECT_EQ(str(m.arguments.back()->get().name), "b");
	EXPECT_EQ(m.return_val.type, Variant::INT);
	EXPECT_EQ(m.flags, (uint32_t)METHOD_FLAG_NORMAL);
	EXPECT_EQ(m.id, 0);
	EXPECT_EQ(m.default_arguments.size(), 0);

	MethodInfo plain("g", PropertyInfo(Variant::INT, "x"));
	EXPECT_EQ(plain.return_val.type, Variant::NIL);
	EXPECT_EQ(plain.arguments.size(), 1);
	EXPECT_EQ(MethodInfo().arguments.size(), 0);
	EXPECT_EQ(MethodInfo(Variant::BOOL).return_val.type, Variant::BOOL);
}

} // namespace
