/*************************************************************************/
/*  test_packed_data_container.cpp                                       */
/*************************************************************************/
#include "core/packed_data_container.h"

#include "core/io/marshalls.h"
#include "core/object_type_db.h"
#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::arr;
using varlo_test::OutputCapture;
using varlo_test::same_variant;

namespace {

typedef std::vector<uint8_t> PdcBytes;

PdcBytes pdc_bytes(const Ref<PackedDataContainer> &p_pdc) {
	DVector<uint8_t> d = p_pdc->_get_data();
	PdcBytes out(d.size());
	for (int i = 0; i < d.size(); i++)
		out[i] = d.get(i);
	return out;
}

DVector<uint8_t> pdc_dvector(const PdcBytes &p_bytes) {
	DVector<uint8_t> d;
	for (uint8_t b : p_bytes)
		d.push_back(b);
	return d;
}

Ref<PackedDataContainer> pdc_packed(const Variant &p_value) {
	Ref<PackedDataContainer> pdc = memnew(PackedDataContainer);
	EXPECT_EQ(pdc->pack(p_value), OK);
	return pdc;
}

Ref<PackedDataContainer> pdc_from_bytes(const PdcBytes &p_bytes) {
	Ref<PackedDataContainer> pdc = memnew(PackedDataContainer);
	pdc->_set_data(pdc_dvector(p_bytes));
	return pdc;
}

// The binary encoding of a value.
PdcBytes pdc_encoded(const Variant &p_value) {
	int len = 0;
	EXPECT_EQ(encode_variant(p_value, nullptr, len), OK);
	PdcBytes out(len);
	EXPECT_EQ(encode_variant(p_value, out.data(), len), OK);
	return out;
}

// Little-endian words, for building blocks by hand.
PdcBytes pdc_words(std::initializer_list<uint32_t> p_words) {
	PdcBytes out;
	for (uint32_t w : p_words) {
		uint8_t b[4];
		encode_uint32(w, b);
		out.insert(out.end(), b, b + 4);
	}
	return out;
}

PdcBytes pdc_cat(std::initializer_list<PdcBytes> p_parts) {
	PdcBytes out;
	for (const PdcBytes &p : p_parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

// The items a script's for loop sees: the Variant iteration protocol, which
// calls the object's "_iter_*" methods by name. Bounded, so that a fault
// shows as a failure rather than a hang.
std::vector<Variant> pdc_walk(const Variant &p_container) {
	std::vector<Variant> items;
	Variant iter;
	bool valid = false;
	bool more = p_container.iter_init(iter, valid);
	EXPECT_TRUE(valid);
	while (more && items.size() < 10000) {
		items.push_back(p_container.iter_get(iter, valid));
		EXPECT_TRUE(valid);
		more = p_container.iter_next(iter, valid);
		EXPECT_TRUE(valid);
	}
	return items;
}

Variant pdc_getvar(const Variant &p_container, const Variant &p_key, bool &r_valid) {
	Object *obj = p_container;
	r_valid = false;
	return obj ? obj->getvar(p_key, &r_valid) : Variant();
}

// Rebuilds plain arrays and dictionaries from a container or view, reading
// it as a script would: iteration for the elements or keys, keyed reads for
// the values, "_is_dictionary" to tell the two apart.
Variant pdc_unpack(const Variant &p_node, bool p_is_dict) {
	std::vector<Variant> items = pdc_walk(p_node);
	Array a;
	Dictionary d;
	for (size_t i = 0; i < items.size(); i++) {
		Variant key = p_is_dict ? items[i] : Variant((int)i);
		bool valid = false;
		Variant value = pdc_getvar(p_node, key, valid);
		EXPECT_TRUE(valid);
		if (!p_is_dict) {
			EXPECT_TRUE(same_variant(value, items[i]) || value.get_type() == Variant::OBJECT);
		}
		Object *obj = value;
		if (value.get_type() == Variant::OBJECT && obj && obj->is_type("PackedDataContainerRef"))
			value = pdc_unpack(value, obj->call("_is_dictionary"));
		if (p_is_dict)
			d[key] = value;
		else
			a.push_back(value);
	}
	if (p_is_dict)
		return d;
	return a;
}

// Deep comparison of plain trees; dictionaries by contents.
bool pdc_same_tree(const Variant &a, const Variant &b) {
	if (a.get_type() != b.get_type())
		return false;
	if (a.get_type() == Variant::ARRAY) {
		Array x = a, y = b;
		if (x.size() != y.size())
			return false;
		for (int i = 0; i < x.size(); i++)
			if (!pdc_same_tree(x[i], y[i]))
				return false;
		return true;
	}
	if (a.get_type() == Variant::DICTIONARY) {
		Dictionary x = a, y = b;
		if (x.size() != y.size())
			return false;
		List<Variant> keys;
		x.get_key_list(&keys);
		for (const List<Variant>::Element *E = keys.front(); E; E = E->next())
			if (!y.has(E->get()) || !pdc_same_tree(x[E->get()], y[E->get()]))
				return false;
		return true;
	}
	return same_variant(a, b);
}

const char *const PDC_READ_FAILED = "Condition ' err!=OK ' is true. returned: Variant()";
const char *const PDC_SIZE_FAILED = "Condition ' err!=OK ' is true. returned: -1";

} // namespace

TEST(PackedDataContainer, ArrayWithSharedStringHasExactBytes) {
	Ref<PackedDataContainer> pdc = pdc_packed(arr({ 7, "x", "x" }));
	PdcBytes expected = pdc_cat({
			pdc_words({ 0xFFFFFFFE, 3, 20, 28, 28 }),
			pdc_words({ 2, 7 }), // INT 7 at 20
			pdc_words({ 4, 1 }), { 'x', 0, 0, 0 }, // STRING "x" at 28, stored once
	});
	EXPECT_EQ(pdc_bytes(pdc), expected);
	EXPECT_EQ(pdc->size(), 3);
}

TEST(PackedDataContainer, DictionaryHasExactBytes) {
	Dictionary d;
	d["b"] = 1;
	Ref<PackedDataContainer> pdc = pdc_packed(d);
	PdcBytes expected = pdc_cat({
			pdc_words({ 0xFFFFFFFF, 1, 177671, 20, 32 }),
			pdc_words({ 4, 1 }),
			{ 'b', 0, 0, 0 },
			pdc_words({ 2, 1 }),
	});
	EXPECT_EQ(pdc_bytes(pdc), expected);
	bool valid = false;
	EXPECT_TRUE(same_variant(pdc->getvar("b", &valid), 1));
	EXPECT_TRUE(valid);
}

TEST(PackedDataContainer, NestedTreesSurviveEveryWayBack) {
	Dictionary deep;
	deep["deep"] = arr({ Array(), Dictionary(), arr({ arr({ 1 }) }) });
	Dictionary top;
	top["name"] = "pdc";
	top[3] = arr({ 1, 2.5, "name", Vector2(1, 2) });
	top[Vector2(1, 2)] = Color(0.5, 0.25, 1, 0.75);
	top["nested"] = deep;
	top[2.5] = varlo_test::dvec<uint8_t>({ 1, 200 });
	Array tree = arr({ top, arr({ "x", "x", top }), 42, Variant(), true, "name" });

	Ref<PackedDataContainer> packed = pdc_packed(tree);
	struct Way {
		const char *name;
		Ref<PackedDataContainer> pdc;
	};
	Ref<PackedDataContainer> copied = memnew(PackedDataContainer);
	copied->_set_data(packed->_get_data());
	Ref<PackedDataContainer> by_property = memnew(PackedDataContainer);
	bool valid = false;
	by_property->set("__data__", packed->get("__data__"), &valid);
	EXPECT_TRUE(valid);
	const Way ways[] = { { "packed", packed }, { "_set_data", copied }, { "__data__", by_property } };
	for (const Way &way : ways) {
		SCOPED_TRACE(way.name);
		EXPECT_EQ(way.pdc->size(), tree.size());
		EXPECT_TRUE(pdc_same_tree(pdc_unpack(way.pdc, false), tree));
	}
}

TEST(PackedDataContainer, EveryLeafTypeRoundTrips) {
	std::vector<Variant> samples = varlo_test::sample_values();
	Array leaves;
	for (const Variant &v : samples)
		if (v.get_type() != Variant::ARRAY && v.get_type() != Variant::DICTIONARY)
			leaves.push_back(v);
	Ref<PackedDataContainer> pdc = pdc_packed(leaves);
	ASSERT_EQ(pdc->size(), leaves.size());
	for (int i = 0; i < leaves.size(); i++) {
		SCOPED_TRACE(Variant::get_type_name(leaves[i].get_type()).utf8().get_data());
		bool valid = false;
		Variant got = pdc->getvar(i, &valid);
		EXPECT_TRUE(valid);
		const bool handle = leaves[i].get_type() == Variant::_RID || leaves[i].get_type() == Variant::OBJECT;
		// Compared by encoding: images and paths compare by identity.
		EXPECT_EQ(pdc_encoded(got), pdc_encoded(handle ? Variant() : leaves[i]));
	}
}

TEST(PackedDataContainer, ArrayIndexLookups) {
	Ref<PackedDataContainer> pdc = pdc_packed(arr({ 10, 20, 30 }));
	struct Row {
		Variant key;
		bool found;
		int value;
	} rows[] = {
		{ 0, true, 10 },
		{ 1, true, 20 },
		{ 1.9, true, 20 }, // truncated
		{ 2, true, 30 },
		{ 3, false, 0 },
		{ -1, false, 0 },
		{ "1", false, 0 },
		{ Variant(), false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.key).utf8().get_data());
		bool valid = !row.found;
		Variant got = pdc->getvar(row.key, &valid);
		EXPECT_EQ(valid, row.found);
		EXPECT_TRUE(same_variant(got, row.found ? Variant(row.value) : Variant()));
	}
}

TEST(PackedDataContainer, DictionaryLookupsWithinAHashRun) {
	// The integer 177671 hashes like the string "b": both share one run.
	Dictionary d;
	d["b"] = 1;
	d[177671] = 2;
	d[Vector3(1, 2, 3)] = "v";
	Ref<PackedDataContainer> pdc = pdc_packed(d);
	struct Row {
		Variant key;
		Variant value; // NIL: not found
	} rows[] = {
		{ "b", 1 },
		{ 177671, 2 },
		{ Vector3(1, 2, 3), "v" },
		{ "c", Variant() },
		{ 177671.0, Variant() }, // a REAL key is another key
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(String(row.key).utf8().get_data());
		bool valid = false;
		Variant got = pdc->getvar(row.key, &valid);
		EXPECT_EQ(valid, row.value.get_type() != Variant::NIL);
		EXPECT_TRUE(same_variant(got, row.value));
	}

	// Same hash, another value: not found.
	Dictionary only_b;
	only_b["b"] = 1;
	bool valid = true;
	EXPECT_TRUE(same_variant(pdc_packed(only_b)->getvar(177671, &valid), Variant()));
	EXPECT_FALSE(valid);
}

TEST(PackedDataContainer, ScriptsIterateKeysInHashOrderAndArraysAsViews) {
	Dictionary d;
	d[300] = "a";
	d[5] = "b";
	d[70000] = "c";
	d["b"] = "d"; // hash 177671
	std::vector<Variant> keys = pdc_walk(Variant(pdc_packed(d)));
	ASSERT_EQ(keys.size(), 4u);
	const Variant expected[] = { 5, 300, 70000, "b" };
	for (int i = 0; i < 4; i++)
		EXPECT_TRUE(same_variant(keys[i], expected[i])) << i;

	Dictionary inner_dict;
	inner_dict["k"] = 1;
	Ref<PackedDataContainer> nested = pdc_packed(arr({ arr({ 1, 2 }), Array(), inner_dict }));
	std::vector<Variant> items = pdc_walk(Variant(nested));
	ASSERT_EQ(items.size(), 3u);
	const struct {
		int size;
		bool is_dict;
	} views[] = { { 2, false }, { 0, false }, { 1, true } };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		Object *obj = items[i];
		ASSERT_TRUE(obj && obj->is_type("PackedDataContainerRef"));
		EXPECT_TRUE(same_variant(obj->call("size"), views[i].size));
		EXPECT_TRUE(same_variant(obj->call("_is_dictionary"), views[i].is_dict));
		EXPECT_EQ(pdc_walk(items[i]).size(), (size_t)views[i].size);
	}
	bool valid = false;
	EXPECT_TRUE(same_variant(pdc_getvar(items[0], 1, valid), 2));
	EXPECT_TRUE(valid);
}

