/*************************************************************************/
/*  variant.h                                                            */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_H
#define VARLO_CORE_VARIANT_H

// Variant: the engine's dynamic value. One fixed-size object holds a value of
// any of the 29 built-in types; every dynamic call, property, signal argument,
// script value and serialized value travels as a Variant.
//
// Layout (fixed: other code and stored formats count on it):
//   type   32-bit Type tag; NIL means nothing is held
//   _held_word  32 bits the tag's padding would be, left to the value's owner
//   _data  16-byte payload union. Numbers live in _bool/_int/_real; small
//          values (String, Vector2, Rect2, Vector3, Plane, Quat, Color,
//          NodePath, RID, ObjData, Dictionary, Array, the typed DVectors)
//          are constructed in place in _mem; MATRIX32, _AABB, MATRIX3,
//          TRANSFORM, IMAGE and INPUT_EVENT live in a heap block that belongs
//          to exactly one Variant (copies never share it).
// Invariant: only the payload member that belongs to `type` is live.
//
// The members are implemented across several files:
//   variant.cpp ............ storage and lifetime, construction, type names
//   variant_call.cpp ....... call (forwarding to objects), varray
//   variant_convert.cpp .... conversion operators, can_convert(_strict)
//   variant_compare.cpp .... truth, ==, <, is_zero
//   variant_op.cpp ......... evaluate, get_operator_name
//   variant_setget.cpp ..... get/set/get_named/set_named/in, property lists
//   variant_iter.cpp ....... iter_init/iter_next/iter_get
//   variant_text.cpp ....... display text, construct string
//   variant_hash.cpp ....... hash
//   variant_interp.cpp ..... interpolate

#include "core/color.h"
#include "core/dvector.h"
#include "core/list.h"
#include "core/math/face3.h"
#include "core/math/math_2d.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/vector3.h"
#include "core/object_fwd.h"
#include "core/path_db.h"
#include "core/ref_ptr.h" // opaque 8-byte holder, no dependency back on Variant
#include "core/rid.h"
#include "core/string_db.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <new>
#include <stdint.h>
#include <string.h>
#include <type_traits>

// Held by pointer or only named in conversions: a file that builds or reads
// such a value includes the type's own header.
class AABB;
class Image;
class Matrix3;
class Transform;
struct InputEvent;

class Object;
class Node;
class Control;
class Array;
class Dictionary;
struct PropertyInfo;
struct MethodInfo;
struct IP_Address;

class Variant {
public:
	// The type tag; the numbers are stored in saved data and must not move.
	enum Type {
		NIL,
		BOOL,
		INT,
		REAL,
		STRING,
		VECTOR2, // 5
		RECT2,
		VECTOR3,
		MATRIX32,
		PLANE,
		QUAT, // 10
		_AABB,
		MATRIX3,
		TRANSFORM,
		COLOR,
		IMAGE, // 15
		NODE_PATH,
		_RID,
		OBJECT,
		INPUT_EVENT,
		DICTIONARY, // 20
		ARRAY,
		RAW_ARRAY,
		INT_ARRAY,
		REAL_ARRAY,
		STRING_ARRAY, // 25
		VECTOR2_ARRAY,
		VECTOR3_ARRAY,
		COLOR_ARRAY,
		VARIANT_MAX
	};

	// Operators of evaluate(); unary ones use only the left operand.
	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_ADD,
		OP_SUBSTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE, // 10
		OP_MODULE,
		OP_STRING_CONCAT,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		OP_AND,
		OP_OR, // 20
		OP_XOR,
		OP_NOT,
		OP_IN,
		OP_MAX
	};

	// The outcome of a dynamic call; `argument` and `expected` are meaningful
	// for CALL_ERROR_INVALID_ARGUMENT (and `argument` for the count errors).
	struct CallError {
		enum Error {
			CALL_OK,
			CALL_ERROR_INVALID_METHOD,
			CALL_ERROR_INVALID_ARGUMENT,
			CALL_ERROR_TOO_MANY_ARGUMENTS,
			CALL_ERROR_TOO_FEW_ARGUMENTS,
			CALL_ERROR_INSTANCE_IS_NULL,
		};
		Error error = CALL_OK;
		int argument = 0;
		Type expected = NIL;
	};

	// What an OBJECT value holds: the object's pointer (may be null), its
	// instance ID, and whether the value counts one reference to it (a
	// Reference, built from a RefPtr). A value built from an Object* counts
	// none: its object may be deleted under it, which the ID tells without
	// reading the object (see is_freed_object).
	struct ObjData;

	// Callback that writes an object in the construct string form.
	typedef String (*ObjectDeConstruct)(const Variant &p_object, void *p_ud);
	// Callback that rebuilds an object from its text.
	typedef void (*ObjectConstruct)(const String &p_text, void *p_ud, Variant &r_value);

