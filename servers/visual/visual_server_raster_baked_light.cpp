/*************************************************************************/
/*  visual_server_raster_baked_light.cpp                                 */
/*************************************************************************/
// VisualServerRaster: baked light (precomputed light of a region, as an
// octree held in two driver textures or as lightmaps) and baked-light
// samplers, and the links of geometry instances to both.
//
// VS_OPS_BY_HAND: the bodies of operations of servers/visual_server_ops.h.
#include "servers/visual/visual_server_raster.h"

#include "core/io/marshalls.h"
#include "core/print_string.h"

#include <string.h>

// Bytes of the octree array's header: sizes, lattice, steps, multiplier,
// light texture size and the octree box.
static const int visual_server_raster_octree_header_size = 56;

/* ---------------------------------------------------------------------- */
/* Baked light                                                            */
/* ---------------------------------------------------------------------- */

RID VisualServerRaster::baked_light_create() {
	BakedLight *baked_light = memnew(BakedLight);
	ERR_FAIL_COND_V(!baked_light, RID());
	// No texture is made here. Both driver textures come with the first non-empty array given to
	// baked_light_set_octree, so until then a baked light holds plain default numbers.
	baked_light->data.mode = BAKED_LIGHT_OCTREE;
	baked_light->data.octree_lattice_size = 0;
	baked_light->data.octree_lattice_divide = 0;
	baked_light->data.octree_steps = 1;
	baked_light->data.lightmap_multiplier = 1.0;
	return baked_light_owner.make_rid(baked_light);
}

void VisualServerRaster::baked_light_set_mode(RID p_baked_light, BakedLightMode p_mode) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	baked_light->data.mode = p_mode;
	// A mode change also puts the colour multiplier back to 1.0, even when the mode set is the one
	// already in use.
	baked_light->data.color_multiplier = 1.0;
	_dependency_queue_update(p_baked_light, true);
}

VisualServer::BakedLightMode VisualServerRaster::baked_light_get_mode(RID p_baked_light) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND_V(!baked_light, BAKED_LIGHT_OCTREE);
	return baked_light->data.mode;
}

