/*************************************************************************/
/*  spatial_indexer_2d.h                                                 */
/*************************************************************************/
// Which registered viewports cover which 2D visibility notifiers.
//
// The canvas is cut into square cells of 100 units; a sparse map records the
// notifiers that touch each cell, counted once per rectangle that put them
// there. Each pass walks the cells inside every viewport's visible rectangle
// and tells a notifier once when a viewport starts covering one of its cells
// and once when it stops (or either goes). Coverage is decided per cell, not
// per rectangle. A pass runs on every call that finds something changed.
//
// Cell coordinates truncate toward zero, so cell 0 of each axis spans -100 to
// +100 exclusive; notifiers and viewports use the same rule and meet in the
// same cells. The end corner of a rectangle is included, even on a border.
//
// A notifier whose rectangle spans more than LARGE_CELLS cells (one a script
// scaled to 1e30 would fill millions) is kept out of the cells: each pass
// tests its cell range against every viewport's, which decides coverage as
// the cells would, and tells it after the notifiers found in cells.
//
// The notifier and viewport types are parameters so that the indexer does
// not depend on the 2D node classes: a notifier answers _enter_viewport(V *)
// and _exit_viewport(V *); a viewport is only a key. The calls go through
// SpatialIndexer2DCalls, which an owner may specialise. Callbacks run
// synchronously; one may change the indexer (see _update).
#ifndef VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_2D_H
#define VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_2D_H

#include "core/error_macros.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/typedefs.h"
#include "core/vector.h"

#include <algorithm>
#include <cstdint>

/// How SpatialIndexer2D reaches its notifiers.
template <class N, class V>
struct SpatialIndexer2DCalls {
	/// Tells p_notifier that p_viewport started covering it.
	static void enter(N *p_notifier, V *p_viewport) { p_notifier->_enter_viewport(p_viewport); }
	/// Tells p_notifier that p_viewport stopped covering it.
	static void exit(N *p_notifier, V *p_viewport) { p_notifier->_exit_viewport(p_viewport); }
};

/// Sparse grid of visibility notifiers tested against registered viewports.
template <class N, class V>
class SpatialIndexer2D {
public:
	/// A cell's coordinates; ordered by the unsigned number whose low half
	/// holds the bits of x and whose high half those of y.
	struct CellKey {
		int32_t x = 0;
		int32_t y = 0;

		/// The 64-bit key the cells are ordered by.
		uint64_t key() const { return (uint64_t)(uint32_t)x | ((uint64_t)(uint32_t)y << 32); }
		bool operator<(const CellKey &p_other) const { return key() < p_other.key(); }
		bool operator==(const CellKey &p_other) const { return key() == p_other.key(); }

		CellKey() {}
		CellKey(int32_t p_x, int32_t p_y) :
				x(p_x), y(p_y) {}
	};

	/// How many times a notifier was counted into a cell.
	struct CellRef {
		int32_t ref = 0;
	};

	/// The notifiers touching one cell.
	struct CellData {
		Map<N *, CellRef> notifiers;
	};

	/// A registered viewport: the notifiers it covers, with the pass that last
	/// found each, and its visible rectangle in canvas coordinates.
	struct ViewportData {
		Map<N *, uint64_t> notifiers;
		Rect2 rect;
	};

	/// Edge length of a cell in canvas units.
	enum { CELL_SIZE = 100 };
	/// The most cells a notifier is counted into; a larger one is tested
	/// by its range.
	enum { LARGE_CELLS = 4096 };

private:
	typedef SpatialIndexer2DCalls<N, V> Calls;

	Map<CellKey, CellData> cells;
	int32_t cell_size = CELL_SIZE;
	Map<N *, Rect2> notifiers;
	Map<V *, ViewportData> viewports;
	bool changed = false;
	uint64_t pass = 0;

	SpatialIndexer2D(const SpatialIndexer2D &) = delete;
	SpatialIndexer2D &operator=(const SpatialIndexer2D &) = delete;

	// Truncates toward zero; values beyond the int range (and NaN, as 0) are
	// pinned so the conversion stays defined.
	static int32_t _to_int(real_t p_value) {
		if (!(p_value == p_value))
			return 0;
		if (p_value <= -2147483648.0)
			return INT32_MIN;
		if (p_value >= 2147483647.0)
			return INT32_MAX;
		return (int32_t)p_value;
	}

