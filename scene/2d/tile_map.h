/*************************************************************************/
/*  tile_map.h                                                           */
/*************************************************************************/
// TileMap: tiles of a TileSet on an integer grid, drawn, collided, walked
// on and shadowed per quadrant (a square block of cells).
//
// Cells: a 16-bit x, y key and a 32-bit record (a 24-bit signed id and the
// flip_h, flip_v and transpose bits); coordinates outside -32768..32767 and
// ids outside the 24-bit range are refused, so every stored cell reads back
// as it was set and has its quadrant. The cells are saved as "tile_data":
// two ints per cell, (x & 0xFFFF) + 65536 y, then the id in bits 0-28 (24
// used) and the three flags in bits 29-31.
//
// Quadrants: one static (or kinematic) body holding the shapes of all its
// cells, one canvas item per run of cells with the same material, a
// navigation registration and a light occluder per cell whose tile has
// them. A cell change marks its quadrant dirty; dirty quadrants rebuild
// together in one deferred "_update_dirty_quadrants". Layout settings and
// the tile set's "changed" rebuild every quadrant.
//
//   tile_map.cpp ........... cells, coordinates, "tile_data", settings
//   tile_map_quadrants.cpp . quadrant life, rebuild, transforms, tree
#ifndef VARLO_SCENE_2D_TILE_MAP_H
#define VARLO_SCENE_2D_TILE_MAP_H

#include "core/self_list.h"
#include "core/vset.h"
#include "scene/2d/node_2d.h"
#include "scene/resources/tile_set.h"

class Navigation2D;

/// A grid of tiles from a TileSet.
class TileMap : public Node2D {
	OBJ_TYPE(TileMap, Node2D);

public:
	enum Mode : int {
		MODE_SQUARE,
		MODE_ISOMETRIC,
		MODE_CUSTOM
	};

	enum HalfOffset : int {
		HALF_OFFSET_X,
		HALF_OFFSET_Y,
		HALF_OFFSET_DISABLED,
	};

	enum TileOrigin : int {
		TILE_ORIGIN_TOP_LEFT,
		TILE_ORIGIN_CENTER
	};

	enum {
		INVALID_CELL = -1
	};

private:
	/// A cell key, ordered by y, then x.
	struct PosKey {
		int16_t x = 0;
		int16_t y = 0;
		bool operator<(const PosKey &p_k) const { return (y == p_k.y) ? x < p_k.x : y < p_k.y; }
		bool operator==(const PosKey &p_k) const { return x == p_k.x && y == p_k.y; }
		PosKey(int16_t p_x, int16_t p_y) :
				x(p_x), y(p_y) {}
		PosKey() {}
	};

	/// A cell: id in bits 0-23 (sign-extended when read), flip_h 24, flip_v
	/// 25, transpose 26.
	struct Cell {
		uint32_t bits = 0;
		int32_t id() const { return (int32_t)(bits << 8) >> 8; }
		bool flip_h() const { return bits & (1 << 24); }
		bool flip_v() const { return bits & (1 << 25); }
		bool transpose() const { return bits & (1 << 26); }
		void set(int32_t p_id, bool p_flip_h, bool p_flip_v, bool p_transpose) {
			bits = ((uint32_t)p_id & 0xFFFFFF) | (p_flip_h ? 1u << 24 : 0) | (p_flip_v ? 1u << 25 : 0) | (p_transpose ? 1u << 26 : 0);
		}
	};

	struct Quadrant {
		Vector2 pos;
		List<RID> canvas_items;
		RID body;
		SelfList<Quadrant> dirty_list;

		struct NavPoly {
			int id = 0;
			Matrix32 xform;
		};
		struct Occluder {
			RID id;
			Matrix32 xform;
		};

		Map<PosKey, NavPoly> navpoly_ids;
		Map<PosKey, Occluder> occluder_instances;
		VSet<PosKey> cells;
		// What the last rebuild drew, in the map's space; empty until then.
		Rect2 rect;
		bool has_rect = false;

		// A copy never takes the dirty-list link.
		void operator=(const Quadrant &q) {
			pos = q.pos;
			canvas_items = q.canvas_items;
			body = q.body;
			cells = q.cells;
			navpoly_ids = q.navpoly_ids;
			occluder_instances = q.occluder_instances;
			rect = q.rect;
			has_rect = q.has_rect;
		}
		Quadrant(const Quadrant &q) :
				dirty_list(this) { *this = q; }
		Quadrant() :
				dirty_list(this) {}
	};

