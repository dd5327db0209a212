/*************************************************************************/
/*  environment.h                                                        */
/*************************************************************************/
// Environment: the background and screen-effect settings of a 3D view,
// around one visual-server environment. Every setter stores and forwards at
// once; every getter answers from the copy and never asks the server.
//
// The constructor sends every initial value, also the canvas layer and the
// glow blend mode, so the copy and the server agree from the start.
// Main thread only.
#ifndef VARLO_SCENE_RESOURCES_ENVIRONMENT_H
#define VARLO_SCENE_RESOURCES_ENVIRONMENT_H

#include "core/resource.h"
#include "core/rid.h"
#include "servers/visual_server.h"

/// Background mode, seven background parameters, eight effects and their
/// 27 parameters; values are kept untyped, as given.
class Environment : public Resource {
	OBJ_TYPE(Environment, Resource);

public:
	// Each value is taken from the visual server's enum, so the two numberings cannot drift apart
	// and no translation table is needed. The fixed int type lets a variable of this type hold a
	// number outside the list, which is what makes a range check on it meaningful.
	enum BG : int {
		BG_KEEP = VisualServer::ENV_BG_KEEP,
		BG_DEFAULT_COLOR = VisualServer::ENV_BG_DEFAULT_COLOR,
		BG_COLOR = VisualServer::ENV_BG_COLOR,
		BG_TEXTURE = VisualServer::ENV_BG_TEXTURE,
		BG_CUBEMAP = VisualServer::ENV_BG_CUBEMAP,
		BG_CANVAS = VisualServer::ENV_BG_CANVAS,
		// A bound, not a mode: the first number set_background refuses.
		BG_MAX = VisualServer::ENV_BG_MAX,
	};

	// These are indices into bg_param as well as the server's own parameter numbers, so one value
	// serves for the copy and for the server.
	enum BGParam : int {
		BG_PARAM_CANVAS_MAX_LAYER = VisualServer::ENV_BG_PARAM_CANVAS_MAX_LAYER,
		BG_PARAM_COLOR = VisualServer::ENV_BG_PARAM_COLOR,
		BG_PARAM_TEXTURE = VisualServer::ENV_BG_PARAM_TEXTURE,
		BG_PARAM_CUBEMAP = VisualServer::ENV_BG_PARAM_CUBEMAP,
		BG_PARAM_ENERGY = VisualServer::ENV_BG_PARAM_ENERGY,
		BG_PARAM_SCALE = VisualServer::ENV_BG_PARAM_SCALE,
		BG_PARAM_GLOW = VisualServer::ENV_BG_PARAM_GLOW,
		// Sizes bg_param, so it has to stay above every index listed here.
		BG_PARAM_MAX = VisualServer::ENV_BG_PARAM_MAX,
	};

	// Indices into fx_enabled. An effect's parameters are numbered separately, in FxParam.
	enum Fx : int {
		FX_AMBIENT_LIGHT = VisualServer::ENV_FX_AMBIENT_LIGHT,
		FX_FXAA = VisualServer::ENV_FX_FXAA,
		FX_GLOW = VisualServer::ENV_FX_GLOW,
		FX_DOF_BLUR = VisualServer::ENV_FX_DOF_BLUR,
		FX_HDR = VisualServer::ENV_FX_HDR,
		FX_FOG = VisualServer::ENV_FX_FOG,
		FX_BCS = VisualServer::ENV_FX_BCS,
		FX_SRGB = VisualServer::ENV_FX_SRGB,
		FX_MAX = VisualServer::ENV_FX_MAX,
	};

	// Numbered by position, not taken from the server: ADDITIVE is 0, SCREEN 1, SOFTLIGHT 2.
	// Inserting a mode before the end renumbers those after it, and a number kept elsewhere would
	// then select another mode.
	enum FxBlurBlendMode : int {
		FX_BLUR_BLEND_MODE_ADDITIVE,
		FX_BLUR_BLEND_MODE_SCREEN,
		FX_BLUR_BLEND_MODE_SOFTLIGHT,
	};

	// Also numbered by position, from LINEAR as 0 to REINHARDT_AUTOWHITE as 3. There is no closing
	// MAX entry, so a range check has to name the last mapper.
	enum FxHDRToneMapper : int {
		FX_HDR_TONE_MAPPER_LINEAR,
		FX_HDR_TONE_MAPPER_LOG,
		FX_HDR_TONE_MAPPER_REINHARDT,
		FX_HDR_TONE_MAPPER_REINHARDT_AUTOWHITE,
	};

