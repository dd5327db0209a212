/*************************************************************************/
/*  test_shader_graph.cpp                                                */
/*************************************************************************/
// ShaderGraph: nodes and names, connections, the "_data" form and its
// refusals, compilation outcomes and exact code, the lookup textures, and
// every produced text against the engine's shader language.
#include "scene/resources/shader_graph.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "material_test_server.h"
#include "servers/visual/shader_language.h"
#include "shader_graph_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;
using varlo_test::str;
typedef ShaderGraph SG;
typedef ShaderLanguage SL;

// Counts "updated".
class ShaderGraphUpdates : public Object {
	OBJ_TYPE(ShaderGraphUpdates, Object);

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("on_updated", &ShaderGraphUpdates::on_updated); }

public:
	int count = 0;
	void on_updated() { count++; }
};

class ShaderGraphTest : public ::testing::Test {
protected:
	MaterialTestServer *vs = nullptr;
	MessageQueue *mq = nullptr;
	Ref<ShaderGraph> g;
	ShaderGraphUpdates *updates = nullptr;

	static void SetUpTestSuite() {
		if (!ObjectTypeDB::type_exists("Shader")) {
			ObjectTypeDB::register_virtual_type<Shader>();
			ObjectTypeDB::register_type<MaterialShader>();
		}
		if (!ObjectTypeDB::type_exists("ImageTexture")) {
			ObjectTypeDB::register_virtual_type<Texture>();
			ObjectTypeDB::register_type<ImageTexture>();
		}
		if (!ObjectTypeDB::type_exists("ShaderGraph")) {
			ObjectTypeDB::register_virtual_type<ShaderGraph>();
			ObjectTypeDB::register_type<MaterialShaderGraph>();
			ObjectTypeDB::register_type<CanvasItemShaderGraph>();
		}
		if (!ObjectTypeDB::type_exists("ShaderGraphUpdates"))
			ObjectTypeDB::register_type<ShaderGraphUpdates>();
	}
	void SetUp() override {
		vs = memnew(MaterialTestServer);
		mq = memnew(MessageQueue(256));
		g = Ref<ShaderGraph>(memnew(MaterialShaderGraph));
		updates = memnew(ShaderGraphUpdates);
		g->connect("updated", updates, "on_updated");
	}
	void TearDown() override {
		mq->flush();
		g = Ref<ShaderGraph>();
		memdelete(updates);
		memdelete(mq);
		memdelete(vs);
	}
	std::string fragment() const { return str(g->get_fragment_code()); }
	std::string vertex() const { return str(g->get_vertex_code()); }
};

TEST_F(ShaderGraphTest, NewGraphHasAnOutputNodePerStageAndCompilesToTheDefaults) {
	for (int t = 0; t < SG::SHADER_TYPE_MAX; t++) {
		List<int> ids;
		g->get_node_list(SG::ShaderType(t), &ids);
		ASSERT_EQ(ids.size(), 1);
		EXPECT_EQ(ids.front()->get(), 0);
		EXPECT_EQ(g->node_get_type(SG::ShaderType(t), 0), SG::NODE_OUTPUT);
		EXPECT_EQ(g->node_get_pos(SG::ShaderType(t), 0), Vector2(250, 20));
	}
	g->_update_shader();
	EXPECT_EQ(vertex(), "");
	EXPECT_EQ(fragment(), "vec3 DIFFUSE_OUT=vec3(0,0,0);\nfloat ALPHA_OUT=0;\nDIFFUSE=DIFFUSE_OUT;\n");
	EXPECT_EQ(updates->count, 1);

	Ref<ShaderGraph> canvas = memnew(CanvasItemShaderGraph);
	canvas->set_code("x", "y", "z");
	canvas->_update_shader();
	EXPECT_EQ(str(canvas->get_fragment_code()), "");
}

TEST_F(ShaderGraphTest, InputNamesAreUniqueAcrossStages) {
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_SCALAR_INPUT, 1);
	g->node_add(SG::SHADER_TYPE_FRAGMENT, SG::NODE_SCALAR_INPUT, 1);
	g->node_add(SG::SHADER_TYPE_FRAGMENT, SG::NODE_VEC_INPUT, 2);
	g->node_add(SG::SHADER_TYPE_LIGHT, SG::NODE_COMMENT, 3);
	g->comment_node_set_text(SG::SHADER_TYPE_LIGHT, 3, "Scalar_3");
	g->node_add(SG::SHADER_TYPE_LIGHT, SG::NODE_SCALAR_INPUT, 4);
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_VERTEX, 1), "Scalar");
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_FRAGMENT, 1), "Scalar_2");
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_FRAGMENT, 2), "Vec3");
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_LIGHT, 4), "Scalar_3"); // a comment blocks nothing
	g->node_remove(SG::SHADER_TYPE_VERTEX, 1);
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_SCALAR_INPUT, 9);
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_VERTEX, 9), "Scalar");

	g->input_node_set_name(SG::SHADER_TYPE_VERTEX, 9, "Scalar");
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_VERTEX, 9), "Scalar");
	g->input_node_set_name(SG::SHADER_TYPE_VERTEX, 9, "Vec3");
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_VERTEX, 9), "Vec3_2");
	OutputCapture capture;
	g->input_node_set_name(SG::SHADER_TYPE_VERTEX, 9, "a b");
	g->input_node_set_name(SG::SHADER_TYPE_VERTEX, 9, "9a");
	EXPECT_EQ(capture.errors().size(), 2u);
	EXPECT_EQ(g->input_node_get_name(SG::SHADER_TYPE_VERTEX, 9), "Vec3_2");
}

