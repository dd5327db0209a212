/*************************************************************************/
/*  resource_format_binary_reader.cpp                                    */
/*************************************************************************/
#include "core/io/resource_format_binary.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/io/math_value_components.h"
#include "core/io/resource_format_binary_layout.h"
#include "core/io/resource_path_localize.h"
#include "core/object_type_db.h"
#include "core/os/schedule_perturb.h"
#include "core/print_string.h"
#include "core/sort.h"

// Reading a binary resource file. Call tree of one load:
//
//   ResourceFormatLoaderBinary::load_interactive
//     ResourceInteractiveLoaderBinary::open ... header, strings, tables
//   poll (once per stage)
//     external stage: _load_reference -> ResourceLoader::load
//     internal stage: instance the type, then per property parse_variant
//       parse_variant -> _parse_image / _parse_object / _parse_typed_array
//     main stage: also the import metadata; closes the file
//
// Nested loads run inside poll on the same thread. Each poll links the file
// it reads into a per-thread chain, so a file that refers, through any
// number of other files, back to a file still being loaded is refused
// instead of loading it again and again until the stack runs out.

using namespace resource_binary;

namespace {

// One file being read by a poll of this thread, the resource that poll is
// filling, and the poll that started it.
struct BinaryLoadLink {
	const String *path;
	const Resource *const *building;
	const BinaryLoadLink *outer;
};

thread_local const BinaryLoadLink *binary_load_chain = nullptr;

// Links a file into the chain for the length of a scope.
struct BinaryLoadScope {
	BinaryLoadLink link;
	BinaryLoadScope(const String *p_path, const Resource *const *p_building) {
		link.path = p_path;
		link.building = p_building;
		link.outer = binary_load_chain;
		binary_load_chain = &link;
	}
	~BinaryLoadScope() { binary_load_chain = link.outer; }
};

bool binary_load_chain_has(const String &p_file) {
	for (const BinaryLoadLink *l = binary_load_chain; l; l = l->outer) {
		if (*l->path == p_file)
			return true;
	}
	return false;
}

// Whether p_res is a resource whose properties a poll of this thread is
// still setting.
bool binary_load_chain_building(const Resource *p_res) {
	for (const BinaryLoadLink *l = binary_load_chain; l; l = l->outer) {
		if (*l->building == p_res)
			return true;
	}
	return false;
}

// Byte-swaps p_count four-byte values in place.
void binary_swap_words(uint8_t *p_data, uint64_t p_count) {
	for (uint64_t i = 0; i < p_count; i++) {
		uint8_t *w = p_data + i * 4;
		SWAP(w[0], w[3]);
		SWAP(w[1], w[2]);
	}
}

} // namespace

/*************************************************************************/
/*  Primitive reads                                                      */
/*************************************************************************/

uint8_t ResourceInteractiveLoaderBinary::_get_8() {
	read_pos += 1;
	return f->get_8();
}

uint16_t ResourceInteractiveLoaderBinary::_get_16() {
	read_pos += 2;
	return f->get_16();
}

uint32_t ResourceInteractiveLoaderBinary::_get_32() {
	read_pos += 4;
	return f->get_32();
}

uint64_t ResourceInteractiveLoaderBinary::_get_64() {
	read_pos += 8;
	return f->get_64();
}

real_t ResourceInteractiveLoaderBinary::_get_real() {
	read_pos += 4;
	return f->get_real();
}

int ResourceInteractiveLoaderBinary::_get_buffer(uint8_t *p_dst, int p_length) {
	read_pos += uint64_t(p_length);
	return f->get_buffer(p_dst, p_length);
}

void ResourceInteractiveLoaderBinary::_seek(uint64_t p_pos) {
	// Blocks follow each other, so most stages are already in place; a
	// seek would cost a system call each.
	if (p_pos == read_pos && !f->eof_reached())
		return;
	read_pos = p_pos;
	f->seek(p_pos);
}

uint64_t ResourceInteractiveLoaderBinary::_bytes_left() const {
	return read_pos < file_len ? file_len - read_pos : 0;
}