TEST(PackedDataContainer, IterationProtocolSteps) {
	Ref<PackedDataContainer> pdc = pdc_packed(arr({ "p", "q" }));
	Array iter(true);
	iter.push_back(Variant());
	EXPECT_TRUE(same_variant(pdc->_iter_init(iter), true));
	EXPECT_TRUE(same_variant(iter[0], 0));
	EXPECT_TRUE(same_variant(pdc->_iter_get(iter[0]), "p"));
	EXPECT_TRUE(same_variant(pdc->_iter_next(iter), true));
	EXPECT_TRUE(same_variant(iter[0], 1));
	EXPECT_TRUE(same_variant(pdc->_iter_get(1), "q"));
	EXPECT_TRUE(same_variant(pdc->_iter_next(iter), false)); // stepped to the end
	EXPECT_TRUE(same_variant(iter[0], 2));
	EXPECT_TRUE(same_variant(pdc->_iter_next(iter), false)); // past the end: stays
	EXPECT_TRUE(same_variant(iter[0], 2));
	EXPECT_TRUE(same_variant(pdc->_iter_get(2), Variant()));
	EXPECT_TRUE(same_variant(pdc->_iter_get(-1), Variant()));

	Array two(true);
	two.push_back(0);
	two.push_back(0);
	EXPECT_TRUE(same_variant(pdc->_iter_init(two), false));
	EXPECT_TRUE(same_variant(pdc->_iter_next(two), false));
}

