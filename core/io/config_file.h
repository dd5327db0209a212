/*************************************************************************/
/*  config_file.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_IO_CONFIG_FILE_H
#define VARLO_CORE_IO_CONFIG_FILE_H

// Sections of named values, read from and written to a small INI-style text
// file, for games that keep settings of their own (it never touches the
// project settings).
//
//   [section]
//
//   key=value          the value in the engine text value syntax
//   ; comment          ";" outside double quotes starts a comment
//
// Sections and keys are kept sorted (String order), so a saved file lists
// them sorted whatever order they were set or read in. A section exists only
// while it holds a key, and no stored value is NIL: storing NIL removes.
// Section names and keys are written as they are, unquoted.

#include "core/dvector.h"
#include "core/list.h"
#include "core/map.h"
#include "core/reference.h"

class ConfigFile : public Reference {
	OBJ_TYPE(ConfigFile, Reference);

	Map<String, Map<String, Variant> > values; // section -> key -> value

	// The section names, for scripts.
	DVector<String> _get_sections() const;
	// The keys of one section, for scripts; empty (reported) when missing.
	DVector<String> _get_section_keys(const String &p_section) const;

protected:
	static void _bind_methods();

public:
	// Stores p_value under the key, creating the section. NIL removes the key
	// instead, and the section with its last key.
	void set_value(const String &p_section, const String &p_key, const Variant &p_value);
	// The stored value; NIL (reported) when the section or key is missing.
	Variant get_value(const String &p_section, const String &p_key) const;

	bool has_section(const String &p_section) const;
	// False when the section does not exist.
	bool has_section_key(const String &p_section, const String &p_key) const;

	// Appends the section names, sorted.
	void get_sections(List<String> *r_sections) const;
	// Appends the keys of one section, sorted; a missing section is reported.
	void get_section_keys(const String &p_section, List<String> *r_keys) const;

	// Writes every section; the open error when the file cannot be created.
	Error save(const String &p_path);
	// Adds what the file holds to what is held (nothing is cleared). Bad
	// lines are reported and skipped: only an open failure is returned.
	Error load(const String &p_path);

	ConfigFile() {}
};

#endif // VARLO_CORE_IO_CONFIG_FILE_H
