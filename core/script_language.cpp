/*************************************************************************/
/*  script_language.cpp                                                  */
/*************************************************************************/
#include "core/script_language.h"

#include "core/object_type_db.h"

// Index:
//   ScriptServer
//   Script
//   ScriptInstance
//   PlaceHolderScriptInstance
//   ScriptDebugger

// Arguments of the five-argument call forms.
static const int MAX_CALL_ARGS = 5;

/*************************************************************************/
/*  ScriptServer                                                         */
/*************************************************************************/

ScriptLanguage *ScriptServer::_languages[MAX_LANGUAGES] = {};
// Slots below this count hold a registered, non-null language; the slots from it upward hold null.
// Both register_language and unregister_language keep it so, which lets the loops here call
// through each entry without a null test.
int ScriptServer::_language_count = 0;
bool ScriptServer::scripting_enabled = true;

void ScriptServer::set_scripting_enabled(bool p_enabled) {
	scripting_enabled = p_enabled;
}

bool ScriptServer::is_scripting_enabled() {
	return scripting_enabled;
}

int ScriptServer::get_language_count() {
	return _language_count;
}

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _language_count, __null);
	return _languages[p_idx];
}

void ScriptServer::register_language(ScriptLanguage *p_language) {
	// A null entry would crash init_languages and every frame.
	ERR_FAIL_NULL(p_language);
	// Tested before the write: with four languages registered the count is 4, and _languages[4]
	// would lie past the end of the array.
	ERR_FAIL_COND(_language_count >= MAX_LANGUAGES);
	_languages[_language_count++] = p_language;
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] != p_language)
			continue;
		// Close the gap so the entries stay contiguous and in order. Taking A out of A, B, C moves
		// B to slot 0 and C to slot 1; slot 2 is then nulled and the count becomes 2.
		for (int j = i + 1; j < _language_count; j++)
			_languages[j - 1] = _languages[j];
		_languages[--_language_count] = nullptr;
		return;
	}
}

void ScriptServer::init_languages() {
	// The count is read again on each pass, so a language registered from within an init() is
	// appended and initialised by this same loop.
	for (int i = 0; i < _language_count; i++)
		_languages[i]->init();
}

/*************************************************************************/
/*  Script                                                               */
/*************************************************************************/

void Script::_notification(int p_what) {
	// The notification comes after construction, when the pure virtual get_language() reaches the
	// language's own class; a call from Script's constructor could not. Each newly made script
	// replaces the break language set before it.
	if (p_what == NOTIFICATION_POSTINITIALIZE && ScriptDebugger::get_singleton())
		ScriptDebugger::get_singleton()->set_break_language(get_language());
}

void Script::_bind_methods() {
	ObjectTypeDB::bind_method("can_instance", &Script::can_instance);
	ObjectTypeDB::bind_method("instance_has", &Script::instance_has);
	ObjectTypeDB::bind_method("has_source_code", &Script::has_source_code);
	ObjectTypeDB::bind_method("get_source_code", &Script::get_source_code);
	ObjectTypeDB::bind_method("set_source_code", &Script::set_source_code);
	ObjectTypeDB::bind_method("reload", &Script::reload);
}

/*************************************************************************/
/*  ScriptInstance                                                       */
/*************************************************************************/

// The number of leading arguments before the first NIL.
static inline int _leading_args(const Variant **p_args) {
	int argc = 0;
	// The bound is tested first, so p_args[5] is never read. Arguments 7, NIL, 9 give 1: the 9
	// behind the NIL is not passed on.
	while (argc < MAX_CALL_ARGS && p_args[argc]->get_type() != Variant::NIL)
		argc++;
	return argc;
}

Variant ScriptInstance::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// Pointers only, no copies: the arguments, defaulted temporaries included, live until the
	// caller's whole call expression ends.
	const Variant *args[MAX_CALL_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	Variant::CallError error;
	return call(p_method, args, _leading_args(args), error);
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *args[MAX_CALL_ARGS] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	// Goes through the virtual array form, so a language that overrides that one for several
	// levels gets these calls too.
	call_multilevel(p_method, args, _leading_args(args));
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

ScriptInstance::~ScriptInstance() {
}

/*************************************************************************/
/*  PlaceHolderScriptInstance                                            */
/*************************************************************************/

bool PlaceHolderScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	// Looked up with find because operator[] would create an entry for an unknown name. The
	// value's type is not compared with the property's; a mismatch is settled at the next
	// update().
	Map<StringName, Variant>::Element *E = values.find(p_name);
	if (!E)
		return false;
	E->value() = p_value;
	return true;
}

