/*************************************************************************/
/*  variant.cpp                                                          */
/*************************************************************************/

// Variant storage and lifetime: type names, copying, releasing and the
// constructors that build a payload in place or on the heap.

#include "core/variant.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/image.h"
#include "core/io/ip_address.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/os/input_event.h"
#include "core/os/memory.h"
#include "core/reference.h"
#include "core/variant_object.h"

#include <new>
#include <utility>

// Every type kept in _mem must fit its 16 bytes and its 8-byte alignment.
template <class T>
static constexpr bool _fits_payload() {
	return sizeof(T) <= 16 && alignof(T) <= 8;
}
static_assert(_fits_payload<String>() && _fits_payload<NodePath>() && _fits_payload<RID>(), "payload too small");
static_assert(_fits_payload<Vector2>() && _fits_payload<Rect2>() && _fits_payload<Vector3>(), "payload too small");
static_assert(_fits_payload<Plane>() && _fits_payload<Quat>() && _fits_payload<Color>(), "payload too small");
static_assert(_fits_payload<Variant::ObjData>() && _fits_payload<Dictionary>() && _fits_payload<Array>(), "payload too small");
static_assert(_fits_payload<DVector<uint8_t>>() && _fits_payload<DVector<Color>>(), "payload too small");
static_assert(sizeof(Variant::Type) == 4, "the type tag is 32 bits");

String Variant::get_type_name(Variant::Type p_type) {
	static const char *const names[VARIANT_MAX] = {
		"Nil", "bool", "int", "float", "String",
		"Vector2", "Rect2", "Vector3", "Matrix32", "Plane",
		"Quat", "AABB", "Matrix3", "Transform", "Color",
		"Image", "NodePath", "RID", "Object", "InputEvent",
		"Dictionary", "Array", "RawArray", "IntArray", "RealArray",
		"StringArray", "Vector2Array", "Vector3Array", "ColorArray"
	};
	if ((int)p_type < 0 || (int)p_type >= VARIANT_MAX)
		return String();
	return names[p_type];
}

bool Variant::is_freed_object() const {
	return type == OBJECT && variant_object::freed(_get_obj());
}

bool Variant::is_shared() const {
	switch (type) {
		case OBJECT:
			return true;
		case DICTIONARY:
			return _mem<Dictionary>().is_shared();
		case ARRAY:
			return _mem<Array>().is_shared();
		default:
			return false;
	}
}

// ---- Copying and releasing ---------------------------------------------

// A heap copy of p_value; the Variant stays NIL when the pool refuses.
template <class T>
static inline bool _heap_copy(T *&r_ptr, const T &p_value) {
	r_ptr = memnew(T(p_value));
	return r_ptr != nullptr;
}

void Variant::_copy_from(const Variant &p_variant) {
	// This value is NIL here: nothing to release.
	// An object first, ahead of the switch: the copy scripts make most
	// (an element, a member, an argument), which then takes no frame of
	// the other kinds' copies.
	if (p_variant.type == OBJECT) {
		const ObjData &od = *new (_data._mem) ObjData(p_variant._get_obj());
		if (od.counted)
			static_cast<Reference *>(od.obj)->reference_held();
		type = OBJECT;
		return;
	}
	bool ok = true;
	switch (p_variant.type) {
		case STRING:
			new (_data._mem) String(p_variant._mem<String>());
			break;
		case MATRIX32:
			ok = _heap_copy(_data._matrix32, *p_variant._data._matrix32);
			break;
		case _AABB:
			ok = _heap_copy(_data._aabb, *p_variant._data._aabb);
			break;
		case MATRIX3:
			ok = _heap_copy(_data._matrix3, *p_variant._data._matrix3);
			break;
		case TRANSFORM:
			ok = _heap_copy(_data._transform, *p_variant._data._transform);
			break;
		case IMAGE:
			ok = _heap_copy(_data._image, *p_variant._data._image);
			break;
		case INPUT_EVENT:
			ok = _heap_copy(_data._input_event, *p_variant._data._input_event);
			break;
		case NODE_PATH:
			new (_data._mem) NodePath(p_variant._mem<NodePath>());
			break;
		case DICTIONARY:
			new (_data._mem) Dictionary(p_variant._mem<Dictionary>());
			break;
		case ARRAY:
			new (_data._mem) Array(p_variant._mem<Array>());
			break;
		case RAW_ARRAY:
			new (_data._mem) DVector<uint8_t>(p_variant._mem<DVector<uint8_t>>());
			break;
		case INT_ARRAY:
			new (_data._mem) DVector<int>(p_variant._mem<DVector<int>>());
			break;
		case REAL_ARRAY:
			new (_data._mem) DVector<float>(p_variant._mem<DVector<float>>());
			break;
		case STRING_ARRAY:
			new (_data._mem) DVector<String>(p_variant._mem<DVector<String>>());
			break;
		case VECTOR2_ARRAY:
			new (_data._mem) DVector<Vector2>(p_variant._mem<DVector<Vector2>>());
			break;
		case VECTOR3_ARRAY:
			new (_data._mem) DVector<Vector3>(p_variant._mem<DVector<Vector3>>());
			break;
		case COLOR_ARRAY:
			new (_data._mem) DVector<Color>(p_variant._mem<DVector<Color>>());
			break;
		default: // the plain types
			_data = p_variant._data;
			break;
	}
	type = ok ? p_variant.type : NIL;
}