	Ref<TileSet> tile_set;
	Size2i cell_size = Size2i(64, 64);
	int quadrant_size = 16;
	bool center_x = false;
	bool center_y = false;
	Mode mode = MODE_SQUARE;
	Matrix32 custom_transform;
	HalfOffset half_offset = HALF_OFFSET_DISABLED;
	bool use_kinematic = false;
	Navigation2D *navigation = nullptr; // found on entering the tree; not owned

	Map<PosKey, Cell> tile_map;
	Map<PosKey, Quadrant> quadrant_map;
	SelfList<Quadrant>::List dirty_quadrant_list;

	bool pending_update = false;
	Rect2 rect_cache;
	bool rect_cache_dirty = true;
	bool quadrant_order_dirty = false;
	bool y_sort_mode = false;
	float fp_adjust = 0.00001;
	float friction = 1;
	float bounce = 0;
	uint32_t collision_layer = 1;
	uint32_t collision_mask = 1;
	TileOrigin tile_origin = TILE_ORIGIN_TOP_LEFT;

	int _get_quadrant_size() const;
	// Cell (x, y)'s top-left corner with the half offset applied (unless
	// p_ignore_ofs), before the draw offset.
	Vector2 _map_to_world(int p_x, int p_y, bool p_ignore_ofs = false) const;
	Map<PosKey, Quadrant>::Element *_create_quadrant(const PosKey &p_qk);
	void _erase_quadrant(Map<PosKey, Quadrant>::Element *Q);
	void _make_quadrant_dirty(Map<PosKey, Quadrant>::Element *Q);
	void _recompute_rect_cache();
	void _update_quadrant_space(const RID &p_space);
	void _update_quadrant_transform();
	void _fix_cell_transform(Matrix32 &xform, const Cell &p_cell, const Vector2 &p_offset, const Size2 &p_sc);
	// The map's transform relative to the navigation node, or identity.
	Matrix32 _nav_relative() const;

	void _set_tile_data(const DVector<int> &p_data);
	DVector<int> _get_tile_data() const;
	void _set_old_cell_size(int p_size) { set_cell_size(Size2(p_size, p_size)); }
	int _get_old_cell_size() const { return cell_size.x; }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_tileset(const Ref<TileSet> &p_tileset);
	Ref<TileSet> get_tileset() const;

	/// Refused below 1 in either component; stored truncated.
	void set_cell_size(Size2 p_size);
	Size2 get_cell_size() const;
	/// Refused below 1.
	void set_quadrant_size(int p_size);
	int get_quadrant_size() const;
	void set_center_x(bool p_enable);
	bool get_center_x() const;
	void set_center_y(bool p_enable);
	bool get_center_y() const;

	/// Sets (or, with INVALID_CELL, erases) one cell. Coordinates outside
	/// -32768..32767 and ids outside -8388608..8388607 are refused.
	void set_cell(int p_x, int p_y, int p_tile, bool p_flip_x = false, bool p_flip_y = false, bool p_transpose = false);
	/// The cell's id, or INVALID_CELL.
	int get_cell(int p_x, int p_y) const;
	bool is_cell_x_flipped(int p_x, int p_y) const;
	bool is_cell_y_flipped(int p_x, int p_y) const;
	bool is_cell_transposed(int p_x, int p_y) const;

	Rect2 get_item_rect() const override;

	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const;
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const;
	void set_collision_use_kinematic(bool p_use_kinematic);
	bool get_collision_use_kinematic() const;
	void set_collision_friction(float p_friction);
	float get_collision_friction() const;
	void set_collision_bounce(float p_bounce);
	float get_collision_bounce() const;

	void set_mode(Mode p_mode);
	Mode get_mode() const;
	void set_half_offset(HalfOffset p_half_offset);
	HalfOffset get_half_offset() const;
	void set_tile_origin(TileOrigin p_tile_origin);
	TileOrigin get_tile_origin() const;
	void set_custom_transform(const Matrix32 &p_xform);
	Matrix32 get_custom_transform() const;

	/// The axes span one cell; the origin is cell (0, 0).
	Matrix32 get_cell_transform() const;
	/// Added to every quadrant's position.
	Vector2 get_cell_draw_offset() const;

	/// Components truncated toward zero.
	Vector2 map_to_world(const Vector2 &p_pos, bool p_ignore_ofs = false) const;
	Vector2 world_to_map(const Vector2 &p_pos) const;

	void set_y_sort_mode(bool p_enable);
	bool is_y_sort_mode_enabled() const;

	/// Vector2(x, y) of every used cell, in key order.
	Array get_used_cells() const;

	/// Erases every quadrant and every cell; no signal.
	void clear();

	void _clear_quadrants();
	void _recreate_quadrants();
	void _update_dirty_quadrants();

	TileMap();
	~TileMap();
};

#endif // VARLO_SCENE_2D_TILE_MAP_H
