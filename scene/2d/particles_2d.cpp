/*************************************************************************/
/*  particles_2d.cpp                                                     */
/*************************************************************************/
// Particles2D: settings, lifecycle and script interface; see particles_2d.h.
// The simulation step and the drawing live in particles_2d_process.cpp, the
// attractor in particles_2d_attractor.cpp.
#include "scene/2d/particles_2d.h"

#include "core/error_macros.h"
#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

// Indexed by Particles2D::Parameter; the saved property names and the
// ranges an editor offers.
static const char *_particlesframe_property_names[Particles2D::PARAM_MAX] = {
	"params/direction",
	"params/spread",
	"params/linear_velocity",
	"params/spin_velocity",
	"params/orbit_velocity",
	"params/gravity_direction",
	"params/gravity_strength",
	"params/radial_accel",
	"params/tangential_accel",
	"params/damping",
	"params/initial_angle",
	"params/initial_size",
	"params/final_size",
	"params/hue_variation",
	"params/anim_speed_scale",
	"params/anim_initial_pos",
};

// Must keep the same order as the table above, since one index selects a parameter's value and its
// randomness.
static const char *_particlesframe_property_rnames[Particles2D::PARAM_MAX] = {
	"randomness/direction",
	"randomness/spread",
	"randomness/linear_velocity",
	"randomness/spin_velocity",
	"randomness/orbit_velocity",
	"randomness/gravity_direction",
	"randomness/gravity_strength",
	"randomness/radial_accel",
	"randomness/tangential_accel",
	"randomness/damping",
	"randomness/initial_angle",
	"randomness/initial_size",
	"randomness/final_size",
	"randomness/hue_variation",
	"randomness/anim_speed_scale",
	"randomness/anim_initial_pos",
};

// Ranges for the params/ properties only; the randomness/ properties share one range of -1 to 1.
// They are hints for an editor: set_param checks the index, not the value.
static const char *_particlesframe_property_ranges[Particles2D::PARAM_MAX] = {
	"0,360,0.01",
	"0,180,0.01",
	"-1024,1024,0.01",
	"-1024,1024,0.01",
	"-1024,1024,0.01",
	"0,360,0.01",
	"0,1024,0.01",
	"-128,128,0.01",
	"-128,128,0.01",
	"0,1024,0.001",
	"0,360,0.01",
	"0,1024,0.01",
	"0,1024,0.01",
	"0,1,0.01",
	"0,128,0.01",
	"0,1,0.01",
};

// Runs the simulation from two places: a catch-up in fixed steps when the node enters the tree,
// and one step per processed frame. Entering the tree again runs the catch-up again.
void Particles2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The remainder is kept as a float, so 0.1 leaves a sliver above
			// zero and runs a second step; that count is what scenes expect.
			float remaining = preprocess;
			// A zero, negative or NaN preprocess time runs no step at all, since the comparison is
			// false for each of them.
			while (remaining > 0) {
				_process_particles(0.1);
				// The subtraction is done in double and then rounded back to float, and this
				// rounding decides how many steps run. Changing either type can change the
				// particles' state at the start of a scene.
				const float next = (float)((double)remaining - 0.1);
				// Past about two million seconds (and at infinity) a float no
				// longer drops by 0.1, and the loop would never end.
				const bool preprocess_not_decreasing = !(next < remaining);
				// Checked after the step, so a time too large to count down still simulates one
				// step of 0.1 before the loop is left with an error.
				ERR_BREAK(preprocess_not_decreasing);
				remaining = next;
			}
		} break;
		case NOTIFICATION_PROCESS: {
			// Passes the frame time unscaled; time_scale is not applied at this point.
			_process_particles(get_process_delta_time());
		} break;
		case NOTIFICATION_DRAW: {
			_draw_particles();
		} break;
		default:
			break;
	}
}

// Switching on enables processing and reloads the timeout countdown. Switching off only clears the
// flag: processing is left running here, so particles already alive can still be simulated.
void Particles2D::set_emitting(bool p_emitting) {
	// Repeating the current state does nothing, so calling this with true on a running emitter
	// does not restart its timeout.
	if (emitting == p_emitting)
		return;
	if (p_emitting) {
		// An extinct emitter starts a fresh cycle; one with particles still
		// alive keeps its place so they are not respawned early.
		if (active_count == 0)
			time = 0;
		set_process(true);
		// Reloaded from the configured value on each start, so a countdown used up by an earlier
		// run does not carry over.
		time_to_live = emit_timeout;
	}
	emitting = p_emitting;
}

