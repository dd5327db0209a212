/*************************************************************************/
/*  control_theme.cpp                                                    */
/*************************************************************************/
// Control theme lookup: per-control overrides, then the themes of the theme
// owners up the tree, then the default theme; the override setters and the
// "custom_*/" properties through which overrides are stored with scenes; and
// spreading the theme owner through a subtree.

#include "scene/gui/control.h"

#include "core/error_macros.h"

namespace {

// The five kinds of theme item as one table each, so that the lookup walk
// is written once: the override map, the theme's has/get pair, the
// property prefix and how the item is listed as a property.
struct ControlThemeKind {
	const char *prefix;
	Variant::Type type;
	PropertyHint hint;
	const char *hint_string;
};

const ControlThemeKind control_theme_kinds[5] = {
	{ "custom_icons/", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
	{ "custom_styles/", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "StyleBox" },
	{ "custom_fonts/", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Font" },
	{ "custom_colors/", Variant::COLOR, PROPERTY_HINT_NONE, "" },
	{ "custom_constants/", Variant::INT, PROPERTY_HINT_RANGE, "-16384,16384" },
};

enum ControlThemeKindIndex {
	CONTROL_THEME_ICON,
	CONTROL_THEME_STYLE,
	CONTROL_THEME_FONT,
	CONTROL_THEME_COLOR,
	CONTROL_THEME_CONSTANT,
};

// Which kind a property name selects; -1 for none.
int control_theme_kind_of(const String &p_name) {
	for (int i = 0; i < 5; i++) {
		if (p_name.begins_with(control_theme_kinds[i].prefix))
			return i;
	}
	return -1;
}

// The neutral answer when no default theme is installed: the lookup never
// fails, it just has nothing to hand out.
template <class T>
T control_theme_none() {
	return T();
}
template <>
Color control_theme_none<Color>() {
	return Color(0, 0, 0, 1);
}

// The names of the overrides in p_overrides that p_listed lacks, sorted,
// so that saving the same control twice writes the same bytes (the map's
// own order follows name addresses).
template <class M>
void control_theme_unlisted(const M &p_overrides, const List<StringName> &p_listed, List<String> *r_names) {
	const StringName *k = nullptr;
	while ((k = p_overrides.next(k))) {
		bool listed = false;
		for (const List<StringName>::Element *E = p_listed.front(); E && !listed; E = E->next())
			listed = E->get() == *k;
		if (!listed)
			r_names->push_back(String(*k));
	}
	r_names->sort();
}

} // namespace

template <class T, class M>
T Control::_theme_lookup(const M &p_overrides, const StringName &p_name, const StringName &p_type, bool (Theme::*p_has)(const StringName &, const StringName &) const, T (Theme::*p_get)(const StringName &, const StringName &) const, bool p_default_font) const {
	if (p_type == StringName()) {
		const T *over = p_overrides.getptr(p_name);
		if (over)
			return *over;
	}
	StringName type = p_type != StringName() ? p_type : get_type_name();

	Control *owner = data.theme_owner;
	while (owner) {
		const Ref<Theme> &theme = owner->data.theme;
		if (theme.is_valid()) {
			if ((theme.ptr()->*p_has)(p_name, type))
				return (theme.ptr()->*p_get)(p_name, type);
			if (p_default_font) {
				Ref<Font> font = theme->get_default_theme_font();
				if (font.is_valid())
					return (theme.ptr()->*p_get)(p_name, type);
			}
		}
		Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->data.theme_owner : nullptr;
	}

	Ref<Theme> def = Theme::get_default();
	if (def.is_null())
		return control_theme_none<T>();
	return (def.ptr()->*p_get)(p_name, type);
}

template <class M>
bool Control::_theme_has(const M &p_overrides, const StringName &p_name, const StringName &p_type, bool (Theme::*p_has)(const StringName &, const StringName &) const) const {
	if (p_type == StringName() && p_overrides.has(p_name))
		return true;
	StringName type = p_type != StringName() ? p_type : get_type_name();

	Control *owner = data.theme_owner;
	while (owner) {
		const Ref<Theme> &theme = owner->data.theme;
		if (theme.is_valid() && (theme.ptr()->*p_has)(p_name, type))
			return true;
		Control *parent = Object::cast_to<Control>(owner->get_parent());
		owner = parent ? parent->data.theme_owner : nullptr;
	}

	Ref<Theme> def = Theme::get_default();
	return def.is_valid() && (def.ptr()->*p_has)(p_name, type);
}

// ---- Lookup ----------------------------------------------------------------

Ref<Texture> Control::get_icon(const StringName &p_name, const StringName &p_type) const {
	return _theme_lookup<Ref<Texture> >(data.icon_override, p_name, p_type, &Theme::has_icon, &Theme::get_icon, false);
}

Ref<StyleBox> Control::get_stylebox(const StringName &p_name, const StringName &p_type) const {
	return _theme_lookup<Ref<StyleBox> >(data.style_override, p_name, p_type, &Theme::has_stylebox, &Theme::get_stylebox, false);
}

Ref<Font> Control::get_font(const StringName &p_name, const StringName &p_type) const {
	return _theme_lookup<Ref<Font> >(data.font_override, p_name, p_type, &Theme::has_font, &Theme::get_font, true);
}

Color Control::get_color(const StringName &p_name, const StringName &p_type) const {
	return _theme_lookup<Color>(data.color_override, p_name, p_type, &Theme::has_color, &Theme::get_color, false);
}

int Control::get_constant(const StringName &p_name, const StringName &p_type) const {
	return _theme_lookup<int>(data.constant_override, p_name, p_type, &Theme::has_constant, &Theme::get_constant, false);
}

bool Control::has_icon(const StringName &p_name, const StringName &p_type) const {
	return _theme_has(data.icon_override, p_name, p_type, &Theme::has_icon);
}

bool Control::has_stylebox(const StringName &p_name, const StringName &p_type) const {
	return _theme_has(data.style_override, p_name, p_type, &Theme::has_stylebox);
}

bool Control::has_font(const StringName &p_name, const StringName &p_type) const {
	return _theme_has(data.font_override, p_name, p_type, &Theme::has_font);
}

bool Control::has_color(const StringName &p_name, const StringName &p_type) const {
	return _theme_has(data.color_override, p_name, p_type, &Theme::has_color);
}

bool Control::has_constant(const StringName &p_name, const StringName &p_type) const {
	return _theme_has(data.constant_override, p_name, p_type, &Theme::has_constant);
}

// ---- Overrides -------------------------------------------------------------

void Control::add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon) {
	ERR_FAIL_COND(p_icon.is_null());
	data.icon_override[p_name] = p_icon;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style) {
	ERR_FAIL_COND(p_style.is_null());
	data.style_override[p_name] = p_style;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_font_override(const StringName &p_name, const Ref<Font> &p_font) {
	ERR_FAIL_COND(p_font.is_null());
	data.font_override[p_name] = p_font;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_color_override(const StringName &p_name, const Color &p_color) {
	data.color_override[p_name] = p_color;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

void Control::add_constant_override(const StringName &p_name, int p_constant) {
	data.constant_override[p_name] = p_constant;
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}

// ---- Override properties ---------------------------------------------------

bool Control::_set(const StringName &p_name, const Variant &p_value) {
	String name = p_name;
	if (!name.begins_with("custom"))
		return false;
	int kind = control_theme_kind_of(name);
	if (kind < 0)
		return false;
	StringName item = name.get_slice("/", 1);

	if (p_value.get_type() == Variant::NIL) {
		switch (kind) {
			case CONTROL_THEME_ICON: data.icon_override.erase(item); break;
			case CONTROL_THEME_STYLE: data.style_override.erase(item); break;
			case CONTROL_THEME_FONT: data.font_override.erase(item); break;
			case CONTROL_THEME_COLOR: data.color_override.erase(item); break;
			case CONTROL_THEME_CONSTANT: data.constant_override.erase(item); break;
		}
		notification(NOTIFICATION_THEME_CHANGED);
		update();
		return true;
	}

	// A value of another class converts to a null reference, which the add
	// refuses; the property still counts as handled.
	switch (kind) {
		case CONTROL_THEME_ICON:
			notification(NOTIFICATION_THEME_CHANGED);
			add_icon_override(item, Ref<Texture>(p_value));
			break;
		case CONTROL_THEME_STYLE:
			add_style_override(item, Ref<StyleBox>(p_value));
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case CONTROL_THEME_FONT:
			add_font_override(item, Ref<Font>(p_value));
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case CONTROL_THEME_COLOR:
			add_color_override(item, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
		case CONTROL_THEME_CONSTANT:
			add_constant_override(item, p_value);
			notification(NOTIFICATION_THEME_CHANGED);
			break;
	}
	return true;
}

bool Control::_get(const StringName &p_name, Variant &r_ret) const {
	String name = p_name;
	if (!name.begins_with("custom"))
		return false;
	int kind = control_theme_kind_of(name);
	if (kind < 0)
		return false;
	StringName item = name.get_slice("/", 1);

	r_ret = Variant();
	switch (kind) {
		case CONTROL_THEME_ICON: {
			const Ref<Texture> *v = data.icon_override.getptr(item);
			if (v)
				r_ret = *v;
		} break;
		case CONTROL_THEME_STYLE: {
			const Ref<StyleBox> *v = data.style_override.getptr(item);
			if (v)
				r_ret = *v;
		} break;
		case CONTROL_THEME_FONT: {
			const Ref<Font> *v = data.font_override.getptr(item);
			if (v)
				r_ret = *v;
		} break;
		case CONTROL_THEME_COLOR: {
			const Color *v = data.color_override.getptr(item);
			if (v)
				r_ret = *v;
		} break;
		case CONTROL_THEME_CONSTANT: {
			const int *v = data.constant_override.getptr(item);
			if (v)
				r_ret = *v;
		} break;
	}
	return true;
}

void Control::_get_property_list(List<PropertyInfo> *p_list) const {
	// The control's own theme, else the default one; never an owner's, so
	// the listed items do not change with where the control stands.
	Ref<Theme> theme = data.theme.is_valid() ? data.theme : Theme::get_default();

	const StringName type = get_type_name();
	for (int kind = 0; kind < 5; kind++) {
		List<StringName> names;
		if (theme.is_valid()) {
			switch (kind) {
				case CONTROL_THEME_ICON: theme->get_icon_list(type, &names); break;
				case CONTROL_THEME_STYLE: theme->get_stylebox_list(type, &names); break;
				case CONTROL_THEME_FONT: theme->get_font_list(type, &names); break;
				case CONTROL_THEME_COLOR: theme->get_color_list(type, &names); break;
				case CONTROL_THEME_CONSTANT: theme->get_constant_list(type, &names); break;
			}
		}
		List<String> unlisted;
		switch (kind) {
			case CONTROL_THEME_ICON: control_theme_unlisted(data.icon_override, names, &unlisted); break;
			case CONTROL_THEME_STYLE: control_theme_unlisted(data.style_override, names, &unlisted); break;
			case CONTROL_THEME_FONT: control_theme_unlisted(data.font_override, names, &unlisted); break;
			case CONTROL_THEME_COLOR: control_theme_unlisted(data.color_override, names, &unlisted); break;
			case CONTROL_THEME_CONSTANT: control_theme_unlisted(data.constant_override, names, &unlisted); break;
		}
		const ControlThemeKind &k = control_theme_kinds[kind];
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			bool overridden = false;
			switch (kind) {
				case CONTROL_THEME_ICON: overridden = data.icon_override.has(E->get()); break;
				case CONTROL_THEME_STYLE: overridden = data.style_override.has(E->get()); break;
				case CONTROL_THEME_FONT: overridden = data.font_override.has(E->get()); break;
				case CONTROL_THEME_COLOR: overridden = data.color_override.has(E->get()); break;
				case CONTROL_THEME_CONSTANT: overridden = data.constant_override.has(E->get()); break;
			}
			// Only overridden items are stored with a scene.
			uint32_t usage = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
			if (overridden)
				usage |= PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKED;
			p_list->push_back(PropertyInfo(k.type, String(k.prefix) + String(E->get()), k.hint, k.hint_string, usage));
		}
		// An override of an item the theme does not list is still what the
		// game maker set: it is stored like the others, or a saved scene would
		// lose it (a label's colour under a theme with no label items).
		for (const List<String>::Element *E = unlisted.front(); E; E = E->next())
			p_list->push_back(PropertyInfo(k.type, String(k.prefix) + E->get(), k.hint, k.hint_string, PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE | PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKED));
	}
}

// ---- Theme and owner -------------------------------------------------------

void Control::set_theme(const Ref<Theme> &p_theme) {
	data.theme = p_theme;
	Control *owner = nullptr;
	if (p_theme.is_valid()) {
		owner = this;
	} else {
		Control *parent = Object::cast_to<Control>(get_parent());
		owner = parent ? parent->data.theme_owner : nullptr;
	}
	_propagate_theme_changed(owner);
}

Ref<Theme> Control::get_theme() const {
	return data.theme;
}

void Control::_propagate_theme_changed(Control *p_owner) {
	// Descendants first: a child with a theme of its own shields its whole
	// subtree, and so does a child that is not a control.
	for (int i = 0; i < get_child_count(); i++) {
		Control *child = Object::cast_to<Control>(get_child(i));
		if (child && child->data.theme.is_null())
			child->_propagate_theme_changed(p_owner);
	}
	data.theme_owner = p_owner;
	// Through the whole class chain, so that subclasses which measure with
	// theme items (labels, containers) see the new theme as they see an
	// override.
	notification(NOTIFICATION_THEME_CHANGED);
	update();
}
