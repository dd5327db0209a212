/*************************************************************************/
/*  test_vehicle_body.cpp                                                */
/*************************************************************************/
// The raycast vehicle in a real scene tree over the software 3D physics
// server: where its wheels are placed, how it stands, drives, brakes and
// steers on a flat floor, and bad input (no wheels, a wheel of no radius,
// a ray of no length, a mass the server refuses, settings that are not
// finite).
#include "scene/3d/physics_3d_scene_test_util.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/vehicle_body.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

using varlo_test::OutputCapture;

class VehicleBodyTest : public PhysicsScenesTest {
protected:
	VehicleBody *car = nullptr;
	VehicleWheel *wheels[4] = {};

	/// A floor whose top is at y = 0.
	void floor() {
		body<StaticBody>("floor", Vector3(0, -0.5, 0), box(Vector3(100, 0.5, 100)));
	}

	/// A car of four wheels (front ones steer) at p_pos; its chassis box
	/// stays clear of the floor while it stands on its wheels.
	VehicleBody *make_car(const Vector3 &p_pos, float p_stiffness = 50) {
		car = memnew(VehicleBody);
		car->set_name("car");
		car->set_translation(p_pos);
		CollisionShape *cs = memnew(CollisionShape);
		car->add_child(cs);
		cs->set_shape(box(Vector3(1, 0.25, 2)));
		const Vector3 mounts[4] = { Vector3(-1, 0, 1.5), Vector3(1, 0, 1.5), Vector3(-1, 0, -1.5), Vector3(1, 0, -1.5) };
		for (int i = 0; i < 4; i++) {
			wheels[i] = memnew(VehicleWheel);
			wheels[i]->set_translation(mounts[i]);
			wheels[i]->set_suspension_stiffness(p_stiffness);
			wheels[i]->set_use_as_steering(i < 2);
			car->add_child(wheels[i]);
		}
		root()->add_child(car);
		return car;
	}

	Vector3 at() const { return at_of(car); }
	static Vector3 at_of(const Spatial *p_node) { return p_node->get_global_transform().origin; }

	static bool finite(const Transform &p_xform) {
		for (int i = 0; i < 3; i++)
			for (int j = 0; j < 3; j++)
				if (!std::isfinite(p_xform.basis[i][j]))
					return false;
		return std::isfinite(p_xform.origin.x) && std::isfinite(p_xform.origin.y) && std::isfinite(p_xform.origin.z);
	}
};

TEST_F(VehicleBodyTest, WheelsStartAtTheirRestLengthThenFollowTheFloor) {
	floor();
	// Set before the wheel is mounted: the first placement, made before any
	// ray has measured the suspension, uses it.
	VehicleWheel *early = memnew(VehicleWheel);
	early->set_suspension_rest_length(0.4);
	early->set_suspension_stiffness(50);
	// Mounted higher by the extra length, so it meets the floor with the
	// others.
	early->set_translation(Vector3(0, 0.25, 0.5));
	VehicleBody *v = make_car(Vector3(0, 0.7, 0));
	v->add_child(early);
	// Not a wheel of the car: never moved.
	Spatial *bracket = memnew(Spatial);
	v->add_child(bracket);
	VehicleWheel *loose = memnew(VehicleWheel);
	loose->set_translation(Vector3(3, 3, 3));
	bracket->add_child(loose);

	// The server hands the chassis' state over from its first step on.
	run(2);
	// The placement's forward column is up x right: the wheel's Z axis is
	// reversed.
	const Matrix3 placed(1, 0, 0, 0, 1, 0, 0, 0, -1);
	const struct {
		VehicleWheel *wheel;
		Vector3 origin;
	} rows[] = {
		{ wheels[0], Vector3(-1, -0.15, 1.5) },
		{ wheels[3], Vector3(1, -0.15, -1.5) },
		{ early, Vector3(0, 0.25 - 0.4, 0.5) },
	};
	for (const auto &row : rows) {
		const Transform t = row.wheel->get_transform();
		EXPECT_LT(t.origin.distance_to(row.origin), 1e-6f);
		EXPECT_EQ(t.basis, placed);
	}
	EXPECT_EQ(loose->get_transform(), Transform(Matrix3(), Vector3(3, 3, 3)));

	// Standing: every suspension is compressed from its rest length, and
	// the chassis box stays clear of the floor.
	run(240);
	for (VehicleWheel *w : wheels) {
		EXPECT_GT(w->get_transform().origin.y, -0.15f + 0.02f);
		EXPECT_LT(w->get_transform().origin.y, 0.0f);
	}
	EXPECT_GT(at().y, 0.25f + 0.2f);
	EXPECT_LT(at().y, 0.7f);
	EXPECT_LT(Vector3(at().x, 0, at().z).length(), 1e-3f);
	EXPECT_EQ(loose->get_transform(), Transform(Matrix3(), Vector3(3, 3, 3)));

	// A wheel taken off is no longer placed.
	v->remove_child(early);
	const Transform kept = early->get_transform();
	run(5);
	EXPECT_EQ(early->get_transform(), kept);
	memdelete(early);
}

