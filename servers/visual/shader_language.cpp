/*************************************************************************/
/*  shader_language.cpp                                                  */
/*************************************************************************/
// Tokenizer, type helpers, node typing and the parser's token cursor.
//
// The tokenizer reads code points one at a time with no preprocessor; it
// only counts lines. Identifiers and numbers are cut out of the source as
// ranges (no per-character appends), so a token costs at most one interned
// name.
#include "servers/visual/shader_language.h"

#include "core/error_macros.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

const char *ShaderLanguage::token_names[TK_MAX] = {
	"EMPTY",
	"INDENTIFIER",
	"TRUE",
	"FALSE",
	"REAL_CONSTANT",
	"TYPE_VOID",
	"TYPE_BOOL",
	"TYPE_FLOAT",
	"TYPE_VEC2",
	"TYPE_VEC3",
	"TYPE_VEC4",
	"TYPE_MAT2",
	"TYPE_MAT3",
	"TYPE_MAT4",
	"TYPE_TEXTURE",
	"TYPE_CUBEMAP",
	"TYPE_COLOR",
	"OP_EQUAL",
	"OP_NOT_EQUAL",
	"OP_LESS",
	"OP_LESS_EQUAL",
	"OP_GREATER",
	"OP_GREATER_EQUAL",
	"OP_AND",
	"OP_OR",
	"OP_NOT",
	"OP_ADD",
	"OP_SUB",
	"OP_MUL",
	"OP_DIV",
	"OP_NEG",
	"OP_ASSIGN",
	"OP_ASSIGN_ADD",
	"OP_ASSIGN_SUB",
	"OP_ASSIGN_MUL",
	"OP_ASSIGN_DIV",
	"CF_IF",
	"CF_ELSE",
	"CF_RETURN",
	"BRACKET_OPEN",
	"BRACKET_CLOSE",
	"CURLY_BRACKET_OPEN",
	"CURLY_BRACKET_CLOSE",
	"PARENTHESIS_OPEN",
	"PARENTHESIS_CLOSE",
	"COMMA",
	"SEMICOLON",
	"PERIOD",
	"UNIFORM",
	"ERROR",
};

// ---- Types and tokens ----

bool ShaderLanguage::is_token_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_COLOR;
}

bool ShaderLanguage::is_token_nonvoid_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_BOOL && p_type <= TK_TYPE_COLOR;
}

ShaderLanguage::DataType ShaderLanguage::get_token_datatype(TokenType p_type) {
	if (p_type >= TK_TYPE_BOOL && p_type <= TK_TYPE_CUBEMAP) {
		return DataType(TYPE_BOOL + (p_type - TK_TYPE_BOOL));
	}
	if (p_type == TK_TYPE_COLOR) {
		return TYPE_VEC4;
	}
	return TYPE_VOID;
}

String ShaderLanguage::get_datatype_name(DataType p_type) {
	static const char *const names[] = {
		"void", "bool", "float", "vec2", "vec3", "vec4", "mat2", "mat3", "mat4", "texture", "cubemap"
	};
	// Compared as unsigned so a negative value read from outside is out of range too.
	if (unsigned(p_type) >= sizeof(names) / sizeof(names[0])) {
		return String();
	}
	return names[p_type];
}

// ---- Tokenizer ----

