/*************************************************************************/
/*  test_mutex.cpp                                                       */
/*************************************************************************/
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/safe_refcount.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <thread>

using varlo_test::OutputCapture;

namespace {

// Gives access to the installed factory so a test can remove it for a while.
class MutexFactorySwap : public Mutex {
public:
	// Reads as a static function without parameters that returns a pointer to a function taking
	// bool and returning Mutex *. Deriving from Mutex is what lets it reach create_func.
	static Mutex *(*factory())(bool) { return create_func; }
};

// try_lock from another thread, where a recursive hold does not count.
Error try_lock_elsewhere(Mutex *p_mutex) {
	Error err = FAILED;
	std::thread t([&] {
		err = p_mutex->try_lock();
		// A mutex must be unlocked by the thread that took it, so the probe lets go here and not
		// in the caller.
		if (err == OK)
			p_mutex->unlock();
	});
	// err is written by the other thread; joining first keeps the read below from racing with that
	// write.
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

TEST(Mutex, MutexLockHoldsForItsScopeOnly) {
	Mutex *m = Mutex::create(false);
	ASSERT_NE(m, nullptr);
	{
		MutexLock lock(m);
		EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	}
	EXPECT_EQ(try_lock_elsewhere(m), OK);
	memdelete(m);
}

TEST(Mutex, MutexLockOnNullDoesNothing) {
	OutputCapture cap;
	{
		MutexLock lock(nullptr);
	}
	EXPECT_EQ(cap.text(), "");
}

TEST(Mutex, GlobalLockIsRecursive) {
	ASSERT_NE(_global_mutex, nullptr);
	_global_lock();
	{
		// The macro's hold ends with these braces: the count goes 1, 2, 1, so the mutex is still
		// busy after them.
		GLOBAL_LOCK_FUNCTION
		EXPECT_EQ(try_lock_elsewhere(_global_mutex), ERR_BUSY);
	}
	EXPECT_EQ(try_lock_elsewhere(_global_mutex), ERR_BUSY);
	_global_unlock();
	EXPECT_EQ(try_lock_elsewhere(_global_mutex), OK);
}

TEST(Mutex, GlobalLockWithoutTheGlobalMutexDoesNothing) {
	Mutex *saved = _global_mutex;
	// Stays null until the unlock is done, so lock and unlock both meet the null case and the real
	// mutex keeps a balanced count.
	_global_mutex = nullptr;
	OutputCapture cap;
	_global_lock();
	{
		GLOBAL_LOCK_FUNCTION
	} _global_unlock();
	_global_mutex = saved;
	EXPECT_EQ(cap.text(), "");
	// Nothing was taken on the real one either.
	EXPECT_EQ(try_lock_elsewhere(saved), OK);
}

TEST(Mutex, CreateWithoutFactoryReportsAndGivesNull) {
	Mutex *(*saved)(bool) = MutexFactorySwap::factory();
	Mutex::set_create_func(nullptr);
	OutputCapture cap;
	// EXPECT and not ASSERT: a failure must not return before the factory is put back, or later
	// tests could create no mutex.
	EXPECT_EQ(Mutex::create(true), nullptr);
	EXPECT_EQ(Mutex::create(false), nullptr);
	Mutex::set_create_func(saved);
	EXPECT_EQ(cap.errors(), std::vector<std::string>(2, "Condition ' !create_func ' is true. returned: 0"));
}

} // namespace
