/*************************************************************************/
/*  marshalls.cpp                                                        */
/*************************************************************************/
// The binary Variant encoding (see marshalls.h for the shape).
//
//   encode_variant -> _marshalls_encode (recursive; sizes when the buffer is null)
//   decode_variant -> _marshalls_decode (recursive; every read bounded by `len`)
//
// Both walk containers recursively. A shared Array or Dictionary may hold
// itself, and a hostile stream may nest containers as deep as its bytes
// allow (8 bytes a level), so both stop at MARSHALLS_MAX_DEPTH levels rather
// than run the stack out.
//
// Stream counts and lengths are u32: every check widens them to 64 bits
// before it compares or multiplies, so no value wraps into a small one. The
// reports keep the fixed texts of these checks, which callers and tools
// grep for.

#include "core/io/marshalls.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/io/math_value_components.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/path_db.h"
#include "core/variant.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <utility>

namespace {

// Containers nested deeper than this fail to encode and to decode.
const int MARSHALLS_MAX_DEPTH = 256;

// Reports the failed check under its fixed text and fails the decode. Used
// where the check evaluated differs from the text (widened arithmetic).
#define MARSHALLS_FAIL_CHECK(m_cond, m_text)                                             \
	do {                                                                                 \
		if (unlikely(m_cond)) {                                                          \
			_ERR_REPORT("Condition ' " m_text " ' is true. returned: ERR_INVALID_DATA"); \
			return ERR_INVALID_DATA;                                                     \
		}                                                                                \
	} while (0)

// Bytes that round p_len up to a multiple of 4.
inline uint32_t _marshalls_pad(uint64_t p_len) {
	return (uint32_t)((4 - (p_len & 3)) & 3);
}

// ---- Encoding ------------------------------------------------------------------

// Appends to a buffer that may be null (the sizing pass): every write is
// skipped then, only the length grows. Fixed-size elements are then counted
// without being read (a typed array's read lock is the costly part).
struct MarshallsWriter {
	uint8_t *buf;
	int64_t len = 0;

	explicit MarshallsWriter(uint8_t *p_buf) :
			buf(p_buf) {}

	uint8_t *at() const { return buf ? buf + len : nullptr; }

