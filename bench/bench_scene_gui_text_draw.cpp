/*************************************************************************/
/*  bench_scene_gui_text_draw.cpp                                        */
/*************************************************************************/
// Frames of the text and tree controls on large content, in a running
// SceneTree over VisualServerRaster and the OpenGL driver (Mesa's software
// renderer, one rasterizer thread), in the default look; every frame ends
// with glFinish.
//
//   TextEditTypeAndDraw/N ...... a 640x480 TextEdit holding an N-line script
//                                with syntax colouring, the cursor at line
//                                N/2: one character typed (or taken back
//                                with Backspace) and the next frame drawn;
//                                must stay under 2 ms and not grow with N
//   TextEditColourRows/N/C ..... the editor's own draw pass of the visible
//                                rows at line N/2, colouring off (C 0) or on
//                                (C 1): what colouring costs per frame
//   TreeScrollPage/N ........... a 640x480 Tree of N items, scrolled one
//                                page per frame to the end and back; must
//                                not grow with N
//   RichTextLayout1MB .......... 1 MB of BBCode read and laid out in a
//                                640x480 RichTextLabel (a first frame's
//                                layout, not drawn)
// Counters (ms per frame): edit_ms (the edit, the scene's frame and the
// control's draw pass), draw_ms (the visual server's frame and the GL).
//
// Run with LP_NUM_THREADS=1 on one core: taskset -c 3. It needs the tests'
// GL context (test_support linked).

#include <benchmark/benchmark.h>

#ifdef VARLO_BENCH_TEST_SUPPORT
#include "bench_scene_gl_util.h"

#include "core/message_queue.h"
#include "core/os/memory.h"
#include "drivers/png/image_loader_png.h"
#include "scene/gui/rich_text_label.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme/default_theme.h"

#include <GL/glew.h>

