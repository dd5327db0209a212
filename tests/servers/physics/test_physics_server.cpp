/*************************************************************************/
/*  test_physics_server.cpp                                              */
/*************************************************************************/
// The 3D physics interface as scripts see it (bindings, defaults,
// constants, the singleton), the default integration step, and the query
// objects with their script wrappers.

#include "servers/physics_server.h"

#include "core/object_type_db.h"
#include "fake_physics_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Calls a bound method by name through Object::call, the way a script does, so that argument
// conversion and default arguments take part. A caller that leaves r_error null gets no word of a
// failed call, only the Variant that came back.
Variant ps3d_call(Object *p_object, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError::Error *r_error = nullptr) {
	std::vector<const Variant *> ptrs;
	// The loop takes references because the addresses must be those of p_args' own elements; a
	// copy per iteration would leave dangling pointers. They hold for the call below, since p_args
	// outlives it.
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

// Made with memnew, so that the class and its bindings are registered.
struct Ps3dDeleter {
	// Pairs with the memnew in ps3d_make: memory from the engine's allocator must go back through
	// memdelete, not through plain delete, which unique_ptr would use by default.
	void operator()(Object *p_object) const { memdelete(p_object); }
};
template <class T>
using Ps3dOwned = std::unique_ptr<T, Ps3dDeleter>;

template <class T>
Ps3dOwned<T> ps3d_make() {
	return Ps3dOwned<T>(memnew(T));
}

// A body state whose values the test sets, for the default integration.
class Ps3dFakeBodyState : public PhysicsDirectBodyState {
public:
	Vector3 gravity;
	float density = 0;
	// Both input and output: the test puts the starting velocities here, integrate_forces reads
	// them through the getters and its results land here again through the setters.
	Vector3 lv, av;
	real_t step = 0;

	Vector3 get_total_gravity() const override { return gravity; }
	float get_total_density() const override { return density; }
	// From here on, whatever is not backed by a field above is a stub that returns a fixed value
	// or does nothing, so only gravity, density, step and the two velocities vary between rows.
	float get_inverse_mass() const override { return 1; }
	Vector3 get_inverse_inertia() const override { return Vector3(1, 1, 1); }
	Matrix3 get_inverse_inertia_tensor() const override { return Matrix3(); }
	void set_linear_velocity(const Vector3 &p_velocity) override { lv = p_velocity; }
	Vector3 get_linear_velocity() const override { return lv; }
	void set_angular_velocity(const Vector3 &p_velocity) override { av = p_velocity; }
	Vector3 get_angular_velocity() const override { return av; }
	void set_transform(const Transform &p_transform) override {}
	Transform get_transform() const override { return Transform(); }
	void add_force(const Vector3 &p_force, const Vector3 &p_pos) override {}
	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_j) override {}
	void set_sleep_state(bool p_enable) override {}
	bool is_sleeping() const override { return false; }
	int get_contact_count() const override { return 0; }
	Vector3 get_contact_local_pos(int) const override { return Vector3(); }
	Vector3 get_contact_local_normal(int) const override { return Vector3(); }
	int get_contact_local_shape(int) const override { return 0; }
	RID get_contact_collider(int) const override { return RID(); }
	Vector3 get_contact_collider_pos(int) const override { return Vector3(); }
	ObjectID get_contact_collider_id(int) const override { return 0; }
	int get_contact_collider_shape(int) const override { return 0; }
	Vector3 get_contact_collider_velocity_at_pos(int) const override { return Vector3(); }
	real_t get_step() const override { return step; }
	PhysicsDirectSpaceState *get_space_state() override { return nullptr; }
};

} // namespace

