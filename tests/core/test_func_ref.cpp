/*************************************************************************/
/*  test_func_ref.cpp                                                    */
/*************************************************************************/
#include "core/func_ref.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a FuncRef, which calls a named method on a target object, directly through call_func, by
// name through call and callv, and with the target freed on a second thread. The fixture registers
// Adder before its first test, so the bound add can be found by its name. The call_func helper
// turns a list of values into the pointer array a call takes and returns result and error
// together. Each test keeps its FuncRef in a Ref but frees its Adder by hand with memdelete, so a
// target can die while the FuncRef still names it.
class Adder : public Object {
	OBJ_TYPE(Adder, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("add", &Adder::add);
	}

public:
	// Targets freed by the other tests add to this as well, so the threaded test sets it to zero
	// before it counts.
	static std::atomic<int> destroyed;
	int add(int p_a, int p_b) { return p_a + p_b; }
	~Adder() { destroyed++; }
};

std::atomic<int> Adder::destroyed(0);

class FuncRefTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { ObjectTypeDB::register_type<Adder>(); }
};

struct CallResult {
	Variant value;
	Variant::CallError::Error error;
};

CallResult call_func(FuncRef *p_ref, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	// Must stay a reference: the stored addresses point into p_args, and with a copy they would
	// point at a dead loop variable.
	for (const Variant &v : p_args)
		ptrs.push_back(&v);
	Variant::CallError ce;
	Variant r = p_ref->call_func(ptrs.data(), (int)ptrs.size(), ce);
	return { r, ce.error };
}

TEST_F(FuncRefTest, CallsReachTheTargetWhileItLives) {
	Ref<FuncRef> f = memnew(FuncRef);
	CallResult none = call_func(f.ptr(), { 1, 2 });
	EXPECT_EQ(none.value.get_type(), Variant::NIL);
	EXPECT_EQ(none.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);

	Adder *target = memnew(Adder);
	f->set_instance(target);
	f->set_function("add");
	CallResult sum = call_func(f.ptr(), { 2, 40 });
	EXPECT_EQ(sum.value.get_type(), Variant::INT);
	EXPECT_EQ(int(sum.value), 42);
	EXPECT_EQ(sum.error, Variant::CallError::CALL_OK);

	// A live target without the method gives another error than a missing target.
	f->set_function("missing");
	EXPECT_EQ(call_func(f.ptr(), { 2, 40 }).error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	f->set_function("add");
	// Nothing tells f about the deletion; the next call has to find out by itself.
	memdelete(target);
	CallResult gone = call_func(f.ptr(), { 2, 40 });
	EXPECT_EQ(gone.value.get_type(), Variant::NIL);
	EXPECT_EQ(gone.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
}

TEST_F(FuncRefTest, NullInstanceKeepsThePreviousTarget) {
	Ref<FuncRef> f = memnew(FuncRef);
	Adder *target = memnew(Adder);
	f->set_instance(target);
	f->set_function("add");
	{
		varlo_test::OutputCapture cap;
		f->set_instance(nullptr);
		// The text quotes the parameter's name inside set_instance, so renaming it there changes
		// this message.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Parameter ' p_obj ' is null." });
	}
	EXPECT_EQ(int(call_func(f.ptr(), { 1, 1 }).value), 2);
	memdelete(target);
}

TEST_F(FuncRefTest, ScriptsPassTheirArgumentsThrough) {
	Ref<FuncRef> f = memnew(FuncRef);
	Adder *target = memnew(Adder);
	f->set_instance(target);
	f->set_function("add");

	// Through the registered vararg method, exactly the two given arguments
	// reach the target (the ten declared ones only describe the method).
	Variant::CallError ce;
	Variant a = 5, b = 7;
	const Variant *args[] = { &a, &b };
	Variant r = f->call("call_func", args, 2, ce);
	EXPECT_EQ(int(r), 12);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);

	MethodBind *bind = ObjectTypeDB::get_method("FuncRef", "call_func");
	ASSERT_NE(bind, nullptr);
	EXPECT_EQ(bind->get_argument_count(), 10);
	EXPECT_EQ(bind->get_default_argument_count(), 10);
	EXPECT_TRUE(ObjectTypeDB::has_method("FuncRef", "set_instance"));
	EXPECT_TRUE(ObjectTypeDB::has_method("FuncRef", "set_function"));
	memdelete(target);
}

// A FuncRef called by name on one thread, as scripts and the engine call
// it, while another thread frees its target between two calls or during
// one: each call either reaches the whole target or answers that it is
// gone, and the target is deleted once. Each round frees a fresh target at
// a different moment of the caller's loop.
TEST_F(FuncRefTest, ATargetFreedOnAnotherThreadIsCalledWholeOrNotAtAll) {
	const int ROUNDS = 1500;
	Adder::destroyed = 0;
	std::atomic<FuncRef *> current(nullptr);
	std::atomic<int> calls_in_round(0);
	std::atomic<int> rounds_done(0);
	std::atomic<int> wrong(0);
	std::thread caller([&]() {
		Array args;
		args.push_back(2);
		args.push_back(40);
		for (int round = 0; round < ROUNDS; round++) {
			FuncRef *f;
			while (!(f = current.load(std::memory_order_acquire)))
				std::this_thread::yield();
			while (true) {
				// add returns an INT, so NIL can only mean the target is gone, and it ends the
				// round.
				const Variant r = f->callv("call_func", args);
				calls_in_round++;
				if (r.get_type() == Variant::NIL)
					break;
				if (r.get_type() != Variant::INT || int(r) != 42)
					wrong++;
			}
			// Must come before rounds_done: its release store makes this null visible to the main
			// thread before that publishes the next FuncRef. In the other order the null could
			// wipe out the new pointer, and both threads would wait forever.
			current.store(nullptr, std::memory_order_relaxed);
			rounds_done.store(round + 1, std::memory_order_release);
		}
	});
	for (int round = 0; round < ROUNDS; round++) {
		Ref<FuncRef> f = memnew(FuncRef);
		Adder *target = memnew(Adder);
		f->set_instance(target);
		f->set_function("add");
		// Reset while the caller is idle; after the pointer is published this could erase calls
		// already counted.
		calls_in_round = 0;
		current.store(f.ptr(), std::memory_order_release);
		// Waits for one, two or three calls in turn: round 4 gives 1 + 4 % 3 = 2.
		while (calls_in_round.load() < 1 + round % 3)
			std::this_thread::yield();
		// Spread the free over the caller's loop.
		for (volatile int spin = 0; spin < (round % 37) * 20; spin++) {
		}
		memdelete(target);
		// The caller holds only a raw pointer, so f must not leave scope until the caller has
		// finished this round.
		while (rounds_done.load(std::memory_order_acquire) <= round)
			std::this_thread::yield();
	}
	caller.join();
	EXPECT_EQ(wrong.load(), 0);
	EXPECT_EQ(Adder::destroyed.load(), ROUNDS);
}

} // namespace
