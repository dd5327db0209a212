/*************************************************************************/
/*  resource_format_xml_read.cpp                                         */
/*************************************************************************/
// Reading side of the XML resource format: the byte-level tag reader, the
// document reader that takes one top-level element per poll(), and the
// loader entry of the registry. Property values are read in
// resource_format_xml_values.cpp.
//
// Call tree of one load:
//   ResourceFormatLoaderXML::load_interactive
//     open .............. declaration, root, preload list
//   poll (once per step)
//     preload / ext_resource ... ResourceLoader::load
//     resource / main_resource . instance, then parse_property until the
//                                element closes

#include "core/io/resource_format_xml.h"

#include "core/globals.h"
#include "core/io/resource_path_localize.h"
#include "core/object_type_db.h"
#include "core/print_string.h"

namespace {

// Files that refer to each other would otherwise load each other without
// end: every load in progress on this thread is listed while its step runs,
// and a file already listed, or a chain longer than the list, is refused.
// Plain pointers, so nothing is left to free when the thread ends.
const int XML_READ_MAX_LOAD_CHAIN = 64;
thread_local const String *xml_read_loads_in_progress[XML_READ_MAX_LOAD_CHAIN];
thread_local int xml_read_load_count = 0;

// Entries are compared as text, so p_path has to be the localized path: the list holds each
// loader's local_path, and another spelling of the same file would not match.
bool xml_read_may_start(const String &p_path) {
	if (xml_read_load_count >= XML_READ_MAX_LOAD_CHAIN)
		return false;
	for (int i = 0; i < xml_read_load_count; i++) {
		if (*xml_read_loads_in_progress[i] == p_path)
			return false;
	}
	return true;
}

// Lists a load for the lifetime of one step (p_path outlives it).
struct XMLReadLoadScope {
	// Remembers whether the constructor added an entry, so the destructor takes back exactly what
	// was added. Scopes nest with the loads on the thread, which is why lowering the count is
	// enough to remove the right entry.
	bool listed;
	explicit XMLReadLoadScope(const String &p_path) {
		listed = xml_read_load_count < XML_READ_MAX_LOAD_CHAIN;
		if (listed)
			xml_read_loads_in_progress[xml_read_load_count++] = &p_path;
	}
	~XMLReadLoadScope() {
		if (listed)
			xml_read_load_count--;
	}
};

String xml_read_localize(const String &p_path) {
	return resource_localize_path(p_path);
}

} // namespace

/*************************************************************************/
/*  Tag reader                                                           */
/*************************************************************************/

uint8_t ResourceInteractiveLoaderXML::get_char() const {
	// Each newline consumed raises the line count that poll() passes on with an error. Reading f
	// directly elsewhere would make that number fall behind.
	uint8_t c = f->get_8();
	if (c == '\n')
		const_cast<ResourceInteractiveLoaderXML *>(this)->lines++;
	return c;
}

uint64_t ResourceInteractiveLoaderXML::bytes_left() const {
	uint64_t len = f->get_len();
	uint64_t pos = f->get_pos();
	// A position at or past the end gives 0; the plain unsigned subtraction would wrap to a huge
	// count and let any size check pass.
	return pos < len ? len - pos : 0;
}

