/*************************************************************************/
/*  rasterizer_gles2.h                                                   */
/*************************************************************************/
// Making the OpenGL driver: all that code outside drivers/gles2 needs (the
// platform layer, tools, benchmarks of the whole engine). The driver's class
// and records are private to the folder (rasterizer_gles2_private.h), so a
// change to them rebuilds only the driver and its own tests.
#ifndef VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_H
#define VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_H

class Rasterizer;

/// A new OpenGL driver, owned by the caller (memdelete); exactly one may
/// exist at a time. Reads the start-up settings and allocates the render
/// lists and the skinning buffer; makes no GL call (the visual server's init
/// does). p_compress_arrays and p_default_fragment_lighting have no effect.
Rasterizer *create_rasterizer_gles2(bool p_compress_arrays = false, bool p_keep_ram_copy = true, bool p_default_fragment_lighting = true, bool p_use_reload_hooks = false);

#endif // VARLO_DRIVERS_GLES2_RASTERIZER_GLES2_H
