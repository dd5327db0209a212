// The value record and its clamping.
#include "scene/gui/range.h"

#include "core/object_type_db.h"

void Range::set_val(double p_val) {
	if (p_val > shared.max - shared.page)
		p_val = shared.max - shared.page;
	if (p_val < shared.min)
		p_val = shared.min;
	if (shared.val == p_val)
		return;
	shared.val = p_val;
	emit_signal("value_changed", shared.val);
}

void Range::set_min(double p_min) {
	shared.min = p_min;
	set_val(shared.val);
	emit_signal("changed");
}

void Range::set_max(double p_max) {
	shared.max = p_max;
	set_val(shared.val);
	emit_signal("changed");
}

void Range::set_step(double p_step) {
	shared.step = p_step;
	emit_signal("changed");
}

void Range::set_page(double p_page) {
	shared.page = p_page;
	set_val(shared.val);
	emit_signal("changed");
}

double Range::get_val() const { return shared.val; }
double Range::get_min() const { return shared.min; }
double Range::get_max() const { return shared.max; }
double Range::get_step() const { return shared.step; }
double Range::get_page() const { return shared.page; }

void Range::_bind_methods() {
	ObjectTypeDB::bind_method("get_val", &Range::get_val);
	ObjectTypeDB::bind_method("get_min", &Range::get_min);
	ObjectTypeDB::bind_method("get_max", &Range::get_max);
	ObjectTypeDB::bind_method("get_step", &Range::get_step);
	ObjectTypeDB::bind_method("get_page", &Range::get_page);
	ObjectTypeDB::bind_method("set_val", &Range::set_val);
	ObjectTypeDB::bind_method("set_min", &Range::set_min);
	ObjectTypeDB::bind_method("set_max", &Range::set_max);
	ObjectTypeDB::bind_method("set_step", &Range::set_step);
	ObjectTypeDB::bind_method("set_page", &Range::set_page);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ObjectTypeDB::add_signal(type, MethodInfo("changed"));
}

Range::Range() {}