// Opens or closes one element. A new element is pushed on tag_stack and returned as a pointer into
// that stack, valid until the entry is popped. Null with *r_exit true means a closing tag was
// consumed; null with *r_exit false means the file ended or the closing tag did not fit. A caller
// that passes no r_exit cannot tell these apart.
ResourceInteractiveLoaderXML::Tag *ResourceInteractiveLoaderXML::parse_tag(bool *r_exit, bool p_printerr) {
	if (r_exit)
		*r_exit = false;

	while (true) {
		uint8_t c = get_char();
		if (f->eof_reached())
			return nullptr;
		if (c == '<')
			break;
	}

	Tag tag;
	bool closing = false;
	bool complete = false; // the name ended at ">"

	while (!f->eof_reached()) {
		uint8_t c = get_char();
		if (c <= 32 && tag.name.length() > 0 && !closing)
			break;
		if (c == '>') {
			complete = true;
			break;
		}
		if (c == '/')
			closing = true;
		else
			tag.name += CharType(c);
	}
	if (f->eof_reached())
		return nullptr;

	if (closing) {
		if (tag_stack.size() == 0) {
			ERR_FAIL_COND_V(p_printerr, nullptr);
			return nullptr;
		}
		// A closing tag must name the innermost open element. On a mismatch *r_exit stays false,
		// so callers take the null as corruption and not as a regular end.
		if (tag_stack.back()->get().name != tag.name) {
			ERR_FAIL_COND_V(p_printerr, nullptr);
			return nullptr;
		}
		if (!complete) {
			while (true) {
				uint8_t c = get_char();
				if (f->eof_reached())
					return nullptr;
				if (c == '>')
					break;
			}
		}
		if (r_exit)
			*r_exit = true;
		tag_stack.pop_back();
		return nullptr;
	}

	if (!complete) {
		String name;
		Vector<char> value;
		bool reading_value = false;

		while (!f->eof_reached()) {
			uint8_t c = get_char();
			if (c == '>') {
				// Stores a value that ran right up to the ">". A name without a value is dropped,
				// which is how the "?" before the ">" of the XML declaration disappears.
				if (value.size()) {
					value.push_back(0);
					tag.args[name] = String::utf8(value.ptr());
				}
				break;
			}
			// Blanks separate names but belong to the text once a value has begun, so attribute
			// values may contain spaces.
			bool separator = c == '=' || c == '"' || c == '\'' || (c <= 32 && !reading_value);
			if (separator) {
				if (!reading_value && name.length() > 0) {
					reading_value = true;
				} else if (reading_value && value.size()) {
					value.push_back(0);
					tag.args[name] = String::utf8(value.ptr());
					name = String();
					value.clear();
					reading_value = false;
				}
			} else if (reading_value) {
				value.push_back(char(c));
			} else {
				name += CharType(c);
			}
		}
		if (f->eof_reached())
			return nullptr;
	}

	tag_stack.push_back(tag);
	return &tag_stack.back()->get();
}

// Skips the rest of an element whose opening tag has already been read, nested elements included.
// For an element holding one child the level goes 0, 1, 0, -1, and -1 marks its own closing tag.
// Nested elements are not pushed on tag_stack here, so a single pop restores it.
Error ResourceInteractiveLoaderXML::close_tag(const String &p_name) {
	int level = 0;
	bool in_tag = false;

	while (true) {
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		uint8_t c = get_char();
		if (c == '<') {
			ERR_FAIL_COND_V(in_tag, ERR_FILE_CORRUPT);
			in_tag = true;
			c = get_char();
			if (c == '/')
				level--;
			else
				level++;
		} else if (c == '>') {
			ERR_FAIL_COND_V(!in_tag, ERR_FILE_CORRUPT);
			in_tag = false;
			// The level is tested at ">" and not at "</", so the whole closing tag is consumed
			// before returning and the next read starts behind it.
			if (level == -1) {
				if (tag_stack.size())
					tag_stack.pop_back();
				return OK;
			}
		}
	}
}

// Finishes an element when its closing tag is still ahead or its "<" was already eaten by a value
// reader. It pops the stack itself because parse_tag() does not get to see this closing tag.
Error ResourceInteractiveLoaderXML::goto_end_of_tag() {
	while (true) {
		uint8_t c = get_char();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		if (c == '>')
			break;
	}
	if (tag_stack.size())
		tag_stack.pop_back();
	return OK;
}

// Reads the text of a simple element and consumes its closing tag, whose name is not compared. The
// bytes are collected first and decoded together, since a UTF-8 character can span several of
// them. An element without text gives an empty string.
Error ResourceInteractiveLoaderXML::parse_property_data(String &r_data) {
	r_data = String();
	Vector<char> text;
	while (true) {
		uint8_t c = get_char();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		if (c == '<')
			break;
		text.push_back(char(c));
	}
	if (text.size())
		r_data.parse_utf8(text.ptr(), text.size());

	while (true) {
		uint8_t c = get_char();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		if (c == '>')
			break;
	}

	r_data = r_data.strip_edges();
	if (tag_stack.size())
		tag_stack.pop_back();
	return OK;
}

