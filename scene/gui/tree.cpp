/*************************************************************************/
/*  tree.cpp                                                             */
/*************************************************************************/
// TreeItem cells and hierarchy, and the Tree's items, columns, selection,
// geometry and search.
//
// Index  TreeItem: cells ... buttons ... hierarchy ... life ... bindings
//        Tree: items ... item reports and the single-selection walk ...
//              columns ... geometry ... search ... bindings ... construction
#include "scene/gui/tree.h"

#include "scene/main/scene_tree.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/os/os.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"

// ---- TreeItem: cells ----

Size2 TreeItem::Cell::get_icon_size() const {
	if (icon.is_null())
		return Size2();
	// An empty region stands for the whole icon, here and in draw_icon().
	if (icon_region == Rect2i())
		return icon->get_size();
	return Size2(icon_region.size);
}

void TreeItem::Cell::draw_icon(const RID &p_where, const Point2 &p_pos, const Size2 &p_size) const {
	if (icon.is_null())
		return;
	// A zero size asks for the whole icon's own size. The size is cut to whole pixels before
	// drawing.
	Size2i dsize = p_size == Size2() ? Size2i(icon->get_size()) : Size2i(p_size);
	Rect2 src = icon_region == Rect2i() ? Rect2(Point2(), icon->get_size()) : Rect2(icon_region);
	icon->draw_rect_region(p_where, Rect2(p_pos, Size2(dsize)), src);
}

// Keeps the tree's instance id beside the raw pointer. An item can outlive its Tree, and comparing
// the id's lookup with the pointer tells whether the pointer may still be followed.
TreeItem::TreeItem(Tree *p_tree) :
		tree(p_tree),
		tree_id(p_tree->get_instance_ID()) {}

void TreeItem::_changed_notify(int p_cell) {
	tree->item_changed(p_cell, this);
}

// Reports a change in the hierarchy. It runs from remove_child(), which an item's destructor can
// call after the Tree is gone, so the tree is looked up by id before it is touched. Raising
// layout_version marks anything computed from the old row order as out of date.
void TreeItem::_layout_changed() {
	if (tree && ObjectDB::get_instance(tree_id) == tree) {
		tree->layout_version++;
		tree->update();
	}
}

// Switching the mode resets the cell's value, limits, text and icon, so set the mode first and
// fill the cell afterwards. Buttons, colours, tooltip and metadata are left as they were.
void TreeItem::set_cell_mode(int p_column, TreeCellMode p_mode) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells[p_column];
	c.mode = p_mode;
	c.min = 0;
	c.max = 100;
	c.step = 1;
	c.val = 0;
	c.checked = false;
	c.icon = Ref<Texture>();
	c.text = "";
	c.icon_max_w = 0;
	_changed_notify(p_column);
}

TreeItem::TreeCellMode TreeItem::get_cell_mode(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), CELL_MODE_STRING);
	return cells[p_column].mode;
}

void TreeItem::set_checked(int p_column, bool p_checked) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].checked = p_checked;
	_changed_notify(p_column);
}

bool TreeItem::is_checked(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].checked;
}

void TreeItem::set_text(int p_column, const String &p_text) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells[p_column];
	c.text = p_text;
	if (c.mode == CELL_MODE_RANGE) {
		// The value names an option: n options allow 0 to n - 1, so no
		// value can name an option that is not there.
		int options = p_text.empty() ? 0 : p_text.split(",").size();
		// For "Low,Mid,High" the split gives 3 options, so the limits become 0 and 2; an empty
		// text gives 0 and 0. These limits replace those of an earlier set_range_config(), so a
		// numeric range needs its config set after its text.
		c.min = 0;
		c.max = MAX(options - 1, 0);
		// A step of 0 turns off the rounding in set_range().
		c.step = 0;
	}
	_changed_notify(p_column);
}

String TreeItem::get_text(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), "");
	return cells[p_column].text;
}

void TreeItem::set_icon(int p_column, const Ref<Texture> &p_icon) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].icon = p_icon;
	_changed_notify(p_column);
}

Ref<Texture> TreeItem::get_icon(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Ref<Texture>());
	return cells[p_column].icon;
}

void TreeItem::set_icon_region(int p_column, const Rect2 &p_icon_region) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].icon_region = Rect2i(p_icon_region);
	_changed_notify(p_column);
}

Rect2 TreeItem::get_icon_region(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Rect2());
	return Rect2(cells[p_column].icon_region);
}

void TreeItem::set_icon_max_width(int p_column, int p_max) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].icon_max_w = p_max;
	_changed_notify(p_column);
}

int TreeItem::get_icon_max_width(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), 0);
	return cells[p_column].icon_max_w;
}

void TreeItem::set_range(int p_column, double p_value) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells[p_column];
	// Rounds to the nearest multiple of the step: with step 5, 12.4 becomes 10 and 13 becomes 15.
	// A step of 0 skips this and so avoids a division by zero.
	if (c.step > 0)
		p_value = Math::floor(p_value / c.step + 0.5) * c.step;
	// Clamping comes after rounding so that the limits win: with step 5 and a maximum of 12, the
	// value 13 rounds to 15 and is then stored as 12.
	if (p_value < c.min)
		p_value = c.min;
	if (p_value > c.max)
		p_value = c.max;
	c.val = p_value;
	_changed_notify(p_column);
}

double TreeItem::get_range(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), 0);
	return cells[p_column].val;
}

// Replaces the limits without touching the stored value; the new limits take effect on the next
// set_range().
void TreeItem::set_range_config(int p_column, double p_min, double p_max, double p_step, bool p_exp) {
	ERR_FAIL_INDEX(p_column, cells.size());
	Cell &c = cells[p_column];
	c.min = p_min;
	c.max = p_max;
	c.step = p_step;
	c.expr = p_exp;
	_changed_notify(p_column);
}

// With a bad column the three outputs are left unchanged, so callers should initialise them.
void TreeItem::get_range_config(int p_column, double &r_min, double &r_max, double &r_step) const {
	ERR_FAIL_INDEX(p_column, cells.size());
	r_min = cells[p_column].min;
	r_max = cells[p_column].max;
	r_step = cells[p_column].step;
}

bool TreeItem::is_range_exponential(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].expr;
}

