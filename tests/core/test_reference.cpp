/*************************************************************************/
/*  test_reference.cpp                                                   */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/reference.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records its own destruction so tests can tell "freed once" from "leaked".
class Counted : public Reference {
	OBJ_TYPE(Counted, Reference);

public:
	static int destroyed;
	~Counted() { destroyed++; }
};
int Counted::destroyed = 0;

// An unrelated Reference class, for failed conversions.
class Other : public Reference {
	OBJ_TYPE(Other, Reference);
};

// A link of a singly linked list of references.
class Link : public Counted {
	OBJ_TYPE(Link, Counted);

public:
	Ref<Link> next;
	RefPtr ptr_next; // the same link, held through a RefPtr
};

class ReferenceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ObjectTypeDB::register_type<Counted>();
		ObjectTypeDB::register_type<Other>();
		ObjectTypeDB::register_type<Link>();
	}
	void SetUp() override { Counted::destroyed = 0; }
};

// Calls a script-facing method with no arguments, as a script would.
Variant script_call(Object *p_object, const char *p_method) {
	return p_object->call(p_method);
}

TEST_F(ReferenceTest, CountsFollowRefsAndTheLastOneFrees) {
	Counted *raw = memnew(Counted);
	EXPECT_EQ(raw->reference_get_count(), 1);

	Ref<Counted> *a = new Ref<Counted>(raw); // adopts the birth count
	EXPECT_EQ(raw->reference_get_count(), 1);
	Ref<Counted> *b = new Ref<Counted>(raw); // a second adoption counts
	EXPECT_EQ(raw->reference_get_count(), 2);
	Ref<Counted> *c = new Ref<Counted>(*a);
	EXPECT_EQ(raw->reference_get_count(), 3);

	delete a;
	EXPECT_EQ(raw->reference_get_count(), 2);
	delete c;
	EXPECT_EQ(raw->reference_get_count(), 1);
	EXPECT_EQ(Counted::destroyed, 0);
	delete b;
	EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(ReferenceTest, AssigningTheSameObjectChangesNoCount) {
	Ref<Counted> a = memnew(Counted);
	Ref<Counted> b = a;
	ASSERT_EQ(a->reference_get_count(), 2);
	Ref<Counted> &alias = a;
	a = alias;
	EXPECT_EQ(a->reference_get_count(), 2);
	a = b;
	EXPECT_EQ(a->reference_get_count(), 2);
	EXPECT_TRUE(a == b);
}

TEST_F(ReferenceTest, ConversionBetweenClassesCountsOnlyOnSuccess) {
	Ref<Reference> base = memnew(Counted);
	Ref<Other> wrong = base;
	EXPECT_TRUE(wrong.is_null());
	EXPECT_EQ(base->reference_get_count(), 1);

	Ref<Counted> right = base;
	EXPECT_TRUE(right.is_valid());
	EXPECT_EQ(base->reference_get_count(), 2);

	// A failed conversion also releases what the target held before.
	Ref<Other> held = memnew(Other);
	held = right;
	EXPECT_TRUE(held.is_null());
	EXPECT_EQ(base->reference_get_count(), 2);
}

TEST_F(ReferenceTest, ConversionToABaseClassCountsOnceAndAResultMovesIn) {
	Ref<Link> link(memnew(Link));
	Ref<Counted> copy = link;
	EXPECT_EQ(link->reference_get_count(), 2);
	copy = link; // the same object again
	EXPECT_EQ(link->reference_get_count(), 2);
	Ref<Counted> assigned;
	assigned = link;
	EXPECT_EQ(link->reference_get_count(), 3);

	// A result of the derived class moves its count in.
	Ref<Counted> moved;
	moved = Ref<Link>(link);
	EXPECT_EQ(link->reference_get_count(), 4);
	moved = Ref<Link>(link); // over the same object: one count goes
	EXPECT_EQ(link->reference_get_count(), 4);
	moved = std::move(moved); // itself: nothing changes
	EXPECT_EQ(moved.ptr(), link.ptr());
	EXPECT_EQ(link->reference_get_count(), 4);
	Ref<Counted> other(memnew(Counted));
	other = Ref<Link>(link); // over the last count of another object
	EXPECT_EQ(Counted::destroyed, 1);
	EXPECT_EQ(link->reference_get_count(), 5);
	moved = Ref<Link>(); // an empty result empties the Ref
	EXPECT_TRUE(moved.is_null());
	EXPECT_EQ(link->reference_get_count(), 4);

	copy.unref();
	assigned.unref();
	other.unref();
	EXPECT_EQ(Counted::destroyed, 1);
	link.unref();
	EXPECT_EQ(Counted::destroyed, 2);
}

TEST_F(ReferenceTest, CountedObjectValues) {
	Ref<Counted> r = memnew(Counted);
	Variant v = r;
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_TRUE(v.is_ref());
	EXPECT_EQ(r->reference_get_count(), 2);

	Ref<Counted> back = v;
	EXPECT_TRUE(back == r);
	EXPECT_EQ(r->reference_get_count(), 3);

	v.clear();
	EXPECT_EQ(r->reference_get_count(), 2);
	EXPECT_TRUE(back.is_valid());

	// A value made from the plain pointer counts nothing and gives no Ref.
	Variant plain = (Object *)r.ptr();
	EXPECT_FALSE(plain.is_ref());
	Ref<Counted> none = plain;
	EXPECT_TRUE(none.is_null());
	EXPECT_EQ(r->reference_get_count(), 2);

	// An empty Ref becomes an OBJECT value with a null object.
	Variant empty = Ref<Counted>();
	EXPECT_EQ(empty.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)empty, nullptr);
}

