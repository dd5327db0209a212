/*************************************************************************/
/*  light.cpp                                                            */
/*************************************************************************/
#include "scene/3d/light.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <cmath>

/* ---------------------------------------------------------------------- */
/*  Light                                                                 */
/* ---------------------------------------------------------------------- */

void Light::set_parameter(Parameter p_param, float p_value) {
	// PARAM_MAX is also the length of vars, so this check guards the array write as well as the
	// server call. A bad index is reported and changes nothing. The value itself is not checked.
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	vars[p_param] = p_value;
	// The cast changes only the type: each Parameter is defined in the header from the matching
	// VisualServer constant, so the numbers agree by construction.
	VisualServer::get_singleton()->light_set_param(light, VisualServer::LightParam(p_param), p_value);
	// These are the two values get_aabb reads to size its boxes, so a change to either redraws the
	// gizmo.
	if (p_param == PARAM_RADIUS || p_param == PARAM_SPOT_ANGLE)
		update_gizmo();
}

float Light::get_parameter(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return vars[p_param];
}

void Light::set_color(LightColor p_color, const Color &p_value) {
	// The limit is the length of colors, not the number of LightColor names, so index 2 passes
	// although no enumerator has that value.
	ERR_FAIL_INDEX(p_color, 3);
	colors[p_color] = p_value;
	VisualServer::get_singleton()->light_set_color(light, VisualServer::LightColor(p_color), p_value);
}

Color Light::get_color(LightColor p_color) const {
	ERR_FAIL_INDEX_V(p_color, 3, Color());
	return colors[p_color];
}

void Light::set_project_shadows(bool p_enabled) {
	shadows = p_enabled;
	VisualServer::get_singleton()->light_set_shadow(light, p_enabled);
}

void Light::set_projector(const Ref<Texture> &p_projector) {
	projector = p_projector;
	// The member was assigned first, so this node already holds its reference to the texture when
	// the RID goes to the server. A null texture sends an empty RID in place of the previous
	// projector.
	VisualServer::get_singleton()->light_set_projector(light, projector.is_valid() ? projector->get_rid() : RID());
}

void Light::set_operator(Operator p_op) {
	ERR_FAIL_INDEX(p_op, 2);
	op = p_op;
	// Operator is numbered by hand in the header (0 and 1), unlike Parameter and LightColor, so
	// this cast relies on VisualServer::LightOp keeping the same numbers.
	VisualServer::get_singleton()->light_set_operator(light, VisualServer::LightOp(p_op));
}

void Light::set_bake_mode(BakeMode p_bake_mode) {
	bake_mode = p_bake_mode;
}

// Outside the tree this only records the flag. _notification sends it when the node enters, so
// enabling or disabling a light before adding it to a scene is not lost.
void Light::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	_update_visibility();
}

void Light::set_editor_only(bool p_editor_only) {
	editor_only = p_editor_only;
	_update_visibility();
}

// Works out the on/off state of the server instance afresh from the node's visibility and its own
// flag. Call it after changing either input; it keeps no record of what was sent last.
void Light::_update_visibility() {
	if (!is_inside_tree())
		return;
	VisualServer::get_singleton()->instance_light_set_enabled(get_instance(), is_visible() && enabled);
}

// Attenuation 1 / (constant + linear * r + quadratic * r * r) equals the threshold where a * r * r
// + b * r + c = 0, with the three coefficients below. The result replaces both the radius and the
// energy of the light; PARAM_ATTENUATION stays as it was.
void Light::approximate_opengl_attenuation(float p_constant, float p_linear, float p_quadratic, float p_radius_treshold) {
	const float a = p_quadratic * p_radius_treshold;
	const float b = p_linear * p_radius_treshold;
	const float c = p_constant * p_radius_treshold - 1;
	const float cap = 10000;
	float radius = cap;
	// Without a quadratic term the equation is linear, and the formula below, which divides by 2 *
	// a, cannot be used. Factors 1, 1, 0 with threshold 0.5 give b = 0.5, c = -0.5 and a radius of
	// 1, where 1 / (1 + 1) is indeed 0.5.
	if (a == 0) {
		// With linear also 0 this divides by zero. In floating point that yields infinity or NaN
		// rather than a trap, and the comparison below is false for both.
		const float t = std::fabs(-c / b);
		if (t < cap) // an infinite or NaN distance keeps the cap
			radius = t;
	} else {
		const float e = 2 * a;
		if (e != 0) {
			// Discriminant of the quadratic. Factors 1, 0, 1 with threshold 0.5 give a = 0.5, b =
			// 0, c = -0.5, so d = 1 and both candidates below come out as 1.
			const float d = b * b - (4 * a) * c;
			// A negative d means the curve never meets the threshold, and radius stays at cap.
			// Factors 4, 0, 1 with threshold 0.5 show it: a = 0.5, c = 1, d = -2, since the light
			// starts at 1/4, already below one half. A NaN d fails the test too.
			if (d >= 0) {
				const float q = (float)std::sqrt((double)d);
				float s1 = std::fabs((q - b) / e);
				float s2 = std::fabs((-b - q) / e);
				// A tiny a can make the quotient huge or infinite. Limiting it to exactly cap lets
				// the equality test further down recognise it.
				if (s1 > cap)
					s1 = cap;
				if (s2 > cap)
					s2 = cap;
				radius = s1 > s2 ? s1 : s2;
			}
		}
	}
	// Exact comparison is sound here because cap is assigned, never computed. It covers both no
	// solution and a distance of 10000 or more, and replaces them with 100. Factors 1, 0, 0, a
	// light that never fades, end up here.
	if (radius == cap)
		radius = 100;
	// Going through set_parameter keeps vars, the server and the gizmo in step.
	set_parameter(PARAM_RADIUS, radius);
	set_parameter(PARAM_ENERGY, 1.0);
}

