/*************************************************************************/
/*  mesh.cpp                                                             */
/*************************************************************************/
// The surface list, morph targets, boxes and the stored form of Mesh. The
// derived geometry is in mesh_geometry.cpp.
#include "scene/resources/mesh.h"

#include "core/object_type_db.h"

namespace {

// How the resource names itself in a report: its path, else its name.
String mesh_label(const Mesh *p_mesh) {
	if (!p_mesh->get_path().empty())
		return p_mesh->get_path();
	if (!p_mesh->get_name().empty())
		return p_mesh->get_name();
	return "(unsaved)";
}

const char *const mesh_array_names[Mesh::ARRAY_MAX] = {
	"vertex", "normal", "tangent", "color", "uv", "uv2", "bones", "weights", "index"
};

int mesh_variant_array_len(const Variant &p_var) {
	switch (p_var.get_type()) {
		case Variant::VECTOR3_ARRAY:
			return DVector<Vector3>(p_var).size();
		case Variant::VECTOR2_ARRAY:
			return DVector<Vector2>(p_var).size();
		case Variant::REAL_ARRAY:
			return DVector<float>(p_var).size();
		case Variant::COLOR_ARRAY:
			return DVector<Color>(p_var).size();
		case Variant::INT_ARRAY:
			return DVector<int>(p_var).size();
		default:
			return -1;
	}
}

// Why the server would refuse array slot p_slot of a surface of p_len
// vertices, or "" when it takes it. Mirrors what the driver checks, so a
// surface refused there is never recorded here.
String mesh_check_array(int p_slot, const Variant &p_var, int p_len) {
	Variant::Type type = Variant::NIL;
	int want = p_len;
	switch (p_slot) {
		case Mesh::ARRAY_VERTEX:
		case Mesh::ARRAY_NORMAL:
			type = Variant::VECTOR3_ARRAY;
			break;
		case Mesh::ARRAY_TANGENT:
			type = Variant::REAL_ARRAY;
			want = p_len * 4;
			break;
		case Mesh::ARRAY_COLOR:
			type = Variant::COLOR_ARRAY;
			break;
		case Mesh::ARRAY_TEX_UV:
		case Mesh::ARRAY_TEX_UV2:
			// Three-component UVs are taken too; the third is dropped.
			type = p_var.get_type() == Variant::VECTOR3_ARRAY ? Variant::VECTOR3_ARRAY : Variant::VECTOR2_ARRAY;
			break;
		case Mesh::ARRAY_BONES:
		case Mesh::ARRAY_WEIGHTS:
			type = Variant::REAL_ARRAY;
			want = p_len * Mesh::ARRAY_WEIGHTS_SIZE;
			break;
		case Mesh::ARRAY_INDEX:
			type = Variant::INT_ARRAY;
			break;
	}
	const String name = mesh_array_names[p_slot];
	if (p_var.get_type() != type)
		return "the " + name + " array is a " + Variant::get_type_name(p_var.get_type()) + ", not a " + Variant::get_type_name(type);
	const int len = mesh_variant_array_len(p_var);
	if (p_slot == Mesh::ARRAY_INDEX) {
		if (len == 0)
			return "the index array is empty";
		DVector<int> indices = p_var;
		DVector<int>::Read r = indices.read();
		// One pass without branches (negative indices wrap to large unsigned
		// values); the bad index is looked for only when there is one.
		const int *ptr = r.ptr();
		uint32_t highest = 0;
		for (int i = 0; i < len; i++)
			highest = MAX(highest, uint32_t(ptr[i]));
		if (highest < uint32_t(p_len))
			return "";
		for (int i = 0; i < len; i++) {
			if (uint32_t(ptr[i]) >= uint32_t(p_len))
				return "index " + itos(i) + " is " + itos(ptr[i]) + ", past the " + itos(p_len) + " vertices";
		}
		return "";
	}
	if (len != want)
		return "the " + name + " array has " + itos(len) + " entries where " + itos(p_len) + " vertices need " + itos(want);
	return "";
}

// Why the server would refuse the surface, or "".
String mesh_check_surface(int p_primitive, const Array &p_arrays, const Array &p_blend_shapes, int p_morph_count) {
	if (p_primitive < 0 || p_primitive > Mesh::PRIMITIVE_TRIANGLE_FAN)
		return "primitive type " + itos(p_primitive) + " is not one of 0 to 6";
	const int len = DVector<Vector3>(p_arrays[Mesh::ARRAY_VERTEX]).size();
	uint32_t format = 0;
	for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
		if (p_arrays[i].get_type() == Variant::NIL)
			continue;
		format |= 1 << i;
		String why = mesh_check_array(i, p_arrays[i], len);
		if (!why.empty())
			return why;
	}
	if (p_blend_shapes.size() != p_morph_count)
		return itos(p_blend_shapes.size()) + " morph array lists for " + itos(p_morph_count) + " morph targets";
	// A morph target brings exactly the surface's rewritable arrays.
	const uint32_t morph_format = format & (Mesh::ARRAY_FORMAT_BONES - 1);
	for (int m = 0; m < p_blend_shapes.size(); m++) {
		if (p_blend_shapes[m].get_type() != Variant::ARRAY)
			return "morph target " + itos(m) + " is not an array list";
		const Array shape = p_blend_shapes[m];
		if (shape.size() != Mesh::ARRAY_MAX)
			return "morph target " + itos(m) + " has " + itos(shape.size()) + " arrays, not " + itos(Mesh::ARRAY_MAX);
		for (int i = 0; i < Mesh::ARRAY_MAX; i++) {
			const bool present = shape[i].get_type() != Variant::NIL;
			const bool wanted = morph_format & (1 << i);
			if (present != wanted)
				return "morph target " + itos(m) + (wanted ? " lacks" : " has") + " the " + mesh_array_names[i] + " array " + (wanted ? "the surface has" : "the surface lacks");
			if (!present)
				continue;
			String why = mesh_check_array(i, shape[i], len);
			if (!why.empty())
				return "morph target " + itos(m) + ": " + why;
		}
	}
	return "";
}