// The form of get_range_config() that scripts call, since the C++ one returns through references.
// The zeros set here are what a script gets for a bad column.
Dictionary TreeItem::_get_range_config(int p_column) {
	Dictionary d;
	double min = 0, max = 0, step = 0;
	get_range_config(p_column, min, max, step);
	d["min"] = min;
	d["max"] = max;
	d["step"] = step;
	d["expr"] = is_range_exponential(p_column);
	return d;
}

void TreeItem::set_metadata(int p_column, const Variant &p_meta) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// Metadata is not part of the row's look or height, so the tree is not notified.
	cells[p_column].meta = p_meta;
}

Variant TreeItem::get_metadata(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Variant());
	return cells[p_column].meta;
}

void TreeItem::set_custom_draw(int p_column, Object *p_object, const StringName &p_callback) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_NULL(p_object);
	// Stores the id and not the pointer, so the callback's object can be looked up again and found
	// missing if it has been freed.
	cells[p_column].custom_draw_obj = p_object->get_instance_ID();
	cells[p_column].custom_draw_callback = p_callback;
}

void TreeItem::set_selectable(int p_column, bool p_selectable) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].selectable = p_selectable;
}

bool TreeItem::is_selectable(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].selectable;
}

bool TreeItem::is_selected(int p_column) {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	// Both flags count: a cell that was selected and later made unselectable reports false, though
	// its mark is still stored.
	return cells[p_column].selectable && cells[p_column].selected;
}

// The column is checked here because Tree::item_selected() indexes the cells without a check of
// its own.
void TreeItem::select(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	tree->item_selected(p_column, this);
}

void TreeItem::deselect(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	tree->item_deselected(p_column, this);
}

// Moves the cursor without changing which cells are marked. It works in multi mode alone, where
// cursor and selection are separate things; in the other modes the call is ignored.
void TreeItem::set_as_cursor(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	if (!tree || tree->select_mode != Tree::SELECT_MULTI)
		return;
	tree->selected_item = this;
	tree->selected_col = p_column;
	tree->update();
}

void TreeItem::set_editable(int p_column, bool p_editable) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].editable = p_editable;
	_changed_notify(p_column);
}

bool TreeItem::is_editable(int p_column) {
	ERR_FAIL_INDEX_V(p_column, cells.size(), false);
	return cells[p_column].editable;
}

void TreeItem::set_custom_color(int p_column, const Color &p_color) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].custom_color = true;
	cells[p_column].color = p_color;
	_changed_notify(p_column);
}

void TreeItem::clear_custom_color(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].custom_color = false;
	// The flag is what marks the colour as unset; the black stored here is just a neutral value.
	cells[p_column].color = Color(0, 0, 0, 1);
	_changed_notify(p_column);
}

void TreeItem::set_custom_bg_color(int p_column, const Color &p_color) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].custom_bg_color = true;
	cells[p_column].bg_color = p_color;
	_changed_notify(p_column);
}

void TreeItem::clear_custom_bg_color(int p_column) {
	ERR_FAIL_INDEX(p_column, cells.size());
	cells[p_column].custom_bg_color = false;
	cells[p_column].bg_color = Color(0, 0, 0, 1);
	_changed_notify(p_column);
}

Color TreeItem::get_custom_bg_color(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Color(0, 0, 0, 1));
	// Opaque black is returned both for an unset background and for one set to black, so the
	// result alone cannot tell the two apart.
	return cells[p_column].custom_bg_color ? cells[p_column].bg_color : Color(0, 0, 0, 1);
}

void TreeItem::set_tooltip(int p_column, const String &p_tooltip) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// No redraw is needed: Tree::get_tooltip() reads the text when it is asked for.
	cells[p_column].tooltip = p_tooltip;
}

String TreeItem::get_tooltip(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), "");
	return cells[p_column].tooltip;
}

// ---- TreeItem: buttons ----

void TreeItem::add_button(int p_column, const Ref<Texture> &p_button, int p_id) {
	ERR_FAIL_INDEX(p_column, cells.size());
	// A null texture has to be refused here, as Tree::compute_item_height() reads the height of
	// each button's texture without a check.
	ERR_FAIL_COND(!p_button.is_valid());
	Cell::Button button;
	button.texture = p_button;
	// A negative id means the button's index at this moment: the third button added this way gets
	// id 2.
	button.id = p_id < 0 ? cells[p_column].buttons.size() : p_id;
	cells[p_column].buttons.push_back(button);
	_changed_notify(p_column);
}

int TreeItem::get_button_count(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), -1);
	return cells[p_column].buttons.size();
}

Ref<Texture> TreeItem::get_button(int p_column, int p_idx) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), Ref<Texture>());
	ERR_FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), Ref<Texture>());
	return cells[p_column].buttons[p_idx].texture;
}

int TreeItem::get_button_id(int p_column, int p_idx) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), -1);
	ERR_FAIL_INDEX_V(p_idx, cells[p_column].buttons.size(), -1);
	return cells[p_column].buttons[p_idx].id;
}

// Turns an id into an index by a linear search. If two buttons share an id the first one is found;
// -1 means either no match or a bad column.
int TreeItem::get_button_by_id(int p_column, int p_id) const {
	ERR_FAIL_INDEX_V(p_column, cells.size(), -1);
	for (int i = 0; i < cells[p_column].buttons.size(); i++) {
		if (cells[p_column].buttons[i].id == p_id)
			return i;
	}
	return -1;
}

void TreeItem::set_button(int p_column, int p_idx, const Ref<Texture> &p_button) {
	// Keeps the rule of add_button() that a stored button has a texture.
	ERR_FAIL_COND(p_button.is_null());
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells[p_column].buttons[p_idx].texture = p_button;
	_changed_notify(p_column);
}

void TreeItem::erase_button(int p_column, int p_idx) {
	ERR_FAIL_INDEX(p_column, cells.size());
	ERR_FAIL_INDEX(p_idx, cells[p_column].buttons.size());
	cells[p_column].buttons.remove(p_idx);
	_changed_notify(p_column);
}

// ---- TreeItem: hierarchy ----

TreeItem *TreeItem::get_prev() {
	if (!parent || parent->childs == this)
		return nullptr;
	TreeItem *prev = parent->childs;
	while (prev && prev->next != this)
		prev = prev->next;
	return prev;
}

// Steps to the row below: first child if open, else next sibling, else the next sibling of the
// nearest ancestor that has one. From the last child of A, where B follows A, the result is B.
TreeItem *TreeItem::get_next_visible() {
	if (childs && !collapsed)
		return childs;
	if (next)
		return next;
	for (TreeItem *up = parent; up; up = up->parent) {
		if (up->next)
			return up->next;
	}
	return nullptr;
}

