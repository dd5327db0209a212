/*************************************************************************/
/*  test_performance.cpp                                                 */
/*************************************************************************/
// The monitors by number: names, the values kept here, the values read
// from their sources, and numbers outside the table.

#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "main/performance.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Asks a Performance object, made anew for each test, for its monitors by number and compares
// names, script constants and values. The number is the common key: the getters and the bound
// constants have to agree on it, from 0 up to 26. Two times are stored through setters, while
// object count, memory and renderer figures are fetched when asked for. For the renderer a fake
// server is put in place whose answers tell which statistic was requested.
class PerformanceMonitors : public ::testing::Test {
protected:
	Performance *perf = nullptr;
	void SetUp() override { perf = memnew(Performance); }
	void TearDown() override { memdelete(perf); }
};

TEST_F(PerformanceMonitors, NamesAndScriptConstants) {
	struct Row {
		int monitor;
		const char *name;
		const char *constant;
	};
	// The bare 18 and 26 pin the numbers themselves, where the other rows only show that enum,
	// name and constant agree. Names are compared letter for letter.
	const Row rows[] = {
		{ Performance::TIME_FPS, "time/fps", "TIME_FPS" },
		{ Performance::TIME_FIXED_PROCESS, "time/fixed_process", "TIME_FIXED_PROCESS" },
		{ Performance::MEMORY_DYNAMIC_MAX, "memory/dynamic_max", "MEMORY_DYNAMIC_MAX" },
		{ Performance::MEMORY_MESSAGE_BUFFER_MAX, "memory/msg_buf_max", "MEMORY_MESSAGE_BUFFER_MAX" },
		{ Performance::OBJECT_NODE_COUNT, "object/nodes", "OBJECT_NODE_COUNT" },
		{ Performance::RENDER_MATERIAL_CHANGES_IN_FRAME, "raster/mat_changes", "RENDER_MATERIAL_CHANGES_IN_FRAME" },
		{ Performance::RENDER_VIDEO_MEM_USED, "video/video_mem", "RENDER_VIDEO_MEM_USED" },
		{ 18, "video/texure_mem", "RENDER_TEXTURE_MEM_USED" },
		{ Performance::RENDER_USAGE_VIDEO_MEM_TOTAL, "video/video_mem_max", "RENDER_USAGE_VIDEO_MEM_TOTAL" },
		{ Performance::PHYSICS_2D_ISLAND_COUNT, "physics_2d/islands", "PHYSICS_2D_ISLAND_COUNT" },
		{ 26, "physics_3d/islands", "PHYSICS_3D_ISLAND_COUNT" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(perf->get_monitor_name(r.monitor), String(r.name));
		// Starts false, so a constant that is not bound cannot pass on its returned value alone.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("Performance", r.constant, &found), r.monitor);
		EXPECT_TRUE(found);
	}
	bool found = false;
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Performance", "MONITOR_MAX", &found), 27);
	EXPECT_TRUE(found);
	// Scripts can read a monitor, but neither the name lookup nor the setter is bound for them.
	EXPECT_TRUE(ObjectTypeDB::has_method("Performance", "get_monitor"));
	EXPECT_FALSE(ObjectTypeDB::has_method("Performance", "get_monitor_name"));
	EXPECT_FALSE(ObjectTypeDB::has_method("Performance", "set_process_time"));
	EXPECT_EQ(Performance::get_singleton(), perf);
}

TEST_F(PerformanceMonitors, OutsideTheTable) {
	varlo_test::OutputCapture cap;
	// One below the table, one past its last number 26, and far outside. get_monitor() answers 0
	// without a report; get_monitor_name() gives an empty name and does report.
	for (int monitor : { -1, 27, 1000 }) {
		SCOPED_TRACE(monitor);
		EXPECT_EQ(perf->get_monitor(monitor), 0.0f);
		EXPECT_TRUE(cap.errors().empty());
	}
	EXPECT_EQ(perf->get_monitor_name(27), String());
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Index p_monitor out of size (MONITOR_MAX)." });
}

TEST_F(PerformanceMonitors, ValuesFromTheirSources) {
	// Kept here: 0 until the frame loop reports its first second.
	EXPECT_EQ(perf->get_monitor(Performance::TIME_PROCESS), 0.0f);
	EXPECT_EQ(perf->get_monitor(Performance::TIME_FIXED_PROCESS), 0.0f);
	// 1/4 and 1/128 are exact in binary, so the values can be compared for equality.
	perf->set_process_time(0.25f);
	perf->set_fixed_process_time(0.0078125f);
	EXPECT_EQ(perf->get_monitor(Performance::TIME_PROCESS), 0.25f);
	EXPECT_EQ(perf->get_monitor(Performance::TIME_FIXED_PROCESS), 0.0078125f);

	// Read at the moment of the query.
	float objects = perf->get_monitor(Performance::OBJECT_COUNT);
	Object *extra = memnew(Object);
	EXPECT_EQ(perf->get_monitor(Performance::OBJECT_COUNT), objects + 1);
	memdelete(extra);
	EXPECT_EQ(perf->get_monitor(Performance::OBJECT_COUNT), objects);
	EXPECT_EQ(perf->get_monitor(Performance::MEMORY_DYNAMIC), float(Memory::get_dynamic_mem_usage()));

	// No scene tree runs, no renderer and no physics exist here.
	for (int monitor : { int(Performance::OBJECT_NODE_COUNT), int(Performance::RENDER_DRAW_CALLS_IN_FRAME), int(Performance::PHYSICS_3D_ACTIVE_OBJECTS) }) {
		SCOPED_TRACE(monitor);
		EXPECT_EQ(perf->get_monitor(monitor), 0.0f);
	}
}

// The renderer numbers its statistics in another order than the monitors.
class NumberedInfoServer : public FakeVisualServer {
public:
	// The answer carries the number asked for: 107 means statistic 7 was requested.
	int get_render_info(RenderInfo p_info) override { return 100 + int(p_info); }
};

TEST_F(PerformanceMonitors, RendererStatisticsByNumber) {
	NumberedInfoServer *vs = memnew(NumberedInfoServer);
	// The jump from 105 to 107 is where the orders part: monitors 6 to 8 of this run ask for
	// statistics 7 to 9, and the last one asks for 6.
	const float expected[] = { 100, 101, 102, 103, 104, 105, 107, 108, 109, 106 };
	for (int i = 0; i < 10; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(perf->get_monitor(Performance::RENDER_OBJECTS_IN_FRAME + i), expected[i]);
	}
	// Removed again because ValuesFromTheirSources expects 0 for draw calls, which holds only
	// while no renderer exists.
	memdelete(vs);
}

} // namespace
