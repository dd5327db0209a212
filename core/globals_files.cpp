/*************************************************************************/
/*  globals_files.cpp                                                    */
/*************************************************************************/
// Finding the project and reading and writing its settings files:
//   "engine.cfg"    text: [section] lines, key=value lines in the engine
//                   text value syntax, ";" comments outside quotes
//   "engine.cfb"    binary: "ECFG", a 32-bit count, then per entry a
//                   32-bit name length, the UTF-8 name (up to its first
//                   zero byte), a 32-bit value length and the value in the
//                   binary Variant encoding, and nothing after; an entry
//                   whose value does not decode is reported and skipped,
//                   and a file whose framing is not exactly that (cut
//                   short, lengths past its end, bytes after the last
//                   entry) or whose name is not UTF-8 is refused,
//                   ERR_FILE_CORRUPT
//   "override.cfg"  text, read on top when one of the two above was read
//
// Call tree of setup:
//   setup
//     main pack given ........ _load_resource_pack, _load_settings_from("res://")
//     pack glued to the executable  the same, the resource path set
//     platform resource dir .. its settings through "res://" (a second setup)
//     otherwise .............. _setup_walk: the project directory and each
//                              parent up to the root, data.pck in the first only;
//                              a damaged engine.cfb ends it, ERR_FILE_CORRUPT
//
// Saving writes a temporary file beside the target and renames it over the
// target once complete, so a failed save leaves the old file whole.

#include "core/globals.h"

#include "core/io/file_access_network.h"
#include "core/io/file_access_pack.h"
#include "core/io/marshalls.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <string.h>

// The engine text value syntax, shared with the configuration files.
String _encode_variant(const Variant &p_variant);
Variant _decode_variant(const String &p_string);

namespace {

const char *const BINARY_MAGIC = "ECFG";

// Deletes a file object on every way out of a reader or writer.
struct FileCloser {
	FileAccess *f;
	~FileCloser() {
		if (f) {
			f->close();
			memdelete(f);
		}
	}
};

// The line with its comment cut: the first ";" with an even number of
// double quotes before it starts the comment.
String _cut_comment(const String &p_line) {
	int quotes = 0;
	for (int i = 0; i < p_line.length(); i++) {
		CharType c = p_line.ord_at(i);
		if (c == '"')
			quotes++;
		else if (c == ';' && (quotes % 2) == 0)
			return p_line.substr(0, i);
	}
	return p_line;
}

// The plain line after the report of a refused settings line: the file
// and the line, as compilers write them, and what is wrong.
void _settings_line_note(const String &p_path, int p_line, const String &p_what) {
	if (OS::get_singleton())
		OS::get_singleton()->print("%s:%d: %s\n", p_path.utf8().get_data(), p_line, p_what.utf8().get_data());
}

// Whether p_text is how the value syntax writes NIL on purpose (the reader
// takes the word in any case): a key line with it removes the setting.
bool _is_nil_text(const String &p_text) {
	return p_text.nocasecmp_to("nil") == 0 || p_text.nocasecmp_to("null") == 0;
}

// The plain line after the report that refuses a binary settings file, as
// the text file's refused lines have one: the file, the entry when the
// damage lies in one (its name once read), and what is wrong. A reader
// fails through the error macros, which return at once, so the line is
// printed when the note goes, unless the reader said the file was whole
// or the failure is none of the file's (no text).
struct CfbRefusalNote {
	const String &path;
	String what;
	uint32_t entry = 0; // from 1; 0: the damage lies in no entry
	uint32_t count = 0;
	String name;
	bool whole = false;

	~CfbRefusalNote() {
		if (whole || what.empty() || !OS::get_singleton())
			return;
		String where;
		if (entry)
			where = "entry " + itos(entry) + " of " + itos(count) + (name.empty() ? String() : " ('" + name + "')") + ": ";
		OS::get_singleton()->print("%s: %s%s\n", path.utf8().get_data(), where.utf8().get_data(), what.utf8().get_data());
	}
};

} // namespace

// ---- Paths -----------------------------------------------------------------

