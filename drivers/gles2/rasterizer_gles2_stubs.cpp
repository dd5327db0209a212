// Placeholder bodies of the operations whose real bodies live in their own
// files, so the driver links while those files are written. Each family's
// file takes its operations out of here as it lands; once the file is empty
// it goes.
//
// Every placeholder does nothing and returns the neutral value of its type.

#include "drivers/gles2/rasterizer_gles2.h"

// ---- shader ----

RID RasterizerGLES2::shader_create(VisualServer::ShaderMode p_mode) {
	// A default-constructed RID is the same value skeleton_create gives back on failure, so a
	// caller that tests the handle treats this as a creation that produced no record. p_mode is
	// not kept.
	return RID();
}

// These are ordinary non-inline member definitions, so a program can hold just one body for each
// signature. Adding a real body elsewhere and deleting the one here belong in the same change, or
// the link stops on a duplicate symbol.
void RasterizerGLES2::shader_set_mode(RID p_shader, VisualServer::ShaderMode p_mode) {}

VisualServer::ShaderMode RasterizerGLES2::shader_get_mode(RID p_shader) {
	// An enum has no constructor to supply a neutral value, so zero is cast to the type. The
	// result is whichever enumerator equals 0, and it does not depend on what shader_set_mode was
	// given.
	return static_cast<VisualServer::ShaderMode>(0);
}

// The strings arrive by reference and are not copied, so the three code getters below return empty
// strings even straight after this call. The line offsets are dropped as well.
void RasterizerGLES2::shader_set_code(RID p_shader, const String &p_vertex, const String &p_fragment, const String &p_light, int p_vertex_ofs, int p_fragment_ofs, int p_light_ofs) {}

String RasterizerGLES2::shader_get_fragment_code(RID p_shader) {
	return String();
}

String RasterizerGLES2::shader_get_vertex_code(RID p_shader) {
	return String();
}

String RasterizerGLES2::shader_get_light_code(RID p_shader) {
	return String();
}

// The list belongs to the caller and is not touched: nothing is appended or cleared, so a list
// that came in with two entries still has two afterwards. The pointer is not dereferenced.
void RasterizerGLES2::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) {}

// No reference to p_texture is recorded under p_name, so the call has no effect on how long the
// texture lives.
void RasterizerGLES2::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {}

RID RasterizerGLES2::shader_get_default_texture_param(RID p_shader, const StringName &p_name) {
	return RID();
}

Variant RasterizerGLES2::shader_get_default_param(RID p_shader, const StringName &p_name) {
	// An empty Variant is returned for every name, so the result cannot tell a known parameter
	// from an unknown one.
	return Variant();
}

// ---- material ----

RID RasterizerGLES2::material_create() {
	return RID();
}

void RasterizerGLES2::material_set_shader(RID p_material, RID p_shader) {}

RID RasterizerGLES2::material_get_shader(RID p_material) {
	return RID();
}

// The value is not stored: setting a parameter to 3 and reading it back through material_get_param
// gives an empty Variant.
void RasterizerGLES2::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {}

Variant RasterizerGLES2::material_get_param(RID p_material, const StringName &p_param) {
	return Variant();
}

void RasterizerGLES2::material_set_flag(RID p_material, VisualServer::MaterialFlag p_flag, bool p_enabled) {}

bool RasterizerGLES2::material_get_flag(RID p_material, VisualServer::MaterialFlag p_flag) {
	// The answer is the same for each p_flag, including one just enabled through
	// material_set_flag.
	return false;
}

void RasterizerGLES2::material_set_depth_draw_mode(RID p_material, VisualServer::MaterialDepthDrawMode p_mode) {}

VisualServer::MaterialDepthDrawMode RasterizerGLES2::material_get_depth_draw_mode(RID p_material) {
	return static_cast<VisualServer::MaterialDepthDrawMode>(0);
}

