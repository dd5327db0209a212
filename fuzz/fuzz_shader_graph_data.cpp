/*************************************************************************/
/*  fuzz_shader_graph_data.cpp                                           */
/*************************************************************************/
// A shader graph's stored form from any bytes: the bytes decode as a
// Variant (the binary resource format's own encoding), which becomes the
// "shaders" entry, or the whole form when it is a dictionary. Loading
// compiles at once; whatever loads must store again as the same shape and
// compile a second time.
#include "fuzz_env.h"
#include "fuzz_null_visual_server.h"

#include "core/io/marshalls.h"
#include "scene/resources/shader_graph.h"

#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static VisualServer *server = memnew(FuzzNullVisualServer);
	(void)server;
	if (p_size > (1 << 16))
		return 0;
	Variant v;
	if (decode_variant(v, p_data, (int)p_size) != OK)
		return 0;
	Dictionary form;
	if (v.get_type() == Variant::DICTIONARY)
		form = v;
	else
		form["shaders"] = v;

	Ref<ShaderGraph> graph = memnew(MaterialShaderGraph);
	graph->_set_data(form);
	const Dictionary back = graph->_get_data();
	const Array shaders = back["shaders"];
	if (shaders.size() != 3)
		abort();
	for (int t = 0; t < 3; t++) {
		if (Array(shaders[t]).size() % 6 != 0)
			abort();
	}
	graph->_update_shader();
	return 0;
}