bool PlaceHolderScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (!E)
		return false;
	// Written only on success; for an unknown name the caller's r_ret keeps what it had.
	r_ret = E->value();
	return true;
}

void PlaceHolderScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next())
		p_properties->push_back(E->get());
}

Variant PlaceHolderScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

// Merges in place. With a = 5 and b = 2 held, a list of a and c (both integers) and defaults a =
// 1, c = 3, the result is a = 5, c = 3.
void PlaceHolderScriptInstance::update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values) {
	Set<StringName> listed;

	for (const List<PropertyInfo>::Element *E = p_properties.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		const StringName name = info.name;
		listed.insert(name);

		// A held value of the listed type is the user's: keep it.
		const Map<StringName, Variant>::Element *held = values.find(name);
		if (held && held->value().get_type() == info.type)
			continue;
		// Without a default, a retyped property keeps its old value, and a new one gets no entry:
		// it is listed, yet set() and get() answer false for it.
		const Map<StringName, Variant>::Element *def = p_values.find(name);
		if (def)
			values[name] = def->value();
	}

	properties = p_properties;

	// Forget the values of properties the script no longer has.
	List<StringName> gone;
	// Names are gathered first and erased afterwards, since erasing the element the loop stands on
	// would leave E->next() reading a freed one.
	for (const Map<StringName, Variant>::Element *E = values.front(); E; E = E->next()) {
		if (!listed.has(E->key()))
			gone.push_back(E->key());
	}
	for (const List<StringName>::Element *E = gone.front(); E; E = E->next())
		values.erase(E->get());
}

PlaceHolderScriptInstance::PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner) :
		owner(p_owner),
		language(p_language),
		script(p_script) {
}

PlaceHolderScriptInstance::~PlaceHolderScriptInstance() {
	// The script reference is a member, released only after this body ends, so the script stays
	// alive throughout the call.
	if (script.is_valid())
		script->_placeholder_erased(this);
}

/*************************************************************************/
/*  ScriptDebugger                                                       */
/*************************************************************************/

ScriptDebugger *ScriptDebugger::singleton = nullptr;

// With depth below 1, a value of 1 breaks at the next new line, where the countdown reaches 0.
void ScriptDebugger::set_lines_left(int p_left) {
	lines_left = p_left;
}

int ScriptDebugger::get_lines_left() const {
	return lines_left;
}

// At a depth of 1 or more new lines are not counted, so a step in progress waits until depth falls
// below 1 again.
void ScriptDebugger::set_depth(int p_depth) {
	depth = p_depth;
}

int ScriptDebugger::get_depth() const {
	return depth;
}

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	// operator[] makes the line's entry (an empty set) when absent.
	breakpoints[p_line].insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E)
		return;
	E->value().erase(p_source);
	if (E->value().size() == 0)
		breakpoints.erase(p_line);
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	return E && E->value().has(p_source);
}

bool ScriptDebugger::is_breakpoint_line(int p_line) const {
	return breakpoints.has(p_line);
}

String ScriptDebugger::breakpoint_find_source(const String &p_source) const {
	return p_source;
}

void ScriptDebugger::clear_breakpoints() {
	breakpoints.clear();
}

void ScriptDebugger::set_break_language(ScriptLanguage *p_lang) {
	break_lang = p_lang;
}

ScriptLanguage *ScriptDebugger::get_break_language() const {
	return break_lang;
}

ScriptDebugger::ScriptDebugger() {
	// Replaced debuggers are not remembered: after A and then B are made, deleting B leaves the
	// singleton null, even if A still exists.
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	// An older debugger going away must not unregister a newer one.
	if (singleton == this)
		singleton = nullptr;
}
