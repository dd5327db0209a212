/*************************************************************************/
/*  kl_function.cpp                                                      */
/*************************************************************************/

// The compiled function record: its read accessors and the debugger's view
// of which locals live at a line. The interpreter is in
// kl_function_call.cpp.

#include "modules/rivoduda/kl_function.h"

#include "core/error_macros.h"
#include "core/map.h"

KLFunction::KLFunction() {
	name = "<anonymous>";
}

Variant KLFunction::get_constant(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, constants.size(), "<errconst>");
	return constants[p_idx];
}

StringName KLFunction::get_global_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, global_names.size(), "<errgname>");
	return global_names[p_idx];
}

int KLFunction::get_default_argument_count() const {
	return default_arguments.size();
}

int KLFunction::get_default_argument_addr(int p_arg) const {
	ERR_FAIL_INDEX_V(p_arg, default_arguments.size(), -1);
	return default_arguments[p_arg];
}

namespace {

// An identifier in scope: when it first entered, and its live slots with
// the innermost declaration last.
struct _KLFKC {
	int order = 0;
	List<int> pos;
};

// One listed local, sorted by when its name first entered scope.
struct _KLFKCS {
	int order = 0;
	StringName id;
	int pos = 0;

	bool operator<(const _KLFKCS &p_r) const { return order < p_r.order; }
};

} // namespace

void KLFunction::debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const {
	ERR_FAIL_NULL(r_stackvars);
	Map<StringName, _KLFKC> sdmap;
	int oc = 0;
	for (const List<StackDebug>::Element *E = stack_debug.front(); E; E = E->next()) {
		const StackDebug &sd = E->get();
		if (sd.line > p_line)
			break;

		if (sd.added) {
			Map<StringName, _KLFKC>::Element *F = sdmap.find(sd.identifier);
			if (!F) {
				_KLFKC d;
				d.order = oc++;
				d.pos.push_back(sd.pos);
				sdmap[sd.identifier] = d;
			} else {
				F->get().pos.push_back(sd.pos);
			}
		} else {
			ERR_CONTINUE(!sdmap.has(sd.identifier));
			_KLFKC &d = sdmap[sd.identifier];
			d.pos.pop_back();
			if (d.pos.empty())
				sdmap.erase(sd.identifier);
		}
	}

	Vector<_KLFKCS> stackpositions;
	for (Map<StringName, _KLFKC>::Element *E = sdmap.front(); E; E = E->next()) {
		_KLFKCS spp;
		spp.id = E->key();
		spp.order = E->get().order;
		spp.pos = E->get().pos.back()->get();
		stackpositions.push_back(spp);
	}
	stackpositions.sort();

	for (int i = 0; i < stackpositions.size(); i++)
		r_stackvars->push_back(Pair<StringName, int>(stackpositions[i].id, stackpositions[i].pos));
}