bool ResourceInteractiveLoaderBinary::_fits(uint64_t p_count, uint64_t p_item_size) const {
	// Counts are u32, items at most 16 bytes: the product cannot overflow.
	if (p_count > uint64_t(INT32_MAX))
		return false;
	return p_count * p_item_size <= _bytes_left();
}

bool ResourceInteractiveLoaderBinary::_get_string(String &r_string) {
	const uint32_t len = _get_32();
	if (!_fits(len, 1))
		return false;
	if (str_buf.size() < int(len) && str_buf.resize(len) != OK)
		return false;
	if (len > 0 && _get_buffer((uint8_t *)str_buf.ptr(), len) != int(len))
		return false;
	// Up to the first zero byte, or all of them when there is none.
	int text_len = 0;
	const char *s = str_buf.ptr();
	while (text_len < int(len) && s[text_len] != 0)
		text_len++;
	r_string = String();
	if (text_len > 0)
		r_string.parse_utf8(s, text_len);
	return true;
}

String ResourceInteractiveLoaderBinary::get_unicode_string() {
	String s;
	if (!_get_string(s)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(String());
	}
	return s;
}

void ResourceInteractiveLoaderBinary::_advance_padding(uint32_t p_len) {
	const uint32_t extra = 4 - (p_len % 4);
	if (extra < 4) {
		for (uint32_t i = 0; i < extra; i++)
			_get_8();
	}
}

/*************************************************************************/
/*  Values                                                               */
/*************************************************************************/

