/*************************************************************************/
/*  dir_access.cpp                                                       */
/*************************************************************************/
#include "core/os/dir_access.h"

#include "core/globals.h"
#include "core/list.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/print_string.h"

// Builds the compound directory operations out of the primitives a platform class supplies. A
// factory table indexed by access type makes each object, create stamps it with that type, and the
// type decides which root its virtual paths map to. Opening, existence tests and full paths work
// by changing directory in a fresh object. Recursive creation and erasure work through the object
// they are called on, and copying goes through FileAccess.
DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = {};

// ---- roots and paths -----------------------------------------------------------

String DirAccess::_get_root_path() const {
	if (_access_type == ACCESS_FILESYSTEM)
		return String();
	return virtual_root_path(_access_type == ACCESS_USERDATA);
}

String DirAccess::_get_root_string() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return "res://";
		case ACCESS_USERDATA:
			return "user://";
		default:
			return String();
	}
}

String DirAccess::fix_path(const String &p_path) const {
	if (_access_type == ACCESS_USERDATA && p_path.begins_with("user://"))
		return map_virtual_path(p_path, "user", _get_root_path());
	if (_access_type == ACCESS_RESOURCES && Globals::get_singleton() && p_path.begins_with("res://"))
		return map_virtual_path(p_path, "res", _get_root_path());
	return p_path;
}

// Works as a stack: a name is pushed, ".." pops one, and what remains is joined. "a/./b/../c"
// holds a, then a and b, then a, then a and c, giving "a/c".
String DirAccess::normalize_path(const String &p_path) {
	const int MAX_DEPTH = 32;
	String held[MAX_DEPTH];
	bool closed[MAX_DEPTH]; // the piece was ended by a "/"
	int depth = 0;

	int len = p_path.length();
	int pos = 0;
	while (pos < len) {
		if (depth == MAX_DEPTH) {
			ERR_PRINT("Directory depth too deep.");
			return String();
		}
		int end = p_path.find("/", pos);
		bool has_slash = end >= 0;
		if (!has_slash)
			end = len;
		String piece = p_path.substr(pos, end - pos);
		pos = end + 1;

		if (piece == "" || piece == ".")
			continue;
		if (piece == "..") {
			// At the top there is nothing to take back and the ".." is dropped: "/../a" gives
			// "/a". A caller that must refuse climbing, like make_dir_recursive, has to test for
			// it before normalising.
			if (depth > 0)
				depth--;
			continue;
		}
		held[depth] = piece;
		closed[depth] = has_slash;
		depth++;
	}

	String ret = p_path.begins_with("/") ? String("/") : String();
	for (int i = 0; i < depth; i++) {
		ret += held[i];
		// A slash is kept only where the input had one after that piece: "a/b" stays "a/b", while
		// "a/b/.." gives "a/".
		if (closed[i])
			ret += "/";
	}
	return ret;
}

// ---- factories ---------------------------------------------------------------

DirAccess *DirAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	if (!create_func[p_access])
		return nullptr;
	DirAccess *da = create_func[p_access]();
	// Set after construction, so inside an implementation's constructor the type is still the
	// default ACCESS_FILESYSTEM.
	da->_access_type = p_access;
	return da;
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://"))
		return create(ACCESS_RESOURCES);
	if (p_path.begins_with("user://"))
		return create(ACCESS_USERDATA);
	return create(ACCESS_FILESYSTEM);
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	ERR_FAIL_COND_V(!da, nullptr);
	Error err = da->change_dir(p_path);
	if (r_error)
		*r_error = err;
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

bool DirAccess::exists(String p_dir) {
	DirAccess *da = create_for_path(p_dir);
	ERR_FAIL_COND_V(!da, false);
	bool valid = da->change_dir(p_dir) == OK;
	memdelete(da);
	return valid;
}

String DirAccess::get_full_path(const String &p_path, AccessType p_access) {
	DirAccess *d = create(p_access);
	if (!d)
		return p_path;
	d->change_dir(p_path);
	String full = d->get_current_dir();
	memdelete(d);
	return full;
}

String DirAccess::get_next(bool *p_is_dir) {
	String next = get_next();
	if (p_is_dir)
		*p_is_dir = current_is_dir();
	return next;
}

// ---- recursive creation and erasure -----------------------------------------------

// normalize_path reads "user://x" as pieces and would give "user:/x"; the
// scheme is kept whole and only what follows it is normalised.
static String _normalize_keeping_scheme(const String &p_path) {
	static const char *schemes[] = { "res://", "user://" };
	for (const char *scheme : schemes) {
		if (p_path.begins_with(scheme)) {
			int n = strlen(scheme);
			return String(scheme) + DirAccess::normalize_path(p_path.substr(n, p_path.length() - n));
		}
	}
	return DirAccess::normalize_path(p_path);
}

