/*************************************************************************/
/*  test_variant.cpp                                                     */
/*************************************************************************/

// Variant storage and lifetime: type names, construction from every source,
// copy/assign/clear of every type, object references, argument vectors and
// the five-argument call.

#include "core/image.h"
#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/reference.h"
#include "core/variant.h"

#include "support/test_env.h"
#include "variant_test_values.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

using namespace varlo_test;

TEST(Variant, TypeNames) {
	const char *expected[] = {
		"Nil", "bool", "int", "float", "String", "Vector2", "Rect2", "Vector3", "Matrix32", "Plane",
		"Quat", "AABB", "Matrix3", "Transform", "Color", "Image", "NodePath", "RID", "Object", "InputEvent",
		"Dictionary", "Array", "RawArray", "IntArray", "RealArray", "StringArray", "Vector2Array",
		"Vector3Array", "ColorArray"
	};
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		SCOPED_TRACE(t);
		EXPECT_EQ(Variant::get_type_name((Variant::Type)t), String(expected[t]));
	}
	EXPECT_EQ(Variant::get_type_name(Variant::VARIANT_MAX), String());
	EXPECT_EQ(Variant::get_type_name((Variant::Type)-1), String());
}

TEST(Variant, LayoutIsTagAndSixteenBytes) {
	EXPECT_EQ(sizeof(Variant), 24u);
	EXPECT_EQ(sizeof(Variant::Type), 4u);
}

// Every integer source becomes a 32-bit INT; reals become doubles.
TEST(Variant, NumberConstruction) {
	struct Row {
		const char *what;
		Variant value;
		Variant::Type type;
		int64_t as_int;
		double as_real;
	};
	const Row rows[] = {
		{ "bool true", Variant(true), Variant::BOOL, 1, 0 },
		{ "int -7", Variant(-7), Variant::INT, -7, 0 },
		{ "unsigned 4294967295", Variant(4294967295u), Variant::INT, -1, 0 },
		{ "unsigned 2147483648", Variant(2147483648u), Variant::INT, INT32_MIN, 0 },
		{ "short -3", Variant((short)-3), Variant::INT, -3, 0 },
		{ "unsigned short 65535", Variant((unsigned short)65535), Variant::INT, 65535, 0 },
		{ "signed char -56", Variant((signed char)-56), Variant::INT, -56, 0 },
		{ "unsigned char 200", Variant((unsigned char)200), Variant::INT, 200, 0 },
		{ "int64 4294967301", Variant((int64_t)4294967301LL), Variant::INT, 5, 0 },
		{ "int64 -4294967297", Variant((int64_t)-4294967297LL), Variant::INT, -1, 0 },
		{ "uint64 2^32+2^31", Variant((uint64_t)6442450944ULL), Variant::INT, INT32_MIN, 0 },
		{ "float 0.1", Variant(0.1f), Variant::REAL, 0, (double)0.1f },
		{ "double 0.1", Variant(0.1), Variant::REAL, 0, 0.1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.value.get_type(), r.type);
		if (r.type == Variant::REAL)
			EXPECT_EQ((double)r.value, r.as_real);
		else
			EXPECT_EQ((int64_t)r.value, r.as_int);
	}
	// The float's own nearest double, not the double 0.1.
	EXPECT_EQ((double)Variant(0.1f), 0.100000001490116119384765625);
}

TEST(Variant, TextConstruction) {
	const CharType wide[] = { 'h', 0x263A, 'i', 0 };
	struct Row {
		const char *what;
		Variant value;
		String text;
	};
	const Row rows[] = {
		{ "String", Variant(String("abc")), String("abc") },
		{ "StringName", Variant(StringName("name")), String("name") },
		{ "C string, one code point per byte", Variant("\xE9x"), String("\xE9x") },
		{ "wide C string", Variant(wide), String(wide) },
		{ "empty", Variant(""), String() },
		{ "address", Variant(IP_Address(1, 2, 3, 4)), String("1.2.3.4") },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		ASSERT_EQ(r.value.get_type(), Variant::STRING);
		EXPECT_TRUE(String(r.value) == r.text);
	}
	EXPECT_EQ(String(Variant("\xE9")).ord_at(0), (CharType)-23);
}

