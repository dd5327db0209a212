/*************************************************************************/
/*  test_screen_button.cpp                                               */
/*************************************************************************/
// TouchScreenButton in a real scene tree over the recording server: touch
// events pushed into the root viewport press and release it by its texture
// rectangle or bit mask, one finger at a time, with and without pass-by
// press; a bound action is pressed in Input and its events reach the tree;
// the touch-screen-only mode and hiding gate drawing and input.

#include "sprite_test_util.h"

#include "core/input_map.h"
#include "core/os/input_default.h"
#include "scene/2d/screen_button.h"

#include <algorithm>

namespace {

// Logs the ACTION events the tree hands to nodes processing input.
class ButtonActionProbe : public Node {
	OBJ_TYPE(ButtonActionProbe, Node);

public:
	static inline std::vector<std::string> *log = nullptr;

	void _input(const InputEvent &p_event) {
		if (log && p_event.type == InputEvent::ACTION)
			log->push_back("action:" + std::to_string(p_event.action.action) + ":" + (p_event.action.pressed ? "down" : "up"));
	}

	// Signal handler: what Input and the button say while the signal runs.
	void on_button(const String &p_signal, Object *p_button) {
		TouchScreenButton *b = Object::cast_to<TouchScreenButton>(p_button);
		if (log)
			log->push_back(std::string(p_signal.utf8().get_data()) + (b->is_pressed() ? ":held" : ":free") + (Input::get_singleton()->is_action_pressed("jump") ? ":jump" : ":-"));
	}

	static void _bind_methods() {
		ObjectTypeDB::bind_method("_input", &ButtonActionProbe::_input);
		ObjectTypeDB::bind_method("on_button", &ButtonActionProbe::on_button);
	}
};

InputEvent touch(int p_index, int p_x, int p_y, bool p_pressed, int p_device = 0) {
	InputEvent ev;
	ev.set_type(InputEvent::SCREEN_TOUCH);
	ev.device = p_device;
	ev.screen_touch.index = p_index;
	ev.screen_touch.x = p_x;
	ev.screen_touch.y = p_y;
	ev.screen_touch.pressed = p_pressed;
	return ev;
}

InputEvent drag(int p_index, int p_x, int p_y) {
	InputEvent ev;
	ev.set_type(InputEvent::SCREEN_DRAG);
	ev.screen_drag.index = p_index;
	ev.screen_drag.x = p_x;
	ev.screen_drag.y = p_y;
	return ev;
}

class ScreenButtonTest : public SpriteNodeTest {
protected:
	InputDefault *own_input = nullptr;
	InputMap *own_map = nullptr;
	ButtonActionProbe *probe = nullptr;
	std::vector<std::string> events;

	void SetUp() override {
		SpriteNodeTest::SetUp();
		if (!Input::get_singleton())
			own_input = memnew(InputDefault);
		if (!InputMap::get_singleton())
			own_map = memnew(InputMap);
		if (!InputMap::get_singleton()->has_action("jump"))
			InputMap::get_singleton()->add_action("jump");
		static bool registered = false;
		if (!registered) {
			registered = true;
			ObjectTypeDB::register_type<ButtonActionProbe>();
		}
		ButtonActionProbe::log = &events;
		probe = add_node<ButtonActionProbe>();
		probe->set_process_input(true);
	}

	void TearDown() override {
		ButtonActionProbe::log = nullptr;
		SpriteNodeTest::TearDown();
		if (own_map)
			memdelete(own_map);
		if (own_input)
			memdelete(own_input);
	}

	// A button with a p_w x p_h normal texture under the root.
	TouchScreenButton *add_button(int p_w = 64, int p_h = 64) {
		TouchScreenButton *b = memnew(TouchScreenButton);
		if (p_w > 0)
			b->set_texture(sprite_test_texture(p_w, p_h));
		tree->get_root()->add_child(b);
		b->connect("pressed", probe, "on_button", Node::make_binds(String("pressed"), b));
		b->connect("released", probe, "on_button", Node::make_binds(String("released"), b));
		return b;
	}

	void send(const InputEvent &p_event) {
		tree->input_event(p_event);
	}

