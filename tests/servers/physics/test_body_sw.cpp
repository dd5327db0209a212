/*************************************************************************/
/*  test_body_sw.cpp                                                     */
/*************************************************************************/
// Bodies: mass properties, and the direct state a force-integration
// callback is handed, including callbacks that take their body out of its
// space or free it.

#include "physics_server_sw_fixture.h"
#include "support/test_env.h"

#include "core/math/math_funcs.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// A body with the given shapes in a space of its own, for its mass
// properties; everything is released at the end of the scope.
struct BodySWInertiaScene {
	SpaceSW *space = memnew(SpaceSW);
	BodySW body;

	~BodySWInertiaScene() {
		body.set_space(nullptr);
		while (body.get_shape_count())
			body.remove_shape(0);
		memdelete(space);
	}
};

} // namespace

// Each shape's box in the broad phase is its own box placed by the body's
// and the shape's transforms as Transform::xform places a box, then grown
// by 5 % of the mean of its x and y sizes: the same bits, for turned,
// stretched and mirrored bases, bases with -0 entries and shapes set off
// the body's origin.
TEST_F(PhysicsServerSWTest, ShapeBoxesArePlacedAsTransformPlacesABox) {
	BoxShapeSW box;
	box.set_data(Vector3(0.5f, 1.25f, 2));
	SphereShapeSW ball;
	ball.set_data(0.7);
	Matrix3 mirrored(-1.5f, 0.1f, 0, 0, 0.25f, 0, 0.3f, 0, 3);
	Matrix3 negative_zero(-0.0f, 1, 0, -1, -0.0f, 0, 0, 0, 1);
	struct Row {
		const char *name;
		ShapeSW *shape;
		Transform body, offset;
	};
	const Row rows[] = {
		{ "turned box", &box, Transform(Matrix3(Vector3(1, 2, 3).normalized(), 0.7f), Vector3(3.3f, -1.1f, 0.2f)), Transform() },
		{ "turned ball set off", &ball, Transform(Matrix3(Vector3(-2, 1, 0.5f).normalized(), 2.1f), Vector3(-7, 4.5f, 1e-3f)), Transform(Matrix3(Vector3(0, 1, 0), 0.3f), Vector3(0.1f, 2, -0.3f)) },
		{ "mirrored and stretched box", &box, Transform(mirrored, Vector3(1e4f, -0.0f, 3)), Transform(Matrix3(), Vector3(-0.5f, 0, 0.25f)) },
		{ "basis with -0 entries", &box, Transform(negative_zero, Vector3(-0.0f, -0.0f, -0.0f)), Transform() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		BodySWInertiaScene scene;
		scene.body.add_shape(row.shape, row.offset);
		scene.body.set_space(scene.space);
		scene.body.set_state(PS::BODY_STATE_TRANSFORM, row.body);
		// The body keeps the transform as its state setter makes it.
		AABB want = (scene.body.get_transform() * row.offset).xform(row.shape->get_aabb());
		want = want.grow((want.size.x + want.size.y) * 0.5 * 0.05);
		const AABB &got = scene.body.get_shape_aabb(0);
		EXPECT_EQ(0, memcmp(&got, &want, sizeof(AABB))) << String(got).utf8().get_data() << " against " << String(want).utf8().get_data();
	}
}

// A shape's moment about the body's origin grows by its mass times the
// squared distance of its centre from each axis, on either side of the
// origin; shapes whose boxes have no volume share the mass equally.
TEST_F(PhysicsServerSWTest, InertiaAddsEachShapesOffsetOnEitherSide) {
	SphereShapeSW ball;
	ball.set_data(1.0); // moment 0.4 × mass each axis
	RayShapeSW ray;
	ray.set_data(2.0); // no moment and a box of no volume

	struct Row {
		const char *name;
		std::vector<ShapeSW *> shapes;
		std::vector<Vector3> offsets;
		Vector3 inv_inertia;
	};
	const Row rows[] = {
		{ "centred ball", { &ball }, { Vector3() }, Vector3(1 / 0.8f, 1 / 0.8f, 1 / 0.8f) },
		{ "ball at +x", { &ball }, { Vector3(2, 0, 0) }, Vector3(1 / 0.8f, 1 / 8.8f, 1 / 8.8f) },
		{ "ball at -x", { &ball }, { Vector3(-2, 0, 0) }, Vector3(1 / 0.8f, 1 / 8.8f, 1 / 8.8f) },
		{ "ball at -y", { &ball }, { Vector3(0, -3, 0) }, Vector3(1 / 18.8f, 1 / 0.8f, 1 / 18.8f) },
		{ "two balls apart", { &ball, &ball }, { Vector3(-2, 0, 0), Vector3(2, 0, 0) }, Vector3(1 / 0.8f, 1 / 8.8f, 1 / 8.8f) },
		{ "a ray alone", { &ray }, { Vector3() }, Vector3() },
		{ "two rays apart", { &ray, &ray }, { Vector3(0, 1, 0), Vector3(0, -1, 0) }, Vector3(1 / 2.0f, 0, 1 / 2.0f) }, // no moment about y: not turned about it,
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		BodySWInertiaScene scene;
		scene.body.set_param(PS::BODY_PARAM_MASS, 2);
		for (size_t i = 0; i < row.shapes.size(); i++)
			scene.body.add_shape(row.shapes[i], Transform(Matrix3(), row.offsets[i]));
		scene.body.set_space(scene.space);
		scene.body.update_inertias();
		EXPECT_EQ(scene.body.get_inv_inertia(), row.inv_inertia);
		EXPECT_EQ(scene.body.get_inv_mass(), 0.5f);
	}
}

TEST_F(PhysicsServerSWTest, ForceIntegrationCallbackGetsTheStateAndItsUserData) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 10, 0));
	RID b = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(5, 10, 0));
	Ps3dReceiver receiver;
	std::vector<Vector3> seen;
	receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>((Object *)p_call.args[0]);
		ASSERT_NE(state, nullptr);
		seen.push_back(state->get_linear_velocity());
		EXPECT_EQ(state->get_step(), STEP);
		EXPECT_NE(state->get_space_state(), nullptr);
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", Variant());
	ps->body_set_force_integration_callback(b, &receiver, "_integrate", 7);
	frame();
	frame(); // the first step's callbacks arrive at this flush
	ASSERT_EQ(receiver.calls.size(), 2u);
	// The active list and the query list both add at the front: b, woken
	// last, is integrated first and so called last.
	ASSERT_EQ(receiver.calls[0].args.size(), 1u);
	ASSERT_EQ(receiver.calls[1].args.size(), 2u);
	EXPECT_EQ(receiver.calls[1].args[1], Variant(7));
	EXPECT_EQ(seen[0], Vector3(0, -9.80665f * STEP, 0));
}

