/*************************************************************************/
/*  globals.cpp                                                          */
/*************************************************************************/
#include "core/globals.h"

#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/os/os.h"

// The settings files, the project search and localize_path are in
// globals_files.cpp.

Globals *Globals::singleton = nullptr;

namespace {

// Key codes of the default input actions. Keys without a character are
// SPKEY (1 << 24) plus a small number; printable keys their code point.
enum : uint32_t {
	DEFAULT_KEY_ESCAPE = (1 << 24) | 0x01,
	DEFAULT_KEY_TAB = (1 << 24) | 0x02,
	DEFAULT_KEY_RETURN = (1 << 24) | 0x05,
	DEFAULT_KEY_ENTER = (1 << 24) | 0x06,
	DEFAULT_KEY_LEFT = (1 << 24) | 0x0F,
	DEFAULT_KEY_UP = (1 << 24) | 0x10,
	DEFAULT_KEY_RIGHT = (1 << 24) | 0x11,
	DEFAULT_KEY_DOWN = (1 << 24) | 0x12,
	DEFAULT_KEY_PAGEUP = (1 << 24) | 0x13,
	DEFAULT_KEY_PAGEDOWN = (1 << 24) | 0x14,
	DEFAULT_KEY_SPACE = 0x20,
};

InputEvent _key_event(uint32_t p_scancode, bool p_shift = false) {
	InputEvent ie;
	ie.type = InputEvent::KEY;
	ie.key.scancode = p_scancode;
	ie.key.mod.shift = p_shift;
	return ie;
}

InputEvent _joy_button_event(int p_button) {
	InputEvent ie;
	ie.type = InputEvent::JOYSTICK_BUTTON;
	ie.joy_button.button_index = p_button;
	return ie;
}

// Names whose settings the editor lists without the editor flag: they are
// edited by their own panels.
bool _is_panel_setting(const String &p_name) {
	static const char *prefixes[] = { "input/", "import/", "export/", "/remap", "/locale", "/autoload" };
	for (const char *prefix : prefixes) {
		if (p_name.begins_with(prefix))
			return true;
	}
	return false;
}

} // namespace

// Where a name's category ends and where its first "." lies; -1 for none.
// A name is an override candidate only when both exist, the dot first.
static void _override_marks(const String &p_name, int &r_dot, int &r_slash) {
	// The scan stops at the first "/", so a dot after it is never seen. "display.iOS/driver" gives
	// dot 7 and slash 11; "application/a.b" gives dot -1 and slash 11, and is no override
	// candidate.
	const CharType *c = p_name.c_str();
	r_dot = -1;
	r_slash = -1;
	for (int i = 0; c[i]; i++) {
		if (c[i] == '/') {
			r_slash = i;
			return;
		}
		if (c[i] == '.' && r_dot == -1)
			r_dot = i;
	}
}

static bool _may_override(const StringName &p_name) {
	int dot, slash;
	_override_marks(p_name, dot, slash);
	return dot != -1 && slash != -1;
}

// Stores the value under the name as given, then, if the name has the override form and one of its
// platforms is the running one, writes the same value to the plain setting too. Overrides are thus
// settled when written, and _get needs no platform logic. The nested set() comes back here while
// the lock is held, so the lock has to be re-entrant.
bool Globals::_set(const StringName &p_name, const Variant &p_value) {
	_THREAD_SAFE_METHOD_

	// Whether the name has the override form; a stored record remembers
	// it, so rewriting an ordinary setting never turns its name into text.
	bool may_override;
	// NIL means remove. The record goes together with its overrided mark, so a later write of the
	// name starts a fresh, ordinary record. The form is worked out from the text here because
	// there may be no record to read it from.
	if (p_value.get_type() == Variant::NIL) {
		props.erase(p_name);
		may_override = _may_override(p_name);
	} else {
		PropEntry *E = props.getptr(p_name);
		// A record marked overrided keeps its value against any later non-NIL write made through
		// here, and the caller still gets true. That is what stops a plain "display/driver"
		// written after its platform override from replacing it.
		if (E) {
			if (!E->overrided)
				E->variant = p_value;
			may_override = E->may_override;
		} else {
			// Only a new record takes a number from last_order. Rewriting a setting keeps its
			// place, while one erased and set again moves to the end.
			PropEntry entry(VariantContainer(p_value, last_order++));
			entry.may_override = may_override = _may_override(p_name);
			props.set(p_name, entry);
		}
	}

	if (disable_platform_override || !may_override)
		return true;

	String s = p_name;
	int dot, slash;
	_override_marks(s, dot, slash);

	// For "display.iOS/driver" the part before the slash splits into "display" and "iOS", and the
	// suffix keeps its slash as "/driver", so base + suffix is "display/driver". More platforms
	// may be named, as in "display.iOS.Android/driver".
	Vector<String> pieces = s.substr(0, slash).split(".");
	String base = pieces[0];
	String suffix = s.substr(slash, s.length() - slash);
	OS *os = OS::get_singleton();
	// Without an OS there is no platform name to compare with; the value stays stored under its
	// full name only.
	if (!os)
		return true;
	String os_name = os->get_name();
	// Starts at 1 because piece 0 is the category, not a platform.
	for (int i = 1; i < pieces.size(); i++) {
		if (pieces[i] != os_name)
			continue;
		StringName target = base + suffix;
		set(target, p_value);
		// A NIL override removes the setting outright: marking it would leave
		// a frozen empty record that no later write could ever fill.
		PropEntry *E = props.getptr(target);
		// Marked after the write, never before: a target already marked would refuse the value.
		// After a NIL override there is no record left to mark.
		if (E)
			E->overrided = true;
	}
	return true;
}

