/*************************************************************************/
/*  range.cpp                                                            */
/*************************************************************************/
// The value record: clamping, the fan-out to its owners, the unit value and
// sharing.
#include "scene/gui/range.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"

#include <vector>

// ---- fan-out -------------------------------------------------------------------

// A handler may free a range or move it to another record while the record
// announces: the owners are taken by instance ID first, and each is checked
// to be alive and still an owner before it is told.
static std::vector<ObjectID> range_owner_ids(const Set<Range *> &p_owners) {
	std::vector<ObjectID> ids;
	ids.reserve(p_owners.size());
	for (const Set<Range *>::Element *E = p_owners.front(); E; E = E->next())
		ids.push_back(E->get()->get_instance_ID());
	return ids;
}

// Owners outside the tree get no notification, yet they read the new value because it lives in the
// shared record. The pointer comparison skips an owner that an earlier handler moved to another
// record.
void Range::Shared::emit_value_changed() {
	for (ObjectID id : range_owner_ids(owners)) {
		Range *r = Object::cast_to<Range>(ObjectDB::get_instance(id));
		if (r && r->shared == this && r->is_inside_tree())
			r->_value_changed_notify();
	}
}

void Range::Shared::emit_changed() {
	for (ObjectID id : range_owner_ids(owners)) {
		Range *r = Object::cast_to<Range>(ObjectDB::get_instance(id));
		if (r && r->shared == this && r->is_inside_tree())
			r->_changed_notify();
	}
}

// The _value_changed hook runs before the signal, so whatever it updates is in place when the
// connected handlers run.
void Range::_value_changed_notify() {
	_value_changed(shared->val);
	emit_signal("value_changed", shared->val);
	update();
}

void Range::_changed_notify() {
	emit_signal("changed", shared->val);
	update();
}

// ---- value and limits ------------------------------------------------------------

void Range::set_val(double p_val) {
	// NaN fails every comparison, so it would pass both clamps below and be stored.
	ERR_FAIL_COND(Math::is_nan(p_val));
	if (_rounded_values)
		p_val = Math::round(p_val);
	// The upper limit is max less page, so a page-sized window starting at the value still ends
	// within max. The lower clamp comes second and therefore wins when the page exceeds the
	// extent: with min 0, max 10 and page 20, the upper limit is -10 and the value ends at 0.
	if (p_val > shared->max - shared->page)
		p_val = shared->max - shared->page;
	if (p_val < shared->min)
		p_val = shared->min;
	// Compared after rounding and clamping, so a request that lands on the current value emits
	// nothing. This also ends the recursion when a handler sets the same value again.
	if (shared->val == p_val)
		return;
	shared->val = p_val;
	shared->emit_value_changed();
}

void Range::set_min(double p_min) {
	ERR_FAIL_COND(Math::is_nan(p_min));
	shared->min = p_min;
	// Passing the current value through set_val again clamps it to the new limit. "value_changed"
	// goes out first, and only if the value moves; "changed" follows in either case. set_max and
	// set_page work the same way.
	set_val(shared->val);
	shared->emit_changed();
}

void Range::set_max(double p_max) {
	ERR_FAIL_COND(Math::is_nan(p_max));
	shared->max = p_max;
	set_val(shared->val);
	shared->emit_changed();
}

void Range::set_page(double p_page) {
	// A negative page would lift the upper limit in set_val above max.
	ERR_FAIL_COND(Math::is_nan(p_page) || p_page < 0);
	shared->page = p_page;
	set_val(shared->val);
	shared->emit_changed();
}

// The step is stored and announced but does not touch the value: set_val does not snap to it.
void Range::set_step(double p_step) {
	ERR_FAIL_COND(Math::is_nan(p_step) || p_step < 0);
	shared->step = p_step;
	shared->emit_changed();
}

double Range::get_val() const { return shared->val; }
double Range::get_min() const { return shared->min; }
double Range::get_max() const { return shared->max; }
double Range::get_step() const { return shared->step; }
double Range::get_page() const { return shared->page; }

static double range_log2(double p_x) {
	return Math::log(p_x) / Math::log(2.0);
}

// Maps the value to its fraction of the extent from min to max, ignoring the page. The exponential
// form measures in powers of two and needs a positive min, as zero has no finite logarithm. With
// min 1, max 256 and value 16 it gives (4 - 0) / (8 - 0) = 0.5, where the linear form gives 15 /
// 255, about 0.06.
double Range::get_unit_value() const {
	double u;
	if (shared->exp_unit_value && shared->min > 0)
		u = (range_log2(shared->val) - range_log2(shared->min)) / (range_log2(shared->max) - range_log2(shared->min));
	else
		u = (shared->val - shared->min) / (shared->max - shared->min);
	// A range without extent has every value at its start.
	return Math::is_nan(u) || Math::is_inf(u) ? 0 : u;
}