// An editor key "surface_<n>/<what>" (n counted from 1): r_idx is n - 1.
// False when the key is another or has no "/".
bool mesh_editor_key(const String &p_key, int &r_idx, String &r_what) {
	if (!p_key.begins_with("surface_"))
		return false;
	const int sl = p_key.find("/");
	if (sl == -1)
		return false;
	r_idx = p_key.substr(8, sl - 8).to_int() - 1;
	r_what = p_key.get_slice("/", 1);
	return true;
}

} // namespace

/*************************************************************************/
/*  Surfaces                                                             */
/*************************************************************************/

void Mesh::_recompute_aabb() {
	aabb = AABB();
	for (int i = 0; i < surfaces.size(); i++) {
		if (i == 0)
			aabb = surfaces[i].aabb;
		else
			aabb.merge_with(surfaces[i].aabb);
	}
}

void Mesh::add_surface(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alphasort) {
	ERR_FAIL_COND(p_arrays.size()!=ARRAY_MAX);
	DVector<Vector3> array = p_arrays[ARRAY_VERTEX];
	int len = array.size();
	ERR_FAIL_COND(len==0);

	// Checked before the server sees it: a surface the server refuses must
	// leave no record here, or every later index would name the wrong one.
	const String why = mesh_check_surface(p_primitive, p_arrays, p_blend_shapes, morph_targets.size());
	if (!why.empty()) {
		ERR_PRINT(("Mesh " + mesh_label(this) + ": surface refused: " + why + ".").utf8().get_data());
		return;
	}

	VisualServer::get_singleton()->mesh_add_surface(mesh, (VisualServer::PrimitiveType)p_primitive, p_arrays, p_blend_shapes, p_alphasort);

	Surface s;
	{
		// Per axis minimum and maximum, the same box as growing one from
		// the first vertex, in a loop without branches.
		DVector<Vector3>::Read r = array.read();
		const Vector3 *v = r.ptr();
		Vector3 lo = v[0];
		Vector3 hi = v[0];
		for (int i = 1; i < len; i++) {
			lo.x = MIN(lo.x, v[i].x);
			lo.y = MIN(lo.y, v[i].y);
			lo.z = MIN(lo.z, v[i].z);
			hi.x = MAX(hi.x, v[i].x);
			hi.y = MAX(hi.y, v[i].y);
			hi.z = MAX(hi.z, v[i].z);
		}
		s.aabb = AABB(lo, hi - lo);
	}
	s.alphasort = p_alphasort;
	surfaces.push_back(s);
	_recompute_aabb();
	triangle_mesh = Ref<TriangleMesh>();
}

Array Mesh::surface_get_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return VisualServer::get_singleton()->mesh_get_surface_arrays(mesh, p_surface);
}