void RasterizerGLES2::material_set_blend_mode(RID p_material, VisualServer::MaterialBlendMode p_mode) {}

VisualServer::MaterialBlendMode RasterizerGLES2::material_get_blend_mode(RID p_material) {
	return static_cast<VisualServer::MaterialBlendMode>(0);
}

void RasterizerGLES2::material_set_line_width(RID p_material, float p_line_width) {}

float RasterizerGLES2::material_get_line_width(RID p_material) {
	// Zero is the neutral float, not a usual drawing width: after a set to 2.5 the getter still
	// gives 0.0.
	return 0.0f;
}

// Takes the record itself, not a RID, so there is no owner lookup. The pointer is not read, and
// the record is left exactly as it was.
void RasterizerGLES2::_update_shader(Shader *p_shader) {}

// ---- particles ----

RID RasterizerGLES2::particles_create() {
	return RID();
}

void RasterizerGLES2::particles_set_amount(RID p_particles, int p_amount) {}

int RasterizerGLES2::particles_get_amount(RID p_particles) {
	// With an amount of 0, a caller's loop over the particles runs no iterations.
	return 0;
}

void RasterizerGLES2::particles_set_emitting(RID p_particles, bool p_emitting) {}

bool RasterizerGLES2::particles_is_emitting(RID p_particles) {
	return false;
}

void RasterizerGLES2::particles_set_visibility_aabb(RID p_particles, const AABB &p_visibility) {}

AABB RasterizerGLES2::particles_get_visibility_aabb(RID p_particles) {
	return AABB();
}

void RasterizerGLES2::particles_set_emission_half_extents(RID p_particles, const Vector3 &p_half_extents) {}

Vector3 RasterizerGLES2::particles_get_emission_half_extents(RID p_particles) {
	return Vector3();
}

void RasterizerGLES2::particles_set_emission_base_velocity(RID p_particles, const Vector3 &p_base_velocity) {}

Vector3 RasterizerGLES2::particles_get_emission_base_velocity(RID p_particles) {
	return Vector3();
}

// p_points is neither locked for reading nor copied, so the caller's vector keeps its contents and
// its sharing state.
void RasterizerGLES2::particles_set_emission_points(RID p_particles, const DVector<Vector3> &p_points) {}

DVector<Vector3> RasterizerGLES2::particles_get_emission_points(RID p_particles) {
	// Returned by value as a fresh empty vector, so whatever the caller does to it reaches no
	// rasterizer state.
	return DVector<Vector3>();
}

void RasterizerGLES2::particles_set_gravity_normal(RID p_particles, const Vector3 &p_normal) {}

Vector3 RasterizerGLES2::particles_get_gravity_normal(RID p_particles) {
	return Vector3();
}

void RasterizerGLES2::particles_set_variable(RID p_particles, VisualServer::ParticleVariable p_variable, float p_value) {}

float RasterizerGLES2::particles_get_variable(RID p_particles, VisualServer::ParticleVariable p_variable) {
	return 0.0f;
}

void RasterizerGLES2::particles_set_randomness(RID p_particles, VisualServer::ParticleVariable p_variable, float p_randomness) {}

float RasterizerGLES2::particles_get_randomness(RID p_particles, VisualServer::ParticleVariable p_variable) {
	return 0.0f;
}

void RasterizerGLES2::particles_set_color_phase_pos(RID p_particles, int p_phase, float p_pos) {}

float RasterizerGLES2::particles_get_color_phase_pos(RID p_particles, int p_phase) {
	// p_phase is not range checked: 0, 7 and -1 all give 0.0. This fits a phase count of 0, for
	// which no index is valid.
	return 0.0f;
}

void RasterizerGLES2::particles_set_color_phases(RID p_particles, int p_phases) {}

int RasterizerGLES2::particles_get_color_phases(RID p_particles) {
	return 0;
}

void RasterizerGLES2::particles_set_color_phase_color(RID p_particles, int p_phase, const Color &p_color) {}

