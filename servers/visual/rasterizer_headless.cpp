/*************************************************************************/
/*  rasterizer_headless.cpp                                              */
/*************************************************************************/
// RASTERIZER_OPS_BY_HAND: the bodies of the headless driver's kept records.
// Map: records, textures, shaders, materials, meshes, multimeshes,
// skeletons, environments, kind-only records, kind tests and release.

#include "servers/visual/rasterizer_headless.h"

#include "core/os/memory.h"

// ---- records ----

RID RasterizerHeadless::_make(Kind p_kind) {
	// The record lives on the heap and the owner only maps a RID to it, so releasing one takes two
	// steps, records.free and memdelete, as free() and the destructor do.
	Record *record = memnew(Record);
	// The kind is set before the RID exists, because _get compares it on every typed lookup and
	// all kinds share the one owner.
	record->kind = p_kind;
	return records.make_rid(record);
}

// Turns a RID into its record, or null when the RID is not in the owner or names a record of
// another kind. A mesh RID passed to a texture method therefore ends up on that method's null path
// instead of having its fields read as a texture's.
RasterizerHeadless::Record *RasterizerHeadless::_get(const RID &p_rid, Kind p_kind) {
	// Tested before the lookup so that records.get runs only on a RID this owner holds.
	if (!records.owns(p_rid))
		return nullptr;
	Record *record = records.get(p_rid);
	return record->kind == p_kind ? record : nullptr;
}

// Casting away const lets both overloads share one lookup; that lookup changes nothing, and the
// result is handed back as a const pointer.
const RasterizerHeadless::Record *RasterizerHeadless::_get(const RID &p_rid, Kind p_kind) const {
	return const_cast<RasterizerHeadless *>(this)->_get(p_rid, p_kind);
}

bool RasterizerHeadless::_is(const RID &p_rid, Kind p_kind) const {
	return _get(p_rid, p_kind) != nullptr;
}

RasterizerHeadless::RasterizerHeadless() {
}

RasterizerHeadless::~RasterizerHeadless() {
	// What the server left (it frees everything it made before it goes;
	// the base's own materials and shaders may remain).
	List<RID> left;
	// The list is a separate copy of the RIDs, so the loop can free records from the owner while
	// it walks.
	records.get_owned_list(&left);
	// Records are deleted directly rather than through free(), which would also release what a
	// record owns. Owned materials and target textures have RIDs of their own in this list, so
	// following ownership would leave later entries naming records already gone.
	for (List<RID>::Element *E = left.front(); E; E = E->next()) {
		// The pointer must be fetched first: once records.free has run, the RID no longer leads to
		// the record.
		Record *record = records.get(E->get());
		records.free(E->get());
		memdelete(record);
	}
}

// ---- textures ----

RID RasterizerHeadless::texture_create() {
	return _make(KIND_TEXTURE);
}

// Starts the texture afresh: size, format and flags are replaced, and the images and the alpha
// mark of earlier data are dropped. This is also the one place that decides whether the texture is
// a cube map, since texture_set_flags keeps that bit.
void RasterizerHeadless::texture_allocate(RID p_texture, int p_width, int p_height, Image::Format p_format, uint32_t p_flags) {
	Record *t = _get(p_texture, KIND_TEXTURE);
	ERR_FAIL_COND(!t);
	t->width = p_width;
	t->height = p_height;
	t->format = p_format;
	t->flags = p_flags;
	t->has_alpha = false;
	// A record has six image slots, one per cube side, and all are emptied so that no side keeps
	// data from the previous allocation.
	for (int i = 0; i < 6; i++)
		t->images[i] = Image();
}

