/*************************************************************************/
/*  separator.h                                                          */
/*************************************************************************/
// Separator: a themed line across (HSeparator) or down (VSeparator) the
// middle of the control.
#ifndef VARLO_SCENE_GUI_SEPARATOR_H
#define VARLO_SCENE_GUI_SEPARATOR_H

#include "scene/gui/control.h"

/// Draws the "separator" style box as a centred line.
class Separator : public Control {
	OBJ_TYPE(Separator, Control);

protected:
	/// The line's direction, set by the concrete class.
	Orientation orientation = HORIZONTAL;

	void _notification(int p_what);
	static void _bind_methods() {}

public:
	/// (3, 3) with the component along the orientation set to "separation".
	virtual Size2 get_minimum_size() const override;
};

/// A horizontal line.
class HSeparator : public Separator {
	OBJ_TYPE(HSeparator, Separator);

public:
	HSeparator() { orientation = HORIZONTAL; }
};

/// A vertical line.
class VSeparator : public Separator {
	OBJ_TYPE(VSeparator, Separator);

public:
	VSeparator() { orientation = VERTICAL; }
};

#endif // VARLO_SCENE_GUI_SEPARATOR_H