// The array is header and pixels at once: numbers decoded from its first 56 bytes size the
// textures, and then the whole array, header included, becomes the RGBA image of the octree
// texture. With four bytes per texel, a header that says 64 x 32 goes with an array of 8192 bytes.
void VisualServerRaster::baked_light_set_octree(RID p_baked_light, DVector<uint8_t> p_octree) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);

	// An empty array drops the octree texture, its recorded size and the box. The light texture
	// and the numbers decoded from an earlier header stay as they were.
	if (p_octree.size() == 0) {
		if (baked_light->data.octree_texture.is_valid()) {
			rasterizer->free(baked_light->data.octree_texture);
			// The handle has to be cleared along with the free, because is_valid() is what later
			// calls use to tell whether there is a texture to free or one still to allocate.
			baked_light->data.octree_texture = RID();
		}
		baked_light->octree_aabb = AABB();
		baked_light->octree_tex_size = Size2i();
	} else {
		// The header is read before anything is trusted: a shorter array
		// would be read past its end.
		ERR_FAIL_COND(p_octree.size()<visual_server_raster_octree_header_size);

		int tex_w, tex_h, light_tex_w, light_tex_h;
		bool has_light_tex;
		{
			// The block bounds the life of the read access, so it has ended by the time the array
			// is handed to Image further down. The decoded numbers are all that leaves it.
			DVector<uint8_t>::Read r = p_octree.read();
			const uint8_t *h = r.ptr();
			tex_w = decode_uint32(&h[0]);
			tex_h = decode_uint32(&h[4]);
			print_line("TEX W: " + itos(tex_w) + " TEX H:" + itos(tex_h) + " LEN: " + itos(p_octree.size()));

			// Bytes 8 to 11 are passed over here, and so are bytes 28 to 31 further on; the
			// offsets must stay in step with whatever writes the array.
			baked_light->data.octree_lattice_size = decode_float(&h[12]);
			// A quarter of the texture width: 256 texels across give a divide of 64.
			baked_light->data.octree_lattice_divide = tex_w / 4.0;
			print_line("LATTICE SIZE: " + rtos(baked_light->data.octree_lattice_size));
			print_line("LATTICE DIVIDE: " + rtos(baked_light->data.octree_lattice_divide));

			baked_light->data.octree_steps = decode_uint32(&h[16]);
			baked_light->data.octree_tex_pixel_size.x = 1.0 / tex_w;
			baked_light->data.octree_tex_pixel_size.y = 1.0 / tex_h;
			baked_light->data.texture_multiplier = decode_uint32(&h[20]);

			light_tex_w = decode_uint16(&h[24]);
			light_tex_h = decode_uint16(&h[26]);
			print_line("ltexw " + itos(light_tex_w));
			print_line("ltexh " + itos(light_tex_h));

			has_light_tex = !(light_tex_w < 1 || light_tex_h < 1);
			if (has_light_tex) {
				baked_light->data.light_tex_pixel_size.x = 1.0 / light_tex_w;
				baked_light->data.light_tex_pixel_size.y = 1.0 / light_tex_h;
			} else {
				// Without a light texture its texel size borrows that of the octree texture, so
				// the field holds a usable step in both cases.
				baked_light->data.light_tex_pixel_size = baked_light->data.octree_tex_pixel_size;
			}

			// The box fills bytes 32 to 55, position first and then size, which ends exactly at
			// the 56-byte header size checked above.
			baked_light->octree_aabb.pos = Vector3(decode_float(&h[32]), decode_float(&h[36]), decode_float(&h[40]));
			baked_light->octree_aabb.size = Vector3(decode_float(&h[44]), decode_float(&h[48]), decode_float(&h[52]));
		}

		// A texture is kept, under the same RID, as long as its size still fits, and freed when
		// the new header asks for another size. The recorded size is what this comparison rests
		// on, so it must change together with the texture.
		if (baked_light->data.octree_texture.is_valid() && !(baked_light->octree_tex_size == Size2i(tex_w, tex_h))) {
			rasterizer->free(baked_light->data.octree_texture);
			baked_light->data.octree_texture = RID();
			baked_light->octree_tex_size = Size2i();
		}
		// The light texture has one more reason to go: a new header that names no light texture at
		// all.
		if (baked_light->data.light_texture.is_valid() && (!has_light_tex || !(baked_light->light_tex_size == Size2i(light_tex_w, light_tex_h)))) {
			rasterizer->free(baked_light->data.light_texture);
			baked_light->data.light_texture = RID();
			baked_light->light_tex_size = Size2i();
		}

		// After the two checks above, a valid handle means a texture of the right size, so
		// allocation is left for the missing ones.
		if (!baked_light->data.octree_texture.is_valid()) {
			baked_light->data.octree_texture = rasterizer->texture_create();
			rasterizer->texture_allocate(baked_light->data.octree_texture, tex_w, tex_h, Image::FORMAT_RGBA, TEXTURE_FLAG_FILTER);
			baked_light->octree_tex_size = Size2i(tex_w, tex_h);
		}
		if (!baked_light->data.light_texture.is_valid() && has_light_tex) {
			// The light texture is allocated here but gets its pixels from baked_light_set_light,
			// which therefore has to be called after the octree is set.
			baked_light->data.light_texture = rasterizer->texture_create();
			rasterizer->texture_allocate(baked_light->data.light_texture, light_tex_w, light_tex_h, Image::FORMAT_RGBA, TEXTURE_FLAG_FILTER);
			baked_light->light_tex_size = Size2i(light_tex_w, light_tex_h);
		}

		Image img(tex_w, tex_h, 0, Image::FORMAT_RGBA, p_octree);
		rasterizer->texture_set_data(baked_light->data.octree_texture, img, CUBEMAP_LEFT);
	}

	_dependency_queue_update(p_baked_light, true);
}