	// One numbering runs through the parameters of all effects, so a value indexes fx_param
	// directly. Nothing but the name ties a parameter to its effect.
	enum FxParam : int {
		FX_PARAM_AMBIENT_LIGHT_COLOR = VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_COLOR,
		FX_PARAM_AMBIENT_LIGHT_ENERGY = VisualServer::ENV_FX_PARAM_AMBIENT_LIGHT_ENERGY,
		FX_PARAM_GLOW_BLUR_PASSES = VisualServer::ENV_FX_PARAM_GLOW_BLUR_PASSES,
		FX_PARAM_GLOW_BLUR_SCALE = VisualServer::ENV_FX_PARAM_GLOW_BLUR_SCALE,
		FX_PARAM_GLOW_BLUR_STRENGTH = VisualServer::ENV_FX_PARAM_GLOW_BLUR_STRENGTH,
		FX_PARAM_GLOW_BLUR_BLEND_MODE = VisualServer::ENV_FX_PARAM_GLOW_BLUR_BLEND_MODE,
		FX_PARAM_GLOW_BLOOM = VisualServer::ENV_FX_PARAM_GLOW_BLOOM,
		FX_PARAM_GLOW_BLOOM_TRESHOLD = VisualServer::ENV_FX_PARAM_GLOW_BLOOM_TRESHOLD,
		FX_PARAM_DOF_BLUR_PASSES = VisualServer::ENV_FX_PARAM_DOF_BLUR_PASSES,
		FX_PARAM_DOF_BLUR_BEGIN = VisualServer::ENV_FX_PARAM_DOF_BLUR_BEGIN,
		FX_PARAM_DOF_BLUR_RANGE = VisualServer::ENV_FX_PARAM_DOF_BLUR_RANGE,
		FX_PARAM_HDR_TONEMAPPER = VisualServer::ENV_FX_PARAM_HDR_TONEMAPPER,
		FX_PARAM_HDR_EXPOSURE = VisualServer::ENV_FX_PARAM_HDR_EXPOSURE,
		FX_PARAM_HDR_WHITE = VisualServer::ENV_FX_PARAM_HDR_WHITE,
		FX_PARAM_HDR_GLOW_TRESHOLD = VisualServer::ENV_FX_PARAM_HDR_GLOW_TRESHOLD,
		FX_PARAM_HDR_GLOW_SCALE = VisualServer::ENV_FX_PARAM_HDR_GLOW_SCALE,
		FX_PARAM_HDR_MIN_LUMINANCE = VisualServer::ENV_FX_PARAM_HDR_MIN_LUMINANCE,
		FX_PARAM_HDR_MAX_LUMINANCE = VisualServer::ENV_FX_PARAM_HDR_MAX_LUMINANCE,
		FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED = VisualServer::ENV_FX_PARAM_HDR_EXPOSURE_ADJUST_SPEED,
		FX_PARAM_FOG_BEGIN = VisualServer::ENV_FX_PARAM_FOG_BEGIN,
		FX_PARAM_FOG_BEGIN_COLOR = VisualServer::ENV_FX_PARAM_FOG_BEGIN_COLOR,
		FX_PARAM_FOG_END_COLOR = VisualServer::ENV_FX_PARAM_FOG_END_COLOR,
		FX_PARAM_FOG_ATTENUATION = VisualServer::ENV_FX_PARAM_FOG_ATTENUATION,
		FX_PARAM_FOG_BG = VisualServer::ENV_FX_PARAM_FOG_BG,
		FX_PARAM_BCS_BRIGHTNESS = VisualServer::ENV_FX_PARAM_BCS_BRIGHTNESS,
		FX_PARAM_BCS_CONTRAST = VisualServer::ENV_FX_PARAM_BCS_CONTRAST,
		FX_PARAM_BCS_SATURATION = VisualServer::ENV_FX_PARAM_BCS_SATURATION,
		FX_PARAM_MAX = VisualServer::ENV_FX_PARAM_MAX,
	};

private:
	// This initializer sets the copy alone; the server learns the mode when the constructor sends
	// it.
	BG bg_mode = BG_DEFAULT_COLOR;
	// Variant, because the parameters differ in type: a colour, a texture and plain numbers share
	// the array.
	Variant bg_param[BG_PARAM_MAX];
	// Plain bools without an initializer have no defined value, so all FX_MAX entries must be
	// written before is_fx_enabled can read one.
	bool fx_enabled[FX_MAX];
	Variant fx_param[FX_PARAM_MAX];
	RID environment; // owned

protected:
	static void _bind_methods();

public:
	/// 0 to BG_MAX-1; anything else is reported and changes nothing.
	void set_background(BG p_bg);
	BG get_background() const;
	void set_background_param(BGParam p_param, const Variant &p_value);
	Variant get_background_param(BGParam p_param) const;
	void set_enable_fx(Fx p_effect, bool p_enabled);
	bool is_fx_enabled(Fx p_effect) const;
	void fx_set_param(FxParam p_param, const Variant &p_value);
	Variant fx_get_param(FxParam p_param) const;

	/// The server environment.
	RID get_rid() const override;

	// Of the settings, bg_mode alone has an initializer; the first values of the effect flags and
	// of both parameter arrays are left to this constructor.
	Environment();
	// The override compiles only while the base destructor is virtual, so destroying the object
	// through a Resource pointer also reaches this destructor and the owned environment.
	~Environment() override;
};

#endif // VARLO_SCENE_RESOURCES_ENVIRONMENT_H
