// The built-in GL program classes the driver owns, for the driver's own
// sources. A program class that is not part of the build yet is left out:
// its pointer stays null and the code that would use it is skipped.
#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H

#include "drivers/gles2/shader_compiler_gles2.h"
#include "drivers/gles2/shaders/material_shader_gles2.h"

#if __has_include("drivers/gles2/shaders/canvas_shader_gles2.h")
#include "drivers/gles2/shaders/canvas_shader_gles2.h"
#define VARLO_GLES2_HAS_CANVAS_PROGRAM 1
#else
#define VARLO_GLES2_HAS_CANVAS_PROGRAM 0
#endif

#if __has_include("drivers/gles2/shaders/canvas_shadow_shader_gles2.h")
#include "drivers/gles2/shaders/canvas_shadow_shader_gles2.h"
#define VARLO_GLES2_HAS_CANVAS_SHADOW_PROGRAM 1
#else
#define VARLO_GLES2_HAS_CANVAS_SHADOW_PROGRAM 0
#endif

#if __has_include("drivers/gles2/shaders/copy_shader_gles2.h")
#include "drivers/gles2/shaders/copy_shader_gles2.h"
#define VARLO_GLES2_HAS_COPY_PROGRAM 1
#else
#define VARLO_GLES2_HAS_COPY_PROGRAM 0
#endif

#if __has_include("drivers/gles2/shaders/blur_shader_gles2.h")
#include "drivers/gles2/shaders/blur_shader_gles2.h"
#define VARLO_GLES2_HAS_BLUR_PROGRAM 1
#else
#define VARLO_GLES2_HAS_BLUR_PROGRAM 0
#endif

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_PROGRAMS_H
