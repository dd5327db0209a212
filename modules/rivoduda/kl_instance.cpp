/*************************************************************************/
/*  kl_instance.cpp                                                      */
/*************************************************************************/
// A script's state on one object: member values by slot, and the requests
// the owner hands over (properties, methods, notifications), answered along
// the script chain, most derived script first.

#include "kl_instance.h"

#include "kl_function.h"
#include "kl_script_language.h"
#include "kl_script_resource.h"

#include "core/error_macros.h"
#include "core/object.h"

namespace {

// The callback names, interned once by the language; the same names made
// here when no language exists. Returned by reference: no copy per request.
enum KLInstanceCallback {
	KL_INSTANCE_NOTIFICATION,
	KL_INSTANCE_SET,
	KL_INSTANCE_GET,
	KL_INSTANCE_GET_PROPERTY_LIST,
};

const StringName &kl_instance_name(KLInstanceCallback p_which) {
	RIVodudaLanguage *lang = RIVodudaLanguage::get_singleton();
	if (lang) {
		switch (p_which) {
			case KL_INSTANCE_NOTIFICATION: return lang->strings._notification;
			case KL_INSTANCE_SET: return lang->strings._set;
			case KL_INSTANCE_GET: return lang->strings._get;
			case KL_INSTANCE_GET_PROPERTY_LIST: return lang->strings._get_property_list;
		}
	}
	static const StringName own[4] = { StringName("_notification"), StringName("_set"), StringName("_get"), StringName("_get_property_list") };
	return own[p_which];
}

// The function p_name of exactly p_script (not its bases), or null.
KLFunction *kl_instance_own_function(const RIVoduda *p_script, const StringName &p_name) {
	const Map<StringName, KLFunction> &functions = p_script->debug_get_member_functions();
	const Map<StringName, KLFunction>::Element *E = functions.find(p_name);
	return E ? const_cast<KLFunction *>(&E->get()) : nullptr;
}

// Whether p_self is still p_owner's instance after a script function ran:
// the function may have deleted the owner or replaced its script, which
// deletes p_self, so only the saved id and addresses are compared here.
bool kl_instance_still_attached(ObjectID p_owner_id, Object *p_owner, const KLInstance *p_self) {
	return ObjectDB::get_instance(p_owner_id) == p_owner && p_owner->get_script_instance() == p_self;
}

} // namespace

void KLMemberSlots::adopt(int p_count) {
	// A fresh instance, as every one is made, has none to let go.
	if (size())
		clear();
	Variant *values = ptr();
	for (int i = 0; i < p_count; i++)
		new (&values[i]) Variant();
	_instance()->_slots_size = uint16_t(p_count);
}

void KLMemberSlots::clear() {
	Variant *const values = ptr();
	const int count = size();
	// Emptied before the values go: a value's destructor may come back to
	// the instance and find no slots, never a half-destroyed one.
	_instance()->_slots_size = 0;
	// Most members are numbers, bools or nulls, which own nothing.
	unsigned kinds = 0;
	for (int i = 0; i < count; i++)
		kinds |= unsigned(values[i].get_type());
	if (kinds > unsigned(Variant::REAL)) {
		for (int i = 0; i < count; i++)
			values[i].~Variant();
	}
}

KLInstance::~KLInstance() {
	if (counted && script.is_valid())
		script->instances.remove(this);
	// Members go before the script: a member's destructor may still reach
	// it, and the script may be freed with the reference.
	members.clear();
	script = Ref<RIVoduda>();
}

/* ---- properties ------------------------------------------------------------ */