	void u32(uint32_t p_value) {
		if (buf)
			encode_uint32(p_value, buf + len);
		len += 4;
	}
	void f32(float p_value) {
		if (buf)
			encode_float(p_value, buf + len);
		len += 4;
	}
	void bytes(const void *p_src, uint64_t p_count) {
		if (buf && p_count)
			memcpy(buf + len, p_src, p_count);
		len += p_count;
	}
	// Zero padding: the reader skips it, and a buffer's old contents must
	// not leave the process through it.
	void pad() {
		uint32_t n = _marshalls_pad((uint64_t)len);
		if (buf && n)
			memset(buf + len, 0, n);
		len += n;
	}
	void text(const CharString &p_utf8) {
		uint32_t n = (uint32_t)p_utf8.length();
		u32(n);
		bytes(p_utf8.get_data(), n);
		pad();
	}
	// A math value's components (math_value_components.h) as floats.
	template <class T>
	void math_value(T p_value) {
		math_value_components(p_value, [this](real_t &p_component) { f32(p_component); });
	}
};

Error _marshalls_encode(const Variant &p_variant, uint8_t *r_buffer, int64_t &r_len, int p_depth);

// The payloads too long to stand in the switch of _marshalls_encode_payload.

void _marshalls_encode_image(const Variant &p_variant, MarshallsWriter &w) {
	Image image = p_variant;
	DVector<uint8_t> data = image.get_data();
	int datalen = data.size();
	w.u32((uint32_t)image.get_format());
	w.u32((uint32_t)image.get_mipmaps());
	w.u32((uint32_t)image.get_width());
	w.u32((uint32_t)image.get_height());
	w.u32((uint32_t)datalen);
	if (datalen && w.buf) {
		DVector<uint8_t>::Read r = data.read();
		w.bytes(r.ptr(), datalen);
	} else {
		w.len += datalen;
	}
	w.pad();
}

void _marshalls_encode_node_path(const Variant &p_variant, MarshallsWriter &w) {
	NodePath np = p_variant;
	int names = np.get_name_count();
	int subnames = np.get_subname_count();
	String property = np.get_property();
	bool has_property = property != "";
	w.u32((uint32_t)names | 0x80000000);
	w.u32((uint32_t)subnames);
	w.u32((np.is_absolute() ? 1 : 0) | (has_property ? 2 : 0));
	for (int i = 0; i < names; i++)
		w.text(String(np.get_name(i)).utf8());
	for (int i = 0; i < subnames; i++)
		w.text(String(np.get_subname(i)).utf8());
	if (has_property)
		w.text(property.utf8());
}

void _marshalls_encode_input_event(const Variant &p_variant, MarshallsWriter &w) {
	InputEvent ie = p_variant;
	int64_t start = w.len;
	w.u32((uint32_t)ie.type);
	w.u32((uint32_t)ie.device);
	w.u32(0); // the record's length, known once the payload is written
	switch (ie.type) {
		case InputEvent::KEY: {
			uint32_t mods = 0;
			if (ie.key.mod.shift)
				mods |= KEY_MASK_SHIFT;
			if (ie.key.mod.alt)
				mods |= KEY_MASK_ALT;
			if (ie.key.mod.meta)
				mods |= KEY_MASK_META;
			if (ie.key.mod.control)
				mods |= KEY_MASK_CTRL;
			w.u32(mods);
			w.u32(ie.key.scancode);
		} break;
		case InputEvent::MOUSE_BUTTON:
			w.u32((uint32_t)ie.mouse_button.button_index);
			break;
		case InputEvent::JOYSTICK_MOTION:
			w.u32((uint32_t)ie.joy_motion.axis);
			break;
		case InputEvent::JOYSTICK_BUTTON:
			w.u32((uint32_t)ie.joy_button.button_index);
			break;
		case InputEvent::SCREEN_TOUCH:
			w.u32((uint32_t)ie.screen_touch.index);
			break;
		default:
			break;
	}
	if (w.buf)
		encode_uint32((uint32_t)(w.len - start), w.buf + start + 8);
}

// A value inside a container, one level deeper.
Error _marshalls_encode_nested(const Variant &p_item, MarshallsWriter &w, int p_depth) {
	int64_t len = 0;
	Error err = _marshalls_encode(p_item, w.at(), len, p_depth + 1);
	if (err != OK)
		return err;
	ERR_FAIL_COND_V(len%4, ERR_BUG);
	w.len += len;
	return OK;
}

Error _marshalls_encode_dictionary(const Variant &p_variant, MarshallsWriter &w, int p_depth) {
	// Read through a const handle: a writing access would clone an
	// unshared body on every key.
	const Dictionary d = p_variant;
	w.u32((uint32_t)d.size() | (d.is_shared() ? 0x80000000 : 0));
	List<Variant> keys;
	d.get_key_list(&keys);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		for (int k = 0; k < 2; k++) {
			const Variant &item = k == 0 ? E->get() : d[E->get()];
			Error err = _marshalls_encode_nested(item, w, p_depth);
			if (err != OK)
				return err;
		}
	}
	return OK;
}

Error _marshalls_encode_array(const Variant &p_variant, MarshallsWriter &w, int p_depth) {
	const Array a = p_variant;
	int count = a.size();
	w.u32((uint32_t)count | (a.is_shared() ? 0x80000000 : 0));
	for (int i = 0; i < count; i++) {
		Error err = _marshalls_encode_nested(a[i], w, p_depth);
		if (err != OK)
			return err;
	}
	return OK;
}