TEST_F(ShaderGraphTest, NodeAddRefusals) {
	g->node_add(SG::SHADER_TYPE_FRAGMENT, SG::NODE_INPUT, 5);
	struct Row {
		int type, kind, id;
		const char *message;
	};
	const Row rows[] = {
		{ 3, SG::NODE_TIME, 1, "Index p_type out of size (3)." },
		{ 0, SG::NODE_TIME, 0, "Condition ' p_id==0 ' is true." },
		{ 0, SG::NODE_OUTPUT, 1, "Condition ' p_node_type==NODE_OUTPUT ' is true." },
		{ 1, SG::NODE_TIME, 5, "Condition ' shader[p_type].node_map.has(p_id ) ' is true." },
		{ 0, 35, 1, "Index p_node_type out of size (NODE_TYPE_MAX)." },
		{ 1, SG::NODE_INPUT, 6, "Condition ' E->get().type==NODE_INPUT ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.message);
		OutputCapture capture;
		g->node_add(SG::ShaderType(r.type), SG::NodeType(r.kind), r.id);
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ r.message });
	}
	List<int> ids;
	g->get_node_list(SG::SHADER_TYPE_FRAGMENT, &ids);
	EXPECT_EQ(ids.size(), 2);
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_INPUT, 5); // same id, other stage
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_TIME, -4);
	EXPECT_EQ(g->node_get_type(SG::SHADER_TYPE_VERTEX, -4), SG::NODE_TIME);
}

TEST_F(ShaderGraphTest, ConnectionsChecksAndReplacement) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	g->node_add(f, SG::NODE_SCALAR_CONST, 1);
	g->node_add(f, SG::NODE_VEC_CONST, 2);
	g->node_add(f, SG::NODE_VEC_CONST, 3);
	EXPECT_EQ(g->connect_node(f, 2, 0, 0, 0), OK); // vector into Diffuse
	EXPECT_EQ(g->connect_node(f, 3, 0, 0, 0), OK); // replaces it
	EXPECT_FALSE(g->is_node_connected(f, 2, 0, 0, 0));
	EXPECT_TRUE(g->is_node_connected(f, 3, 0, 0, 0));
	EXPECT_EQ(g->connect_node(f, 3, 0, 0, 2), OK);
	List<SG::Connection> conns;
	g->get_node_connections(f, &conns);
	EXPECT_EQ(conns.size(), 2);

	OutputCapture capture;
	EXPECT_EQ(g->connect_node(f, 1, 0, 1, 0), ERR_INVALID_PARAMETER); // itself
	EXPECT_EQ(g->connect_node(f, 1, 0, 0, 0), ERR_INVALID_PARAMETER); // scalar into a vector
	EXPECT_EQ(g->connect_node(f, 1, 1, 0, 1), ERR_INVALID_PARAMETER); // no output slot 1
	EXPECT_EQ(g->connect_node(f, 1, 0, 0, 11), ERR_INVALID_PARAMETER); // no input slot 11
	EXPECT_EQ(g->connect_node(f, 7, 0, 0, 1), ERR_INVALID_PARAMETER); // no node 7
	EXPECT_EQ(capture.errors().size(), 5u);
	EXPECT_TRUE(g->is_node_connected(f, 3, 0, 0, 0));

	g->disconnect_node(f, 2, 0, 0, 0); // not this source: kept
	EXPECT_TRUE(g->is_node_connected(f, 3, 0, 0, 0));
	g->node_remove(f, 3);
	conns.clear();
	g->get_node_connections(f, &conns);
	EXPECT_EQ(conns.size(), 0);
}