private:
	// Types whose payload needs no release and is copied bit for bit.
	static constexpr uint32_t PLAIN_TYPES_MASK =
			(1u << NIL) | (1u << BOOL) | (1u << INT) | (1u << REAL) | (1u << VECTOR2) |
			(1u << RECT2) | (1u << VECTOR3) | (1u << PLANE) | (1u << QUAT) | (1u << COLOR) |
			(1u << _RID);

	static inline bool _is_plain(Type p_type) { return (PLAIN_TYPES_MASK >> p_type) & 1; }

	Type type = NIL;
	// The four bytes between the tag and the payload, which the payload's
	// alignment leaves: no Variant operation sets or reads them (a copy or
	// a move leaves the target's as they were), so the owner of a value
	// held in place may keep a number there (see held_word).
	uint32_t _held_word;

	// Sixteen bytes handled as one vector value (kept at the payload's 8-byte
	// alignment, so the layout does not change).
	typedef uint64_t _PayloadWords __attribute__((vector_size(16), aligned(8)));

	union Payload {
		bool _bool;
		int32_t _int;
		double _real;
		Matrix32 *_matrix32;
		AABB *_aabb;
		Matrix3 *_matrix3;
		Transform *_transform;
		RefPtr *_resource; // a view only: nothing is stored through it
		InputEvent *_input_event;
		Image *_image;
		void *_ptr; // a view only
		alignas(8) uint8_t _mem[16];
		_PayloadWords _words; // the whole payload as one 16-byte register value
	} _data;

	// The payload held in place, as a T (the caller knows the type): the one
	// typed view of _mem the Variant files use.
	template <class T>
	T &_mem() { return *reinterpret_cast<T *>(_data._mem); }
	template <class T>
	const T &_mem() const { return *reinterpret_cast<const T *>(_data._mem); }

	// Scalars are written as one whole 16-byte payload (the value in the low
	// 8 bytes, zeros above), so that copying a value just built -- one
	// 16-byte load -- is forwarded from that single store instead of
	// stalling behind a narrower one.
	static inline Payload _scalar_payload(uint64_t p_low) {
		Payload p;
		p._words = _PayloadWords{ p_low, 0 };
		return p;
	}
	inline void _set_int(int32_t p_int) {
		type = INT;
		_data = _scalar_payload((uint32_t)p_int);
	}
	// The small plain types (Vector2 ... Color, RID), written the same way.
	template <class T>
	inline void _set_plain(Type p_type, const T &p_value) {
		static_assert(std::is_trivially_copyable<T>::value && sizeof(T) <= sizeof(Payload), "not a plain payload");
		Payload p = _scalar_payload(0);
		memcpy(p._mem, &p_value, sizeof(T));
		type = p_type;
		_data = p;
	}
	inline void _set_bool(bool p_bool) {
		type = BOOL;
		_data = _scalar_payload(p_bool ? 1 : 0);
	}
	inline void _set_real(double p_real) {
		uint64_t bits;
		memcpy(&bits, &p_real, sizeof(bits));
		type = REAL;
		_data = _scalar_payload(bits);
	}

	// The built-in method handlers work on the payload in place.
	friend struct _VariantCall;

	// The OBJECT payload; meaningful only while the type is OBJECT.
	inline ObjData &_get_obj() { return *reinterpret_cast<ObjData *>(_data._mem); }
	inline const ObjData &_get_obj() const { return *reinterpret_cast<const ObjData *>(_data._mem); }

	// Releases the payload of a non-plain type; the tag is left to the caller.
	void _release();
	// Makes this NIL value a copy of p_variant (any type).
	void _copy_from(const Variant &p_variant);
	// booleanize for the types other than BOOL and INT.
	bool _booleanize_general(bool &r_valid) const;
	// operator signed int for the types other than INT.
	int _to_int_general() const;
	// evaluate_numbers' comparisons of two INTs or two REALs: stored, and
	// handed back. A function rather than a lambda: a lambda's captures are
	// a stack object at every inline copy, which the address sanitizer
	// guards one by one in the frame of the interpreter's loop.
	template <class T>
	static inline __attribute__((always_inline)) bool _evaluate_compare(Operator p_op, T p_x, T p_y, Variant &r_ret, bool *r_truth);
	// evaluate_numbers' answer for two INTs, into a plain r_ret.
	static inline __attribute__((always_inline)) bool _evaluate_ints(Operator p_op, int32_t p_x, int32_t p_y, Variant &r_ret, bool *r_truth);

