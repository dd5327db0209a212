/*************************************************************************/
/*  performance.cpp                                                      */
/*************************************************************************/
#include "main/performance.h"

#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/resource.h"
#include "scene/main/scene_tree.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

// Answers numbered performance queries with a single float, taken from whichever part of the
// engine owns the figure. Step times come from two members filled through the setters, renderer
// and 3D physics figures pass through two helpers that cope with an absent server, and the
// remaining numbers are read directly or are a plain 0. The name table and the script constants
// are separate lists in the order of the enum, so a monitor that is added or moved must change in
// each of them. The constructor publishes the object through the static pointer and the destructor
// withdraws it.
Performance *Performance::singleton = nullptr;

// Indexed by Monitor. "video/texure_mem" is the name scripts already use.
static const char *const performance_monitor_names[Performance::MONITOR_MAX] = {
	"time/fps",
	"time/process",
	"time/fixed_process",
	"memory/static",
	"memory/dynamic",
	"memory/static_max",
	"memory/dynamic_max",
	"memory/msg_buf_max",
	"object/objects",
	"object/resources",
	"object/nodes",
	"raster/objects_drawn",
	"raster/vertices_drawn",
	"raster/mat_changes",
	"raster/shader_changes",
	"raster/surface_changes",
	"raster/draw_calls",
	"video/video_mem",
	"video/texure_mem",
	"video/vertex_mem",
	"video/video_mem_max",
	"physics_2d/active_objects",
	"physics_2d/collision_pairs",
	"physics_2d/islands",
	"physics_3d/active_objects",
	"physics_3d/collision_pairs",
	"physics_3d/islands",
};

void Performance::_bind_methods() {
	ObjectTypeDB::bind_method("get_monitor", &Performance::get_monitor);

	// An entry's position is its number: 27 monitors plus the end marker make 28 strings. A
	// forgotten entry would still compile and leave a null pointer at the end, and a swapped pair
	// would hand scripts the wrong number.
	static const char *const constant_names[MONITOR_MAX + 1] = {
		"TIME_FPS",
		"TIME_PROCESS",
		"TIME_FIXED_PROCESS",
		"MEMORY_STATIC",
		"MEMORY_DYNAMIC",
		"MEMORY_STATIC_MAX",
		"MEMORY_DYNAMIC_MAX",
		"MEMORY_MESSAGE_BUFFER_MAX",
		"OBJECT_COUNT",
		"OBJECT_RESOURCE_COUNT",
		"OBJECT_NODE_COUNT",
		"RENDER_OBJECTS_IN_FRAME",
		"RENDER_VERTICES_IN_FRAME",
		"RENDER_MATERIAL_CHANGES_IN_FRAME",
		"RENDER_SHADER_CHANGES_IN_FRAME",
		"RENDER_SURFACE_CHANGES_IN_FRAME",
		"RENDER_DRAW_CALLS_IN_FRAME",
		"RENDER_VIDEO_MEM_USED",
		"RENDER_TEXTURE_MEM_USED",
		"RENDER_VERTEX_MEM_USED",
		"RENDER_USAGE_VIDEO_MEM_TOTAL",
		"PHYSICS_2D_ACTIVE_OBJECTS",
		"PHYSICS_2D_COLLISION_PAIRS",
		"PHYSICS_2D_ISLAND_COUNT",
		"PHYSICS_3D_ACTIVE_OBJECTS",
		"PHYSICS_3D_COLLISION_PAIRS",
		"PHYSICS_3D_ISLAND_COUNT",
		"MONITOR_MAX",
	};
	// The bound is inclusive so that the count is published too: entry 27 becomes MONITOR_MAX =
	// 27, and a script can loop over the numbers below it.
	for (int i = 0; i <= MONITOR_MAX; i++)
		ObjectTypeDB::bind_integer_constant("Performance", constant_names[i], i);
}

// The renderer numbers its statistics in another order than the monitors.
static float performance_render_info(VisualServer::RenderInfo p_info) {
	// Looked up on each call instead of being kept, so no pointer here can outlive the server.
	VisualServer *vs = VisualServer::get_singleton();
	return vs ? float(vs->get_render_info(p_info)) : 0;
}

static float performance_physics_3d_info(PhysicsServer::ProcessInfo p_info) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->get_process_info(p_info) : 0;
}