// The in-place views show the payload the value holds, and are null for
// every other type.
TEST(Variant, InPlaceViewsOfStringArrayAndDictionary) {
	const String text = "abc";
	Array list;
	list.push_back(1);
	Dictionary dict;
	dict["k"] = 2;
	const Variant values[] = { Variant(), Variant(3), Variant(text), Variant(list), Variant(dict), Variant(StringName("abc")) };
	for (const Variant &v : values) {
		SCOPED_TRACE(Variant::get_type_name(v.get_type()).utf8().get_data());
		EXPECT_EQ(v.get_string_ptr() != nullptr, v.get_type() == Variant::STRING);
		EXPECT_EQ(v.get_array_ptr() != nullptr, v.get_type() == Variant::ARRAY);
		EXPECT_EQ(v.get_dictionary_ptr() != nullptr, v.get_type() == Variant::DICTIONARY);
	}
	EXPECT_EQ(values[2].get_string_ptr()->c_str(), text.c_str());
	ASSERT_EQ(values[3].get_array_ptr()->size(), 1);
	EXPECT_EQ(int((*values[3].get_array_ptr())[0]), 1);
	EXPECT_EQ(int((*values[4].get_dictionary_ptr())["k"]), 2);
	EXPECT_EQ(*values[5].get_string_ptr(), text);
}

// A copy of a held text made in raw storage shares the text's block and
// holds a count of its own: with the copy gone the text is again the block's
// only holder (a write stays in place); while it lives, a write to the text
// leaves the copy's block and code points alone.
TEST(Variant, HeldStringCopySharesTheBlockWithItsOwnCount) {
	const char *const texts[] = { "", "k", "a key of more than eight code points" };
	for (const char *t : texts) {
		SCOPED_TRACE(t);
		String text = t;
		const CharType *block = text.c_str();
		alignas(Variant) unsigned char raw[sizeof(Variant)];
		Variant::construct_held_string(raw, text);
		Variant *copy = reinterpret_cast<Variant *>(raw);
		ASSERT_EQ(copy->get_type(), Variant::STRING);
		EXPECT_EQ(copy->get_string_ptr()->c_str(), block);
		EXPECT_TRUE(*copy->get_string_ptr() == String(t));
		copy->~Variant();
		if (text.empty())
			continue;
		text[0] = 'X';
		EXPECT_EQ(text.c_str(), block) << "the released copy left a count behind";

		Variant::construct_held_string(raw, text);
		text[0] = 'Y';
		EXPECT_NE(text.c_str(), block) << "the copy took no count";
		EXPECT_EQ(copy->get_string_ptr()->c_str(), block);
		EXPECT_EQ(copy->get_string_ptr()->ord_at(0), CharType('X'));
		copy->~Variant();
	}
}