// The box is in the node's own space and is worked out from vars on each call, so it follows the
// radius and spot angle without any cached state.
AABB Light::get_aabb() const {
	const float r = vars[PARAM_RADIUS];
	switch (type) {
		case VisualServer::LIGHT_DIRECTIONAL:
			// A directional light has no reach, so it gets a fixed box of side 2 around the node,
			// whatever PARAM_RADIUS holds.
			return AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		case VisualServer::LIGHT_OMNI:
			return AABB(Vector3(-r, -r, -r), Vector3(r * 2, r * 2, r * 2));
		case VisualServer::LIGHT_SPOT: {
			// The spot angle is taken from the axis to the edge of the cone, in degrees. Angle 45
			// and radius 2 give s = 2, so the box starts at (-2, -2, -2) with size (4, 4, 2): it
			// ends at z = 0, where the node is, and extends along -Z.
			const float s = std::tan(Math::deg2rad(vars[PARAM_SPOT_ANGLE])) * r;
			return AABB(Vector3(-s, -s, -r), Vector3(s * 2, s * 2, r));
		}
	}
	return AABB();
}

DVector<Face3> Light::get_faces(uint32_t) const {
	return DVector<Face3>();
}

void Light::_notification(int p_what) {
	// Entering the tree sends the state that _update_visibility held back while outside; a
	// visibility change sends it again because is_visible is one of its inputs.
	if (p_what == NOTIFICATION_ENTER_TREE || p_what == NOTIFICATION_VISIBILITY_CHANGED)
		_update_visibility();
}