Error ResourceInteractiveLoaderBinary::_parse_image(Variant &r_v) {
	const uint32_t encoding = _get_32();
	if (encoding == IMAGE_ENCODING_EMPTY) {
		r_v = Variant();
		return OK;
	}
	if (encoding == IMAGE_ENCODING_RAW) {
		const uint32_t width = _get_32();
		const uint32_t height = _get_32();
		const uint32_t mipmaps = _get_32();
		const uint32_t code = _get_32();
		Image::Format fmt;
		if (!image_format_from_code(code, fmt))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		const uint32_t datalen = _get_32();
		if (!_fits(datalen, 1))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		DVector<uint8_t> data;
		if (data.resize(datalen) != OK)
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		{
			DVector<uint8_t>::Write w = data.write();
			if (datalen > 0 && _get_buffer(w.ptr(), datalen) != int(datalen))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		_advance_padding(datalen);
		// Image refuses (with its own report) sizes that do not match the
		// data; what it refuses reads back as an empty image.
		r_v = Image(int(MIN(width, uint32_t(INT32_MAX))), int(MIN(height, uint32_t(INT32_MAX))), int(MIN(mipmaps, uint32_t(INT32_MAX))), fmt, data);
		return OK;
	}

	const uint32_t datalen = _get_32();
	if (!_fits(datalen, 1))
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	DVector<uint8_t> data;
	if (data.resize(datalen) != OK)
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	{
		DVector<uint8_t>::Write w = data.write();
		if (datalen > 0 && _get_buffer(w.ptr(), datalen) != int(datalen))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	Image img;
	if (encoding == IMAGE_ENCODING_LOSSY && Image::lossy_unpacker)
		img = Image::lossy_unpacker(data);
	else if (encoding == IMAGE_ENCODING_LOSSLESS && Image::lossless_unpacker)
		img = Image::lossless_unpacker(data);
	_advance_padding(datalen);
	r_v = img;
	return OK;
}

RES ResourceInteractiveLoaderBinary::_load_reference(const String &p_path, const String &p_type, bool &r_cycle) {
	r_cycle = false;
	const int sep = p_path.find("::");
	const String file = sep == -1 ? p_path : p_path.substr(0, sep);
	if (binary_load_chain_has(file)) {
		const RES cached = ResourceCache::get(p_path);
		if (cached.is_valid()) {
			// Alive already; a cycle only when it is still being filled, as
			// it would end up holding itself.
			r_cycle = binary_load_chain_building(cached.ptr());
		} else if (sep == -1) {
			// A main resource whose file is still being read: loading it
			// would read that file again, inside itself.
			r_cycle = true;
		} else {
			// A sub-resource not read yet (or of a file still waiting for
			// this one): it does not exist yet.
			r_cycle = file != res_path;
		}
		if (r_cycle)
			return RES();
	}
	return ResourceLoader::load(p_path, p_type, false);
}

Error ResourceInteractiveLoaderBinary::_parse_object(Variant &r_v) {
	const uint32_t kind = _get_32();
	String path;
	String type;
	if (kind == OBJECT_EMPTY) {
		return OK;
	} else if (kind == OBJECT_INTERNAL_RESOURCE) {
		const uint32_t index = _get_32();
		// The writer stores every resource after those it refers to; any
		// other reference would make a resource hold itself or one that
		// does not exist yet.
		if (current_internal < 0 || index >= uint32_t(current_internal))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		path = res_path + "::" + itos(index);
	} else if (kind == OBJECT_EXTERNAL_RESOURCE) {
		if (!_get_string(type) || !_get_string(path))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		if (path.find("://") == -1 && path.is_rel_path()) {
			// "../" pieces are resolved so that the path is the one the
			// resource is cached under.
			path = resource_localize_path(res_path.get_base_dir().plus_file(path));
			if (path.begins_with("res://"))
				path = path.simplify_path();
		}
	} else {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	bool cycle = false;
	const RES res = _load_reference(path, type, cycle);
	ERR_FAIL_COND_V(cycle, ERR_FILE_CORRUPT);
	if (res.is_null()) {
		WARN_PRINT(String("Couldn't load resource: " + path).utf8().get_data());
		r_v = RES();
		return OK;
	}
	r_v = res;
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_typed_array(uint32_t p_tag, Variant &r_v) {
	const uint32_t count = _get_32();
	switch (p_tag) {
		case VARIANT_RAW_ARRAY: {
			if (!_fits(count, 1))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			DVector<uint8_t> arr;
			if (arr.resize(count) != OK)
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			{
				DVector<uint8_t>::Write w = arr.write();
				if (count > 0 && _get_buffer(w.ptr(), count) != int(count))
					ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			_advance_padding(count);
			r_v = arr;
			return OK;
		}
		case VARIANT_STRING_ARRAY: {
			if (!_fits(count, 4))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			DVector<String> arr;
			if (arr.resize(count) != OK)
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			{
				DVector<String>::Write w = arr.write();
				for (uint32_t i = 0; i < count; i++) {
					if (!_get_string(w[i]))
						ERR_FAIL_V(ERR_FILE_CORRUPT);
				}
			}
			r_v = arr;
			return OK;
		}
		default:
			break;
	}

	// The numeric arrays: count elements of 1 to 4 four-byte words, read in
	// one block straight into the array's storage.
	uint32_t words = 1;
	switch (p_tag) {
		case VARIANT_VECTOR2_ARRAY: words = 2; break;
		case VARIANT_VECTOR3_ARRAY: words = 3; break;
		case VARIANT_COLOR_ARRAY: words = 4; break;
		default: break;
	}
	if (!_fits(count, words * 4))
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	const int bytes = int(count * words * 4);

	// Reads into a typed array whose elements are exactly `words` floats or
	// ints, laid out without gaps.
	auto read_into = [&](auto &arr) -> Error {
		if (arr.resize(count) != OK)
			return ERR_FILE_CORRUPT;
		if (count == 0)
			return OK;
		auto w = arr.write();
		uint8_t *dst = (uint8_t *)w.ptr();
		if (_get_buffer(dst, bytes) != bytes)
			return ERR_FILE_CORRUPT;
		if (endian_swap)
			binary_swap_words(dst, uint64_t(count) * words);
		return OK;
	};

	Error err = OK;
	switch (p_tag) {
		case VARIANT_INT_ARRAY: {
			DVector<int> arr;
			err = read_into(arr);
			r_v = arr;
		} break;
		case VARIANT_REAL_ARRAY: {
			DVector<real_t> arr;
			err = read_into(arr);
			r_v = arr;
		} break;
		case VARIANT_VECTOR2_ARRAY: {
			DVector<Vector2> arr;
			err = read_into(arr);
			r_v = arr;
		} break;
		case VARIANT_VECTOR3_ARRAY: {
			DVector<Vector3> arr;
			err = read_into(arr);
			r_v = arr;
		} break;
		case VARIANT_COLOR_ARRAY: {
			DVector<Color> arr;
			err = read_into(arr);
			r_v = arr;
		} break;
		default:
			err = ERR_FILE_CORRUPT;
	}
	if (err != OK) {
		r_v = Variant();
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	return OK;
}

Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_v) {
	static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Color) == 16 && sizeof(real_t) == 4 && sizeof(int) == 4,
			"numeric arrays are read straight into their storage");

	const uint32_t tag = _get_32();
	switch (tag) {
		case VARIANT_NIL:
			r_v = Variant();
			break;
		case VARIANT_BOOL:
			r_v = bool(_get_32() != 0);
			break;
		case VARIANT_INT:
			r_v = int(int32_t(_get_32()));
			break;
		case VARIANT_REAL:
			r_v = _get_real();
			break;
		case VARIANT_STRING: {
			String s;
			if (!_get_string(s))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			r_v = s;
		} break;
		case VARIANT_VECTOR2:
		case VARIANT_RECT2:
		case VARIANT_VECTOR3:
		case VARIANT_PLANE:
		case VARIANT_QUAT:
		case VARIANT_AABB:
		case VARIANT_MATRIX32:
		case VARIANT_MATRIX3:
		case VARIANT_TRANSFORM:
		case VARIANT_COLOR: {
			const Variant::Type type = math_value_type(tag);
			const int count = math_value_component_count(type);
			real_t components[MATH_VALUE_MAX_COMPONENTS];
			for (int i = 0; i < count; i++)
				components[i] = _get_real();
			r_v = math_value_from_components(type, components);
		} break;
		case VARIANT_IMAGE:
			return _parse_image(r_v);
		case VARIANT_NODE_PATH: {
			const uint32_t name_count = _get_16();
			uint32_t subname_count = _get_16();
			const bool absolute = (subname_count & NODE_PATH_ABSOLUTE_BIT) != 0;
			subname_count &= ~uint32_t(NODE_PATH_ABSOLUTE_BIT);
			if (!_fits(uint64_t(name_count) + subname_count + 1, 4))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			Vector<StringName> names;
			Vector<StringName> subnames;
			for (uint32_t i = 0; i < name_count; i++)
				names.push_back(string_map[int(_get_32())]);
			for (uint32_t i = 0; i < subname_count; i++)
				subnames.push_back(string_map[int(_get_32())]);
			const StringName property = string_map[int(_get_32())];
			r_v = NodePath(names, subnames, absolute, property);
		} break;
		case VARIANT_RID:
			r_v = int(_get_32());
			break;
		case VARIANT_OBJECT:
			return _parse_object(r_v);
		case VARIANT_INPUT_EVENT:
			break;
		case VARIANT_DICTIONARY:
		case VARIANT_ARRAY: {
			const uint32_t word = _get_32();
			const uint32_t count = word & CONTAINER_COUNT_MASK;
			const bool shared = (word & CONTAINER_SHARED_BIT) != 0;
			const bool dict = tag == VARIANT_DICTIONARY;
			// Each element is at least a tag; a pair is two.
			if (!_fits(count, dict ? 8 : 4))
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			ERR_FAIL_COND_V(nesting>=MAX_NESTING, ERR_FILE_CORRUPT);
			nesting++;
			Error err = OK;
			if (dict) {
				Dictionary d(shared);
				for (uint32_t i = 0; i < count && err == OK; i++) {
					Variant key;
					Variant value;
					err = parse_variant(key);
					if (err == OK)
						err = parse_variant(value);
					if (err == OK)
						d[key] = value;
				}
				r_v = d;
			} else {
				Array a(shared);
				a.resize(count);
				for (uint32_t i = 0; i < count && err == OK; i++) {
					Variant value;
					err = parse_variant(value);
					if (err == OK)
						a.set(i, value);
				}
				r_v = a;
			}
			nesting--;
			ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
		} break;
		case VARIANT_RAW_ARRAY:
		case VARIANT_INT_ARRAY:
		case VARIANT_REAL_ARRAY:
		case VARIANT_STRING_ARRAY:
		case VARIANT_VECTOR2_ARRAY:
		case VARIANT_VECTOR3_ARRAY:
		case VARIANT_COLOR_ARRAY:
			return _parse_typed_array(tag, r_v);
		default:
			ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	return OK;
}

/*************************************************************************/
/*  Header and tables                                                    */
/*************************************************************************/

ResourceInteractiveLoaderBinary::~ResourceInteractiveLoaderBinary() {
	if (f)
		memdelete(f);
}

ResourceInteractiveLoaderBinary::HeaderResult ResourceInteractiveLoaderBinary::_read_header(FileAccess *p_f) {
	error = OK;
	f = p_f;
	uint8_t magic[4] = { 0, 0, 0, 0 };
	f->get_buffer(magic, 4);
	if (memcmp(magic, "RSCC", 4) == 0) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		// The compressed reader owns the plain file from here on, whatever
		// it answers.
		FileAccess *plain = f;
		f = nullptr;
		if (fac->open_after_magic(plain) != OK) {
			memdelete(fac);
			error = ERR_FILE_CORRUPT;
			return HEADER_BAD_STREAM;
		}
		f = fac;
	} else if (memcmp(magic, "RSRC", 4) != 0) {
		error = ERR_FILE_UNRECOGNIZED;
		return HEADER_BAD_MAGIC;
	}
	file_len = f->get_len();
	read_pos = f->get_pos();

	// Both flags are little-endian; everything after them in the file's order.
	const uint32_t big_endian = _get_32();
	_get_32(); // use_real64: reals are always 4-byte floats
	endian_swap = big_endian != 0;
	f->set_endian_swap(endian_swap);

	const uint32_t ver_major = _get_32();
	const uint32_t ver_minor = _get_32();
	_get_32(); // format version: not checked
	if (ver_major > VERSION_MAJOR || (ver_major == VERSION_MAJOR && ver_minor > VERSION_MINOR)) {
		memdelete(f);
		f = nullptr;
		error = ERR_FILE_UNRECOGNIZED;
		return HEADER_BAD_VERSION;
	}
	return HEADER_OK;
}

void ResourceInteractiveLoaderBinary::open(FileAccess *p_f) {
	switch (_read_header(p_f)) {
		case HEADER_OK:
			break;
		case HEADER_BAD_MAGIC:
			ERR_FAIL_V();
		case HEADER_BAD_VERSION:
			ERR_FAIL();
		case HEADER_BAD_STREAM:
			ERR_FAIL();
	}

	String main_type;
	if (!_get_string(main_type)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}
	importmd_ofs = _get_64();
	for (int i = 0; i < RESERVED_FIELDS; i++)
		_get_32();

	// Every table entry takes at least its length fields: four bytes per
	// string, two strings per external entry, a string and an offset per
	// internal entry.
	const uint32_t string_count = _get_32();
	if (!_fits(string_count, 4) || string_map.resize(string_count) != OK) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}
	for (uint32_t i = 0; i < string_count; i++) {
		String s;
		if (!_get_string(s)) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL();
		}
		string_map.set(i, s);
	}

	const uint32_t ext_count = _get_32();
	if (!_fits(ext_count, 8)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}
	for (uint32_t i = 0; i < ext_count; i++) {
		ExtResoucre er;
		if (!_get_string(er.type) || !_get_string(er.path)) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL();
		}
		external_resources.push_back(er);
	}

	// The project may name the files to preload instead of the stored table.
	Globals *globals = Globals::get_singleton();
	const String deps_key = "deps/" + res_path.md5_text();
	if (globals && globals->has(deps_key)) {
		const NodePath deps = globals->get(deps_key);
		external_resources.clear();
		for (int i = 0; i < deps.get_name_count(); i++) {
			ExtResoucre er;
			er.path = deps.get_name(i);
			external_resources.push_back(er);
		}
		print_line(res_path + " - EXTERNAL RESOURCES: " + itos(external_resources.size()));
	}

	const uint32_t int_count = _get_32();
	if (!_fits(int_count, 12)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}
	for (uint32_t i = 0; i < int_count; i++) {
		IntResoucre ir;
		if (!_get_string(ir.path)) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL();
		}
		ir.offset = _get_64();
		internal_resources.push_back(ir);
	}

	if (f->eof_reached()) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}
}

