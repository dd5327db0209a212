/*************************************************************************/
/*  test_safe_refcount.cpp                                               */
/*************************************************************************/
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/safe_refcount.h"
#include "core/variant.h"
#include "core/vector.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(SafeRefCount, ClearIfOneSucceedsOnceAndOnlyFromOne) {
	SafeRefCount rc;
	for (int start : { 0, 2, 5 }) {
		rc.init(start);
		EXPECT_FALSE(rc.clear_if_one());
		EXPECT_EQ(rc.get(), start);
	}
	rc.init(1);
	EXPECT_TRUE(rc.clear_if_one());
	EXPECT_EQ(rc.get(), 0);
	EXPECT_FALSE(rc.clear_if_one());
}

// Many threads race to clear one count: exactly one wins.
TEST(SafeRefCount, ClearIfOneHasOneWinnerAcrossThreads) {
	const int THREADS = 4;
	for (int round = 0; round < 200; round++) {
		SafeRefCount rc;
		rc.init(1);
		std::atomic<int> winners(0);
		varlo_test::run_together(THREADS, [&](int) {
			if (rc.clear_if_one())
				winners++;
		});
		ASSERT_EQ(winners.load(), 1);
	}
}

// Copy-on-write across threads: one thread reads its shared copy and lets
// it go; the other, told so only through a relaxed flag (no ordering of its
// own), writes in place once it finds itself the sole owner. The count's
// release and acquire must order the reads before the write; the thread
// sanitizer build reports the race otherwise.
TEST(SafeRefCount, SoleOwnerWritesAfterAnotherThreadLetGo) {
	enum Kind { VECTOR,
		DVECTOR,
		DICTIONARY };
	for (Kind kind : { VECTOR, DVECTOR, DICTIONARY }) {
		SCOPED_TRACE(kind);
		for (int round = 0; round < 50; round++) {
			Vector<int> vec;
			DVector<int> dvec;
			Dictionary dict;
			for (int i = 0; i < 8; i++) {
				vec.push_back(i);
				dvec.push_back(i);
				dict[Variant(i)] = i;
			}
			Vector<int> *vec_copy = new Vector<int>(vec);
			DVector<int> *dvec_copy = new DVector<int>(dvec);
			Dictionary *dict_copy = new Dictionary(dict);

			std::atomic<bool> released(false);
			int sum = 0;
			std::thread reader([&]() {
				for (int i = 0; i < 8; i++) {
					switch (kind) {
						case VECTOR:
							sum += (*vec_copy)[i];
							break;
						case DVECTOR:
							sum += (*dvec_copy)[i];
							break;
						case DICTIONARY:
							sum += int((*dict_copy)[Variant(i)]);
							break;
					}
				}
				delete vec_copy;
				delete dvec_copy;
				delete dict_copy;
				released.store(true, std::memory_order_relaxed);
			});
			while (!released.load(std::memory_order_relaxed))
				std::this_thread::yield();
			// Sole owner now: written in place.
			switch (kind) {
				case VECTOR:
					vec.set(0, 100);
					EXPECT_EQ(vec[0], 100);
					break;
				case DVECTOR:
					dvec.set(0, 100);
					EXPECT_EQ(dvec[0], 100);
					break;
				case DICTIONARY:
					dict[Variant(0)] = 100;
					EXPECT_EQ(int(dict[Variant(0)]), 100);
					break;
			}
			reader.join();
			EXPECT_EQ(sum, 28);
		}
	}
}

} // namespace
