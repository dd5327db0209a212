/*************************************************************************/
/*  resource_format_xml.h                                                */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_FORMAT_XML_H
#define VARLO_CORE_IO_RESOURCE_FORMAT_XML_H

// The XML resource format: one main resource, the resources it owns and
// references to resources in files of their own, as UTF-8 text.
//
// The text is a small XML subset of the format's own, read one byte at a
// time with a stack of open elements and written straight into the file;
// no general XML parser is involved. Files look like
//
//   <?xml version="1.0" encoding="UTF-8" ?>
//   <resource_file type="T" subresource_count="N" version="1.1" ...>
//   	<ext_resource path="res://x.png" type="Texture"></ext_resource>
//   	<resource type="Sub" path="local://1"> ...properties... </resource>
//   	<main_resource> ...properties... </main_resource>
//   </resource_file>
//
// where every property is one element named by its value's type with a
// "name" attribute ("<int name="count"> 3 </int>"). The entity pair for
// "<" and ">" is swapped against standard XML ("<" is "&gt;"); files
// written that way must keep reading back the same.
//
// Where the code lives:
//   resource_format_xml_read.cpp .... tag reader, document reader, loader
//   resource_format_xml_values.cpp .. one property element, both ways
//   resource_format_xml_write.cpp ... tag writer, document writer, saver
//
// Hardening beyond the plain format: counts and sizes read from a file are
// checked against the bytes the file still holds before they size
// anything; nesting of values and of files loading files is bounded; a
// file that (directly or through others) refers to itself fails its load;
// a resource graph with a cycle is refused by the saver before the target
// file is touched.

#include "core/hash_map.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"

/*************************************************************************/
/*  ResourceInteractiveLoaderXML                                         */
/*************************************************************************/

// One load of one XML resource file, one top-level element per poll().
class ResourceInteractiveLoaderXML : public ResourceInteractiveLoader {
	OBJ_TYPE(ResourceInteractiveLoaderXML, ResourceInteractiveLoader);

public:
	// One open element.
	struct Tag {
		String name;
		HashMap<String, String> args; // attribute name -> value
	};

private:
	friend class ResourceFormatLoaderXML;

	String local_path; // the file read; base of "local://" and relative paths
	String res_path; // the path the main resource gets
	FileAccess *f = nullptr; // owned
	List<StringName> ext_resources; // preloads still to do
	int resources_total = 0;
	int resource_current = 0;
	String resource_type; // the root's "type"
	int lines = 1;
	List<Tag> tag_stack; // open elements, innermost last
	List<RES> resource_cache; // keeps everything loaded alive during the load
	Error error = OK; // sticky: OK while reading, then ERR_FILE_EOF or the failure
	RES resource; // the main resource once complete
	int value_depth = 0; // nesting of container values being read
	String filling_path; // the internal resource whose properties are being read

	// ---- Tag reader (resource_format_xml_read.cpp) ----

	// The next byte; counts line feeds. 0 at the end of the file.
	uint8_t get_char() const;
	// The line the reader is on, counted from 1.
	int get_current_line() const { return lines; }
	// Reads the next tag: an opening tag is pushed and returned (valid until
	// popped); otherwise null, with *r_exit true only when a closing tag
	// matched the top element and was popped.
	Tag *parse_tag(bool *r_exit = nullptr, bool p_printerr = true);
	// Skips the rest of the current element, nested ones included; pops it.
	Error close_tag(const String &p_name);
	// Skips past the next ">" and pops the current element.
	Error goto_end_of_tag();
	// The current element's text up to its closing tag, stripped; skips
	// that tag and pops the element.
	Error parse_property_data(String &r_data);
	// One entry of a comma-separated list into r_buff (NUL-terminated);
	// *r_end is set when the list's closing "<" was met.
	Error _parse_array_element(Vector<char> &r_buff, bool p_number_only, FileAccess *p_f, bool *r_end);
	// Quotes removed and entities decoded, in place.
	void unquote(String &p_str);
	// Bytes the file still holds after the read position.
	uint64_t bytes_left() const;

	// ---- Values (resource_format_xml_values.cpp) ----

