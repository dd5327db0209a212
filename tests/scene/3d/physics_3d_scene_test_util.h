/*************************************************************************/
/*  physics_3d_scene_test_util.h                                         */
/*************************************************************************/
// Shared by the tests of the 3D physics nodes: a real scene tree over the
// software 3D physics server, stepped as the frame loop steps it (sync,
// flush, the tree's fixed step, the server's step), with helpers that make
// a body with one shape node and a box shape; and a variant over a scratch
// project for the file tests.
#ifndef VARLO_TESTS_SCENE_3D_PHYSICS_3D_SCENE_TEST_UTIL_H
#define VARLO_TESTS_SCENE_3D_PHYSICS_3D_SCENE_TEST_UTIL_H

#include "scene/3d/collision_shape.h"
#include "scene/physics_2d_node_test_util.h"
#include "scene/resources/box_shape.h"
#include "servers/physics/physics_server_sw.h"
#include "support/scratch_project.h"

#include <algorithm>
#include <string>

class PhysicsScenesTest : public FakeServerTreeTest {
protected:
	PhysicsServerSW *ps = nullptr;
	PhysicsSignalLog *signals = nullptr;
	static constexpr float slice = 1.0 / 60;

	PhysicsScenesTest() :
			FakeServerTreeTest(1 << 16) {}

	void SetUp() override {
		// The server first: the root's world makes its space with it.
		ps = make_physics_server();
		ps->init();
		FakeServerTreeTest::SetUp();
		if (!ObjectTypeDB::type_exists("PhysicsSignalLog"))
			ObjectTypeDB::register_type<PhysicsSignalLog>();
		signals = memnew(PhysicsSignalLog);
		signals->log = &log;
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		memdelete(signals);
		ps->finish();
		memdelete(ps);
	}

	/// The server the test runs over; a test may count more.
	virtual PhysicsServerSW *make_physics_server() { return memnew(PhysicsServerSW); }

	/// p_count fixed steps as the frame loop runs them.
	void run(int p_count) {
		for (int i = 0; i < p_count; i++) {
			ps->sync();
			ps->flush_queries();
			tree->iteration(slice);
			mq->flush();
			ps->step(slice);
		}
	}

	template <class T>
	T *body(const char *p_name, const Vector3 &p_pos, const Ref<Shape> &p_shape) {
		T *b = memnew(T);
		b->set_name(p_name);
		b->set_translation(p_pos);
		root()->add_child(b);
		CollisionShape *cs = memnew(CollisionShape);
		b->add_child(cs);
		cs->set_shape(p_shape);
		return b;
	}

	static Ref<Shape> box(const Vector3 &p_extents) {
		Ref<BoxShape> b = memnew(BoxShape);
		b->set_extents(p_extents);
		return b;
	}

	bool logged(const std::string &p_prefix) const {
		return std::any_of(log.begin(), log.end(), [&](const std::string &e) { return e.compare(0, p_prefix.size(), p_prefix) == 0; });
	}
};

/// The same over a scratch project, for scenes saved and loaded again.
class PhysicsNodesFileTest : public PhysicsScenesTest {
protected:
	varlo_test::ScratchProject project;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_physics_nodes_3d", false));
		PhysicsScenesTest::SetUp();
	}
	void TearDown() override {
		PhysicsScenesTest::TearDown();
		project.release();
	}

	template <class T>
	T *own(const char *p_name, Node *p_root, Node *p_parent = nullptr) {
		T *n = memnew(T);
		n->set_name(p_name);
		(p_parent ? p_parent : p_root)->add_child(n);
		n->set_owner(p_root);
		return n;
	}
};

#endif // VARLO_TESTS_SCENE_3D_PHYSICS_3D_SCENE_TEST_UTIL_H