Array Mesh::surface_get_morph_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return VisualServer::get_singleton()->mesh_get_surface_morph_arrays(mesh, p_surface);
}

void Mesh::add_custom_surface(const Variant &p_data) {
	VisualServer::get_singleton()->mesh_add_custom_surface(mesh, p_data);
	surfaces.push_back(Surface());
	triangle_mesh = Ref<TriangleMesh>();
}

int Mesh::get_surface_count() const {
	return surfaces.size();
}

void Mesh::surface_remove(int p_idx) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	VisualServer::get_singleton()->mesh_remove_surface(mesh, p_idx);
	surfaces.remove(p_idx);
	triangle_mesh = Ref<TriangleMesh>();
	_recompute_aabb();
}

int Mesh::surface_get_array_len(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return VisualServer::get_singleton()->mesh_surface_get_array_len(mesh, p_idx);
}

int Mesh::surface_get_array_index_len(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return VisualServer::get_singleton()->mesh_surface_get_array_index_len(mesh, p_idx);
}

uint32_t Mesh::surface_get_format(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), 0);
	return VisualServer::get_singleton()->mesh_surface_get_format(mesh, p_idx);
}

Mesh::PrimitiveType Mesh::surface_get_primitive_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), PRIMITIVE_LINES);
	return (PrimitiveType)VisualServer::get_singleton()->mesh_surface_get_primitive_type(mesh, p_idx);
}

bool Mesh::surface_is_alpha_sorting_enabled(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), false);
	return surfaces[p_idx].alphasort;
}

void Mesh::surface_set_material(int p_idx, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	if (surfaces[p_idx].material == p_material)
		return;
	surfaces[p_idx].material = p_material;
	VisualServer::get_singleton()->mesh_surface_set_material(mesh, p_idx, p_material.is_null() ? RID() : p_material->get_rid(), false);
}

Ref<Material> Mesh::surface_get_material(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), Ref<Material>());
	return surfaces[p_idx].material;
}

void Mesh::surface_set_name(int p_idx, const String &p_name) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	surfaces[p_idx].name = p_name;
}

String Mesh::surface_get_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), String());
	return surfaces[p_idx].name;
}

void Mesh::surface_set_custom_aabb(int p_idx, const AABB &p_aabb) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	surfaces[p_idx].aabb = p_aabb;
}

/*************************************************************************/
/*  Morph targets                                                        */
/*************************************************************************/

void Mesh::add_morph_target(const StringName &p_name) {
	ERR_FAIL_COND(surfaces.size());
	StringName name = p_name;
	for (int count = 2; morph_targets.find(name) != -1; count++)
		name = String(p_name) + " " + itos(count);
	morph_targets.push_back(name);
	VisualServer::get_singleton()->mesh_set_morph_target_count(mesh, morph_targets.size());
}

int Mesh::get_morph_target_count() const {
	return morph_targets.size();
}

StringName Mesh::get_morph_target_name(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, morph_targets.size(), StringName());
	return morph_targets[p_index];
}

void Mesh::clear_morph_targets() {
	ERR_FAIL_COND(surfaces.size());
	morph_targets.clear();
	VisualServer::get_singleton()->mesh_set_morph_target_count(mesh, 0);
}

void Mesh::set_morph_target_mode(MorphTargetMode p_mode) {
	morph_target_mode = p_mode;
	VisualServer::get_singleton()->mesh_set_morph_target_mode(mesh, (VisualServer::MorphTargetMode)p_mode);
}

Mesh::MorphTargetMode Mesh::get_morph_target_mode() const {
	return morph_target_mode;
}

/*************************************************************************/
/*  Boxes                                                                */
/*************************************************************************/

void Mesh::set_custom_aabb(const AABB &p_custom) {
	custom_aabb = p_custom;
	VisualServer::get_singleton()->mesh_set_custom_aabb(mesh, custom_aabb);
}

AABB Mesh::get_custom_aabb() const {
	return custom_aabb;
}

AABB Mesh::get_aabb() const {
	return aabb;
}

RID Mesh::get_rid() const {
	return mesh;
}

/*************************************************************************/
/*  Stored form                                                          */
/*************************************************************************/