TreeItem *TreeItem::get_prev_visible() {
	TreeItem *prev = get_prev();
	if (!prev) {
		// A hidden root has no row, so the first top-level item has nothing above it.
		if (!parent || (parent == tree->root && tree->hide_root))
			return nullptr;
		return parent;
	}
	// The row above is the deepest last descendant of the previous sibling, not the sibling
	// itself, as long as each level on the way down is open.
	while (prev->childs && !prev->collapsed) {
		prev = prev->childs;
		while (prev->next)
			prev = prev->next;
	}
	return prev;
}

void TreeItem::set_collapsed(bool p_collapsed) {
	// Setting the same state again ends here, so it neither moves the cursor nor emits
	// item_collapsed.
	if (collapsed == p_collapsed)
		return;
	collapsed = p_collapsed;
	TreeItem *ci = tree->selected_item;
	if (ci) {
		// Climbs from the cursor towards the root; ci ends as this item if the cursor is on it or
		// below it, and as null otherwise.
		while (ci && ci != this)
			ci = ci->parent;
		if (ci) {
			// The cursor was in the subtree that changed: it comes here.
			if (tree->select_mode == Tree::SELECT_MULTI) {
				// In multi mode select() would add a mark and leave the cursor where it was, so
				// the cursor is moved directly and the marks stay.
				tree->selected_item = this;
				tree->emit_signal("cell_selected");
			} else {
				// In the other modes cursor and selection go together, so the normal selection
				// walk moves both and clears the old mark.
				select(tree->selected_col);
			}
			tree->update();
		}
	}
	_changed_notify();
	tree->emit_signal("item_collapsed", this);
}

// Unlinks a direct child without freeing it: the caller then owns the item together with its whole
// subtree. An item that is not a direct child is reported as an error.
void TreeItem::remove_child(TreeItem *p_item) {
	ERR_FAIL_NULL(p_item);
	// Walks the address of each link instead of the items, so the first child, held by childs,
	// needs no special case.
	TreeItem **c = &childs;
	while (*c) {
		if (*c == p_item) {
			*c = p_item->next;
			// Clearing both links keeps the detached item from reaching its old siblings, and its
			// destructor from trying to unlink it a second time.
			p_item->parent = nullptr;
			p_item->next = nullptr;
			_layout_changed();
			return;
		}
		c = &(*c)->next;
	}
	ERR_FAIL();
}

void TreeItem::_remove_child(Object *p_child) { remove_child(Object::cast_to<TreeItem>(p_child)); }

void TreeItem::clear_children() {
	TreeItem *c = childs;
	while (c) {
		// The next link has to be read before the item is deleted.
		TreeItem *after = c->next;
		c->parent = nullptr; // so it does not unlink itself from this list
		memdelete(c);
		c = after;
	}
	childs = nullptr;
}

void TreeItem::move_to_top() {
	if (!parent || parent->childs == this)
		return;
	// Never null here, because the check above has ruled out the first child. Moving C to the top
	// of A, B, C gives C, A, B.
	TreeItem *prev = get_prev();
	prev->next = next;
	next = parent->childs;
	parent->childs = this;
	_layout_changed();
}

void TreeItem::move_to_bottom() {
	if (!parent || !next)
		return;
	TreeItem *prev = get_prev();
	if (prev)
		prev->next = next;
	else
		parent->childs = next;
	// Starts from the old next sibling, which the check above guarantees, so next must not be
	// cleared until the end of the list is found. Moving A to the bottom of A, B, C gives B, C, A.
	TreeItem *last = next;
	while (last->next)
		last = last->next;
	last->next = this;
	next = nullptr;
	_layout_changed();
}

// Deleting an item deletes its subtree, takes it out of its parent's list and clears the tree's
// pointers to it. Each descendant runs this same code, so a cursor or an edit deep in the subtree
// is dropped as well.
TreeItem::~TreeItem() {
	clear_children();
	if (parent)
		parent->remove_child(this);
	// If the Tree has already been freed, the lookup does not return it and none of its members
	// are touched.
	if (ObjectDB::get_instance(tree_id) == tree) {
		// The rows must not keep this item.
		tree->layout_version++;
		if (tree->root == this)
			tree->root = nullptr;
		// create_item() reads through last_created, so a pointer to a deleted item must not stay
		// there.
		if (tree->last_created == this)
			tree->last_created = nullptr;
		if (tree->popup_edited_item == this)
			tree->popup_edited_item = nullptr;
		if (tree->selected_item == this)
			tree->selected_item = nullptr;
		if (tree->edited_item == this)
			tree->edited_item = nullptr;
	}
}