// Tag and payload of one value; nested values through _marshalls_encode.
Error _marshalls_encode_payload(const Variant &p_variant, MarshallsWriter &w, int p_depth) {
	switch (p_variant.get_type()) {
		case Variant::NIL:
		case Variant::_RID:
		case Variant::OBJECT:
			break;
		case Variant::BOOL:
			w.u32(p_variant.operator bool() ? 1 : 0);
			break;
		case Variant::INT:
			w.u32((uint32_t)p_variant.operator int());
			break;
		case Variant::REAL:
			w.f32((float)p_variant.operator double());
			break;
		case Variant::STRING:
			w.text(p_variant.operator String().utf8());
			break;
			MATH_VALUE_CASES {
				real_t components[MATH_VALUE_MAX_COMPONENTS];
				const int count = math_value_get_components(p_variant, components);
				for (int i = 0; i < count; i++)
					w.f32(components[i]);
			}
			break;
		case Variant::IMAGE:
			_marshalls_encode_image(p_variant, w);
			break;
		case Variant::NODE_PATH:
			_marshalls_encode_node_path(p_variant, w);
			break;
		case Variant::INPUT_EVENT:
			_marshalls_encode_input_event(p_variant, w);
			break;
		case Variant::DICTIONARY:
			return _marshalls_encode_dictionary(p_variant, w, p_depth);
		case Variant::ARRAY:
			return _marshalls_encode_array(p_variant, w, p_depth);
		case Variant::RAW_ARRAY: {
			DVector<uint8_t> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (count && w.buf) {
				DVector<uint8_t>::Read r = data.read();
				w.bytes(r.ptr(), count);
			} else {
				w.len += count;
			}
			w.pad();
		} break;
		case Variant::INT_ARRAY: {
			DVector<int> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (!w.buf) {
				w.len += (int64_t)count * 4;
				break;
			}
			DVector<int>::Read r = data.read();
			for (int i = 0; i < count; i++)
				w.u32((uint32_t)r[i]);
		} break;
		case Variant::REAL_ARRAY: {
			DVector<float> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (!w.buf) {
				w.len += (int64_t)count * 4;
				break;
			}
			DVector<float>::Read r = data.read();
			for (int i = 0; i < count; i++)
				w.f32(r[i]);
		} break;
		case Variant::STRING_ARRAY: {
			DVector<String> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			DVector<String>::Read r = data.read();
			for (int i = 0; i < count; i++) {
				CharString utf8 = r[i].utf8();
				uint32_t n = (uint32_t)utf8.length();
				w.u32(n + 1);
				w.bytes(utf8.get_data(), n);
				uint8_t nul = 0;
				w.bytes(&nul, 1);
				w.pad();
			}
		} break;
		case Variant::VECTOR2_ARRAY: {
			DVector<Vector2> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (!w.buf) {
				w.len += (int64_t)count * 8;
				break;
			}
			DVector<Vector2>::Read r = data.read();
			for (int i = 0; i < count; i++)
				w.math_value(r[i]);
		} break;
		case Variant::VECTOR3_ARRAY: {
			DVector<Vector3> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (!w.buf) {
				w.len += (int64_t)count * 12;
				break;
			}
			DVector<Vector3>::Read r = data.read();
			for (int i = 0; i < count; i++)
				w.math_value(r[i]);
		} break;
		case Variant::COLOR_ARRAY: {
			DVector<Color> data = p_variant;
			int count = data.size();
			w.u32((uint32_t)count);
			if (!w.buf) {
				w.len += (int64_t)count * 16;
				break;
			}
			DVector<Color>::Read r = data.read();
			for (int i = 0; i < count; i++)
				w.math_value(r[i]);
		} break;
		default:
			ERR_FAIL_V(ERR_BUG);
	}
	return OK;
}

