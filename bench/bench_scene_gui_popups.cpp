/*************************************************************************/
/*  bench_scene_gui_popups.cpp                                           */
/*************************************************************************/
// Popups and graph frames in the default theme on a 640x480 window, over a
// running SceneTree, VisualServerRaster and the OpenGL driver (Mesa's
// software renderer, one rasterizer thread); every frame ends with glFinish.
//   FileDialog10kFiles ..... a FileDialog on a folder of 10000 files
//                            (ordinary file system access) shown again:
//                            the listing rebuilt, the tree laid out and the
//                            first frame drawn
//                            (list_ms: pop-up to the tree's frame; draw_ms)
//   PopupMenu1kItemsWheel .. a menu of 1000 items open from the top of the
//                            window, one wheel step per frame down to its
//                            end and back (input_ms: the wheel event and the
//                            tree's frame; draw_ms)
//   GraphEdit500Nodes ...... 500 two-port nodes in a 25x20 grid, each
//                            output wired to the next node's input; one node
//                            moved a pixel per frame, so the connections are
//                            drawn again (layout_ms; draw_ms)
//
// Run with LP_NUM_THREADS=1 on one core: taskset -c 3. It needs the tests'
// GL context (test_support linked).

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "core/message_queue.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "scene/gui/file_dialog.h"
#include "scene/gui/graph_edit.h"
#include "scene/gui/graph_node.h"
#include "scene/gui/label.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme/default_theme.h"
#include "servers/visual_server.h"

#include <GL/glew.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const int POPUPS_BENCH_W = 640;
const int POPUPS_BENCH_H = 480;

// One frame of the tree and its message queue, then the drawing, each timed.
struct PopupsFrame {
	double tree_ms = 0, draw_ms = 0;
	void run(SceneTree *p_tree, varlo_bench::SceneDriver &p_d, varlo_bench::SceneClock::time_point p_t0) {
		MessageQueue::get_singleton()->flush();
		p_tree->idle(1.0 / 60);
		MessageQueue::get_singleton()->flush();
		const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
		p_d.vs->draw();
		glFinish();
		const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
		tree_ms += varlo_bench::scene_ms(p_t0, t1);
		draw_ms += varlo_bench::scene_ms(t1, t2);
	}
};

// The default theme made again over this run's visual server, with the PNG
// decoder the platform installs, so its font and boxes have their images;
// gone before the server is.
struct PopupsTheme {
	PopupsTheme() {
		Image::_png_mem_loader_func = _load_mem_png;
		clear_default_theme();
		make_default_theme();
	}
	~PopupsTheme() { clear_default_theme(); }
};

// A started tree with p_root filling the window, settled by a few frames;
// false (the state skipped) when the first frame drew nothing.
bool popups_settle(benchmark::State &state, SceneTree *p_tree, varlo_bench::SceneDriver &p_d) {
	for (int i = 0; i < 3; i++) {
		MessageQueue::get_singleton()->flush();
		p_tree->idle(0);
	}
	MessageQueue::get_singleton()->flush();
	p_d.vs->draw();
	glFinish();
	std::string error;
	if (!varlo_bench::scene_drawn(POPUPS_BENCH_W, POPUPS_BENCH_H, 10, &error)) {
		state.SkipWithError(error.c_str());
		return false;
	}
	return true;
}

void popups_end(SceneTree *p_tree) {
	p_tree->finish();
	memdelete(p_tree);
	MessageQueue::get_singleton()->flush();
}

