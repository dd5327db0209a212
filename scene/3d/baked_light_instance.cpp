/*************************************************************************/
/*  baked_light_instance.cpp                                             */
/*************************************************************************/
#include "scene/3d/baked_light_instance.h"

#include "core/object_type_db.h"

/* ---------------------------------------------------------------------- */
/*  BakedLightInstance                                                    */
/* ---------------------------------------------------------------------- */

void BakedLightInstance::set_baked_light(const Ref<BakedLight> &p_baked_light) {
	baked_light = p_baked_light;
	set_base(baked_light.is_valid() ? baked_light->get_rid() : RID());
	if (is_inside_world())
		emit_signal("baked_light_changed");
}

RID BakedLightInstance::get_baked_light_instance() const {
	return baked_light.is_valid() ? get_instance() : RID();
}

AABB BakedLightInstance::get_aabb() const {
	return AABB(Vector3(0, 0, 0), Vector3(1, 1, 1));
}

DVector<Face3> BakedLightInstance::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void BakedLightInstance::_bind_methods() {
	ObjectTypeDB::bind_method("set_baked_light", &BakedLightInstance::set_baked_light);
	ObjectTypeDB::bind_method("get_baked_light", &BakedLightInstance::get_baked_light);
	ObjectTypeDB::bind_method("get_baked_light_instance", &BakedLightInstance::get_baked_light_instance);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "baked_light", PROPERTY_HINT_RESOURCE_TYPE, "BakedLight"), "set_baked_light", "get_baked_light");
	ObjectTypeDB::add_signal(get_type_static(), MethodInfo("baked_light_changed"));
}

/* ---------------------------------------------------------------------- */
/*  BakedLightSampler                                                     */
/* ---------------------------------------------------------------------- */

void BakedLightSampler::set_param(Param p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	params[p_param] = p_value;
	VisualServer::get_singleton()->baked_light_sampler_set_param(base, VisualServer::BakedLightSamplerParam(p_param), p_value);
}

float BakedLightSampler::get_param(Param p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

void BakedLightSampler::set_resolution(int p_resolution) {
	ERR_FAIL_COND(p_resolution<4 || p_resolution>32);
	resolution = p_resolution;
	VisualServer::get_singleton()->baked_light_sampler_set_resolution(base, resolution);
}

AABB BakedLightSampler::get_aabb() const {
	const float r = params[PARAM_RADIUS];
	return AABB(Vector3(-r, -r, -r), Vector3(r * 2, r * 2, r * 2));
}

DVector<Face3> BakedLightSampler::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void BakedLightSampler::_bind_methods() {
	ObjectTypeDB::bind_method("set_param", &BakedLightSampler::set_param);
	ObjectTypeDB::bind_method("get_param", &BakedLightSampler::get_param);
	ObjectTypeDB::bind_method("set_resolution", &BakedLightSampler::set_resolution);
	ObjectTypeDB::bind_method("get_resolution", &BakedLightSampler::get_resolution);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/radius", PROPERTY_HINT_RANGE, "0.01,1024,0.01"), "set_param", "get_param", PARAM_RADIUS);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/strength", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_param", "get_param", PARAM_STRENGTH);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/attenuation", PROPERTY_HINT_EXP_EASING), "set_param", "get_param", PARAM_ATTENUATION);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/detail_ratio", PROPERTY_HINT_RANGE, "0.01,1.0,0.01"), "set_param", "get_param", PARAM_DETAIL_RATIO);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/resolution", PROPERTY_HINT_RANGE, "4,32,1"), "set_resolution", "get_resolution");

	ObjectTypeDB::bind_integer_constant(type, "PARAM_RADIUS", PARAM_RADIUS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_STRENGTH", PARAM_STRENGTH);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ATTENUATION", PARAM_ATTENUATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_DETAIL_RATIO", PARAM_DETAIL_RATIO);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
}

BakedLightSampler::BakedLightSampler() {
	base = VisualServer::get_singleton()->baked_light_sampler_create();
	set_base(base);
}

BakedLightSampler::~BakedLightSampler() {
	VisualServer::get_singleton()->free(base);
}
