/*************************************************************************/
/*  theme.cpp                                                            */
/*************************************************************************/
#include "scene/resources/theme.h"

#include "core/error_macros.h"
#include "core/map.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/set.h"

// Process-wide fallbacks shared by all themes. A lookup tries the theme's own map first and then
// one of these; get_font puts the theme's own default font in between. The default theme itself is
// not searched by the getters: its items reach another theme only through copy_default_theme or a
// "default" entry in a text file. Each Ref keeps its object alive until it is replaced, and until
// a setter runs it is null.
Ref<Theme> Theme::default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;

namespace {

// The stored item, or null when the type or the name is missing.
template <class M>
const auto *theme_find(const M &p_map, const StringName &p_name, const StringName &p_type) {
	// The maps are nested by type first and item second, the reverse of the argument order.
	// Nothing is inserted on a miss, and the pointer leads into the map, so use it before the map
	// changes.
	const auto *items = p_map.getptr(p_type);
	return items ? items->getptr(p_name) : nullptr;
}

// Stores an item; true when the entry is new (judged before storing).
template <class M, class T>
bool theme_store(M &p_map, const StringName &p_name, const StringName &p_type, const T &p_value) {
	// The order matters: the indexing on the next line creates missing entries, after which every
	// item would look old.
	bool is_new = !theme_find(p_map, p_name, p_type);
	p_map[p_type][p_name] = p_value;
	return is_new;
}

// Appends to p_list without clearing it. An unknown type adds nothing and is no error. Starting
// from a null key makes next() return the first key, and a null result ends the walk.
template <class M>
void theme_list(const M &p_map, const StringName &p_type, List<StringName> *p_list) {
	ERR_FAIL_NULL(p_list);
	const auto *items = p_map.getptr(p_type);
	if (!items)
		return;
	const StringName *key = nullptr;
	while ((key = items->next(key)))
		p_list->push_back(*key);
}

// Runs over the outer keys only; the set drops a type that another map has already supplied.
template <class M>
void theme_collect_types(const M &p_map, Set<StringName> *r_types) {
	const StringName *type = nullptr;
	while ((type = p_map.next(type)))
		r_types->insert(*type);
}

// Turns the list form into an array that can be returned by value, which is the shape the script
// bindings use.
template <class M>
DVector<String> theme_list_strings(const M &p_map, const String &p_type) {
	List<StringName> names;
	theme_list(p_map, p_type, &names);
	DVector<String> out;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

} // namespace

// The clear family differs only in the map; written out through one macro so
// that each report names its own map.
#define THEME_CLEAR(m_map)                     \
	ERR_FAIL_COND(!m_map.has(p_type));         \
	ERR_FAIL_COND(!m_map[p_type].has(p_name)); \
	m_map[p_type].erase(p_name);               \
	emit_changed()

// ---- Process-wide defaults -------------------------------------------------

Ref<Theme> Theme::get_default() {
	return default_theme;
}

// Passing a null Ref clears the default, after which copy_default_theme and "default" entries in
// theme files fail. No signal is sent, here or in the three setters below.
void Theme::set_default(const Ref<Theme> &p_default) {
	default_theme = p_default;
}

void Theme::set_default_icon(const Ref<Texture> &p_icon) {
	default_icon = p_icon;
}

void Theme::set_default_style(const Ref<StyleBox> &p_style) {
	default_style = p_style;
}

void Theme::set_default_font(const Ref<Font> &p_font) {
	default_font = p_font;
}

// Belongs to this one theme, unlike the static set_default_font above, and is consulted before it
// in get_font.
void Theme::set_default_theme_font(const Ref<Font> &p_default_font) {
	default_theme_font = p_default_font;
}

Ref<Font> Theme::get_default_theme_font() const {
	return default_theme_font;
}

// ---- Items -----------------------------------------------------------------

void Theme::set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon) {
	// A null icon is refused before the map is touched, so it can't be used to remove an entry;
	// clear_icon does that. Replacing an existing icon stores the new one but sends no "changed"
	// signal.
	ERR_FAIL_COND(p_icon.is_null());
	if (theme_store(icon_map, p_name, p_type, p_icon))
		emit_changed();
}

void Theme::set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style) {
	ERR_FAIL_COND(p_style.is_null());
	// The result is ignored on purpose of the line below: a style box signals "changed" on every
	// store, also when it replaces one, while the other kinds signal only for a new entry.
	theme_store(style_map, p_name, p_type, p_style);
	emit_changed();
}

void Theme::set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font) {
	ERR_FAIL_COND(p_font.is_null());
	if (theme_store(font_map, p_name, p_type, p_font))
		emit_changed();
}

