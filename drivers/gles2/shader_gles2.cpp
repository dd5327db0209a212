/*************************************************************************/
/*  shader_gles2.cpp                                                     */
/*************************************************************************/
// The GL program cache: cutting the sources, building versions, binding,
// uniform values, custom code records and error reports.

#include "drivers/gles2/shader_gles2.h"

#include "core/error_macros.h"
#include "core/print_string.h"

#include <stdlib.h>
#include <string.h>

ShaderGLES2 *ShaderGLES2::active = nullptr;

uint32_t ShaderGLES2::VersionKeyHash::hash(const VersionKey &p_key) {
	// Thomas Wang's 64-bit to 32-bit mix; unsigned arithmetic wraps modulo
	// 2^64 and the shifts are logical, as the hash needs.
	uint64_t key = p_key.key;
	key = (~key) + (key << 18); // (key << 18) - key - 1
	key = key ^ (key >> 31);
	key = key * 21;
	key = key ^ (key >> 11);
	key = key + (key << 6);
	key = key ^ (key >> 22);
	return (uint32_t)key;
}

ShaderGLES2::ShaderGLES2() {
}

ShaderGLES2::~ShaderGLES2() {
	finish();
	if (active == this)
		active = nullptr;
}

/* ---- setup: cutting the sources at their markers ---- */

namespace {

// The bytes [p_from, p_from + p_len) as a terminated 8-bit string.
CharString shader_gles2_bytes(const char *p_from, size_t p_len) {
	CharString out;
	if (out.resize((int)p_len + 1) != OK)
		return out;
	char *w = out.ptr();
	memcpy(w, p_from, p_len);
	w[p_len] = 0;
	return out;
}

// Cuts p_code at each marker in turn (each searched as a line feed followed
// by the marker word; the line feed and the word go, the rest of the marker's
// line starts the next piece). A missing marker ends the cutting: the text
// left is the current piece and later pieces stay empty.
void shader_gles2_cut(const char *p_code, const char *const *p_markers, int p_marker_count, CharString *r_pieces) {
	const char *rest = p_code ? p_code : "";
	int piece = 0;
	for (; piece < p_marker_count; piece++) {
		const char *word = p_markers[piece];
		const size_t word_len = strlen(word);
		const char *at = nullptr;
		for (const char *nl = strchr(rest, '\n'); nl; nl = strchr(nl + 1, '\n')) {
			if (strncmp(nl + 1, word, word_len) == 0) {
				at = nl;
				break;
			}
		}
		if (!at)
			break;
		r_pieces[piece] = shader_gles2_bytes(rest, at - rest);
		rest = at + 1 + word_len;
	}
	r_pieces[piece] = shader_gles2_bytes(rest, strlen(rest));
}

// Number of line feeds in p_text.
int shader_gles2_line_feeds(const char *p_text) {
	int n = 0;
	for (const char *c = p_text; c && *c; c++)
		n += *c == '\n';
	return n;
}

// The line each of p_count pieces begins on: the first on line 1, each
// next one on the line its marker stood on, the last line of the piece
// before it plus the line feed the cut removed.
void shader_gles2_piece_lines(const CharString *p_pieces, int p_count, int *r_lines) {
	r_lines[0] = 1;
	for (int i = 1; i < p_count; i++)
		r_lines[i] = r_lines[i - 1] + shader_gles2_line_feeds(p_pieces[i - 1].get_data()) + 1;
}

} // namespace