// Keeps the image for one side. The size and format the getters report stay those of
// texture_allocate, or of a size override, whatever the image's own are.
void RasterizerHeadless::texture_set_data(RID p_texture, const Image &p_image, VisualServer::CubeMapSide p_cube_side) {
	Record *t = _get(p_texture, KIND_TEXTURE);
	ERR_FAIL_COND(!t);
	ERR_FAIL_INDEX(int(p_cube_side), 6);
	t->images[p_cube_side] = p_image;
	// One mark serves all six sides, so a side without blended alpha leaves it as it is: if side 0
	// has blended alpha and side 1 is opaque, the texture still reports alpha. Only ALPHA_BLEND
	// counts, and texture_allocate is what clears the mark.
	if (p_image.detect_alpha() == Image::ALPHA_BLEND)
		t->has_alpha = true;
}

// Gives back the image last set for that side, or an empty one when the side has had no data since
// the texture was allocated.
Image RasterizerHeadless::texture_get_data(RID p_texture, VisualServer::CubeMapSide p_cube_side) {
	Record *t = _get(p_texture, KIND_TEXTURE);
	ERR_FAIL_COND_V(!t, Image());
	ERR_FAIL_INDEX_V(int(p_cube_side), 6, Image());
	return t->images[p_cube_side];
}

void RasterizerHeadless::texture_set_flags(RID p_texture, uint32_t p_flags) {
	Record *t = _get(p_texture, KIND_TEXTURE);
	ERR_FAIL_COND(!t);
	// Whether it is a cube map was fixed when it was allocated.
	const uint32_t cube = t->flags & VisualServer::TEXTURE_FLAG_CUBEMAP;
	// The caller's cube bit is masked out and the stored one put back. A texture allocated without
	// it stays flat even if p_flags asks for a cube map, and a cube map stays one when p_flags
	// omits the bit.
	t->flags = (p_flags & ~uint32_t(VisualServer::TEXTURE_FLAG_CUBEMAP)) | cube;
}

// Like the format, width, height and alpha getters below, it answers an unknown RID with a
// fallback value and reports no error, whereas the setters do report one.
uint32_t RasterizerHeadless::texture_get_flags(RID p_texture) {
	const Record *t = _get(p_texture, KIND_TEXTURE);
	return t ? t->flags : 0;
}

Image::Format RasterizerHeadless::texture_get_format(RID p_texture) {
	const Record *t = _get(p_texture, KIND_TEXTURE);
	return t ? t->format : Image::FORMAT_GRAYSCALE;
}

uint32_t RasterizerHeadless::texture_get_width(RID p_texture) {
	const Record *t = _get(p_texture, KIND_TEXTURE);
	return t ? t->width : 0;
}

uint32_t RasterizerHeadless::texture_get_height(RID p_texture) {
	const Record *t = _get(p_texture, KIND_TEXTURE);
	return t ? t->height : 0;
}

bool RasterizerHeadless::texture_has_alpha(RID p_texture) {
	const Record *t = _get(p_texture, KIND_TEXTURE);
	return t && t->has_alpha;
}

// Overwrites the allocated size, so the width and height getters report the override from then on;
// the stored images are not resized. Another texture_allocate replaces it.
void RasterizerHeadless::texture_set_size_override(RID p_texture, int p_width, int p_height) {
	Record *t = _get(p_texture, KIND_TEXTURE);
	ERR_FAIL_COND(!t);
	// Both sides must be at least 1: 64 by 0 is refused and the earlier size kept.
	ERR_FAIL_COND(p_width <= 0 || p_height <= 0);
	t->width = p_width;
	t->height = p_height;
}

// ---- shaders ----

RID RasterizerHeadless::shader_create(VisualServer::ShaderMode p_mode) {
	RID rid = _make(KIND_SHADER);
	// The lookup needs no kind or null test because the RID was made on the line above.
	records.get(rid)->shader_mode = p_mode;
	return rid;
}

void RasterizerHeadless::shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) {
	Record *s = _get(p_shader, KIND_SHADER);
	ERR_FAIL_COND(!s);
	s->shader_mode = p_mode;
}

VisualServer::ShaderMode RasterizerHeadless::shader_get_mode(RID p_shader) {
	const Record *s = _get(p_shader, KIND_SHADER);
	return s ? s->shader_mode : VisualServer::SHADER_MATERIAL;
}

