/*************************************************************************/
/*  rich_text_label.cpp                                                  */
/*************************************************************************/
// RichTextLabel: the item tree with its paragraphs, the style look-ups
// along the parent chain, the BBCode reader and the script interface.
#include "scene/gui/rich_text_label.h"

#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "scene/gui/scroll_bar.h"

// ---- Building ----

void RichTextLabel::_invalidate_current_line() {
	// Moves the stale mark back to the last paragraph when it stands there or beyond: with three
	// valid paragraphs it goes from 3 to 2. A lower mark is kept, since it already covers the last
	// paragraph and raising it would leave earlier ones stale.
	if (first_invalid_line >= lines.size() - 1) {
		first_invalid_line = lines.size() - 1;
		update();
	}
}

// Appends to the current container and numbers the item. With p_enter the item becomes the
// container for what follows, until pop().
void RichTextLabel::_add_item(Item *p_item, bool p_enter) {
	p_item->parent = current;
	// The item keeps its own list element, so _get_next_item can step to the next sibling without
	// searching the parent's list.
	p_item->E = current->subitems.push_back(p_item);
	p_item->index = current_idx++;
	if (p_enter)
		current = p_item;
	// A paragraph made by lines.resize() has no opening item yet; the first item added after it
	// takes that place. This is why push_align and push_indent grow the list before they add their
	// item.
	if (lines[lines.size() - 1].from == nullptr)
		lines[lines.size() - 1].from = p_item;
	_invalidate_current_line();
}

// Splits the text at each newline. "a\nb" adds "a", a newline item that opens the next paragraph,
// then "b"; "a\n" ends with an empty paragraph open.
void RichTextLabel::add_text(const String &p_text) {
	int pos = 0;
	while (pos < p_text.length()) {
		int end = p_text.find("\n", pos);
		bool eol = end != -1;
		if (!eol)
			end = p_text.length();
		String piece = pos == 0 && !eol ? p_text : p_text.substr(pos, end - pos);
		if (!piece.empty()) {
			// Merging looks at the last child alone, so text after an image, a newline or a popped
			// container starts a new item. A merged piece gets no index of its own.
			if (current->subitems.size() && current->subitems.back()->get()->type == ITEM_TEXT) {
				static_cast<ItemText *>(current->subitems.back()->get())->text += piece;
				_invalidate_current_line();
			} else {
				ItemText *item = memnew(ItemText);
				item->text = piece;
				_add_item(item);
			}
		}
		if (eol) {
			ItemNewline *item = memnew(ItemNewline);
			// Read before the list grows, so the current size is the index the new paragraph will
			// have: with 2 paragraphs the item stores 2.
			item->line = lines.size();
			// The item is added while the old paragraph is still the last one, so that paragraph
			// goes stale too; the second invalidation below then finds the mark already low
			// enough.
			_add_item(item);
			Line line;
			line.from = item;
			lines.push_back(line);
			_invalidate_current_line();
		}
		pos = end + 1;
	}
}

void RichTextLabel::add_image(const Ref<Texture> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	ItemImage *item = memnew(ItemImage);
	item->image = p_image;
	_add_item(item);
}

void RichTextLabel::add_newline() {
	ItemNewline *item = memnew(ItemNewline);
	item->line = lines.size();
	lines.resize(lines.size() + 1);
	_add_item(item);
}

// The result tells append_bbcode whether a container was entered, and so whether a closing tag
// will have one to leave.
bool RichTextLabel::_push_font(const Ref<Font> &p_font) {
	ERR_FAIL_COND_V_UNNAMED(p_font.is_null(), false);
	ItemFont *item = memnew(ItemFont);
	item->font = p_font;
	_add_item(item, true);
	return true;
}

void RichTextLabel::push_font(const Ref<Font> &p_font) { _push_font(p_font); }

void RichTextLabel::push_color(const Color &p_color) {
	ItemColor *item = memnew(ItemColor);
	item->color = p_color;
	_add_item(item, true);
}

void RichTextLabel::push_underline() { _add_item(memnew(ItemUnderline), true); }

void RichTextLabel::push_align(Align p_align) {
	// An alignment holds for a whole paragraph, so a new one is opened first and the align item
	// becomes its opening item.
	lines.resize(lines.size() + 1);
	ItemAlign *item = memnew(ItemAlign);
	item->align = p_align;
	_add_item(item, true);
	ItemNewline *nl = memnew(ItemNewline);
	// The paragraph exists by now, so its index is size - 1, unlike in add_newline, where the
	// number is read before the resize.
	nl->line = lines.size() - 1;
	_add_item(nl);
}

