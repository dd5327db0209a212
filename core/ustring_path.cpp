/*************************************************************************/
/*  ustring_path.cpp                                                     */
/*************************************************************************/
#include "core/ustring.h"

// Path helpers. They work on the text alone and never touch the file system.
// Paths are "res://", "user://" and "local://" resource paths or plain paths
// with '/' or '\' separators and an optional drive prefix such as "C:/".

namespace {

// Position of the last '/' or '\', -1 when there is none.
int last_separator(const String &p_path) {
	const int slash = p_path.find_last("/");
	const int backslash = p_path.find_last("\\");
	return slash > backslash ? slash : backslash;
}

// Splits off the part of a path that simplify_path passes through unchanged:
// a resource prefix, a single leading separator or a drive such as "C:/".
String split_drive(String &r_path) {
	static const char *const prefixes[] = { "local://", "res://", "user://" };
	for (const char *prefix : prefixes) {
		if (r_path.begins_with(prefix)) {
			const String drive = prefix;
			r_path = r_path.substr(drive.length(), r_path.length());
			return drive;
		}
	}
	if (r_path.begins_with("/") || r_path.begins_with("\\")) {
		const String drive = r_path.substr(0, 1);
		r_path = r_path.substr(1, r_path.length());
		return drive;
	}
	int p = r_path.find(":/");
	if (p == -1)
		p = r_path.find(":\\");
	// A drive only when it comes before the first '/' (so "a\b:\c" without
	// any '/' keeps its "b:" as an ordinary piece).
	if (p != -1 && p < r_path.find("/")) {
		const String drive = r_path.substr(0, p + 2);
		r_path = r_path.substr(p + 2, r_path.length());
		return drive;
	}
	return String();
}

} // namespace

String String::simplify_path() const {
	String path = *this;
	const String drive = split_drive(path);

	Vector<String> dirs = path.replace("\\", "/").split("/", false);
	for (int i = 0; i < dirs.size();) {
		if (dirs[i] == ".") {
			dirs.remove(i);
		} else if (dirs[i] == "..") {
			dirs.remove(i);
			if (i > 0) {
				dirs.remove(i - 1);
				i--;
			}
		} else {
			i++;
		}
	}

	String result;
	for (int i = 0; i < dirs.size(); i++) {
		if (i > 0)
			result += "/";
		result += dirs[i];
	}
	return drive + result;
}

String String::get_base_dir() const {
	String base;
	String rest;
	const int scheme = find("://");
	if (scheme != -1) {
		base = substr(0, scheme + 3);
		rest = substr(scheme + 3, length());
	} else if (begins_with("/")) {
		base = "/";
		rest = substr(1, length());
	} else {
		rest = *this;
	}

	const int sep = last_separator(rest);
	if (sep == -1)
		return base;
	return base + rest.substr(0, sep);
}

String String::get_file() const {
	const int sep = last_separator(*this);
	if (sep == -1)
		return *this;
	return substr(sep + 1, length());
}

String String::extension() const {
	const int pos = find_last(".");
	if (pos == -1)
		return *this;
	return substr(pos + 1, length());
}

String String::basename() const {
	const int pos = find_last(".");
	if (pos == -1)
		return *this;
	return substr(0, pos);
}

String String::plus_file(const String &p_file) const {
	const int len = length();
	if (len > 0 && c_str()[len - 1] == '/')
		return *this + p_file;
	return *this + "/" + p_file;
}

String String::path_to(const String &p_path) const {
	String src = replace("\\", "/");
	String dst = p_path.replace("\\", "/");
	if (!src.ends_with("/"))
		src += "/";
	if (!dst.ends_with("/"))
		dst += "/";

	if (src.begins_with("res://") && dst.begins_with("res://")) {
		src = src.replace("res://", "/");
		dst = dst.replace("res://", "/");
	} else if (src.begins_with("user://") && dst.begins_with("user://")) {
		src = src.replace("user://", "/");
		dst = dst.replace("user://", "/");
	} else if (src.begins_with("/") && dst.begins_with("/")) {
		// Both absolute: nothing to strip.
	} else {
		// Drives or first directories must agree, else no relative path exists.
		const String src_begin = src.get_slice("/", 0);
		const String dst_begin = dst.get_slice("/", 0);
		if (src_begin != dst_begin)
			return p_path;
		src = src.substr(src_begin.length(), src.length());
		dst = dst.substr(dst_begin.length(), dst.length());
	}

	// Without the leading and trailing '/': the directory lists.
	const Vector<String> src_dirs = src.substr(1, src.length() - 2).split("/");
	const Vector<String> dst_dirs = dst.substr(1, dst.length() - 2).split("/");

	int common = 0;
	while (common < src_dirs.size() && common < dst_dirs.size() && src_dirs[common] == dst_dirs[common])
		common++;
	common--; // index of the last shared directory

	String dir;
	for (int i = src_dirs.size() - 1; i > common; i--)
		dir += "../";
	for (int i = common + 1; i < dst_dirs.size(); i++)
		dir += dst_dirs[i] + "/";

	if (dir.length() == 0)
		dir = "./";
	return dir;
}

String String::path_to_file(const String &p_path) const {
	const String src = replace("\\", "/").get_base_dir();
	const String dst = p_path.replace("\\", "/").get_base_dir();
	const String rel = src.path_to(dst);
	if (rel == dst) // different roots: no relative form
		return p_path;
	return rel + p_path.get_file();
}

bool String::is_abs_path() const {
	const int len = length();
	if (len == 0)
		return false;
	const CharType first = c_str()[0];
	if (len == 1)
		return first == '/' || first == '\\';
	return first == '/' || first == '\\' || find(":/") != -1 || find(":\\") != -1;
}

bool String::is_rel_path() const {
	return !is_abs_path();
}

bool String::is_resource_file() const {
	return begins_with("res://") && find("::") == -1;
}