void ShaderGLES2::setup(const char **p_conditional_defines, int p_conditional_count, const char **p_uniform_names, int p_uniform_count, const AttributePair *p_attribute_pairs, int p_attribute_count, const TexUnitPair *p_texunit_pairs, int p_texunit_pair_count, const char *p_vertex_code, const char *p_fragment_code, int p_vertex_code_start, int p_fragment_code_start) {
	ERR_FAIL_COND(version);
	// A key has 32 bits of conditionals; more could never be switched on.
	ERR_FAIL_COND(p_conditional_count < 0 || p_conditional_count > 32);
	conditional_version.key = 0;
	new_conditional_version.key = 0;
	conditional_defines = p_conditional_defines;
	conditional_count = p_conditional_count;
	uniform_names = p_uniform_names;
	uniform_count = p_uniform_count;
	attribute_pairs = p_attribute_pairs;
	attribute_pair_count = p_attribute_count;
	texunit_pairs = p_texunit_pairs;
	texunit_pair_count = p_texunit_pair_count;
	vertex_code = p_vertex_code;
	fragment_code = p_fragment_code;
	vertex_code_start = p_vertex_code_start;
	fragment_code_start = p_fragment_code_start;

	static const char *const vertex_markers[2] = { "VERTEX_SHADER_GLOBALS", "VERTEX_SHADER_CODE" };
	CharString vpieces[3];
	shader_gles2_cut(vertex_code, vertex_markers, 2, vpieces);
	vertex_code0 = vpieces[0];
	vertex_code1 = vpieces[1];
	vertex_code2 = vpieces[2];
	shader_gles2_piece_lines(vpieces, 3, vertex_piece_line);

	static const char *const fragment_markers[3] = { "FRAGMENT_SHADER_GLOBALS", "FRAGMENT_SHADER_CODE", "LIGHT_SHADER_CODE" };
	CharString fpieces[4];
	shader_gles2_cut(fragment_code, fragment_markers, 3, fpieces);
	fragment_code0 = fpieces[0];
	fragment_code1 = fpieces[1];
	fragment_code2 = fpieces[2];
	fragment_code3 = fpieces[3];
	shader_gles2_piece_lines(fpieces, 4, fragment_piece_line);
}

/* ---- error reports ---- */

namespace {

// The decimal number of the digits [p_from, p_to) of p_text (0 when empty).
// A log is the driver's text: a run too long for 64 bits stops growing
// instead of overflowing.
int64_t shader_gles2_digits(const String &p_text, int p_from, int p_to) {
	int64_t n = 0;
	for (int i = p_from; i < p_to; i++) {
		if (n < (INT64_C(1) << 58))
			n = n * 10 + (p_text[i] - '0');
	}
	return n;
}

} // namespace

namespace {

// Rewrites every line number of a driver log through p_map (line -> line).
// Drivers name a line either as "(line)" or as "source:line(column)". In the
// second form the parenthesised number is a column and must stay; the line
// before it is moved instead.
template <class M>
String shader_gles2_rewrite_lines(const String &p_error, const M &p_map) {
	String out;
	const int len = p_error.length();
	int i = 0;
	while (i < len) {
		CharType c = p_error[i];
		if (c >= '0' && c <= '9' && i > 0 && p_error[i - 1] == ':') {
			// A run of digits after ':' that a "(digits)" group follows is
			// the line of the "source:line(column)" form.
			int d = i;
			while (d < len && p_error[d] >= '0' && p_error[d] <= '9')
				d++;
			int k = d;
			if (k < len && p_error[k] == '(') {
				k++;
				while (k < len && p_error[k] >= '0' && p_error[k] <= '9')
					k++;
				if (k < len && p_error[k] == ')' && k > d + 1) {
					int64_t line = shader_gles2_digits(p_error, i, d);
					out += String::num_int64(p_map(line));
					out += p_error.substr(d, k + 1 - d);
					i = k + 1;
					continue;
				}
			}
			out += p_error.substr(i, d - i);
			i = d;
			continue;
		}
		if (c == '(') {
			int k = i + 1;
			while (k < len && p_error[k] >= '0' && p_error[k] <= '9')
				k++;
			if (k < len && p_error[k] == ')') {
				// An empty run counts as line 0.
				int64_t line = shader_gles2_digits(p_error, i + 1, k);
				out += "(" + String::num_int64(p_map(line)) + ")";
				i = k + 1;
				continue;
			}
		}
		out += c;
		i++;
	}
	return out;
}

} // namespace