void RichTextLabel::push_indent(int p_level) {
	ERR_FAIL_COND(p_level<0);
	// Like push_align, this opens a paragraph of its own, with the indent item as its opening item
	// and a newline item inside it.
	lines.resize(lines.size() + 1);
	ItemIndent *item = memnew(ItemIndent);
	item->level = p_level;
	_add_item(item, true);
	ItemNewline *nl = memnew(ItemNewline);
	nl->line = lines.size() - 1;
	_add_item(nl);
}

void RichTextLabel::push_list(ListType p_list) {
	ERR_FAIL_INDEX(p_list, 3);
	ItemList *item = memnew(ItemList);
	item->list_type = p_list;
	_add_item(item, true);
}

void RichTextLabel::push_meta(const Variant &p_meta) {
	ItemMeta *item = memnew(ItemMeta);
	item->meta = p_meta;
	_add_item(item, true);
}

// Leaving a container deletes nothing: the item stays in the tree with its contents, and later
// items become its siblings.
void RichTextLabel::pop() {
	ERR_FAIL_COND(!current->parent);
	current = current->parent;
}

void RichTextLabel::clear() {
	main->_clear_children();
	// The container entered last may just have been deleted; the root is the one item that
	// survives.
	current = main;
	// The paragraphs point at deleted items, so the list is emptied before it gets its single
	// fresh entry, whose opening item is null until something is added.
	lines.clear();
	lines.resize(1);
	first_invalid_line = 0;
	update();
	selection.click = nullptr;
	// The selection's from and to still hold their old pointers here, so they may be read only
	// while active is true.
	selection.active = false;
	// The root keeps index 0, below every item added from here on.
	current_idx = 1;
}

void RichTextLabel::set_tab_size(int p_spaces) {
	tab_size = p_spaces;
	// Margins are measured in tabs, so every paragraph has to be laid out again.
	first_invalid_line = 0;
	update();
}

// ---- Tree walks and style look-ups ----

void RichTextLabel::Item::_clear_children() {
	// BBCode may nest tags hundreds of thousands deep, and a destructor
	// that deleted its children would recurse as deep: each item's children
	// are detached onto a list before the item goes, so its own destructor
	// finds none.
	List<Item *> doomed;
	while (subitems.size()) {
		doomed.push_back(subitems.front()->get());
		subitems.pop_front();
	}
	// Items are taken from the front and their children queued at the back, so depth costs list
	// entries instead of stack, and each item is visited once.
	while (doomed.size()) {
		Item *it = doomed.front()->get();
		doomed.pop_front();
		while (it->subitems.size()) {
			doomed.push_back(it->subitems.front()->get());
			it->subitems.pop_front();
		}
		memdelete(it);
	}
}

// Document-order walk: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one. For a root holding a font item with text A, followed by text B, the order
// is root, font, A, B, null.
RichTextLabel::Item *RichTextLabel::_get_next_item(Item *p_item) {
	if (p_item->subitems.size())
		return p_item->subitems.front()->get();
	// A root without children ends the walk here; it sits in no list, so its E is null and must
	// not be followed.
	if (!p_item->parent)
		return nullptr;
	if (p_item->E->next())
		return p_item->E->next()->get();
	// The parent is tested before E for the same reason: the climb may reach the root, which means
	// that nothing follows.
	while (p_item->parent && !p_item->E->next())
		p_item = p_item->parent;
	return p_item->parent ? p_item->E->next()->get() : nullptr;
}

// The look-ups start at the item itself and go up to the root, so the innermost setting wins. As
// _push_font refuses null fonts, a null result means that no font item encloses this one.
Ref<Font> RichTextLabel::_find_font(Item *p_item) const {
	for (Item *it = p_item; it; it = it->parent) {
		if (it->type == ITEM_FONT)
			return static_cast<ItemFont *>(it)->font;
	}
	return Ref<Font>();
}

Color RichTextLabel::_find_color(Item *p_item, const Color &p_default_color) const {
	for (Item *it = p_item; it; it = it->parent) {
		if (it->type == ITEM_COLOR)
			return static_cast<ItemColor *>(it)->color;
	}
	return p_default_color;
}

