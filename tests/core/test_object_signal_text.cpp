/*************************************************************************/
/*  test_object_signal_text.cpp                                          */
/*************************************************************************/
// The script-facing "emit_signal" finds the signal by the text it is
// given, with no StringName made for it: it must reach exactly what
// emit_signal with that name reaches.
#include "core/object.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::str;

namespace {

// Shared log of deliveries in call order. Nothing empties it automatically, so each test clears it
// just before the emissions it checks; otherwise entries from an earlier row or test would be
// compared too.
std::vector<std::string> text_signal_deliveries;

class TextSignalReceiver : public Object {
	OBJ_TYPE(TextSignalReceiver, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "rec", &TextSignalReceiver::rec);
	}

public:
	std::string tag;

	// Bound as a native method, so it takes the raw argument array and accepts whatever count
	// arrives. Each argument is cast to int, so tests should send only integers: tag "a" with 1,
	// 2, 3 logs "a(1,2,3)", and no arguments log "a()".
	Variant rec(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		std::string d = tag + "(";
		for (int i = 0; i < p_argcount; i++)
			d += (i ? "," : "") + std::to_string((int)*p_args[i]);
		text_signal_deliveries.push_back(d + ")");
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
};

// Declares the class signal "pulse".
class TextSignalEmitter : public Object {
	OBJ_TYPE(TextSignalEmitter, Object);

protected:
	static void _bind_methods() {
		// Belongs to the class, so every emitter can connect "pulse" at once, while "hit" exists
		// only on an instance that has had add_user_signal called.
		ObjectTypeDB::add_signal("TextSignalEmitter", MethodInfo("pulse", PropertyInfo(Variant::INT, "value")));
	}
};

} // namespace

// Each row gets a fresh emitter and receivers, so no connection or block carries over to the next.
TEST(ObjectSignalTextTest, EmissionByTextReachesWhatTheNameReaches) {
	struct Row {
		const char *label;
		const char *connected; // signal connected to both receivers; null: none
		const char *emitted; // the text given to "emit_signal"
		uint32_t flags;
		bool blocked;
		std::vector<std::string> first, second; // two emissions in a row
	};
	const std::vector<std::string> both = { "a(4)", "b(4)" };
	const Row rows[] = {
		{ "user signal", "hit", "hit", 0, false, both, both },
		{ "class signal", "pulse", "pulse", 0, false, both, both },
		{ "one-shot", "hit", "hit", Object::CONNECT_ONESHOT, false, both, {} },
		{ "one-shot class signal", "pulse", "pulse", Object::CONNECT_ONESHOT, false, both, {} },
		{ "other text", "hit", "hi", 0, false, {}, {} },
		{ "longer text", "hit", "hits", 0, false, {}, {} },
		{ "text of no name", "hit", "no_signal_has_this_text", 0, false, {}, {} },
		{ "class signal unconnected", nullptr, "pulse", 0, false, {}, {} },
		{ "empty text", "hit", "", 0, false, {}, {} },
		{ "blocked", "hit", "hit", 0, true, {}, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		TextSignalEmitter *emitter = memnew(TextSignalEmitter);
		emitter->add_user_signal(MethodInfo("hit"));
		TextSignalReceiver *a = memnew(TextSignalReceiver);
		TextSignalReceiver *b = memnew(TextSignalReceiver);
		a->tag = "a";
		b->tag = "b";
		if (r.connected) {
			// Connected in the opposite order: delivery follows instance IDs.
			ASSERT_EQ(emitter->connect(r.connected, b, "rec", Vector<Variant>(), r.flags), OK);
			// b is connected first, yet the rows expect "a(4)" before "b(4)": a was created first
			// and so has the lower ID.
			ASSERT_EQ(emitter->connect(r.connected, a, "rec", Vector<Variant>(), r.flags), OK);
		}
		emitter->set_block_signals(r.blocked);

		// Capturing starts after the connections are made, so the final check covers the emissions
		// alone: even text that matches no signal must print nothing.
		OutputCapture capture;
		// The second pass is what tells a one-shot connection from a lasting one: "one-shot"
		// expects both deliveries, then none.
		for (const std::vector<std::string> *expected : { &r.first, &r.second }) {
			text_signal_deliveries.clear();
			Variant::CallError ce;
			// The name is passed as a String value, not a StringName, which is what sends the call
			// down the lookup by text.
			const Variant name = String(r.emitted), value = 4;
			const Variant *args[2] = { &name, &value };
			const Variant ret = emitter->call("emit_signal", args, 2, ce);
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(ret.get_type(), Variant::NIL);
			EXPECT_EQ(text_signal_deliveries, *expected);
		}
		EXPECT_EQ(capture.text(), "");
		if (r.connected) {
			// Only the one-shot rows lose their connections. Blocked or unmatched emissions must
			// leave theirs in place.
			const bool kept = !(r.flags & Object::CONNECT_ONESHOT);
			EXPECT_EQ(emitter->is_connected(r.connected, a, "rec"), kept);
			EXPECT_EQ(emitter->is_connected(r.connected, b, "rec"), kept);
		}
		memdelete(a);
		memdelete(b);
		memdelete(emitter);
	}
}

// Arguments after the name go to the receivers as given, up to the first
// nil, as emit_signal takes them.
TEST(ObjectSignalTextTest, ArgumentsFollowTheText) {
	TextSignalEmitter *emitter = memnew(TextSignalEmitter);
	emitter->add_user_signal(MethodInfo("hit"));
	TextSignalReceiver *a = memnew(TextSignalReceiver);
	a->tag = "a";
	ASSERT_EQ(emitter->connect("hit", a, "rec"), OK);

	text_signal_deliveries.clear();
	emitter->call("emit_signal", "hit");
	emitter->call("emit_signal", "hit", 1, 2, 3);
	// The nil in second place ends the list, so the 3 after it is dropped and "a(1)" is logged.
	emitter->call("emit_signal", "hit", 1, Variant(), 3);
	EXPECT_EQ(text_signal_deliveries, (std::vector<std::string>{ "a()", "a(1,2,3)", "a(1)" }));

	memdelete(a);
	memdelete(emitter);
}

// A table grown past its first size still finds every entry by its text.
TEST(ObjectSignalTextTest, ManySignalsAreEachFoundByText) {
	TextSignalEmitter *emitter = memnew(TextSignalEmitter);
	TextSignalReceiver *a = memnew(TextSignalReceiver);
	a->tag = "a";
	const int count = 100;
	for (int i = 0; i < count; i++) {
		const String name = "sig_" + itos(i);
		emitter->add_user_signal(MethodInfo(name));
		// The bound number identifies the signal: emitting "sig_42" with no arguments must log
		// "a(42)", so reaching a wrong entry would show as another number.
		ASSERT_EQ(emitter->connect(name, a, "rec", varray(i)), OK);
	}
	text_signal_deliveries.clear();
	std::vector<std::string> expected;
	for (int i = 0; i < count; i++) {
		emitter->call("emit_signal", "sig_" + itos(i));
		expected.push_back("a(" + std::to_string(i) + ")");
	}
	EXPECT_EQ(text_signal_deliveries, expected);
	memdelete(a);
	memdelete(emitter);
}
