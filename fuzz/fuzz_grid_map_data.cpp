/*************************************************************************/
/*  fuzz_grid_map_data.cpp                                               */
/*************************************************************************/
// A grid map's stored "data" dictionary from any bytes (decode_variant, as
// a resource file would give it). Whatever the map accepts must write back
// as whole cell triples that load into the same cells, every item within
// 16 bits and every orientation within 5, and the map must free cleanly.
#include "fuzz_env.h"
#include "fuzz_null_visual_server.h"

#include "core/io/marshalls.h"
#include "core/object_type_db.h"
#include "modules/gridmap/grid_map.h"
#include "scene/main/node.h"
#include "scene/scene_string_names.h"

namespace {

void fuzz_grid_map_start() {
	static bool started = false;
	if (started)
		return;
	started = true;
	varlo_fuzz::start_core();
	memnew(FuzzNullVisualServer); // the singleton, for the life of the process
	SceneStringNames::create();
	Node::init_node_hrcr();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<Spatial>();
	ObjectTypeDB::register_type<MeshLibrary>();
	ObjectTypeDB::register_type<GridMap>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_grid_map_start();
	if (p_size > (1 << 16))
		return 0;
	Variant value;
	if (decode_variant(value, p_data, (int)p_size) != OK)
		return 0;

	GridMap *map = memnew(GridMap);
	map->set("data", value);
	Dictionary written = map->get("data");
	DVector<int> cells = written["cells"];
	if (cells.size() != map->get_cell_count() * 3)
		__builtin_trap();
	for (int i = 0; i < cells.size(); i += 3) {
		int x = int16_t(cells[i] & 0xFFFF), y = int16_t(cells[i] >> 16), z = int16_t(cells[i + 1] & 0xFFFF);
		if ((cells[i + 1] >> 16) != 0)
			__builtin_trap();
		int item = map->get_cell_item(x, y, z);
		int rot = map->get_cell_item_orientation(x, y, z);
		if (item < 0 || item > 65535 || rot < 0 || rot > 31 || item != (cells[i + 2] & 0xFFFF))
			__builtin_trap();
	}

	GridMap *again = memnew(GridMap);
	again->set("data", written);
	Dictionary rewritten = again->get("data");
	if (DVector<int>(rewritten["cells"]).size() != cells.size())
		__builtin_trap();
	memdelete(again);
	memdelete(map);
	return 0;
}
