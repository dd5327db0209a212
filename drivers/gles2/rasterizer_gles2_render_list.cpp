/*************************************************************************/
/*  rasterizer_gles2_render_list.cpp                                     */
/*************************************************************************/
// The scene's render lists: fixed storage made once at start-up, a pointer
// array that the sorts reorder, and the three orders the drawing uses.
//
// The sorts move pointers only. Elements of one surface point at the first
// of them for their shared already-drawn flag, which must stay where it is.

#include "drivers/gles2/rasterizer_gles2_private.h"

#include "core/os/memory.h"
#include "core/sort.h"

#include <cstdint>

// sort_key is read as the number sort_flags:light_type:light only when the
// three keys lie from its low byte up.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the render element's sort key needs little-endian storage");
static_assert(sizeof(RasterizerGLES2::RenderList::Element::sort_key) == 4, "the sort key is 32 bits");

int RasterizerGLES2::RenderList::max_elements = RasterizerGLES2::RenderList::DEFAULT_MAX_ELEMENTS;

namespace {

typedef RasterizerGLES2::RenderList::Element GLES2RenderListElement;

// Addresses are compared as unsigned numbers: pointers into different
// allocations have no order of their own.
inline uintptr_t gles2_render_list_addr(const void *p_ptr) {
	return reinterpret_cast<uintptr_t>(p_ptr);
}

struct GLES2RenderListSortZ {
	inline bool operator()(const GLES2RenderListElement *A, const GLES2RenderListElement *B) const {
		return A->depth > B->depth;
	}
};

struct GLES2RenderListSortMatGeom {
	inline bool operator()(const GLES2RenderListElement *A, const GLES2RenderListElement *B) const {
		const uintptr_t shader_a = gles2_render_list_addr(A->material->shader_cache);
		const uintptr_t shader_b = gles2_render_list_addr(B->material->shader_cache);
		if (shader_a != shader_b)
			return shader_a < shader_b;
		const uintptr_t material_a = gles2_render_list_addr(A->material);
		const uintptr_t material_b = gles2_render_list_addr(B->material);
		if (material_a != material_b)
			return material_a < material_b;
		return gles2_render_list_addr(A->geometry_cmp) < gles2_render_list_addr(B->geometry_cmp);
	}
};

struct GLES2RenderListSortMatLightTypeFlags {
	inline bool operator()(const GLES2RenderListElement *A, const GLES2RenderListElement *B) const {
		if (A->sort_key != B->sort_key)
			return A->sort_key < B->sort_key;
		return GLES2RenderListSortMatGeom()(A, B);
	}
};

} // namespace

void RasterizerGLES2::RenderList::init() {
	if (_elements)
		memdelete_arr(_elements);
	if (elements)
		memdelete_arr(elements);
	_elements = memnew_arr(Element, max_elements);
	elements = memnew_arr(Element *, max_elements);
	for (int i = 0; i < max_elements; i++)
		elements[i] = &_elements[i];
	element_count = 0;
}

RasterizerGLES2::RenderList::~RenderList() {
	if (_elements)
		memdelete_arr(_elements);
	if (elements)
		memdelete_arr(elements);
}

void RasterizerGLES2::RenderList::sort_z() {
	SortArray<Element *, GLES2RenderListSortZ> sorter;
	sorter.sort(elements, element_count);
}

void RasterizerGLES2::RenderList::sort_mat_geom() {
	SortArray<Element *, GLES2RenderListSortMatGeom> sorter;
	sorter.sort(elements, element_count);
}

void RasterizerGLES2::RenderList::sort_mat_light_type_flags() {
	SortArray<Element *, GLES2RenderListSortMatLightTypeFlags> sorter;
	sorter.sort(elements, element_count);
}
