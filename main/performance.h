/*************************************************************************/
/*  performance.h                                                        */
/*************************************************************************/
#ifndef VARLO_MAIN_PERFORMANCE_H
#define VARLO_MAIN_PERFORMANCE_H

// The engine's monitors as numbers scripts can read one at a time. Only the
// two step times are kept here (the frame loop hands them over once a
// second); every other monitor is asked of its source at the moment of the
// query, so a reading is never stale.

#include "core/object.h"

class Performance : public Object {
	OBJ_TYPE(Performance, Object);

	static Performance *singleton;

	float _process_time = 0; // seconds, longest variable step of the last second
	float _fixed_process_time = 0; // seconds, longest fixed step of the last second

protected:
	static void _bind_methods();

public:
	/// The monitor numbers; scripts see them as constants of the class.
	enum Monitor {
		TIME_FPS,
		TIME_PROCESS,
		TIME_FIXED_PROCESS,
		MEMORY_STATIC,
		MEMORY_DYNAMIC,
		MEMORY_STATIC_MAX,
		MEMORY_DYNAMIC_MAX,
		MEMORY_MESSAGE_BUFFER_MAX,
		OBJECT_COUNT,
		OBJECT_RESOURCE_COUNT,
		OBJECT_NODE_COUNT,
		RENDER_OBJECTS_IN_FRAME,
		RENDER_VERTICES_IN_FRAME,
		RENDER_MATERIAL_CHANGES_IN_FRAME,
		RENDER_SHADER_CHANGES_IN_FRAME,
		RENDER_SURFACE_CHANGES_IN_FRAME,
		RENDER_DRAW_CALLS_IN_FRAME,
		RENDER_VIDEO_MEM_USED,
		RENDER_TEXTURE_MEM_USED,
		RENDER_VERTEX_MEM_USED,
		RENDER_USAGE_VIDEO_MEM_TOTAL,
		PHYSICS_2D_ACTIVE_OBJECTS,
		PHYSICS_2D_COLLISION_PAIRS,
		PHYSICS_2D_ISLAND_COUNT,
		PHYSICS_3D_ACTIVE_OBJECTS,
		PHYSICS_3D_COLLISION_PAIRS,
		PHYSICS_3D_ISLAND_COUNT,
		MONITOR_MAX
	};

	/// The value of monitor p_monitor (a Monitor number) now; 0 for a number
	/// outside the table. Taken as a plain number: scripts pass any integer.
	float get_monitor(int p_monitor) const;
	/// The display name of p_monitor; an index report and "" outside the table.
	String get_monitor_name(int p_monitor) const;

	/// Stores the longest variable step of the last second, in seconds.
	void set_process_time(float p_seconds);
	/// Stores the longest fixed step of the last second, in seconds.
	void set_fixed_process_time(float p_seconds);

	/// The instance made at start-up, or null.
	static Performance *get_singleton() { return singleton; }

	Performance();
	~Performance();
};

#endif // VARLO_MAIN_PERFORMANCE_H
