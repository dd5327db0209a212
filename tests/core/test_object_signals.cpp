/*************************************************************************/
/*  test_object_signals.cpp                                              */
/*************************************************************************/
#include "core/message_queue.h"
#include "core/object.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Every delivery, as "tag.method(arg,arg,...)".
std::vector<std::string> signal_deliveries;

using varlo_test::str;

std::string signal_arg_text(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::INT:
			return std::to_string((int)p_value);
		case Variant::STRING:
			return str(p_value);
		default:
			return "?";
	}
}

// Records what each of its two vararg methods receives, then runs `action`
// (once per delivery), so a test can act in the middle of an emission.
class Receiver : public Object {
	OBJ_TYPE(Receiver, Object);

	Variant _record(const char *p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string d = tag + "." + p_method + "(";
		for (int i = 0; i < p_argcount; i++)
			d += (i ? "," : "") + signal_arg_text(*p_args[i]);
		signal_deliveries.push_back(d + ")");
		r_error.error = Variant::CallError::CALL_OK;
		if (action)
			action();
		return Variant();
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec", &Receiver::rec);
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec2", &Receiver::rec2);
	}

public:
	std::string tag;
	std::function<void()> action;

	Variant rec(const Variant **p_args, int p_argcount, Variant::CallError &r_error) { return _record("rec", p_args, p_argcount, r_error); }
	Variant rec2(const Variant **p_args, int p_argcount, Variant::CallError &r_error) { return _record("rec2", p_args, p_argcount, r_error); }
};

// Declares the class signals "fired" (one INT argument) and "other".
class Emitter : public Object {
	OBJ_TYPE(Emitter, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::add_signal("Emitter", MethodInfo("fired", PropertyInfo(Variant::INT, "value")));
		ObjectTypeDB::add_signal("Emitter", MethodInfo("other"));
	}
};

Receiver *make_receiver(const char *p_tag) {
	Receiver *r = memnew(Receiver);
	r->tag = p_tag;
	return r;
}

std::vector<std::string> connection_methods(Object *p_source, const char *p_signal) {
	List<Object::Connection> list;
	p_source->get_signal_connection_list(p_signal, &list);
	std::vector<std::string> out;
	for (const List<Object::Connection>::Element *E = list.front(); E; E = E->next())
		out.push_back(static_cast<Receiver *>(E->get().target)->tag + "." + str(E->get().method));
	return out;
}

class ObjectSignalsTest : public ::testing::Test {
protected:
	void SetUp() override {
		signal_deliveries.clear();
		emitter = memnew(Emitter);
		a = make_receiver("a");
		b = make_receiver("b");
	}
	void TearDown() override {
		if (a)
			memdelete(a);
		if (b)
			memdelete(b);
		if (emitter)
			memdelete(emitter);
	}

	// What a target does in the middle of an emission: frees the emitter or
	// b, and forgets it.
	void free_emitter_or_b(bool p_emitter) {
		if (p_emitter) {
			memdelete(emitter);
			emitter = nullptr;
		} else {
			memdelete(b);
			b = nullptr;
		}
	}
	// Makes again what a row freed.
	void remake_emitter_and_b() {
		if (!emitter)
			emitter = memnew(Emitter);
		if (!b)
			b = make_receiver("b");
	}

	Emitter *emitter = nullptr;
	Receiver *a = nullptr; // made before b: the lower instance ID
	Receiver *b = nullptr;
};

TEST_F(ObjectSignalsTest, TargetsAreCalledInAscendingInstanceIdOrder) {
	ASSERT_LT(a->get_instance_ID(), b->get_instance_ID());
	// Connected in the opposite order, and one target with two methods.
	ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
	ASSERT_EQ(emitter->connect("fired", a, "rec2"), OK);
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);

	emitter->emit_signal("fired", 7);

	// For one target the methods follow the identity order of their names.
	bool rec_first = StringName("rec") < StringName("rec2");
	std::vector<std::string> a_calls = rec_first ? std::vector<std::string>{ "a.rec(7)", "a.rec2(7)" } : std::vector<std::string>{ "a.rec2(7)", "a.rec(7)" };
	std::vector<std::string> expected = a_calls;
	expected.push_back("b.rec(7)");
	EXPECT_EQ(signal_deliveries, expected);

	std::vector<std::string> listed = connection_methods(emitter, "fired");
	EXPECT_EQ(listed.size(), 3u);
	EXPECT_EQ(listed.back(), "b.rec");
}

