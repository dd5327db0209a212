/*************************************************************************/
/*  fuzz_resource_set.cpp                                                */
/*************************************************************************/
// The stored properties of the resources whose saved form is their own
// (_set and the bound _set_data: tile sets, sample libraries, cube maps,
// image textures, shader materials, baked lights, concave shapes, samples,
// both curves, multimeshes, mesh surfaces and animation tracks), written
// as a resource file would write them, from any bytes.
//
// Input: a byte picks the class. Then steps, each a byte naming a stored
// property of a filled example of the class (its property list), or a
// name from the bytes, and a value: the example's own, a change of it deep
// inside (an element replaced, added or dropped), a new value of its type
// or one of any type. The steps go to a new instance, whose properties are
// then all read back and written to a second instance, as saving and
// loading it would; both must free cleanly.
//
// The seeds (fuzz/corpus/fuzz_resource_set/) copy each example whole (the
// class byte, then property bytes 0, 1, 2, ... each with the example's own
// value); the inputs that found a fault stay beside them, named for it.
#include "fuzz_env.h"

#include "core/image.h"
#include "core/os/memory.h"
#include "scene/resources/animation.h"
#include "scene/resources/baked_light.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/curve.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/multimesh.h"
#include "scene/resources/sample.h"
#include "scene/resources/sample_library.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"
#include "scene/resources/tile_set.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/sample_manager_sw.h"
#include "servers/fake_visual_server.h"
#include "servers/physics/physics_server_sw.h"

#include <vector>

namespace {

using varlo_fuzz::Bytes;

// A blank square image.
Image fuzz_rs_image(int p_size) {
	return Image(p_size, p_size, false, Image::FORMAT_RGBA);
}

// One triangle as a surface of p_mesh.
void fuzz_rs_mesh_fill(Mesh *p_mesh) {
	DVector<Vector3> points;
	points.push_back(Vector3(0, 0, 0));
	points.push_back(Vector3(1, 0, 0));
	points.push_back(Vector3(0, 1, 0));
	Array arrays;
	arrays.resize(VisualServer::ARRAY_MAX);
	arrays[VisualServer::ARRAY_VERTEX] = points;
	p_mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, arrays);
}

