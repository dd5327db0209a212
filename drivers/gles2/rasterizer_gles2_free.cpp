/*************************************************************************/
/*  rasterizer_gles2_free.cpp                                            */
/*************************************************************************/
// Kind tests, the one release operation for every record kind, and the
// rebuilding of all GL objects after the GL context was lost.
//
// free asks the owners in a fixed order and releases only the record named:
// records refer to each other by RID and look it up again where they use
// it, so a dangling RID simply finds nothing.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"

// Answers what kind of record a RID names by asking the owner of that kind, destroys records, and
// makes GL objects again from the data the records keep in memory. free is a chain of owner tests
// in which one branch at most runs; it drops GL names and outside pointers to the record first,
// then unregisters the RID, then deletes the record. reload_vram keeps RIDs and records valid and
// replaces only what lies behind them, so holders of a RID notice nothing. Its steps depend on
// their order: textures come before render targets, and shaders before materials.
bool RasterizerGLES2::is_texture(const RID &p_rid) {
	return texture_owner.owns(p_rid);
}

bool RasterizerGLES2::is_material(const RID &p_rid) {
	return material_owner.owns(p_rid);
}

bool RasterizerGLES2::is_mesh(const RID &p_rid) {
	return mesh_owner.owns(p_rid);
}

bool RasterizerGLES2::is_multimesh(const RID &p_rid) {
	return multimesh_owner.owns(p_rid);
}

bool RasterizerGLES2::is_immediate(const RID &p_rid) {
	return immediate_owner.owns(p_rid);
}

bool RasterizerGLES2::is_particles(const RID &p_rid) {
	return particles_owner.owns(p_rid);
}

bool RasterizerGLES2::is_light(const RID &p_rid) {
	return light_owner.owns(p_rid);
}

bool RasterizerGLES2::is_light_instance(const RID &p_rid) {
	return light_instance_owner.owns(p_rid);
}

bool RasterizerGLES2::is_particles_instance(const RID &p_rid) {
	return particles_instance_owner.owns(p_rid);
}

bool RasterizerGLES2::is_skeleton(const RID &p_rid) {
	return skeleton_owner.owns(p_rid);
}

bool RasterizerGLES2::is_environment(const RID &p_rid) {
	return environment_owner.owns(p_rid);
}

bool RasterizerGLES2::is_shader(const RID &p_rid) {
	return shader_owner.owns(p_rid);
}

bool RasterizerGLES2::is_canvas_light_occluder(const RID &p_rid) {
	return canvas_occluder_owner.owns(p_rid);
}

// Frees only the copies in main memory; the GL buffers, the material and the surface itself stay
// with the caller. free and reload_vram both use it, the latter where the GL names are already
// dead. The morph target count is kept by the mesh, not the surface, so it has to be passed in.
// Pointers are nulled after deletion, so a second call finds nothing to free.
void RasterizerGLES2::_free_surface_storage(Surface *p_surface, int p_morph_target_count) {
	if (p_surface->array_local) {
		memdelete_arr(p_surface->array_local);
		p_surface->array_local = nullptr;
	}
	if (p_surface->index_array_local) {
		memdelete_arr(p_surface->index_array_local);
		p_surface->index_array_local = nullptr;
	}
	if (p_morph_target_count > 0 && p_surface->morph_targets_local) {
		// The arrays hang off the table's entries, so they go before the table does.
		for (int i = 0; i < p_morph_target_count; i++) {
			if (p_surface->morph_targets_local[i].array)
				memdelete_arr(p_surface->morph_targets_local[i].array);
		}
		memdelete_arr(p_surface->morph_targets_local);
		p_surface->morph_targets_local = nullptr;
	}
}