	// Calls p_visit on each existing cell of the range, x outer and y inner,
	// both ascending. Walks the range or, when it holds more cells than
	// exist (a zoomed-out view), the existing cells, collected and sorted.
	template <class F>
	void _for_cells_in_range(const CellKey &p_begin, const CellKey &p_end, F p_visit) {
		typedef typename Map<CellKey, CellData>::Element CellE;
		if (p_end.x < p_begin.x || p_end.y < p_begin.y)
			return;
		uint64_t width = (uint64_t)((int64_t)p_end.x - p_begin.x + 1);
		uint64_t height = (uint64_t)((int64_t)p_end.y - p_begin.y + 1);
		if (width * height <= (uint64_t)cells.size()) {
			for (int64_t i = p_begin.x; i <= p_end.x; i++) {
				for (int64_t j = p_begin.y; j <= p_end.y; j++) {
					CellE *C = cells.find(CellKey((int32_t)i, (int32_t)j));
					if (C)
						p_visit(C);
				}
			}
			return;
		}
		Vector<CellE *> found;
		for (CellE *C = cells.front(); C; C = C->next()) {
			const CellKey &k = C->key();
			if (k.x >= p_begin.x && k.x <= p_end.x && k.y >= p_begin.y && k.y <= p_end.y)
				found.push_back(C);
		}
		std::sort(found.ptr(), found.ptr() + found.size(), [](const CellE *a, const CellE *b) {
			return a->key().x != b->key().x ? a->key().x < b->key().x : a->key().y < b->key().y;
		});
		for (int c = 0; c < found.size(); c++)
			p_visit(found[c]);
	}

	// Whether p_rect spans more than LARGE_CELLS cells.
	bool _is_large(const Rect2 &p_rect) const {
		CellKey begin, end;
		cell_range(p_rect, &begin, &end);
		const uint64_t width = end.x < begin.x ? 0 : (uint64_t)((int64_t)end.x - begin.x + 1);
		const uint64_t height = end.y < begin.y ? 0 : (uint64_t)((int64_t)end.y - begin.y + 1);
		return width * height > (uint64_t)LARGE_CELLS;
	}

	void _notifier_update_cells(N *p_notifier, const Rect2 &p_rect, bool p_add) {
		if (_is_large(p_rect))
			return; // tested by its range at each pass
		CellKey begin, end;
		cell_range(p_rect, &begin, &end);
		for (int64_t i = begin.x; i <= end.x; i++) {
			for (int64_t j = begin.y; j <= end.y; j++) {
				CellKey ck((int32_t)i, (int32_t)j);
				typename Map<CellKey, CellData>::Element *E = cells.find(ck);
				if (p_add) {
					if (!E)
						E = cells.insert(ck, CellData());
					if (!E)
						continue; // out of memory: reported by the map
					typename Map<N *, CellRef>::Element *R = E->get().notifiers.find(p_notifier);
					if (!R)
						R = E->get().notifiers.insert(p_notifier, CellRef());
					if (R)
						R->get().ref++;
				} else {
					ERR_CONTINUE(!E);
					typename Map<N *, CellRef>::Element *R = E->get().notifiers.find(p_notifier);
					if (!R)
						continue;
					R->get().ref--;
					if (R->get().ref == 0) {
						E->get().notifiers.erase(R);
						if (E->get().notifiers.empty())
							cells.erase(E);
					}
				}
			}
		}
	}

public:
	/// The first and last cell (both included) that p_rect touches.
	void cell_range(const Rect2 &p_rect, CellKey *r_begin, CellKey *r_end) const {
		Vector2 e = p_rect.pos + p_rect.size;
		*r_begin = CellKey(_to_int(p_rect.pos.x) / cell_size, _to_int(p_rect.pos.y) / cell_size);
		*r_end = CellKey(_to_int(e.x) / cell_size, _to_int(e.y) / cell_size);
	}

	/// Registers a notifier with its canvas rectangle; viewports learn of it
	/// at the next pass.
	void _notifier_add(N *p_notifier, const Rect2 &p_rect) {
		ERR_FAIL_COND(notifiers.has(p_notifier));
		notifiers.insert(p_notifier, p_rect);
		_notifier_update_cells(p_notifier, p_rect, true);
		changed = true;
	}

	/// Moves a registered notifier; an unchanged rectangle changes nothing.
	void _notifier_update(N *p_notifier, const Rect2 &p_rect) {
		typename Map<N *, Rect2>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		if (E->get() == p_rect)
			return;
		// In before out, so cells of both ranges never empty in between.
		_notifier_update_cells(p_notifier, p_rect, true);
		_notifier_update_cells(p_notifier, E->get(), false);
		E->get() = p_rect;
		changed = true;
	}