	// Reads one property element: OK with its value and "name"; ERR_FILE_EOF
	// when a closing tag came instead (consumed); otherwise the failure.
	Error parse_property(Variant &r_v, String &r_name);
	// The per-type halves of parse_property for structured values; p_args
	// are the element's attributes (the tag may be gone by then).
	Error _parse_dictionary(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_array(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_resource(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_image(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_raw_array(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_number_array(const String &p_type, const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_color_array(const HashMap<String, String> &p_args, Variant &r_v);
	Error _parse_string_array(const HashMap<String, String> &p_args, Variant &r_v);
	// p_path of a reference as the path to load: "local://" ids under this
	// file, relative paths without a scheme against its directory.
	String _resolve_path(const String &p_path) const;

	// ---- Document (resource_format_xml_read.cpp) ----

	// Loads an external resource for a step; false when it is missing and
	// the load must stop.
	bool _load_external(const String &p_path, const String &p_type_hint);
	Error _poll_step();

public:
	// The path the main resource gets (the path asked for).
	virtual void set_local_path(const String &p_local_path) override;
	// The main resource; null until complete.
	virtual Ref<Resource> get_resource() override;
	// One step: OK while steps remain, ERR_FILE_EOF once the main resource
	// is complete, the failure otherwise (repeated by later polls).
	virtual Error poll() override;
	// Steps done.
	virtual int get_stage() const override;
	// "subresource_count" plus the preloads still waiting.
	virtual int get_stage_count() const override;

	// Takes p_f and reads the declaration and the root; the outcome is left
	// in the sticky error.
	void open(FileAccess *p_f);
	// Takes p_f; the main resource's class name, or "" when the file is not
	// an XML resource file.
	String recognize(FileAccess *p_f);
	// Takes p_f; appends the paths of the leading "ext_resource" elements.
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies);

	ResourceInteractiveLoaderXML() {}
	~ResourceInteractiveLoaderXML();
};

/*************************************************************************/
/*  ResourceFormatLoaderXML                                              */
/*************************************************************************/

// The registry's entry for XML files: "xml", and "x" plus a base extension.
class ResourceFormatLoaderXML : public ResourceFormatLoader {
public:
	// A reader over the file, also when its header is bad (the first poll
	// reports that); null when the file cannot be opened.
	virtual Ref<ResourceInteractiveLoader> load_interactive(const String &p_path) override;
	// "x" plus every base extension but "res", sorted, then "xml".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	// For a type: "x" plus each of its extensions and the extension itself,
	// then "xml".
	virtual void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	// Any resource class can be stored.
	virtual bool handles_type(const String &p_type) const override;
	// The root's "type" for a file whose extension begins with "x".
	virtual String get_resource_type(const String &p_path) const override;
	virtual void get_dependencies(const String &p_path, List<String> *p_dependencies) override;

	ResourceFormatLoaderXML() {}
};

/*************************************************************************/
/*  ResourceFormatSaverXMLInstance                                       */
/*************************************************************************/

// The state of one save.
class ResourceFormatSaverXMLInstance {
	String local_path; // the target, localized; base of relative paths
	bool takeover_paths = false;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	FileAccess *f = nullptr;
	int depth = 0; // open elements; drives indentation
	Map<RES, int> resource_map; // internal resource -> id
	List<RES> saved_resources; // internal resources, main last
	List<RES> external_resources; // referred to by path, repeats kept
	List<const Resource *> collecting; // resources whose collection runs
	int container_depth = 0; // arrays and dictionaries being walked
	bool cycle_found = false; // the graph cannot be written (see save)

	// ---- Tag writer (resource_format_xml_write.cpp) ----

	void escape(String &p_str);
	void write_tabs(int p_diff = 0);
	void write_string(String p_str, bool p_escape = true);
	void enter_tag(const char *p_tag, const String &p_args = String());
	void exit_tag(const char *p_tag);

	// ---- Values (resource_format_xml_values.cpp) ----

	// Writes p_property as one element at the current depth; *r_ok (may be
	// null) tells whether it was written.
	void write_property(const String &p_name, const Variant &p_property, bool *r_ok = nullptr);
	// The text of a value between its element's tags.
	void _write_value_text(const Variant &p_property);
	// p_count items, ", " between them, p_item(i) the text of item i.
	template <class F>
	void _write_list(int p_count, F p_item);

	// ---- Document (resource_format_xml_write.cpp) ----

	void _find_resources(const Variant &p_variant, bool p_main = false);

public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
};

/*************************************************************************/
/*  ResourceFormatSaverXML                                               */
/*************************************************************************/

// The registry's entry for writing XML files.
class ResourceFormatSaverXML : public ResourceFormatSaver {
public:
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// Every resource.
	virtual bool recognize(const RES &p_resource) const override;
	// "xml", then "x" plus the resource's base extension unless that is
	// "res".
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverXML() {}
};

#endif // VARLO_CORE_IO_RESOURCE_FORMAT_XML_H
