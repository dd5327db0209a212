/*************************************************************************/
/*  tile_map.cpp                                                         */
/*************************************************************************/
// The tile map's cells, coordinates, "tile_data", settings and bindings;
// the quadrants are in tile_map_quadrants.cpp.
#include "scene/2d/tile_map.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

// Ids a cell's 24 bits hold; -1 among them erases.
static const int TILE_MAP_ID_MIN = -8388608;
// The two limits are -2^23 and 2^23 - 1, the span of a signed 24-bit integer. One step further,
// 8388608 would have the same 24 bits as -8388608.
static const int TILE_MAP_ID_MAX = 8388607;

// ---- Settings -------------------------------------------------------------------

void TileMap::set_tileset(const Ref<TileSet> &p_tileset) {
	// The old set is disconnected while the field still refers to it, and the quadrants built from
	// it are dropped before it is replaced. A later "changed" from the new set rebuilds them
	// through the same method that ends this one.
	if (tile_set.is_valid())
		tile_set->disconnect("changed", this, "_recreate_quadrants");
	_clear_quadrants();
	tile_set = p_tileset;
	if (tile_set.is_valid())
		tile_set->connect("changed", this, "_recreate_quadrants");
	else
		clear();
	// With a null set the branch above has also erased the cells themselves, so assigning null and
	// then a set again does not bring the map back.
	_recreate_quadrants();
	emit_signal("settings_changed");
}

Ref<TileSet> TileMap::get_tileset() const {
	return tile_set;
}

void TileMap::set_cell_size(Size2 p_size) {
	// The size is cut to whole units below, so anything under 1 would become 0 and flatten the
	// square and isometric transforms, which world_to_map has to invert.
	ERR_FAIL_COND(p_size.x<1 || p_size.y<1);
	// Not NaN, not beyond the int range (the checks above pass infinity).
	ERR_FAIL_COND(!(p_size.x <= 8192 * 1024) || !(p_size.y <= 8192 * 1024));
	// Dropped while the old size is still in force, then rebuilt with the new one. 32.9 is stored
	// as 32, and that is what get_cell_size returns.
	_clear_quadrants();
	cell_size = Size2i((int)p_size.x, (int)p_size.y);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

Size2 TileMap::get_cell_size() const {
	return Size2(cell_size.x, cell_size.y);
}

// Quadrant keys are cell coordinates divided by this size, so existing quadrants cannot be kept
// across a change: cell (20, 5) is in quadrant (1, 0) at size 16 but in (2, 0) at size 8. The size
// is a divisor in set_cell, hence the lower bound of 1. With y-sorting on, the value is stored but
// 1 is used.
void TileMap::set_quadrant_size(int p_size) {
	ERR_FAIL_COND(p_size<1);
	_clear_quadrants();
	quadrant_size = p_size;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

int TileMap::get_quadrant_size() const {
	return quadrant_size;
}

void TileMap::set_center_x(bool p_enable) {
	center_x = p_enable;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

bool TileMap::get_center_x() const {
	return center_x;
}

void TileMap::set_center_y(bool p_enable) {
	center_y = p_enable;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

bool TileMap::get_center_y() const {
	return center_y;
}

// Existing bodies are updated in place, with no quadrant rebuilt. The field keeps the value
// because quadrants come and go as cells are set and erased.
void TileMap::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next())
		Physics2DServer::get_singleton()->body_set_layer_mask(E->get().body, collision_layer);
}

uint32_t TileMap::get_collision_layer() const {
	return collision_layer;
}

void TileMap::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next())
		Physics2DServer::get_singleton()->body_set_collision_mask(E->get().body, collision_mask);
}

uint32_t TileMap::get_collision_mask() const {
	return collision_mask;
}

// Unlike the layer, mask, friction and bounce, this one rebuilds the quadrants. Like them, it does
// not emit "settings_changed".
void TileMap::set_collision_use_kinematic(bool p_use_kinematic) {
	_clear_quadrants();
	use_kinematic = p_use_kinematic;
	_recreate_quadrants();
}

