/*************************************************************************/
/*  resource_format_xml_write.cpp                                        */
/*************************************************************************/
// Writing side of the XML resource format: the tag writer, the document
// writer and the saver entry of the registry. Property values are written
// in resource_format_xml_values.cpp.
//
// A save first walks the resource graph (_find_resources) to split it into
// resources written into the file, numbered so that every resource comes
// after those it refers to and the main one last, and resources referred to
// by their own paths; then it writes the header, the references and one
// element per internal resource.

#include "core/io/resource_format_xml.h"

#include "core/globals.h"
#include "core/io/resource_path_localize.h"

namespace {

// Containers inside containers are walked by recursion; the reader refuses
// deeper nesting, so the saver refuses to write it (an array that holds
// itself ends here too).
const int XML_WRITE_MAX_NESTING = 256;

const char *const XML_WRITE_VERSION_NAME = "Varlo Engine";

} // namespace

/*************************************************************************/
/*  Tag writer                                                           */
/*************************************************************************/

void ResourceFormatSaverXMLInstance::escape(String &p_str) {
	// One pass does what replacing each entity over the whole text in turn
	// does: no replacement brings back a character an earlier one removed.
	const int len = p_str.length();
	const CharType *src = p_str.c_str();
	bool any = false;
	for (int i = 0; i < len && !any; i++) {
		CharType c = src[i];
		any = c == '&' || c == '<' || c == '>' || c == '\'' || c == '"' || (c >= 1 && c <= 31);
	}
	if (!any)
		return;

	static const char hex[] = "0123456789abcdef";
	String out;
	for (int i = 0; i < len; i++) {
		CharType c = src[i];
		switch (c) {
			case '&': out += "&amp;"; break;
			case '<': out += "&gt;"; break;
			case '>': out += "&lt;"; break;
			case '\'': out += "&apos;"; break;
			case '"': out += "&quot;"; break;
			default:
				if (c >= 1 && c <= 31) {
					// "&#00" and two hexadecimal digits is the format's form,
					// and this reader takes the digits as hexadecimal either
					// way; but from 10 on, XML tools read it as a decimal
					// reference ("&#0010;") or refuse it ("&#000a;"). The "x"
					// keeps those well-formed and the same for both.
					out += c >= 10 ? "&#x00" : "&#00";
					out += CharType(hex[c >> 4]);
					out += CharType(hex[c & 15]);
					out += CharType(';');
				} else {
					out += c;
				}
		}
	}
	p_str = out;
}

void ResourceFormatSaverXMLInstance::write_tabs(int p_diff) {
	for (int i = 0; i < depth + p_diff; i++)
		f->store_8('\t');
}

void ResourceFormatSaverXMLInstance::write_string(String p_str, bool p_escape) {
	if (p_escape)
		escape(p_str);
	f->store_string(p_str);
}

void ResourceFormatSaverXMLInstance::enter_tag(const char *p_tag, const String &p_args) {
	f->store_8('<');
	f->store_buffer((const uint8_t *)p_tag, int(strlen(p_tag)));
	if (p_args.length()) {
		f->store_8(' ');
		f->store_string(p_args);
	}
	f->store_8('>');
	depth++;
}

void ResourceFormatSaverXMLInstance::exit_tag(const char *p_tag) {
	depth--;
	f->store_8('<');
	f->store_8('/');
	f->store_buffer((const uint8_t *)p_tag, int(strlen(p_tag)));
	f->store_8('>');
}

/*************************************************************************/
/*  Document writer                                                      */
/*************************************************************************/

void ResourceFormatSaverXMLInstance::_find_resources(const Variant &p_variant, bool p_main) {
	if (cycle_found)
		return;

	switch (p_variant.get_type()) {
		case Variant::OBJECT: {
			RES res = p_variant;
			if (res.is_null())
				return;

			String path = res->get_path();
			if (!p_main && !bundle_resources && path.length() && path.find("::") == -1) {
				external_resources.push_back(res);
				return;
			}
			if (resource_map.has(res))
				return;

			// A resource met again while its own properties are being walked
			// would be numbered only after itself: a cycle, which no order of
			// elements can load.
			if (collecting.find(res.ptr())) {
				cycle_found = true;
				return;
			}
			if (collecting.size() >= XML_WRITE_MAX_NESTING) {
				cycle_found = true;
				return;
			}
			collecting.push_back(res.ptr());

			List<PropertyInfo> plist;
			res->get_property_list(&plist);
			plist.sort();
			for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
				uint32_t usage = E->get().usage;
				if ((usage & PROPERTY_USAGE_STORAGE) || (bundle_resources && (usage & PROPERTY_USAGE_BUNDLE)))
					_find_resources(res->get(E->get().name));
			}

			collecting.pop_back();
			int id = resource_map.size() + 1;
			resource_map[res] = id;
			saved_resources.push_back(res);
		} break;
		case Variant::ARRAY:
		case Variant::DICTIONARY: {
			container_depth++;
			if (container_depth > XML_WRITE_MAX_NESTING) {
				cycle_found = true;
			} else if (p_variant.get_type() == Variant::ARRAY) {
				Array array = p_variant;
				for (int i = 0; i < array.size(); i++)
					_find_resources(array[i]);
			} else {
				Dictionary dict = p_variant;
				List<Variant> keys;
				dict.get_key_list(&keys);
				for (List<Variant>::Element *E = keys.front(); E; E = E->next())
					_find_resources(dict[E->get()]);
			}
			container_depth--;
		} break;
		default: break;
	}
}