public:
	// ---- Storage and lifetime ------------------------------------------

	// The tag.
	inline Type get_type() const { return type; }
	// "Nil", "bool", "int", "float", ...; empty for a value outside the enum.
	static String get_type_name(Variant::Type p_type);

	// An OBJECT that counts a reference to its object.
	inline bool is_ref() const;
	// operator Object *, inline where no look-up is needed (a counted
	// value's object lives while the value does; null needs none).
	inline Object *get_object() const;
	// The object of an OBJECT value that counts no reference, with one call
	// of it counted in the same step as the look-up by ID, or null (a null
	// or counted value, another type, a deleted object, one whose deletion
	// has begun on another thread). A deletion on another thread then waits
	// until the caller ends the call with Object::_unlock_call (which may
	// delete the object). Any thread.
	Object *lock_uncounted_object() const;
	// An OBJECT whose object has been deleted since the value was made. Such
	// a value converts to a null Object*, is false and equals NIL; calls and
	// member accesses through it fail as on a null object.
	bool is_freed_object() const;
	// Every OBJECT; a DICTIONARY or ARRAY whose body is shared; nothing else.
	bool is_shared() const;
	// The String, Array or Dictionary held in place, read without a copy
	// (no count taken); null unless the value has that type. Valid while
	// the value is neither changed nor destroyed.
	inline const int32_t *get_int_ptr() const { return type == INT ? &_data._int : nullptr; }
	inline const String *get_string_ptr() const { return type == STRING ? &_mem<String>() : nullptr; }
	inline const Array *get_array_ptr() const { return type == ARRAY ? &_mem<Array>() : nullptr; }
	inline const Dictionary *get_dictionary_ptr() const { return type == DICTIONARY ? &_mem<Dictionary>() : nullptr; }

	// The word kept beside the tag by the owner of this value, which set it
	// with set_held_word on this very value (a map keeps its key's hash
	// there): unset until then, and never carried by a copy or a move.
	inline uint32_t held_word() const { return _held_word; }
	inline void set_held_word(uint32_t p_word) { _held_word = p_word; }

	// Makes this value a copy of p_variant; self-copy does nothing. Safe when
	// p_variant lives inside the payload that this value gives up.
	void reference(const Variant &p_variant);
	// Releases the payload; the value becomes NIL.
	inline void clear() {
		if (!_is_plain(type))
			_release();
		type = NIL;
	}
	// Does nothing (kept for callers that assign statically typed values).
	void static_assign(const Variant &p_variant) {}

	// ---- Construction ---------------------------------------------------

	// The payload is zeroed too, so that copying a NIL never reads unset bytes.
	inline Variant() { _data = _scalar_payload(0); }
	inline Variant(const Variant &p_variant) {
		if (_is_plain(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
		} else
			_copy_from(p_variant);
	}
	// Makes raw storage p_at a copy of p_plain, whose type owns nothing
	// (no count to take), with no test of the type. The payload goes as
	// two words through general registers (kept there by the empty asm,
	// which stops them being merged into one vector move): a number read
	// back from the copy is then forwarded from the store of its own word.
	static inline void construct_plain_copy(void *p_at, const Variant &p_plain) {
		Variant *v = static_cast<Variant *>(p_at);
		v->type = p_plain.type;
		uint64_t lo, hi;
		memcpy(&lo, p_plain._data._mem, 8);
		memcpy(&hi, p_plain._data._mem + 8, 8);
		__asm__(""
				: "+r"(lo), "+r"(hi));
		memcpy(v->_data._mem, &lo, 8);
		memcpy(v->_data._mem + 8, &hi, 8);
	}
	// Makes raw storage p_at a STRING sharing p_held's block, for a text
	// whose holder keeps its count for as long as this runs (the count
	// cannot be 0): the block's pointer copied and its count raised with
	// one plain atomic increment, without the general copy's steps and its
	// check for a dying block. The same value Variant(p_held) makes.
	static inline void construct_held_string(void *p_at, const String &p_held) {
		static_assert(sizeof(String) == sizeof(void *), "a String is its block's pointer");
		Variant *v = static_cast<Variant *>(p_at);
		void *block;
		memcpy(&block, (const void *)&p_held, sizeof(block));
		if (block)
			static_cast<SafeRefCount *>(block)->ref_held(); // the block's first word
		memcpy((void *)v->_data._mem, &block, sizeof(block));
		v->type = STRING;
	}
	// Makes raw storage p_at a copy of p_shared when that is a counted
	// object (is_ref; T being Reference, which this header does not see)
	// or a text with a block, whose holder keeps its count for as long as
	// this runs, so that the count cannot be 0: one locked add of the one
	// count the copy shares, the object's or the block's, chosen without a
	// branch, as reference_held and construct_held_string raise them. The
	// same value Variant(p_shared) makes. False, p_at untouched, for any
	// other value.
	template <class T>
	static inline bool construct_shared_copy(void *p_at, const Variant &p_shared);
	// Makes raw storage p_at the object of p_counted (a counted value,
	// is_ref) with no count of its own: the value Variant(const Object *)
	// makes of that object, for a holder that keeps it whole meanwhile.
	static inline void construct_uncounted(void *p_at, const Variant &p_counted);
	// Makes raw storage p_at a NIL by its tag alone: the payload keeps the
	// bytes it held, which only a copy of the NIL ever reads. For storage
	// whose every byte was set before (a run of values taken down).
	static inline void construct_nil_tag(void *p_at) {
		static_cast<Variant *>(p_at)->type = NIL;
	}
	// Takes over the payload; p_variant becomes NIL.
	inline Variant(Variant &&p_variant) noexcept {
		type = p_variant.type;
		_data = p_variant._data;
		p_variant.type = NIL;
	}
	// A text, the most common owner (a parsed tree's keys and strings),
	// lets its block go here, without the call and the type switch.
	inline ~Variant() {
		if (type == STRING)
			_mem<String>().~String();
		else if (!_is_plain(type))
			_release();
		type = NIL;
	}

	inline Variant &operator=(const Variant &p_variant) {
		if (_is_plain(type) && _is_plain(p_variant.type)) {
			type = p_variant.type;
			_data = p_variant._data;
		} else
			reference(p_variant);
		return *this;
	}
	// Takes over the payload; p_variant becomes NIL. Inline, so that a value
	// built in place and moved in (a method's result) costs two stores.
	inline Variant &operator=(Variant &&p_variant) noexcept {
		// Take the payload before releasing ours, which may own p_variant.
		// A self-move is safe: the tag is NIL by the time it is tested.
		const Type t = p_variant.type;
		const Payload d = p_variant._data;
		p_variant.type = NIL;
		if (!_is_plain(type))
			_release();
		type = t;
		_data = d;
		return *this;
	}

	inline Variant(bool p_bool) {
		type = BOOL;
		_data = _scalar_payload(p_bool ? 1 : 0); // a bool's byte comes first
	}
	inline Variant(signed int p_int) {
		_set_int(p_int);
	}
	// The same 32-bit pattern: values from 2^31 up become negative.
	inline Variant(unsigned int p_int) {
		_set_int((int32_t)p_int);
	}
	inline Variant(signed short p_short) {
		_set_int(p_short);
	}
	inline Variant(unsigned short p_short) {
		_set_int(p_short);
	}
	inline Variant(signed char p_char) {
		_set_int(p_char);
	}
	inline Variant(unsigned char p_char) {
		_set_int(p_char);
	}
	// INT keeps the low 32 bits only, read as signed.
	inline Variant(int64_t p_int) {
		_set_int((int32_t)(uint32_t)(uint64_t)p_int);
	}
	inline Variant(uint64_t p_int) {
		_set_int((int32_t)(uint32_t)p_int);
	}
	// Widened to double exactly.
	inline Variant(float p_float) {
		_set_real(p_float);
	}
	inline Variant(double p_double) {
		_set_real(p_double);
	}

	Variant(const String &p_string);
	Variant(const StringName &p_string);
	// One code point per byte.
	Variant(const char *const p_cstring);
	// Up to the terminating 0.
	Variant(const CharType *p_wstring);
	// The dotted decimal text of the address.
	Variant(const IP_Address &p_address);

	Variant(const Vector2 &p_vector2);
	Variant(const Rect2 &p_rect2);
	Variant(const Vector3 &p_vector3);
	Variant(const Plane &p_plane);
	Variant(const Quat &p_quat);
	Variant(const Color &p_color);
	// The six heap-held types: a new heap copy each.
	Variant(const Matrix32 &p_transform);
	Variant(const AABB &p_aabb);
	Variant(const Matrix3 &p_matrix);
	Variant(const Transform &p_transform);
	Variant(const Image &p_image);
	Variant(const InputEvent &p_input_event);

	Variant(const NodePath &p_node_path);
	Variant(const RID &p_rid);
	// No reference is taken, even for a Reference.
	Variant(const Object *p_object);
	// One counted reference; obj is the referenced object (null when empty).
	Variant(const RefPtr &p_resource);
	// The value Variant(Ref<Reference>(p_reference)) makes (the birth count
	// of an object no Ref holds yet adopted, a dying object refused: an
	// OBJECT value of null), with the one count taken straight.
	static Variant adopt_reference(Reference *p_reference);
	Variant(const Dictionary &p_dictionary);
	Variant(const Array &p_array);
	// A DICTIONARY holding Dictionary::from_pairs' dictionary, made in its
	// place: no handle is copied and let go (two locked operations fewer).
	static Variant dictionary_from_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes = nullptr);
	// An ARRAY holding Array::sized(p_count), unshared, made in its place.
	static Variant array_sized(int p_count);

	// Typed arrays sharing the block.
	Variant(const DVector<uint8_t> &p_raw_array);
	Variant(const DVector<int> &p_int_array);
	Variant(const DVector<float> &p_real_array);
	Variant(const DVector<String> &p_string_array);
	Variant(const DVector<Vector2> &p_vector2_array);
	Variant(const DVector<Vector3> &p_vector3_array);
	Variant(const DVector<Color> &p_color_array);
	// Typed arrays copied from a Vector, in order.
	Variant(const Vector<uint8_t> &p_raw_array);
	Variant(const Vector<int> &p_int_array);
	Variant(const Vector<float> &p_real_array);
	Variant(const Vector<String> &p_string_array);
	Variant(const Vector<Vector2> &p_vector2_array);
	Variant(const Vector<Vector3> &p_vector3_array);
	Variant(const Vector<Color> &p_color_array);
	// An ARRAY (unshared) of the elements.
	Variant(const Vector<Variant> &p_array);
	Variant(const Vector<Plane> &p_array);
	Variant(const DVector<Plane> &p_array);
	Variant(const Vector<RID> &p_array);
	// A VECTOR3_ARRAY of the faces' vertices, three per face.
	Variant(const DVector<Face3> &p_face_array);

	// ---- Conversions (never fail; a non-converting source gives the ----
	// ---- target's neutral value) -----------------------------------------

	operator bool() const;
	// An INT answers inline: the interpreter's loops read their counters.
	inline operator signed int() const { return __builtin_expect(type == INT, 1) ? _data._int : _to_int_general(); }
	operator unsigned int() const;
	operator signed short() const;
	operator unsigned short() const;
	operator signed char() const;
	operator unsigned char() const;
	operator int64_t() const;
	operator uint64_t() const;
	operator CharType() const;
	operator float() const;
	operator double() const;

	// The display text.
	operator String() const;
	operator StringName() const;

	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator AABB() const;
	operator Quat() const;
	operator Matrix3() const;
	operator Transform() const;
	operator Matrix32() const;
	operator Color() const;

	operator Image() const;
	operator NodePath() const;
	operator RefPtr() const;
	operator RID() const;
	operator InputEvent() const;
	// The object, null for a deleted one. From a value that counts no
	// reference, the pointer is only checked, not kept whole: another
	// thread's deletion may free the object at once. Code that uses it
	// while other threads may delete it goes through call, get and set, or
	// lock_uncounted_object.
	operator Object *() const;
	// Checked casts of the held object; defined with the scene classes.
	operator Node *() const;
	operator Control *() const;

	operator Dictionary() const;
	operator Array() const;

	operator DVector<uint8_t>() const;
	operator DVector<int>() const;
	operator DVector<float>() const;
	operator DVector<String>() const;
	operator DVector<Vector2>() const;
	operator DVector<Vector3>() const;
	operator DVector<Color>() const;
	operator DVector<Plane>() const;
	operator DVector<Face3>() const;

	operator Vector<Variant>() const;
	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<float>() const;
	operator Vector<String>() const;
	operator Vector<Vector2>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<RID>() const;
	operator Vector<Plane>() const;

	operator Margin() const;
	operator Orientation() const;
	operator IP_Address() const;

	// Whether a value of p_type_from is meant to convert to p_type_to.
	static bool can_convert(Type p_type_from, Type p_type_to);
	// The same under narrower lists.
	static bool can_convert_strict(Type p_type_from, Type p_type_to);

	// ---- Truth, equality and order ----------------------------------------

	// The truth value; r_valid false for a type that has none (which gives false).
	// BOOL and INT answer inline: the interpreter tests them at every jump.
	inline bool booleanize(bool &r_valid) const {
		if (__builtin_expect(type == BOOL, 1)) {
			r_valid = true;
			return _data._bool;
		}
		if (type == INT) {
			r_valid = true;
			return _data._int != 0;
		}
		return _booleanize_general(r_valid);
	}
	// Same type and OP_EQUAL true; no promotion between types.
	bool operator==(const Variant &p_variant) const;
	// Different types order by type number; else OP_LESS.
	bool operator<(const Variant &p_variant) const;
	// The value equals its type's default.
	bool is_zero() const;

	// ---- Operators --------------------------------------------------------

	// Applies p_op; r_valid false for a pair the operator does not accept.
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	// evaluate's answer for two INTs or two REALs, computed inline into
	// r_ret when it holds a plain value: every comparison, + - * and /, and
	// for INTs also %, the shifts and & | ^. False, with nothing written, for
	// anything else, a zero INT divisor included (evaluate words that error).
	// Inline and always expanded, so a constant p_op leaves one operation.
	// r_truth, when given, also receives a comparison's result.
	static inline __attribute__((always_inline)) bool evaluate_numbers(Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool *r_truth = nullptr);
	// evaluate_numbers with an INT p_y for the right operand: its answer
	// when p_a is an INT too, else false with nothing written.
	static inline __attribute__((always_inline)) bool evaluate_int_right(Operator p_op, const Variant &p_a, int32_t p_y, Variant &r_ret, bool *r_truth = nullptr) {
		return p_a.type == INT && _is_plain(r_ret.type) && _evaluate_ints(p_op, p_a._data._int, p_y, r_ret, r_truth);
	}
	// "==", "+", ...; reported and empty outside the enum.
	static String get_operator_name(Operator p_op);

	// ---- Dynamic calls ----------------------------------------------------

	// Calls the built-in method p_method; an OBJECT forwards to its object.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	// Passes the leading non-NIL arguments (the first NIL ends the list) and
	// reports a failed call through the error printer.
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Whether call() knows p_method for this value (an OBJECT asks its object).
	bool has_method(const StringName &p_method) const;
	// Appends the built-in methods of this value's type, in table order.
	void get_method_list(List<MethodInfo> *p_list) const;

	// Builds a value of p_type from p_argcount arguments: none gives the
	// default, one converts, more pick the registered constructor.
	static Variant construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error);
	// The registered constructors of p_type, then one "from" form per type
	// that converts into it.
	static void get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list);

	// Named integer constants of the built-in types (Vector3, Image,
	// InputEvent publish some).
	static void get_numeric_constants_for_type(Variant::Type p_type, List<StringName> *p_constants);
	static bool has_numeric_constant(Variant::Type p_type, const StringName &p_value);
	static int get_numeric_constant_value(Variant::Type p_type, const StringName &p_value);

	// ---- Members by name and key ------------------------------------------

	// The member or element under p_key; NIL when invalid.
	Variant get(const Variant &p_key, bool *r_valid = nullptr) const;
	// Writes a member or element; unchanged when invalid.
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_named(const StringName &p_key, bool *r_valid = nullptr) const;
	void set_named(const StringName &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// Whether p_key is contained in this value.
	bool in(const Variant &p_key, bool *r_valid = nullptr) const;
	// Appends the members offered by name.
	void get_property_list(List<PropertyInfo> *p_list) const;

	// ---- Iteration ----------------------------------------------------------

	// True when there is a first item; r_iter then designates it.
	bool iter_init(Variant &r_iter, bool &r_valid) const;
	// True when there is a next item; r_iter then designates it.
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	// The item that r_iter designates.
	Variant iter_get(const Variant &r_iter, bool &r_valid) const;

	// ---- Text forms, hashing, interpolation ---------------------------------

	// The text form in the script language's constructor syntax.
	String get_construct_string(ObjectDeConstruct p_obj_deconstruct = nullptr, void *p_deconstruct_ud = nullptr) const;
	// Reads a value back from its construct string.
	static void construct_from_string(const String &p_string, Variant &r_value, ObjectConstruct p_obj_construct = nullptr, void *p_construct_ud = nullptr);

	// 32-bit djb2-based hash; part of stored formats.
	uint32_t hash() const;

	// Blends two values of one type by c; r_dst gets a copy of a otherwise.
	static void interpolate(const Variant &a, const Variant &b, float c, Variant &r_dst);
};

