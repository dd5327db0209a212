/*************************************************************************/
/*  resource_format_binary_writer.cpp                                    */
/*************************************************************************/
#include "core/io/resource_format_binary.h"

#include "core/globals.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/io/math_value_components.h"
#include "core/io/resource_format_binary_layout.h"
#include "core/io/resource_path_localize.h"
#include "core/print_string.h"

// Writing a binary resource file:
//
//   save
//     _find_resources ... numbers what to store, each resource after the
//                         ones it refers to; refuses cycles
//     header, string table, external and internal tables (offsets zero)
//     one block per stored resource: write_variant per property
//     patch the offsets; "SAVING: "; import metadata; trailing "RSRC"
//
// Everything is collected before the target is opened, so a save that fails
// while collecting leaves an existing file as it was.

using namespace resource_binary;

namespace {

String binary_writer_localize(const String &p_path) {
	return resource_localize_path(p_path);
}

// A resource is stored in the file that refers to it unless it has a file
// of its own: a path of its own, not a sub-resource path.
bool binary_has_own_file(const RES &p_res) {
	const String path = p_res->get_path();
	return path.length() > 0 && path.find("::") == -1;
}

} // namespace

// The paths in save that give up after the target was opened return without closing it and leave f
// to be freed here. A finished save has already set f to null.
ResourceFormatSaverBinaryInstance::~ResourceFormatSaverBinaryInstance() {
	if (f)
		memdelete(f);
}

/*************************************************************************/
/*  Collecting                                                           */
/*************************************************************************/

void ResourceFormatSaverBinaryInstance::_find_resources(const Variant &p_variant, bool p_main, int p_depth) {
	// The first failure stops the whole walk: each level still on the stack returns here at its
	// next call, and save reads find_error afterwards.
	if (find_error != OK)
		return;

	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			const RES res = p_variant;
			if (res.is_null())
				return;
			// The main resource is exempt even when it has a path, because that resource is what
			// this file is for. With bundling on, resources that have their own files are walked
			// as well instead of being listed as external.
			if (!p_main && !bundle_resources && binary_has_own_file(res)) {
				// The set filters out repeats, while the vector keeps the order of first meeting
				// that the external table is written in.
				if (!external_set.has(res)) {
					external_set.insert(res);
					external_resources.push_back(res);
				}
				return;
			}
			// Meeting a finished resource again is ordinary sharing: it keeps its first index and
			// is stored once. This differs from the cycle case below, where the walk of the
			// resource has not ended yet.
			if (resource_map.has(res))
				return;
			// A resource met again while its own properties are being walked
			// refers to itself through others: no order stores each one
			// after everything it needs.
			if (walking.has(res.ptr())) {
				// The error has to be set before the macro, because the macro prints the failure
				// and returns from the function.
				find_error = ERR_CYCLIC_LINK;
				ERR_FAIL_COND(walking.has(res.ptr()));
			}
			walking.insert(res.ptr());

			List<PropertyInfo> plist;
			res->get_property_list(&plist);
			for (const List<PropertyInfo>::Element *e = plist.front(); e; e = e->next()) {
				const PropertyInfo &pi = e->get();
				// This storage test matches the one in _collect_properties. A property that is
				// written but was not walked here could hold a resource without an index, or a
				// node path whose strings miss the table.
				if ((pi.usage & PROPERTY_USAGE_STORAGE) || (bundle_resources && (pi.usage & PROPERTY_USAGE_BUNDLE)))
					_find_resources(res->get(pi.name), false, p_depth);
			}

			walking.erase(res.ptr());
			// The index is the list size before the push, so it equals the resource's position in
			// saved_resources. The resource gets it after its properties were walked: if A refers
			// to B and B to C, then C gets 0, B gets 1 and A gets 2.
			resource_map[res] = saved_resources.size();
			saved_resources.push_back(res);
		} break;
		case Variant::ARRAY:
		case Variant::DICTIONARY: {
			// Arrays and dictionaries are shared by reference and may hold
			// themselves; the depth bound ends that walk.
			if (p_depth >= MAX_NESTING) {
				find_error = ERR_INVALID_DATA;
				ERR_FAIL_COND(p_depth>=MAX_NESTING);
			}
			if (p_variant.get_type() == Variant::ARRAY) {
				const Array arr = p_variant;
				for (int i = 0; i < arr.size(); i++)
					_find_resources(arr[i], false, p_depth + 1);
			} else {
				// Keys can hold resources and node paths just as values can, so both are walked,
				// one nesting level deeper.
				const Dictionary d = p_variant;
				List<Variant> keys;
				d.get_key_list(&keys);
				for (const List<Variant>::Element *e = keys.front(); e; e = e->next()) {
					_find_resources(e->get(), false, p_depth + 1);
					_find_resources(d[e->get()], false, p_depth + 1);
				}
			}
		} break;
		// The strings of a node path are stored as indices, so they must enter the string table
		// now. By the time the path itself is written, the table is already in the file.
		case Variant::NODE_PATH: {
			const NodePath np = p_variant;
			for (int i = 0; i < np.get_name_count(); i++)
				get_string_index(np.get_name(i));
			for (int i = 0; i < np.get_subname_count(); i++)
				get_string_index(np.get_subname(i));
			get_string_index(np.get_property());
		} break;
		default:
			break;
	}
}