void TreeItem::_bind_methods() {
	ObjectTypeDB::bind_method("set_cell_mode", &TreeItem::set_cell_mode);
	ObjectTypeDB::bind_method("get_cell_mode", &TreeItem::get_cell_mode);
	ObjectTypeDB::bind_method("set_checked", &TreeItem::set_checked);
	ObjectTypeDB::bind_method("is_checked", &TreeItem::is_checked);
	ObjectTypeDB::bind_method("set_text", &TreeItem::set_text);
	ObjectTypeDB::bind_method("get_text", &TreeItem::get_text);
	ObjectTypeDB::bind_method("set_icon", &TreeItem::set_icon);
	ObjectTypeDB::bind_method("get_icon:Texture", &TreeItem::get_icon);
	ObjectTypeDB::bind_method("set_icon_region", &TreeItem::set_icon_region);
	ObjectTypeDB::bind_method("get_icon_region", &TreeItem::get_icon_region);
	ObjectTypeDB::bind_method("set_icon_max_width", &TreeItem::set_icon_max_width);
	ObjectTypeDB::bind_method("get_icon_max_width", &TreeItem::get_icon_max_width);
	ObjectTypeDB::bind_method("set_range", &TreeItem::set_range);
	ObjectTypeDB::bind_method("get_range", &TreeItem::get_range);
	// The default belongs to the last argument: scripts that leave it out get a range that is not
	// exponential.
	ObjectTypeDB::bind_method("set_range_config", &TreeItem::set_range_config, Variant(false));
	ObjectTypeDB::bind_method("get_range_config", &TreeItem::_get_range_config);
	ObjectTypeDB::bind_method("set_metadata", &TreeItem::set_metadata);
	ObjectTypeDB::bind_method("get_metadata", &TreeItem::get_metadata);
	ObjectTypeDB::bind_method("set_custom_draw", &TreeItem::set_custom_draw);
	ObjectTypeDB::bind_method("set_collapsed", &TreeItem::set_collapsed);
	ObjectTypeDB::bind_method("is_collapsed", &TreeItem::is_collapsed);
	ObjectTypeDB::bind_method("get_next:TreeItem", &TreeItem::get_next);
	ObjectTypeDB::bind_method("get_prev:TreeItem", &TreeItem::get_prev);
	ObjectTypeDB::bind_method("get_parent:TreeItem", &TreeItem::get_parent);
	ObjectTypeDB::bind_method("get_children:TreeItem", &TreeItem::get_children);
	ObjectTypeDB::bind_method("get_next_visible:TreeItem", &TreeItem::get_next_visible);
	ObjectTypeDB::bind_method("get_prev_visible:TreeItem", &TreeItem::get_prev_visible);
	ObjectTypeDB::bind_method("remove_child:TreeItem", &TreeItem::_remove_child);
	ObjectTypeDB::bind_method("set_selectable", &TreeItem::set_selectable);
	ObjectTypeDB::bind_method("is_selectable", &TreeItem::is_selectable);
	ObjectTypeDB::bind_method("is_selected", &TreeItem::is_selected);
	ObjectTypeDB::bind_method("select", &TreeItem::select);
	ObjectTypeDB::bind_method("deselect", &TreeItem::deselect);
	ObjectTypeDB::bind_method("set_editable", &TreeItem::set_editable);
	ObjectTypeDB::bind_method("is_editable", &TreeItem::is_editable);
	ObjectTypeDB::bind_method("set_custom_color", &TreeItem::set_custom_color);
	ObjectTypeDB::bind_method("clear_custom_color", &TreeItem::clear_custom_color);
	ObjectTypeDB::bind_method("set_custom_bg_color", &TreeItem::set_custom_bg_color);
	ObjectTypeDB::bind_method("clear_custom_bg_color", &TreeItem::clear_custom_bg_color);
	ObjectTypeDB::bind_method("get_custom_bg_color", &TreeItem::get_custom_bg_color);
	ObjectTypeDB::bind_method("add_button", &TreeItem::add_button);
	ObjectTypeDB::bind_method("get_button_count", &TreeItem::get_button_count);
	ObjectTypeDB::bind_method("get_button:Texture", &TreeItem::get_button);
	ObjectTypeDB::bind_method("erase_button", &TreeItem::erase_button);
	ObjectTypeDB::bind_method("set_tooltip", &TreeItem::set_tooltip);
	ObjectTypeDB::bind_method("get_tooltip", &TreeItem::get_tooltip);
	ObjectTypeDB::bind_method("move_to_top", &TreeItem::move_to_top);
	ObjectTypeDB::bind_method("move_to_bottom", &TreeItem::move_to_bottom);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "CELL_MODE_STRING", CELL_MODE_STRING);
	ObjectTypeDB::bind_integer_constant(type, "CELL_MODE_CHECK", CELL_MODE_CHECK);
	ObjectTypeDB::bind_integer_constant(type, "CELL_MODE_RANGE", CELL_MODE_RANGE);
	ObjectTypeDB::bind_integer_constant(type, "CELL_MODE_ICON", CELL_MODE_ICON);
	ObjectTypeDB::bind_integer_constant(type, "CELL_MODE_CUSTOM", CELL_MODE_CUSTOM);
}

// ---- Tree: items ----

TreeItem *Tree::create_item(TreeItem *p_parent) {
	// The structure must not change while blocked is above 0; the call then fails with null.
	// clear() and set_columns() refuse in the same way.
	ERR_FAIL_COND_V(blocked>0, __null);
	TreeItem *ti = memnew(TreeItem(this));
	// Each new item gets one cell per column; set_columns() keeps the two counts equal afterwards
	// for the items under the root.
	ti->cells.resize(columns.size());
	if (p_parent) {
		// Shortcut for filling a parent in sequence: if the last item created is this parent's
		// final child, the new one is linked straight after it. Otherwise the list is walked to
		// its end, which would make adding n children in a row cost about n squared steps.
		if (last_created && last_created->parent == p_parent && !last_created->next) {
			last_created->next = ti;
		} else {
			TreeItem **last = &p_parent->childs;
			while (*last)
				last = &(*last)->next;
			*last = ti;
		}
		ti->parent = p_parent;
	} else {
		// An item without a parent becomes the root. An existing root is not lost but becomes the
		// new root's child, so calling this twice without a parent nests the first item under the
		// second.
		if (root) {
			ti->childs = root;
			root->parent = ti;
		}
		root = ti;
	}
	last_created = ti;
	layout_version++;
	return ti;
}

TreeItem *Tree::_create_item(Object *p_parent) { return create_item(Object::cast_to<TreeItem>(p_parent)); }

// Finds the last item in depth-first order, collapsed or not, by going to the last sibling at each
// level and then down. Returns null for an empty tree.
TreeItem *Tree::get_last_item() {
	TreeItem *last = root;
	while (last) {
		if (last->next)
			last = last->next;
		else if (last->childs)
			last = last->childs;
		else
			break;
	}
	return last;
}

void Tree::clear() {
	ERR_FAIL_COND(blocked>0);
	if (root) {
		// Deletes the whole hierarchy through the item destructors, which also raise
		// layout_version. Items detached earlier by remove_child() are not reached and stay with
		// their owner.
		memdelete(root);
		root = nullptr;
	}
	// The destructors have reset these for the items they deleted; this also drops a pointer to an
	// item that had been detached before.
	selected_item = nullptr;
	edited_item = nullptr;
	popup_edited_item = nullptr;
	update();
}

// The next item in depth-first order over the whole hierarchy, whatever is
// collapsed or hidden.
static TreeItem *_next_depth_first(TreeItem *p_item) {
	if (p_item->get_children())
		return p_item->get_children();
	if (p_item->get_next())
		return p_item->get_next();
	for (TreeItem *up = p_item->get_parent(); up; up = up->get_parent()) {
		if (up->get_next())
			return up->get_next();
	}
	return nullptr;
}