template <class T>
inline bool Variant::_evaluate_compare(Operator p_op, T p_x, T p_y, Variant &r_ret, bool *r_truth) {
	bool r;
	switch (p_op) {
		case OP_EQUAL: r = p_x == p_y; break;
		case OP_NOT_EQUAL: r = p_x != p_y; break;
		case OP_LESS: r = p_x < p_y; break;
		case OP_LESS_EQUAL: r = p_x <= p_y; break;
		case OP_GREATER: r = p_x > p_y; break;
		default: r = p_x >= p_y; break; // OP_GREATER_EQUAL
	}
	r_ret._set_bool(r);
	if (r_truth)
		*r_truth = r;
	return true;
}

inline bool Variant::_evaluate_ints(Operator p_op, int32_t p_x, int32_t p_y, Variant &r_ret, bool *r_truth) {
	// Arithmetic wraps: done in uint32_t, signed overflow being undefined.
	int32_t r;
	switch (p_op) {
		case OP_EQUAL:
		case OP_NOT_EQUAL:
		case OP_LESS:
		case OP_LESS_EQUAL:
		case OP_GREATER:
		case OP_GREATER_EQUAL:
			return _evaluate_compare(p_op, p_x, p_y, r_ret, r_truth);
		case OP_ADD: r = int32_t(uint32_t(p_x) + uint32_t(p_y)); break;
		case OP_SUBSTRACT: r = int32_t(uint32_t(p_x) - uint32_t(p_y)); break;
		case OP_MULTIPLY: r = int32_t(uint32_t(p_x) * uint32_t(p_y)); break;
		case OP_DIVIDE:
			if (p_y == 0)
				return false;
			// -2^31 / -1 does not fit (and traps on x86): it wraps, as the
			// product -2^31 * -1 does.
			r = p_y == -1 ? int32_t(0u - uint32_t(p_x)) : p_x / p_y;
			break;
		case OP_MODULE:
			if (p_y == 0)
				return false;
			r = p_y == -1 ? 0 : p_x % p_y; // -2^31 % -1 traps too
			break;
		// The count is taken modulo 32; the right shift copies the sign in.
		case OP_SHIFT_LEFT: r = int32_t(uint32_t(p_x) << (uint32_t(p_y) & 31)); break;
		case OP_SHIFT_RIGHT: r = p_x < 0 ? ~(~p_x >> (uint32_t(p_y) & 31)) : p_x >> (uint32_t(p_y) & 31); break;
		case OP_BIT_AND: r = p_x & p_y; break;
		case OP_BIT_OR: r = p_x | p_y; break;
		case OP_BIT_XOR: r = p_x ^ p_y; break;
		default: return false;
	}
	r_ret._set_int(r);
	return true;
}

