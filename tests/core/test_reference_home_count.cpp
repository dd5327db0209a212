/*************************************************************************/
/*  test_reference_home_count.cpp                                        */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/os/thread_steps.h"
#include "core/reference.h"
#include "support/child_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The count rule (core/reference.h): counts of the home thread and of the
// others, with the move from the home count to the shared one between them.

namespace {

// Marks itself whole until its destructor runs, and counts its
// destructions on whichever thread they run.
class HomeCounted : public Reference {
	OBJ_TYPE(HomeCounted, Reference);

public:
	enum : uint32_t { WHOLE = 0x600dc0deu };
	static std::atomic<int> destroyed;
	std::atomic<uint32_t> mark{ WHOLE };
	~HomeCounted() {
		mark.store(0);
		destroyed++;
	}
};
std::atomic<int> HomeCounted::destroyed(0);

class ReferenceHomeCount : public ::testing::Test {
protected:
	static void SetUpTestSuite() { ObjectTypeDB::register_type<HomeCounted>(); }
	void SetUp() override { HomeCounted::destroyed = 0; }
};

// Waits, yielding, until p_flag reaches p_value.
void home_count_wait_for(const std::atomic<int> &p_flag, int p_value) {
	while (p_flag.load() < p_value)
		std::this_thread::yield();
}

// Counts taken and let go on the home thread, then on another thread (the
// move to the shared count, by a copy or by a release), then the last let
// go on one or the other: every count read is the number of holders, and
// the object is freed once, by the last release.
TEST_F(ReferenceHomeCount, CountsMovedToAnotherThreadFreeOnceAtTheLastRelease) {
	struct Row {
		int home_held; // copies the home thread keeps beside the birth Ref
		int other_copies; // copies the other thread makes of the birth Ref it is handed
		bool other_last; // which side lets go last
	} rows[] = {
		{ 0, 0, true }, // the first step off the home thread is the last release
		{ 0, 2, true },
		{ 1, 0, false }, // a release moves the count, the home thread ends it
		{ 1, 0, true },
		{ 3, 2, false },
		{ 3, 2, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(std::to_string(r.home_held) + " home, " + std::to_string(r.other_copies) + " other, " + (r.other_last ? "other last" : "home last"));
		HomeCounted::destroyed = 0;
		Ref<HomeCounted> birth(memnew(HomeCounted));
		HomeCounted *const raw = birth.ptr();
		std::vector<Ref<HomeCounted>> home;
		for (int i = 0; i < r.home_held; i++) {
			home.push_back(birth);
			Ref<HomeCounted> passing = birth; // taken and let go at home
		}
		EXPECT_EQ(raw->reference_get_count(), 1 + r.home_held);

		std::vector<Ref<HomeCounted>> other;
		other.reserve(1 + r.other_copies);
		int seen_there = -1;
		std::thread([&]() {
			other.emplace_back();
			other[0] = std::move(birth); // no step: the count goes with it
			for (int i = 0; i < r.other_copies; i++)
				other.push_back(other[0]);
			seen_there = raw->reference_get_count();
			if (!r.other_last)
				other.clear();
		}).join();
		EXPECT_EQ(seen_there, 1 + r.home_held + r.other_copies);

		if (r.other_last) {
			home.clear();
			EXPECT_EQ(HomeCounted::destroyed.load(), 0);
			EXPECT_EQ(raw->reference_get_count(), 1 + r.other_copies);
			std::thread([&]() {
				while (other.size() > 1)
					other.pop_back();
				EXPECT_EQ(HomeCounted::destroyed.load(), 0);
				other.clear();
			}).join();
		} else {
			EXPECT_EQ(HomeCounted::destroyed.load(), 0);
			EXPECT_EQ(raw->reference_get_count(), r.home_held);
			{
				Ref<HomeCounted> passing = home[0]; // the home thread's locked way
				EXPECT_EQ(raw->reference_get_count(), r.home_held + 1);
			}
			while (home.size() > 1)
				home.pop_back();
			EXPECT_EQ(HomeCounted::destroyed.load(), 0);
			home.clear();
		}
		EXPECT_EQ(HomeCounted::destroyed.load(), 1);
	}
}

// The home count has 16 bits: the home thread's count past them moves to
// the shared count, whichever way it rises (a held copy, a conditional
// increment), and stays right all the way back down to the freeing release.
TEST_F(ReferenceHomeCount, AHomeCountPastItsWidthMovesToTheSharedCount) {
	const int WIDTH_MAX = 0xffff;
	for (bool conditional : { false, true }) {
		SCOPED_TRACE(conditional ? "init_ref" : "copy");
		HomeCounted::destroyed = 0;
		Ref<HomeCounted> birth(memnew(HomeCounted));
		HomeCounted *const raw = birth.ptr();
		std::vector<Ref<HomeCounted>> copies(WIDTH_MAX - 1, birth);
		EXPECT_EQ(raw->reference_get_count(), WIDTH_MAX);
		if (conditional) {
			EXPECT_TRUE(raw->init_ref());
		} else {
			copies.push_back(birth);
		}
		EXPECT_EQ(raw->reference_get_count(), WIDTH_MAX + 1);
		copies.push_back(birth);
		EXPECT_EQ(raw->reference_get_count(), WIDTH_MAX + 2);
		std::thread([&]() {
			Ref<HomeCounted> there = birth;
			EXPECT_EQ(raw->reference_get_count(), WIDTH_MAX + 3);
		}).join();
		if (conditional) {
			EXPECT_FALSE(raw->unreference());
		}
		copies.clear();
		EXPECT_EQ(raw->reference_get_count(), 1);
		EXPECT_EQ(HomeCounted::destroyed.load(), 0);
		birth.unref();
		EXPECT_EQ(HomeCounted::destroyed.load(), 1);
	}
}

// Threads copying and letting go of Refs of objects the main thread made,
// all on the same object at the same moment while the main thread does too,
// so that each object's count moves over under contention; each thread
// keeps one copy of a share of the objects past the birth Refs' release.
// No object is freed early (its mark is whole at every use; ASan sees any
// use after free), none before the last copy goes, and each exactly once.
TEST_F(ReferenceHomeCount, ObjectsOfTheMainThreadSharedByManyThreadsFreeEachOnce) {
	const int THREADS = 4; // the main thread and three others
	const int OBJECTS = 1000;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
	int rounds = 0;
	int torn = 0; // uses that found an object not whole
	while (rounds == 0 || (std::chrono::steady_clock::now() < deadline && rounds < 50)) {
		HomeCounted::destroyed = 0;
		std::vector<Ref<HomeCounted>> made;
		for (int i = 0; i < OBJECTS; i++)
			made.push_back(Ref<HomeCounted>(memnew(HomeCounted)));
		std::vector<std::vector<Ref<HomeCounted>>> kept(THREADS);
		std::atomic<int> started(0), walked(0), released(0);
		std::atomic<int> torn_here(0);
		auto walk = [&](int t) {
			started++;
			home_count_wait_for(started, THREADS);
			for (int i = 0; i < OBJECTS; i++) {
				Ref<HomeCounted> a = made[i];
				Variant value = a;
				Ref<HomeCounted> b = value;
				if (b.is_null() || b->mark.load() != HomeCounted::WHOLE)
					torn_here++;
				if (i % THREADS == t)
					kept[t].push_back(std::move(b));
			}
			walked++;
		};
		auto let_go = [&](int t) {
			for (const Ref<HomeCounted> &k : kept[t]) {
				if (k->mark.load() != HomeCounted::WHOLE)
					torn_here++;
			}
			kept[t].clear();
		};
		std::vector<std::thread> others;
		for (int t = 1; t < THREADS; t++) {
			others.emplace_back([&, t]() {
				walk(t);
				home_count_wait_for(released, 1); // the birth Refs are gone
				let_go(t);
			});
		}
		// The main thread walks as thread 0, then lets the birth Refs go
		// while the others still hold their share.
		walk(0);
		home_count_wait_for(walked, THREADS);
		made.clear();
		const int early = HomeCounted::destroyed.load();
		released++;
		let_go(0);
		for (std::thread &o : others)
			o.join();
		ASSERT_EQ(early, 0) << "round " << rounds;
		ASSERT_EQ(HomeCounted::destroyed.load(), OBJECTS) << "round " << rounds;
		torn += torn_here.load();
		rounds++;
	}
	EXPECT_EQ(torn, 0) << "of " << rounds << " rounds";
}

// A conditional increment on another thread (WeakRef::get_ref: a Ref made
// from the object it found, counted call held) racing the home thread's
// release of the object's only Ref, the two in step object by object: the
// read gives the object with a live count, which it keeps whole until the
// read's value goes, or nothing; never a freed object. Each is freed once.
TEST_F(ReferenceHomeCount, AConditionalIncrementRacingTheLastHomeReleaseGetsALiveCountOrNothing) {
	const int OBJECTS = 256;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
	int rounds = 0;
	int wrong = 0; // reads that gave something other than the whole object counted, or nothing
	int got_any = 0, got_none = 0;
	while (rounds == 0 || (std::chrono::steady_clock::now() < deadline && rounds < 200)) {
		HomeCounted::destroyed = 0;
		std::vector<Ref<HomeCounted>> owners;
		std::vector<Ref<WeakRef>> weak;
		std::vector<ObjectID> ids;
		for (int i = 0; i < OBJECTS; i++) {
			owners.push_back(Ref<HomeCounted>(memnew(HomeCounted)));
			ids.push_back(owners[i]->get_instance_ID());
			weak.push_back(Ref<WeakRef>(memnew(WeakRef)));
			weak[i]->set_ref(owners[i]);
		}
		std::atomic<int> reading(-1);
		std::atomic<int> wrong_here(0), got(0);
		std::thread reader([&]() {
			for (int i = 0; i < OBJECTS; i++) {
				reading.store(i);
				Variant value = weak[i]->get_ref();
				if (value.get_type() == Variant::NIL)
					continue;
				got++;
				Object *obj = value;
				HomeCounted *h = Object::cast_to<HomeCounted>(obj);
				if (!value.is_ref() || !h || h->get_instance_ID() != ids[i] || h->mark.load() != HomeCounted::WHOLE)
					wrong_here++;
				std::this_thread::yield(); // the home thread's release has come by now
				if (h && h->mark.load() != HomeCounted::WHOLE)
					wrong_here++;
			}
		});
		for (int i = 0; i < OBJECTS; i++) {
			home_count_wait_for(reading, i);
			owners[i].unref();
		}
		reader.join();
		EXPECT_EQ(HomeCounted::destroyed.load(), OBJECTS) << "round " << rounds;
		wrong += wrong_here.load();
		got_any += got.load();
		got_none += OBJECTS - got.load();
		rounds++;
	}
	EXPECT_EQ(wrong, 0) << "of " << rounds << " rounds; " << got_any << " reads counted, " << got_none << " gave nothing";
}

// An object made on a thread past the step words (ThreadSteps::word null)
// is born with the shared count: its own thread, which has no step to take,
// and another count it alike, and the last release frees it once. Threads
// keep their tags for good, so this runs in a fresh process.
TEST_F(ReferenceHomeCount, AnObjectMadeOnAThreadWithoutAStepWordCountsShared) {
	varlo_test::expect_in_fresh_process([]() {
		ObjectTypeDB::register_type<HomeCounted>();
		// Each thread takes the next tag with its first object.
		for (int t = 0; t < ThreadSteps::STEP_WORDS; t++)
			std::thread([]() { Ref<HomeCounted> taken(memnew(HomeCounted)); }).join();
		for (bool maker_last : { true, false }) {
			SCOPED_TRACE(maker_last ? "maker last" : "main thread last");
			HomeCounted::destroyed = 0;
			Ref<HomeCounted> handed;
			std::atomic<int> step(0);
			std::thread maker([&]() {
				Ref<HomeCounted> mine(memnew(HomeCounted));
				Ref<HomeCounted> copy = mine;
				EXPECT_EQ(mine->reference_get_count(), 2);
				copy.unref();
				handed = mine;
				step++;
				home_count_wait_for(step, 2);
				if (maker_last) {
					EXPECT_EQ(HomeCounted::destroyed.load(), 0);
				}
				mine.unref();
			});
			home_count_wait_for(step, 1);
			HomeCounted *const raw = handed.ptr();
			{
				Ref<HomeCounted> copy = handed;
				EXPECT_EQ(raw->reference_get_count(), 3);
			}
			if (maker_last) {
				handed.unref();
				step++;
				maker.join();
			} else {
				step++;
				maker.join();
				EXPECT_EQ(raw->reference_get_count(), 1);
				EXPECT_EQ(HomeCounted::destroyed.load(), 0);
				handed.unref();
			}
			EXPECT_EQ(HomeCounted::destroyed.load(), 1);
		}
	});
}

} // namespace
