/*************************************************************************/
/*  gui_input_test_util.h                                                */
/*************************************************************************/
// Shared by the GUI input, focus and tooltip tests: a control that logs the
// input, notifications and drag questions that reach it, and a fixture that
// pushes mouse and key events through a running scene tree.
#ifndef VARLO_TESTS_SCENE_GUI_GUI_INPUT_TEST_UTIL_H
#define VARLO_TESTS_SCENE_GUI_GUI_INPUT_TEST_UTIL_H

#include "control_test_util.h"

#include "core/input_map.h"
#include "core/os/keyboard.h"

#include <string>

// Logs "<tag>:<what>" into the shared ControlProbe log, so the order across
// controls shows.
class GuiProbe : public Control {
	OBJ_TYPE(GuiProbe, Control);

public:
	std::string tag;
	bool accept = false; // accept every event that reaches _input_event
	Variant drag_offer; // what get_drag_data answers
	bool drop_answer = false; // what can_drop_data answers
	Control *focus_on_key = nullptr; // takes focus when a key reaches this control
	bool release_on_key = false; // gives focus up when a key reaches this control
	bool free_on_input = false; // frees itself by name from _input_event, after logging

	void rec(const std::string &p_what) const {
		if (ControlProbe::log)
			ControlProbe::log->push_back(tag + ":" + p_what);
	}

	static std::string pt(const Point2 &p_p) { return std::to_string((int)p_p.x) + "," + std::to_string((int)p_p.y); }

	static std::string describe(const InputEvent &p_ev) {
		switch (p_ev.type) {
			case InputEvent::MOUSE_BUTTON: {
				const InputEventMouseButton &mb = p_ev.mouse_button;
				return std::string(mb.pressed ? "press" : "release") + std::to_string(mb.button_index) + "@" + std::to_string(mb.x) + "," + std::to_string(mb.y);
			}
			case InputEvent::MOUSE_MOTION: return "motion@" + std::to_string(p_ev.mouse_motion.x) + "," + std::to_string(p_ev.mouse_motion.y);
			case InputEvent::KEY: return std::string(p_ev.key.pressed ? "key" : "keyup") + std::to_string(p_ev.key.scancode & 0xff);
			default: return "other";
		}
	}

	void _input_event(const InputEvent &p_ev) {
		rec(describe(p_ev));
		if (accept)
			accept_event();
		if (focus_on_key && p_ev.type == InputEvent::KEY)
			focus_on_key->grab_focus();
		if (release_on_key && p_ev.type == InputEvent::KEY)
			release_focus();
		if (free_on_input)
			call("free");
	}
	void on_input_signal(const InputEvent &p_ev) { rec("signal"); }

	Variant get_drag_data(const Point2 &p_point) override {
		rec("drag?" + pt(p_point));
		return drag_offer;
	}
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override {
		rec("can_drop?" + pt(p_point));
		return drop_answer;
	}
	void drop_data(const Point2 &p_point, const Variant &p_data) override {
		rec("drop:" + std::string(String(p_data).utf8().get_data()) + "@" + pt(p_point));
	}

	// Logs the "input_event" signal as "signal".
	void watch_signal() { connect("input_event", this, "on_input_signal"); }

protected:
	void _notification(int p_what) {
		switch (p_what) {
			case NOTIFICATION_MOUSE_ENTER: rec("enter"); break;
			case NOTIFICATION_MOUSE_EXIT: rec("exit"); break;
			case NOTIFICATION_FOCUS_ENTER: rec("focus_enter"); break;
			case NOTIFICATION_FOCUS_EXIT: rec("focus_exit"); break;
			case NOTIFICATION_MODAL_CLOSE: rec("modal_close"); break;
			default: break;
		}
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_method("_input_event", &GuiProbe::_input_event);
		ObjectTypeDB::bind_method("on_input_signal", &GuiProbe::on_input_signal);
	}
};

class GuiTreeTest : public ControlTreeTest {
protected:
	InputMap *own_map = nullptr;

	void SetUp() override {
		ControlTreeTest::SetUp();
		if (!InputMap::get_singleton())
			own_map = memnew(InputMap);
		struct Binding {
			const char *action;
			uint32_t key;
			bool shift;
		} bindings[] = {
			{ "ui_cancel", KEY_ESCAPE, false },
			{ "ui_focus_next", KEY_TAB, false },
			{ "ui_focus_prev", KEY_BACKTAB, false },
			{ "ui_up", KEY_UP, false },
			{ "ui_down", KEY_DOWN, false },
			{ "ui_left", KEY_LEFT, false },
			{ "ui_right", KEY_RIGHT, false },
		};
		InputMap *im = InputMap::get_singleton();
		for (const Binding &b : bindings) {
			if (im->has_action(b.action))
				im->erase_action(b.action);
			im->add_action(b.action);
			im->action_add_event(b.action, key_event(b.key, true));
		}
	}

	void TearDown() override {
		ControlTreeTest::TearDown();
		if (own_map)
			memdelete(own_map);
	}

	// A GuiProbe at p_rect under p_parent (the root viewport when null).
	GuiProbe *gadd(const std::string &p_tag, Node *p_parent, const Rect2 &p_rect) {
		GuiProbe *c = memnew(GuiProbe);
		c->tag = p_tag;
		c->set_name(p_tag.c_str());
		(p_parent ? p_parent : root())->add_child(c);
		c->set_pos(p_rect.pos);
		c->set_size(p_rect.size);
		return c;
	}

	static InputEvent key_event(uint32_t p_key, bool p_pressed) {
		InputEvent ev;
		ev.type = InputEvent::KEY;
		ev.key.scancode = p_key;
		ev.key.pressed = p_pressed;
		return ev;
	}

	void key(uint32_t p_key, bool p_pressed = true) { tree->input_event(key_event(p_key, p_pressed)); }

	void button(int p_x, int p_y, int p_button, bool p_pressed) {
		InputEvent ev;
		ev.type = InputEvent::MOUSE_BUTTON;
		ev.mouse_button.x = p_x;
		ev.mouse_button.y = p_y;
		ev.mouse_button.button_index = p_button;
		ev.mouse_button.pressed = p_pressed;
		tree->input_event(ev);
	}
	void press(int p_x, int p_y, int p_button = 1) { button(p_x, p_y, p_button, true); }
	void release(int p_x, int p_y, int p_button = 1) { button(p_x, p_y, p_button, false); }

	void motion(int p_x, int p_y, int p_mask = 0, int p_rel_x = 0, int p_rel_y = 0) {
		InputEvent ev;
		ev.type = InputEvent::MOUSE_MOTION;
		ev.mouse_motion.x = p_x;
		ev.mouse_motion.y = p_y;
		ev.mouse_motion.button_mask = p_mask;
		ev.mouse_motion.relative_x = p_rel_x;
		ev.mouse_motion.relative_y = p_rel_y;
		tree->input_event(ev);
	}

	// Whether the last event was consumed by a window.
	bool consumed(Control *p_window) { return ControlTestAccess::record(p_window)->cancelled_input_ID == tree->get_last_event_id(); }
	Control::Window *rec(Control *p_window) { return ControlTestAccess::record(p_window); }
};

#endif // VARLO_TESTS_SCENE_GUI_GUI_INPUT_TEST_UTIL_H