// A RID that no owner claims falls through all the tests and nothing happens, with no error. This
// also makes a repeated free of the same RID harmless, which the mesh branch relies on if two
// surfaces list the same owned material.
void RasterizerGLES2::free(const RID &p_rid) {
	if (texture_owner.owns(p_rid)) {
		Texture *texture = texture_owner.get(p_rid);
		// A render target's texture goes only with its render target;
		// freeing it alone would leave the render target pointing at a
		// destroyed record.
		ERR_FAIL_COND(texture->render_target);
		// begin_frame resets the other counters but carries texture_mem over from frame to frame,
		// so a texture's share has to be taken off here, while the record can still be read.
		_rinfo.texture_mem -= texture->total_data_size;
		texture_owner.free(p_rid);
		memdelete(texture);

	} else if (shader_owner.owns(p_rid)) {
		Shader *shader = shader_owner.get(p_rid);
		_shader_release_custom_code(shader);
		// begin_frame walks this list and compiles what it finds; a deleted shader left on it
		// would be reached through a dangling pointer.
		if (shader->dirty_list.in_list())
			_shader_dirty_list.remove(&shader->dirty_list);
		shader_owner.free(p_rid);
		memdelete(shader);

	} else if (material_owner.owns(p_rid)) {
		Material *material = material_owner.get(p_rid);
		// Called while the RID is still registered and the record still exists.
		_free_fixed_material(p_rid);
		material_owner.free(p_rid);
		memdelete(material);

	} else if (mesh_owner.owns(p_rid)) {
		Mesh *mesh = mesh_owner.get(p_rid);
		// Materials the surfaces own go with them, as when a surface is
		// removed; the rest belong to someone else.
		Vector<RID> owned_materials;
		// The material RIDs are copied out here because the surfaces holding them are deleted in
		// this same loop. They are freed by a nested call to free only after the mesh is gone, so
		// no surface is left that names a freed material.
		for (int i = 0; i < mesh->surfaces.size(); i++) {
			Surface *surface = mesh->surfaces[i];
			if (surface->material_owned && surface->material.is_valid())
				owned_materials.push_back(surface->material);
			_free_surface_storage(surface, mesh->morph_target_count);
			if (surface->vertex_id)
				glDeleteBuffers(1, &surface->vertex_id);
			if (surface->index_id)
				glDeleteBuffers(1, &surface->index_id);
			memdelete(surface);
		}
		mesh->surfaces.clear();
		mesh_owner.free(p_rid);
		memdelete(mesh);
		for (int i = 0; i < owned_materials.size(); i++)
			free(owned_materials[i]);

	} else if (multimesh_owner.owns(p_rid)) {
		MultiMesh *multimesh = multimesh_owner.get(p_rid);
		if (multimesh->tex_id)
			glDeleteTextures(1, &multimesh->tex_id);
		multimesh_owner.free(p_rid);
		memdelete(multimesh);

	} else if (immediate_owner.owns(p_rid)) {
		Immediate *immediate = immediate_owner.get(p_rid);
		immediate_owner.free(p_rid);
		memdelete(immediate);

	} else if (particles_owner.owns(p_rid)) {
		Particles *particles = particles_owner.get(p_rid);
		// A material handed over with the system lives and dies with it, as
		// when particles_set_material replaces it.
		const RID owned_material = particles->material_owned ? particles->material : RID();
		// The RID was copied to a local first: free takes its argument by reference, and a
		// reference into the particles record would dangle after the deletion below.
		particles_owner.free(p_rid);
		memdelete(particles);
		if (owned_material.is_valid())
			free(owned_material);

	} else if (particles_instance_owner.owns(p_rid)) {
		ParticlesInstance *instance = particles_instance_owner.get(p_rid);
		particles_instance_owner.free(p_rid);
		memdelete(instance);

	} else if (skeleton_owner.owns(p_rid)) {
		Skeleton *skeleton = skeleton_owner.get(p_rid);
		// Same reason as for shaders: the upload loop in begin_frame takes its skeletons straight
		// from this list.
		if (skeleton->dirty_list.in_list())
			_skeleton_dirty_list.remove(&skeleton->dirty_list);
		if (skeleton->tex_id)
			glDeleteTextures(1, &skeleton->tex_id);
		skeleton_owner.free(p_rid);
		memdelete(skeleton);

	} else if (light_owner.owns(p_rid)) {
		Light *light = light_owner.get(p_rid);
		light_owner.free(p_rid);
		memdelete(light);

	} else if (light_instance_owner.owns(p_rid)) {
		LightInstance *instance = light_instance_owner.get(p_rid);
		// A shadow buffer points back at the light instance it is lent to through its owner field,
		// so the instance gives its buffers up before it is deleted.
		instance->clear_shadow_buffers();
		light_instance_owner.free(p_rid);
		memdelete(instance);

	} else if (environment_owner.owns(p_rid)) {
		Environment *env = environment_owner.get(p_rid);
		// The current environment is held as a plain pointer, not as a RID that would be looked up
		// again, so it must be cleared by hand.
		if (current_env == env)
			current_env = nullptr;
		environment_owner.free(p_rid);
		memdelete(env);

	} else if (viewport_data_owner.owns(p_rid)) {
		ViewportData *vd = viewport_data_owner.get(p_rid);
		// No test for zero is needed here, since GL ignores the name 0 in its delete calls.
		glDeleteFramebuffers(1, &vd->lum_fbo);
		glDeleteTextures(1, &vd->lum_color);
		if (current_vd == vd)
			current_vd = nullptr;
		viewport_data_owner.free(p_rid);
		memdelete(vd);

	} else if (render_target_owner.owns(p_rid)) {
		RenderTarget *rt = render_target_owner.get(p_rid);
		// Shrinking to 0 x 0 goes through the RID, so it must come before the target is
		// unregistered and while its texture record still exists.
		render_target_set_size(p_rid, 0, 0);
		// The texture is released through its owner directly, because free refuses a texture that
		// belongs to a render target.
		texture_owner.free(rt->texture);
		memdelete(rt->texture_ptr);
		// set_viewport, clear_viewport and capture_viewport read current_rt to choose between
		// target and window coordinates; null selects the window in set_viewport and
		// capture_viewport.
		if (current_rt == rt)
			current_rt = nullptr;
		render_target_owner.free(p_rid);
		memdelete(rt);

	} else if (sampled_light_owner.owns(p_rid)) {
		SampledLight *sl = sampled_light_owner.get(p_rid);
		glDeleteTextures(1, &sl->texture);
		sampled_light_owner.free(p_rid);
		memdelete(sl);

	} else if (canvas_occluder_owner.owns(p_rid)) {
		CanvasOccluder *occluder = canvas_occluder_owner.get(p_rid);
		if (occluder->index_id)
			glDeleteBuffers(1, &occluder->index_id);
		if (occluder->vertex_id)
			glDeleteBuffers(1, &occluder->vertex_id);
		canvas_occluder_owner.free(p_rid);
		memdelete(occluder);

	} else if (canvas_light_shadow_owner.owns(p_rid)) {
		CanvasLightShadow *cls = canvas_light_shadow_owner.get(p_rid);
		glDeleteFramebuffers(1, &cls->fbo);
		glDeleteRenderbuffers(1, &cls->rbo);
		glDeleteTextures(1, &cls->depth);
		canvas_light_shadow_owner.free(p_rid);
		memdelete(cls);
	}
}

