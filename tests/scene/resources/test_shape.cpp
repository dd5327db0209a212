/*************************************************************************/
/*  test_shape.cpp                                                       */
/*************************************************************************/
// The 3D collision shape resources over the software physics server: what
// each kind holds in its server shape from construction on, the push and the
// owner notification of every setter, the concave shape's "data" hook, and
// the shapes through the binary and XML resource files.
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/sphere_shape.h"

#include "core/dictionary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "scene/resources/mesh.h"
#include "servers/fake_visual_server.h"
#include "servers/physics/physics_server_sw.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using varlo_test::OutputCapture;

// Counts "resource_changed" calls and "changed" emissions.
class ShapeOwnerProbe : public Object {
	OBJ_TYPE(ShapeOwnerProbe, Object);

public:
	int owner_calls = 0;
	int changed = 0;
	void resource_changed(const Variant &) { owner_calls++; }
	void _changed() { changed++; }

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("resource_changed", &ShapeOwnerProbe::resource_changed);
		ObjectTypeDB::bind_method("_changed", &ShapeOwnerProbe::_changed);
	}
};

DVector<Vector3> shape_dvector(const std::vector<Vector3> &p_points) {
	DVector<Vector3> r;
	for (const Vector3 &p : p_points)
		r.push_back(p);
	return r;
}

std::vector<Vector3> shape_points(const DVector<Vector3> &p_points) {
	std::vector<Vector3> r;
	for (int i = 0; i < p_points.size(); i++)
		r.push_back(p_points[i]);
	return r;
}

class ShapeTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	PhysicsServerSW *ps = nullptr;

	static void SetUpTestSuite() {
		if (!ObjectTypeDB::type_exists("ShapeOwnerProbe"))
			ObjectTypeDB::register_type<ShapeOwnerProbe>();
		if (!ObjectTypeDB::type_exists("SphereShape")) {
			ObjectTypeDB::register_virtual_type<Shape>();
			ObjectTypeDB::register_type<PlaneShape>();
			ObjectTypeDB::register_type<RayShape>();
			ObjectTypeDB::register_type<SphereShape>();
			ObjectTypeDB::register_type<BoxShape>();
			ObjectTypeDB::register_type<CapsuleShape>();
			ObjectTypeDB::register_type<ConvexPolygonShape>();
			ObjectTypeDB::register_type<ConcavePolygonShape>();
		}
	}
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_shape", false));
		ps = memnew(PhysicsServerSW);
		ps->init();
	}
	void TearDown() override {
		ps->finish();
		memdelete(ps);
		project.release();
	}
};

Dictionary shape_capsule(real_t p_radius, real_t p_height) {
	Dictionary d;
	d["radius"] = p_radius;
	d["height"] = p_height;
	return d;
}

TEST_F(ShapeTest, EachKindHoldsItsDefaultsInTheServer) {
	struct Row {
		const char *type;
		PhysicsServer::ShapeType server_type;
		Variant data;
	};
	const Row rows[] = {
		{ "PlaneShape", PhysicsServer::SHAPE_PLANE, Plane(Vector3(0, 1, 0), 0) },
		{ "RayShape", PhysicsServer::SHAPE_RAY, 1.0 },
		{ "SphereShape", PhysicsServer::SHAPE_SPHERE, 1.0 },
		{ "BoxShape", PhysicsServer::SHAPE_BOX, Vector3(1, 1, 1) },
		{ "CapsuleShape", PhysicsServer::SHAPE_CAPSULE, shape_capsule(1.0, 1.0) },
		// Nothing pushed: the server shape is not configured yet.
		{ "ConvexPolygonShape", PhysicsServer::SHAPE_CONVEX_POLYGON, Variant() },
		{ "ConcavePolygonShape", PhysicsServer::SHAPE_CONCAVE_POLYGON, Variant() },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		Ref<Shape> s = Object::cast_to<Shape>(ObjectTypeDB::instance(row.type));
		ASSERT_TRUE(s.is_valid());
		EXPECT_EQ(String(s->get_save_type()), "Shape");
		EXPECT_EQ(s->get_base_extension(), "shp");
		ASSERT_TRUE(s->get_rid().is_valid());
		EXPECT_EQ(ps->shape_get_type(s->get_rid()), row.server_type);
		OutputCapture out;
		const Variant data = ps->shape_get_data(s->get_rid());
		EXPECT_EQ(out.errors().size(), row.data.get_type() == Variant::NIL ? 1u : 0u);
		if (row.data.get_type() == Variant::DICTIONARY) {
			const Dictionary got = data;
			const Dictionary want = row.data;
			EXPECT_EQ(got["radius"], want["radius"]);
			EXPECT_EQ(got["height"], want["height"]);
		} else {
			EXPECT_EQ(data, row.data);
		}
		// The script method that Resource binds yields the server shape.
		EXPECT_EQ(RID(s->call("get_rid")), s->get_rid());
	}
	EXPECT_FALSE(ObjectTypeDB::can_instance("Shape"));
}