String Globals::localize_path(const String &p_path) const {
	if (resource_path == "")
		return p_path;
	if (p_path.begins_with("res://"))
		return p_path.simplify_path();

	DirAccess *dir = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	String path = p_path.replace("\\", "/").simplify_path();

	if (dir && dir->change_dir(path) == OK) {
		String cwd = dir->get_current_dir().replace("\\", "/");
		memdelete(dir);
		// Whole components: a sibling such as /p/game2 is not inside /p/game.
		if (!_is_path_in_root(cwd, resource_path))
			return p_path;
		return cwd.replace_first(resource_path, "res:/");
	}
	if (dir)
		memdelete(dir);

	int sep = path.find_last("/");
	if (sep == -1)
		return "res://" + path;
	String parent = localize_path(path.substr(0, sep));
	if (parent == "")
		return "";
	return parent + path.substr(sep, path.length() - sep);
}

// ---- Finding the project -----------------------------------------------------

bool Globals::_load_resource_pack(const String &p_pack) {
	PackedData *packs = PackedData::get_singleton();
	if (!packs || packs->is_disabled())
		return false;
	if (packs->add_pack(p_pack) != OK)
		return false;
	// "res://" listings show the packed tree from now on.
	DirAccess::make_default<DirAccessPack>(DirAccess::ACCESS_RESOURCES);
	using_datapack = true;
	return true;
}

Error Globals::_load_settings_from(const String &p_prefix) {
	Error err = _load_settings(p_prefix + "engine.cfg");
	if (err != OK)
		err = _load_settings_binary(p_prefix + "engine.cfb");
	if (err == OK)
		_load_settings(p_prefix + "override.cfg");
	return err;
}

Error Globals::setup(const String &p_path, const String &p_main_pack) {
	if (p_main_pack != "") {
		bool ok = _load_resource_pack(p_main_pack);
		ERR_FAIL_COND_V(!ok, ERR_CANT_OPEN);
		_load_settings_from("res://");
		return OK;
	}

	// A pack glued to the end of the executable.
	String exec_path = OS::get_singleton() ? OS::get_singleton()->get_executable_path() : String();
	if (exec_path != "" && _load_resource_pack(exec_path)) {
		if (p_path != "") {
			resource_path = p_path;
		} else {
			DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
			if (d) {
				resource_path = d->get_current_dir();
				memdelete(d);
			}
		}
		_load_settings_from("res://");
		return OK;
	}

	// A remote file system serves the project: its settings are read through
	// "res://", and the resource path stays as it is.
	if (FileAccessNetworkClient::get_singleton()) {
		_load_settings_from("res://");
		return OK;
	}

	// The platform's resource directory. Here the platform answers with
	// the store's own resource path, so this is the route of a second setup.
	String resource_dir = OS::get_singleton() ? OS::get_singleton()->get_resource_dir() : String();
	if (resource_dir != "") {
		resource_path = resource_dir.replace("\\", "/");
		if (resource_path.length() && resource_path.ends_with("/"))
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		print_line("has res dir: " + resource_path);
		if (!_load_resource_pack("res://data.pck"))
			_load_resource_pack("res://data.pcz");
		print_line("exists engine cfg? " + itos(FileAccess::exists("/engine.cfg")));
		Error err = _load_settings("res://engine.cfg");
		if (err != OK)
			err = _load_settings_binary("res://engine.cfb");
		if (err == OK) {
			print_line("loaded engine.cfg");
			_load_settings("res://override.cfg");
		}
		return OK;
	}

	return _setup_walk(p_path);
}

