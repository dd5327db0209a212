/*************************************************************************/
/*  test_kl_signal_delivery.cpp                                          */
/*************************************************************************/
// A signal delivered to script methods of counted receivers, the way of
// every call from the engine into a script: the argument counts a method
// takes and refuses, a receiver that yields, one that lets its own last
// count go, one that frees its emitter, and later receivers of the same
// emission after each.

#include "tests/modules/rivoduda/kl_lang_test_fixtures.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

const char *const kl_delivery_source =
		"extends Reference\n"
		"var me\n"
		"var emitter\n"
		"var total = 0\n"
		"func exact(a):\n"
		"\tprint(\"exact \", a)\n"
		"func defaulted(a, b = 5):\n"
		"\tprint(\"defaulted \", a + b)\n"
		"func two(a, b):\n"
		"\tprint(\"two \", a, b)\n"
		"func none():\n"
		"\tprint(\"none\")\n"
		"func yields(a):\n"
		"\tprint(\"before \", a)\n"
		"\tyield()\n"
		"\tprint(\"after \", a)\n"
		"func drops(a):\n"
		"\tme = null\n"
		"\tprint(\"dropped \", a, \" \", self.get_instance_ID() == get_instance_ID())\n"
		"func drops_quietly(a):\n"
		"\tme = null\n"
		"\ttotal += a\n"
		"\ttotal += a\n"
		"func frees(a):\n"
		"\temitter.free()\n"
		"\tprint(\"freed \", a)\n";

} // namespace

// One emission of "hit" with the argument 7 to a receiver's method, then to
// a second receiver's exact(a): what each prints, and whether the first
// receiver and the emitter are still there afterwards. A refused argument
// count is no report (the emission passes by), and the first receiver
// lives by its own member alone ("drops" lets that go during its call).
TEST(KLSignalDelivery, ScriptReceiversOfOneEmission) {
	kl_lang_test::CompiledScriptWorld world;
	Ref<RIVoduda> s = world.compile(kl_delivery_source);
	ASSERT_TRUE(s->is_valid());
	struct Row {
		const char *method;
		const char *printed;
		bool receiver_lives;
		bool emitter_lives;
	} rows[] = {
		{ "exact", "exact 7\nexact 7\n", true, true },
		{ "defaulted", "defaulted 12\nexact 7\n", true, true },
		{ "two", "exact 7\n", true, true },
		{ "none", "exact 7\n", true, true },
		{ "yields", "before 7\nexact 7\n", true, true },
		{ "drops", "dropped 7 True\nexact 7\n", false, true },
		// Making no call, it runs on a self that counts nothing: its own
		// counted call keeps it whole after its last count has gone.
		{ "drops_quietly", "exact 7\n", false, true },
		{ "frees", "freed 7\n", true, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.method);
		Object *emitter = memnew(Object);
		emitter->add_user_signal(MethodInfo("hit"));
		const ObjectID emitter_id = emitter->get_instance_ID();
		Ref<Reference> first = memnew(Reference);
		first->set_script(s.get_ref_ptr());
		first->set("me", first);
		first->set("emitter", emitter);
		Ref<Reference> second = memnew(Reference);
		second->set_script(s.get_ref_ptr());
		const ObjectID first_id = first->get_instance_ID();
		// The receivers are delivered in the order of their IDs.
		ASSERT_LT(first_id, second->get_instance_ID());
		emitter->connect("hit", first.ptr(), r.method);
		emitter->connect("hit", second.ptr(), "exact");
		Reference *const first_ptr = first.ptr();
		first.unref(); // held by its member "me" from here on
		{
			OutputCapture capture;
			emitter->emit_signal("hit", 7);
			EXPECT_EQ(capture.text(), r.printed);
		}
		EXPECT_EQ(ObjectDB::get_instance(first_id) != nullptr, r.receiver_lives);
		EXPECT_EQ(ObjectDB::get_instance(emitter_id) != nullptr, r.emitter_lives);
		if (r.receiver_lives)
			first_ptr->set("me", Variant()); // its last count
		EXPECT_EQ(ObjectDB::get_instance(first_id), nullptr);
		if (r.emitter_lives)
			memdelete(emitter);
	}
}
