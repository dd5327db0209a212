/*************************************************************************/
/*  spatial_test_util.h                                                  */
/*************************************************************************/
// Shared by the 3D node tests over the recording server: a Spatial that logs
// what reaches it, a fixture running a scene tree with its own message
// queue, and helpers to read what the server was told.
#ifndef VARLO_TESTS_SCENE_3D_SPATIAL_TEST_UTIL_H
#define VARLO_TESTS_SCENE_3D_SPATIAL_TEST_UTIL_H

#include "core/object_type_db.h"
#include "scene/3d/spatial.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/main/viewport.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Logs "<tag>:<what>" for the Spatial notifications and the visibility
// signal into the shared log, so that the order across nodes shows.
class LogSpatial : public Spatial {
	OBJ_TYPE(LogSpatial, Spatial);

public:
	static inline std::vector<std::string> *log = nullptr;
	std::string tag;
	bool world_valid_on_enter = false; ///< get_world() answered inside ENTER_WORLD

	void rec(const std::string &p_what) {
		if (log)
			log->push_back(tag + ":" + p_what);
	}

	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_TRANSFORM_CHANGED: rec("xform"); break;
			case NOTIFICATION_VISIBILITY_CHANGED: rec("VIS"); break;
			case NOTIFICATION_ENTER_WORLD: {
				world_valid_on_enter = get_world().is_valid();
				rec("enter_world");
			} break;
			case NOTIFICATION_EXIT_WORLD: rec("exit_world"); break;
		}
	}

	void on_visibility_changed() { rec("vis_signal"); }

	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_visibility_changed", &LogSpatial::on_visibility_changed);
	}
};

/// A scene tree over the recording server, with LogSpatial registered.
class SpatialTreeTest : public FakeServerTreeTest {
protected:
	SpatialTreeTest() :
			FakeServerTreeTest(4096) {}

	void SetUp() override {
		FakeServerTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<LogSpatial>();
		}
		LogSpatial::log = &log;
	}

	void TearDown() override {
		FakeServerTreeTest::TearDown();
		LogSpatial::log = nullptr;
	}

	// A logging Spatial named p_tag under p_parent (the root when null).
	LogSpatial *add(const std::string &p_tag, Node *p_parent = nullptr) {
		LogSpatial *n = memnew(LogSpatial);
		n->tag = p_tag;
		n->set_name(p_tag.c_str());
		n->connect("visibility_changed", n, "on_visibility_changed");
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}

	// A node of type T under p_parent (the root when null).
	template <class T>
	T *add_node(Node *p_parent = nullptr) {
		T *n = memnew(T);
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}

	// Deferred calls, the idle step (transform flush, worlds), deferred calls.
	void frame(float p_delta = 0) {
		mq->flush();
		tree->idle(p_delta);
		mq->flush();
	}

	// The arguments of every recorded call of p_name whose first argument
	// is p_rid, in order, without that first argument.
	std::vector<std::vector<Variant> > sent_to(const char *p_name, RID p_rid) const {
		std::vector<std::vector<Variant> > out;
		for (const FakeVisualServer::Call &c : vs->calls_named(p_name)) {
			if (!c.args.empty() && c.args[0] == Variant((int)p_rid.get_id()))
				out.push_back(std::vector<Variant>(c.args.begin() + 1, c.args.end()));
		}
		return out;
	}
};

// The Variant a recorded call holds for p_rid.
inline Variant rid_arg(RID p_rid) {
	return Variant((int)p_rid.get_id());
}

// Transforms equal up to p_eps per element.
inline void expect_xform_near(const Transform &p_got, const Transform &p_want, float p_eps = 1e-5f) {
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++)
			EXPECT_NEAR(p_got.basis[r][c], p_want.basis[r][c], p_eps) << "basis " << r << "," << c;
		EXPECT_NEAR(p_got.origin[r], p_want.origin[r], p_eps) << "origin " << r;
	}
}

#endif // VARLO_TESTS_SCENE_3D_SPATIAL_TEST_UTIL_H
