/*************************************************************************/
/*  font.cpp                                                             */
/*************************************************************************/
#include "scene/resources/font.h"

#include "core/array.h"
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"

#include <cmath>

// ---- Table -----------------------------------------------------------------

void Font::set_height(float p_height) {
	height = p_height;
}

float Font::get_height() const {
	return height;
}

void Font::set_ascent(float p_ascent) {
	ascent = p_ascent;
}

float Font::get_ascent() const {
	return ascent;
}

float Font::get_descent() const {
	// Derived, not stored, so it follows either setter: height 20 and ascent 15 give 5. An ascent
	// above the height gives a negative descent.
	return height - ascent;
}

// A positive kerning pulls the second character closer, since get_char_size subtracts it from the
// advance. The order of the pair matters: A before V and V before A are separate entries.
void Font::add_kerning_pair(CharType p_A, CharType p_B, int p_kerning) {
	KerningPairKey kpk;
	kpk.A = (uint32_t)p_A;
	kpk.B = (uint32_t)p_B;

	// Erasing a known pair reads the same as a kerning of zero, because get_kerning_pair answers 0
	// for a pair it does not find.
	if (p_kerning == 0 && kerning_map.has(kpk))
		kerning_map.erase(kpk);
	else
		kerning_map[kpk] = p_kerning;
}

int Font::get_kerning_pair(CharType p_A, CharType p_B) const {
	KerningPairKey kpk;
	kpk.A = (uint32_t)p_A;
	kpk.B = (uint32_t)p_B;

	const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
	return E ? E->get() : 0;
}

Vector<Font::KerningPairKey> Font::get_kerning_pair_keys() const {
	Vector<KerningPairKey> ret;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next())
		ret.push_back(E->key());
	return ret;
}

void Font::add_texture(const Ref<Texture> &p_texture) {
	// draw and draw_char dereference a page after checking its index alone, so a null one must not
	// get into the list.
	ERR_FAIL_COND(p_texture.is_null());
	textures.push_back(p_texture);
}

int Font::get_texture_count() const {
	return textures.size();
}

Ref<Texture> Font::get_texture(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, textures.size(), Ref<Texture>());
	return textures[p_idx];
}

// The page index is not checked here but when drawing, so characters may be added before their
// textures. Page -1 means a character without a picture, such as a space, that still advances.
// Adding a character again replaces the earlier entry.
void Font::add_char(CharType p_char, int p_texture_idx, const Rect2 &p_rect, const Size2 &p_align, float p_advance) {
	// Any negative advance asks for the width of the rect: a rect 8 wide with advance -1 advances
	// by 8.
	if (p_advance < 0)
		p_advance = p_rect.size.width;

	Character c;
	c.rect = p_rect;
	c.texture_idx = p_texture_idx;
	c.v_align = p_align.y;
	c.advance = p_advance;
	c.h_align = p_align.x;

	char_map[p_char] = c;
}

int Font::get_character_count() const {
	return char_map.size();
}

Vector<CharType> Font::get_char_keys() const {
	Vector<CharType> chars;
	const CharType *ct = nullptr;
	// A null key asks the map for its first key, and a null answer ends the walk. The keys come in
	// the map's own order, so callers should not expect them sorted.
	while ((ct = char_map.next(ct)))
		chars.push_back(*ct);
	return chars;
}

Font::Character Font::get_character(CharType p_char) const {
	// A missing character is reported here, unlike in get_char_size and the drawing methods, which
	// quietly treat it as having no width.
	const Character *c = char_map.getptr(p_char);
	if (!c)
		ERR_FAIL_V(Character());
	return *c;
}

void Font::set_distance_field_hint(bool p_distance_field) {
	distance_field_hint = p_distance_field;
	emit_changed();
}

bool Font::is_distance_field_hint() const {
	return distance_field_hint;
}

// Characters hold indices into the texture list, so both are emptied together. The resource name
// stays as it is.
void Font::clear() {
	height = 1;
	ascent = 0;
	char_map.clear();
	textures.clear();
	kerning_map.clear();
	distance_field_hint = false;
}