String ShaderGLES2::_fix_error_code_line(const String &p_error, int p_code_start, int p_offset) {
	const int64_t shift = (int64_t)p_code_start - p_offset;
	return shader_gles2_rewrite_lines(p_error, [shift](int64_t p_line) { return p_line + shift; });
}

String ShaderGLES2::_fix_error_code_lines(const String &p_error, const Vector<int> &p_line_map) {
	const int count = p_line_map.size();
	return shader_gles2_rewrite_lines(p_error, [&p_line_map, count](int64_t p_line) -> int64_t {
		if (p_line < 1 || count == 0)
			return p_line;
		if (p_line <= count)
			return p_line_map[(int)p_line - 1];
		return p_line_map[count - 1] + (p_line - count);
	});
}

Vector<int> ShaderGLES2::_source_line_map(const char *const *p_strings, const int *p_first_lines, int p_count, int p_prologue_count, int p_code_start) {
	Vector<int> map;
	ERR_FAIL_COND_V(p_count < 0 || p_prologue_count < 0 || p_prologue_count > p_count, map);
	ERR_FAIL_COND_V((p_count > 0 && !p_strings) || (p_count > p_prologue_count && !p_first_lines), map);
	int prologue_lines = 0;
	bool line_start = true;
	for (int i = 0; i < p_count; i++) {
		const char *c = p_strings[i];
		if (!c)
			continue;
		int line = i < p_prologue_count ? 0 : p_first_lines[i];
		for (; *c; c++) {
			if (line_start) {
				// Prologue lines are numbered once their count is known.
				map.push_back(line);
				if (i < p_prologue_count)
					prologue_lines++;
				line_start = false;
			}
			if (*c == '\n') {
				line++;
				line_start = true;
			}
		}
	}
	for (int i = 0; i < prologue_lines; i++)
		map.set(i, p_code_start - (prologue_lines - 1 - i));
	return map;
}

namespace {

// The info log of a shader (p_program false) or program object, or an empty
// string with r_negative set when the driver gives a negative length. A
// driver that reports length 0 still gets a 4096-byte buffer to write into.
String shader_gles2_info_log(GLuint p_object, bool p_program, bool *r_negative) {
	GLint length = 0;
	if (p_program)
		glGetProgramiv(p_object, GL_INFO_LOG_LENGTH, &length);
	else
		glGetShaderiv(p_object, GL_INFO_LOG_LENGTH, &length);
	*r_negative = length < 0;
	if (length < 0)
		return String();
	if (length == 0)
		length = 4096;
	char *log = (char *)calloc((size_t)length + 1, 1);
	if (!log)
		return String();
	if (p_program)
		glGetProgramInfoLog(p_object, length, nullptr, log);
	else
		glGetShaderInfoLog(p_object, length, nullptr, log);
	log[length] = 0;
	String text = String::utf8(log);
	free(log);
	return text;
}

// Deletes the GL objects of p_version and zeroes their names. After a lost
// context the names belong to no object any more: deleting them anyway
// would leave GL_INVALID_VALUE behind for the next error check.
void shader_gles2_delete_objects(ShaderGLES2::Version &p_version) {
	if (p_version.frag_id && glIsShader(p_version.frag_id))
		glDeleteShader(p_version.frag_id);
	if (p_version.vert_id && glIsShader(p_version.vert_id))
		glDeleteShader(p_version.vert_id);
	if (p_version.id && glIsProgram(p_version.id))
		glDeleteProgram(p_version.id);
	p_version.frag_id = 0;
	p_version.vert_id = 0;
	p_version.id = 0;
}

// The strings of one stage's source, and beside each the line of its
// origin it begins on, so that the driver's error lines can be traced back
// through any number of define lines and custom code lines (prologue
// entries are not read).
struct ShaderGLES2Sources {
	Vector<const char *> strings;
	Vector<int> first_lines;
	int common_count = 0; // the prologue every stage shares: version and defines

