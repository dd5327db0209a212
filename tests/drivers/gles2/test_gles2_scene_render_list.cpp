/*************************************************************************/
/*  test_gles2_scene_render_list.cpp                                     */
/*************************************************************************/
// The scene's render lists: their capacity setting, the fixed element
// storage behind the pointer array, and the three sort orders.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/globals.h"
#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the capacity limit, the slot order and the sorting of the driver's render lists through
// the CPU-side structures, without drawing. The capacity is a static shared by the lists, so the
// fixtures save it, lower or raise it, call init to build storage of that size, and restore it
// afterwards. Elements live in _elements and never move; sorting permutes the pointers in
// elements. The sort tests fill a list in scrambled order, sort it, and compare the resulting
// pointers with the expected sequence.
typedef RasterizerGLES2::RenderList SceneRenderList;
typedef SceneRenderList::Element SceneElement;

// Runs a test at a chosen capacity and puts the shared one back after.
class SceneRenderListTest : public ::testing::Test {
protected:
	// Holds the static limit across one test; without the restore, a limit of 4 or 32 would leak
	// into later tests in the same process.
	int saved_max = 0;
	void SetUp() override { saved_max = SceneRenderList::max_elements; }
	void TearDown() override { SceneRenderList::max_elements = saved_max; }
};

TEST_F(SceneRenderListTest, CapacityComesFromTheSettingClamped) {
	struct Row {
		int setting;
		int expected;
	};
	const Row rows[] = {
		{ 100, 1024 },
		{ 1023, 1024 },
		{ 1024, 1024 },
		{ 2000, 2000 },
		{ 64000, 64000 },
		{ 64001, 64000 },
		{ 100000, 64000 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.setting);
		// The setting must be in Globals before the rasterizer is constructed, because
		// construction is what turns it into max_elements.
		Globals *globals = memnew(Globals);
		globals->set("rasterizer/max_render_elements", row.setting);
		RasterizerGLES2 *r = memnew(RasterizerGLES2(false, true, true, false));
		EXPECT_EQ(SceneRenderList::max_elements, row.expected);
		// Both lists hold exactly that many: the last one fits, one more not.
		r->opaque_render_list.element_count = row.expected - 1;
		// Setting the count by hand avoids filling up to 64000 slots. For a setting of 100 the
		// limit is 1024: the count starts at 1023, this call hands out slot 1023, and the next one
		// returns null.
		EXPECT_EQ(r->opaque_render_list.add_element(), &r->opaque_render_list._elements[row.expected - 1]);
		EXPECT_EQ(r->opaque_render_list.add_element(), nullptr);
		r->alpha_render_list.element_count = row.expected;
		EXPECT_EQ(r->alpha_render_list.add_element(), nullptr);
		// The rasterizer goes before the Globals object it was configured from, the reverse of
		// their creation.
		memdelete(r);
		memdelete(globals);
	}
}

TEST_F(SceneRenderListTest, SortKeyIsFlagsThenLightTypeThenLight) {
	SceneElement e;
	// The three fields share storage with the 32-bit key: flags in the top byte, light type in the
	// next, light in the low 16 bits. 0x02, 0x49 and 0x1234 therefore read back as 0x02491234, and
	// comparing keys as integers compares flags first.
	e.sort_flags = SceneRenderList::SORT_FLAG_INSTANCING;
	e.light_type = 0x49;
	e.light = 0x1234;
	EXPECT_EQ(e.sort_key, 0x02491234u);
	// The same layout in the other direction: 0x01380005 splits into flags 0x01, type 0x38 and
	// light 5.
	e.sort_key = 0x01380005u;
	EXPECT_EQ(e.sort_flags, SceneRenderList::SORT_FLAG_SKELETON);
	EXPECT_EQ(e.light_type, 0x38);
	EXPECT_EQ(e.light, 5);
}

TEST_F(SceneRenderListTest, ElementsComeFromTheStorageInOrderAfterSortAndClear) {
	// The limit has to be set before init, which sizes the list's storage from it.
	SceneRenderList::max_elements = 4;
	SceneRenderList list;
	list.init();
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(list.elements[i], &list._elements[i]);

	RasterizerGLES2::Material material;
	const float depths[4] = { 1, 4, 2, 3 };
	for (int i = 0; i < 4; i++) {
		SceneElement *e = list.add_element();
		ASSERT_EQ(e, &list._elements[i]);
		e->depth = depths[i];
		// One shared material leaves depth as the only difference between the elements.
		e->material = &material;
	}
	EXPECT_EQ(list.add_element(), nullptr);
	list.sort_z();
	// Slot 1 has the greatest depth, 4, so its pointer now leads the array while the element
	// itself stays where it was.
	EXPECT_EQ(list.elements[0], &list._elements[1]);

	// The sort left elements[0] pointing at slot 1. Resetting the count alone would hand slots out
	// in sorted order, so the loop checks that storage order is back.
	list.clear();
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(list.add_element(), &list._elements[i]);
	EXPECT_EQ(list.add_element(), nullptr);
}

TEST_F(SceneRenderListTest, DefaultCapacityRefusesTheElementAfter4096) {
	SceneRenderList::max_elements = SceneRenderList::DEFAULT_MAX_ELEMENTS;
	SceneRenderList list;
	list.init();
	for (int i = 0; i < 4096; i++)
		ASSERT_NE(list.add_element(), nullptr) << i;
	EXPECT_EQ(list.add_element(), nullptr);
	EXPECT_EQ(list.element_count, 4096);
}

