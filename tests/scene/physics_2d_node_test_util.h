/*************************************************************************/
/*  physics_2d_node_test_util.h                                          */
/*************************************************************************/
// Shared by the tests of the 2D physics nodes and shape resources: the
// recording 2D physics server with real RIDs and a memory for what the nodes
// read back (shape data, body transforms), a body state and a space state
// whose answers a test sets, and a scene tree fixture over both fakes.
#ifndef VARLO_TESTS_SCENE_PHYSICS_2D_NODE_TEST_UTIL_H
#define VARLO_TESTS_SCENE_PHYSICS_2D_NODE_TEST_UTIL_H

#include "core/rid.h"
#include "fake_server_tree_test_util.h"
#include "servers/physics_2d/fake_physics_2d_server.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

/// The recording server, answering with fresh RIDs and with what it was told.
class NodeFakePhysics2DServer : public FakePhysics2DServer {
	RID_Owner<int> owner;
	int dummy = 0;

public:
	std::map<ID, Variant> shape_data;
	std::map<ID, Matrix32> body_xform;
	/// What shape_collide answers: the result and the pairs it fills.
	bool collide_answer = false;
	std::vector<Vector2> collide_points;
	/// What body_test_motion answers and fills.
	bool motion_answer = false;
	MotionResult motion_result;
	/// Whether body_test_motion fills the result as a real server does: the
	/// motion up to a wall on the +x side at wall_x (motion_result ignored).
	bool motion_uses_wall = false;
	float wall_x = 0;
	Physics2DDirectSpaceState *space_state = nullptr;

	RID mint() { return owner.make_rid(&dummy); }

	RID shape_create(ShapeType p_shape) override {
		FakePhysics2DServer::shape_create(p_shape);
		return mint();
	}
	void shape_set_data(RID p_shape, const Variant &p_data) override {
		FakePhysics2DServer::shape_set_data(p_shape, p_data);
		shape_data[p_shape.get_id()] = p_data;
	}
	Variant shape_get_data(RID p_shape) const override {
		FakePhysics2DServer::shape_get_data(p_shape);
		auto it = shape_data.find(p_shape.get_id());
		return it == shape_data.end() ? Variant() : it->second;
	}
	bool shape_collide(RID p_shape_A, const Matrix32 &p_xform_A, const Vector2 &p_motion_A, RID p_shape_B, const Matrix32 &p_xform_B, const Vector2 &p_motion_B, Vector2 *r_results, int p_result_max, int &r_result_count) override {
		FakePhysics2DServer::shape_collide(p_shape_A, p_xform_A, p_motion_A, p_shape_B, p_xform_B, p_motion_B, r_results, p_result_max, r_result_count);
		if (p_result_max > 0) {
			int n = 0;
			for (size_t i = 0; i + 1 < collide_points.size() && n < p_result_max; i += 2, n++) {
				r_results[n * 2] = collide_points[i];
				r_results[n * 2 + 1] = collide_points[i + 1];
			}
			r_result_count = n;
		}
		return collide_answer;
	}
	RID space_create() override {
		FakePhysics2DServer::space_create();
		return mint();
	}
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override {
		FakePhysics2DServer::space_get_direct_state(p_space);
		return space_state;
	}
	RID area_create() override {
		FakePhysics2DServer::area_create();
		return mint();
	}
	RID body_create(BodyMode p_mode, bool p_init_sleeping) override {
		FakePhysics2DServer::body_create(p_mode, p_init_sleeping);
		return mint();
	}
	void body_set_state(RID p_body, BodyState p_state, const Variant &p_variant) override {
		FakePhysics2DServer::body_set_state(p_body, p_state, p_variant);
		// A kinematic body's new place waits for the step (sync_bodies).
		if (p_state == BODY_STATE_TRANSFORM && !body_xform.count(p_body.get_id()))
			body_xform[p_body.get_id()] = p_variant;
	}
	Variant body_get_state(RID p_body, BodyState p_state) const override {
		FakePhysics2DServer::body_get_state(p_body, p_state);
		auto it = body_xform.find(p_body.get_id());
		if (p_state != BODY_STATE_TRANSFORM || it == body_xform.end())
			return Variant();
		return it->second;
	}
	bool body_test_motion(RID p_body, const Vector2 &p_motion, float p_margin, MotionResult *r_result) override {
		FakePhysics2DServer::body_test_motion(p_body, p_motion, p_margin, r_result);
		if (!motion_uses_wall) {
			if (r_result)
				*r_result = motion_result;
			return motion_answer;
		}
		// A point body against a wall: it stops at the wall, from where the
		// server holds it.
		Vector2 from = body_xform[p_body.get_id()].get_origin();
		float end = from.x + p_motion.x;
		bool hit = end > wall_x;
		float frac = hit ? (wall_x - from.x) / p_motion.x : 1;
		if (r_result) {
			r_result->motion = p_motion * frac;
			r_result->remainder = p_motion - r_result->motion;
		}
		return hit;
	}
	RID pin_joint_create(const Vector2 &p_pos, RID p_body_a, RID p_body_b) override {
		FakePhysics2DServer::pin_joint_create(p_pos, p_body_a, p_body_b);
		return mint();
	}
	RID groove_joint_create(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, RID p_body_a, RID p_body_b) override {
		FakePhysics2DServer::groove_joint_create(p_a_groove1, p_a_groove2, p_b_anchor, p_body_a, p_body_b);
		return mint();
	}
	RID damped_spring_joint_create(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, RID p_body_a, RID p_body_b) override {
		FakePhysics2DServer::damped_spring_joint_create(p_anchor_a, p_anchor_b, p_body_a, p_body_b);
		return mint();
	}

