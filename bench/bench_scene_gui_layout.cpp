/*************************************************************************/
/*  bench_scene_gui_layout.cpp                                           */
/*************************************************************************/
// GUI layout after a window resize, over a logging-free FakeVisualServer
// with the built-in default theme. The tree: an HBoxContainer filling the
// root viewport, holding 10 VBoxContainers, each holding 10 GridContainers
// of 2 columns, each holding 10 leaf controls with a fixed minimum size:
// 1000 leaves in 111 containers, every container and leaf expanding.
//   GuiRelayout1k ... the viewport alternates between two sizes and the
//                     message queue is flushed until every container has
//                     sorted again (ms per re-layout)

#include "core/globals.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "scene/gui/box_container.h"
#include "scene/gui/grid_container.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/scene_string_names.h"
#include "support/bench_env.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

namespace {

// A leaf with a fixed minimum size.
class BenchGuiLeaf : public Control {
	OBJ_TYPE(BenchGuiLeaf, Control);

public:
	Size2 get_minimum_size() const override { return Size2(8, 6); }
};

Globals *bench_gui_globals = nullptr;
MessageQueue *bench_gui_queue = nullptr;

void bench_gui_layout_stop() {
	SceneStringNames::free();
	memdelete(bench_gui_globals);
	memdelete(bench_gui_queue);
}

void bench_gui_layout_env() {
	static bool done = false;
	if (done)
		return;
	done = true;
	bench_gui_queue = memnew(MessageQueue);
	bench_gui_globals = memnew(Globals);
	bench_at_exit(bench_gui_layout_stop);
	SceneStringNames::create();
	Node::init_node_hrcr();
	ObjectTypeDB::register_type<Node>();
	ObjectTypeDB::register_type<SceneTree>();
	ObjectTypeDB::register_type<Viewport>();
}

void bench_gui_expand(Control *p_c) {
	p_c->set_h_size_flags(Control::SIZE_EXPAND_FILL);
	p_c->set_v_size_flags(Control::SIZE_EXPAND_FILL);
}

void BM_GuiRelayout1k(benchmark::State &state) {
	bench_gui_layout_env();
	FakeVisualServer server;
	server.log_calls = false;
	make_default_theme();
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	tree->get_root()->set_rect(Rect2(0, 0, 1024, 768));

	HBoxContainer *top = memnew(HBoxContainer);
	tree->get_root()->add_child(top);
	top->set_anchor(MARGIN_RIGHT, Control::ANCHOR_END);
	top->set_anchor(MARGIN_BOTTOM, Control::ANCHOR_END);
	top->set_margin(MARGIN_RIGHT, 0);
	top->set_margin(MARGIN_BOTTOM, 0);
	VBoxContainer *first_column = nullptr;
	for (int i = 0; i < 10; i++) {
		VBoxContainer *column = memnew(VBoxContainer);
		if (!first_column)
			first_column = column;
		bench_gui_expand(column);
		top->add_child(column);
		for (int j = 0; j < 10; j++) {
			GridContainer *grid = memnew(GridContainer);
			grid->set_columns(2);
			bench_gui_expand(grid);
			column->add_child(grid);
			for (int k = 0; k < 10; k++) {
				BenchGuiLeaf *leaf = memnew(BenchGuiLeaf);
				bench_gui_expand(leaf);
				grid->add_child(leaf);
			}
		}
	}
	MessageQueue::get_singleton()->flush();

	bool big = false;
	for (auto _ : state) {
		big = !big;
		tree->get_root()->set_rect(big ? Rect2(0, 0, 1280, 960) : Rect2(0, 0, 1024, 768));
		MessageQueue::get_singleton()->flush();
	}
	Size2 expected = big ? Size2(1280, 960) : Size2(1024, 768);
	if (top->get_size() != expected || first_column->get_size().height != expected.height)
		state.SkipWithError("the layout did not follow the resize");

	tree->finish();
	memdelete(tree);
	clear_default_theme();
}

} // namespace

BENCHMARK(BM_GuiRelayout1k)->Unit(benchmark::kMillisecond);