TEST_F(VehicleBodyTest, SuspensionLengthComesFromTheRayFraction) {
	// The hit's fraction of the whole ray (rest length + two radii, from one
	// radius above the mount) is scaled by rest length + radius; the length
	// is clamped to rest length -/+ travel. The next step places the wheel
	// with it, so the wheel's local origin shows it.
	floor();
	const struct {
		float start_y; // the chassis (and mounting points) above the floor
		float travel;
		bool clamped; // to rest length - travel
	} rows[] = {
		{ 0.3, 5, false }, // about -0.0478 for a mount 0.3 above the floor
		{ 0.5, 5, false },
		{ 0.3, 0.1, true },
		{ 1.5, 5, false }, // out of reach: the rest length
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.start_y);
		make_car(Vector3(0, row.start_y, 0));
		for (VehicleWheel *w : wheels)
			w->set_suspension_travel(row.travel);
		run(2); // the first step's ray, cast from where the chassis is now
		const double d = at().y;
		const double r = 0.5, rest = 0.15;
		double length = d + r < rest + 2 * r ? (d + r) / (rest + 2 * r) * (rest + r) - r : rest;
		if (row.clamped)
			length = rest - row.travel;
		run(1);
		EXPECT_NEAR(wheels[0]->get_transform().origin.y, -length, 1e-5);
		if (row.start_y == 0.3f && !row.clamped) {
			EXPECT_NEAR(length, -0.0478, 0.005);
		}
		root()->remove_child(car);
		memdelete(car);
	}
}

TEST_F(VehicleBodyTest, DrivesBrakesAndSteersOnAFlatFloor) {
	floor();
	make_car(Vector3(0, 0.6, 0));
	run(240);
	const Vector3 start = at();

	// Every wheel on the ground pushes forward along the chassis' +Z.
	car->set_engine_force(40);
	run(60);
	const float driven = at().z - start.z;
	EXPECT_GT(driven, 1.5f);
	EXPECT_LT(driven, 2.0f); // at most 4 m/s^2 for one second, from rest
	EXPECT_LT(Math::abs(at().x - start.x), 1e-3f);
	// The wheels turn with the ground speed: the rear left one has spun.
	EXPECT_NE(wheels[2]->get_transform().basis.get_axis(1), Vector3(0, 1, 0));

	// Without the engine the brake stops it.
	car->set_engine_force(0);
	car->set_brake(1);
	run(240);
	const Vector3 v = ps->body_get_state(car->get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY);
	EXPECT_LT(v.length(), 0.05f);
	const float stopped = at().z;
	run(30);
	EXPECT_NEAR(at().z, stopped, 0.01);

	// Steering turns the wheels that steer about their up axis, only them.
	car->set_steering(0.5);
	run(1);
	const Vector3 steered = Matrix3(Vector3(0, 1, 0), 0.5).xform(Vector3(1, 0, 0));
	EXPECT_LT(wheels[0]->get_transform().basis.get_axis(0).distance_to(steered), 1e-5f);
	EXPECT_LT(wheels[1]->get_transform().basis.get_axis(0).distance_to(steered), 1e-5f);
	EXPECT_LT(wheels[2]->get_transform().basis.get_axis(0).distance_to(Vector3(1, 0, 0)), 1e-5f);
}