Error _marshalls_encode(const Variant &p_variant, uint8_t *r_buffer, int64_t &r_len, int p_depth) {
	ERR_FAIL_COND_V(p_depth > MARSHALLS_MAX_DEPTH, ERR_INVALID_DATA);
	MarshallsWriter w(r_buffer);
	w.u32((uint32_t)p_variant.get_type());
	Error err = _marshalls_encode_payload(p_variant, w, p_depth);
	r_len = w.len;
	return err;
}

// ---- Decoding ------------------------------------------------------------------

// Moves past p_used bytes of what is left. A value may count padding that
// the buffer's very end lacks; the position then stops at the end.
inline void _marshalls_advance(const uint8_t *&r_buf, int &r_left, int64_t p_used) {
	if (p_used > r_left)
		p_used = r_left;
	r_buf += p_used;
	r_left -= (int)p_used;
}

// A math value read from its components (math_value_components.h), one
// float each.
template <class T>
T _marshalls_math_value(const uint8_t *p_buf) {
	T value;
	int at = 0;
	math_value_components(value, [&](real_t &p_component) {
		p_component = decode_float(p_buf + at);
		at += 4;
	});
	return value;
}

Error _marshalls_decode(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used, int p_depth);

// A nested value at buf, then buf and len moved past it.
Error _marshalls_decode_nested(Variant &r_variant, const uint8_t *&r_buf, int &r_len, int64_t &r_used, int p_depth) {
	int64_t used = 0;
	Error err = _marshalls_decode(r_variant, r_buf, r_len, used, p_depth + 1);
	ERR_FAIL_COND_V(err, err);
	_marshalls_advance(r_buf, r_len, used);
	r_used += used;
	return OK;
}

// One UTF-8 text of the node-path form: u32 count, bytes, padding (all
// required to be present).
Error _marshalls_decode_path_text(String &r_text, const uint8_t *&buf, int &len, int64_t &r_used) {
	MARSHALLS_FAIL_CHECK(len < 4, "(int)len<4");
	uint32_t text_len = decode_uint32(buf);
	buf += 4;
	len -= 4;
	uint32_t pad = _marshalls_pad(text_len);
	MARSHALLS_FAIL_CHECK((uint64_t)text_len + pad > (uint64_t)len, "(int)strlen+pad>len");
	r_text.parse_utf8((const char *)buf, (int)text_len);
	buf += text_len + pad;
	len -= (int)(text_len + pad);
	r_used += 4 + (int64_t)text_len + pad;
	return OK;
}

// A path without names ("/", ":prop") cannot be built from parts: that
// constructor gives the empty path for no names. Its text form reads back to
// the same path as long as no subname is empty and no piece holds ":" (what
// the text reader gives never does); anything else stays the empty path.
NodePath _marshalls_nameless_path(const Vector<StringName> &p_subnames, bool p_absolute, bool p_has_property, const String &p_property) {
	String text = p_absolute ? "/" : "";
	for (int i = 0; i < p_subnames.size(); i++) {
		String sub = p_subnames[i];
		if (sub == "" || sub.find(":") != -1)
			return NodePath();
		text += ":" + sub;
	}
	if (p_has_property) {
		if (p_property.find(":") != -1)
			return NodePath();
		text += ":" + p_property;
	} else if (p_subnames.size()) {
		text += ":"; // the last piece after a ":" is read as the property
	}
	return NodePath(text);
}