RichTextLabel::Align RichTextLabel::_find_align(Item *p_item) const {
	for (Item *it = p_item; it; it = it->parent) {
		if (it->type == ITEM_ALIGN)
			return static_cast<ItemAlign *>(it)->align;
	}
	return default_align;
}

bool RichTextLabel::_find_underline(Item *p_item) const {
	for (Item *it = p_item; it; it = it->parent) {
		if (it->type == ITEM_UNDERLINE)
			return true;
	}
	return false;
}

bool RichTextLabel::_find_meta(Item *p_item, Variant *r_meta) const {
	for (Item *it = p_item; it; it = it->parent) {
		if (it->type == ITEM_META) {
			// Callers that just ask whether there is a link, such as get_cursor_shape, pass null.
			if (r_meta)
				*r_meta = static_cast<ItemMeta *>(it)->meta;
			return true;
		}
	}
	return false;
}

// Far wider than any view, and small enough that the line offsets and
// widths added to it stay within an int.
static const int RICH_TEXT_MAX_MARGIN = 1 << 24;

// p_sum truncated, within the bounds.
static int rich_text_margin(float p_sum) {
	// The bounds are tested on the float, before the cast: converting a float that does not fit an
	// int is undefined behaviour.
	if (p_sum >= RICH_TEXT_MAX_MARGIN)
		return RICH_TEXT_MAX_MARGIN;
	if (p_sum <= -RICH_TEXT_MAX_MARGIN)
		return -RICH_TEXT_MAX_MARGIN;
	return (int)p_sum;
}

// Adds up all enclosing indents, each measured in the font that surrounds it. With a tab size of 4
// and a space 5 wide, a level 2 indent inside a level 1 indent gives 40 + 20 = 60.
int RichTextLabel::_find_margin(Item *p_item, const Ref<Font> &p_base_font) const {
	// One walk to the root. An indent's font is the nearest font item above
	// it; the indents up to that item share it, so it is looked for again
	// only once the walk has passed it: every item is read at most twice.
	int margin = 0;
	const Item *font_item = nullptr; // the font item of the last indent; null: none up to the root
	bool font_known = false;
	float space = 0; // the width of a space in that font
	for (Item *it = p_item; it; it = it->parent) {
		// The walk has reached the font item the width came from; indents above it lie in another
		// font and need a new look-up.
		if (it == font_item)
			font_known = false;
		if (it->type != ITEM_INDENT)
			continue;
		if (!font_known) {
			font_item = it;
			while (font_item && font_item->type != ITEM_FONT)
				font_item = font_item->parent;
			Ref<Font> font = font_item ? static_cast<const ItemFont *>(font_item)->font : Ref<Font>();
			// No font item above the indent: the caller's base font applies, and without that one
			// the indent has no width.
			if (font.is_null())
				font = p_base_font;
			space = font.is_valid() ? font->get_char_size(' ').width : 0;
			font_known = true;
		}
		// Widened before multiplying, since a script may pass any non-negative level: 1 << 30
		// times a tab size of 4 would overflow an int.
		const int64_t steps = (int64_t) static_cast<ItemIndent *>(it)->level * tab_size;
		// Bounded after every indent, so deep nesting cannot overflow the sum. A float holds each
		// whole number up to 1 << 24 exactly, so the running margin loses nothing in the
		// conversion.
		margin = rich_text_margin(margin + (float)steps * space);
	}
	return margin;
}

// ---- BBCode ----

struct RichTextNamedColor {
	const char *name;
	// Red, green and blue in one byte each, red highest; there is no alpha.
	uint32_t rgb;
};

// The sixteen basic colour keywords of HTML 4.01, and "grey".
static const RichTextNamedColor RICH_TEXT_COLORS[] = {
	{ "aqua", 0x00FFFF },
	{ "black", 0x000000 },
	{ "blue", 0x0000FF },
	{ "fuchsia", 0xFF00FF },
	{ "gray", 0x808080 },
	{ "grey", 0x808080 },
	{ "green", 0x008000 },
	{ "lime", 0x00FF00 },
	{ "maroon", 0x800000 },
	{ "navy", 0x000080 },
	{ "olive", 0x808000 },
	{ "purple", 0x800080 },
	{ "red", 0xFF0000 },
	{ "silver", 0xC0C0C0 },
	{ "teal", 0x008080 },
	{ "white", 0xFFFFFF },
	{ "yellow", 0xFFFF00 },
};

