/*************************************************************************/
/*  resource_format_xml_values.cpp                                       */
/*************************************************************************/
// One property element of the XML resource format, both ways: the element
// is named by the value's type ("int", "vector3", "resource", ...), carries
// the property's name in "name", and holds the value as text (one line) or
// as nested elements (dictionaries, arrays, string arrays).
//
// Counts and sizes read from a file ("len", "width", "custom_size"...) are
// compared with the bytes the file still holds before anything is
// allocated for them, using the fewest bytes an entry can take in the text;
// a count the rest of the file cannot hold fails the read.

#include "core/io/resource_format_xml.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/io/math_value_components.h"
#include "core/io/resource_path_localize.h"
#include "core/os/input_event.h"

namespace {

// Containers inside containers are read by recursion; deeper nesting than
// this fails the read instead of exhausting the stack.
const int XML_VALUES_MAX_NESTING = 256;

// Image formats by name; the YUV formats have none.
const char *xml_values_format_name(Image::Format p_format) {
	switch (p_format) {
		case Image::FORMAT_GRAYSCALE: return "grayscale";
		case Image::FORMAT_INTENSITY: return "intensity";
		case Image::FORMAT_GRAYSCALE_ALPHA: return "grayscale_alpha";
		case Image::FORMAT_RGB: return "rgb";
		case Image::FORMAT_RGBA: return "rgba";
		case Image::FORMAT_INDEXED: return "indexed";
		case Image::FORMAT_INDEXED_ALPHA: return "indexed_alpha";
		case Image::FORMAT_BC1: return "bc1";
		case Image::FORMAT_BC2: return "bc2";
		case Image::FORMAT_BC3: return "bc3";
		case Image::FORMAT_BC4: return "bc4";
		case Image::FORMAT_BC5: return "bc5";
		case Image::FORMAT_PVRTC2: return "pvrtc2";
		case Image::FORMAT_PVRTC2_ALPHA: return "pvrtc2a";
		case Image::FORMAT_PVRTC4: return "pvrtc4";
		case Image::FORMAT_PVRTC4_ALPHA: return "pvrtc4a";
		case Image::FORMAT_ETC: return "etc";
		case Image::FORMAT_ATC: return "atc";
		case Image::FORMAT_ATC_ALPHA_EXPLICIT: return "atcae";
		case Image::FORMAT_ATC_ALPHA_INTERPOLATED: return "atcai";
		case Image::FORMAT_CUSTOM: return "custom";
		default: return nullptr;
	}
}

// FORMAT_MAX for a name no format has.
Image::Format xml_values_format_from_name(const String &p_name) {
	for (int i = 0; i < Image::FORMAT_MAX; i++) {
		const char *name = xml_values_format_name(Image::Format(i));
		if (name && p_name == name)
			return Image::Format(i);
	}
	return Image::FORMAT_MAX;
}

const char xml_values_hex_upper[] = "0123456789ABCDEF";

// The bytes as two upper-case hexadecimal digits each, no separator.
void xml_values_store_hex(FileAccess *p_f, const uint8_t *p_bytes, int p_count) {
	const int chunk = 4096;
	uint8_t buf[chunk * 2];
	for (int at = 0; at < p_count; at += chunk) {
		int n = MIN(chunk, p_count - at);
		for (int i = 0; i < n; i++) {
			buf[i * 2] = xml_values_hex_upper[p_bytes[at + i] >> 4];
			buf[i * 2 + 1] = xml_values_hex_upper[p_bytes[at + i] & 15];
		}
		p_f->store_buffer(buf, n * 2);
	}
}

// The element names of the math values, whose text is their components
// (core/io/math_value_components.h) on one line.
struct XMLValuesMathName {
	Variant::Type type;
	const char *name;
};
const XMLValuesMathName xml_values_math_names[] = {
	{ Variant::VECTOR2, "vector2" },
	{ Variant::RECT2, "rect2" },
	{ Variant::VECTOR3, "vector3" },
	{ Variant::PLANE, "plane" },
	{ Variant::_AABB, "aabb" },
	{ Variant::QUAT, "quaternion" },
	{ Variant::MATRIX32, "matrix32" },
	{ Variant::MATRIX3, "matrix3" },
	{ Variant::TRANSFORM, "transform" },
	{ Variant::COLOR, "color" },
};

// The element name of a math value type; null for any other type.
const char *xml_values_math_name(Variant::Type p_type) {
	for (const XMLValuesMathName &m : xml_values_math_names) {
		if (m.type == p_type)
			return m.name;
	}
	return nullptr;
}

// The math value type of an element name; NIL for any other name.
Variant::Type xml_values_math_type(const String &p_name) {
	for (const XMLValuesMathName &m : xml_values_math_names) {
		if (p_name == m.name)
			return m.type;
	}
	return Variant::NIL;
}

// Components, ", " between them.
String xml_values_join(const real_t *p_components, int p_count) {
	String text;
	for (int i = 0; i < p_count; i++)
		text += (i > 0 ? ", " : "") + rtoss(p_components[i]);
	return text;
}

// An array element's components, ", " between them.
template <class T>
String xml_values_join(T p_value) {
	real_t components[MATH_VALUE_MAX_COMPONENTS];
	int count = 0;
	math_value_components(p_value, [&](real_t &p_component) { components[count++] = p_component; });
	return xml_values_join(components, count);
}

// Component p_idx of a comma-separated line, as a 32-bit float.
float xml_values_component(const String &p_text, int p_idx) {
	return float(p_text.get_slice(",", p_idx).to_double());
}

// A "shared" attribute: only "true" or "1" count.
bool xml_values_shared(const HashMap<String, String> &p_args) {
	if (!p_args.has("shared"))
		return false;
	const String &s = p_args["shared"];
	return s == "true" || s == "1";
}

// Whether p_count entries of at least p_min_bytes each fit in p_left bytes.
bool xml_values_count_fits(int64_t p_count, int64_t p_min_bytes, uint64_t p_left) {
	return p_count >= 0 && p_count <= INT32_MAX / 2 && uint64_t(p_count) * uint64_t(p_min_bytes) <= p_left;
}

// Keeps the nesting counter right on every way out of a container read.
struct XMLValuesNesting {
	int &depth;
	explicit XMLValuesNesting(int &p_depth) :
			depth(p_depth) { depth++; }
	~XMLValuesNesting() { depth--; }
};

} // namespace

