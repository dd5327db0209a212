/*************************************************************************/
/*  xml_parser.cpp                                                       */
/*************************************************************************/
// The XML pull parser: opening documents, the parse step and its tag
// readers, entity replacement, the getters and the script bindings.
//
// Call tree of one read():
//   read -> _parse_current_node -> text run, or one of
//           _parse_opening_xml_element / _parse_closing_xml_element /
//           _parse_definition / _parse_cdata / _parse_comment

#include "core/io/xml_parser.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <string.h>

namespace {

// Whitespace is exactly these four bytes wherever the parser tests for it.
inline bool _xml_parser_is_white(char p_c) {
	return p_c == ' ' || p_c == '\t' || p_c == '\n' || p_c == '\r';
}

// The UTF-8 text of the bytes [p_start, p_end).
inline String _xml_parser_utf8(const char *p_start, const char *p_end) {
	return String::utf8(p_start, (int)(p_end - p_start));
}

} // namespace

// ---- Opening and closing ----------------------------------------------------

XMLParser::XMLParser() :
		data(nullptr),
		P(nullptr),
		length(0),
		node_empty(false),
		node_type(NODE_NONE),
		node_offset(0) {
	// Each entry: the replacement character, then the entity's name with its
	// semicolon. Tried in this order.
	special_characters.push_back("&amp;");
	special_characters.push_back("<lt;");
	special_characters.push_back(">gt;");
	special_characters.push_back("\"quot;");
	special_characters.push_back("'apos;");
}

XMLParser::~XMLParser() {
	_free_data();
}

void XMLParser::_free_data() {
	if (data)
		memdelete_arr(data);
	data = nullptr;
	P = nullptr;
}

Error XMLParser::open(const String &p_path) {
	Error err;
	FileAccess *file = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err == OK && !file)
		err = ERR_CANT_OPEN;
	ERR_FAIL_COND_V(err!=OK, err);

	// A file too long for int offsets is refused before anything is
	// allocated or the open document is touched.
	uint64_t file_length = file->get_len();
	if (file_length > MAX_DOCUMENT_LENGTH) {
		file->close();
		memdelete(file);
		ERR_FAIL_COND_V(file_length > MAX_DOCUMENT_LENGTH, ERR_OUT_OF_MEMORY);
	}

	length = file_length;
	if (length < 1) {
		file->close();
		memdelete(file);
	}
	ERR_FAIL_COND_V(length<1, ERR_FILE_CORRUPT);

	char *buffer = memnew_arr(char, length + 1);
	if (!buffer) {
		// Reported by the allocation; the old document stays readable.
		file->close();
		memdelete(file);
		return ERR_OUT_OF_MEMORY;
	}
	int got = file->get_buffer((uint8_t *)buffer, (int)length);
	if (got < 0)
		got = 0;
	// A file that shrank under us: the bytes never read end the document.
	memset(buffer + got, 0, length + 1 - got);
	file->close();
	memdelete(file);

	_free_data();
	data = buffer;
	P = data;
	return OK;
}

Error XMLParser::open_buffer(const Vector<uint8_t> &p_buffer) {
	ERR_FAIL_COND_V(p_buffer.size()==0, ERR_INVALID_DATA);

	char *buffer = memnew_arr(char, (size_t)p_buffer.size() + 1);
	if (!buffer)
		return ERR_OUT_OF_MEMORY; // reported by the allocation
	memcpy(buffer, p_buffer.ptr(), p_buffer.size());
	buffer[p_buffer.size()] = 0;

	_free_data();
	data = buffer;
	P = data;
	length = p_buffer.size();
	return OK;
}

void XMLParser::close() {
	_free_data();
	length = 0;
	node_empty = false;
	node_type = NODE_NONE;
	node_offset = 0;
}

// ---- Reading ------------------------------------------------------------------

Error XMLParser::read() {
	// The last byte of the document is never read on its own (offset + 1 <
	// length is required); at a zero byte the document has ended.
	if (!data || (uint64_t)(P - data) + 1 >= length || *P == 0)
		return ERR_FILE_EOF;
	_parse_current_node();
	return OK;
}

Error XMLParser::seek(uint64_t p_pos) {
	ERR_FAIL_COND_V(!data, ERR_FILE_EOF);
	ERR_FAIL_COND_V(p_pos >= length, ERR_FILE_EOF);
	P = data + p_pos;
	return read();
}

void XMLParser::skip_section() {
	if (node_empty)
		return;

	// Every read moves the cursor on or ends the document, so this stops.
	int depth = 1;
	while (depth && read() == OK) {
		if (node_type == NODE_ELEMENT && !node_empty)
			++depth;
		else if (node_type == NODE_ELEMENT_END)
			--depth;
	}
}

