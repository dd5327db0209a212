/*************************************************************************/
/*  world_2d.h                                                           */
/*************************************************************************/
// The resource a 2D scene lives in: the visual-server canvas, the 2D physics
// space and the 2D positional sound space, plus the visibility indexer that
// tells 2D visibility notifiers when a viewport's visible rectangle starts or
// stops covering their cells.
//
// Every viewport and every canvas layer owns one; the server objects live
// exactly as long as the World2D. Main thread only.
#ifndef VARLO_SCENE_RESOURCES_WORLD_2D_H
#define VARLO_SCENE_RESOURCES_WORLD_2D_H

#include "core/math/math_2d.h"
#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/spatial_indexer_2d.h"

class Viewport;
class VisibilityNotifier2D;

/// Canvas, spaces and 2D visibility indexer of a 2D scene.
class World2D : public Resource {
	OBJ_TYPE(World2D, Resource);

public:
	/// The indexer as this world instantiates it.
	typedef SpatialIndexer2D<VisibilityNotifier2D, Viewport> Indexer;

private:
	RID canvas;
	RID space; // the 2D physics space; empty until the 2D physics server exists
	RID sound_space; // the 2D positional sound space; empty until that server exists
	Indexer *indexer;

protected:
	static void _bind_methods();

public:
	/// A viewport entering the tree (with an empty rectangle).
	void _register_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	/// A viewport's visible rectangle in canvas coordinates.
	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	/// A viewport leaving the tree.
	void _remove_viewport(Viewport *p_viewport);
	/// A notifier entering the tree, with its canvas rectangle.
	void _register_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect);
	/// A notifier whose rectangle or transform changed.
	void _update_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect);
	/// A notifier leaving the tree.
	void _remove_notifier(VisibilityNotifier2D *p_notifier);
	/// Runs the visibility pass when something changed since the last one.
	void _update();

	/// The visual-server canvas.
	RID get_canvas();
	/// The 2D physics space.
	RID get_space();
	/// The 2D positional sound space.
	RID get_sound_space();

	World2D();
	~World2D();
};

#endif // VARLO_SCENE_RESOURCES_WORLD_2D_H
