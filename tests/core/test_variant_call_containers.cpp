/*************************************************************************/
/*  test_variant_call_containers.cpp                                     */
/*************************************************************************/
// The built-in methods of Dictionary and Array values, called by name through
// Variant::call: every method's result and its effect on the caller's value,
// the error reports of the container operations, the sharing rules seen
// through two holders, and the registered rows.

#include "core/object.h"
#include "support/test_env.h"
#include "variant_call_test_util.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using namespace varlo_test;

namespace {

typedef Variant::CallError CE;

// Same keys, each with an exactly equal value (dictionaries compare by
// identity otherwise).
bool same_entries(const Dictionary &a, const Dictionary &b) {
	if (a.size() != b.size())
		return false;
	List<Variant> keys;
	a.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		const Variant *v = b.getptr(E->get());
		if (!v || !same_variant(a[E->get()], *v))
			return false;
	}
	return true;
}

// Same type and contents, dictionaries by their entries, everything else as
// in same_bits.
bool same_value(const Variant &a, const Variant &b) {
	if (a.get_type() == Variant::DICTIONARY && b.get_type() == Variant::DICTIONARY)
		return same_entries(a, b);
	return same_bits(a, b);
}

// A comparison object answering calls itself (no class registration needed):
// "greater" is true when the first int is the greater, anything else is an
// unknown method.
class Comparer : public Object {
public:
	int calls = 0;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls++;
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == StringName("greater"))
			return int(*p_args[0]) > int(*p_args[1]);
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
};

// The shared table loop, with dictionaries compared by their entries. Every
// row names the caller's value afterwards: these methods edit it.
void run_container_rows(const std::vector<CallRow> &p_rows) {
	run_rows(p_rows, RowCheck{ same_value });
}

} // namespace

// ---- Dictionary ------------------------------------------------------------

TEST(VariantCallDictionary, EveryMethod) {
	Dictionary ab = dict({ { "a", 1 }, { "b", 2 } });
	run_container_rows({
			{ "size", Dictionary(), {}, 0, Dictionary() },
			{ "size", ab, {}, 2, ab },
			{ "empty", Dictionary(), {}, true, Dictionary() },
			{ "empty", ab, {}, false, ab },
			{ "clear", ab, {}, Variant(), Dictionary() },
			{ "has", ab, { "a" }, true, ab },
			{ "has", ab, { "c" }, false, ab },
			// Keys of another type never match: int 1 is not float 1.0.
			{ "has", dict({ { 1, "x" } }), { 1.0 }, false, dict({ { 1, "x" } }) },
			{ "has", dict({ { 1, "x" } }), { 1 }, true, dict({ { 1, "x" } }) },
			{ "erase", ab, { "a" }, Variant(), dict({ { "b", 2 } }) },
			{ "erase", ab, { "zz" }, Variant(), ab },
			{ "keys", Dictionary(), {}, Array(), Dictionary() },
			{ "keys", dict({ { "a", 1 } }), {}, arr({ "a" }), dict({ { "a", 1 } }) },
			{ "to_json", Dictionary(), {}, "{}", Dictionary() },
			{ "to_json", dict({ { "a", 1 } }), {}, "{\"a\":1}", dict({ { "a", 1 } }) },
			// Every JSON number reads as a float; other keys stay.
			{ "parse_json", dict({ { "b", 1 } }), { "{\"a\":2}" }, 0, dict({ { "b", 1 }, { "a", 2.0 } }) },
			{ "parse_json", ab, { "" }, 0, ab },
			// The end of the text inside the object ends it with success.
			{ "parse_json", Dictionary(), { "{\"a\":\"x\"" }, 0, dict({ { "a", "x" } }) },
	});
}

TEST(VariantCallDictionary, HashIsTheIdentityOfTheMap) {
	Dictionary d = dict({ { "a", 1 } });
	Variant v = d;
	Variant h = call_ok(v, "hash");
	ASSERT_EQ(h.get_type(), Variant::INT);
	EXPECT_EQ((uint32_t) int(h), d.hash());

	// Same entries, other map: another hash.
	Variant w = dict({ { "a", 1 } });
	EXPECT_NE(int(call_ok(w, "hash")), int(h));

	// A write, even one that changes nothing, gives an unshared dictionary a
	// new map and so a new hash.
	call_ok(v, "erase", { "missing" });
	EXPECT_NE(int(call_ok(v, "hash")), int(h));
	EXPECT_TRUE(same_entries(v, dict({ { "a", 1 } })));
}

