/*************************************************************************/
/*  method_bind.cpp                                                      */
/*************************************************************************/
#include "core/method_bind.h"

#include <atomic>

// Binders may be created on several threads at once (a class first met by
// memnew on a worker thread binds its methods there), so the serial counter
// is atomic; ids stay consecutive for binders made one after the other.
int MethodBind::_next_id() {
	static std::atomic<int> last_id(0);
	return last_id.fetch_add(1, std::memory_order_relaxed);
}

const Variant &MethodBind::_nil() {
	static const Variant nil;
	return nil;
}

MethodBind::MethodBind() :
		method_id(_next_id()),
		hint_flags(METHOD_FLAGS_DEFAULT),
		default_argument_count(0),
		argument_count(0),
		_const(false) {
}

MethodBind::~MethodBind() {
}

void MethodBind::set_default_arguments(const Vector<Variant> &p_defargs) {
	default_arguments = p_defargs;
	default_argument_count = default_arguments.size();
}

Variant MethodBind::get_default_argument(int p_arg) const {
	int idx = argument_count - 1 - p_arg;
	if (idx < 0 || idx >= default_arguments.size())
		return Variant();
	return default_arguments[idx];
}
