/*************************************************************************/
/*  rasterizer_gles2_collect.cpp                                         */
/*************************************************************************/
// Instance collection: every visible instance of a scene or shadow pass
// becomes render elements, one per surface and light, in the opaque or the
// alpha list.
//
// The first element of a surface is drawn as the base pass and every further
// one as an additive pass of its own light; they all share the first one's
// already-drawn flag, which is why they are copies of it made in the same
// list. Nothing is allocated here: elements come from the preallocated lists
// and a material resolves its shader once per frame.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

namespace {

// Light codes of the render elements: the kind in bits 0-1, then flags.
const uint8_t GLES2_COLLECT_LIGHT_NONE = 3; // ambient only
const uint8_t GLES2_COLLECT_LIGHT_SHADOW = 8;
const uint8_t GLES2_COLLECT_LIGHT_PSSM = 16;
const uint8_t GLES2_COLLECT_LIGHT_PSSM4 = 32;
const uint8_t GLES2_COLLECT_LIGHT_INSTANCE = 64;
const uint8_t GLES2_COLLECT_LIGHT_UNSHADED = 0x7F;
const uint16_t GLES2_COLLECT_NO_LIGHT = 0xFFFF;

// The light code of a directional light of the scene.
uint8_t gles2_collect_directional_code(const RasterizerGLES2::Light *p_light) {
	if (!p_light->shadow_enabled)
		return 0;
	uint8_t code = GLES2_COLLECT_LIGHT_SHADOW;
	if (p_light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS)
		code |= GLES2_COLLECT_LIGHT_PSSM;
	else if (p_light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS)
		code |= GLES2_COLLECT_LIGHT_PSSM | GLES2_COLLECT_LIGHT_PSSM4;
	return code;
}

} // namespace

void RasterizerGLES2::_collect_resolve_shader(Material *p_material, bool p_note_texscreen) {
	if (p_material->last_pass == frame)
		return;
	p_material->shader_cache = nullptr;
	if (p_material->shader.is_valid()) {
		Shader *shader = shader_owner.get(p_material->shader);
		if (!shader) {
			// A freed shader: forget it so the lookup is not repeated.
			p_material->shader = RID();
		} else if (shader->valid) {
			p_material->shader_cache = shader;
			if (p_note_texscreen && shader->has_texscreen)
				texscreen_used = true;
		}
	}
	p_material->last_pass = frame;
}

void RasterizerGLES2::add_mesh(const RID &p_mesh, const InstanceData *p_data) {
	Mesh *mesh = mesh_owner.get(p_mesh);
	ERR_FAIL_COND(!mesh);
	for (int i = 0; i < mesh->surfaces.size(); i++)
		_add_geometry(mesh->surfaces[i], p_data, mesh->surfaces[i], nullptr);
	mesh->last_pass = frame;
}

void RasterizerGLES2::add_multimesh(const RID &p_multimesh, const InstanceData *p_data) {
	MultiMesh *multimesh = multimesh_owner.get(p_multimesh);
	ERR_FAIL_COND(!multimesh);
	if (!multimesh->mesh.is_valid() || multimesh->elements.empty())
		return;
	Mesh *mesh = mesh_owner.get(multimesh->mesh);
	ERR_FAIL_COND(!mesh);

	// The surface cache is kept for the scene; a shadow pass runs before its
	// scene is begun, when the cache may still point at surfaces of a mesh
	// changed or freed since the previous scene, so it builds its own.
	if (multimesh->last_pass != scene_pass || shadow) {
		multimesh->cache_surfaces.resize(mesh->surfaces.size());
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			MultiMeshSurface &cached = multimesh->cache_surfaces[i];
			cached.material = mesh->surfaces[i]->material;
			cached.has_alpha = mesh->surfaces[i]->has_alpha;
			cached.surface = mesh->surfaces[i];
		}
		multimesh->last_pass = scene_pass;
	}

	for (int i = 0; i < multimesh->cache_surfaces.size(); i++) {
		const MultiMeshSurface *cached = &multimesh->cache_surfaces[i];
		_add_geometry(cached, p_data, cached->surface, multimesh);
	}
}

void RasterizerGLES2::add_immediate(const RID &p_immediate, const InstanceData *p_data) {
	Immediate *immediate = immediate_owner.get(p_immediate);
	ERR_FAIL_COND(!immediate);
	_add_geometry(immediate, p_data, immediate, nullptr);
}

void RasterizerGLES2::add_particles(const RID &p_particle_instance, const InstanceData *p_data) {
	ParticlesInstance *particles_instance = particles_instance_owner.get(p_particle_instance);
	ERR_FAIL_COND(!particles_instance);
	Particles *p = particles_owner.get(particles_instance->particles);
	ERR_FAIL_COND(!p);
	_add_geometry(p, p_data, p, particles_instance);
	// Particles move on their own: keep the frames coming.
	draw_next_frame = true;
}

