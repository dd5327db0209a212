/*************************************************************************/
/*  globals.cpp                                                          */
/*************************************************************************/
#include "core/globals.h"

Globals *Globals::singleton = nullptr;

bool Globals::_set(const StringName &p_name, const Variant &p_value) {
	_THREAD_SAFE_METHOD_

	if (p_value.get_type() == Variant::NIL)
		props.erase(p_name);
	else
		props[p_name] = p_value;
	return true;
}

bool Globals::_get(const StringName &p_name, Variant &r_ret) const {
	_THREAD_SAFE_METHOD_

	const Map<StringName, Variant>::Element *E = props.find(p_name);
	if (!E)
		return false;
	r_ret = E->get();
	return true;
}

String Globals::get_resource_path() const {
	return resource_path;
}

String Globals::globalize_path(const String &p_path) const {
	if (!p_path.begins_with("res://"))
		return p_path;
	if (resource_path != "")
		return p_path.replace("res:/", resource_path);
	return p_path.replace("res://", "");
}

bool Globals::has(String p_var) const {
	_THREAD_SAFE_METHOD_

	return props.has(p_var);
}

void Globals::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
}

void Globals::get_singletons(List<Singleton> *p_singletons) const {
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next())
		p_singletons->push_back(E->get());
}

Globals::Globals() {
	singleton = this;
}

Globals::~Globals() {
	if (singleton == this)
		singleton = nullptr;
}

Variant _GLOBAL_DEF(const String &p_var, const Variant &p_default) {
	Globals *g = Globals::get_singleton();
	ERR_FAIL_COND_V(!g, p_default);
	if (g->has(p_var))
		return g->get(p_var);
	g->set(p_var, p_default);
	return p_default;
}
