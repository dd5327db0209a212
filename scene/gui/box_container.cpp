/*************************************************************************/
/*  box_container.cpp                                                    */
/*************************************************************************/
// Box layout: minimum size and sharing the length among the children.
#include "scene/gui/box_container.h"

#include "core/map.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"

namespace {

// One child's share while a box sort runs.
struct BoxMinSizeCache {
	int min_size = 0;
	// Starts as the child's SIZE_EXPAND flag and is cleared once its share falls below min_size;
	// from then on the child keeps its minimum and takes no part in the sharing.
	bool will_stretch = false;
	int final_size = 0;
};

} // namespace

// Works in three passes over the same children: collect the minimums, share out the length until
// every remaining share fits, then place the children one after another. All three loops must skip
// the same children, because the cache entries and children_count come from the first.
void BoxContainer::_resort() {
	Size2i new_size = Size2i(get_size());
	int sep = get_constant("separation");

	int children_count = 0;
	int stretch_min = 0;
	int stretch_avail = 0;
	float stretch_ratio_total = 0;
	Map<Control *, BoxMinSizeCache> min_size_cache;

	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible() || c->is_set_as_toplevel())
			continue;
		Size2i size = Size2i(_child_minimum_size(c));
		BoxMinSizeCache msc;
		msc.min_size = vertical ? size.height : size.width;
		msc.will_stretch = (vertical ? c->get_v_size_flags() : c->get_h_size_flags()) & SIZE_EXPAND;
		stretch_min += msc.min_size;
		if (msc.will_stretch) {
			stretch_avail += msc.min_size;
			stretch_ratio_total += c->get_stretch_ratio();
		}
		msc.final_size = msc.min_size;
		min_size_cache[c] = msc;
		children_count++;
	}

	if (children_count == 0)
		return;

	// The separations come off first, since they are never shared out: three children with a
	// separation of 5 in a width of 310 leave 300.
	int stretch_max = (vertical ? new_size.height : new_size.width) - (children_count - 1) * sep;
	int stretch_diff = stretch_max - stretch_min;
	// In a box that is too short there is nothing spare, so the children keep their minimums and
	// run past the end.
	if (stretch_diff < 0)
		stretch_diff = 0;
	// The pool is the minimums of the expanding children plus the spare length, so a ratio divides
	// the whole size and not just the surplus.
	stretch_avail += stretch_diff;

	// Each failed pass drops one child from the sharing, so this ends.
	while (stretch_ratio_total > 0) {
		bool refit_successful = true;
		for (int i = 0; i < get_child_count(); i++) {
			Control *c = Object::cast_to<Control>(get_child(i));
			if (!c || !c->is_visible() || c->is_set_as_toplevel())
				continue;
			ERR_FAIL_COND(!min_size_cache.has(c));
			BoxMinSizeCache &msc = min_size_cache[c];
			if (!msc.will_stretch)
				continue;
			// With a pool of 300, equal ratios and minimums of 160, 40 and 20, the first share is
			// 100, below 160. That child is fixed at 160, the pool drops to 140 and the next pass
			// gives the other two 70 each.
			int final_pixel_size = (int)(c->get_stretch_ratio() * (float)stretch_avail / stretch_ratio_total);
			if (final_pixel_size < msc.min_size) {
				msc.will_stretch = false;
				stretch_ratio_total -= c->get_stretch_ratio();
				refit_successful = false;
				stretch_avail -= msc.min_size;
				msc.final_size = msc.min_size;
				// Shares worked out earlier in this pass used the old pool and ratio total, so the
				// pass starts again from the first child.
				break;
			}
			msc.final_size = final_pixel_size;
		}
		if (refit_successful)
			break;
	}

	int ofs = 0;
	bool first = true;
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible() || c->is_set_as_toplevel())
			continue;
		BoxMinSizeCache &msc = min_size_cache[c];
		if (first)
			first = false;
		else
			ofs += sep;

		int from = ofs;
		int to = ofs + msc.final_size;
		// Shares are cut to whole pixels: 100 split three ways gives 33, 33 and, by this line, 34.
		if (msc.will_stretch && idx == children_count - 1)
			to = vertical ? new_size.height : new_size.width;
		int size = to - from;

		Rect2 rect;
		if (vertical)
			rect = Rect2(0, from, new_size.width, size);
		else
			rect = Rect2(from, 0, size, new_size.height);
		fit_child_in_rect(c, rect);

		ofs = to;
		idx++;
	}
}

Size2 BoxContainer::get_minimum_size() const {
	int sep = get_constant("separation");
	Size2i minimum;
	bool first = true;

	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || c->is_hidden())
			continue;
		Size2i size = Size2i(_child_minimum_size(c));
		if (vertical) {
			minimum.width = MAX(minimum.width, size.width);
			// The separation is added before every child but the first, so heights of 20 and 30
			// with a separation of 4 give 54.
			minimum.height += size.height + (first ? 0 : sep);
		} else {
			minimum.height = MAX(minimum.height, size.height);
			minimum.width += size.width + (first ? 0 : sep);
		}
		first = false;
	}
	return Size2(minimum.width, minimum.height);
}

void BoxContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_SORT_CHILDREN)
		_resort();
}

void BoxContainer::add_spacer(bool p_begin) {
	Control *c = memnew(Control);
	if (vertical)
		c->set_v_size_flags(SIZE_EXPAND_FILL);
	else
		c->set_h_size_flags(SIZE_EXPAND_FILL);
	add_child(c);
	// The spacer is appended first and then moved, as only an existing child has a position to
	// change.
	if (p_begin)
		move_child(c, 0);
}

BoxContainer::BoxContainer(bool p_vertical) :
		vertical(p_vertical) {
	// Clicks on the gaps between children reach the controls behind.
	set_stop_mouse(false);
}

MarginContainer *VBoxContainer::add_margin_child(const String &p_label, Control *p_control, bool p_expand) {
	Label *l = memnew(Label);
	l->set_text(p_label);
	add_child(l);
	MarginContainer *mc = memnew(MarginContainer);
	mc->add_child(p_control);
	add_child(mc);
	// Only the margin container expands; the caption keeps its minimum height.
	if (p_expand)
		mc->set_v_size_flags(SIZE_EXPAND_FILL);
	return mc;
}