float Performance::get_monitor(int p_monitor) const {
	switch (p_monitor) {
		case TIME_FPS:
			return OS::get_singleton()->get_frames_per_second();
		case TIME_PROCESS:
			return _process_time;
		case TIME_FIXED_PROCESS:
			return _fixed_process_time;
		case MEMORY_STATIC:
			// A float holds whole numbers exactly up to 16777216; larger byte totals are rounded,
			// so 16777217 reads as 16777216.
			return float(Memory::get_static_mem_usage());
		case MEMORY_DYNAMIC:
			return float(Memory::get_dynamic_mem_usage());
		case MEMORY_STATIC_MAX:
			return float(Memory::get_static_mem_max_usage());
		case MEMORY_DYNAMIC_MAX:
			return float(Memory::get_dynamic_mem_available());
		case MEMORY_MESSAGE_BUFFER_MAX:
			return MessageQueue::get_singleton() ? float(MessageQueue::get_singleton()->get_max_buffer_usage()) : 0;
		case OBJECT_COUNT:
			return float(ObjectDB::get_object_count());
		case OBJECT_RESOURCE_COUNT:
			return float(ResourceCache::get_cached_resource_count());
		// The braces are required: without them the later case labels would jump past the
		// initialisation of tree.
		case OBJECT_NODE_COUNT: {
			// The cast gives null when the main loop is not a SceneTree, and the count is then 0.
			SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
			return tree ? float(tree->get_node_count()) : 0;
		}
		case RENDER_OBJECTS_IN_FRAME:
			return performance_render_info(VisualServer::INFO_OBJECTS_IN_FRAME);
		case RENDER_VERTICES_IN_FRAME:
			return performance_render_info(VisualServer::INFO_VERTICES_IN_FRAME);
		case RENDER_MATERIAL_CHANGES_IN_FRAME:
			return performance_render_info(VisualServer::INFO_MATERIAL_CHANGES_IN_FRAME);
		case RENDER_SHADER_CHANGES_IN_FRAME:
			return performance_render_info(VisualServer::INFO_SHADER_CHANGES_IN_FRAME);
		case RENDER_SURFACE_CHANGES_IN_FRAME:
			return performance_render_info(VisualServer::INFO_SURFACE_CHANGES_IN_FRAME);
		case RENDER_DRAW_CALLS_IN_FRAME:
			return performance_render_info(VisualServer::INFO_DRAW_CALLS_IN_FRAME);
		case RENDER_VIDEO_MEM_USED:
			return performance_render_info(VisualServer::INFO_VIDEO_MEM_USED);
		case RENDER_TEXTURE_MEM_USED:
			return performance_render_info(VisualServer::INFO_TEXTURE_MEM_USED);
		case RENDER_VERTEX_MEM_USED:
			return performance_render_info(VisualServer::INFO_VERTEX_MEM_USED);
		case RENDER_USAGE_VIDEO_MEM_TOTAL:
			return performance_render_info(VisualServer::INFO_USAGE_VIDEO_MEM_TOTAL);
		// The counters of the 3D server's last step; 0 without a server.
		case PHYSICS_3D_ACTIVE_OBJECTS:
			return performance_physics_3d_info(PhysicsServer::INFO_ACTIVE_OBJECTS);
		case PHYSICS_3D_COLLISION_PAIRS:
			return performance_physics_3d_info(PhysicsServer::INFO_COLLISION_PAIRS);
		case PHYSICS_3D_ISLAND_COUNT:
			return performance_physics_3d_info(PhysicsServer::INFO_ISLAND_COUNT);
		// The 2D physics server is not part of the engine yet: nothing is
		// simulated, so its counts are 0.
		case PHYSICS_2D_ACTIVE_OBJECTS:
		case PHYSICS_2D_COLLISION_PAIRS:
		case PHYSICS_2D_ISLAND_COUNT:
		// Negative numbers, MONITOR_MAX and anything above it end here too, so a caller cannot
		// tell an unknown number from a monitor that reads 0.
		default:
			return 0;
	}
}

String Performance::get_monitor_name(int p_monitor) const {
	// Has to come before the array access: the valid numbers are 0 to 26, and any other would read
	// outside the table.
	ERR_FAIL_INDEX_V(p_monitor, MONITOR_MAX, String());
	return performance_monitor_names[p_monitor];
}

void Performance::set_process_time(float p_seconds) {
	_process_time = p_seconds;
}

void Performance::set_fixed_process_time(float p_seconds) {
	_fixed_process_time = p_seconds;
}

Performance::Performance() {
	singleton = this;
}

Performance::~Performance() {
	// With two instances, A and then B, the pointer names B; destroying A must not withdraw B.
	if (singleton == this)
		singleton = nullptr;
}