// Reads one list entry into r_buff as zero-terminated text; the caller can pass the same buffer
// again to reuse its space. *r_end tells that the "<" of the closing tag was consumed, in which
// case the text may be empty. With p_number_only, "1, 2 <" gives "1", then "2", then an empty text
// with *r_end set.
Error ResourceInteractiveLoaderXML::_parse_array_element(Vector<char> &r_buff, bool p_number_only, FileAccess *p_f, bool *r_end) {
	if (r_buff.empty())
		r_buff.resize(32);
	*r_end = false;

	int len = 0;
	bool found = false;
	bool quoted = false;

	while (true) {
		uint8_t c = p_f == f ? get_char() : p_f->get_8();
		if (c == 0)
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		if (c == '"') {
			quoted = !quoted;
			continue;
		}
		bool separator = c == '<' || (!quoted && (c == ',' || (p_number_only && (c <= 32 || c >= 128))));
		if (separator) {
			if (c == '<') {
				*r_end = true;
				break;
			}
			// Separators before the first character of an entry are skipped, so ", " between two
			// numbers does not produce an empty entry.
			if (found)
				break;
			continue;
		}
		found = true;
		// Keeps one place free for the terminating zero. With 32 bytes, the character for index 31
		// first doubles the buffer to 64, leaving index 32 for the zero.
		if (len + 1 >= r_buff.size())
			r_buff.resize(r_buff.size() * 2);
		r_buff.ptr()[len++] = char(c);
	}

	r_buff.ptr()[len] = 0;
	return OK;
}

void ResourceInteractiveLoaderXML::unquote(String &p_str) {
	// Plain quotes are removed before unescaping, so a quote that comes out of an escape sequence
	// stays in the text.
	p_str = p_str.strip_edges().replace("\"", "").xml_unescape();
}

/*************************************************************************/
/*  Document reader                                                      */
/*************************************************************************/

ResourceInteractiveLoaderXML::~ResourceInteractiveLoaderXML() {
	if (f)
		memdelete(f);
}

void ResourceInteractiveLoaderXML::set_local_path(const String &p_local_path) {
	res_path = p_local_path;
}

Ref<Resource> ResourceInteractiveLoaderXML::get_resource() {
	return resource;
}

int ResourceInteractiveLoaderXML::get_stage() const {
	return resource_current;
}

int ResourceInteractiveLoaderXML::get_stage_count() const {
	return resources_total + ext_resources.size();
}

