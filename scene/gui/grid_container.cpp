/*************************************************************************/
/*  grid_container.cpp                                                   */
/*************************************************************************/
// Grid layout: column widths, row heights and the shared spare room.
#include "scene/gui/grid_container.h"

#include "core/map.h"
#include "core/object_type_db.h"
#include "core/set.h"

namespace {

// Minimum widths per column and heights per row of the visible children.
struct GridMeasure {
	Map<int, int> col_minw;
	Map<int, int> row_minh;
	Set<int> col_expanded;
	Set<int> row_expanded;
	int max_col = 0;
	int max_row = 0;
};

GridMeasure grid_measure(const Container *p_grid, int p_columns) {
	GridMeasure m;
	int idx = 0;
	for (int i = 0; i < p_grid->get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(p_grid->get_child(i));
		if (!c || !c->is_visible())
			continue;
		int row = idx / p_columns;
		int col = idx % p_columns;
		Size2i ms = Size2i(Container::_child_minimum_size(c));
		if (!m.col_minw.has(col) || m.col_minw[col] < ms.width)
			m.col_minw[col] = ms.width;
		if (!m.row_minh.has(row) || m.row_minh[row] < ms.height)
			m.row_minh[row] = ms.height;
		if (c->get_h_size_flags() & Control::SIZE_EXPAND)
			m.col_expanded.insert(col);
		if (c->get_v_size_flags() & Control::SIZE_EXPAND)
			m.row_expanded.insert(row);
		m.max_col = MAX(m.max_col, col);
		m.max_row = MAX(m.max_row, row);
		idx++;
	}
	return m;
}

// Sum of the column widths (or row heights) plus p_sep between them.
float grid_total(const Map<int, int> &p_mins, int p_max_index, int p_sep) {
	float total = 0;
	for (const Map<int, int>::Element *E = p_mins.front(); E; E = E->next())
		total += E->get();
	return total + p_sep * p_max_index;
}

} // namespace

void GridContainer::_resort() {
	int sep = get_constant("separation");
	Size2 size = get_size();
	GridMeasure m = grid_measure(this, columns);
	Size2 ms(grid_total(m.col_minw, m.max_col, sep), grid_total(m.row_minh, m.max_row, sep));

	int expand_cols = m.col_expanded.size();
	int expand_rows = m.row_expanded.size();
	int col_expand = expand_cols ? (int)((size.width - ms.width) / expand_cols) : 0;
	int row_expand = expand_rows ? (int)((size.height - ms.height) / expand_rows) : 0;

	int col_ofs = 0;
	int row_ofs = 0;
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible())
			continue;
		int row = idx / columns;
		int col = idx % columns;
		if (col == 0) {
			col_ofs = 0;
			if (row > 0)
				row_ofs += m.row_minh[row - 1] + sep + (m.row_expanded.has(row - 1) ? row_expand : 0);
		}
		Size2 cell(m.col_minw[col] + (m.col_expanded.has(col) ? col_expand : 0), m.row_minh[row] + (m.row_expanded.has(row) ? row_expand : 0));
		fit_child_in_rect(c, Rect2(Point2(col_ofs, row_ofs), cell));
		col_ofs += m.col_minw[col] + sep + (m.col_expanded.has(col) ? col_expand : 0);
		idx++;
	}
}

Size2 GridContainer::get_minimum_size() const {
	int sep = get_constant("separation");
	GridMeasure m = grid_measure(this, columns);
	if (m.col_minw.empty())
		return Size2();
	return Size2(grid_total(m.col_minw, m.max_col, sep), grid_total(m.row_minh, m.max_row, sep));
}

void GridContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_SORT_CHILDREN)
		_resort();
}

void GridContainer::set_columns(int p_columns) {
	// Cells are found by dividing by the count: zero or less has no layout.
	ERR_FAIL_COND(p_columns < 1);
	columns = p_columns;
	queue_sort();
}

int GridContainer::get_columns() const {
	return columns;
}

void GridContainer::_bind_methods() {
	ObjectTypeDB::bind_method("set_columns", &GridContainer::set_columns);
	ObjectTypeDB::bind_method("get_columns", &GridContainer::get_columns);
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::INT, "columns", PROPERTY_HINT_RANGE, "1,1024,1"), "set_columns", "get_columns");
}

GridContainer::GridContainer() {
	// Clicks on the gaps between cells reach the controls behind.
	set_stop_mouse(false);
}
