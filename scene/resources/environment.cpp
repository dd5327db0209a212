/*************************************************************************/
/*  environment.cpp                                                      */
/*************************************************************************/
#include "scene/resources/environment.h"

#include "core/object_type_db.h"
#include "scene/resources/texture.h"

namespace {

// One registered property: its name, type, hint and what it reaches.
struct EnvironmentProperty {
	// Stored environments and scripts refer to a property by this text, so changing it cuts off
	// values saved under the old name.
	const char *name;
	// The type is only declared to the property system. The setters in this class take a Variant
	// and store it as it comes, without comparing it with this.
	Variant::Type type;
	PropertyHint hint;
	// How this is read depends on the hint. With a range hint, "0,64,0.01" gives minimum, maximum
	// and step; with an enum hint, a name's position counted from 0 is the number set, so the
	// names must stay in the order of the enum's values. The setters here don't clamp to a range,
	// so a script can go beyond it.
	const char *hint_string;
	// The letter picks the setter and getter pair in _bind_methods. Only 'm', 'e' and 'b' are
	// tested there; whatever else is written here is registered as an effect parameter.
	char kind; // 'e' effect switch, 'b' background parameter, 'f' effect parameter, 'm' the mode
	// Value of Fx, BGParam or FxParam, according to kind. Being a plain int, it gets no check from
	// the compiler that it comes from the enum kind calls for, and the same number means something
	// different in each. The mode row holds -1, which is never passed on.
	int index;
};

// In registration order, which is the order of the stored form.
const EnvironmentProperty environment_properties[] = {
	{ "ambient_light/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_AMBIENT_LIGHT },
	{ "ambient_light/color", Variant::COLOR, PROPERTY_HINT_COLOR_NO_ALPHA, "", 'f', Environment::FX_PARAM_AMBIENT_LIGHT_COLOR },
	{ "ambient_light/energy", Variant::REAL, PROPERTY_HINT_RANGE, "0,64,0.01", 'f', Environment::FX_PARAM_AMBIENT_LIGHT_ENERGY },
	{ "fxaa/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_FXAA },
	{ "background/mode", Variant::INT, PROPERTY_HINT_ENUM, "Keep,Default Color,Color,Texture,Cubemap,Canvas", 'm', -1 },
	{ "background/color", Variant::COLOR, PROPERTY_HINT_NONE, "", 'b', Environment::BG_PARAM_COLOR },
	{ "background/texture", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", 'b', Environment::BG_PARAM_TEXTURE },
	{ "background/cubemap", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap", 'b', Environment::BG_PARAM_CUBEMAP },
	{ "background/energy", Variant::REAL, PROPERTY_HINT_RANGE, "0,128,0.01", 'b', Environment::BG_PARAM_ENERGY },
	{ "background/scale", Variant::REAL, PROPERTY_HINT_RANGE, "0.001,16,0.001", 'b', Environment::BG_PARAM_SCALE },
	{ "background/glow", Variant::REAL, PROPERTY_HINT_RANGE, "0.00,8,0.01", 'b', Environment::BG_PARAM_GLOW },
	{ "background/canvas_max_layer", Variant::INT, PROPERTY_HINT_NONE, "", 'b', Environment::BG_PARAM_CANVAS_MAX_LAYER },
	{ "glow/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_GLOW },
	{ "glow/blur_passes", Variant::INT, PROPERTY_HINT_RANGE, "1,4,1", 'f', Environment::FX_PARAM_GLOW_BLUR_PASSES },
	{ "glow/blur_scale", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,4,0.01", 'f', Environment::FX_PARAM_GLOW_BLUR_SCALE },
	{ "glow/blur_strength", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,4,0.01", 'f', Environment::FX_PARAM_GLOW_BLUR_STRENGTH },
	{ "glow/blur_blend_mode", Variant::INT, PROPERTY_HINT_ENUM, "Additive,Screen,SoftLight", 'f', Environment::FX_PARAM_GLOW_BLUR_BLEND_MODE },
	{ "glow/bloom", Variant::REAL, PROPERTY_HINT_RANGE, "0,8,0.01", 'f', Environment::FX_PARAM_GLOW_BLOOM },
	{ "glow/bloom_treshold", Variant::REAL, PROPERTY_HINT_RANGE, "0,1,0.01", 'f', Environment::FX_PARAM_GLOW_BLOOM_TRESHOLD },
	{ "dof_blur/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_DOF_BLUR },
	{ "dof_blur/blur_passes", Variant::INT, PROPERTY_HINT_RANGE, "1,4,1", 'f', Environment::FX_PARAM_DOF_BLUR_PASSES },
	{ "dof_blur/begin", Variant::REAL, PROPERTY_HINT_RANGE, "0,4096,0.1", 'f', Environment::FX_PARAM_DOF_BLUR_BEGIN },
	{ "dof_blur/range", Variant::REAL, PROPERTY_HINT_RANGE, "0,4096,0.1", 'f', Environment::FX_PARAM_DOF_BLUR_RANGE },
	{ "hdr/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_HDR },
	{ "hdr/tonemapper", Variant::REAL, PROPERTY_HINT_ENUM, "Linear,Log,Reinhardt,ReinhardtAutoWhite", 'f', Environment::FX_PARAM_HDR_TONEMAPPER },
	{ "hdr/exposure", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,16,0.01", 'f', Environment::FX_PARAM_HDR_EXPOSURE },
	{ "hdr/white", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,16,0.01", 'f', Environment::FX_PARAM_HDR_WHITE },
	{ "hdr/glow_treshold", Variant::REAL, PROPERTY_HINT_RANGE, "0.00,8,0.01", 'f', Environment::FX_PARAM_HDR_GLOW_TRESHOLD },
	{ "hdr/glow_scale", Variant::REAL, PROPERTY_HINT_RANGE, "0.00,16,0.01", 'f', Environment::FX_PARAM_HDR_GLOW_SCALE },
	{ "hdr/min_luminance", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,64,0.01", 'f', Environment::FX_PARAM_HDR_MIN_LUMINANCE },
	{ "hdr/max_luminance", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,64,0.01", 'f', Environment::FX_PARAM_HDR_MAX_LUMINANCE },
	{ "hdr/exposure_adj_speed", Variant::REAL, PROPERTY_HINT_RANGE, "0.001,64,0.001", 'f', Environment::FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED },
	{ "fog/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_FOG },
	{ "fog/begin", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,4096,0.01", 'f', Environment::FX_PARAM_FOG_BEGIN },
	{ "fog/begin_color", Variant::COLOR, PROPERTY_HINT_COLOR_NO_ALPHA, "", 'f', Environment::FX_PARAM_FOG_BEGIN_COLOR },
	{ "fog/end_color", Variant::COLOR, PROPERTY_HINT_COLOR_NO_ALPHA, "", 'f', Environment::FX_PARAM_FOG_END_COLOR },
	{ "fog/attenuation", Variant::REAL, PROPERTY_HINT_EXP_EASING, "", 'f', Environment::FX_PARAM_FOG_ATTENUATION },
	{ "fog/bg", Variant::BOOL, PROPERTY_HINT_NONE, "", 'f', Environment::FX_PARAM_FOG_BG },
	{ "bcs/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_BCS },
	{ "bcs/brightness", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,8,0.01", 'f', Environment::FX_PARAM_BCS_BRIGHTNESS },
	{ "bcs/contrast", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,8,0.01", 'f', Environment::FX_PARAM_BCS_CONTRAST },
	{ "bcs/saturation", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,8,0.01", 'f', Environment::FX_PARAM_BCS_SATURATION },
	{ "srgb/enabled", Variant::BOOL, PROPERTY_HINT_NONE, "", 'e', Environment::FX_SRGB },
};

} // namespace

// Like the other setters, this checks the value, keeps a copy for the getter and then passes it to
// the visual server. The copy and the server agree only as long as changes come through here.
void Environment::set_background(BG p_bg) {
	// A mode outside 0 to BG_MAX - 1 is reported and dropped before either the copy or the server
	// has changed.
	ERR_FAIL_INDEX(p_bg, BG_MAX);
	bg_mode = p_bg;
	// The cast carries the bare number across, so BG and VisualServer::EnvironmentBG must give the
	// same number to the same mode. Reordering one of them alone would select a different
	// background with no compile error. The casts in the three setters below rest on the same
	// rule.
	VisualServer::get_singleton()->environment_set_background(environment, (VisualServer::EnvironmentBG)p_bg);
}

Environment::BG Environment::get_background() const {
	// Answered from the local copy, with no call to the server. The constructor sets a mode, so
	// there is a value from the start.
	return bg_mode;
}

void Environment::set_background_param(BGParam p_param, const Variant &p_value) {
	// This guards the array write below: scripts can pass any integer as the parameter.
	ERR_FAIL_INDEX(p_param, BG_PARAM_MAX);
	bg_param[p_param] = p_value;
	// Sent whatever the current mode is. A colour set while the mode is BG_TEXTURE is kept on both
	// sides, so mode and parameters can be set in either order, as happens when stored properties
	// are applied one by one.
	VisualServer::get_singleton()->environment_set_background_param(environment, (VisualServer::EnvironmentBGParam)p_param, p_value);
}

Variant Environment::get_background_param(BGParam p_param) const {
	// An index out of range gives a nil Variant after the error is reported.
	ERR_FAIL_INDEX_V(p_param, BG_PARAM_MAX, Variant());
	return bg_param[p_param];
}

// Switches one effect without touching its parameters, so turning glow off and on again keeps its
// blur settings.
void Environment::set_enable_fx(Fx p_effect, bool p_enabled) {
	ERR_FAIL_INDEX(p_effect, FX_MAX);
	fx_enabled[p_effect] = p_enabled;
	VisualServer::get_singleton()->environment_set_enable_fx(environment, (VisualServer::EnvironmentFx)p_effect, p_enabled);
}

bool Environment::is_fx_enabled(Fx p_effect) const {
	// A bad index also answers false, so the result alone doesn't tell an unknown effect from a
	// disabled one.
	ERR_FAIL_INDEX_V(p_effect, FX_MAX, false);
	return fx_enabled[p_effect];
}

// Doesn't look at whether the effect concerned is enabled: the value is stored and sent either
// way, and is already in place when the effect is switched on.
void Environment::fx_set_param(FxParam p_param, const Variant &p_value) {
	ERR_FAIL_INDEX(p_param, FX_PARAM_MAX);
	fx_param[p_param] = p_value;
	VisualServer::get_singleton()->environment_fx_set_param(environment, (VisualServer::EnvironmentFxParam)p_param, p_value);
}

Variant Environment::fx_get_param(FxParam p_param) const {
	ERR_FAIL_INDEX_V(p_param, FX_PARAM_MAX, Variant());
	// Returns the value last set, even if it lies outside the range shown for the property.
	return fx_param[p_param];
}

// The handle stays owned by this object. Whoever receives it must not free it, nor use it after
// the environment is destroyed.
RID Environment::get_rid() const {
	return environment;
}

// Makes the class reachable from scripts and the property system: first the methods, then the
// properties built on them, then the constants that serve as their arguments. A new parameter
// needs its enum value, a row in the table, a constant here and a default in the constructor.
void Environment::_bind_methods() {
	// The names bound here are repeated as strings in the add_property calls below, so a method
	// renamed in one place must be renamed in the other.
	ObjectTypeDB::bind_method("set_background", &Environment::set_background);
	ObjectTypeDB::bind_method("get_background", &Environment::get_background);
	ObjectTypeDB::bind_method("set_background_param", &Environment::set_background_param);
	ObjectTypeDB::bind_method("get_background_param", &Environment::get_background_param);
	ObjectTypeDB::bind_method("set_enable_fx", &Environment::set_enable_fx);
	ObjectTypeDB::bind_method("is_fx_enabled", &Environment::is_fx_enabled);
	ObjectTypeDB::bind_method("fx_set_param", &Environment::fx_set_param);
	ObjectTypeDB::bind_method("fx_get_param", &Environment::fx_get_param);

	const StringName type = get_type_static();
	// Walks the table from top to bottom, so moving a row changes the registration order.
	for (const EnvironmentProperty &p : environment_properties) {
		const PropertyInfo info(p.type, p.name, p.hint, p.hint_string);
		// Many properties share one setter, told apart by the index. For example, the row
		// "glow/enabled" has kind 'e' and index FX_GLOW, so writing true to it comes down to
		// set_enable_fx(FX_GLOW, true), and reading it to is_fx_enabled(FX_GLOW).
		switch (p.kind) {
			// The mode has a setter of its own that takes just the value, so no index is given.
			case 'm':
				ObjectTypeDB::add_property(type, info, "set_background", "get_background");
				break;
			case 'e':
				ObjectTypeDB::add_property(type, info, "set_enable_fx", "is_fx_enabled", p.index);
				break;
			case 'b':
				ObjectTypeDB::add_property(type, info, "set_background_param", "get_background_param", p.index);
				break;
			// Takes the 'f' rows, the largest group.
			default:
				ObjectTypeDB::add_property(type, info, "fx_set_param", "fx_get_param", p.index);
				break;
		}
	}

	// These names are visible to scripts, so removing or renaming one breaks scripts that use it.
	ObjectTypeDB::bind_integer_constant(type, "BG_KEEP", BG_KEEP);
	ObjectTypeDB::bind_integer_constant(type, "BG_DEFAULT_COLOR", BG_DEFAULT_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "BG_COLOR", BG_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "BG_TEXTURE", BG_TEXTURE);
	ObjectTypeDB::bind_integer_constant(type, "BG_CUBEMAP", BG_CUBEMAP);
	ObjectTypeDB::bind_integer_constant(type, "BG_CANVAS", BG_CANVAS);
	ObjectTypeDB::bind_integer_constant(type, "BG_MAX", BG_MAX);
	// Indices for set_background_param and get_background_param, not background modes.
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_CANVAS_MAX_LAYER", BG_PARAM_CANVAS_MAX_LAYER);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_COLOR", BG_PARAM_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_TEXTURE", BG_PARAM_TEXTURE);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_CUBEMAP", BG_PARAM_CUBEMAP);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_ENERGY", BG_PARAM_ENERGY);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_SCALE", BG_PARAM_SCALE);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_GLOW", BG_PARAM_GLOW);
	ObjectTypeDB::bind_integer_constant(type, "BG_PARAM_MAX", BG_PARAM_MAX);
	ObjectTypeDB::bind_integer_constant(type, "FX_AMBIENT_LIGHT", FX_AMBIENT_LIGHT);
	ObjectTypeDB::bind_integer_constant(type, "FX_FXAA", FX_FXAA);
	ObjectTypeDB::bind_integer_constant(type, "FX_GLOW", FX_GLOW);
	ObjectTypeDB::bind_integer_constant(type, "FX_DOF_BLUR", FX_DOF_BLUR);
	ObjectTypeDB::bind_integer_constant(type, "FX_HDR", FX_HDR);
	ObjectTypeDB::bind_integer_constant(type, "FX_FOG", FX_FOG);
	ObjectTypeDB::bind_integer_constant(type, "FX_BCS", FX_BCS);
	ObjectTypeDB::bind_integer_constant(type, "FX_SRGB", FX_SRGB);
	ObjectTypeDB::bind_integer_constant(type, "FX_MAX", FX_MAX);
	// Values for FX_PARAM_GLOW_BLUR_BLEND_MODE, not effects. They follow the order of the
	// "Additive,Screen,SoftLight" hint in the table.
	ObjectTypeDB::bind_integer_constant(type, "FX_BLUR_BLEND_MODE_ADDITIVE", FX_BLUR_BLEND_MODE_ADDITIVE);
	ObjectTypeDB::bind_integer_constant(type, "FX_BLUR_BLEND_MODE_SCREEN", FX_BLUR_BLEND_MODE_SCREEN);
	ObjectTypeDB::bind_integer_constant(type, "FX_BLUR_BLEND_MODE_SOFTLIGHT", FX_BLUR_BLEND_MODE_SOFTLIGHT);
	// Values for FX_PARAM_HDR_TONEMAPPER, in the order of the names in that property's enum hint.
	ObjectTypeDB::bind_integer_constant(type, "FX_HDR_TONE_MAPPER_LINEAR", FX_HDR_TONE_MAPPER_LINEAR);
	ObjectTypeDB::bind_integer_constant(type, "FX_HDR_TONE_MAPPER_LOG", FX_HDR_TONE_MAPPER_LOG);
	ObjectTypeDB::bind_integer_constant(type, "FX_HDR_TONE_MAPPER_REINHARDT", FX_HDR_TONE_MAPPER_REINHARDT);
	ObjectTypeDB::bind_integer_constant(type, "FX_HDR_TONE_MAPPER_REINHARDT_AUTOWHITE", FX_HDR_TONE_MAPPER_REINHARDT_AUTOWHITE);
	// From here on, indices for fx_set_param and fx_get_param.
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_AMBIENT_LIGHT_COLOR", FX_PARAM_AMBIENT_LIGHT_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_AMBIENT_LIGHT_ENERGY", FX_PARAM_AMBIENT_LIGHT_ENERGY);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLUR_PASSES", FX_PARAM_GLOW_BLUR_PASSES);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLUR_SCALE", FX_PARAM_GLOW_BLUR_SCALE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLUR_STRENGTH", FX_PARAM_GLOW_BLUR_STRENGTH);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLUR_BLEND_MODE", FX_PARAM_GLOW_BLUR_BLEND_MODE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLOOM", FX_PARAM_GLOW_BLOOM);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_GLOW_BLOOM_TRESHOLD", FX_PARAM_GLOW_BLOOM_TRESHOLD);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_DOF_BLUR_PASSES", FX_PARAM_DOF_BLUR_PASSES);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_DOF_BLUR_BEGIN", FX_PARAM_DOF_BLUR_BEGIN);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_DOF_BLUR_RANGE", FX_PARAM_DOF_BLUR_RANGE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_TONEMAPPER", FX_PARAM_HDR_TONEMAPPER);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_EXPOSURE", FX_PARAM_HDR_EXPOSURE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_WHITE", FX_PARAM_HDR_WHITE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_GLOW_TRESHOLD", FX_PARAM_HDR_GLOW_TRESHOLD);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_GLOW_SCALE", FX_PARAM_HDR_GLOW_SCALE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_MIN_LUMINANCE", FX_PARAM_HDR_MIN_LUMINANCE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_MAX_LUMINANCE", FX_PARAM_HDR_MAX_LUMINANCE);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED", FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_FOG_BEGIN", FX_PARAM_FOG_BEGIN);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_FOG_ATTENUATION", FX_PARAM_FOG_ATTENUATION);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_FOG_BEGIN_COLOR", FX_PARAM_FOG_BEGIN_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_FOG_END_COLOR", FX_PARAM_FOG_END_COLOR);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_FOG_BG", FX_PARAM_FOG_BG);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_BCS_BRIGHTNESS", FX_PARAM_BCS_BRIGHTNESS);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_BCS_CONTRAST", FX_PARAM_BCS_CONTRAST);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_BCS_SATURATION", FX_PARAM_BCS_SATURATION);
	ObjectTypeDB::bind_integer_constant(type, "FX_PARAM_MAX", FX_PARAM_MAX);
}

Environment::Environment() {
	// Must come first, since each setter called below sends its value to this handle. The visual
	// server therefore has to exist before an Environment is made.
	environment = VisualServer::get_singleton()->environment_create();

	// The defaults go through the public setters rather than straight into the fields, so that the
	// local copies and the server start out equal.
	set_background(BG_DEFAULT_COLOR);
	set_background_param(BG_PARAM_COLOR, Color(0, 0, 0));
	// Null references: no texture and no cubemap are chosen until someone sets them.
	set_background_param(BG_PARAM_TEXTURE, Ref<ImageTexture>());
	set_background_param(BG_PARAM_CUBEMAP, Ref<CubeMap>());
	set_background_param(BG_PARAM_ENERGY, 1.0);
	set_background_param(BG_PARAM_SCALE, 1.0);
	set_background_param(BG_PARAM_GLOW, 0.0);
	// The server starts at layer 0; saying so keeps the getter from
	// answering nil for what is drawn.
	set_background_param(BG_PARAM_CANVAS_MAX_LAYER, 0);

	// Effects start switched off. Running up to FX_MAX means an effect added to the enum before it
	// is covered without a change here.
	for (int i = 0; i < FX_MAX; i++)
		set_enable_fx(Fx(i), false);

	// Parameters get their defaults although the effects are off, so the getters have a value to
	// return and an effect enabled later starts from these numbers.
	fx_set_param(FX_PARAM_AMBIENT_LIGHT_COLOR, Color(0, 0, 0));
	fx_set_param(FX_PARAM_AMBIENT_LIGHT_ENERGY, 1.0);
	fx_set_param(FX_PARAM_GLOW_BLUR_PASSES, 1);
	fx_set_param(FX_PARAM_GLOW_BLUR_SCALE, 1);
	fx_set_param(FX_PARAM_GLOW_BLUR_STRENGTH, 1);
	fx_set_param(FX_PARAM_GLOW_BLUR_BLEND_MODE, FX_BLUR_BLEND_MODE_ADDITIVE);
	fx_set_param(FX_PARAM_GLOW_BLOOM, 0.0);
	fx_set_param(FX_PARAM_GLOW_BLOOM_TRESHOLD, 0.5);
	fx_set_param(FX_PARAM_DOF_BLUR_PASSES, 1);
	fx_set_param(FX_PARAM_DOF_BLUR_BEGIN, 100.0);
	fx_set_param(FX_PARAM_DOF_BLUR_RANGE, 10.0);
	fx_set_param(FX_PARAM_HDR_TONEMAPPER, FX_HDR_TONE_MAPPER_LINEAR);
	fx_set_param(FX_PARAM_HDR_EXPOSURE, 0.4);
	fx_set_param(FX_PARAM_HDR_WHITE, 1.0);
	fx_set_param(FX_PARAM_HDR_GLOW_TRESHOLD, 0.95);
	fx_set_param(FX_PARAM_HDR_GLOW_SCALE, 0.2);
	// The lower luminance limit starts below the upper one, 0.4 against 8.0. The setter compares
	// neither with the other, so keeping them in order is up to the caller.
	fx_set_param(FX_PARAM_HDR_MIN_LUMINANCE, 0.4);
	fx_set_param(FX_PARAM_HDR_MAX_LUMINANCE, 8.0);
	fx_set_param(FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED, 0.5);
	fx_set_param(FX_PARAM_FOG_BEGIN, 100.0);
	fx_set_param(FX_PARAM_FOG_ATTENUATION, 1.0);
	fx_set_param(FX_PARAM_FOG_BEGIN_COLOR, Color(0, 0, 0));
	fx_set_param(FX_PARAM_FOG_END_COLOR, Color(0, 0, 0));
	fx_set_param(FX_PARAM_FOG_BG, true);
	fx_set_param(FX_PARAM_BCS_BRIGHTNESS, 1.0);
	fx_set_param(FX_PARAM_BCS_CONTRAST, 1.0);
	fx_set_param(FX_PARAM_BCS_SATURATION, 1.0);
}

Environment::~Environment() {
	// Gives back the handle made in the constructor, so the visual server must outlive every
	// Environment. Copies of the handle obtained through get_rid are stale from here on.
	VisualServer::get_singleton()->free(environment);
}