/*************************************************************************/
/*  Primitive writes                                                     */
/*************************************************************************/

int ResourceFormatSaverBinaryInstance::get_string_index(const String &p_string) {
	// Returns the existing index of a string, or appends the string and returns its new one;
	// indices are positions in strings. A string added after save has written the table would get
	// an index that the file has no entry for, so names and node path parts are registered before
	// that point. Later calls are meant to find what is already there.
	const StringName s = p_string;
	const Map<StringName, int>::Element *e = string_map.find(s);
	if (e)
		return e->get();
	const int idx = strings.size();
	string_map[s] = idx;
	strings.push_back(s);
	return idx;
}

void ResourceFormatSaverBinaryInstance::save_unicode_string(const String &p_string) {
	const CharString utf8 = p_string.utf8();
	const int len = utf8.length();
	// The length counts UTF-8 bytes plus the closing zero, not characters. "abc" is stored as 4
	// followed by four bytes, and an empty string as 1 followed by a single zero byte.
	f->store_32(uint32_t(len + 1));
	f->store_buffer((const uint8_t *)utf8.get_data(), len);
	f->store_8(0);
}

// Writes p_count 32-bit values in one go. The data goes out through store_buffer as plain bytes,
// so the byte order is handled here rather than by the file's own swapping.
void ResourceFormatSaverBinaryInstance::_store_words(const void *p_words, int p_count) {
	static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arrays are stored from their little-endian storage");
	const uint8_t *src = (const uint8_t *)p_words;
	const int bytes = p_count * 4;
	if (!big_endian) {
		f->store_buffer(src, bytes);
		return;
	}
	// The swap works on a copy, since the source is the storage of the caller's array and must
	// stay unchanged. Each group of four bytes is reversed: the integer 1, held as 01 00 00 00, is
	// written as 00 00 00 01.
	Vector<uint8_t> swapped;
	if (swapped.resize(bytes) != OK) {
		ERR_FAIL();
	}
	uint8_t *dst = swapped.ptr();
	for (int i = 0; i < bytes; i += 4) {
		dst[i] = src[i + 3];
		dst[i + 1] = src[i + 2];
		dst[i + 2] = src[i + 1];
		dst[i + 3] = src[i];
	}
	f->store_buffer(dst, bytes);
}

void ResourceFormatSaverBinaryInstance::_pad_buffer(int p_bytes) {
	// Fills a buffer up to a multiple of four bytes. After 5 bytes the result is 3 and three zeros
	// follow; after 8 bytes it is 4, which means nothing is missing. The length stored before the
	// buffer stays the unpadded one.
	const int extra = 4 - (p_bytes % 4);
	if (extra < 4) {
		for (int i = 0; i < extra; i++)
			f->store_8(0);
	}
}