bool KLInstance::set(const StringName &p_name, const Variant &p_value) {
	ERR_FAIL_COND_V(script.is_null(), false);

	const Map<StringName, RIVoduda::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		const RIVoduda::MemberInfo &info = E->get();
		ERR_FAIL_INDEX_V(info.index, members.size(), false);
		// The slot may hold the owner's last count (a Reference kept by its
		// own member): counted as a call, the owner and this instance wait
		// for the set and its setter to end before they go.
		Object *const o = owner;
		if (o)
			o->_lock_call();
		members.ptr()[info.index] = p_value;
		if (info.setter) {
			// Copies: the setter may change the slot and the table it came from.
			const StringName setter = info.setter;
			const Variant value = p_value;
			const Variant *args[1] = { &value };
			Variant::CallError err;
			call(setter, args, 1, err);
		}
		if (o)
			o->_unlock_call(); // may delete the owner and this instance
		return true;
	}

	const StringName &set_name = kl_instance_name(KL_INSTANCE_SET);
	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;
	for (RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		KLFunction *f = kl_instance_own_function(sptr, set_name);
		if (!f)
			continue;
		const Variant name = String(p_name);
		const Variant *args[2] = { &name, &p_value };
		Variant::CallError err;
		const Variant ret = f->call(this, args, 2, err);
		if (err.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::BOOL && bool(ret))
			return true;
		if (o && !kl_instance_still_attached(id, o, this))
			return false;
	}
	return false;
}

bool KLInstance::get(const StringName &p_name, Variant &r_ret) const {
	ERR_FAIL_COND_V(script.is_null(), false);
	KLInstance *self = const_cast<KLInstance *>(this);

	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;

	const Map<StringName, RIVoduda::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		// Copies: the getter may drop the script and its table.
		const int index = E->get().index;
		const StringName getter = E->get().getter;
		if (getter) {
			Variant::CallError err;
			const Variant value = self->call(getter, nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				r_ret = value;
				return true;
			}
			if (o && !kl_instance_still_attached(id, o, this))
				return false;
		}
		ERR_FAIL_INDEX_V(index, members.size(), false);
		r_ret = members[index];
		return true;
	}

	const StringName &get_name = kl_instance_name(KL_INSTANCE_GET);
	for (const RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		const Map<StringName, Variant>::Element *C = sptr->constants.find(p_name);
		if (C) {
			r_ret = C->get();
			return true;
		}
		KLFunction *f = kl_instance_own_function(sptr, get_name);
		if (!f)
			continue;
		const Variant name = String(p_name);
		const Variant *args[1] = { &name };
		Variant::CallError err;
		const Variant ret = f->call(self, args, 1, err);
		if (err.error == Variant::CallError::CALL_OK && ret.get_type() != Variant::NIL) {
			r_ret = ret;
			return true;
		}
		if (o && !kl_instance_still_attached(id, o, this))
			return false;
	}
	return false;
}

void KLInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	ERR_FAIL_NULL(p_properties);
	KLInstance *self = const_cast<KLInstance *>(this);
	const StringName &gpl_name = kl_instance_name(KL_INSTANCE_GET_PROPERTY_LIST);

	// Collected apart: a malformed listing leaves the caller's list untouched.
	List<PropertyInfo> props;
	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;
	for (const RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		KLFunction *f = kl_instance_own_function(sptr, gpl_name);
		if (f) {
			Variant::CallError err;
			const Variant ret = f->call(self, nullptr, 0, err);
			if (o && !kl_instance_still_attached(id, o, this))
				return;
			if (err.error == Variant::CallError::CALL_OK) {
				if (ret.get_type() != Variant::ARRAY)
					ERR_FAIL();
				const Array arr = ret;
				for (int i = 0; i < arr.size(); i++) {
					const Dictionary d = arr[i];
					ERR_CONTINUE(!d.has("name"));
					ERR_CONTINUE(!d.has("type"));
					PropertyInfo pinfo;
					// Checked as an int: an out-of-range enum value is never stored.
					const int type = d["type"];
					if (type < 0 || type >= Variant::VARIANT_MAX) {
						ERR_PRINT("Condition ' pinfo.type<0 || pinfo.type>=Variant::VARIANT_MAX ' is true. Continuing..:");
						continue;
					}
					pinfo.type = Variant::Type(type);
					pinfo.name = d["name"];
					ERR_CONTINUE(pinfo.name=="");
					if (d.has("hint"))
						pinfo.hint = PropertyHint(int(d["hint"]));
					if (d.has("hint_string"))
						pinfo.hint_string = d["hint_string"];
					if (d.has("usage"))
						pinfo.usage = int(d["usage"]);
					props.push_back(pinfo);
				}
			}
		}

		// Exported members of this script, by slot: ordered by index, then put
		// in front of everything gathered so far, so bases come first.
		Map<int, StringName> by_index;
		for (const Map<StringName, PropertyInfo>::Element *E = sptr->member_info.front(); E; E = E->next()) {
			ERR_CONTINUE(!sptr->member_indices.has(E->key()));
			by_index[sptr->member_indices.find(E->key())->get().index] = E->key();
		}
		for (const Map<int, StringName>::Element *M = by_index.back(); M; M = M->prev())
			props.push_front(sptr->member_info.find(M->get())->get());
	}

	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		p_properties->push_back(E->get());
}

