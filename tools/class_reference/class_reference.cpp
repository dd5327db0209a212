/*************************************************************************/
/*  class_reference.cpp                                                  */
/*************************************************************************/
// Prints the reference of the classes and value types scripts can use,
// read from the engine's own registries, as the Markdown of
// docs/classes.md:
//
//   ./build/varlo_class_reference > docs/classes.md
//
// The tests run it and compare its output with the committed file, so the
// reference always says what the engine registers. It starts the engine the
// way the program does without a display: the same registrations in the
// same order, and the objects the X11 platform makes at start-up (the
// headless driver and the visual server over it, the sound and physics
// servers, none of them initialised, and the input record), since some
// classes enter the registry only with their first object and a server's
// singleton is published only when it exists. The headless driver, not the
// OpenGL one, since the properties are read from new objects of the
// classes, and a viewport or a texture made without a GL context would
// call into a driver that has none. Nothing but the reference reaches the
// standard output; a report of the engine goes to the standard error.
//
// What the registry keeps of a method is its binder: its name, the types of
// its arguments and result, and the defaults of its last arguments. The
// names of the arguments and a line on what the method does come from the
// C++ declaration the binder was made from (member_notes.py reads them
// from the sources into class_reference_notes.inc at build time); the
// classes a game uses most also have a short description of their own
// (class_notes.h). A value type's methods are read from its method table
// (core/variant_call.h), whose rows carry the names of the C++ members'
// parameters and the result's type for this reference.
//
// Map: the start-up and shut-down, the value types, the saved properties,
// the classes.

#include "core/globals.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/object_type_db.h"
#include "core/os/input_default.h"
#include "core/path_remap.h"
#include "core/reference.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/script_language.h"
#include "core/translation.h"
#include "core/variant_call.h"
#include "drivers/register_driver_types.h"
#include "drivers/unix/os_unix.h"
#include "main/performance.h"
#include "modules/register_module_types.h"
#include "modules/rivoduda/kl_tokenizer.h"
#include "scene/register_scene_types.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/audio/sample_manager_sw.h"
#include "servers/physics/physics_server_sw.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/register_server_types.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"
#include "servers/visual/rasterizer_headless.h"
#include "servers/visual/visual_server_raster.h"

#include "class_notes.h"

#include <stdio.h>

#include <map>
#include <string>
#include <utility>