// The callback may take its own body out of its space or free it; the
// state then has no space to hand out and, once the body is gone, answers
// every call with a report and a neutral value.
TEST_F(PhysicsServerSWTest, ACallbackThatRemovesOrFreesItsBodyLeavesTheStateSafe) {
	RID leaving = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 10, 0));
	RID freed = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(5, 10, 0));
	RID last = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(10, 10, 0));

	Ps3dReceiver receiver;
	std::vector<std::string> errors;
	int last_calls = 0;
	receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
		PhysicsDirectBodyState *state = Object::cast_to<PhysicsDirectBodyState>((Object *)p_call.args[0]);
		int which = p_call.args[1];
		if (which == 0) {
			ps->body_set_space(leaving, RID());
			EXPECT_EQ(state->get_space_state(), nullptr);
		} else if (which == 1) {
			ps->free(freed);
			forget(freed);
			OutputCapture capture;
			EXPECT_EQ(state->get_linear_velocity(), Vector3());
			state->set_linear_velocity(Vector3(1, 2, 3));
			state->apply_impulse(Vector3(), Vector3(1, 0, 0));
			EXPECT_EQ(state->get_contact_count(), 0);
			EXPECT_EQ(state->get_space_state(), nullptr);
			errors = capture.errors();
		} else {
			last_calls++;
		}
	};
	ps->body_set_force_integration_callback(leaving, &receiver, "_integrate", 0);
	ps->body_set_force_integration_callback(freed, &receiver, "_integrate", 1);
	ps->body_set_force_integration_callback(last, &receiver, "_integrate", 2);
	frame();
	frame();
	EXPECT_EQ(receiver.calls.size(), 3u);
	EXPECT_EQ(last_calls, 1);
	EXPECT_EQ(errors.size(), 5u);
	frame(); // the body out of its space is not called again
	EXPECT_EQ(receiver.calls.size(), 4u);
}

// The callback may replace its own record (as a script that sets another
// callback does): the call it is in must not read the record it deleted,
// whose method name and user data the receiver still reads on its way out.
TEST_F(PhysicsServerSWTest, ACallbackMayReplaceItsOwnRecord) {
	RID a = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 10, 0));
	struct Receiver : public Object {
		std::function<void()> on_call;
		std::vector<std::string> methods;
		std::vector<Variant> udata;
		Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
			r_error.error = Variant::CallError::CALL_OK;
			if (on_call)
				on_call();
			methods.push_back(String(p_method).utf8().get_data());
			udata.push_back(p_argcount > 1 ? *p_args[1] : Variant());
			return Variant();
		}
	} receiver;
	receiver.on_call = [&] {
		ps->body_set_force_integration_callback(a, &receiver, "_second", 8);
		receiver.on_call = nullptr;
	};
	ps->body_set_force_integration_callback(a, &receiver, "_first", 7);
	frame();
	frame(); // the first step's callback, which replaces itself
	frame();
	EXPECT_EQ(receiver.methods, (std::vector<std::string>{ "_first", "_second" }));
	EXPECT_EQ(receiver.udata, (std::vector<Variant>{ 7, 8 }));
}