// The fixed report texts, each compared as the whole line printed: the
// check is quoted as it is written, so a change of spacing inside a check's
// parentheses fails here.
TEST_F(ShaderGraphTest, RefusalsPrintTheirFixedLines) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	g->node_add(f, SG::NODE_SCALAR_CONST, 1);
	g->node_add(f, SG::NODE_TIME, 2);
	g->node_add(f, SG::NODE_VEC_CONST, 3);
	Array two_stages;
	two_stages.push_back(Array());
	two_stages.push_back(Array());
	Dictionary two_stage_form;
	two_stage_form["shaders"] = two_stages;
	DVector<Color> one_color;
	one_color.push_back(Color(1, 0, 0));
	varlo_test::expect_report_lines({
			{ "add id 0", [&] { g->node_add(f, SG::NODE_TIME, 0); }, { "ERROR: node_add: Condition ' p_id==0 ' is true." } },
			{ "remove id 0", [&] { g->node_remove(f, 0); }, { "ERROR: node_remove: Condition ' p_id==0 ' is true." } },
			{ "connect to itself", [&] { g->connect_node(f, 1, 0, 1, 0); }, { "ERROR: connect_node: Condition ' p_src_id==p_dst_id ' is true. returned: ERR_INVALID_PARAMETER" } },
			{ "no output slot", [&] { g->connect_node(f, 1, 1, 0, 1); }, { "ERROR: connect_node: Index p_src_slot out of size (get_node_output_slot_count(get_mode(),p_type,type_src))." } },
			{ "no input slot", [&] { g->connect_node(f, 1, 0, 0, 11); }, { "ERROR: connect_node: Index p_dst_slot out of size (get_node_input_slot_count(get_mode(),p_type,type_dst))." } },
			{ "scalar into a vector", [&] { g->connect_node(f, 1, 0, 0, 0); }, { "ERROR: connect_node: Condition ' get_node_output_slot_type(get_mode(),p_type,type_src,p_src_slot) != get_node_input_slot_type(get_mode(),p_type,type_dst,p_dst_slot) ' is true. returned: ERR_INVALID_PARAMETER" } },
			{ "scalar value of a time node", [&] { g->scalar_const_node_set_value(f, 2, 1); }, { "ERROR: scalar_const_node_set_value: Condition ' n.type!=NODE_SCALAR_CONST ' is true." } },
			{ "scalar value read from a time node", [&] { g->scalar_const_node_get_value(f, 2); }, { "ERROR: scalar_const_node_get_value: Condition ' n.type!=NODE_SCALAR_CONST ' is true. returned: 0" } },
			{ "scalar value of a missing node", [&] { g->scalar_const_node_get_value(f, 9); }, { "ERROR: scalar_const_node_get_value: Condition ' !shader[p_type].node_map.has(p_id) ' is true. returned: 0" } },
			{ "translation flag of a vector", [&] { g->xform_vec_mult_node_get_no_translation(f, 3); }, { "ERROR: xform_vec_mult_node_get_no_translation: Condition ' n.type!=NODE_XFORM_VEC_MULT && n.type!=NODE_XFORM_VEC_INV_MULT ' is true. returned: false" } },
			{ "ramp without offsets", [&] { g->color_ramp_node_set_ramp(f, 1, one_color, DVector<real_t>()); }, { "ERROR: color_ramp_node_set_ramp: Condition ' p_colors.size()!=p_offsets.size() ' is true." } },
			{ "stored form of two stages", [&] { g->_set_data(two_stage_form); }, { "ERROR: _set_data: Condition ' sh.size()!=3 ' is true." } },
	});
}

TEST_F(ShaderGraphTest, EditsQueueOneCompilation) {
	for (int i = 1; i <= 20; i++)
		g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_TIME, i);
	EXPECT_EQ(updates->count, 0);
	mq->flush();
	EXPECT_EQ(updates->count, 1);
	g->comment_node_set_text(SG::SHADER_TYPE_VERTEX, 1, "x"); // not a comment: refused
	Variant state = g->node_get_state(SG::SHADER_TYPE_VERTEX, 2);
	g->node_set_state(SG::SHADER_TYPE_VERTEX, 2, state); // asks for nothing
	mq->flush();
	EXPECT_EQ(updates->count, 1);
}

TEST_F(ShaderGraphTest, ExampleVertexGraphCompilesExactly) {
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_INPUT, 1);
	ASSERT_EQ(g->connect_node(SG::SHADER_TYPE_VERTEX, 1, 4, 0, 6), OK);
	mq->flush();
	EXPECT_EQ(vertex(), "vec3 SRC_COLOR=COLOR.rgb;\nvec3 nd1sl4=SRC_COLOR;\nCOLOR.rgb=nd1sl4;\n");
	EXPECT_EQ(g->get_graph_error(SG::SHADER_TYPE_VERTEX), SG::GRAPH_OK);
}