/*************************************************************************/
/*  Values                                                               */
/*************************************************************************/

void ResourceFormatSaverBinaryInstance::_write_image(const Variant &p_property, const PropertyInfo &p_hint) {
	const Image img = p_property;
	if (img.empty()) {
		f->store_32(IMAGE_ENCODING_EMPTY);
		return;
	}
	// Formats without a file code cannot be described raw: they are stored
	// as an empty image rather than as bytes no reader could lay out.
	const int code = image_format_to_code(img.get_format());
	if (code < 0) {
		f->store_32(IMAGE_ENCODING_EMPTY);
		ERR_FAIL_COND(code<0);
	}

	int encoding = IMAGE_ENCODING_RAW;
	float quality = 0.7f;
	// Formats after FORMAT_INDEXED_ALPHA in the enumeration skip this choice and are stored raw. A
	// packer pointer may be null, in which case the image falls back to raw even though the hint
	// asks for compression.
	if (img.get_format() <= Image::FORMAT_INDEXED_ALPHA) {
		if (p_hint.hint == PROPERTY_HINT_IMAGE_COMPRESS_LOSSY && Image::lossy_packer) {
			encoding = IMAGE_ENCODING_LOSSY;
			// The hint string carries the lossy quality, so "0.5" replaces the default 0.7. An
			// empty string or one that yields zero keeps the default.
			const float q = p_hint.hint_string.to_double();
			if (q != 0)
				quality = q;
		} else if (p_hint.hint == PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS && Image::lossless_packer) {
			encoding = IMAGE_ENCODING_LOSSLESS;
		}
	}
	f->store_32(encoding);

	if (encoding == IMAGE_ENCODING_RAW) {
		// Raw pixels need their layout described: size, mipmap count and format code come before
		// the byte length. The packed encodings below store just a length and the packed bytes.
		f->store_32(img.get_width());
		f->store_32(img.get_height());
		f->store_32(img.get_mipmaps());
		f->store_32(code);
		const DVector<uint8_t> data = img.get_data();
		const int len = data.size();
		f->store_32(len);
		// The read lock has to stay alive while its pointer is in use, so it is held in a variable
		// across the write.
		DVector<uint8_t>::Read r = data.read();
		f->store_buffer(r.ptr(), len);
		_pad_buffer(len);
		return;
	}

	const DVector<uint8_t> data = encoding == IMAGE_ENCODING_LOSSY ? Image::lossy_packer(img, quality) : Image::lossless_packer(img);
	const int len = data.size();
	f->store_32(len);
	// A packer that returns nothing leaves a length of zero, with no data and no padding after it.
	if (len > 0) {
		DVector<uint8_t>::Read r = data.read();
		f->store_buffer(r.ptr(), len);
		_pad_buffer(len);
	}
}

void ResourceFormatSaverBinaryInstance::_write_object(const Variant &p_property) {
	const RES res = p_property;
	if (res.is_null()) {
		f->store_32(OBJECT_EMPTY);
		return;
	}
	// Blocks name an external resource by type and path, not by its position in the external
	// table.
	if (binary_has_own_file(res)) {
		f->store_32(OBJECT_EXTERNAL_RESOURCE);
		save_unicode_string(res->get_save_type());
		// Relative to the saved file itself, which is what the reader
		// resolves against (the directory of the file it loads).
		const String path = relative_paths ? save_path.path_to_file(res->get_path()) : res->get_path();
		save_unicode_string(path);
		return;
	}
	// The stored number is the index that _find_resources assigned, which is also the resource's
	// row in the internal table.
	const Map<RES, int>::Element *e = resource_map.find(res);
	if (e) {
		f->store_32(OBJECT_INTERNAL_RESOURCE);
		f->store_32(e->get());
		return;
	}
	// This is reached when the property now yields a resource that was not met while collecting.
	// An empty reference is written before failing, so that the value is still complete in the
	// file.
	f->store_32(OBJECT_EMPTY);
	ERR_FAIL();
}