void XMLParser::_parse_current_node() {
	node_offset = P - data;

	const char *start = P;
	while (*P && *P != '<')
		++P;

	// Text after the last tag is never reported.
	if (!*P)
		return;

	if (P > start) {
		// A run of one or two whitespace bytes (a line break, a short indent)
		// is layout, not content: drop it and go on with the tag.
		bool layout = P - start <= 2;
		for (const char *c = start; layout && c < P; ++c)
			layout = _xml_parser_is_white(*c);
		if (!layout) {
			node_type = NODE_TEXT;
			node_name = _replace_special_characters(_xml_parser_utf8(start, P));
			return; // the cursor stays on the "<" for the next step
		}
	}

	++P; // past "<"
	switch (*P) {
		case '/':
			_parse_closing_xml_element();
			break;
		case '?':
			_parse_definition();
			break;
		case '!':
			if (P[1] == '[')
				_parse_cdata();
			else
				_parse_comment();
			break;
		default:
			_parse_opening_xml_element();
			break;
	}
}

void XMLParser::_parse_opening_xml_element() {
	node_type = NODE_ELEMENT;
	node_empty = false;
	attributes.clear();

	const char *name_start = P;
	while (*P && *P != '>' && !_xml_parser_is_white(*P))
		++P;
	const char *name_end = P;

	// Cut off before its ">": the node keeps the previous name and the
	// attributes read so far (each "return" below).
	while (*P != '>') {
		if (!*P)
			return;
		if (_xml_parser_is_white(*P)) {
			++P;
			continue;
		}
		if (*P == '/') {
			node_empty = true;
			++P;
			break;
		}

		// name=<quote>value<quote>; the name stops at whitespace or "=" only,
		// so a malformed tag may reach into the text that follows it.
		const char *attr_name_start = P;
		while (*P && *P != '=' && !_xml_parser_is_white(*P))
			++P;
		if (!*P)
			return;
		const char *attr_name_end = P;
		++P;

		while (*P && *P != '"' && *P != '\'')
			++P;
		if (!*P)
			return;
		const char quote = *P;
		++P;
		const char *value_start = P;
		while (*P && *P != quote)
			++P;
		if (!*P)
			return;
		const char *value_end = P;
		++P;

		Attribute attr;
		attr.name = _xml_parser_utf8(attr_name_start, attr_name_end);
		attr.value = _replace_special_characters(_xml_parser_utf8(value_start, value_end));
		attributes.push_back(attr);
	}
	if (!*P)
		return; // "<a /" at the very end

	// "<br/>": the slash was read as part of the name.
	if (name_end > name_start && name_end[-1] == '/') {
		node_empty = true;
		--name_end;
	}
	node_name = _xml_parser_utf8(name_start, name_end);
	++P; // past ">" (or the byte after a "/" that had none)
}

void XMLParser::_parse_closing_xml_element() {
	node_type = NODE_ELEMENT_END;
	node_empty = false;
	attributes.clear();

	++P; // past "/"
	const char *start = P;
	while (*P && *P != '>')
		++P;
	node_name = _xml_parser_utf8(start, P);
	if (*P)
		++P;
}

void XMLParser::_parse_definition() {
	node_type = NODE_UNKNOWN;

	const char *start = P; // the "?" is part of the text
	while (*P && *P != '>')
		++P;
	node_name = _xml_parser_utf8(start, P);
	if (*P)
		++P;
}

void XMLParser::_parse_cdata() {
	node_type = NODE_CDATA;

	// Past "![CDATA[", whatever those eight bytes are.
	for (int i = 0; i < 8; ++i) {
		if (!*P)
			return;
		++P;
	}

	const char *start = P;
	while (*P) {
		// P[0] is not zero, so P[1] is inside the buffer; likewise P[2].
		if (P[0] == ']' && P[1] == ']' && P[2] == '>') {
			node_name = _xml_parser_utf8(start, P);
			P += 3;
			return;
		}
		++P;
	}
	node_name = String(); // unterminated: no content, the cursor at the end
}

void XMLParser::_parse_comment() {
	node_type = NODE_COMMENT;

	const char *bang = P;
	++P;
	// Nested tags are passed over: the comment ends at the ">" that balances
	// its own "<".
	int depth = 1;
	while (*P) {
		if (*P == '<') {
			++depth;
		} else if (*P == '>') {
			--depth;
			if (!depth)
				break;
		}
		++P;
	}

	// The text runs from after "<!--" to before "-->"; other "<!" constructs
	// are cut the same way. Unterminated, it runs to the end of the data.
	const char *text_start = bang + 3;
	const char *text_end = *P ? P - 2 : P;
	if (text_start > P)
		text_start = P;
	if (text_end < text_start)
		text_end = text_start;
	node_name = _xml_parser_utf8(text_start, text_end);
	if (*P)
		++P;
}

