/*************************************************************************/
/*  resource_format_binary.h                                             */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_H
#define VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_H

// The loader and saver of the binary resource format: one main resource per
// file with every sub-resource that lives only inside it; resources with a
// file of their own are referred to by path. The byte layout is in
// resource_format_binary_layout.h.
//
// Reading is staged: open() reads the header and the three tables, then each
// poll() loads one external resource or builds one internal resource, the
// main resource last. Every count and length read from the file is compared
// with the bytes the file still holds before it sizes a buffer or a loop, so
// a hostile file fails with ERR_FILE_CORRUPT instead of allocating what it
// does not contain.
//
// Writing first walks the main resource, numbering the sub-resources to store
// (each after everything it refers to) and the strings to list, then writes
// everything in one pass and patches the block offsets at the end.
//
// Index:
//   ResourceInteractiveLoaderBinary ... one staged load        (_reader.cpp)
//   ResourceFormatLoaderBinary ........ the registry's loader  (_reader.cpp)
//   ResourceFormatSaverBinaryInstance . one save               (_writer.cpp)
//   ResourceFormatSaverBinary ......... the registry's saver   (_writer.cpp)

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"

/*************************************************************************/
/*  Reading                                                              */
/*************************************************************************/

class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
	// One entry of the external table: what to load and the type to ask for.
	struct ExtResoucre {
		String path;
		String type;
	};
	// One entry of the internal table: the path the resource is known under
	// ("local://N" for one that lives only in this file) and its block.
	struct IntResoucre {
		String path;
		uint64_t offset = 0;
	};

	String res_path; // the main resource's path; base of its sub-resources' paths
	Ref<Resource> resource; // the main resource, once its stage is done
	FileAccess *f = nullptr; // owned; the decompressing reader for "RSCC"
	uint64_t file_len = 0; // content length of f, the bound of every size read
	// Position of f, counted here: asking the file costs a system call, and
	// the bytes left are needed before every string and array.
	uint64_t read_pos = 0;
	bool endian_swap = false;
	uint64_t importmd_ofs = 0;
	Vector<char> str_buf; // scratch for one string; grows, never shrinks
	List<RES> resource_cache; // keeps every resource of this load alive (and cached)
	Vector<StringName> string_map;
	Vector<ExtResoucre> external_resources;
	Vector<IntResoucre> internal_resources;
	Error error = OK; // sticky: OK, ERR_FILE_EOF when done, else the failure
	int stage = 0;
	int current_internal = -1; // internal entry whose block is being read
	const Resource *building = nullptr; // the resource of that entry
	int nesting = 0; // depth of arrays and dictionaries being read

	// Reads through f that keep read_pos.
	uint8_t _get_8();
	uint16_t _get_16();
	uint32_t _get_32();
	uint64_t _get_64();
	real_t _get_real();
	int _get_buffer(uint8_t *p_dst, int p_length);
	void _seek(uint64_t p_pos);
	// Bytes between the read position and the end of the content.
	uint64_t _bytes_left() const;
	// Whether p_count items of at least p_item_size bytes each can still be
	// in the file; also refuses counts that do not fit an int.
	bool _fits(uint64_t p_count, uint64_t p_item_size) const;
	enum HeaderResult {
		HEADER_OK,
		HEADER_BAD_MAGIC,
		HEADER_BAD_VERSION,
		HEADER_BAD_STREAM, // "RSCC" whose compressed stream was refused
	};
	// Takes over p_f and reads the header up to the main type name; error is
	// set unless HEADER_OK.
	HeaderResult _read_header(FileAccess *p_f);
	// Reads the import metadata block at importmd_ofs.
	Error _read_import_metadata(Ref<ResourceImportMetadata> &r_metadata);
	// One string into r_string; false when its length passes the end.
	bool _get_string(String &r_string);
	// Loads p_path unless that would close a cycle of files being loaded.
	RES _load_reference(const String &p_path, const String &p_type, bool &r_cycle);
	// Reads the tagged value arrays of parse_variant.
	Error _parse_typed_array(uint32_t p_tag, Variant &r_v);
	Error _parse_image(Variant &r_v);
	Error _parse_object(Variant &r_v);