// ---- Measuring -------------------------------------------------------------

Size2 Font::get_char_size(CharType p_char, CharType p_next) const {
	const Character *c = char_map.getptr(p_char);
	if (!c)
		return Size2();

	// The height is that of this character's rect, while get_string_size answers with the line
	// height of the font.
	Size2 ret(c->advance, c->rect.size.y);
	// A p_next of 0 means nothing follows, so no kerning applies. With advance 10 and kerning 2
	// for the pair, the width is 8.
	if (p_next) {
		KerningPairKey kpk;
		kpk.A = (uint32_t)p_char;
		kpk.B = (uint32_t)p_next;
		const Map<KerningPairKey, int>::Element *E = kerning_map.find(kpk);
		if (E)
			ret.width -= E->get();
	}
	return ret;
}

Size2 Font::get_string_size(const String &p_string) const {
	float w = 0;
	int l = p_string.length();
	if (l == 0)
		return Size2(0, height);

	// Each character is measured with its right neighbour, the last with 0. For two characters
	// with advances 10 and 9 and a kerning of 2 between them, the sum is 8 + 9 = 17.
	for (int i = 0; i < l; i++)
		w += get_char_size(p_string[i], i + 1 < l ? p_string[i + 1] : 0).width;

	return Size2(w, height);
}

// ---- Drawing ---------------------------------------------------------------

void Font::draw(RID p_canvas_item, const Point2 &p_pos, const String &p_text, const Color &p_modulate, int p_clip_w) const {
	Point2 pos = p_pos;
	float ofs = 0;
	int l = p_text.length();
	for (int i = 0; i < l; i++) {
		const Character *c = char_map.getptr(p_text[i]);
		// Skipped without moving the pen, which agrees with the zero width get_char_size gives.
		if (!c)
			continue;

		// Clipping drops whole characters: at offset 14 a rect 8 wide ends at 22, so a limit of 20
		// stops there. It stops rather than skips, or a narrower character further on could still
		// appear. A negative limit turns clipping off.
		if (p_clip_w >= 0 && (ofs + c->rect.size.width) > p_clip_w)
			break; // clip

		Point2 cpos = pos;
		cpos.x += ofs + c->h_align;
		// The given position is on the baseline. With y 100, ascent 12 and v_align 3, the rect's
		// top lands at 91.
		cpos.y -= ascent;
		cpos.y += c->v_align;
		ERR_CONTINUE(c->texture_idx<-1 || c->texture_idx>=textures.size());
		if (c->texture_idx != -1)
			textures[c->texture_idx]->draw_rect_region(p_canvas_item, Rect2(cpos, c->rect.size), c->rect, p_modulate);

		// The step comes from get_char_size, kerning included, so drawn text and get_string_size
		// use the same widths.
		ofs += get_char_size(p_text[i], i + 1 < l ? p_text[i + 1] : 0).width;
	}
}

void Font::draw_halign(RID p_canvas_item, const Point2 &p_pos, HAlign p_align, float p_width, const String &p_text, const Color &p_modulate) const {
	float length = get_string_size(p_text).width;
	// Text that fills or exceeds the width ignores the alignment and starts at p_pos, so that its
	// beginning stays visible and its end is cut. The limit loses its fraction: 50.7 clips at 50.
	if (length >= p_width) {
		draw(p_canvas_item, p_pos, p_text, p_modulate, (int)p_width);
		return;
	}

	float ofs = 0;
	switch (p_align) {
		case HALIGN_LEFT: {
			ofs = 0;
		} break;
		case HALIGN_CENTER: {
			// Rounded down so that centring adds no half pixel: width 100 and length 45 leave 55,
			// and the offset is 27, not 27.5.
			ofs = std::floor((double)(p_width - length) / 2.0);
		} break;
		case HALIGN_RIGHT: {
			ofs = p_width - length;
		} break;
	}
	draw(p_canvas_item, p_pos + Point2(ofs, 0), p_text, p_modulate, (int)p_width);
}