// A list of hand-made elements over fixed arrays of shaders, materials and
// geometries, whose addresses rise with their index.
class SceneRenderListSortTest : public SceneRenderListTest {
protected:
	RasterizerGLES2::Shader shaders[2];
	RasterizerGLES2::Material materials[4];
	RasterizerGLES2::Geometry geometries[3];
	// The sorts compare the addresses of shaders, materials and geometries, so the expected orders
	// rely on these being arrays.
	SceneRenderList list;

	void SetUp() override {
		SceneRenderListTest::SetUp();
		SceneRenderList::max_elements = 32;
		list.init();
		// Materials 0 and 1 use shader 1, 2 uses shader 0, 3 has none.
		materials[0].shader_cache = &shaders[1];
		materials[1].shader_cache = &shaders[1];
		materials[2].shader_cache = &shaders[0];
		materials[3].shader_cache = nullptr;
	}

	// Appends an element and fills in what the sorts read. The result of add_element is used
	// unchecked, so a test must stay within the 32 slots set up above.
	SceneElement *add(int p_material, int p_geometry, uint32_t p_sort_key = 0, float p_depth = 0) {
		SceneElement *e = list.add_element();
		e->material = &materials[p_material];
		e->geometry_cmp = &geometries[p_geometry];
		e->sort_key = p_sort_key;
		e->depth = p_depth;
		return e;
	}

	std::vector<SceneElement *> order() const {
		// Copies just the used part of the pointer array, since slots past element_count are not
		// part of the list.
		return std::vector<SceneElement *>(list.elements, list.elements + list.element_count);
	}
};

TEST_F(SceneRenderListSortTest, SortZPutsTheFarthestFirst) {
	SceneElement *near = add(0, 0, 0, 2);
	SceneElement *far = add(0, 0, 0, 10);
	SceneElement *mid = add(0, 0, 0, 5);
	list.sort_z();
	EXPECT_EQ(order(), (std::vector<SceneElement *>{ far, mid, near }));
}

TEST_F(SceneRenderListSortTest, SortMatGeomGroupsByProgramThenMaterialThenGeometry) {
	// The names give material and geometry index, so m1g2 is material 1 with geometry 2. Keys and
	// depths stay at 0 for all six.
	SceneElement *m1g2 = add(1, 2);
	SceneElement *m0g1 = add(0, 1);
	SceneElement *m2g0 = add(2, 0);
	SceneElement *m3g0 = add(3, 0);
	SceneElement *m0g0 = add(0, 0);
	SceneElement *m1g0 = add(1, 0);
	list.sort_mat_geom();
	// No shader (null) first, then shader 0, then shader 1 with its two
	// materials in address order, each by geometry.
	EXPECT_EQ(order(), (std::vector<SceneElement *>{ m3g0, m2g0, m0g0, m0g1, m1g0, m1g2 }));
}

TEST_F(SceneRenderListSortTest, SortMatLightTypeFlagsRunsThroughTheKeyGroups) {
	// The light codes in the order the opaque pass meets them, each under
	// the flag groups none, skeleton, instancing, both.
	const uint8_t codes[] = { 0x00, 0x03, 0x08, 0x18, 0x38, 0x41, 0x42, 0x49, 0x4A, 0x7F };
	const uint8_t flags[] = { 0, SceneRenderList::SORT_FLAG_SKELETON, SceneRenderList::SORT_FLAG_INSTANCING, SceneRenderList::SORT_FLAG_SKELETON | SceneRenderList::SORT_FLAG_INSTANCING };
	std::vector<SceneElement *> expected;
	// Ten codes under four flag groups make 40 elements, more than the 32 from SetUp, so the list
	// is initialised again with room for 64.
	SceneRenderList::max_elements = 64;
	list.init();
	for (uint8_t f : flags) {
		for (uint8_t c : codes) {
			// Elements are created in ascending key order, flags outermost because they fill the
			// top byte, so creation order doubles as the expected result.
			SceneElement *e = list.add_element();
			e->material = &materials[0];
			e->geometry_cmp = &geometries[0];
			e->sort_flags = f;
			e->light_type = c;
			// A constant light number keeps the low 16 bits from deciding any comparison.
			e->light = 7;
			expected.push_back(e);
		}
	}
	// Shuffle deterministically before sorting.
	for (int i = 0; i < list.element_count; i++)
		std::swap(list.elements[i], list.elements[(i * 17 + 5) % list.element_count]);
	// The swaps exchanged pointers only, so the addresses recorded in expected still name the same
	// elements.
	list.sort_mat_light_type_flags();
	EXPECT_EQ(order(), expected);
}

TEST_F(SceneRenderListSortTest, SortMatLightTypeFlagsBreaksTiesByLightThenMaterialGeometry) {
	// Three elements tie on key 0: material 2 uses shader 0 and leads, then g0 and g1 differ by
	// geometry. Above them come the keys 0x00000001, 0x007F0000 and 0x01000000, so light number
	// weighs less than light type, and light type less than flags.
	SceneElement *light1 = add(0, 0, 0x00000001);
	SceneElement *g1 = add(0, 1, 0x00000000);
	SceneElement *g0 = add(0, 0, 0x00000000);
	SceneElement *shader0 = add(2, 2, 0x00000000);
	SceneElement *unshaded = add(0, 0, 0x007F0000);
	SceneElement *skinned = add(0, 0, 0x01000000);
	list.sort_mat_light_type_flags();
	EXPECT_EQ(order(), (std::vector<SceneElement *>{ shader0, g0, g1, light1, unshaded, skinned }));
}

} // namespace
