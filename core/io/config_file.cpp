/*************************************************************************/
/*  config_file.cpp                                                      */
/*************************************************************************/
#include "core/io/config_file.h"

#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/variant_parser.h"

namespace {

// Deletes the file object on every way out of load and save.
struct ConfigFileCloser {
	FileAccess *f;
	~ConfigFileCloser() {
		f->close();
		memdelete(f);
	}
};

// The line with its comment cut: the first ";" with an even number of
// double quotes before it starts the comment (an odd number means the ";"
// sits inside a string value).
String config_file_cut_comment(const String &p_line) {
	int quotes = 0;
	const int len = p_line.length();
	for (int i = 0; i < len; i++) {
		const CharType c = p_line.ord_at(i);
		if (c == '"')
			quotes++;
		else if (c == ';' && (quotes % 2) == 0)
			return p_line.substr(0, i);
	}
	return p_line;
}

// The value's text on one line. A line break can only come from inside a
// quoted string, whose reader resolves character references: written raw it
// would cut the value in two when the file is read back line by line (and a
// carriage return would be dropped).
String config_file_value_text(const Variant &p_value) {
	return _encode_variant(p_value).replace("\n", "&#a;").replace("\r", "&#d;");
}

} // namespace

void ConfigFile::set_value(const String &p_section, const String &p_key, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		Map<String, Map<String, Variant> >::Element *section = values.find(p_section);
		if (!section)
			return;
		section->value().erase(p_key);
		if (section->value().empty())
			values.erase(section);
		return;
	}
	values[p_section][p_key] = p_value;
}

Variant ConfigFile::get_value(const String &p_section, const String &p_key) const {
	const Map<String, Map<String, Variant> >::Element *section = values.find(p_section);
	ERR_FAIL_COND_V(!section, Variant());
	const Map<String, Variant>::Element *key = section->value().find(p_key);
	ERR_FAIL_COND_V(!key, Variant());
	return key->value();
}

bool ConfigFile::has_section(const String &p_section) const {
	return values.has(p_section);
}

bool ConfigFile::has_section_key(const String &p_section, const String &p_key) const {
	const Map<String, Map<String, Variant> >::Element *section = values.find(p_section);
	if (!section)
		return false;
	return section->value().has(p_key);
}

void ConfigFile::get_sections(List<String> *r_sections) const {
	for (const Map<String, Map<String, Variant> >::Element *E = values.front(); E; E = E->next())
		r_sections->push_back(E->key());
}

void ConfigFile::get_section_keys(const String &p_section, List<String> *r_keys) const {
	const Map<String, Map<String, Variant> >::Element *section = values.find(p_section);
	ERR_FAIL_COND(!section);
	for (const Map<String, Variant>::Element *E = section->value().front(); E; E = E->next())
		r_keys->push_back(E->key());
}

DVector<String> ConfigFile::_get_sections() const {
	DVector<String> names;
	for (const Map<String, Map<String, Variant> >::Element *E = values.front(); E; E = E->next())
		names.push_back(E->key());
	return names;
}

DVector<String> ConfigFile::_get_section_keys(const String &p_section) const {
	DVector<String> keys;
	const Map<String, Map<String, Variant> >::Element *section = values.find(p_section);
	ERR_FAIL_COND_V(!section, keys);
	for (const Map<String, Variant>::Element *E = section->value().front(); E; E = E->next())
		keys.push_back(E->key());
	return keys;
}

Error ConfigFile::save(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	if (!file)
		return err;
	ConfigFileCloser closer{ file };

	for (const Map<String, Map<String, Variant> >::Element *E = values.front(); E; E = E->next()) {
		if (E != values.front())
			file->store_string("\n");
		file->store_string("[" + E->key() + "]\n\n");
		for (const Map<String, Variant>::Element *F = E->value().front(); F; F = F->next())
			file->store_string(F->key() + "=" + config_file_value_text(F->value()) + "\n");
	}
	return OK;
}

Error ConfigFile::load(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f)
		return err;
	ConfigFileCloser closer{ f };

	String section;
	int line_count = 0;
	while (!f->eof_reached()) {
		String line = f->get_line().strip_edges();
		line_count++;
		if (line == "")
			continue;

		// Not stripped again: a blank before the comment stays, which is
		// what refuses "[section] ; note" below.
		line = config_file_cut_comment(line);
		if (line == "")
			continue;

		if (line.begins_with("[")) {
			int end = line.find_last("]");
			ERR_CONTINUE(end!=line.length()-1);
			section = line.substr(1, line.length() - 2);
		} else if (line.find("=") != -1) {
			const int eqpos = line.find("=");
			const String key = line.substr(0, eqpos).strip_edges();
			const String value = line.substr(eqpos + 1, line.length()).strip_edges();
			set_value(section, key, _decode_variant(value));
		} else {
			ERR_PRINT(("Syntax error on line " + itos(line_count) + " of file " + p_path).utf8().get_data());
		}
	}
	return OK;
}

void ConfigFile::_bind_methods() {
	ObjectTypeDB::bind_method("set_value", &ConfigFile::set_value);
	ObjectTypeDB::bind_method("get_value", &ConfigFile::get_value);
	ObjectTypeDB::bind_method("has_section", &ConfigFile::has_section);
	ObjectTypeDB::bind_method("has_section_key", &ConfigFile::has_section_key);
	ObjectTypeDB::bind_method("get_sections", &ConfigFile::_get_sections);
	ObjectTypeDB::bind_method("get_section_keys", &ConfigFile::_get_section_keys);
	ObjectTypeDB::bind_method("load:Error", &ConfigFile::load);
	ObjectTypeDB::bind_method("save:Error", &ConfigFile::save);
}