TEST(VariantCallDictionary, WritesFollowTheSharedFlag) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Dictionary after; // the caller's entries afterwards
	};
	const Case cases[] = {
		{ "clear", {}, Dictionary() },
		{ "erase", { "a" }, dict({ { "b", 2 } }) },
		{ "parse_json", { "{\"c\":3}" }, dict({ { "a", 1 }, { "b", 2 }, { "c", 3.0 } }) },
	};
	for (bool shared : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.method) + (shared ? " shared" : " unshared"));
			Variant first = dict({ { "a", 1 }, { "b", 2 } }, shared);
			Variant second = first;
			call_ok(first, c.method, c.args);
			EXPECT_TRUE(same_entries(first, c.after));
			// Only a shared dictionary shows the change through the other holder.
			EXPECT_TRUE(same_entries(second, shared ? c.after : dict({ { "a", 1 }, { "b", 2 } })));
		}
	}
}

TEST(VariantCallDictionary, ParseJsonOfANonObjectIsReported) {
	OutputCapture cap;
	Variant self = dict({ { "b", 1 } });
	Variant got = call_ok(self, "parse_json", { "[1, 2]" });
	EXPECT_TRUE(same_variant(got, 42)); // ERR_PARSE_ERROR
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' err!=OK ' is true. returned: err" }));
	EXPECT_TRUE(same_entries(self, dict({ { "b", 1 } })));

	// Members read before the fault stay.
	cap.take();
	Variant part = Dictionary();
	EXPECT_TRUE(same_variant(call_ok(part, "parse_json", { "{\"a\":1, 5}" }), 42));
	EXPECT_EQ(cap.errors().size(), 1u);
	EXPECT_TRUE(same_entries(part, dict({ { "a", 1.0 } })));
}

// ---- Array -----------------------------------------------------------------

TEST(VariantCallArray, EveryMethod) {
	Array shared(true);
	shared.push_back(1);
	run_container_rows({
			{ "size", Array(), {}, 0, Array() },
			{ "size", arr({ 1, 2, 3 }), {}, 3, arr({ 1, 2, 3 }) },
			{ "empty", Array(), {}, true, Array() },
			{ "empty", arr({ 1 }), {}, false, arr({ 1 }) },
			{ "clear", arr({ 1, 2 }), {}, Variant(), Array() },
			// djb2 over the element hashes from 5381*33; an int hashes to itself.
			{ "hash", Array(), {}, 177573, Array() },
			{ "hash", arr({ 1 }), {}, 177573 * 33 + 1, arr({ 1 }) },
			{ "hash", arr({ 2141623739 }), {}, INT32_MIN, arr({ 2141623739 }) }, // top bit set: negative
			{ "push_back", arr({ 1 }), { 2 }, Variant(), arr({ 1, 2 }) },
			{ "push_back", Array(), { Variant() }, Variant(), arr({ Variant() }) },
			{ "append", arr({ 1 }), { "x" }, Variant(), arr({ 1, "x" }) },
			{ "resize", Array(), { 3 }, Variant(), arr({ Variant(), Variant(), Variant() }) },
			{ "resize", arr({ 1, 2 }), { 0 }, Variant(), Array() },
			{ "resize", arr({ 1, 2, 3 }), { 1.9 }, Variant(), arr({ 1 }) }, // truncated size
			{ "insert", arr({ 1, 3 }), { 1, 2 }, Variant(), arr({ 1, 2, 3 }) },
			{ "insert", arr({ 1 }), { 1, 2 }, Variant(), arr({ 1, 2 }) }, // at the size: appends
			{ "insert", arr({ 1, 3 }), { "1", 2 }, Variant(), arr({ 1, 2, 3 }) }, // String position
			{ "remove", arr({ 1, 2, 3 }), { 1 }, Variant(), arr({ 1, 3 }) },
			{ "erase", arr({ 5, 7, 5 }), { 5 }, Variant(), arr({ 7, 5 }) }, // the first only
			{ "erase", arr({ 1, 2 }), { 1.0 }, Variant(), arr({ 1, 2 }) },
			{ "find", arr({ 5, 7, 5 }), { 5 }, 0, arr({ 5, 7, 5 }) },
			{ "find", arr({ 5, 7, 5 }), { 7 }, 1, arr({ 5, 7, 5 }) },
			{ "find", arr({ 1, 2 }), { 1.0 }, -1, arr({ 1, 2 }) },
			{ "sort", arr({ 3, 1, 2 }), {}, Variant(), arr({ 1, 2, 3 }) },
			{ "sort", arr({ "b", "a" }), {}, Variant(), arr({ "a", "b" }) },
			{ "sort", Array(), {}, Variant(), Array() },
			{ "invert", arr({ 1, 2, 3 }), {}, Variant(), arr({ 3, 2, 1 }) },
			{ "invert", arr({ 1, 2, 3, 4 }), {}, Variant(), arr({ 4, 3, 2, 1 }) },
			{ "invert", Array(), {}, Variant(), Array() },
			{ "is_shared", Array(), {}, false, Array() },
			{ "is_shared", shared, {}, true, shared },
	});
}

