/*************************************************************************/
/*  test_mesh_pixels.cpp                                                 */
/*************************************************************************/
// Mesh resources drawn for real through the visual server on the OpenGL
// driver: a lit cube with a FixedMaterial, a textured quad, and a quad
// drawn by a shader-graph material, each against a reference picture.
#include "drivers/gles2/rasterizer_gles2_test_util.h"

#include "core/message_queue.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/shader_graph.h"
#include "shader_graph_test_util.h"
#include "support/image_compare.h"

#include <GL/glew.h>
#include <cstring>

#include <string>

namespace {

typedef VisualServer VS;

class MeshPixels : public varlo_test::RasterizerGLES2Test {
protected:
	static const int SIZE = 64;
	VisualServerRaster *vs = nullptr;
	MessageQueue *mq = nullptr;
	RID scenario, viewport, camera, instance, light, light_instance;

	bool run_init() const override { return false; }

	void SetUp() override {
		RasterizerGLES2Test::SetUp();
		if (HasFatalFailure())
			return;
		OS::get_singleton()->set_video_mode(OS::VideoMode(SIZE, SIZE), 0);
		vs = memnew(VisualServerRaster(rasterizer));
		vs->init();
		mq = memnew(MessageQueue(256));
		scenario = vs->scenario_create();
		viewport = vs->viewport_create();
		VS::ViewportRect rect;
		rect.width = SIZE;
		rect.height = SIZE;
		vs->viewport_set_rect(viewport, rect);
		vs->viewport_set_scenario(viewport, scenario);
		vs->viewport_attach_to_screen(viewport, 0);
		camera = vs->camera_create();
		vs->camera_set_perspective(camera, 60, 0.1, 100);
		vs->camera_set_transform(camera, Transform(Matrix3(), Vector3(0, 0, 3)));
		vs->viewport_attach_camera(viewport, camera);
	}

	void TearDown() override {
		if (vs) {
			for (RID rid : { light_instance, light, instance, camera, viewport, scenario })
				if (rid.is_valid())
					vs->free(rid);
			mq->flush();
			memdelete(mq);
			vs->finish();
			memdelete(vs);
			vs = nullptr;
		}
		RasterizerGLES2Test::TearDown();
	}

	void show(const Ref<Mesh> &p_mesh, const Transform &p_xform) {
		instance = vs->instance_create2(p_mesh->get_rid(), scenario);
		vs->instance_set_transform(instance, p_xform);
	}
	void add_sun(const Transform &p_xform) {
		light = vs->light_create(VS::LIGHT_DIRECTIONAL);
		light_instance = vs->instance_create2(light, scenario);
		vs->instance_set_transform(light_instance, p_xform);
	}
	Image frame() {
		mq->flush();
		vs->draw();
		const std::string px = varlo_test::GLTestContext::read_pixels(0, 0, SIZE, SIZE);
		return varlo_test::image_from_rgba((const uint8_t *)px.data(), SIZE, SIZE, true);
	}
};

// A quad of two triangles facing the camera, with UVs.
Ref<Mesh> mesh_pixels_quad() {
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	DVector<Vector3> v, n;
	DVector<Vector2> uv;
	const Vector3 corners[4] = { Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0) };
	const Vector2 uvs[4] = { Vector2(0, 1), Vector2(1, 1), Vector2(1, 0), Vector2(0, 0) };
	for (int i = 0; i < 4; i++) {
		v.push_back(corners[i]);
		n.push_back(Vector3(0, 0, 1));
		uv.push_back(uvs[i]);
	}
	DVector<int> idx;
	const int tris[6] = { 0, 2, 1, 0, 3, 2 }; // clockwise as the camera sees them
	for (int i : tris)
		idx.push_back(i);
	arrays[Mesh::ARRAY_VERTEX] = v;
	arrays[Mesh::ARRAY_NORMAL] = n;
	arrays[Mesh::ARRAY_TEX_UV] = uv;
	arrays[Mesh::ARRAY_INDEX] = idx;
	Ref<Mesh> mesh = memnew(Mesh);
	mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

TEST_F(MeshPixels, LitCubeWithAFixedMaterial) {
	Ref<Mesh> cube = memnew(Mesh);
	cube->add_surface_from_mesh_data(Geometry::build_convex_mesh(Geometry::build_box_planes(Vector3(0.7, 0.7, 0.7))));
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	m->set_parameter(FixedMaterial::PARAM_DIFFUSE, Color(0.9, 0.4, 0.2));
	m->set_parameter(FixedMaterial::PARAM_SPECULAR, Color(0, 0, 0));
	cube->surface_set_material(0, m);
	// Turned so three faces show, each lit by a different amount.
	Matrix3 turn(Vector3(0, 1, 0), Math_PI / 5);
	turn = Matrix3(Vector3(1, 0, 0), Math_PI / 7) * turn;
	show(cube, Transform(turn, Vector3()));
	// From the upper left, in front: every visible face gets its own share.
	add_sun(Transform().looking_at(Vector3(0.5, -0.6, -0.7), Vector3(0, 1, 0)));
	EXPECT_TRUE(varlo_test::image_matches_reference(frame(), "scene/resources/data/ref/mesh_lit_cube.png", 2, 4));
}

TEST_F(MeshPixels, TexturedQuad) {
	Ref<Mesh> quad = mesh_pixels_quad();
	// A 4 x 4 checker of red and blue, drawn unfiltered.
	DVector<uint8_t> data;
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++) {
			const bool red = ((x + y) & 1) == 0;
			data.push_back(red ? 255 : 0);
			data.push_back(0);
			data.push_back(red ? 0 : 255);
		}
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create_from_image(Image(4, 4, 0, Image::FORMAT_RGB, data), 0);
	Ref<FixedMaterial> m = memnew(FixedMaterial);
	m->set_flag(Material::FLAG_UNSHADED, true);
	m->set_texture(FixedMaterial::PARAM_DIFFUSE, tex);
	quad->surface_set_material(0, m);
	show(quad, Transform());
	EXPECT_TRUE(varlo_test::image_matches_reference(frame(), "scene/resources/data/ref/mesh_textured_quad.png", 2, 4));
}