TEST_F(ShaderGraphTest, CyclesAndMissingInputsKeepTheOldCode) {
	g->set_code("old", "old", "old");
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	g->node_add(f, SG::NODE_SCALAR_FUNC, 1);
	g->node_add(f, SG::NODE_SCALAR_FUNC, 2);
	g->connect_node(f, 1, 0, 2, 0);
	g->connect_node(f, 2, 0, 1, 0);
	g->node_add(SG::SHADER_TYPE_LIGHT, SG::NODE_SCALAR_OP, 1);
	g->node_add(SG::SHADER_TYPE_LIGHT, SG::NODE_SCALAR_CONST, 2);
	g->connect_node(SG::SHADER_TYPE_LIGHT, 2, 0, 1, 0);
	mq->flush();
	EXPECT_EQ(g->get_graph_error(f), SG::GRAPH_ERROR_CYCLIC);
	EXPECT_EQ(g->get_graph_error(SG::SHADER_TYPE_LIGHT), SG::GRAPH_ERROR_MISSING_CONNECTIONS);
	EXPECT_EQ(g->get_graph_error(SG::SHADER_TYPE_VERTEX), SG::GRAPH_OK);
	EXPECT_EQ(fragment(), "old");
	EXPECT_EQ(updates->count, 1);
}

TEST_F(ShaderGraphTest, StoredFormRoundTripsAndCompilesOnce) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	g->node_add(f, SG::NODE_SCALAR_CONST, 3);
	g->scalar_const_node_set_value(f, 3, 2.5f);
	g->node_add(f, SG::NODE_RGB_INPUT, 4);
	g->connect_node(f, 3, 0, 0, 1);
	g->connect_node(f, 4, 0, 0, 0);
	g->node_set_pos(f, 4, Vector2(7, 8));
	mq->flush();
	const std::string code = fragment();
	const Dictionary d = g->_get_data();
	const Array stage = Array(d["shaders"])[f];
	ASSERT_EQ(stage.size(), 18);
	EXPECT_EQ(stage[6 + 3].get_type(), Variant::REAL); // the constant, as set

	Ref<ShaderGraph> back = memnew(MaterialShaderGraph);
	back->_set_data(d);
	EXPECT_EQ(str(back->get_fragment_code()), code);
	EXPECT_EQ(back->_get_data()["shaders"], d["shaders"]);
	EXPECT_EQ(back->node_get_pos(f, 4), Vector2(7, 8));
	EXPECT_TRUE(back->is_node_connected(f, 3, 0, 0, 1));
}

// A form refused anywhere must leave every stage as it was.
TEST_F(ShaderGraphTest, RefusedStoredFormChangesNothing) {
	g->node_add(SG::SHADER_TYPE_VERTEX, SG::NODE_TIME, 1);
	const Dictionary before = g->_get_data();
	Array empty_stage;
	Array seven;
	seven.resize(7);
	Array bad_conns;
	bad_conns.push_back(0);
	bad_conns.push_back(SG::NODE_TIME);
	bad_conns.push_back(Vector2());
	bad_conns.push_back(Variant());
	bad_conns.push_back(Variant());
	Array four;
	four.resize(4);
	bad_conns.push_back(four);

	std::vector<Array> forms;
	{
		Array two;
		two.push_back(empty_stage);
		two.push_back(empty_stage);
		forms.push_back(two);
	}
	{
		Array a;
		a.push_back(empty_stage);
		a.push_back(seven);
		a.push_back(empty_stage);
		forms.push_back(a);
	}
	{
		Array a;
		a.push_back(empty_stage);
		a.push_back(empty_stage);
		a.push_back(bad_conns);
		forms.push_back(a);
	}
	for (const Array &form : forms) {
		Dictionary d;
		d["shaders"] = form;
		OutputCapture capture;
		g->_set_data(d);
		EXPECT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(g->_get_data()["shaders"], before["shaders"]);
	}
	EXPECT_EQ(updates->count, 0);
}

// A stored connection to a node that is not there stops that compilation;
// the graph must still compile again after the next edit.
TEST_F(ShaderGraphTest, DanglingStoredConnectionDoesNotBlockLaterCompilations) {
	g->set_path("res://glow.sgp");
	Dictionary d = g->_get_data();
	Array shaders = d["shaders"];
	Array vertex_stage = shaders[0];
	Array conns;
	conns.push_back(6);
	conns.push_back(42);
	conns.push_back(0);
	vertex_stage[5] = conns;
	shaders[0] = vertex_stage;
	d["shaders"] = shaders;
	{
		OutputCapture capture;
		g->_set_data(d);
		ASSERT_EQ(capture.errors().size(), 1u);
		EXPECT_EQ(capture.errors()[0], "ShaderGraph res://glow.sgp: node 0 is fed by node 42, which is not in the graph.");
	}
	EXPECT_EQ(updates->count, 0);
	g->clear(SG::SHADER_TYPE_VERTEX);
	mq->flush();
	EXPECT_EQ(updates->count, 1);
	EXPECT_EQ(fragment(), "vec3 DIFFUSE_OUT=vec3(0,0,0);\nfloat ALPHA_OUT=0;\nDIFFUSE=DIFFUSE_OUT;\n");
}