// Keeps the three sources as text so the getters can return them unchanged. Nothing is compiled
// here, and the line offsets are not stored.
void RasterizerHeadless::shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) {
	Record *s = _get(p_shader, KIND_SHADER);
	ERR_FAIL_COND(!s);
	s->vertex_code = p_vertex;
	s->fragment_code = p_fragment;
	s->light_code = p_light;
}

String RasterizerHeadless::shader_get_fragment_code(RID p_shader) {
	const Record *s = _get(p_shader, KIND_SHADER);
	return s ? s->fragment_code : String();
}

String RasterizerHeadless::shader_get_vertex_code(RID p_shader) {
	const Record *s = _get(p_shader, KIND_SHADER);
	return s ? s->vertex_code : String();
}

String RasterizerHeadless::shader_get_light_code(RID p_shader) {
	const Record *s = _get(p_shader, KIND_SHADER);
	return s ? s->light_code : String();
}

// An empty RID removes the entry instead of storing it, so the map holds only names that have a
// texture, and the getter returns an empty RID for a name that was removed or never set.
void RasterizerHeadless::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
	Record *s = _get(p_shader, KIND_SHADER);
	ERR_FAIL_COND(!s);
	if (p_texture.is_valid())
		s->default_textures[p_name] = p_texture;
	else
		s->default_textures.erase(p_name);
}

RID RasterizerHeadless::shader_get_default_texture_param(RID p_shader, const StringName &p_name) {
	const Record *s = _get(p_shader, KIND_SHADER);
	if (!s)
		return RID();
	// Uses find rather than the index operator, so that asking for an unknown name does not add an
	// entry.
	const Map<StringName, RID>::Element *E = s->default_textures.find(p_name);
	return E ? E->get() : RID();
}

// ---- materials ----

RID RasterizerHeadless::material_create() {
	return _make(KIND_MATERIAL);
}

// The shader is kept as a plain link: it is not checked to be a shader, and free() on the material
// leaves it alone.
void RasterizerHeadless::material_set_shader(RID p_material, RID p_shader) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	m->shader = p_shader;
}

RID RasterizerHeadless::material_get_shader(RID p_material) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	return m ? m->shader : RID();
}

// Setting a NIL value removes the parameter. The getter returns NIL for a missing name, so callers
// read the same result while the map holds only parameters that have a value.
void RasterizerHeadless::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	if (p_value.get_type() == Variant::NIL)
		m->params.erase(p_param);
	else
		m->params[p_param] = p_value;
}

Variant RasterizerHeadless::material_get_param(RID p_material, const StringName &p_param) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	if (!m)
		return Variant();
	const Map<StringName, Variant>::Element *E = m->params.find(p_param);
	return E ? E->get() : Variant();
}

void RasterizerHeadless::material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	// The flag is used directly as an array index, so MATERIAL_FLAG_MAX itself and negative values
	// are refused first.
	ERR_FAIL_INDEX(int(p_flag), int(VisualServer::MATERIAL_FLAG_MAX));
	m->material_flags[p_flag] = p_enabled;
}

// Unlike the other material getters, this one reports an error for an unknown material, and for a
// flag out of range, before it answers false.
bool RasterizerHeadless::material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND_V(!m, false);
	ERR_FAIL_INDEX_V(int(p_flag), int(VisualServer::MATERIAL_FLAG_MAX), false);
	return m->material_flags[p_flag];
}

void RasterizerHeadless::material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	m->depth_draw_mode = p_mode;
}

VisualServer::MaterialDepthDrawMode RasterizerHeadless::material_get_depth_draw_mode(RID p_material) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	return m ? m->depth_draw_mode : VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_ONLY;
}

void RasterizerHeadless::material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	m->blend_mode = p_mode;
}

VisualServer::MaterialBlendMode RasterizerHeadless::material_get_blend_mode(RID p_material) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	return m ? m->blend_mode : VisualServer::MATERIAL_BLEND_MODE_MIX;
}