bool TileMap::get_collision_use_kinematic() const {
	return use_kinematic;
}

// The 0 to 1 range on the property is an editor hint; this setter refuses NaN and passes other
// values on to the bodies.
void TileMap::set_collision_friction(float p_friction) {
	ERR_FAIL_COND(Math::is_nan(p_friction)); // every quadrant's body would pass it to its contacts' impulses
	friction = p_friction;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next())
		Physics2DServer::get_singleton()->body_set_param(E->get().body, Physics2DServer::BODY_PARAM_FRICTION, p_friction);
}

float TileMap::get_collision_friction() const {
	return friction;
}

void TileMap::set_collision_bounce(float p_bounce) {
	ERR_FAIL_COND(Math::is_nan(p_bounce)); // so would the contacts' restitution
	bounce = p_bounce;
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next())
		Physics2DServer::get_singleton()->body_set_param(E->get().body, Physics2DServer::BODY_PARAM_BOUNCE, p_bounce);
}

float TileMap::get_collision_bounce() const {
	return bounce;
}

void TileMap::set_mode(Mode p_mode) {
	_clear_quadrants();
	mode = p_mode;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

TileMap::Mode TileMap::get_mode() const {
	return mode;
}

void TileMap::set_half_offset(HalfOffset p_half_offset) {
	_clear_quadrants();
	half_offset = p_half_offset;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

TileMap::HalfOffset TileMap::get_half_offset() const {
	return half_offset;
}

void TileMap::set_tile_origin(TileOrigin p_tile_origin) {
	_clear_quadrants();
	tile_origin = p_tile_origin;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

TileMap::TileOrigin TileMap::get_tile_origin() const {
	return tile_origin;
}

// Stored in any mode, but get_cell_transform and get_cell_draw_offset read it in MODE_CUSTOM
// alone.
void TileMap::set_custom_transform(const Matrix32 &p_xform) {
	_clear_quadrants();
	custom_transform = p_xform;
	_recreate_quadrants();
	emit_signal("settings_changed");
}

Matrix32 TileMap::get_custom_transform() const {
	return custom_transform;
}

// Sorting works on whole child items, so _get_quadrant_size answers 1 while it is on and each cell
// gets a quadrant of its own. As that changes the quadrant keys, the old quadrants must be gone
// before the flag flips, and the server is told before new ones appear.
void TileMap::set_y_sort_mode(bool p_enable) {
	_clear_quadrants();
	y_sort_mode = p_enable;
	VisualServer::get_singleton()->canvas_item_set_sort_children_by_y(get_canvas_item(), y_sort_mode);
	_recreate_quadrants();
	emit_signal("settings_changed");
}

bool TileMap::is_y_sort_mode_enabled() const {
	return y_sort_mode;
}

// ---- Coordinates -------------------------------------------------------------

Matrix32 TileMap::get_cell_transform() const {
	switch (mode) {
		case MODE_SQUARE: {
			Matrix32 m;
			// Scales the axes of the identity matrix: a 64 by 32 cell gives steps (64, 0) and (0,
			// 32).
			m[0] *= cell_size.x;
			m[1] *= cell_size.y;
			return m;
		}
		case MODE_ISOMETRIC: {
			// Halves in double precision from the integer sizes.
			Matrix32 m;
			// One step in x goes right and down, one in y left and down. A 64 by 32 cell gives
			// (32, 16) and (-32, 16), so cell (2, 1) lies at (64 - 32, 32 + 16) = (32, 48).
			m[0] = Vector2(cell_size.x * 0.5, cell_size.y * 0.5);
			m[1] = Vector2(-cell_size.x * 0.5, cell_size.y * 0.5);
			return m;
		}
		case MODE_CUSTOM:
			return custom_transform;
	}
	// Reached just for a mode value outside the enum, which then acts as an untransformed grid.
	return Matrix32();
}

// Distance from a cell's origin to the top-left of its bounding box.
Vector2 TileMap::get_cell_draw_offset() const {
	switch (mode) {
		case MODE_SQUARE:
			return Vector2();
		case MODE_ISOMETRIC:
			// The origin is the top corner of the diamond, in the middle of its width, so the box
			// starts half a cell to the left: -32 for a width of 64.
			return Vector2(-cell_size.x * 0.5, 0);
		case MODE_CUSTOM: {
			// Starts at (0, 0), so the result is never positive: it is the smallest x and the
			// smallest y among the origin and the two axis ends. Axes (32, 16) and (-32, 16) give
			// (-32, 0), the same as the isometric case.
			Vector2 min;
			min.x = MIN(custom_transform[0].x, min.x);
			min.y = MIN(custom_transform[0].y, min.y);
			min.x = MIN(custom_transform[1].x, min.x);
			min.y = MIN(custom_transform[1].y, min.y);
			return min;
		}
	}
	return Vector2();
}

// Transforms the cell, then moves odd rows by half the x axis or odd columns by half the y axis.
// With square 64 by 32 cells and HALF_OFFSET_X, cell (2, 1) goes to (128, 32) and on to (160, 32);
// with p_ignore_ofs it stays at (128, 32).
Vector2 TileMap::_map_to_world(int p_x, int p_y, bool p_ignore_ofs) const {
	Matrix32 t = get_cell_transform();
	Vector2 ret = t.xform(Vector2(p_x, p_y));
	if (!p_ignore_ofs) {
		switch (half_offset) {
			case HALF_OFFSET_X: {
				// The shift follows the transformed axis, not the screen's x, so it also fits
				// isometric and custom grids.
				if (ABS(p_y) & 1)
					ret += t[0] * 0.5;
			} break;
			case HALF_OFFSET_Y: {
				if (ABS(p_x) & 1)
					ret += t[1] * 0.5;
			} break;
			default: {
			}
		}
	}
	return ret;
}

// Truncation toward zero of a coordinate; values no int holds are pinned
// (they are outside the grid either way).
static int tile_map_trunc(float p_value) {
	// The negated comparison lets NaN in along with values at or below the lower limit; NaN, the
	// one value unequal to itself, is then turned into 0.
	if (!(p_value > -2147483648.0f))
		return p_value != p_value ? 0 : INT32_MIN;
	if (p_value >= 2147483648.0f)
		return INT32_MAX;
	return (int)p_value;
}

Vector2 TileMap::map_to_world(const Vector2 &p_pos, bool p_ignore_ofs) const {
	return _map_to_world(tile_map_trunc(p_pos.x), tile_map_trunc(p_pos.y), p_ignore_ofs);
}

// Undoes _map_to_world: inverse transform, half offset taken back, then floor. Continuing the
// example with 64 by 32 cells, (160, 32) becomes (2.5, 1); row 1 is odd, so x drops to 2.0 and the
// cell is (2, 1).
Vector2 TileMap::world_to_map(const Vector2 &p_pos) const {
	Vector2 ret = get_cell_transform().affine_inverse().xform(p_pos);
	switch (half_offset) {
		case HALF_OFFSET_X: {
			// The row must be floored before its parity is tested: -0.5 belongs to row -1, which
			// is odd, while a bare cast to int would give the even row 0. The row itself is not
			// altered by the shift, so the test stays valid.
			if (int(Math::floor(ret.y)) & 1)
				ret.x -= 0.5;
		} break;
		case HALF_OFFSET_Y: {
			if (int(Math::floor(ret.x)) & 1)
				ret.y -= 0.5;
		} break;
		default: {
		}
	}
	// Floor and not truncation, or the cells on either side of zero would merge: -0.25 belongs to
	// cell -1.
	return ret.floor();
}

// ---- Cells ---------------------------------------------------------------------

int TileMap::_get_quadrant_size() const {
	return y_sort_mode ? 1 : quadrant_size;
}

// Keeps two maps in step: tile_map holds the cells, and each quadrant lists the keys of the cells
// in it. A stored cell has its key in one quadrant, and changes merely mark that quadrant dirty,
// so many edits can share one rebuild.
void TileMap::set_cell(int p_x, int p_y, int p_tile, bool p_flip_x, bool p_flip_y, bool p_transpose) {
	// A key keeps 16 bits while the quadrant uses the full value: outside
	// the range the cell would alias another and lose its quadrant.
	ERR_FAIL_COND(p_x < -32768 || p_x > 32767 || p_y < -32768 || p_y > 32767);

	PosKey pk(p_x, p_y);
	Map<PosKey, Cell>::Element *E = tile_map.find(pk);
	// Erasing a cell that does not exist ends here, before any quadrant is looked up or marked.
	if (!E && p_tile == INVALID_CELL)
		return;

	// The id keeps 24 bits: beyond them it would read back as another id,
	// or as -1, a cell that exists but reads as empty.
	ERR_FAIL_COND(p_tile < TILE_MAP_ID_MIN || p_tile > TILE_MAP_ID_MAX);

	int qs = _get_quadrant_size();
	// Division truncates toward zero: at size 16, x from -15 to 15 falls in quadrant 0 and -16 in
	// quadrant -1. Any other code that derives a quadrant key has to divide the same way, or cells
	// will not be found in their quadrants.
	PosKey qk(p_x / qs, p_y / qs);
	if (p_tile == INVALID_CELL) {
		tile_map.erase(pk);
		Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
		ERR_FAIL_COND(!Q);
		Quadrant &q = Q->get();
		q.cells.erase(pk);
		// A quadrant goes away with its last cell; otherwise it stays and has to be rebuilt
		// without the erased one.
		if (q.cells.size() == 0)
			_erase_quadrant(Q);
		else
			_make_quadrant_dirty(Q);
		return;
	}

	Map<PosKey, Quadrant>::Element *Q = quadrant_map.find(qk);
	// A new cell goes into both maps, and its quadrant is created on demand when this is the first
	// cell there.
	if (!E) {
		E = tile_map.insert(pk, Cell());
		if (!Q)
			Q = _create_quadrant(qk);
		Q->get().cells.insert(pk);
	} else {
		// An existing cell must already have a quadrant; if not, the two maps disagree and the
		// cell is left as it is.
		ERR_FAIL_COND(!Q);
		const Cell &c = E->get();
		// Writing the same tile with the same flags costs no rebuild, so callers may set cells
		// freely every frame.
		if (c.id() == p_tile && c.flip_h() == p_flip_x && c.flip_v() == p_flip_y && c.transpose() == p_transpose)
			return;
	}

	E->get().set(p_tile, p_flip_x, p_flip_y, p_transpose);
	_make_quadrant_dirty(Q);
}

int TileMap::get_cell(int p_x, int p_y) const {
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	if (!E)
		return INVALID_CELL;
	return E->get().id();
}

// A missing cell reads as not flipped, so false does not tell whether the cell exists; get_cell
// does, by returning INVALID_CELL. The other two flag getters work the same way.
bool TileMap::is_cell_x_flipped(int p_x, int p_y) const {
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().flip_h();
}

bool TileMap::is_cell_y_flipped(int p_x, int p_y) const {
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().flip_v();
}

bool TileMap::is_cell_transposed(int p_x, int p_y) const {
	const Map<PosKey, Cell>::Element *E = tile_map.find(PosKey(p_x, p_y));
	return E && E->get().transpose();
}

Array TileMap::get_used_cells() const {
	Array a;
	// Erased cells are removed from tile_map and not kept as empty entries, so its size is exactly
	// the number of used cells.
	a.resize(tile_map.size());
	int i = 0;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next())
		a[i++] = Vector2(E->key().x, E->key().y);
	return a;
}

void TileMap::clear() {
	// Quadrants list the keys of cells, so they go first; set_cell relies on there being no
	// quadrant entry without its cell.
	_clear_quadrants();
	tile_map.clear();
}

// ---- "tile_data" --------------------------------------------------------------

// Bits of the second int of a cell's pair.
static const uint32_t TILE_MAP_DATA_FLIP_H = 1u << 29;
static const uint32_t TILE_MAP_DATA_FLIP_V = 1u << 30;
static const uint32_t TILE_MAP_DATA_TRANSPOSE = 1u << 31;
// The low 29 bits, all that the three flags at the top leave over.
static const uint32_t TILE_MAP_DATA_ID = 0x1FFFFFFF;

// Loads pairs of ints, position then tile word, through set_cell, so limits and quadrants are
// handled as for any other edit. Cells not named in the data stay, a position given twice keeps
// its last value, and a refused pair does not stop the ones after it.
void TileMap::_set_tile_data(const DVector<int> &p_data) {
	int c = p_data.size();
	DVector<int>::Read r = p_data.read();

	// Testing i + 1 keeps a trailing lone int from causing a read past the end; the complete pairs
	// before it are still loaded.
	for (int i = 0; i + 1 < c; i += 2) {
		// x and y are the two signed 16-bit halves of the first int.
		uint32_t first = (uint32_t)r[i];
		// The casts bring back the sign: 0x0002FFFF has low half 0xFFFF, so x is -1, and high half
		// 2, so y is 2.
		int16_t x = (int16_t)(first & 0xFFFF);
		int16_t y = (int16_t)(first >> 16);
		uint32_t v = (uint32_t)r[i + 1];
		bool flip_h = v & TILE_MAP_DATA_FLIP_H;
		bool flip_v = v & TILE_MAP_DATA_FLIP_V;
		bool transpose = v & TILE_MAP_DATA_TRANSPOSE;
		// A word of 0x20000005 is id 5 flipped horizontally. For ids, 0xFFFFFE is moved up 8 bits
		// and back down with its sign to give -2, and 0xFFFFFF gives -1, which erases the cell.
		// 0x1000000 needs a 25th bit and is passed on unchanged to be refused.
		uint32_t raw = v & TILE_MAP_DATA_ID;
		// Written ids use 24 of the 29 bits, a negative one as its 24-bit
		// pattern; anything above is out of range and set_cell refuses it.
		int id = raw <= 0xFFFFFF ? (int32_t)(raw << 8) >> 8 : (int)raw;
		set_cell(x, y, id, flip_h, flip_v, transpose);
	}
	// A lone int has no cell word to go with it.
	ERR_FAIL_COND(c % 2 != 0);
}

// The inverse of _set_tile_data: two ints for each stored cell. If the array cannot be allocated,
// the error is reported and an empty one returned.
DVector<int> TileMap::_get_tile_data() const {
	DVector<int> data;
	ERR_FAIL_COND_V(data.resize(tile_map.size() * 2) != OK, DVector<int>());
	DVector<int>::Write w = data.write();
	int idx = 0;
	for (const Map<PosKey, Cell>::Element *E = tile_map.front(); E; E = E->next()) {
		// Each coordinate passes through uint16_t before widening; otherwise the sign bits of a
		// negative x would overwrite y. Cell (-1, 2) becomes 0x0002FFFF, which is 196607.
		uint32_t first = ((uint32_t)(uint16_t)E->key().x) | ((uint32_t)(uint16_t)E->key().y << 16);
		// Masked to its 24 bits: sign-extended, a negative id would spill
		// into the flag bits and reload flipped and transposed.
		const Cell &cell = E->get();
		uint32_t val = (uint32_t)cell.id() & 0xFFFFFF;
		if (cell.flip_h())
			val |= TILE_MAP_DATA_FLIP_H;
		if (cell.flip_v())
			val |= TILE_MAP_DATA_FLIP_V;
		if (cell.transpose())
			val |= TILE_MAP_DATA_TRANSPOSE;
		// The casts to int keep the bit patterns, so a word with the transpose flag set shows up
		// as a negative number in the array.
		w[idx++] = (int)first;
		w[idx++] = (int)val;
	}
	return data;
}

// ---- Registration ----------------------------------------------------------------

void TileMap::_bind_methods() {
	ObjectTypeDB::bind_method("set_tileset", &TileMap::set_tileset);
	ObjectTypeDB::bind_method("get_tileset:TileSet", &TileMap::get_tileset);
	ObjectTypeDB::bind_method("set_mode", &TileMap::set_mode);
	ObjectTypeDB::bind_method("get_mode", &TileMap::get_mode);
	ObjectTypeDB::bind_method("set_half_offset", &TileMap::set_half_offset);
	ObjectTypeDB::bind_method("get_half_offset", &TileMap::get_half_offset);
	ObjectTypeDB::bind_method("set_custom_transform", &TileMap::set_custom_transform);
	ObjectTypeDB::bind_method("get_custom_transform", &TileMap::get_custom_transform);
	ObjectTypeDB::bind_method("set_cell_size", &TileMap::set_cell_size);
	ObjectTypeDB::bind_method("get_cell_size", &TileMap::get_cell_size);
	ObjectTypeDB::bind_method("_set_old_cell_size", &TileMap::_set_old_cell_size);
	ObjectTypeDB::bind_method("_get_old_cell_size", &TileMap::_get_old_cell_size);
	ObjectTypeDB::bind_method("set_quadrant_size", &TileMap::set_quadrant_size);
	ObjectTypeDB::bind_method("get_quadrant_size", &TileMap::get_quadrant_size);
	ObjectTypeDB::bind_method("set_tile_origin", &TileMap::set_tile_origin);
	ObjectTypeDB::bind_method("get_tile_origin", &TileMap::get_tile_origin);
	ObjectTypeDB::bind_method("set_center_x", &TileMap::set_center_x);
	ObjectTypeDB::bind_method("get_center_x", &TileMap::get_center_x);
	ObjectTypeDB::bind_method("set_center_y", &TileMap::set_center_y);
	ObjectTypeDB::bind_method("get_center_y", &TileMap::get_center_y);
	ObjectTypeDB::bind_method("set_y_sort_mode", &TileMap::set_y_sort_mode);
	ObjectTypeDB::bind_method("is_y_sort_mode_enabled", &TileMap::is_y_sort_mode_enabled);
	ObjectTypeDB::bind_method("set_collision_use_kinematic", &TileMap::set_collision_use_kinematic);
	ObjectTypeDB::bind_method("get_collision_use_kinematic", &TileMap::get_collision_use_kinematic);
	ObjectTypeDB::bind_method("set_collision_layer", &TileMap::set_collision_layer);
	ObjectTypeDB::bind_method("get_collision_layer", &TileMap::get_collision_layer);
	ObjectTypeDB::bind_method("set_collision_mask", &TileMap::set_collision_mask);
	ObjectTypeDB::bind_method("get_collision_mask", &TileMap::get_collision_mask);
	ObjectTypeDB::bind_method("set_collision_friction", &TileMap::set_collision_friction);
	ObjectTypeDB::bind_method("get_collision_friction", &TileMap::get_collision_friction);
	ObjectTypeDB::bind_method("set_collision_bounce", &TileMap::set_collision_bounce);
	ObjectTypeDB::bind_method("get_collision_bounce", &TileMap::get_collision_bounce);
	// The three defaults belong to the last three parameters, so a script can call set_cell with
	// just x, y and the tile.
	ObjectTypeDB::bind_method("set_cell", &TileMap::set_cell, Variant(false), Variant(false), Variant(false));
	ObjectTypeDB::bind_method("get_cell", &TileMap::get_cell);
	ObjectTypeDB::bind_method("is_cell_x_flipped", &TileMap::is_cell_x_flipped);
	ObjectTypeDB::bind_method("is_cell_y_flipped", &TileMap::is_cell_y_flipped);
	ObjectTypeDB::bind_method("clear", &TileMap::clear);
	ObjectTypeDB::bind_method("get_used_cells", &TileMap::get_used_cells);
	ObjectTypeDB::bind_method("map_to_world", &TileMap::map_to_world, Variant(false));
	ObjectTypeDB::bind_method("world_to_map", &TileMap::world_to_map);
	ObjectTypeDB::bind_method("_clear_quadrants", &TileMap::_clear_quadrants);
	// Has to stay bound under this exact name: set_tileset connects the tile set's "changed"
	// signal to it by string.
	ObjectTypeDB::bind_method("_recreate_quadrants", &TileMap::_recreate_quadrants);
	ObjectTypeDB::bind_method("_update_dirty_quadrants", &TileMap::_update_dirty_quadrants);
	ObjectTypeDB::bind_method("_set_tile_data", &TileMap::_set_tile_data);
	ObjectTypeDB::bind_method("_get_tile_data", &TileMap::_get_tile_data);

	const StringName type = get_type_static();
	// The editor pairs the names in an enum hint with values by position, so the list must follow
	// the order of the Mode constants. The same holds for the half offset and tile origin hints
	// below.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Square,Isometric,Custom"), "set_mode", "get_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "tile_set", PROPERTY_HINT_RESOURCE_TYPE, "TileSet"), "set_tileset", "get_tileset");
	// A usage of 0 sets none of the usage flags, so this single-number size is neither saved nor
	// shown, yet it can still be set by name. "cell/size" is the property in regular use.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "cell_size", PROPERTY_HINT_RANGE, "1,8192,1", 0), "_set_old_cell_size", "_get_old_cell_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "cell/size", PROPERTY_HINT_RANGE, "1,8192,1"), "set_cell_size", "get_cell_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "cell/quadrant_size", PROPERTY_HINT_RANGE, "1,128,1"), "set_quadrant_size", "get_quadrant_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::MATRIX32, "cell/custom_transform"), "set_custom_transform", "get_custom_transform");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "cell/half_offset", PROPERTY_HINT_ENUM, "Offset X,Offset Y,Disabled"), "set_half_offset", "get_half_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "cell/tile_origin", PROPERTY_HINT_ENUM, "Top Left,Center"), "set_tile_origin", "get_tile_origin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "cell/y_sort"), "set_y_sort_mode", "is_y_sort_mode_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "collision/use_kinematic"), "set_collision_use_kinematic", "get_collision_use_kinematic");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "collision/friction", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_collision_friction", "get_collision_friction");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "collision/bounce", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_collision_bounce", "get_collision_bounce");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/layers", PROPERTY_HINT_ALL_FLAGS), "set_collision_layer", "get_collision_layer");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "collision/mask", PROPERTY_HINT_ALL_FLAGS), "set_collision_mask", "get_collision_mask");
	// Registered after the settings: assigning a null tile set erases cells, and most settings
	// rebuild the quadrants, so a loader going in this order fills the cells once everything they
	// depend on is in place. It is saved but kept out of the editor.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT_ARRAY, "tile_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_tile_data", "_get_tile_data");

	ObjectTypeDB::add_signal(type, MethodInfo("settings_changed"));

	// Gives scripts the names for the plain integers that get_cell and the mode, offset and origin
	// accessors deal in.
	ObjectTypeDB::bind_integer_constant(type, "INVALID_CELL", INVALID_CELL);
	ObjectTypeDB::bind_integer_constant(type, "MODE_SQUARE", MODE_SQUARE);
	ObjectTypeDB::bind_integer_constant(type, "MODE_ISOMETRIC", MODE_ISOMETRIC);
	ObjectTypeDB::bind_integer_constant(type, "MODE_CUSTOM", MODE_CUSTOM);
	ObjectTypeDB::bind_integer_constant(type, "HALF_OFFSET_X", HALF_OFFSET_X);
	ObjectTypeDB::bind_integer_constant(type, "HALF_OFFSET_Y", HALF_OFFSET_Y);
	ObjectTypeDB::bind_integer_constant(type, "HALF_OFFSET_DISABLED", HALF_OFFSET_DISABLED);
	ObjectTypeDB::bind_integer_constant(type, "TILE_ORIGIN_TOP_LEFT", TILE_ORIGIN_TOP_LEFT);
	ObjectTypeDB::bind_integer_constant(type, "TILE_ORIGIN_CENTER", TILE_ORIGIN_CENTER);
}

TileMap::TileMap() {
}

TileMap::~TileMap() {
	// Takes the quadrants down explicitly through _clear_quadrants, as their bodies are handles
	// into the physics server and not plain members.
	clear();
}