// A filled example of each class: every kind of stored property it has.
// clang-format off
struct FuzzRsClass {
	Resource *(*make)();
	void (*fill)(Resource *);
};
const FuzzRsClass fuzz_rs_classes[] = {
	{ [] { return (Resource *)memnew(TileSet); }, [](Resource *p) {
		TileSet *t = static_cast<TileSet *>(p);
		t->create_tile(0);
		t->tile_set_name(0, "a");
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(fuzz_rs_image(4));
		t->tile_set_texture(0, tex);
		t->tile_set_region(0, Rect2(0, 0, 4, 4));
		t->tile_set_texture_offset(0, Vector2(1, 2));
		t->create_tile(3);
	} },
	{ [] { return (Resource *)memnew(SampleLibrary); }, [](Resource *p) {
		Ref<Sample> s = memnew(Sample);
		s->create(Sample::FORMAT_PCM16, false, 4);
		static_cast<SampleLibrary *>(p)->add_sample("s", s);
	} },
	{ [] { return (Resource *)memnew(CubeMap); }, [](Resource *p) {
		for (int side = 0; side < 6; side++)
			static_cast<CubeMap *>(p)->set_side(CubeMap::Side(side), fuzz_rs_image(2));
	} },
	{ [] { return (Resource *)memnew(ImageTexture); }, [](Resource *p) {
		static_cast<ImageTexture *>(p)->create_from_image(fuzz_rs_image(4));
	} },
	{ [] { return (Resource *)memnew(ShaderMaterial); }, [](Resource *p) {
		Ref<MaterialShader> shader = memnew(MaterialShader);
		shader->set_code("uniform float a=1;", "uniform color c;", "");
		ShaderMaterial *m = static_cast<ShaderMaterial *>(p);
		m->set_shader(shader);
		m->set_shader_param("a", 0.5);
		m->set_shader_param("c", Color(1, 0, 0, 1));
	} },
	{ [] { return (Resource *)memnew(BakedLight); }, [](Resource *p) {
		BakedLight *b = static_cast<BakedLight *>(p);
		DVector<uint8_t> octree;
		octree.resize(64);
		b->set_octree(octree);
		b->set_light(octree);
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create_from_image(fuzz_rs_image(4));
		b->add_lightmap(tex, Size2(4, 4));
	} },
	{ [] { return (Resource *)memnew(ConcavePolygonShape); }, [](Resource *p) {
		DVector<Vector3> faces;
		faces.push_back(Vector3(0, 0, 0));
		faces.push_back(Vector3(1, 0, 0));
		faces.push_back(Vector3(0, 1, 0));
		static_cast<ConcavePolygonShape *>(p)->set_faces(faces);
	} },
	{ [] { return (Resource *)memnew(Sample); }, [](Resource *p) {
		Sample *s = static_cast<Sample *>(p);
		s->create(Sample::FORMAT_PCM16, true, 8);
		s->set_loop_format(Sample::LOOP_FORWARD);
		s->set_loop_begin(1);
		s->set_loop_end(6);
	} },
	{ [] { return (Resource *)memnew(Curve2D); }, [](Resource *p) {
		Curve2D *c = static_cast<Curve2D *>(p);
		c->add_point(Vector2(0, 0), Vector2(-1, 0), Vector2(1, 0));
		c->add_point(Vector2(10, 5));
		c->add_point(Vector2(20, 0), Vector2(0, 3));
	} },
	{ [] { return (Resource *)memnew(Curve3D); }, [](Resource *p) {
		Curve3D *c = static_cast<Curve3D *>(p);
		c->add_point(Vector3(0, 0, 0), Vector3(-1, 0, 0), Vector3(1, 0, 0));
		c->add_point(Vector3(10, 5, 1));
		c->add_point(Vector3(20, 0, 2), Vector3(0, 3, 0));
	} },
	{ [] { return (Resource *)memnew(MultiMesh); }, [](Resource *p) {
		MultiMesh *m = static_cast<MultiMesh *>(p);
		Ref<Mesh> mesh = memnew(Mesh);
		fuzz_rs_mesh_fill(mesh.ptr());
		m->set_mesh(mesh);
		m->set_instance_count(2);
		m->set_instance_transform(1, Transform(Matrix3(), Vector3(1, 2, 3)));
		m->set_instance_color(1, Color(1, 0, 0, 1));
	} },
	{ [] { return (Resource *)memnew(Mesh); }, [](Resource *p) { fuzz_rs_mesh_fill(static_cast<Mesh *>(p)); } },
	{ [] { return (Resource *)memnew(Animation); }, [](Resource *p) {
		Animation *a = static_cast<Animation *>(p);
		a->set_length(2);
		a->set_loop(true);
		const int xf = a->add_track(Animation::TYPE_TRANSFORM);
		a->track_set_path(xf, NodePath("a/b"));
		a->transform_track_insert_key(xf, 0.5, Vector3(1, 2, 3));
		const int value = a->add_track(Animation::TYPE_VALUE);
		a->track_set_path(value, NodePath("a:visible"));
		a->track_insert_key(value, 0, true);
		a->track_insert_key(value, 1, false, 0.5);
		const int method = a->add_track(Animation::TYPE_METHOD);
		a->track_set_path(method, NodePath("c"));
		Dictionary call;
		call["method"] = "f";
		call["args"] = Array();
		a->track_insert_key(method, 1.5, call);
	} },
};
// clang-format on
const int FUZZ_RS_CLASS_COUNT = sizeof(fuzz_rs_classes) / sizeof(fuzz_rs_classes[0]);

struct FuzzRsExample {
	Ref<Resource> resource;
	std::vector<PropertyInfo> stored; // its stored properties, in list order
	std::vector<Variant> values; // and their values
};
std::vector<FuzzRsExample> *fuzz_rs_examples = nullptr;

// The stored properties of p_object and their values.
void fuzz_rs_stored(Object *p_object, std::vector<PropertyInfo> &r_stored, std::vector<Variant> *r_values) {
	List<PropertyInfo> props;
	p_object->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE) || E->get().name == "script/script" || E->get().name == "resource/path")
			continue;
		r_stored.push_back(E->get());
		if (r_values)
			r_values->push_back(p_object->get(E->get().name));
	}
}

void fuzz_rs_start() {
	if (fuzz_rs_examples)
		return;
	varlo_fuzz::start_core();
	// Servers for the life of the process: the resources own objects there.
	FakeVisualServer *vs = memnew(FakeVisualServer);
	vs->log_calls = false;
	PhysicsServerSW *ps = memnew(PhysicsServerSW);
	ps->init();
	memnew(AudioServerSW(memnew(SampleManagerMallocSW)));

	fuzz_rs_examples = new std::vector<FuzzRsExample>;
	for (int i = 0; i < FUZZ_RS_CLASS_COUNT; i++) {
		FuzzRsExample ex;
		ex.resource = Ref<Resource>(fuzz_rs_classes[i].make());
		fuzz_rs_classes[i].fill(ex.resource.ptr());
		fuzz_rs_stored(ex.resource.ptr(), ex.stored, &ex.values);
		fuzz_rs_examples->push_back(ex);
	}
}

