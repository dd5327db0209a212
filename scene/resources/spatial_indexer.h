/*************************************************************************/
/*  spatial_indexer.h                                                    */
/*************************************************************************/
// Which registered cameras see which 3D visibility notifiers.
//
// Notifier boxes live in an octree; each pass culls it against the frustum of
// every registered camera and tells a notifier once when a camera starts
// seeing it and once when that camera stops (or either goes). A pass runs at
// most once per frame number, and only when a notifier or camera changed
// since the previous one.
//
// The notifier and camera types are parameters so that the indexer does not
// depend on the 3D node classes: a notifier answers _enter_camera(C *) and
// _exit_camera(C *), a camera get_frustum() with its planes in world
// coordinates. The calls go through SpatialIndexerCalls, which an owner may
// specialise. Callbacks run synchronously inside the indexer's operations
// and must not call back into the same indexer.
#ifndef VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_H
#define VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_H

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/aabb.h"
#include "core/math/octree.h"
#include "core/math/plane.h"
#include "core/typedefs.h"
#include "core/vector.h"

#include <cstdint>

/// How SpatialIndexer reaches its notifiers and cameras.
template <class N, class C>
struct SpatialIndexerCalls {
	/// Tells p_notifier that p_camera started seeing it.
	static void enter(N *p_notifier, C *p_camera) { p_notifier->_enter_camera(p_camera); }
	/// Tells p_notifier that p_camera stopped seeing it.
	static void exit(N *p_notifier, C *p_camera) { p_notifier->_exit_camera(p_camera); }
	/// The camera's frustum planes in world coordinates.
	static Vector<Plane> frustum(C *p_camera) { return p_camera->get_frustum(); }
};

/// Octree of visibility notifiers tested against registered cameras.
template <class N, class C>
class SpatialIndexer {
public:
	/// Most notifiers one camera can see in a pass; the rest count as outside.
	enum { CULL_MAX = 32768 };

	/// A registered notifier: its world box and its octree element.
	struct NotifierData {
		AABB aabb;
		OctreeElementID id = 0;
	};

	/// A registered camera: the notifiers it sees, with the pass that last
	/// found each inside its frustum.
	struct CameraData {
		Map<N *, uint64_t> notifiers;
	};

private:
	typedef SpatialIndexerCalls<N, C> Calls;

	Octree<N> octree;
	Map<N *, NotifierData> notifiers;
	Map<C *, CameraData> cameras;
	// Allocated once; every pass reuses it.
	Vector<N *> cull;
	bool changed = false;
	uint64_t pass = 0;
	uint64_t last_frame = 0;

	SpatialIndexer(const SpatialIndexer &) = delete;
	SpatialIndexer &operator=(const SpatialIndexer &) = delete;

public:
	/// Registers a notifier with its world box; cameras learn of it at the
	/// next pass.
	void _notifier_add(N *p_notifier, const AABB &p_rect) {
		ERR_FAIL_COND(notifiers.has(p_notifier));
		NotifierData nd;
		nd.aabb = p_rect;
		nd.id = octree.create(p_notifier, p_rect, 0, false, 0, 1);
		notifiers.insert(p_notifier, nd);
		changed = true;
	}

	/// Moves a registered notifier's box; an unchanged box changes nothing.
	void _notifier_update(N *p_notifier, const AABB &p_rect) {
		typename Map<N *, NotifierData>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		if (E->get().aabb == p_rect)
			return;
		E->get().aabb = p_rect;
		octree.move(E->get().id, p_rect);
		changed = true;
	}

	/// Unregisters a notifier; every camera that saw it exits at once.
	void _notifier_remove(N *p_notifier) {
		typename Map<N *, NotifierData>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		octree.erase(E->get().id);
		notifiers.erase(E);

		// Collected first: the notifier's callbacks may look at the indexer's
		// owner, which must already be consistent.
		Vector<C *> removed;
		for (typename Map<C *, CameraData>::Element *F = cameras.front(); F; F = F->next()) {
			if (F->get().notifiers.erase(p_notifier))
				removed.push_back(F->key());
		}
		for (int i = 0; i < removed.size(); i++)
			Calls::exit(p_notifier, removed[i]);
		changed = true;
	}

	/// Registers a camera; it sees nothing until the next pass.
	void _add_camera(C *p_camera) {
		ERR_FAIL_COND(cameras.has(p_camera));
		cameras.insert(p_camera, CameraData());
		changed = true;
	}

	/// Marks a registered camera's view as changed for the next pass.
	void _update_camera(C *p_camera) {
		typename Map<C *, CameraData>::Element *E = cameras.find(p_camera);
		ERR_FAIL_COND(!E);
		changed = true;
	}

	/// Unregisters a camera; every notifier it saw exits at once.
	void _remove_camera(C *p_camera) {
		ERR_FAIL_COND(!cameras.has(p_camera));
		typename Map<C *, CameraData>::Element *E = cameras.find(p_camera);
		Vector<N *> seen;
		for (typename Map<N *, uint64_t>::Element *F = E->get().notifiers.front(); F; F = F->next())
			seen.push_back(F->key());
		for (int i = 0; i < seen.size(); i++)
			Calls::exit(seen[i], p_camera);
		cameras.erase(p_camera);
	}

	/// Runs a pass for frame p_frame, unless one already ran for that frame
	/// number or nothing changed since the last one.
	void _update(uint64_t p_frame) {
		if (p_frame == last_frame)
			return;
		last_frame = p_frame;
		if (!changed)
			return;

		Vector<N *> entered;
		Vector<N *> exited;
		for (typename Map<C *, CameraData>::Element *E = cameras.front(); E; E = E->next()) {
			pass++;
			C *camera = E->key();
			Map<N *, uint64_t> &seen = E->get().notifiers;

			Vector<Plane> planes = Calls::frustum(camera);
			int culled = octree.cull_convex(planes, cull.ptr(), cull.size(), 0xFFFFFFFF);

			entered.clear();
			exited.clear();
			for (int i = 0; i < culled; i++) {
				N *n = cull[i];
				typename Map<N *, uint64_t>::Element *F = seen.find(n);
				if (F) {
					F->get() = pass;
				} else {
					seen.insert(n, pass);
					entered.push_back(n);
				}
			}
			for (typename Map<N *, uint64_t>::Element *F = seen.front(); F; F = F->next()) {
				if (F->get() != pass)
					exited.push_back(F->key());
			}

			for (int i = 0; i < entered.size(); i++)
				Calls::enter(entered[i], camera);
			for (int i = 0; i < exited.size(); i++) {
				seen.erase(exited[i]);
				Calls::exit(exited[i], camera);
			}
		}
		changed = false;
	}

	SpatialIndexer() :
			octree(1.0) {
		cull.resize(CULL_MAX);
	}
};

#endif // VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_H
