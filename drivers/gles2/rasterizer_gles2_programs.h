/*************************************************************************/
/*  rasterizer_gles2_programs.h                                          */
/*************************************************************************/
// The built-in GL program classes and the translator the driver owns, for
// the driver's own sources (the class header only names them).
#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H

#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles2/shaders/blur_shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H