// Takes "#" notation or a listed name. An unknown name gives the default colour, so the tag still
// pushes a container and its closing tag still matches.
static Color _bbcode_color(const String &p_value, const Color &p_default) {
	if (p_value.begins_with("#"))
		return Color::html(p_value);
	for (const RichTextNamedColor &c : RICH_TEXT_COLORS) {
		if (p_value == c.name)
			return Color(((c.rgb >> 16) & 0xFF) / 255.0f, ((c.rgb >> 8) & 0xFF) / 255.0f, (c.rgb & 0xFF) / 255.0f);
	}
	return p_default;
}

// The tags that push a font or a container and the name each pushes.
//   tag      := "[" name ("=" value)? "]"
//   closing  := "[/" name "]", matching the innermost open name only
// Anything else between brackets is text: the "[" is written out and
// reading goes on just behind it.
Error RichTextLabel::append_bbcode(const String &p_bbcode) {
	// Theme fonts and colour are fetched once and stored in the items pushed below; the items do
	// not follow a later theme change, so _notification parses again.
	Ref<Font> normal_font = get_font("normal_font");
	Ref<Font> bold_font = get_font("bold_font");
	Ref<Font> italics_font = get_font("italics_font");
	Ref<Font> bold_italics_font = get_font("bold_italics_font");
	Ref<Font> mono_font = get_font("mono_font");
	Color base_color = get_color("default_color");

	// Local to the call: containers left open stay current afterwards, but a later call starts
	// with an empty stack and writes their closing tags out as text.
	List<String> tag_stack; // innermost first
	bool in_bold = false;
	bool in_italics = false;
	int indent_level = 0;
	int len = p_bbcode.length();
	int pos = 0;

	while (pos < len) {
		int brk_pos = p_bbcode.find("[", pos);
		if (brk_pos < 0)
			brk_pos = len;
		if (brk_pos > pos)
			add_text(p_bbcode.substr(pos, brk_pos - pos));
		if (brk_pos == len)
			break;
		int brk_end = p_bbcode.find("]", brk_pos + 1);
		// A "[" that is never closed makes the rest of the input plain text.
		if (brk_end == -1) {
			add_text(p_bbcode.substr(brk_pos, len - brk_pos));
			break;
		}
		String tag = p_bbcode.substr(brk_pos + 1, brk_end - brk_pos - 1);

		// With nothing open, a closing tag falls through to the last branch below and is written
		// as text.
		if (tag.begins_with("/") && tag_stack.size()) {
			String name = tag.substr(1, tag.length() - 1);
			// Not the innermost open name: "[b][i]x[/b]" shows "x[/b]", and both tags stay open.
			if (name != tag_stack.front()->get()) {
				add_text("[");
				pos = brk_pos + 1;
				continue;
			}
			if (name == "b")
				in_bold = false;
			else if (name == "i")
				in_italics = false;
			else if (name == "indent")
				indent_level--;
			tag_stack.pop_front();
			pos = brk_end + 1;
			// An image enters no container, so its closing tag takes the name off the stack
			// without a pop; popping here would leave the enclosing tag's container.
			if (tag != "/img")
				pop();
			continue;
		}

		// The name goes on the stack only when the push took place: a push
		// refused for a missing theme font left no container, and its
		// closing tag must not leave the enclosing one.
		bool pushed = true;
		int next_pos = brk_end + 1;
		if (tag == "b") {
			// Inside italics the combined font is needed, because the innermost font item replaces
			// the outer one instead of adding to it.
			pushed = _push_font(in_italics ? bold_italics_font : bold_font);
			in_bold = in_bold || pushed;
		} else if (tag == "i") {
			pushed = _push_font(in_bold ? bold_italics_font : italics_font);
			in_italics = in_italics || pushed;
		} else if (tag == "code") {
			pushed = _push_font(mono_font);
		} else if (tag == "u" || tag == "s") {
			push_underline();
		} else if (tag == "center") {
			push_align(ALIGN_CENTER);
		} else if (tag == "fill") {
			push_align(ALIGN_FILL);
		} else if (tag == "right") {
			push_align(ALIGN_RIGHT);
		} else if (tag == "ul") {
			push_list(LIST_DOTS);
		} else if (tag == "ol") {
			push_list(LIST_NUMBERS);
		} else if (tag == "indent") {
			indent_level++;
			push_indent(indent_level);
		} else if (tag == "url") {
			// Without a value the link's target is the text up to the next "[". It is read ahead
			// but not skipped, so "[url]abc[/url]" has the target "abc" and shows "abc" as well.
			int end = p_bbcode.find("[", brk_end);
			if (end == -1)
				end = len;
			push_meta(p_bbcode.substr(brk_end + 1, end - brk_end - 1));
			tag = "url";
		} else if (tag.begins_with("url=")) {
			push_meta(tag.substr(4, tag.length() - 4));
			// Cut down to the bare name, so that "[/url]" matches an opening tag that carried a
			// value; color and font do the same.
			tag = "url";
		} else if (tag == "img") {
			int end = p_bbcode.find("[", brk_end);
			if (end == -1)
				end = len;
			String path = p_bbcode.substr(brk_end + 1, end - brk_end - 1);
			Ref<Texture> texture = ResourceLoader::load(path, "Texture");
			if (texture.is_valid())
				add_image(texture);
			// The path is skipped rather than shown. When the texture fails to load nothing is
			// added, yet the closing tag is still consumed.
			next_pos = end;
		} else if (tag.begins_with("color=")) {
			push_color(_bbcode_color(tag.substr(6, tag.length() - 6), base_color));
			tag = "color";
		} else if (tag.begins_with("font=")) {
			String path = tag.substr(5, tag.length() - 5);
			Ref<Font> font = ResourceLoader::load(path, "Font");
			// A font that cannot be loaded falls back to the normal font.
			pushed = _push_font(font.is_valid() ? font : normal_font);
			tag = "font";
		} else {
			// An unknown tag loses just its "[" to text and reading resumes behind it, so "[[b]"
			// writes "[" and then still opens bold.
			add_text("[");
			pos = brk_pos + 1;
			continue;
		}
		if (pushed)
			tag_stack.push_front(tag);
		pos = next_pos;
	}
	return OK;
}

