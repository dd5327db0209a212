/*************************************************************************/
/*  test_physics_2d_server.cpp                                           */
/*************************************************************************/
// The 2D physics interface as scripts see it (bindings, defaults,
// constants, the singleton), the default integration step, and the query
// objects with their script wrappers.

#include "servers/physics_2d_server.h"

#include "core/object_type_db.h"
#include "core/rid.h"
#include "fake_physics_2d_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Calls a method by name with loose arguments, the way a script does, so bindings and default
// arguments take part. The pointers refer to the elements of p_args, which outlives the call.
// Without r_error a refused call goes unmentioned here, and the caller has to notice it from the
// returned value.
Variant ps2d_call(Object *p_object, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError::Error *r_error = nullptr) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	Variant::CallError ce;
	Variant ret = p_object->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), ptrs.size(), ce);
	if (r_error) {
		*r_error = ce.error;
	}
	return ret;
}

// A body state whose values the test sets, for the default integration.
class FakeBodyState : public Physics2DDirectBodyState {
public:
	Vector2 gravity;
	float linear_damp = 0, angular_damp = 0;
	Vector2 lv;
	real_t av = 0;
	real_t step = 0;
	ObjectID collider_id = 0;

	Vector2 get_total_gravity() const override { return gravity; }
	float get_total_linear_damp() const override { return linear_damp; }
	float get_total_angular_damp() const override { return angular_damp; }
	float get_inverse_mass() const override { return 1; }
	real_t get_inverse_inertia() const override { return 1; }
	void set_linear_velocity(const Vector2 &p_velocity) override { lv = p_velocity; }
	Vector2 get_linear_velocity() const override { return lv; }
	void set_angular_velocity(real_t p_velocity) override { av = p_velocity; }
	real_t get_angular_velocity() const override { return av; }
	void set_transform(const Matrix32 &p_transform) override {}
	Matrix32 get_transform() const override { return Matrix32(); }
	void set_sleep_state(bool p_enable) override {}
	bool is_sleeping() const override { return false; }
	// One contact, so that index 0, which the collider test asks for, is in range.
	int get_contact_count() const override { return 1; }
	Vector2 get_contact_local_pos(int p_contact_idx) const override { return Vector2(); }
	Vector2 get_contact_local_normal(int p_contact_idx) const override { return Vector2(); }
	int get_contact_local_shape(int p_contact_idx) const override { return 0; }
	RID get_contact_collider(int p_contact_idx) const override { return RID(); }
	Vector2 get_contact_collider_pos(int p_contact_idx) const override { return Vector2(); }
	ObjectID get_contact_collider_id(int p_contact_idx) const override { return collider_id; }
	int get_contact_collider_shape(int p_contact_idx) const override { return 0; }
	Variant get_contact_collider_shape_metadata(int p_contact_idx) const override { return Variant(); }
	Vector2 get_contact_collider_velocity_at_pos(int p_contact_idx) const override { return Vector2(); }
	real_t get_step() const override { return step; }
	Physics2DDirectSpaceState *get_space_state() override { return nullptr; }
};

// A space whose queries record their arguments and answer what the test set.
class FakeSpaceState : public Physics2DDirectSpaceState {
public:
	// The ray has no result limit and puts 0 in that slot. cast_motion and rest_info record
	// nothing, so after them this still holds the arguments of an earlier query.
	std::vector<Variant> last; // result limit, exclusions, layer mask, type mask
	// Hits the point query has ready; it writes as many of them as the room it is told allows.
	int point_hits = 0;
	// Contacts the shape query has ready, each of them a pair of points in the result buffer.
	int contacts = 0;

	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		last = { 0, p_exclude.size(), (int64_t)p_layer_mask, (int64_t)p_object_type_mask };
		return false;
	}
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		last = { p_result_max, p_exclude.size(), (int64_t)p_layer_mask, (int64_t)p_object_type_mask };
		int n = MIN(point_hits, p_result_max);
		for (int i = 0; i < n; i++) {
			// The index serves as the shape number, so a test can tell which result landed where.
			r_results[i].shape = i;
		}
		return n;
	}
	int intersect_shape(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		last = { p_result_max, p_exclude.size(), (int64_t)p_layer_mask, (int64_t)p_object_type_mask };
		return 0;
	}
	bool cast_motion(const RID &p_shape, const Matrix32 &p_xform, const Vector2 &p_motion, float p_margin, float &p_closest_safe, float &p_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		// Both fractions at 1 mean the motion is free over its whole length.
		p_closest_safe = 1;
		p_closest_unsafe = 1;
		return true;
	}
	bool collide_shape(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		last = { p_result_max, p_exclude.size(), (int64_t)p_layer_mask, (int64_t)p_object_type_mask };
		// The limit counts contacts while the buffer holds points: 5 contacts under a limit of 32
		// write 10 vectors, under a limit of 1 they write 2. The caller's buffer must hold twice
		// the limit.
		r_result_count = MIN(contacts, p_result_max);
		for (int i = 0; i < r_result_count * 2; i++) {
			r_results[i] = Vector2(i, i);
		}
		return r_result_count > 0;
	}
	bool rest_info(RID p_shape, const Matrix32 &p_shape_xform, const Vector2 &p_motion, float p_margin, ShapeRestInfo *r_info, const Set<RID> &p_exclude, uint32_t p_layer_mask, uint32_t p_object_type_mask) override {
		return false;
	}
};