// Call it with null to start at the root, then with each result to go on; null ends the walk. An
// item counts once however many of its cells are marked, and collapsed subtrees are searched too.
TreeItem *Tree::get_next_selected(TreeItem *p_item) {
	if (!root)
		return nullptr;
	TreeItem *at = p_item ? _next_depth_first(p_item) : root;
	for (; at; at = _next_depth_first(at)) {
		for (int i = 0; i < columns.size(); i++) {
			const TreeItem::Cell *c = at->get_cell(i);
			if (c && c->selected)
				return at;
		}
	}
	return nullptr;
}

TreeItem *Tree::_get_next_selected(Object *p_item) { return get_next_selected(Object::cast_to<TreeItem>(p_item)); }

// ---- Tree: item reports and the single-selection walk ----

void Tree::item_changed(int p_column, TreeItem *p_item) {
	// A cell's contents may change its row's height (an icon, a button).
	layout_version++;
	update();
}

// In multi mode this just marks one more cell, without moving the cursor or emitting a signal. In
// the other modes the walk from the root marks the new cell or row, clears the rest, moves the
// cursor and emits the signals.
void Tree::item_selected(int p_column, TreeItem *p_item) {
	if (select_mode == SELECT_MULTI) {
		if (!p_item->cells[p_column].selectable)
			return;
		p_item->cells[p_column].selected = true;
	} else if (root) {
		select_single_item(p_item, root, p_column);
	}
	update();
}

// Clears the mark in multi mode only; in the other modes the selection stays until something else
// is selected.
void Tree::item_deselected(int p_column, TreeItem *p_item) {
	if (select_mode == SELECT_MULTI)
		p_item->cells[p_column].selected = false;
	update();
}

void Tree::item_edited(int p_column, TreeItem *p_item) {
	// Both fields are stored before the signal so that its handlers can read them through
	// get_edited() and get_edited_column().
	edited_item = p_item;
	edited_col = p_column;
	emit_signal("item_edited");
}

// Visits p_current and its subtree depth-first, marking and unmarking cells. Without r_in_range,
// cells other than the target are cleared. With it, the walk selects the rows between p_selected
// and p_prev, and the flag is shared by the whole recursion. For rows A to E with B as p_prev and
// D as p_selected, B opens the range, C lies inside and D closes it; A and E keep their marks.
void Tree::select_single_item(TreeItem *p_selected, TreeItem *p_current, int p_col, TreeItem *p_prev, bool *r_in_range) {
	bool switched = false;
	// Either end may come first in the tree, so whichever is met first opens the range. switched
	// records that this row opened it, so that the check after the cells does not close it again
	// at once.
	if (r_in_range && !*r_in_range && (p_current == p_selected || p_current == p_prev)) {
		*r_in_range = true;
		switched = true;
	}
	for (int i = 0; i < columns.size() && i < p_current->cells.size(); i++) {
		TreeItem::Cell &c = p_current->cells[i];
		// Unselectable cells are passed over in each mode, so their stored mark is neither set nor
		// cleared.
		if (!c.selectable)
			continue;
		if (select_mode == SELECT_ROW) {
			// In row mode p_col is ignored: the selectable cells of the chosen row are marked
			// together and the cursor column is 0.
			if (p_selected == p_current && !c.selected) {
				c.selected = true;
				selected_item = p_selected;
				selected_col = 0;
				emit_signal("item_selected");
			} else if (p_selected != p_current) {
				c.selected = false;
			}
		} else if (p_selected == p_current && i == p_col) {
			if (c.selected) {
				// The target is marked already, so in multi mode the cursor moves to it, and a
				// signal goes out only if the cursor really changed place.
				if (select_mode == SELECT_MULTI && (selected_item != p_selected || selected_col != i)) {
					selected_item = p_selected;
					selected_col = i;
					emit_signal("cell_selected");
				}
			} else {
				c.selected = true;
				// The cursor is updated before the signals, so a handler that asks the tree for
				// its selection sees the new one.
				selected_item = p_selected;
				selected_col = i;
				emit_signal("cell_selected");
				if (select_mode == SELECT_MULTI)
					emit_signal("multi_selected", p_current, i, true);
			}
		} else if (!r_in_range) {
			// multi_selected is sent for cells that were marked, before the mark goes; cells that
			// were not marked stay silent.
			if (select_mode == SELECT_MULTI && c.selected)
				emit_signal("multi_selected", p_current, i, false);
			c.selected = false;
		} else if (*r_in_range && !c.selected) {
			c.selected = true;
			emit_signal("multi_selected", p_current, i, true);
		}
	}
	// Closing the range after the cells have been handled makes the end row part of it.
	if (r_in_range && *r_in_range && !switched && (p_current == p_selected || p_current == p_prev))
		*r_in_range = false;
	for (TreeItem *c = p_current->childs; c; c = c->next)
		select_single_item(p_selected, c, p_col, p_prev, r_in_range);
}

// ---- Tree: state and columns ----

void Tree::set_hide_root(bool p_enabled) {
	hide_root = p_enabled;
	// Hiding the root takes its row away, so computed row positions no longer hold.
	layout_version++;
	update();
}

// Goes along siblings in a loop and down into children by recursion, so the stack depth follows
// the depth of the tree and not its length. A null item ends it, which covers an empty tree.
void Tree::_resize_cells(TreeItem *p_item, int p_columns) {
	for (; p_item; p_item = p_item->next) {
		p_item->cells.resize(p_columns);
		_resize_cells(p_item->childs, p_columns);
	}
}

void Tree::set_columns(int p_columns) {
	// There is at least one column at any time; the constructor starts with one.
	ERR_FAIL_COND(p_columns<1);
	ERR_FAIL_COND(blocked>0);
	columns.resize(p_columns);
	_resize_cells(root, p_columns);
	layout_version++;
	// Keeps the cursor column valid: going from 4 columns to 2 with the cursor in column 3 moves
	// it to column 1.
	if (selected_col >= p_columns)
		selected_col = p_columns - 1;
	update();
}

static const int64_t TREE_COLUMNS_WIDTH_BOUND = 268435456;

void Tree::set_column_min_width(int p_column, int p_min_width) {
	ERR_FAIL_INDEX(p_column, columns.size());
	if (p_min_width < 1)
		return;
	// The columns are laid out side by side in ints: together they stay
	// within the bound of a control's rectangle (2^28 pixels).
	int64_t others = 0;
	for (int i = 0; i < columns.size(); i++)
		others += i == p_column ? 0 : columns[i].min_width;
	ERR_FAIL_COND(others + p_min_width > TREE_COLUMNS_WIDTH_BOUND);
	columns[p_column].min_width = p_min_width;
	update();
}

