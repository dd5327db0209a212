/*************************************************************************/
/*  sprite_test_util.h                                                   */
/*************************************************************************/
// Shared by the sprite-node tests over the recording server: textures of a
// given size, a watcher that logs the signals of a node, and the redraws a
// step caused.
#ifndef VARLO_TESTS_SCENE_2D_SPRITE_TEST_UTIL_H
#define VARLO_TESTS_SCENE_2D_SPRITE_TEST_UTIL_H

#include "canvas_item_test_util.h"

#include "scene/resources/texture.h"

#include <initializer_list>

// An RGBA texture of p_w x p_h; 0 x 0 allocates nothing.
inline Ref<ImageTexture> sprite_test_texture(int p_w, int p_h) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	if (p_w > 0 || p_h > 0)
		tex->create(p_w, p_h, Image::FORMAT_RGBA);
	return tex;
}

class SpriteNodeTest : public CanvasItemTreeTest {
protected:
	LogItem2D *watcher = nullptr; // outside the tree: logs signals only

	void SetUp() override {
		CanvasItemTreeTest::SetUp();
		watcher = memnew(LogItem2D);
		watcher->tag = "w";
	}

	void TearDown() override {
		memdelete(watcher);
		CanvasItemTreeTest::TearDown();
	}

	// Logs p_signals of p_node as "w:<signal>".
	void watch(Object *p_node, std::initializer_list<const char *> p_signals) {
		for (const char *s : p_signals)
			p_node->connect(s, watcher, "on_signal", Node::make_binds(String(s)));
	}

	// Adds a node of type T under the root.
	template <class T>
	T *add_node(Node *p_parent = nullptr) {
		T *n = memnew(T);
		(p_parent ? p_parent : (Node *)tree->get_root())->add_child(n);
		return n;
	}

	// Runs p_step after a settled frame and reports how often p_item was
	// redrawn by the next frame.
	int redraws_after(CanvasItem *p_item, const std::function<void()> &p_step) {
		frame();
		vs->clear_log();
		p_step();
		frame();
		int n = 0;
		for (int id : items_of("canvas_item_clear"))
			n += id == ci_id(p_item) ? 1 : 0;
		return n;
	}
};

#endif // VARLO_TESTS_SCENE_2D_SPRITE_TEST_UTIL_H