// Each sample has the type its constructor promises and reads back unchanged.
TEST(Variant, EveryTypeConstructsAndReadsBack) {
	std::vector<Variant> s = sample_values();
	ASSERT_EQ((int)s.size(), (int)Variant::VARIANT_MAX);
	for (int t = 0; t < Variant::VARIANT_MAX; t++) {
		SCOPED_TRACE(Variant::get_type_name((Variant::Type)t).utf8().get_data());
		EXPECT_EQ(s[t].get_type(), (Variant::Type)t);
	}
	EXPECT_EQ(Matrix32(s[Variant::MATRIX32]), sample_matrix32());
	EXPECT_EQ(Transform(s[Variant::TRANSFORM]), sample_transform());
	EXPECT_EQ(Plane(s[Variant::PLANE]), Plane(1, 2, 3, 4));
	EXPECT_EQ(Quat(s[Variant::QUAT]), Quat(1, 0, 0, 0));
	EXPECT_EQ(Color(s[Variant::COLOR]), Color(0.5, 0.25, 1, 0.75));
	EXPECT_EQ(AABB(s[Variant::_AABB]), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	EXPECT_TRUE(same_input_event(InputEvent(s[Variant::INPUT_EVENT]), sample_input_event()));
	EXPECT_EQ(RID(s[Variant::_RID]).get_id(), sample_rid().get_id());
	EXPECT_EQ(String(NodePath(s[Variant::NODE_PATH])), String("a/b"));
	EXPECT_EQ(Image(s[Variant::IMAGE]).get_width(), 2);
}

// Assigning every type over every type, copying and self-assigning: the
// result always equals the source (the sanitizer build checks that no
// payload leaks or is released twice).
TEST(Variant, CopyAssignClearEveryPairOfTypes) {
	std::vector<Variant> s = sample_values();
	for (int from = 0; from < Variant::VARIANT_MAX; from++) {
		for (int to = 0; to < Variant::VARIANT_MAX; to++) {
			SCOPED_TRACE(std::string(Variant::get_type_name((Variant::Type)from).utf8().get_data()) + " <- " + Variant::get_type_name((Variant::Type)to).utf8().get_data());
			Variant v = s[from];
			v = s[to];
			EXPECT_TRUE(same_variant(v, s[to]));
			Variant moved = std::move(v);
			EXPECT_TRUE(same_variant(moved, s[to]));
			EXPECT_EQ(v.get_type(), Variant::NIL);
		}
		SCOPED_TRACE(Variant::get_type_name((Variant::Type)from).utf8().get_data());
		Variant v = s[from];
		Variant copy(v);
		EXPECT_TRUE(same_variant(copy, s[from]));
		v = v;
		EXPECT_TRUE(same_variant(v, s[from]));
		copy.clear();
		EXPECT_EQ(copy.get_type(), Variant::NIL);
		EXPECT_TRUE(same_variant(v, s[from])); // the first value survives its copy
	}
}

TEST(Variant, HeapTypesAreNeverShared) {
	Variant *a = new Variant(sample_matrix32());
	Variant b = *a;
	delete a; // b's block is its own
	EXPECT_EQ(Matrix32(b), sample_matrix32());
	Variant c = b;
	c.clear();
	EXPECT_EQ(Matrix32(b), sample_matrix32());
}

TEST(Variant, SharedPayloadsShareTheirStorage) {
	String text = "shared";
	Variant s = text;
	Variant s2 = s;
	EXPECT_EQ(String(s2).c_str(), text.c_str()); // one copy-on-write buffer

	DVector<int> ints = dvec<int>({ 1, 2 });
	Variant a = ints;
	Variant a2 = a;
	EXPECT_EQ(DVector<int>(a2).read().ptr(), ints.read().ptr());
}

// Assigning to a value an element of the only Array that value holds: the
// element must be read before the old payload goes.
TEST(Variant, AssignFromInsideOwnPayload) {
	Array shared(true);
	shared.push_back(String("only"));
	Variant holder = shared;
	const Variant &inside = shared.get(0);
	shared = Array(); // holder now owns the body that holds `inside`
	holder = inside;
	EXPECT_TRUE(same_variant(holder, "only"));

	Array shared2(true);
	shared2.push_back(sample_matrix32());
	Variant holder2 = shared2;
	Variant &inside2 = shared2[0];
	shared2 = Array();
	holder2 = std::move(inside2);
	EXPECT_TRUE(same_variant(holder2, sample_matrix32()));
}

// A text assigned over each kind of value shares the source's block with a
// count of its own, and the old text's count goes: a write to the source
// then copies, and a write to the old text's other holder stays in place
// (the sanitizer build sees the block whose last count the old value held
// freed once).
TEST(Variant, AssigningATextOverEachKindOfValue) {
	const char *const kinds[] = { "nil", "int", "array", "empty text", "same block", "other text, shared", "other text, its last count" };
	for (const char *k : kinds) {
		SCOPED_TRACE(k);
		const std::string kind = k;
		String incoming = "incoming";
		String old_text = "old text";
		const CharType *const old_block = old_text.c_str();
		Variant target;
		if (kind == "int")
			target = 7;
		else if (kind == "array")
			target = Array();
		else if (kind == "empty text")
			target = String();
		else if (kind == "same block")
			target = incoming;
		else if (kind.rfind("other text", 0) == 0)
			target = old_text;
		if (kind == "other text, its last count")
			old_text = String();
		Variant source = incoming;
		target = source;
		source = Variant(); // the target and `incoming` hold the block now
		ASSERT_EQ(target.get_type(), Variant::STRING);
		EXPECT_EQ(target.get_string_ptr()->c_str(), incoming.c_str());
		if (!old_text.empty()) {
			old_text[0] = 'X';
			EXPECT_EQ(old_text.c_str(), old_block) << "the old value kept its count";
		}
		const CharType *const shared_block = incoming.c_str();
		incoming[0] = 'Y';
		EXPECT_NE(incoming.c_str(), shared_block) << "the target took no count";
		EXPECT_TRUE(*target.get_string_ptr() == String("incoming"));
	}

	// The empty text over a text: the target holds no block, the old
	// block's count goes.
	String old_text = "old text";
	const CharType *const old_block = old_text.c_str();
	Variant target = old_text;
	const Variant empty = String();
	target = empty;
	ASSERT_EQ(target.get_type(), Variant::STRING);
	EXPECT_TRUE(target.get_string_ptr()->empty());
	old_text[0] = 'X';
	EXPECT_EQ(old_text.c_str(), old_block);
}

TEST(Variant, IsSharedAndIsRef) {
	struct Row {
		const char *what;
		Variant value;
		bool shared;
	};
	const Row rows[] = {
		{ "null object", Variant((const Object *)nullptr), true },
		{ "empty RefPtr", Variant(RefPtr()), true },
		{ "shared array", Variant(Array(true)), true },
		{ "unshared array", Variant(Array(false)), false },
		{ "shared dictionary", Variant(Dictionary(true)), true },
		{ "unshared dictionary", Variant(Dictionary(false)), false },
		{ "int", Variant(1), false },
		{ "string", Variant("x"), false },
		{ "int array", Variant(dvec<int>({ 1 })), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_EQ(r.value.is_shared(), r.shared);
		EXPECT_FALSE(r.value.is_ref());
	}
	Variant empty_ref = RefPtr();
	EXPECT_EQ(empty_ref.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)empty_ref, nullptr);
}

TEST(Variant, ObjectValuesAndReferenceCounts) {
	Reference *obj = memnew(Reference);
	ObjectID id = obj->get_instance_ID();
	{
		Ref<Reference> holder(obj);
		ASSERT_EQ(obj->reference_get_count(), 1);

		Variant plain = (const Object *)obj;
		EXPECT_EQ(plain.get_type(), Variant::OBJECT);
		EXPECT_FALSE(plain.is_ref());
		EXPECT_EQ(obj->reference_get_count(), 1); // a plain pointer counts nothing

		Variant counted = holder.get_ref_ptr();
		EXPECT_TRUE(counted.is_ref());
		EXPECT_EQ((Object *)counted, obj);
		EXPECT_EQ(obj->reference_get_count(), 2);

		Variant copy = counted;
		EXPECT_EQ(obj->reference_get_count(), 3);
		copy.clear();
		EXPECT_EQ(copy.get_type(), Variant::NIL);
		EXPECT_EQ(obj->reference_get_count(), 2);

		holder.unref(); // the counted value is now the last holder
		EXPECT_EQ(obj->reference_get_count(), 1);
		EXPECT_EQ(ObjectDB::get_instance(id), obj);
		counted.clear();
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr); // freed by the value's release
	}
}