String ResourceInteractiveLoaderBinary::recognize(FileAccess *p_f) {
	if (_read_header(p_f) != HEADER_OK)
		return "";
	String type;
	if (!_get_string(type)) {
		error = ERR_FILE_CORRUPT;
		return "";
	}
	return type;
}

Error ResourceInteractiveLoaderBinary::_read_import_metadata(Ref<ResourceImportMetadata> &r_metadata) {
	if (importmd_ofs >= file_len)
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	_seek(importmd_ofs);
	Ref<ResourceImportMetadata> md = memnew(ResourceImportMetadata);
	String editor;
	if (!_get_string(editor))
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	md->set_editor(editor);
	const uint32_t source_count = _get_32();
	if (!_fits(source_count, 8))
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	for (uint32_t i = 0; i < source_count; i++) {
		String path;
		String md5;
		if (!_get_string(path) || !_get_string(md5))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		md->add_source(path, md5);
	}
	const uint32_t option_count = _get_32();
	if (!_fits(option_count, 8))
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	for (uint32_t i = 0; i < option_count; i++) {
		String name;
		if (!_get_string(name))
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		Variant value;
		parse_variant(value);
		md->set_option(name, value);
	}
	r_metadata = md;
	return OK;
}

/*************************************************************************/
/*  Stages                                                               */
/*************************************************************************/