	void end_prologue() {
		common_count = strings.size();
		first_lines.resize(common_count);
		for (int i = 0; i < common_count; i++)
			first_lines.set(i, 0);
	}
	// Back to the prologue, for the next stage.
	void rewind() {
		strings.resize(common_count);
		first_lines.resize(common_count);
	}
	// Custom code counts its lines from 1; built-in text by the line of the
	// source file.
	void custom(const CharString &p_code) {
		strings.push_back(p_code.get_data());
		first_lines.push_back(1);
	}
	void builtin(const char *p_text, int p_file_line) {
		strings.push_back(p_text);
		first_lines.push_back(p_file_line);
	}
	// Each marker line is given back as an empty line in front of the code
	// spliced in for it. Cutting drops the marker's line: custom code would
	// otherwise be glued to the end of the line before the marker ("#endif"
	// followed by a declaration does not compile), and every error past a
	// marker would be reported one line too early.
	void marker(int p_file_line) { builtin("\n", p_file_line); }
};

} // namespace

/* ---- building versions ---- */

ShaderGLES2::Version *ShaderGLES2::get_current_version() {
	const VersionKey key = conditional_version;
	Version *found = version_map.getptr(key);
	bool build = true;
	Version *cached = _cached_version(key, found, build);
	if (!build)
		return cached;

	Version *v = _version_record(key, found);
	if (!v)
		return nullptr;

	ShaderGLES2Sources src;
	src.strings.push_back("#version 120\n");
	for (int j = 0; j < conditional_count; j++) {
		const bool on = (key.version & (1u << j)) != 0;
		src.strings.push_back(on ? conditional_defines[j] : "");
	}

	const CustomCode *cc = nullptr;
	if (key.code_version != 0) {
		cc = custom_code_map.getptr(key.code_version);
		ERR_FAIL_COND_V(!cc, nullptr);
		v->code_version = cc->version;
	}

	v->id = glCreateProgram();
	ERR_FAIL_COND_V(v->id == 0, nullptr);

	if (cc) {
		for (int i = 0; i < cc->custom_defines.size(); i++)
			src.strings.push_back(cc->custom_defines[i]);
	}
	src.end_prologue();

	// Custom code is the only text converted per build; the CharStrings live
	// until both stages are compiled.
	CharString vertex_globals8, vertex8, fragment_globals8, fragment8, light8;
	if (cc) {
		vertex_globals8 = cc->vertex_globals.utf8();
		vertex8 = cc->vertex.utf8();
		fragment_globals8 = cc->fragment_globals.utf8();
		fragment8 = cc->fragment.utf8();
		light8 = cc->light.utf8();
	}

	/* vertex stage */
	// A marker's line feed ends the last line of the piece before it.
	const int vs = vertex_code_start;
	src.builtin(vertex_code0.get_data(), vs + vertex_piece_line[0]);
	src.marker(vs + vertex_piece_line[1] - 1);
	if (cc)
		src.custom(vertex_globals8);
	src.builtin(vertex_code1.get_data(), vs + vertex_piece_line[1]);
	src.marker(vs + vertex_piece_line[2] - 1);
	if (cc)
		src.custom(vertex8);
	src.builtin(vertex_code2.get_data(), vs + vertex_piece_line[2]);
	if (!_compile_stage(v, GL_VERTEX_SHADER, "Vertex", v->vert_id, src.strings, src.first_lines, src.common_count, vertex_code_start))
		return nullptr;

	/* fragment stage */
	src.rewind();
	const int fs = fragment_code_start;
	src.builtin(fragment_code0.get_data(), fs + fragment_piece_line[0]);
	src.marker(fs + fragment_piece_line[1] - 1);
	if (cc)
		src.custom(fragment_globals8);
	src.builtin(fragment_code1.get_data(), fs + fragment_piece_line[1]);
	src.marker(fs + fragment_piece_line[2] - 1);
	if (cc)
		src.custom(fragment8);
	src.builtin(fragment_code2.get_data(), fs + fragment_piece_line[2]);
	src.marker(fs + fragment_piece_line[3] - 1);
	if (cc)
		src.custom(light8);
	src.builtin(fragment_code3.get_data(), fs + fragment_piece_line[3]);
	if (!_compile_stage(v, GL_FRAGMENT_SHADER, "Fragment", v->frag_id, src.strings, src.first_lines, src.common_count, fragment_code_start))
		return nullptr;

	if (!_link_version(v, src.strings, src.first_lines, src.common_count))
		return nullptr;
	_fetch_locations(v, cc);
	v->ok = true;
	return v;
}