void Theme::set_color(const StringName &p_name, const StringName &p_type, const Color &p_color) {
	if (theme_store(color_map, p_name, p_type, p_color))
		emit_changed();
}

void Theme::set_constant(const StringName &p_name, const StringName &p_type, int p_constant) {
	if (theme_store(constant_map, p_name, p_type, p_constant))
		emit_changed();
}

// Falls back to the shared icon when the entry is missing or holds null. The result may itself be
// null if no default icon was set, so callers who need to tell a real entry from the fallback ask
// has_icon.
Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *item = theme_find(icon_map, p_name, p_type);
	return item && item->is_valid() ? *item : default_icon;
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *item = theme_find(style_map, p_name, p_type);
	return item && item->is_valid() ? *item : default_style;
}

// Three steps: the item, then this theme's default font, then the process-wide one. With no item
// and no theme font, the result is whatever set_default_font stored, possibly null.
Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *item = theme_find(font_map, p_name, p_type);
	if (item && item->is_valid())
		return *item;
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

// A missing colour reads as opaque black and a missing constant, below, as 0. Both are also legal
// stored values, so only the has_ methods tell them apart.
Color Theme::get_color(const StringName &p_name, const StringName &p_type) const {
	const Color *item = theme_find(color_map, p_name, p_type);
	return item ? *item : Color(0, 0, 0, 1);
}

int Theme::get_constant(const StringName &p_name, const StringName &p_type) const {
	const int *item = theme_find(constant_map, p_name, p_type);
	return item ? *item : 0;
}

// Tests for the entry alone, without any fallback. The has_ family is what apply relies on to find
// out which kind a default item is.
bool Theme::has_icon(const StringName &p_name, const StringName &p_type) const {
	return theme_find(icon_map, p_name, p_type) != nullptr;
}

bool Theme::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	return theme_find(style_map, p_name, p_type) != nullptr;
}

bool Theme::has_font(const StringName &p_name, const StringName &p_type) const {
	return theme_find(font_map, p_name, p_type) != nullptr;
}

bool Theme::has_color(const StringName &p_name, const StringName &p_type) const {
	return theme_find(color_map, p_name, p_type) != nullptr;
}

bool Theme::has_constant(const StringName &p_name, const StringName &p_type) const {
	return theme_find(constant_map, p_name, p_type) != nullptr;
}

// Clearing an item that is not there is reported and sends no signal. The checks come first
// because indexing the map would otherwise create the type. Only the inner entry is erased: the
// type key stays in the map, so get_type_list still names it after its last item is gone.
void Theme::clear_icon(const StringName &p_name, const StringName &p_type) {
	THEME_CLEAR(icon_map);
}

void Theme::clear_stylebox(const StringName &p_name, const StringName &p_type) {
	THEME_CLEAR(style_map);
}

void Theme::clear_font(const StringName &p_name, const StringName &p_type) {
	THEME_CLEAR(font_map);
}

void Theme::clear_color(const StringName &p_name, const StringName &p_type) {
	THEME_CLEAR(color_map);
}

void Theme::clear_constant(const StringName &p_name, const StringName &p_type) {
	THEME_CLEAR(constant_map);
}

void Theme::get_icon_list(const StringName &p_type, List<StringName> *p_list) const {
	theme_list(icon_map, p_type, p_list);
}

void Theme::get_stylebox_list(const StringName &p_type, List<StringName> *p_list) const {
	theme_list(style_map, p_type, p_list);
}

void Theme::get_font_list(const StringName &p_type, List<StringName> *p_list) const {
	theme_list(font_map, p_type, p_list);
}

void Theme::get_color_list(const StringName &p_type, List<StringName> *p_list) const {
	theme_list(color_map, p_type, p_list);
}

void Theme::get_constant_list(const StringName &p_type, List<StringName> *p_list) const {
	theme_list(constant_map, p_type, p_list);
}

// The underscore versions are the ones bound for scripts; the public lists write through a List
// pointer instead of returning a value.
DVector<String> Theme::_get_icon_list(const String &p_type) const {
	return theme_list_strings(icon_map, p_type);
}

DVector<String> Theme::_get_stylebox_list(const String &p_type) const {
	return theme_list_strings(style_map, p_type);
}

DVector<String> Theme::_get_font_list(const String &p_type) const {
	return theme_list_strings(font_map, p_type);
}

DVector<String> Theme::_get_color_list(const String &p_type) const {
	return theme_list_strings(color_map, p_type);
}

DVector<String> Theme::_get_constant_list(const String &p_type) const {
	return theme_list_strings(constant_map, p_type);
}

DVector<String> Theme::_get_type_list(const String &p_type) const {
	List<StringName> names;
	get_type_list(&names);
	DVector<String> out;
	for (const List<StringName>::Element *E = names.front(); E; E = E->next())
		out.push_back(E->get());
	return out;
}