void ResourceInteractiveLoaderBinary::set_local_path(const String &p_local_path) {
	res_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderBinary::get_resource() {
	return resource;
}

int ResourceInteractiveLoaderBinary::get_stage() const {
	return stage;
}

int ResourceInteractiveLoaderBinary::get_stage_count() const {
	return external_resources.size() + internal_resources.size();
}

Error ResourceInteractiveLoaderBinary::poll() {
	if (error != OK)
		return error;

	const BinaryLoadScope scope(&res_path, &building);

	int s = stage;
	if (s < external_resources.size()) {
		const String path = external_resources[s].path;
		bool cycle = false;
		const RES res = _load_reference(path, external_resources[s].type, cycle);
		if (cycle) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_COND_V(cycle, error);
		}
		if (res.is_null()) {
			if (!ResourceLoader::get_abort_on_missing_resources()) {
				ResourceLoader::notify_load_error("Resource Not Found: " + path);
			} else {
				error = ERR_FILE_CORRUPT;
				ERR_FAIL_V(error);
			}
		} else {
			resource_cache.push_back(res);
		}
		stage++;
		return error;
	}

	s -= external_resources.size();
	if (s >= internal_resources.size()) {
		error = ERR_BUG;
		ERR_FAIL_COND_V(s>=internal_resources.size(), error);
	}

	const bool main = s == internal_resources.size() - 1;
	String path;
	if (main) {
		path = res_path;
	} else {
		path = internal_resources[s].path;
		if (path.begins_with("local://"))
			path = path.replace_first("local://", res_path + "::");
		if (ResourceCache::has(path)) {
			// Alive already (an earlier load of this file): used as it is.
			stage++;
			error = OK;
			return OK;
		}
	}

	const uint64_t offset = internal_resources[s].offset;
	if (offset >= file_len) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	_seek(offset);
	String t;
	if (!_get_string(t)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}

	// A registered class that is not a resource is refused before it is
	// constructed: the file must not choose which constructors run.
	if (ObjectTypeDB::type_exists(t) && !ObjectTypeDB::is_type(t, "Resource")) {
		const Resource *r = nullptr;
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND_V(!r, ERR_FILE_CORRUPT);
	}
	Object *obj = ObjectTypeDB::instance(t);
	if (!obj) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND_V(!obj, ERR_FILE_CORRUPT);
	}
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		error = ERR_FILE_CORRUPT;
		memdelete(obj);
		ERR_FAIL_COND_V(!r, ERR_FILE_CORRUPT);
	}

	RES res = RES(r);
	// Named before its properties are read: the sub-resources read after
	// it find it by its path, and a setter may want the path (a script's
	// source compiles with its relative paths starting from it).
	// ResourceLoader hands it to no other thread before the load has ended.
	r->set_path(path);
	SCHEDULE_PERTURB("load: binary resource named");
	current_internal = s;
	building = r;

	const uint32_t prop_count = _get_32();
	// A property is at least a name index and a tag.
	if (!_fits(prop_count, 8)) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	for (uint32_t i = 0; i < prop_count; i++) {
		const uint32_t name_idx = _get_32();
		if (name_idx >= uint32_t(string_map.size())) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		Variant value;
		error = parse_variant(value);
		if (error != OK)
			return error;
		res->set(string_map[name_idx], value);
	}
	// A block cut short reads zeros, not values: refuse it.
	if (f->eof_reached()) {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	current_internal = -1;
	building = nullptr;
	stage++;
	resource_cache.push_back(res);

	if (main) {
		if (importmd_ofs) {
			Ref<ResourceImportMetadata> md;
			if (_read_import_metadata(md) == OK)
				res->set_import_metadata(md);
		}
		memdelete(f);
		f = nullptr;
		resource = res;
		error = ERR_FILE_EOF;
	} else {
		error = OK;
	}
	return OK;
}