bool Particles2D::is_emitting() const {
	return emitting;
}

// The particle array's size is the amount; there is no separate counter to keep in step, and
// get_amount reads the size back.
void Particles2D::set_amount(int p_amount) {
	ERR_FAIL_INDEX(p_amount, 1024);
	particles.resize(p_amount);
}

int Particles2D::get_amount() const {
	return particles.size();
}

void Particles2D::set_lifetime(float p_lifetime) {
	// NaN passes both comparisons of the range check; as a lifetime it would
	// turn the cycle position into NaN for good.
	if (Math::is_nan(p_lifetime))
		p_lifetime = -1;
	// NaN arrives here as -1 and fails the check like any negative value, so the previous lifetime
	// is kept and an error is reported.
	ERR_FAIL_INDEX(p_lifetime, 3600);
	lifetime = p_lifetime;
}

float Particles2D::get_lifetime() const {
	return lifetime;
}

void Particles2D::set_time_scale(float p_time_scale) {
	time_scale = p_time_scale;
}

float Particles2D::get_time_scale() const {
	return time_scale;
}

// Only stored. The time is used when the node next enters the tree, so setting it on a node
// already inside has no immediate effect; pre_process is the call that simulates at once.
void Particles2D::set_pre_process_time(float p_pre_process_time) {
	preprocess = p_pre_process_time;
}

float Particles2D::get_pre_process_time() const {
	return preprocess;
}

// Also restarts the running countdown, so a change made during emission counts from now and not
// from when emission began.
void Particles2D::set_emit_timeout(float p_timeout) {
	emit_timeout = p_timeout;
	time_to_live = p_timeout;
}

float Particles2D::get_emit_timeout() const {
	return emit_timeout;
}

// One setter serves all parameters: the property system passes the parameter as an index, and
// scripts can pass any integer. The check keeps such a value from writing outside the array.
void Particles2D::set_param(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	param[p_param] = p_value;
}

float Particles2D::get_param(Parameter p_param) const {
	// A bad index reports an error and yields 0, which the caller cannot tell from a parameter
	// that really is 0.
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return param[p_param];
}

// Kept in a second array with the same indexing as param, so a parameter's base value and its
// randomness can be set independently.
void Particles2D::set_randomness(Parameter p_param, float p_value) {
	ERR_FAIL_INDEX(p_param, PARAM_MAX);
	randomness[p_param] = p_value;
}

float Particles2D::get_randomness(Parameter p_param) const {
	ERR_FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return randomness[p_param];
}

// The Ref shares ownership, so the texture stays loaded while the emitter holds it. An empty Ref
// clears it.
void Particles2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
}

Ref<Texture> Particles2D::get_texture() const {
	return texture;
}

void Particles2D::set_emissor_offset(const Point2 &p_offset) {
	emissor_offset = p_offset;
}

Point2 Particles2D::get_emissor_offset() const {
	return emissor_offset;
}

void Particles2D::set_flip_h(bool p_flip) {
	flip_h = p_flip;
}

bool Particles2D::is_flipped_h() const {
	return flip_h;
}

void Particles2D::set_flip_v(bool p_flip) {
	flip_v = p_flip;
}

bool Particles2D::is_flipped_v() const {
	return flip_v;
}

void Particles2D::set_h_frames(int p_frames) {
	// Zero and negative counts are refused and the old count stays, so h_frames never drops below
	// 1 through this setter. set_v_frames keeps the same rule for the other axis.
	ERR_FAIL_COND(p_frames<1);
	h_frames = p_frames;
}

int Particles2D::get_h_frames() const {
	return h_frames;
}

void Particles2D::set_v_frames(int p_frames) {
	ERR_FAIL_COND(p_frames<1);
	v_frames = p_frames;
}

int Particles2D::get_v_frames() const {
	return v_frames;
}

void Particles2D::set_emission_half_extents(const Vector2 &p_extents) {
	extents = p_extents;
}

Vector2 Particles2D::get_emission_half_extents() const {
	return extents;
}

void Particles2D::set_color_phases(int p_phases) {
	// The bound is one more than the number of phases because this is a count, not an index: 0 and
	// MAX_COLOR_PHASES are both valid.
	ERR_FAIL_INDEX(p_phases, MAX_COLOR_PHASES+1);
	// Only the count changes. Colours and positions of phases beyond it stay stored and reappear
	// when the count is raised again.
	color_phase_count = p_phases;
}

