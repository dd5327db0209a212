/*************************************************************************/
/*  fuzz_variant_call.cpp                                                */
/*************************************************************************/
// Variant::call: a value of a type from the bytes, one of that type's
// built-in methods, and arguments from the bytes (usually of the declared
// types, now and then of any type).
#include "fuzz_env.h"

#include "core/object.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	Variant base = in.variant();
	List<MethodInfo> methods;
	base.get_method_list(&methods);
	if (methods.empty())
		return 0;
	const MethodInfo &m = methods[in.u8() % methods.size()];

	Variant args[6];
	const Variant *ptrs[6];
	int argc = m.arguments.size();
	if (in.u8() < 16)
		argc = in.u8() % 7; // too few or too many now and then
	if (argc > 6)
		argc = 6;
	const List<PropertyInfo>::Element *declared = m.arguments.front();
	for (int i = 0; i < argc; i++) {
		const bool of_declared = declared && in.u8() >= 32;
		args[i] = of_declared ? in.variant_of(declared->get().type) : in.variant();
		ptrs[i] = &args[i];
		if (declared)
			declared = declared->next();
	}
	Variant::CallError ce;
	Variant ret = base.call(StringName(m.name), ptrs, argc, ce);
	const String text = ret; // the text form of whatever came back
	(void)text;
	return 0;
}
