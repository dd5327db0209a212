/*************************************************************************/
/*  rasterizer_gles2_environment.cpp                                     */
/*************************************************************************/
// Environments of the GLES2 back end: a background mode with its parameters
// and the switchable post-process effects with theirs. The record only holds
// values; the drawing half interprets them when it draws a scene, so nothing
// here validates a value, only the indexes that address the arrays.
//
// RASTERIZER_OPS_BY_HAND: the bodies of operations of servers/visual/rasterizer_ops.h.

#include "drivers/gles2/rasterizer_gles2_private.h"

RID RasterizerGLES2::environment_create() {

	Environment *env = memnew(Environment);
	ERR_FAIL_COND_V(!env, RID());
	return environment_owner.make_rid(env);
}

void RasterizerGLES2::environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {

	// ENV_BG_MAX is no mode: it is what the getter answers on failure.
	ERR_FAIL_INDEX(p_bg, VisualServer::ENV_BG_MAX);
	Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND(!env);
	env->bg_mode = p_bg;
}

VisualServer::EnvironmentBG RasterizerGLES2::environment_get_background(RID p_env) {

	const Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND_V(!env, VisualServer::ENV_BG_MAX);
	return env->bg_mode;
}

void RasterizerGLES2::environment_set_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param, const Variant &p_value) {

	ERR_FAIL_INDEX(p_param, VisualServer::ENV_BG_PARAM_MAX);
	Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND(!env);
	env->bg_param[p_param] = p_value;
}

Variant RasterizerGLES2::environment_get_background_param(RID p_env, VisualServer::EnvironmentBGParam p_param) {

	ERR_FAIL_INDEX_V(p_param, VisualServer::ENV_BG_PARAM_MAX, Variant());
	const Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND_V(!env, Variant());
	return env->bg_param[p_param];
}

void RasterizerGLES2::environment_set_enable_fx(RID p_env, VisualServer::EnvironmentFx p_effect, bool p_enabled) {

	ERR_FAIL_INDEX(p_effect, VisualServer::ENV_FX_MAX);
	Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND(!env);
	env->fx_enabled[p_effect] = p_enabled;
}

bool RasterizerGLES2::environment_is_fx_enabled(RID p_env, VisualServer::EnvironmentFx p_effect) {

	ERR_FAIL_INDEX_V(p_effect, VisualServer::ENV_FX_MAX, false);
	const Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND_V(!env, false);
	return env->fx_enabled[p_effect];
}

void RasterizerGLES2::environment_fx_set_param(RID p_env, VisualServer::EnvironmentFxParam p_param, const Variant &p_value) {

	ERR_FAIL_INDEX(p_param, VisualServer::ENV_FX_PARAM_MAX);
	Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND(!env);
	env->fx_param[p_param] = p_value;
}

Variant RasterizerGLES2::environment_fx_get_param(RID p_env, VisualServer::EnvironmentFxParam p_param) {

	ERR_FAIL_INDEX_V(p_param, VisualServer::ENV_FX_PARAM_MAX, Variant());
	const Environment *env = environment_owner.get(p_env);
	ERR_FAIL_COND_V(!env, Variant());
	return env->fx_param[p_param];
}