TEST_F(ReferenceTest, LastCountedValueFreesTheObject) {
	Variant v = Ref<Counted>(memnew(Counted));
	EXPECT_EQ(Counted::destroyed, 0);
	v = Variant();
	EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(ReferenceTest, RefPtrHoldsItsOwnCount) {
	RefPtr empty1, empty2;
	EXPECT_TRUE(empty1.is_null());
	EXPECT_TRUE(empty1 == empty2);
	EXPECT_FALSE(empty1.get_rid().is_valid());

	Ref<Counted> a = memnew(Counted);
	Ref<Counted> b = memnew(Counted);
	RefPtr pa = a.get_ref_ptr();
	EXPECT_EQ(a->reference_get_count(), 2);
	RefPtr copy(pa);
	EXPECT_EQ(a->reference_get_count(), 3);
	EXPECT_TRUE(copy == pa);
	EXPECT_FALSE(pa == b.get_ref_ptr());
	// Not a Resource: no RID.
	EXPECT_FALSE(pa.get_rid().is_valid());

	Ref<Counted> from_ptr = pa;
	EXPECT_TRUE(from_ptr == a);
	EXPECT_EQ(a->reference_get_count(), 4);

	copy.unref();
	EXPECT_TRUE(copy.is_null());
	EXPECT_EQ(a->reference_get_count(), 3);
	copy = pa;
	EXPECT_EQ(a->reference_get_count(), 4);
	EXPECT_TRUE(Ref<Counted>(empty1).is_null());
}

TEST_F(ReferenceTest, ZeroCountRefusesAdoptionAndReference) {
	// Dropped while fresh, and after a Ref adopted it (init_ref's two ways).
	for (bool adopted : { false, true }) {
		SCOPED_TRACE(adopted ? "adopted" : "fresh");
		Counted::destroyed = 0;
		Counted *raw = memnew(Counted);
		if (adopted) {
			ASSERT_TRUE(raw->init_ref());
			EXPECT_TRUE(raw->is_adopted());
		}
		EXPECT_TRUE(raw->unreference()); // the caller would delete now
		EXPECT_EQ(raw->reference_get_count(), 0);
		raw->reference();
		EXPECT_EQ(raw->reference_get_count(), 0);
		EXPECT_FALSE(raw->init_ref());
		EXPECT_EQ(raw->reference_get_count(), 0);
		Ref<Counted> r(raw);
		EXPECT_TRUE(r.is_null());
		Variant v = Variant::adopt_reference(raw);
		EXPECT_EQ(v.get_type(), Variant::OBJECT);
		EXPECT_EQ(static_cast<Object *>(v), nullptr);
		EXPECT_EQ(raw->reference_get_count(), 0);
		memdelete(raw);
		EXPECT_EQ(Counted::destroyed, 1);
	}
}

TEST_F(ReferenceTest, NullRawPointerGivesAnEmptyRef) {
	varlo_test::OutputCapture cap;
	Ref<Counted> r((Counted *)nullptr);
	EXPECT_TRUE(r.is_null());
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(ReferenceTest, WeakRefFollowsItsObject) {
	Ref<WeakRef> w = memnew(WeakRef);
	w->set_obj(nullptr);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	Object *plain = memnew(Object);
	w->set_obj(plain);
	Variant got = w->get_ref();
	EXPECT_EQ((Object *)got, plain);
	EXPECT_FALSE(got.is_ref());
	memdelete(plain);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	// A Reference comes back counted; the weak reference itself counts nothing.
	Ref<Counted> r = memnew(Counted);
	w->set_ref(r);
	EXPECT_EQ(r->reference_get_count(), 1);
	Variant counted = w->get_ref();
	EXPECT_TRUE(counted.is_ref());
	EXPECT_EQ(r->reference_get_count(), 2);
	counted.clear();
	// Scripts reach it as "get_ref" (the return type after the colon is cut).
	EXPECT_EQ((Object *)script_call(w.ptr(), "get_ref"), r.ptr());
	r.unref();
	EXPECT_EQ(Counted::destroyed, 1);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	w->set_ref(REF());
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);
}

// Script-side counting: a script gives back only counts it took, and the
// object is freed exactly once, by whichever holder lets go last.
TEST_F(ReferenceTest, ScriptCountsFreeExactlyOnce) {
	struct Step {
		const char *op; // "ref": script reference, "unref": script unreference, "drop": release the Ref
		int count; // count afterwards (-1: object gone)
		bool refused; // the step is reported and changes nothing
	};
	struct Case {
		const char *name;
		std::vector<Step> steps;
	};
	const Case cases[] = {
		{ "unmatched unreference, then the Ref lets go",
				{ { "unref", 1, true }, { "drop", -1, false } } },
		{ "balanced pair while the Ref holds",
				{ { "ref", 2, false }, { "unref", 1, false }, { "drop", -1, false } } },
		{ "script holds the last count",
				{ { "ref", 2, false }, { "drop", 1, false }, { "unref", -1, false } } },
		{ "one count taken, two given back",
				{ { "ref", 2, false }, { "unref", 1, false }, { "unref", 1, true }, { "drop", -1, false } } },
	};
	const std::string refused = "unreference refused: the script holds no count taken with reference or init_ref";

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Counted::destroyed = 0;
		Counted *raw = memnew(Counted);
		ObjectID id = raw->get_instance_ID();
		Ref<Counted> holder = raw;
		for (const Step &s : c.steps) {
			SCOPED_TRACE(s.op);
			varlo_test::OutputCapture cap;
			std::string op = s.op;
			if (op == "ref")
				script_call(raw, "reference");
			else if (op == "unref")
				script_call(raw, "unreference");
			else
				holder.unref();
			EXPECT_EQ(cap.errors(), s.refused ? std::vector<std::string>{ refused } : std::vector<std::string>());
			if (s.count < 0) {
				EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
			} else {
				ASSERT_EQ(ObjectDB::get_instance(id), raw);
				EXPECT_EQ(raw->reference_get_count(), s.count);
			}
		}
		EXPECT_EQ(Counted::destroyed, 1);
	}
}

