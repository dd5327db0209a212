/*************************************************************************/
/*  shader_gles2.h                                                       */
/*************************************************************************/
#ifndef VARLO_DRIVERS_GLES2_SHADER_GLES2_H
#define VARLO_DRIVERS_GLES2_SHADER_GLES2_H

// The cache of linked GL programs behind every built-in program of the GLES2
// back end. One object stands for one GLSL 1.20 program source (a vertex and
// a fragment stage with #ifdef switches) and keeps any number of compiled
// variants of it ("versions"), keyed by the mask of switched-on conditional
// defines and an optional custom code id. Custom code (shader code already
// translated to GLSL) is spliced into the built-in source at marker lines:
//
//   vertex:   piece0 | vertex_globals | piece1 | vertex code | piece2
//   fragment: piece0 | fragment_globals | piece1 | fragment code | piece2
//             | light code | piece3
//
// The built-in source is cut into 8-bit pieces once, at setup, and handed to
// GL as a list of strings, so a build converts only the custom code.
// Versions are built on first use and kept, failed builds included, until
// clear_caches(); a custom code record that changes makes the versions built
// from it stale, and they are rebuilt in place at their next use.
//
// Every call runs on the thread that holds the GL context. `active` is one
// process-wide pointer: it assumes a single drawing context.
//
// Derived program classes add their tables, the enums `Conditionals` and
// `Uniforms`, and one-line typed front ends over the protected
// _set_uniform_value overloads (see VARLO_SHADER_GLES2_FRONT_END).

#include "core/color.h"
#include "core/hash_map.h"
#include "core/map.h"
#include "core/math/camera_matrix.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

#include <GL/glew.h>

#include <stdint.h>

class ShaderGLES2 {
protected:
	// A GLSL attribute name and the generic attribute index bound to it
	// before linking.
	struct AttributePair {
		const char *name;
		int index;
	};

	// A sampler name and the texture unit it is set to after linking.
	struct TexUnitPair {
		const char *name;
		int index;
	};

	// Shader code translated to GLSL, spliced in at the markers.
	struct CustomCode {
		String vertex;
		String vertex_globals;
		String fragment;
		String fragment_globals;
		String light;
		// Grows at every set_custom_shader_code; versions built from an older
		// value are stale.
		uint32_t version = 1;
		// GLSL names of the custom uniforms, in the order of their locations.
		Vector<StringName> custom_uniforms;
		// Whole define lines; the texts are referenced, not copied, so they
		// must outlive the record (string literals in practice).
		Vector<const char *> custom_defines;
	};

public:
	// One compiled variant of the program.
	struct Version {
		// Program object; 0 when there is none.
		GLuint id = 0;
		// Vertex shader object; 0 when there is none.
		GLuint vert_id = 0;
		// Fragment shader object; 0 when there is none.
		GLuint frag_id = 0;
		// Location of each built-in uniform (uniform_count entries), owned by
		// the cache; kept across rebuilds. Copies of a Version share it.
		GLint *uniform_location = nullptr;
		// Location of each custom uniform, in the custom code's order.
		Vector<int> custom_uniform_locations;
		// The `version` of the custom code record this was last built from.
		uint32_t code_version = 0;
		// It compiled and linked.
		bool ok = false;
		// A build was tried since the GL objects were last released; a
		// version that finish() released is built again at its next use.
		bool built = false;
	};

	// The key of a version: the conditional mask and the custom code id,
	// at the same time one 64-bit number key = version + code_version * 2^32.
	union VersionKey {
		struct {
			// Bit j set: conditional j is switched on.
			uint32_t version;
			// Custom code id; 0 for the built-in code alone.
			uint32_t code_version;
		};
		uint64_t key;