TEST_F(ShaderGraphTest, StoredConnectionOfWrongSlotTypesIsRefusedAtCompilation) {
	Dictionary d = g->_get_data();
	Array shaders = d["shaders"];
	Array frag = shaders[1];
	// A scalar constant (id 1) feeding Diffuse, a vector slot.
	frag.push_back(1);
	frag.push_back(SG::NODE_SCALAR_CONST);
	frag.push_back(Vector2());
	frag.push_back(1.0);
	frag.push_back(Variant());
	frag.push_back(Array());
	Array conns;
	conns.push_back(0);
	conns.push_back(1);
	conns.push_back(0);
	frag[5] = conns;
	shaders[1] = frag;
	d["shaders"] = shaders;
	g->set_code("old", "old", "old");
	OutputCapture capture;
	g->_set_data(d);
	EXPECT_EQ(capture.errors().size(), 1u);
	EXPECT_EQ(g->get_graph_error(SG::SHADER_TYPE_FRAGMENT), SG::GRAPH_ERROR_MISSING_CONNECTIONS);
	EXPECT_EQ(fragment(), "old");
}

// "nan" and "inf" are no constants of the shader language: the setters
// refuse such numbers, and a stored form or node state holding one makes
// the graph an error that keeps the old code, where it compiled "GRAPH_OK".
TEST_F(ShaderGraphTest, NumbersThatAreNotFiniteMakeNoCode) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	const struct {
		SG::NodeType kind;
		std::function<void(SG *, float)> set;
	} setters[] = {
		{ SG::NODE_SCALAR_CONST, [](SG *p_g, float p_v) { p_g->scalar_const_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, p_v); } },
		{ SG::NODE_VEC_CONST, [](SG *p_g, float p_v) { p_g->vec_const_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, Vector3(0, p_v, 0)); } },
		{ SG::NODE_RGB_CONST, [](SG *p_g, float p_v) { p_g->rgb_const_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, Color(0, 0, 0, p_v)); } },
		{ SG::NODE_XFORM_CONST, [](SG *p_g, float p_v) { p_g->xform_const_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, Transform(Matrix3(), Vector3(p_v, 0, 0))); } },
		{ SG::NODE_SCALAR_INPUT, [](SG *p_g, float p_v) { p_g->scalar_input_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, p_v); } },
		{ SG::NODE_VEC_INPUT, [](SG *p_g, float p_v) { p_g->vec_input_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, Vector3(p_v, 0, 0)); } },
		{ SG::NODE_RGB_INPUT, [](SG *p_g, float p_v) { p_g->rgb_input_node_set_value(SG::SHADER_TYPE_FRAGMENT, 1, Color(p_v, 0, 0, 1)); } },
	};
	for (const auto &row : setters) {
		for (float bad : { NAN, INFINITY, -INFINITY }) {
			SCOPED_TRACE(std::to_string(row.kind) + " " + std::to_string(bad));
			g->node_add(f, row.kind, 1);
			const Dictionary before = g->node_get_state(f, 1);
			OutputCapture capture;
			row.set(g.ptr(), bad);
			EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' !_is_finite_value(Variant(p_value)) ' is true." });
			const Dictionary after = g->node_get_state(f, 1);
			EXPECT_TRUE(after["param1"] == before["param1"]);
			EXPECT_TRUE(after["param2"] == before["param2"]);
			g->node_remove(f, 1);
		}
	}

	// The same numbers through the node's state and the stored form.
	g->node_add(f, SG::NODE_SCALAR_CONST, 1);
	mq->flush();
	const std::string good = fragment();
	Dictionary state = g->node_get_state(f, 1);
	state["param1"] = NAN;
	g->node_set_state(f, 1, state);
	{
		OutputCapture capture;
		g->_update_shader();
		EXPECT_EQ(capture.errors(), std::vector<std::string>{ "ShaderGraph (unsaved): node 1 holds a number that is not finite." });
	}
	EXPECT_EQ(g->get_graph_error(f), SG::GRAPH_ERROR_MISSING_CONNECTIONS);
	EXPECT_EQ(fragment(), good);
	const Dictionary stored = g->_get_data();
	g->node_remove(f, 1);
	mq->flush();
	{
		OutputCapture capture;
		g->_set_data(stored);
		EXPECT_EQ(capture.errors().size(), 1u);
	}
	EXPECT_EQ(g->get_graph_error(f), SG::GRAPH_ERROR_MISSING_CONNECTIONS);
}