void RasterizerHeadless::material_set_line_width(RID p_material, float p_line_width) {
	Record *m = _get(p_material, KIND_MATERIAL);
	ERR_FAIL_COND(!m);
	m->line_width = p_line_width;
}

float RasterizerHeadless::material_get_line_width(RID p_material) {
	const Record *m = _get(p_material, KIND_MATERIAL);
	return m ? m->line_width : 1;
}

// ---- meshes ----

RID RasterizerHeadless::mesh_create() {
	return _make(KIND_MESH);
}

// Builds the surface in a local and appends it only as the last step, so any failed check on the
// way leaves the mesh as it was. The new surface takes the next index, the surface count before
// the call.
void RasterizerHeadless::mesh_add_surface(RID p_mesh, VisualServer::PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, bool p_alpha_sort) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_INDEX((int)p_primitive, (int)VisualServer::PRIMITIVE_MAX);
	// The array must have one slot for each array type, with NIL in the slots not given, because
	// the position of a slot is what tells its type.
	ERR_FAIL_COND(p_arrays.size() != VisualServer::ARRAY_MAX);
	// The targets must match the count declared on the mesh, so mesh_set_morph_target_count comes
	// before the first surface. With 2 declared, p_blend_shapes must hold exactly 2 entries.
	ERR_FAIL_COND(m->morph_target_count != p_blend_shapes.size());

	// The format and lengths as the drawing driver finds them: a bit per
	// array given, the vertex count, the index count.
	Surface surface;
	for (int i = 0; i < p_arrays.size(); i++) {
		if (p_arrays[i].get_type() == Variant::NIL)
			continue;
		// The bit number is the slot number: arrays in slots 0 and 2 give 1 | 4 = 5.
		surface.format |= (1 << i);
		if (i == VisualServer::ARRAY_VERTEX) {
			DVector<Vector3> vertices = p_arrays[i];
			surface.array_len = vertices.size();
			// An empty vertex array is refused here because the box below starts from the first
			// vertex.
			ERR_FAIL_COND(surface.array_len == 0);
			DVector<Vector3>::Read r = vertices.read();
			// The box starts at the first vertex and not at the origin, which would otherwise be
			// included even for a mesh far from it. Vertices (1, 0, 0) and (3, 2, 0) give position
			// (1, 0, 0) and size (2, 2, 0).
			surface.aabb.pos = r[0];
			for (int v = 1; v < surface.array_len; v++)
				surface.aabb.expand_to(r[v]);
		} else if (i == VisualServer::ARRAY_INDEX) {
			surface.index_len = DVector<int>(p_arrays[i]).size();
		}
	}
	// Catches a NIL vertex slot, which the loop skips without an error; a surface without vertices
	// has no length and no box.
	ERR_FAIL_COND((surface.format & VisualServer::ARRAY_FORMAT_VERTEX) == 0);
	surface.primitive = p_primitive;
	surface.arrays = p_arrays;
	surface.morph_arrays = p_blend_shapes;
	m->surfaces.push_back(surface);
}

Array RasterizerHeadless::mesh_get_surface_arrays(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, Array());
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), Array());
	return m->surfaces[p_surface].arrays;
}

Array RasterizerHeadless::mesh_get_surface_morph_arrays(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, Array());
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), Array());
	return m->surfaces[p_surface].morph_arrays;
}

// Declares how many blend shapes each surface must bring. Zero is accepted; once a surface exists
// the count is fixed until all surfaces are removed.
void RasterizerHeadless::mesh_set_morph_target_count(RID p_mesh, int p_amount) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	// Only before the first surface, which brings that many targets.
	ERR_FAIL_COND(m->surfaces.size() != 0);
	ERR_FAIL_COND(p_amount < 0);
	m->morph_target_count = p_amount;
}

int RasterizerHeadless::mesh_get_morph_target_count(RID p_mesh) {
	const Record *m = _get(p_mesh, KIND_MESH);
	return m ? m->morph_target_count : 0;
}

void RasterizerHeadless::mesh_set_morph_target_mode(RID p_mesh, VisualServer::MorphTargetMode p_mode) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	m->morph_target_mode = p_mode;
}