DVector<uint8_t> VisualServerRaster::baked_light_get_octree(RID p_baked_light) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND_V(!baked_light, DVector<uint8_t>());
	// The array is not kept on this side, so it is read back from the driver. The test covers a
	// baked light whose octree was never set or was emptied, which gives an empty array.
	if (rasterizer->is_texture(baked_light->data.octree_texture))
		return rasterizer->texture_get_data(baked_light->data.octree_texture, CUBEMAP_LEFT).get_data();
	return DVector<uint8_t>();
}

void VisualServerRaster::baked_light_set_light(RID p_baked_light, DVector<uint8_t> p_light) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	ERR_FAIL_COND(p_light.size()==0);

	// The size comes from the header of the octree set earlier, not from p_light, which carries
	// bare pixels. For a 64 x 64 light texture that means 16384 bytes of RGBA.
	int tex_w = baked_light->light_tex_size.width;
	int tex_h = baked_light->light_tex_size.height;
	ERR_FAIL_COND(tex_w==0 && tex_h==0);
	ERR_FAIL_COND(!baked_light->data.light_texture.is_valid());

	print_line("w: " + itos(tex_w) + " h: " + itos(tex_h) + " lightsize: " + itos(p_light.size()));

	Image img(tex_w, tex_h, 0, Image::FORMAT_RGBA, p_light);
	rasterizer->texture_set_data(baked_light->data.light_texture, img, CUBEMAP_LEFT);
}

DVector<uint8_t> VisualServerRaster::baked_light_get_light(RID p_baked_light) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND_V(!baked_light, DVector<uint8_t>());
	if (rasterizer->is_texture(baked_light->data.light_texture))
		return rasterizer->texture_get_data(baked_light->data.light_texture, CUBEMAP_LEFT).get_data();
	return DVector<uint8_t>();
}

void VisualServerRaster::baked_light_set_sampler_octree(RID p_baked_light, const DVector<int> &p_sampler) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	// The words are stored as they come. Their length and the indices in them are checked when
	// _process_sampled_light walks them.
	baked_light->sampler = p_sampler;
}

DVector<int> VisualServerRaster::baked_light_get_sampler_octree(RID p_baked_light) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND_V(!baked_light, DVector<int>());
	return baked_light->sampler;
}

void VisualServerRaster::baked_light_set_lightmap_multiplier(RID p_baked_light, float p_multiplier) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	baked_light->data.lightmap_multiplier = p_multiplier;
}

float VisualServerRaster::baked_light_get_lightmap_multiplier(RID p_baked_light) {
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND_V(!baked_light, 0);
	return baked_light->data.lightmap_multiplier;
}

void VisualServerRaster::baked_light_add_lightmap(RID p_baked_light, RID p_texture, int p_id) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	baked_light->data.lightmaps.insert(p_id, p_texture);
}

void VisualServerRaster::baked_light_clear_lightmaps(RID p_baked_light) {
	_changed();
	BakedLight *baked_light = baked_light_owner.get(p_baked_light);
	ERR_FAIL_COND(!baked_light);
	baked_light->data.lightmaps.clear();
}

// Here p_baked_light names an instance whose base is a baked light, not the baked light itself as
// in the methods above. The link runs both ways: the geometry points to that instance, and the
// instance lists the geometry among its owned instances.
void VisualServerRaster::instance_geometry_set_baked_light(RID p_instance, RID p_baked_light) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	// The old link is undone before the new RID is looked at, so an empty RID, or one that fails
	// the checks below, leaves the instance without a baked light.
	if (instance->baked_light) {
		instance->baked_light->baked_light_info->owned_instances.erase(instance->BLE);
		instance->BLE = nullptr;
		instance->baked_light = nullptr;
		instance->data.baked_light = nullptr;
		instance->data.baked_light_octree_xform = nullptr;
	}

	if (!p_baked_light.is_valid())
		return;

	Instance *bl_instance = instance_owner.get(p_baked_light);
	ERR_FAIL_COND(!bl_instance);
	ERR_FAIL_COND(bl_instance->base_type!=INSTANCE_BAKED_LIGHT);

	instance->baked_light = bl_instance;
	// The list element is kept so that the unlinking above can erase this entry directly, without
	// searching the list.
	instance->BLE = bl_instance->baked_light_info->owned_instances.push_back(instance);
	// This and the next line store pointers into the baked light and into the other instance's
	// info, not copies. Later changes there are seen without linking again, but the link must be
	// undone before either object is freed.
	instance->data.baked_light = &bl_instance->baked_light_info->baked_light->data;
	instance->data.baked_light_octree_xform = &bl_instance->baked_light_info->affine_inverse;
}