TEST(PackedDataContainer, EmptyLeafAndUnpackedContainers) {
	OutputCapture capture;
	struct Row {
		const char *name;
		Ref<PackedDataContainer> pdc;
		int size;
	} rows[] = {
		{ "empty array", pdc_packed(Array()), 0 },
		{ "empty dictionary", pdc_packed(Dictionary()), 0 },
		{ "leaf", pdc_packed(12), -1 },
		{ "never packed", memnew(PackedDataContainer), -1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.pdc->size(), row.size);
		EXPECT_TRUE(pdc_walk(Variant(row.pdc)).empty());
		bool valid = true;
		EXPECT_TRUE(same_variant(row.pdc->getvar(0, &valid), Variant()));
		EXPECT_FALSE(valid);
	}
	EXPECT_TRUE(capture.errors().empty());
}

TEST(PackedDataContainer, HandlesBecomeNilAndRepeatedTextIsStoredOnce) {
	Ref<PackedDataContainer> object = memnew(PackedDataContainer);
	Ref<PackedDataContainer> handles = pdc_packed(arr({ Variant(object.ptr()), varlo_test::sample_rid() }));
	EXPECT_EQ(pdc_bytes(handles), pdc_words({ 0xFFFFFFFE, 2, 16, 20, 0, 0 }));

	String long_text;
	for (int i = 0; i < 100; i++)
		long_text += "0123456789";
	Array many;
	for (int i = 0; i < 1000; i++)
		many.push_back(long_text);
	Ref<PackedDataContainer> pdc = pdc_packed(many);
	EXPECT_EQ(pdc_bytes(pdc).size(), 8u + 4 * 1000 + 8 + 1000);
	EXPECT_TRUE(same_variant(pdc->getvar(999), long_text));
}