VisualServer::MorphTargetMode RasterizerHeadless::mesh_get_morph_target_mode(RID p_mesh) {
	const Record *m = _get(p_mesh, KIND_MESH);
	return m ? m->morph_target_mode : VisualServer::MORPH_MODE_NORMALIZED;
}

// With p_owned the surface takes over the material, which is then freed when it is replaced, when
// the surface is removed or when the mesh is freed. Without it the RID is only a link and its
// maker still has to free it.
void RasterizerHeadless::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material, bool p_owned) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_INDEX(p_surface, m->surfaces.size());
	Surface &surface = m->surfaces[p_surface];
	// A material the surface owned goes when it is replaced.
	const RID old = surface.material_owned ? surface.material : RID();
	surface.material = p_material;
	surface.material_owned = p_owned;
	// Setting the same material again must not free it, as the surface now refers to it. Passing
	// it with p_owned false just gives up ownership: the mesh no longer frees it. The new RID is
	// already stored at this point, so the surface never names a freed material.
	if (old.is_valid() && old != p_material)
		free(old);
}

RID RasterizerHeadless::mesh_surface_get_material(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, RID());
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), RID());
	return m->surfaces[p_surface].material;
}

// Returns -1 for an unknown mesh or a surface out of range, which a real length cannot be.
int RasterizerHeadless::mesh_surface_get_array_len(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, -1);
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), -1);
	return m->surfaces[p_surface].array_len;
}

int RasterizerHeadless::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, -1);
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), -1);
	return m->surfaces[p_surface].index_len;
}

uint32_t RasterizerHeadless::mesh_surface_get_format(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, 0);
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), 0);
	return m->surfaces[p_surface].format;
}

VisualServer::PrimitiveType RasterizerHeadless::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, VisualServer::PRIMITIVE_POINTS);
	ERR_FAIL_INDEX_V(p_surface, m->surfaces.size(), VisualServer::PRIMITIVE_POINTS);
	return m->surfaces[p_surface].primitive;
}

void RasterizerHeadless::mesh_remove_surface(RID p_mesh, int p_surface) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_INDEX(p_surface, m->surfaces.size());
	// The RID is copied out first because remove() destroys the surface that holds it.
	const RID owned = m->surfaces[p_surface].material_owned ? m->surfaces[p_surface].material : RID();
	// Later surfaces move down by one: after removing surface 0 of three, the former 1 and 2 are 0
	// and 1, so indices kept by a caller must be adjusted.
	m->surfaces.remove(p_surface);
	if (owned.is_valid())
		free(owned);
}

int RasterizerHeadless::mesh_get_surface_count(RID p_mesh) {
	const Record *m = _get(p_mesh, KIND_MESH);
	return m ? m->surfaces.size() : 0;
}

// The custom box wins if one is set; otherwise the boxes computed by mesh_add_surface are merged.
// They come from the stored vertices, so the skeleton passed in does not change the result.
AABB RasterizerHeadless::mesh_get_aabb(RID p_mesh, RID p_skeleton) {
	const Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND_V(!m, AABB());
	// A default AABB stands for no custom box, so passing AABB() to mesh_set_custom_aabb returns
	// the mesh to its computed bounds.
	if (m->custom_aabb != AABB())
		return m->custom_aabb;
	AABB aabb;
	for (int i = 0; i < m->surfaces.size(); i++) {
		// The first box is taken as it is, since merging it into the default one would pull the
		// origin into the bounds. A mesh with no surfaces returns the default box.
		if (i == 0)
			aabb = m->surfaces[i].aabb;
		else
			aabb.merge_with(m->surfaces[i].aabb);
	}
	return aabb;
}

void RasterizerHeadless::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
	Record *m = _get(p_mesh, KIND_MESH);
	ERR_FAIL_COND(!m);
	m->custom_aabb = p_aabb;
}