namespace {

struct ShlexKeyword {
	ShaderLanguage::TokenType token;
	const char *text;
};

// Whole-word, case-sensitive keywords; ended by a null text.
const ShlexKeyword shlex_keyword_list[] = {
	{ ShaderLanguage::TK_TRUE, "true" },
	{ ShaderLanguage::TK_FALSE, "false" },
	{ ShaderLanguage::TK_TYPE_VOID, "void" },
	{ ShaderLanguage::TK_TYPE_BOOL, "bool" },
	{ ShaderLanguage::TK_TYPE_FLOAT, "float" },
	{ ShaderLanguage::TK_TYPE_VEC2, "vec2" },
	{ ShaderLanguage::TK_TYPE_VEC3, "vec3" },
	{ ShaderLanguage::TK_TYPE_VEC4, "vec4" },
	{ ShaderLanguage::TK_TYPE_TEXTURE, "texture" },
	{ ShaderLanguage::TK_TYPE_CUBEMAP, "cubemap" },
	{ ShaderLanguage::TK_TYPE_COLOR, "color" },
	{ ShaderLanguage::TK_TYPE_MAT2, "mat2" },
	{ ShaderLanguage::TK_TYPE_MAT3, "mat3" },
	{ ShaderLanguage::TK_TYPE_MAT4, "mat4" },
	{ ShaderLanguage::TK_CF_IF, "if" },
	{ ShaderLanguage::TK_CF_ELSE, "else" },
	{ ShaderLanguage::TK_CF_RETURN, "return" },
	{ ShaderLanguage::TK_UNIFORM, "uniform" },
	{ ShaderLanguage::TK_ERROR, nullptr },
};

inline bool shlex_is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

inline bool shlex_is_text_char(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || shlex_is_digit(c) || c == '_';
}

// Whether the word p_text[0..p_len) is exactly p_keyword (ASCII only).
bool shlex_word_equals(const CharType *p_text, int p_len, const char *p_keyword) {
	int i = 0;
	for (; i < p_len; i++) {
		if (p_keyword[i] == 0 || CharType(p_keyword[i]) != p_text[i]) {
			return false;
		}
	}
	return p_keyword[i] == 0;
}

// A code point that can be shown inside a message: a Unicode scalar value.
// Anything else (surrogates, values past U+10FFFF, negative values a broken
// decoder may leave) is named by its number only.
inline bool shlex_is_printable_code_point(CharType c) {
	int64_t v = int64_t(c);
	return v >= 33 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

} // namespace

ShaderLanguage::Token ShaderLanguage::read_token(const CharType *p_text, int p_len, int &r_line, int &r_chars, bool *r_text_is_range) {
	// Reading past the end gives 0, so every look-ahead below is safe.
#define SHLEX_GETCHAR(m_idx) (((m_idx) < p_len) ? p_text[m_idx] : CharType(0))

	r_chars = 1;
	if (r_text_is_range) {
		*r_text_is_range = false;
	}
	CharType c = SHLEX_GETCHAR(0);

	switch (c) {
		case '\t':
		case '\r':
		case ' ':
			return Token(TK_EMPTY);
		case '\n':
			r_line++;
			return Token(TK_EMPTY);
		case '!':
		case '<':
		case '>':
		case '=':
		case '+':
		case '-':
		case '*': {
			bool with_equal = SHLEX_GETCHAR(1) == '=';
			if (with_equal) {
				r_chars = 2;
			}
			switch (c) {
				case '!':
					return Token(with_equal ? TK_OP_NOT_EQUAL : TK_OP_NOT);
				case '<':
					return Token(with_equal ? TK_OP_LESS_EQUAL : TK_OP_LESS);
				case '>':
					return Token(with_equal ? TK_OP_GREATER_EQUAL : TK_OP_GREATER);
				case '=':
					return Token(with_equal ? TK_OP_EQUAL : TK_OP_ASSIGN);
				case '+':
					return Token(with_equal ? TK_OP_ASSIGN_ADD : TK_OP_ADD);
				case '-':
					return Token(with_equal ? TK_OP_ASSIGN_SUB : TK_OP_SUB);
				default:
					return Token(with_equal ? TK_OP_ASSIGN_MUL : TK_OP_MUL);
			}
		}
		case '&':
		case '|': {
			if (SHLEX_GETCHAR(1) == c) {
				r_chars = 2;
				return Token(c == '&' ? TK_OP_AND : TK_OP_OR);
			}
			return Token(TK_ERROR, "Unknown character");
		}
		case '(':
			return Token(TK_PARENTHESIS_OPEN);
		case ')':
			return Token(TK_PARENTHESIS_CLOSE);
		case '{':
			return Token(TK_CURLY_BRACKET_OPEN);
		case '}':
			return Token(TK_CURLY_BRACKET_CLOSE);
		case ',':
			return Token(TK_COMMA);
		case ';':
			return Token(TK_SEMICOLON);
		case '/': {
			CharType next = SHLEX_GETCHAR(1);
			if (next == '/') {
				// The line feed is left for its own token so it is counted once.
				int i = 2;
				while (i < p_len && p_text[i] != '\n' && p_text[i] != 0) {
					i++;
				}
				r_chars = i;
				return Token(TK_EMPTY);
			}
			if (next == '*') {
				int i = 2;
				int lines = 0;
				while (true) {
					if (i >= p_len) {
						// Running silently to the end would drop the rest of the
						// shader without a word; report where the comment opened.
						r_chars = i;
						return Token(TK_ERROR, "Unterminated comment");
					}
					CharType cc = p_text[i];
					if (cc == 0) {
						// Stop in front of a NUL: it is then read as a token of
						// its own and reported on its own line.
						r_line += lines;
						r_chars = i;
						return Token(TK_EMPTY);
					}
					if (cc == '*' && SHLEX_GETCHAR(i + 1) == '/') {
						r_line += lines;
						r_chars = i + 2;
						return Token(TK_EMPTY);
					}
					if (cc == '\n') {
						lines++;
					}
					i++;
				}
			}
			if (next == '=') {
				r_chars = 2;
				return Token(TK_OP_ASSIGN_DIV);
			}
			return Token(TK_OP_DIV);
		}
		default:
			break;
	}

	if (shlex_is_digit(c) || (c == '.' && shlex_is_digit(SHLEX_GETCHAR(1)))) {
		// A number. A sign is part of it only right after the "e": 1e2-3 is
		// 1e2 minus 3, and 1e-2 is one constant. "x" is refused outright: a
		// hexadecimal form would only ever be read as 0 by the decimal
		// reader that gives constants their value.
		bool period = false;
		bool exponent = false;
		int i = 0;
		while (true) {
			CharType n = SHLEX_GETCHAR(i);
			if (n == '.') {
				if (period || exponent) {
					return Token(TK_ERROR, "Invalid numeric constant");
				}
				period = true;
			} else if (n == 'x') {
				return Token(TK_ERROR, "Invalid numeric constant");
			} else if (n == 'e') {
				if (exponent) {
					return Token(TK_ERROR, "Invalid numeric constant");
				}
				exponent = true;
			} else if (shlex_is_digit(n)) {
				// part of the number
			} else if ((n == '+' || n == '-') && i > 0 && p_text[i - 1] == 'e') {
				// the exponent's sign
			} else {
				break;
			}
			i++;
		}
		if (!shlex_is_digit(p_text[i - 1])) {
			return Token(TK_ERROR, "Invalid numeric constant");
		}
		r_chars = i;
		if (r_text_is_range) {
			*r_text_is_range = true;
			return Token(TK_REAL_CONSTANT);
		}
		return Token(TK_REAL_CONSTANT, String(p_text, i));
	}

	if (c == '.') {
		return Token(TK_PERIOD);
	}

	if (shlex_is_text_char(c)) {
		int len = 1;
		while (shlex_is_text_char(SHLEX_GETCHAR(len))) {
			len++;
		}
		r_chars = len;
		for (int k = 0; shlex_keyword_list[k].text; k++) {
			if (shlex_word_equals(p_text, len, shlex_keyword_list[k].text)) {
				return Token(shlex_keyword_list[k].token);
			}
		}
		if (r_text_is_range) {
			*r_text_is_range = true;
			return Token(TK_INDENTIFIER);
		}
		return Token(TK_INDENTIFIER, String(p_text, len));
	}

	if (!shlex_is_printable_code_point(c)) {
		return Token(TK_ERROR, "Tokenizer: Unknown character #" + itos(int64_t(c)));
	}
	return Token(TK_ERROR, "Tokenizer: Unknown character #" + itos(int64_t(c)) + ": '" + String::chr(c) + "'");

#undef SHLEX_GETCHAR
}

namespace {

// The names of one tokenize call by their text in the source. A shader
// repeats its identifiers and numbers many times; each repeat then costs a
// hash and a compare of the source text instead of a new String and a
// lookup in the global name table under its lock.
struct ShlexNameCache {
	// A power of two; once half full, further texts are interned directly
	// so probing stays short.
	static const int SLOTS = 512;
	struct Slot {
		int start = -1; // offset of the text in the source; -1 when free
		int len = 0;
		uint32_t hash = 0;
		StringName name;
	};
	Slot slots[SLOTS];
	int used = 0;

