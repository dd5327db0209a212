/*************************************************************************/
/*  test_range.cpp                                                       */
/*************************************************************************/
// Range: clamping order, rounding, the unit value, the shared record's
// fan-out to owners inside the tree, sharing and unsharing, and bad numbers.

#include "widget_test_util.h"

#include "scene/gui/range.h"

namespace {

class RangeTest : public WidgetTest {
protected:
	// A range made with p_in_tree false has no parent, so the test that asks for it must delete
	// it.
	Range *make(const std::string &p_tag, bool p_in_tree = true) {
		Range *r = memnew(Range);
		if (p_in_tree)
			root()->add_child(r);
		sig->watch(r, "value_changed", 1, p_tag + ".value");
		sig->watch(r, "changed", 1, p_tag + ".changed");
		return r;
	}
};

TEST_F(RangeTest, DefaultsAndClampOrder) {
	Range *r = make("r");
	EXPECT_EQ(r->get_val(), 1);
	EXPECT_EQ(r->get_min(), 0);
	EXPECT_EQ(r->get_max(), 100);
	EXPECT_EQ(r->get_step(), 1);
	EXPECT_EQ(r->get_page(), 0);

	// The upper limit, max less page, is applied first and the minimum second. With 10, 20 and
	// page 15 the upper limit is 5, which the minimum then raises to 10.
	struct Row {
		double min, max, page, set, expected;
	} rows[] = {
		{ 0, 100, 0, 50, 50 },
		{ 0, 100, 0, 150, 100 },
		{ 0, 100, 10, 95, 90 },
		{ 0, 100, 0, -5, 0 },
		{ 10, 20, 15, 18, 10 }, // page larger than the range: the minimum wins
		{ 30, 20, 0, 25, 30 }, // min above max: the minimum wins
		{ 0, 100, 0, -0.0, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.set);
		// The previous row's minimum and page are moved out of the way before the new limits are
		// set. The value comes last, so it is judged by this row's limits alone.
		r->set_min(-1e9);
		r->set_page(0);
		r->set_max(row.max);
		r->set_min(row.min);
		r->set_page(row.page);
		r->set_val(row.set);
		EXPECT_EQ(r->get_val(), row.expected);
	}
}

TEST_F(RangeTest, SignalsOnlyOnChangeAndStepNeverMoves) {
	Range *r = make("r");
	r->set_val(5);
	r->set_val(5);
	EXPECT_EQ(take(), "r.value(5)");
	r->set_step(0.5);
	EXPECT_EQ(take(), "r.changed(5)");
	// 5.25 is no multiple of the step 0.5 and is still stored as given: the step is kept for
	// others to read and does not snap the value.
	r->set_val(5.25);
	EXPECT_EQ(r->get_val(), 5.25);
	take();
	r->set_max(3);
	// Lowering the maximum pulls the value down from 5.25, so the value is announced before the
	// limits. The changed signal carries the current value as well.
	EXPECT_EQ(take(), "r.value(3) r.changed(3)");
}

TEST_F(RangeTest, RoundingIsPerRangeButTheValueIsShared) {
	Range *a = make("a");
	Range *b = make("b");
	a->share(b);
	// Rounding belongs to the range that sets the value, not to the shared record. Halves go away
	// from zero, so 2.5 becomes 3 and -2.5 becomes -3, while b stores -2.25 unrounded and a reads
	// it back as it is.
	a->set_rounded_values(true);
	a->set_val(2.5);
	EXPECT_EQ(b->get_val(), 3);
	// Without a negative minimum the next values would be clamped to 0.
	a->set_min(-10);
	a->set_val(-2.5);
	EXPECT_EQ(b->get_val(), -3);
	b->set_val(-2.25);
	EXPECT_EQ(a->get_val(), -2.25);
}

TEST_F(RangeTest, UnitValueLinearAndExponential) {
	Range *r = make("r");
	r->set_unit_value(0.25);
	EXPECT_EQ(r->get_val(), 25);
	EXPECT_EQ(r->get_unit_value(), 0.25);
	r->set_unit_value(1.5);
	EXPECT_EQ(r->get_val(), 100);

	r->set_exp_unit_value(true);
	r->set_min(1);
	r->set_max(16);
	// The exponential scale is linear in the base 2 logarithm. From 1 to 16 the exponents run from
	// 0 to 4, so 0.5 gives 2^2 = 4, and the value 8 gives 3 / 4 = 0.75.
	r->set_unit_value(0.5);
	EXPECT_EQ(r->get_val(), 4);
	r->set_val(8);
	EXPECT_EQ(r->get_unit_value(), 0.75);

	// No extent: a plain number, not a division by zero.
	r->set_exp_unit_value(false);
	r->set_max(1);
	EXPECT_EQ(r->get_unit_value(), 0);
}

TEST_F(RangeTest, SharedRecordTellsOnlyOwnersInTheTree) {
	Range *a = make("a");
	Range *b = make("b");
	Range *out = make("out", false);
	a->share(b);
	// Joining is announced by the joining range alone, limits first, and even when it is outside
	// the tree. Later changes go the other way round, value first.
	EXPECT_EQ(take(), "b.changed(1) b.value(1)");
	a->share(out);
	EXPECT_EQ(take(), "out.changed(1) out.value(1)");
	a->set_val(50);
	// The change comes from the owner outside the tree. It lowers the shared value from 50 to 40,
	// and the two owners inside hear of it.
	out->set_max(40);
	std::string s = take();
	// Every owner in the tree hears the value first, then the limits.
	EXPECT_EQ(s.find("out."), std::string::npos) << s;
	EXPECT_NE(s.find("a.value(50)"), std::string::npos) << s;
	EXPECT_NE(s.find("b.value(40)"), std::string::npos) << s;
	// Compares the last value report with the first limits report, so the check does not depend on
	// the order in which owners are visited.
	EXPECT_LT(s.rfind(".value("), s.find(".changed(")) << s;
	EXPECT_EQ(out->get_val(), 40);

	// Sharing with itself re-announces and changes nothing.
	a->share(a);
	EXPECT_EQ(take(), "a.changed(40) a.value(40)");

	// Freed owners leave the others untouched; unshare copies but the flag.
	memdelete(b);
	// The flag is written to the shared record, so a sees it, while the private record that out
	// gets from unshare() starts without it.
	out->set_exp_unit_value(true);
	out->unshare();
	EXPECT_EQ(take(), "");
	EXPECT_FALSE(out->is_unit_value_exp());
	EXPECT_TRUE(a->is_unit_value_exp());
	EXPECT_EQ(out->get_max(), 40);
	out->set_val(10);
	EXPECT_EQ(a->get_val(), 40);
	memdelete(out);
}

// A handler that frees another owner during the fan-out.
class FreeingRange : public Range {
	OBJ_TYPE(FreeingRange, Range);

public:
	Range *victim = nullptr;

protected:
	// Runs in the middle of the fan-out. The pointer is cleared after the delete, so a later value
	// change does not delete the same range twice.
	void _value_changed(double p_value) override {
		if (victim) {
			memdelete(victim);
			victim = nullptr;
		}
	}
	static void _bind_methods() {}
};

TEST_F(RangeTest, AnOwnerFreedDuringTheFanOutIsSkipped) {
	FreeingRange *a = memnew(FreeingRange);
	Range *b = memnew(Range);
	Range *c = memnew(Range);
	for (Range *r : { (Range *)a, b, c }) {
		root()->add_child(r);
		a->share(r);
	}
	a->victim = b;
	FreeingRange *other = memnew(FreeingRange);
	root()->add_child(other);
	a->share(other);
	// Set after the join, because joining announces the value to the joining range. With a victim
	// already in place, other would free c there and not during the fan-out of set_val below.
	other->victim = c;
	a->set_val(20);
	EXPECT_EQ(a->get_val(), 20);
	EXPECT_EQ(other->get_val(), 20);
}

TEST_F(RangeTest, BadNumbersAreRefusedAndNothingChanges) {
	Range *r = make("r");
	r->set_val(7);
	take();
	OutputCapture cap;
	r->set_val(NAN);
	r->set_min(NAN);
	r->set_max(NAN);
	r->set_page(NAN);
	r->set_step(NAN);
	r->set_page(-1);
	r->set_step(-1);
	// The signal watcher is an object but no Range, so the cast in the bound method yields null.
	// This is the eighth refusal, found at index 7 below.
	r->call("share", Variant(sig));
	r->share(nullptr);
	EXPECT_EQ(cap.errors().size(), 9u);
	EXPECT_EQ(cap.errors().back(), "Parameter ' p_range ' is null.");
	EXPECT_EQ(cap.errors()[7], "Condition ' !r ' is true.");
	EXPECT_EQ(take(), "");
	EXPECT_EQ(r->get_val(), 7);
	EXPECT_EQ(r->get_min(), 0);
	EXPECT_EQ(r->get_max(), 100);
	EXPECT_EQ(r->get_page(), 0);
	EXPECT_EQ(r->get_step(), 1);
	// Step 0 is a valid step.
	r->set_step(0);
	EXPECT_EQ(r->get_step(), 0);
}

} // namespace