// Made with memnew, so that the class and its bindings are registered.
struct Ps2dDeleter {
	// What memnew made has to go through memdelete; the default deleter of unique_ptr would use
	// plain delete.
	void operator()(Object *p_object) const { memdelete(p_object); }
};
template <class T>
using Ps2dOwned = std::unique_ptr<T, Ps2dDeleter>;

template <class T>
Ps2dOwned<T> ps2d_make() {
	// Suits the servers and space states, which have one plain owner. The query parameters and
	// motion results are reference counted and are held by Ref instead.
	return Ps2dOwned<T>(memnew(T));
}

} // namespace

TEST(Physics2DServer, ScriptsSeeTheListedOperations) {
	// the class registers its bindings with its first instance
	Ps2dOwned<FakePhysics2DServer> server = ps2d_make<FakePhysics2DServer>();
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list("Physics2DServer", &methods, true);
	// An exact count, so a method bound or dropped fails here even if its name is not in the
	// sample below. Change the number together with the bindings.
	EXPECT_EQ(methods.size(), 86);

	// Rows with false name operations that scripts must not find under that name. An operation may
	// still be reachable under another: free is bound as free_rid.
	struct Row {
		const char *name;
		bool bound;
	};
	const Row rows[] = {
		{ "shape_create", true },
		{ "shape_set_custom_solver_bias", false },
		{ "shape_collide", false },
		{ "space_get_direct_state", true },
		{ "area_set_monitorable", false },
		{ "body_test_motion", true },
		{ "_body_test_motion", false },
		{ "body_set_applied_force", false },
		{ "body_set_contacts_reported_depth_treshold", false },
		{ "free_rid", true },
		{ "free", false },
		{ "step", false },
		{ "get_process_info", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(ObjectTypeDB::has_method("Physics2DServer", row.name, true), row.bound);
	}
}

TEST(Physics2DServer, ScriptCallsReachTheOperationWithDefaults) {
	Ps2dOwned<FakePhysics2DServer> owned = ps2d_make<FakePhysics2DServer>();
	FakePhysics2DServer &server = *owned;
	RID none;
	// Where a row passes fewer arguments than it expects, the binding's defaults fill the rest:
	// body_create without arguments arrives as mode 2 and false, and body_test_motion with two
	// gets a margin of 0.08 and no result record. The reached name can differ from the method, as
	// free_rid arrives as free.
	struct Row {
		const char *method;
		std::vector<Variant> args;
		const char *reached;
		std::vector<Variant> expected;
	};
	const Row rows[] = {
		{ "body_create", {}, "body_create", { 2, false } },
		{ "body_add_shape", { none, none }, "body_add_shape", { none, none, Matrix32() } },
		{ "area_add_shape", { none, none }, "area_add_shape", { none, none, Matrix32() } },
		{ "pin_joint_create", { Vector2(1, 2), none }, "pin_joint_create", { Vector2(1, 2), none, none } },
		{ "groove_joint_create", { Vector2(), Vector2(), Vector2() }, "groove_joint_create", { Vector2(), Vector2(), Vector2(), none, none } },
		{ "damped_spring_joint_create", { Vector2(), Vector2(), none }, "damped_spring_joint_create", { Vector2(), Vector2(), none, none } },
		{ "body_get_layer_mask", { none, 5 }, "body_get_layer_mask", { none, 5 } },
		{ "shape_create", { 1 }, "shape_create", { 1 } },
		{ "free_rid", { none }, "free", { none } },
		{ "body_test_motion", { none, Vector2(1, 0) }, "body_test_motion", { none, Vector2(1, 0), 0.08f, false } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		// One server takes the calls of all rows, so the log is emptied first; the size check
		// below then proves that this call reached exactly one operation.
		server.calls.clear();
		Variant::CallError::Error err;
		ps2d_call(&server, row.method, row.args, &err);
		EXPECT_EQ(err, Variant::CallError::CALL_OK);
		ASSERT_EQ(server.calls.size(), 1u);
		EXPECT_EQ(server.calls[0].name, row.reached);
		EXPECT_EQ(server.calls[0].args, row.expected);
	}
}

// The fake logs whether a result record came along, not its contents: the flag is true here and
// false when the argument is left out, as in the table above. A margin of 0.5 has an exact float
// value, so it compares equal after the conversion.
TEST(Physics2DServer, MotionTestFillsTheScriptResultInPlace) {
	Ps2dOwned<FakePhysics2DServer> owned = ps2d_make<FakePhysics2DServer>();
	FakePhysics2DServer &server = *owned;
	Ref<Physics2DTestMotionResult> result = memnew(Physics2DTestMotionResult);
	ps2d_call(&server, "body_test_motion", { RID(), Vector2(), 0.5, result });
	ASSERT_EQ(server.calls.size(), 1u);
	EXPECT_EQ(server.calls[0].args[2], Variant(0.5f));
	EXPECT_EQ(server.calls[0].args[3], Variant(true)); // the record was passed
}

TEST(Physics2DServer, ConstantsScriptsSee) {
	// the class registers its bindings with its first instance
	Ps2dOwned<FakePhysics2DServer> server = ps2d_make<FakePhysics2DServer>();
	List<String> names;
	ObjectTypeDB::get_integer_constant_list("Physics2DServer", &names, true);
	// Counted exactly, like the methods: a constant added to or missing from the bindings fails
	// here even when no row names it.
	ASSERT_EQ(names.size(), 48);
	struct Row {
		const char *name;
		int value;
	};
	// Scripts depend on the numbers themselves, so reordering an enum would change their meaning
	// without a name going missing.
	const Row rows[] = {
		{ "SHAPE_CUSTOM", 8 },
		{ "AREA_SPACE_OVERRIDE_REPLACE", 2 },
		{ "BODY_MODE_CHARACTER", 3 },
		{ "BODY_PARAM_MAX", 6 },
		{ "DAMPED_STRING_DAMPING", 2 },
		{ "AREA_BODY_REMOVED", 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Starts as the opposite of what is expected, so a lookup that never writes the flag
		// fails. The hidden names below start from true for the same reason.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("Physics2DServer", row.name, &found), row.value);
		EXPECT_TRUE(found);
	}
	for (const char *hidden : { "SHAPE_RAY", "SPACE_PARAM_CONTACT_RECYCLE_RADIUS", "JOINT_PARAM_BIAS" }) {
		SCOPED_TRACE(hidden);
		bool found = true;
		ObjectTypeDB::get_integer_constant("Physics2DServer", hidden, &found);
		EXPECT_FALSE(found);
	}
}

TEST(Physics2DServer, ASecondServerLeavesTheFirstAsSingleton) {
	// Holds only if each server made by an earlier test is gone, which is why the tests keep
	// theirs in an owner that ends with the test.
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	{
		Ps2dOwned<FakePhysics2DServer> first = ps2d_make<FakePhysics2DServer>();
		EXPECT_EQ(Physics2DServer::get_singleton(), first.get());
		{
			// Opened before the second server is made, since the refusal is reported while that
			// server is being constructed.
			OutputCapture capture;
			Ps2dOwned<FakePhysics2DServer> second = ps2d_make<FakePhysics2DServer>();
			// The check is quoted with NULL already expanded; __null is the spelling GCC and Clang
			// give it.
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
			EXPECT_EQ(Physics2DServer::get_singleton(), first.get());
		}
		// the refused one's end leaves the first in place
		EXPECT_EQ(Physics2DServer::get_singleton(), first.get());
	}
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
}

// First row at step 0.1: gravity adds 10 * 0.1 = 1, giving (5, 1), and the damping factor 1 - 2 *
// 0.1 = 0.8 then gives (4, 0.8). Damping first would leave y at 1. An angular damp of 20 makes the
// factor 1 - 2 = -1, which has to stop at 0 and not reverse the spin. In the last row 1 - 0.5 *
// 0.1 = 0.95 turns 4 into 3.8.
TEST(Physics2DDirectBodyState, IntegrateForcesTable) {
	struct Row {
		const char *name;
		Vector2 gravity;
		float linear_damp, angular_damp;
		Vector2 lv;
		real_t av;
		Vector2 expected_lv;
		real_t expected_av;
	};
	const Row rows[] = {
		{ "gravity, then damping", Vector2(0, 10), 2, 20, Vector2(5, 0), 3, Vector2(4, 0.8), 0 },
		{ "nothing acts", Vector2(), 0, 0, Vector2(5, -1), 3, Vector2(5, -1), 3 },
		{ "damping past zero stops", Vector2(), 15, 0.5, Vector2(5, 0), 4, Vector2(0, 0), 3.8 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		FakeBodyState state;
		state.step = 0.1;
		state.gravity = row.gravity;
		state.linear_damp = row.linear_damp;
		state.angular_damp = row.angular_damp;
		state.lv = row.lv;
		state.av = row.av;
		state.integrate_forces();
		EXPECT_FLOAT_EQ(state.lv.x, row.expected_lv.x);
		EXPECT_FLOAT_EQ(state.lv.y, row.expected_lv.y);
		EXPECT_FLOAT_EQ(state.av, row.expected_av);
	}
}

// The state keeps an instance id and looks the object up at each call. Once the object is deleted
// the lookup gives null, while the id stays as it was, so a nonzero id does not prove that the
// collider still exists.
TEST(Physics2DDirectBodyState, ColliderObjectIsNullOnceDeleted) {
	FakeBodyState state;
	Object *other = memnew(Object);
	state.collider_id = other->get_instance_ID();
	EXPECT_EQ(state.get_contact_collider_object(0), other);
	memdelete(other);
	EXPECT_EQ(state.get_contact_collider_object(0), nullptr);
	EXPECT_NE(state.get_contact_collider_id(0), 0u);
}

TEST(Physics2DShapeQueryParameters, DefaultsAndExclusions) {
	Ref<Physics2DShapeQueryParameters> psq = memnew(Physics2DShapeQueryParameters);
	EXPECT_EQ(psq->get_layer_mask(), 2147483647);
	EXPECT_EQ(psq->get_object_type_mask(), 15);
	EXPECT_EQ(psq->get_margin(), 0);
	EXPECT_EQ(psq->get_shape_rid(), RID());

	int da = 0, db = 0;
	// The ints only give the owner something to tie its ids to; the test needs two distinct valid
	// RIDs and never reads the values.
	RID_Owner<int> owner;
	RID a = owner.make_rid(&da), b = owner.make_rid(&db);
	Vector<RID> ex;
	ex.push_back(a);
	ex.push_back(b);
	ex.push_back(a);
	psq->set_exclude(ex);
	// Three entries went in and two come back: the exclusions are kept as a set, so the repeated a
	// counts once.
	EXPECT_EQ(psq->get_exclude().size(), 2);

	OutputCapture capture;
	// A known RID is set first, so that the check at the end can tell a refused null shape that
	// leaves the old value from one that clears it.
	psq->set_shape_rid(a);
	psq->set_shape(Ref<Resource>());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_shape.is_null() ' is true." });
	EXPECT_EQ(psq->get_shape_rid(), a);
}

TEST(Physics2DDirectSpaceState, ScriptWrappers) {
	Ps2dOwned<FakeSpaceState> owned = ps2d_make<FakeSpaceState>();
	FakeSpaceState &space = *owned;
	Ref<Physics2DShapeQueryParameters> psq = memnew(Physics2DShapeQueryParameters);

	// nothing hit: an empty dictionary, a new one each call
	Dictionary d1 = ps2d_call(&space, "intersect_ray", { Vector2(), Vector2(1, 0) });
	Dictionary d2 = ps2d_call(&space, "intersect_ray", { Vector2(), Vector2(1, 0) });
	EXPECT_TRUE(d1.empty());
	// Copies of a Dictionary share their contents, so if both calls had returned one common empty
	// dictionary, this key would show up in d2 as well.
	d1["x"] = 1;
	EXPECT_TRUE(d2.empty());

	// More hits than the default limit of 32, so the size below shows the limit at work and not
	// the number of hits.
	space.point_hits = 40;
	Array points = ps2d_call(&space, "intersect_point", { Vector2() });
	EXPECT_EQ(points.size(), 32);
	// Shows the defaults in one go: 32 results, no exclusions, and the same masks that new query
	// parameters start with.
	EXPECT_EQ(space.last, (std::vector<Variant>{ 32, 0, 2147483647, 15 }));
	EXPECT_EQ(Dictionary(points[3])["shape"], Variant(3));

	struct Row {
		const char *method;
		std::vector<Variant> args;
		int size;
	};
	// With 5 contacts, a limit of 1 yields 2 points and the default limit yields all 10.
	// cast_motion answers with two fractions, the safe one first.
	space.contacts = 5;
	const Row rows[] = {
		{ "intersect_point", { Vector2(), -1 }, 0 },
		{ "intersect_shape", { psq, -1 }, 0 },
		{ "collide_shape", { psq, -1 }, 0 },
		{ "collide_shape", { psq, 1 }, 2 },
		{ "collide_shape", { psq }, 10 },
		{ "cast_motion", { psq }, 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		Array r = ps2d_call(&space, row.method, row.args);
		EXPECT_EQ(r.size(), row.size);
	}
	Array safe = ps2d_call(&space, "cast_motion", { psq });
	EXPECT_EQ(safe[0], Variant(1.0f));
	EXPECT_EQ(safe[1], Variant(1.0f));
	// The fake finds nothing to rest on, and the wrapper turns that false into an empty
	// dictionary.
	EXPECT_TRUE(Dictionary(ps2d_call(&space, "get_rest_info", { psq })).empty());
}

// The wrappers make room for what the query may write and tell it only that
// room: a maximum whose doubled size overflows, or one no space could meet,
// must never reach the query as a room the buffer does not have.
TEST(Physics2DDirectSpaceState, WrappersPassTheRoomTheyMade) {
	// expected_room is the limit the query should be told, which may be less than the maximum
	// asked for. With two points to a contact, 1 << 30 doubles to 2^31, one more than an int can
	// hold, so the cap has to come before the doubling.
	struct Row {
		const char *name;
		int max_results;
		int expected_room;
	};
	const Row rows[] = {
		{ "default", 32, 32 },
		{ "zero", 0, 0 },
		{ "negative", -1, 0 },
		{ "above what a space reports", 5000, Physics2DDirectSpaceState::RESULT_MAX },
		{ "a hundred million", 100000000, Physics2DDirectSpaceState::RESULT_MAX },
		{ "doubled overflows", 1 << 30, Physics2DDirectSpaceState::RESULT_MAX },
		{ "largest int", 2147483647, Physics2DDirectSpaceState::RESULT_MAX },
	};
	Ref<Physics2DShapeQueryParameters> psq = memnew(Physics2DShapeQueryParameters);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Ps2dOwned<FakeSpaceState> space = ps2d_make<FakeSpaceState>();
		// More than any room in the table, so the fake fills all the room it is told of. A room
		// larger than the buffer would be written past its end, and the sizes checked below would
		// differ.
		space->contacts = 1000000;
		space->point_hits = 1000000;
		// A marker that no wrapper passes on. If it is still there after the call, the query was
		// not asked, which is what a maximum below 1 expects. It is put back before each of the
		// three calls.
		space->last = { -2 };
		Array pairs = ps2d_call(space.get(), "collide_shape", { psq, row.max_results });
		EXPECT_EQ(space->last[0], Variant(row.max_results < 1 ? -2 : row.expected_room));
		EXPECT_EQ(pairs.size(), row.expected_room * 2);

		space->last = { -2 };
		Array points = ps2d_call(space.get(), "intersect_point", { Vector2(), row.max_results });
		EXPECT_EQ(space->last[0], Variant(row.max_results < 1 ? -2 : row.expected_room));
		EXPECT_EQ(points.size(), row.expected_room);

		space->last = { -2 };
		ps2d_call(space.get(), "intersect_shape", { psq, row.max_results });
		// Only the room is checked for this one, because the fake's intersect_shape finds nothing
		// whatever the limit.
		EXPECT_EQ(space->last[0], Variant(row.max_results < 1 ? -2 : row.expected_room));
	}
}

// The wrappers size their buffer to the maximum asked for: a negative one
// is the buffer's refusal, reported once by its resize, and the query is
// not asked (its own limit answers nothing for no room).
TEST(Physics2DDirectSpaceState, ANegativeMaximumIsReportedByTheBuffer) {
	const std::string refused = "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER";
	Ref<Physics2DShapeQueryParameters> psq = memnew(Physics2DShapeQueryParameters);
	struct Row {
		const char *method;
		std::vector<Variant> args;
		std::vector<std::string> reports;
	};
	// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int. It
	// matters most for collide_shape: doubled in 32 bits it wraps to 0, which would pass for an
	// empty request, yet the refusal is expected here too. A maximum of 0 is valid and reports
	// nothing.
	const Row rows[] = {
		{ "intersect_point", { Vector2(), -1 }, { refused } },
		{ "intersect_point", { Vector2(), -2147483647 - 1 }, { refused } },
		{ "intersect_point", { Vector2(), 0 }, {} },
		{ "intersect_shape", { psq, -1 }, { refused } },
		{ "intersect_shape", { psq, -2147483647 - 1 }, { refused } },
		{ "intersect_shape", { psq, 0 }, {} },
		{ "collide_shape", { psq, -1 }, { refused } },
		{ "collide_shape", { psq, -2147483647 - 1 }, { refused } },
		{ "collide_shape", { psq, 0 }, {} },
	};
	for (const Row &row : rows) {
		// Several rows share a method, so the trace adds the maximum, which each row keeps as its
		// second argument.
		SCOPED_TRACE(std::string(row.method) + " " + std::to_string(int(row.args[1])));
		Ps2dOwned<FakeSpaceState> space = ps2d_make<FakeSpaceState>();
		// The fake has results ready, so an empty answer can only come from the wrapper.
		space->contacts = 5;
		space->point_hits = 5;
		space->last = { -2 };
		// Starts right before the call, so the reports compared are those of this call alone; a
		// refusal printed twice would fail as well.
		OutputCapture capture;
		Array found = ps2d_call(space.get(), row.method, row.args);
		EXPECT_EQ(capture.errors(), row.reports);
		EXPECT_EQ(found.size(), 0);
		EXPECT_EQ(space->last[0], Variant(-2));
	}
}

TEST(Physics2DTestMotionResult, StartsEmptyAndLooksColliderUp) {
	Ref<Physics2DTestMotionResult> r = memnew(Physics2DTestMotionResult);
	EXPECT_EQ(r->get_collider_id(), 0u);
	EXPECT_EQ(r->get_collider_shape(), 0);
	EXPECT_EQ(r->get_motion(), Vector2());
	EXPECT_EQ(r->get_collider(), nullptr);

	Object *other = memnew(Object);
	// Writes the id straight into the record behind the wrapper, as a motion test would fill it.
	// get_collider looks the id up at each call, so it turns null after the deletion while the id
	// remains.
	r->get_result_ptr()->collider_id = other->get_instance_ID();
	EXPECT_EQ(r->get_collider(), other);
	memdelete(other);
	EXPECT_EQ(r->get_collider(), nullptr);
	EXPECT_NE(r->get_collider_id(), 0u);
}

TEST(Physics2DServer, NewMotionResultHasNoCollider) {
	// built over dirty memory, so that fields left unset would show
	alignas(Physics2DServer::MotionResult) unsigned char buffer[sizeof(Physics2DServer::MotionResult)];
	memset(buffer, 0xff, sizeof(buffer));
	// No parentheses after the type on purpose to the check: with them the language may zero the
	// memory before the constructor runs, and a field left unset would read as 0 instead of 0xff
	// bytes.
	Physics2DServer::MotionResult *r = new (buffer) Physics2DServer::MotionResult;
	EXPECT_EQ(r->collider_id, 0u);
	EXPECT_EQ(r->collider_shape, 0);
	EXPECT_EQ(r->motion, Vector2());
	EXPECT_EQ(r->remainder, Vector2());
	EXPECT_EQ(r->collider, RID());
	EXPECT_EQ(r->collider_metadata.get_type(), Variant::NIL);
	// The object lives in a stack buffer, so it is ended by a direct destructor call; delete would
	// try to free memory that was never allocated.
	r->~MotionResult();
}
