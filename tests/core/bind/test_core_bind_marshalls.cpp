/*************************************************************************/
/*  test_core_bind_marshalls.cpp                                         */
/*************************************************************************/
#include "core/bind/core_bind.h"
#include "core/object_type_db.h"
#include "core/path_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using varlo_test::str;

// ---- Values through Base64 ------------------------------------------------------

TEST(CoreBindMarshalls, RegistersTheTwoValueMethods) {
	List<MethodInfo> methods;
	// The expected list holds just the two value methods, so the final true has to keep inherited
	// methods out of the result.
	ObjectTypeDB::get_method_list("_Marshalls", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next())
		names.push_back(str(e->get().name));
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "base64_to_variant", "variant_to_base64" }));
}

TEST(CoreBindMarshalls, ValuesRoundTripThroughTheScriptBinding) {
	Ref<_Marshalls> m = memnew(_Marshalls);
	// The INT 1 is the bytes 02 00 00 00 01 00 00 00.
	EXPECT_EQ(str(m->call("variant_to_base64", 1)), "AgAAAAEAAAA=");

	Dictionary d;
	d["k"] = Vector3(1, 2, 3);
	Array a;
	// Nesting the dictionary and a path in the array makes the encoder and decoder recurse through
	// containers.
	a.push_back(d);
	a.push_back(NodePath("a/b:c"));
	DVector<String> strings;
	strings.push_back("x");
	const Variant values[] = { Variant(), true, -7, 0.25, String::utf8("t\xc3\xa9xt"), Color(1, 0, 0.5, 1), a, strings, NodePath("/root/n") };
	for (const Variant &v : values) {
		SCOPED_TRACE(str(v));
		String text = m->call("variant_to_base64", v);
		std::string t = str(text);
		ASSERT_FALSE(t.empty());
		// Base64 writes four characters for each group of three bytes and pads the last one: the 8
		// bytes of an INT become 12 characters, one of them padding.
		EXPECT_EQ(t.size() % 4, 0u);
		// The text is one unbroken run. This matters because the decoder refuses text with a space
		// or a line break in it, as the bad rows of the next test show.
		EXPECT_EQ(t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="), std::string::npos);
		Variant back = m->call("base64_to_variant", text);
		ASSERT_EQ(back.get_type(), v.get_type());
		// Containers compare by identity, and a path made from parts holds an
		// interned empty property where the parsed one holds none: the text
		// of the value stands for them.
		EXPECT_EQ(str(m->variant_to_base64(back)), t);
		EXPECT_EQ(str(back), str(v));
		if (v.get_type() != Variant::ARRAY && v.get_type() != Variant::NODE_PATH) {
			EXPECT_TRUE(back == v);
		}
	}

	// Objects and RIDs travel as their type alone.
	Ref<Reference> ref = memnew(Reference);
	Variant obj = m->base64_to_variant(m->variant_to_base64(ref.ptr()));
	EXPECT_EQ(obj.get_type(), Variant::OBJECT);
	// The type survives but the pointer does not, so a decoded object is null even while the
	// original is still alive.
	EXPECT_EQ((Object *)obj, nullptr);
	EXPECT_EQ(m->base64_to_variant(m->variant_to_base64(RID())), Variant(RID()));
}

TEST(CoreBindMarshalls, BadTextGivesNilWithReports) {
	Ref<_Marshalls> m = memnew(_Marshalls);
	// Each bad text gives two reports in a fixed order: first the check that found the fault, then
	// the failed condition that returns the empty Variant.
	const std::string short_data = "Condition ' len<4 ' is true. returned: ERR_INVALID_DATA";
	const std::string failed = "Condition ' err!=OK ' is true. returned: Variant()";
	struct Row {
		const char *text;
		std::vector<std::string> reports;
	};
	// The space and the line break make the whole text undecodable instead of being skipped, so
	// those rows fail on length like the empty one. In the last row H is 7 and Q is 16, which
	// gives the first byte 0x1D, or 29. Its four bytes pass the length check, so the type check is
	// the one that refuses it.
	const Row rows[] = {
		{ "", { short_data, failed } },
		{ "AgAA AEAAAA=", { short_data, failed } },
		{ "AgAAAAEA\nAAA=", { short_data, failed } },
		{ "AgA=", { short_data, failed } }, // valid Base64 of two bytes
		// Valid Base64 of the type number 29.
		{ "HQAAAA==", { "Condition ' type>=Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA", failed } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.text);
		// A new capture for each row keeps the reports of one text out of the next comparison.
		varlo_test::OutputCapture out;
		EXPECT_EQ(m->base64_to_variant(row.text).get_type(), Variant::NIL);
		EXPECT_EQ(out.errors(), row.reports);
	}
}

} // namespace
