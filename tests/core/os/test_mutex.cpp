/*************************************************************************/
/*  test_mutex.cpp                                                       */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// try_lock from another thread, where a recursive hold does not count.
Error try_lock_elsewhere(Mutex *p_mutex) {
	Error err = FAILED;
	std::thread t([&] {
		err = p_mutex->try_lock();
		if (err == OK)
			p_mutex->unlock();
	});
	t.join();
	return err;
}

TEST(Mutex, RecursiveHoldIsFreeOnlyAfterAsManyUnlocks) {
	Mutex *m = Mutex::create(true);
	ASSERT_NE(m, nullptr);
	m->lock();
	m->lock();
	EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	m->unlock();
	EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	m->unlock();
	EXPECT_EQ(try_lock_elsewhere(m), OK);
	memdelete(m);
}

TEST(Mutex, TryLockTakesAFreeMutex) {
	Mutex *m = Mutex::create(false);
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(m->try_lock(), OK);
	EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	m->unlock();
	memdelete(m);
}

} // namespace