Error Globals::_setup_walk(const String &p_path) {
	DirAccess *d = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!d) {
		resource_path = p_path;
		if (resource_path.length() && resource_path.ends_with("/"))
			resource_path = resource_path.substr(0, resource_path.length() - 1);
		return OK;
	}

	d->change_dir(p_path);
	String candidate = d->get_current_dir();
	String current_dir = candidate;
	// A damaged "engine.cfb" is its folder's all the same and ends the walk
	// in failure: going on would run the project of some folder above in
	// its place.
	Error err = ERR_FILE_NOT_FOUND;
	bool first = true;
	while (true) {
		if (first && _load_resource_pack(candidate + "/data.pck")) {
			err = _load_settings_from("res://");
			break;
		}
		first = false;
		err = _load_settings_from(candidate + "/");
		if (err == OK || err == ERR_FILE_CORRUPT) {
			current_dir = candidate;
			break;
		}
		d->change_dir("..");
		if (d->get_current_dir() == candidate)
			break; // the root
		candidate = d->get_current_dir();
	}

	resource_path = current_dir.replace("\\", "/");
	memdelete(d);
	if (err != OK)
		return err == ERR_FILE_CORRUPT ? err : ERR_FILE_NOT_FOUND;
	if (resource_path.length() && resource_path.ends_with("/"))
		resource_path = resource_path.substr(0, resource_path.length() - 1);
	return OK;
}

// ---- Reading -------------------------------------------------------------------

Error Globals::_load_settings(const String p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f)
		return err;
	FileCloser closer{ f };

	int line_count = 0;
	String section;
	while (!f->eof_reached()) {
		String line = f->get_line().strip_edges();
		line_count++;
		if (line == "")
			continue;

		line = _cut_comment(line);
		if (line == "")
			continue;

		if (line.begins_with("[")) {
			int end = line.find_last("]");
			if (end != line.length() - 1) {
				ERR_PRINT("Condition ' end!=line.length()-1 ' is true. Continuing..:");
				_settings_line_note(p_path, line_count, "the section line does not end with ']' (a comment must follow it directly), so the keys below stay in the section before: '" + line + "'");
				continue;
			}
			String name = line.substr(1, line.length() - 2);
			section = (name == "global" || name == "") ? String() : name + "/";
		} else if (line.find("=") != -1) {
			int eqpos = line.find("=");
			String var = line.substr(0, eqpos).strip_edges();
			String value = line.substr(eqpos + 1, line.length()).strip_edges();
			Variant val = _decode_variant(value);
			set(section + var, val);
			set_persisting(section + var, true);
			if (val.get_type() == Variant::NIL && !_is_nil_text(value))
				_settings_line_note(p_path, line_count, "the value of '" + section + var + "' cannot be read, so the setting is left out: " + value);
		} else {
			ERR_PRINT(("Syntax error on line " + itos(line_count) + " of file " + p_path).utf8().get_data());
			_settings_line_note(p_path, line_count, "neither a [section] line nor a key = value line: " + line);
		}
	}
	return OK;
}

