/*************************************************************************/
/*  variant_text.cpp                                                     */
/*************************************************************************/
// The two text forms of a Variant:
//   operator String ........ the display text (printing, conversion to
//                            STRING, "%s"); for people, never read back.
//   get_construct_string ... the value spelt in the script language's
//                            constructor syntax (var2str).
// Numbers: INT as decimal, REAL and every float component by String::num
// (six decimals, trailing zeros and a bare point removed, never an
// exponent). Dictionaries list their entries sorted by the key's text in the
// form being produced, so the output does not depend on hash order.
//
// A shared Array or Dictionary can hold itself. Both forms keep the
// containers they are inside of on a per-thread list and write a container
// met again inside itself as "[...]" or "{...}" instead of recursing forever.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant.h"
#include "core/variant_object.h"
#include "core/variant_parser.h"
#include "core/variant_typed_array_visit.h"

using variant_typed_array::visit;

namespace {

// One dictionary entry as text, ordered by the key's text.
struct _VariantStrPair {
	String key;
	String value;

	bool operator<(const _VariantStrPair &p) const {
		return key < p.key;
	}
};

// The containers whose text is being made on this thread, innermost first
// (frames live on the C stack). Only shared bodies can form a cycle, and
// copies of a shared container keep its body, so identity (==) finds them.
struct _TextFrame {
	const Array *array;
	const Dictionary *dict;
	const _TextFrame *up;
};
thread_local const _TextFrame *_text_top = nullptr;

// Pushes a container for the lifetime of the guard; `cycle` tells whether
// it was already being written further out.
class _TextGuard {
	_TextFrame frame;

public:
	bool cycle = false;

	_TextGuard(const Array *p_array, const Dictionary *p_dict) {
		frame = { p_array, p_dict, _text_top };
		for (const _TextFrame *f = _text_top; f; f = f->up) {
			if ((p_array && f->array && *f->array == *p_array) || (p_dict && f->dict && *f->dict == *p_dict)) {
				cycle = true;
				return; // not pushed
			}
		}
		_text_top = &frame;
	}
	~_TextGuard() {
		if (!cycle)
			_text_top = frame.up;
	}
};

// "r,g,b,a", each component by String::num, no spaces.
String _color_text(const Color &p_color) {
	return String::num(p_color.r) + "," + String::num(p_color.g) + "," + String::num(p_color.b) + "," + String::num(p_color.a);
}

// "[" type name "]": the form of the types that have no text of their own.
String _bracketed_type_name(Variant::Type p_type) {
	return "[" + Variant::get_type_name(p_type) + "]";
}

String _quoted(const String &p_text) {
	return "\"" + p_text.c_escape() + "\"";
}

// Entries of p_dict as "(key:value)", sorted by the key text, joined by ", ".
// p_text makes the text of one value in the form being produced.
template <class F>
String _dictionary_entries(const Dictionary &p_dict, F p_text) {
	List<Variant> keys;
	p_dict.get_key_list(&keys);

	Vector<_VariantStrPair> pairs;
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		_VariantStrPair sp;
		sp.key = p_text(E->get());
		sp.value = p_text(p_dict[E->get()]);
		pairs.push_back(sp);
	}
	pairs.sort();

	String str;
	for (int i = 0; i < pairs.size(); i++) {
		if (i > 0)
			str += ", ";
		str += "(" + pairs[i].key + ":" + pairs[i].value + ")";
	}
	return str;
}

// The elements of p_array by p_text, joined by ", ".
template <class F>
String _array_items(const Array &p_array, F p_text) {
	String str;
	for (int i = 0; i < p_array.size(); i++) {
		if (i > 0)
			str += ", ";
		str += p_text(p_array[i]);
	}
	return str;
}

// The elements of a typed array by p_text, joined by ", ".
template <class T, class F>
String _dvector_items(const DVector<T> &p_array, F p_text) {
	String str;
	int count = p_array.size();
	typename DVector<T>::Read r = p_array.read();
	for (int i = 0; i < count; i++) {
		if (i > 0)
			str += ", ";
		str += p_text(r[i]);
	}
	return str;
}

// How the typed arrays that show their items write one item: in the display
// form, and in the construct form inside "<construct_name>([...])". The byte,
// Vector2 and Color arrays have no item texts: both forms give their
// bracketed type name.
template <class T>
struct _ItemText {
	static constexpr bool shown = false;
};
template <>
struct _ItemText<int> {
	static constexpr bool shown = true;
	static constexpr const char *construct_name = "IntArray";
	static String display(int v) { return itos(v); }
	static String construct(int v) { return itos(v); }
};
template <>
struct _ItemText<float> {
	static constexpr bool shown = true;
	static constexpr const char *construct_name = "FloatArray";
	static String display(float v) { return rtos(v); }
	static String construct(float v) { return rtos(v); }
};
template <>
struct _ItemText<String> {
	static constexpr bool shown = true;
	static constexpr const char *construct_name = "StringArray";
	static String display(const String &v) { return v; }
	static String construct(const String &v) { return _quoted(v); }
};
template <>
struct _ItemText<Vector3> {
	static constexpr bool shown = true;
	static constexpr const char *construct_name = "Vector3Array";
	static String display(const Vector3 &v) { return String(v); }
	static String construct(const Vector3 &v) { return "Vector3(" + String(v) + ")"; }
};