TEST(VariantCallArray, BadPositionsAreReportedAndChangeNothing) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
		const char *message;
	};
	const Case cases[] = {
		{ "insert", { 3, 9 }, "Index p_pos out of size (size()+1)." },
		{ "insert", { -1, 9 }, "Index p_pos out of size (size()+1)." },
		{ "remove", { 2 }, "Index p_index out of size (size())." },
		{ "remove", { -1 }, "Index p_index out of size (size())." },
		{ "resize", { -1 }, "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" },
		// An int is no object: the sort reports the missing one.
		{ "sort_custom", { 5, "greater" }, "Parameter ' p_obj ' is null." },
		{ "sort_custom", { (const Object *)nullptr, "greater" }, "Parameter ' p_obj ' is null." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		OutputCapture cap;
		Variant self = arr({ 2, 1 });
		CE err;
		Variant got = call(self, c.method, c.args, err);
		EXPECT_EQ(err.error, CE::CALL_OK);
		EXPECT_EQ(got.get_type(), Variant::NIL);
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ c.message }));
		EXPECT_TRUE(same_variant(self, arr({ 2, 1 })));
	}
}

TEST(VariantCallArray, SortCustomCallsTheObjectsMethod) {
	Comparer *cmp = memnew(Comparer);
	Variant obj = (const Object *)cmp;

	Variant self = arr({ 2, 3, 1, 5, 4 });
	EXPECT_EQ(call_ok(self, "sort_custom", { obj, "greater" }).get_type(), Variant::NIL);
	EXPECT_TRUE(same_variant(self, arr({ 5, 4, 3, 2, 1 })));
	EXPECT_GT(cmp->calls, 0);

	// The name may come as any value whose text is the method's name.
	self = arr({ 1, 3, 2 });
	call_ok(self, "sort_custom", { obj, NodePath("greater") });
	EXPECT_TRUE(same_variant(self, arr({ 3, 2, 1 })));

	// A method the object lacks: every comparison is "not less", nothing is
	// reported and no element is lost or doubled.
	{
		OutputCapture cap;
		self = arr({ 2, 3, 1 });
		call_ok(self, "sort_custom", { obj, "nope" });
		Array got = self;
		std::vector<int> ints;
		for (int i = 0; i < got.size(); i++)
			ints.push_back(got[i]);
		std::sort(ints.begin(), ints.end());
		EXPECT_EQ(ints, std::vector<int>({ 1, 2, 3 }));
		EXPECT_EQ(cap.text(), "");
	}
	memdelete(cmp);
}