bool Globals::_get(const StringName &p_name, Variant &r_ret) const {
	_THREAD_SAFE_METHOD_

	const VariantContainer *E = props.getptr(p_name);
	if (!E)
		return false;
	r_ret = E->variant;
	return true;
}

// Works in two passes, since the hash map yields its names in no useful order: the visible
// settings go into a set sorted by _VCSort's own comparison, then that set is walked to fill
// p_list. Settings with hide_from_editor are left out for every caller, not just for the editor.
void Globals::_get_property_list(List<PropertyInfo> *p_list) const {
	_THREAD_SAFE_METHOD_

	Set<_VCSort> vclist;
	for (const StringName *K = props.next(nullptr); K; K = props.next(K)) {
		const VariantContainer &v = *props.getptr(*K);
		if (v.hide_from_editor)
			continue;
		_VCSort vc;
		vc.name = *K;
		vc.key = *K;
		vc.order = v.order;
		vc.type = v.variant.get_type();
		if (_is_panel_setting(vc.name))
			vc.flags = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKABLE;
		else
			vc.flags = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CHECKABLE;
		if (v.persist)
			vc.flags |= PROPERTY_USAGE_CHECKED;
		vclist.insert(vc);
	}

	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		const _VCSort &vc = E->get();
		const Map<StringName, PropertyInfo>::Element *C = custom_prop_info.find(vc.key);
		if (C) {
			// A registered description supplies type and hint, but the name and the usage flags
			// computed above replace its own, so a description cannot change how a setting is
			// listed or whether it shows as checked.
			PropertyInfo pi = C->get();
			pi.name = vc.name;
			pi.usage = vc.flags;
			p_list->push_back(pi);
		} else {
			p_list->push_back(PropertyInfo(vc.type, vc.name, PROPERTY_HINT_NONE, "", vc.flags));
		}
	}
}

bool Globals::has(String p_var) const {
	_THREAD_SAFE_METHOD_

	// Looked up by its text: turning it into a StringName would intern it
	// under the global lock, only to ask a question. A name's hash is the
	// hash of its text, and a stored name equals the text it stands for.
	return props.custom_getptr(p_var, p_var.hash()) != nullptr;
}

void Globals::set_persisting(const String &p_name, bool p_persist) {
	// This check also guards the dereference below, as getptr answers null for an unknown name.
	// The accessors that follow rely on the same pattern.
	ERR_FAIL_COND(!props.has(p_name));
	VariantContainer *E = props.getptr(p_name);
	E->persist = p_persist;
}

bool Globals::is_persisting(const String &p_name) const {
	ERR_FAIL_COND_V(!props.has(p_name), false);
	const VariantContainer *E = props.getptr(p_name);
	return E->persist;
}

int Globals::get_order(const String &p_name) const {
	// An unknown name is reported and answers -1.
	ERR_FAIL_COND_V(!props.has(p_name), -1);
	const VariantContainer *E = props.getptr(p_name);
	return E->order;
}

void Globals::set_order(const String &p_name, int p_order) {
	ERR_FAIL_COND(!props.has(p_name));
	VariantContainer *E = props.getptr(p_name);
	E->order = p_order;
}