inline bool Variant::evaluate_numbers(Operator p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool *r_truth) {
	if (p_a.type != p_b.type || !_is_plain(r_ret.type))
		return false;
	if (__builtin_expect(p_a.type == INT, 1))
		return _evaluate_ints(p_op, p_a._data._int, p_b._data._int, r_ret, r_truth);
	if (p_a.type == REAL) {
		const double x = p_a._data._real;
		const double y = p_b._data._real;
		switch (p_op) {
			case OP_EQUAL:
			case OP_NOT_EQUAL:
			case OP_LESS:
			case OP_LESS_EQUAL:
			case OP_GREATER:
			case OP_GREATER_EQUAL:
				return _evaluate_compare(p_op, x, y, r_ret, r_truth);
			// IEEE rules: a zero divisor gives inf or NaN, validly.
			case OP_ADD: r_ret._set_real(x + y); return true;
			case OP_SUBSTRACT: r_ret._set_real(x - y); return true;
			case OP_MULTIPLY: r_ret._set_real(x * y); return true;
			case OP_DIVIDE: r_ret._set_real(x / y); return true;
			default: return false;
		}
	}
	return false;
}

struct Variant::ObjData {
	Object *obj = nullptr;
	ObjectID id = 0; // obj's instance ID when the value was made; 0 for null
	bool counted = false; // one count held on obj, which is a Reference
};