RID VisualServerRaster::instance_geometry_get_baked_light(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	if (instance->baked_light)
		return instance->baked_light->self;
	return RID();
}

void VisualServerRaster::instance_geometry_set_baked_light_texture_index(RID p_instance, int p_tex_id) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->data.baked_lightmap_id = p_tex_id;
}

int VisualServerRaster::instance_geometry_get_baked_light_texture_index(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, 0);
	return instance->data.baked_lightmap_id;
}

/* ---------------------------------------------------------------------- */
/* Baked-light samplers                                                   */
/* ---------------------------------------------------------------------- */

void VisualServerRaster::_update_baked_light_sampler_dp_cache(BakedLightSampler *p_sampler) {
	// Fills one direction for each texel of a dual-paraboloid texture, row by row, the first half
	// facing +z and the second -z. A resolution of 8 gives 128 entries, with the second half
	// starting at 64.
	int res = p_sampler->resolution;
	p_sampler->dp_cache.resize(res * res * 2);
	Vector3 *dp_normals = &p_sampler->dp_cache[0];

	for (int p = 0; p < 2; p++) {
		float sign = p == 0 ? 1 : -1;
		int ofs = res * res * p;
		for (int i = 0; i < res; i++) {
			for (int j = 0; j < res; j++) {
				// The fraction in single precision, the rest in double.
				double u = (float(i) / res) * 2.0 - 1.0;
				double v = (float(j) / res) * 2.0 - 1.0;

				double l = Math::sqrt(u * u + v * v);
				// The corners of the square lie outside the unit circle and are pulled back to its
				// rim, so they repeat directions of the horizon instead of leaving the half
				// sphere.
				if (l > 1.0) {
					u /= l;
					v /= l;
					l = 1.0;
				}
				double lensq = l * l;
				// The radius l on the map becomes 2l / (l² + 1) on the sphere. For u = 0.75 and v
				// = 0 the factor is 1.5 / 1.5625 = 0.96, so u becomes 0.72 and z about 0.69; on
				// the rim the factor is 1 and z is 0.
				u *= 2 * l / (lensq + 1);
				v *= 2 * l / (lensq + 1);
				double zsq = 1 - (u * u + v * v);
				// On the rim rounding can push zsq slightly below zero, where the root would be
				// NaN.
				double z = zsq > 0 ? Math::sqrt(zsq) : 0;

				// Negating v in the second half makes its rows run the other way, so its last row
				// points nearly where the first row of the first half does.
				// visual_server_raster_close_seams pairs the rows on that basis.
				dp_normals[ofs + j * res + i] = Vector3(u, sign * v, sign * z);
			}
		}
	}
}

RID VisualServerRaster::baked_light_sampler_create() {
	BakedLightSampler *blsamp = memnew(BakedLightSampler);
	RID rid = baked_light_sampler_owner.make_rid(blsamp);
	// The cache is built at once for the resolution the new sampler starts with, because
	// _process_sampled_light reads it without testing whether it is filled.
	_update_baked_light_sampler_dp_cache(blsamp);
	return rid;
}

void VisualServerRaster::baked_light_sampler_set_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param, float p_value) {
	_changed();
	BakedLightSampler *blsamp = baked_light_sampler_owner.get(p_baked_light_sampler);
	ERR_FAIL_COND(!blsamp);
	ERR_FAIL_INDEX(p_param, BAKED_LIGHT_SAMPLER_MAX);
	blsamp->params[p_param] = p_value;
	_dependency_queue_update(p_baked_light_sampler, true);
}