String XMLParser::_replace_special_characters(const String &p_str) const {
	const int len = p_str.length();
	const CharType *src = p_str.c_str();
	int pos = 0;
	while (pos < len && src[pos] != '&')
		++pos;
	if (pos == len)
		return p_str;

	String out;
	int copied = 0; // src[copied, pos) is still to be copied
	// An "&" needs at least two characters after it to be looked at.
	while (pos < len - 2) {
		if (src[pos] != '&') {
			++pos;
			continue;
		}
		int found = -1;
		int entity_len = 0;
		for (int i = 0; i < special_characters.size() && found < 0; ++i) {
			const String &entry = special_characters[i];
			const CharType *name = entry.c_str() + 1;
			const int name_len = entry.length() - 1;
			if (name_len > len - pos - 1)
				continue;
			int k = 0;
			while (k < name_len && src[pos + 1 + k] == name[k])
				++k;
			if (k == name_len) {
				found = i;
				entity_len = 1 + name_len;
			}
		}
		if (found < 0) {
			++pos; // the "&" is copied as it is
			continue;
		}
		for (int i = copied; i < pos; ++i)
			out += src[i];
		out += special_characters[found][0];
		pos += entity_len;
		copied = pos;
	}
	for (int i = copied; i < len; ++i)
		out += src[i];
	return out;
}

// ---- Current node -------------------------------------------------------------

XMLParser::NodeType XMLParser::get_node_type() const {
	return node_type;
}

String XMLParser::get_node_name() const {
	ERR_FAIL_COND_V(node_type == NODE_TEXT, "");
	return node_name;
}

String XMLParser::get_node_data() const {
	ERR_FAIL_COND_V(node_type != NODE_TEXT, "");
	return node_name;
}

uint64_t XMLParser::get_node_offset() const {
	return node_offset;
}

bool XMLParser::is_empty() const {
	return node_empty;
}

int XMLParser::get_current_line() const {
	return 0;
}

// ---- Attributes ---------------------------------------------------------------

int XMLParser::get_attribute_count() const {
	return attributes.size();
}

String XMLParser::get_attribute_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].name;
}

String XMLParser::get_attribute_value(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, attributes.size(), "");
	return attributes[p_idx].value;
}

bool XMLParser::has_attribute(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name)
			return true;
	}
	return false;
}

String XMLParser::get_attribute_value(const String &p_name) const {
	int idx = -1;
	for (int i = 0; i < attributes.size() && idx < 0; i++) {
		if (attributes[i].name == p_name)
			idx = i;
	}
	ERR_FAIL_COND_V(idx<0, "");
	return attributes[idx].value;
}

String XMLParser::get_attribute_value_safe(const String &p_name) const {
	for (int i = 0; i < attributes.size(); i++) {
		if (attributes[i].name == p_name)
			return attributes[i].value;
	}
	return "";
}

// ---- Script interface ---------------------------------------------------------

void XMLParser::_bind_methods() {
	ObjectTypeDB::bind_method("read", &XMLParser::read);
	ObjectTypeDB::bind_method("get_node_type", &XMLParser::get_node_type);
	ObjectTypeDB::bind_method("get_node_name", &XMLParser::get_node_name);
	ObjectTypeDB::bind_method("get_node_data", &XMLParser::get_node_data);
	ObjectTypeDB::bind_method("get_node_offset", &XMLParser::get_node_offset);
	ObjectTypeDB::bind_method("get_attribute_count", &XMLParser::get_attribute_count);
	ObjectTypeDB::bind_method("get_attribute_name", &XMLParser::get_attribute_name);
	ObjectTypeDB::bind_method("get_attribute_value", static_cast<String (XMLParser::*)(int) const>(&XMLParser::get_attribute_value));
	ObjectTypeDB::bind_method("has_attribute", &XMLParser::has_attribute);
	ObjectTypeDB::bind_method("get_named_attribute_value", static_cast<String (XMLParser::*)(const String &) const>(&XMLParser::get_attribute_value));
	ObjectTypeDB::bind_method("get_named_attribute_value_safe", &XMLParser::get_attribute_value_safe);
	ObjectTypeDB::bind_method("is_empty", &XMLParser::is_empty);
	ObjectTypeDB::bind_method("get_current_line", &XMLParser::get_current_line);
	ObjectTypeDB::bind_method("skip_section", &XMLParser::skip_section);
	ObjectTypeDB::bind_method("seek", &XMLParser::seek);
	ObjectTypeDB::bind_method("open", &XMLParser::open);
	ObjectTypeDB::bind_method("open_buffer", &XMLParser::open_buffer);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_NONE", NODE_NONE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_ELEMENT", NODE_ELEMENT);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_ELEMENT_END", NODE_ELEMENT_END);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_TEXT", NODE_TEXT);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_COMMENT", NODE_COMMENT);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_CDATA", NODE_CDATA);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "NODE_UNKNOWN", NODE_UNKNOWN);
}