void Tree::set_column_expand(int p_column, bool p_expand) {
	ERR_FAIL_INDEX(p_column, columns.size());
	columns[p_column].expand = p_expand;
	update();
}

int Tree::get_column_width(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, columns.size(), -1);
	if (!columns[p_column].expand)
		return columns[p_column].min_width;
	return _get_column_width(p_column, _get_column_layout());
}

// Works out once what the expanding columns share: the control's width less the background
// margins, a visible vertical scroll bar and the fixed columns. Callers that need several widths
// pass the same result to _get_column_width() instead of repeating this for each column.
Tree::ColumnLayout Tree::_get_column_layout() const {
	ColumnLayout layout;
	Ref<StyleBox> bg = get_stylebox("bg");
	layout.expand_area = (int)(get_size().width - (bg->get_margin(MARGIN_LEFT) + bg->get_margin(MARGIN_RIGHT)));
	VScrollBar *vbar = v_scroll.get();
	if (vbar && vbar->is_visible())
		layout.expand_area = (int)(layout.expand_area - vbar->get_combined_minimum_size().width);
	// Fixed columns take their width out of the area, while expanding ones add theirs to a total
	// that serves as the sum of weights. The area can become negative when the fixed columns are
	// too wide.
	for (int i = 0; i < columns.size(); i++) {
		if (columns[i].expand)
			layout.expanding_total += columns[i].min_width;
		else
			layout.expand_area -= columns[i].min_width;
	}
	return layout;
}

int Tree::_get_column_width(int p_column, const ColumnLayout &p_layout) const {
	const ColumnInfo &c = columns[p_column];
	// If the area cannot hold the minimum widths, which includes a negative area, expanding
	// columns fall back to their own minimum.
	if (!c.expand || p_layout.expand_area < p_layout.expanding_total)
		return c.min_width;
	// The minimum width acts as a weight: an area of 400 shared by columns with minimum widths 1
	// and 3 gives 100 and 300. The product is taken in 64 bits because two large widths would
	// overflow an int. Division rounds down, so three equal columns in 100 pixels get 33 each and
	// leave one pixel over.
	return (int)((int64_t)p_layout.expand_area * c.min_width / p_layout.expanding_total);
}

void Tree::set_column_title(int p_column, const String &p_title) {
	ERR_FAIL_INDEX(p_column, columns.size());
	columns[p_column].title = p_title;
	update();
}

String Tree::get_column_title(int p_column) const {
	ERR_FAIL_INDEX_V(p_column, columns.size(), "");
	return columns[p_column].title;
}

void Tree::set_column_titles_visible(bool p_show) {
	show_column_titles = p_show;
	update();
}

// ---- Tree: geometry ----

int Tree::_get_title_button_height() const {
	if (!show_column_titles)
		return 0;
	// The cell font: titles in their own font are centred in that height.
	Ref<Font> font = get_font("font");
	Ref<StyleBox> sb = get_stylebox("title_button_normal");
	return (int)((font.is_valid() ? font->get_height() : 0) + sb->get_minimum_size().height);
}

// The row is as tall as the largest of the font, the button textures and what each cell's mode
// displays, plus one vseparation. Callers that stack rows add a second vseparation: with a font
// height of 14 and a separation of 4 this returns 18, and rows start 22 pixels apart.
int Tree::compute_item_height(TreeItem *p_item) const {
	if (p_item == root && hide_root)
		return 0;
	Ref<Font> font = get_font("font");
	int height = font.is_valid() ? (int)font->get_height() : 0;
	for (int i = 0; i < columns.size() && i < p_item->cells.size(); i++) {
		const TreeItem::Cell &c = p_item->cells[i];
		for (int j = 0; j < c.buttons.size(); j++)
			height = MAX(height, (int)c.buttons[j].texture->get_height());
		switch (c.mode) {
			case TreeItem::CELL_MODE_CHECK:
				height = MAX(height, (int)get_icon("checked")->get_height());
				// A check cell can also carry an icon, so it goes on into the icon case.
				[[fallthrough]];
			case TreeItem::CELL_MODE_STRING:
			case TreeItem::CELL_MODE_ICON:
			case TreeItem::CELL_MODE_CUSTOM:
				if (c.icon.is_valid()) {
					Size2i s = Size2i(c.get_icon_size());
					// A wide icon is shrunk in proportion: 64 by 32 with a maximum width of 16
					// counts as 32 * 16 / 64 = 8 pixels high. A maximum of 0 means no limit.
					if (c.icon_max_w > 0 && s.width > c.icon_max_w)
						s.height = s.height * c.icon_max_w / s.width;
					height = MAX(height, s.height);
				}
				break;
			default: break;
		}
	}
	return height + get_constant("vseparation");
}

// Adds up the rows that come before the item, starting below the column titles and skipping the
// children of collapsed items. The scroll position is not subtracted. Each call walks the tree
// from the root, so its cost grows with the number of rows above.
int Tree::get_item_offset(TreeItem *p_item) const {
	int ofs = _get_title_button_height();
	int vsep = get_constant("vseparation");
	for (TreeItem *it = root; it;) {
		if (it == p_item)
			return ofs;
		ofs += compute_item_height(it) + vsep;
		if (it->childs && !it->collapsed) {
			it = it->childs;
		} else if (it->next) {
			it = it->next;
		} else {
			// No child and no sibling: climb to the nearest ancestor with a next sibling. Running
			// past the root sets it to null and ends the loop.
			while (it && !it->next)
				it = it->parent;
			it = it ? it->next : nullptr;
		}
	}
	// The item was not met, for example because it sits under a collapsed parent.
	return -1;
}

// Column -1 gives the whole row, as wide as the control; another column gives its cell. The
// position is in the tree's contents, without scrolling, and its y is -1 for an item that
// get_item_offset() does not find.
Rect2 Tree::get_item_rect(TreeItem *p_item, int p_column) const {
	ERR_FAIL_NULL_V(p_item, Rect2());
	ERR_FAIL_COND_V(p_item->tree!=this, Rect2());
	if (p_column != -1)
		ERR_FAIL_INDEX_V(p_column, columns.size(), Rect2());
	Rect2 r;
	r.pos.y = get_item_offset(p_item);
	r.size.height = compute_item_height(p_item);
	if (p_column == -1) {
		r.pos.x = 0;
		r.size.x = get_size().width;
	} else {
		const ColumnLayout layout = _get_column_layout();
		int x = 0;
		for (int i = 0; i < p_column; i++)
			x += _get_column_width(i, layout);
		r.pos.x = x;
		r.size.x = _get_column_width(p_column, layout);
	}
	return r;
}