int Particles2D::get_color_phases() const {
	return color_phase_count;
}

void Particles2D::set_color_phase_color(int p_phase, const Color &p_color) {
	// Checked against the array's capacity and not the current count, so a phase can be filled in
	// before the count includes it. Loading a scene therefore does not depend on the count being
	// set first.
	ERR_FAIL_INDEX(p_phase, MAX_COLOR_PHASES);
	color_phases[p_phase].color = p_color;
}

Color Particles2D::get_color_phase_color(int p_phase) const {
	// A bad index reports an error and returns opaque black, the colour that phases after the
	// first also start with.
	ERR_FAIL_INDEX_V(p_phase, MAX_COLOR_PHASES, Color(0, 0, 0, 1));
	return color_phases[p_phase].color;
}

void Particles2D::set_color_phase_pos(int p_phase, float p_pos) {
	ERR_FAIL_INDEX(p_phase, MAX_COLOR_PHASES);
	// NaN would pass the range check below and break the ordering the
	// colour ramp is read in.
	if (Math::is_nan(p_pos))
		p_pos = -1;
	// NaN was turned into -1 above, so it is refused here with the other values outside 0 to 1,
	// and the old position stays. Both ends are allowed.
	ERR_FAIL_COND(p_pos<0.0 || p_pos>1.0);
	color_phases[p_phase].pos = p_pos;
}

float Particles2D::get_color_phase_pos(int p_phase) const {
	ERR_FAIL_INDEX_V(p_phase, MAX_COLOR_PHASES, 0);
	return color_phases[p_phase].pos;
}

void Particles2D::pre_process(float p_time) {
	// Simulates the whole time in a single step, whereas the preprocess setting is cut into steps
	// of 0.1. For 5 seconds that is one call here against about fifty there, so the two need not
	// give the same picture.
	_process_particles(p_time);
}

void Particles2D::set_use_local_space(bool p_use) {
	local_space = p_use;
}

bool Particles2D::is_using_local_space() const {
	return local_space;
}

void Particles2D::set_initial_velocity(const Vector2 &p_velocity) {
	initial_velocity = p_velocity;
}

Vector2 Particles2D::get_initial_velocity() const {
	return initial_velocity;
}

// Stored without clamping; the range 0 to 1 is only the editor hint given in _bind_methods.
void Particles2D::set_explosiveness(float p_value) {
	explosiveness = p_value;
}

float Particles2D::get_explosiveness() const {
	return explosiveness;
}

void Particles2D::set_emission_points(const DVector<Vector2> &p_points) {
	emission_points = p_points;
}

DVector<Vector2> Particles2D::get_emission_points() const {
	return emission_points;
}

