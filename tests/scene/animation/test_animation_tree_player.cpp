/*************************************************************************/
/*  test_animation_tree_player.cpp                                       */
/*************************************************************************/
// AnimationTreePlayer: the graph and its check (cycles, dangling ports),
// blends of two animations with exact weights, filters, one-shots,
// transitions and seeks, the animation sources, the stored "data" form,
// and targets that a frame must not write.

#include "scene/animation/animation_tree_player.h"

#include "anim_test_util.h"
#include "scene/animation/animation_player.h"

namespace {

using varlo_test::OutputCapture;
typedef AnimationTreePlayer ATP;

class AnimationTreePlayerTest : public AnimTreeTest {
protected:
	ATP *atp = nullptr;
	Spatial *mesh = nullptr;
	AnimTestTarget *target = nullptr;

	void SetUp() override {
		AnimTreeTest::SetUp();
		mesh = memnew(Spatial);
		mesh->set_name("Mesh");
		tree->get_root()->add_child(mesh);
		target = add_target("Target");
		atp = memnew(ATP);
		tree->get_root()->add_child(atp);
	}

	// An animation of p_length seconds moving "Mesh" from the origin to
	// (p_x, 0, 0) over its length.
	static Ref<Animation> move(float p_x, float p_length = 1, bool p_loop = false) {
		Ref<Animation> a = memnew(Animation);
		a->set_length(p_length);
		a->set_loop(p_loop);
		int t = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(t, NodePath("Mesh"));
		a->transform_track_insert_key(t, 0, Vector3(p_x, 0, 0));
		return a;
	}

	Transform mesh_xform() const { return mesh->call("get_transform"); }

	void anim_node(const char *p_name, const Ref<Animation> &p_anim) {
		atp->add_node(ATP::NODE_ANIMATION, p_name);
		atp->animation_node_set_animation(p_name, p_anim);
	}

	// out <- blend2 "b" <- ("a0", "a1"), moving Mesh to x = 4 and x = 8.
	void blend2_graph() {
		anim_node("a0", move(4));
		anim_node("a1", move(8));
		atp->add_node(ATP::NODE_BLEND2, "b");
		ASSERT_EQ(atp->connect("a0", "b", 0), ERR_UNCONFIGURED);
		ASSERT_EQ(atp->connect("a1", "b", 1), ERR_UNCONFIGURED);
		ASSERT_EQ(atp->connect("b", "out", 0), OK);
	}
};

// The per-kind checks quote the kind they expect, each compared as the
// whole line printed: a change of spacing inside the access macros fails
// here.
TEST_F(AnimationTreePlayerTest, KindRefusalsPrintTheirFixedLines) {
	anim_node("a", move(4));
	varlo_test::expect_report_lines({
			{ "fade-in of an animation node", [&] { atp->oneshot_node_set_fadein_time("a", 1); }, { "ERROR: oneshot_node_set_fadein_time: Condition ' node_map[p_node]->type!=NODE_ONESHOT ' is true." } },
			{ "fade-in read from an animation node", [&] { EXPECT_EQ(atp->oneshot_node_get_fadein_time("a"), 0); }, { "ERROR: oneshot_node_get_fadein_time: Condition ' node_map[p_node]->type!=NODE_ONESHOT ' is true. returned: 0" } },
			{ "fade-in of no node", [&] { atp->oneshot_node_set_fadein_time("none", 1); }, { "ERROR: oneshot_node_set_fadein_time: Condition ' !node_map.has(p_node) ' is true." } },
	});
}

TEST_F(AnimationTreePlayerTest, NewPlayer) {
	EXPECT_FALSE(atp->is_active());
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);
	EXPECT_EQ(atp->node_get_pos("out"), Vector2(40, 40));
	EXPECT_EQ(atp->get_base_path(), NodePath(".."));
	Dictionary data = atp->get("data");
	Array nodes = data["nodes"];
	ASSERT_EQ(nodes.size(), 1);
	Dictionary out = nodes[0];
	EXPECT_EQ(String(out["id"]), "out");
	EXPECT_EQ(String(out["type"]), "output");
	EXPECT_EQ(Array(data["connections"]).size(), 0);
	EXPECT_FALSE(bool(data["active"]));
}

