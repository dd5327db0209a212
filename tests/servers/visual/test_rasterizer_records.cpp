/*************************************************************************/
/*  test_rasterizer_records.cpp                                          */
/*************************************************************************/
// What a fresh 2D light, occluder and instance record reach before the
// server sets anything: the driver draws with these values as they are.
#include "servers/visual/rasterizer.h"

#include <gtest/gtest.h>

// Default-constructs the records that the server and the driver share and compares their fields
// with the expected starting values. The first three tests only read a fresh local record. The
// last one links a material and an item to each other, fills the material's containers and then
// deletes it, which exercises the destructor.
TEST(RasterizerRecords, NewCanvasLightReach) {
	Rasterizer::CanvasLight light;
	EXPECT_TRUE(light.enabled);
	EXPECT_EQ(light.z_min, -1024);
	EXPECT_EQ(light.z_max, 1024);
	EXPECT_EQ(light.layer_min, 0);
	EXPECT_EQ(light.layer_max, 0);
	EXPECT_EQ(light.item_mask, 1);
	// As a signed mask, -1 has every bit set, whereas item_mask above starts with the lowest bit
	// alone.
	EXPECT_EQ(light.item_shadow_mask, -1);
	EXPECT_EQ(light.mode, VisualServer::CANVAS_LIGHT_MODE_ADD);
	EXPECT_EQ(light.shadow_buffer_size, 2048);
	EXPECT_EQ(light.shadow_esm_mult, 80.0f);
	EXPECT_FALSE(light.shadow_buffer.is_valid());
	EXPECT_EQ(light.next_ptr, nullptr);
	EXPECT_EQ(light.filter_next_ptr, nullptr);
}

TEST(RasterizerRecords, NewOccluderHasNoPolygon) {
	Rasterizer::CanvasLightOccluderInstance occluder;
	EXPECT_TRUE(occluder.enabled);
	EXPECT_FALSE(occluder.polygon.is_valid());
	EXPECT_FALSE(occluder.polygon_buffer.is_valid());
	EXPECT_EQ(occluder.aabb_cache, Rect2());
	EXPECT_EQ(occluder.light_mask, 1);
	EXPECT_EQ(occluder.cull_cache, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED);
	EXPECT_EQ(occluder.next, nullptr);
}

TEST(RasterizerRecords, NewInstanceDataHasNoBakedLight) {
	Rasterizer::InstanceData data;
	// The empty id is -1, so 0 is not taken for "none".
	EXPECT_EQ(data.baked_lightmap_id, -1);
	EXPECT_EQ(data.baked_light, nullptr);
	EXPECT_EQ(data.baked_light_octree_xform, nullptr);
	EXPECT_FALSE(data.mirror);
	EXPECT_FALSE(data.billboard);
	EXPECT_FALSE(data.billboard_y);
	EXPECT_FALSE(data.depth_scale);
}

// The records own their containers; AddressSanitizer reports a leak if a
// destructor drops them.
TEST(RasterizerRecords, MaterialReleasesParamsAndOwners) {
	Rasterizer::CanvasItem item;
	Rasterizer::CanvasItemMaterial *material = memnew(Rasterizer::CanvasItemMaterial);
	// An entry in each container gives the destructor something to release; empty ones could hide
	// a leak.
	material->shader_param[StringName("tint")] = Variant(Color(1, 0, 0));
	material->owners.insert(&item);
	item.material = material;
	EXPECT_EQ(material->shading_mode, VisualServer::CANVAS_ITEM_SHADING_NORMAL);
	memdelete(material);
	// The item outlives the material until the end of the scope, so its pointer is cleared to
	// avoid leaving it on freed memory.
	item.material = nullptr;
}