// A callback may free the very space being flushed: its deletion waits
// until the space's flush has returned, and the other spaces still flush.
TEST_F(PhysicsServerSWTest, ACallbackThatFreesItsSpaceEndsThatSpacesFlush) {
	RID doomed = ps->space_create();
	ps->space_set_active(doomed, true);
	RID a = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_add_shape(a, sphere(1), Transform());
	ps->body_set_space(a, doomed);
	objects.push_back(a);
	RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_add_shape(b, sphere(1), Transform(Matrix3(), Vector3(5, 0, 0)));
	ps->body_set_space(b, doomed);
	objects.push_back(b);
	RID elsewhere = body(PS::BODY_MODE_RIGID, sphere(1), Vector3(0, 50, 0));

	Ps3dReceiver receiver;
	receiver.on_call = [&](const Ps3dReceiver::Call &p_call) {
		if (p_call.args[1] == Variant(0))
			ps->free(doomed);
	};
	ps->body_set_force_integration_callback(a, &receiver, "_integrate", 0);
	ps->body_set_force_integration_callback(b, &receiver, "_integrate", 0);
	ps->body_set_force_integration_callback(elsewhere, &receiver, "_integrate", 1);
	frame();
	frame();
	// One of the doomed space's bodies was called (and freed the space),
	// the other was taken out with it; the fixture's space still flushed.
	ASSERT_EQ(receiver.calls.size(), 2u);
	EXPECT_EQ(ps->body_get_space(a), RID());
	EXPECT_EQ(ps->body_get_space(b), RID());
	frame();
	EXPECT_EQ(receiver.calls.size(), 3u);
}

// A body's step leaves its inverse transform and its world tensor as
// Transform::inverse and the basis scaled by the inverse moments times the
// basis turned over give them, to the bit: a box of three unlike moments
// turned every which way, spinning or not. Its transform is the turn
// Matrix3(axis, -speed * step) makes of the spin times the old basis,
// orthonormalized, and the origin moved by the velocity, to the bit too.
TEST_F(PhysicsServerSWTest, AStepsInverseTransformAndTensorAreTheMatrixFormulas) {
	BoxShapeSW box;
	box.set_data(Vector3(1, 0.5f, 0.25f));
	struct Row {
		Vector3 axis;
		real_t angle;
		Vector3 spin;
	};
	const Row rows[] = {
		{ Vector3(0.3f, 1, -0.2f), 0.7f, Vector3(0.4f, -2.5f, 1.1f) },
		{ Vector3(-0.6f, 0.2f, 0.4f), -2.9f, Vector3(7, 0.3f, -0.2f) },
		{ Vector3(1, 0, 0), 1.5707964f, Vector3() }, // entries of -0 and near 0
		{ Vector3(0.1f, -0.1f, 1), 3.1f, Vector3(0, 0, -9) },
		// Turned off every axis: each of the inverse origin's sums rounds
		// in its order.
		{ Vector3(0.7f, -0.4f, 0.55f), 2.3f, Vector3(1.3f, 0.9f, -0.6f) },
		{ Vector3(-0.35f, 0.8f, 0.45f), -1.1f, Vector3(-0.25f, 2.2f, 0.7f) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.angle);
		BodySWInertiaScene scene;
		scene.body.set_param(PS::BODY_PARAM_MASS, 3);
		scene.body.add_shape(&box);
		scene.body.set_space(scene.space);
		scene.body.set_state(PS::BODY_STATE_TRANSFORM, Transform(Matrix3(row.axis.normalized(), row.angle), Vector3(4.5f, -1.25f, 30.1f)));
		scene.body.update_inertias();
		scene.body.set_angular_velocity(row.spin);
		scene.body.set_linear_velocity(Vector3(0.3f, -1, 2));
		const real_t step = 1.0f / 60.0f;
		Transform stepped = scene.body.get_transform();
		scene.body.integrate_velocities(step);

		const Transform &placed = scene.body.get_transform();
		const real_t speed = row.spin.length();
		if (speed != 0) {
			stepped.basis = Matrix3(row.spin / speed, -speed * step) * stepped.basis;
			stepped.orthonormalize();
		}
		stepped.origin += Vector3(0.3f, -1, 2) * step;
		EXPECT_EQ(memcmp(&placed, &stepped, sizeof(Transform)), 0);
		const Transform inverse = placed.inverse();
		const Matrix3 tensor = placed.basis.scaled(scene.body.get_inv_inertia()) * placed.basis.transposed();
		const Matrix3 got = scene.body.get_inv_inertia_tensor();
		EXPECT_EQ(memcmp(&scene.body.get_inv_transform(), &inverse, sizeof(Transform)), 0);
		EXPECT_EQ(memcmp(&got, &tensor, sizeof(Matrix3)), 0);
		if (row.axis.y != 0) {
			EXPECT_NE(tensor.elements[0][1], 0); // turned off the axes: not diagonal
		}
	}
}