		// Two keys are equal when their 64-bit values are.
		bool operator==(const VersionKey &p_other) const { return key == p_other.key; }
		// The negation of ==.
		bool operator!=(const VersionKey &p_other) const { return key != p_other.key; }
		// A zero key: no conditional, no custom code.
		VersionKey() { key = 0; }
		// The key with the given 64-bit value.
		explicit VersionKey(uint64_t p_key) { key = p_key; }
	};

	// Thomas Wang's 64-bit to 32-bit integer hash of the key.
	struct VersionKeyHash {
		// The hash of p_key's 64-bit value.
		static uint32_t hash(const VersionKey &p_key);
	};

	// Hashes a custom code id as itself.
	struct CustomCodeIdHash {
		// p_id unchanged.
		static uint32_t hash(uint32_t p_id) { return p_id; }
	};

protected:
	// The registered defaults and cameras must be applied again.
	bool uniforms_dirty = true;
	// Number of built-in uniforms (entries of uniform_names).
	int uniform_count = 0;
	// Number of entries of texunit_pairs.
	int texunit_pair_count = 0;
	// Number of conditional defines, at most 32.
	int conditional_count = 0;
	// Line of the source file at which the vertex section begins (its
	// header line); error line numbers are moved by it.
	int vertex_code_start = 0;
	// The same for the fragment section.
	int fragment_code_start = 0;
	// Number of entries of attribute_pairs.
	int attribute_pair_count = 0;

	// The bound version, pointing into version_map; null when none.
	Version *version = nullptr;
	// Every version built so far, failed builds included. The engine's hash
	// map keeps element addresses stable, which `version` relies on.
	HashMap<VersionKey, Version, VersionKeyHash> version_map;
	// Custom code records by id.
	HashMap<uint32_t, CustomCode, CustomCodeIdHash> custom_code_map;
	// Next custom code id to hand out; 0 means "no custom code".
	uint32_t last_custom_code = 1;

	// Key of the bound version.
	VersionKey conditional_version;
	// Key asked for by _set_conditional and set_custom_shader; applied by the
	// next bind().
	VersionKey new_conditional_version;

	// One whole define line per conditional (not owned).
	const char **conditional_defines = nullptr;
	// GLSL name of each built-in uniform, in Uniforms order (not owned).
	const char **uniform_names = nullptr;
	// Attribute names and indices (not owned).
	const AttributePair *attribute_pairs = nullptr;
	// Sampler names and texture units (not owned).
	const TexUnitPair *texunit_pairs = nullptr;
	// The whole vertex source (not owned).
	const char *vertex_code = nullptr;
	// The whole fragment source (not owned).
	const char *fragment_code = nullptr;

	// The fragment source cut at its three markers.
	CharString fragment_code0;
	CharString fragment_code1;
	CharString fragment_code2;
	CharString fragment_code3;
	// The vertex source cut at its two markers.
	CharString vertex_code0;
	CharString vertex_code1;
	CharString vertex_code2;
	// Line of the section text (1: its first line) on which each piece
	// begins: a piece after a marker begins on the marker's line. Error
	// reports map compiled lines back through them.
	int vertex_piece_line[3] = { 1, 1, 1 };
	int fragment_piece_line[4] = { 1, 1, 1, 1 };

	// The object whose version is current in GL; null when none.
	static ShaderGLES2 *active;

	// Values applied to built-in uniforms (by index) by bind_uniforms().
	Map<uint32_t, Variant> uniform_defaults;
	// Matrices applied to built-in uniforms (by index) by bind_uniforms().
	Map<uint32_t, CameraMatrix> uniform_cameras;