// Length of the scheme with its slashes; 0 marks a path that is not virtual.
static int _scheme_length(const String &p_path) {
	if (p_path.begins_with("res://"))
		return 6;
	if (p_path.begins_with("user://"))
		return 7;
	return 0;
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1)
		return OK;

	// A path of this object's root, virtual or relative to a current
	// directory below it, may not climb above the root: the real path made
	// from it below would otherwise name the root's siblings.
	String own = p_dir.is_rel_path() ? get_current_dir().plus_file(p_dir) : p_dir;
	int own_scheme = _scheme_length(own);
	ERR_FAIL_COND_V(own_scheme > 0 && !path_stays_inside(String(), own.substr(own_scheme, own.length() - own_scheme)), ERR_INVALID_PARAMETER);

	Globals *globals = Globals::get_singleton();
	String full_dir;
	if (p_dir.is_rel_path()) {
		String cur = get_current_dir();
		if (globals)
			cur = globals->globalize_path(cur);
		String base = _normalize_keeping_scheme(cur);
		if (!base.ends_with("/"))
			base += "/";
		full_dir = (base + "/" + p_dir).simplify_path();
	} else {
		full_dir = globals ? globals->globalize_path(p_dir) : p_dir;
		full_dir = _normalize_keeping_scheme(full_dir);
		if (full_dir.length() < 1)
			return OK;
		if (!full_dir.ends_with("/"))
			full_dir += "/";
	}

	// The scheme itself ("user://") names the root, which is not made here.
	int start = _scheme_length(full_dir);
	// Each "/" ends a prefix to make, parents first. The end of the string counts too, so a last
	// piece without a slash is also made. "/a/b/" tries "/a", "/a/b" and then "/a/b/", where
	// ERR_ALREADY_EXISTS is accepted.
	for (int i = start; i <= full_dir.length(); i++) {
		if (i < full_dir.length() && full_dir[i] != '/')
			continue;
		if (i == 0 || i == start)
			continue;
		String prefix = full_dir.substr(0, i);
		Error err = make_dir(prefix);
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			ERR_FAIL_V(err);
		}
	}
	return OK;
}

Error DirAccess::erase_contents_recursive() {
	List<String> dirs;
	List<String> files;

	// All names are gathered before anything is erased, because the recursive call below starts a
	// listing of its own on this same object and would disturb one still in progress.
	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			if (current_is_dir())
				dirs.push_back(n);
			else
				files.push_back(n);
		}
		n = get_next();
	}
	list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		String d = E->get();
		Error err = change_dir(d);
		if (err != OK) {
			print_line("no change to " + d);
			return err;
		}
		err = erase_contents_recursive();
		if (err != OK) {
			print_line("err recurso " + d);
			return err;
		}
		// The removal below builds its path from the current directory, so the cursor must be back
		// in the parent first.
		err = change_dir("..");
		if (err != OK) {
			print_line("no go back " + d);
			return err;
		}
		err = remove(get_current_dir().plus_file(d));
		if (err != OK) {
			print_line("no remove dir" + d);
			return err;
		}
	}

	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		String f = E->get();
		Error err = remove(get_current_dir().plus_file(f));
		if (err != OK) {
			print_line("no remove file" + f);
			return err;
		}
	}
	return OK;
}

// ---- copying -----------------------------------------------------------------------

Error DirAccess::copy(String p_from, String p_to) {
	Error err;
	// The source is opened first, so one that cannot be opened leaves the destination untouched.
	FileAccess *fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, err);

	FileAccess *fdst = FileAccess::open(p_to, FileAccess::WRITE, &err);
	if (err != OK) {
		memdelete(fsrc);
		ERR_FAIL_V(err);
	}

	// 64-bit: a file of 2 GiB or more copies whole.
	fsrc->seek_end(0);
	uint64_t size = fsrc->get_pos();
	fsrc->seek(0);
	err = OK;
	const int CHUNK = 65536;
	uint8_t buf[CHUNK];
	while (size > 0) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}
		// Compared in 64 bits before narrowing, since a large size does not fit an int. A file of
		// 150000 bytes goes as 65536, 65536 and 18928.
		int want = size < (uint64_t)CHUNK ? (int)size : CHUNK;
		int got = fsrc->get_buffer(buf, want);
		if (got > 0)
			fdst->store_buffer(buf, got);
		// Bytes are still owed here, so a short read is an error even when the source reports
		// none; otherwise a cut copy would return OK.
		if (got < want) {
			err = fsrc->get_error() != OK ? fsrc->get_error() : ERR_FILE_CANT_READ;
			break;
		}
		size -= got;
	}

	memdelete(fsrc);
	memdelete(fdst);
	return err;
}
