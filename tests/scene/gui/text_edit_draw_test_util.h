/*************************************************************************/
/*  text_edit_draw_test_util.h                                           */
/*************************************************************************/
// The TextEdit drawing fixture: a TextEdit under the widget fixture's font
// (every character 6 px, height 10, ascent 8) with "line_spacing" 4, so
// rows are 14 high and a row's glyphs start 2 px into it; frame() gives
// one draw pass as a list of what was drawn, by colour name.
#ifndef VARLO_TESTS_SCENE_GUI_TEXT_EDIT_DRAW_TEST_UTIL_H
#define VARLO_TESTS_SCENE_GUI_TEXT_EDIT_DRAW_TEST_UTIL_H

#include "widget_test_util.h"

#include <cstring>
#include <map>

#include "scene/gui/scroll_bar.h"
#include "scene/gui/text_edit.h"

// One key press; p_mods: "c" Control, "s" Shift, "a" Alt.
inline InputEvent text_edit_key_press(uint32_t p_scancode, const char *p_mods = "", uint32_t p_unicode = 0) {
	InputEvent ev;
	ev.type = InputEvent::KEY;
	ev.key.scancode = p_scancode;
	ev.key.unicode = p_unicode;
	ev.key.mod.control = strchr(p_mods, 'c') != nullptr;
	ev.key.mod.shift = strchr(p_mods, 's') != nullptr;
	ev.key.mod.alt = strchr(p_mods, 'a') != nullptr;
	ev.key.pressed = true;
	return ev;
}

class TextEditDrawTest : public WidgetTest {
protected:
	TextEdit *te = nullptr;
	// Every colour the editor can draw with, by the name the frame shows.
	std::map<std::string, Color> colors = {
		{ "font", Color(1, 1, 1, 1) },
		{ "sel", Color(0, 0, 1, 1) },
		{ "selection", Color(0, 0, 0.5, 1) },
		{ "mark", Color(0, 0.5, 0, 1) },
		{ "breakpoint", Color(0.5, 0, 0, 1) },
		{ "current", Color(0.25, 0.25, 0.25, 1) },
		{ "kw", Color(1, 1, 0, 1) },
		{ "sym", Color(0, 1, 1, 1) },
		{ "cmt", Color(0.5, 0.5, 0.5, 1) },
		{ "bg", Color(0.1, 0.1, 0.1, 1) },
		{ "mismatch", Color(1, 0, 0, 1) },
		{ "existing", Color(0, 1, 0, 0.2f) }, // its alpha replaced when drawn
		{ "scroll", Color(1, 0, 1, 1) },
		{ "hint", Color(0.75, 0.75, 0.75, 1) },
	};

	void SetUp() override {
		WidgetTest::SetUp();
		theme->set_stylebox("normal", "TextEdit", style("normal", 4, 2, 4, 2));
		theme->set_stylebox("focus", "TextEdit", style("focus"));
		theme->set_constant("line_spacing", "TextEdit", 4);
		theme->set_icon("tab", "TextEdit", tex(8, 6));
		theme->set_color("font_color", "TextEdit", colors["font"]);
		theme->set_color("font_selected_color", "TextEdit", colors["sel"]);
		theme->set_color("selection_color", "TextEdit", colors["selection"]);
		theme->set_color("mark_color", "TextEdit", colors["mark"]);
		theme->set_color("breakpoint_color", "TextEdit", colors["breakpoint"]);
		theme->set_color("current_line_color", "TextEdit", colors["current"]);
		theme->set_color("brace_mismatch_color", "TextEdit", colors["mismatch"]);
		// The completion list: 7 rows at most, 10 "x" (60 px) wide at most,
		// a 3 px position bar; boxes with a 1 px margin all round.
		theme->set_stylebox("completion", "TextEdit", style("list", 1, 1, 1, 1));
		theme->set_stylebox("completion_selected", "TextEdit", style("hl"));
		theme->set_constant("completion_lines", "TextEdit", 7);
		theme->set_constant("completion_max_width", "TextEdit", 10);
		theme->set_constant("completion_scroll_width", "TextEdit", 3);
		theme->set_color("completion_existing", "TextEdit", Color(0, 1, 0, 1));
		theme->set_color("completion_scroll_color", "TextEdit", colors["scroll"]);
		theme->set_stylebox("panel", "TooltipPanel", style("panel", 2, 2, 2, 2));
		theme->set_color("font_color", "TooltipLabel", colors["hint"]);
		// Scroll bars 10 px thick.
		for (const char *type : { "HScrollBar", "VScrollBar" }) {
			theme->set_icon("increment", type, tex(10, 10));
			theme->set_icon("decrement", type, tex(10, 10));
		}
	}