TEST_F(ObjectSignalsTest, BindsFillTheNilArgumentsInOrder) {
	const Variant nil;
	struct Row {
		std::vector<Variant> emitted; // up to five
		Vector<Variant> binds;
		const char *expected;
	} rows[] = {
		{ { 1 }, varray(10, 20), "a.rec(1,10,20)" },
		{ {}, varray(10), "a.rec(10)" },
		{ { nil, 2 }, varray(10), "a.rec(10,2)" },
		{ { nil }, Vector<Variant>(), "a.rec()" },
		{ { 1, nil, 3 }, Vector<Variant>(), "a.rec(1)" },
		{ { 1, nil, 3 }, varray(10, 20), "a.rec(1,10,3,20)" },
		{ { 1, 2, 3, 4, 5 }, varray(10), "a.rec(1,2,3,4,5)" },
		{ { 1, 2, 3 }, varray(10, 20, 30), "a.rec(1,2,3,10,20)" },
		{ { "x" }, varray(nil, 20), "a.rec(x)" }, // a NIL bind still ends the list
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		signal_deliveries.clear();
		ASSERT_EQ(emitter->connect("fired", a, "rec", r.binds), OK);
		Variant args[5];
		for (size_t i = 0; i < r.emitted.size(); i++)
			args[i] = r.emitted[i];
		emitter->emit_signal("fired", args[0], args[1], args[2], args[3], args[4]);
		EXPECT_EQ(signal_deliveries, std::vector<std::string>{ r.expected });
		emitter->disconnect("fired", a, "rec");
	}
}

TEST_F(ObjectSignalsTest, ConnectRefusesBadRequestsAndAllowsDistinctPairs) {
	emitter->add_user_signal(MethodInfo("user"));
	struct Row {
		const char *signal;
		Receiver *target;
		const char *method;
		Error expected;
		const char *error; // "" for none
	} rows[] = {
		{ "fired", a, "rec", OK, "" },
		{ "fired", nullptr, "rec", ERR_INVALID_PARAMETER, "Parameter ' p_to_object ' is null." },
		{ "nothing", a, "rec", ERR_INVALID_PARAMETER, "Condition ' !signal_is_valid ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "fired", a, "rec", ERR_INVALID_PARAMETER, "Condition ' s->slot_map.has(target) ' is true. returned: ERR_INVALID_PARAMETER" },
		{ "fired", b, "rec", OK, "" }, // same method, other object
		{ "fired", a, "rec2", OK, "" }, // other method, same object
		{ "user", a, "rec", OK, "" }, // same pair, other signal
		{ "other", a, "rec", OK, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::string(r.signal) + " " + r.method);
		OutputCapture cap;
		EXPECT_EQ(emitter->connect(r.signal, r.target, r.method), r.expected);
		std::vector<std::string> errors = cap.errors();
		if (r.error[0])
			EXPECT_EQ(errors, std::vector<std::string>{ r.error });
		else
			EXPECT_TRUE(errors.empty());
	}
	EXPECT_EQ(connection_methods(emitter, "fired").size(), 3u);
	EXPECT_TRUE(emitter->is_connected("user", a, "rec"));
}

// The entry of a class signal goes with its last connection, a user
// signal's entry stays: the reports of a later disconnect tell them apart.
TEST_F(ObjectSignalsTest, DisconnectAndIsConnectedReportOnlyWhatIsMissing) {
	emitter->add_user_signal(MethodInfo("user"));
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
	ASSERT_EQ(emitter->connect("user", a, "rec"), OK);

	emitter->disconnect("fired", a, "rec");
	emitter->disconnect("user", a, "rec");

	struct Row {
		const char *signal;
		Receiver *target;
		const char *disconnect_error;
		const char *is_connected_error; // "" for none; the answer is always false
	} rows[] = {
		{ "fired", a, "Condition ' !s ' is true.", "" },
		{ "user", a, "Method/Function Failed.", "" },
		{ "nothing", a, "Condition ' !s ' is true.", "Condition ' !s ' is true. returned: false" },
		{ "fired", nullptr, "Parameter ' p_to_object ' is null.", "Parameter ' p_to_object ' is null." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.signal);
		OutputCapture cap;
		emitter->disconnect(r.signal, r.target, "rec");
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.disconnect_error });
		cap.take();
		EXPECT_FALSE(emitter->is_connected(r.signal, r.target, "rec"));
		std::vector<std::string> errors = cap.errors();
		if (r.is_connected_error[0])
			EXPECT_EQ(errors, std::vector<std::string>{ r.is_connected_error });
		else
			EXPECT_TRUE(errors.empty());
	}

	// The user signal is still there, and connectable again.
	EXPECT_EQ(emitter->connect("user", b, "rec"), OK);
	EXPECT_TRUE(emitter->is_connected("user", b, "rec"));
	EXPECT_FALSE(emitter->is_connected("user", a, "rec"));
}