float VisualServerRaster::baked_light_sampler_get_param(RID p_baked_light_sampler, BakedLightSamplerParam p_param) {
	BakedLightSampler *blsamp = baked_light_sampler_owner.get(p_baked_light_sampler);
	ERR_FAIL_COND_V(!blsamp, 0);
	ERR_FAIL_INDEX_V(p_param, BAKED_LIGHT_SAMPLER_MAX, 0);
	return blsamp->params[p_param];
}

// The cache grows with the square of the resolution: the upper limit of 64 means 8192 directions.
// It is rebuilt here together with the resolution, since _process_sampled_light takes its length
// from the resolution. The driver texture follows later, when that method notices the changed
// size.
void VisualServerRaster::baked_light_sampler_set_resolution(RID p_baked_light_sampler, int p_resolution) {
	ERR_FAIL_COND(p_resolution<4 || p_resolution>64);
	_changed();
	BakedLightSampler *blsamp = baked_light_sampler_owner.get(p_baked_light_sampler);
	ERR_FAIL_COND(!blsamp);
	blsamp->resolution = p_resolution;
	_update_baked_light_sampler_dp_cache(blsamp);
}

int VisualServerRaster::baked_light_sampler_get_resolution(RID p_baked_light_sampler) {
	BakedLightSampler *blsamp = baked_light_sampler_owner.get(p_baked_light_sampler);
	ERR_FAIL_COND_V(!blsamp, 0);
	return blsamp->resolution;
}

void VisualServerRaster::instance_geometry_set_baked_light_sampler(RID p_instance, RID p_baked_light_sampler) {
	_changed();
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->sampled_light) {
		instance->sampled_light->baked_light_sampler_info->owned_instances.erase(instance);
		// The texture handle goes with the link; left in place, the geometry would go on naming
		// the texture of a sampler it no longer belongs to.
		instance->data.sampled_light = RID();
		instance->sampled_light = nullptr;
	}

	if (!p_baked_light_sampler.is_valid())
		return;

	Instance *sampler_instance = instance_owner.get(p_baked_light_sampler);
	ERR_FAIL_COND(!sampler_instance);
	ERR_FAIL_COND(sampler_instance->base_type!=INSTANCE_BAKED_LIGHT_SAMPLER);

	// The geometry has no sampled texture yet. It gets one when a camera pass runs
	// _process_sampled_light for this sampler instance.
	instance->sampled_light = sampler_instance;
	sampler_instance->baked_light_sampler_info->owned_instances.insert(instance);
}

RID VisualServerRaster::instance_geometry_get_baked_light_sampler(RID p_instance) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND_V(!instance, RID());
	if (instance->sampled_light)
		return instance->sampled_light->self;
	return RID();
}

/* ---------------------------------------------------------------------- */
/* Sampled lighting                                                       */
/* ---------------------------------------------------------------------- */

// Words of the sampler octree's header: unused, root index, depth, flags,
// then the box as six float bit patterns.
static const int visual_server_raster_sampler_header_words = 10;

// A float stored bit for bit in an int word of the octree.
static float visual_server_raster_word_float(int p_word) {
	// Copying the bytes keeps the bit pattern, where a plain conversion would keep the number: the
	// word 0x3F800000 has to give 1.0, not 1065353216.
	float f;
	memcpy(&f, &p_word, sizeof(f));
	return f;
}

// Converts one sRGB channel to linear light; 0.5 becomes about 0.214. Negative values take the
// straight branch too, so the power has a positive base.
static float visual_server_raster_to_linear(float p_value) {
	double x = p_value;
	return x < 0.04045 ? x / 12.92 : Math::pow((x + 0.055) / 1.055, 2.4);
}

