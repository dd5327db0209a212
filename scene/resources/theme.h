/*************************************************************************/
/*  theme.h                                                              */
/*************************************************************************/
// Theme: the icons, style boxes, fonts, colours and constants controls draw
// with, each addressed by a type name (as a rule the class of the control
// that uses it) and an item name.
//
// A lookup never fails: a missing item answers with a fallback (the
// process-wide default icon, style box or font, the theme's own default
// font, opaque black, 0), so drawing code always gets something usable. The
// process-wide default theme and the three fallbacks are installed at
// start-up through the static setters. Main thread only.
//
// Every item is also a property "<type>/<kind>/<item>" (kind: icons, styles,
// fonts, colors, constants), so the resource formats store a theme whole.
// ResourceFormatLoaderTheme, at the end, reads hand-written ".theme" files.
#ifndef VARLO_SCENE_RESOURCES_THEME_H
#define VARLO_SCENE_RESOURCES_THEME_H

#include "core/color.h"
#include "core/dvector.h"
#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/list.h"
#include "core/resource.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"

/// Theme items by type name and item name, with fallbacks.
class Theme : public Resource {
	OBJ_TYPE(Theme, Resource);

	/// Item name to item, for one type.
	template <class T>
	using ItemMap = HashMap<StringName, T, StringNameHasher>;
	/// Type name to the items of that type.
	template <class T>
	using TypeMap = HashMap<StringName, ItemMap<T>, StringNameHasher>;

	TypeMap<Ref<Texture> > icon_map;
	TypeMap<Ref<StyleBox> > style_map;
	TypeMap<Ref<Font> > font_map;
	TypeMap<Color> color_map;
	TypeMap<int> constant_map;
	/// The font this theme answers for every font it lacks; may be null.
	Ref<Font> default_theme_font;

	static Ref<Theme> default_theme;
	static Ref<Texture> default_icon;
	static Ref<StyleBox> default_style;
	static Ref<Font> default_font;

	DVector<String> _get_icon_list(const String &p_type) const;
	DVector<String> _get_stylebox_list(const String &p_type) const;
	DVector<String> _get_font_list(const String &p_type) const;
	DVector<String> _get_color_list(const String &p_type) const;
	DVector<String> _get_constant_list(const String &p_type) const;
	/// The argument is not read; scripts pass one all the same.
	DVector<String> _get_type_list(const String &p_type) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	/// One entry per item, sorted by full name.
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	/// The process-wide default theme every control lookup ends with.
	static Ref<Theme> get_default();
	/// Installs it; no check, no signal.
	static void set_default(const Ref<Theme> &p_default);
	/// Process-wide fallbacks for missing items.
	static void set_default_icon(const Ref<Texture> &p_icon);
	static void set_default_style(const Ref<StyleBox> &p_style);
	static void set_default_font(const Ref<Font> &p_font);

	/// Registers the "thm" resource base extension.
	static void register_custom_data_to_otdb();
	/// "thm".
	virtual String get_base_extension() const override { return "thm"; }

	/// The theme's own default font (null accepted; no signal).
	void set_default_theme_font(const Ref<Font> &p_default_font);
	Ref<Font> get_default_theme_font() const;

	/// Stores an item; resources must not be null. "changed" is emitted for
	/// a new entry, and for style boxes after every store.
	void set_icon(const StringName &p_name, const StringName &p_type, const Ref<Texture> &p_icon);
	void set_stylebox(const StringName &p_name, const StringName &p_type, const Ref<StyleBox> &p_style);
	void set_font(const StringName &p_name, const StringName &p_type, const Ref<Font> &p_font);
	void set_color(const StringName &p_name, const StringName &p_type, const Color &p_color);
	void set_constant(const StringName &p_name, const StringName &p_type, int p_constant);

	/// The item, else the kind's fallback.
	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type) const;
	Color get_color(const StringName &p_name, const StringName &p_type) const;
	int get_constant(const StringName &p_name, const StringName &p_type) const;

	/// Whether the theme holds the item; fallbacks do not count.
	bool has_icon(const StringName &p_name, const StringName &p_type) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type) const;
	bool has_font(const StringName &p_name, const StringName &p_type) const;
	bool has_color(const StringName &p_name, const StringName &p_type) const;
	bool has_constant(const StringName &p_name, const StringName &p_type) const;

	/// Erases an item and emits "changed"; a missing one is reported.
	void clear_icon(const StringName &p_name, const StringName &p_type);
	void clear_stylebox(const StringName &p_name, const StringName &p_type);
	void clear_font(const StringName &p_name, const StringName &p_type);
	void clear_color(const StringName &p_name, const StringName &p_type);
	void clear_constant(const StringName &p_name, const StringName &p_type);

	/// Appends the item names of a type in the theme's own order.
	void get_icon_list(const StringName &p_type, List<StringName> *p_list) const;
	void get_stylebox_list(const StringName &p_type, List<StringName> *p_list) const;
	void get_font_list(const StringName &p_type, List<StringName> *p_list) const;
	void get_color_list(const StringName &p_type, List<StringName> *p_list) const;
	void get_constant_list(const StringName &p_type, List<StringName> *p_list) const;
	/// Appends every type that has a table of any kind, once each, in
	/// StringName order (by identity, not alphabetical).
	void get_type_list(List<StringName> *p_list) const;

	/// Replaces every table by a copy of the default theme's (resources
	/// shared) and emits "changed"; the theme's default font stays. Without
	/// a default theme it reports and changes nothing.
	void copy_default_theme();

	Theme();
	~Theme();
};

/// Reads ".theme" text files: "[library]" entries name values that the
/// "[theme]" entries "Type.item = value" share through "@name". Holds no
/// state; every load makes a new theme, and any error fails the whole load
/// with a report naming the file and line.
class ResourceFormatLoaderTheme : public ResourceFormatLoader {
public:
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	/// "theme".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	/// Only "Theme".
	virtual bool handles_type(const String &p_type) const override;
	/// "Theme" for a ".theme" path (any case), else empty.
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_RESOURCES_THEME_H
