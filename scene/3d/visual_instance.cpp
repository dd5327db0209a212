/*************************************************************************/
/*  visual_instance.cpp                                                  */
/*************************************************************************/
#include "scene/3d/visual_instance.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "scene/3d/baked_light_instance.h"
#include "scene/3d/room_instance.h"
#include "scene/resources/world.h"

/* ---------------------------------------------------------------------- */
/*  VisualInstance                                                        */
/* ---------------------------------------------------------------------- */

AABB VisualInstance::get_transformed_aabb() const {
	return get_global_transform().xform(get_aabb());
}

void VisualInstance::_notification(int p_what) {
	VisualServer *vs = VisualServer::get_singleton();
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			// The nearest Room or (for geometry) BakedLightSampler above wins.
			Room *room = nullptr;
			// This base class code runs for other visual instances too, so it checks for geometry
			// before looking for a sampler; the other kinds look only for a Room.
			const bool geometry = Object::cast_to<GeometryInstance>(this) != nullptr;
			for (Spatial *p = get_parent_spatial(); p; p = p->get_parent_spatial()) {
				room = Object::cast_to<Room>(p);
				if (room)
					break;
				BakedLightSampler *sampler = geometry ? Object::cast_to<BakedLightSampler>(p) : nullptr;
				// The search ends here with room null, so a sampler nearer than the Room leaves
				// the instance without a room link. With a Room above a sampler above a mesh, the
				// mesh gets the sampler only.
				if (sampler) {
					vs->instance_geometry_set_baked_light_sampler(instance, sampler->get_instance());
					break;
				}
			}
			if (room)
				vs->instance_set_room(instance, room->get_instance());
			// The transform follows with the notification queued on entering.
			Ref<World> world = get_world();
			if (world.is_valid())
				vs->instance_set_scenario(instance, world->get_scenario());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			vs->instance_set_transform(instance, get_global_transform());
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// An empty RID drops each link, while the instance itself lives on until the
			// destructor, so the node can enter a world again and rebuild its room, sampler and
			// scenario. The entry branch does not attach a skeleton again.
			vs->instance_set_scenario(instance, RID());
			vs->instance_set_room(instance, RID());
			vs->instance_attach_skeleton(instance, RID());
			vs->instance_geometry_set_baked_light_sampler(instance, RID());
		} break;
	}
}

RID VisualInstance::_get_visual_instance_rid() const {
	return instance;
}

void VisualInstance::set_base(const RID &p_base) {
	// The node keeps no copy of the base, so it cannot be read back from here; the link is held by
	// the server.
	VisualServer::get_singleton()->instance_set_base(instance, p_base);
}

void VisualInstance::set_layer_mask(uint32_t p_mask) {
	// Each bit is one layer, so 5 (binary 101) selects the first and the third. The copy lets
	// get_layer_mask answer without asking the server.
	layers = p_mask;
	VisualServer::get_singleton()->instance_set_layer_mask(instance, p_mask);
}

void VisualInstance::_bind_methods() {
	ObjectTypeDB::bind_method("_get_visual_instance_rid", &VisualInstance::_get_visual_instance_rid);
	ObjectTypeDB::bind_method("set_base", &VisualInstance::set_base);
	ObjectTypeDB::bind_method("set_layer_mask", &VisualInstance::set_layer_mask);
	ObjectTypeDB::bind_method("get_layer_mask", &VisualInstance::get_layer_mask);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "layers", PROPERTY_HINT_ALL_FLAGS), "set_layer_mask", "get_layer_mask");
}

VisualInstance::VisualInstance() {
	// Made here so that a subclass constructor can already use get_instance(), as
	// GeometryInstance's does.
	instance = VisualServer::get_singleton()->instance_create();
	// The ID lets an instance found by the server be traced back to this node.
	VisualServer::get_singleton()->instance_attach_object_instance_ID(instance, get_instance_ID());
}

VisualInstance::~VisualInstance() {
	// Frees the instance alone; a base given to set_base is not freed with it.
	VisualServer::get_singleton()->free(instance);
}

/* ---------------------------------------------------------------------- */
/*  GeometryInstance                                                      */
/* ---------------------------------------------------------------------- */

void GeometryInstance::set_material_override(const Ref<Material> &p_material) {
	// The reference keeps the material alive while the server is given only its RID. A null
	// material sends an empty RID, which removes the override.
	material_override = p_material;
	VisualServer::get_singleton()->instance_geometry_set_material_override(get_instance(), p_material.is_valid() ? p_material->get_rid() : RID());
}