TEST_F(ObjectSignalsTest, EmittingNothingConnectedIsSilent) {
	OutputCapture cap;
	emitter->emit_signal("fired", 1); // class signal, no connections
	emitter->emit_signal("nothing", 1); // no signal at all
	EXPECT_TRUE(signal_deliveries.empty());
	EXPECT_EQ(cap.text(), "");
}

TEST_F(ObjectSignalsTest, AnEmissionCallsTheTargetsOfItsSnapshot) {
	Receiver *c = make_receiver("c");
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
	ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
	// a disconnects the later target b and connects the new target c.
	a->action = [&]() {
		emitter->disconnect("fired", b, "rec");
		emitter->connect("fired", c, "rec");
		a->action = nullptr;
	};

	emitter->emit_signal("fired", 1);
	EXPECT_EQ(signal_deliveries, (std::vector<std::string>{ "a.rec(1)", "b.rec(1)" }));

	signal_deliveries.clear();
	emitter->emit_signal("fired", 2);
	EXPECT_EQ(signal_deliveries, (std::vector<std::string>{ "a.rec(2)", "c.rec(2)" }));
	memdelete(c);
}

// An emission reads the slots in place; whatever a delivery does to the
// connections (many new ones, the signal's last ones removed, the same
// signal emitted again and changed inside), the emission goes on over the
// slots it began with.
TEST_F(ObjectSignalsTest, AnEmissionKeepsItsSlotsThroughEveryChange) {
	enum Change {
		CONNECT_MANY,
		DISCONNECT_ALL,
		NESTED_EMISSION_CHANGES
	};
	struct Row {
		Change change;
		std::vector<std::string> first, second;
	} rows[] = {
		{ CONNECT_MANY, { "a.rec(1)", "b.rec(1)" }, { "a.rec(2)", "b.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)", "n.rec(2)" } },
		{ DISCONNECT_ALL, { "a.rec(1)", "b.rec(1)" }, {} },
		{ NESTED_EMISSION_CHANGES, { "a.rec(1)", "a.rec(9)", "b.rec(9)", "b.rec(1)" }, { "a.rec(2)", "c.rec(2)" } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.change);
		signal_deliveries.clear();
		std::vector<Receiver *> made;
		Receiver *c = make_receiver("c");
		ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
		ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
		// Each action runs once and clears itself last: that destroys the
		// closure.
		bool a_ran = false;
		a->action = [&]() {
			if (a_ran)
				return;
			a_ran = true;
			switch (r.change) {
				case CONNECT_MANY:
					for (int i = 0; i < 20; i++) {
						made.push_back(make_receiver("n"));
						emitter->connect("fired", made.back(), "rec");
					}
					break;
				case DISCONNECT_ALL:
					emitter->disconnect("fired", a, "rec");
					emitter->disconnect("fired", b, "rec");
					break;
				case NESTED_EMISSION_CHANGES:
					b->action = [&]() {
						emitter->disconnect("fired", b, "rec");
						emitter->connect("fired", c, "rec");
						b->action = nullptr;
					};
					emitter->emit_signal("fired", 9);
					break;
			}
			a->action = nullptr;
		};

		emitter->emit_signal("fired", 1);
		EXPECT_EQ(signal_deliveries, r.first);
		signal_deliveries.clear();
		emitter->emit_signal("fired", 2);
		EXPECT_EQ(signal_deliveries, r.second);

		for (Receiver *n : made)
			memdelete(n);
		memdelete(c);
		if (emitter->is_connected("fired", a, "rec"))
			emitter->disconnect("fired", a, "rec");
		if (emitter->is_connected("fired", b, "rec"))
			emitter->disconnect("fired", b, "rec");
	}
}