Rect2 Tree::_get_item_rect(Object *p_item, int p_column) { return get_item_rect(Object::cast_to<TreeItem>(p_item), p_column); }

void Tree::ensure_cursor_is_visible() {
	if (!is_inside_tree() || !selected_item)
		return;
	int ofs = get_item_offset(selected_item);
	if (ofs == -1)
		return;
	HScrollBar *hbar = h_scroll.get();
	VScrollBar *vbar = v_scroll.get();
	if (!hbar || !vbar)
		return; // a script freed one: the tree scrolls no more
	int h = compute_item_height(selected_item) + get_constant("vseparation");
	int screen = (int)(get_size().height - hbar->get_combined_minimum_size().height);
	// If the row ends below the view, scroll just far enough to show its end: a row at 300 that is
	// 22 high in a view of 200 sets the bar to 122.
	if (ofs + h > vbar->get_val() + screen)
		vbar->set_val(ofs + h - screen);
	else if (vbar->get_val() > ofs)
		vbar->set_val(ofs);
}

// A bar a script freed counts as hidden.
Point2 Tree::get_scroll() const {
	Point2 ofs;
	HScrollBar *hbar = h_scroll.get();
	VScrollBar *vbar = v_scroll.get();
	if (hbar && hbar->is_visible())
		ofs.x = hbar->get_val();
	if (vbar && vbar->is_visible())
		ofs.y = vbar->get_val();
	return ofs;
}

LineEdit *Tree::get_text_editor() const { return text_editor.get(); }
HSlider *Tree::get_value_editor() const { return value_editor.get(); }
PopupMenu *Tree::get_popup_menu() const { return popup_menu.get(); }
HScrollBar *Tree::get_h_scroll() const { return h_scroll.get(); }
VScrollBar *Tree::get_v_scroll() const { return v_scroll.get(); }

void Tree::_scroll_moved(float p_value) { update(); }

// Finds the item and column under a point measured from the top of p_item's row. r_height returns
// the height used by the rows visited, which the caller takes off before trying the next sibling.
// A point beyond the last column hits nothing.
TreeItem *Tree::_find_item_at_pos(TreeItem *p_item, const Point2 &p_pos, int &r_column, int &r_height) const {
	Point2 pos = p_pos;
	if (root != p_item || !hide_root) {
		r_height = compute_item_height(p_item) + get_constant("vseparation");
		if (pos.y < r_height) {
			// Column edges count from x 0 on every row, whatever the indent.
			const ColumnLayout layout = _get_column_layout();
			for (int i = 0; i < columns.size(); i++) {
				int w = _get_column_width(i, layout);
				if (pos.x < w) {
					r_column = i;
					return p_item;
				}
				pos.x -= w;
			}
			return nullptr;
		}
		pos.y -= r_height;
	} else {
		// A hidden root takes no space, so the point passes to its children unchanged.
		r_height = 0;
	}
	if (p_item->collapsed)
		return nullptr;
	for (TreeItem *c = p_item->childs; c; c = c->next) {
		int h = 0;
		TreeItem *hit = _find_item_at_pos(c, pos, r_column, h);
		if (hit)
			return hit;
		pos.y -= h;
		r_height += h;
	}
	return nullptr;
}

String Tree::get_tooltip(const Point2 &p_pos) const {
	if (!root)
		return Control::get_tooltip(p_pos);
	Ref<StyleBox> bg = get_stylebox("bg");
	// Converts from control to content coordinates: take off the background's offset and the title
	// row, then add the scroll position. The test for the titles has to come before the scroll is
	// added, since titles do not scroll with the rows.
	Point2 pos = p_pos - bg->get_offset();
	pos.y -= _get_title_button_height();
	if (pos.y < 0)
		return Control::get_tooltip(p_pos);
	pos += get_scroll();
	int col = 0, h = 0;
	TreeItem *it = _find_item_at_pos(root, pos, col, h);
	if (!it)
		return Control::get_tooltip(p_pos);
	const TreeItem::Cell &c = it->cells[col];
	// A cell without a tooltip shows its own text, which helps when the column is too narrow for
	// it.
	return c.tooltip.empty() ? c.text : c.tooltip;
}

// ---- Tree: search ----

TreeItem *Tree::_search_item_text(TreeItem *p_at, const String &p_find, int *r_col, bool p_selectable, bool p_backwards) {
	if (p_find.empty())
		return nullptr;
	String find = p_find.to_lower();
	for (TreeItem *it = p_at; it; it = p_backwards ? it->get_prev_visible() : it->get_next_visible()) {
		for (int i = 0; i < columns.size() && i < it->cells.size(); i++) {
			const TreeItem::Cell &c = it->cells[i];
			if (c.text.to_lower().begins_with(find) && (!p_selectable || c.selectable)) {
				// r_col is optional and is written only on a hit.
				if (r_col)
					*r_col = i;
				return it;
			}
		}
	}
	return nullptr;
}

TreeItem *Tree::search_item_text(const String &p_find, int *r_col, bool p_selectable) {
	if (!root)
		return nullptr;
	return _search_item_text(root, p_find, r_col, p_selectable);
}

// Collects keys typed in quick succession into one prefix. With the default of 2000 ms, "a"
// followed by "b" after half a second searches for "ab"; after three seconds the search starts
// afresh with "b". Each search begins at the root, so a longer prefix may stay on the same item.
void Tree::_do_incr_search(const String &p_add) {
	uint64_t now = OS::get_singleton()->get_ticks_usec() / 1000;
	uint64_t interval = (int)_GLOBAL_DEF("gui/incr_search_max_interval_msec", 2000);
	if (now - last_keypress > interval)
		incr_search = p_add;
	else
		incr_search += p_add;
	last_keypress = now;
	// Left unset on purpose of the search: it is read only after the null check below, when a hit
	// has filled it in.
	int col;
	TreeItem *item = search_item_text(incr_search, &col, true);
	if (!item)
		return;
	item->select(col);
	ensure_cursor_is_visible();
}

// ---- Tree: bindings and construction ----