namespace {

// ---- what the sources say of each bound method ----------------------------

struct MemberNote {
	const char *cls;
	const char *method;
	int argument_count; // of the declaration the note was read from
	const char *names; // apart by ","; an empty one where a parameter has none
	const char *meaning; // the first sentence of the comment above it
};

const MemberNote member_notes[] = {
#include "class_reference_notes.inc"
};

// The note of p_method as class p_class declares it, when its declaration
// has p_argument_count parameters; null otherwise.
const MemberNote *member_note(const String &p_class, const String &p_method, int p_argument_count) {
	static std::map<std::pair<std::string, std::string>, const MemberNote *> notes;
	if (notes.empty()) {
		for (const MemberNote &n : member_notes)
			notes[std::make_pair(std::string(n.cls), std::string(n.method))] = &n;
	}
	auto found = notes.find(std::make_pair(std::string(p_class.utf8().get_data()), std::string(p_method.utf8().get_data())));
	if (found == notes.end() || found->second->argument_count != p_argument_count)
		return nullptr;
	return found->second;
}

// ---- start-up and shut-down -------------------------------------------------

// The Unix platform without a window; the engine's own reports go to the
// standard error, the standard output is the reference's alone.
class ReferenceOS : public OS_Unix {
public:
	void vprint(const char *p_format, va_list p_list, bool p_stderr) override {
		OS_Unix::vprint(p_format, p_list, true);
	}
};

std::string out;

void emit(const String &p_text) {
	out += p_text.utf8().get_data();
}

void emit_line(const String &p_text = String()) {
	emit(p_text);
	out += "\n";
}

// ---- text helpers -------------------------------------------------------------

// "Node2D" -> "node2d": the anchor a Markdown viewer gives the heading of a
// class (class names hold only letters, digits and "_", which it keeps).
String anchor(const String &p_name) {
	return p_name.to_lower();
}

// The names scripts write for p_type: the main one first (the engine's own
// name where scripts take it, else the longest: "FloatArray", not "vec2"),
// then the others in the lexer's order.
Vector<String> script_type_names(Variant::Type p_type) {
	const String engine = Variant::get_type_name(p_type);
	Vector<String> names;
	int main = -1;
	for (int i = 0; i < KLTokenizer::get_type_name_count(); i++) {
		Variant::Type type = Variant::NIL;
		const char *text = KLTokenizer::get_type_name(i, type);
		if (!text || type != p_type)
			continue;
		names.push_back(text);
		const int at = names.size() - 1;
		if (main < 0 || names[at] == engine || (names[main] != engine && names[at].length() > names[main].length()))
			main = at;
	}
	if (main > 0) {
		String first = names[main];
		names.remove(main);
		names.insert(0, first);
	}
	return names;
}

// Whether scripts take p_name for a value type ("Object", "int"), so that
// it cannot name a class in a script.
bool is_value_type_name(const String &p_name) {
	for (int i = 0; i < KLTokenizer::get_type_name_count(); i++) {
		Variant::Type type = Variant::NIL;
		const char *text = KLTokenizer::get_type_name(i, type);
		if (text && p_name == text)
			return true;
	}
	return false;
}

// A value type as scripts write it ("FloatArray", not the engine's
// "RealArray"); "any" for a value of any type.
String type_name(Variant::Type p_type) {
	if (p_type == Variant::NIL)
		return "any";
	Vector<String> names = script_type_names(p_type);
	return names.empty() ? Variant::get_type_name(p_type) : names[0];
}

// The type of a property or argument, with the resource class where the
// hint names one ("Texture" rather than "Object"), or the classes where it
// names several ("CanvasItemShader or CanvasItemShaderGraph").
String property_type(const PropertyInfo &p_info) {
	if (p_info.type == Variant::OBJECT && p_info.hint == PROPERTY_HINT_RESOURCE_TYPE && !p_info.hint_string.empty())
		return p_info.hint_string.replace(",", " or ");
	return type_name(p_info.type);
}

// A value as the script's var2str writes it, save the empty RID.
String value_text(const Variant &p_value) {
	// var2str writes every RID "[RID]", which no script can write; the
	// defaults are the empty one.
	if (p_value.get_type() == Variant::_RID && !RID(p_value).is_valid())
		return "RID()";
	return p_value.get_construct_string();
}

// Registered class names that start with "_" stand for a singleton's type;
// scripts know them without it.
String script_name(const String &p_class) {
	return p_class.begins_with("_") ? p_class.substr(1, p_class.length() - 1) : p_class;
}

// ---- value types --------------------------------------------------------------

// "name: type"; the type alone for a parameter its declaration leaves
// unnamed.
String argument(const String &p_name, const String &p_type) {
	return p_name.empty() ? p_type : p_name + ": " + p_type;
}

// "(x: float, y: float)" from the arguments of p_info, with the defaults
// of the last ones.
String argument_text(const MethodInfo &p_info) {
	String text = "(";
	const int count = p_info.arguments.size();
	const int first_default = count - p_info.default_arguments.size();
	int i = 0;
	for (const List<PropertyInfo>::Element *E = p_info.arguments.front(); E; E = E->next(), i++) {
		if (i > 0)
			text += ", ";
		text += argument(E->get().name, property_type(E->get()));
		if (i >= first_default)
			text += " = " + value_text(p_info.default_arguments[i - first_default]);
	}
	return text + ")";
}

// A list under its title ("Methods:"), one "- " line per item; nothing
// for no items.
void emit_list(const String &p_title, const List<String> &p_items) {
	if (p_items.empty())
		return;
	emit_line(p_title);
	emit_line();
	for (const List<String>::Element *E = p_items.front(); E; E = E->next())
		emit_line("- " + E->get());
	emit_line();
}

// "`find(str: String, from: int = 0) -> int`" from a row of a value type's
// method table.
String value_method_line(const String &p_name, const _VariantCall::FuncData &p_row) {
	String text = "`" + p_name + "(";
	const int first_default = p_row.arg_count - p_row.default_args.size();
	for (int i = 0; i < p_row.arg_count; i++) {
		if (i > 0)
			text += ", ";
		text += argument(i < p_row.arg_names.size() ? String(p_row.arg_names[i]) : String(), type_name(p_row.arg_types[i]));
		if (i >= first_default)
			text += " = " + value_text(p_row.default_args[i - first_default]);
	}
	text += ")";
	if (p_row.return_type == _VariantCall::RETURN_VARIES)
		text += " -> any`: The result has the argument's type; nil for a type it does not map.";
	else if (p_row.return_type != Variant::NIL)
		text += " -> " + type_name(p_row.return_type) + "`";
	else
		text += "`";
	return text;
}

void print_value_type(Variant::Type p_type) {
	const Vector<String> names = script_type_names(p_type);
	const String name = names.empty() ? Variant::get_type_name(p_type) : names[0];
	String heading = "### " + name;
	for (int i = 1; i < names.size(); i++)
		heading += String(i == 1 ? " (also " : ", ") + "`" + names[i] + "`" + (i == names.size() - 1 ? ")" : "");
	emit_line(heading);
	emit_line();

	Variant::CallError ce;
	Variant sample = Variant::construct(p_type, nullptr, 0, ce);

	List<MethodInfo> constructors;
	Variant::get_constructor_list(p_type, &constructors);
	List<String> made;
	for (const List<MethodInfo>::Element *E = constructors.front(); E; E = E->next())
		made.push_back("`" + name + argument_text(E->get()) + "`");
	emit_list("Made with:", made);

	List<PropertyInfo> members;
	sample.get_property_list(&members);
	if (!members.empty()) {
		String line = "Members:";
		for (const List<PropertyInfo>::Element *E = members.front(); E; E = E->next())
			line += String(E == members.front() ? " " : ", ") + "`" + E->get().name + "` (" + property_type(E->get()) + ")";
		emit_line(line);
		emit_line();
	}

	// The method table keeps the names and the result type for this
	// reference; the method list a value gives has the types alone.
	const _VariantCall::TypeFunc &table = _VariantCall::type_funcs[p_type];
	List<String> method_lines;
	for (const Map<StringName, _VariantCall::FuncData>::Element *E = table.functions.front(); E; E = E->next())
		method_lines.push_back(value_method_line(E->key(), E->get()));
	method_lines.sort();
	emit_list("Methods:", method_lines);

	List<StringName> constants;
	Variant::get_numeric_constants_for_type(p_type, &constants);
	List<String> constant_names;
	for (const List<StringName>::Element *E = constants.front(); E; E = E->next())
		constant_names.push_back(E->get());
	constant_names.sort();
	List<String> constant_lines;
	for (const List<String>::Element *E = constant_names.front(); E; E = E->next())
		constant_lines.push_back("`" + name + "." + E->get() + "` = " + itos(Variant::get_numeric_constant_value(p_type, E->get())));
	emit_list("Constants:", constant_lines);
}

// ---- saved properties -------------------------------------------------------

// The properties a class saves: those of an object's property list with the
// storage usage, whether the class registers them with setters or its own
// property list handler adds them (Camera's "current"). The registry holds
// only the first kind, so the lists are read from new objects: of the
// class itself where it can be made, else of the first class below it (by
// name) that can. An object's list holds each class's part after a
// category entry named after the class, its own class's last; after that
// come the properties every object of a class that carries a script adds
// (its script, its metadata), which the list in reverse order of classes
// also ends with: they are the first class's of the chain whose object
// lists them (Node's, Resource's). A class that nothing below it can make
// shows what it registers. A list is the one of a new object: some change
// with its state (an orthogonal Camera saves "size" in place of "fov").
typedef Map<String, List<PropertyInfo> > SavedProperties;

// What a new object of one class lists.
struct SampleList {
	SavedProperties parts; // by the class whose category they follow
	List<PropertyInfo> common; // those every object with a script adds
	Set<String> common_names;
};

// The saved entries of p_list by the category they follow ("Object"'s
// before any), each name once in its part; r_last is the last category.
SavedProperties saved_parts(const List<PropertyInfo> &p_list, String &r_last) {
	SavedProperties parts;
	Map<String, Set<String> > names;
	r_last = "Object";
	for (const List<PropertyInfo>::Element *E = p_list.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		if (info.usage & PROPERTY_USAGE_CATEGORY) {
			r_last = info.name;
			continue;
		}
		if (!(info.usage & PROPERTY_USAGE_STORAGE) || names[r_last].has(info.name))
			continue; // unsaved, or a name both registered and listed by the handler
		names[r_last].insert(info.name);
		parts[r_last].push_back(info);
	}
	return parts;
}

SampleList read_sample(const Object *p_object) {
	List<PropertyInfo> forward;
	List<PropertyInfo> reversed;
	p_object->get_property_list(&forward);
	p_object->get_property_list(&reversed, true);
	SampleList sample;
	String last;
	String last_reversed;
	sample.parts = saved_parts(forward, last);
	const SavedProperties parts_reversed = saved_parts(reversed, last_reversed);
	Set<String> tail_reversed;
	const SavedProperties::Element *tail = parts_reversed.find(last_reversed);
	for (const List<PropertyInfo>::Element *E = tail ? tail->get().front() : nullptr; E; E = E->next())
		tail_reversed.insert(E->get().name);
	SavedProperties::Element *own = sample.parts.find(last);
	if (!own)
		return sample;
	List<PropertyInfo> kept;
	for (const List<PropertyInfo>::Element *E = own->get().front(); E; E = E->next()) {
		if (tail_reversed.has(E->get().name)) {
			sample.common.push_back(E->get());
			sample.common_names.insert(E->get().name);
		} else {
			kept.push_back(E->get());
		}
	}
	own->get() = kept;
	return sample;
}

// The list of a new object of p_class, read into r_sample; false when none
// can be made.
bool read_new_object(const String &p_class, SampleList &r_sample) {
	Object *object = ObjectTypeDB::instance(p_class);
	if (!object)
		return false;
	Reference *counted = Object::cast_to<Reference>(object);
	if (counted) {
		Ref<Reference> hold(counted); // frees it when it goes
		r_sample = read_sample(object);
	} else {
		r_sample = read_sample(object);
		memdelete(object);
	}
	return true;
}

SavedProperties saved_properties(const List<String> &p_classes) {
	// The lists of the classes that give the others', each read once; none
	// for a class whose object could not be made.
	Map<String, SampleList> samples;
	Set<String> not_made;
	// The class whose new object stands for p_class, or none.
	auto sample_of = [&](const String &p_class) -> const SampleList * {
		String from;
		if (p_class == "Object") {
			// Not made by name; its list is a plain object's.
			if (!samples.has(p_class)) {
				Object *plain = memnew(Object);
				samples[p_class] = read_sample(plain);
				memdelete(plain);
			}
			return &samples[p_class];
		}
		if (ObjectTypeDB::can_instance(p_class))
			from = p_class;
		for (const List<String>::Element *D = p_classes.front(); D && from.empty(); D = D->next()) {
			if (ObjectTypeDB::can_instance(D->get()) && ObjectTypeDB::is_type(D->get(), p_class))
				from = D->get();
		}
		if (from.empty() || not_made.has(from))
			return nullptr;
		if (!samples.has(from)) {
			SampleList read;
			if (!read_new_object(from, read)) {
				not_made.insert(from);
				return nullptr;
			}
			samples[from] = read;
		}
		return &samples[from];
	};

	SavedProperties saved;
	for (const List<String>::Element *C = p_classes.front(); C; C = C->next()) {
		const String &cls = C->get();
		const SampleList *sample = sample_of(cls);
		if (!sample) {
			// What the class registers, where no object of it can be made.
			List<PropertyInfo> registered;
			ObjectTypeDB::get_property_list(cls, &registered, true);
			for (const List<PropertyInfo>::Element *E = registered.front(); E; E = E->next()) {
				if ((E->get().usage & PROPERTY_USAGE_STORAGE) && !(E->get().usage & PROPERTY_USAGE_CATEGORY))
					saved[cls].push_back(E->get());
			}
			continue;
		}
		List<PropertyInfo> own;
		const SavedProperties::Element *part = sample->parts.find(cls);
		if (part)
			own = part->get();
		// A common one is this class's unless a class above lists it too.
		for (const List<PropertyInfo>::Element *E = sample->common.front(); E; E = E->next()) {
			bool above = false;
			for (String up = ObjectTypeDB::type_inherits_from(cls); up != "" && !above; up = ObjectTypeDB::type_inherits_from(up)) {
				const SampleList *upper = sample_of(up);
				above = upper && upper->common_names.has(E->get().name);
			}
			if (!above)
				own.push_back(E->get());
		}
		if (!own.empty())
			saved[cls] = own;
	}
	return saved;
}

// ---- classes ------------------------------------------------------------------

// The type of a binder's argument p_arg (-1: its result) as scripts name
// it: the class of an object ("Texture"), else the value type.
String bind_type(const MethodBind *p_bind, int p_arg) {
	const Variant::Type type = p_arg < 0 ? p_bind->get_return_type() : p_bind->get_argument_type(p_arg);
	const StringName cls = p_arg < 0 ? p_bind->get_return_class() : p_bind->get_argument_class(p_arg);
	if (type == Variant::OBJECT && cls != StringName())
		return script_name(cls);
	return type_name(type);
}

// "`add_button(text: String, right: bool = false) -> Button`: what it
// does.": the binder's types and defaults, with the names and the meaning
// of the declaration it was made from where the sources give them (the
// type alone where they do not).
String method_line(const StringName &p_class, const StringName &p_method) {
	MethodBind *bind = ObjectTypeDB::get_method(p_class, p_method);
	if (!bind)
		return "`" + String(p_method) + "(...)`";
	if (bind->is_vararg())
		return "`" + String(p_method) + "(...)`: any number of arguments, of any type, passed on as they come.";
	const int count = bind->get_argument_count();
	const MemberNote *note = member_note(bind->get_instance_type(), p_method, count);
	const Vector<String> names = note ? String(note->names).split(",", true) : Vector<String>();
	String text = "`" + String(p_method) + "(";
	const int first_default = count - bind->get_default_argument_count();
	for (int i = 0; i < count; i++) {
		if (i > 0)
			text += ", ";
		text += argument(i < names.size() ? names[i] : String(), bind_type(bind, i));
		if (i >= first_default)
			text += " = " + value_text(bind->get_default_argument(i));
	}
	text += ")";
	if (bind->has_return())
		text += " -> " + bind_type(bind, -1);
	text += "`";
	if (note && note->meaning[0])
		text += ": " + String::utf8(note->meaning);
	return text;
}

void print_class(const String &p_class, const Map<String, String> &p_singletons, const SavedProperties &p_saved) {
	const StringName cls = p_class;
	const String shown = script_name(p_class);
	emit_line("### " + shown);
	emit_line();

	String about;
	const String parent = ObjectTypeDB::type_inherits_from(p_class);
	if (parent != "")
		about = "Inherits [" + script_name(parent) + "](#" + anchor(script_name(parent)) + ").";
	else
		about = "The root of every class.";
	if (shown != p_class)
		about += " Registered as `" + p_class + "`.";
	if (is_value_type_name(shown))
		about += " Not made by name: scripts take `" + shown + "` for the type of objects.";
	else if (ObjectTypeDB::can_instance(p_class))
		about += " Made with `" + shown + ".new()`.";
	else
		about += " Not made by name.";
	const Map<String, String>::Element *single = p_singletons.find(p_class);
	if (single)
		about += " " + single->get();
	emit_line(about);
	emit_line();

	const String description = class_description(shown);
	if (!description.empty()) {
		emit_line(description);
		emit_line();
	}

	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list(cls, &methods, true);
	List<String> method_lines;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next())
		method_lines.push_back(method_line(cls, E->get().name));
	method_lines.sort();
	emit_list("Methods:", method_lines);