void RasterizerGLES2::_add_geometry(const Geometry *p_geometry, const InstanceData *p_instance, const Geometry *p_geometry_cmp, const GeometryOwner *p_owner) {
	// The instance data is the server's; the only write into it below is
	// forgetting a skeleton that no longer exists.
	InstanceData *instance = const_cast<InstanceData *>(p_instance);

	Material *m = nullptr;
	const RID material_rid = p_instance->material_override.is_valid() ? p_instance->material_override : p_geometry->material;
	if (material_rid.is_valid())
		m = material_owner.get(material_rid);
	if (!m)
		m = material_owner.get(default_material);
	ERR_FAIL_COND(!m);

	_collect_resolve_shader(m, true);

	const bool has_base_alpha = m->shader_cache && m->shader_cache->has_alpha;
	const bool has_blend_alpha = m->blend_mode != VisualServer::MATERIAL_BLEND_MODE_MIX || m->flags[VisualServer::MATERIAL_FLAG_ONTOP];
	const bool has_alpha = has_base_alpha || has_blend_alpha;
	const bool pre_pass = m->depth_draw_mode == VisualServer::MATERIAL_DEPTH_DRAW_OPAQUE_PRE_PASS_ALPHA;

	RenderList *render_list;
	if (shadow) {
		// Blended materials cast no shadow; shader alpha only with a pre-pass.
		if (has_blend_alpha)
			return;
		if (has_base_alpha && !pre_pass)
			return;
		// Shaders that move vertices or discard fragments cast their true
		// shadow; the rest are drawn with the plain shadow material.
		if (m->shader_cache && !m->shader_cache->writes_vertex && !m->shader_cache->uses_discard && !pre_pass) {
			m = shadow_mat_ptr;
			_collect_resolve_shader(m, false);
		}
		render_list = &opaque_render_list;
	} else {
		render_list = has_alpha ? &alpha_render_list : &opaque_render_list;
	}

	RenderList::Element *e = render_list->add_element();
	if (!e)
		return;

	e->geometry = p_geometry;
	e->geometry_cmp = p_geometry_cmp;
	e->material = m;
	e->instance = p_instance;
	e->depth = camera_transform.origin.distance_to(p_instance->transform.origin);
	e->owner = p_owner;
	e->light_type = 0;
	e->additive = false;
	e->additive_ptr = &e->additive;
	e->sort_flags = 0;

	e->skeleton = nullptr;
	if (p_instance->skeleton.is_valid()) {
		e->skeleton = skeleton_owner.get(p_instance->skeleton);
		if (e->skeleton)
			e->sort_flags |= RenderList::SORT_FLAG_SKELETON;
		else
			instance->skeleton = RID();
	}

	if (p_geometry->type == Geometry::GEOMETRY_MULTISURFACE)
		e->sort_flags |= RenderList::SORT_FLAG_INSTANCING;

	e->mirror = p_instance->mirror;
	if (m->flags[VisualServer::MATERIAL_FLAG_INVERT_FACES])
		e->mirror = !e->mirror;

	e->light_type = GLES2_COLLECT_LIGHT_NONE;
	e->light = GLES2_COLLECT_NO_LIGHT;

	if (!shadow && !has_blend_alpha && has_alpha && pre_pass) {
		// Shader alpha drawn over its own depth: the depth comes from an
		// unlit copy in the opaque list.
		RenderList::Element *depth_copy = opaque_render_list.add_element();
		if (!depth_copy)
			return;
		*depth_copy = *e;
		depth_copy->additive_ptr = &depth_copy->additive;
	}

	if (shadow || m->flags[VisualServer::MATERIAL_FLAG_UNSHADED] || current_debug == VisualServer::SCENARIO_DEBUG_SHADELESS) {
		e->light_type = GLES2_COLLECT_LIGHT_UNSHADED;
		return;
	}

	// The first light goes into e itself, every further one into a copy.
	bool first = true;
	auto place_light = [&](uint16_t p_light, uint8_t p_light_type) -> bool {
		RenderList::Element *target = e;
		if (!first) {
			target = render_list->add_element();
			if (!target)
				return false; // the list is full: no further copies fit
			*target = *e;
			target->additive_ptr = &e->additive;
		}
		target->light = p_light;
		target->light_type = p_light_type;
		first = false;
		return true;
	};

	for (int i = 0; i < directional_light_count; i++) {
		const LightInstance *li = directional_lights[i];
		if (!place_light(li->sort_key, gles2_collect_directional_code(li->base)))
			return;
	}

	for (int i = 0; i < p_instance->light_instances.size(); i++) {
		const LightInstance *li = light_instance_owner.get(p_instance->light_instances[i]);
		if (!li || li->last_pass != scene_pass)
			continue;
		uint8_t code = uint8_t(li->base->type) + GLES2_COLLECT_LIGHT_INSTANCE;
		if (li->base->shadow_enabled)
			code += GLES2_COLLECT_LIGHT_SHADOW;
		if (!place_light(li->sort_key, code))
			return;
	}
}