// Checks the header and leaves the file just behind the root's opening tag. Failure is kept in
// error instead of being returned: load_interactive() still hands out the loader, and its first
// poll() reports the failure.
void ResourceInteractiveLoaderXML::open(FileAccess *p_f) {
	error = OK;
	lines = 1;
	f = p_f;

	Tag *tag = parse_tag();
	if (!tag || tag->name != "?xml" || !tag->args.has("version") || !tag->args.has("encoding") || tag->args["encoding"] != "UTF-8") {
		error = ERR_FILE_CORRUPT;
		ResourceLoader::notify_load_error("XML is invalid (missing header tags)");
		ERR_FAIL();
	}

	// The declaration has no closing tag, so its entry is dropped by hand; otherwise it would
	// count as an open element around the root.
	tag_stack.clear();

	tag = parse_tag();
	if (!tag || tag->name != "resource_file" || !tag->args.has("type") || !tag->args.has("version")) {
		ResourceLoader::notify_load_error(local_path + ": XML is not a valid resource file.");
		error = ERR_FILE_CORRUPT;
		ERR_FAIL();
	}

	if (tag->args.has("subresource_count"))
		resources_total = tag->args["subresource_count"].to_int();
	resource_current = 0;
	resource_type = tag->args["type"];

	String version = tag->args["version"];
	// Exactly two parts are required: "1.0" passes, "1" and "1.0.0" fail. Below, 1.1 is still
	// accepted, while 1.2 and 2.0 are refused as too new.
	if (version.get_slice_count(".") != 2) {
		error = ERR_FILE_CORRUPT;
		ResourceLoader::notify_load_error(local_path + ":XML version string is invalid: " + version);
		ERR_FAIL();
	}

	int major = version.get_slice(".", 0).to_int();
	int minor = version.get_slice(".", 1).to_int();
	if (major > 1 || (major == 1 && minor > 1)) {
		error = ERR_FILE_UNRECOGNIZED;
		ResourceLoader::notify_load_error(local_path + ": File Format '" + version + "' is too new. Please upgrade to a newer engine version.");
		ERR_FAIL();
	}

	// Preloads a project's tools may list for this file.
	Globals *g = Globals::get_singleton();
	String preload_key = "deps/" + local_path.md5_text();
	if (g && g->has(preload_key)) {
		ext_resources.clear();
		Variant list = g->get(preload_key);
		// The setting may hold a NodePath or its string form; both end up as a NodePath whose
		// names are the paths to load. _poll_step() works through them before it reads another
		// tag.
		NodePath paths = list.get_type() == Variant::STRING ? NodePath(String(list)) : NodePath(list);
		for (int i = 0; i < paths.get_name_count(); i++)
			ext_resources.push_back(paths.get_name(i));
		print_line(local_path + " - EXTERNAL RESOURCES: " + itos(ext_resources.size()));
	}
}

// Makes the same header checks as open(), but a mismatch gives an empty string without any
// message, and the version number is not examined. The file passes to the loader here too.
String ResourceInteractiveLoaderXML::recognize(FileAccess *p_f) {
	error = OK;
	lines = 1;
	f = p_f;

	Tag *tag = parse_tag();
	if (!tag || tag->name != "?xml" || !tag->args.has("version") || !tag->args.has("encoding") || tag->args["encoding"] != "UTF-8")
		return "";

	tag_stack.clear();

	tag = parse_tag();
	if (!tag || tag->name != "resource_file" || !tag->args.has("type") || !tag->args.has("version"))
		return "";

	return tag->args["type"];
}

// Collects the ext_resource elements at the start of the document and stops at the first element
// of another kind, so references placed later are not listed.
void ResourceInteractiveLoaderXML::get_dependencies(FileAccess *p_f, List<String> *p_dependencies) {
	open(p_f);
	ERR_FAIL_COND(error != OK);

	while (true) {
		bool exit;
		Tag *tag = parse_tag(&exit);
		if (!tag) {
			if (!exit) {
				error = ERR_FILE_CORRUPT;
				ERR_FAIL_COND(!exit);
			}
			error = ERR_FILE_EOF;
			return;
		}
		if (tag->name != "ext_resource")
			return;

		// The error is set in advance so that each early return below leaves the loader failed; it
		// is cleared once the element has been read to its end.
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND(!tag->args.has("path"));
		String path = tag->args["path"];
		ERR_FAIL_COND(path.begins_with("local://"));
		path = _resolve_path(path);
		if (path.ends_with("*")) {
			ERR_FAIL_COND(!tag->args.has("type"));
			path = ResourceLoader::guess_full_filename(path, tag->args["type"]);
		}
		p_dependencies->push_back(path);

		Error err = close_tag("ext_resource");
		if (err)
			return;
		error = OK;
	}
}

// False stops the load, and happens when a resource is missing and the abort setting is on. With
// the setting off, a missing resource is reported and the load goes on without it.
bool ResourceInteractiveLoaderXML::_load_external(const String &p_path, const String &p_type_hint) {
	RES res = ResourceLoader::load(p_path, p_type_hint);
	if (res.is_null()) {
		if (ResourceLoader::get_abort_on_missing_resources()) {
			ERR_FAIL_V(false);
		}
		ResourceLoader::notify_load_error("Resource Not Found: " + p_path);
		return true;
	}
	// Holding a reference keeps the resource alive for as long as this loader exists, even if no
	// property refers to it yet.
	resource_cache.push_back(res);
	return true;
}