Error ResourceFormatSaverXMLInstance::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ERR_FAIL_COND_V(p_resource.is_null(), ERR_INVALID_PARAMETER);

	local_path = resource_localize_path(p_path);
	relative_paths = p_flags & ResourceSaver::FLAG_RELATIVE_PATHS;
	bundle_resources = p_flags & ResourceSaver::FLAG_BUNDLE_RESOURCES;
	skip_editor = p_flags & ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES;
	takeover_paths = (p_flags & ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS) && p_path.begins_with("res://");
	depth = 0;

	// The graph is checked before the target is opened, so a refused save
	// leaves any existing file as it was.
	_find_resources(p_resource, true);
	ERR_FAIL_COND_V(cycle_found, ERR_CYCLIC_LINK);
	for (List<RES>::Element *E = external_resources.front(); E; E = E->next()) {
		// The file would list itself as a reference and never finish loading.
		ERR_FAIL_COND_V(E->get()->get_path() == local_path, ERR_CYCLIC_LINK);
	}

	Error err;
	f = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (err != OK && f) {
		memdelete(f);
		f = nullptr;
	}
	ERR_FAIL_COND_V(err != OK || !f, ERR_CANT_OPEN);
	FileAccessRef guard(f);

	write_string("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", false);
	f->store_8('\n');
	enter_tag("resource_file", "type=\"" + p_resource->get_type() + "\" subresource_count=\"" + itos(saved_resources.size() + external_resources.size()) + "\" version=\"1.1\" version_name=\"" + XML_WRITE_VERSION_NAME + "\"");
	f->store_8('\n');

	for (List<RES>::Element *E = external_resources.front(); E; E = E->next()) {
		f->store_8('\t');
		enter_tag("ext_resource", "path=\"" + E->get()->get_path() + "\" type=\"" + E->get()->get_save_type() + "\"");
		exit_tag("ext_resource");
		f->store_8('\n');
	}

	for (List<RES>::Element *E = saved_resources.front(); E; E = E->next()) {
		RES res = E->get();
		bool main = E->next() == nullptr;

		f->store_8('\t');
		if (main) {
			enter_tag("main_resource");
		} else {
			String path = res->get_path();
			if (path.length() && path.find("::") == -1) {
				enter_tag("resource", "type=\"" + res->get_type() + "\" path=\"" + path + "\"");
			} else {
				int id = resource_map[res];
				enter_tag("resource", "type=\"" + res->get_type() + "\" path=\"local://" + itos(id) + "\"");
				if (takeover_paths)
					res->set_path(p_path + "::" + itos(id), true);
			}
		}
		f->store_8('\n');

		List<PropertyInfo> plist;
		res->get_property_list(&plist);
		for (List<PropertyInfo>::Element *PE = plist.front(); PE; PE = PE->next()) {
			const PropertyInfo &pi = PE->get();
			if (skip_editor && pi.name.begins_with("__editor"))
				continue;
			if (!(pi.usage & PROPERTY_USAGE_STORAGE) && !(bundle_resources && (pi.usage & PROPERTY_USAGE_BUNDLE)))
				continue;
			Variant value = res->get(pi.name);
			if ((pi.usage & PROPERTY_USAGE_STORE_IF_NONZERO) && value.is_zero())
				continue;
			write_property(pi.name, value);
		}

		f->store_8('\n');
		f->store_8('\t');
		exit_tag(main ? "main_resource" : "resource");
		f->store_8('\n');
	}

	exit_tag("resource_file");

	Error ferr = f->get_error();
	f->close();
	if (ferr != OK && ferr != ERR_FILE_EOF)
		return ERR_CANT_CREATE;
	return OK;
}

/*************************************************************************/
/*  ResourceFormatSaverXML                                               */
/*************************************************************************/

Error ResourceFormatSaverXML::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	ResourceFormatSaverXMLInstance saver;
	return saver.save(p_path, p_resource, p_flags);
}

bool ResourceFormatSaverXML::recognize(const RES &p_resource) const {
	return true;
}

void ResourceFormatSaverXML::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	p_extensions->push_back("xml");
	if (p_resource.is_valid()) {
		String ext = p_resource->get_base_extension().to_lower();
		if (ext != "res")
			p_extensions->push_back("x" + ext);
	}
}