void FileDialog10kFiles(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, POPUPS_BENCH_W, POPUPS_BENCH_H))
		return;
	namespace fs = std::filesystem;
	const fs::path dir = fs::temp_directory_path() / ("varlo_bench_fd_" + std::to_string(getpid()));
	fs::create_directories(dir);
	for (int i = 0; i < 10000; i++)
		std::ofstream(dir / ("file_" + std::to_string(i) + (i % 2 ? ".png" : ".txt")));
	for (int t = 0; t < 3; t++) {
		FileAccess::make_default<FileAccessUnix>((FileAccess::AccessType)t);
		DirAccess::make_default<DirAccessUnix>((DirAccess::AccessType)t);
	}
	varlo_bench::SceneDriver d;
	PopupsTheme theme;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		FileDialog *fd = memnew(FileDialog);
		tree->get_root()->add_child(fd);
		fd->set_access(FileDialog::ACCESS_FILESYSTEM);
		fd->set_current_dir(String::utf8(dir.string().c_str()));
		fd->popup_centered(Size2(POPUPS_BENCH_W, POPUPS_BENCH_H));
		if (popups_settle(state, tree, d)) {
			PopupsFrame f;
			for (auto _ : state) {
				fd->hide();
				fd->invalidate();
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				fd->popup_centered(Size2(POPUPS_BENCH_W, POPUPS_BENCH_H));
				f.run(tree, d, t0);
			}
			state.counters["list_ms"] = benchmark::Counter(f.tree_ms, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(f.draw_ms, benchmark::Counter::kAvgIterations);
		}
	}
	popups_end(tree);
	fs::remove_all(dir);
}

void PopupMenu1kItemsWheel(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, POPUPS_BENCH_W, POPUPS_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	PopupsTheme theme;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		PopupMenu *menu = memnew(PopupMenu);
		for (int i = 0; i < 1000; i++)
			menu->add_item("Item " + itos(i), i);
		tree->get_root()->add_child(menu);
		menu->set_pos(Point2(20, 0));
		menu->popup();
		if (popups_settle(state, tree, d)) {
			PopupsFrame f;
			int button = BUTTON_WHEEL_DOWN;
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				const float top = menu->get_pos().y;
				InputEvent ev;
				ev.type = InputEvent::MOUSE_BUTTON;
				ev.mouse_button.button_index = button;
				ev.mouse_button.pressed = true;
				ev.mouse_button.x = 40;
				ev.mouse_button.y = 200 - top;
				menu->_input_event(ev);
				if (menu->get_pos().y == top)
					button = button == BUTTON_WHEEL_DOWN ? BUTTON_WHEEL_UP : BUTTON_WHEEL_DOWN;
				f.run(tree, d, t0);
			}
			state.counters["input_ms"] = benchmark::Counter(f.tree_ms, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(f.draw_ms, benchmark::Counter::kAvgIterations);
			state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
		}
	}
	popups_end(tree);
}

void GraphEdit500Nodes(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, POPUPS_BENCH_W, POPUPS_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	PopupsTheme theme;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		GraphEdit *graph = memnew(GraphEdit);
		tree->get_root()->add_child(graph);
		graph->set_area_as_parent_rect();
		Vector<GraphNode *> nodes;
		for (int i = 0; i < 500; i++) {
			GraphNode *gn = memnew(GraphNode);
			gn->set_name("n" + itos(i));
			gn->set_title("Node " + itos(i));
			Label *l = memnew(Label);
			l->set_text("value");
			gn->add_child(l);
			gn->set_slot(0, true, 0, Color(0.3, 0.6, 1), true, 0, Color(1, 0.6, 0.3));
			gn->set_offset(Vector2((i % 25) * 30, (i / 25) * 24));
			graph->add_child(gn);
			nodes.push_back(gn);
		}
		for (int i = 0; i + 1 < 500; i++)
			graph->connect_node("n" + itos(i), 0, "n" + itos(i + 1), 0);
		if (popups_settle(state, tree, d)) {
			PopupsFrame f;
			int n = 0;
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				GraphNode *gn = nodes[n++ % 500];
				gn->set_offset(gn->get_offset() + Vector2(n % 2 ? 1 : -1, 0));
				f.run(tree, d, t0);
			}
			state.counters["layout_ms"] = benchmark::Counter(f.tree_ms, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(f.draw_ms, benchmark::Counter::kAvgIterations);
			state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
		}
	}
	popups_end(tree);
}

} // namespace

BENCHMARK(FileDialog10kFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PopupMenu1kItemsWheel)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(GraphEdit500Nodes)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#else

namespace {

void BM_SceneGuiPopups_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_SceneGuiPopups_NeedsGLContext);

} // namespace

#endif
