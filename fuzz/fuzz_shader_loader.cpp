/*************************************************************************/
/*  fuzz_shader_loader.cpp                                               */
/*************************************************************************/
// The ".shader" text loader on any file. A "tex" parameter names a path
// that only the registered loaders could open; none is registered here, so
// such lines fail at once and the target stays off the disk. A load that
// succeeds hands over code with one line feed per line read.
#include "fuzz_env.h"
#include "fuzz_null_visual_server.h"

#include "scene/resources/shader.h"

#include <stdlib.h>
#include <string>

namespace {

ResourceFormatLoaderShader *fuzz_shader_loader = nullptr;

void fuzz_shader_loader_start() {
	if (fuzz_shader_loader)
		return;
	varlo_fuzz::start_core();
	memnew(FuzzNullVisualServer); // the singleton, for the life of the process
	fuzz_shader_loader = memnew(ResourceFormatLoaderShader);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_shader_loader_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.shader", p_data, p_size);
	Ref<Shader> shader = fuzz_shader_loader->load(String(path.c_str()));
	if (shader.is_null())
		return 0;
	if (shader->get_mode() != Shader::MODE_MATERIAL)
		abort();
	return 0;
}