public:
	virtual void set_local_path(const String &p_local_path) override;
	virtual Ref<Resource> get_resource() override;
	virtual Error poll() override;
	virtual int get_stage() const override;
	virtual int get_stage_count() const override;

	// Takes over p_f and reads the header and tables; the outcome is in the
	// first poll().
	void open(FileAccess *p_f);
	// Takes over p_f and returns the main type name, "" when the file is not
	// a readable binary resource; p_f then stands before importmd_ofs.
	String recognize(FileAccess *p_f);
	// Takes over p_f and appends the external resources' paths.
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies);
	// Takes over p_f and reads its import metadata.
	Error load_import_metadata(FileAccess *p_f, Ref<ResourceImportMetadata> &r_var);

	// A string of the file; "" (with error set) when it passes the end.
	String get_unicode_string();
	// Skips the padding after a byte block of p_len bytes.
	void _advance_padding(uint32_t p_len);
	// One tagged value; OK or ERR_FILE_CORRUPT after a report.
	Error parse_variant(Variant &r_v);

	ResourceInteractiveLoaderBinary() {}
	virtual ~ResourceInteractiveLoaderBinary();
};

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
public:
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path) override;
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	// Every type can be stored in this format.
	virtual bool handles_type(const String &p_type) const override;
	virtual String get_resource_type(const String &p_path) const override;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies) override;
	virtual Error load_import_metadata(const String &p_path, Ref<ResourceImportMetadata> &r_var) const override;

	ResourceFormatLoaderBinary() {}
};

/*************************************************************************/
/*  Writing                                                              */
/*************************************************************************/

class ResourceFormatSaverBinaryInstance {
	// One property to write.
	struct Property {
		int name_idx = 0;
		Variant value;
		PropertyInfo pi; // its hint chooses how an image is packed
	};
	// One resource block to write.
	struct ResourceData {
		String type;
		List<Property> properties;
	};

	String save_path; // the localized target; relative references start at its directory
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	bool big_endian = false;
	bool takeover_paths = false;
	FileAccess *f = nullptr;
	Map<RES, int> resource_map; // stored resources -> internal index
	Map<StringName, int> string_map;
	Vector<StringName> strings;
	Set<RES> external_set; // the external resources, for look-up
	Vector<RES> external_resources; // the same in the order first met, so files are reproducible
	List<RES> saved_resources; // internal table order
	Set<const Resource *> walking; // resources whose properties are being collected
	Error find_error = OK; // first failure of the collecting walk

	void _find_resources(const Variant &p_variant, bool p_main = false, int p_depth = 0);
	void _pad_buffer(int p_bytes);
	// p_count four-byte numbers from memory in the file's byte order, in one
	// write (elements one by one would cost a call per byte).
	void _store_words(const void *p_words, int p_count);
	void _write_image(const Variant &p_property, const PropertyInfo &p_hint);
	void _write_object(const Variant &p_property);
	Error _write_import_metadata(const Ref<ResourceImportMetadata> &p_metadata);
	// The steps of save. The header up to the reserved fields; false when
	// the file reports a write error. r_metadata_at: where the import
	// metadata's offset goes.
	bool _write_header(const RES &p_resource, uint32_t p_flags, uint64_t &r_metadata_at);
	// The stored properties of every internal resource, in table order.
	void _collect_properties(List<ResourceData> &r_resources);
	// One resource's block: its type and its properties.
	void _write_block(const ResourceData &p_resource);

public:
	// Writes p_resource to the localized path p_path.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	// Writes one tagged value.
	void write_variant(const Variant &p_property, const PropertyInfo &p_hint = PropertyInfo());
	// The string table index of p_string, listing it when new.
	int get_string_index(const String &p_string);
	// Length plus one, the UTF-8 bytes, a zero byte.
	void save_unicode_string(const String &p_string);

	ResourceFormatSaverBinaryInstance() {}
	~ResourceFormatSaverBinaryInstance();
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
public:
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// Every resource can be stored in this format.
	virtual bool recognize(const RES &p_resource) const override;
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary() {}
};

#endif // VARLO_CORE_IO_RESOURCE_FORMAT_BINARY_H