void Tree::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
		// Theme items can change in both cases, so the cached ones are fetched again.
		case NOTIFICATION_THEME_CHANGED: update_cache(); break;
		case NOTIFICATION_DRAW: _draw(); break;
		case NOTIFICATION_FOCUS_ENTER: focus_in_id = get_tree()->get_last_event_id(); break;
		case NOTIFICATION_MOUSE_EXIT:
			// Once the mouse has left, nothing may stay highlighted; the redraw is skipped if
			// nothing was.
			if (cache.hover_type != Cache::CLICK_NONE) {
				cache.hover_type = Cache::CLICK_NONE;
				update();
			}
			break;
		default: break;
	}
}

void Tree::_bind_methods() {
	// The names with a leading underscore are the ones the constructor passes to connect(), so
	// both places have to change together.
	ObjectTypeDB::bind_method("_input_event", &Tree::_input_event);
	ObjectTypeDB::bind_method("_popup_select", &Tree::popup_select);
	ObjectTypeDB::bind_method("_text_editor_enter", &Tree::text_editor_enter);
	ObjectTypeDB::bind_method("_value_editor_changed", &Tree::value_editor_changed);
	ObjectTypeDB::bind_method("_scroll_moved", &Tree::_scroll_moved);
	ObjectTypeDB::bind_method("clear", &Tree::clear);
	ObjectTypeDB::bind_method("create_item:TreeItem", &Tree::_create_item, Variant());
	ObjectTypeDB::bind_method("get_root:TreeItem", &Tree::get_root);
	ObjectTypeDB::bind_method("set_column_min_width", &Tree::set_column_min_width);
	ObjectTypeDB::bind_method("set_column_expand", &Tree::set_column_expand);
	ObjectTypeDB::bind_method("get_column_width", &Tree::get_column_width);
	ObjectTypeDB::bind_method("set_hide_root", &Tree::set_hide_root);
	ObjectTypeDB::bind_method("get_next_selected:TreeItem", &Tree::_get_next_selected);
	ObjectTypeDB::bind_method("get_selected:TreeItem", &Tree::get_selected);
	ObjectTypeDB::bind_method("get_selected_column", &Tree::get_selected_column);
	ObjectTypeDB::bind_method("get_pressed_button", &Tree::get_pressed_button);
	ObjectTypeDB::bind_method("set_select_mode", &Tree::set_select_mode);
	ObjectTypeDB::bind_method("set_columns", &Tree::set_columns);
	ObjectTypeDB::bind_method("get_columns", &Tree::get_columns);
	ObjectTypeDB::bind_method("get_edited:TreeItem", &Tree::get_edited);
	ObjectTypeDB::bind_method("get_edited_column", &Tree::get_edited_column);
	ObjectTypeDB::bind_method("get_custom_popup_rect", &Tree::get_custom_popup_rect);
	// Scripts that leave out the column get the rectangle of the whole row.
	ObjectTypeDB::bind_method("get_item_area_rect", &Tree::_get_item_rect, Variant(-1));
	ObjectTypeDB::bind_method("ensure_cursor_is_visible", &Tree::ensure_cursor_is_visible);
	ObjectTypeDB::bind_method("set_column_titles_visible", &Tree::set_column_titles_visible);
	ObjectTypeDB::bind_method("are_column_titles_visible", &Tree::are_column_titles_visible);
	ObjectTypeDB::bind_method("set_column_title", &Tree::set_column_title);
	ObjectTypeDB::bind_method("get_column_title", &Tree::get_column_title);
	ObjectTypeDB::bind_method("get_scroll", &Tree::get_scroll);

	const StringName type = get_type_static();
	ObjectTypeDB::add_signal(type, MethodInfo("item_selected"));
	ObjectTypeDB::add_signal(type, MethodInfo("cell_selected"));
	ObjectTypeDB::add_signal(type, MethodInfo("multi_selected", PropertyInfo(Variant::OBJECT, "item"), PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::BOOL, "selected")));
	ObjectTypeDB::add_signal(type, MethodInfo("item_edited"));
	ObjectTypeDB::add_signal(type, MethodInfo("item_collapsed", PropertyInfo(Variant::OBJECT, "item")));
	ObjectTypeDB::add_signal(type, MethodInfo("button_pressed", PropertyInfo(Variant::OBJECT, "item"), PropertyInfo(Variant::INT, "column"), PropertyInfo(Variant::INT, "id")));
	ObjectTypeDB::add_signal(type, MethodInfo("custom_popup_edited", PropertyInfo(Variant::BOOL, "arrow_clicked")));
	ObjectTypeDB::add_signal(type, MethodInfo("item_activated"));
	ObjectTypeDB::bind_integer_constant(type, "SELECT_SINGLE", SELECT_SINGLE);
	ObjectTypeDB::bind_integer_constant(type, "SELECT_ROW", SELECT_ROW);
	ObjectTypeDB::bind_integer_constant(type, "SELECT_MULTI", SELECT_MULTI);
}

Tree::Tree() {
	// Items created before any set_columns() call need a column for their cells.
	columns.resize(1);
	set_focus_mode(FOCUS_ALL);

	PopupMenu *menu = memnew(PopupMenu);
	// The tree owns its helper controls as children and also keeps a handle to each, through which
	// a control that has been freed reads as null.
	popup_menu = menu;
	menu->hide();
	add_child(menu);
	// As a top-level control the menu is placed apart from the tree's own position; the same goes
	// for the two editors below.
	menu->set_as_toplevel(true);
	LineEdit *editor = memnew(LineEdit);
	text_editor = editor;
	add_child(editor);
	editor->set_as_toplevel(true);
	editor->hide();
	HSlider *slider = memnew(HSlider);
	value_editor = slider;
	add_child(slider);
	slider->set_as_toplevel(true);
	slider->hide();
	HScrollBar *hbar = memnew(HScrollBar);
	VScrollBar *vbar = memnew(VScrollBar);
	h_scroll = hbar;
	v_scroll = vbar;
	add_child(hbar);
	add_child(vbar);
	// Shown by the layout when the rows need them.
	hbar->hide();
	vbar->hide();
	hbar->connect("value_changed", this, "_scroll_moved");
	vbar->connect("value_changed", this, "_scroll_moved");
	editor->connect("text_entered", this, "_text_editor_enter");
	menu->connect("item_pressed", this, "_popup_select");
	slider->connect("value_changed", this, "_value_editor_changed");
	set_stop_mouse(true);
}

Tree::~Tree() {
	// Freed here, while the Tree's members still exist, because the items' destructors write to
	// layout_version, root and the cursor fields.
	if (root)
		memdelete(root);
}