Error Globals::_load_settings_binary(const String p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f)
		return err;
	FileCloser closer{ f };
	// Declared after the closer, so it prints before the file is closed;
	// every way out but the last is a refusal, and prints its line.
	CfbRefusalNote note{ p_path };

	note.what = "not a binary settings file: it does not begin with \"ECFG\"";
	uint8_t hdr[4];
	if (f->get_buffer(hdr, 4) != 4 || memcmp(hdr, BINARY_MAGIC, 4) != 0) {
		// The semicolon inside is part of this report's fixed text.
		ERR_FAIL_V(ERR_FILE_CORRUPT;);
	}

	// Every count and length is held against what the file still has before
	// it sizes anything: a damaged file must not make us read past its end.
	// A damaged framing refuses the file at once, with one report: past it
	// no entry can be found, and loading the rest would run the project on
	// settings it does not have, unsaid.
	uint64_t len = f->get_len();
	uint64_t left = len - f->get_pos();
	note.what = "the file ends before the count of its entries";
	ERR_FAIL_COND_V(left < 4, ERR_FILE_CORRUPT);
	uint32_t count = f->get_32();
	note.count = count;
	for (uint32_t i = 0; i < count; i++) {
		note.entry = i + 1;
		note.name = String();
		note.what = "the file ends before it";
		left = len - f->get_pos();
		ERR_FAIL_COND_V(left < 4, ERR_FILE_CORRUPT);
		uint32_t slen = f->get_32();
		note.what = "its name runs past the end of the file";
		ERR_FAIL_COND_V(slen > left - 4, ERR_FILE_CORRUPT);
		note.what = String(); // running out of memory is no damage of the file
		Vector<uint8_t> cs;
		ERR_FAIL_COND_V(cs.resize(slen + 1) != OK, ERR_OUT_OF_MEMORY);
		cs.ptr()[slen] = 0;
		f->get_buffer(cs.ptr(), slen);
		// The name is its bytes up to the first zero byte (parse_utf8 stops
		// there), as the format has it: a file may pad a name with zero
		// bytes inside its length. Two entries may so meet under one name;
		// the later one wins, as with any repeated name.
		String key;
		const bool name_not_utf8 = key.parse_utf8((const char *)cs.ptr(), (int)slen);
		note.what = "its name is not UTF-8";
		ERR_FAIL_COND_V(name_not_utf8, ERR_FILE_CORRUPT);
		note.name = key;

		left = len - f->get_pos();
		note.what = "the file ends before its value";
		ERR_FAIL_COND_V(left < 4, ERR_FILE_CORRUPT);
		uint32_t vlen = f->get_32();
		note.what = "its value runs past the end of the file";
		ERR_FAIL_COND_V(vlen > left - 4, ERR_FILE_CORRUPT);
		note.what = String();
		Vector<uint8_t> d;
		ERR_FAIL_COND_V(d.resize(vlen) != OK, ERR_OUT_OF_MEMORY);
		f->get_buffer(d.ptr(), vlen);
		// A value the decoder refuses lies within its own length, so the
		// entries after it are still found: the decoder reports why, and
		// only this entry is skipped.
		Variant value;
		err = decode_variant(value, d.ptr(), vlen);
		ERR_CONTINUE(err!=OK);
		set(key, value);
		set_persisting(key, true);
	}

	// Bytes past the last entry are entries the count leaves out, or no
	// entries at all: either way the file is not what was saved.
	left = len - f->get_pos();
	note.entry = 0;
	note.what = "its count names " + itos(count) + (count == 1 ? " entry" : " entries") + ", and " + itos(left) + " more bytes follow";
	ERR_FAIL_COND_V(left != 0, ERR_FILE_CORRUPT);
	note.whole = true;
	return OK;
}

// ---- Writing -------------------------------------------------------------------

Error Globals::save() {
	return save_custom(get_resource_path() + "/engine.cfg");
}

Error Globals::save_custom(const String &p_path, const Map<String, Variant> &p_custom, const Set<String> &p_ignore_masks) {
	ERR_FAIL_COND_V(p_path=="", ERR_INVALID_PARAMETER);

	Set<_VCSort> vclist;
	for (const StringName *K = props.next(nullptr); K; K = props.next(K)) {
		const VariantContainer &v = *props.getptr(*K);
		if (v.hide_from_editor || !v.persist)
			continue;
		String name = *K;
		if (p_custom.has(name))
			continue;
		bool ignore = false;
		for (const Set<String>::Element *E = p_ignore_masks.front(); E; E = E->next()) {
			if (name.match(E->get())) {
				ignore = true;
				break;
			}
		}
		if (ignore)
			continue;

		_VCSort vc;
		vc.name = name;
		vc.order = v.order;
		vc.type = v.variant.get_type();
		vc.flags = PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_CHECKABLE;
		vclist.insert(vc);
	}
	for (const Map<String, Variant>::Element *E = p_custom.front(); E; E = E->next()) {
		_VCSort vc;
		vc.name = E->key();
		vc.order = CUSTOM_ORDER;
		vc.type = E->get().get_type();
		vc.flags = PROPERTY_USAGE_STORAGE;
		vclist.insert(vc);
	}

	Map<String, List<String>> props_by_category;
	for (const Set<_VCSort>::Element *E = vclist.front(); E; E = E->next()) {
		String category = E->get().name;
		String name = E->get().name;
		int div = category.find("/");
		// A name led by "/" has no category: cut there, it would lose the slash.
		if (div <= 0) {
			category = "";
		} else {
			category = category.substr(0, div);
			name = name.substr(div + 1, name.size());
		}
		props_by_category[category].push_back(name);
	}

	if (p_path.ends_with(".cfg"))
		return _save_settings_text(p_path, props_by_category, p_custom);
	if (p_path.ends_with(".cfb"))
		return _save_settings_binary(p_path, props_by_category, p_custom);
	ERR_FAIL_V(ERR_FILE_UNRECOGNIZED);
}