// Makes new GL names for all texture records and fills them from one of two sources: the images
// kept per side, or, if there are none, the reloader callback. keep_copies is off during the pass
// and is switched on at the end whatever it was before; the loop skips entries with continue and
// never returns early, so that last line is reached.
void RasterizerGLES2::_reload_textures() {
	keep_copies = false;
	List<RID> textures;
	texture_owner.get_owned_list(&textures);
	for (List<RID>::Element *E = textures.front(); E; E = E->next()) {
		RID rid = E->get();
		Texture *texture = texture_owner.get(rid);
		ERR_CONTINUE(!texture);
		// The old name belonged to the lost context: nothing to delete.
		texture->tex_id = 0;
		texture->data_size = 0;
		glGenTextures(1, &texture->tex_id);
		texture->active = false;
		if (texture->render_target) {
			// The render target step hands it the colour buffer of its new
			// framebuffer; this name is not needed.
			glDeleteTextures(1, &texture->tex_id);
			texture->tex_id = 0;
			continue;
		}
		// Never allocated: nothing to make again until it is.
		if (texture->width <= 0 || texture->height <= 0)
			continue;
		texture_allocate(rid, texture->width, texture->height, texture->format, texture->flags);
		bool uploaded = false;
		// Sides without a kept image are skipped: a texture with an image only in side 0 gets one
		// upload, a cube map with all of them gets six.
		for (int side = 0; side < 6; side++) {
			if (texture->image[side].empty())
				continue;
			// A copy: uploading may replace the kept image of that side.
			Image kept = texture->image[side];
			texture_set_data(rid, kept, VisualServer::CubeMapSide(side));
			uploaded = true;
		}
		if (!uploaded && texture->reloader) {
			// A resource, whose last reference may go on another thread
			// meanwhile: counted for the call, its deletion waits for it.
			Object *owner = ObjectDB::lock_instance(texture->reloader);
			if (owner) {
				owner->call(texture->reloader_func, rid);
				owner->_unlock_call(); // may delete it
			}
		}
	}
	keep_copies = true;
}