TEST_F(AnimationTreePlayerTest, GraphCheck) {
	atp->add_node(ATP::NODE_MIX, "m");
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->add_node(ATP::NODE_ANIMATION, "b");
	EXPECT_EQ(atp->connect("m", "out", 0), ERR_UNCONFIGURED); // m's ports are empty
	EXPECT_EQ(atp->connect("a", "m", 0), ERR_UNCONFIGURED);
	EXPECT_EQ(atp->connect("b", "m", 1), OK);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_OK);

	// Feeding a node elsewhere empties its old port first.
	EXPECT_EQ(atp->connect("b", "m", 0), ERR_UNCONFIGURED);
	EXPECT_FALSE(atp->is_connected("b", "m", 1));
	EXPECT_EQ(atp->node_get_input_source("m", 0), StringName("b"));
	EXPECT_EQ(atp->connect("a", "m", 1), OK);

	// The only cycle: the output fed back below itself. It stays made, and
	// nothing plays until the graph is valid again.
	atp->add_node(ATP::NODE_TIMESCALE, "ts");
	EXPECT_EQ(atp->connect("out", "ts", 0), OK); // ts is out of reach yet
	EXPECT_EQ(atp->connect("ts", "m", 1), ERR_CYCLIC_LINK);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_CYCLE);
	EXPECT_EQ(atp->connect("a", "m", 1), OK);

	OutputCapture cap;
	EXPECT_EQ(atp->connect("a", "a", 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(atp->connect("nope", "m", 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(atp->connect("a", "m", 2), ERR_INVALID_PARAMETER);
	atp->add_node(ATP::NODE_OUTPUT, "x");
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Condition ' p_src_node==p_dst_node ' is true. returned: ERR_INVALID_PARAMETER", "Condition ' !node_map.has(p_src_node) ' is true. returned: ERR_INVALID_PARAMETER", "Index p_dst_input out of size (dst->inputs.size()).", "Condition ' p_type == NODE_OUTPUT ' is true." }));

	// A dangling port stops playback until the next good check.
	atp->disconnect("ts", 0);
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_INCOMPLETE);
	atp->remove_node("ts");
	EXPECT_EQ(atp->get_last_error(), ATP::CONNECT_OK);
}

TEST_F(AnimationTreePlayerTest, Rename) {
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->add_node(ATP::NODE_TIMESCALE, "t");
	atp->connect("a", "t", 0);
	OutputCapture cap;
	EXPECT_EQ(atp->node_rename("a", "a"), OK);
	EXPECT_EQ(atp->node_rename("out", "x"), ERR_INVALID_DATA);
	EXPECT_EQ(atp->node_rename("a", "out"), ERR_INVALID_DATA);
	EXPECT_EQ(atp->node_rename("a", "t"), ERR_ALREADY_EXISTS);
	EXPECT_EQ(atp->node_rename("a", "b"), OK);
	EXPECT_TRUE(atp->is_connected("b", "t", 0));
	EXPECT_FALSE(atp->node_exists("a"));
}

// The worked example: a blend of 0.25 between animations moving a node to
// x = 4 and x = 8 puts it at x = 5 with unit scale.
TEST_F(AnimationTreePlayerTest, BlendsTwoAnimations) {
	blend2_graph();
	atp->blend2_node_set_amount("b", 0.25);
	atp->set_active(true);
	frame(0.1);
	Transform t = mesh_xform();
	EXPECT_EQ(t.origin, Vector3(5, 0, 0));
	EXPECT_EQ(t.basis, Matrix3());

	// A filtered path stays with input 0 at the parent's weight.
	atp->blend2_node_set_amount("b", 1);
	atp->blend2_node_set_filter_path("b", NodePath("Mesh"), true);
	frame(0.1);
	EXPECT_EQ(mesh_xform().origin, Vector3(4, 0, 0));
	atp->blend2_node_set_filter_path("b", NodePath("Mesh"), false);
	frame(0.1);
	EXPECT_EQ(mesh_xform().origin, Vector3(8, 0, 0));
}

TEST_F(AnimationTreePlayerTest, NodeWeights) {
	struct Case {
		const char *what;
		ATP::NodeType type;
		int inputs;
		float a;
		Vector2 a4;
		float want_x;
	};
	// Inputs move the node to x = 1, 10, 100, 1000.
	const Case cases[] = {
		{ "mix adds input 1", ATP::NODE_MIX, 2, 0.5, Vector2(), 6 },
		{ "blend3 at 0 is input 1", ATP::NODE_BLEND3, 3, 0, Vector2(), 10 },
		{ "blend3 towards input 2", ATP::NODE_BLEND3, 3, 0.5, Vector2(), 55 },
		{ "blend3 towards input 0", ATP::NODE_BLEND3, 3, -0.5, Vector2(), 5.5 },
		{ "blend4 carries both pairs", ATP::NODE_BLEND4, 4, 0, Vector2(0.5, 0.5), 555.5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ATP *p = memnew(ATP);
		tree->get_root()->add_child(p);
		const char *names[4] = { "i0", "i1", "i2", "i3" };
		float xs[4] = { 1, 10, 100, 1000 };
		p->add_node(c.type, "n");
		for (int i = 0; i < c.inputs; i++) {
			p->add_node(ATP::NODE_ANIMATION, names[i]);
			p->animation_node_set_animation(names[i], move(xs[i]));
			p->connect(names[i], "n", i);
		}
		ASSERT_EQ(p->connect("n", "out", 0), OK);
		if (c.type == ATP::NODE_MIX)
			p->mix_node_set_amount("n", c.a);
		else if (c.type == ATP::NODE_BLEND3)
			p->blend3_node_set_amount("n", c.a);
		else
			p->blend4_node_set_amount("n", c.a4);
		p->set_active(true);
		frame(0.1);
		EXPECT_EQ(mesh_xform().origin.x, c.want_x);
		memdelete(p);
	}
}

// Input 0 holds each key for 1 s: a one-shot with a fade-in of 0.5 s gives
// its input half the weight a quarter second in, and the main input the rest.
TEST_F(AnimationTreePlayerTest, OneShotFades) {
	anim_node("main", move(0, 10));
	anim_node("shot", move(8, 1));
	atp->add_node(ATP::NODE_ONESHOT, "os");
	atp->connect("main", "os", 0);
	atp->connect("shot", "os", 1);
	ASSERT_EQ(atp->connect("os", "out", 0), OK);
	atp->oneshot_node_set_fadein_time("os", 0.5);
	atp->set_active(true);
	frame(0.25);
	EXPECT_EQ(mesh_xform().origin.x, 0);
	atp->oneshot_node_start("os");
	frame(0.25); // starts: time 0, weight 0
	EXPECT_EQ(mesh_xform().origin.x, 0);
	frame(0.25); // time 0.25 of a 0.5 fade
	EXPECT_EQ(mesh_xform().origin.x, 4);
	EXPECT_TRUE(atp->oneshot_node_is_active("os"));
	for (int i = 0; i < 4; i++)
		frame(0.25);
	EXPECT_FALSE(atp->oneshot_node_is_active("os"));
}

TEST_F(AnimationTreePlayerTest, TransitionAndSeek) {
	Ref<Animation> a = move(2, 1);
	int vt = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(vt, NodePath("Target:value"));
	a->track_insert_key(vt, 0, 0.0);
	a->track_insert_key(vt, 1, 1.0);
	anim_node("a", a);
	anim_node("b", move(6, 1));
	atp->add_node(ATP::NODE_TRANSITION, "tr");
	atp->transition_node_set_input_count("tr", 2);
	atp->transition_node_set_xfade_time("tr", 0.5);
	atp->connect("a", "tr", 0);
	atp->connect("b", "tr", 1);
	atp->add_node(ATP::NODE_TIMESEEK, "seek");
	atp->connect("tr", "seek", 0);
	ASSERT_EQ(atp->connect("seek", "out", 0), OK);
	atp->set_active(true);

	atp->timeseek_node_seek("seek", 0.75);
	frame(0.1);
	EXPECT_EQ(target->get("value"), Variant(0.75)); // sought, not stepped
	frame(0.25);
	EXPECT_EQ(target->get("value"), Variant(1.0)); // held at the length

	atp->transition_node_set_current("tr", 1);
	std::vector<float> xs;
	for (int i = 0; i < 3; i++) {
		frame(0.25);
		xs.push_back(mesh_xform().origin.x);
	}
	// The fade weight is taken before each step shortens it.
	EXPECT_EQ(xs, (std::vector<float>{ 2, 4, 6 }));

	// Shrinking the inputs below the current one keeps it a real port.
	atp->transition_node_set_input_count("tr", 1);
	EXPECT_EQ(atp->transition_node_get_current("tr"), 0);
	OutputCapture cap;
	atp->transition_node_set_input_count("tr", 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_inputs<1 ' is true." });
}

// Only targets that a transform track fed this frame are written: a node
// that value tracks alone reach keeps its transform.
TEST_F(AnimationTreePlayerTest, WritesOnlyFedTransforms) {
	Transform placed;
	placed.origin = Vector3(3, 2, 1);
	mesh->call("set_transform", placed);
	Ref<Animation> a = memnew(Animation);
	int vt = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(vt, NodePath("Mesh:name"));
	a->value_track_set_continuous(vt, false);
	a->track_insert_key(vt, 0, "Mesh");
	anim_node("a", a);
	ASSERT_EQ(atp->connect("a", "out", 0), OK);
	atp->set_active(true);
	frame(0.1);
	frame(0.1);
	EXPECT_EQ(mesh_xform().origin, Vector3(3, 2, 1));
}

// The cache names targets by instance ID: one freed after the cache was
// built is not written to.
TEST_F(AnimationTreePlayerTest, FreedTargetIsNotWritten) {
	Ref<Animation> a = move(1);
	int vt = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(vt, NodePath("Target:value"));
	a->track_insert_key(vt, 0, 1.0);
	anim_node("a", a);
	ASSERT_EQ(atp->connect("a", "out", 0), OK);
	atp->set_active(true);
	frame(0.1);
	EXPECT_EQ(target->sets.size(), 1u);
	memdelete(target);
	memdelete(mesh);
	frame(0.1); // the cache is not dirty: it still names both
	atp->recompute_caches();
	OutputCapture cap;
	frame(0.1);
	EXPECT_EQ(cap.errors().size(), 4u); // each missing node reports twice
}

TEST_F(AnimationTreePlayerTest, MasterSources) {
	AnimationPlayer *ap = memnew(AnimationPlayer);
	ap->set_name("Player");
	ap->add_animation("walk", move(7));
	tree->get_root()->add_child(ap);
	atp->add_node(ATP::NODE_ANIMATION, "a");
	atp->animation_node_set_master_animation("a", "walk");
	atp->set_master_player(NodePath("../Player"));
	EXPECT_EQ(atp->animation_node_get_animation("a"), ap->get_animation("walk"));
	ASSERT_EQ(atp->connect("a", "out", 0), OK);
	atp->set_active(true);
	frame(0.1);
	EXPECT_EQ(mesh_xform().origin.x, 7);

	Dictionary data = atp->get("data");
	Array nodes = data["nodes"];
	bool saw_from = false;
	for (int i = 0; i < nodes.size(); i++) {
		Dictionary n = nodes[i];
		if (String(n["id"]) == "a") {
			saw_from = String(n["from"]) == "walk" && !n.has("animation");
		}
	}
	EXPECT_TRUE(saw_from);

	OutputCapture cap;
	atp->set_master_player(NodePath("../Target"));
	EXPECT_EQ(atp->get_master_player(), NodePath()); // not a player: cleared
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !ap ' is true." });
}

TEST_F(AnimationTreePlayerTest, StoredData) {
	blend2_graph();
	atp->blend2_node_set_amount("b", 0.5);
	atp->blend2_node_set_filter_path("b", NodePath("Mesh"), true);
	atp->add_node(ATP::NODE_ONESHOT, "os");
	atp->oneshot_node_set_fadeout_time("os", 0.3);
	atp->oneshot_node_set_mix_mode("os", true);
	atp->add_node(ATP::NODE_TRANSITION, "tr");
	atp->transition_node_set_input_count("tr", 3);
	atp->transition_node_set_input_auto_advance("tr", 2, true);
	atp->node_set_pos("b", Vector2(5, 6));
	atp->set_active(true);
	Variant data = atp->get("data");

	ATP *back = memnew(ATP);
	tree->get_root()->add_child(back);
	bool valid = false;
	back->set("data", data, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(back->get_last_error(), ATP::CONNECT_OK);
	EXPECT_TRUE(back->is_active());
	EXPECT_EQ(back->blend2_node_get_amount("b"), 0.5f);
	EXPECT_TRUE(back->blend2_node_is_path_filtered("b", NodePath("Mesh")));
	EXPECT_EQ(back->oneshot_node_get_fadeout_time("os"), 0.3f);
	EXPECT_TRUE(back->oneshot_node_get_mix_mode("os"));
	EXPECT_EQ(back->transition_node_get_input_count("tr"), 3);
	EXPECT_TRUE(back->transition_node_has_input_auto_advance("tr", 2));
	EXPECT_EQ(back->node_get_pos("b"), Vector2(5, 6));
	EXPECT_EQ(back->animation_node_get_animation("a0"), atp->animation_node_get_animation("a0"));
	EXPECT_EQ(back->get("data").get_construct_string(), data.get_construct_string());
	memdelete(back);
}

TEST_F(AnimationTreePlayerTest, StoredDataRefusals) {
	struct Case {
		const char *what;
		const char *type;
		int connection_values;
		std::string error;
		bool has_node;
		bool active;
	};
	const Case cases[] = {
		{ "unknown type", "spline", 0, "Condition ' nt==NODE_MAX ' is true. returned: false", false, false },
		{ "connections not in triples", "mix", 4, "Condition ' connections.size()%3 ' is true. returned: false", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ATP *p = memnew(ATP);
		Dictionary node;
		node["id"] = "n";
		node["type"] = c.type;
		node["mix"] = 0.5;
		Array nodes;
		nodes.push_back(node);
		Array connections;
		for (int i = 0; i < c.connection_values; i++)
			connections.push_back("n");
		Dictionary data;
		data["nodes"] = nodes;
		data["connections"] = connections;
		data["active"] = true;
		OutputCapture cap;
		bool valid = true;
		p->set("data", data, &valid);
		EXPECT_FALSE(valid);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(p->node_exists("n"), c.has_node);
		EXPECT_FALSE(p->is_active());
		memdelete(p);
	}
}

TEST_F(AnimationTreePlayerTest, ScriptInterface) {
	Variant args[3] = { "a", "out", 0 };
	atp->call("add_node", ATP::NODE_ANIMATION, "a");
	const Variant *argp[3] = { &args[0], &args[1], &args[2] };
	Variant::CallError err;
	Variant r = atp->call("connect", argp, 3, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(r), int(OK));
	EXPECT_TRUE(bool(atp->call("is_connected", "a", "out", 0)));
	DVector<String> names = atp->call("get_node_list");
	EXPECT_EQ(names.size(), 2);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("AnimationTreePlayer", "NODE_TRANSITION"), 9);
}

} // namespace
