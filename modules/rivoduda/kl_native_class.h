/*************************************************************************/
/*  kl_native_class.h                                                    */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_NATIVE_CLASS_H
#define VARLO_MODULES_RIVODUDA_KL_NATIVE_CLASS_H

#include "core/reference.h"
#include "core/string_db.h"
#include "core/variant.h"

// An engine class as a script value: "new" makes one, names read its
// integer constants; the right operand of "extends" tests.
class KLNativeClass : public Reference {
	OBJ_TYPE(KLNativeClass, Reference);

	StringName name; // as ObjectTypeDB knows it, leading "_" kept

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	static void _bind_methods();

public:
	const StringName &get_name() const;
	// A new object of the class; null when it cannot be instanced.
	Object *instance();
	// The script method "new".
	Variant _new();

	KLNativeClass(const StringName &p_name);
};

#endif // VARLO_MODULES_RIVODUDA_KL_NATIVE_CLASS_H