TEST(PackedDataContainer, ValueHoldingItselfIsRefusedAndOldBlockKept) {
	Ref<PackedDataContainer> pdc = pdc_packed(arr({ 1 }));
	const PdcBytes before = pdc_bytes(pdc);

	Array self(true);
	self.push_back(1);
	self.push_back(self);
	Dictionary dict_self(true);
	dict_self["me"] = arr({ dict_self });
	const Variant rows[] = { self, dict_self };
	for (const Variant &row : rows) {
		OutputCapture capture;
		EXPECT_EQ(pdc->pack(row), ERR_INVALID_DATA);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' holds_itself ' is true. returned: ERR_INVALID_DATA" });
		EXPECT_EQ(pdc_bytes(pdc), before);
	}
	self.clear(); // break the cycles so that the bodies are freed
	dict_self.clear();

	// A shared array met twice side by side is no cycle.
	Array twice(true);
	twice.push_back(5);
	EXPECT_EQ(pdc->pack(arr({ twice, twice })), OK);
	EXPECT_EQ(pdc->size(), 2);
}

TEST(PackedDataContainer, ViewsKeepTheirContainerAlive) {
	Variant view;
	{
		Ref<PackedDataContainer> pdc = pdc_packed(arr({ arr({ "kept" }) }));
		view = pdc->getvar(0);
	}
	bool valid = false;
	EXPECT_TRUE(same_variant(pdc_getvar(view, 0, valid), "kept"));
	EXPECT_TRUE(valid);
}

