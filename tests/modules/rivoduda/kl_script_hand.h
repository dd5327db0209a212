/*************************************************************************/
/*  kl_script_hand.h                                                     */
/*************************************************************************/
#ifndef VARLO_TESTS_MODULES_RIVODUDA_KL_SCRIPT_HAND_H
#define VARLO_TESTS_MODULES_RIVODUDA_KL_SCRIPT_HAND_H

// Scripts for the resource and instance tests whose tables are filled by
// hand, with functions of hand-assembled byte-code: the resource's and the
// instance's own operations run unchanged on them. Each function that the
// tests watch prints a tag, so the order of calls is the captured output.

#include "tests/modules/rivoduda/kl_vm_fixture.h"

#include "modules/rivoduda/kl_functions.h"

namespace kl_script_hand {

using kl_vm_test::Fn;
typedef KLFunction KF;

// A script with the resource's own operations and helpers to fill it.
class HandScript : public RIVoduda {
public:
	// Stores p_fn under p_name as a function of this script.
	KLFunction *add_function(const StringName &p_name, Fn &p_fn) {
		p_fn.in(this).named(p_name);
		member_functions[p_name] = p_fn;
		KLFunction *f = &member_functions[p_name];
		if (p_name == StringName("_init"))
			initializer = f;
		return f;
	}
	// A member declared here, in the next free slot of the chain.
	void add_member(const StringName &p_name, const StringName &p_setter = StringName(), const StringName &p_getter = StringName()) {
		MemberInfo mi;
		mi.index = member_indices.size();
		mi.setter = p_setter;
		mi.getter = p_getter;
		member_indices[p_name] = mi;
		members.insert(p_name);
	}
	void export_member(const StringName &p_name, const PropertyInfo &p_info) { member_info[p_name] = p_info; }
	void add_constant(const StringName &p_name, const Variant &p_value) { constants[p_name] = p_value; }
	void add_inner(const StringName &p_name, HandScript *p_inner) {
		p_inner->_owner = this;
		p_inner->name = p_name;
		subclasses[p_name] = Ref<RIVoduda>(p_inner);
		constants[p_name] = Ref<RIVoduda>(p_inner);
	}
	// Extends p_base: its members keep their slots here, laid out by its
	// layout as it is now.
	void extend(HandScript *p_base) {
		base = Ref<RIVoduda>(p_base);
		_base = p_base;
		_base_layout_stamp = p_base->get_layout_stamp();
		member_indices = p_base->member_indices;
	}
	void extend_native(const StringName &p_class) { native = Ref<KLNativeClass>(memnew(KLNativeClass(p_class))); }
	void set_valid(bool p_valid) { valid = p_valid; }
	void set_tool(bool p_tool) { tool = p_tool; }
	int instance_count() const { return instances.size(); }
	Map<StringName, Ref<RIVoduda>> &inner_scripts() { return subclasses; }
};

// A function of p_args parameters that prints p_tag followed by its
// arguments, then returns p_ret.
inline Fn &print_tag(Fn &p_fn, const char *p_tag, int p_args = 0, const Variant &p_ret = Variant()) {
	p_fn.frame(p_args, p_args + 1, p_args + 1);
	const int tag = p_fn.k(String(p_tag));
	const int ret = p_fn.k(p_ret);
	std::vector<int> words = { KF::OPCODE_CALL_BUILT_IN, KLFunctions::TEXT_PRINT, p_args + 1, tag };
	for (int i = 0; i < p_args; i++)
		words.push_back(kl_vm_test::var(i));
	words.push_back(kl_vm_test::stk(p_args));
	words.push_back(KF::OPCODE_RETURN);
	words.push_back(ret);
	return p_fn.code(words);
}

} // namespace kl_script_hand

#endif // VARLO_TESTS_MODULES_RIVODUDA_KL_SCRIPT_HAND_H