ShaderGLES2::Version *ShaderGLES2::_cached_version(const VersionKey &p_key, Version *p_found, bool &r_build) {
	r_build = true;
	if (!p_found || !p_found->built)
		return nullptr;
	Version *found = p_found;
	r_build = false;
	if (p_key.code_version == 0) {
		// A key whose build failed is not tried again: the same sources
		// would fail the same way, once per draw.
		return found->ok ? found : nullptr;
	}
	const CustomCode *cc = custom_code_map.getptr(p_key.code_version);
	// A freed record leaves its versions cached: the last one built is
	// used as it is.
	Version *stale = found->ok ? found : nullptr;
	ERR_FAIL_COND_V(!cc, stale);
	if (cc->version == found->code_version)
		return found->ok ? found : nullptr;
	// The custom code moved on: rebuild in place.
	r_build = true;
	return nullptr;
}

ShaderGLES2::Version *ShaderGLES2::_version_record(const VersionKey &p_key, Version *p_found) {
	Version *v = p_found;
	if (!v) {
		version_map.set(p_key, Version());
		v = version_map.getptr(p_key);
		ERR_FAIL_NULL_V(v, nullptr);
	}
	if (!v->uniform_location && uniform_count > 0) {
		// Kept for the version's life; -1 until a build fills it, so a failed
		// build never hands out garbage locations.
		v->uniform_location = (GLint *)calloc((size_t)uniform_count, sizeof(GLint));
		ERR_FAIL_NULL_V(v->uniform_location, nullptr);
		for (int i = 0; i < uniform_count; i++)
			v->uniform_location[i] = -1;
	}
	shader_gles2_delete_objects(*v);
	v->ok = false;
	v->built = true;
	return v;
}

ShaderGLES2::Version *ShaderGLES2::_compile_stage(Version *v, GLenum p_type, const char *p_stage, GLuint &r_id, const Vector<const char *> &p_strings, const Vector<int> &p_first_lines, int p_common_count, int p_code_start) {
	r_id = glCreateShader(p_type);
	glShaderSource(r_id, p_strings.size(), p_strings.ptr(), nullptr);
	glCompileShader(r_id);
	GLint status = 0;
	glGetShaderiv(r_id, GL_COMPILE_STATUS, &status);
	if (status != GL_FALSE)
		return v;

	bool negative = false;
	String log = shader_gles2_info_log(r_id, false, &negative);
	shader_gles2_delete_objects(*v);
	if (negative) {
		ERR_PRINT("NO LOG, WTF");
	} else {
		String report = get_shader_name() + ": " + p_stage + " Program Compilation Failed:\n" + log;
		report = _fix_error_code_lines(report, _source_line_map(p_strings.ptr(), p_first_lines.ptr(), p_strings.size(), p_common_count, p_code_start));
		ERR_PRINT(report.utf8().get_data());
	}
	ERR_FAIL_V(nullptr);
}

ShaderGLES2::Version *ShaderGLES2::_link_version(Version *v, const Vector<const char *> &p_strings, const Vector<int> &p_first_lines, int p_common_count) {
	glAttachShader(v->id, v->frag_id);
	glAttachShader(v->id, v->vert_id);
	for (int i = 0; i < attribute_pair_count; i++)
		glBindAttribLocation(v->id, attribute_pairs[i].index, attribute_pairs[i].name);
	glLinkProgram(v->id);
	GLint status = 0;
	glGetProgramiv(v->id, GL_LINK_STATUS, &status);
	if (status != GL_FALSE)
		return v;

	bool negative = false;
	String log = shader_gles2_info_log(v->id, true, &negative);
	shader_gles2_delete_objects(*v);
	ERR_FAIL_COND_V(negative, nullptr);
	String report = get_shader_name() + ": Program LINK FAILED:\n" + log;
	report = _fix_error_code_lines(report, _source_line_map(p_strings.ptr(), p_first_lines.ptr(), p_strings.size(), p_common_count, fragment_code_start));
	ERR_PRINT(report.utf8().get_data());
	ERR_FAIL_V(nullptr);
}

