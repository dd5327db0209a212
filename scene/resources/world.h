/*************************************************************************/
/*  world.h                                                              */
/*************************************************************************/
// The resource a 3D scene lives in: the visual-server scenario, the 3D
// physics space and the positional sound space, plus the visibility indexer
// that tells 3D visibility notifiers when the current cameras of the
// viewports showing this world start or stop seeing them.
//
// Viewports own or share a World and hand it to the 3D nodes below them; the
// server objects live exactly as long as the World. Main thread only.
#ifndef VARLO_SCENE_RESOURCES_WORLD_H
#define VARLO_SCENE_RESOURCES_WORLD_H

#include "core/math/aabb.h"
#include "core/resource.h"
#include "core/rid.h"
#include "scene/resources/spatial_indexer.h"

#include <cstdint>

class Camera;
class Environment;
class VisibilityNotifier;

/// Scenario, spaces and 3D visibility indexer of a 3D scene.
class World : public Resource {
	OBJ_TYPE(World, Resource);

public:
	/// The indexer as this world instantiates it.
	typedef SpatialIndexer<VisibilityNotifier, Camera> Indexer;

private:
	RID space; // the 3D physics space; empty without a 3D physics server
	RID scenario;
	RID sound_space; // the positional sound space; empty until that server exists
	Indexer *indexer;
	Ref<Environment> environment;

protected:
	static void _bind_methods();

public:
	/// Registers the base extension "wrd" for the type.
	static void register_custom_data_to_otdb();

	/// A camera that became the current camera of a viewport of this world.
	void _register_camera(Camera *p_camera);
	/// The current camera's view changed.
	void _update_camera(Camera *p_camera);
	/// A camera that stopped being current.
	void _remove_camera(Camera *p_camera);
	/// A visibility notifier entering the world, with its world box.
	void _register_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect);
	/// A notifier whose world box changed.
	void _update_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect);
	/// A notifier leaving the world.
	void _remove_notifier(VisibilityNotifier *p_notifier);
	/// Runs the visibility pass for the scene tree's frame number p_frame; at
	/// most one pass per frame number, however many viewports call it.
	void _update(uint64_t p_frame);

	/// The 3D physics space.
	RID get_space() const;
	/// The visual-server scenario.
	RID get_scenario() const;
	/// The positional sound space.
	RID get_sound_space() const;

	/// The scenario's environment; null clears it.
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const;

	/// "wrd".
	String get_base_extension() const override;

	World();
	~World();
};

#endif // VARLO_SCENE_RESOURCES_WORLD_H