	// Texture rectangles drawn into p_item since the log was cleared.
	int texture_draws(CanvasItem *p_item) {
		int n = 0;
		for (int id : items_of("canvas_item_add_texture_rect"))
			n += id == ci_id(p_item) ? 1 : 0;
		return n;
	}
};

TEST_F(ScreenButtonTest, TouchDownHitsTheTextureRectangle) {
	const struct {
		Point2 pos;
		Size2 scale;
		int x, y;
		bool hit;
	} cases[] = {
		{ Point2(), Size2(1, 1), 0, 0, true },
		{ Point2(), Size2(1, 1), 63, 10, true },
		{ Point2(), Size2(1, 1), 64, 10, false },
		{ Point2(), Size2(1, 1), 10, 64, false },
		{ Point2(), Size2(1, 1), -1, 0, false },
		{ Point2(), Size2(2, 2), 127, 10, true },
		{ Point2(), Size2(2, 2), 128, 10, false },
		{ Point2(100, 50), Size2(1, 1), 99, 50, false },
		{ Point2(100, 50), Size2(1, 1), 100, 50, true },
	};
	for (const auto &c : cases) {
		TouchScreenButton *b = add_button();
		b->set_pos(c.pos);
		b->set_scale(c.scale);
		send(touch(0, c.x, c.y, true));
		EXPECT_EQ(b->is_pressed(), c.hit) << c.x << "," << c.y << " scale " << c.scale.x;
		memdelete(b);
	}
}

TEST_F(ScreenButtonTest, BitMaskDecidesWithoutTheTexture) {
	Ref<BitMap> mask = memnew(BitMap);
	mask->create(Size2(8, 8));
	mask->set_bit(Point2(2, 2), true);
	const struct {
		int x, y;
		bool hit;
	} cases[] = { { 2, 2, true }, { 3, 3, false }, { 0, 0, false }, { 8, 2, false } };
	for (const auto &c : cases) {
		TouchScreenButton *b = add_button(0, 0);
		b->set_bitmask(mask);
		send(touch(0, c.x, c.y, true));
		EXPECT_EQ(b->is_pressed(), c.hit) << c.x << "," << c.y;
		memdelete(b);
	}
	TouchScreenButton *bare = add_button(0, 0);
	send(touch(0, 0, 0, true));
	EXPECT_FALSE(bare->is_pressed());
	EXPECT_EQ(bare->get_item_rect(), Rect2(0, 0, 1, 1));
	bare->set_texture(sprite_test_texture(64, 32));
	EXPECT_EQ(bare->get_item_rect(), Rect2(0, 0, 64, 32));
}

TEST_F(ScreenButtonTest, FingersAndPassByPress) {
	struct Step {
		InputEvent ev;
		bool held;
	};
	const struct {
		const char *name;
		bool passby;
		std::vector<Step> steps;
	} cases[] = {
		{ "one finger holds", false, {
											 { touch(0, 10, 10, true), true },
											 { touch(1, 20, 20, true), true }, // a second finger is ignored
											 { touch(1, 20, 20, false), true }, // and so is its lift
											 { touch(0, 10, 10, true, 1), true }, // other devices are ignored
											 { drag(0, 200, 200), true }, // dragging off keeps it held
											 { touch(0, 300, 300, false), false }, // lifted anywhere
											 { touch(2, 10, 10, true), true },
											 { touch(2, 10, 10, false, 1), true },
											 { touch(2, 10, 10, false), false },
									 } },
		{ "pass-by", true, {
								   { drag(0, 10, 10), true }, // sliding on presses
								   { drag(0, 100, 10), false }, // sliding off releases
								   { drag(0, 10, 10), true },
								   { drag(1, 100, 10), true }, // another finger cannot release it
								   { touch(1, 100, 10, false), true },
								   { touch(0, 10, 10, false), false },
								   { touch(3, 10, 10, true), true },
								   { drag(3, 20, 20), true },
						   } },
	};
	for (const auto &c : cases) {
		TouchScreenButton *b = add_button();
		b->set_passby_press(c.passby);
		for (size_t i = 0; i < c.steps.size(); i++) {
			send(c.steps[i].ev);
			EXPECT_EQ(b->is_pressed(), c.steps[i].held) << c.name << " step " << i;
		}
		memdelete(b);
	}
	// "pressed" only on real presses: two in the first run, three in the
	// second.
	EXPECT_EQ(std::count(events.begin(), events.end(), std::string("pressed:held:-")), 5);
}

TEST_F(ScreenButtonTest, ActionIsPressedAndItsEventsReachTheTree) {
	const int jump = InputMap::get_singleton()->get_action_id("jump");
	TouchScreenButton *b = add_button();
	b->set_action("jump");
	EXPECT_EQ(b->get_action(), String("jump"));

	send(touch(0, 5, 5, true));
	EXPECT_TRUE(Input::get_singleton()->is_action_pressed("jump"));
	send(touch(0, 5, 5, false));
	EXPECT_FALSE(Input::get_singleton()->is_action_pressed("jump"));
	const std::string id = std::to_string(jump);
	// Handlers of "pressed" run before the action is pressed; "released"
	// runs while the button still counts as held.
	const std::vector<std::string> want = {
		"pressed:held:-",
		"action:" + id + ":down",
		"released:held:jump",
		"action:" + id + ":up",
	};
	EXPECT_EQ(events, want);

	events.clear();
	b->set_action("no_such_action");
	send(touch(0, 5, 5, true));
	send(touch(0, 5, 5, false));
	const std::vector<std::string> signals_only = { "pressed:held:-", "released:held:-" };
	EXPECT_EQ(events, signals_only);
}

TEST_F(ScreenButtonTest, TouchScreenOnlyModeAndHiding) {
	const struct {
		TouchScreenButton::VisibilityMode mode;
		bool emulate;
		bool hidden;
		bool passby;
		bool takes_input;
		int draws;
	} cases[] = {
		{ TouchScreenButton::VISIBILITY_ALWAYS, false, false, false, true, 1 },
		{ TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY, false, false, false, false, 0 },
		{ TouchScreenButton::VISIBILITY_TOUCHSCREEN_ONLY, true, false, false, true, 1 },
		{ TouchScreenButton::VISIBILITY_ALWAYS, false, true, false, false, 0 }, // hidden: no press
		{ TouchScreenButton::VISIBILITY_ALWAYS, false, true, true, true, 0 }, // pass-by ignores hiding
	};
	for (const auto &c : cases) {
		Globals::get_singleton()->set("display/emulate_touchscreen", c.emulate);
		TouchScreenButton *b = memnew(TouchScreenButton);
		b->set_texture(sprite_test_texture(64, 64));
		b->set_visibility_mode(c.mode);
		b->set_passby_press(c.passby);
		if (c.hidden)
			b->hide();
		tree->get_root()->add_child(b);
		vs->clear_log();
		b->update();
		frame();
		EXPECT_EQ(texture_draws(b), c.draws) << (int)c.mode << c.emulate << c.hidden;
		send(touch(0, 10, 10, true));
		EXPECT_EQ(b->is_pressed(), c.takes_input) << (int)c.mode << c.emulate << c.hidden;
		memdelete(b);
	}
	Globals::get_singleton()->set("display/emulate_touchscreen", false);
}

} // namespace
