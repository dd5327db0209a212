/*************************************************************************/
/*  light_2d.h                                                           */
/*************************************************************************/
// Light2D: one light of the 2D canvas. The node owns one canvas light of the
// visual server for its whole life and forwards each setting the moment it is
// set; which items are lit, the shadows and the blending are the server's.
//
// Getters report what the node stored, never what the server kept: the server
// may refuse or round a value (the shadow buffer size) and the node still
// reports the value as given. Being hidden does not switch the light off; only
// `enabled` does. Main thread only.
#ifndef VARLO_SCENE_2D_LIGHT_2D_H
#define VARLO_SCENE_2D_LIGHT_2D_H

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

/// A canvas light placed by the node's global transform on the node's canvas.
class Light2D : public Node2D {
	OBJ_TYPE(Light2D, Node2D);

public:
	/// How the light combines with what is under it (the server's numbers).
	enum Mode : int {
		MODE_ADD = VisualServer::CANVAS_LIGHT_MODE_ADD,
		MODE_SUB = VisualServer::CANVAS_LIGHT_MODE_SUB,
		MODE_MIX = VisualServer::CANVAS_LIGHT_MODE_MIX,
	};

private:
	RID canvas_light;
	bool enabled = true;
	bool shadow = false;
	Color color = Color(1, 1, 1, 1);
	float height = 0;
	float _scale = 1;
	float energy = 1;
	int z_min = -1024;
	int z_max = 1024;
	int layer_min = 0;
	int layer_max = 0;
	int item_mask = 1;
	int item_shadow_mask = 1;
	int shadow_buffer_size = 2048;
	float shadow_esm_multiplier = 80;
	Mode mode = MODE_ADD;
	Ref<Texture> texture;
	Vector2 texture_offset;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Pivot: the texture offset.
	void edit_set_pivot(const Point2 &p_pivot) override;
	/// The texture offset.
	Point2 edit_get_pivot() const override;
	/// True.
	bool edit_has_pivot() const override;

	/// Switches the light on or off.
	void set_enabled(bool p_enabled);
	/// The on/off switch.
	bool is_enabled() const;
	/// The light's shape; null sends an empty texture.
	void set_texture(const Ref<Texture> &p_texture);
	/// The shape texture, or null.
	Ref<Texture> get_texture() const;
	/// Offset of the texture from the origin in node space; the item rect follows.
	void set_texture_offset(const Vector2 &p_offset);
	/// The texture offset.
	Vector2 get_texture_offset() const;
	/// Light colour.
	void set_color(const Color &p_color);
	/// The light colour.
	Color get_color() const;
	/// Height handed to the rasterizer's light shading.
	void set_height(float p_height);
	/// The height.
	float get_height() const;
	/// Intensity multiplier.
	void set_energy(float p_energy);
	/// The energy.
	float get_energy() const;
	/// Scale of the texture; the item rect follows.
	void set_texture_scale(float p_scale);
	/// The texture scale.
	float get_texture_scale() const;
	/// Lowest item z index lit (included); stored as given, even above the max.
	void set_z_range_min(int p_min_z);
	/// The lowest z lit.
	int get_z_range_min() const;
	/// Highest item z index lit (included).
	void set_z_range_max(int p_max_z);
	/// The highest z lit.
	int get_z_range_max() const;
	/// Lowest canvas layer lit (included).
	void set_layer_range_min(int p_min_layer);
	/// The lowest layer lit.
	int get_layer_range_min() const;
	/// Highest canvas layer lit (included).
	void set_layer_range_max(int p_max_layer);
	/// The highest layer lit.
	int get_layer_range_max() const;
	/// Mask matched against items' light masks and occluders' masks.
	void set_item_mask(int p_mask);
	/// The item mask.
	int get_item_mask() const;
	/// Mask of the lit items that receive this light's shadows.
	void set_item_shadow_mask(int p_mask);
	/// The item shadow mask (1 until set, although the server starts with all bits).
	int get_item_shadow_mask() const;
	/// Blending with what is under the light.
	void set_mode(Mode p_mode);
	/// The mode.
	Mode get_mode() const;
	/// Casts shadows from light occluders.
	void set_shadow_enabled(bool p_enabled);
	/// The shadow switch.
	bool is_shadow_enabled() const;
	/// Width of the shadow buffer; the server refuses sizes outside 32..16384.
	void set_shadow_buffer_size(int p_size);
	/// The size as given.
	int get_shadow_buffer_size() const;
	/// Multiplier of exponential shadow-map filtering.
	void set_shadow_esm_multiplier(float p_multiplier);
	/// The multiplier.
	float get_shadow_esm_multiplier() const;

	/// The texture's rectangle in whole units centred on the offset;
	/// (0, 0, 1, 1) without a texture.
	Rect2 get_item_rect() const override;

	Light2D();
	~Light2D();
};

#endif // VARLO_SCENE_2D_LIGHT_2D_H