	/// Unregisters a notifier; every viewport that covered it exits at once.
	void _notifier_remove(N *p_notifier) {
		typename Map<N *, Rect2>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		_notifier_update_cells(p_notifier, E->get(), false);
		notifiers.erase(E);

		Vector<V *> removed;
		for (typename Map<V *, ViewportData>::Element *F = viewports.front(); F; F = F->next()) {
			if (F->get().notifiers.erase(p_notifier))
				removed.push_back(F->key());
		}
		for (int i = 0; i < removed.size(); i++)
			Calls::exit(p_notifier, removed[i]);
		changed = true;
	}

	/// Registers a viewport with its visible rectangle.
	void _add_viewport(V *p_viewport, const Rect2 &p_rect) {
		ERR_FAIL_COND(viewports.has(p_viewport));
		ViewportData vd;
		vd.rect = p_rect;
		viewports.insert(p_viewport, vd);
		changed = true;
	}

	/// Moves a registered viewport's visible rectangle; an unchanged one
	/// changes nothing.
	void _update_viewport(V *p_viewport, const Rect2 &p_rect) {
		typename Map<V *, ViewportData>::Element *E = viewports.find(p_viewport);
		ERR_FAIL_COND(!E);
		if (E->get().rect == p_rect)
			return;
		E->get().rect = p_rect;
		changed = true;
	}

	/// Unregisters a viewport; every notifier it covered exits at once.
	void _remove_viewport(V *p_viewport) {
		ERR_FAIL_COND(!viewports.has(p_viewport));
		typename Map<V *, ViewportData>::Element *E = viewports.find(p_viewport);
		Vector<N *> covered;
		for (typename Map<N *, uint64_t>::Element *F = E->get().notifiers.front(); F; F = F->next())
			covered.push_back(F->key());
		for (int i = 0; i < covered.size(); i++)
			Calls::exit(covered[i], p_viewport);
		viewports.erase(p_viewport);
	}

	/// Runs a pass when something changed since the last one. A callback may
	/// move, add or remove notifiers and viewports (a script that frees a
	/// node does): the pass works from keys taken before the calls, checks
	/// each one is still registered before telling it, and a change made
	/// during the pass asks for the next one.
	void _update() {
		if (!changed)
			return;
		changed = false;

		Vector<V *> keys;
		for (typename Map<V *, ViewportData>::Element *E = viewports.front(); E; E = E->next())
			keys.push_back(E->key());

		Vector<N *> entered;
		Vector<N *> exited;
		for (int k = 0; k < keys.size(); k++) {
			V *viewport = keys[k];
			typename Map<V *, ViewportData>::Element *E = viewports.find(viewport);
			if (!E)
				continue;
			CellKey begin, end;
			cell_range(E->get().rect, &begin, &end);
			pass++;
			Map<N *, uint64_t> &covered = E->get().notifiers;

			entered.clear();
			exited.clear();
			uint64_t current = pass;
			auto found = [&covered, &entered, current](N *p_notifier) {
				typename Map<N *, uint64_t>::Element *G = covered.find(p_notifier);
				if (G) {
					G->get() = current;
				} else {
					covered.insert(p_notifier, current);
					entered.push_back(p_notifier);
				}
			};
			_for_cells_in_range(begin, end, [&found](typename Map<CellKey, CellData>::Element *C) {
				for (typename Map<N *, CellRef>::Element *F = C->get().notifiers.front(); F; F = F->next())
					found(F->key());
			});
			for (typename Map<N *, Rect2>::Element *L = notifiers.front(); L; L = L->next()) {
				if (!_is_large(L->get()))
					continue;
				CellKey lb, le;
				cell_range(L->get(), &lb, &le);
				if (lb.x <= end.x && le.x >= begin.x && lb.y <= end.y && le.y >= begin.y)
					found(L->key());
			}
			for (typename Map<N *, uint64_t>::Element *F = covered.front(); F; F = F->next()) {
				if (F->get() != pass)
					exited.push_back(F->key());
			}

			// A notifier counts as covered only once it is told: one removed
			// by an earlier call of this pass is then neither told it
			// entered nor that it exited.
			for (int i = 0; i < entered.size(); i++)
				covered.erase(entered[i]);
			for (int i = 0; i < entered.size(); i++) {
				typename Map<V *, ViewportData>::Element *G = viewports.find(viewport);
				if (!G || !notifiers.has(entered[i]) || G->get().notifiers.has(entered[i]))
					continue;
				G->get().notifiers.insert(entered[i], current);
				Calls::enter(entered[i], viewport);
			}
			for (int i = 0; i < exited.size(); i++) {
				typename Map<V *, ViewportData>::Element *G = viewports.find(viewport);
				if (!G || !G->get().notifiers.erase(exited[i]))
					continue;
				Calls::exit(exited[i], viewport);
			}
		}
	}

	SpatialIndexer2D() {}
};

#endif // VARLO_SCENE_RESOURCES_SPATIAL_INDEXER_2D_H