AABB RasterizerHeadless::mesh_get_custom_aabb(RID p_mesh) {
	const Record *m = _get(p_mesh, KIND_MESH);
	return m ? m->custom_aabb : AABB();
}

// ---- multimeshes ----

RID RasterizerHeadless::multimesh_create() {
	return _make(KIND_MULTIMESH);
}

// The count is not stored by itself: it is the length of the two arrays, which are resized
// together so that one index finds both an instance's transform and its colour. Zero is allowed
// and empties both.
void RasterizerHeadless::multimesh_set_instance_count(RID p_multimesh, int p_count) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_COND(p_count < 0);
	ERR_FAIL_COND(m->transforms.resize(p_count) != OK);
	ERR_FAIL_COND(m->colors.resize(p_count) != OK);
}

int RasterizerHeadless::multimesh_get_instance_count(RID p_multimesh) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	return m ? m->transforms.size() : 0;
}

// The mesh is linked, not owned: freeing the multimesh leaves it in place.
void RasterizerHeadless::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	m->mesh = p_mesh;
}

// The box is whatever the caller gives; it is not computed from the mesh or the instance
// transforms, and changing those does not update it.
void RasterizerHeadless::multimesh_set_aabb(RID p_multimesh, const AABB &p_aabb) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	m->aabb = p_aabb;
}

void RasterizerHeadless::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_INDEX(p_index, m->transforms.size());
	m->transforms[p_index] = p_transform;
}

void RasterizerHeadless::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	ERR_FAIL_INDEX(p_index, m->colors.size());
	m->colors[p_index] = p_color;
}

RID RasterizerHeadless::multimesh_get_mesh(RID p_multimesh) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	return m ? m->mesh : RID();
}

AABB RasterizerHeadless::multimesh_get_aabb(RID p_multimesh) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	return m ? m->aabb : AABB();
}

Transform RasterizerHeadless::multimesh_instance_get_transform(RID p_multimesh, int p_index) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND_V(!m, Transform());
	ERR_FAIL_INDEX_V(p_index, m->transforms.size(), Transform());
	return m->transforms[p_index];
}

Color RasterizerHeadless::multimesh_instance_get_color(RID p_multimesh, int p_index) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND_V(!m, Color());
	ERR_FAIL_INDEX_V(p_index, m->colors.size(), Color());
	return m->colors[p_index];
}

// Stored as given, without a check against the instance count, and not adjusted when that count
// changes.
void RasterizerHeadless::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
	Record *m = _get(p_multimesh, KIND_MULTIMESH);
	ERR_FAIL_COND(!m);
	m->visible_instances = p_visible;
}

int RasterizerHeadless::multimesh_get_visible_instances(RID p_multimesh) {
	const Record *m = _get(p_multimesh, KIND_MULTIMESH);
	return m ? m->visible_instances : -1;
}

// ---- skeletons ----

RID RasterizerHeadless::skeleton_create() {
	return _make(KIND_SKELETON);
}

// Sets how many bones can be addressed; the bone methods refuse an index outside 0 to p_bones - 1,
// so a skeleton must be resized before its transforms are set.
void RasterizerHeadless::skeleton_resize(RID p_skeleton, int p_bones) {
	Record *s = _get(p_skeleton, KIND_SKELETON);
	ERR_FAIL_COND(!s);
	ERR_FAIL_COND(p_bones < 0);
	ERR_FAIL_COND(s->bones.resize(p_bones) != OK);
}

int RasterizerHeadless::skeleton_get_bone_count(RID p_skeleton) {
	const Record *s = _get(p_skeleton, KIND_SKELETON);
	return s ? s->bones.size() : 0;
}

void RasterizerHeadless::skeleton_bone_set_transform(RID p_skeleton, int p_bone, const Transform &p_transform) {
	Record *s = _get(p_skeleton, KIND_SKELETON);
	ERR_FAIL_COND(!s);
	ERR_FAIL_INDEX(p_bone, s->bones.size());
	s->bones[p_bone] = p_transform;
}

