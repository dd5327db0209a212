/*************************************************************************/
/*  light_2d.cpp                                                         */
/*************************************************************************/
// Light2D: settings are forwarded to the server light as they are set (also
// outside the tree and when unchanged), so the server light is always the
// node's; the tree only decides the canvas it hangs on and its placement.
#include "scene/2d/light_2d.h"

#include "core/object_type_db.h"
#include "servers/visual_server.h"

#include <cmath>

// Goes through set_texture_offset rather than writing the field, so the server light and the item
// rect follow the dragged pivot. The node's own position stays as it is; the texture shifts around
// it.
void Light2D::edit_set_pivot(const Point2 &p_pivot) {
	set_texture_offset(p_pivot);
}

Point2 Light2D::edit_get_pivot() const {
	return texture_offset;
}

// Unconditional, even without a texture: the offset can be edited before a texture is set.
bool Light2D::edit_has_pivot() const {
	return true;
}

// Visibility notifications are not handled in this class, so this flag is what turns the server
// light on or off.
void Light2D::set_enabled(bool p_enabled) {
	enabled = p_enabled;
	VisualServer::get_singleton()->canvas_light_set_enabled(canvas_light, enabled);
}

bool Light2D::is_enabled() const {
	return enabled;
}

// The node keeps a reference to the texture besides sending its RID, so the resource stays alive
// while the server light uses it. Null is a valid argument and becomes the empty RID, which takes
// the previous texture off the server light.
void Light2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	VisualServer::get_singleton()->canvas_light_set_texture(canvas_light, texture.is_valid() ? texture->get_rid() : RID());
}

Ref<Texture> Light2D::get_texture() const {
	return texture;
}

// The offset moves the rectangle that get_item_rect computes, so the change is announced after the
// field holds its new value; a listener that asks for the rect at once then gets the new one.
void Light2D::set_texture_offset(const Vector2 &p_offset) {
	texture_offset = p_offset;
	VisualServer::get_singleton()->canvas_light_set_texture_offset(canvas_light, texture_offset);
	item_rect_changed();
}

Vector2 Light2D::get_texture_offset() const {
	return texture_offset;
}

void Light2D::set_color(const Color &p_color) {
	color = p_color;
	VisualServer::get_singleton()->canvas_light_set_color(canvas_light, color);
}

Color Light2D::get_color() const {
	return color;
}

// Forwarded as given, with no range check on this side. The same goes for the other numeric
// setters here, so a limit shown in the property list binds the editor and not a caller from code.
void Light2D::set_height(float p_height) {
	height = p_height;
	VisualServer::get_singleton()->canvas_light_set_height(canvas_light, height);
}

float Light2D::get_height() const {
	return height;
}

void Light2D::set_energy(float p_energy) {
	energy = p_energy;
	VisualServer::get_singleton()->canvas_light_set_energy(canvas_light, energy);
}

float Light2D::get_energy() const {
	return energy;
}

// Zero and negative scales are accepted here; get_item_rect copes with both. The scale enters the
// size of that rect, hence the change announcement. It is separate from the scale in the node's
// transform.
void Light2D::set_texture_scale(float p_scale) {
	_scale = p_scale;
	VisualServer::get_singleton()->canvas_light_set_scale(canvas_light, _scale);
	item_rect_changed();
}

float Light2D::get_texture_scale() const {
	return _scale;
}