TEST(PhysicsServer, ScriptsSeeTheListedOperations) {
	// Never called in this test, but it has to exist before the lists are read, because making it
	// is what registers the class and its bindings.
	Ps3dOwned<FakePhysicsServer> server = ps3d_make<FakePhysicsServer>();
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list("PhysicsServer", &methods, true);
	// An exact total: adding or removing a binding fails here even when no row below names it.
	EXPECT_EQ(methods.size(), 95);

	struct Row {
		const char *name;
		bool bound;
	};
	// The false rows matter as much as the true ones. A return type written after a colon is not
	// part of the name scripts look up, and free is reachable only under the name free_rid.
	const Row rows[] = {
		{ "shape_create", true },
		{ "shape_set_custom_solver_bias", false },
		{ "space_get_direct_state", true },
		{ "space_get_direct_state:PhysicsDirectSpaceState", false },
		{ "body_set_shape_as_trigger", false },
		{ "body_set_applied_force", false },
		{ "body_get_collision_exceptions", false },
		{ "joint_create_hinge_simple", false },
		{ "joint_create_generic_6dof", true },
		{ "free_rid", true },
		{ "free", false },
		{ "step", false },
		{ "flush_queries", false },
		{ "get_process_info", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(ObjectTypeDB::has_method("PhysicsServer", row.name, true), row.bound);
	}
}

// The fake records each operation it receives with its arguments, so a row can compare what the
// script passed with what arrived. For example, body_create called with nothing must arrive as (2,
// false), and body_add_shape called with two arguments must arrive with an identity Transform as
// the third.
TEST(PhysicsServer, ScriptCallsReachTheOperationWithDefaults) {
	Ps3dOwned<FakePhysicsServer> owned = ps3d_make<FakePhysicsServer>();
	FakePhysicsServer &server = *owned;
	RID none;
	struct Row {
		const char *method;
		std::vector<Variant> args;
		const char *reached;
		std::vector<Variant> expected;
	};
	const Row rows[] = {
		{ "body_create", {}, "body_create", { 2, false } },
		{ "body_add_shape", { none, none }, "body_add_shape", { none, none, Transform() } },
		{ "area_add_shape", { none, none }, "area_add_shape", { none, none, Transform() } },
		{ "body_get_mode", { none, 2 }, "body_get_mode", { none, 2 } },
		{ "body_set_force_integration_callback", { none, Variant(), "m" }, "body_set_force_integration_callback", { none, false, StringName("m"), Variant() } },
		{ "joint_set_solver_priority", { none, 3 }, "joint_set_solver_priority", { none, 3 } },
		{ "free_rid", { none }, "free", { none } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.method);
		// All rows share one server, so the record is emptied first; otherwise the check for
		// exactly one call would fail from the second row on.
		server.calls.clear();
		Variant::CallError::Error err;
		ps3d_call(&server, row.method, row.args, &err);
		EXPECT_EQ(err, Variant::CallError::CALL_OK);
		// An ASSERT, since the lines below index calls[0] and must not run on an empty record.
		ASSERT_EQ(server.calls.size(), 1u);
		EXPECT_EQ(server.calls[0].name, row.reached);
		EXPECT_EQ(server.calls[0].args, row.expected);
	}
}

TEST(PhysicsServer, ConstantsScriptsSee) {
	Ps3dOwned<FakePhysicsServer> server = ps3d_make<FakePhysicsServer>();
	List<String> constants;
	ObjectTypeDB::get_integer_constant_list("PhysicsServer", &constants, true);
	EXPECT_EQ(constants.size(), 99);

	struct Row {
		const char *name;
		bool registered;
		// Compared only when registered is true; the 0 in the other rows is a filler.
		int value;
	};
	const Row rows[] = {
		{ "JOINT_6DOF", true, 4 },
		{ "SLIDER_JOINT_MAX", true, 22 },
		{ "BODY_PARAM_MAX", true, 3 },
		{ "G6DOF_JOINT_ANGULAR_DAMPING", true, 8 },
		{ "G6DOF_JOINT_ANGULAR_RESTITUTION", true, 9 },
		{ "SHAPE_CUSTOM", true, 8 },
		{ "AREA_PARAM_DENSITY", true, 4 },
		{ "INFO_ISLAND_COUNT", true, 2 },
		{ "HINGE_JOINT_MAX", false, 0 },
		{ "CONE_TWIST_MAX", false, 0 },
		{ "G6DOF_JOINT_MAX", false, 0 },
		{ "SPACE_PARAM_CONTACT_RECYCLE_RADIUS", false, 0 },
		{ "BODY_AXIS_LOCK_X", false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// Tells an absent constant from one whose value happens to be 0, which the returned number
		// alone could not do.
		bool found = false;
		int value = ObjectTypeDB::get_integer_constant("PhysicsServer", row.name, &found);
		EXPECT_EQ(found, row.registered);
		if (row.registered) {
			EXPECT_EQ(value, row.value);
		}
	}
}

TEST(PhysicsServer, SingletonIsTheFirstServerUntilDestroyed) {
	// Holds only if no server is left alive by an earlier test in the same process, which is why
	// the tests here keep theirs in owning pointers.
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
	{
		Ps3dOwned<FakePhysicsServer> first = ps3d_make<FakePhysicsServer>();
		EXPECT_EQ(PhysicsServer::get_singleton(), first.get());
		{
			// Declared before the second server because the report comes while that server is
			// being constructed. It is also destroyed after it, so the capture spans the second
			// server's whole life.
			OutputCapture capture;
			Ps3dOwned<FakePhysicsServer> second = ps3d_make<FakePhysicsServer>();
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
			EXPECT_EQ(PhysicsServer::get_singleton(), first.get());
		}
	}
	EXPECT_EQ(PhysicsServer::get_singleton(), nullptr);
}

// In the second row gravity first gives (2, -5, 0), then the factor 1 - 1 * 0.5 halves it to (1,
// -2.5, 0); damping first would leave y at -5. In the third row the factor would be 1 - 4 * 0.5 =
// -1, and it must stop at 0 rather than reverse the motion. The numbers are exact in binary, so
// EXPECT_EQ needs no tolerance.
TEST(PhysicsDirectBodyState, IntegrateForcesTable) {
	struct Row {
		const char *name;
		Vector3 gravity;
		float density;
		real_t step;
		Vector3 lv, av;
		Vector3 expected_lv, expected_av;
	};
	const Row rows[] = {
		{ "gravity only", Vector3(0, -10, 0), 0, 0.5, Vector3(1, 0, 0), Vector3(0, 2, 0), Vector3(1, -5, 0), Vector3(0, 2, 0) },
		{ "damped after gravity", Vector3(0, -10, 0), 1, 0.5, Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(1, -2.5, 0), Vector3(0, 2, 0) },
		{ "density times step above 1 stops", Vector3(0, -10, 0), 4, 0.5, Vector3(2, 0, 0), Vector3(0, 4, 0), Vector3(0, 0, 0), Vector3(0, 0, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Ps3dFakeBodyState state;
		state.gravity = row.gravity;
		state.density = row.density;
		state.step = row.step;
		state.lv = row.lv;
		state.av = row.av;
		state.integrate_forces();
		EXPECT_EQ(state.lv, row.expected_lv);
		EXPECT_EQ(state.av, row.expected_av);
	}
}

TEST(PhysicsShapeQueryParameters, DefaultsAndExclusions) {
	Ref<PhysicsShapeQueryParameters> psq = memnew(PhysicsShapeQueryParameters);
	// The largest 32-bit signed int: every bit set except the sign bit.
	EXPECT_EQ(psq->get_layer_mask(), 2147483647);
	EXPECT_EQ(psq->get_object_type_mask(), 15);
	EXPECT_EQ(psq->get_margin(), 0.0f);

	int da = 0, db = 0;
	RID_Owner<int> owner;
	// Declared in one statement, a is made before b and so gets the lower id, which the order
	// check below relies on.
	RID a = owner.make_rid(&da), b = owner.make_rid(&db);
	Vector<RID> in;
	in.push_back(b);
	in.push_back(a);
	// Pushed a second time on purpose: three entries go in as b, a, b and two come out, with the
	// duplicate dropped and the order set by id.
	in.push_back(b);
	psq->set_exclude(in);
	Vector<RID> out = psq->get_exclude();
	ASSERT_EQ(out.size(), 2);
	EXPECT_EQ(out[0], a); // the lower id first
	EXPECT_EQ(out[1], b);

	OutputCapture capture;
	psq->set_shape_rid(a);
	// A null shape must be reported and leave the RID set just before in place, not clear it.
	psq->set_shape(Ref<Resource>());
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_shape.is_null() ' is true." });
	EXPECT_EQ(psq->get_shape_rid(), a);
}

// The wrappers make room for the pairs the query may write and tell it only
// that room: a maximum whose doubled size overflows, or one no space could
// meet, must never reach the query as a room the buffer does not have.
TEST(PhysicsDirectSpaceState, CollideShapeWrapperPassesTheRoomItMade) {
	// Here expected_room counts results, not points. A pair takes two points, so 32 results need
	// 64 places. With 1 << 30 the doubled size would be 2147483648, one more than an int holds, so
	// the maximum has to be limited before it is doubled.
	struct Row {
		const char *name;
		int max_results;
		int expected_room;
	};
	const Row rows[] = {
		{ "default", 32, 32 },
		{ "zero", 0, 0 },
		{ "negative", -1, 0 },
		{ "above what a space reports", 5000, PhysicsDirectSpaceState::RESULT_MAX },
		{ "doubled overflows", 1 << 30, PhysicsDirectSpaceState::RESULT_MAX },
		{ "largest int", 2147483647, PhysicsDirectSpaceState::RESULT_MAX },
	};
	Ref<PhysicsShapeQueryParameters> psq = memnew(PhysicsShapeQueryParameters);
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		// A new fake for each call, so given_max can't be left over from the row before.
		Ps3dOwned<FakePhysicsSpaceState> state = ps3d_make<FakePhysicsSpaceState>();
		Array points = ps3d_call(state.get(), "collide_shape", { psq, row.max_results });
		EXPECT_EQ(state->given_max, row.expected_room);
		// The returned array is sized from what the query reports, two points for each pair; a
		// room of 32 gives 64 entries and a room of 0 gives none.
		EXPECT_EQ(points.size(), row.expected_room * 2);

		Ps3dOwned<FakePhysicsSpaceState> shapes = ps3d_make<FakePhysicsSpaceState>();
		Array found = ps3d_call(shapes.get(), "intersect_shape", { psq, row.max_results });
		EXPECT_EQ(shapes->given_max, row.expected_room);
		EXPECT_EQ(found.size(), row.expected_room);
	}
}

// The wrappers size their buffer to the maximum asked for: a negative one
// is the buffer's refusal, reported once by its resize, and the query is
// given no room.
TEST(PhysicsDirectSpaceState, ANegativeMaximumIsReportedByTheBuffer) {
	const std::string refused = "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER";
	struct Row {
		const char *method;
		int max_results;
		std::vector<std::string> reports;
	};
	// The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
	// the minus sign is applied. Zero is a valid maximum and must stay silent, unlike the negative
	// ones.
	const Row rows[] = {
		{ "intersect_shape", -1, { refused } },
		{ "intersect_shape", -2147483647 - 1, { refused } },
		{ "intersect_shape", 0, {} },
		{ "collide_shape", -1, { refused } },
		{ "collide_shape", -2147483647 - 1, { refused } },
		{ "collide_shape", 0, {} },
	};
	Ref<PhysicsShapeQueryParameters> psq = memnew(PhysicsShapeQueryParameters);
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.max_results));
		Ps3dOwned<FakePhysicsSpaceState> state = ps3d_make<FakePhysicsSpaceState>();
		// A marker that differs from the expected 0, so the last check proves the query was
		// reached and given no room, rather than skipped.
		state->given_max = -7;
		// Opened after the fake is made, so only reports from the call itself are compared; a
		// second report for the same refusal would fail the row.
		OutputCapture capture;
		Array found = ps3d_call(state.get(), row.method, { psq, row.max_results });
		EXPECT_EQ(capture.errors(), row.reports);
		EXPECT_EQ(found.size(), 0);
		EXPECT_EQ(state->given_max, 0);
	}
}