// Unlike setting NIL, this reports an unknown name and never follows an override: clearing
// "display.iOS/driver" leaves "display/driver" as it is. The description in custom_prop_info
// stays.
void Globals::clear(const String &p_name) {
	ERR_FAIL_COND(!props.has(p_name));
	props.erase(p_name);
}

String Globals::globalize_path(const String &p_path) const {
	if (!p_path.begins_with("res://"))
		return p_path;
	if (resource_path != "")
		return p_path.replace("res:/", resource_path);
	// Relative to the working directory, as files map it: "res:///x" is x.
	String path = p_path.replace("res://", "");
	int skip = 0;
	while (skip < path.length() && path[skip] == '/')
		skip++;
	return path.substr(skip, path.length() - skip);
}

bool Globals::_is_path_in_root(const String &p_dir, const String &p_root) {
	if (!p_dir.begins_with(p_root))
		return false;
	// A shared prefix is not enough. With root "/a/game", "/a/game/x" is inside but "/a/gamedata"
	// is not, because the character after the root must be "/". A root that ends in "/" already
	// sets that boundary. Past this test p_dir is longer than the root, so the index below is in
	// range.
	if (p_dir.length() == p_root.length() || p_root.ends_with("/"))
		return true;
	return p_dir.ord_at(p_root.length()) == '/';
}

void Globals::set_custom_property_info(const String &p_prop, const PropertyInfo &p_info) {
	// The setting must exist first, so callers define it before describing it. The constructor
	// writes to custom_prop_info directly for settings that are defined later.
	ERR_FAIL_COND(!props.has(p_prop));
	custom_prop_info[p_prop] = p_info;
}

void Globals::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
}

void Globals::get_singletons(List<Singleton> *p_singletons) const {
	// Appends to the caller's list without clearing it.
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next())
		p_singletons->push_back(E->get());
}

bool Globals::has_singleton(const String &p_name) const {
	// A singleton registered with a null pointer therefore counts as absent.
	return get_singleton_object(p_name) != nullptr;
}

Object *Globals::get_singleton_object(const String &p_name) const {
	// Converted once, so the loop compares StringNames instead of building one per entry. If a
	// name was added twice, the earlier entry wins.
	StringName name = p_name;
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		if (E->get().name == name)
			return E->get().ptr;
	}
	return nullptr;
}

Vector<String> Globals::get_optimizer_presets() const {
	List<PropertyInfo> pi;
	get_property_list(&pi);
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = pi.front(); E; E = E->next()) {
		if (!E->get().name.begins_with("optimizer_presets/"))
			continue;
		// "optimizer_presets/foo" yields "foo".
		names.push_back(E->get().name.get_slice("/", 1));
	}
	// The property list follows the settings' own order, so the names are sorted here.
	names.sort();
	return names;
}

void Globals::register_global_defaults() {
	// Other platforms read these; registering them keeps them in saved
	// projects whatever platform the project was last edited on.
	_GLOBAL_DEF("rasterizer.iOS/use_fragment_lighting", false);
	_GLOBAL_DEF("rasterizer.iOS/fp16_framebuffer", false);
	// The name has the override form: where the OS name is "iOS", defining it also writes
	// "display/driver" and marks that overrided. If the setting already exists, nothing is
	// written.
	_GLOBAL_DEF("display.iOS/driver", "GLES2");
	set_custom_property_info("display.iOS/driver", PropertyInfo(Variant::STRING, "display.iOS/driver", PROPERTY_HINT_ENUM, "GLES1,GLES2"));
	_GLOBAL_DEF("rasterizer.Android/use_fragment_lighting", false);
	_GLOBAL_DEF("rasterizer.Android/fp16_framebuffer", false);
	_GLOBAL_DEF("display.Android/driver", "GLES2");
	set_custom_property_info("display.Android/driver", PropertyInfo(Variant::STRING, "display.Android/driver", PROPERTY_HINT_ENUM, "GLES2"));
}

