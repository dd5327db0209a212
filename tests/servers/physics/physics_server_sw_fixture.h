/*************************************************************************/
/*  physics_server_sw_fixture.h                                          */
/*************************************************************************/
// A software 3D server with one active space, and the objects a test makes
// in it, all freed again at the end (the server's destructor frees none).

#ifndef VARLO_TESTS_SERVERS_PHYSICS_PHYSICS_SERVER_SW_FIXTURE_H
#define VARLO_TESTS_SERVERS_PHYSICS_PHYSICS_SERVER_SW_FIXTURE_H

#include "core/globals.h"
#include "servers/physics/physics_server_sw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

/// Records every call made on it by name (method, arguments) and runs
/// on_call, if set, inside each call.
class Ps3dReceiver : public Object {
public:
	struct Call {
		std::string method;
		std::vector<Variant> args;
	};
	std::vector<Call> calls;
	std::function<void(const Call &)> on_call;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		Call c;
		c.method = String(p_method).utf8().get_data();
		for (int i = 0; i < p_argcount; i++)
			c.args.push_back(*p_args[i]);
		calls.push_back(c);
		r_error.error = Variant::CallError::CALL_OK;
		if (on_call)
			on_call(calls.back());
		return Variant();
	}
};

class PhysicsServerSWTest : public ::testing::Test {
protected:
	typedef PhysicsServer PS;

	Globals *globals = nullptr;
	PhysicsServerSW *ps = nullptr;
	RID space;
	std::vector<RID> objects; // bodies, areas, extra spaces: freed first
	std::vector<RID> shapes;

	static constexpr float STEP = 1.0f / 60.0f;

	void SetUp() override {
		globals = memnew(Globals);
		ps = memnew(PhysicsServerSW);
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
	}

	void TearDown() override {
		for (const RID &r : objects)
			ps->free(r);
		ps->free(space);
		for (const RID &r : shapes)
			ps->free(r);
		ps->finish();
		memdelete(ps);
		memdelete(globals);
	}

	/// The test freed it itself.
	void forget(const RID &p_rid) {
		objects.erase(std::remove(objects.begin(), objects.end(), p_rid), objects.end());
	}

	RID make_shape(PS::ShapeType p_type, const Variant &p_data) {
		RID s = ps->shape_create(p_type);
		ps->shape_set_data(s, p_data);
		shapes.push_back(s);
		return s;
	}
	RID box(const Vector3 &p_half_extents) { return make_shape(PS::SHAPE_BOX, p_half_extents); }
	RID sphere(real_t p_radius) { return make_shape(PS::SHAPE_SPHERE, p_radius); }
	/// The ground: the plane y = 0, facing up.
	RID ground_plane() { return make_shape(PS::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0)); }

	/// A body of one shape in the fixture's space.
	RID body(PS::BodyMode p_mode, RID p_shape, const Vector3 &p_origin) {
		RID b = ps->body_create(p_mode, false);
		ps->body_add_shape(b, p_shape, Transform());
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Matrix3(), p_origin));
		ps->body_set_space(b, space);
		objects.push_back(b);
		return b;
	}

	RID area(RID p_shape, const Vector3 &p_origin) {
		RID a = ps->area_create();
		ps->area_add_shape(a, p_shape, Transform());
		ps->area_set_transform(a, Transform(Matrix3(), p_origin));
		ps->area_set_space(a, space);
		objects.push_back(a);
		return a;
	}

	/// One fixed frame as the frame loop runs it.
	void frame(float p_step = STEP) {
		ps->sync();
		ps->flush_queries();
		ps->step(p_step);
	}

	Transform xform_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_TRANSFORM); }
	Vector3 origin_of(RID p_body) const { return xform_of(p_body).origin; }
	Vector3 velocity_of(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_LINEAR_VELOCITY); }
};

#endif // VARLO_TESTS_SERVERS_PHYSICS_PHYSICS_SERVER_SW_FIXTURE_H