Error ResourceInteractiveLoaderXML::poll() {
	// Any result other than OK is final, ERR_FILE_EOF included: later calls repeat it without
	// touching the file, which is closed after the main resource.
	if (error != OK)
		return error;
	// The file is listed only while the step runs, because that is when nested loads start.
	// Between polls other loads of the same path are not refused.
	XMLReadLoadScope scope(local_path);
	const Error err = _poll_step();
	if (err != OK && err != ERR_FILE_EOF)
		ResourceLoader::note_load_error_line(lines);
	return err;
}

Error ResourceInteractiveLoaderXML::_poll_step() {
	if (ext_resources.size()) {
		// Failure is assumed until the load has succeeded, and the entry leaves the list after
		// that. An aborted preload therefore leaves the loader in error.
		error = ERR_FILE_CORRUPT;
		String path = ext_resources.front()->get();
		if (!_load_external(path, ""))
			return error;
		error = OK;
		ext_resources.pop_front();
		resource_current++;
		return error;
	}

	bool exit;
	Tag *tag = parse_tag(&exit);
	// Between top-level elements a closing tag can only be the root's, so it ends the document
	// normally; a null without it means the text is broken.
	if (!tag) {
		if (!exit) {
			error = ERR_FILE_CORRUPT;
			ERR_FAIL_V(error);
		}
		error = ERR_FILE_EOF;
		return error;
	}

	if (tag->name == "ext_resource") {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND_V(!tag->args.has("path"), ERR_FILE_CORRUPT);
		String type = tag->args.has("type") ? tag->args["type"] : String();
		String path = tag->args["path"];
		ERR_FAIL_COND_V(path.begins_with("local://"), ERR_FILE_CORRUPT);
		path = _resolve_path(path);
		if (!_load_external(path, type))
			return error;
		Error err = close_tag("ext_resource");
		if (err)
			return error;
		error = OK;
		resource_current++;
		return error;
	}

	bool main;
	String type;
	String path;
	if (tag->name == "resource") {
		main = false;
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND_V(!tag->args.has("path"), ERR_FILE_CORRUPT);
		ERR_FAIL_COND_V(!tag->args.has("type"), ERR_FILE_CORRUPT);
		error = OK;
		path = tag->args["path"];
		type = tag->args["type"];
		if (path.begins_with("local://"))
			path = local_path + "::" + path.substr(8, path.length() - 8);

		// A resource already in the cache is kept and its element skipped, so no second instance
		// is made for the same path. The stage still counts as done.
		if (ResourceCache::has(path)) {
			Error err = close_tag("resource");
			if (err) {
				error = ERR_FILE_CORRUPT;
				ERR_FAIL_V(error);
			}
			resource_current++;
			error = OK;
			return OK;
		}
	} else if (tag->name == "main_resource") {
		main = true;
		// The main resource takes its type from the root element. Its path stays empty during
		// filling, and it receives res_path at the end.
		type = resource_type;
	} else {
		error = ERR_FILE_CORRUPT;
		ERR_FAIL_V(error);
	}

	Object *obj = ObjectTypeDB::instance(type);
	if (!obj)
		error = ERR_FILE_CORRUPT;
	ERR_FAIL_COND_V(!obj, ERR_FILE_CORRUPT);
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		// No reference holds the object yet, so one that is not a Resource has to be freed by
		// hand.
		memdelete(obj);
		error = ERR_FILE_CORRUPT;
	}
	ERR_FAIL_COND_V(!r, ERR_FILE_CORRUPT);

	// The reference takes ownership before any property is read, so the failure returns in the
	// loop below release the object.
	RES res(r);
	if (path.length())
		r->set_path(path);

	// With just the root and this element open the size is 2; this element's closing tag brings it
	// to 1, while an error inside a nested value leaves it at 2 or more.
	const int open = tag_stack.size(); // this element included
	// Lets _parse_resource() recognise a reference to the resource being filled. It is empty for
	// the main resource, which switches that check off.
	filling_path = path;
	while (true) {
		String name;
		Variant v;
		Error err = parse_property(v, name);
		// A container that fails at its own closing tag answers ERR_FILE_EOF
		// too; only the closing tag of this element ends it, else the load
		// would succeed with the rest of the properties dropped.
		if (err == ERR_FILE_EOF && tag_stack.size() < open)
			break;
		if (err == ERR_FILE_EOF)
			err = ERR_FILE_CORRUPT;
		// The element is left half read: the error stays, so a later poll
		// cannot resume from the middle of it.
		if (err != OK)
			error = ERR_FILE_CORRUPT;
		ERR_FAIL_COND_V(err != OK, ERR_FILE_CORRUPT);
		obj->set(name, v);
	}
	filling_path = String();

	resource_cache.push_back(res);
	resource_current++;
	if (main) {
		f->close();
		resource = res;
		resource->set_path(res_path);
		// ERR_FILE_EOF is the successful end here: the resource is ready for get_resource(), and
		// whatever follows main_resource is not read.
		error = ERR_FILE_EOF;
		return error;
	}
	error = OK;
	return OK;
}