// Returns how far the caller should move the pen before the next character, so text can be drawn
// one character at a time. A character the font lacks, or one with a bad page index, draws nothing
// and returns 0.
float Font::draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next, const Color &p_modulate) const {
	const Character *c = char_map.getptr(p_char);
	if (!c)
		return 0;

	Point2 cpos = p_pos;
	cpos.x += c->h_align;
	cpos.y -= ascent;
	cpos.y += c->v_align;
	// Has to come before the list is indexed below. Page -1 passes, draws nothing and still
	// returns its advance.
	ERR_FAIL_COND_V(c->texture_idx<-1 || c->texture_idx>=textures.size(), 0);
	if (c->texture_idx != -1)
		VisualServer::get_singleton()->canvas_item_add_texture_rect_region(p_canvas_item, Rect2(cpos, c->rect.size), textures[c->texture_idx]->get_rid(), c->rect, p_modulate);

	return get_char_size(p_char, p_next).width;
}

// ---- Stored properties -----------------------------------------------------

void Font::_set_chars(const DVector<int> &p_chars) {
	int len = p_chars.size();
	// Nine integers per character: code point, page, rect x, y, w, h,
	// h_align, v_align, advance.
	ERR_FAIL_COND(len%9);
	// Zero passes the check above, so an empty array is accepted as a font with no characters.
	if (!len)
		return;

	DVector<int>::Read r = p_chars.read();
	for (int i = 0; i < len; i += 9) {
		const int *data = &r[i];
		// Eighteen integers make two characters, read from offsets 0 and 9. Going through add_char
		// keeps its rules: a negative advance becomes the width, and a repeated code point
		// replaces the earlier one.
		add_char(data[0], data[1], Rect2(data[2], data[3], data[4], data[5]), Size2(data[6], data[7]), data[8]);
	}
}

DVector<int> Font::_get_chars() const {
	DVector<int> chars;
	const CharType *key = nullptr;
	// A script may have given any reals: they saturate into the ints.
	while ((key = char_map.next(key))) {
		const Character *c = char_map.getptr(*key);
		// The nine pushes must keep the order _set_chars reads by position; a field added to one
		// needs the same place in the other, and a new group size in its check and its step.
		chars.push_back(*key);
		chars.push_back(c->texture_idx);
		chars.push_back(Point2i::truncate(c->rect.pos.x));
		chars.push_back(Point2i::truncate(c->rect.pos.y));
		chars.push_back(Point2i::truncate(c->rect.size.x));
		chars.push_back(Point2i::truncate(c->rect.size.y));
		chars.push_back(Point2i::truncate(c->h_align));
		chars.push_back(Point2i::truncate(c->v_align));
		chars.push_back(Point2i::truncate(c->advance));
	}
	return chars;
}

void Font::_set_kernings(const DVector<int> &p_kernings) {
	int len = p_kernings.size();
	// Three integers per pair: first, second, kerning.
	ERR_FAIL_COND(len%3);
	if (!len)
		return;

	DVector<int>::Read r = p_kernings.read();
	for (int i = 0; i < len; i += 3) {
		const int *data = &r[i];
		// The stored sign is that of the map, positive for closer, so nothing is negated here as
		// it is for the amounts in create_from_fnt.
		add_kerning_pair(data[0], data[1], data[2]);
	}
}

DVector<int> Font::_get_kernings() const {
	DVector<int> kernings;
	for (const Map<KerningPairKey, int>::Element *E = kerning_map.front(); E; E = E->next()) {
		kernings.push_back((int)E->key().A);
		kernings.push_back((int)E->key().B);
		kernings.push_back(E->get());
	}
	return kernings;
}

void Font::_set_textures(const Array &p_textures) {
	for (int i = 0; i < p_textures.size(); i++) {
		Ref<Texture> tex = p_textures[i];
		// A bad entry adds no page, so the entries after it get a lower index than they had in the
		// array.
		ERR_CONTINUE(!tex.is_valid());
		add_texture(tex);
	}
}

Array Font::_get_textures() const {
	Array rt;
	for (int i = 0; i < textures.size(); i++)
		rt.push_back(textures[i]);
	return rt;
}

