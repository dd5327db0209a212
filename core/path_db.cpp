/*************************************************************************/
/*  path_db.cpp                                                          */
/*************************************************************************/
#include "core/path_db.h"

#include "core/os/memory.h"

// ---- Sharing ----------------------------------------------------------------

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref())
		data = p_path.data;
}

void NodePath::operator=(const NodePath &p_path) {
	if (this == &p_path)
		return;
	unref();
	if (p_path.data && p_path.data->refcount.ref())
		data = p_path.data;
}

void NodePath::unref() {
	if (data && data->refcount.unref())
		memdelete(data);
	data = nullptr;
}

// ---- Construction from parts ----------------------------------------------

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute, const String &p_property) :
		NodePath(p_path, Vector<StringName>(), p_absolute, p_property) {
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute, const String &p_property) {
	if (p_path.size() == 0)
		return;
	data = memnew(Data);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->subpath = p_subpath;
	if (!p_property.empty())
		data->property = p_property;
}

// ---- Parsing ------------------------------------------------------------------
// Colons first: the text after the first ':' holds the subnames, and the piece
// after the last ':' is the property (none when it is empty). Then the part
// before the first ':' splits at '/', empty pieces making no name. Nothing else
// is special: "." and ".." are names, and nothing is trimmed.

NodePath::NodePath(const String &p_path) {
	if (p_path.length() == 0)
		return;

	String path = p_path;
	Vector<StringName> subpath;
	StringName property;

	// Read through c_str() only: a writable access would unshare the text.
	const CharType *cs = path.c_str();
	int len = path.length();
	bool absolute = (cs[0] == '/');

	int subpath_pos = -1;
	for (int i = 0; i < len; i++) {
		if (cs[i] == ':') {
			subpath_pos = i;
			break;
		}
	}

	if (subpath_pos != -1) {
		int from = subpath_pos + 1;
		for (int i = from; i <= len; i++) {
			if (i == len) {
				if (i > from)
					property = path.substr(from, i - from);
			} else if (cs[i] == ':') {
				String str = path.substr(from, i - from);
				if (str.empty()) {
					ERR_FAIL(); // an empty subname: the whole path is rejected
				}
				subpath.push_back(str);
			} else {
				continue;
			}
			from = i + 1;
		}
		path = path.substr(0, subpath_pos);
		cs = path.c_str();
		len = path.length();
	}

	// Count first so the names vector is sized once.
	int start = absolute ? 1 : 0;
	int slices = 0;
	bool last_is_slash = true;
	for (int i = start; i < len; i++) {
		if (cs[i] == '/') {
			last_is_slash = true;
		} else {
			if (last_is_slash)
				slices++;
			last_is_slash = false;
		}
	}

	if (slices == 0 && !absolute && !property)
		return; // nothing worth a record; stray subnames are dropped

	data = memnew(Data);
	data->refcount.init();
	data->absolute = absolute;
	data->property = property;
	data->subpath = subpath;

	if (slices == 0)
		return;
	data->path.resize(slices);
	StringName *names = data->path.ptr();

	last_is_slash = true;
	int from = start;
	int slice = 0;
	for (int i = start; i <= len; i++) {
		if (i == len || cs[i] == '/') {
			if (!last_is_slash) {
				ERR_FAIL_INDEX(slice, data->path.size());
				names[slice++] = path.substr(from, i - from);
			}
			from = i + 1;
			last_is_slash = true;
		} else {
			last_is_slash = false;
		}
	}
}

// ---- Access -------------------------------------------------------------------
// A record is never written after it is built: every read below goes through
// a const view so that no Vector access unshares (copies) the parts.

StringName NodePath::get_name(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	const Data *d = data;
	ERR_FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return d->path[p_idx];
}

StringName NodePath::get_subname(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	const Data *d = data;
	ERR_FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return d->subpath[p_idx];
}

Vector<StringName> NodePath::get_names() const {
	return data ? data->path : Vector<StringName>();
}

Vector<StringName> NodePath::get_subnames() const {
	return data ? data->subpath : Vector<StringName>();
}

StringName NodePath::get_property() const {
	return data ? data->property : StringName();
}

// ---- Relative path --------------------------------------------------------------

NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	ERR_FAIL_COND_V(!is_absolute(), NodePath());
	ERR_FAIL_COND_V(!p_np.is_absolute(), NodePath());

	const Vector<StringName> src_dirs = get_names();
	const Vector<StringName> dst_dirs = p_np.get_names();

	// Index of the last name both paths share, -1 when none.
	int common_parent = 0;
	while (common_parent < src_dirs.size() && common_parent < dst_dirs.size() && src_dirs[common_parent] == dst_dirs[common_parent])
		common_parent++;
	common_parent--;

	// One ".." for every source name after the common one but the last.
	Vector<StringName> relpath;
	if (src_dirs.size() - 1 > common_parent) {
		StringName up("..");
		for (int i = src_dirs.size() - 1; i > common_parent; i--)
			relpath.push_back(up);
	}
	for (int i = common_parent + 1; i < dst_dirs.size(); i++)
		relpath.push_back(dst_dirs[i]);

	if (relpath.size() == 0)
		relpath.push_back(StringName("."));

	return NodePath(relpath, p_np.get_subnames(), false, p_np.get_property());
}

// ---- Hash, text, equality ----------------------------------------------------

uint32_t NodePath::hash() const {
	if (!data)
		return 0;
	const Data *d = data;
	uint32_t h = d->absolute ? 1 : 0;
	for (int i = 0; i < d->path.size(); i++)
		h ^= d->path[i].hash();
	for (int i = 0; i < d->subpath.size(); i++)
		h ^= d->subpath[i].hash();
	h ^= d->property.hash();
	return h;
}

NodePath::operator String() const {
	if (!data)
		return String();
	const Data *d = data;

	String ret;
	if (d->absolute)
		ret = "/";
	for (int i = 0; i < d->path.size(); i++) {
		if (i > 0)
			ret += "/";
		ret += String(d->path[i]);
	}
	for (int i = 0; i < d->subpath.size(); i++) {
		ret += ":";
		ret += String(d->subpath[i]);
	}
	if (d->property) {
		ret += ":";
		ret += String(d->property);
	}
	return ret;
}

bool NodePath::operator==(const NodePath &p_path) const {
	if (data == p_path.data)
		return true;
	if (!data || !p_path.data)
		return false;
	const Data *a = data;
	const Data *b = p_path.data;
	if (a->absolute != b->absolute)
		return false;
	if (a->path.size() != b->path.size())
		return false;
	if (a->subpath.size() != b->subpath.size())
		return false;
	if (a->property != b->property)
		return false;
	for (int i = 0; i < a->path.size(); i++) {
		if (a->path[i] != b->path[i])
			return false;
	}
	for (int i = 0; i < a->subpath.size(); i++) {
		if (a->subpath[i] != b->subpath[i])
			return false;
	}
	return true;
}