void Variant::_release() {
	// An object first, as in _copy_from.
	if (type == OBJECT) {
		// The pointer goes first, so nothing reached while the last
		// reference dies sees a pointer to a dying object here.
		ObjData &od = _get_obj();
		Reference *counted = od.counted ? static_cast<Reference *>(od.obj) : nullptr;
		od.obj = nullptr;
		od.counted = false;
		if (counted && counted->unreference())
			memdelete(counted);
		return;
	}
	// A text next, the other kind scripts let go most (a name or a key
	// read into a temporary, then a call's result moved over it), before
	// the switch takes its frame.
	if (type == STRING) {
		_mem<String>().~String();
		return;
	}
	switch (type) {
		case MATRIX32:
			memdelete(_data._matrix32);
			break;
		case _AABB:
			memdelete(_data._aabb);
			break;
		case MATRIX3:
			memdelete(_data._matrix3);
			break;
		case TRANSFORM:
			memdelete(_data._transform);
			break;
		case IMAGE:
			memdelete(_data._image);
			break;
		case INPUT_EVENT:
			memdelete(_data._input_event);
			break;
		case NODE_PATH:
			_mem<NodePath>().~NodePath();
			break;
		case DICTIONARY:
			_mem<Dictionary>().~Dictionary();
			break;
		case ARRAY:
			_mem<Array>().~Array();
			break;
		case RAW_ARRAY:
			_mem<DVector<uint8_t>>().~DVector<uint8_t>();
			break;
		case INT_ARRAY:
			_mem<DVector<int>>().~DVector<int>();
			break;
		case REAL_ARRAY:
			_mem<DVector<float>>().~DVector<float>();
			break;
		case STRING_ARRAY:
			_mem<DVector<String>>().~DVector<String>();
			break;
		case VECTOR2_ARRAY:
			_mem<DVector<Vector2>>().~DVector<Vector2>();
			break;
		case VECTOR3_ARRAY:
			_mem<DVector<Vector3>>().~DVector<Vector3>();
			break;
		case COLOR_ARRAY:
			_mem<DVector<Color>>().~DVector<Color>();
			break;
		default: // the plain types hold nothing to release
			break;
	}
}

// Variant::reference's general way: a copy made, then moved over r_dst.
// The old payload may own p_src (an element of the only Array held there,
// a member of the only object held there): copy before releasing. Out of
// line, so that the kinds reference handles itself take no frame for the
// copy.
static __attribute__((noinline)) void variant_assign_by_copy(Variant &r_dst, const Variant &p_src) {
	Variant copy(p_src);
	r_dst = std::move(copy);
}

void Variant::reference(const Variant &p_variant) {
	if (this == &p_variant)
		return;
	// An object over an object or a plain value, the assignment scripts
	// make most (an element or a member into a variable): one step each
	// for the new count and the old, with no copy between.
	if (p_variant.type == OBJECT && (type == OBJECT || _is_plain(type))) {
		const ObjData incoming = p_variant._get_obj();
		if (incoming.counted)
			static_cast<Reference *>(incoming.obj)->reference_held();
		Reference *old = type == OBJECT && _get_obj().counted ? static_cast<Reference *>(_get_obj().obj) : nullptr;
		// The new value is in place before the old count goes: nothing
		// reached while the old object dies sees it here.
		new (_data._mem) ObjData(incoming);
		type = OBJECT;
		if (old && old->unreference())
			memdelete(old);
		return;
	}
	// A text over a text or a plain value (an element or a member read
	// into a temporary, which held the last one read or the number a call
	// left there): the new block's count taken, its pointer put in place,
	// then any old block's count let go, in the object case's order, with
	// no general copy and release between. A text's block holds code
	// points alone, so it never owns p_variant; one block for both changes
	// no count.
	if (p_variant.type == STRING && (type == STRING || _is_plain(type))) {
		static_assert(sizeof(String) == sizeof(void *), "a String is its block's pointer");
		void *incoming;
		memcpy(&incoming, (const void *)&p_variant._mem<String>(), sizeof(incoming));
		void *old = nullptr;
		if (type == STRING) {
			memcpy(&old, (const void *)&_mem<String>(), sizeof(old));
			if (incoming == old)
				return;
		}
		// ref refuses a count of 0, a block its last holder is destroying
		// on another thread: the copy is then empty, as String's own.
		if (incoming && !static_cast<SafeRefCount *>(incoming)->ref())
			incoming = nullptr;
		memcpy((void *)_data._mem, &incoming, sizeof(incoming));
		type = STRING;
		if (old) {
			// The old block's count goes as its String's would.
			String released;
			memcpy((void *)&released, &old, sizeof(old));
		}
		return;
	}
	if (_is_plain(type)) {
		type = NIL;
		_copy_from(p_variant);
		return;
	}
	variant_assign_by_copy(*this, p_variant);
}

