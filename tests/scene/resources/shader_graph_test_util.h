/*************************************************************************/
/*  shader_graph_test_util.h                                             */
/*************************************************************************/
// A shader graph that uses every node kind each stage can take, with every
// input wired, for the checks of the code it produces.
#ifndef VARLO_TESTS_SCENE_RESOURCES_SHADER_GRAPH_TEST_UTIL_H
#define VARLO_TESTS_SCENE_RESOURCES_SHADER_GRAPH_TEST_UTIL_H

#include "scene/resources/shader_graph.h"

#include <gtest/gtest.h>

// Fills the three stages of p_graph (which holds only its output nodes);
// with p_sign -1 every node but the outputs has a negative id.
inline void shader_graph_fill_every_kind(ShaderGraph *p_graph, int p_sign = 1) {
	typedef ShaderGraph SG;
	ShaderGraph *graph = p_graph;
	for (int t = 0; t < SG::SHADER_TYPE_MAX; t++) {
		const SG::ShaderType st = SG::ShaderType(t);
		// Sources of every slot type.
		graph->node_add(st, SG::NODE_SCALAR_CONST, p_sign * 1);
		graph->node_add(st, SG::NODE_VEC_CONST, p_sign * 2);
		graph->node_add(st, SG::NODE_XFORM_CONST, p_sign * 3);
		graph->scalar_const_node_set_value(st, p_sign * 1, 0.25f);
		graph->vec_const_node_set_value(st, p_sign * 2, Vector3(1, 2.5, -3));
		const int source[3] = { p_sign * 1, p_sign * 2, p_sign * 3 };
		int id = 10;
		for (int kind = SG::NODE_SCALAR_CONST; kind < SG::NODE_OUTPUT; kind++) {
			if (kind == SG::NODE_SCREEN_TEX && t == SG::SHADER_TYPE_VERTEX)
				continue; // the screen is not read in vertex code
			if ((kind == SG::NODE_SCREEN_TEX || kind == SG::NODE_DEFAULT_TEXTURE) && t == SG::SHADER_TYPE_LIGHT)
				continue;
			graph->node_add(st, SG::NodeType(kind), p_sign * id);
			const int ins = SG::get_node_input_slot_count(graph->get_mode(), st, SG::NodeType(kind));
			for (int s = 0; s < ins; s++) {
				const SG::SlotType want = SG::get_node_input_slot_type(graph->get_mode(), st, SG::NodeType(kind), s);
				ASSERT_EQ(graph->connect_node(st, source[want], 0, p_sign * id, s), OK) << kind;
			}
			id++;
		}
		graph->node_add(st, SG::NODE_RGB_OP, p_sign * id);
		graph->rgb_op_node_set_op(st, p_sign * id, SG::RGB_OP_OVERLAY);
		graph->connect_node(st, p_sign * 2, 0, p_sign * id, 0);
		graph->connect_node(st, p_sign * 2, 0, p_sign * id, 1);
		graph->node_add(st, SG::NODE_VEC_FUNC, p_sign * (id + 1));
		graph->vec_func_node_set_function(st, p_sign * (id + 1), SG::VEC_FUNC_RGB2HSV);
		graph->connect_node(st, p_sign * 2, 0, p_sign * (id + 1), 0);
		// An input node feeding the first output of its type.
		graph->node_add(st, SG::NODE_INPUT, p_sign * 5);
		graph->connect_node(st, p_sign * 5, 0, 0, 0);
	}
}

#endif // VARLO_TESTS_SCENE_RESOURCES_SHADER_GRAPH_TEST_UTIL_H