// Replaces all content, including items added through the building calls.
Error RichTextLabel::parse_bbcode(const String &p_bbcode) {
	clear();
	return append_bbcode(p_bbcode);
}

void RichTextLabel::set_bbcode(const String &p_bbcode) {
	bbcode = p_bbcode;
	// Outside the tree the markup is just stored; entering the tree parses it.
	if (is_inside_tree() && use_bbcode)
		parse_bbcode(p_bbcode);
}

void RichTextLabel::set_use_bbcode(bool p_enable) {
	if (use_bbcode == p_enable)
		return;
	// Turning BBCode off leaves the items already built in place.
	use_bbcode = p_enable;
	if (is_inside_tree() && use_bbcode)
		parse_bbcode(bbcode);
}

// ---- Notifications, script interface, construction ----

void RichTextLabel::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		case NOTIFICATION_THEME_CHANGED:
			// Parsing again picks up the current theme's fonts and colours. It starts with
			// clear(), so items added by other calls are lost when BBCode is on.
			if (use_bbcode && (p_what == NOTIFICATION_ENTER_TREE || is_inside_tree()))
				parse_bbcode(bbcode);
			first_invalid_line = 0;
			update();
			break;
		// The width decides where lines break, so a new size makes every paragraph stale.
		case NOTIFICATION_RESIZED:
			first_invalid_line = 0;
			update();
			break;
		case NOTIFICATION_DRAW: _draw(); break;
		default: break;
	}
}