Error _marshalls_decode_node_path(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t text_len = decode_uint32(buf);

	if (!(text_len & 0x80000000)) {
		// The older form: the path's text, unpadded.
		buf += 4;
		len -= 4;
		MARSHALLS_FAIL_CHECK(text_len > (uint32_t)len, "(int)strlen>len");
		String text;
		text.parse_utf8((const char *)buf, (int)text_len);
		r_variant = NodePath(text);
		r_used += 4 + (int64_t)text_len;
		return OK;
	}

	ERR_FAIL_COND_V(len<12, ERR_INVALID_DATA);
	uint64_t namecount = text_len & 0x7FFFFFFF;
	uint64_t subnamecount = decode_uint32(buf + 4);
	uint32_t flags = decode_uint32(buf + 8);
	buf += 12;
	len -= 12;
	r_used += 12;

	// Each entry needs at least its 4-byte count, so a wild count fails at
	// the end of the bytes; nothing is sized from it.
	uint64_t total = namecount + subnamecount + ((flags & 2) ? 1 : 0);
	Vector<StringName> names;
	Vector<StringName> subnames;
	String property;
	for (uint64_t i = 0; i < total; i++) {
		String text;
		Error err = _marshalls_decode_path_text(text, buf, len, r_used);
		if (err != OK)
			return err;
		if (i < namecount)
			names.push_back(text);
		else if (i < namecount + subnamecount)
			subnames.push_back(text);
		else
			property = text;
	}
	bool absolute = (flags & 1) != 0;
	if (names.size() == 0 && (absolute || subnames.size() || (flags & 2)))
		r_variant = _marshalls_nameless_path(subnames, absolute, (flags & 2) != 0, property);
	else
		r_variant = NodePath(names, subnames, absolute, property);
	return OK;
}

Error _marshalls_decode_input_event(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used) {
	ERR_FAIL_COND_V(len<12, ERR_INVALID_DATA);
	InputEvent ie; // all zero: only the fields below travel
	ie.type = (int)decode_uint32(buf);
	ie.device = (int)decode_uint32(buf + 4);
	// The stored record length (buf + 8) is not needed: the type decides.
	buf += 12;
	len -= 12;
	r_used += 12;

	switch (ie.type) {
		case InputEvent::KEY: {
			ERR_FAIL_COND_V(len<8, ERR_INVALID_DATA);
			uint32_t mods = decode_uint32(buf);
			ie.key.mod.shift = (mods & KEY_MASK_SHIFT) != 0;
			ie.key.mod.alt = (mods & KEY_MASK_ALT) != 0;
			ie.key.mod.control = (mods & KEY_MASK_CTRL) != 0;
			ie.key.mod.meta = (mods & KEY_MASK_META) != 0;
			ie.key.scancode = decode_uint32(buf + 4);
			r_used += 8;
		} break;
		case InputEvent::MOUSE_BUTTON:
		case InputEvent::JOYSTICK_MOTION:
		case InputEvent::JOYSTICK_BUTTON:
		case InputEvent::SCREEN_TOUCH: {
			ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
			int value = (int)decode_uint32(buf);
			if (ie.type == InputEvent::MOUSE_BUTTON)
				ie.mouse_button.button_index = value;
			else if (ie.type == InputEvent::JOYSTICK_MOTION)
				ie.joy_motion.axis = value;
			else if (ie.type == InputEvent::JOYSTICK_BUTTON)
				ie.joy_button.button_index = value;
			else
				ie.screen_touch.index = value;
			r_used += 4;
		} break;
		default:
			break;
	}
	r_variant = ie;
	return OK;
}

Error _marshalls_decode_image(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used) {
	ERR_FAIL_COND_V(len<(int)5*4, ERR_INVALID_DATA);
	int fmt = (int)decode_uint32(buf);
	ERR_FAIL_INDEX_V(fmt, Image::FORMAT_MAX, ERR_INVALID_DATA);
	uint32_t mipmaps = decode_uint32(buf + 4);
	uint32_t width = decode_uint32(buf + 8);
	uint32_t height = decode_uint32(buf + 12);
	uint32_t datalen = decode_uint32(buf + 16);
	buf += 20;
	len -= 20;
	r_used += 20;

	if (datalen == 0) {
		r_variant = Image();
		return OK;
	}
	MARSHALLS_FAIL_CHECK(datalen > (uint32_t)len, "len < datalen");
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(data.resize((int)datalen) != OK, ERR_OUT_OF_MEMORY);
	{
		DVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), buf, datalen);
	}
	// Sides beyond the image limits are refused by Image itself; 0 stands
	// for them here so that no u32 turns into a negative int on the way.
	int w = width > (uint32_t)Image::MAX_WIDTH ? 0 : (int)width;
	int h = height > (uint32_t)Image::MAX_HEIGHT ? 0 : (int)height;
	int mm = mipmaps > (uint32_t)INT_MAX ? -1 : (int)mipmaps;
	r_variant = Image(w, h, mm, (Image::Format)fmt, data);
	r_used += (int64_t)datalen + _marshalls_pad(datalen);
	return OK;
}