// Expects a new, current GL context. Old names are mostly overwritten with 0 rather than deleted:
// they mean nothing in the new context, where the same number may already belong to an object just
// made.
void RasterizerGLES2::reload_vram() {
	// A new context starts with the depth test off, GL_LESS and counter-clockwise front faces.
	// begin_frame sets the last two again, but not the depth test.
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glFrontFace(GL_CW);
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	_make_white_texture();

	_reload_textures();

	{
		List<RID> targets;
		render_target_owner.get_owned_list(&targets);
		for (List<RID>::Element *E = targets.front(); E; E = E->next()) {
			RenderTarget *rt = render_target_owner.get(E->get());
			// The size is remembered and the record set to 0 x 0, so that a 640 x 480 target is
			// resized from nothing to 640 x 480 instead of to the size it already claims to have.
			int width = rt->width;
			int height = rt->height;
			rt->width = 0;
			rt->height = 0;
			render_target_set_size(E->get(), width, height);
		}
	}

	{
		List<RID> meshes;
		mesh_owner.get_owned_list(&meshes);
		for (List<RID>::Element *E = meshes.front(); E; E = E->next()) {
			Mesh *mesh = mesh_owner.get(E->get());
			// The old surfaces are set aside and the mesh emptied, so that the added surfaces are
			// numbered from 0 again and index i names the same surface as before. The old record
			// must live until its data and material have been handed over.
			Vector<Surface *> old_surfaces = mesh->surfaces;
			mesh->surfaces.clear();
			for (int i = 0; i < old_surfaces.size(); i++) {
				Surface *old = old_surfaces[i];
				mesh_add_surface(E->get(), old->primitive, old->data, old->morph_data, old->alpha_sort);
				// The ownership flag moves along with the material. The old surface is then
				// deleted without freeing the material, which leaves one owner.
				mesh_surface_set_material(E->get(), i, old->material, old->material_owned);
				// Its GL buffers belonged to the lost context.
				_free_surface_storage(old, mesh->morph_target_count);
				memdelete(old);
			}
		}
	}

	{
		List<RID> skeletons;
		skeleton_owner.get_owned_list(&skeletons);
		for (List<RID>::Element *E = skeletons.front(); E; E = E->next()) {
			Skeleton *skeleton = skeleton_owner.get(E->get());
			if (!skeleton->tex_id)
				continue;
			// The bones are saved across the resize and put back afterwards. The count must stay
			// the same, because begin_frame uploads three texels per bone rounded up to a power of
			// two: 20 bones need 60 texels, so a row of 64.
			Vector<Skeleton::Bone> bones = skeleton->bones;
			skeleton->bones.clear();
			skeleton->tex_id = 0;
			skeleton->pixel_size = 1.0f;
			skeleton_resize(E->get(), bones.size());
			skeleton->bones = bones;
		}
	}

	{
		List<RID> multimeshes;
		multimesh_owner.get_owned_list(&multimeshes);
		for (List<RID>::Element *E = multimeshes.front(); E; E = E->next()) {
			MultiMesh *multimesh = multimesh_owner.get(E->get());
			if (!multimesh->tex_id)
				continue;
			// Saved and restored like the bones. The texture size starts again from 1 x 1 and has
			// to grow to four texels per instance, 40 for 10 instances; begin_frame refuses the
			// upload if they do not fit.
			Vector<MultiMesh::Element> elements = multimesh->elements;
			multimesh->elements.clear();
			multimesh->tw = 1;
			multimesh->th = 1;
			multimesh->tex_id = 0;
			multimesh->last_pass = 0;
			multimesh->visible = -1;
			multimesh_set_instance_count(E->get(), elements.size());
			multimesh->elements = elements;
		}
	}

	// Zeroed names are enough here: with fbo at 0, _update_framebuffer no longer returns early at
	// an unchanged window size. A zero blur name and an empty luminance list make it rebuild those
	// too; at the default size of 81 the chain is 81, 27, 9, 3, 1.
	if (framebuffer.fbo) {
		framebuffer.fbo = 0;
		framebuffer.color = 0;
		framebuffer.depth = 0;
		for (int i = 0; i < 3; i++) {
			framebuffer.blur[i].fbo = 0;
			framebuffer.blur[i].color = 0;
		}
		framebuffer.luminance.clear();
	}

	for (int i = 0; i < near_shadow_buffers.size(); i++) {
		ShadowBuffer &sb = near_shadow_buffers[i];
		// The lending survives: a reload happens between frames.
		LightInstance *owner = sb.owner;
		sb.init(sb.size, !use_rgba_shadowmaps);
		sb.owner = owner;
	}
	// The blur buffer takes its size from the first near buffer, so an empty list must be skipped.
	if (near_shadow_buffers.size() > 0)
		blur_shadow_buffer.init(near_shadow_buffers[0].size, !use_rgba_shadowmaps);

	_reload_other_gl_objects();

	_clear_program_caches();

	{
		List<RID> shaders;
		shader_owner.get_owned_list(&shaders);
		for (List<RID>::Element *E = shaders.front(); E; E = E->next()) {
			Shader *shader = shader_owner.get(E->get());
			shader->custom_code_id = 0;
			shader->version = 1;
			shader->valid = false;
			shader_set_mode(E->get(), shader->mode);
		}
	}

	{
		List<RID> materials;
		material_owner.get_owned_list(&materials);
		for (List<RID>::Element *E = materials.front(); E; E = E->next()) {
			Material *material = material_owner.get(E->get());
			// The loop above put the shaders back to version 1 before setting their mode;
			// materials start again from 0 and are then given the shader they already had.
			material->shader_version = 0;
			material_set_shader(E->get(), material->shader);
		}
	}
}