Transform RasterizerHeadless::skeleton_bone_get_transform(RID p_skeleton, int p_bone) {
	const Record *s = _get(p_skeleton, KIND_SKELETON);
	ERR_FAIL_COND_V(!s, Transform());
	ERR_FAIL_INDEX_V(p_bone, s->bones.size(), Transform());
	return s->bones[p_bone];
}

// ---- environments ----

RID RasterizerHeadless::environment_create() {
	return _make(KIND_ENVIRONMENT);
}

void RasterizerHeadless::environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {
	Record *e = _get(p_env, KIND_ENVIRONMENT);
	ERR_FAIL_COND(!e);
	e->background = p_bg;
}

VisualServer::EnvironmentBG RasterizerHeadless::environment_get_background(RID p_env) {
	const Record *e = _get(p_env, KIND_ENVIRONMENT);
	return e ? e->background : VisualServer::ENV_BG_DEFAULT_COLOR;
}

// The value is stored even when it is NIL, unlike a material parameter; the getter returns NIL for
// both a stored NIL and a parameter never set.
void RasterizerHeadless::environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) {
	Record *e = _get(p_env, KIND_ENVIRONMENT);
	ERR_FAIL_COND(!e);
	e->background_params[p_param] = p_value;
}

Variant RasterizerHeadless::environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) {
	const Record *e = _get(p_env, KIND_ENVIRONMENT);
	if (!e)
		return Variant();
	const Map<int, Variant>::Element *E = e->background_params.find(p_param);
	return E ? E->get() : Variant();
}

void RasterizerHeadless::environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) {
	Record *e = _get(p_env, KIND_ENVIRONMENT);
	ERR_FAIL_COND(!e);
	e->fx_enabled[p_effect] = p_enabled;
}

bool RasterizerHeadless::environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) {
	const Record *e = _get(p_env, KIND_ENVIRONMENT);
	if (!e)
		return false;
	const Map<int, bool>::Element *E = e->fx_enabled.find(p_effect);
	// An effect that was never switched on or off has no entry and counts as disabled.
	return E && E->get();
}

void RasterizerHeadless::environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) {
	Record *e = _get(p_env, KIND_ENVIRONMENT);
	ERR_FAIL_COND(!e);
	e->fx_params[p_param] = p_value;
}

Variant RasterizerHeadless::environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) {
	const Record *e = _get(p_env, KIND_ENVIRONMENT);
	if (!e)
		return Variant();
	const Map<int, Variant>::Element *E = e->fx_params.find(p_param);
	return E ? E->get() : Variant();
}

// ---- kind-only records ----

RID RasterizerHeadless::immediate_create() {
	return _make(KIND_IMMEDIATE);
}

RID RasterizerHeadless::particles_create() {
	return _make(KIND_PARTICLES);
}

RID RasterizerHeadless::light_create(VisualServer::LightType p_type) {
	// Only the kind is kept, which is enough for is_light and free(); the light type is not
	// stored.
	return _make(KIND_LIGHT);
}

RID RasterizerHeadless::light_instance_create(RID p_light) {
	// The instance keeps no link to its light, so either one can be freed first without affecting
	// the other.
	return _make(KIND_LIGHT_INSTANCE);
}

RID RasterizerHeadless::particles_instance_create(RID p_particles) {
	return _make(KIND_PARTICLES_INSTANCE);
}

RID RasterizerHeadless::viewport_data_create() {
	return _make(KIND_VIEWPORT_DATA);
}

RID RasterizerHeadless::render_target_create() {
	RID rid = _make(KIND_RENDER_TARGET);
	// Its texture is readable as any other (empty: nothing is drawn).
	const RID texture = texture_create();
	// From here on the target owns the texture: free() on the target releases it too, so a caller
	// that got it from render_target_get_texture must not free it separately.
	records.get(rid)->target_texture = texture;
	return rid;
}

RID RasterizerHeadless::render_target_get_texture(RID p_render_target) {
	const Record *r = _get(p_render_target, KIND_RENDER_TARGET);
	return r ? r->target_texture : RID();
}