// Reads `count` u32 words after a u32 count into a typed array; the check
// text names the element size the way the stream's readers know it.
template <class T, int WORDS, class F>
Error _marshalls_decode_array(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used, const char *p_check, F p_read) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf);
	buf += 4;
	len -= 4;
	if ((uint64_t)count * 4 * WORDS > (uint64_t)len) {
		_ERR_REPORT(p_check);
		return ERR_INVALID_DATA;
	}
	DVector<T> data;
	ERR_FAIL_COND_V(data.resize((int)count) != OK, ERR_OUT_OF_MEMORY);
	{
		typename DVector<T>::Write w = data.write();
		for (uint32_t i = 0; i < count; i++)
			w[i] = p_read(buf + (size_t)i * 4 * WORDS);
	}
	r_variant = data;
	r_used += 4 + (int64_t)count * 4 * WORDS;
	return OK;
}

Error _marshalls_decode_string_array(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf);
	buf += 4;
	len -= 4;
	r_used += 4;

	// Every entry takes at least 4 bytes, so no more than len / 4 of them
	// can succeed: that bounds the allocation whatever the count says.
	DVector<String> strings;
	int room = count < (uint32_t)(len / 4) ? (int)count : len / 4;
	ERR_FAIL_COND_V(strings.resize(room) != OK, ERR_OUT_OF_MEMORY);
	DVector<String>::Write w = strings.write();
	for (uint32_t i = 0; i < count; i++) {
		ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
		uint32_t text_len = decode_uint32(buf);
		buf += 4;
		len -= 4;
		MARSHALLS_FAIL_CHECK(text_len > (uint32_t)len, "(int)strlen>len");
		ERR_FAIL_COND_V((int)i >= room, ERR_BUG); // cannot happen, see above
		w[i].parse_utf8((const char *)buf, (int)text_len); // ends at the NUL
		uint32_t pad = _marshalls_pad(text_len);
		_marshalls_advance(buf, len, (int64_t)text_len + pad);
		r_used += 4 + (int64_t)text_len + pad;
	}
	w = DVector<String>::Write();
	r_variant = strings;
	return OK;
}

// The payloads too long to stand in the switch of _marshalls_decode: each
// reads at buf (len bytes left) into v and counts what it used in r_used.

Error _marshalls_decode_math(Variant &v, const uint8_t *buf, int len, int64_t &r_used, Variant::Type p_type) {
	const int count = math_value_component_count(p_type);
	if (unlikely(len < 4 * count)) {
		// The fixed text of the check, with the type's component count.
		char text[96];
		snprintf(text, sizeof(text), "Condition ' len<(int)4*%d ' is true. returned: ERR_INVALID_DATA", count);
		_ERR_REPORT(text);
		return ERR_INVALID_DATA;
	}
	real_t components[MATH_VALUE_MAX_COMPONENTS];
	for (int i = 0; i < count; i++)
		components[i] = decode_float(buf + i * 4);
	v = math_value_from_components(p_type, components);
	r_used += 4 * count;
	return OK;
}

