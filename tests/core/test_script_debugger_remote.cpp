/*************************************************************************/
/*  test_script_debugger_remote.cpp                                      */
/*************************************************************************/
// What the remote debugger decides without a host: how a command array is
// read and how a value's object is found. The protocol itself is run
// against a debugging host in tests/e2e/test_e2e_debugger.cpp.

#include "core/reference.h"
#include "core/script_debugger_remote.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

Array sdr_array(const Variant &p_a, const Variant &p_b = Variant()) {
	Array a;
	a.push_back(p_a);
	if (p_b.get_type() != Variant::NIL)
		a.push_back(p_b);
	return a;
}

} // namespace

TEST(ScriptDebuggerRemote, CommandsAreNamedArrays) {
	struct Row {
		Variant packet;
		bool ok;
		const char *name;
		int args;
		const char *report;
	} rows[] = {
		{ sdr_array("step"), true, "step", 0, "" },
		{ sdr_array("get_stack_frame_vars", 1), true, "get_stack_frame_vars", 1, "" },
		{ Variant("step"), false, "", 0, "Condition ' p_var.get_type() != Variant::ARRAY ' is true. returned: false" },
		{ Array(), false, "", 0, "Condition ' cmd.size() == 0 ' is true. returned: false" },
		{ sdr_array(5, "step"), false, "", 0, "Condition ' cmd[0].get_type() != Variant::STRING ' is true. returned: false" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture cap;
		String name;
		Array args;
		EXPECT_EQ(ScriptDebuggerRemote::parse_command(row.packet, name, args), row.ok);
		if (row.ok) {
			EXPECT_EQ(name, row.name);
			EXPECT_EQ(args.size(), row.args);
			EXPECT_TRUE(cap.errors().empty());
		} else {
			EXPECT_EQ(cap.errors(), std::vector<std::string>{ row.report });
		}
	}
}

// An object made where a freed one lived is another object: the value of
// the freed one finds nothing, however equal the addresses.
TEST(ScriptDebuggerRemote, ObjectsAreFoundByInstanceID) {
	alignas(Object) unsigned char storage[sizeof(Object)];
	Object *first = new (storage) Object;
	ObjectID first_id = first->get_instance_ID();
	Variant held(first);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(held), first_id);
	first->~Object();
	Object *second = new (storage) Object;
	ASSERT_EQ((void *)second, (void *)first);
	ASSERT_NE(second->get_instance_ID(), first_id);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(held), 0u);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant(second)), second->get_instance_ID());
	second->~Object();

	// A counted object lives as long as the value.
	Ref<Reference> counted = Ref<Reference>(memnew(Reference));
	Variant holds_counted = counted;
	ObjectID counted_id = counted->get_instance_ID();
	counted = Ref<Reference>();
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(holds_counted), counted_id);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant()), 0u);
	EXPECT_EQ(ScriptDebuggerRemote::safe_get_instance_id(Variant(7)), 0u);
}