// Every setter pushes to the server and tells the owners, also for an equal
// value; only the ray and the convex shape emit "changed".
TEST_F(ShapeTest, SettersPushAndNotifyOwnersEvenWhenEqual) {
	struct Row {
		const char *type;
		const char *property;
		Variant value;
		Variant server_data;
		bool emits_changed;
	};
	const DVector<Vector3> cloud = shape_dvector({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(0.1, 0.1, 0.1) });
	const Row rows[] = {
		{ "PlaneShape", "plane", Plane(Vector3(1, 0, 0), 2), Plane(Vector3(1, 0, 0), 2), false },
		{ "RayShape", "length", -2.5, -2.5, true },
		{ "SphereShape", "radius", -0.5, -0.5, false },
		{ "BoxShape", "extents", Vector3(2, 3, 4), Vector3(2, 3, 4), false },
		{ "CapsuleShape", "height", 3.0, Variant(), false },
		{ "ConvexPolygonShape", "points", cloud, Variant(), true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		Ref<Shape> s = Object::cast_to<Shape>(ObjectTypeDB::instance(row.type));
		ShapeOwnerProbe probe;
		s->register_owner(&probe);
		s->connect("changed", &probe, "_changed");
		for (int round = 1; round <= 2; round++) {
			s->set(row.property, row.value);
			EXPECT_EQ(probe.owner_calls, round);
			EXPECT_EQ(probe.changed, row.emits_changed ? round : 0);
		}
		EXPECT_EQ(s->get(row.property), row.value);
		if (row.server_data.get_type() != Variant::NIL) {
			EXPECT_EQ(ps->shape_get_data(s->get_rid()), row.server_data);
		}
		s->disconnect("changed", &probe, "_changed");
		s->unregister_owner(&probe);
	}
}

// A NaN size is refused by the resource: it keeps its value (which it saves
// and shows) and its owners hear nothing; the server refuses it too.
TEST_F(ShapeTest, NaNSizesAreRefusedAndKept) {
	struct Row {
		const char *type;
		const char *property;
		Variant value;
		const char *message;
	};
	const Row rows[] = {
		{ "RayShape", "length", NAN, "Condition ' Math::is_nan(p_length) ' is true." },
		{ "SphereShape", "radius", NAN, "Condition ' Math::is_nan(p_radius) ' is true." },
		{ "BoxShape", "extents", Vector3(1, 1, NAN), "Condition ' Math::is_nan(p_extents.x) || Math::is_nan(p_extents.y) || Math::is_nan(p_extents.z) ' is true." },
		{ "CapsuleShape", "radius", NAN, "Condition ' Math::is_nan(p_radius) ' is true." },
		{ "CapsuleShape", "height", NAN, "Condition ' Math::is_nan(p_height) ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.type) + "." + row.property);
		Ref<Shape> s = Object::cast_to<Shape>(ObjectTypeDB::instance(row.type));
		const Variant kept = s->get(row.property);
		const String server_data = ps->shape_get_data(s->get_rid());
		ShapeOwnerProbe probe;
		s->register_owner(&probe);
		{
			OutputCapture out;
			s->set(row.property, row.value);
			EXPECT_EQ(out.errors(), std::vector<std::string>{ row.message });
		}
		EXPECT_EQ(s->get(row.property), kept);
		EXPECT_EQ(probe.owner_calls, 0);
		EXPECT_EQ(String(ps->shape_get_data(s->get_rid())), server_data);
		s->unregister_owner(&probe);
	}
}

TEST_F(ShapeTest, CapsuleSendsBothKeysOnEveryChange) {
	Ref<CapsuleShape> c = memnew(CapsuleShape);
	c->set_radius(0.25);
	c->set_height(2.0);
	const Dictionary d = ps->shape_get_data(c->get_rid());
	EXPECT_EQ(real_t(d["radius"]), 0.25f);
	EXPECT_EQ(real_t(d["height"]), 2.0f);
}

// The resource keeps the cloud it was given, not the hull the server built.
TEST_F(ShapeTest, ConvexPointsComeBackAsGivenNotAsTheHull) {
	Ref<ConvexPolygonShape> c = memnew(ConvexPolygonShape);
	const std::vector<Vector3> cloud = { Vector3(0, 0, 0), Vector3(0.2, 0.2, 0.2), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	c->set_points(shape_dvector(cloud));
	EXPECT_EQ(shape_points(c->get_points()), cloud);
}

TEST_F(ShapeTest, ConcaveFacesLiveInTheServer) {
	Ref<ConcavePolygonShape> c = memnew(ConcavePolygonShape);
	ShapeOwnerProbe probe;
	c->register_owner(&probe);
	const std::vector<Vector3> tri = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) };
	c->set_faces(shape_dvector(tri));
	EXPECT_EQ(shape_points(c->get_faces()), tri);
	EXPECT_EQ(probe.owner_calls, 1);

	// Seven vertices: the server refuses them and keeps the triangle, while
	// the owners still hear of the attempt.
	{
		OutputCapture out;
		c->set_faces(shape_dvector({ Vector3(), Vector3(), Vector3(), Vector3(), Vector3(), Vector3(), Vector3() }));
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' src_face_count%3 ' is true." });
	}
	EXPECT_EQ(shape_points(c->get_faces()), tri);
	EXPECT_EQ(probe.owner_calls, 2);

	// "data" reaches the server without telling the owners.
	const std::vector<Vector3> other = { Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 1) };
	bool valid = false;
	c->set("data", shape_dvector(other), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(shape_points(c->get("data")), other);
	EXPECT_EQ(probe.owner_calls, 2);
	List<PropertyInfo> props;
	c->get_property_list(&props);
	bool listed = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		listed = listed || (E->get().name == "data" && E->get().type == Variant::ARRAY && E->get().usage == PROPERTY_USAGE_DEFAULT);
	EXPECT_TRUE(listed);
	c->unregister_owner(&probe);
}

Array shape_mesh_arrays(const std::vector<Vector3> &p_vertices, const std::vector<int> &p_indices) {
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	a[Mesh::ARRAY_VERTEX] = shape_dvector(p_vertices);
	if (!p_indices.empty()) {
		DVector<int> idx;
		for (int i : p_indices)
			idx.push_back(i);
		a[Mesh::ARRAY_INDEX] = idx;
	}
	return a;
}

// A quad as two indexed triangles and a line strip: the trimesh takes the
// triangles only, the convex shape every vertex as it stands.
TEST_F(ShapeTest, MeshMakesTrimeshAndConvexShapes) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	{
		Ref<Mesh> mesh = memnew(Mesh);
		EXPECT_TRUE(mesh->create_trimesh_shape().is_null());
		Ref<ConvexPolygonShape> none = mesh->create_convex_shape();
		ASSERT_TRUE(none.is_valid());
		EXPECT_EQ(none->get_points().size(), 0);

		const std::vector<Vector3> quad = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1) };
		const std::vector<Vector3> line = { Vector3(0, 2, 0), Vector3(0, 3, 0) };
		mesh->add_surface(Mesh::PRIMITIVE_TRIANGLES, shape_mesh_arrays(quad, { 0, 1, 2, 0, 2, 3 }));
		mesh->add_surface(Mesh::PRIMITIVE_LINE_STRIP, shape_mesh_arrays(line, {}));

		Ref<ConcavePolygonShape> tri = mesh->create_trimesh_shape();
		ASSERT_TRUE(tri.is_valid());
		EXPECT_EQ(shape_points(tri->get_faces()), (std::vector<Vector3>{ quad[0], quad[1], quad[2], quad[0], quad[2], quad[3] }));

		Ref<ConvexPolygonShape> convex = mesh->create_convex_shape();
		ASSERT_TRUE(convex.is_valid());
		EXPECT_EQ(shape_points(convex->get_points()), (std::vector<Vector3>{ quad[0], quad[1], quad[2], quad[3], line[0], line[1] }));
	}
	memdelete(vs);
}