// A container's count word: the count, and bit 31 its shared flag; buf and
// len moved past it.
Error _marshalls_decode_count(const uint8_t *&buf, int &len, int64_t &r_used, uint32_t &r_count, bool &r_shared) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf);
	r_shared = (count & 0x80000000) != 0;
	r_count = count & 0x7FFFFFFF;
	buf += 4;
	len -= 4;
	r_used += 4;
	return OK;
}

Error _marshalls_decode_dictionary(Variant &v, const uint8_t *buf, int len, int64_t &r_used, int p_depth) {
	uint32_t count = 0;
	bool shared = false;
	Error count_err = _marshalls_decode_count(buf, len, r_used, count, shared);
	if (count_err != OK)
		return count_err;
	Dictionary d(shared);
	for (uint32_t i = 0; i < count; i++) {
		Variant key;
		Variant value;
		Error err = _marshalls_decode_nested(key, buf, len, r_used, p_depth);
		if (err != OK)
			return err;
		err = _marshalls_decode_nested(value, buf, len, r_used, p_depth);
		if (err != OK)
			return err;
		d[key] = std::move(value);
	}
	v = d;
	return OK;
}

Error _marshalls_decode_value_array(Variant &v, const uint8_t *buf, int len, int64_t &r_used, int p_depth) {
	uint32_t count = 0;
	bool shared = false;
	Error count_err = _marshalls_decode_count(buf, len, r_used, count, shared);
	if (count_err != OK)
		return count_err;
	Array a(shared);
	// As for string arrays: at most len / 4 elements can succeed.
	int room = count < (uint32_t)(len / 4) ? (int)count : len / 4;
	ERR_FAIL_COND_V(a.resize(room) != OK, ERR_OUT_OF_MEMORY);
	for (uint32_t i = 0; i < count; i++) {
		Variant element;
		Error err = _marshalls_decode_nested(element, buf, len, r_used, p_depth);
		if (err != OK)
			return err;
		ERR_FAIL_COND_V((int)i >= room, ERR_BUG); // cannot happen, see above
		a[(int)i] = std::move(element);
	}
	v = a;
	return OK;
}

Error _marshalls_decode_raw_array(Variant &v, const uint8_t *buf, int len, int64_t &r_used) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf);
	buf += 4;
	len -= 4;
	MARSHALLS_FAIL_CHECK(count > (uint32_t)len, "(int)count>len");
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(data.resize((int)count) != OK, ERR_OUT_OF_MEMORY);
	if (count) {
		DVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), buf, count);
	}
	v = data;
	r_used += 4 + (int64_t)count + _marshalls_pad(count);
	return OK;
}