// Writes a type tag and then the value's data, calling itself for the contents of dictionaries and
// arrays. It has no depth check of its own: it relies on _find_resources having walked the same
// values and refused nesting beyond MAX_NESTING before the file was opened.
void ResourceFormatSaverBinaryInstance::write_variant(const Variant &p_property, const PropertyInfo &p_hint) {
	switch (p_property.get_type()) {
		case Variant::NIL:
			f->store_32(VARIANT_NIL);
			break;
		case Variant::BOOL:
			f->store_32(VARIANT_BOOL);
			f->store_32(bool(p_property) ? 1 : 0);
			break;
		case Variant::INT:
			f->store_32(VARIANT_INT);
			// The cast keeps the bit pattern of negative numbers, so -1 is stored as 0xFFFFFFFF.
			f->store_32(uint32_t(int(p_property)));
			break;
		case Variant::REAL:
			f->store_32(VARIANT_REAL);
			f->store_real(real_t(p_property));
			break;
		case Variant::STRING:
			f->store_32(VARIANT_STRING);
			save_unicode_string(p_property);
			break;
			// The fixed-size math types share one path: a tag, then their components as reals. No
			// count is stored, so the tag alone has to tell how many follow.
			MATH_VALUE_CASES {
				f->store_32(math_value_tag(p_property.get_type()));
				real_t components[MATH_VALUE_MAX_COMPONENTS];
				const int count = math_value_get_components(p_property, components);
				for (int i = 0; i < count; i++)
					f->store_real(components[i]);
			}
			break;
		case Variant::IMAGE:
			f->store_32(VARIANT_IMAGE);
			_write_image(p_property, p_hint);
			break;
		case Variant::NODE_PATH: {
			f->store_32(VARIANT_NODE_PATH);
			const NodePath np = p_property;
			// The two counts take 16 bits each, and the second field also carries the absolute
			// flag. The indices follow in a fixed order: names, subnames, then the property, which
			// is written even when it is empty.
			f->store_16(uint16_t(np.get_name_count()));
			uint16_t sub = uint16_t(np.get_subname_count());
			if (np.is_absolute())
				sub |= NODE_PATH_ABSOLUTE_BIT;
			f->store_16(sub);
			for (int i = 0; i < np.get_name_count(); i++)
				f->store_32(get_string_index(np.get_name(i)));
			for (int i = 0; i < np.get_subname_count(); i++)
				f->store_32(get_string_index(np.get_subname(i)));
			f->store_32(get_string_index(np.get_property()));
		} break;
		case Variant::_RID: {
			f->store_32(VARIANT_RID);
			WARN_PRINT("Can't save RIDs");
			const RID rid = p_property;
			f->store_32(uint32_t(rid.get_id()));
		} break;
		case Variant::OBJECT:
			f->store_32(VARIANT_OBJECT);
			_write_object(p_property);
			break;
		case Variant::INPUT_EVENT:
			// The tag stands alone, with no data after it.
			f->store_32(VARIANT_INPUT_EVENT);
			WARN_PRINT("Can't save InputEvent (maybe it could..)");
			break;
		case Variant::DICTIONARY: {
			f->store_32(VARIANT_DICTIONARY);
			const Dictionary d = p_property;
			// The size and the shared flag are packed into one 32-bit field, so a reader has to
			// mask the flag off before using the size.
			f->store_32(uint32_t(d.size()) | (d.is_shared() ? CONTAINER_SHARED_BIT : 0));
			List<Variant> keys;
			d.get_key_list(&keys);
			for (const List<Variant>::Element *e = keys.front(); e; e = e->next()) {
				// Entries are written as key, value, key, value. The property's hint is not passed
				// on, so an image inside a container does not get the compression asked for by the
				// property that holds the container.
				write_variant(e->get());
				write_variant(d[e->get()]);
			}
		} break;
		case Variant::ARRAY: {
			f->store_32(VARIANT_ARRAY);
			const Array a = p_property;
			f->store_32(uint32_t(a.size()) | (a.is_shared() ? CONTAINER_SHARED_BIT : 0));
			for (int i = 0; i < a.size(); i++)
				write_variant(a[i]);
		} break;
		case Variant::RAW_ARRAY: {
			f->store_32(VARIANT_RAW_ARRAY);
			const DVector<uint8_t> arr = p_property;
			const int len = arr.size();
			// The count is in bytes here, without the padding that follows the data.
			f->store_32(len);
			DVector<uint8_t>::Read r = arr.read();
			f->store_buffer(r.ptr(), len);
			_pad_buffer(len);
		} break;
		case Variant::INT_ARRAY: {
			f->store_32(VARIANT_INT_ARRAY);
			const DVector<int> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<int>::Read r = arr.read();
			// Elements are written directly from the array's memory, which requires them to be
			// exactly four bytes each; the real arrays below depend on this too.
			_store_words(r.ptr(), len);
		} break;
		case Variant::REAL_ARRAY: {
			f->store_32(VARIANT_REAL_ARRAY);
			const DVector<real_t> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<real_t>::Read r = arr.read();
			_store_words(r.ptr(), len);
		} break;
		case Variant::STRING_ARRAY: {
			f->store_32(VARIANT_STRING_ARRAY);
			const DVector<String> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<String>::Read r = arr.read();
			for (int i = 0; i < len; i++)
				save_unicode_string(r[i]);
		} break;
		case Variant::VECTOR2_ARRAY: {
			f->store_32(VARIANT_VECTOR2_ARRAY);
			const DVector<Vector2> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<Vector2>::Read r = arr.read();
			// The stored count is in vectors while the helper wants words: 3 vectors store 3 and
			// then 6 words, or 24 bytes. This needs the components to lie next to each other in
			// memory without gaps.
			_store_words(r.ptr(), len * 2);
		} break;
		case Variant::VECTOR3_ARRAY: {
			f->store_32(VARIANT_VECTOR3_ARRAY);
			const DVector<Vector3> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<Vector3>::Read r = arr.read();
			_store_words(r.ptr(), len * 3);
		} break;
		case Variant::COLOR_ARRAY: {
			f->store_32(VARIANT_COLOR_ARRAY);
			const DVector<Color> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			DVector<Color>::Read r = arr.read();
			// Four words per colour, so 2 colours store the count 2 followed by 32 bytes.
			_store_words(r.ptr(), len * 4);
		} break;
		default:
			ERR_FAIL();
	}
}