	List<String> property_lines;
	const SavedProperties::Element *saved = p_saved.find(p_class);
	if (saved) {
		for (const List<PropertyInfo>::Element *E = saved->get().front(); E; E = E->next())
			property_lines.push_back("`" + E->get().name + "` (" + property_type(E->get()) + ")");
	}
	emit_list("Properties (saved with the object; read and written with `get` and `set`):", property_lines);

	List<MethodInfo> signals;
	ObjectTypeDB::get_signal_list(cls, &signals, true);
	List<String> signal_lines;
	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next())
		signal_lines.push_back("`" + E->get().name + argument_text(E->get()) + "`");
	signal_lines.sort();
	emit_list("Signals:", signal_lines);

	List<String> constants;
	ObjectTypeDB::get_integer_constant_list(cls, &constants, true);
	constants.sort();
	List<String> constant_lines;
	for (const List<String>::Element *E = constants.front(); E; E = E->next())
		constant_lines.push_back("`" + E->get() + "` = " + itos(ObjectTypeDB::get_integer_constant(cls, E->get())));
	emit_list("Constants:", constant_lines);
}

// For each class whose object is published as a singleton: "Scripts reach
// its one object as `TranslationServer` or `TS`." A name published without
// an object (a service not built yet) is left out.
Map<String, String> singleton_notes() {
	Map<String, String> names;
	List<Globals::Singleton> singletons;
	Globals::get_singleton()->get_singletons(&singletons);
	for (const List<Globals::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		if (!E->get().ptr)
			continue;
		const String cls = E->get().ptr->get_type();
		const String name = "`" + String(E->get().name) + "`";
		Map<String, String>::Element *known = names.find(cls);
		if (known)
			known->get() += " or " + name;
		else
			names[cls] = name;
	}
	for (Map<String, String>::Element *E = names.front(); E; E = E->next())
		E->get() = "Scripts reach its one object as " + E->get() + ".";
	return names;
}