Error _marshalls_decode(Variant &r_variant, const uint8_t *buf, int len, int64_t &r_used, int p_depth) {
	ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
	uint32_t type = decode_uint32(buf);
	ERR_FAIL_COND_V(type>=Variant::VARIANT_MAX, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(p_depth > MARSHALLS_MAX_DEPTH, ERR_INVALID_DATA);
	buf += 4;
	len -= 4;
	r_used = 4;

	Variant v;
	switch ((Variant::Type)type) {
		case Variant::NIL:
			break;
		case Variant::BOOL:
			ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
			v = decode_uint32(buf) != 0;
			r_used += 4;
			break;
		case Variant::INT:
			ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
			v = (int)decode_uint32(buf);
			r_used += 4;
			break;
		case Variant::REAL:
			ERR_FAIL_COND_V(len<(int)4, ERR_INVALID_DATA);
			v = (double)decode_float(buf);
			r_used += 4;
			break;
		case Variant::STRING: {
			ERR_FAIL_COND_V(len<4, ERR_INVALID_DATA);
			uint32_t text_len = decode_uint32(buf);
			buf += 4;
			len -= 4;
			MARSHALLS_FAIL_CHECK(text_len > (uint32_t)len, "(int)strlen>len");
			String str;
			str.parse_utf8((const char *)buf, (int)text_len);
			v = str;
			// The padding counts even where the buffer's end cuts it off.
			r_used += 4 + (int64_t)text_len + _marshalls_pad(text_len);
		} break;
			MATH_VALUE_CASES {
				Error err = _marshalls_decode_math(v, buf, len, r_used, (Variant::Type)type);
				if (err != OK)
					return err;
			}
			break;
		case Variant::IMAGE: {
			Error err = _marshalls_decode_image(v, buf, len, r_used);
			if (err != OK)
				return err;
		} break;
		case Variant::NODE_PATH: {
			Error err = _marshalls_decode_node_path(v, buf, len, r_used);
			if (err != OK)
				return err;
		} break;
		case Variant::_RID:
			v = RID();
			break;
		case Variant::OBJECT:
			v = (Object *)nullptr;
			break;
		case Variant::INPUT_EVENT: {
			Error err = _marshalls_decode_input_event(v, buf, len, r_used);
			if (err != OK)
				return err;
		} break;
		case Variant::DICTIONARY: {
			Error err = _marshalls_decode_dictionary(v, buf, len, r_used, p_depth);
			if (err != OK)
				return err;
		} break;
		case Variant::ARRAY: {
			Error err = _marshalls_decode_value_array(v, buf, len, r_used, p_depth);
			if (err != OK)
				return err;
		} break;
		case Variant::RAW_ARRAY: {
			Error err = _marshalls_decode_raw_array(v, buf, len, r_used);
			if (err != OK)
				return err;
		} break;
		case Variant::INT_ARRAY: {
			Error err = _marshalls_decode_array<int, 1>(v, buf, len, r_used, "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA", [](const uint8_t *p) { return (int)decode_uint32(p); });
			if (err != OK)
				return err;
		} break;
		case Variant::REAL_ARRAY: {
			Error err = _marshalls_decode_array<float, 1>(v, buf, len, r_used, "Condition ' (int)count*4>len ' is true. returned: ERR_INVALID_DATA", [](const uint8_t *p) { return decode_float(p); });
			if (err != OK)
				return err;
		} break;
		case Variant::STRING_ARRAY: {
			Error err = _marshalls_decode_string_array(v, buf, len, r_used);
			if (err != OK)
				return err;
		} break;
		case Variant::VECTOR2_ARRAY: {
			Error err = _marshalls_decode_array<Vector2, 2>(v, buf, len, r_used, "Condition ' (int)count*4*2>len ' is true. returned: ERR_INVALID_DATA", _marshalls_math_value<Vector2>);
			if (err != OK)
				return err;
		} break;
		case Variant::VECTOR3_ARRAY: {
			Error err = _marshalls_decode_array<Vector3, 3>(v, buf, len, r_used, "Condition ' (int)count*4*3>len ' is true. returned: ERR_INVALID_DATA", _marshalls_math_value<Vector3>);
			if (err != OK)
				return err;
		} break;
		case Variant::COLOR_ARRAY: {
			Error err = _marshalls_decode_array<Color, 4>(v, buf, len, r_used, "Condition ' (int)count*4*4>len ' is true. returned: ERR_INVALID_DATA", _marshalls_math_value<Color>);
			if (err != OK)
				return err;
		} break;
		default:
			ERR_FAIL_V(ERR_BUG);
	}

	r_variant = std::move(v);
	return OK;
}

#undef MARSHALLS_FAIL_CHECK

} // namespace

Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len) {
	int64_t len = 0;
	Error err = _marshalls_encode(p_variant, r_buffer, len, 0);
	// A length past the int range would wrap in every caller's buffer size.
	ERR_FAIL_COND_V(len > INT_MAX, ERR_INVALID_DATA);
	r_len = (int)len;
	return err;
}

Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len) {
	int64_t used = 0;
	Error err = _marshalls_decode(r_variant, p_buffer, p_len, used, 0);
	if (r_len)
		*r_len = used > INT_MAX ? INT_MAX : (int)used;
	return err;
}