// The method names bound first are the strings the properties below refer to, so renaming one
// means changing both places.
void Light::_bind_methods() {
	ObjectTypeDB::bind_method("set_parameter", &Light::set_parameter);
	ObjectTypeDB::bind_method("get_parameter", &Light::get_parameter);
	ObjectTypeDB::bind_method("set_color", &Light::set_color);
	ObjectTypeDB::bind_method("get_color", &Light::get_color);
	ObjectTypeDB::bind_method("set_project_shadows", &Light::set_project_shadows);
	ObjectTypeDB::bind_method("has_project_shadows", &Light::has_project_shadows);
	ObjectTypeDB::bind_method("set_projector", &Light::set_projector);
	ObjectTypeDB::bind_method("get_projector:Texture", &Light::get_projector);
	ObjectTypeDB::bind_method("set_operator", &Light::set_operator);
	ObjectTypeDB::bind_method("get_operator", &Light::get_operator);
	ObjectTypeDB::bind_method("set_bake_mode", &Light::set_bake_mode);
	ObjectTypeDB::bind_method("get_bake_mode", &Light::get_bake_mode);
	ObjectTypeDB::bind_method("set_enabled", &Light::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &Light::is_enabled);
	ObjectTypeDB::bind_method("set_editor_only", &Light::set_editor_only);
	ObjectTypeDB::bind_method("is_editor_only", &Light::is_editor_only);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "params/enabled"), "set_enabled", "is_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "params/editor_only"), "set_editor_only", "is_editor_only");
	// The enum hint lists labels by position, so their order must follow the BakeMode values 0 to
	// 3. The operator property below depends on Operator in the same way.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "params/bake_mode", PROPERTY_HINT_ENUM, "Disabled,Indirect,Indirect+Shadows,Full"), "set_bake_mode", "get_bake_mode");
	// The last argument is the index handed to the shared setter and getter, which lets one pair
	// of methods serve many properties. The ranges are hints for editing; set_parameter accepts
	// values outside them.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/energy", PROPERTY_HINT_EXP_RANGE, "0,64,0.01"), "set_parameter", "get_parameter", PARAM_ENERGY);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "colors/diffuse"), "set_color", "get_color", COLOR_DIFFUSE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "colors/specular"), "set_color", "get_color", COLOR_SPECULAR);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "shadow/shadow"), "set_project_shadows", "has_project_shadows");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/darkening", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_parameter", "get_parameter", PARAM_SHADOW_DARKENING);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/z_offset", PROPERTY_HINT_RANGE, "0,128,0.001"), "set_parameter", "get_parameter", PARAM_SHADOW_Z_OFFSET);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/z_slope_scale", PROPERTY_HINT_RANGE, "0,128,0.001"), "set_parameter", "get_parameter", PARAM_SHADOW_Z_SLOPE_SCALE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/esm_multiplier", PROPERTY_HINT_RANGE, "1.0,512.0,0.1"), "set_parameter", "get_parameter", PARAM_SHADOW_ESM_MULTIPLIER);
	// Shown as an integer, but kept as a float in vars like the other parameters.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "shadow/blur_passes", PROPERTY_HINT_RANGE, "0,4,1"), "set_parameter", "get_parameter", PARAM_SHADOW_BLUR_PASSES);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "projector", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_projector", "get_projector");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "operator", PROPERTY_HINT_ENUM, "Add,Sub"), "set_operator", "get_operator");

	ObjectTypeDB::bind_integer_constant(type, "PARAM_RADIUS", PARAM_RADIUS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ENERGY", PARAM_ENERGY);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ATTENUATION", PARAM_ATTENUATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPOT_ANGLE", PARAM_SPOT_ANGLE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPOT_ATTENUATION", PARAM_SPOT_ATTENUATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SHADOW_DARKENING", PARAM_SHADOW_DARKENING);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SHADOW_Z_OFFSET", PARAM_SHADOW_Z_OFFSET);
	ObjectTypeDB::bind_integer_constant(type, "COLOR_DIFFUSE", COLOR_DIFFUSE);
	ObjectTypeDB::bind_integer_constant(type, "COLOR_SPECULAR", COLOR_SPECULAR);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_MODE_DISABLED", BAKE_MODE_DISABLED);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_MODE_INDIRECT", BAKE_MODE_INDIRECT);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_MODE_INDIRECT_AND_SHADOWS", BAKE_MODE_INDIRECT_AND_SHADOWS);
	ObjectTypeDB::bind_integer_constant(type, "BAKE_MODE_FULL", BAKE_MODE_FULL);
}

Light::Light(VisualServer::LightType p_type) {
	VisualServer *vs = VisualServer::get_singleton();
	colors[0] = colors[1] = colors[2] = Color(0, 0, 0, 1);
	type = p_type;
	// The server light has to exist before the setters below run, as each of them pushes its value
	// to this RID.
	light = vs->light_create(p_type);

	// The entries are placed by the numeric value of Parameter, which comes from the VisualServer
	// enum, so renumbering that enum silently moves defaults to other parameters. If PARAM_MAX
	// grows, the new entries start at 0.
	static const float defaults[PARAM_MAX] = { 1.0f, 30.0f, 2.0f, 1.0f, 1.0f, 0.0f, 0.05f, 0.0f, 60.0f, 1.0f };
	for (int i = 0; i < PARAM_MAX; i++)
		set_parameter(Parameter(i), defaults[i]);
	set_color(COLOR_DIFFUSE, Color(1, 1, 1, 1));
	set_color(COLOR_SPECULAR, Color(1, 1, 1, 1));
	op = OPERATOR_ADD;
	set_project_shadows(false);
	// Makes the new light the base of this node's instance, which is what puts it in the world.
	set_base(light);
}

// Creates no server light and sets no base. Members keep their in-class values, so get_light_type
// reports directional.
Light::Light() {
	ERR_PRINT("Light shouldn't be instanced dircetly, use the subtypes.");
}

Light::~Light() {
	// An object built by the default constructor has no server light to free.
	if (light.is_valid())
		VisualServer::get_singleton()->free(light);
}

/* ---------------------------------------------------------------------- */
/*  The three kinds                                                       */
/* ---------------------------------------------------------------------- */

void DirectionalLight::set_shadow_mode(ShadowMode p_mode) {
	shadow_mode = p_mode;
	// ShadowMode has hand-written numbers 0 to 3, so the cast holds only while the server's enum
	// uses the same order. The hint string of shadow/mode follows that order too.
	VisualServer::get_singleton()->light_directional_set_shadow_mode(light, VisualServer::LightDirectionalShadowMode(p_mode));
}