namespace {

const int TEXT_DRAW_BENCH_W = 640;
const int TEXT_DRAW_BENCH_H = 480;

// A frame: the deferred calls, the scene's idle step, then the server's
// frame; the two halves are added to r_edit and r_draw.
void text_draw_bench_frame(SceneTree *p_tree, varlo_bench::SceneDriver &p_d, varlo_bench::SceneClock::time_point p_t0, double &r_edit, double &r_draw) {
	MessageQueue::get_singleton()->flush();
	p_tree->idle(1.0 / 60);
	MessageQueue::get_singleton()->flush();
	const varlo_bench::SceneClock::time_point t1 = varlo_bench::SceneClock::now();
	p_d.vs->draw();
	glFinish();
	const varlo_bench::SceneClock::time_point t2 = varlo_bench::SceneClock::now();
	r_edit += varlo_bench::scene_ms(p_t0, t1);
	r_draw += varlo_bench::scene_ms(t1, t2);
}

// The scene tree with p_control filling the window, after its first
// frames; null (the benchmark skipped) when nothing was drawn.
SceneTree *text_draw_bench_scene(benchmark::State &state, varlo_bench::SceneDriver &p_d, Control *p_control) {
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	tree->get_root()->add_child(p_control);
	p_control->set_area_as_parent_rect();
	double ignored = 0;
	for (int i = 0; i < 3; i++)
		text_draw_bench_frame(tree, p_d, varlo_bench::SceneClock::now(), ignored, ignored);
	std::string error;
	if (!varlo_bench::scene_drawn(TEXT_DRAW_BENCH_W, TEXT_DRAW_BENCH_H, 10, &error)) {
		state.SkipWithError(error.c_str());
		tree->finish();
		memdelete(tree);
		return nullptr;
	}
	return tree;
}

void text_draw_bench_done(SceneTree *p_tree) {
	p_tree->finish();
	memdelete(p_tree);
	MessageQueue::get_singleton()->flush();
}

bool text_draw_bench_env(benchmark::State &state) {
	// The default look's images are PNG, decoded as the platform would.
	Image::_png_mem_loader_func = _load_mem_png;
	return varlo_bench::scene_env(state, TEXT_DRAW_BENCH_W, TEXT_DRAW_BENCH_H);
}

// The scene types' registration made the default look before there was a
// server to hold its textures (its font had no page): made again on this
// run's server, and dropped before that server goes.
struct TextDrawBenchLook {
	TextDrawBenchLook() {
		clear_default_theme();
		make_default_theme();
	}
	~TextDrawBenchLook() { clear_default_theme(); }
};

// A script of p_lines lines with keywords, a string and a comment on each.
String text_draw_bench_script(int p_lines) {
	String line = "\tvar value = compute(index, \"name\", 42) # a comment\n";
	String text;
	for (int i = 0; i < p_lines; i++)
		text += line;
	return text;
}

TextEdit *text_draw_bench_editor(int p_lines, bool p_colour) {
	TextEdit *te = memnew(TextEdit);
	te->set_text(text_draw_bench_script(p_lines));
	te->set_show_line_numbers(true);
	te->set_syntax_coloring(p_colour);
	const char *keywords[] = { "var", "func", "return", "if", "else", "for", "while" };
	for (const char *k : keywords)
		te->add_keyword_color(k, Color(1, 0.7, 0.3));
	te->set_symbol_color(Color(0.6, 0.8, 1));
	te->add_color_region("\"", "\"", Color(0.8, 1, 0.6));
	te->add_color_region("#", "", Color(0.5, 0.5, 0.5), true);
	return te;
}

void TextEditTypeAndDraw(benchmark::State &state) {
	if (!text_draw_bench_env(state))
		return;
	varlo_bench::SceneDriver d;
	TextDrawBenchLook look;
	const int lines = (int)state.range(0);
	TextEdit *te = text_draw_bench_editor(lines, true);
	SceneTree *tree = text_draw_bench_scene(state, d, te);
	if (!tree)
		return;
	te->cursor_set_line(lines / 2);
	te->cursor_set_column(5);
	double ignored = 0;
	text_draw_bench_frame(tree, d, varlo_bench::SceneClock::now(), ignored, ignored);

	double edit = 0, draw = 0;
	int64_t frames = 0;
	bool typed = false;
	for (auto _ : state) {
		// Typed and taken back in turn, so the line stays the same length.
		const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
		if (typed)
			te->backspace_at_cursor();
		else
			te->insert_text_at_cursor("x");
		typed = !typed;
		text_draw_bench_frame(tree, d, t0, edit, draw);
		frames++;
	}
	if (te->cursor_get_line() != lines / 2)
		state.SkipWithError("the cursor left its line");
	state.counters["edit_ms"] = benchmark::Counter(edit / frames);
	state.counters["draw_ms"] = benchmark::Counter(draw / frames);
	state.counters["frame_ms"] = benchmark::Counter((edit + draw) / frames);
	text_draw_bench_done(tree);
}
BENCHMARK(TextEditTypeAndDraw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void TextEditColourRows(benchmark::State &state) {
	if (!text_draw_bench_env(state))
		return;
	varlo_bench::SceneDriver d;
	TextDrawBenchLook look;
	const int lines = (int)state.range(0);
	TextEdit *te = text_draw_bench_editor(lines, state.range(1) != 0);
	SceneTree *tree = text_draw_bench_scene(state, d, te);
	if (!tree)
		return;
	te->cursor_set_line(lines / 2);
	MessageQueue::get_singleton()->flush();
	for (auto _ : state) {
		// The draw notification runs at the queue's flush.
		te->update();
		MessageQueue::get_singleton()->flush();
	}
	state.counters["rows"] = te->get_visible_rows();
	text_draw_bench_done(tree);
}
BENCHMARK(TextEditColourRows)->Args({ 100000, 0 })->Args({ 100000, 1 })->Unit(benchmark::kMillisecond);

void TreeScrollPage(benchmark::State &state) {
	if (!text_draw_bench_env(state))
		return;
	varlo_bench::SceneDriver d;
	TextDrawBenchLook look;
	Tree *t = memnew(Tree);
	TreeItem *root = t->create_item();
	t->set_hide_root(true);
	for (int i = 0; i < state.range(0); i++)
		t->create_item(root)->set_text(0, "item " + itos(i));
	SceneTree *tree = text_draw_bench_scene(state, d, t);
	if (!tree)
		return;
	VScrollBar *bar = t->get_v_scroll();
	double edit = 0, draw = 0;
	int64_t frames = 0;
	int dir = 1;
	for (auto _ : state) {
		const varlo_bench::SceneClock::time_point t0 = varlo_bench::SceneClock::now();
		const double to = bar->get_val() + dir * bar->get_page();
		bar->set_val(to);
		if (bar->get_val() != to)
			dir = -dir;
		text_draw_bench_frame(tree, d, t0, edit, draw);
		frames++;
	}
	state.counters["edit_ms"] = benchmark::Counter(edit / frames);
	state.counters["draw_ms"] = benchmark::Counter(draw / frames);
	state.counters["frame_ms"] = benchmark::Counter((edit + draw) / frames);
	text_draw_bench_done(tree);
}
BENCHMARK(TreeScrollPage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RichTextLayout1MB(benchmark::State &state) {
	if (!text_draw_bench_env(state))
		return;
	varlo_bench::SceneDriver d;
	TextDrawBenchLook look;
	String chunk = "Some [b]bold[/b] and [color=teal]teal[/color] text with a [url=x]link[/url].\n";
	String markup;
	while (markup.length() < (1 << 20))
		markup += chunk;
	RichTextLabel *rt = memnew(RichTextLabel);
	SceneTree *tree = text_draw_bench_scene(state, d, rt);
	if (!tree)
		return;
	for (auto _ : state) {
		rt->parse_bbcode(markup);
		rt->scroll_to_line(0); // lays every line out
		benchmark::DoNotOptimize(rt->get_line_count());
	}
	state.counters["lines"] = rt->get_line_count();
	text_draw_bench_done(tree);
}
BENCHMARK(RichTextLayout1MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

#else

namespace {

void BM_SceneGuiTextDraw_NeedsGLContext(benchmark::State &state) {
	state.SkipWithError("built without the test support's GL context (link test_support)");
	for (auto _ : state) {
	}
}

BENCHMARK(BM_SceneGuiTextDraw_NeedsGLContext);

} // namespace

#endif
