/*************************************************************************/
/*  fuzz_packed_scene.cpp                                                */
/*************************************************************************/
// A scene's "_bundled" dictionary from any bytes (decode_variant, as a
// resource file or a packet would give it), read into a PackedScene and
// instanced. What the scene accepts must write back to a dictionary that
// reads into the same tables; what it builds must be a detached tree that
// frees cleanly.
#include "fuzz_env.h"

#include "core/io/marshalls.h"
#include "core/object_type_db.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/timer.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"

#include <vector>

namespace {

// The scene classes a scene file may name, registered once.
void fuzz_packed_scene_start() {
	static bool started = false;
	if (started)
		return;
	started = true;
	varlo_fuzz::start_core();
	SceneStringNames::create();
	Node::init_node_hrcr();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<PackedScene>();
	ObjectTypeDB::register_type<Timer>();
	ObjectTypeDB::register_type<ResourcePreloader>();
}

std::vector<uint8_t> fuzz_packed_scene_encode(const Variant &p_value) {
	int len = 0;
	if (encode_variant(p_value, nullptr, len) != OK)
		__builtin_trap();
	std::vector<uint8_t> out(len);
	if (encode_variant(p_value, out.data(), len) != OK)
		__builtin_trap();
	return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_packed_scene_start();
	if (p_size > (1 << 16))
		return 0;
	Variant value;
	if (decode_variant(value, p_data, (int)p_size) != OK || value.get_type() != Variant::DICTIONARY)
		return 0;

	Ref<PackedScene> scene = memnew(PackedScene);
	scene->_set_bundled_scene(value);

	// Written, read into a second scene and written again: the same bytes.
	Dictionary written = scene->_get_bundled_scene();
	Ref<PackedScene> again = memnew(PackedScene);
	again->_set_bundled_scene(written);
	if (fuzz_packed_scene_encode(again->_get_bundled_scene()) != fuzz_packed_scene_encode(written))
		__builtin_trap();

	if (scene->can_instance() != (int(written["node_count"]) > 0))
		__builtin_trap();
	Node *root = scene->instance(p_size & 1);
	if (root) {
		if (root->get_parent() || root->is_inside_tree())
			__builtin_trap();
		memdelete(root);
	}
	return 0;
}