RID RasterizerHeadless::canvas_light_occluder_create() {
	return _make(KIND_CANVAS_LIGHT_OCCLUDER);
}

RID RasterizerHeadless::canvas_light_shadow_buffer_create(int p_width) {
	return _make(KIND_CANVAS_LIGHT_SHADOW_BUFFER);
}

RID RasterizerHeadless::sampled_light_dp_create(int p_width, int p_height) {
	return _make(KIND_SAMPLED_LIGHT);
}

// ---- kind tests and release ----

bool RasterizerHeadless::is_texture(const RID &p_rid) {
	// Like the kind tests below, it answers false without an error for an empty, freed or foreign
	// RID, so it can be used to probe a RID of unknown kind.
	return _is(p_rid, KIND_TEXTURE);
}
bool RasterizerHeadless::is_material(const RID &p_rid) {
	return _is(p_rid, KIND_MATERIAL);
}
bool RasterizerHeadless::is_mesh(const RID &p_rid) {
	return _is(p_rid, KIND_MESH);
}
bool RasterizerHeadless::is_multimesh(const RID &p_rid) {
	return _is(p_rid, KIND_MULTIMESH);
}
bool RasterizerHeadless::is_immediate(const RID &p_rid) {
	return _is(p_rid, KIND_IMMEDIATE);
}
bool RasterizerHeadless::is_particles(const RID &p_rid) {
	return _is(p_rid, KIND_PARTICLES);
}
bool RasterizerHeadless::is_light(const RID &p_rid) {
	return _is(p_rid, KIND_LIGHT);
}
bool RasterizerHeadless::is_light_instance(const RID &p_rid) {
	return _is(p_rid, KIND_LIGHT_INSTANCE);
}
bool RasterizerHeadless::is_particles_instance(const RID &p_rid) {
	return _is(p_rid, KIND_PARTICLES_INSTANCE);
}
bool RasterizerHeadless::is_skeleton(const RID &p_rid) {
	return _is(p_rid, KIND_SKELETON);
}
bool RasterizerHeadless::is_environment(const RID &p_rid) {
	return _is(p_rid, KIND_ENVIRONMENT);
}
bool RasterizerHeadless::is_shader(const RID &p_rid) {
	return _is(p_rid, KIND_SHADER);
}
bool RasterizerHeadless::is_canvas_light_occluder(const RID &p_rid) {
	return _is(p_rid, KIND_CANVAS_LIGHT_OCCLUDER);
}

// Releases a record of any kind together with what it owns, calling itself for each owned RID.
// Links such as a material's shader or a multimesh's mesh are left alone. A RID already freed is
// no longer in the owner and is reported as an error.
void RasterizerHeadless::free(const RID &p_rid) {
	ERR_FAIL_COND(!records.owns(p_rid));
	Record *record = records.get(p_rid);
	// Done while the RID still leads to its record, before the owner lets go of it.
	if (record->kind == KIND_MATERIAL)
		_free_fixed_material(p_rid);
	// What the record owns goes with it.
	Vector<RID> owned;
	// The owned RIDs are collected before the record is deleted, because the fields that hold them
	// go with it.
	if (record->kind == KIND_RENDER_TARGET && record->target_texture.is_valid())
		owned.push_back(record->target_texture);
	// Needs no test of the kind: only mesh_add_surface appends surfaces, so the loop does nothing
	// for other records.
	for (int i = 0; i < record->surfaces.size(); i++) {
		if (record->surfaces[i].material_owned && record->surfaces[i].material.is_valid())
			owned.push_back(record->surfaces[i].material);
	}
	// The RID is withdrawn before the memory goes, so no lookup can reach a deleted record while
	// the owned ones are being freed.
	records.free(p_rid);
	memdelete(record);
	for (int i = 0; i < owned.size(); i++)
		free(owned[i]);
}

void RasterizerHeadless::begin_frame() {
	// The only work done at the start of a frame; the records kept here need no per-frame step of
	// their own.
	_update_fixed_materials();
}