TEST_F(ShaderGraphTest, FilterAccessorsTakeOnlyScreenTextures) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	g->node_add(f, SG::NODE_SCREEN_TEX, 1);
	g->node_add(f, SG::NODE_TEXTURE_INPUT, 2);
	g->texture_node_set_filter_strength(f, 1, 0.5f);
	EXPECT_EQ(g->texture_node_get_filter_size(f, 1), 0);
	EXPECT_EQ(g->texture_node_get_filter_strength(f, 1), 0.5f);
	mq->flush();
	const int before = updates->count;
	OutputCapture capture;
	g->texture_node_set_filter_size(f, 2, 3);
	EXPECT_EQ(g->texture_node_get_filter_size(f, 2), 0);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "Condition ' n.type != NODE_SCREEN_TEX ' is true.", "Condition ' n.type != NODE_SCREEN_TEX ' is true. returned: 0" }));
	EXPECT_EQ(Dictionary(g->node_get_state(f, 2))["param2"], Variant());
	mq->flush();
	EXPECT_EQ(updates->count, before);
}

TEST_F(ShaderGraphTest, AccessorsByKind) {
	const SG::ShaderType v = SG::SHADER_TYPE_VERTEX;
	g->node_add(v, SG::NODE_SCALAR_OP, 1);
	g->node_add(v, SG::NODE_SCALAR_FUNC, 2);
	g->node_add(v, SG::NODE_CURVE_MAP, 3);
	g->scalar_op_node_set_op(v, 1, SG::ScalarOp(42));
	EXPECT_EQ(int(g->scalar_op_node_get_op(v, 1)), 42);
	OutputCapture capture;
	g->scalar_func_node_set_function(v, 2, SG::ScalarFunc(20));
	EXPECT_EQ(g->scalar_func_node_get_function(v, 2), SG::SCALAR_FUNC_SIN);
	EXPECT_EQ(g->vec_op_node_get_op(v, 1), SG::VEC_MAX_OP);
	DVector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	DVector<real_t> offsets;
	g->color_ramp_node_set_ramp(v, 3, colors, offsets);
	EXPECT_EQ(capture.errors().size(), 3u);
	offsets.push_back(0.5);
	g->color_ramp_node_set_ramp(v, 3, colors, offsets); // no kind check
	EXPECT_EQ(g->color_ramp_node_get_colors(v, 3).size(), 1);
}

// Bakes a ramp through one compilation and returns its pixels.
std::vector<int> shader_graph_ramp_pixels(ShaderGraph *p_graph, MessageQueue *p_mq, const Variant &p_colors, const Variant &p_offsets) {
	const SG::ShaderType f = SG::SHADER_TYPE_FRAGMENT;
	p_graph->clear(f);
	p_graph->node_add(f, SG::NODE_COLOR_RAMP, 1);
	p_graph->node_add(f, SG::NODE_SCALAR_CONST, 2);
	p_graph->connect_node(f, 2, 0, 1, 0);
	Dictionary state = p_graph->node_get_state(f, 1);
	state["param1"] = p_colors;
	state["param2"] = p_offsets;
	p_graph->node_set_state(f, 1, state);
	p_mq->flush();
	Ref<ImageTexture> t = p_graph->get_default_texture_param("cramp_1");
	std::vector<int> out;
	if (t.is_null())
		return out;
	Image img = t->get_data();
	DVector<uint8_t> data = img.get_data();
	for (int i = 0; i < data.size(); i++)
		out.push_back(data[i]);
	return out;
}

TEST_F(ShaderGraphTest, ColorRampBakesAndStaysInsideItsTable) {
	std::vector<int> px = shader_graph_ramp_pixels(g.ptr(), mq, DVector<Color>(), DVector<real_t>());
	ASSERT_EQ(px.size(), 2048u);
	EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), (std::vector<int>{ 0, 0, 0, 255 }));
	EXPECT_EQ(std::vector<int>(px.begin() + 256 * 4, px.begin() + 256 * 4 + 4), (std::vector<int>{ 128, 128, 128, 255 }));
	EXPECT_EQ(std::vector<int>(px.end() - 4, px.end()), (std::vector<int>{ 255, 255, 255, 255 }));

	// A negative offset and fewer offsets than colours come only from stored
	// data; neither may write or read outside the tables (AddressSanitizer).
	DVector<Color> colors;
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 1, 0));
	DVector<real_t> negative;
	negative.push_back(-0.5);
	negative.push_back(0.5);
	px = shader_graph_ramp_pixels(g.ptr(), mq, colors, negative);
	ASSERT_EQ(px.size(), 2048u);
	EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), (std::vector<int>{ 255, 0, 0, 255 }));
	DVector<real_t> one;
	one.push_back(1.0);
	px = shader_graph_ramp_pixels(g.ptr(), mq, colors, one);
	ASSERT_EQ(px.size(), 2048u);
	EXPECT_EQ(std::vector<int>(px.end() - 4, px.end()), (std::vector<int>{ 255, 0, 0, 255 }));
}