TEST(VariantCallArray, ChangesFollowTheSharedFlag) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
	};
	const Case cases[] = {
		{ "push_back", { 9 } },
		{ "append", { 9 } },
		{ "clear", {} },
		{ "sort", {} },
		{ "invert", {} },
		{ "resize", { 1 } },
		{ "insert", { 0, 9 } },
		{ "remove", { 0 } },
		{ "erase", { 3 } },
	};
	for (bool shared : { false, true }) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.method) + (shared ? " shared" : " unshared"));
			Array a(shared);
			for (int v : { 3, 1, 2 })
				a.push_back(v);
			Variant first = a;
			Variant second = first;
			call_ok(first, c.method, c.args);
			// The caller's own value always changes.
			EXPECT_FALSE(same_variant(first, arr({ 3, 1, 2 })));
			EXPECT_EQ(same_variant(second, arr({ 3, 1, 2 })), !shared);
			EXPECT_TRUE(same_variant(second, first) == shared);
		}
	}
}

TEST(VariantCallArray, EqualElementsHashAlike) {
	Variant a = arr({ 1, "x", 2.5 });
	Variant b = arr({ 1, "x", 2.5 });
	Variant c = arr({ 1, "x", 2 });
	EXPECT_EQ(int(call_ok(a, "hash")), int(call_ok(b, "hash")));
	EXPECT_NE(int(call_ok(a, "hash")), int(call_ok(c, "hash")));
}

TEST(VariantCallArray, PushBackAndAppendAgree) {
	Variant a = Array(), b = Array();
	for (const Variant &v : { Variant(1), Variant("s"), Variant(Vector2(1, 2)) }) {
		call_ok(a, "push_back", { v });
		call_ok(b, "append", { v });
	}
	EXPECT_TRUE(same_variant(a, b));
	EXPECT_TRUE(same_variant(a, arr({ 1, "s", Vector2(1, 2) })));
}

TEST(VariantCallArray, KeysAreAnUnsharedArray) {
	Variant d = dict({ { "a", 1 } }, true);
	Variant keys = call_ok(d, "keys");
	EXPECT_TRUE(same_variant(call_ok(keys, "is_shared"), false));
}

// ---- Dispatch and the registered rows -------------------------------------

TEST(VariantCallContainers, MissingAndSurplusArguments) {
	// No method here has a default: one missing argument is too few, the
	// handler does not run and the result is nil.
	run_error_rows({
			{ arr({ 1 }), "insert", { 0 }, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant() },
			{ arr({ 1 }), "push_back", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant() },
			{ arr({ 1 }), "sort_custom", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant() },
			{ dict({ { "a", 1 } }), "erase", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant() },
			{ dict({ { "a", 1 } }), "parse_json", {}, CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant() },
			{ arr({ 2 }), "length", {}, CE::CALL_ERROR_INVALID_METHOD, 0, Variant() },
			{ Dictionary(), "push_back", { 1 }, CE::CALL_ERROR_INVALID_METHOD, 0, Variant() },
	});

	// Surplus arguments are ignored.
	Variant a = arr({ 1, 2 });
	EXPECT_TRUE(same_variant(call_ok(a, "size", { 7, 8 }), 2));
	call_ok(a, "remove", { 0, 99 });
	EXPECT_TRUE(same_variant(a, arr({ 2 })));
}

TEST(VariantCallContainers, MethodLists) {
	struct Case {
		Variant value;
		int count;
		const char *method;
		std::vector<Variant::Type> arg_types;
	};
	const Case cases[] = {
		{ Dictionary(), 9, "has", { Variant::NIL } },
		{ Dictionary(), 9, "parse_json", { Variant::STRING } },
		{ Dictionary(), 9, "keys", {} },
		{ Array(), 15, "insert", { Variant::INT, Variant::NIL } },
		{ Array(), 15, "sort_custom", { Variant::OBJECT, Variant::STRING } },
		{ Array(), 15, "resize", { Variant::INT } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		List<MethodInfo> list;
		c.value.get_method_list(&list);
		EXPECT_EQ(list.size(), c.count);
		for (List<MethodInfo>::Element *E = list.front(); E; E = E->next())
			EXPECT_EQ(E->get().default_arguments.size(), 0); // no defaults in these tables
		const MethodInfo *found = find_method(list, c.method);
		ASSERT_NE(found, nullptr);
		EXPECT_EQ(arg_types(*found), c.arg_types);
		EXPECT_TRUE(c.value.has_method(StringName(c.method)));
	}
}