TEST_F(ReferenceTest, ScriptInitRefAdoptsOnce) {
	Counted *raw = memnew(Counted);
	EXPECT_TRUE(bool(script_call(raw, "init_ref"))); // adopts the birth count
	EXPECT_EQ(raw->reference_get_count(), 1);
	Ref<Counted> r = raw; // a later Ref adds its own
	EXPECT_EQ(raw->reference_get_count(), 2);
	script_call(raw, "unreference");
	EXPECT_EQ(raw->reference_get_count(), 1);
	r.unref();
	EXPECT_EQ(Counted::destroyed, 1);
}

// Walking a list by assigning each link's own `next` to the handle that
// holds the link: that assignment frees the old link, and with it the
// handle being read and the only count of the new link. Each way of
// assigning must take the new count before it lets the old one go.
TEST_F(ReferenceTest, AssigningAMemberOfTheReleasedObjectWalksAList) {
	enum Way { SAME_TYPE,
		CONVERSION,
		REF_PTR,
		MOVE,
		MOVE_CONVERSION };
	for (Way way : { SAME_TYPE, CONVERSION, REF_PTR, MOVE, MOVE_CONVERSION }) {
		SCOPED_TRACE(way);
		Counted::destroyed = 0;
		Link *links[3];
		for (Link *&l : links)
			l = memnew(Link);
		Ref<Link> head = links[0];
		for (int i = 0; i < 2; i++) {
			links[i]->next = Ref<Link>(links[i + 1]);
			links[i]->ptr_next = links[i]->next.get_ref_ptr();
		}

		for (int step = 1; step < 3; step++) {
			// head holds the only count of the current link; its members
			// hold the only counts of the next one.
			switch (way) {
				case SAME_TYPE:
					head = head->next;
					break;
				case CONVERSION: { // Ref<Link> into Ref<Reference>
					Link *current = head.ptr();
					Ref<Reference> base = head;
					head.unref();
					base = current->next;
					head = base;
				} break;
				case REF_PTR: {
					Link *current = head.ptr();
					RefPtr ptr = head.get_ref_ptr();
					head.unref();
					ptr = current->ptr_next;
					head = ptr;
				} break;
				case MOVE: // the member gives up its count to the handle
					head = std::move(head->next);
					break;
				case MOVE_CONVERSION: { // Ref<Link> moved into Ref<Counted>
					Link *current = head.ptr();
					Ref<Counted> base = head;
					head.unref();
					base = std::move(current->next);
					head = base;
				} break;
			}
			ASSERT_EQ(head.ptr(), links[step]);
			EXPECT_EQ(Counted::destroyed, step);
			EXPECT_EQ(head->reference_get_count(), 1);
		}
		head.unref();
		EXPECT_EQ(Counted::destroyed, 3);
	}
}