// ---- BMFont import ---------------------------------------------------------

// The pairs of one description line: after the record type, key=value or
// key="value with spaces", separated by spaces. A quote without its closing
// quote ends the line's pairs (the earlier ones kept); so does text without
// "=".
static void _font_fnt_parse_pairs(const String &p_line, int p_pos, Map<String, String> &r_keys) {
	int len = p_line.length();
	int pos = p_pos;
	while (pos < len && p_line[pos] == ' ')
		pos++;

	while (pos < len) {
		int eq = p_line.find("=", pos);
		if (eq == -1)
			break;
		String key = p_line.substr(pos, eq - pos);
		String value;
		// With face="My Font" size=12 parsed from 0, the equals sign is at 4 and the closing quote
		// at 13. The value is the 7 characters from 6, and parsing goes on at 14.
		if (eq + 1 < len && p_line[eq + 1] == '"') {
			int end = p_line.find("\"", eq + 2);
			if (end == -1)
				break;
			value = p_line.substr(eq + 2, end - (eq + 2));
			pos = end + 1;
		} else {
			// The search starts right after the equals sign, so a key followed by a space gets an
			// empty value. The last value on the line runs to its end.
			int end = p_line.find(" ", eq + 1);
			if (end == -1)
				end = len;
			value = p_line.substr(eq + 1, end - (eq + 1));
			pos = end;
		}
		// Without this the next key would start with a space and no lookup would find it.
		while (pos < len && p_line[pos] == ' ')
			pos++;
		// A key given twice on a line keeps its last value.
		r_keys[key] = value;
	}
}

// The integer value of p_key, or p_default when the line lacks it.
static int _font_fnt_int(const Map<String, String> &p_keys, const char *p_key, int p_default) {
	const Map<String, String>::Element *E = p_keys.find(p_key);
	return E ? E->get().to_int() : p_default;
}

Error Font::create_from_fnt(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL_V(ERR_FILE_NOT_FOUND);
	}

	// Cleared after the file has opened, so a path that cannot be opened leaves the font as it
	// was.
	clear();

	while (true) {
		String line = f->get_line();

		int delimiter = line.find(" ");
		// A line without a space, a blank one included, gets an empty type, matches no branch
		// below and is ignored.
		String type = delimiter == -1 ? String() : line.substr(0, delimiter);
		Map<String, String> keys;
		_font_fnt_parse_pairs(line, delimiter + 1, keys);

		if (type == "info") {
			if (keys.has("face"))
				set_name(keys["face"]);
		} else if (type == "common") {
			// A key the line lacks leaves the value from clear: height 1, ascent 0.
			if (keys.has("lineHeight"))
				set_height(keys["lineHeight"].to_int());
			if (keys.has("base"))
				set_ascent(keys["base"].to_int());
		} else if (type == "page") {
			if (keys.has("file")) {
				String file = keys["file"];
				// Pages sit beside the description; their "id" is not read,
				// a page that fails moves the later ones down.
				String page_path = p_path.get_base_dir() + "/" + file;
				Ref<Texture> tex = ResourceLoader::load(page_path);
				if (tex.is_null()) {
					ERR_PRINT("Can't load font texture!");
				} else {
					add_texture(tex);
				}
			}
		} else if (type == "char") {
			CharType idx = _font_fnt_int(keys, "id", 0);
			Rect2 rect(_font_fnt_int(keys, "x", 0), _font_fnt_int(keys, "y", 0), _font_fnt_int(keys, "width", 0), _font_fnt_int(keys, "height", 0));
			// These become h_align and v_align: the shift right of the pen, and the shift down
			// from the top of the line.
			Point2 ofs(_font_fnt_int(keys, "xoffset", 0), _font_fnt_int(keys, "yoffset", 0));
			int texture = _font_fnt_int(keys, "page", 0);
			// A missing advance becomes -1, which add_char turns into the width of the rect.
			int advance = _font_fnt_int(keys, "xadvance", -1);
			add_char(idx, texture, rect, ofs, advance);
		} else if (type == "kerning") {
			CharType first = _font_fnt_int(keys, "first", 0);
			CharType second = _font_fnt_int(keys, "second", 0);
			// The description adds its amount to the advance while the font subtracts its kerning,
			// hence the change of sign: an amount of -2 is stored as 2 and narrows the pair by 2.
			int k = _font_fnt_int(keys, "amount", 0);
			// Widened: the negation of the smallest int does not fit in an int.
			add_kerning_pair(first, second, (int)(-(int64_t)k));
		}

		// Tested after the line has been handled, so a last line without a line break still
		// counts.
		if (f->eof_reached())
			break;
	}

	f->close();
	memdelete(f);
	// OK means that the file was opened and read through; a page that failed to load has been
	// reported but does not change the result.
	return OK;
}