// ---- Construction from class types ----------------------------------------

Variant::Variant(const String &p_string) {
	new (_data._mem) String(p_string);
	type = STRING;
}

Variant::Variant(const StringName &p_string) {
	new (_data._mem) String(p_string.operator String());
	type = STRING;
}

Variant::Variant(const char *const p_cstring) {
	new (_data._mem) String(p_cstring);
	type = STRING;
}

Variant::Variant(const CharType *p_wstring) {
	new (_data._mem) String(p_wstring);
	type = STRING;
}

Variant::Variant(const IP_Address &p_address) {
	new (_data._mem) String(p_address.operator String());
	type = STRING;
}

Variant::Variant(const Vector2 &p_vector2) {
	_set_plain(VECTOR2, p_vector2);
}

Variant::Variant(const Rect2 &p_rect2) {
	_set_plain(RECT2, p_rect2);
}

Variant::Variant(const Vector3 &p_vector3) {
	_set_plain(VECTOR3, p_vector3);
}

Variant::Variant(const Plane &p_plane) {
	_set_plain(PLANE, p_plane);
}

Variant::Variant(const Quat &p_quat) {
	_set_plain(QUAT, p_quat);
}

Variant::Variant(const Color &p_color) {
	_set_plain(COLOR, p_color);
}

Variant::Variant(const Matrix32 &p_transform) {
	if (_heap_copy(_data._matrix32, p_transform))
		type = MATRIX32;
}

Variant::Variant(const AABB &p_aabb) {
	if (_heap_copy(_data._aabb, p_aabb))
		type = _AABB;
}

Variant::Variant(const Matrix3 &p_matrix) {
	if (_heap_copy(_data._matrix3, p_matrix))
		type = MATRIX3;
}

Variant::Variant(const Transform &p_transform) {
	if (_heap_copy(_data._transform, p_transform))
		type = TRANSFORM;
}

Variant::Variant(const Image &p_image) {
	if (_heap_copy(_data._image, p_image))
		type = IMAGE;
}

Variant::Variant(const InputEvent &p_input_event) {
	if (_heap_copy(_data._input_event, p_input_event))
		type = INPUT_EVENT;
}

Variant::Variant(const NodePath &p_node_path) {
	new (_data._mem) NodePath(p_node_path);
	type = NODE_PATH;
}

Variant::Variant(const RID &p_rid) {
	_set_plain(_RID, p_rid);
}

Variant::Variant(const Object *p_object) {
	ObjData *od = new (_data._mem) ObjData;
	od->obj = const_cast<Object *>(p_object);
	od->id = p_object ? p_object->get_instance_ID() : 0;
	type = OBJECT;
}

Variant::Variant(const RefPtr &p_resource) {
	ObjData *od = new (_data._mem) ObjData;
	// A RefPtr holds a Ref<Reference> in place: a live object with a count.
	const Ref<Reference> *ref = reinterpret_cast<const Ref<Reference> *>(p_resource.get_data());
	Reference *r = const_cast<Reference *>(ref->ptr());
	if (r) {
		r->reference_held();
		od->obj = r;
		od->id = r->get_instance_ID();
		od->counted = true;
	}
	type = OBJECT;
}

Variant Variant::adopt_reference(Reference *p_reference) {
	Variant v;
	ObjData *od = new (v._data._mem) ObjData;
	v.type = OBJECT;
	if (p_reference && p_reference->init_ref()) {
		od->obj = p_reference;
		od->id = p_reference->get_instance_ID();
		od->counted = true;
	}
	return v;
}

Variant::Variant(const Dictionary &p_dictionary) {
	new (_data._mem) Dictionary(p_dictionary);
	type = DICTIONARY;
}

Variant::Variant(const Array &p_array) {
	new (_data._mem) Array(p_array);
	type = ARRAY;
}

Variant Variant::dictionary_from_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes) {
	Variant v;
	new (v._data._mem) Dictionary(Dictionary::from_pairs(p_keys, p_values, p_count, p_key_hashes)); // built there
	v.type = DICTIONARY;
	return v;
}