Color RasterizerGLES2::particles_get_color_phase_color(RID p_particles, int p_phase) {
	// The four components are spelled out to give black with alpha 1, so the neutral colour is
	// opaque whatever Color's default constructor sets.
	return Color(0, 0, 0, 1);
}

void RasterizerGLES2::particles_set_attractors(RID p_particles, int p_attractors) {}

int RasterizerGLES2::particles_get_attractors(RID p_particles) {
	// A count of 0 agrees with the per-attractor getters below, which return one fixed value for
	// any index.
	return 0;
}

void RasterizerGLES2::particles_set_attractor_pos(RID p_particles, int p_attractor, const Vector3 &p_pos) {}

Vector3 RasterizerGLES2::particles_get_attractor_pos(RID p_particles, int p_attractor) {
	return Vector3();
}

void RasterizerGLES2::particles_set_attractor_strength(RID p_particles, int p_attractor, float p_force) {}

float RasterizerGLES2::particles_get_attractor_strength(RID p_particles, int p_attractor) {
	return 0.0f;
}

// p_owned has no effect here: the material's handle is not kept, so no later call on p_particles
// can free it through this one.
void RasterizerGLES2::particles_set_material(RID p_particles, RID p_material, bool p_owned) {}

RID RasterizerGLES2::particles_get_material(RID p_particles) {
	return RID();
}

AABB RasterizerGLES2::particles_get_aabb(RID p_particles) {
	// The box is not derived from the amount, the velocities or the visibility box set earlier; it
	// is a default-constructed one each time.
	return AABB();
}

void RasterizerGLES2::particles_set_height_from_velocity(RID p_particles, bool p_enable) {}

bool RasterizerGLES2::particles_has_height_from_velocity(RID p_particles) {
	return false;
}

void RasterizerGLES2::particles_set_use_local_coordinates(RID p_particles, bool p_enable) {}

bool RasterizerGLES2::particles_is_using_local_coordinates(RID p_particles) {
	return false;
}

// ---- light ----

RID RasterizerGLES2::light_create(VisualServer::LightType p_type) {
	return RID();
}

VisualServer::LightType RasterizerGLES2::light_get_type(RID p_light) {
	// The type passed to light_create is not remembered, so this is the enumerator with value 0
	// for every light.
	return static_cast<VisualServer::LightType>(0);
}

void RasterizerGLES2::light_set_color(RID p_light, VisualServer::LightColor p_type, const Color &p_color) {}

Color RasterizerGLES2::light_get_color(RID p_light, VisualServer::LightColor p_type) {
	// Opaque black for each p_type, spelled out as in particles_get_color_phase_color.
	return Color(0, 0, 0, 1);
}

void RasterizerGLES2::light_set_shadow(RID p_light, bool p_enabled) {}

bool RasterizerGLES2::light_has_shadow(RID p_light) {
	return false;
}

void RasterizerGLES2::light_set_volumetric(RID p_light, bool p_enabled) {}

bool RasterizerGLES2::light_is_volumetric(RID p_light) {
	return false;
}

void RasterizerGLES2::light_set_projector(RID p_light, RID p_texture) {}

RID RasterizerGLES2::light_get_projector(RID p_light) {
	return RID();
}

void RasterizerGLES2::light_set_var(RID p_light, VisualServer::LightParam p_var, float p_value) {}

float RasterizerGLES2::light_get_var(RID p_light, VisualServer::LightParam p_var) {
	// One value serves every p_var, so code that divides by a light parameter has to allow for 0.
	return 0.0f;
}

void RasterizerGLES2::light_set_operator(RID p_light, VisualServer::LightOp p_op) {}

VisualServer::LightOp RasterizerGLES2::light_get_operator(RID p_light) {
	return static_cast<VisualServer::LightOp>(0);
}

void RasterizerGLES2::light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {}