namespace {

// The value written for a name: the caller's custom entry first.
Variant _value_to_save(const Globals *p_globals, const String &p_name, const Map<String, Variant> &p_custom) {
	const Map<String, Variant>::Element *C = p_custom.find(p_name);
	return C ? C->get() : p_globals->get(p_name);
}

String _full_name(const String &p_category, const String &p_key) {
	return p_category == "" ? p_key : p_category + "/" + p_key;
}

// Moves the finished temporary file over the target; on failure the
// temporary file goes and the target stays as it was.
Error _commit_temp(const String &p_temp, const String &p_path) {
	DirAccess *da = DirAccess::create_for_path(p_path);
	ERR_FAIL_COND_V(!da, ERR_CANT_CREATE);
	Error err = da->rename(p_temp, p_path);
	if (err != OK)
		da->remove(p_temp);
	memdelete(da);
	ERR_FAIL_COND_V(err != OK, err);
	return OK;
}

void _discard_temp(const String &p_temp) {
	DirAccess *da = DirAccess::create_for_path(p_temp);
	if (!da)
		return;
	da->remove(p_temp);
	memdelete(da);
}

} // namespace

Error Globals::_save_settings_text(const String &p_file, const Map<String, List<String>> &p_categories, const Map<String, Variant> &p_custom) {
	String temp = p_file + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(temp, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);
	ERR_FAIL_COND_V(!file, ERR_CANT_CREATE);

	bool first = true;
	for (const Map<String, List<String>>::Element *E = p_categories.front(); E; E = E->next()) {
		if (!first)
			file->store_string("\n");
		first = false;
		if (E->key() != "")
			file->store_string("[" + E->key() + "]\n\n");
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = _full_name(E->key(), F->get());
			Variant value = _value_to_save(this, key, p_custom);
			file->store_string(F->get() + "=" + _encode_variant(value) + "\n");
		}
	}
	file->close();
	memdelete(file);
	return _commit_temp(temp, p_file);
}

Error Globals::_save_settings_binary(const String &p_file, const Map<String, List<String>> &p_categories, const Map<String, Variant> &p_custom) {
	String temp = p_file + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(temp, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);
	ERR_FAIL_COND_V(!file, ERR_CANT_CREATE);

	file->store_buffer((const uint8_t *)BINARY_MAGIC, 4);

	int count = 0;
	for (const Map<String, List<String>>::Element *E = p_categories.front(); E; E = E->next())
		count += E->get().size();
	file->store_32(count);

	for (const Map<String, List<String>>::Element *E = p_categories.front(); E; E = E->next()) {
		for (const List<String>::Element *F = E->get().front(); F; F = F->next()) {
			String key = _full_name(E->key(), F->get());
			Variant value = _value_to_save(this, key, p_custom);

			CharString utf8 = key.utf8();
			file->store_32(utf8.length());
			file->store_string(key);

			int len = 0;
			err = encode_variant(value, nullptr, len);
			Vector<uint8_t> buff;
			if (err == OK && buff.resize(len) != OK)
				err = ERR_OUT_OF_MEMORY;
			if (err == OK)
				err = encode_variant(value, buff.ptr(), len);
			if (err != OK) {
				// Nothing half-written replaces the settings file.
				file->close();
				memdelete(file);
				_discard_temp(temp);
				ERR_FAIL_COND_V(err != OK, ERR_INVALID_DATA);
			}
			file->store_32(len);
			file->store_buffer(buff.ptr(), buff.size());
		}
	}

	file->close();
	memdelete(file);
	return _commit_temp(temp, p_file);
}
