/*************************************************************************/
/*  segment_box_clip.h                                                   */
/*************************************************************************/
#ifndef VARLO_CORE_MATH_SEGMENT_BOX_CLIP_H
#define VARLO_CORE_MATH_SEGMENT_BOX_CLIP_H

// The slab test shared by Rect2 and AABB: clips the segment p_from..p_to
// (parameter 0..1) against the box at p_pos with size p_size, one axis after
// the other. On a hit, r_clip gets the entry point and r_normal the unit
// normal of the face entered (zero when p_from lies inside the box).
// A zero-length axis only passes or fails its range test, so nothing divides
// by zero.

#include "core/typedefs.h"

template <class V, int N>
inline bool segment_box_clip(const V &p_pos, const V &p_size, const V &p_from, const V &p_to, V *r_clip, V *r_normal) {
	// Parameter range of the segment still inside every slab so far.
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < N; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = p_pos[i];
		real_t box_end = box_begin + p_size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin)
				return false;
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			if (seg_to > box_end || seg_from < box_begin)
				return false;
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max)
			max = cmax;
		if (max < min)
			return false;
	}

	V rel = p_to - p_from;

	if (r_normal) {
		V normal;
		normal[axis] = sign;
		*r_normal = normal;
	}

	if (r_clip)
		*r_clip = p_from + rel * min;

	return true;
}

#endif // VARLO_CORE_MATH_SEGMENT_BOX_CLIP_H