// ---- Registration ----------------------------------------------------------

void Font::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("fnt", get_type_static());
}

void Font::_bind_methods() {
	ObjectTypeDB::bind_method("set_height", &Font::set_height);
	ObjectTypeDB::bind_method("get_height", &Font::get_height);

	ObjectTypeDB::bind_method("set_ascent", &Font::set_ascent);
	ObjectTypeDB::bind_method("get_ascent", &Font::get_ascent);
	ObjectTypeDB::bind_method("get_descent", &Font::get_descent);

	ObjectTypeDB::bind_method("add_kerning_pair", &Font::add_kerning_pair);
	ObjectTypeDB::bind_method("get_kerning_pair", &Font::get_kerning_pair);

	ObjectTypeDB::bind_method("add_texture", &Font::add_texture);
	// The defaults belong to the last two arguments: no offset, and -1 for an advance equal to the
	// rect's width.
	ObjectTypeDB::bind_method("add_char", &Font::add_char, Variant(Point2()), Variant(-1));

	ObjectTypeDB::bind_method("get_texture_count", &Font::get_texture_count);
	ObjectTypeDB::bind_method("get_texture:Texture", &Font::get_texture);

	ObjectTypeDB::bind_method("get_char_size", &Font::get_char_size, Variant(0));
	ObjectTypeDB::bind_method("get_string_size", &Font::get_string_size);

	ObjectTypeDB::bind_method("set_distance_field_hint", &Font::set_distance_field_hint);
	ObjectTypeDB::bind_method("is_distance_field_hint", &Font::is_distance_field_hint);

	ObjectTypeDB::bind_method("clear", &Font::clear);

	// Left out, the colour is white, and -1 as the clip width means no clipping.
	ObjectTypeDB::bind_method("draw", &Font::draw, Variant(Color(1, 1, 1, 1)), Variant(-1));
	ObjectTypeDB::bind_method("draw_char", &Font::draw_char, Variant(-1), Variant(Color(1, 1, 1, 1)));

	ObjectTypeDB::bind_method("_set_chars", &Font::_set_chars);
	ObjectTypeDB::bind_method("_get_chars", &Font::_get_chars);

	ObjectTypeDB::bind_method("_set_kernings", &Font::_set_kernings);
	ObjectTypeDB::bind_method("_get_kernings", &Font::_get_kernings);

	ObjectTypeDB::bind_method("_set_textures", &Font::_set_textures);
	ObjectTypeDB::bind_method("_get_textures", &Font::_get_textures);

	// These three setters add to what the font already holds instead of replacing it, so stored
	// data comes back exactly only on a cleared font, such as a new one.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::ARRAY, "textures", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_textures", "_get_textures");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT_ARRAY, "chars", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_chars", "_get_chars");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT_ARRAY, "kernings", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_kernings", "_get_kernings");

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_height", "get_height");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::REAL, "ascent", PROPERTY_HINT_RANGE, "-1024,1024,1"), "set_ascent", "get_ascent");
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::BOOL, "distance_field"), "set_distance_field_hint", "is_distance_field_hint");
}

Font::Font() {
	// Gives height, ascent and the distance field flag their first values, so a new font and a
	// cleared one start alike.
	clear();
}

Font::~Font() {
	clear();
}