/*************************************************************************/
/*  Saving                                                               */
/*************************************************************************/

Error ResourceFormatSaverBinaryInstance::_write_import_metadata(const Ref<ResourceImportMetadata> &p_metadata) {
	// Layout: the editor name, a count with path and checksum pairs, then a count with option name
	// and value pairs. File errors are not looked at here; save checks for them once at the end.
	save_unicode_string(p_metadata->get_editor());
	f->store_32(p_metadata->get_source_count());
	for (int i = 0; i < p_metadata->get_source_count(); i++) {
		const String path = p_metadata->get_source_path(i);
		const String md5 = p_metadata->get_source_md5(i);
		save_unicode_string(path);
		save_unicode_string(md5);
		print_line("SAVE PATH: " + path);
		print_line("SAVE MD5: " + md5);
	}
	List<String> options;
	p_metadata->get_options(&options);
	f->store_32(options.size());
	for (const List<String>::Element *e = options.front(); e; e = e->next()) {
		save_unicode_string(e->get());
		// Option values use the same encoding as properties. Node paths among them find their
		// strings in the table because save walked the options while collecting.
		write_variant(p_metadata->get_option(e->get()));
	}
	return OK;
}

bool ResourceFormatSaverBinaryInstance::_write_header(const RES &p_resource, uint32_t p_flags, uint64_t &r_metadata_at) {
	// A compressed file is opened with its own "RSCC" marker, so this one is left out there.
	if (!(p_flags & ResourceSaver::FLAG_COMPRESS))
		f->store_buffer((const uint8_t *)"RSRC", 4);
	if (big_endian) {
		// The flag is written before swapping is switched on. A reader can thus read it without
		// knowing the byte order yet; the multi-byte fields after it follow the chosen order.
		f->store_32(1);
		f->set_endian_swap(true);
	} else {
		f->store_32(0);
	}
	f->store_32(0); // use_real64
	f->store_32(VERSION_MAJOR);
	f->store_32(VERSION_MINOR);
	f->store_32(FORMAT_VERSION);
	if (f->get_error() != OK && f->get_error() != ERR_FILE_EOF)
		return false;

	save_unicode_string(p_resource->get_type());
	// Remembers where the 64-bit metadata offset sits, so that save can fill it in once the
	// position is known. It stays zero when the resource has no import metadata.
	r_metadata_at = f->get_pos();
	f->store_64(0);
	for (int i = 0; i < RESERVED_FIELDS; i++)
		f->store_32(0);
	return true;
}