// Handing out an object that no Ref has adopted yet must not adopt it: the
// temporary Ref would hold the only count and free the object on its way out.
TEST_F(ReferenceTest, WeakRefDoesNotAdoptAFreshObject) {
	Counted *raw = memnew(Counted);
	EXPECT_FALSE(raw->is_adopted());
	Ref<WeakRef> w = memnew(WeakRef);
	w->set_obj(raw);
	{
		Variant got = w->get_ref();
		EXPECT_EQ((Object *)got, raw);
		EXPECT_FALSE(got.is_ref()); // plain: nothing counted, nothing adopted
	}
	EXPECT_EQ(Counted::destroyed, 0);
	EXPECT_FALSE(raw->is_adopted());
	EXPECT_EQ(raw->reference_get_count(), 1);

	// Once owned, it comes back counted.
	Ref<Counted> owner = raw;
	EXPECT_TRUE(raw->is_adopted());
	EXPECT_TRUE(w->get_ref().is_ref());
	EXPECT_EQ(raw->reference_get_count(), 1);
	owner.unref();
	EXPECT_EQ(Counted::destroyed, 1);
}

// Threads wrapping the same fresh object at once: exactly one of them adopts
// the birth count, so the count ends equal to the number of Refs.
TEST_F(ReferenceTest, ConcurrentAdoptionTakesTheBirthCountOnce) {
	const int THREADS = 4;
	const int ROUNDS = 500;
	int wrong_counts = 0;
	for (int round = 0; round < ROUNDS; round++) {
		Counted::destroyed = 0;
		Counted *raw = memnew(Counted);
		std::vector<Ref<Counted>> refs(THREADS);
		varlo_test::run_together(THREADS, [&](int t) { refs[t] = Ref<Counted>(raw); });
		if (raw->reference_get_count() != THREADS)
			wrong_counts++;
		refs.clear();
		ASSERT_EQ(Counted::destroyed, 1) << "round " << round;
	}
	EXPECT_EQ(wrong_counts, 0);
}

// Counts its destructions on whichever thread they run.
class WeaklyHeld : public Reference {
	OBJ_TYPE(WeaklyHeld, Reference);

public:
	static std::atomic<int> destroyed;
	~WeaklyHeld() { destroyed++; }
};
std::atomic<int> WeaklyHeld::destroyed(0);