bool Mesh::_set(const StringName &p_name, const Variant &p_value) {
	const String sname = p_name;

	if (sname == "morph_target/names") {
		DVector<String> names = p_value;
		for (int i = 0; i < names.size(); i++)
			add_morph_target(names[i]);
		return true;
	}
	if (sname == "morph_target/mode") {
		set_morph_target_mode(MorphTargetMode(int(p_value)));
		return true;
	}
	int idx;
	String what;
	if (mesh_editor_key(sname, idx, what)) {
		if (what == "material")
			surface_set_material(idx, p_value);
		else if (what == "name")
			surface_set_name(idx, p_value);
		return true;
	}
	if (sname == "custom_aabb/custom_aabb") {
		set_custom_aabb(p_value);
		return true;
	}
	if (!sname.begins_with("surfaces"))
		return false;

	idx = sname.get_slice("/", 1).to_int();
	what = sname.get_slice("/", 2);

	if (idx == surfaces.size()) {
		if (what == "custom") {
			add_custom_surface(p_value);
			return true;
		}
		Dictionary d = p_value;
		ERR_FAIL_COND_V(!d.has("primitive"), false);
		ERR_FAIL_COND_V(!d.has("arrays"), false);
		ERR_FAIL_COND_V(!d.has("morph_arrays"), false);
		const bool alphasort = d.has("alphasort") ? bool(d["alphasort"]) : false;
		const int before = surfaces.size();
		add_surface(PrimitiveType(int(d["primitive"])), d["arrays"], d["morph_arrays"], alphasort);
		// A refused surface was reported; its material and name have no home.
		if (surfaces.size() == before)
			return true;
		if (d.has("material"))
			surface_set_material(idx, d["material"]);
		if (d.has("name"))
			surface_set_name(idx, d["name"]);
		return true;
	}

	if (what == "custom_aabb") {
		surface_set_custom_aabb(idx, p_value);
		return true;
	}
	return false;
}

bool Mesh::_get(const StringName &p_name, Variant &r_ret) const {
	const String sname = p_name;

	if (sname == "morph_target/names") {
		DVector<String> names;
		for (int i = 0; i < morph_targets.size(); i++)
			names.push_back(morph_targets[i]);
		r_ret = names;
		return true;
	}
	if (sname == "morph_target/mode") {
		r_ret = int(get_morph_target_mode());
		return true;
	}
	int idx;
	String what;
	if (mesh_editor_key(sname, idx, what)) {
		if (what == "material")
			r_ret = surface_get_material(idx);
		else if (what == "name")
			r_ret = surface_get_name(idx);
		return true;
	}
	if (sname == "custom_aabb/custom_aabb") {
		r_ret = custom_aabb;
		return true;
	}
	if (!sname.begins_with("surfaces"))
		return false;

	idx = sname.get_slice("/", 1).to_int();
	ERR_FAIL_INDEX_V(idx, surfaces.size(), false);

	Dictionary d;
	d["primitive"] = int(surface_get_primitive_type(idx));
	d["arrays"] = surface_get_arrays(idx);
	d["morph_arrays"] = surface_get_morph_arrays(idx);
	d["alphasort"] = surface_is_alpha_sorting_enabled(idx);
	Ref<Material> m = surface_get_material(idx);
	if (m.is_valid())
		d["material"] = m;
	String n = surface_get_name(idx);
	if (n != "")
		d["name"] = n;
	r_ret = d;
	return true;
}