void DirectionalLight::set_shadow_param(ShadowParam p_param, float p_value) {
	// The limit 3 is the length of shadow_param and must grow with ShadowParam.
	ERR_FAIL_INDEX(p_param, 3);
	shadow_param[p_param] = p_value;
	VisualServer::get_singleton()->light_directional_set_shadow_param(light, VisualServer::LightDirectionalShadowParam(p_param), p_value);
}

float DirectionalLight::get_shadow_param(ShadowParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, 3, 0);
	return shadow_param[p_param];
}

void DirectionalLight::_bind_methods() {
	ObjectTypeDB::bind_method("set_shadow_mode", &DirectionalLight::set_shadow_mode);
	ObjectTypeDB::bind_method("get_shadow_mode", &DirectionalLight::get_shadow_mode);
	ObjectTypeDB::bind_method("set_shadow_param", &DirectionalLight::set_shadow_param);
	ObjectTypeDB::bind_method("get_shadow_param", &DirectionalLight::get_shadow_param);

	const StringName type = get_type_static();
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "shadow/mode", PROPERTY_HINT_ENUM, "Orthogonal,Perspective,PSSM 2 Splits,PSSM 4 Splits"), "set_shadow_mode", "get_shadow_mode");
	// As in Light, a trailing index selects the slot, here in shadow_param rather than vars.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/max_distance", PROPERTY_HINT_EXP_RANGE, "0.00,99999,0.01"), "set_shadow_param", "get_shadow_param", SHADOW_PARAM_MAX_DISTANCE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/split_weight", PROPERTY_HINT_RANGE, "0.01,1.0,0.01"), "set_shadow_param", "get_shadow_param", SHADOW_PARAM_PSSM_SPLIT_WEIGHT);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/zoffset_scale", PROPERTY_HINT_RANGE, "0.01,1024.0,0.01"), "set_shadow_param", "get_shadow_param", SHADOW_PARAM_PSSM_ZOFFSET_SCALE);

	ObjectTypeDB::bind_integer_constant(type, "SHADOW_ORTHOGONAL", SHADOW_ORTHOGONAL);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PERSPECTIVE", SHADOW_PERSPECTIVE);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PARALLEL_2_SPLITS", SHADOW_PARALLEL_2_SPLITS);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PARALLEL_4_SPLITS", SHADOW_PARALLEL_4_SPLITS);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PARAM_MAX_DISTANCE", SHADOW_PARAM_MAX_DISTANCE);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PARAM_PSSM_SPLIT_WEIGHT", SHADOW_PARAM_PSSM_SPLIT_WEIGHT);
	ObjectTypeDB::bind_integer_constant(type, "SHADOW_PARAM_PSSM_ZOFFSET_SCALE", SHADOW_PARAM_PSSM_ZOFFSET_SCALE);
}

DirectionalLight::DirectionalLight() :
		Light(VisualServer::LIGHT_DIRECTIONAL) {
}

// Radius and attenuation are shared by the two kinds with a reach.
static void light_bind_reach(const StringName &p_type) {
	// The methods named here are bound by Light::_bind_methods; only the properties are added to
	// the derived type. DirectionalLight does not call this helper, so it gets neither property.
	ObjectTypeDB::add_property(p_type, PropertyInfo(Variant::REAL, "params/radius", PROPERTY_HINT_EXP_RANGE, "0.2,4096,0.01"), "set_parameter", "get_parameter", Light::PARAM_RADIUS);
	ObjectTypeDB::add_property(p_type, PropertyInfo(Variant::REAL, "params/attenuation", PROPERTY_HINT_EXP_EASING, "attenuation"), "set_parameter", "get_parameter", Light::PARAM_ATTENUATION);
}

void OmniLight::_bind_methods() {
	light_bind_reach(get_type_static());
}

OmniLight::OmniLight() :
		Light(VisualServer::LIGHT_OMNI) {
	// The Light constructor has already loaded the common defaults, so this replaces the shared
	// shadow offset for omni lights alone.
	set_parameter(PARAM_SHADOW_Z_OFFSET, 0.001f);
}

void SpotLight::_bind_methods() {
	const StringName type = get_type_static();
	light_bind_reach(type);
	// The range stops short of 90 degrees, where the tangent in Light::get_aabb grows without
	// bound. At 89.9 and radius 1 the box is already about 573 wide on each side of the axis.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/spot_angle", PROPERTY_HINT_RANGE, "0.01,89.9,0.01"), "set_parameter", "get_parameter", PARAM_SPOT_ANGLE);
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "params/spot_attenuation", PROPERTY_HINT_EXP_EASING, "spot_attenuation"), "set_parameter", "get_parameter", PARAM_SPOT_ATTENUATION);
}

SpotLight::SpotLight() :
		Light(VisualServer::LIGHT_SPOT) {
}
