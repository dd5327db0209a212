/*************************************************************************/
/*  variant_hash.cpp                                                     */
/*************************************************************************/

// Variant::hash and the HashMap hasher for Variant keys.
//
// The values are a stored format: packed data containers save them next to
// their dictionary keys and look keys up by them when read back. So every
// type's recipe, both seeds (5381, and 5831 for the matrix-like and the
// wider typed arrays) and the byte order are fixed; change nothing here
// without a format version.
//
// Floats hash by their exact bit pattern (+0 and -0 differ; so do NaNs with
// different payloads); REAL hashes the pattern of its value rounded to float.
// DICTIONARY and OBJECT hash by identity (body or object address), ARRAY by
// its contents (Array::hash), everything else by its contents.

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/os/input_event.h"

#include <string.h>

namespace {

// djb2 over the float bit patterns of a sequence of components.
inline uint32_t fold(uint32_t p_hash, float p_value) {
	return hash_djb2_one_float(p_value, p_hash);
}

inline uint32_t fold(uint32_t p_hash, const Vector2 &p_v) {
	return fold(fold(p_hash, p_v.x), p_v.y);
}

inline uint32_t fold(uint32_t p_hash, const Vector3 &p_v) {
	return fold(fold(fold(p_hash, p_v.x), p_v.y), p_v.z);
}

inline uint32_t fold(uint32_t p_hash, const Color &p_c) {
	return fold(fold(fold(fold(p_hash, p_c.r), p_c.g), p_c.b), p_c.a);
}

// Low 32 bits of the 64-bit djb2 step on p_value: p_value + 177573.
inline uint32_t hash_64(uint64_t p_value) {
	return uint32_t(hash_djb2_one_64(p_value));
}

// Bytes of 32-bit elements, least significant byte first whatever the host.
template <class T>
uint32_t hash_le32_elements(const DVector<T> &p_array) {
	static_assert(sizeof(T) == 4, "four bytes per element");
	uint32_t h = 5381;
	const int n = p_array.size();
	if (n == 0)
		return h;
	typename DVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		uint32_t bits;
		memcpy(&bits, &r[i], 4);
		for (int k = 0; k < 4; k++)
			h = hash_djb2_one_32((bits >> (8 * k)) & 0xFF, h);
	}
	return h;
}

// Components of each element folded in order, from the seed 5831.
template <class T>
uint32_t hash_fold_elements(const DVector<T> &p_array) {
	uint32_t h = 5831;
	const int n = p_array.size();
	if (n == 0)
		return h;
	typename DVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++)
		h = fold(h, r[i]);
	return h;
}

uint32_t hash_matrix32(const Matrix32 &p_m) {
	uint32_t h = 5831;
	for (int i = 0; i < 3; i++)
		h = fold(h, p_m.elements[i]);
	return h;
}

// Position and size interleaved per axis.
uint32_t hash_aabb(const AABB &p_aabb) {
	uint32_t h = 5831;
	for (int i = 0; i < 3; i++) {
		h = fold(h, p_aabb.pos[i]);
		h = fold(h, p_aabb.size[i]);
	}
	return h;
}

// Row by row; a transform appends origin component i after row i.
uint32_t hash_basis(const Matrix3 &p_basis, const Vector3 *p_origin) {
	uint32_t h = 5831;
	for (int i = 0; i < 3; i++) {
		h = fold(h, p_basis.elements[i]);
		if (p_origin)
			h = fold(h, (*p_origin)[i]);
	}
	return h;
}

uint32_t hash_string_array(const DVector<String> &p_array) {
	uint32_t h = 5831;
	const int n = p_array.size();
	if (n == 0)
		return h;
	DVector<String>::Read r = p_array.read();
	for (int i = 0; i < n; i++)
		h = hash_djb2_one_32(r[i].hash(), h);
	return h;
}

uint32_t hash_raw_array(const DVector<uint8_t> &p_array) {
	const int n = p_array.size();
	if (n == 0)
		return 5381;
	DVector<uint8_t>::Read r = p_array.read();
	return hash_djb2_buffer(&r[0], n);
}

} // namespace

uint32_t Variant::hash() const {
	switch (type) {
		case NIL:
			return 0;
		case BOOL:
			return _data._bool ? 1 : 0;
		case INT:
			return uint32_t(_data._int);
		case REAL: {
			const float f = float(_data._real);
			uint32_t bits;
			memcpy(&bits, &f, sizeof(bits));
			return bits;
		}
		case STRING:
			return _mem<String>().hash();
		case VECTOR2:
			return fold(5381, _mem<Vector2>());
		case RECT2: {
			const Rect2 &r = _mem<Rect2>();
			return fold(fold(5381, r.pos), r.size);
		}
		case VECTOR3:
			return fold(5381, _mem<Vector3>());
		case MATRIX32:
			return hash_matrix32(*_data._matrix32);
		case PLANE: {
			const Plane &p = _mem<Plane>();
			return fold(fold(5381, p.normal), p.d);
		}
		case QUAT: {
			const Quat &q = _mem<Quat>();
			return fold(fold(fold(fold(5381, q.x), q.y), q.z), q.w);
		}
		case _AABB:
			return hash_aabb(*_data._aabb);
		case MATRIX3:
			return hash_basis(*_data._matrix3, nullptr);
		case TRANSFORM:
			return hash_basis(_data._transform->basis, &_data._transform->origin);
		case COLOR:
			return fold(5381, _mem<Color>());
		case IMAGE:
			return 0;
		case NODE_PATH:
			return _mem<NodePath>().hash();
		case _RID:
			return hash_64(_mem<RID>().get_id());
		case OBJECT:
			return hash_64(make_uint64_t(_get_obj().obj)); // null gives 177573
		case INPUT_EVENT:
			// The whole record; InputEvent() zeroes every byte, padding included.
			return hash_djb2_buffer(reinterpret_cast<const uint8_t *>(_data._input_event), sizeof(InputEvent));
		case DICTIONARY:
			return _mem<Dictionary>().hash();
		case ARRAY:
			return _mem<Array>().hash();
		case RAW_ARRAY:
			return hash_raw_array(_mem<DVector<uint8_t>>());
		case INT_ARRAY:
			return hash_le32_elements(_mem<DVector<int>>());
		case REAL_ARRAY:
			return hash_le32_elements(_mem<DVector<float>>());
		case STRING_ARRAY:
			return hash_string_array(_mem<DVector<String>>());
		case VECTOR2_ARRAY:
			return hash_fold_elements(_mem<DVector<Vector2>>());
		case VECTOR3_ARRAY:
			return hash_fold_elements(_mem<DVector<Vector3>>());
		case COLOR_ARRAY:
			return hash_fold_elements(_mem<DVector<Color>>());
		default:
			return 0;
	}
}

uint32_t VariantHasher::hash(const Variant &p_variant) {
	return p_variant.hash();
}