void Mesh::_get_property_list(List<PropertyInfo> *p_list) const {
	if (morph_targets.size()) {
		p_list->push_back(PropertyInfo(Variant::STRING_ARRAY, "morph_target/names", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::INT, "morph_target/mode", PROPERTY_HINT_ENUM, "Normalized,Relative"));
	}
	for (int i = 0; i < surfaces.size(); i++) {
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "surfaces/" + itos(i), PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		p_list->push_back(PropertyInfo(Variant::STRING, "surface_" + itos(i + 1) + "/name", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
		p_list->push_back(PropertyInfo(Variant::OBJECT, "surface_" + itos(i + 1) + "/material", PROPERTY_HINT_RESOURCE_TYPE, "Material", PROPERTY_USAGE_EDITOR));
	}
	p_list->push_back(PropertyInfo(Variant::_AABB, "custom_aabb/custom_aabb"));
}

/*************************************************************************/
/*  Registration and lifetime                                            */
/*************************************************************************/

void Mesh::_bind_methods() {
	ObjectTypeDB::bind_method("add_morph_target", &Mesh::add_morph_target);
	ObjectTypeDB::bind_method("get_morph_target_count", &Mesh::get_morph_target_count);
	ObjectTypeDB::bind_method("get_morph_target_name", &Mesh::get_morph_target_name);
	ObjectTypeDB::bind_method("clear_morph_targets", &Mesh::clear_morph_targets);
	ObjectTypeDB::bind_method("set_morph_target_mode", &Mesh::set_morph_target_mode);
	ObjectTypeDB::bind_method("get_morph_target_mode", &Mesh::get_morph_target_mode);

	// One default, so it belongs to the alpha-sort flag; an Array reads as
	// false there.
	ObjectTypeDB::bind_method("add_surface", &Mesh::add_surface, Variant(Array()));
	ObjectTypeDB::bind_method("get_surface_count", &Mesh::get_surface_count);
	ObjectTypeDB::bind_method("surface_remove", &Mesh::surface_remove);
	ObjectTypeDB::bind_method("surface_get_array_len", &Mesh::surface_get_array_len);
	ObjectTypeDB::bind_method("surface_get_array_index_len", &Mesh::surface_get_array_index_len);
	ObjectTypeDB::bind_method("surface_get_format", &Mesh::surface_get_format);
	ObjectTypeDB::bind_method("surface_get_primitive_type", &Mesh::surface_get_primitive_type);
	ObjectTypeDB::bind_method("surface_set_material", &Mesh::surface_set_material);
	ObjectTypeDB::bind_method("surface_get_material:Material", &Mesh::surface_get_material);
	ObjectTypeDB::bind_method("surface_set_name", &Mesh::surface_set_name);
	ObjectTypeDB::bind_method("surface_get_name", &Mesh::surface_get_name);
	ObjectTypeDB::bind_methodfi(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR, create_method_bind(&Mesh::center_geometry), "center_geometry", nullptr, 0);
	ObjectTypeDB::bind_methodfi(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR, create_method_bind(&Mesh::regen_normalmaps), "regen_normalmaps", nullptr, 0);
	ObjectTypeDB::bind_method("set_custom_aabb", &Mesh::set_custom_aabb);
	ObjectTypeDB::bind_method("get_custom_aabb", &Mesh::get_custom_aabb);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "NO_INDEX_ARRAY", NO_INDEX_ARRAY);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_WEIGHTS_SIZE", ARRAY_WEIGHTS_SIZE);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_VERTEX", ARRAY_VERTEX);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_NORMAL", ARRAY_NORMAL);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_TANGENT", ARRAY_TANGENT);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_COLOR", ARRAY_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_TEX_UV", ARRAY_TEX_UV);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_TEX_UV2", ARRAY_TEX_UV2);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_BONES", ARRAY_BONES);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_WEIGHTS", ARRAY_WEIGHTS);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_INDEX", ARRAY_INDEX);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_VERTEX", ARRAY_FORMAT_VERTEX);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_NORMAL", ARRAY_FORMAT_NORMAL);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_TANGENT", ARRAY_FORMAT_TANGENT);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_COLOR", ARRAY_FORMAT_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_TEX_UV", ARRAY_FORMAT_TEX_UV);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_TEX_UV2", ARRAY_FORMAT_TEX_UV2);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_BONES", ARRAY_FORMAT_BONES);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_WEIGHTS", ARRAY_FORMAT_WEIGHTS);
	ObjectTypeDB::bind_integer_constant(type, "ARRAY_FORMAT_INDEX", ARRAY_FORMAT_INDEX);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_POINTS", PRIMITIVE_POINTS);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_LINES", PRIMITIVE_LINES);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_LINE_STRIP", PRIMITIVE_LINE_STRIP);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_LINE_LOOP", PRIMITIVE_LINE_LOOP);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_TRIANGLES", PRIMITIVE_TRIANGLES);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_TRIANGLE_STRIP", PRIMITIVE_TRIANGLE_STRIP);
	ObjectTypeDB::bind_integer_constant(type, "PRIMITIVE_TRIANGLE_FAN", PRIMITIVE_TRIANGLE_FAN);
}

void Mesh::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("msh", get_type_static());
}

Mesh::Mesh() {
	mesh = VisualServer::get_singleton()->mesh_create();
	// A new server mesh starts normalized; say so, so that the mode a script
	// reads is the one drawn.
	VisualServer::get_singleton()->mesh_set_morph_target_mode(mesh, (VisualServer::MorphTargetMode)morph_target_mode);
}

Mesh::~Mesh() {
	VisualServer::get_singleton()->free(mesh);
}