void ShaderGLES2::_fetch_locations(Version *v, const CustomCode *p_custom) {
	glUseProgram(v->id);
	for (int i = 0; i < uniform_count; i++)
		v->uniform_location[i] = glGetUniformLocation(v->id, uniform_names[i]);
	for (int i = 0; i < texunit_pair_count; i++) {
		GLint loc = glGetUniformLocation(v->id, texunit_pairs[i].name);
		if (loc >= 0)
			glUniform1i(loc, texunit_pairs[i].index);
	}
	if (p_custom) {
		v->custom_uniform_locations.resize(p_custom->custom_uniforms.size());
		for (int i = 0; i < p_custom->custom_uniforms.size(); i++) {
			CharString name = String(p_custom->custom_uniforms[i]).utf8();
			v->custom_uniform_locations.set(i, glGetUniformLocation(v->id, name.get_data()));
		}
	} else {
		v->custom_uniform_locations.clear();
	}
	glUseProgram(0);
}

/* ---- binding ---- */

bool ShaderGLES2::_bound_version_is_current() const {
	if (active != this || !version || new_conditional_version != conditional_version)
		return false;
	if (conditional_version.code_version == 0)
		return true;
	// Custom code that changed since the bound version was built must be
	// rebuilt even while it stays bound, or the old code keeps drawing.
	const CustomCode *cc = custom_code_map.getptr(conditional_version.code_version);
	return !cc || cc->version == version->code_version;
}

bool ShaderGLES2::bind() {
	if (_bound_version_is_current())
		return false;
	conditional_version = new_conditional_version;
	version = get_current_version();
	ERR_FAIL_COND_V(!version, false);
	glUseProgram(version->id);
	active = this;
	uniforms_dirty = true;
	return true;
}

void ShaderGLES2::unbind() {
	version = nullptr;
	glUseProgram(0);
	uniforms_dirty = true;
	active = nullptr;
}

void ShaderGLES2::bind_uniforms() {
	if (!uniforms_dirty)
		return;
	ERR_FAIL_COND(!version);
	for (const Map<uint32_t, Variant>::Element *e = uniform_defaults.front(); e; e = e->next()) {
		if ((int)e->key() >= uniform_count)
			continue;
		GLint loc = version->uniform_location[e->key()];
		if (loc >= 0)
			_set_uniform_variant(loc, e->value());
	}
	for (const Map<uint32_t, CameraMatrix>::Element *e = uniform_cameras.front(); e; e = e->next()) {
		if ((int)e->key() >= uniform_count)
			continue;
		GLint loc = version->uniform_location[e->key()];
		if (loc >= 0) {
			float m[16];
			const real_t *src = &e->value().matrix[0][0];
			for (int i = 0; i < 16; i++)
				m[i] = (float)src[i];
			glUniformMatrix4fv(loc, 1, GL_FALSE, m);
		}
	}
	uniforms_dirty = false;
}

/* ---- uniform locations ---- */

int ShaderGLES2::get_uniform_location(int p_idx) const {
	ERR_FAIL_COND_V(!version, -1);
	// Callers pass enum values, but a bad one must not read past the array.
	ERR_FAIL_INDEX_V(p_idx, uniform_count, -1);
	return version->uniform_location[p_idx];
}

int ShaderGLES2::get_uniform_location(const String &p_name) const {
	ERR_FAIL_COND_V(!version, -1);
	return glGetUniformLocation(version->id, p_name.utf8().get_data());
}

int ShaderGLES2::_get_uniform(int p_which) const {
	ERR_FAIL_INDEX_V(p_which, uniform_count, -1);
	ERR_FAIL_COND_V(!version, -1);
	return version->uniform_location[p_which];
}

