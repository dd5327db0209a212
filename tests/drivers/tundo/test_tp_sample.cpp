/*************************************************************************/
/*  test_tp_sample.cpp                                                   */
/*************************************************************************/
// Sample slots own their data: names, reset, and copies through the store's
// per-value accessors.
#include "drivers/tundo/tp_sample.h"

#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

TEST(TPSample, NamesKeepTwentyFiveCharacters) {
	TPSample s;
	// Thirty characters go in and the first 25, up to y, remain; a null name then clears the text.
	s.set_name("abcdefghijklmnopqrstuvwxyz0123");
	EXPECT_EQ(std::string(s.get_name()), "abcdefghijklmnopqrstuvwxy");
	s.set_name(nullptr);
	EXPECT_EQ(std::string(s.get_name()), "");
}

TEST(TPSample, ResetDestroysTheDataOnce) {
	TPTestStore store;
	TPSample s;
	s.set_default_volume(10);
	s.set_sample_data(store.create(false, false, 4));
	s.reset();
	// The second reset finds a null ID, so the store's count of destroyed samples stays at one.
	s.reset();
	EXPECT_EQ(store.destroyed, 1);
	EXPECT_TRUE(s.get_sample_data().is_null());
	EXPECT_EQ(s.get_default_volume(), 64);
}

TEST(TPSample, CopyDuplicatesFramesLoopAndRate) {
	// The store is declared before the samples so that it outlives them, as locals are destroyed
	// in reverse order.
	TPTestStore store;
	TPSample a;
	a.set_name("lead");
	a.set_pan(12);
	// Without data there is nothing to duplicate: the copy keeps a null ID but still takes the
	// other settings.
	TPSample plain(a);
	EXPECT_TRUE(plain.get_sample_data().is_null());
	EXPECT_EQ(plain.get_pan(), 12);

	TPSample_ID id = store.create(true, true, 3);
	// The extremes of 16 bits and different values per channel would expose a narrowed or swapped
	// copy.
	const int16_t left[] = { 1, -300, 32767 }, right[] = { -32768, 5, 0 };
	for (int i = 0; i < 3; i++) {
		store.set_data(id, i, left[i], 0);
		store.set_data(id, i, right[i], 1);
	}
	store.set_loop_type(id, TP_LOOP_BIDI);
	store.set_loop_begin(id, 1);
	store.set_loop_end(id, 2);
	store.set_c5_freq(id, 22050);
	a.set_sample_data(id);
	TPSample b;
	b = a;
	TPSample &same = b;
	b = same; // copying onto itself keeps the data
	TPSample_ID c = b.get_sample_data();
	ASSERT_FALSE(c.is_null());
	// A shared ID would leave two slots owning the same data, so the copy must have its own.
	ASSERT_NE(c, id);
	EXPECT_EQ(TPTestStore::values(c, 0), std::vector<int16_t>(left, left + 3));
	EXPECT_EQ(TPTestStore::values(c, 1), std::vector<int16_t>(right, right + 3));
	EXPECT_TRUE(store.is_16bits(c) && store.is_stereo(c));
	EXPECT_EQ(store.get_loop_type(c), TP_LOOP_BIDI);
	EXPECT_EQ(store.get_loop_begin(c), 1);
	EXPECT_EQ(store.get_loop_end(c), 2);
	EXPECT_EQ(store.get_c5_freq(c), 22050);
	EXPECT_EQ(std::string(b.get_name()), "lead");
}

TEST(TPSample, CopyOfDataTheStoreDoesNotKnowIsRefused) {
	// The override makes every ID unknown, so copy_to() must report the failed check and leave the
	// destination null.
	struct RefusingStore : TPTestStore {
		bool check(TPSample_ID) override { return false; }
	} store;
	TPSample_ID to;
	varlo_test::OutputCapture out;
	store.copy_to(TPSample_ID(&store), to);
	EXPECT_TRUE(to.is_null());
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' !check( p_from ) ' is true." });
}