void print_reference() {
	emit_line("# Class reference");
	emit_line();
	emit_line("The classes and value types scripts can use, as the engine registers them. This file is generated by");
	emit_line("`tools/class_reference` and checked by the tests; do not edit it by hand. After a change to a class,");
	emit_line("regenerate it with `./build/varlo_class_reference > docs/classes.md`.");
	emit_line();
	emit_line("Each class lists only what it declares itself: what it inherits is listed under its parents. A");
	emit_line("method reads `name(argument: type = default) -> result type`, then what it does: the types and");
	emit_line("defaults as the class registers the method, the argument names and the line on what it does from");
	emit_line("the engine's declaration of it (the type alone where that declaration names no argument); a value");
	emit_line("type's methods are read from its method table. A method without a result type gives nothing. An");
	emit_line("argument with a default may be left out of a call; `any` is a value of any type. Constants are read as");
	emit_line("`Class.NAME` (`Node.PAUSE_MODE_PROCESS`), or by their name alone inside a script that extends the");
	emit_line("class (always so for those of `Object`, a name scripts take for the type of objects). A class's");
	emit_line("properties are those it saves with the scene or resource file it is in, as a new object lists them:");
	emit_line("some lists change with the object's state (an orthogonal `Camera` saves `size` in place of `fov`).");
	emit_line("The settings a project's \"engine.cfg\" can give are in [the settings reference](settings.md).");
	emit_line();

	List<String> classes;
	ObjectTypeDB::get_type_list(&classes);
	// In the order scripts name them.
	Map<String, String> by_script_name;
	for (const List<String>::Element *E = classes.front(); E; E = E->next())
		by_script_name[script_name(E->get())] = E->get();

	emit_line("## Classes");
	emit_line();
	String index;
	for (const Map<String, String>::Element *E = by_script_name.front(); E; E = E->next())
		index += String(index.empty() ? "" : ", ") + "[" + E->key() + "](#" + anchor(E->key()) + ")";
	emit_line(index);
	emit_line();

	const Map<String, String> singletons = singleton_notes();
	List<String> in_order;
	for (const Map<String, String>::Element *E = by_script_name.front(); E; E = E->next())
		in_order.push_back(E->get());
	const SavedProperties saved = saved_properties(in_order);
	for (const Map<String, String>::Element *E = by_script_name.front(); E; E = E->next())
		print_class(E->get(), singletons, saved);

	emit_line("## Value types");
	emit_line();
	emit_line("The built-in types every value has (`typeof` gives their numbers, `TYPE_*` in the global");
	emit_line("constants). Each is also made with no arguments: `Vector2()` is (0, 0), `Transform()` the");
	emit_line("identity, `RID()` the empty RID. Their methods are called on a value (`Vector2(3, 4).length()`).");
	emit_line();
	for (int t = Variant::NIL + 1; t < Variant::VARIANT_MAX; t++) {
		if (t == Variant::OBJECT)
			continue; // the classes above
		print_value_type(Variant::Type(t));
	}
}

} // namespace