class ShapeFile : public ShapeTest, public ::testing::WithParamInterface<const char *> {
protected:
	String path(const char *p_base) const {
		return String(project.root().c_str()) + "/" + p_base + "." + GetParam();
	}
	static Error save(const RES &p_res, const String &p_path) {
		OutputCapture quiet;
		return ResourceSaver::save(p_path, p_res);
	}
};

TEST_P(ShapeFile, EveryKindComesBackWithItsData) {
	Ref<BoxShape> box = memnew(BoxShape);
	box->set_extents(Vector3(0.5, 2, 3.25));
	Ref<CapsuleShape> capsule = memnew(CapsuleShape);
	capsule->set_radius(0.75);
	capsule->set_height(1.5);
	Ref<PlaneShape> plane = memnew(PlaneShape);
	plane->set_plane(Plane(Vector3(0, 0, 1), -4));
	Ref<RayShape> ray = memnew(RayShape);
	ray->set_length(2.5);
	Ref<SphereShape> sphere = memnew(SphereShape);
	sphere->set_radius(0.125);
	Ref<ConvexPolygonShape> convex = memnew(ConvexPolygonShape);
	const std::vector<Vector3> cloud = { Vector3(0, 0, 0), Vector3(0.2, 0.2, 0.2), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	convex->set_points(shape_dvector(cloud));
	Ref<ConcavePolygonShape> concave = memnew(ConcavePolygonShape);
	const std::vector<Vector3> faces = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, 2, 0), Vector3(1, 2, 0), Vector3(0, 2, 1) };
	concave->set_faces(shape_dvector(faces));

	struct Row {
		Ref<Shape> shape;
		const char *name;
		std::function<void(const Ref<Shape> &)> check;
	};
	const Row rows[] = {
		{ box, "box", [](const Ref<Shape> &s) { EXPECT_EQ(Ref<BoxShape>(s)->get_extents(), Vector3(0.5, 2, 3.25)); } },
		{ capsule, "capsule", [](const Ref<Shape> &s) {
			 EXPECT_EQ(Ref<CapsuleShape>(s)->get_radius(), 0.75f);
			 EXPECT_EQ(Ref<CapsuleShape>(s)->get_height(), 1.5f);
		 } },
		{ plane, "plane", [](const Ref<Shape> &s) { EXPECT_EQ(Ref<PlaneShape>(s)->get_plane(), Plane(Vector3(0, 0, 1), -4)); } },
		{ ray, "ray", [](const Ref<Shape> &s) { EXPECT_EQ(Ref<RayShape>(s)->get_length(), 2.5f); } },
		{ sphere, "sphere", [](const Ref<Shape> &s) { EXPECT_EQ(Ref<SphereShape>(s)->get_radius(), 0.125f); } },
		{ convex, "convex", [&](const Ref<Shape> &s) { EXPECT_EQ(shape_points(Ref<ConvexPolygonShape>(s)->get_points()), cloud); } },
		{ concave, "concave", [&](const Ref<Shape> &s) { EXPECT_EQ(shape_points(Ref<ConcavePolygonShape>(s)->get_faces()), faces); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const String p = path(row.name);
		ASSERT_EQ(save(row.shape, p), OK);
		Ref<Shape> back = ResourceLoader::load(p);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(String(back->get_type()), String(row.shape->get_type()));
		EXPECT_NE(back->get_rid(), row.shape->get_rid());
		row.check(back);
		// What came back reached its own server shape (a capsule's data is a
		// fresh Dictionary each time: compared by its text).
		EXPECT_EQ(String(ps->shape_get_data(back->get_rid())), String(ps->shape_get_data(row.shape->get_rid())));
	}
}

INSTANTIATE_TEST_SUITE_P(BinaryAndXml, ShapeFile, ::testing::Values("res", "xml"));

} // namespace