void Globals::_bind_methods() {
	ObjectTypeDB::bind_method("has", &Globals::has);
	ObjectTypeDB::bind_method("set_order", &Globals::set_order);
	ObjectTypeDB::bind_method("get_order", &Globals::get_order);
	ObjectTypeDB::bind_method("set_persisting", &Globals::set_persisting);
	ObjectTypeDB::bind_method("is_persisting", &Globals::is_persisting);
	ObjectTypeDB::bind_method("clear", &Globals::clear);
	ObjectTypeDB::bind_method("localize_path", &Globals::localize_path);
	ObjectTypeDB::bind_method("globalize_path", &Globals::globalize_path);
	ObjectTypeDB::bind_method("save", &Globals::save);
	ObjectTypeDB::bind_method("has_singleton", &Globals::has_singleton);
	// Bound as "get_singleton" for scripts; in C++ that name belongs to the static accessor of
	// Globals itself.
	ObjectTypeDB::bind_method("get_singleton", &Globals::get_singleton_object);
	ObjectTypeDB::bind_method("load_resource_pack", &Globals::_load_resource_pack);
}

Globals::Globals() {
	singleton = this;
	// This and the flag below must be set before the first set() call, which reads both.
	last_order = 0;
	disable_platform_override = false;

	set("application/name", "");
	set("application/main_scene", "");
	custom_prop_info["application/main_scene"] = PropertyInfo(Variant::STRING, "application/main_scene", PROPERTY_HINT_FILE, "xml,res,scn,xscn");
	set("application/disable_stdout", false);
	set("application/use_shared_user_dir", true);

	struct DefaultAction {
		const char *name;
		// Unused places are 0 and are skipped when the events are built; shift applies to every
		// key of the row.
		uint32_t keys[3];
		bool shift;
		int joy_button; // -1: none
	};
	static const DefaultAction actions[] = {
		{ "input/ui_accept", { DEFAULT_KEY_RETURN, DEFAULT_KEY_ENTER, DEFAULT_KEY_SPACE }, false, 0 },
		{ "input/ui_cancel", { DEFAULT_KEY_ESCAPE, 0, 0 }, false, 1 },
		{ "input/ui_focus_next", { DEFAULT_KEY_TAB, 0, 0 }, false, -1 },
		{ "input/ui_focus_prev", { DEFAULT_KEY_TAB, 0, 0 }, true, -1 },
		{ "input/ui_left", { DEFAULT_KEY_LEFT, 0, 0 }, false, 14 },
		{ "input/ui_right", { DEFAULT_KEY_RIGHT, 0, 0 }, false, 15 },
		{ "input/ui_up", { DEFAULT_KEY_UP, 0, 0 }, false, 12 },
		{ "input/ui_down", { DEFAULT_KEY_DOWN, 0, 0 }, false, 13 },
		{ "input/ui_page_up", { DEFAULT_KEY_PAGEUP, 0, 0 }, false, -1 },
		{ "input/ui_page_down", { DEFAULT_KEY_PAGEDOWN, 0, 0 }, false, -1 },
	};
	// ui_accept ends up with four events, three keys and then joystick button 0; ui_focus_prev has
	// a single one, Tab with shift.
	for (const DefaultAction &action : actions) {
		Array events;
		for (uint32_t key : action.keys) {
			if (key)
				events.push_back(_key_event(key, action.shift));
		}
		// Button 0 is a real button, hence the test against -1 rather than for zero.
		if (action.joy_button >= 0)
			events.push_back(_joy_button_event(action.joy_button));
		set(action.name, events);
	}

	// Descriptions of settings that other subsystems define later.
	custom_prop_info["display/orientation"] = PropertyInfo(Variant::STRING, "display/orientation", PROPERTY_HINT_ENUM, "landscape,portrait,reverse_landscape,reverse_portrait,sensor_landscape,sensor_portrait,sensor");
	custom_prop_info["render/mipmap_policy"] = PropertyInfo(Variant::INT, "render/mipmap_policy", PROPERTY_HINT_ENUM, "Allow,Allow For Po2,Disallow");
	custom_prop_info["render/thread_model"] = PropertyInfo(Variant::INT, "render/thread_model", PROPERTY_HINT_ENUM, "Single-Unsafe,Single-Safe,Multi-Threaded");

	set("display/emulate_touchscreen", false);
	using_datapack = false;
}

Globals::~Globals() {
	// A newer Globals may have taken over the pointer, and destroying an older one must not clear
	// it.
	if (singleton == this)
		singleton = nullptr;
}

// Defines a setting only if it is absent and returns the value in force, so a value already loaded
// or set wins over the default. With no Globals the failure is reported and the caller still gets
// its default. A NIL default registers nothing, since setting NIL erases.
Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default) {
	Globals *g = Globals::get_singleton();
	ERR_FAIL_COND_V(!g, p_default);
	if (g->has(p_var))
		return g->get(p_var);
	g->set(p_var, p_default);
	return p_default;
}