/* ---- methods --------------------------------------------------------------- */

void KLInstance::get_method_list(List<MethodInfo> *p_list) const {
	ERR_FAIL_NULL(p_list);
	for (const RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		for (const Map<StringName, KLFunction>::Element *E = sptr->member_functions.front(); E; E = E->next()) {
			MethodInfo mi;
			mi.name = E->key();
			for (int i = 0; i < E->get().get_argument_count(); i++)
				mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i), PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT));
			p_list->push_back(mi);
		}
	}
}

bool KLInstance::has_method(const StringName &p_method) const {
	for (const RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		if (sptr->member_functions.has(p_method))
			return true;
	}
	return false;
}

Variant KLInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// Reached from the owner's call by name, the usual way (a signal's
	// delivery, a queued call), the owner is counted by that call for
	// longer than the function runs: the function does not count it again.
	const bool owner_held = owner && owner->_script_call_held();
	for (RIVoduda *sptr = script.ptr(); sptr; sptr = sptr->_base) {
		KLFunction *f = kl_instance_own_function(sptr, p_method);
		if (f)
			return f->call_owner_held(this, p_args, p_argcount, r_error, owner_held);
	}
	r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

// The walks below run several functions in a row on this instance; one of
// them may free the owner or change its script, which deletes this
// instance, so each walk stops as soon as that happened (as do the walks
// of set, get and get_property_list above).

void KLInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;
	for (RIVoduda *sptr = script.ptr(); sptr;) {
		KLFunction *f = kl_instance_own_function(sptr, p_method);
		RIVoduda *next = sptr->_base;
		if (f) {
			Variant::CallError err;
			f->call(this, p_args, p_argcount, err);
			if (next && o && !kl_instance_still_attached(id, o, this))
				return;
		}
		sptr = next;
	}
}

void KLInstance::_ml_call_reversed(RIVoduda *p_script, const StringName &p_method, const Variant **p_args, int p_argcount) {
	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;
	if (p_script->_base) {
		_ml_call_reversed(p_script->_base, p_method, p_args, p_argcount);
		if (o && !kl_instance_still_attached(id, o, this))
			return;
	}
	KLFunction *f = kl_instance_own_function(p_script, p_method);
	if (f) {
		Variant::CallError err;
		f->call(this, p_args, p_argcount, err);
	}
}

void KLInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (script.is_valid())
		_ml_call_reversed(script.ptr(), p_method, p_args, p_argcount);
}

void KLInstance::notification(int p_notification) {
	const Variant what = p_notification;
	const Variant *args[1] = { &what };
	const StringName &notification_name = kl_instance_name(KL_INSTANCE_NOTIFICATION);
	Object *const o = owner;
	const ObjectID id = o ? o->get_instance_ID() : 0;
	for (RIVoduda *sptr = script.ptr(); sptr;) {
		KLFunction *f = kl_instance_own_function(sptr, notification_name);
		RIVoduda *next = sptr->_base;
		if (f) {
			Variant::CallError err;
			f->call(this, args, 1, err);
			if (next && o && !kl_instance_still_attached(id, o, this))
				return;
		}
		sptr = next;
	}
}

Ref<Script> KLInstance::get_script() const {
	return script;
}

ScriptLanguage *KLInstance::get_language() {
	return RIVodudaLanguage::get_singleton();
}

Variant KLInstance::debug_get_member_by_index(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, members.size(), Variant());
	return members[p_index];
}
