#include "scene/resources/theme.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

Ref<Theme> Theme::default_theme;
Ref<Texture> Theme::default_icon;
Ref<StyleBox> Theme::default_style;
Ref<Font> Theme::default_font;

namespace {

// The stored item, or null when the type or the name is missing.
template <class M>
const auto *theme_find(const M &p_map, const StringName &p_name, const StringName &p_type) {
	const auto *items = p_map.getptr(p_type);
	return items ? items->getptr(p_name) : nullptr;
}

// Stores an item; true when the entry is new (judged before storing).
template <class M, class T>
bool theme_store(M &p_map, const StringName &p_name, const StringName &p_type, const T &p_value) {
	bool is_new = !theme_find(p_map, p_name, p_type);
	p_map[p_type][p_name] = p_value;
	return is_new;
}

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
#define THEME_CLEAR(m_map)                               \
	ERR_FAIL_COND(!m_map.has(p_type));                   \
	ERR_FAIL_COND(!m_map[p_type].has(p_name));           \
	m_map[p_type].erase(p_name);                         \
	emit_changed()

// ---- Process-wide defaults -------------------------------------------------

Ref<Theme> Theme::get_default() {
	return default_theme;
}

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

void Theme::set_default_theme_font(const Ref<Font> &p_default_font) {
	default_theme_font = p_default_font;
}

Ref<Font> Theme::get_default_theme_font() const {
	return default_theme_font;
}

// ---- Items -----------------------------------------------------------------

void Theme::set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon) {
	ERR_FAIL_COND(p_icon.is_null());
	if (theme_store(icon_map, p_name, p_type, p_icon))
		emit_changed();
}

void Theme::set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style) {
	ERR_FAIL_COND(p_style.is_null());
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

Ref<Texture> Theme::get_icon(const StringName &p_name, const StringName &p_type) const {
	const Ref<Texture> *item = theme_find(icon_map, p_name, p_type);
	return item && item->is_valid() ? *item : default_icon;
}

Ref<StyleBox> Theme::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	const Ref<StyleBox> *item = theme_find(style_map, p_name, p_type);
	return item && item->is_valid() ? *item : default_style;
}

Ref<Font> Theme::get_font(const StringName &p_name, const StringName &p_type) const {
	const Ref<Font> *item = theme_find(font_map, p_name, p_type);
	if (item && item->is_valid())
		return *item;
	return default_theme_font.is_valid() ? default_theme_font : default_font;
}

Color Theme::get_color(const StringName &p_name, const StringName &p_type) const {
	const Color *item = theme_find(color_map, p_name, p_type);
	return item ? *item : Color(0, 0, 0, 1);
}

int Theme::get_constant(const StringName &p_name, const StringName &p_type) const {
	const int *item = theme_find(constant_map, p_name, p_type);
	return item ? *item : 0;
}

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

// ---- Registration ----------------------------------------------------------

void Theme::register_custom_data_to_otdb() {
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

	ObjectTypeDB::bind_method("set_default_font", &Theme::set_default_theme_font);
	ObjectTypeDB::bind_method("get_default_font", &Theme::get_default_theme_font);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::OBJECT, "default_font", PROPERTY_HINT_RESOURCE_TYPE, "Font"), "set_default_font", "get_default_font");
}

Theme::Theme() {}

Theme::~Theme() {}

#undef THEME_CLEAR