	ScrollBar *bar(bool p_vertical) {
		for (int i = 0; i < te->get_child_count(); i++) {
			ScrollBar *sb = Object::cast_to<ScrollBar>(te->get_child(i));
			if (sb && (Object::cast_to<VScrollBar>(sb) != nullptr) == p_vertical)
				return sb;
		}
		return nullptr;
	}

	static String lines(int p_count, const String &p_line) {
		String s = p_line;
		for (int i = 1; i < p_count; i++)
			s += "\n" + p_line;
		return s;
	}

	std::string name_of(const Color &p_c) {
		for (const auto &it : colors)
			if (it.second == p_c)
				return it.first;
		Color dim = colors["font"];
		dim.a *= 0.4f;
		return p_c == dim ? "dim" : "?";
	}

	// The frame as a list: style boxes "tag@x,y,w,h" first (the style log),
	// then in call order "<colour>@x,y,w,h" for filled rectangles,
	// "tex<w>x<h>@x,y" for the tab icon and glyph runs "<text>/<colour>@x,y"
	// (a run breaks where a glyph does not follow the last one or changes
	// colour; "_" is a run of its own), "<colour>-@x,y,w" for a line drawn
	// across.
	std::string frame() {
		vs->clear_log();
		log.clear();
		te->update();
		LogStyle::recording = true;
		flush();
		LogStyle::recording = false;
		std::string out = take();
		std::string run;
		Point2 run_at, next;
		Color run_color;
		auto add = [&](const std::string &p_item) { out += (out.empty() ? "" : " ") + p_item; };
		auto end_run = [&]() {
			if (!run.empty())
				add(run + "/" + name_of(run_color) + "@" + std::to_string((int)run_at.x) + "," + std::to_string((int)run_at.y));
			run.clear();
		};
		for (const FakeVisualServer::Call &call : vs->calls()) {
			if (call.args.empty() || (int64_t)call.args[0] != (int64_t)te->get_canvas_item().get_id())
				continue; // the scroll bars' own drawing
			if (call.name == "canvas_item_add_texture_rect_region") {
				Rect2 r = call.args[1];
				Rect2 src = call.args[3];
				Color m = call.args[4];
				if (src.size.y == 10) { // a glyph
					// A brace underline "_" goes under the next glyph: a
					// run of its own.
					const bool underline = (int)src.pos.x == '_';
					if (run.empty() || r.pos != next || m != run_color || underline || run == "_") {
						end_run();
						run_at = r.pos;
						run_color = m;
					}
					run += (char)(int)src.pos.x;
					next = r.pos + Point2(6, 0);
					continue;
				}
			}
			if (call.name == "canvas_item_add_texture_rect" || call.name == "canvas_item_add_texture_rect_region") {
				end_run();
				Rect2 r = call.args[1];
				add("tex" + std::to_string((int)r.size.x) + "x" + std::to_string((int)r.size.y) + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y));
			} else if (call.name == "canvas_item_add_rect") {
				end_run();
				add(name_of(call.args[2]) + "@" + LogStyle::rect(call.args[1]));
			} else if (call.name == "canvas_item_add_line") {
				end_run();
				Point2 from = call.args[1], to = call.args[2];
				add(name_of(call.args[3]) + "-@" + std::to_string((int)from.x) + "," + std::to_string((int)from.y) + "," + std::to_string((int)(to.x - from.x)));
			}
		}
		end_run();
		return out;
	}
};

#endif // VARLO_TESTS_SCENE_GUI_TEXT_EDIT_DRAW_TEST_UTIL_H