void RasterizerGLES2::_reload_other_gl_objects() {
	// Viewport data, sampled lights, 2D occluders and 2D light shadow buffers
	// would otherwise keep names of the lost context: the next frame would
	// draw with objects that no longer exist. Make them again from what the
	// records hold.
	{
		List<RID> list;
		// The list is filled before the loop, so the temporary records created inside it are not
		// visited.
		viewport_data_owner.get_owned_list(&list);
		for (List<RID>::Element *E = list.front(); E; E = E->next()) {
			ViewportData *vd = viewport_data_owner.get(E->get());
			RID fresh = viewport_data_create();
			ViewportData *made = viewport_data_owner.get(fresh);
			vd->lum_fbo = made->lum_fbo;
			vd->lum_color = made->lum_color;
			// Only the temporary record is removed, by hand: free would also delete the
			// framebuffer and texture that vd has just taken over.
			viewport_data_owner.free(fresh);
			memdelete(made);
		}
	}
	{
		List<RID> list;
		sampled_light_owner.get_owned_list(&list);
		for (List<RID>::Element *E = list.front(); E; E = E->next()) {
			_sampled_light_make_texture(sampled_light_owner.get(E->get()));
			glBindTexture(GL_TEXTURE_2D, 0);
		}
	}
	{
		List<RID> list;
		canvas_occluder_owner.get_owned_list(&list);
		for (List<RID>::Element *E = list.front(); E; E = E->next()) {
			CanvasOccluder *occluder = canvas_occluder_owner.get(E->get());
			DVector<Vector2> lines = occluder->lines;
			// Cleared first, so that the old numbers cannot be taken for buffers of the new
			// context when the polylines are set again.
			occluder->vertex_id = 0;
			occluder->index_id = 0;
			occluder->len = 0;
			canvas_light_occluder_set_polylines(E->get(), lines);
		}
	}
	{
		List<RID> list;
		canvas_light_shadow_owner.get_owned_list(&list);
		for (List<RID>::Element *E = list.front(); E; E = E->next()) {
			CanvasLightShadow *cls = canvas_light_shadow_owner.get(E->get());
			RID fresh = canvas_light_shadow_buffer_create(cls->size);
			if (!fresh.is_valid())
				continue;
			CanvasLightShadow *made = canvas_light_shadow_owner.get(fresh);
			*cls = *made;
			// As with viewport data, the copied record now holds the GL names, so the temporary
			// one goes without free and the original RID keeps working.
			canvas_light_shadow_owner.free(fresh);
			memdelete(made);
		}
	}
}
