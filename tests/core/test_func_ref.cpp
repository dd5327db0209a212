/*************************************************************************/
/*  test_func_ref.cpp                                                    */
/*************************************************************************/
#include "core/func_ref.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Adder : public Object {
	OBJ_TYPE(Adder, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("add", &Adder::add);
	}

public:
	int add(int p_a, int p_b) { return p_a + p_b; }
};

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

	f->set_function("missing");
	EXPECT_EQ(call_func(f.ptr(), { 2, 40 }).error, Variant::CallError::CALL_ERROR_INVALID_METHOD);

	f->set_function("add");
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

} // namespace