	/// The server takes every body's transform, as a step does.
	void set_body_place(RID p_body, const Matrix32 &p_xform) { body_xform[p_body.get_id()] = p_xform; }

	/// The calls named p_name from p_from on.
	std::vector<const Call *> find(const std::string &p_name, size_t p_from = 0) const {
		std::vector<const Call *> r;
		for (size_t i = p_from; i < calls.size(); i++)
			if (calls[i].name == p_name)
				r.push_back(&calls[i]);
		return r;
	}
	/// Names of the calls from p_from on, space separated.
	std::string names(size_t p_from = 0) const {
		std::string s;
		for (size_t i = p_from; i < calls.size(); i++)
			s += (s.empty() ? "" : " ") + calls[i].name;
		return s;
	}
};

/// A body state a test fills: transform, velocities and contacts.
class FakeNodeBodyState : public Physics2DDirectBodyState {
public:
	struct Contact {
		ObjectID collider_id;
		int collider_shape;
		int local_shape;
	};
	std::vector<Contact> contacts;
	Matrix32 xform;
	Vector2 lv;
	real_t av = 0;
	bool sleeping = false;

	Vector2 get_total_gravity() const override { return Vector2(); }
	float get_total_linear_damp() const override { return 0; }
	float get_total_angular_damp() const override { return 0; }
	float get_inverse_mass() const override { return 1; }
	real_t get_inverse_inertia() const override { return 1; }
	void set_linear_velocity(const Vector2 &p_velocity) override { lv = p_velocity; }
	Vector2 get_linear_velocity() const override { return lv; }
	void set_angular_velocity(real_t p_velocity) override { av = p_velocity; }
	real_t get_angular_velocity() const override { return av; }
	void set_transform(const Matrix32 &p_transform) override { xform = p_transform; }
	Matrix32 get_transform() const override { return xform; }
	void set_sleep_state(bool p_enable) override { sleeping = p_enable; }
	bool is_sleeping() const override { return sleeping; }
	int get_contact_count() const override { return contacts.size(); }
	Vector2 get_contact_local_pos(int) const override { return Vector2(); }
	Vector2 get_contact_local_normal(int) const override { return Vector2(); }
	int get_contact_local_shape(int p_idx) const override { return contacts[p_idx].local_shape; }
	RID get_contact_collider(int) const override { return RID(); }
	Vector2 get_contact_collider_pos(int) const override { return Vector2(); }
	ObjectID get_contact_collider_id(int p_idx) const override { return contacts[p_idx].collider_id; }
	int get_contact_collider_shape(int p_idx) const override { return contacts[p_idx].collider_shape; }
	Variant get_contact_collider_shape_metadata(int) const override { return Variant(); }
	Vector2 get_contact_collider_velocity_at_pos(int) const override { return Vector2(); }
	real_t get_step() const override { return 1.0 / 60; }
	Physics2DDirectSpaceState *get_space_state() override { return nullptr; }
};

