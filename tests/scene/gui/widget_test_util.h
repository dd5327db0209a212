/*************************************************************************/
/*  widget_test_util.h                                                   */
/*************************************************************************/
// Shared by the widget tests: a style box that logs where it is drawn, a
// small fixed font and textures of a given size, and a fixture that runs
// widgets in a scene tree under an explicit theme of the test's own (so no
// test leans on the default look), with "ui_accept" bound to Enter.
#ifndef VARLO_TESTS_SCENE_GUI_WIDGET_TEST_UTIL_H
#define VARLO_TESTS_SCENE_GUI_WIDGET_TEST_UTIL_H

#include "gui_input_test_util.h"
#include "tests/support/node_freer.h"

#include "core/image.h"
#include "scene/resources/theme.h"

#include <string>
#include <vector>

using varlo_test::OutputCapture;

// Logs "<tag>@x,y,w,h" into the shared ControlProbe log for each draw made
// inside WidgetTest::drawn; its margins are set through set_default_margin,
// its centre size directly.
class LogStyle : public StyleBox {
	OBJ_TYPE(LogStyle, StyleBox);

public:
	std::string tag;
	Size2 center;
	static inline bool recording = false; ///< set by WidgetTest::drawn

	static std::string rect(const Rect2 &p_r) {
		return std::to_string((int)p_r.pos.x) + "," + std::to_string((int)p_r.pos.y) + "," + std::to_string((int)p_r.size.x) + "," + std::to_string((int)p_r.size.y);
	}

protected:
	float get_style_margin(Margin p_margin) const override { return 0; }

public:
	Size2 get_center_size() const override { return center; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {
		if (recording && ControlProbe::log)
			ControlProbe::log->push_back(tag + "@" + rect(p_rect));
	}
};

// Logs signals as "<tag>" or "<tag>(<argument>)" into the shared log; the
// tag is the connection's bound argument.
class SignalLog : public Object {
	OBJ_TYPE(SignalLog, Object);

public:
	static std::string str(const Variant &p_v) { return std::string(String(p_v).utf8().get_data()); }
	void on0(const String &p_tag) {
		if (ControlProbe::log)
			ControlProbe::log->push_back(str(p_tag));
	}
	void on1(const Variant &p_arg, const String &p_tag) {
		if (ControlProbe::log)
			ControlProbe::log->push_back(str(p_tag) + "(" + str(p_arg) + ")");
	}
	void on3(const Variant &p_a, const Variant &p_b, const Variant &p_c, const String &p_tag) {
		if (ControlProbe::log)
			ControlProbe::log->push_back(str(p_tag) + "(" + str(p_a) + "," + str(p_b) + "," + str(p_c) + ")");
	}
	// Connects p_signal of p_from, logged as p_tag (the signal's name when
	// empty); p_args is 0, 1 or 3.
	void watch(Object *p_from, const char *p_signal, int p_args, const std::string &p_tag = "") {
		String tag = p_tag.empty() ? String(p_signal) : String(p_tag.c_str());
		p_from->connect(p_signal, this, p_args == 3 ? "on3" : p_args ? "on1"
																	 : "on0",
				varray(tag));
	}

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on0", &SignalLog::on0);
		ObjectTypeDB::bind_method("on1", &SignalLog::on1);
		ObjectTypeDB::bind_method("on3", &SignalLog::on3);
	}
};

class WidgetTest : public GuiTreeTest {
protected:
	Ref<Theme> theme;
	Ref<Font> font;
	Ref<ImageTexture> glyphs;
	SignalLog *sig = nullptr;

