/*************************************************************************/
/*  test_object_call.cpp                                                 */
/*************************************************************************/
#include "core/message_queue.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <limits.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// What the recording method received, as "rec(arg,arg,...)".
std::vector<std::string> received;

using varlo_test::str;

// A value as a short text with its type: "nil", "int 3", "str x", ...
std::string text(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::BOOL:
			return (bool)p_value ? "bool true" : "bool false";
		case Variant::INT:
			return "int " + std::to_string((int)p_value);
		case Variant::STRING:
			return "str " + str(p_value);
		case Variant::ARRAY:
			return "array " + std::to_string(p_value.operator Array().size());
		default:
			return "type " + std::to_string((int)p_value.get_type());
	}
}

class Callee : public Object {
	OBJ_TYPE(Callee, Object);

protected:
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "level", PROPERTY_HINT_RANGE, "0,10", PROPERTY_USAGE_STORAGE));
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_method("sum", &Callee::sum, 100);
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec", &Callee::rec);
		ObjectTypeDB::add_signal("Callee", MethodInfo("fired"));
	}

public:
	int sum(int p_a, int p_b) { return p_a + p_b; }

	Variant rec(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string d = "rec(";
		for (int i = 0; i < p_argcount; i++)
			d += (i ? "," : "") + text(*p_args[i]);
		received.push_back(d + ")");
		r_error.error = Variant::CallError::CALL_OK;
		return p_argcount;
	}
};

// Keeps the notifications it receives.
class NotificationLog : public Object {
	OBJ_TYPE(NotificationLog, Object);

public:
	std::vector<int> seen;
	void _notification(int p_what) { seen.push_back(p_what); }
};

// A script instance whose methods answer fixed call errors. Each method it
// has logs its call as "script.name(args)"; others are INVALID_METHOD.
class FakeScriptInstance : public ScriptInstance {
public:
	std::map<std::string, Variant::CallError::Error> answers;
	Object *frees = nullptr; // freed by name from each method it has, when set

	bool set(const StringName &p_name, const Variant &p_value) override { return false; }
	bool get(const StringName &p_name, Variant &r_ret) const override { return false; }
	void get_property_list(List<PropertyInfo> *p_properties) const override {}
	void get_method_list(List<MethodInfo> *p_list) const override {
		for (const auto &a : answers)
			p_list->push_back(MethodInfo(a.first.c_str()));
	}
	bool has_method(const StringName &p_method) const override { return answers.count(str(p_method)) > 0; }
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		auto it = answers.find(str(p_method));
		if (it == answers.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		std::string d = "script." + it->first + "(";
		for (int i = 0; i < p_argcount; i++)
			d += (i ? "," : "") + text(*p_args[i]);
		received.push_back(d + ")");
		r_error.error = it->second;
		if (frees)
			frees->call("free"); // last: it may delete this instance
		return "script";
	}
	void notification(int p_notification) override {}
	Ref<Script> get_script() const override { return Ref<Script>(); }
	ScriptLanguage *get_language() override { return nullptr; }
};

class ObjectCallTest : public ::testing::Test {
protected:
	void SetUp() override {
		received.clear();
		callee = memnew(Callee);
	}
	void TearDown() override {
		if (callee)
			memdelete(callee);
	}

	// The pointer-array call with p_args.
	Variant call(const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args)
			ptrs.push_back(&v);
		return callee->call(p_method, ptrs.data(), (int)ptrs.size(), r_error);
	}

	Callee *callee = nullptr;
};