TEST_F(MeshPixels, ShaderGraphMaterial) {
	Ref<Mesh> quad = mesh_pixels_quad();
	// Diffuse = the UV, times a colour uniform: a red-green gradient.
	Ref<ShaderGraph> g = memnew(MaterialShaderGraph);
	const ShaderGraph::ShaderType f = ShaderGraph::SHADER_TYPE_FRAGMENT;
	g->node_add(f, ShaderGraph::NODE_INPUT, 1);
	g->node_add(f, ShaderGraph::NODE_RGB_INPUT, 2);
	g->rgb_input_node_set_value(f, 2, Color(1, 1, 0.5));
	g->node_add(f, ShaderGraph::NODE_VEC_OP, 3);
	g->vec_op_node_set_op(f, 3, ShaderGraph::VEC_OP_MUL);
	ASSERT_EQ(g->connect_node(f, 1, 5, 3, 0), OK); // UV
	ASSERT_EQ(g->connect_node(f, 2, 0, 3, 1), OK);
	ASSERT_EQ(g->connect_node(f, 3, 0, 0, 0), OK); // Diffuse
	mq->flush();
	ASSERT_EQ(g->get_graph_error(f), ShaderGraph::GRAPH_OK);
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	m->set_shader(g);
	m->set_flag(Material::FLAG_UNSHADED, true);
	quad->surface_set_material(0, m);
	show(quad, Transform());
	const Image img = frame();
	EXPECT_TRUE(varlo_test::image_matches_reference(img, "scene/resources/data/ref/mesh_shader_graph.png", 2, 4));
}

// Checks with glslangValidator every compiled shader whose text carries the
// value names of node 10 of a graph; returns how many there were.
int mesh_pixels_check_graph_glsl() {
	int checked = 0;
	for (GLuint program = 1; program < 4096; program++) {
		if (!glIsProgram(program))
			continue;
		GLuint shaders[2];
		GLsizei count = 0;
		glGetAttachedShaders(program, 2, &count, shaders);
		for (int i = 0; i < count; i++) {
			GLint type = 0, length = 0;
			glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
			glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
			if (length < 2)
				continue;
			std::string text(length, '\0');
			glGetShaderSource(shaders[i], length, nullptr, &text[0]);
			text.resize(strlen(text.c_str()));
			if (text.find("nd10sl0") == std::string::npos)
				continue;
			EXPECT_EQ("", varlo_test::GLTestContext::glslang_error(type == GL_VERTEX_SHADER ? "vert" : "frag", text)) << text;
			checked++;
		}
	}
	return checked;
}

// The GLSL the driver compiled from the code of a graph using every node
// kind must also pass the reference compiler: each program whose sources
// carry the graph's value names is checked stage by stage.
TEST_F(MeshPixels, ShaderGraphGlslPassesTheReferenceCompiler) {
	Ref<ShaderGraph> g = memnew(MaterialShaderGraph);
	shader_graph_fill_every_kind(g.ptr());
	mq->flush();
	for (int t = 0; t < ShaderGraph::SHADER_TYPE_MAX; t++)
		ASSERT_EQ(g->get_graph_error(ShaderGraph::ShaderType(t)), ShaderGraph::GRAPH_OK);
	Ref<ShaderMaterial> m = memnew(ShaderMaterial);
	m->set_shader(g);
	Ref<Mesh> quad = mesh_pixels_quad();
	quad->surface_set_material(0, m);
	show(quad, Transform());
	add_sun(Transform());
	frame();

	EXPECT_GE(mesh_pixels_check_graph_glsl(), 2);
}

// The same for a canvas-item graph, drawn on a rectangle of a canvas.
TEST_F(MeshPixels, CanvasShaderGraphGlslPassesTheReferenceCompiler) {
	Ref<ShaderGraph> g = memnew(CanvasItemShaderGraph);
	shader_graph_fill_every_kind(g.ptr());
	mq->flush();
	for (int t = 0; t < ShaderGraph::SHADER_TYPE_MAX; t++)
		ASSERT_EQ(g->get_graph_error(ShaderGraph::ShaderType(t)), ShaderGraph::GRAPH_OK);
	RID canvas = vs->canvas_create();
	vs->viewport_attach_canvas(viewport, canvas);
	RID item = vs->canvas_item_create();
	vs->canvas_item_set_parent(item, canvas);
	vs->canvas_item_add_rect(item, Rect2(4, 4, 32, 32), Color(1, 1, 1));
	RID material = vs->canvas_item_material_create();
	vs->canvas_item_material_set_shader(material, g->get_rid());
	vs->canvas_item_set_material(item, material);
	frame();
	EXPECT_GE(mesh_pixels_check_graph_glsl(), 2);
	vs->free(item);
	vs->free(material);
	vs->free(canvas);
}

} // namespace