void Range::set_unit_value(double p_unit) {
	if (shared->exp_unit_value && shared->min > 0) {
		double lmin = range_log2(shared->min);
		set_val(Math::pow(2.0, (range_log2(shared->max) - lmin) * p_unit + lmin));
	} else {
		set_val(shared->min + (shared->max - shared->min) * p_unit);
	}
}

// Rounding belongs to this range, not to the shared record, and takes effect at the next set_val;
// the current value stays as it is.
void Range::set_rounded_values(bool p_enable) { _rounded_values = p_enable; }
bool Range::get_rounded_values() const { return _rounded_values; }
void Range::set_exp_unit_value(bool p_enable) { shared->exp_unit_value = p_enable; }
bool Range::is_unit_value_exp() const { return shared->exp_unit_value; }

// ---- sharing ---------------------------------------------------------------------

void Range::_ref_shared(Shared *p_shared) {
	// Rejoining the same record must stop here, because a sole owner would otherwise free the
	// record it is about to join.
	if (shared == p_shared)
		return;
	_unref_shared();
	shared = p_shared;
	shared->owners.insert(this);
}

void Range::_unref_shared() {
	if (!shared)
		return;
	// The record belongs to its owners together: whoever leaves last frees it.
	shared->owners.erase(this);
	if (shared->owners.size() == 0)
		memdelete(shared);
	shared = nullptr;
}

// p_range joins this range's record and drops its own value and limits. Only p_range is notified,
// because nothing changes for the existing owners, and it gets both signals even if the numbers
// happen to match.
void Range::share(Range *p_range) {
	ERR_FAIL_NULL(p_range);
	p_range->_ref_shared(shared);
	p_range->_changed_notify();
	p_range->_value_changed_notify();
}

void Range::_share(Node *p_range) {
	Range *r = Object::cast_to<Range>(p_range);
	ERR_FAIL_COND(!r);
	share(r);
}

// The numbers are copied before leaving, since _unref_shared frees the old record if this was its
// last owner. No signal is sent, as the value and limits stay the same.
void Range::unshare() {
	Shared *copy = memnew(Shared);
	copy->val = shared->val;
	copy->min = shared->min;
	copy->max = shared->max;
	copy->step = shared->step;
	copy->page = shared->page;
	_unref_shared();
	_ref_shared(copy);
}

void Range::_bind_methods() {
	ObjectTypeDB::bind_method("get_val", &Range::get_val);
	ObjectTypeDB::bind_method("get_value", &Range::get_val);
	ObjectTypeDB::bind_method("get_min", &Range::get_min);
	ObjectTypeDB::bind_method("get_max", &Range::get_max);
	ObjectTypeDB::bind_method("get_step", &Range::get_step);
	ObjectTypeDB::bind_method("get_page", &Range::get_page);
	ObjectTypeDB::bind_method("get_unit_value", &Range::get_unit_value);
	ObjectTypeDB::bind_method("get_rounded_values", &Range::get_rounded_values);
	ObjectTypeDB::bind_method("set_val", &Range::set_val);
	ObjectTypeDB::bind_method("set_value", &Range::set_val);
	ObjectTypeDB::bind_method("set_min", &Range::set_min);
	ObjectTypeDB::bind_method("set_max", &Range::set_max);
	ObjectTypeDB::bind_method("set_step", &Range::set_step);
	ObjectTypeDB::bind_method("set_page", &Range::set_page);
	ObjectTypeDB::bind_method("set_unit_value", &Range::set_unit_value);
	ObjectTypeDB::bind_method("set_rounded_values", &Range::set_rounded_values);
	ObjectTypeDB::bind_method("set_exp_unit_value", &Range::set_exp_unit_value);
	ObjectTypeDB::bind_method("is_unit_value_exp", &Range::is_unit_value_exp);
	ObjectTypeDB::bind_method("share", &Range::_share);
	ObjectTypeDB::bind_method("unshare", &Range::unshare);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("value_changed", PropertyInfo(Variant::REAL, "value")));
	ObjectTypeDB::add_signal(type, MethodInfo("changed"));

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/min"), "set_min", "get_min");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/max"), "set_max", "get_max");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/step"), "set_step", "get_step");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/page"), "set_page", "get_page");
	// Listed after the limits: a value assigned before them would be clamped to the old ones.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/value"), "set_val", "get_val");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "range/exp_edit"), "set_exp_unit_value", "is_unit_value_exp");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "rounded_values"), "set_rounded_values", "get_rounded_values");
}

// Each range starts as the only owner of a fresh record, so the other methods can use shared
// without a null check.
Range::Range() {
	_ref_shared(memnew(Shared));
}

Range::~Range() {
	_unref_shared();
}