/*************************************************************************/
/*  Reading                                                              */
/*************************************************************************/

String ResourceInteractiveLoaderXML::_resolve_path(const String &p_path) const {
	if (p_path.begins_with("local://"))
		return local_path + "::" + p_path.substr(8, p_path.length() - 8);
	if (p_path.find("://") == -1 && p_path.is_rel_path()) {
		// "./" and "../" pieces go, so the cache sees one path per file.
		String full = local_path.get_base_dir().plus_file(p_path).simplify_path();
		return resource_localize_path(full);
	}
	return p_path;
}

Error ResourceInteractiveLoaderXML::parse_property(Variant &r_v, String &r_name) {
	bool exit;
	Tag *tag = parse_tag(&exit);
	if (!tag) {
		if (exit)
			return ERR_FILE_EOF;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	r_v = Variant();
	r_name = String();

	// The tag lives on the stack of open elements, which the reads below
	// pop: keep copies (of the attributes only where they are used).
	const String type = tag->name;
	const String name = tag->args.has("name") ? tag->args["name"] : String();

	ERR_FAIL_COND_V(type == "", ERR_FILE_CORRUPT);

	const bool structured = type == "dictionary" || type == "array" || type == "resource" || type == "image" ||
			type == "raw_array" || type == "int_array" || type == "real_array" || type == "string_array" ||
			type == "vector3_array" || type == "vector2_array" || type == "color_array";
	Error err;
	if (structured) {
		const HashMap<String, String> args = tag->args;
		if (type == "dictionary")
			err = _parse_dictionary(args, r_v);
		else if (type == "array")
			err = _parse_array(args, r_v);
		else if (type == "resource")
			err = _parse_resource(args, r_v);
		else if (type == "image")
			err = _parse_image(args, r_v);
		else if (type == "raw_array")
			err = _parse_raw_array(args, r_v);
		else if (type == "string_array")
			err = _parse_string_array(args, r_v);
		else if (type == "color_array")
			err = _parse_color_array(args, r_v);
		else
			err = _parse_number_array(type, args, r_v);
		if (err != OK)
			return err;
		r_name = name;
		return OK;
	}

	String data;
	err = parse_property_data(data);
	ERR_FAIL_COND_V(err != OK, err);

	if (type == "nil") {
		// nil whatever the text
	} else if (type == "bool") {
		r_v = data.nocasecmp_to("true") == 0 || data.to_int() != 0;
	} else if (type == "int") {
		r_v = data.to_int();
	} else if (type == "real") {
		r_v = data.to_double();
	} else if (type == "string") {
		String str = data;
		unquote(str);
		r_v = str;
	} else if (Variant::Type math_type = xml_values_math_type(type)) {
		real_t components[MATH_VALUE_MAX_COMPONENTS];
		const int count = math_value_component_count(math_type);
		for (int i = 0; i < count; i++)
			components[i] = xml_values_component(data, i);
		r_v = math_value_from_components(math_type, components);
	} else if (type == "node_path") {
		String str = data;
		unquote(str);
		r_v = NodePath(str);
	} else if (type == "input_event") {
		// Events are written for reading by people only: nil comes back.
	} else {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	r_name = name;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_dictionary(const HashMap<String, String> &p_args, Variant &r_v) {
	XMLValuesNesting nesting(value_depth);
	ERR_FAIL_COND_V(value_depth > XML_VALUES_MAX_NESTING, ERR_FILE_CORRUPT);

	Dictionary dict(xml_values_shared(p_args));
	const int open = tag_stack.size();
	while (true) {
		Variant key;
		String tagname;
		Error err = parse_property(key, tagname);
		if (err == ERR_FILE_EOF && tag_stack.size() < open)
			break;
		ERR_FAIL_COND_V(err == ERR_FILE_EOF, ERR_FILE_CORRUPT); // an item failed at its own end
		ERR_FAIL_COND_V(err != OK, err);

		Variant value;
		err = parse_property(value, tagname);
		ERR_FAIL_COND_V(err != OK, err);
		dict[key] = value;
	}
	r_v = dict;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_array(const HashMap<String, String> &p_args, Variant &r_v) {
	XMLValuesNesting nesting(value_depth);
	ERR_FAIL_COND_V(value_depth > XML_VALUES_MAX_NESTING, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(!p_args.has("len"), ERR_FILE_CORRUPT);
	int len = p_args["len"].to_int();
	ERR_FAIL_COND_V(len < 0, ERR_FILE_CORRUPT);

	// Grown as items arrive, never sized by the count alone: a count the
	// file cannot hold fails below with nothing allocated for it.
	Array array(xml_values_shared(p_args));
	Error err;
	int count = 0;
	const int open = tag_stack.size();
	for (int idx = 0;; idx++) {
		Variant v;
		String tagname;
		err = parse_property(v, tagname);
		if (err != OK) {
			count = idx;
			break;
		}
		ERR_CONTINUE(idx >= len);
		array.push_back(v);
	}

	// ERR_FILE_EOF also comes from an item that failed at its own end; only
	// this element's closing tag ends the list.
	ERR_FAIL_COND_V(err == ERR_FILE_EOF && tag_stack.size() >= open, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(count < len, err);
	ERR_FAIL_COND_V(err != ERR_FILE_EOF, err);
	r_v = array;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_string_array(const HashMap<String, String> &p_args, Variant &r_v) {
	// Items may be any element, containers included.
	XMLValuesNesting nesting(value_depth);
	ERR_FAIL_COND_V(value_depth > XML_VALUES_MAX_NESTING, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(!p_args.has("len"), ERR_FILE_CORRUPT);
	int len = p_args["len"].to_int();
	ERR_FAIL_COND_V(len < 0, ERR_FILE_CORRUPT);

	Vector<String> strings;
	Error err;
	int count = 0;
	const int open = tag_stack.size();
	for (int idx = 0;; idx++) {
		Variant v;
		String tagname;
		err = parse_property(v, tagname);
		if (err != OK) {
			count = idx;
			break;
		}
		ERR_CONTINUE(idx >= len);
		strings.push_back(String(v));
	}

	// ERR_FILE_EOF also comes from an item that failed at its own end; only
	// this element's closing tag ends the list.
	ERR_FAIL_COND_V(err == ERR_FILE_EOF && tag_stack.size() >= open, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(count < len, err);
	ERR_FAIL_COND_V(err != ERR_FILE_EOF, err);
	DVector<String> array;
	ERR_FAIL_COND_V(array.resize(strings.size()) != OK, ERR_OUT_OF_MEMORY);
	{
		DVector<String>::Write w = array.write();
		for (int i = 0; i < strings.size(); i++)
			w[i] = strings[i];
	}
	r_v = array;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_resource(const HashMap<String, String> &p_args, Variant &r_v) {
	if (p_args.has("path")) {
		String hint = p_args.has("resource_type") ? p_args["resource_type"] : String();
		String path = _resolve_path(p_args["path"]);
		// The resource being filled is already in the cache: a reference to
		// itself would make it hold itself and never be freed. It reads as
		// a reference that cannot be loaded.
		RES res = (!filling_path.empty() && path == filling_path) ? RES() : ResourceLoader::load(path, hint);
		if (res.is_null())
			WARN_PRINT(String("Couldn't load resource: " + path).utf8().get_data());
		r_v = res.get_ref_ptr();
	}

	Error err = goto_end_of_tag();
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_image(const HashMap<String, String> &p_args, Variant &r_v) {
	String skipped;
	if (!p_args.has("encoding")) {
		r_v = Image();
		parse_property_data(skipped);
		return OK;
	}

	ERR_FAIL_COND_V(!p_args.has("width"), ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(!p_args.has("height"), ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(!p_args.has("format"), ERR_FILE_CORRUPT);

	if (p_args["encoding"] != "raw")
		ERR_FAIL_V(ERR_FILE_CORRUPT);

	Image::Format format = xml_values_format_from_name(p_args["format"]);
	if (format == Image::FORMAT_MAX)
		ERR_FAIL_V(ERR_FILE_CORRUPT);

	int width = p_args["width"].to_int();
	int height = p_args["height"].to_int();
	int mipmaps = p_args.has("mipmaps") ? p_args["mipmaps"].to_int() : 0;
	int custom_size = p_args.has("custom_size") ? p_args["custom_size"].to_int() : 0;

	if (width == 0 && height == 0) {
		r_v = Image();
		parse_property_data(skipped);
		return OK;
	}

	// Sides and counts an image cannot have would size the data below.
	ERR_FAIL_COND_V(width < 0 || width > Image::MAX_WIDTH || height < 0 || height > Image::MAX_HEIGHT, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(mipmaps < 0 || custom_size < 0, ERR_FILE_CORRUPT);

	int64_t datasize = format == Image::FORMAT_CUSTOM ? custom_size : Image::get_image_data_size(width, height, format, mipmaps);
	if (datasize == 0) {
		r_v = Image();
		parse_property_data(skipped);
		return OK;
	}
	ERR_FAIL_COND_V(!xml_values_count_fits(datasize, 2, bytes_left()), ERR_FILE_CORRUPT);

	DVector<uint8_t> pixels;
	ERR_FAIL_COND_V(pixels.resize(int(datasize)) != OK, ERR_OUT_OF_MEMORY);
	{
		DVector<uint8_t>::Write w = pixels.write();
		int idx = 0;
		uint8_t byte = 0;
		bool high = true;
		while (idx < datasize) {
			uint8_t c = get_char();
			ERR_FAIL_COND_V(c == '<', ERR_FILE_CORRUPT);
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
			int d = hex_digit_value(c);
			if (d < 0)
				continue;
			if (high) {
				byte = uint8_t(d << 4);
				high = false;
			} else {
				w[idx++] = byte | uint8_t(d);
				high = true;
			}
		}
	}

	r_v = Image(width, height, mipmaps, format, pixels);
	Error err = parse_property_data(skipped);
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_raw_array(const HashMap<String, String> &p_args, Variant &r_v) {
	ERR_FAIL_COND_V(!p_args.has("len"), ERR_FILE_CORRUPT);
	int len = p_args["len"].to_int();
	ERR_FAIL_COND_V(!xml_values_count_fits(len, 2, bytes_left()), ERR_FILE_CORRUPT);

	DVector<uint8_t> bytes;
	ERR_FAIL_COND_V(bytes.resize(len) != OK, ERR_OUT_OF_MEMORY);
	if (len) {
		DVector<uint8_t>::Write w = bytes.write();
		int digits = 0;
		while (digits < len * 2) {
			uint8_t c = get_char();
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
			if (c <= 32)
				continue;
			// Any other byte takes a digit's place; one that is no digit
			// counts as 0.
			int d = hex_digit_value(c);
			uint8_t half = d < 0 ? 0 : uint8_t(d);
			if (digits & 1)
				w[digits >> 1] |= half;
			else
				w[digits >> 1] = uint8_t(half << 4);
			digits++;
		}
	}

	String skipped;
	Error err = parse_property_data(skipped);
	ERR_FAIL_COND_V(err != OK, err);
	r_v = bytes;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_number_array(const String &p_type, const HashMap<String, String> &p_args, Variant &r_v) {
	ERR_FAIL_COND_V(!p_args.has("len"), ERR_FILE_CORRUPT);
	int len = p_args["len"].to_int();

	// Numbers per entry; every number but the one cut by the closing "<"
	// takes a byte and its separator.
	int per_entry = p_type == "vector2_array" ? 2 : (p_type == "vector3_array" ? 3 : 1);
	bool is_int = p_type == "int_array";
	bool is_vector = per_entry > 1;
	ERR_FAIL_COND_V(!xml_values_count_fits(len, is_vector ? per_entry * 2 - 1 : 1, bytes_left()), ERR_FILE_CORRUPT);

	DVector<int> ints;
	DVector<float> reals;
	DVector<Vector2> vec2s;
	DVector<Vector3> vec3s;
	Error rerr;
	if (is_int)
		rerr = ints.resize(len);
	else if (per_entry == 1)
		rerr = reals.resize(len);
	else if (per_entry == 2)
		rerr = vec2s.resize(len);
	else
		rerr = vec3s.resize(len);
	ERR_FAIL_COND_V(rerr != OK, ERR_OUT_OF_MEMORY);

	Vector<char> buff;
	int idx = 0;
	int sub = 0;
	float comp[3] = { 0, 0, 0 };
	bool end = false;
	{
		DVector<int>::Write wi = ints.write();
		DVector<float>::Write wr = reals.write();
		DVector<Vector2>::Write w2 = vec2s.write();
		DVector<Vector3>::Write w3 = vec3s.write();
		while (idx < len) {
			Error err = _parse_array_element(buff, true, f, &end);
			ERR_FAIL_COND_V(err != OK, err);

			if (is_int) {
				wi[idx++] = String::to_int(buff.ptr());
			} else {
				float v = float(String::to_double(buff.ptr()));
				if (per_entry == 1) {
					wr[idx++] = v;
				} else {
					comp[sub++] = v;
					if (sub == per_entry) {
						if (per_entry == 2)
							w2[idx++] = Vector2(comp[0], comp[1]);
						else
							w3[idx++] = Vector3(comp[0], comp[1], comp[2]);
						sub = 0;
					}
				}
			}
			if (end)
				break;
		}
	}

	ERR_FAIL_COND_V(is_vector && idx < len, ERR_FILE_CORRUPT);
	Error err = goto_end_of_tag();
	ERR_FAIL_COND_V(err != OK, err);

	if (is_int)
		r_v = ints;
	else if (per_entry == 1)
		r_v = reals;
	else if (per_entry == 2)
		r_v = vec2s;
	else
		r_v = vec3s;
	return OK;
}

Error ResourceInteractiveLoaderXML::_parse_color_array(const HashMap<String, String> &p_args, Variant &r_v) {
	ERR_FAIL_COND_V(!p_args.has("len"), ERR_FILE_CORRUPT);
	int len = p_args["len"].to_int();
	// Four numbers and four separators per colour.
	ERR_FAIL_COND_V(!xml_values_count_fits(len, 8, bytes_left() + 1), ERR_FILE_CORRUPT);

	DVector<Color> colors;
	ERR_FAIL_COND_V(colors.resize(len) != OK, ERR_OUT_OF_MEMORY);

	bool closed = false; // the element's closing tag was read
	int idx = 0;
	{
		DVector<Color>::Write w = colors.write();
		Vector<char> number;
		float comp[4];
		int sub = 0;
		while (idx < len) {
			uint8_t c = get_char();
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
			if (c <= 32 || c == ',' || c == '<') {
				if (number.size()) {
					number.push_back(0);
					comp[sub++] = float(String::to_double(number.ptr()));
					number.clear();
					if (sub == 4) {
						w[idx++] = Color(comp[0], comp[1], comp[2], comp[3]);
						sub = 0;
					}
				}
				if (c == '<') {
					while (true) {
						uint8_t e = get_char();
						ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
						if (e == '>')
							break;
					}
					closed = true;
					break;
				}
			} else {
				number.push_back(char(c));
			}
		}
	}

	// A list that closes early is as short as a vector list that does.
	ERR_FAIL_COND_V(idx < len, ERR_FILE_CORRUPT);
	if (closed) {
		if (tag_stack.size())
			tag_stack.pop_back();
	} else {
		String skipped;
		Error err = parse_property_data(skipped);
		ERR_FAIL_COND_V(err != OK, err);
	}
	r_v = colors;
	return OK;
}

/*************************************************************************/
/*  Writing                                                              */
/*************************************************************************/

void ResourceFormatSaverXMLInstance::write_property(const String &p_name, const Variant &p_property, bool *r_ok) {
	if (r_ok)
		*r_ok = false;

	const char *type;
	String params;
	bool oneliner = true;

	switch (p_property.get_type()) {
		case Variant::NIL: type = "nil"; break;
		case Variant::BOOL: type = "bool"; break;
		case Variant::INT: type = "int"; break;
		case Variant::REAL: type = "real"; break;
		case Variant::STRING:
			type = "string";
			break;
			MATH_VALUE_CASES type = xml_values_math_name(p_property.get_type());
			break;
		case Variant::IMAGE: {
			type = "image";
			Image img = p_property;
			if (img.empty()) {
				write_tabs();
				enter_tag(type, "name=\"" + p_name + "\"");
				exit_tag(type);
				if (r_ok)
					*r_ok = true;
				return;
			}
			params += "encoding=\"raw\"";
			params += " width=\"" + itos(img.get_width()) + "\"";
			params += " height=\"" + itos(img.get_height()) + "\"";
			params += " mipmaps=\"" + itos(img.get_mipmaps()) + "\"";
			if (const char *format = xml_values_format_name(img.get_format())) {
				params += " format=\"" + String(format) + "\"";
				if (img.get_format() == Image::FORMAT_CUSTOM)
					params += " custom_size=\"" + itos(img.get_data().size()) + "\"";
			}
		} break;
		case Variant::NODE_PATH: type = "node_path"; break;
		case Variant::OBJECT: {
			type = "resource";
			RES res = p_property;
			if (res.is_null()) {
				write_tabs();
				enter_tag(type, "name=\"" + p_name + "\"");
				exit_tag(type);
				if (r_ok)
					*r_ok = true;
				return;
			}

			params = "resource_type=\"" + res->get_save_type() + "\"";
			String path = res->get_path();
			if (path.length() && path.find("::") == -1) {
				if (relative_paths)
					path = local_path.path_to_file(path);
				escape(path);
			} else {
				ERR_FAIL_COND(!resource_map.has(res));
				path = "local://" + itos(resource_map[res]);
			}
			params += " path=\"" + path + "\"";
		} break;
		case Variant::INPUT_EVENT: type = "input_event"; break;
		case Variant::DICTIONARY: {
			type = "dictionary";
			params = "shared=\"" + String(p_property.is_shared() ? "true" : "false") + "\"";
			oneliner = false;
		} break;
		case Variant::ARRAY: {
			type = "array";
			params = "len=\"" + itos(Array(p_property).size()) + "\" shared=\"" + String(p_property.is_shared() ? "true" : "false") + "\"";
			oneliner = false;
		} break;
		case Variant::RAW_ARRAY: {
			type = "raw_array";
			params = "len=\"" + itos(DVector<uint8_t>(p_property).size()) + "\"";
		} break;
		case Variant::INT_ARRAY: {
			type = "int_array";
			params = "len=\"" + itos(DVector<int>(p_property).size()) + "\"";
		} break;
		case Variant::REAL_ARRAY: {
			type = "real_array";
			params = "len=\"" + itos(DVector<float>(p_property).size()) + "\"";
		} break;
		case Variant::STRING_ARRAY: {
			type = "string_array";
			params = "len=\"" + itos(DVector<String>(p_property).size()) + "\"";
			oneliner = false;
		} break;
		case Variant::VECTOR2_ARRAY: {
			type = "vector2_array";
			params = "len=\"" + itos(DVector<Vector2>(p_property).size()) + "\"";
		} break;
		case Variant::VECTOR3_ARRAY: {
			type = "vector3_array";
			params = "len=\"" + itos(DVector<Vector3>(p_property).size()) + "\"";
		} break;
		case Variant::COLOR_ARRAY: {
			type = "color_array";
			params = "len=\"" + itos(DVector<Color>(p_property).size()) + "\"";
		} break;
		default: {
			ERR_PRINT("Unknown Variant type.");
			ERR_FAIL();
		}
	}

	write_tabs();
	String args;
	if (p_name != "")
		args = "name=\"" + p_name + "\"";
	if (params.length())
		args += " " + params;
	enter_tag(type, args);
	f->store_8(oneliner ? ' ' : '\n');

	_write_value_text(p_property);

	if (oneliner)
		f->store_8(' ');
	else
		write_tabs(-1);
	exit_tag(type);
	f->store_8('\n');

	if (r_ok)
		*r_ok = true;
}

template <class F>
void ResourceFormatSaverXMLInstance::_write_list(int p_count, F p_item) {
	write_tabs(0);
	for (int i = 0; i < p_count; i++) {
		if (i > 0)
			write_string(", ", false);
		write_string(p_item(i), false);
	}
}

void ResourceFormatSaverXMLInstance::_write_value_text(const Variant &p_property) {
	switch (p_property.get_type()) {
		case Variant::NIL: break;
		case Variant::BOOL: write_string(bool(p_property) ? "True" : "False"); break;
		case Variant::INT: write_string(itos(int(p_property))); break;
		case Variant::REAL: write_string(rtos(float(p_property))); break;
		case Variant::STRING: {
			String str = p_property;
			escape(str);
			write_string("\"" + str + "\"", false);
		} break;
			MATH_VALUE_CASES {
				real_t components[MATH_VALUE_MAX_COMPONENTS];
				String text = xml_values_join(components, math_value_get_components(p_property, components));
				// Quaternions have always been written with a separator after
				// their last component; readers skip it.
				if (p_property.get_type() == Variant::QUAT)
					text += ", ";
				write_string(text);
			}
			break;
		case Variant::IMAGE: {
			Image img = p_property;
			DVector<uint8_t> data = img.get_data();
			DVector<uint8_t>::Read r = data.read();
			xml_values_store_hex(f, r.ptr(), data.size());
		} break;
		case Variant::NODE_PATH: {
			String str = String(NodePath(p_property));
			escape(str);
			write_string("\"" + str + "\"", false);
		} break;
		case Variant::OBJECT: break; // everything is in the attributes
		case Variant::INPUT_EVENT: write_string(String(p_property)); break;
		case Variant::DICTIONARY: {
			Dictionary dict = p_property;
			List<Variant> keys;
			dict.get_key_list(&keys);
			keys.sort();
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				bool ok;
				write_property("", E->get(), &ok);
				ERR_CONTINUE(!ok);
				write_property("", dict[E->get()], &ok);
				if (!ok)
					write_property("", Variant()); // the key keeps a value
			}
		} break;
		case Variant::ARRAY: {
			Array array = p_property;
			for (int i = 0; i < array.size(); i++)
				write_property("", array[i]);
		} break;
		case Variant::RAW_ARRAY: {
			DVector<uint8_t> data = p_property;
			DVector<uint8_t>::Read r = data.read();
			xml_values_store_hex(f, r.ptr(), data.size());
		} break;
		case Variant::INT_ARRAY: {
			DVector<int> data = p_property;
			DVector<int>::Read r = data.read();
			_write_list(data.size(), [&](int i) { return itos(r[i]); });
		} break;
		case Variant::REAL_ARRAY: {
			DVector<float> data = p_property;
			DVector<float>::Read r = data.read();
			_write_list(data.size(), [&](int i) { return rtoss(r[i]); });
		} break;
		case Variant::STRING_ARRAY: {
			DVector<String> data = p_property;
			DVector<String>::Read r = data.read();
			for (int i = 0; i < data.size(); i++) {
				String str = r[i];
				escape(str);
				write_tabs();
				write_string("<string> \"" + str + "\" </string>\n", false);
			}
		} break;
		case Variant::VECTOR2_ARRAY: {
			DVector<Vector2> data = p_property;
			DVector<Vector2>::Read r = data.read();
			_write_list(data.size(), [&](int i) { return xml_values_join(r[i]); });
		} break;
		case Variant::VECTOR3_ARRAY: {
			DVector<Vector3> data = p_property;
			DVector<Vector3>::Read r = data.read();
			_write_list(data.size(), [&](int i) { return xml_values_join(r[i]); });
		} break;
		case Variant::COLOR_ARRAY: {
			DVector<Color> data = p_property;
			DVector<Color>::Read r = data.read();
			_write_list(data.size(), [&](int i) { return xml_values_join(r[i]); });
		} break;
		default: break;
	}
}