Variant Variant::array_sized(int p_count) {
	Variant v;
	new (v._data._mem) Array(Array::sized(p_count)); // built there
	v.type = ARRAY;
	return v;
}

Variant::Variant(const DVector<uint8_t> &p_raw_array) {
	new (_data._mem) DVector<uint8_t>(p_raw_array);
	type = RAW_ARRAY;
}

Variant::Variant(const DVector<int> &p_int_array) {
	new (_data._mem) DVector<int>(p_int_array);
	type = INT_ARRAY;
}

Variant::Variant(const DVector<float> &p_real_array) {
	new (_data._mem) DVector<float>(p_real_array);
	type = REAL_ARRAY;
}

Variant::Variant(const DVector<String> &p_string_array) {
	new (_data._mem) DVector<String>(p_string_array);
	type = STRING_ARRAY;
}

Variant::Variant(const DVector<Vector2> &p_vector2_array) {
	new (_data._mem) DVector<Vector2>(p_vector2_array);
	type = VECTOR2_ARRAY;
}

Variant::Variant(const DVector<Vector3> &p_vector3_array) {
	new (_data._mem) DVector<Vector3>(p_vector3_array);
	type = VECTOR3_ARRAY;
}

Variant::Variant(const DVector<Color> &p_color_array) {
	new (_data._mem) DVector<Color>(p_color_array);
	type = COLOR_ARRAY;
}

// ---- Construction from element sequences -----------------------------------

// A typed array of the vector's elements in order; empty when the vector is
// empty or the block could not be had.
template <class T>
static DVector<T> _dvector_from_vector(const Vector<T> &p_vector) {
	DVector<T> dv;
	int n = p_vector.size();
	if (n == 0 || dv.resize(n) != OK)
		return dv;
	typename DVector<T>::Write w = dv.write();
	const T *src = p_vector.ptr();
	for (int i = 0; i < n; i++)
		w[i] = src[i];
	return dv;
}

Variant::Variant(const Vector<uint8_t> &p_raw_array) :
		Variant(_dvector_from_vector(p_raw_array)) {}
Variant::Variant(const Vector<int> &p_int_array) :
		Variant(_dvector_from_vector(p_int_array)) {}
Variant::Variant(const Vector<float> &p_real_array) :
		Variant(_dvector_from_vector(p_real_array)) {}
Variant::Variant(const Vector<String> &p_string_array) :
		Variant(_dvector_from_vector(p_string_array)) {}
Variant::Variant(const Vector<Vector2> &p_vector2_array) :
		Variant(_dvector_from_vector(p_vector2_array)) {}
Variant::Variant(const Vector<Vector3> &p_vector3_array) :
		Variant(_dvector_from_vector(p_vector3_array)) {}
Variant::Variant(const Vector<Color> &p_color_array) :
		Variant(_dvector_from_vector(p_color_array)) {}

// A new unshared Array of Variant(element) for each element in order. S is
// any sequence with size() and operator[].
template <class S>
static Array _array_from_sequence(const S &p_source) {
	Array arr(false);
	int n = p_source.size();
	if (arr.resize(n) != OK)
		return arr;
	for (int i = 0; i < n; i++)
		arr[i] = Variant(p_source[i]);
	return arr;
}

// Built in place: one body, whose elements share p_array's block
// copy-on-write, as a copy of an unshared Array shares its source's.
Variant::Variant(const Vector<Variant> &p_array) {
	Array *arr = new (_data._mem) Array(false);
	type = ARRAY;
	arr->set_elements(p_array);
}
Variant::Variant(const Vector<Plane> &p_array) :
		Variant(_array_from_sequence(p_array)) {}
Variant::Variant(const Vector<RID> &p_array) :
		Variant(_array_from_sequence(p_array)) {}

Variant::Variant(const DVector<Plane> &p_array) {
	Array arr(false);
	int n = p_array.size();
	if (arr.resize(n) == OK && n > 0) {
		DVector<Plane>::Read r = p_array.read();
		for (int i = 0; i < n; i++)
			arr[i] = Variant(r[i]);
	}
	new (_data._mem) Array(arr);
	type = ARRAY;
}

Variant::Variant(const DVector<Face3> &p_face_array) {
	DVector<Vector3> vertices;
	int faces = p_face_array.size();
	if (faces > 0 && vertices.resize(faces * 3) == OK) {
		DVector<Face3>::Read r = p_face_array.read();
		DVector<Vector3>::Write w = vertices.write();
		for (int i = 0; i < faces; i++)
			for (int j = 0; j < 3; j++)
				w[i * 3 + j] = r[i].vertex[j];
	}
	new (_data._mem) DVector<Vector3>(vertices);
	type = VECTOR3_ARRAY;
}