	// Sets r_name to the name of p_source[p_start, p_start + p_len).
	void get(const CharType *p_source, int p_start, int p_len, StringName &r_name) {
		const CharType *t = p_source + p_start;
		const uint32_t hash = String::hash(t, p_len);
		int idx = int(hash & (SLOTS - 1));
		while (slots[idx].start >= 0) {
			const Slot &s = slots[idx];
			if (s.hash == hash && s.len == p_len && memcmp(p_source + s.start, t, sizeof(CharType) * p_len) == 0) {
				r_name = s.name;
				return;
			}
			idx = (idx + 1) & (SLOTS - 1);
		}
		r_name = StringName(String(t, p_len));
		if (used < SLOTS / 2) {
			Slot &s = slots[idx];
			s.start = p_start;
			s.len = p_len;
			s.hash = hash;
			s.name = r_name;
			used++;
		}
	}
};

} // namespace

Error ShaderLanguage::tokenize(const String &p_text, Vector<Token> *p_tokens, String *r_error, int *r_err_line, int *r_err_column) {
	(void)r_err_column; // columns are not counted
	ERR_FAIL_NULL_V(p_tokens, ERR_INVALID_PARAMETER);

	const CharType *text = p_text.ptr();
	int len = p_text.length();
	int line = 0;
	int pos = 0;
	ShlexNameCache names;

	// Tokens are written in place into an element the vector default-makes
	// (it grows its block by doubling on its own): appending a finished
	// token copies its name twice over, a reference count raised and
	// dropped each time, which cost more than reading it.
	int count = p_tokens->size();
	Error result = OK;

	while (pos < len) {
		// Blanks are the most common characters; skip them here, as
		// read_token would, without making a token for each.
		const CharType c = text[pos];
		if (c == ' ' || c == '\t' || c == '\r') {
			pos++;
			continue;
		}
		if (c == '\n') {
			line++;
			pos++;
			continue;
		}

		int start_line = line;
		int chars = 1;
		bool ranged = false;
		const Token tk = read_token(&text[pos], len - pos, line, chars, &ranged);

		if (tk.type == TK_ERROR && r_error) {
			*r_error = tk.text;
			// The line the bad token starts on; the same as the running count
			// for every error but an unterminated comment, which is reported
			// where it opened.
			if (r_err_line) {
				*r_err_line = start_line;
			}
			result = ERR_COMPILATION_FAILED;
			break;
		}
		if (tk.type != TK_EMPTY) {
			Token *out = nullptr;
			if (count == INT32_MAX || p_tokens->resize(count + 1) != OK || !(out = p_tokens->ptr())) {
				result = ERR_OUT_OF_MEMORY;
				break;
			}
			Token &dst = out[count++];
			dst.type = tk.type;
			dst.line = start_line;
			if (ranged) {
				names.get(text, pos, chars, dst.text);
			} else if (tk.text != StringName()) {
				dst.text = tk.text;
			}
		}
		pos += chars;
	}
	ERR_FAIL_COND_V(result == ERR_OUT_OF_MEMORY, ERR_OUT_OF_MEMORY);
	return result;
}

String ShaderLanguage::lex_debug(const String &p_code) {
	Vector<Token> tokens;
	String error;
	int err_line = 0;
	int err_col = 0;
	if (tokenize(p_code, &tokens, &error, &err_line, &err_col) != OK) {
		return error;
	}
	String ret;
	for (int i = 0; i < tokens.size(); i++) {
		const Token &tk = tokens[i];
		ret += String(token_names[tk.type]) + ":" + itos(tk.line) + ":" + itos(tk.col) + ":" + String(tk.text) + "\n";
	}
	return ret;
}

// ---- Syntax tree ----

ShaderLanguage::DataType ShaderLanguage::compute_node_type(Node *p_node) {
	ERR_FAIL_NULL_V(p_node, TYPE_VOID);
	switch (p_node->type) {
		case Node::TYPE_FUNCTION:
			return static_cast<FunctionNode *>(p_node)->return_type;
		case Node::TYPE_VARIABLE:
			return static_cast<VariableNode *>(p_node)->datatype_cache;
		case Node::TYPE_MEMBER:
			return static_cast<MemberNode *>(p_node)->datatype;
		case Node::TYPE_CONSTANT:
			return static_cast<ConstantNode *>(p_node)->datatype;
		case Node::TYPE_OPERATOR:
			return static_cast<OperatorNode *>(p_node)->return_cache;
		default:
			break;
	}
	ERR_FAIL_V(TYPE_VOID);
}

// ---- Parser cursor and node ownership ----

ShaderLanguage::Parser::Parser(const Vector<Token> &p_tokens) :
		tokens(p_tokens), pos(0), program(nullptr), node_block_used(NODE_BLOCK_SIZE) {
}

void *ShaderLanguage::Parser::alloc_node_memory(size_t p_size) {
	const size_t align = alignof(std::max_align_t);
	const size_t size = (p_size + align - 1) & ~(align - 1);
	ERR_FAIL_COND_V(size > NODE_BLOCK_SIZE, nullptr);
	if (node_block_used + size > NODE_BLOCK_SIZE) {
		void *block = Memory::alloc_static(NODE_BLOCK_SIZE, "shader nodes");
		ERR_FAIL_NULL_V(block, nullptr);
		node_blocks.push_back(block);
		node_block_used = 0;
	}
	void *mem = static_cast<uint8_t *>(node_blocks[node_blocks.size() - 1]) + node_block_used;
	node_block_used += size;
	return mem;
}

ShaderLanguage::Parser::~Parser() {
	clear_nodes();
}

void ShaderLanguage::Parser::clear_nodes() {
	// Nodes never delete each other, so creation order is as good as any.
	for (int i = 0; i < nodegc.size(); i++) {
		nodegc[i]->~Node();
	}
	nodegc.clear();
	for (int i = 0; i < node_blocks.size(); i++) {
		Memory::free_static(node_blocks[i]);
	}
	node_blocks.clear();
	node_block_used = NODE_BLOCK_SIZE;
	program = nullptr;
}

const ShaderLanguage::Token &ShaderLanguage::Parser::get_token(int ofs) const {
	static const Token outside(TK_ERROR);
	int64_t idx = int64_t(pos) + ofs;
	if (idx < 0 || idx >= tokens.size()) {
		return outside;
	}
	return tokens[int(idx)];
}

void ShaderLanguage::Parser::set_error(const String &p_error) {
	error = p_error;
}

void ShaderLanguage::Parser::get_error(String *r_error, int *r_line, int *r_column) const {
	if (r_error) {
		*r_error = error;
	}
	Token tk = get_token(0);
	if (r_line) {
		*r_line = tk.line;
	}
	if (r_column) {
		*r_column = tk.col;
	}
}