// A type counts as soon as one of the five maps has it, and it is listed once however many do.
// With Button in both the icon and the colour map, Button is appended a single time.
void Theme::get_type_list(List<StringName> *p_list) const {
	ERR_FAIL_NULL(p_list);
	Set<StringName> types;
	theme_collect_types(icon_map, &types);
	theme_collect_types(style_map, &types);
	theme_collect_types(font_map, &types);
	theme_collect_types(color_map, &types);
	theme_collect_types(constant_map, &types);
	for (Set<StringName>::Element *E = types.front(); E; E = E->next())
		p_list->push_back(E->get());
}

// Replaces all five maps instead of merging, so items set earlier are lost. The fonts, icons and
// style boxes are held by Ref and thus shared with the default theme: editing one shows in both.
// The theme's own default font is left as it was.
void Theme::copy_default_theme() {
	Ref<Theme> from = get_default();
	// Fails before the first assignment, so without a default theme the current items survive.
	ERR_FAIL_COND(from.is_null());
	icon_map = from->icon_map;
	style_map = from->style_map;
	font_map = from->font_map;
	color_map = from->color_map;
	constant_map = from->constant_map;
	emit_changed();
}

// ---- Items as properties ---------------------------------------------------

namespace {

// "<type>/<kind>/<item>": false for a name without "/"; a missing slice reads
// as empty, slices after the third are ignored.
bool theme_property_split(const StringName &p_name, StringName *r_type, String *r_kind, StringName *r_item) {
	// For example, "Button/icons/close" gives type Button, kind icons and item close. The outputs
	// are untouched when the result is false.
	const String name = p_name;
	if (name.find("/") == -1)
		return false;
	*r_type = name.get_slice("/", 0);
	*r_kind = name.get_slice("/", 1);
	*r_item = name.get_slice("/", 2);
	return true;
}

} // namespace

// Accepts the names that _get_property_list produces, so a saved theme is restored through the
// ordinary setters. A name without "/", such as default_font, is declined here; that one is a
// registered property, see the end of _bind_methods.
bool Theme::_set(const StringName &p_name, const Variant &p_value) {
	StringName type, item;
	String kind;
	if (!theme_property_split(p_name, &type, &kind, &item))
		return false;
	// A value of the wrong type becomes null, which the setter refuses
	// with its own report; the property still counts as handled.
	if (kind == "icons")
		set_icon(item, type, Ref<Texture>(p_value));
	else if (kind == "styles")
		set_stylebox(item, type, Ref<StyleBox>(p_value));
	else if (kind == "fonts")
		set_font(item, type, Ref<Font>(p_value));
	else if (kind == "colors")
		set_color(item, type, p_value);
	else if (kind == "constants")
		set_constant(item, type, p_value);
	else
		return false;
	return true;
}

// True means that the kind is known, not that the item exists: "Button/constants/missing" answers
// true with the value 0. An unknown kind is declined and leaves r_ret alone.
bool Theme::_get(const StringName &p_name, Variant &r_ret) const {
	StringName type, item;
	String kind;
	if (!theme_property_split(p_name, &type, &kind, &item))
		return false;
	// Fallbacks included: a missing item reads as what a control would get.
	if (kind == "icons")
		r_ret = get_icon(item, type);
	else if (kind == "styles")
		r_ret = get_stylebox(item, type);
	else if (kind == "fonts")
		r_ret = get_font(item, type);
	else if (kind == "colors")
		r_ret = get_color(item, type);
	else if (kind == "constants")
		r_ret = get_constant(item, type);
	else
		return false;
	return true;
}

namespace {

template <class M>
void theme_list_properties(const M &p_map, const char *p_kind, Variant::Type p_type, PropertyHint p_hint, const char *p_hint_string, List<PropertyInfo> *p_list) {
	const StringName *type = nullptr;
	while ((type = p_map.next(type))) {
		// Must stay in step with theme_property_split: type, kind and item in this order, joined
		// by "/". Otherwise a stored item could not be read back by _set.
		const String prefix = String(*type) + "/" + p_kind + "/";
		const auto &items = p_map[*type];
		const StringName *item = nullptr;
		while ((item = items.next(item)))
			p_list->push_back(PropertyInfo(p_type, prefix + String(*item), p_hint, p_hint_string));
	}
}

// Compares the full path, so sorting groups by type, then by kind, then by item.
struct ThemePropertyNameOrder {
	bool operator()(const PropertyInfo &p_a, const PropertyInfo &p_b) const { return p_a.name < p_b.name; }
};

} // namespace