TEST(ShaderGraphCurve, StraightLineWithoutPoints) {
	uint8_t heights[256] = {};
	bool used[256] = {};
	ShaderGraph::_plot_curve(Vector2(), Vector2(), Vector2(1, 1), Vector2(1, 1), heights, used);
	for (int c = 0; c < 256; c++) {
		EXPECT_TRUE(used[c]) << c;
		EXPECT_EQ(heights[c], c) << c;
	}
	// Far-away control points bend the curve but stay in the tables.
	ShaderGraph::_plot_curve(Vector2(-50, 90), Vector2(0.5, 0.5), Vector2(40, -40), Vector2(1e9, 1e9), heights, used);
}

TEST_F(ShaderGraphTest, SlotQueries) {
	const Shader::Mode m = Shader::MODE_MATERIAL;
	EXPECT_EQ(SG::get_node_output_slot_count(m, SG::SHADER_TYPE_VERTEX, SG::NODE_INPUT), 13);
	EXPECT_EQ(SG::get_node_output_slot_type(m, SG::SHADER_TYPE_VERTEX, SG::NODE_INPUT, 3), SG::SLOT_TYPE_SCALAR);
	EXPECT_EQ(SG::get_node_output_slot_type(m, SG::SHADER_TYPE_VERTEX, SG::NODE_INPUT, 8), SG::SLOT_TYPE_XFORM);
	EXPECT_EQ(SG::get_node_input_slot_count(m, SG::SHADER_TYPE_VERTEX, SG::NODE_OUTPUT), 12);
	EXPECT_EQ(SG::get_node_input_slot_count(m, SG::SHADER_TYPE_FRAGMENT, SG::NODE_OUTPUT), 11);
	EXPECT_EQ(SG::get_node_input_slot_count(Shader::MODE_CANVAS_ITEM, SG::SHADER_TYPE_LIGHT, SG::NODE_OUTPUT), 2);
	EXPECT_EQ(SG::get_node_input_slot_count(Shader::MODE_POST_PROCESS, SG::SHADER_TYPE_VERTEX, SG::NODE_OUTPUT), 0);
	EXPECT_EQ(SG::get_node_output_slot_count(m, SG::SHADER_TYPE_VERTEX, SG::NODE_VEC_TO_SCALAR), 3);
	EXPECT_EQ(SG::get_node_output_slot_count(m, SG::SHADER_TYPE_VERTEX, SG::NODE_XFORM_TO_VEC), 4);
	EXPECT_EQ(SG::get_node_input_slot_type(m, SG::SHADER_TYPE_VERTEX, SG::NODE_XFORM_VEC_INV_MULT, 1), SG::SLOT_TYPE_XFORM);
	EXPECT_EQ(SG::get_node_output_slot_count(m, SG::SHADER_TYPE_VERTEX, SG::NodeType(99)), 0);
	OutputCapture capture;
	EXPECT_EQ(SG::get_node_output_slot_type(m, SG::SHADER_TYPE_FRAGMENT, SG::NODE_INPUT, 14), SG::SLOT_MAX);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Method/Function Failed, returning: SLOT_MAX" });
	List<SG::SlotInfo> slots;
	SG::get_input_output_node_slot_info(Shader::MODE_CANVAS_ITEM, SG::SHADER_TYPE_LIGHT, &slots);
	EXPECT_EQ(slots.size(), 13);
}