void ResourceInteractiveLoaderBinary::get_dependencies(FileAccess *p_f, List<String> *p_dependencies) {
	open(p_f);
	if (error != OK)
		return;
	for (int i = 0; i < external_resources.size(); i++) {
		String dep = external_resources[i].path;
		if (dep.ends_with("*"))
			dep = ResourceLoader::guess_full_filename(dep, external_resources[i].type);
		p_dependencies->push_back(dep);
	}
}

Error ResourceInteractiveLoaderBinary::load_import_metadata(FileAccess *p_f, Ref<ResourceImportMetadata> &r_var) {
	recognize(p_f);
	if (error != OK)
		return ERR_FILE_UNRECOGNIZED;
	importmd_ofs = _get_64();
	if (importmd_ofs == 0)
		return ERR_UNAVAILABLE;
	return _read_import_metadata(r_var);
}

/*************************************************************************/
/*  ResourceFormatLoaderBinary                                           */
/*************************************************************************/

Ref<ResourceInteractiveLoader> ResourceFormatLoaderBinary::load_interactive(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err!=OK, Ref<ResourceInteractiveLoader>());

	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->set_local_path(resource_localize_path(p_path));
	ria->open(f);
	return ria;
}

namespace {

// The sorted base extensions in lower case without "res", then "res".
void binary_append_extensions(List<String> &p_found, List<String> *p_extensions) {
	p_found.sort();
	for (const List<String>::Element *e = p_found.front(); e; e = e->next()) {
		const String ext = e->get().to_lower();
		if (ext == "res")
			continue;
		p_extensions->push_back(ext);
	}
	p_extensions->push_back("res");
}

} // namespace