// Fetches the values to be stored and registers the property names. It must run before the string
// table is written, since the blocks refer to names by index.
void ResourceFormatSaverBinaryInstance::_collect_properties(List<ResourceData> &r_resources) {
	for (const List<RES>::Element *e = saved_resources.front(); e; e = e->next()) {
		const RES &res = e->get();
		// The record is appended first and filled in place, so the property list is not copied
		// afterwards. The reference stays valid because list elements do not move.
		ResourceData &rd = r_resources.push_back(ResourceData())->get();
		rd.type = res->get_type();

		List<PropertyInfo> plist;
		res->get_property_list(&plist);
		for (const List<PropertyInfo>::Element *pe = plist.front(); pe; pe = pe->next()) {
			const PropertyInfo &pi = pe->get();
			if (skip_editor && pi.name.begins_with("__editor"))
				continue;
			if (!(pi.usage & PROPERTY_USAGE_STORAGE) && !(bundle_resources && (pi.usage & PROPERTY_USAGE_BUNDLE)))
				continue;
			Property p;
			// The name is registered before the zero test, so a property skipped as zero can still
			// leave an entry in the string table.
			p.name_idx = get_string_index(pi.name);
			p.value = res->get(pi.name);
			if ((pi.usage & PROPERTY_USAGE_STORE_IF_NONZERO) && p.value.is_zero())
				continue;
			p.pi = pi;
			rd.properties.push_back(p);
		}
	}
}

void ResourceFormatSaverBinaryInstance::_write_block(const ResourceData &p_resource) {
	save_unicode_string(p_resource.type);
	f->store_32(p_resource.properties.size());
	for (const List<Property>::Element *pe = p_resource.properties.front(); pe; pe = pe->next()) {
		f->store_32(pe->get().name_idx);
		// The property's info travels with the value because image encoding depends on its hint.
		write_variant(pe->get().value, pe->get().pi);
	}
}

Error ResourceFormatSaverBinaryInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	big_endian = p_flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN;
	takeover_paths = p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS;
	// Taking over paths is limited to targets inside the project, as the new sub-resource paths
	// are built from the target path.
	if (!p_path.begins_with("res://"))
		takeover_paths = false;
	save_path = p_path;

	_find_resources(p_resource, true);
	// Node paths among the import options name strings too, and the table
	// is written before the options are.
	const Ref<ResourceImportMetadata> md = p_resource->get_import_metadata();
	if (md.is_valid()) {
		List<String> options;
		md->get_options(&options);
		for (const List<String>::Element *e = options.front(); e; e = e->next())
			_find_resources(md->get_option(e->get()));
	}
	if (find_error != OK)
		return find_error;

	Error err = OK;
	if (p_flags & ResourceSaver::FLAG_COMPRESS) {
		FileAccessCompressed *fac = memnew(FileAccessCompressed);
		fac->configure("RSCC", Compression::MODE_FASTLZ, COMPRESSED_BLOCK_SIZE);
		err = fac->_open(p_path, FileAccess::WRITE);
		// The compressed file is assigned to f after a successful open. On failure it has to be
		// freed here, because the destructor knows just f.
		if (err != OK)
			memdelete(fac);
		else
			f = fac;
	} else {
		f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	}
	ERR_FAIL_COND_V(err, err);

	uint64_t md_at = 0;
	if (!_write_header(p_resource, p_flags, md_at))
		return ERR_CANT_CREATE;

	List<ResourceData> resources;
	_collect_properties(resources);

	// From here on the table is fixed in the file, and later index lookups must hit strings that
	// are already registered.
	f->store_32(strings.size());
	for (int i = 0; i < strings.size(); i++)
		save_unicode_string(strings[i]);

	f->store_32(external_resources.size());
	for (int i = 0; i < external_resources.size(); i++) {
		save_unicode_string(external_resources[i]->get_save_type());
		save_unicode_string(external_resources[i]->get_path());
	}

	f->store_32(saved_resources.size());
	// The entries are written twice: with zero offsets now, then again over
	// themselves in one pass once the blocks' places are known (one seek
	// rather than one per entry).
	const uint64_t int_table_at = f->get_pos();
	Vector<String> int_paths;
	int idx = 0;
	for (List<RES>::Element *e = saved_resources.front(); e; e = e->next(), idx++) {
		RES &res = e->get();
		if (binary_has_own_file(res)) {
			int_paths.push_back(res->get_path());
		} else {
			int_paths.push_back("local://" + itos(idx));
			// The new path contains "::", so binary_has_own_file still answers false and the
			// blocks written below keep referring to this resource by index.
			if (takeover_paths)
				res->set_path(p_path + "::" + itos(idx), true);
		}
		save_unicode_string(int_paths[idx]);
		f->store_64(0);
	}

	Vector<uint64_t> ofs_table;
	for (const List<ResourceData>::Element *e = resources.front(); e; e = e->next()) {
		// Blocks are written in the order of saved_resources, so entry i of this table belongs to
		// row i of the internal table.
		ofs_table.push_back(f->get_pos());
		_write_block(e->get());
	}

	f->seek(int_table_at);
	for (int i = 0; i < ofs_table.size(); i++) {
		save_unicode_string(int_paths[i]);
		f->store_64(ofs_table[i]);
	}
	// Goes back behind the last block, so that the metadata and the trailing marker are appended
	// rather than written over the blocks.
	f->seek_end();

	print_line("SAVING: " + p_path);

	if (md.is_valid()) {
		// The position is taken before the metadata is written and then stored in the slot
		// reserved in the header.
		const uint64_t md_pos = f->get_pos();
		_write_import_metadata(md);
		f->seek(md_at);
		f->store_64(md_pos);
		f->seek_end();
	}

	// Unlike the leading marker, this one is written for compressed files too.
	f->store_buffer((const uint8_t *)"RSRC", 4);

	// The write calls return no status, so a failure in the tables, blocks or metadata becomes the
	// result of the save here. An end-of-file state is not counted as a failure.
	const Error ferr = f->get_error();
	if (ferr != OK && ferr != ERR_FILE_EOF)
		return ERR_CANT_CREATE;
	// Closing the compressed writer is what compresses and writes it.
	f->close();
	memdelete(f);
	// Keeps the destructor from freeing the file a second time.
	f = nullptr;
	return OK;
}

/*************************************************************************/
/*  ResourceFormatSaverBinary                                            */
/*************************************************************************/

Error ResourceFormatSaverBinary::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	// Each save gets a fresh instance, because the string table, resource indices and find_error
	// are not reset by save itself.
	ResourceFormatSaverBinaryInstance saver;
	return saver.save(binary_writer_localize(p_path), p_resource, p_flags);
}

bool ResourceFormatSaverBinary::recognize(const RES &p_resource) const {
	return true;
}

void ResourceFormatSaverBinary::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	// The resource's own extension comes first and "res" last. The comparison is made in lower
	// case, so a base extension of "RES" does not list "res" twice.
	const String base = p_resource->get_base_extension().to_lower();
	if (base != "res")
		p_extensions->push_back(base);
	p_extensions->push_back("res");
}