TEST(PackedDataContainer, NoViewOfAContainerNoRefOwns) {
	// A view would be the first Ref on the container and free it when it
	// goes, under the owner that made it.
	PackedDataContainer *pdc = memnew(PackedDataContainer);
	ASSERT_EQ(pdc->pack(arr({ arr({ 1 }), 2 })), OK);
	OutputCapture capture;
	bool valid = true;
	EXPECT_TRUE(same_variant(pdc->getvar(0, &valid), Variant()));
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !is_adopted() ' is true. returned: Variant()" });
	EXPECT_TRUE(same_variant(pdc->getvar(1), 2)); // leaves still read
	memdelete(pdc);
}

TEST(PackedDataContainer, ForeignBlocksAreCheckedBeforeUse) {
	const PdcBytes int_leaf = pdc_words({ 2, 9 });
	struct Row {
		const char *name;
		PdcBytes bytes;
		int size; // of the root
		bool size_reports; // false: size reads quietly
		Variant key; // a key whose read must fail with a report
		const char *decode_report; // the decoder's own report first, if any
	} rows[] = {
		{ "tag cut short", { 0xFE, 0xFF }, -1, true, 0, nullptr },
		{ "count cut short", pdc_words({ 0xFFFFFFFE }), -1, true, 0, nullptr },
		{ "array table past the end", pdc_words({ 0xFFFFFFFE, 2, 12 }), -1, true, 0, nullptr },
		{ "count wraps when multiplied", pdc_words({ 0xFFFFFFFF, 0x40000000, 0, 0, 0 }), -1, true, "k", nullptr },
		{ "element past the end", pdc_words({ 0xFFFFFFFE, 1, 1000 }), 1, false, 0, nullptr },
		{ "element straddles the end", pdc_words({ 0xFFFFFFFE, 1, 10 }), 1, false, 0, nullptr },
		{ "element is the root (cycle)", pdc_words({ 0xFFFFFFFE, 1, 0 }), 1, false, 0, nullptr },
		// Entry 1 points at entry 0, whose word reads as an array tag.
		{ "element inside its own table", pdc_words({ 0xFFFFFFFE, 2, 0xFFFFFFFE, 8 }), 2, false, 1, nullptr },
		{ "leaf that does not decode", pdc_words({ 0xFFFFFFFE, 1, 12, 4, 1000 }), 1, false, 0,
				"Condition ' (int)strlen>len ' is true. returned: ERR_INVALID_DATA" },
		{ "dictionary key past the end", pdc_cat({ pdc_words({ 0xFFFFFFFF, 1, 2, 999, 20 }), int_leaf }), 1, false, 2, nullptr },
		{ "dictionary value past the end", pdc_cat({ pdc_words({ 0xFFFFFFFF, 1, 9, 20, 999 }), int_leaf }), 1, false, 9, nullptr },
		{ "dictionary value is the root", pdc_cat({ pdc_words({ 0xFFFFFFFF, 1, 9, 20, 0 }), int_leaf }), 1, false, 9, nullptr },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Ref<PackedDataContainer> pdc = pdc_from_bytes(row.bytes);
		OutputCapture capture;
		EXPECT_EQ(pdc->size(), row.size);
		std::vector<std::string> size_errors;
		if (row.size_reports)
			size_errors.push_back(PDC_SIZE_FAILED);
		EXPECT_EQ(capture.errors(), size_errors);
		capture.take();

		bool valid = true;
		EXPECT_TRUE(same_variant(pdc->getvar(row.key, &valid), Variant()));
		EXPECT_FALSE(valid);
		std::vector<std::string> lookup_errors;
		if (row.decode_report)
			lookup_errors.push_back(row.decode_report);
		lookup_errors.push_back(PDC_READ_FAILED);
		EXPECT_EQ(capture.errors(), lookup_errors);
	}
}