void Theme::_get_property_list(List<PropertyInfo> *p_list) const {
	// Collected apart from p_list so that the sort covers only the items and leaves entries
	// already in p_list in place. Sorting makes the order independent of how the hash maps walk
	// their keys, so equal themes list alike.
	List<PropertyInfo> items;
	theme_list_properties(icon_map, "icons", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture", &items);
	theme_list_properties(style_map, "styles", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox", &items);
	theme_list_properties(font_map, "fonts", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font", &items);
	theme_list_properties(color_map, "colors", Variant::COLOR, PROPERTY_HINT_NONE, "", &items);
	theme_list_properties(constant_map, "constants", Variant::INT, PROPERTY_HINT_NONE, "", &items);
	items.sort_custom<ThemePropertyNameOrder>();
	for (const List<PropertyInfo>::Element *E = items.front(); E; E = E->next())
		p_list->push_back(E->get());
}

// ---- Registration ----------------------------------------------------------

void Theme::register_custom_data_to_otdb() {
	// "thm" is the extension for a theme saved as a resource. The hand-written ".theme" text
	// format is separate and is read by ResourceFormatLoaderTheme below.
	ObjectTypeDB::add_resource_base_extension("thm", get_type_static());
}

void Theme::_bind_methods() {
	ObjectTypeDB::bind_method("set_icon", &Theme::set_icon);
	ObjectTypeDB::bind_method("get_icon:Texture", &Theme::get_icon);
	ObjectTypeDB::bind_method("has_icon", &Theme::has_icon);
	ObjectTypeDB::bind_method("clear_icon", &Theme::clear_icon);
	ObjectTypeDB::bind_method("get_icon_list", &Theme::_get_icon_list);

	ObjectTypeDB::bind_method("set_stylebox", &Theme::set_stylebox);
	ObjectTypeDB::bind_method("get_stylebox:StyleBox", &Theme::get_stylebox);
	ObjectTypeDB::bind_method("has_stylebox", &Theme::has_stylebox);
	ObjectTypeDB::bind_method("clear_stylebox", &Theme::clear_stylebox);
	ObjectTypeDB::bind_method("get_stylebox_list", &Theme::_get_stylebox_list);

	ObjectTypeDB::bind_method("set_font", &Theme::set_font);
	ObjectTypeDB::bind_method("get_font:Font", &Theme::get_font);
	ObjectTypeDB::bind_method("has_font", &Theme::has_font);
	ObjectTypeDB::bind_method("clear_font", &Theme::clear_font);
	ObjectTypeDB::bind_method("get_font_list", &Theme::_get_font_list);

	ObjectTypeDB::bind_method("set_color", &Theme::set_color);
	ObjectTypeDB::bind_method("get_color", &Theme::get_color);
	ObjectTypeDB::bind_method("has_color", &Theme::has_color);
	ObjectTypeDB::bind_method("clear_color", &Theme::clear_color);
	ObjectTypeDB::bind_method("get_color_list", &Theme::_get_color_list);

	ObjectTypeDB::bind_method("set_constant", &Theme::set_constant);
	ObjectTypeDB::bind_method("get_constant", &Theme::get_constant);
	ObjectTypeDB::bind_method("has_constant", &Theme::has_constant);
	ObjectTypeDB::bind_method("clear_constant", &Theme::clear_constant);
	ObjectTypeDB::bind_method("get_constant_list", &Theme::_get_constant_list);

	// The script name set_default_font means the per-theme setter, not the static C++ method of
	// the same name. Binding the static one by mistake would change the fallback of every theme.
	ObjectTypeDB::bind_method("set_default_font", &Theme::set_default_theme_font);
	ObjectTypeDB::bind_method("get_default_font", &Theme::get_default_theme_font);

	ObjectTypeDB::bind_method("get_type_list", &Theme::_get_type_list);
	ObjectTypeDB::bind_method("copy_default_theme", &Theme::copy_default_theme);

	// Names the two methods by their script names from above, so renaming those bindings means
	// changing this line too.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}

Theme::Theme() {}

Theme::~Theme() {}

#undef THEME_CLEAR

// ---- ".theme" text files ---------------------------------------------------
//
// Each line is trimmed, then cut at its first ";" (no quoting: a ";" in a
// value starts the comment too) and not trimmed again:
//
//   line   := empty | "[library]" | "[theme]" | key "=" value
//   key    := ident                    library: a name not defined yet
//           | ident "." ident          theme: type and item, each trimmed
//   value  := integer                  "+"/"-" and decimal digits, 32 bits
//           | colour                   ["#"] RRGGBB | AARRGGBB
//           | "@" name                 a library entry defined above
//           | "default" ...            the default theme's item of that name
//           | ctor "(" pieces ")" ...  text after the last ")" ignored
//   ctor   := "icon"(path) | "sbox"(path)
//           | "sboxt"(path, 4 expand margins [, 4 margins])
//           | "sboxf"(border, 1 to 3 colours [, 4 content margins])
//
// Pieces are cut at "," and not trimmed. Relative paths are taken from the
// theme file's folder. The first error ends the load: the report names the
// file and line, and no theme is returned.

namespace {

// The themes being read on this thread, innermost first: a theme file that
// names itself, directly or through others, would otherwise recurse until
// the stack runs out.
struct ThemeFileFrame {
	String path;
	// Frames live on the stack of the load call that made them and are linked outwards, so no
	// allocation is needed.
	ThemeFileFrame *outer = nullptr;
};

// One chain per thread: two threads reading the same file at once are not mistaken for a theme
// that uses itself.
thread_local ThemeFileFrame *theme_file_top = nullptr;

// An integer piece: the whole text an optional sign and decimal digits, and
// in the 32-bit range (a longer number would wrap round to another value).
bool theme_file_int(const String &p_text, int *r_value) {
	if (!p_text.is_valid_integer())
		return false;
	// Counts the significant digits, skipping the sign and leading zeros, so "0000000000007"
	// counts as one digit and passes.
	int digits = 0;
	bool leading = true;
	for (int i = 0; i < p_text.length(); i++) {
		const CharType c = p_text[i];
		if (c == '+' || c == '-' || (leading && c == '0'))
			continue;
		leading = false;
		digits++;
	}
	// INT32_MAX, 2147483647, has ten digits. More than that is out of range anyway, and stopping
	// here keeps the conversion below within 64 bits; a ten-digit value such as 4294967296 is
	// caught by the range test.
	if (digits > 10)
		return false;
	const int64_t v = p_text.to_int64();
	if (v < INT32_MIN || v > INT32_MAX)
		return false;
	*r_value = (int)v;
	return true;
}

// Reads one file from top to bottom. read feeds lines to read_line, which has parse_value turn the
// text into a Variant, then either keeps it in the library or hands it to apply, which picks the
// theme map by the Variant's type. Every step returns false on error, with the message already
// left in error, so callers just pass the false on. One object serves one file.
class ThemeFileReader {
	String path;
	String dir;
	int line = 0;
	String error;
	// False at the start, so entries before any header belong to the theme.
	bool in_library = false;
	// Name to value; NIL is "no value" (a "default" entry).
	Map<String, Variant> library;
	Ref<Theme> theme;

	// Returns false so that a caller can record the message and leave in one statement. It prints
	// nothing; read adds the file and line.
	bool fail(const String &p_what) {
		error = p_what;
		return false;
	}

	bool read_line(String p_line);
	bool parse_value(const String &p_text, Variant *r_value);
	bool parse_ctor(const String &p_text, Variant *r_value);
	bool parse_sboxt(const Vector<String> &p_pieces, Variant *r_value);
	bool parse_sboxf(const Vector<String> &p_pieces, Variant *r_value);
	bool load_resource(const String &p_path, const char *p_type, RES *r_res);
	bool apply(const StringName &p_type, const StringName &p_item, const Variant &p_value);

public:
	explicit ThemeFileReader(const String &p_path) :
			path(p_path), dir(p_path.get_base_dir()), theme(memnew(Theme)) {}

	// The theme, or null after reporting the first error.
	Ref<Theme> read(FileAccess *p_file);
};

Ref<Theme> ThemeFileReader::read(FileAccess *p_file) {
	while (!p_file->eof_reached()) {
		String text = p_file->get_line();
		// Counted before the line is parsed, so that the report numbers lines from 1.
		line++;
		if (!read_line(text)) {
			ERR_PRINT((path + ":" + itos(line) + ": " + error).utf8().get_data());
			// The half-filled theme is dropped with the reader; callers see either a whole theme
			// or null.
			return Ref<Theme>();
		}
	}
	return theme;
}

// line := empty | header | key "=" value; the value is worked out first.
bool ThemeFileReader::read_line(String p_line) {
	// Trimming comes before the comment is cut, so "[theme] ; main" becomes "[theme] " with a
	// trailing space and is rejected as an unknown section. Entries don't have this problem,
	// because keys and values are trimmed again further down.
	p_line = p_line.strip_edges();
	const int comment = p_line.find(";");
	if (comment != -1)
		p_line = p_line.substr(0, comment);
	if (p_line == "")
		return true;

	if (p_line.begins_with("[")) {
		// Headers may repeat and alternate. Library entries stay known after the section ends,
		// which is how the theme section can refer to them.
		if (p_line == "[library]")
			in_library = true;
		else if (p_line == "[theme]")
			in_library = false;
		else
			return fail("unknown section \"" + p_line + "\" (only [library] and [theme])");
		return true;
	}

	// The first "=" splits the entry, so a later one belongs to the value, for instance inside a
	// path.
	const int eq = p_line.find("=");
	if (eq == -1)
		return fail("no \"=\" in the entry \"" + p_line + "\"");
	const String key = p_line.substr(0, eq);
	const String text = p_line.substr(eq + 1, p_line.length()).strip_edges();
	if (text == "")
		return fail("no value after \"=\"");
	// Parsed before the key is checked: when both are bad, the value's error is the one reported,
	// and any resource it names has been loaded already.
	Variant value;
	if (!parse_value(text, &value))
		return false;

	if (in_library) {
		const String name = key.strip_edges();
		if (!name.is_valid_identifier())
			return fail("the library name \"" + name + "\" is not an identifier");
		// Library names are unique across the whole file. Theme keys are not checked this way: a
		// later line of the same kind replaces the earlier one.
		if (library.has(name))
			return fail("the library name \"" + name + "\" is defined twice");
		library[name] = value;
		return true;
	}

	// Splits at the first dot. In "Button.a.b" the item would be "a.b", which the identifier test
	// below refuses.
	const int dot = key.find(".");
	if (dot == -1)
		return fail("the key \"" + key.strip_edges() + "\" is not Type.item");
	const String type = key.substr(0, dot).strip_edges();
	const String item = key.substr(dot + 1, key.length()).strip_edges();
	if (!type.is_valid_identifier())
		return fail("the type name \"" + type + "\" is not an identifier");
	if (!item.is_valid_identifier())
		return fail("the item name \"" + item + "\" is not an identifier");
	return apply(type, item, value);
}

// value := integer | colour | "@" name | "default"... | ctor; the first form
// that matches wins, so six decimal digits are a number, not a colour.
bool ThemeFileReader::parse_value(const String &p_text, Variant *r_value) {
	// Text that looks like an integer is settled here, even when it is out of range. To write a
	// colour made of digits only, use the "#" form: "112233" is a constant, "#112233" a colour.
	if (p_text.is_valid_integer()) {
		int v;
		if (!theme_file_int(p_text, &v))
			return fail("the number " + p_text + " is out of range");
		*r_value = v;
		return true;
	}
	if (Color::html_is_valid(p_text)) {
		*r_value = Color::html(p_text);
		return true;
	}
	if (p_text.begins_with("@")) {
		// Only names defined on earlier lines exist, so references cannot
		// form a cycle.
		const String name = p_text.substr(1, p_text.length());
		if (!library.has(name))
			return fail("\"" + p_text + "\" names no library entry defined above");
		*r_value = library[name];
		return true;
	}
	// Stored as NIL and resolved only in apply, because the type and item are not known here. A
	// library entry x = default used as Button.font = @x therefore fetches Button.font, not x.
	// Only the beginning of the text is compared.
	if (p_text.begins_with("default")) {
		*r_value = Variant();
		return true;
	}
	return parse_ctor(p_text, r_value);
}

// ctor := name "(" pieces ")" with the name before the first "(" as written
// and the pieces up to the last ")".
bool ThemeFileReader::parse_ctor(const String &p_text, Variant *r_value) {
	// The text before the bracket is compared as it stands, so "icon (a.png)" with a space is an
	// unknown constructor.
	const int open = p_text.find("(");
	if (open == -1)
		return fail("\"" + p_text + "\" is no number, colour, reference, default or constructor");
	// Also covers a missing ")": the search then yields -1, which is less than any valid open.
	const int close = p_text.find_last(")");
	if (close < open)
		return fail("no \")\" after \"(\" in \"" + p_text + "\"");
	const String name = p_text.substr(0, open);
	// Takes what lies between the brackets. For "sbox(a.tres)" open is 4 and close is 11, so 6
	// characters are kept: "a.tres".
	const String params = p_text.substr(open + 1, close - open - 1);

	if (name == "icon" || name == "sbox") {
		// Both take the whole parameter text as one path, so a comma is part of the file name
		// here, unlike in the two constructors below.
		const bool icon = name == "icon";
		RES res;
		if (!load_resource(params, icon ? "Texture" : "StyleBox", &res))
			return false;
		*r_value = res;
		return true;
	}
	if (name == "sboxt")
		return parse_sboxt(params.split(",", true), r_value);
	if (name == "sboxf")
		return parse_sboxf(params.split(",", true), r_value);
	return fail("unknown constructor \"" + name + "\" (icon, sbox, sboxt or sboxf)");
}

// "sboxt"(path, expand left, top, right, bottom [, margin left, top, right,
// bottom]): whole, non-negative pixel counts.
bool ThemeFileReader::parse_sboxt(const Vector<String> &p_pieces, Variant *r_value) {
	// One path plus 4 or 8 numbers. Checking the count first makes the fixed indices below valid
	// and keeps the loop within m.
	if (p_pieces.size() != 5 && p_pieces.size() != 9)
		return fail("sboxt takes a path and 4 or 8 margins, not " + itos(p_pieces.size()) + " pieces");
	RES texture;
	if (!load_resource(p_pieces[0], "Texture", &texture))
		return false;
	// With 5 pieces only the first four slots are filled; the last four are read solely in the
	// 9-piece case.
	int m[8];
	for (int i = 1; i < p_pieces.size(); i++) {
		if (!theme_file_int(p_pieces[i], &m[i - 1]) || m[i - 1] < 0)
			return fail("sboxt margin \"" + p_pieces[i] + "\" is not a whole number of 0 or more");
	}
	static const Margin sides[4] = { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM };
	Ref<StyleBoxTexture> sb = memnew(StyleBoxTexture);
	sb->set_texture(texture);
	for (int i = 0; i < 4; i++)
		sb->set_expand_margin_size(sides[i], m[i]);
	// Without the second group the box keeps the margins it was constructed with.
	if (p_pieces.size() == 9) {
		for (int i = 0; i < 4; i++)
			sb->set_margin_size(sides[i], m[4 + i]);
	}
	*r_value = RES(sb);
	return true;
}

// "sboxf"(border, colour [, colour [, colour]] [, 4 content margins]): the
// colours are background, light, dark; a missing one repeats the last.
bool ThemeFileReader::parse_sboxf(const Vector<String> &p_pieces, Variant *r_value) {
	// Guarantees that pieces 0 and 1 exist, which the border test and the colour error message
	// index directly.
	if (p_pieces.size() < 2)
		return fail("sboxf takes a border size and at least one colour");
	int border;
	if (!theme_file_int(p_pieces[0], &border) || border < 0)
		return fail("sboxf border size \"" + p_pieces[0] + "\" is not a whole number of 0 or more");
	Color colours[3];
	int n = 0;
	// Takes colours until a piece does not read as one or three are found; n then tells where the
	// margins start. In "1,ff0000,00ff00,4,4,4,4" it stops at the first 4 with n = 2.
	while (n < 3 && 1 + n < p_pieces.size() && Color::html_is_valid(p_pieces[1 + n])) {
		colours[n] = Color::html(p_pieces[1 + n]);
		n++;
	}
	if (n == 0)
		return fail("sboxf colour \"" + p_pieces[1] + "\" is not a colour");
	// n is at least 1 here, so colours[n - 1] exists. With two colours given, the dark one becomes
	// a copy of the light one.
	for (int i = n; i < 3; i++)
		colours[i] = colours[n - 1];

	int margins[4];
	// Border, n colours and 4 margins make n + 5 pieces: 7 in the example above. Any count other
	// than this or n + 1 is an error, so a fourth colour or a lone margin is reported instead of
	// ignored.
	const bool has_margins = p_pieces.size() == n + 5;
	if (has_margins) {
		for (int i = 0; i < 4; i++) {
			const String &piece = p_pieces[n + 1 + i];
			// Negative numbers are let through, unlike in sboxt, because -1 has a meaning for
			// content margins.
			if (!theme_file_int(piece, &margins[i]))
				return fail("sboxf margin \"" + piece + "\" is not a whole number");
		}
	} else if (p_pieces.size() != n + 1) {
		return fail("sboxf takes a border size, " + itos(n) + " colour(s) and 0 or 4 margins, not " + itos(p_pieces.size()) + " pieces");
	}

	Ref<StyleBoxFlat> sb = memnew(StyleBoxFlat);
	sb->set_border_size(border);
	sb->set_bg_color(colours[0]);
	sb->set_light_color(colours[1]);
	sb->set_dark_color(colours[2]);
	if (has_margins) {
		// The content margins, in the order sboxt writes its sides; -1
		// leaves a side to the border.
		static const Margin sides[4] = { MARGIN_LEFT, MARGIN_TOP, MARGIN_RIGHT, MARGIN_BOTTOM };
		for (int i = 0; i < 4; i++)
			sb->set_default_margin(sides[i], margins[i]);
	}
	*r_value = RES(sb);
	return true;
}

// Through the resource cache, so a file named twice is shared.
bool ThemeFileReader::load_resource(const String &p_path, const char *p_type, RES *r_res) {
	// Relative paths start from the theme's own folder, so a theme can be moved together with its
	// images.
	const String full = p_path.is_abs_path() ? p_path : dir.plus_file(p_path);
	RES res = ResourceLoader::load(full);
	// Checks the type as well as the load, since a file may load fine and still be the wrong kind,
	// such as a style box named in icon(...).
	if (res.is_null() || !res->is_type(p_type))
		return fail("\"" + full + "\" does not load as a " + p_type);
	*r_res = res;
	return true;
}

bool ThemeFileReader::apply(const StringName &p_type, const StringName &p_item, const Variant &p_value) {
	// The Variant's type alone chooses the map. The same key may thus exist in several kinds:
	// "Button.x = 1" and "Button.x = #ff0000" store a constant and a colour side by side.
	switch (p_value.get_type()) {
		case Variant::NIL: {
			// The default theme's item of any kind, asked in this order.
			Ref<Theme> d = Theme::get_default();
			// Resolved while the file is being read, so the default theme must be set before such
			// a file is loaded, and a later change of default does not reach this theme. The has_
			// tests are needed since the getters would hand back fallbacks for missing items.
			// Resources are shared with the default theme, and if a name exists in several kinds
			// only the first match is taken.
			if (d.is_null())
				return fail("no default theme to take " + String(p_type) + "." + String(p_item) + " from");
			if (d->has_stylebox(p_item, p_type))
				theme->set_stylebox(p_item, p_type, d->get_stylebox(p_item, p_type));
			else if (d->has_font(p_item, p_type))
				theme->set_font(p_item, p_type, d->get_font(p_item, p_type));
			else if (d->has_icon(p_item, p_type))
				theme->set_icon(p_item, p_type, d->get_icon(p_item, p_type));
			else if (d->has_color(p_item, p_type))
				theme->set_color(p_item, p_type, d->get_color(p_item, p_type));
			else if (d->has_constant(p_item, p_type))
				theme->set_constant(p_item, p_type, d->get_constant(p_item, p_type));
			else
				return fail("the default theme has no " + String(p_type) + "." + String(p_item));
			return true;
		}
		case Variant::OBJECT: {
			// The Variant knows only that it holds an object, so the casts find out which kind it
			// is.
			Object *o = p_value;
			if (Object::cast_to<StyleBox>(o))
				theme->set_stylebox(p_item, p_type, Ref<StyleBox>(p_value));
			else if (Object::cast_to<Font>(o))
				theme->set_font(p_item, p_type, Ref<Font>(p_value));
			else if (Object::cast_to<Texture>(o))
				theme->set_icon(p_item, p_type, Ref<Texture>(p_value));
			else
				return fail("the value is no style box, font or texture");
			return true;
		}
		case Variant::COLOR:
			theme->set_color(p_item, p_type, p_value);
			return true;
		case Variant::INT:
			theme->set_constant(p_item, p_type, p_value);
			return true;
		default:
			return fail("the value is no style box, font, texture, colour or number");
	}
}

} // namespace

// Opens the file, lets a ThemeFileReader do the parsing, and returns null on any failure. It may
// be entered again while it runs, when a resource named in the theme leads to another theme file.
RES ResourceFormatLoaderTheme::load(const String &p_path, const String &p_original_path) {
	// Walks all the outer loads, not just the nearest, so a loop through several files is found
	// too. If a.theme leads to b.theme and that back to a.theme, the third call stops here and
	// names b.theme as the one being read.
	for (ThemeFileFrame *f = theme_file_top; f; f = f->outer) {
		if (f->path == p_path) {
			ERR_PRINT((p_path + ": the theme uses itself (through \"" + theme_file_top->path + "\")").utf8().get_data());
			ERR_FAIL_V(RES());
		}
	}
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	// Returns before the frame is linked, so there is nothing to undo.
	ERR_FAIL_COND_V(err, RES());

	ThemeFileFrame frame;
	frame.path = p_path;
	frame.outer = theme_file_top;
	// From here until the chain is restored there must be no early return: the pointer would be
	// left aiming at a dead stack frame.
	theme_file_top = &frame;
	Ref<Theme> theme = ThemeFileReader(p_path).read(file);
	theme_file_top = frame.outer;

	// The file is closed and freed before the result is tested, so the failure path does not leak
	// it.
	file->close();
	memdelete(file);
	if (theme.is_null())
		ERR_FAIL_V(RES());
	return theme;
}

void ResourceFormatLoaderTheme::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("theme");
}

bool ResourceFormatLoaderTheme::handles_type(const String &p_type) const {
	return p_type == "Theme";
}

String ResourceFormatLoaderTheme::get_resource_type(const String &p_path) const {
	// Compares the extension in lower case, so "Skin.THEME" is recognised as well; an empty result
	// means that the file is not a theme.
	return p_path.extension().to_lower() == "theme" ? "Theme" : "";
}