// Methods are bound under string names, and the properties below find their accessors by those
// strings. Renaming one means changing both places, and changing a property path affects scenes
// saved with it.
void Particles2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_emitting", &Particles2D::set_emitting);
	ObjectTypeDB::bind_method("is_emitting", &Particles2D::is_emitting);
	ObjectTypeDB::bind_method("set_amount", &Particles2D::set_amount);
	ObjectTypeDB::bind_method("get_amount", &Particles2D::get_amount);
	ObjectTypeDB::bind_method("set_lifetime", &Particles2D::set_lifetime);
	ObjectTypeDB::bind_method("get_lifetime", &Particles2D::get_lifetime);
	ObjectTypeDB::bind_method("set_time_scale", &Particles2D::set_time_scale);
	ObjectTypeDB::bind_method("get_time_scale", &Particles2D::get_time_scale);
	ObjectTypeDB::bind_method("set_pre_process_time", &Particles2D::set_pre_process_time);
	ObjectTypeDB::bind_method("get_pre_process_time", &Particles2D::get_pre_process_time);
	ObjectTypeDB::bind_method("set_emit_timeout", &Particles2D::set_emit_timeout);
	ObjectTypeDB::bind_method("get_emit_timeout", &Particles2D::get_emit_timeout);
	ObjectTypeDB::bind_method("set_param", &Particles2D::set_param);
	ObjectTypeDB::bind_method("get_param", &Particles2D::get_param);
	ObjectTypeDB::bind_method("set_randomness", &Particles2D::set_randomness);
	ObjectTypeDB::bind_method("get_randomness", &Particles2D::get_randomness);
	// The type after the colon is an annotation: the config/texture property below refers to this
	// method as plain set_texture.
	ObjectTypeDB::bind_method("set_texture:Texture", &Particles2D::set_texture);
	ObjectTypeDB::bind_method("get_texture:Texture", &Particles2D::get_texture);
	ObjectTypeDB::bind_method("set_emissor_offset", &Particles2D::set_emissor_offset);
	ObjectTypeDB::bind_method("get_emissor_offset", &Particles2D::get_emissor_offset);
	ObjectTypeDB::bind_method("set_flip_h", &Particles2D::set_flip_h);
	ObjectTypeDB::bind_method("is_flipped_h", &Particles2D::is_flipped_h);
	ObjectTypeDB::bind_method("set_flip_v", &Particles2D::set_flip_v);
	ObjectTypeDB::bind_method("is_flipped_v", &Particles2D::is_flipped_v);
	ObjectTypeDB::bind_method("set_h_frames", &Particles2D::set_h_frames);
	ObjectTypeDB::bind_method("get_h_frames", &Particles2D::get_h_frames);
	ObjectTypeDB::bind_method("set_v_frames", &Particles2D::set_v_frames);
	ObjectTypeDB::bind_method("get_v_frames", &Particles2D::get_v_frames);
	ObjectTypeDB::bind_method("set_emission_half_extents", &Particles2D::set_emission_half_extents);
	ObjectTypeDB::bind_method("get_emission_half_extents", &Particles2D::get_emission_half_extents);
	ObjectTypeDB::bind_method("set_color_phases", &Particles2D::set_color_phases);
	ObjectTypeDB::bind_method("get_color_phases", &Particles2D::get_color_phases);
	ObjectTypeDB::bind_method("set_color_phase_color", &Particles2D::set_color_phase_color);
	ObjectTypeDB::bind_method("get_color_phase_color", &Particles2D::get_color_phase_color);
	ObjectTypeDB::bind_method("set_color_phase_pos", &Particles2D::set_color_phase_pos);
	ObjectTypeDB::bind_method("get_color_phase_pos", &Particles2D::get_color_phase_pos);
	ObjectTypeDB::bind_method("pre_process", &Particles2D::pre_process);
	ObjectTypeDB::bind_method("set_use_local_space", &Particles2D::set_use_local_space);
	ObjectTypeDB::bind_method("is_using_local_space", &Particles2D::is_using_local_space);
	ObjectTypeDB::bind_method("set_initial_velocity", &Particles2D::set_initial_velocity);
	ObjectTypeDB::bind_method("get_initial_velocity", &Particles2D::get_initial_velocity);
	ObjectTypeDB::bind_method("set_explosiveness", &Particles2D::set_explosiveness);
	ObjectTypeDB::bind_method("get_explosiveness", &Particles2D::get_explosiveness);
	ObjectTypeDB::bind_method("set_emission_points", &Particles2D::set_emission_points);
	ObjectTypeDB::bind_method("get_emission_points", &Particles2D::get_emission_points);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "config/amount", PROPERTY_HINT_EXP_RANGE, "1,1024"), "set_amount", "get_amount");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "config/lifetime", PROPERTY_HINT_EXP_RANGE, "0.1,3600,0.1"), "set_lifetime", "get_lifetime");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "config/time_scale", PROPERTY_HINT_EXP_RANGE, "0.01,128,0.01"), "set_time_scale", "get_time_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "config/preprocess", PROPERTY_HINT_EXP_RANGE, "0.1,3600,0.1"), "set_pre_process_time", "get_pre_process_time");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "config/emit_timeout", PROPERTY_HINT_RANGE, "0,3600,0.1"), "set_emit_timeout", "get_emit_timeout");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "config/emitting"), "set_emitting", "is_emitting");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "config/offset"), "set_emissor_offset", "get_emissor_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "config/half_extents"), "set_emission_half_extents", "get_emission_half_extents");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "config/local_space"), "set_use_local_space", "is_using_local_space");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "config/explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness", "get_explosiveness");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "config/flip_h"), "set_flip_h", "is_flipped_h");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "config/flip_v"), "set_flip_v", "is_flipped_v");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "config/texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "config/h_frames", PROPERTY_HINT_RANGE, "1,512,1"), "set_h_frames", "get_h_frames");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "config/v_frames", PROPERTY_HINT_RANGE, "1,512,1"), "set_v_frames", "get_v_frames");

	// The last argument is handed to set_param and get_param as their first one, so a single pair
	// serves every row. Row 2 becomes params/linear_velocity with the range -1024 to 1024.
	for (int i = 0; i < PARAM_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, _particlesframe_property_names[i], PROPERTY_HINT_RANGE, _particlesframe_property_ranges[i]), "set_param", "get_param", i);
	for (int i = 0; i < PARAM_MAX; i++)
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, _particlesframe_property_rnames[i], PROPERTY_HINT_RANGE, "-1,1,0.01"), "set_randomness", "get_randomness", i);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "color_phases/count", PROPERTY_HINT_RANGE, "0,4,1"), "set_color_phases", "get_color_phases");
	// All phases are registered whatever the current count is, so the settings of phases not in
	// use are saved too. The names count from zero: phase_0/pos, phase_0/color, then phase_1/pos.
	for (int i = 0; i < MAX_COLOR_PHASES; i++) {
		const String phase = "phase_" + itos(i) + "/";
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, phase + "pos", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_color_phase_pos", "get_color_phase_pos", i);
		ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, phase + "color"), "set_color_phase_color", "get_color_phase_color", i);
	}

	// The usage flags name storage and network but not the editor, so the points are saved with
	// the scene without being offered as an editable property.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "emission_points", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK), "set_emission_points", "get_emission_points");

	// Gives scripts the names for the index that set_param and set_randomness take. A new
	// parameter needs an entry here and in each of the three tables at the top.
	ObjectTypeDB::bind_integer_constant(type, "PARAM_DIRECTION", PARAM_DIRECTION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPREAD", PARAM_SPREAD);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_LINEAR_VELOCITY", PARAM_LINEAR_VELOCITY);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_SPIN_VELOCITY", PARAM_SPIN_VELOCITY);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ORBIT_VELOCITY", PARAM_ORBIT_VELOCITY);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_GRAVITY_DIRECTION", PARAM_GRAVITY_DIRECTION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_GRAVITY_STRENGTH", PARAM_GRAVITY_STRENGTH);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_RADIAL_ACCEL", PARAM_RADIAL_ACCEL);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_TANGENTIAL_ACCEL", PARAM_TANGENTIAL_ACCEL);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_DAMPING", PARAM_DAMPING);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_INITIAL_ANGLE", PARAM_INITIAL_ANGLE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_INITIAL_SIZE", PARAM_INITIAL_SIZE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_FINAL_SIZE", PARAM_FINAL_SIZE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_HUE_VARIATION", PARAM_HUE_VARIATION);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ANIM_SPEED_SCALE", PARAM_ANIM_SPEED_SCALE);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_ANIM_INITIAL_POS", PARAM_ANIM_INITIAL_POS);
	ObjectTypeDB::bind_integer_constant(type, "PARAM_MAX", PARAM_MAX);
	ObjectTypeDB::bind_integer_constant(type, "MAX_COLOR_PHASES", MAX_COLOR_PHASES);
}