Ref<Material> GeometryInstance::get_material_override() const {
	return material_override;
}

void GeometryInstance::set_draw_range_begin(float p_dist) {
	draw_begin = p_dist;
	// The server takes both ends in one call, so each setter resends the other end unchanged.
	// Setting begin to 10 and then end to 50 on a new node sends (10, 0) and then (10, 50).
	VisualServer::get_singleton()->instance_geometry_set_draw_range(get_instance(), draw_begin, draw_end);
}

void GeometryInstance::set_draw_range_end(float p_dist) {
	draw_end = p_dist;
	VisualServer::get_singleton()->instance_geometry_set_draw_range(get_instance(), draw_begin, draw_end);
}

void GeometryInstance::_update_visibility() {
	// Inherited visibility depends on the parents, so nothing is sent outside the tree;
	// NOTIFICATION_ENTER_WORLD calls this again.
	if (!is_inside_tree())
		return;
	// The node's own flag cannot show it under a hidden parent: a true flag with is_visible()
	// false sends false.
	VisualServer::get_singleton()->instance_geometry_set_flag(get_instance(), VisualServer::INSTANCE_FLAG_VISIBLE, is_visible() && flags[FLAG_VISIBLE]);
}

void GeometryInstance::set_flag(Flags p_flag, bool p_value) {
	ERR_FAIL_INDEX(p_flag, FLAG_MAX);
	if (flags[p_flag] == p_value)
		return;
	flags[p_flag] = p_value;
	// The cast is valid because Flags takes its values from the server's enum. For FLAG_VISIBLE
	// this sends the raw value, and inside the tree _update_visibility then replaces it with the
	// combined one: switched on under a hidden parent, the server gets true and then false.
	VisualServer::get_singleton()->instance_geometry_set_flag(get_instance(), VisualServer::InstanceFlags(p_flag), p_value);
	if (p_flag == FLAG_VISIBLE)
		_update_visibility();
	// Outside a world the new value causes no search here, since NOTIFICATION_ENTER_WORLD reads
	// the flag and searches then.
	if (p_flag == FLAG_USE_BAKED_LIGHT && is_inside_world()) {
		if (p_value) {
			_find_baked_light();
		} else {
			// The disconnect must come first: it clears the pointer, and _baked_light_changed then
			// sends an empty RID. The other way round, the old light would be sent again.
			_disconnect_baked_light();
			_baked_light_changed();
		}
	}
}

bool GeometryInstance::get_flag(Flags p_flag) const {
	ERR_FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

void GeometryInstance::set_extra_cull_margin(float p_margin) {
	ERR_FAIL_COND(p_margin<0);
	ERR_FAIL_COND(Math::is_nan(p_margin)); // passes the sign check; every bounding box grown by it would be NaN
	extra_cull_margin = p_margin;
	VisualServer::get_singleton()->instance_set_extra_visibility_margin(get_instance(), p_margin);
}

void GeometryInstance::set_baked_light_texture_id(int p_id) {
	baked_light_texture_id = p_id;
	VisualServer::get_singleton()->instance_geometry_set_baked_light_texture_index(get_instance(), p_id);
}

void GeometryInstance::_disconnect_baked_light() {
	// With no light remembered there is nothing to undo. Clearing the pointer afterwards keeps a
	// second call from disconnecting twice.
	if (baked_light_instance)
		baked_light_instance->disconnect("baked_light_changed", this, "_baked_light_changed");
	baked_light_instance = nullptr;
}

// Expects no light to be remembered, as it does not undo an earlier connection. The climb goes
// through every kind of Node above, not just Spatials, and stops at the first match, which is the
// nearest.
void GeometryInstance::_find_baked_light() {
	for (Node *n = get_parent(); n; n = n->get_parent()) {
		BakedLightInstance *bl = Object::cast_to<BakedLightInstance>(n);
		if (bl) {
			baked_light_instance = bl;
			bl->connect("baked_light_changed", this, "_baked_light_changed");
			break;
		}
	}
	// Runs even if nothing was found, so that the server is told there is no light.
	_baked_light_changed();
}

void GeometryInstance::_baked_light_changed() {
	const RID bl = baked_light_instance ? baked_light_instance->get_baked_light_instance() : RID();
	VisualServer::get_singleton()->instance_geometry_set_baked_light(get_instance(), bl);
}

void GeometryInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			if (flags[FLAG_USE_BAKED_LIGHT])
				_find_baked_light();
			// A visible flag set outside the tree was not combined with the parents' visibility,
			// so the combined value is sent now.
			_update_visibility();
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (flags[FLAG_USE_BAKED_LIGHT]) {
				_disconnect_baked_light();
				_baked_light_changed();
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			_update_visibility();
		} break;
	}
}

void GeometryInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_material_override", &GeometryInstance::set_material_override);
	ObjectTypeDB::bind_method("get_material_override", &GeometryInstance::get_material_override);
	ObjectTypeDB::bind_method("set_flag", &GeometryInstance::set_flag);
	ObjectTypeDB::bind_method("get_flag", &GeometryInstance::get_flag);
	ObjectTypeDB::bind_method("set_draw_range_begin", &GeometryInstance::set_draw_range_begin);
	ObjectTypeDB::bind_method("get_draw_range_begin", &GeometryInstance::get_draw_range_begin);
	ObjectTypeDB::bind_method("set_draw_range_end", &GeometryInstance::set_draw_range_end);
	ObjectTypeDB::bind_method("get_draw_range_end", &GeometryInstance::get_draw_range_end);
	ObjectTypeDB::bind_method("set_baked_light_texture_id", &GeometryInstance::set_baked_light_texture_id);
	ObjectTypeDB::bind_method("get_baked_light_texture_id", &GeometryInstance::get_baked_light_texture_id);
	ObjectTypeDB::bind_method("set_extra_cull_margin", &GeometryInstance::set_extra_cull_margin);
	ObjectTypeDB::bind_method("get_extra_cull_margin", &GeometryInstance::get_extra_cull_margin);
	// Bound because the connection to the light's signal names it as a string.
	ObjectTypeDB::bind_method("_baked_light_changed", &GeometryInstance::_baked_light_changed);

	const StringName type = get_type_static();
	// The flag properties share set_flag and get_flag and are told apart by the trailing index,
	// which arrives as p_flag.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/visible"), "set_flag", "get_flag", FLAG_VISIBLE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "geometry/material_override", PROPERTY_HINT_RESOURCE_TYPE, "Material"), "set_material_override", "get_material_override");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/cast_shadow"), "set_flag", "get_flag", FLAG_CAST_SHADOW);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/receive_shadows"), "set_flag", "get_flag", FLAG_RECEIVE_SHADOWS);
	// The range is a hint for the editor; the draw range setters themselves store whatever value
	// they get.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "geometry/range_begin", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_draw_range_begin", "get_draw_range_begin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "geometry/range_end", PROPERTY_HINT_RANGE, "0,32768,0.01"), "set_draw_range_end", "get_draw_range_end");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "geometry/extra_cull_margin", PROPERTY_HINT_RANGE, "0,16384,0"), "set_extra_cull_margin", "get_extra_cull_margin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/billboard"), "set_flag", "get_flag", FLAG_BILLBOARD);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/billboard_y"), "set_flag", "get_flag", FLAG_BILLBOARD_FIX_Y);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/depth_scale"), "set_flag", "get_flag", FLAG_DEPH_SCALE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/visible_in_all_rooms"), "set_flag", "get_flag", FLAG_VISIBLE_IN_ALL_ROOMS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "geometry/use_baked_light"), "set_flag", "get_flag", FLAG_USE_BAKED_LIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "geometry/baked_light_tex_id"), "set_baked_light_texture_id", "get_baked_light_texture_id");

	ObjectTypeDB::bind_integer_constant(type, "FLAG_VISIBLE", FLAG_VISIBLE);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_CAST_SHADOW", FLAG_CAST_SHADOW);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_RECEIVE_SHADOWS", FLAG_RECEIVE_SHADOWS);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_BILLBOARD", FLAG_BILLBOARD);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_BILLBOARD_FIX_Y", FLAG_BILLBOARD_FIX_Y);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_DEPH_SCALE", FLAG_DEPH_SCALE);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_VISIBLE_IN_ALL_ROOMS", FLAG_VISIBLE_IN_ALL_ROOMS);
	ObjectTypeDB::bind_integer_constant(type, "FLAG_MAX", FLAG_MAX);
}

GeometryInstance::GeometryInstance() {
	// The flags not named here stay false from the member's initialiser. The base constructor has
	// already made the instance, so the server call below has an RID to work on.
	flags[FLAG_VISIBLE] = true;
	flags[FLAG_CAST_SHADOW] = true;
	flags[FLAG_RECEIVE_SHADOWS] = true;
	VisualServer::get_singleton()->instance_geometry_set_baked_light_texture_index(get_instance(), 0);
}