	// Stores the tables (referenced, not copied) and cuts both sources at
	// their markers. Called once, from the derived class's init().
	void setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code, int p_vertex_code_start, int p_fragment_code_start);

	// The version for conditional_version, built when missing or stale;
	// null when it cannot be built.
	Version *get_current_version();
	// The steps of a build, in order; each gives back the version, or null
	// after reporting why (its objects deleted).
	// What the cache holds for p_key when it serves as it is (r_build
	// false): a version, or null for a key whose build failed.
	Version *_cached_version(const VersionKey &p_key, Version *p_found, bool &r_build);
	// The record of p_key made ready for a build: cleared, locations -1.
	Version *_version_record(const VersionKey &p_key, Version *p_found);
	// Compiles one stage from p_strings into r_id; p_stage names it in the
	// report, whose lines are traced back through p_first_lines.
	Version *_compile_stage(Version *v, GLenum p_type, const char *p_stage, GLuint &r_id, const Vector<const char *> &p_strings, const Vector<int> &p_first_lines, int p_common_count, int p_code_start);
	// Attaches both stages, binds the attributes and links.
	Version *_link_version(Version *v, const Vector<const char *> &p_strings, const Vector<int> &p_first_lines, int p_common_count);
	// Reads the uniform locations and sets the texture units of a linked
	// version (p_custom: its custom code, or null).
	void _fetch_locations(Version *v, const CustomCode *p_custom);

	// Location of built-in uniform p_which of the bound version; -1 with a
	// report when out of range or when no version is bound.
	int _get_uniform(int p_which) const;
	// Switches conditional p_which on or off for the next bind().
	void _set_conditional(int p_which, bool p_value);

	// The typed setters of the derived front ends. Each returns silently when
	// the uniform has no location, reports when this object is not the
	// active one, else makes the GL call.
	void _set_uniform_value(int p_uniform, float p_value);
	void _set_uniform_value(int p_uniform, double p_value);
	void _set_uniform_value(int p_uniform, int8_t p_value);
	void _set_uniform_value(int p_uniform, uint8_t p_value);
	void _set_uniform_value(int p_uniform, int16_t p_value);
	void _set_uniform_value(int p_uniform, uint16_t p_value);
	void _set_uniform_value(int p_uniform, int32_t p_value);
	void _set_uniform_value(int p_uniform, uint32_t p_value);
	void _set_uniform_value(int p_uniform, const Color &p_value);
	void _set_uniform_value(int p_uniform, const Vector2 &p_value);
	void _set_uniform_value(int p_uniform, const Vector3 &p_value);
	void _set_uniform_value(int p_uniform, float p_a, float p_b);
	void _set_uniform_value(int p_uniform, float p_a, float p_b, float p_c);
	void _set_uniform_value(int p_uniform, float p_a, float p_b, float p_c, float p_d);
	void _set_uniform_value(int p_uniform, const Transform &p_value);
	void _set_uniform_value(int p_uniform, const Matrix32 &p_value);
	void _set_uniform_value(int p_uniform, const CameraMatrix &p_value);

	// The bound version is the one bind() would pick: same object, same
	// key, and custom code no newer than the build.
	bool _bound_version_is_current() const;