	void SetUp() override {
		GuiTreeTest::SetUp();
		InputMap *im = InputMap::get_singleton();
		if (im->has_action("ui_accept"))
			im->erase_action("ui_accept");
		im->add_action("ui_accept");
		im->action_add_event("ui_accept", key_event(KEY_RETURN, true));
		im->action_add_event("ui_accept", key_event(KEY_SPACE, true));

		// Every character advances 6; height 10, ascent 8. A glyph's source
		// x is its code, so a drawn quad tells which character it is.
		glyphs = Ref<ImageTexture>(memnew(ImageTexture));
		glyphs->create(256, 16, Image::FORMAT_RGBA);
		font = Ref<Font>(memnew(Font));
		font->set_height(10);
		font->set_ascent(8);
		font->add_texture(glyphs);
		for (CharType c = 32; c < 127; c++)
			font->add_char(c, 0, Rect2(c, 0, 6, 10), Size2(), 6);

		// What the default theme would install: the answers for missing items.
		Theme::set_default(Ref<Theme>(memnew(Theme)));
		Theme::set_default_style(Ref<StyleBox>(memnew(StyleBoxEmpty)));
		Theme::set_default_font(font);
		Theme::set_default_icon(tex(1, 1));
		theme = Ref<Theme>(memnew(Theme));
		sig = memnew(SignalLog);
	}

	void TearDown() override {
		memdelete(sig);
		theme = Ref<Theme>();
		Theme::set_default(Ref<Theme>());
		Theme::set_default_style(Ref<StyleBox>());
		Theme::set_default_font(Ref<Font>());
		Theme::set_default_icon(Ref<Texture>());
		font = Ref<Font>();
		glyphs = Ref<ImageTexture>();
		GuiTreeTest::TearDown();
	}

	static Ref<ImageTexture> tex(int p_w, int p_h) {
		Ref<ImageTexture> t = Ref<ImageTexture>(memnew(ImageTexture));
		t->create(p_w, p_h, Image::FORMAT_RGBA);
		return t;
	}

	// A logging style box with margins left, top, right, bottom.
	static Ref<LogStyle> style(const std::string &p_tag, float p_l = 0, float p_t = 0, float p_r = 0, float p_b = 0) {
		Ref<LogStyle> s = Ref<LogStyle>(memnew(LogStyle));
		s->tag = p_tag;
		s->set_default_margin(MARGIN_LEFT, p_l);
		s->set_default_margin(MARGIN_TOP, p_t);
		s->set_default_margin(MARGIN_RIGHT, p_r);
		s->set_default_margin(MARGIN_BOTTOM, p_b);
		return s;
	}

	// Adds p_node under the root (or p_parent), with the test's theme.
	template <class T>
	T *place(T *p_node, const Rect2 &p_rect, Node *p_parent = nullptr) {
		p_node->set_theme(theme);
		(p_parent ? p_parent : root())->add_child(p_node);
		p_node->set_pos(p_rect.pos);
		p_node->set_size(p_rect.size);
		flush();
		return p_node;
	}

	// One redraw of p_item: the style boxes drawn (from the log), then
	// "tex<w>x<h>@x,y" for each texture drawn whole, with "~" when tinted,
	// and "text:<chars>@x,y" for the glyph run.
	std::string drawn(CanvasItem *p_item) {
		vs->clear_log();
		log.clear();
		p_item->update();
		LogStyle::recording = true;
		flush();
		LogStyle::recording = false;
		std::string s = take();
		std::string text;
		Point2 text_at;
		for (const FakeVisualServer::Call &call : vs->calls()) {
			if (call.name == "canvas_item_add_texture_rect") {
				Rect2 r = call.args[1];
				Color m = call.args[4];
				s += (s.empty() ? "" : " ") + std::string("tex") + std::to_string((int)r.size.x) + "x" + std::to_string((int)r.size.y) + "@" + std::to_string((int)r.pos.x) + "," + std::to_string((int)r.pos.y) + (m == Color(1, 1, 1, 1) ? "" : "~");
			} else if (call.name == "canvas_item_add_texture_rect_region") {
				Rect2 r = call.args[1];
				Rect2 src = call.args[3];
				if (text.empty())
					text_at = r.pos;
				text += (char)(int)src.pos.x;
			}
		}
		if (!text.empty())
			s += (s.empty() ? "" : " ") + std::string("text:") + text + "@" + std::to_string((int)text_at.x) + "," + std::to_string((int)text_at.y);
		return s;
	}
};

#endif // VARLO_TESTS_SCENE_GUI_WIDGET_TEST_UTIL_H