int main(int argc, char *argv[]) {
	RID_OwnerBase::init_rid();
	ReferenceOS os;
	os.initialize_core();
	ObjectTypeDB::init();
	register_core_types();
	register_core_driver_types();

	// What the program's start-up makes before the scene classes.
	Globals *globals = memnew(Globals);
	InputMap *input_map = memnew(InputMap);
	PathRemap *path_remap = memnew(PathRemap);
	TranslationServer *translation_server = memnew(TranslationServer);
	Performance *performance = memnew(Performance);
	globals->add_singleton(Globals::Singleton("Performance", performance));
	MessageQueue *message_queue = memnew(MessageQueue);

	// What the X11 platform makes without a display; the visual server
	// only once the scene types are in, so that the default theme they
	// make holds no pictures (which no class depends on).
	InputDefault *input = memnew(InputDefault);
	register_core_singletons();
	register_scene_types();
	Rasterizer *rasterizer = memnew(RasterizerHeadless);
	VisualServer *visual_server = memnew(VisualServerRaster(rasterizer));
	// The other servers the platform and the start-up make (never
	// initialised either), so that their singletons are published.
	SampleManagerSW *sample_manager = memnew(SampleManagerMallocSW);
	AudioServer *audio_server = memnew(AudioServerSW(sample_manager));
	SpatialSoundServer *spatial_sound_server = memnew(SpatialSoundServerSW);
	SpatialSound2DServer *spatial_sound_2d_server = memnew(SpatialSound2DServerSW);
	PhysicsServer *physics_server = memnew(PhysicsServerSW);
	Physics2DServer *physics_2d_server = memnew(Physics2DServerSW);
	register_server_types();
	register_module_types();
	register_driver_types();
	ScriptServer::init_languages();

	print_reference();
	fwrite(out.data(), 1, out.size(), stdout);
	fflush(stdout);

	unregister_driver_types();
	unregister_module_types();
	unregister_scene_types();
	unregister_server_types();
	memdelete(input);
	memdelete(physics_2d_server);
	memdelete(physics_server);
	memdelete(spatial_sound_2d_server);
	memdelete(spatial_sound_server);
	memdelete(audio_server);
	memdelete(sample_manager);
	memdelete(visual_server);
	memdelete(rasterizer);
	memdelete(message_queue);
	memdelete(performance);
	memdelete(translation_server);
	memdelete(path_remap);
	memdelete(input_map);
	memdelete(globals);
	unregister_core_driver_types();
	unregister_core_types();
	os.finalize_core();
	return 0;
}