// A counted link whose one member may hold the next link's only count.
class VariantLink : public Reference {
	OBJ_TYPE(VariantLink, Reference);

public:
	static int destroyed;
	Variant next;
	~VariantLink() { destroyed++; }
};
int VariantLink::destroyed = 0;

// An object value assigned over each kind of value: the new object gains
// one count, the old one (if counted) loses one and goes with its last.
TEST(Variant, AssigningAnObjectOverEachKindOfValue) {
	struct Row {
		const char *old_value;
		int new_count; // the new object's count after
		int destroyed; // links destroyed by the assignment
	} rows[] = {
		{ "nil", 2, 0 },
		{ "int", 2, 0 },
		{ "string", 2, 0 },
		{ "same object", 2, 0 },
		{ "plain object", 2, 0 },
		{ "other object, shared", 2, 0 },
		{ "other object, its last count", 2, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.old_value);
		VariantLink::destroyed = 0;
		Ref<VariantLink> incoming(memnew(VariantLink));
		Ref<VariantLink> other(memnew(VariantLink));
		const Variant source = incoming;
		Variant target;
		const std::string kind = r.old_value;
		if (kind == "int")
			target = 7;
		else if (kind == "string")
			target = "text";
		else if (kind == "same object")
			target = incoming;
		else if (kind == "plain object")
			target = (Object *)other.ptr();
		else if (kind.rfind("other object", 0) == 0)
			target = other;
		if (kind == "other object, its last count")
			other.unref();
		// "same object" starts at three: the target's own count goes.
		target = source;
		EXPECT_EQ(incoming->reference_get_count(), r.new_count + 1); // the source's too
		EXPECT_EQ(VariantLink::destroyed, r.destroyed);
		EXPECT_EQ((Object *)target, incoming.ptr());
	}
	VariantLink::destroyed = 0;

	// The new value inside the object whose last count the old one was:
	// taken before the old object goes.
	Variant head = Ref<VariantLink>(memnew(VariantLink));
	VariantLink *first = Object::cast_to<VariantLink>((Object *)head);
	Ref<VariantLink> second(memnew(VariantLink));
	first->next = second;
	second.unref(); // the first link holds the second's only count
	head = first->next;
	EXPECT_EQ(VariantLink::destroyed, 1);
	VariantLink *now = Object::cast_to<VariantLink>((Object *)head);
	ASSERT_NE(now, nullptr);
	EXPECT_EQ(now->reference_get_count(), 1);
	head = Variant();
	EXPECT_EQ(VariantLink::destroyed, 2);
}

