/*************************************************************************/
/*  bench_scene_gui_scroll.cpp                                           */
/*************************************************************************/
// A frame of a scrolled list: a 640x480 ScrollContainer filling the window,
// holding a VBoxContainer of 2000 Buttons ("Button 0" ...), scrolled one
// wheel step (an eighth of the page) per frame, down to the end and back
// up. A running SceneTree over VisualServerRaster and the OpenGL driver
// (Mesa's software renderer, one rasterizer thread); every frame ends with
// glFinish. The theme is the benchmark's own (a filled box of margins 4 and
// a 7-pixel font), so the figure does not move with the default look.
// Counters (ms per frame):
//   layout_ms .. set_v_scroll and the tree's frame: the message-queue
//                flushes with the container's sort (the VBox moved), its
//                bar update and the transform changes
//   draw_ms .... the visual server's frame and the GL's work
//
// Run with LP_NUM_THREADS=1 on one core: taskset -c 3. It needs the tests'
// GL context (test_support linked).

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "core/image.h"
#include "core/message_queue.h"
#include "core/os/memory.h"
#include "scene/gui/box_container.h"
#include "scene/gui/button.h"
#include "scene/gui/scroll_container.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "servers/visual_server.h"

#include <GL/glew.h>

namespace {

const int WIDGETS_BENCH_W = 640;
const int WIDGETS_BENCH_H = 480;

// A filled box with 4-pixel margins.
class BenchBox : public StyleBox {
	OBJ_TYPE(BenchBox, StyleBox);

public:
	Color color;

protected:
	float get_style_margin(Margin p_margin) const override { return 4; }
	static void _bind_methods() {}

public:
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {
		VisualServer::get_singleton()->canvas_item_add_rect(p_canvas_item, p_rect, color);
	}
};

Ref<Theme> widgets_bench_theme() {
	Ref<Theme> theme = memnew(Theme);
	const char *boxes[] = { "normal", "pressed", "hover", "disabled", "focus" };
	for (int i = 0; i < 5; i++) {
		Ref<BenchBox> box = memnew(BenchBox);
		box->color = Color(0.2 + 0.1 * i, 0.3, 0.4);
		theme->set_stylebox(boxes[i], "Button", box);
	}
	Image img(128, 16, false, Image::FORMAT_RGBA);
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 128; x++)
			img.put_pixel(x, y, Color(1, 1, 1, (x + y) % 3 ? 1 : 0));
	Ref<ImageTexture> page = memnew(ImageTexture);
	page->create_from_image(img);
	Ref<Font> font = memnew(Font);
	font->set_height(12);
	font->set_ascent(10);
	font->add_texture(page);
	for (CharType c = 32; c < 127; c++)
		font->add_char(c, 0, Rect2((c % 16) * 8, 0, 7, 12), Size2(), 7);
	theme->set_font("font", "Button", font);
	theme->set_color("font_color", "Button", Color(1, 1, 1));
	Ref<BenchBox> bar = memnew(BenchBox);
	bar->color = Color(0.5, 0.5, 0.5);
	for (const char *type : { "HScrollBar", "VScrollBar" })
		for (const char *item : { "scroll", "scroll_focus", "grabber", "grabber_hilite" })
			theme->set_stylebox(item, type, bar);
	return theme;
}

void ScrollContainer2kButtons(benchmark::State &state) {
	if (!varlo_bench::scene_env(state, WIDGETS_BENCH_W, WIDGETS_BENCH_H))
		return;
	varlo_bench::SceneDriver d;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	{
		ScrollContainer *sc = memnew(ScrollContainer);
		sc->set_theme(widgets_bench_theme());
		VBoxContainer *box = memnew(VBoxContainer);
		sc->add_child(box);
		for (int i = 0; i < 2000; i++)
			box->add_child(memnew(Button("Button " + itos(i))));
		tree->get_root()->add_child(sc);
		sc->set_area_as_parent_rect();
		for (int i = 0; i < 3; i++) {
			MessageQueue::get_singleton()->flush();
			tree->idle(0);
		}
		MessageQueue::get_singleton()->flush();
		d.vs->draw();
		glFinish();
		std::string error;
		if (!varlo_bench::scene_drawn(WIDGETS_BENCH_W, WIDGETS_BENCH_H, 10, &error)) {
			state.SkipWithError(error.c_str());
		} else if (box->get_size().height < 2000 * 20) {
			state.SkipWithError("the buttons were not laid out");
		} else {
			double layout = 0, draw = 0;
			int dir = 1;
			for (auto _ : state) {
				const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
				int step = (int)(sc->get_size().height / 8);
				int to = sc->get_v_scroll() + dir * step;
				sc->set_v_scroll(to);
				if (sc->get_v_scroll() != to)
					dir = -dir;
				MessageQueue::get_singleton()->flush();
				tree->idle(1.0 / 60);
				MessageQueue::get_singleton()->flush();
				const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
				d.vs->draw();
				glFinish();
				const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
				layout += varlo_bench::scene_ms(t0, t1);
				draw += varlo_bench::scene_ms(t1, t2);
			}
			state.counters["layout_ms"] = benchmark::Counter(layout, benchmark::Counter::kAvgIterations);
			state.counters["draw_ms"] = benchmark::Counter(draw, benchmark::Counter::kAvgIterations);
			state.counters["draws"] = d.rasterizer->_rinfo.ci_draw_commands;
		}
	}
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
}

} // namespace

BENCHMARK(ScrollContainer2kButtons)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#else

namespace {

void BM_SceneGuiScroll_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_SceneGuiScroll_NeedsGLContext);

} // namespace

#endif