inline bool Variant::is_ref() const {
	return type == OBJECT && _get_obj().counted;
}

inline void Variant::construct_uncounted(void *p_at, const Variant &p_counted) {
	construct_plain_copy(p_at, p_counted);
	static_cast<Variant *>(p_at)->_get_obj().counted = false;
}

template <class T>
inline bool Variant::construct_shared_copy(void *p_at, const Variant &p_shared) {
	void *block;
	memcpy(&block, p_shared._data._mem, sizeof(block));
	const bool text = p_shared.type == STRING;
	if (!(text ? block != nullptr : p_shared.is_ref()))
		return false;
	SafeRefCount *const count = text ? static_cast<SafeRefCount *>(block) : &static_cast<T *>(block)->refcount;
	count->ref_held();
	Variant *v = static_cast<Variant *>(p_at);
	v->type = p_shared.type;
	v->_data = p_shared._data;
	return true;
}

inline Object *Variant::get_object() const {
	if (type != OBJECT)
		return nullptr;
	const ObjData &od = _get_obj();
	return od.counted || !od.obj ? od.obj : operator Object *();
}

// Builds the per-type tables of built-in methods; needs the name table.
void register_variant_methods();
// Deletes those tables.
void unregister_variant_methods();

// Short argument vectors (default arguments, bound arguments).
Vector<Variant> varray();
Vector<Variant> varray(const Variant &p_arg1);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);

#endif // VARLO_CORE_VARIANT_H