// A plain OBJECT value outlives its object: whatever is asked of it then
// is answered from the value alone, as for a null object.
TEST(Variant, ValueOfADeletedObjectNeverReadsIt) {
	Object *obj = memnew(Object);
	const Variant value = obj;
	const Variant copy = value;
	EXPECT_FALSE(value.is_freed_object());
	memdelete(obj);

	EXPECT_TRUE(value.is_freed_object());
	EXPECT_FALSE(Variant((const Object *)nullptr).is_freed_object());
	EXPECT_EQ((Object *)value, nullptr);
	bool valid = true;
	EXPECT_FALSE(value.booleanize(valid));
	EXPECT_TRUE(valid);
	EXPECT_TRUE(value.is_zero());
	EXPECT_EQ(String(value), "[Object:previously freed]");
	EXPECT_EQ(value.get_construct_string(), "null");
	EXPECT_EQ(RID(value), RID());
	EXPECT_FALSE(value.has_method("get_type"));

	Variant::CallError ce;
	Variant(value).call("get_type", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	valid = true;
	EXPECT_EQ(value.get_named("script", &valid), Variant());
	EXPECT_FALSE(valid);
	Variant target = value;
	valid = true;
	target.set_named("script", Variant(), &valid);
	EXPECT_FALSE(valid);
	Variant iter;
	EXPECT_FALSE(value.iter_init(iter, valid));
	EXPECT_FALSE(valid);

	// Equal to the values of the same object and to NIL, to nothing else.
	Object *other = memnew(Object);
	struct Row {
		const char *what;
		Variant with;
		bool equal;
	} rows[] = {
		{ "a copy", copy, true },
		{ "nil", Variant(), true },
		{ "a null object", Variant((const Object *)nullptr), false },
		{ "a live object", Variant(other), false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		Variant result;
		Variant::evaluate(Variant::OP_EQUAL, value, r.with, result, valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(bool(result), r.equal);
	}
	EXPECT_TRUE(value == copy);
	EXPECT_FALSE(value < copy);
	EXPECT_FALSE(copy < value);
	memdelete(other);
}

namespace {

// Uses a value of itself, and of the object that is deleting it, from
// inside its deletion: in its PREDELETE notification, and in its
// destructor. Each use is a call through the value, answered with the ID
// only while the object is whole.
class VariantDeletionProbe : public Object {
public:
	VariantDeletionProbe *inner = nullptr; // deleted inside this one's PREDELETE
	const Object *outer = nullptr; // the object whose PREDELETE deletes this one
	static std::vector<std::string> answers;

	void answer(const char *p_stage) {
		answer_for(p_stage, this);
		if (outer)
			answer_for((std::string(p_stage) + " of the inner, on the outer").c_str(), outer);
	}
	static void answer_for(const char *p_stage, const Object *p_object) {
		Variant value = p_object;
		Variant::CallError ce;
		const Variant id = value.call("get_instance_ID", nullptr, 0, ce);
		answers.push_back(std::string(p_stage) + (ce.error == Variant::CallError::CALL_OK && int(id) == int(p_object->get_instance_ID()) ? ": whole" : ": refused"));
	}
	~VariantDeletionProbe() { answer("destructor"); }

protected:
	void _notificationv(int p_notification, bool p_reversed) override {
		if (p_notification != NOTIFICATION_PREDELETE)
			return;
		answer("predelete");
		if (inner)
			memdelete(inner);
	}
};

std::vector<std::string> VariantDeletionProbe::answers;

} // namespace

// From the start of an object's deletion, a look-up by ID refuses it (so
// that no other thread's use begins); the thread that runs the deletion
// still reaches it through values until the deletion returns, and so does
// a deletion nested in it.
TEST(Variant, AValueReachesItsObjectFromInsideItsDeletionOnThatThread) {
	VariantDeletionProbe *outer = memnew(VariantDeletionProbe);
	outer->inner = memnew(VariantDeletionProbe);
	outer->inner->outer = outer;
	const ObjectID id = outer->get_instance_ID();
	VariantDeletionProbe::answers.clear();
	memdelete(outer);
	const std::vector<std::string> expected = {
		"predelete: whole",
		"predelete: whole",
		"predelete of the inner, on the outer: whole",
		"destructor: whole",
		"destructor of the inner, on the outer: whole",
		"destructor: whole",
	};
	EXPECT_EQ(VariantDeletionProbe::answers, expected);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(Variant, TypedArraysFromVectors) {
	Vector<int> ints;
	ints.push_back(1);
	ints.push_back(-2);
	ints.push_back(3);
	Vector<Vector2> no_vectors;
	Vector<Variant> no_variants;
	Vector<float> reals;
	reals.push_back(0.5f);
	Vector<String> texts;
	texts.push_back("a");
	Vector<uint8_t> bytes;
	bytes.push_back(255);
	Vector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	Vector<Color> colors;
	colors.push_back(Color(0.5, 0.5, 0.5));

	struct Row {
		const char *what;
		Variant value;
		Variant expected;
	};
	const Row rows[] = {
		{ "Vector<int>", Variant(ints), Variant(dvec<int>({ 1, -2, 3 })) },
		{ "empty Vector<Vector2>", Variant(no_vectors), Variant(DVector<Vector2>()) },
		{ "empty Vector<Variant>", Variant(no_variants), Variant(Array()) },
		{ "Vector<float>", Variant(reals), Variant(dvec<float>({ 0.5f })) },
		{ "Vector<String>", Variant(texts), Variant(dvec<String>({ "a" })) },
		{ "Vector<uint8_t>", Variant(bytes), Variant(dvec<uint8_t>({ 255 })) },
		{ "Vector<Vector3>", Variant(v3s), Variant(dvec<Vector3>({ Vector3(1, 2, 3) })) },
		{ "Vector<Color>", Variant(colors), Variant(dvec<Color>({ Color(0.5, 0.5, 0.5) })) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		EXPECT_TRUE(same_variant(r.value, r.expected));
	}
}

TEST(Variant, ArraysFromSequences) {
	Vector<Variant> vars;
	vars.push_back(1);
	vars.push_back("two");
	Vector<RID> rids;
	for (int i = 0; i < 3; i++)
		rids.push_back(sample_rid());
	Vector<Plane> planes;
	planes.push_back(Plane(0, 1, 0, 2));
	DVector<Plane> dplanes = dvec<Plane>({ Plane(1, 0, 0, 1), Plane(0, 0, 1, -1) });

	struct Row {
		const char *what;
		Variant value;
		Array expected;
	};
	const Row rows[] = {
		{ "Vector<Variant>", Variant(vars), arr({ 1, "two" }) },
		{ "Vector<RID>", Variant(rids), arr({ sample_rid(), sample_rid(), sample_rid() }) },
		{ "Vector<Plane>", Variant(planes), arr({ Plane(0, 1, 0, 2) }) },
		{ "DVector<Plane>", Variant(dplanes), arr({ Plane(1, 0, 0, 1), Plane(0, 0, 1, -1) }) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		ASSERT_EQ(r.value.get_type(), Variant::ARRAY);
		EXPECT_FALSE(r.value.is_shared());
		EXPECT_TRUE(same_array(r.value, r.expected));
	}
}

TEST(Variant, FacesBecomeVertices) {
	Face3 f0(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
	Face3 f1(Vector3(2, 0, 0), Vector3(0, 2, 0), Vector3(0, 0, 2));
	Variant v = dvec<Face3>({ f0, f1 });
	EXPECT_TRUE(same_variant(v, dvec<Vector3>({ f0.vertex[0], f0.vertex[1], f0.vertex[2], f1.vertex[0], f1.vertex[1], f1.vertex[2] })));
	EXPECT_TRUE(same_variant(Variant(DVector<Face3>()), DVector<Vector3>()));
}

TEST(Variant, Varray) {
	EXPECT_EQ(varray().size(), 0);
	Vector<Variant> five = varray(1, "b", 2.5, Vector2(1, 2), Variant());
	ASSERT_EQ(five.size(), 5);
	EXPECT_TRUE(same_variant(five[0], 1));
	EXPECT_TRUE(same_variant(five[1], "b"));
	EXPECT_TRUE(same_variant(five[2], 2.5));
	EXPECT_TRUE(same_variant(five[3], Vector2(1, 2)));
	EXPECT_TRUE(same_variant(five[4], Variant()));
	EXPECT_EQ(varray(1).size(), 1);
	EXPECT_EQ(varray(1, 2).size(), 2);
	Vector<Variant> three = varray("a", "b", "c");
	ASSERT_EQ(three.size(), 3);
	EXPECT_TRUE(same_variant(three[2], "c"));
	EXPECT_EQ(varray(1, 2, 3, 4).size(), 4);
}

// An object that records what reaches it and answers with a chosen error.
class CallProbe : public Object {
	OBJ_TYPE(CallProbe, Object);

public:
	int argcount = -1;
	Variant first_arg;
	Variant::CallError answer;

	using Object::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		argcount = p_argcount;
		first_arg = p_argcount > 0 ? *p_args[0] : Variant();
		r_error = answer;
		return String(p_method) + "!";
	}
};

// The first NIL ends the argument list.
TEST(Variant, FiveArgumentCallCountsLeadingArguments) {
	CallProbe *probe = memnew(CallProbe);
	Variant target = (const Object *)probe;
	struct Row {
		const char *what;
		Variant a1, a2, a3, a4, a5;
		int argcount;
	};
	const Row rows[] = {
		{ "none", Variant(), Variant(), Variant(), Variant(), Variant(), 0 },
		{ "1, NIL, 3", 1, Variant(), 3, Variant(), Variant(), 1 },
		{ "NIL first", Variant(), 2, 3, 4, 5, 0 },
		{ "five", 1, 2, 3, 4, 5, 5 },
		{ "false and 0 count", false, 0, Variant(), Variant(), Variant(), 2 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		OutputCapture cap;
		Variant ret = target.call("m", r.a1, r.a2, r.a3, r.a4, r.a5);
		EXPECT_EQ(probe->argcount, r.argcount);
		EXPECT_TRUE(same_variant(ret, "m!"));
		EXPECT_TRUE(cap.errors().empty());
	}
	EXPECT_TRUE(same_variant(probe->first_arg, false));
	target.clear();
	memdelete(probe);
}

TEST(Variant, FiveArgumentCallReportsErrors) {
	typedef Variant::CallError CE;
	CallProbe *probe = memnew(CallProbe);
	Variant target = (const Object *)probe;
	struct Row {
		CE::Error error;
		int argument;
		Variant::Type expected;
		const char *message; // null: nothing printed
	};
	const Row rows[] = {
		{ CE::CALL_OK, 0, Variant::NIL, nullptr },
		{ CE::CALL_ERROR_INVALID_ARGUMENT, 2, Variant::INT, "Invalid type for argument #2, expected 'int'." },
		{ CE::CALL_ERROR_INVALID_METHOD, 0, Variant::NIL, "Invalid method 'go' for type 'Object'." },
		{ CE::CALL_ERROR_TOO_MANY_ARGUMENTS, 1, Variant::NIL, "Too many arguments for method 'go'" },
		{ CE::CALL_ERROR_TOO_FEW_ARGUMENTS, 3, Variant::NIL, nullptr },
		{ CE::CALL_ERROR_INSTANCE_IS_NULL, 0, Variant::NIL, nullptr },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.error);
		probe->answer.error = r.error;
		probe->answer.argument = r.argument;
		probe->answer.expected = r.expected;
		OutputCapture cap;
		Variant ret = target.call("go", 1);
		EXPECT_TRUE(same_variant(ret, "go!")); // the result comes back after an error too
		std::vector<std::string> errors = cap.errors();
		if (r.message) {
			ASSERT_EQ(errors.size(), 1u);
			EXPECT_EQ(errors[0], r.message);
		} else
			EXPECT_TRUE(errors.empty());
	}
	target.clear();
	memdelete(probe);
}

TEST(Variant, CallOnValuesWithoutMethods) {
	Variant::CallError ce;
	Variant null_object = (const Object *)nullptr;
	Variant ret = null_object.call("x", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_EQ(ret.get_type(), Variant::NIL);

	Variant number = 5;
	number.call("x", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	OutputCapture cap;
	number.call("nothing_here");
	std::vector<std::string> errors = cap.errors();
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_EQ(errors[0], "Invalid method 'nothing_here' for type 'int'.");
	cap.take();
	null_object.call("x");
	EXPECT_TRUE(cap.errors().empty());
}