// The light of one octree leaf (its box, and its node's two words with the
// colour) seen from the sample point p_center, weighted by distance, into every direction of the
// dual-paraboloid texture it faces.
// Octant p_k (bit a: the upper half along axis a) of a box.
static AABB visual_server_raster_octant(const AABB &p_box, int p_k) {
	// For example, p_k = 5 has bits 0 and 2 set and takes the upper halves in x and z: a box from
	// 0 to 8 on each axis gives the child at (4, 0, 4) with size 4.
	AABB child_box;
	child_box.size = p_box.size * 0.5;
	child_box.pos = p_box.pos;
	for (int a = 0; a < 3; a++) {
		if (p_k & (1 << a))
			child_box.pos[a] += child_box.size[a];
	}
	return child_box;
}

// A box stored as six float words: position, then size.
static AABB visual_server_raster_word_box(const int *p_words) {
	AABB box;
	box.pos = Vector3(visual_server_raster_word_float(p_words[0]), visual_server_raster_word_float(p_words[1]), visual_server_raster_word_float(p_words[2]));
	box.size = Vector3(visual_server_raster_word_float(p_words[3]), visual_server_raster_word_float(p_words[4]), visual_server_raster_word_float(p_words[5]));
	return box;
}

// Adds one leaf to the running texture in r_colors. It keeps the larger value per channel instead
// of a sum, so the order of leaves does not matter and many small leaves in one direction do not
// pile up. Box, centre and directions must be in the same space, that of the baked light.
static void visual_server_raster_sample_leaf(const AABB &p_box, const int *p_node, bool p_to_linear, const Vector3 &p_center, float p_radius, float p_attenuation, float p_strength, const Vector<Vector3> &p_directions, Vector<Color> &r_colors, int p_dp_size) {
	const uint32_t node_word = p_node[0];
	// The channels are 16-bit fixed point with 256 for 1.0, so a stored 384 means 1.5. Red shares
	// its word with the child mask in the upper half, and green and blue share the second word.
	Color color((node_word & 0xFFFF) / 256.0, int16_t(uint32_t(p_node[1]) >> 16) / 256.0, (p_node[1] & 0xFFFF) / 256.0);
	if (p_to_linear) {
		color.r = visual_server_raster_to_linear(color.r);
		color.g = visual_server_raster_to_linear(color.g);
		color.b = visual_server_raster_to_linear(color.b);
	}
	Vector3 dir = (p_box.pos + p_box.size * 0.5 - p_center).normalized();
	float distance = 0;
	// From inside the box the distance stays 0 and the leaf counts at full strength. Outside, it
	// is measured along dir to the corner facing the point: a box from 4 to 6 on x, seen from the
	// origin along x, is 4 away, not 5 as its centre is.
	if (!p_box.has_point(p_center)) {
		Vector3 corner;
		for (int a = 0; a < 3; a++)
			corner[a] = dir[a] > 0 ? p_box.pos[a] : p_box.pos[a] + p_box.size[a];
		distance = Math::abs(dir.dot(corner) - dir.dot(p_center));
	}
	// The clamp keeps the base of the power below from going negative, which with a fractional
	// attenuation would give NaN.
	if (distance > p_radius)
		distance = p_radius;

	// At half the radius with an attenuation of 2 the weight is 0.5² = 0.25, times the strength.
	float weight = Math::pow(1.0 - double(distance) / p_radius, double(p_attenuation)) * p_strength;
	if (weight <= 0)
		return;
	color.r *= weight;
	color.g *= weight;
	color.b *= weight;
	for (int k = 0; k < p_dp_size; k++) {
		float a = p_directions[k].dot(dir);
		if (a < 0)
			a = 0;
		r_colors[k].r = MAX(r_colors[k].r, color.r * a);
		r_colors[k].g = MAX(r_colors[k].g, color.g * a);
		r_colors[k].b = MAX(r_colors[k].b, color.b * a);
	}
}