/// A space whose ray query answers what the test set and records its ray.
class FakeNodeSpaceState : public Physics2DDirectSpaceState {
public:
	bool hit = false;
	RayResult result;
	Vector2 from, to;
	int rays = 0;

	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &, uint32_t, uint32_t) override {
		from = p_from;
		to = p_to;
		rays++;
		if (hit)
			r_result = result;
		return hit;
	}
	int intersect_point(const Vector2 &, ShapeResult *, int, const Set<RID> &, uint32_t, uint32_t) override { return 0; }
	int intersect_shape(const RID &, const Matrix32 &, const Vector2 &, float, ShapeResult *, int, const Set<RID> &, uint32_t, uint32_t) override { return 0; }
	bool cast_motion(const RID &, const Matrix32 &, const Vector2 &, float, float &, float &, const Set<RID> &, uint32_t, uint32_t) override { return false; }
	bool collide_shape(RID, const Matrix32 &, const Vector2 &, float, Vector2 *, int, int &, const Set<RID> &, uint32_t, uint32_t) override { return false; }
	bool rest_info(RID, const Matrix32 &, const Vector2 &, float, ShapeRestInfo *, const Set<RID> &, uint32_t, uint32_t) override { return false; }
};

/// Records the signals it is connected to as "name(arg,...)", objects by
/// their node name ("null" for none), into a shared log.
class PhysicsSignalLog : public Object {
	OBJ_TYPE(PhysicsSignalLog, Object);

	static std::string text(const Variant &p_v) {
		if (p_v.get_type() == Variant::OBJECT) {
			Object *o = p_v;
			Node *n = Object::cast_to<Node>(o);
			return n ? std::string(String(n->get_name()).utf8().get_data()) : (o ? "obj" : "null");
		}
		return String(p_v).utf8().get_data();
	}

public:
	std::vector<std::string> *log = nullptr;
	std::function<void(const std::string &)> on_signal; ///< runs after logging

	void add(const std::string &p_entry) {
		log->push_back(p_entry);
		if (on_signal)
			on_signal(p_entry);
	}
	void rec1(const Variant &p_a, const String &p_name) { add(std::string(p_name.utf8().get_data()) + "(" + text(p_a) + ")"); }
	void rec4(const Variant &p_a, const Variant &p_b, const Variant &p_c, const Variant &p_d, const String &p_name) {
		add(std::string(p_name.utf8().get_data()) + "(" + text(p_a) + "," + text(p_b) + "," + text(p_c) + "," + text(p_d) + ")");
	}

	/// Connects the four signals of bodies (or areas, p_prefix "area").
	void watch(Object *p_emitter, const char *p_prefix) {
		String pre = p_prefix;
		p_emitter->connect(pre + "_enter", this, "rec1", Node::make_binds(pre + "_enter"));
		p_emitter->connect(pre + "_exit", this, "rec1", Node::make_binds(pre + "_exit"));
		p_emitter->connect(pre + "_enter_shape", this, "rec4", Node::make_binds(pre + "_enter_shape"));
		p_emitter->connect(pre + "_exit_shape", this, "rec4", Node::make_binds(pre + "_exit_shape"));
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("rec1", &PhysicsSignalLog::rec1);
		ObjectTypeDB::bind_method("rec4", &PhysicsSignalLog::rec4);
	}
};

/// A scene tree over the recording visual and 2D physics servers.
class Physics2DNodeTest : public FakeServerTreeTest {
protected:
	NodeFakePhysics2DServer *ps = nullptr;

	Physics2DNodeTest() :
			FakeServerTreeTest(1 << 16) {}

	PhysicsSignalLog *signals = nullptr;

	void SetUp() override {
		ps = memnew(NodeFakePhysics2DServer);
		FakeServerTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("PhysicsSignalLog"))
			ObjectTypeDB::register_type<PhysicsSignalLog>();
		signals = memnew(PhysicsSignalLog);
		signals->log = &log;
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(signals);
		memdelete(ps);
	}

	/// A node of type T named p_name under p_parent (the root when null).
	template <class T>
	T *add_node(const char *p_name, Node *p_parent = nullptr) {
		T *n = memnew(T);
		n->set_name(p_name);
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}

	/// Runs the deferred calls and the transform flush, as a frame does.
	void frame() {
		mq->flush();
		tree->idle(0);
		mq->flush();
	}

	/// Where the next calls start in the server's record.
	size_t mark() const { return ps->calls.size(); }
};

#endif // VARLO_TESTS_SCENE_PHYSICS_2D_NODE_TEST_UTIL_H