/*************************************************************************/
/*  ResourceFormatLoaderXML                                              */
/*************************************************************************/

Ref<ResourceInteractiveLoader> ResourceFormatLoaderXML::load_interactive(const String &p_path) {
	String local_path = xml_read_localize(p_path);
	// A file that is already being loaded on this thread refers to itself
	// through its references: refuse instead of loading it again forever.
	ERR_FAIL_COND_V(!xml_read_may_start(local_path), Ref<ResourceInteractiveLoader>());

	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err != OK) {
		if (f)
			memdelete(f);
		ERR_FAIL_COND_V(err != OK, Ref<ResourceInteractiveLoader>());
	}

	Ref<ResourceInteractiveLoaderXML> ria = memnew(ResourceInteractiveLoaderXML);
	// The paths must be set before open(), which uses local_path for its messages and for the key
	// of the preload list.
	ria->local_path = local_path;
	ria->res_path = ria->local_path;
	ria->open(f);
	return ria;
}

void ResourceFormatLoaderXML::get_recognized_extensions(List<String> *p_extensions) const {
	List<String> extensions;
	ObjectTypeDB::get_resource_base_extensions(&extensions);
	extensions.sort();
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		String ext = E->get().to_lower();
		if (ext == "res")
			continue;
		// An extension "abc" is offered as "xabc" for its XML form. "res" is left out, and plain
		// "xml" is added for every type.
		p_extensions->push_back("x" + ext);
	}
	p_extensions->push_back("xml");
}

void ResourceFormatLoaderXML::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	List<String> extensions;
	ObjectTypeDB::get_extensions_for_type(p_type, &extensions);
	extensions.sort();
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		String ext = E->get().to_lower();
		if (ext == "res")
			continue;
		p_extensions->push_back("x" + ext);
		p_extensions->push_back(ext);
	}
	p_extensions->push_back("xml");
}

bool ResourceFormatLoaderXML::handles_type(const String &p_type) const {
	return true;
}

String ResourceFormatLoaderXML::get_resource_type(const String &p_path) const {
	String ext = p_path.extension().to_lower();
	// Files whose extension does not start with "x" are turned away without being opened; "xml"
	// passes this test as well.
	if (!ext.begins_with("x"))
		return "";

	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f)
		return "";

	Ref<ResourceInteractiveLoaderXML> ria = memnew(ResourceInteractiveLoaderXML);
	ria->local_path = xml_read_localize(p_path);
	ria->res_path = ria->local_path;
	return ria->recognize(f);
}

void ResourceFormatLoaderXML::get_dependencies(const String &p_path, List<String> *p_dependencies) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f) {
		ERR_FAIL();
	}

	Ref<ResourceInteractiveLoaderXML> ria = memnew(ResourceInteractiveLoaderXML);
	ria->local_path = xml_read_localize(p_path);
	ria->res_path = ria->local_path;
	// The loader now owns the file and frees it when ria goes out of scope, also when the header
	// check fails.
	ria->get_dependencies(f, p_dependencies);
}