TEST_F(ObjectCallTest, CallReportsTheCallErrorOfEachFailure) {
	typedef Variant::CallError CE;
	const Variant nil;
	struct Row {
		const char *method;
		std::vector<Variant> args;
		CE::Error error;
		int argument; // checked when the error is an argument error
		Variant::Type expected;
		std::string result;
		const char *message; // "" for no report
	} rows[] = {
		{ "nothing", {}, CE::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, "nil", "" },
		// Registered methods never refuse: defaults, NIL, conversion.
		{ "sum", { 1, 2 }, CE::CALL_OK, 0, Variant::NIL, "int 3", "" },
		{ "sum", { 1 }, CE::CALL_OK, 0, Variant::NIL, "int 101", "" },
		{ "sum", {}, CE::CALL_OK, 0, Variant::NIL, "int 100", "" },
		{ "sum", { 1, 2, 3 }, CE::CALL_OK, 0, Variant::NIL, "int 3", "" },
		{ "sum", { Array(), 2 }, CE::CALL_OK, 0, Variant::NIL, "int 2", "" },
		{ "get_type", {}, CE::CALL_OK, 0, Variant::NIL, "str Callee", "" },
		// "call": the method name comes first.
		{ "call", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 0, Variant::NIL, "nil", "" },
		{ "call", { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, "nil", "" },
		{ "call", { "sum", 1, 2 }, CE::CALL_OK, 0, Variant::NIL, "int 3", "" },
		{ "call", { "get_type" }, CE::CALL_OK, 0, Variant::NIL, "str Callee", "" },
		{ "call", { "nothing" }, CE::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, "nil", "" },
		{ "call", { "rec", 1, nil, 3 }, CE::CALL_OK, 0, Variant::NIL, "int 3", "" },
		// "emit_signal": the signal name comes first.
		{ "emit_signal", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 0, Variant::NIL, "nil", "Condition ' p_argcount<1 ' is true. returned: Variant()" },
		{ "emit_signal", { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, "nil", "Condition ' p_args[0]->get_type()!=Variant::STRING ' is true. returned: Variant()" },
		{ "emit_signal", { "fired", 1 }, CE::CALL_OK, 0, Variant::NIL, "nil", "" },
		// "call_deferred": refused before anything is queued.
		{ "call_deferred", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 0, Variant::NIL, "nil", "" },
		{ "call_deferred", { 5 }, CE::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING, "nil", "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.method) + " with " + std::to_string(r.args.size()) + " arguments");
		OutputCapture cap;
		CE ce;
		ce.argument = -1;
		Variant ret = call(r.method, r.args, ce);
		EXPECT_EQ(ce.error, r.error);
		if (r.error == CE::CALL_ERROR_INVALID_ARGUMENT || r.error == CE::CALL_ERROR_TOO_FEW_ARGUMENTS) {
			// "emit_signal" leaves the argument field of TOO_FEW untouched.
			if (r.method != std::string("emit_signal") || r.error == CE::CALL_ERROR_INVALID_ARGUMENT) {
				EXPECT_EQ(ce.argument, r.argument);
			}
			EXPECT_EQ(ce.expected, r.expected);
		}
		EXPECT_EQ(text(ret), r.result);
		std::vector<std::string> errors = cap.errors();
		if (r.message[0])
			EXPECT_EQ(errors, std::vector<std::string>{ r.message });
		else
			EXPECT_TRUE(errors.empty());
	}
}

TEST_F(ObjectCallTest, FixedArgumentFormsStopAtTheFirstNil) {
	const Variant nil;
	Array with_nil;
	with_nil.push_back(1);
	with_nil.push_back(nil);
	with_nil.push_back(3);

	callee->call("rec", 1, nil, 3);
	callee->call_multilevel("rec", 1, nil, 3);
	callee->call("rec", 1, 2, 3, 4, 5);
	callee->call("rec", nil, 2);
	callee->callv("rec", with_nil); // passes every element
	callee->callv("rec", Array());
	EXPECT_EQ(received, (std::vector<std::string>{ "rec(int 1)", "rec(int 1)", "rec(int 1,int 2,int 3,int 4,int 5)", "rec()", "rec(int 1,nil,int 3)", "rec()" }));

	OutputCapture cap;
	EXPECT_EQ(callee->call("nothing", 1).get_type(), Variant::NIL);
	EXPECT_EQ(callee->callv("nothing", with_nil).get_type(), Variant::NIL);
	EXPECT_EQ(cap.text(), "");
}

TEST_F(ObjectCallTest, HasMethodKnowsFreeAndRegisteredMethods) {
	Ref<Reference> ref = memnew(Reference);
	struct Row {
		Object *object;
		const char *method;
		bool expected;
	} rows[] = {
		{ callee, "free", true },
		{ ref.ptr(), "free", true },
		{ callee, "sum", true },
		{ callee, "rec", true },
		{ callee, "get_type", true }, // inherited from Object
		{ callee, "callv", true }, // the name before the ':' of "callv:var"
		{ callee, "callv:var", false },
		{ callee, "nothing", false },
		{ ref.ptr(), "sum", false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		EXPECT_EQ(r.object->has_method(r.method), r.expected);
	}
}

TEST_F(ObjectCallTest, FreeDeletesAPlainObjectThroughEveryForm) {
	enum Form {
		POINTERS,
		FIVE_ARGUMENTS,
		SCRIPT_CALL,
		MULTILEVEL
	};
	for (Form form : { POINTERS, FIVE_ARGUMENTS, SCRIPT_CALL, MULTILEVEL }) {
		SCOPED_TRACE(form);
		Object *o = memnew(Callee);
		ObjectID id = o->get_instance_ID();
		Variant::CallError ce;
		ce.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		Variant name = "free";
		const Variant *args[1] = { &name };
		switch (form) {
			case POINTERS:
				o->call("free", nullptr, 0, ce);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
				break;
			case FIVE_ARGUMENTS:
				o->call("free");
				break;
			case SCRIPT_CALL:
				o->call("call", args, 1, ce);
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
				break;
			case MULTILEVEL:
				o->call_multilevel("free");
				break;
		}
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// A server binds free(rid) to release one of its objects: a call by name
// must reach that method and leave the server alive.
class FreeBinder : public Object {
	OBJ_TYPE(FreeBinder, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("free", &FreeBinder::free_rid);
	}

public:
	void free_rid(int p_id) { received.push_back("free_rid(" + std::to_string(p_id) + ")"); }
};

TEST_F(ObjectCallTest, AClassThatBindsFreeGetsItsOwnMethod) {
	FreeBinder *server = memnew(FreeBinder);
	ObjectID id = server->get_instance_ID();
	Variant::CallError ce;
	Variant rid = 7;
	const Variant *args[1] = { &rid };
	server->call("free", args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	server->call("free", 8);
	server->call_multilevel("free", 9);
	EXPECT_EQ(received, (std::vector<std::string>{ "free_rid(7)", "free_rid(8)", "free_rid(9)" }));
	EXPECT_EQ(ObjectDB::get_instance(id), server);
	memdelete(server);
}

// A reference-counted object freed by name would leave its Refs dangling.
TEST_F(ObjectCallTest, FreeRefusesAReferenceCountedObject) {
	const char *refusal = "Can't 'free' a reference-counted object; it is deleted when its last reference is released.";
	Ref<Reference> ref = memnew(Reference);
	ObjectID id = ref->get_instance_ID();

	OutputCapture cap;
	Variant::CallError ce;
	Variant ret = ref->call("free", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
	EXPECT_EQ(ret.get_type(), Variant::NIL);
	ref->call("free");
	ref->call_multilevel("free");
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ refusal, refusal, refusal }));

	EXPECT_EQ(ObjectDB::get_instance(id), ref.ptr());
	EXPECT_EQ(ref->reference_get_count(), 1);
	ref.unref(); // the last reference still deletes it
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST_F(ObjectCallTest, ObjectRegistersItsMethodTable) {
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list("Object", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next())
		names.push_back(str(E->get().name));
	std::sort(names.begin(), names.end());
	std::vector<std::string> expected = { "get_type", "is_type", "set", "get", "get_property_list", "notification", "get_instance_ID", "set_script", "get_script", "set_meta", "get_meta", "has_meta", "get_meta_list", "add_user_signal", "has_user_signal", "emit_signal", "call", "call_deferred", "callv", "has_method", "get_signal_list", "connect", "disconnect", "is_connected", "set_block_signals", "is_blocking_signals", "set_message_translation", "can_translate_messages", "property_list_changed_notify", "XL_MESSAGE", "tr", "is_queued_for_deletion" };
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(names, expected);

	// Argument counts and stored defaults (last argument first).
	struct Row {
		const char *method;
		int arguments;
		std::vector<std::string> defaults;
	} rows[] = {
		{ "notification", 2, { "bool false" } },
		{ "add_user_signal", 2, { "array 0" } },
		{ "connect", 5, { "int 0", "array 0" } },
		{ "emit_signal", 6, { "nil", "nil", "nil", "nil", "nil" } },
		{ "call", 11, std::vector<std::string>(10, "nil") },
		{ "call_deferred", 6, std::vector<std::string>(5, "nil") },
		{ "get_type", 0, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		MethodBind *mb = ObjectTypeDB::get_method("Object", r.method);
		ASSERT_NE(mb, nullptr);
		EXPECT_EQ(mb->get_argument_count(), r.arguments);
		std::vector<std::string> defaults;
		for (int i = 0; i < mb->get_default_arguments().size(); i++)
			defaults.push_back(text(mb->get_default_arguments()[i]));
		EXPECT_EQ(defaults, r.defaults);
	}
	EXPECT_EQ(ObjectTypeDB::get_method("Object", "free"), nullptr);
	EXPECT_TRUE(ObjectTypeDB::has_signal("Object", "script_changed"));

	struct Constant {
		const char *name;
		int value;
	} constants[] = { { "NOTIFICATION_POSTINITIALIZE", 0 }, { "NOTIFICATION_PREDELETE", 1 }, { "CONNECT_DEFERRED", 1 }, { "CONNECT_PERSIST", 2 }, { "CONNECT_ONESHOT", 4 } };
	for (const Constant &c : constants) {
		SCOPED_TRACE(c.name);
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("Object", c.name, &found), c.value);
		EXPECT_TRUE(found);
	}
}

TEST_F(ObjectCallTest, ScriptsCannotSendTheBirthAndDeathNotifications) {
	struct Row {
		int what;
		bool delivered;
	} rows[] = { { Object::NOTIFICATION_POSTINITIALIZE, false }, { Object::NOTIFICATION_PREDELETE, false }, { 2, true }, { -1, true }, { INT_MAX, true } };
	NotificationLog *log = memnew(NotificationLog);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		log->seen.clear();
		varlo_test::OutputCapture out;
		log->call("notification", row.what);
		EXPECT_EQ(log->seen, row.delivered ? std::vector<int>{ row.what } : std::vector<int>());
		EXPECT_EQ(out.errors(), row.delivered ? std::vector<std::string>() : std::vector<std::string>{ "Condition ' p_notification == NOTIFICATION_POSTINITIALIZE || p_notification == NOTIFICATION_PREDELETE ' is true." });
	}
	// The engine's own calls still deliver them.
	log->seen.clear();
	log->notification(Object::NOTIFICATION_PREDELETE);
	EXPECT_EQ(log->seen, std::vector<int>{ Object::NOTIFICATION_PREDELETE });
	memdelete(log);
}

TEST_F(ObjectCallTest, PropertyListReachesScriptsAsDictionaries) {
	Array list = callee->call("get_property_list");
	int found = 0;
	for (int i = 0; i < list.size(); i++) {
		Dictionary d = list[i];
		List<Variant> keys;
		d.get_key_list(&keys);
		std::vector<std::string> names;
		for (const List<Variant>::Element *E = keys.front(); E; E = E->next())
			names.push_back(str(E->get()));
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, (std::vector<std::string>{ "hint", "hint_string", "name", "type", "usage" }));
		if (str(d["name"]) != "level")
			continue;
		found++;
		EXPECT_EQ(text(d["type"]), "int 2");
		EXPECT_EQ(text(d["hint"]), "int 1");
		EXPECT_EQ(text(d["hint_string"]), "str 0,10");
		EXPECT_EQ(text(d["usage"]), "int 1");
	}
	EXPECT_EQ(found, 1);
}

TEST_F(ObjectCallTest, AddUserSignalReadsTheArgumentDictionaries) {
	auto arg = [](const char *p_name, Variant p_type) {
		Dictionary d;
		if (p_name)
			d["name"] = p_name;
		if (p_type.get_type() != Variant::NIL)
			d["type"] = p_type;
		return Variant(d);
	};
	struct Row {
		Variant description;
		const char *name;
		Variant::Type type;
		const char *message; // "" for none
	} rows[] = {
		{ arg("x", 2), "x", Variant::INT, "" },
		{ arg(nullptr, 4), "", Variant::STRING, "" },
		{ arg("y", Variant()), "y", Variant::NIL, "" },
		{ arg("z", 99), "z", Variant::NIL, "add_user_signal: an argument's \"type\" is not a Variant type; NIL is used." },
		{ arg("w", -1), "w", Variant::NIL, "add_user_signal: an argument's \"type\" is not a Variant type; NIL is used." },
	};
	int n = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		std::string signal = "user" + std::to_string(n++);
		Array args;
		args.push_back(r.description);
		OutputCapture cap;
		callee->call("add_user_signal", signal.c_str(), args);
		std::vector<std::string> errors = cap.errors();
		if (r.message[0])
			EXPECT_EQ(errors, std::vector<std::string>{ r.message });
		else
			EXPECT_TRUE(errors.empty());
		EXPECT_TRUE((bool)callee->call("has_user_signal", signal.c_str()));

		// User signals are listed in the signal table's order: search.
		List<MethodInfo> signals;
		callee->get_signal_list(&signals);
		const MethodInfo *mi = nullptr;
		for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
			if (str(E->get().name) == signal)
				mi = &E->get();
		}
		ASSERT_NE(mi, nullptr);
		ASSERT_EQ(mi->arguments.size(), 1);
		EXPECT_EQ(str(mi->arguments.front()->get().name), r.name);
		EXPECT_EQ(mi->arguments.front()->get().type, r.type);
	}
	EXPECT_FALSE((bool)callee->call("has_user_signal", "fired")); // a class signal
}

TEST_F(ObjectCallTest, SignalAndMetaEntriesWorkByName) {
	Callee *target = memnew(Callee);
	EXPECT_EQ(text(callee->call("connect", "fired", target, "rec")), "int 0");
	EXPECT_TRUE((bool)callee->call("is_connected", "fired", target, "rec"));
	callee->call("emit_signal", "fired", 7);
	EXPECT_EQ(received, std::vector<std::string>{ "rec(int 7)" });

	// The script-facing lists: signals as {"name", "args"}, connections in
	// their Dictionary form.
	Array signals = callee->call("get_signal_list");
	std::vector<std::string> signal_names;
	for (int i = 0; i < signals.size(); i++) {
		Dictionary d = signals[i];
		signal_names.push_back(str(d["name"]));
	}
	std::sort(signal_names.begin(), signal_names.end());
	EXPECT_EQ(signal_names, (std::vector<std::string>{ "fired", "script_changed" }));

	callee->call("disconnect", "fired", target, "rec");
	EXPECT_FALSE((bool)callee->call("is_connected", "fired", target, "rec"));
	memdelete(target);

	callee->call("set_meta", "b", 1);
	callee->call("set_meta", "a", 2);
	EXPECT_EQ(text(callee->call("get_meta", "a")), "int 2");
	DVector<String> meta = callee->call("get_meta_list");
	std::vector<std::string> meta_names;
	for (int i = 0; i < meta.size(); i++)
		meta_names.push_back(str(meta.get(i)));
	std::sort(meta_names.begin(), meta_names.end());
	EXPECT_EQ(meta_names, (std::vector<std::string>{ "a", "b" }));
	EXPECT_EQ(text(callee->call("get", "nothing")), "nil");
	EXPECT_EQ(text(callee->call("get_instance_ID")), "int " + std::to_string(callee->get_instance_ID()));
}

// The script is asked first; only its "no such method" answers let the call
// go on to the registered method of the same name.
TEST_F(ObjectCallTest, TheScriptInstanceIsAskedFirst) {
	typedef Variant::CallError CE;
	FakeScriptInstance *script = memnew(FakeScriptInstance);
	callee->set_script_instance(script);
	struct Row {
		const char *method;
		std::map<std::string, CE::Error> answers;
		CE::Error error;
		std::string result;
		std::vector<std::string> calls;
	} rows[] = {
		{ "sum", { { "sum", CE::CALL_OK } }, CE::CALL_OK, "str script", { "script.sum(int 1,int 2)" } },
		{ "rec", { { "rec", CE::CALL_ERROR_TOO_MANY_ARGUMENTS } }, CE::CALL_ERROR_TOO_MANY_ARGUMENTS, "str script", { "script.rec(int 1,int 2)" } },
		{ "rec", { { "rec", CE::CALL_ERROR_TOO_FEW_ARGUMENTS } }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, "str script", { "script.rec(int 1,int 2)" } },
		{ "rec", { { "rec", CE::CALL_ERROR_INVALID_ARGUMENT } }, CE::CALL_ERROR_INVALID_ARGUMENT, "str script", { "script.rec(int 1,int 2)" } },
		{ "rec", { { "rec", CE::CALL_ERROR_INSTANCE_IS_NULL } }, CE::CALL_OK, "int 2", { "script.rec(int 1,int 2)", "rec(int 1,int 2)" } },
		{ "rec", { { "rec", CE::CALL_ERROR_INVALID_METHOD } }, CE::CALL_OK, "int 2", { "script.rec(int 1,int 2)", "rec(int 1,int 2)" } },
		{ "sum", {}, CE::CALL_OK, "int 3", {} },
		{ "only_script", { { "only_script", CE::CALL_OK } }, CE::CALL_OK, "str script", { "script.only_script(int 1,int 2)" } },
		{ "nothing", {}, CE::CALL_ERROR_INVALID_METHOD, "nil", {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.method) + " answering " + std::to_string(r.answers.empty() ? -1 : (int)r.answers.begin()->second));
		received.clear();
		script->answers = r.answers;
		CE ce;
		Variant ret = call(r.method, { 1, 2 }, ce);
		EXPECT_EQ(ce.error, r.error);
		EXPECT_EQ(text(ret), r.result);
		EXPECT_EQ(received, r.calls);
	}

	script->answers = { { "only_script", CE::CALL_OK } };
	EXPECT_TRUE(callee->has_method("only_script"));
	List<MethodInfo> methods;
	callee->get_method_list(&methods);
	EXPECT_EQ(str(methods.back()->get().name), "only_script"); // the script's come last
	EXPECT_GT(methods.size(), 30);
}

// A script instance's call learns whether the owner's call holds the owner
// counted around it: during that call only, also after a call of another
// object nested in it has returned, and never for a call made on the
// instance itself, before or after.
TEST_F(ObjectCallTest, TheScriptInstanceLearnsWhenTheOwnersCallHoldsIt) {
	struct Probe : FakeScriptInstance {
		Object *owner = nullptr;
		Object *nested = nullptr; // called by name first, when set
		std::vector<bool> held;
		Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
			if (nested)
				nested->call("get_instance_ID");
			held.push_back(owner->_script_call_held());
			return FakeScriptInstance::call(p_method, p_args, p_argcount, r_error);
		}
	};
	Probe *probe = memnew(Probe);
	probe->owner = callee;
	probe->answers = { { "tell", Variant::CallError::CALL_OK } };
	callee->set_script_instance(probe);
	Callee *other = memnew(Callee);
	Probe *other_probe = memnew(Probe);
	other_probe->owner = other;
	other->set_script_instance(other_probe);

	Variant::CallError ce;
	probe->call("tell", nullptr, 0, ce);
	callee->call("tell");
	probe->call("tell", nullptr, 0, ce);
	probe->nested = other;
	callee->call("tell");
	EXPECT_EQ(probe->held, (std::vector<bool>{ false, true, false, true }));
	// The nested call held its own object, not the outer one.
	EXPECT_EQ(other_probe->held, (std::vector<bool>{ true }));
	EXPECT_FALSE(callee->_script_call_held());
	EXPECT_FALSE(other->_script_call_held());
	memdelete(other);
}

TEST_F(ObjectCallTest, MultilevelCallsReachTheScriptAndTheClass) {
	FakeScriptInstance *script = memnew(FakeScriptInstance);
	script->answers = { { "rec", Variant::CallError::CALL_OK } };
	callee->set_script_instance(script);

	callee->call_multilevel("rec", 1);
	EXPECT_EQ(received, (std::vector<std::string>{ "script.rec(int 1)", "rec(int 1)" }));

	received.clear();
	Variant arg = 2;
	const Variant *args[1] = { &arg };
	callee->call_multilevel_reversed("rec", args, 1);
	EXPECT_EQ(received, (std::vector<std::string>{ "rec(int 2)", "script.rec(int 2)" }));
}

// The script level frees the object: the rest of the call, the class level
// of a multilevel call included, runs on the live object, which goes when
// the call returns.
TEST_F(ObjectCallTest, ObjectFreedByItsScriptLivesUntilTheCallReturns) {
	enum Form {
		CALL,
		MULTILEVEL,
		REVERSED
	};
	struct Row {
		Form form;
		std::vector<std::string> calls;
	} rows[] = {
		{ CALL, { "script.rec(int 1)" } },
		{ MULTILEVEL, { "script.rec(int 1)", "rec(int 1)" } },
		{ REVERSED, { "rec(int 1)", "script.rec(int 1)" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.form);
		received.clear();
		Callee *o = memnew(Callee);
		FakeScriptInstance *script = memnew(FakeScriptInstance);
		script->answers = { { "rec", Variant::CallError::CALL_OK } };
		script->frees = o;
		o->set_script_instance(script);
		const ObjectID id = o->get_instance_ID();

		OutputCapture cap;
		Variant arg = 1;
		const Variant *args[1] = { &arg };
		Variant::CallError ce;
		switch (r.form) {
			case CALL:
				EXPECT_EQ(text(o->call("rec", args, 1, ce)), "str script");
				EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
				break;
			case MULTILEVEL:
				o->call_multilevel("rec", args, 1);
				break;
			case REVERSED:
				o->call_multilevel_reversed("rec", args, 1);
				break;
		}
		EXPECT_EQ(received, r.calls);
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
		EXPECT_EQ(cap.text(), "");
	}
}

// A bound method that deletes its own object, then goes on using it.
class SelfFreeing : public Object {
	OBJ_TYPE(SelfFreeing, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("vanish", &SelfFreeing::vanish);
		ObjectTypeDB::add_signal("SelfFreeing", MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
	}

public:
	std::string name;
	void vanish(int p_value) {
		const ObjectID id = get_instance_ID();
		memdelete(this);
		const bool alive = ObjectDB::get_instance(id) == this;
		received.push_back(name + ".vanish(" + std::to_string(p_value) + ")" + (alive ? " alive" : " gone"));
	}
};

// An object without a script whose bound method frees it, reached by name
// or by a signal, lives until that call returns; an emission then goes on
// to its later targets.
TEST_F(ObjectCallTest, ObjectFreedByItsOwnMethodLivesUntilTheCallReturns) {
	for (bool by_signal : { false, true }) {
		SCOPED_TRACE(by_signal);
		received.clear();
		SelfFreeing *a = memnew(SelfFreeing);
		SelfFreeing *b = memnew(SelfFreeing);
		a->name = "a";
		b->name = "b";
		const ObjectID ids[2] = { a->get_instance_ID(), b->get_instance_ID() };

		OutputCapture cap;
		if (by_signal) {
			ASSERT_EQ(callee->connect("fired", a, "vanish"), OK);
			ASSERT_EQ(callee->connect("fired", b, "vanish"), OK);
			callee->emit_signal("fired", 3);
			EXPECT_EQ(received, (std::vector<std::string>{ "a.vanish(3) alive", "b.vanish(3) alive" }));
		} else {
			Variant::CallError ce;
			Variant arg = 3;
			const Variant *args[1] = { &arg };
			EXPECT_EQ(a->call("vanish", args, 1, ce).get_type(), Variant::NIL);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			b->call("vanish", 4);
			EXPECT_EQ(received, (std::vector<std::string>{ "a.vanish(3) alive", "b.vanish(4) alive" }));
		}
		EXPECT_EQ(ObjectDB::get_instance(ids[0]), nullptr);
		EXPECT_EQ(ObjectDB::get_instance(ids[1]), nullptr);
		EXPECT_EQ(cap.text(), "");
	}
}

TEST_F(ObjectCallTest, DeferredCallsRunAtTheNextFlush) {
	{
		// Before start-up has made the queue: reported, nothing else.
		ASSERT_EQ(MessageQueue::get_singleton(), nullptr);
		OutputCapture cap;
		callee->call_deferred("rec", 1);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Parameter ' queue ' is null." });
	}
	MessageQueue queue(16);
	callee->call_deferred("rec", 1, 2);
	// Seven arguments after the name: the first five are queued.
	std::vector<Variant> seven = { "rec", 1, 2, 3, 4, 5, 6, 7 };
	Variant::CallError ce;
	call("call_deferred", seven, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(received.empty());

	queue.flush();
	EXPECT_EQ(received, (std::vector<std::string>{ "rec(int 1,int 2)", "rec(int 1,int 2,int 3,int 4,int 5)" }));
}

// A call keeps the binder it found for the next call of the same name; a
// method bound to the class after that call is found all the same, and
// calls of other names in between get their own.
TEST_F(ObjectCallTest, ACallSeesMethodsBoundSinceTheLastCall) {
	typedef Variant::CallError CE;
	CE ce;
	call("late_sum", { 1, 2 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_ERROR_INVALID_METHOD);
	ObjectTypeDB::bind_method("late_sum", &Callee::sum);
	Variant ret = call("late_sum", { 1, 2 }, ce);
	EXPECT_EQ(ce.error, CE::CALL_OK);
	EXPECT_EQ(text(ret), "int 3");

	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		received.clear();
		EXPECT_EQ(text(call("sum", { i, 10 }, ce)), "int " + std::to_string(i + 10));
		EXPECT_EQ(text(call("rec", { i }, ce)), "int 1");
		EXPECT_EQ(text(call("late_sum", { i, 20 }, ce)), "int " + std::to_string(i + 20));
		EXPECT_EQ(received, std::vector<std::string>{ "rec(int " + std::to_string(i) + ")" });
	}
}

// Calls by name from a base class's constructor reach the base class's
// binder (the object is not yet more); once built, the object's own class.
class CtorCallerBase : public Object {
	OBJ_TYPE(CtorCallerBase, Object);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("who", &CtorCallerBase::who); }

public:
	String seen_in_constructor;
	String who() const { return "base"; }
	CtorCallerBase() { seen_in_constructor = call("who"); }
};

class CtorCallerDerived : public CtorCallerBase {
	OBJ_TYPE(CtorCallerDerived, CtorCallerBase);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("who", &CtorCallerDerived::who_derived); }

public:
	String who_derived() const { return "derived"; }
};

TEST_F(ObjectCallTest, ACallDuringConstructionLeavesLaterCallsToTheWholeClass) {
	ObjectTypeDB::register_type<CtorCallerDerived>();
	CtorCallerDerived *o = memnew(CtorCallerDerived);
	EXPECT_EQ(str(o->seen_in_constructor), "base");
	EXPECT_EQ(str(o->call("who")), "derived");
	memdelete(o);
}

} // namespace