TEST_F(ObjectSignalsTest, OneShotConnectionsAreRemovedAfterTheEmission) {
	ASSERT_EQ(emitter->connect("fired", a, "rec", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
	emitter->emit_signal("fired", 1);
	emitter->emit_signal("fired", 2);
	EXPECT_EQ(signal_deliveries, (std::vector<std::string>{ "a.rec(1)", "b.rec(1)", "b.rec(2)" }));
	EXPECT_FALSE(emitter->is_connected("fired", a, "rec"));
	EXPECT_TRUE(emitter->is_connected("fired", b, "rec"));
}

// When the one-shot target has already removed the connection itself, the
// removal after the emission finds nothing and says so.
TEST_F(ObjectSignalsTest, OneShotRemovedByItsTargetReportsTheMissingConnection) {
	struct Row {
		bool keep_b; // another connection keeps the class signal's entry alive
		const char *error;
	} rows[] = {
		{ true, "Method/Function Failed." },
		{ false, "Condition ' !s ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.error);
		signal_deliveries.clear();
		ASSERT_EQ(emitter->connect("fired", a, "rec", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
		if (r.keep_b) {
			ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
		}
		a->action = [&]() { emitter->disconnect("fired", a, "rec"); };

		OutputCapture cap;
		emitter->emit_signal("fired", 1);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.error });
		EXPECT_EQ(signal_deliveries.front(), "a.rec(1)");
		a->action = nullptr;
		if (r.keep_b)
			emitter->disconnect("fired", b, "rec");
	}
}

TEST_F(ObjectSignalsTest, BlockedSignalsReachNobody) {
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
	emitter->set_block_signals(true);
	EXPECT_TRUE(emitter->is_blocking_signals());
	emitter->emit_signal("fired", 1);
	EXPECT_TRUE(signal_deliveries.empty());
	EXPECT_TRUE(emitter->is_connected("fired", a, "rec"));

	emitter->set_block_signals(false);
	emitter->emit_signal("fired", 2);
	EXPECT_EQ(signal_deliveries, std::vector<std::string>{ "a.rec(2)" });
}

TEST_F(ObjectSignalsTest, UserSignalsAreCheckedAndListedAfterClassSignals) {
	struct Row {
		const char *name;
		const char *error; // "" when added
	} rows[] = {
		{ "user", "" },
		{ "", "Condition ' p_signal.name==\"\" ' is true." },
		{ "fired", "Condition ' ObjectTypeDB::has_signal(get_type_name(),p_signal.name ) ' is true." },
		{ "script_changed", "Condition ' ObjectTypeDB::has_signal(get_type_name(),p_signal.name ) ' is true." }, // inherited
		{ "user", "Condition ' signal_map.has(p_signal.name) ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		emitter->add_user_signal(MethodInfo(r.name, PropertyInfo(Variant::STRING, "text")));
		std::vector<std::string> errors = cap.errors();
		if (r.error[0])
			EXPECT_EQ(errors, std::vector<std::string>{ r.error });
		else
			EXPECT_TRUE(errors.empty());
	}

	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	ASSERT_GE(signals.size(), 1);
	const MethodInfo &user = signals.back()->get();
	EXPECT_EQ(str(user.name), "user");
	ASSERT_EQ(user.arguments.size(), 1);
	EXPECT_EQ(user.arguments.front()->get().type, Variant::STRING);
	std::vector<std::string> class_signals;
	for (const List<MethodInfo>::Element *E = signals.front(); E != signals.back(); E = E->next())
		class_signals.push_back(str(E->get().name));
	std::sort(class_signals.begin(), class_signals.end());
	EXPECT_EQ(class_signals, (std::vector<std::string>{ "fired", "other", "script_changed" }));

	// A connected class signal is not a user signal.
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
	List<MethodInfo> again;
	emitter->get_signal_list(&again);
	EXPECT_EQ(again.size(), signals.size());
}

TEST_F(ObjectSignalsTest, DestroyingEitherEndRemovesTheConnection) {
	Emitter *second = memnew(Emitter);
	ASSERT_EQ(emitter->connect("fired", a, "rec"), OK);
	ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
	ASSERT_EQ(second->connect("other", a, "rec"), OK);

	memdelete(b);
	b = nullptr;
	EXPECT_EQ(connection_methods(emitter, "fired"), std::vector<std::string>{ "a.rec" });
	emitter->emit_signal("fired", 1);
	EXPECT_EQ(signal_deliveries, std::vector<std::string>{ "a.rec(1)" });

	// The dead source's copy leaves a's incoming list: destroying a later
	// must not reach back into it (a sanitizer build checks this).
	memdelete(second);
	memdelete(a);
	a = nullptr;
	EXPECT_TRUE(connection_methods(emitter, "fired").empty());
}

// Deferred connections queue one call per emission, addressed by instance
// ID, with the same argument list a direct call would get.
TEST_F(ObjectSignalsTest, DeferredConnectionsQueueTheirCalls) {
	MessageQueue queue(16);
	const Variant nil;
	ASSERT_EQ(emitter->connect("fired", a, "rec", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);
	ASSERT_EQ(emitter->connect("fired", b, "rec", varray(10), Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT), OK);

	emitter->emit_signal("fired", 1);
	EXPECT_TRUE(signal_deliveries.empty());
	// The one-shot goes at the end of the emission, before its call has run.
	EXPECT_FALSE(emitter->is_connected("fired", b, "rec"));
	emitter->emit_signal("fired", nil, 2); // a NIL first argument, no binds
	emitter->set_block_signals(true);
	emitter->emit_signal("fired", 3); // blocked: nothing queued
	emitter->set_block_signals(false);

	queue.flush();
	EXPECT_EQ(signal_deliveries, (std::vector<std::string>{ "a.rec(1)", "b.rec(1,10)", "a.rec()" }));

	// A target freed before the flush is skipped.
	signal_deliveries.clear();
	emitter->emit_signal("fired", 4);
	memdelete(a);
	a = nullptr;
	queue.flush();
	EXPECT_TRUE(signal_deliveries.empty());
}

// The emission must neither call a target that an earlier target freed nor
// touch an emitter that a target freed, whether or not the freed object was
// still connected at that moment.
TEST_F(ObjectSignalsTest, ObjectsFreedDuringTheEmissionAreNotTouched) {
	enum Action {
		FREE_B,
		DISCONNECT_THEN_FREE_B,
		FREE_EMITTER,
		DISCONNECT_ALL_THEN_FREE_EMITTER
	};
	for (Action action : { FREE_B, DISCONNECT_THEN_FREE_B, FREE_EMITTER, DISCONNECT_ALL_THEN_FREE_EMITTER }) {
		SCOPED_TRACE(action);
		signal_deliveries.clear();
		remake_emitter_and_b();
		ASSERT_EQ(emitter->connect("fired", a, "rec", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
		ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
		a->action = [&]() {
			a->action = nullptr;
			if (action == DISCONNECT_THEN_FREE_B || action == DISCONNECT_ALL_THEN_FREE_EMITTER)
				emitter->disconnect("fired", b, "rec");
			if (action == DISCONNECT_ALL_THEN_FREE_EMITTER)
				emitter->disconnect("fired", a, "rec");
			free_emitter_or_b(action == FREE_EMITTER || action == DISCONNECT_ALL_THEN_FREE_EMITTER);
		};

		OutputCapture cap;
		emitter->emit_signal("fired", 1);
		EXPECT_EQ(signal_deliveries, std::vector<std::string>{ "a.rec(1)" });
		EXPECT_TRUE(cap.errors().empty());
		if (emitter) { // the one-shot connection is gone after the emission
			EXPECT_FALSE(emitter->is_connected("fired", a, "rec"));
		}
	}
}

// The target of a plain slot (no binds, no flags), or of a slot with binds,
// frees a later target or the emitter in the middle of the emission: the
// emission touches neither again, and the emitter, when it lives, keeps its
// other connection.
TEST_F(ObjectSignalsTest, ATargetMayFreeALaterTargetOrTheEmitterWhateverItsSlot) {
	struct Row {
		const char *name;
		bool bound;
		bool frees_emitter;
		const char *delivered;
	};
	const Row rows[] = {
		{ "plain slot, frees the later target", false, false, "a.rec(1)" },
		{ "plain slot, frees the emitter", false, true, "a.rec(1)" },
		{ "bound slot, frees the later target", true, false, "a.rec(1,7)" },
		{ "bound slot, frees the emitter", true, true, "a.rec(1,7)" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		signal_deliveries.clear();
		remake_emitter_and_b();
		// a was made first: its slot comes first.
		ASSERT_EQ(emitter->connect("fired", a, "rec", r.bound ? varray(7) : Vector<Variant>()), OK);
		ASSERT_EQ(emitter->connect("fired", b, "rec"), OK);
		a->action = [&]() {
			a->action = nullptr;
			free_emitter_or_b(r.frees_emitter);
		};

		OutputCapture cap;
		emitter->emit_signal("fired", 1);
		EXPECT_EQ(signal_deliveries, std::vector<std::string>{ r.delivered });
		EXPECT_TRUE(cap.errors().empty());
		if (emitter) {
			EXPECT_EQ(connection_methods(emitter, "fired"), std::vector<std::string>{ "a.rec" });
			emitter->disconnect("fired", a, "rec");
		}
	}
}

TEST_F(ObjectSignalsTest, ConnectionsConvertToAndFromTheirDictionaryForm) {
	Object::Connection c;
	c.source = emitter;
	c.signal = "fired";
	c.target = a;
	c.method = "rec";
	c.flags = Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT;
	c.binds = varray(1, "x");

	Variant v = c;
	ASSERT_EQ(v.get_type(), Variant::DICTIONARY);
	Dictionary d = v;
	struct Row {
		const char *key;
		Variant::Type type;
	} rows[] = { { "source", Variant::OBJECT }, { "signal", Variant::STRING }, { "target", Variant::OBJECT }, { "method", Variant::STRING }, { "flags", Variant::INT }, { "binds", Variant::ARRAY } };
	EXPECT_EQ(d.size(), 6);
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		ASSERT_TRUE(d.has(r.key));
		EXPECT_EQ(d[r.key].get_type(), r.type);
	}

	Object::Connection back(v);
	EXPECT_EQ(back.source, emitter);
	EXPECT_TRUE(back.signal == StringName("fired"));
	EXPECT_EQ(back.target, a);
	EXPECT_TRUE(back.method == StringName("rec"));
	EXPECT_EQ(back.flags, 5u);
	ASSERT_EQ(back.binds.size(), 2);
	EXPECT_EQ((int)back.binds[0], 1);
	EXPECT_EQ(str(back.binds[1]), "x");

	// Absent keys keep the empty connection's values.
	d.erase("flags");
	d.erase("source");
	Object::Connection partial(d);
	EXPECT_EQ(partial.flags, 0u);
	EXPECT_EQ(partial.source, nullptr);
	EXPECT_EQ(partial.target, a);
}

TEST_F(ObjectSignalsTest, ConnectionsOrderBySourceSignalTargetMethod) {
	Object::Connection x, y;
	x.source = y.source = emitter;
	x.signal = "fired";
	y.signal = "fired";
	x.target = y.target = a;
	x.method = "rec";
	y.method = "rec2";
	EXPECT_EQ(x < y, StringName("rec") < StringName("rec2"));
	y.method = x.method;
	EXPECT_FALSE(x < y);
	EXPECT_FALSE(y < x);
	y.target = b;
	EXPECT_EQ(x < y, (Object *)a < (Object *)b);
}

} // namespace