public:
	// Moves every "(N)" line number of a driver log by p_code_start -
	// p_offset, so it names a line of the program's source file. Logs written
	// as "source:line(column)" have their line moved and their column kept.
	static String _fix_error_code_line(const String &p_error, int p_code_start, int p_offset);
	// The line each line of a compiled text comes from, entry i for line
	// i + 1 of the concatenation of the p_count strings. The first
	// p_prologue_count strings (version and define lines) come from no file:
	// their last line maps to p_code_start (the section's header line) and
	// the lines before it count down from there. Every other string i begins
	// on line p_first_lines[i] of its origin (a line of the program's source
	// file, or a line of custom code, which counts from 1). A line belongs
	// to the string its first character is in.
	static Vector<int> _source_line_map(const char *const *p_strings, const int *p_first_lines, int p_count, int p_prologue_count, int p_code_start);
	// Rewrites the line numbers of a driver log as _fix_error_code_line
	// does, line N becoming entry N - 1 of p_line_map. Lines past the map
	// (the end of the text) continue from its last entry; line numbers
	// below 1 stay as they are.
	static String _fix_error_code_lines(const String &p_error, const Vector<int> &p_line_map);

	// The column-major 4x4 matrix GL takes for a 3D transform.
	static void transform_to_gl_matrix(const Transform &p_transform, float r_matrix[16]);
	// The column-major 4x4 matrix GL takes for a 2D transform.
	static void matrix32_to_gl_matrix(const Matrix32 &p_matrix, float r_matrix[16]);

	// The derived class's name, e.g. "MaterialShaderGLES2", used in reports.
	virtual String get_shader_name() const = 0;
	// Calls setup with the derived class's tables. Needs a current context.
	virtual void init() = 0;

	// Makes the requested version current; true when it changed the bound
	// program, false when nothing had to be done or the build failed.
	bool bind();
	// No program bound, no active object; uniforms must be applied again.
	void unbind();
	// Applies uniform_defaults and uniform_cameras when they are dirty.
	void bind_uniforms();

	// Entry p_idx of the bound version's uniform locations; -1 with a
	// report when no version is bound or p_idx is out of range.
	int get_uniform_location(int p_idx) const;
	// glGetUniformLocation of the bound program; -1 with a report when no
	// version is bound.
	int get_uniform_location(const String &p_name) const;

	// The object whose version is current in GL; null when none.
	static ShaderGLES2 *get_active() { return active; }

	// A new, empty custom code record; returns its id (never 0).
	uint32_t create_custom_shader();
	// Replaces the code of record p_code_id and makes its versions stale.
	void set_custom_shader_code(uint32_t p_code_id, const String &p_vertex, const String &p_vertex_globals, const String &p_fragment, const String &p_light, const String &p_fragment_globals, const Vector<StringName> &p_uniforms, const Vector<const char *> &p_custom_defines);
	// Selects custom code p_code_id (0: none) for the next bind().
	void set_custom_shader(uint32_t p_code_id);
	// Forgets record p_code_id; versions built from it stay cached.
	void free_custom_shader(uint32_t p_code_id);

	// Sets custom uniform p_idx of the bound version from a value.
	void set_custom_uniform(int p_idx, const Variant &p_value);
	// Location of custom uniform p_idx of the bound version; -1 with a report
	// when none is bound or p_idx is out of range.
	int get_custom_uniform_location(int p_idx);
	// Sets the uniform at p_uniform from a value by its type.
	void _set_uniform_variant(GLint p_uniform, const Variant &p_value);

	// Deletes every version and custom code record; ids start again at 1.
	void clear_caches();
	// Deletes every version's GL objects; the maps stay as they are.
	void finish();

	// The bound version's key (tests and drawing code read it).
	VersionKey get_version_key() const { return conditional_version; }
	// Number of versions in the cache, failed builds included.
	int get_version_count() const { return version_map.size(); }
	// The bound version; null when none.
	const Version *get_bound_version() const { return version; }

	ShaderGLES2();
	virtual ~ShaderGLES2();
};

// The typed front end every derived program class has: get_uniform,
// set_conditional and set_uniform over its own enums. Placed in the public
// part of the class after its enums.
#define VARLO_SHADER_GLES2_FRONT_END                                                 \
	/* Location of p_uniform in the bound version; -1 when unused or unbound. */     \
	int get_uniform(Uniforms p_uniform) const { return _get_uniform(p_uniform); }    \
	/* Switches a conditional for the next bind(). */                                \
	void set_conditional(Conditionals p_conditional, bool p_enable) {                \
		_set_conditional(p_conditional, p_enable);                                   \
	}                                                                                \
	/* Sets a built-in uniform of the bound version (this object must be active). */ \
	template <class... VarloUniformValues>                                           \
	void set_uniform(Uniforms p_uniform, const VarloUniformValues &...p_values) {    \
		_set_uniform_value((int)p_uniform, p_values...);                             \
	}

#endif // VARLO_DRIVERS_GLES2_SHADER_GLES2_H