TEST_F(VehicleBodyTest, AWheelOfNoRadiusOrARayOfNoLengthStaysFinite) {
	const struct {
		float radius, rest;
		float mount_y; // the mounting point in the chassis' space
	} rows[] = {
		{ 0, 1.0, 0 }, // the ray reaches the floor: the wheel is on it
		{ 0, 0, -0.7 }, // inside the floor
	};
	floor();
	for (const auto &row : rows) {
		SCOPED_TRACE(row.rest);
		make_car(Vector3(0, 0.6, 0));
		wheels[0]->set_radius(row.radius);
		wheels[0]->set_suspension_rest_length(row.rest);
		root()->remove_child(car);
		wheels[0]->set_translation(Vector3(-1, row.mount_y, 1.5));
		root()->add_child(car);
		run(60);
		car->set_engine_force(40);
		run(60);
		for (VehicleWheel *w : wheels)
			EXPECT_TRUE(finite(w->get_transform()));
		EXPECT_TRUE(finite(car->get_global_transform()));
		EXPECT_GT(at().z, 1.0f);
		root()->remove_child(car);
		memdelete(car);
	}
}

TEST_F(VehicleBodyTest, RefusesBadSettingsAndRunsWithoutWheels) {
	floor();
	VehicleBody *bare = body<VehicleBody>("bare", Vector3(0, 3, 0), box(Vector3(1, 0.25, 2)));
	OutputCapture out;
	for (float m : { 0.0f, -5.0f })
		bare->set_mass(m);
	bare->set_mass(NAN);
	bare->set_engine_force(NAN);
	bare->set_brake(INFINITY);
	bare->set_steering(NAN);
	VehicleWheel w;
	w.set_radius(NAN);
	w.set_suspension_travel(INFINITY);
	const std::string not_finite_mass = "Condition ' !_vehicle_finite(p_mass) ' is true.";
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' p_mass<=0 ' is true.", "Condition ' p_mass<=0 ' is true.", not_finite_mass, "Condition ' !_vehicle_finite(p_engine_force) ' is true.", "Condition ' !_vehicle_finite(p_brake) ' is true.", "Condition ' !_vehicle_finite(p_steering) ' is true.", "Condition ' !_vehicle_finite(p_radius) ' is true.", "Condition ' !_vehicle_finite(p_length) ' is true." }));
	// The vehicle model keeps the mass the server has.
	EXPECT_EQ(bare->get_mass(), 40.0f);
	EXPECT_EQ(float(ps->body_get_param(bare->get_rid(), PhysicsServer::BODY_PARAM_MASS)), 40.0f);
	EXPECT_EQ(bare->get_engine_force(), 0.0f);
	EXPECT_EQ(bare->get_brake(), 0.0f);
	EXPECT_EQ(bare->get_steering(), 0.0f);
	EXPECT_EQ(w.get_radius(), 0.5f);
	EXPECT_FLOAT_EQ(w.get_suspension_travel(), 5.0f);

	// Without wheels it falls and rests on its chassis like a rigid body.
	run(240);
	EXPECT_NEAR(at_of(bare).y, 0.25, 0.05);
	EXPECT_LT(Vector3(at_of(bare).x, 0, at_of(bare).z).length(), 1e-3f);

	// A script handing the callback anything but a body state is refused.
	bare->_direct_state_changed(nullptr);
	bare->_direct_state_changed(&w);
	EXPECT_EQ(out.errors().size(), 10u);
	EXPECT_EQ(out.errors().back(), "Condition ' !s ' is true.");
}

} // namespace