void ResourceFormatLoaderBinary::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> found;
	ObjectTypeDB::get_resource_base_extensions(&found);
	binary_append_extensions(found, p_extensions);
}

void ResourceFormatLoaderBinary::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	List<String> found;
	ObjectTypeDB::get_extensions_for_type(p_type, &found);
	binary_append_extensions(found, p_extensions);
}

bool ResourceFormatLoaderBinary::handles_type(const String &p_type) const {
	return true;
}

String ResourceFormatLoaderBinary::get_resource_type(const String &p_path) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f)
		return "";
	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->set_local_path(resource_localize_path(p_path));
	return ria->recognize(f);
}

void ResourceFormatLoaderBinary::get_dependencies(const String &p_path, List<String> *p_dependencies) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	ERR_FAIL_COND(!f);
	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->set_local_path(resource_localize_path(p_path));
	ria->get_dependencies(f, p_dependencies);
}

Error ResourceFormatLoaderBinary::load_import_metadata(const String &p_path, Ref<ResourceImportMetadata> &r_var) const {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f)
		return ERR_FILE_CANT_OPEN;
	Ref<ResourceInteractiveLoaderBinary> ria = memnew(ResourceInteractiveLoaderBinary);
	ria->set_local_path(resource_localize_path(p_path));
	return ria->load_import_metadata(f, r_var);
}