VisualServer::LightOmniShadowMode RasterizerGLES2::light_omni_get_shadow_mode(RID p_light) {
	return static_cast<VisualServer::LightOmniShadowMode>(0);
}

void RasterizerGLES2::light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) {}

VisualServer::LightDirectionalShadowMode RasterizerGLES2::light_directional_get_shadow_mode(RID p_light) {
	return static_cast<VisualServer::LightDirectionalShadowMode>(0);
}

void RasterizerGLES2::light_directional_set_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param, float p_value) {}

float RasterizerGLES2::light_directional_get_shadow_param(RID p_light, VisualServer::LightDirectionalShadowParam p_param) {
	return 0.0f;
}

AABB RasterizerGLES2::light_get_aabb(RID p_light) {
	return AABB();
}

// ---- light instances, shadows, particle instances ----

RID RasterizerGLES2::light_instance_create(RID p_light) {
	return RID();
}

void RasterizerGLES2::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {}

Rasterizer::ShadowType RasterizerGLES2::light_instance_get_shadow_type(RID p_light_instance, bool p_far) {
	// The enumerator needs no qualifier because the body is in class scope, while the return type,
	// written before the class name, has to be qualified. p_far does not change the answer.
	return SHADOW_NONE;
}

int RasterizerGLES2::light_instance_get_shadow_passes(RID p_light_instance) {
	// Zero passes matches SHADOW_NONE above: a loop over the passes does not run, so it never
	// reaches the per-pass transform and size calls with an index.
	return 0;
}

void RasterizerGLES2::light_instance_set_shadow_transform(RID p_light_instance, int p_index, const CameraMatrix &p_camera, const Transform &p_transform, float p_split_near, float p_split_far) {}

int RasterizerGLES2::light_instance_get_shadow_size(RID p_light_instance, int p_index) {
	// Any p_index gives 0, so a caller computing a texel size as 1 / size must test for zero
	// first.
	return 0;
}

bool RasterizerGLES2::light_instance_get_pssm_shadow_overlap(RID p_light_instance) {
	return false;
}

void RasterizerGLES2::shadow_clear_near() {}

bool RasterizerGLES2::shadow_allocate_near(RID p_light) {
	// False for every light, and the same from the far variant below, so the result does not
	// depend on call order or on an earlier shadow_clear_near.
	return false;
}

bool RasterizerGLES2::shadow_allocate_far(RID p_light) {
	return false;
}

RID RasterizerGLES2::particles_instance_create(RID p_particles) {
	// The instance handle is empty whether or not p_particles is valid, since the base is not
	// looked up.
	return RID();
}

void RasterizerGLES2::particles_instance_set_transform(RID p_particles_instance, const Transform &p_transform) {}

// ---- environment ----

RID RasterizerGLES2::environment_create() {
	return RID();
}

void RasterizerGLES2::environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {}

VisualServer::EnvironmentBG RasterizerGLES2::environment_get_background(RID p_env) {
	return static_cast<VisualServer::EnvironmentBG>(0);
}

void RasterizerGLES2::environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) {}

Variant RasterizerGLES2::environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) {
	return Variant();
}

void RasterizerGLES2::environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) {}

bool RasterizerGLES2::environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) {
	// Reports each effect as off, even after environment_set_enable_fx was called with true, so a
	// caller that branches on it takes the path without effects.
	return false;
}

void RasterizerGLES2::environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) {}

Variant RasterizerGLES2::environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) {
	return Variant();
}

// ---- sampled lights ----

RID RasterizerGLES2::sampled_light_dp_create(int p_width, int p_height) {
	// The dimensions are not checked and no GL texture is generated, so this can run without a
	// current GL context.
	return RID();
}

// p_data is not read, so its length does not matter here and the caller may release the buffer as
// soon as the call returns. p_multiplier is not applied to anything.
void RasterizerGLES2::sampled_light_dp_update(RID p_sampled_light, const Color *p_data, float p_multiplier) {}