void RichTextLabel::_bind_methods() {
	ObjectTypeDB::bind_method("_input_event", &RichTextLabel::_input_event);
	// Bound because the constructor connects the scroll bar's signal to this method by name.
	ObjectTypeDB::bind_method("_scroll_changed", &RichTextLabel::_scroll_changed);
	ObjectTypeDB::bind_method("add_text", &RichTextLabel::add_text);
	ObjectTypeDB::bind_method("add_image", &RichTextLabel::add_image);
	ObjectTypeDB::bind_method("newline", &RichTextLabel::add_newline);
	ObjectTypeDB::bind_method("push_font", &RichTextLabel::push_font);
	ObjectTypeDB::bind_method("push_color", &RichTextLabel::push_color);
	ObjectTypeDB::bind_method("push_align", &RichTextLabel::push_align);
	ObjectTypeDB::bind_method("push_indent", &RichTextLabel::push_indent);
	ObjectTypeDB::bind_method("push_list", &RichTextLabel::push_list);
	ObjectTypeDB::bind_method("push_meta", &RichTextLabel::push_meta);
	ObjectTypeDB::bind_method("push_underline", &RichTextLabel::push_underline);
	ObjectTypeDB::bind_method("pop", &RichTextLabel::pop);
	ObjectTypeDB::bind_method("clear", &RichTextLabel::clear);
	ObjectTypeDB::bind_method("set_meta_underline", &RichTextLabel::set_meta_underline);
	ObjectTypeDB::bind_method("is_meta_underlined", &RichTextLabel::is_meta_underlined);
	ObjectTypeDB::bind_method("set_scroll_active", &RichTextLabel::set_scroll_active);
	ObjectTypeDB::bind_method("is_scroll_active", &RichTextLabel::is_scroll_active);
	ObjectTypeDB::bind_method("set_scroll_follow", &RichTextLabel::set_scroll_follow);
	ObjectTypeDB::bind_method("is_scroll_following", &RichTextLabel::is_scroll_following);
	ObjectTypeDB::bind_method("set_tab_size", &RichTextLabel::set_tab_size);
	ObjectTypeDB::bind_method("get_tab_size", &RichTextLabel::get_tab_size);
	ObjectTypeDB::bind_method("set_selection_enabled", &RichTextLabel::set_selection_enabled);
	ObjectTypeDB::bind_method("is_selection_enabled", &RichTextLabel::is_selection_enabled);
	ObjectTypeDB::bind_method("parse_bbcode", &RichTextLabel::parse_bbcode);
	ObjectTypeDB::bind_method("append_bbcode", &RichTextLabel::append_bbcode);
	ObjectTypeDB::bind_method("set_bbcode", &RichTextLabel::set_bbcode);
	ObjectTypeDB::bind_method("get_bbcode", &RichTextLabel::get_bbcode);
	ObjectTypeDB::bind_method("set_use_bbcode", &RichTextLabel::set_use_bbcode);
	ObjectTypeDB::bind_method("is_using_bbcode", &RichTextLabel::is_using_bbcode);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("meta_clicked", PropertyInfo(Variant::NIL, "meta")));
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "bbcode/enabled"), "set_use_bbcode", "is_using_bbcode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::STRING, "bbcode/bbcode", PROPERTY_HINT_MULTILINE_TEXT), "set_bbcode", "get_bbcode");
	// The position in each of these arrays is the constant's value, so their order and length must
	// follow the enums in the header.
	const char *aligns[] = { "ALIGN_LEFT", "ALIGN_CENTER", "ALIGN_RIGHT", "ALIGN_FILL" };
	for (int i = 0; i < 4; i++)
		ObjectTypeDB::bind_integer_constant(type, aligns[i], i);
	const char *lists[] = { "LIST_NUMBERS", "LIST_LETTERS", "LIST_DOTS" };
	for (int i = 0; i < 3; i++)
		ObjectTypeDB::bind_integer_constant(type, lists[i], i);
	const char *items[] = { "ITEM_MAIN", "ITEM_TEXT", "ITEM_IMAGE", "ITEM_NEWLINE", "ITEM_FONT", "ITEM_COLOR", "ITEM_UNDERLINE", "ITEM_ALIGN", "ITEM_INDENT", "ITEM_LIST", "ITEM_META" };
	for (int i = 0; i < 11; i++)
		ObjectTypeDB::bind_integer_constant(type, items[i], i);
}

RichTextLabel::RichTextLabel() {
	// The root comes first: current and the first paragraph both point at it, and building calls
	// rely on current being set.
	main = memnew(ItemMain);
	current = main;
	lines.resize(1);
	lines[0].from = main;
	set_stop_mouse(true);

	VScrollBar *bar = memnew(VScrollBar);
	vscroll = bar;
	add_child(bar);
	bar->set_drag_slave(NodePath(".."));
	bar->set_step(1);
	bar->set_anchor_and_margin(MARGIN_TOP, ANCHOR_BEGIN, 0);
	bar->set_anchor_and_margin(MARGIN_BOTTOM, ANCHOR_END, 0);
	bar->set_anchor_and_margin(MARGIN_RIGHT, ANCHOR_END, 0);
	// Hidden from the start, which agrees with scroll_visible being false.
	bar->hide();
	bar->connect("value_changed", this, "_scroll_changed");
}

// Deleting the root deletes every item, through _clear_children in its destructor.
RichTextLabel::~RichTextLabel() { memdelete(main); }