// The server takes the two z limits as a pair, so either setter resends the other's stored value.
// Moving from -1024..1024 to 2000..3000, minimum first, makes the server see (2000, 1024) and then
// (2000, 3000); the order of the limits is not checked in between.
void Light2D::set_z_range_min(int p_min_z) {
	z_min = p_min_z;
	VisualServer::get_singleton()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

int Light2D::get_z_range_min() const {
	return z_min;
}

void Light2D::set_z_range_max(int p_max_z) {
	z_max = p_max_z;
	VisualServer::get_singleton()->canvas_light_set_z_range(canvas_light, z_min, z_max);
}

int Light2D::get_z_range_max() const {
	return z_max;
}

// Works like the z limits: the pair is sent whichever end changes. From the default 0..0, setting
// the minimum to 2 and then the maximum to 5 sends (2, 0) and then (2, 5).
void Light2D::set_layer_range_min(int p_min_layer) {
	layer_min = p_min_layer;
	VisualServer::get_singleton()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

int Light2D::get_layer_range_min() const {
	return layer_min;
}

void Light2D::set_layer_range_max(int p_max_layer) {
	layer_max = p_max_layer;
	VisualServer::get_singleton()->canvas_light_set_layer_range(canvas_light, layer_min, layer_max);
}

int Light2D::get_layer_range_max() const {
	return layer_max;
}

void Light2D::set_item_mask(int p_mask) {
	item_mask = p_mask;
	VisualServer::get_singleton()->canvas_light_set_item_mask(canvas_light, item_mask);
}

int Light2D::get_item_mask() const {
	return item_mask;
}

// Must send even when the value equals the stored one. The node starts at 1 while the server light
// starts with all bits set, so set_item_shadow_mask(1) on a new light does change the server; an
// early return on an equal value would lose that.
void Light2D::set_item_shadow_mask(int p_mask) {
	item_shadow_mask = p_mask;
	VisualServer::get_singleton()->canvas_light_set_item_shadow_mask(canvas_light, item_shadow_mask);
}

int Light2D::get_item_shadow_mask() const {
	return item_shadow_mask;
}

// The cast is sound because the Mode constants are defined from the server's own enumerators. A
// mode added to one enum has to be added to the other.
void Light2D::set_mode(Mode p_mode) {
	mode = p_mode;
	VisualServer::get_singleton()->canvas_light_set_mode(canvas_light, VisualServer::CanvasLightMode(mode));
}

Light2D::Mode Light2D::get_mode() const {
	return mode;
}

void Light2D::set_shadow_enabled(bool p_enabled) {
	shadow = p_enabled;
	VisualServer::get_singleton()->canvas_light_set_shadow_enabled(canvas_light, shadow);
}

bool Light2D::is_shadow_enabled() const {
	return shadow;
}

// The value is stored before the server judges it, and no answer is read back. After a call with
// 16, which is below the server's lower limit, get_shadow_buffer_size returns 16 although the
// server did not take it.
void Light2D::set_shadow_buffer_size(int p_size) {
	shadow_buffer_size = p_size;
	VisualServer::get_singleton()->canvas_light_set_shadow_buffer_size(canvas_light, shadow_buffer_size);
}

int Light2D::get_shadow_buffer_size() const {
	return shadow_buffer_size;
}

void Light2D::set_shadow_esm_multiplier(float p_multiplier) {
	shadow_esm_multiplier = p_multiplier;
	VisualServer::get_singleton()->canvas_light_set_shadow_esm_multiplier(canvas_light, shadow_esm_multiplier);
}

float Light2D::get_shadow_esm_multiplier() const {
	return shadow_esm_multiplier;
}

// Whole units toward zero; values no int can hold (a NaN scale, a huge
// texture) become 0 instead of an undefined conversion.
static int light_2d_truncate(double p_value) {
	// The test is written as a negated "less than" so that NaN, for which every comparison is
	// false, also ends up at 0. Plain "greater or equal" would let it through to the conversion.
	if (!(std::fabs(p_value) < 2147483647.0))
		return 0;
	// The cast drops the fraction: 3.9 gives 3 and -3.9 gives -3. The magnitude is at most
	// 2147483646 here, so halving or negating the result cannot overflow.
	return (int)p_value;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647. A wrapped corner would jump to the
// opposite side of the canvas.
static int light_2d_clamp_int(long long p_value) {
	if (p_value > 2147483647LL)
		return 2147483647;
	// The lowest int is spelled as a subtraction because 2147483648 does not fit an int, so
	// negating that literal would not be an int expression.
	if (p_value < -2147483647LL - 1)
		return -2147483647 - 1;
	return (int)p_value;
}

// Works in whole units from the texture size, the scale and the offset. A 64x32 texture at scale
// 0.5 with offset (10, 4) gives sw 32 and sh 16, then px = 10 - 16 = -6 and py = 4 - 8 = -4, so
// the rect is (-6, -4, 32, 16). The node's transform plays no part: the rect is in node space.
Rect2 Light2D::get_item_rect() const {
	if (texture.is_null())
		return Rect2(0, 0, 1, 1);
	const Size2 ts = texture->get_size();
	// A negative scale gives a negative size, and the corner moves to the other side with it: sw =
	// -32 with offset 10 puts px at 26, and the rect runs back to -6. An odd size is halved toward
	// zero, so width 5 at offset 0 starts at -2.
	int sw = light_2d_truncate((double)ts.x * _scale);
	int sh = light_2d_truncate((double)ts.y * _scale);
	// In 64 bits: a far offset minus a negative (mirrored) half size must
	// not overflow; the corner is then held to the int range.
	const int px = light_2d_clamp_int((long long)light_2d_truncate(texture_offset.x) - sw / 2);
	const int py = light_2d_clamp_int((long long)light_2d_truncate(texture_offset.y) - sh / 2);
	// A texture scaled below one unit in both directions still gets a 1x1 rect at its offset. The
	// corner was computed from the zero size, so it is not shifted. When just one side is zero,
	// the rect keeps that zero side.
	if (sw == 0 && sh == 0) {
		sw = 1;
		sh = 1;
	}
	return Rect2(px, py, sw, sh);
}

void Light2D::_notification(int p_what) {
	switch (p_what) {
		// The canvas is known once the node is in the tree. The settings need no resending here,
		// since the setters have already passed them on.
		case NOTIFICATION_ENTER_TREE: {
			VisualServer::get_singleton()->canvas_light_attach_to_canvas(canvas_light, get_canvas());
		} break;
		// The one place that sends the placement. The global transform is used because the server
		// light hangs directly on the canvas and knows nothing of the node's parents.
		case NOTIFICATION_TRANSFORM_CHANGED: {
			VisualServer::get_singleton()->canvas_light_set_transform(canvas_light, get_global_transform());
		} break;
		// The empty RID detaches the light from its canvas without freeing it. Its settings remain
		// on the server, so entering a tree again takes no more than a new attachment.
		case NOTIFICATION_EXIT_TREE: {
			VisualServer::get_singleton()->canvas_light_attach_to_canvas(canvas_light, RID());
		} break;
	}
}

// Methods are bound first, then the properties refer to their setters and getters by those same
// strings. Renaming a binding therefore means changing it in both blocks; the compiler does not
// check the strings.
void Light2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_enabled", &Light2D::set_enabled);
	ObjectTypeDB::bind_method("is_enabled", &Light2D::is_enabled);
	ObjectTypeDB::bind_method("set_texture", &Light2D::set_texture);
	ObjectTypeDB::bind_method("get_texture", &Light2D::get_texture);
	ObjectTypeDB::bind_method("set_texture_offset", &Light2D::set_texture_offset);
	ObjectTypeDB::bind_method("get_texture_offset", &Light2D::get_texture_offset);
	ObjectTypeDB::bind_method("set_color", &Light2D::set_color);
	ObjectTypeDB::bind_method("get_color", &Light2D::get_color);
	ObjectTypeDB::bind_method("set_height", &Light2D::set_height);
	ObjectTypeDB::bind_method("get_height", &Light2D::get_height);
	ObjectTypeDB::bind_method("set_energy", &Light2D::set_energy);
	ObjectTypeDB::bind_method("get_energy", &Light2D::get_energy);
	ObjectTypeDB::bind_method("set_texture_scale", &Light2D::set_texture_scale);
	ObjectTypeDB::bind_method("get_texture_scale", &Light2D::get_texture_scale);
	ObjectTypeDB::bind_method("set_z_range_min", &Light2D::set_z_range_min);
	ObjectTypeDB::bind_method("get_z_range_min", &Light2D::get_z_range_min);
	ObjectTypeDB::bind_method("set_z_range_max", &Light2D::set_z_range_max);
	ObjectTypeDB::bind_method("get_z_range_max", &Light2D::get_z_range_max);
	ObjectTypeDB::bind_method("set_layer_range_min", &Light2D::set_layer_range_min);
	ObjectTypeDB::bind_method("get_layer_range_min", &Light2D::get_layer_range_min);
	ObjectTypeDB::bind_method("set_layer_range_max", &Light2D::set_layer_range_max);
	ObjectTypeDB::bind_method("get_layer_range_max", &Light2D::get_layer_range_max);
	ObjectTypeDB::bind_method("set_item_mask", &Light2D::set_item_mask);
	ObjectTypeDB::bind_method("get_item_mask", &Light2D::get_item_mask);
	ObjectTypeDB::bind_method("set_item_shadow_mask", &Light2D::set_item_shadow_mask);
	ObjectTypeDB::bind_method("get_item_shadow_mask", &Light2D::get_item_shadow_mask);
	ObjectTypeDB::bind_method("set_mode", &Light2D::set_mode);
	ObjectTypeDB::bind_method("get_mode", &Light2D::get_mode);
	ObjectTypeDB::bind_method("set_shadow_enabled", &Light2D::set_shadow_enabled);
	ObjectTypeDB::bind_method("is_shadow_enabled", &Light2D::is_shadow_enabled);
	ObjectTypeDB::bind_method("set_shadow_buffer_size", &Light2D::set_shadow_buffer_size);
	ObjectTypeDB::bind_method("get_shadow_buffer_size", &Light2D::get_shadow_buffer_size);
	ObjectTypeDB::bind_method("set_shadow_esm_multiplier", &Light2D::set_shadow_esm_multiplier);
	ObjectTypeDB::bind_method("get_shadow_esm_multiplier", &Light2D::get_shadow_esm_multiplier);

	// Built from the server's limits, so the editor's range for both z properties follows those
	// constants if they change. The last number is the step.
	const String z_hint = itos(VisualServer::CANVAS_ITEM_Z_MIN) + "," + itos(VisualServer::CANVAS_ITEM_Z_MAX) + ",1";
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	// The property names differ from the method names: "offset" and "scale" belong to the texture,
	// not to the node's transform. Saved scenes refer to the property names, so changing one would
	// break loading.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2, "offset"), "set_texture_offset", "get_texture_offset");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "scale", PROPERTY_HINT_RANGE, "0.01,4096,0.01"), "set_texture_scale", "get_texture_scale");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::COLOR, "color"), "set_color", "get_color");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "energy"), "set_energy", "get_energy");
	// The enum hint is read by position, so the order of the three names has to match the numbers
	// of the Mode constants.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Add,Sub,Mix"), "set_mode", "get_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "range/height"), "set_height", "get_height");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "range/z_min", PROPERTY_HINT_RANGE, z_hint), "set_z_range_min", "get_z_range_min");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "range/z_max", PROPERTY_HINT_RANGE, z_hint), "set_z_range_max", "get_z_range_max");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "range/layer_min", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_min", "get_layer_range_min");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "range/layer_max", PROPERTY_HINT_RANGE, "-512,512,1"), "set_layer_range_max", "get_layer_range_max");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "range/item_mask", PROPERTY_HINT_ALL_FLAGS), "set_item_mask", "get_item_mask");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "shadow/enabled"), "set_shadow_enabled", "is_shadow_enabled");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "shadow/buffer_size", PROPERTY_HINT_RANGE, "32,16384,1"), "set_shadow_buffer_size", "get_shadow_buffer_size");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::REAL, "shadow/esm_multiplier", PROPERTY_HINT_RANGE, "1,4096,0.1"), "set_shadow_esm_multiplier", "get_shadow_esm_multiplier");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "shadow/item_mask", PROPERTY_HINT_ALL_FLAGS), "set_item_shadow_mask", "get_item_shadow_mask");

	// Gives scripts the mode numbers by name, for use with set_mode.
	ObjectTypeDB::bind_integer_constant(type, "MODE_ADD", MODE_ADD);
	ObjectTypeDB::bind_integer_constant(type, "MODE_SUB", MODE_SUB);
	ObjectTypeDB::bind_integer_constant(type, "MODE_MIX", MODE_MIX);
}

// The server light is made before any setter can run, which is why setters work outside the tree.
// The member defaults are not sent here: until a setter is called, the server light runs on its
// own starting values.
Light2D::Light2D() {
	canvas_light = VisualServer::get_singleton()->canvas_light_create();
}

// The node is the owner of this RID and frees it once, here; leaving the tree merely detaches it.
// Copies of the RID are of no use afterwards.
Light2D::~Light2D() {
	VisualServer::get_singleton()->free(canvas_light);
}