// Weak references read on the main thread while a worker drops the only
// Refs of their objects: each read gives the object counted, or nothing,
// and every object is freed once, by the worker or by the read's count.
TEST_F(ReferenceTest, WeakRefReadWhileAnotherThreadDropsTheLastRef) {
	ObjectTypeDB::register_type<WeaklyHeld>();
	const int OBJECTS = 256;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
	int rounds = 0;
	int wrong = 0; // reads that gave something other than the object counted or nothing
	while (std::chrono::steady_clock::now() < deadline && rounds < 2000) {
		WeaklyHeld::destroyed = 0;
		std::vector<Ref<WeaklyHeld>> owners(OBJECTS);
		std::vector<Ref<WeakRef>> weak(OBJECTS);
		std::vector<ObjectID> ids(OBJECTS);
		for (int i = 0; i < OBJECTS; i++) {
			owners[i] = Ref<WeaklyHeld>(memnew(WeaklyHeld));
			ids[i] = owners[i]->get_instance_ID();
			weak[i] = Ref<WeakRef>(memnew(WeakRef));
			weak[i]->set_ref(owners[i]);
		}
		std::atomic<bool> go(false);
		std::thread dropper([&]() {
			while (!go.load())
				std::this_thread::yield();
			for (Ref<WeaklyHeld> &owner : owners)
				owner.unref();
		});
		go = true;
		for (int i = 0; i < OBJECTS; i++) {
			Variant got = weak[i]->get_ref();
			if (got.get_type() == Variant::NIL)
				continue;
			Object *obj = got;
			if (!got.is_ref() || !obj || obj->get_instance_ID() != ids[i])
				wrong++;
		}
		dropper.join();
		EXPECT_EQ(WeaklyHeld::destroyed.load(), OBJECTS);
		rounds++;
	}
	EXPECT_GT(rounds, 0);
	EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds";
}

// Counts taken on the thread that made the objects and given back on
// another, at the same time as the making thread gives back its own: each
// object is freed once, by whichever thread gives back the last count.
// Rows: how many counts the making thread keeps, how many it hands over.
TEST_F(ReferenceTest, CountsGivenBackOnAnotherThreadFreeOnceAtTheLast) {
	struct Row {
		int kept;
		int handed;
	} rows[] = { { 1, 1 }, { 0, 1 }, { 0, 3 }, { 3, 1 }, { 2, 5 } };
	const int OBJECTS = 200;
	const int ROUNDS = 20;
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.kept) + " kept, " + std::to_string(r.handed) + " handed");
		for (int round = 0; round < ROUNDS; round++) {
			Counted::destroyed = 0;
			std::vector<Ref<Counted>> kept, handed;
			for (int i = 0; i < OBJECTS; i++) {
				Ref<Counted> made(memnew(Counted));
				for (int k = 0; k < r.kept; k++)
					kept.push_back(made);
				for (int h = 0; h < r.handed; h++)
					handed.push_back(made);
			}
			// Every count is the making thread's now; the worker takes the
			// handed ones over without a step and gives them back.
			varlo_test::run_together(2, [&](int t) {
				if (t == 0)
					kept.clear();
				else
					handed.clear();
			});
			ASSERT_EQ(Counted::destroyed, OBJECTS) << "round " << round;
		}
	}
}

// Both threads take and give back counts of one object again and again
// while each holds one of its own, then let theirs go at once: the count
// read on the making thread is right throughout, and the object is freed
// once.
TEST_F(ReferenceTest, CountsOfBothThreadsAddUpAndTheLastFreesOnce) {
	const int ROUNDS = 300;
	const int STEPS = 200;
	int wrong_counts = 0;
	for (int round = 0; round < ROUNDS; round++) {
		Counted::destroyed = 0;
		Ref<Counted> home_ref(memnew(Counted));
		Ref<Counted> worker_ref;
		std::atomic<int> ready{ 0 };
		std::thread worker([&]() {
			Ref<Counted> mine = home_ref; // a count of the other thread's
			worker_ref = mine;
			ready++;
			for (int i = 0; i < STEPS; i++) {
				Ref<Counted> copy = mine;
				Variant value = copy;
			}
			ready++;
			while (ready.load() < 3)
				std::this_thread::yield();
			mine.unref();
			worker_ref.unref();
		});
		while (ready.load() < 1)
			std::this_thread::yield();
		for (int i = 0; i < STEPS; i++) {
			Ref<Counted> copy = home_ref;
			Variant value = copy;
			const int count = home_ref->reference_get_count();
			// Ours (3 here) and the worker's two, plus at most the three of
			// its temporaries (a value made from a Ref passes through a
			// RefPtr of its own).
			if (count < 5 || count > 8)
				wrong_counts++;
		}
		while (ready.load() < 2)
			std::this_thread::yield();
		ready++;
		home_ref.unref();
		worker.join();
		ASSERT_EQ(Counted::destroyed, 1) << "round " << round;
	}
	EXPECT_EQ(wrong_counts, 0);
}

} // namespace