void ShaderGLES2::_set_conditional(int p_which, bool p_value) {
	ERR_FAIL_INDEX(p_which, conditional_count);
	if (p_value)
		new_conditional_version.version |= (1u << p_which);
	else
		new_conditional_version.version &= ~(1u << p_which);
}

/* ---- custom code ---- */

uint32_t ShaderGLES2::create_custom_shader() {
	custom_code_map.set(last_custom_code, CustomCode());
	return last_custom_code++;
}

void ShaderGLES2::set_custom_shader_code(uint32_t p_code_id, const String &p_vertex, const String &p_vertex_globals, const String &p_fragment, const String &p_light, const String &p_fragment_globals, const Vector<StringName> &p_uniforms, const Vector<const char *> &p_custom_defines) {
	ERR_FAIL_COND(!custom_code_map.has(p_code_id));
	CustomCode *cc = custom_code_map.getptr(p_code_id);
	cc->vertex = p_vertex;
	cc->vertex_globals = p_vertex_globals;
	cc->fragment = p_fragment;
	cc->light = p_light;
	cc->fragment_globals = p_fragment_globals;
	cc->custom_uniforms = p_uniforms;
	cc->custom_defines = p_custom_defines;
	cc->version++;
}

void ShaderGLES2::set_custom_shader(uint32_t p_code_id) {
	new_conditional_version.code_version = p_code_id;
}

void ShaderGLES2::free_custom_shader(uint32_t p_code_id) {
	const bool exists = custom_code_map.getptr(p_code_id) != nullptr;
	if (exists)
		print_line("freed code id " + String::num_int64(p_code_id));
	else
		print_line("no code id " + String::num_int64(p_code_id));
	ERR_FAIL_COND(!exists);
	if (conditional_version.code_version == p_code_id)
		conditional_version.code_version = 0;
	custom_code_map.erase(p_code_id);
}

/* ---- uniform values ---- */

void ShaderGLES2::transform_to_gl_matrix(const Transform &p_transform, float r_matrix[16]) {
	for (int i = 0; i < 16; i++)
		r_matrix[i] = 0.0f;
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++)
			r_matrix[c * 4 + r] = (float)p_transform.basis.elements[r][c];
	}
	r_matrix[12] = (float)p_transform.origin.x;
	r_matrix[13] = (float)p_transform.origin.y;
	r_matrix[14] = (float)p_transform.origin.z;
	r_matrix[15] = 1.0f;
}

void ShaderGLES2::matrix32_to_gl_matrix(const Matrix32 &p_matrix, float r_matrix[16]) {
	for (int i = 0; i < 16; i++)
		r_matrix[i] = 0.0f;
	r_matrix[0] = (float)p_matrix.elements[0].x;
	r_matrix[1] = (float)p_matrix.elements[0].y;
	r_matrix[4] = (float)p_matrix.elements[1].x;
	r_matrix[5] = (float)p_matrix.elements[1].y;
	r_matrix[10] = 1.0f;
	r_matrix[12] = (float)p_matrix.elements[2].x;
	r_matrix[13] = (float)p_matrix.elements[2].y;
	r_matrix[15] = 1.0f;
}

void ShaderGLES2::_set_uniform_variant(GLint p_uniform, const Variant &p_value) {
	if (p_uniform < 0)
		return;
	switch (p_value.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
		case Variant::REAL: {
			glUniform1f(p_uniform, (float)(double)p_value);
		} break;
		case Variant::VECTOR2: {
			Vector2 v = p_value;
			glUniform2f(p_uniform, v.x, v.y);
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_value;
			glUniform3f(p_uniform, v.x, v.y, v.z);
		} break;
		case Variant::PLANE: {
			Plane v = p_value;
			glUniform4f(p_uniform, v.normal.x, v.normal.y, v.normal.z, v.d);
		} break;
		case Variant::COLOR: {
			Color v = p_value;
			glUniform4f(p_uniform, v.r, v.g, v.b, v.a);
		} break;
		case Variant::MATRIX32: {
			float m[16];
			matrix32_to_gl_matrix(p_value, m);
			glUniformMatrix4fv(p_uniform, 1, GL_FALSE, m);
		} break;
		case Variant::MATRIX3:
		case Variant::TRANSFORM: {
			float m[16];
			transform_to_gl_matrix(p_value, m);
			glUniformMatrix4fv(p_uniform, 1, GL_FALSE, m);
		} break;
		default: {
			ERR_FAIL();
		}
	}
}