Particles2D::Particles2D() {
	// Clears both arrays first, so a parameter without an explicit default below starts at 0 and
	// no parameter has randomness until it is set.
	for (int i = 0; i < PARAM_MAX; i++) {
		param[i] = 0;
		randomness[i] = 0;
	}
	param[PARAM_SPREAD] = 10;
	param[PARAM_LINEAR_VELOCITY] = 20;
	param[PARAM_GRAVITY_STRENGTH] = 9.8;
	param[PARAM_RADIAL_ACCEL] = 0;
	param[PARAM_TANGENTIAL_ACCEL] = 0;
	param[PARAM_INITIAL_ANGLE] = 0;
	// Initial and final size are both 1, so by default a particle's size settings describe no
	// growth or shrinking.
	param[PARAM_INITIAL_SIZE] = 1;
	param[PARAM_FINAL_SIZE] = 1;
	param[PARAM_ANIM_SPEED_SCALE] = 1;

	// The first phase starts as opaque white at position 0 and the others as opaque black at 1.
	// The positions are therefore in ascending order from the start, as the colour ramp needs.
	color_phases[0].color = Color(1, 1, 1, 1);
	color_phases[0].pos = 0;
	for (int i = 1; i < MAX_COLOR_PHASES; i++) {
		color_phases[i].color = Color(0, 0, 0, 1);
		color_phases[i].pos = 1;
	}

	// Called through the setter so that the particle array is really allocated; an emitter has 32
	// particles before any scene data is applied.
	set_amount(32);
	// Going through the setter also enables processing and loads the countdown, which setting the
	// flag alone would not do. That happens only if the flag is still false here, because the
	// setter returns early otherwise.
	set_emitting(true);
}

Particles2D::~Particles2D() {
}