// A Reference placed in its maker's own block and post-initialized with
// postinitialize_plain (as a script's plain instance owner is made) is the
// object memnew makes: registered under its ID, of its class, reached by a
// call by name, adopted by its first holder, freed once by the last.
TEST_F(ReferenceTest, APlainlyPostInitializedReferenceIsMemnewsObject) {
	struct Way {
		const char *name;
		bool placed;
		bool unpublished; // marked its maker's alone before the first holder
	};
	// clang-format off
	const Way ways[] = {
		{ "memnew", false, false },
		{ "placed", true, false },
		{ "memnew, unpublished", false, true },
		{ "placed, unpublished", true, true },
	};
	// clang-format on
	for (const Way &way : ways) {
		SCOPED_TRACE(way.name);
		Reference *raw = nullptr;
		if (way.placed) {
			void *block = Memory::alloc_static(sizeof(Reference));
			ASSERT_NE(block, nullptr);
			raw = new (block) Reference;
			Reference::postinitialize_plain(raw);
		} else
			raw = memnew(Reference);
		if (way.unpublished)
			raw->_mark_unpublished();
		const ObjectID id = raw->get_instance_ID();
		ASSERT_GE(id, 2u);
		EXPECT_EQ(ObjectDB::get_instance(id), raw);
		EXPECT_EQ(String(raw->get_type_name()), "Reference");
		EXPECT_TRUE(raw->is_type("Reference"));
		EXPECT_FALSE(raw->is_adopted());
		{
			Ref<Reference> held(raw);
			EXPECT_TRUE(raw->is_adopted());
			EXPECT_EQ(raw->reference_get_count(), 1);
			EXPECT_EQ(uint32_t(script_call(raw, "get_instance_ID")), id);
			EXPECT_EQ(String(script_call(raw, "get_type")), "Reference");
			EXPECT_EQ(ObjectDB::get_instance(id), raw);
		}
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
}

// The maker's adoption of an object marked as its alone takes the birth
// count as the shared adoption does, whichever holder adopts: one count,
// adopted for good, every later holder counted, freed once by the last.
TEST_F(ReferenceTest, TheMakersAdoptionOfAnUnpublishedObjectTakesTheBirthCount) {
	struct Way {
		const char *name;
		bool unpublished;
		bool by_value; // the first holder is a counted value, as a script's "new" makes it
	};
	// clang-format off
	const Way ways[] = {
		{ "shared, Ref", false, false },
		{ "shared, value", false, true },
		{ "unpublished, Ref", true, false },
		{ "unpublished, value", true, true },
	};
	// clang-format on
	for (const Way &way : ways) {
		SCOPED_TRACE(way.name);
		Counted::destroyed = 0;
		Counted *raw = memnew(Counted);
		if (way.unpublished)
			raw->_mark_unpublished();
		EXPECT_FALSE(raw->is_adopted());
		EXPECT_EQ(raw->reference_get_count(), 1);
		{
			Ref<Counted> first;
			Variant value;
			if (way.by_value)
				value = Variant::adopt_reference(raw);
			else
				first = Ref<Counted>(raw);
			EXPECT_TRUE(raw->is_adopted());
			EXPECT_EQ(raw->reference_get_count(), 1);
			const Ref<Counted> second(raw);
			EXPECT_EQ(raw->reference_get_count(), 2);
			EXPECT_EQ(Counted::destroyed, 0);
		}
		EXPECT_EQ(Counted::destroyed, 1);
	}
}