void ShaderGLES2::set_custom_uniform(int p_idx, const Variant &p_value) {
	ERR_FAIL_COND(!version);
	ERR_FAIL_INDEX(p_idx, version->custom_uniform_locations.size());
	_set_uniform_variant(version->custom_uniform_locations[p_idx], p_value);
}

int ShaderGLES2::get_custom_uniform_location(int p_idx) {
	ERR_FAIL_COND_V(!version, -1);
	ERR_FAIL_INDEX_V(p_idx, version->custom_uniform_locations.size(), -1);
	return version->custom_uniform_locations[p_idx];
}

// The steps every typed setter shares: silent when the uniform has no
// location, a report when this object is not the one bound in GL.
#define SHADER_GLES2_UNIFORM_LOCATION(m_loc, m_uniform) \
	const int m_loc = _get_uniform(m_uniform);          \
	if (m_loc < 0)                                      \
		return;                                         \
	ERR_FAIL_COND(get_active()!=this);

void ShaderGLES2::_set_uniform_value(int p_uniform, float p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1f(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, double p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1f(loc, (float)p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, int8_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, uint8_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, int16_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, uint16_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, int32_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, uint32_t p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform1i(loc, (GLint)p_value);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const Color &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	const GLfloat v[4] = { p_value.r, p_value.g, p_value.b, p_value.a };
	glUniform4fv(loc, 1, v);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const Vector2 &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	const GLfloat v[2] = { (GLfloat)p_value.x, (GLfloat)p_value.y };
	glUniform2fv(loc, 1, v);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const Vector3 &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	const GLfloat v[3] = { (GLfloat)p_value.x, (GLfloat)p_value.y, (GLfloat)p_value.z };
	glUniform3fv(loc, 1, v);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, float p_a, float p_b) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform2f(loc, p_a, p_b);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, float p_a, float p_b, float p_c) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform3f(loc, p_a, p_b, p_c);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, float p_a, float p_b, float p_c, float p_d) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	glUniform4f(loc, p_a, p_b, p_c, p_d);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const Transform &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	float m[16];
	transform_to_gl_matrix(p_value, m);
	glUniformMatrix4fv(loc, 1, GL_FALSE, m);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const Matrix32 &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	float m[16];
	matrix32_to_gl_matrix(p_value, m);
	glUniformMatrix4fv(loc, 1, GL_FALSE, m);
}

void ShaderGLES2::_set_uniform_value(int p_uniform, const CameraMatrix &p_value) {
	SHADER_GLES2_UNIFORM_LOCATION(loc, p_uniform)
	float m[16];
	const real_t *src = &p_value.matrix[0][0];
	for (int i = 0; i < 16; i++)
		m[i] = (float)src[i];
	glUniformMatrix4fv(loc, 1, GL_FALSE, m);
}

#undef SHADER_GLES2_UNIFORM_LOCATION

/* ---- releasing ---- */

void ShaderGLES2::clear_caches() {
	finish();
	version_map.clear();
	custom_code_map.clear();
	version = nullptr;
	last_custom_code = 1;
	uniforms_dirty = true;
}

void ShaderGLES2::finish() {
	const VersionKey *k = nullptr;
	while ((k = version_map.next(k))) {
		Version &v = version_map[*k];
		shader_gles2_delete_objects(v);
		free(v.uniform_location);
		// Kept in the map without GL objects: a later use builds it again
		// instead of reading freed memory.
		v.uniform_location = nullptr;
		v.ok = false;
		v.built = false;
	}
	version = nullptr;
}
