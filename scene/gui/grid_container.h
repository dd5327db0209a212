/*************************************************************************/
/*  grid_container.h                                                     */
/*************************************************************************/
// GridContainer: children row by row in a fixed number of columns, each
// column as wide as its widest child and each row as tall as its tallest;
// columns and rows holding an expanding child share the spare room equally.
#ifndef VARLO_SCENE_GUI_GRID_CONTAINER_H
#define VARLO_SCENE_GUI_GRID_CONTAINER_H

#include "scene/gui/container.h"

/// Lays out its visible Control children in a grid.
class GridContainer : public Container {
	OBJ_TYPE(GridContainer, Container);

	/// Cells per row; never below 1.
	int columns = 1;

	/// Places every visible child in its cell.
	void _resort();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Stores the column count and re-sorts; a count below 1 is refused.
	void set_columns(int p_columns);
	int get_columns() const;

	/// Sum of the column widths and row heights plus the separations.
	virtual Size2 get_minimum_size() const override;

	GridContainer();
};

#endif // VARLO_SCENE_GUI_GRID_CONTAINER_H