// In every stage of both modes one node of every kind the stage can feed,
// every input wired; each produced text must pass the engine's shader
// language.
// Negative ids too, which used to give names with a minus sign.
TEST_F(ShaderGraphTest, EveryProducedTextPassesTheShaderLanguage) {
	for (int run = 0; run < 4; run++) {
		const int mode = run % 2, sign = run < 2 ? 1 : -1;
		Ref<ShaderGraph> graph = mode == 0 ? Ref<ShaderGraph>(memnew(MaterialShaderGraph)) : Ref<ShaderGraph>(memnew(CanvasItemShaderGraph));
		shader_graph_fill_every_kind(graph.ptr(), sign);
		{
			OutputCapture capture;
			graph->_update_shader();
		}
		const SL::ShaderType types[2][3] = {
			{ SL::SHADER_MATERIAL_VERTEX, SL::SHADER_MATERIAL_FRAGMENT, SL::SHADER_MATERIAL_LIGHT },
			{ SL::SHADER_CANVAS_ITEM_VERTEX, SL::SHADER_CANVAS_ITEM_FRAGMENT, SL::SHADER_CANVAS_ITEM_LIGHT },
		};
		const String codes[3] = { graph->get_vertex_code(), graph->get_fragment_code(), graph->get_light_code() };
		for (int t = 0; t < 3; t++) {
			SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(t) + (sign < 0 ? " negative ids" : ""));
			EXPECT_EQ(graph->get_graph_error(SG::ShaderType(t)), SG::GRAPH_OK);
			EXPECT_FALSE(codes[t].empty());
			String error;
			int line = 0, column = 0;
			const Error err = SL::compile(codes[t], types[mode][t], nullptr, nullptr, &error, &line, &column);
			EXPECT_EQ(err, OK) << str(error) << " at line " << line << "\n"
							   << str(codes[t]);
		}
	}
}

// The exact lines of single nodes, fed by vector node 1, scalar node 2 and
// transform node 3 where they have inputs, in a material vertex graph.
TEST_F(ShaderGraphTest, NodeLinesAreExact) {
	struct Row {
		SG::NodeType kind;
		std::function<void(ShaderGraph *, int)> setup;
		const char *expected;
	};
	const SG::ShaderType v = SG::SHADER_TYPE_VERTEX;
	const Row rows[] = {
		{ SG::NODE_SCALAR_CONST, [&](ShaderGraph *g, int id) { g->scalar_const_node_set_value(v, id, 0.5f); }, "float nd9sl0=0.5;\n" },
		{ SG::NODE_SCALAR_CONST, nullptr, "float nd9sl0=0;\n" },
		{ SG::NODE_VEC_CONST, [&](ShaderGraph *g, int id) { g->vec_const_node_set_value(v, id, Vector3(1, 2.5, -3)); }, "vec3 nd9sl0=vec3(1,2.5,-3);\n" },
		{ SG::NODE_XFORM_CONST, nullptr, "mat4 nd9sl0=mat4(\n\tvec4(vec3(1,0,0),0),\n\tvec4(vec3(0,1,0),0),\n\tvec4(vec3(0,0,1),0),\n\tvec4(vec3(0,0,0),1)\n);" },
		{ SG::NODE_DOT_PROD, nullptr, "float nd9sl0=dot(nd1sl0,nd1sl0);\n" },
		{ SG::NODE_XFORM_VEC_INV_MULT, nullptr, "vec3 nd9sl0=(nd3sl0*vec4(nd1sl0,1)).xyz;\n" },
		{ SG::NODE_SCALAR_FUNC, [&](ShaderGraph *g, int id) { g->scalar_func_node_set_function(v, id, SG::SCALAR_FUNC_SATURATE); }, "float nd9sl0=min(max(nd2sl0,0),1);\n" },
		{ SG::NODE_SCALAR_OP, [&](ShaderGraph *g, int id) { g->scalar_op_node_set_op(v, id, SG::ScalarOp(42)); }, "float nd9sl0=\n" },
		{ SG::NODE_RGB_INPUT, [&](ShaderGraph *g, int id) { g->rgb_input_node_set_value(v, id, Color(1, 0.5, 0.25, 1)); }, "uniform color Color=vec4(1,0.5,0.25,1);\nvec3 nd9sl0=Color.rgb;\n" },
		{ SG::NODE_TEXTURE_INPUT, nullptr, "uniform texture Tex;vec4 rt_read_tex9=tex(Tex,nd1sl0.xy);\n" },
		{ SG::NODE_DEFAULT_TEXTURE, nullptr, "vec3 nd9sl0=vec3(0,0,0);\nfloat nd9sl1=1.0;\n" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.expected);
		Ref<ShaderGraph> g = memnew(MaterialShaderGraph);
		g->node_add(v, SG::NODE_VEC_CONST, 1);
		g->node_add(v, SG::NODE_SCALAR_CONST, 2);
		g->node_add(v, SG::NODE_XFORM_CONST, 3);
		g->node_add(v, r.kind, 9);
		if (r.setup)
			r.setup(g.ptr(), 9);
		const int source[3] = { 2, 1, 3 };
		for (int s = 0; s < SG::get_node_input_slot_count(g->get_mode(), v, r.kind); s++)
			ASSERT_EQ(g->connect_node(v, source[SG::get_node_input_slot_type(g->get_mode(), v, r.kind, s)], 0, 9, s), OK);
		g->_update_shader();
		EXPECT_NE(str(g->get_vertex_code()).find(r.expected), std::string::npos) << str(g->get_vertex_code());
	}
}

} // namespace