// The display text of a typed array of type p_type.
template <class T>
String _typed_array_text(const DVector<T> &p_array, Variant::Type p_type) {
	if constexpr (_ItemText<T>::shown)
		return _dvector_items(p_array, _ItemText<T>::display);
	else
		return _bracketed_type_name(p_type);
}

// The construct text of a typed array of type p_type.
template <class T>
String _typed_array_construct(const DVector<T> &p_array, Variant::Type p_type) {
	if constexpr (_ItemText<T>::shown)
		return String(_ItemText<T>::construct_name) + "([" + _dvector_items(p_array, _ItemText<T>::construct) + "])";
	else
		return _bracketed_type_name(p_type);
}

} // namespace

Variant::operator String() const {
	switch (type) {
		case NIL:
			return "";
		case BOOL:
			return _data._bool ? "True" : "False";
		case INT:
			return itos(_data._int);
		case REAL:
			return String::num(_data._real);
		case STRING:
			return _mem<String>();
		case VECTOR2:
			return _mem<Vector2>();
		case RECT2:
			return _mem<Rect2>();
		case VECTOR3:
			return _mem<Vector3>();
		case MATRIX32:
			return *_data._matrix32;
		case PLANE:
			return _mem<Plane>();
		case QUAT:
			return _mem<Quat>();
		case _AABB:
			return *_data._aabb;
		case MATRIX3:
			return *_data._matrix3;
		case TRANSFORM:
			return *_data._transform;
		case COLOR:
			return _color_text(_mem<Color>());
		case NODE_PATH:
			return _mem<NodePath>();
		case OBJECT: {
			const variant_object::Use obj(_get_obj());
			if (!obj)
				return _get_obj().obj ? "[Object:previously freed]" : "[Object:null]";
			return "[" + obj->get_type() + ":" + itos(obj->get_instance_ID()) + "]";
		}
		case INPUT_EVENT:
			return *_data._input_event;
		case DICTIONARY: {
			const Dictionary &d = _mem<Dictionary>();
			_TextGuard guard(nullptr, &d);
			if (guard.cycle)
				return "{...}";
			return _dictionary_entries(d, [](const Variant &v) { return v.operator String(); });
		}
		case ARRAY: {
			const Array &a = _mem<Array>();
			_TextGuard guard(&a, nullptr);
			if (guard.cycle)
				return "[...]";
			return _array_items(a, [](const Variant &v) { return v.operator String(); });
		}
		case IMAGE:
		case _RID:
			return _bracketed_type_name(type);
		default: { // the typed arrays
			String text;
			visit(type, _data._mem, [&](const auto &p_array) { text = _typed_array_text(p_array, type); });
			return text;
		}
	}
}

String Variant::get_construct_string(ObjectDeConstruct p_obj_deconstruct, void *p_deconstruct_ud) const {
	// Containers hand the callback on to their elements, keys and values.
	auto construct = [p_obj_deconstruct, p_deconstruct_ud](const Variant &v) {
		return v.get_construct_string(p_obj_deconstruct, p_deconstruct_ud);
	};

	switch (type) {
		case NIL:
			return "null";
		case BOOL:
			return _data._bool ? "true" : "false";
		case INT:
		case REAL:
			return operator String();
		case STRING:
			return _quoted(_mem<String>());
		case VECTOR2:
			return "Vector2(" + operator String() + ")";
		case RECT2:
			return "Rect2(" + operator String() + ")";
		case VECTOR3:
			return "Vector3(" + operator String() + ")";
		case MATRIX32:
			return "Matrix32(" + operator String() + ")";
		case PLANE:
			return "Plane(" + operator String() + ")";
		case QUAT:
			return "Quat(" + operator String() + ")";
		case _AABB:
			return "AABB(" + operator String() + ")";
		case MATRIX3:
			return "Matrix3(" + operator String() + ")";
		case TRANSFORM:
			return "Transform(" + operator String() + ")";
		case COLOR:
			return "Color(" + _color_text(_mem<Color>()) + ")";
		case NODE_PATH:
			return "@" + _quoted(_mem<NodePath>());
		case OBJECT: {
			const variant_object::Use obj(_get_obj());
			if (!obj)
				return "null"; // a deleted object too: there is nothing to rebuild
			if (p_obj_deconstruct)
				return "Object(" + _quoted(p_obj_deconstruct(*this, p_deconstruct_ud)) + ")";
			return obj->get_type() + ".new()";
		}
		case INPUT_EVENT:
			return "InputEvent()";
		case DICTIONARY: {
			const Dictionary &d = _mem<Dictionary>();
			_TextGuard guard(nullptr, &d);
			if (guard.cycle)
				return "{...}";
			return "{" + _dictionary_entries(d, construct) + "}";
		}
		case ARRAY: {
			const Array &a = _mem<Array>();
			_TextGuard guard(&a, nullptr);
			if (guard.cycle)
				return "[...]";
			return "[" + _array_items(a, construct) + "]";
		}
		case IMAGE:
		case _RID:
			return _bracketed_type_name(type);
		default: { // the typed arrays
			String text;
			visit(type, _data._mem, [&](const auto &p_array) { text = _typed_array_construct(p_array, type); });
			return text;
		}
	}
}

void Variant::construct_from_string(const String &p_string, Variant &r_value, ObjectConstruct p_obj_construct, void *p_construct_ud) {
	// Malformed text is reported by the reader and leaves NIL.
	_decode_construct_string(p_string, r_value, p_obj_construct, p_construct_ud);
}