TEST(PackedDataContainer, CycleOfTwoArraysEndsEveryWalk) {
	// Root array at 0 whose element is an array at 12, whose element points
	// back at the root: the forward link is good, the backward one refused.
	Ref<PackedDataContainer> pdc = pdc_from_bytes(pdc_words({ 0xFFFFFFFE, 1, 12, 0xFFFFFFFE, 1, 0 }));
	bool valid = false;
	Variant inner = pdc->getvar(0, &valid);
	ASSERT_TRUE(valid);
	OutputCapture capture;
	std::vector<Variant> items = pdc_walk(inner);
	ASSERT_EQ(items.size(), 1u);
	EXPECT_TRUE(same_variant(items[0], Variant()));
	EXPECT_TRUE(same_variant(pdc_getvar(inner, 0, valid), Variant()));
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ PDC_READ_FAILED, PDC_READ_FAILED }));
}

TEST(PackedDataContainer, ViewsReadTheReplacedBlockSafely) {
	Ref<PackedDataContainer> pdc = pdc_packed(arr({ 1, 2, arr({ 3 }) }));
	Variant view = pdc->getvar(2);
	pdc->_set_data(pdc_dvector(pdc_words({ 0xFFFFFFFE, 0 })));
	OutputCapture capture;
	Object *obj = view;
	EXPECT_TRUE(same_variant(obj->call("size"), -1));
	EXPECT_TRUE(same_variant(obj->call("_is_dictionary"), false));
	EXPECT_TRUE(pdc_walk(view).empty());
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ PDC_SIZE_FAILED, "Condition ' err!=OK ' is true. returned: 0", PDC_SIZE_FAILED }));
}

TEST(PackedDataContainer, ScriptInterface) {
	struct Row {
		const char *type;
		const char *method;
	} rows[] = {
		{ "PackedDataContainer", "_set_data" },
		{ "PackedDataContainer", "_get_data" },
		{ "PackedDataContainer", "_iter_init" },
		{ "PackedDataContainer", "_iter_get" },
		{ "PackedDataContainer", "_iter_next" },
		{ "PackedDataContainer", "pack" },
		{ "PackedDataContainer", "size" },
		{ "PackedDataContainerRef", "size" },
		{ "PackedDataContainerRef", "_iter_init" },
		{ "PackedDataContainerRef", "_iter_get" },
		{ "PackedDataContainerRef", "_iter_next" },
		{ "PackedDataContainerRef", "_is_dictionary" },
	};
	for (const Row &row : rows)
		EXPECT_NE(ObjectTypeDB::get_method(row.type, row.method), nullptr) << row.type << "." << row.method;

	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list("PackedDataContainer", &props, true);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "__data__");
	EXPECT_EQ(props.front()->get().type, Variant::RAW_ARRAY);
	EXPECT_EQ(props.front()->get().usage, 7u);
	List<PropertyInfo> ref_props;
	ObjectTypeDB::get_property_list("PackedDataContainerRef", &ref_props, true);
	EXPECT_EQ(ref_props.size(), 0);

	Ref<PackedDataContainer> pdc = memnew(PackedDataContainer);
	Variant tree = arr({ "s", 4 });
	const Variant *args[] = { &tree };
	Variant::CallError ce;
	EXPECT_TRUE(same_variant(pdc->call("pack", args, 1, ce), (int)OK));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(same_variant(pdc->call("size"), 2));
	EXPECT_TRUE(same_variant(pdc->call("_iter_get", 1), 4));
}