Variant fuzz_rs_change(const Variant &p_value, Bytes &p_bytes, int p_depth);

// p_array with one element changed, one added or the second half dropped.
Array fuzz_rs_change_array(const Array &p_array, Bytes &p_bytes, int p_depth) {
	Array out;
	for (int i = 0; i < p_array.size(); i++)
		out.push_back(p_array[i]);
	const int at = p_bytes.u8() % (out.size() + 2);
	if (at < out.size())
		out[at] = fuzz_rs_change(out[at], p_bytes, p_depth - 1);
	else if (at == out.size())
		out.push_back(out.size() ? fuzz_rs_change(out[0], p_bytes, p_depth - 1) : p_bytes.variant());
	else
		out.resize(out.size() / 2);
	return out;
}

// p_value changed somewhere inside, keeping its type where it has parts.
Variant fuzz_rs_change(const Variant &p_value, Bytes &p_bytes, int p_depth) {
	const Variant::Type type = p_value.get_type();
	if (p_depth <= 0 || p_bytes.empty())
		return p_bytes.variant_of(type);
	switch (type) {
		case Variant::ARRAY:
			return fuzz_rs_change_array(p_value, p_bytes, p_depth);
		case Variant::DICTIONARY: {
			const Dictionary d = p_value;
			Dictionary out;
			const Array keys = d.keys();
			for (int i = 0; i < keys.size(); i++)
				out[keys[i]] = d[keys[i]];
			const int at = p_bytes.u8() % (keys.size() + 2);
			if (at < keys.size())
				out[keys[at]] = fuzz_rs_change(d[keys[at]], p_bytes, p_depth - 1);
			else if (at == keys.size())
				out[p_bytes.text(8)] = p_bytes.variant();
			else if (keys.size())
				out.erase(keys[0]);
			return out;
		}
		case Variant::RAW_ARRAY:
		case Variant::INT_ARRAY:
		case Variant::REAL_ARRAY:
		case Variant::STRING_ARRAY:
		case Variant::VECTOR2_ARRAY:
		case Variant::VECTOR3_ARRAY:
		case Variant::COLOR_ARRAY: {
			// Changed as an array of its elements, then made the type again.
			const Variant changed = fuzz_rs_change_array(p_value, p_bytes, p_depth);
			const Variant *args[1] = { &changed };
			Variant::CallError ce;
			return Variant::construct(type, args, 1, ce);
		}
		default:
			return p_bytes.variant_of(type);
	}
}

// Every stored property of p_from written to p_to, as a save and a load do.
void fuzz_rs_copy(Object *p_from, Object *p_to) {
	std::vector<PropertyInfo> stored;
	fuzz_rs_stored(p_from, stored, nullptr);
	for (const PropertyInfo &pi : stored)
		p_to->set(pi.name, p_from->get(pi.name));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_rs_start();
	if (p_size < 1 || p_size > 4096)
		return 0;
	Bytes bytes(p_data, p_size);
	const int which = bytes.u8() % FUZZ_RS_CLASS_COUNT;
	const FuzzRsExample &ex = (*fuzz_rs_examples)[which];

	Ref<Resource> res = Ref<Resource>(fuzz_rs_classes[which].make());
	for (int steps = 0; !bytes.empty() && steps < 64; steps++) {
		const int pick = bytes.u8();
		const int named = pick % (ex.stored.size() + 1);
		if (named == (int)ex.stored.size()) {
			const String name = bytes.text(24);
			res->set(name, bytes.variant(3));
			continue;
		}
		const Variant &own = ex.values[named];
		Variant value;
		switch (bytes.u8() % 4) {
			case 0: value = own; break;
			case 1: value = fuzz_rs_change(own, bytes, 3); break;
			case 2: value = bytes.variant_of(own.get_type(), 3); break;
			default: value = bytes.variant(3); break;
		}
		res->set(ex.stored[named].name, value);
	}

	Ref<Resource> copy = Ref<Resource>(fuzz_rs_classes[which].make());
	fuzz_rs_copy(res.ptr(), copy.ptr());
	return 0;
}