// Closes the seams between the two halves of a dual-paraboloid texture of
// p_res x 2 p_res texels.
static void visual_server_raster_close_seams(Vector<Color> &r_colors, int p_res) {
	// Each pass averages a texel of both outer rows and both outer columns with its partner in the
	// other half. At p_res = 4 and i = 1 the pairs are 1 and 29, 13 and 17, 4 and 24, 7 and 27.
	// Corners come up twice but with the same partner, so the second averaging changes nothing.
	for (int i = 0; i < p_res; i++) {
		const int pairs[4][2] = {
			{ 0 * p_res + i, (2 * p_res - 1) * p_res + i },
			{ (p_res - 1) * p_res + i, p_res * p_res + i },
			{ i * p_res + 0, (2 * p_res - 1 - i) * p_res + 0 },
			{ i * p_res + p_res - 1, (2 * p_res - 1 - i) * p_res + p_res - 1 },
		};
		for (int p = 0; p < 4; p++) {
			Color &a = r_colors[pairs[p][0]];
			Color &b = r_colors[pairs[p][1]];
			Color mean((a.r + b.r) * 0.5, (a.g + b.g) * 0.5, (a.b + b.b) * 0.5, 1);
			a = mean;
			b = mean;
		}
	}
}

// Rebuilds the light texture of one sampler instance from the octrees of the baked lights linked
// to it, then gives its RID to the geometry that uses the sampler. _render_camera calls it for the
// samplers that _camera_cull collected, before the geometry is submitted with that RID.
void VisualServerRaster::_process_sampled_light(const Transform &p_camera, Instance *p_sampler, bool p_linear_colorspace) {
	Instance::BakedLightSamplerInfo *info = p_sampler->baked_light_sampler_info;
	BakedLightSampler *sampler = info->sampler;
	// Every user of the sampler gets the texture, or, when none could be
	// made, nothing: nobody may keep naming an old one.
	auto share = [info](RID p_light) {
		for (Set<Instance *>::Element *F = info->owned_instances.front(); F; F = F->next())
			F->get()->data.sampled_light = p_light;
	};
	int res = sampler->resolution;
	int dp_size = res * res * 2;

	// info->resolution is the size the present texture was made with, so a change through
	// baked_light_sampler_set_resolution shows up here and the texture is made anew, twice as high
	// as wide.
	if (!info->sampled_light.is_valid() || info->resolution != res) {
		if (info->sampled_light.is_valid())
			rasterizer->free(info->sampled_light);
		info->resolution = res;
		info->sampled_light = rasterizer->sampled_light_dp_create(res, res * 2);
	}

	Vector<Color> colors;
	colors.resize(dp_size);
	for (int i = 0; i < dp_size; i++)
		colors[i] = Color(0, 0, 0, 0);
	Vector<Vector3> directions;
	directions.resize(dp_size);

	bool leaf_found = false;
	float attenuation = sampler->params[BAKED_LIGHT_SAMPLER_ATTENUATION];
	float strength = sampler->params[BAKED_LIGHT_SAMPLER_STRENGTH];
	Vector3 scale = p_sampler->data.transform.basis.get_scale();
	// The largest axis scale counts: a radius of 3 under a scale of (1, 2, 1) becomes 6.
	float radius = sampler->params[BAKED_LIGHT_SAMPLER_RADIUS] * MAX(scale.x, MAX(scale.y, scale.z));

	for (Set<Instance *>::Element *E = info->baked_lights.front(); E; E = E->next()) {
		Instance *bl = E->get();
		const DVector<int> &octree = bl->baked_light_info->baked_light->sampler;
		if (octree.size() == 0)
			continue;
		// Indices in the array are trusted by nothing else: a header that
		// does not fit is refused before it is read.
		ERR_CONTINUE(octree.size()<visual_server_raster_sampler_header_words);

		// The cached directions are turned into the baked light's own space, where the octree
		// lies. They are normalized again because a scaled basis changes their length, and
		// sample_leaf takes the dot product as a cosine.
		for (int k = 0; k < dp_size; k++)
			directions[k] = bl->baked_light_info->affine_inverse.basis.xform(sampler->dp_cache[k]).normalized();

		AABB world_box(p_sampler->data.transform.origin - Vector3(radius, radius, radius), Vector3(radius, radius, radius) * 2);
		// The cube around the sampler becomes an axis-aligned box in the baked light's space,
		// which grows when the two are rotated against each other. The walk below skips octants
		// that miss this box.
		AABB local = bl->data.transform.affine_inverse().xform(world_box);
		Vector3 center = local.pos + local.size * 0.5;

		DVector<int>::Read r = octree.read();
		const int *w = r.ptr();
		int words = octree.size();
		// The header: root node, depth, colour space, root box.
		int root = w[1];
		int depth = w[2];
		bool linear_colors = w[3] & 1;
		const AABB root_box = visual_server_raster_word_box(w + 4);

		int axis = local.get_longest_axis_index();
		// Nodes shorter than this along the chosen axis are not opened further. With a box of 8
		// and a ratio of 0.1 the limit is 0.8, so a root of 16 is halved down to 1 and then to
		// 0.5, where it stops.
		float limit = local.size[axis] * sampler->params[BAKED_LIGHT_SAMPLER_DETAIL_RATIO];

		struct Level {
			int node;
			AABB box;
			int child; // next child number to try, 8 when done
			int child_word; // index of the next child word
		};
		Vector<Level> stack;
		// One entry for the root and one for each level below it. The size is fixed before the
		// walk, because level is a reference into the stack and a resize would leave it dangling.
		// A negative depth still leaves room for the root.
		stack.resize(depth + 1 > 0 ? depth + 1 : 1);
		int stack_pos = 0;
		ERR_CONTINUE(root<0 || root + 1>=words);
		// A node is two words of mask and colour, followed by one index word for each child that
		// exists. With a mask of 101 in binary, child 0 is named by word node + 2 and child 2 by
		// word node + 3.
		stack[0] = Level{ root, root_box, 0, root + 2 };

		bool aborted = false;
		bool bad_index = false;
		while (true) {
			Level &level = stack[stack_pos];
			uint32_t node_word = w[level.node];
			int child_mask = node_word >> 16;

			// Inner nodes carry a colour as well, which is what lets the walk stop early at the
			// detail limit and use the node as if it had no children.
			if (child_mask == 0 || level.box.size[axis] < limit) {
				// A leaf: its light reaches the sample point from its centre.
				visual_server_raster_sample_leaf(level.box, w + level.node, !linear_colors && p_linear_colorspace, center, radius, attenuation, strength, directions, colors, dp_size);
				leaf_found = true;

				if (stack_pos == 0)
					break;
				stack_pos--;
				continue;
			}

			if (level.child >= 8) {
				if (stack_pos == 0)
					break;
				stack_pos--;
				continue;
			}

			// The number moves on before the descent, so that when the walk comes back to this
			// level it continues with the next child.
			int k = level.child++;
			if (!(child_mask & (1 << k)))
				continue;

			if (level.child_word >= words) {
				bad_index = true;
				break;
			}
			// The index word is consumed before the box test. A child that misses the box must
			// still use up its word, or the later children would read the wrong ones.
			int child_node = w[level.child_word++];
			const AABB child_box = visual_server_raster_octant(level.box, k);
			if (!child_box.intersects(local))
				continue;
			if (child_box.encloses(local))
				level.child = 8; // no sibling can meet the box

			// The stack has depth + 1 entries, so a push is allowed while stack_pos is below
			// depth. The limit also ends the walk when indices lead round in a circle.
			if (stack_pos >= depth) {
				ERR_PRINT("Condition ' stack_pos>=depth ' is true.");
				aborted = true;
				break;
			}
			if (child_node < 0 || child_node + 1 >= words) {
				bad_index = true;
				break;
			}
			stack_pos++;
			stack[stack_pos] = Level{ child_node, child_box, 0, child_node + 2 };
		}

		if (bad_index) {
			ERR_PRINT("Sampler octree index out of range.");
			aborted = true;
		}
		if (aborted) {
			// The texture may have been re-made above.
			share(RID());
			return;
		}
	}

	// No octree contributed a leaf, so the users get an empty RID. The texture itself stays in
	// info for a later pass.
	if (!leaf_found) {
		share(RID());
		return;
	}

	visual_server_raster_close_seams(colors, res);

	rasterizer->sampled_light_dp_update(info->sampled_light, &colors[0], 1.0);
	share(info->sampled_light);
}
