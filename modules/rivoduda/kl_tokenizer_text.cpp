/*************************************************************************/
/*  kl_tokenizer_text.cpp                                                */
/*************************************************************************/
#include "modules/rivoduda/kl_tokenizer.h"

#include "core/error_macros.h"
#include "core/path_db.h"

// The lexer reads one token per _advance() into a ring of nine slots, so
// the parser's look-ahead and look-behind cost no list of the whole text.
// A lexical error is sticky: every later token repeats it at its position,
// so the parser reports the first one however far it reads on.

namespace {

// A reserved word and its token.
struct _kws {
	KLTokenizer::Token token;
	const char *text;
};

// Searched in order; "func" and "function" are the same token, and the word
// operators the same tokens as "&&", "||" and "!".
const _kws keyword_list[] = {
	{ KLTokenizer::TK_OP_IN, "in" },
	{ KLTokenizer::TK_OP_NOT, "not" },
	{ KLTokenizer::TK_OP_OR, "or" },
	{ KLTokenizer::TK_OP_AND, "and" },
	{ KLTokenizer::TK_PR_FUNCTION, "func" },
	{ KLTokenizer::TK_PR_FUNCTION, "function" },
	{ KLTokenizer::TK_PR_CLASS, "class" },
	{ KLTokenizer::TK_PR_EXTENDS, "extends" },
	{ KLTokenizer::TK_PR_TOOL, "tool" },
	{ KLTokenizer::TK_PR_STATIC, "static" },
	{ KLTokenizer::TK_PR_EXPORT, "export" },
	{ KLTokenizer::TK_PR_SETGET, "setget" },
	{ KLTokenizer::TK_PR_VAR, "var" },
	{ KLTokenizer::TK_PR_PRELOAD, "preload" },
	{ KLTokenizer::TK_PR_ASSERT, "assert" },
	{ KLTokenizer::TK_PR_YIELD, "yield" },
	{ KLTokenizer::TK_PR_CONST, "const" },
	{ KLTokenizer::TK_CF_IF, "if" },
	{ KLTokenizer::TK_CF_ELIF, "elif" },
	{ KLTokenizer::TK_CF_ELSE, "else" },
	{ KLTokenizer::TK_CF_FOR, "for" },
	{ KLTokenizer::TK_CF_WHILE, "while" },
	{ KLTokenizer::TK_CF_DO, "do" },
	{ KLTokenizer::TK_CF_SWITCH, "switch" },
	{ KLTokenizer::TK_CF_BREAK, "break" },
	{ KLTokenizer::TK_CF_CONTINUE, "continue" },
	{ KLTokenizer::TK_CF_RETURN, "return" },
	{ KLTokenizer::TK_CF_PASS, "pass" },
	{ KLTokenizer::TK_SELF, "self" },
};

// A built-in type name and its type; the short aliases name the same types.
struct _bit {
	Variant::Type type;
	const char *text;
};

// Matching is by exact case: "Vector2" is a type, "vector2" a plain identifier. A position in this
// list is also the index get_type_name() takes, so VECTOR2 answers at both 4 and 5.
const _bit type_list[] = {
	{ Variant::BOOL, "bool" },
	{ Variant::INT, "int" },
	{ Variant::REAL, "float" },
	{ Variant::STRING, "String" },
	{ Variant::VECTOR2, "vec2" },
	{ Variant::VECTOR2, "Vector2" },
	{ Variant::RECT2, "Rect2" },
	{ Variant::MATRIX32, "Matrix32" },
	{ Variant::MATRIX32, "mat32" },
	{ Variant::VECTOR3, "vec3" },
	{ Variant::VECTOR3, "Vector3" },
	{ Variant::_AABB, "AABB" },
	{ Variant::_AABB, "Rect3" },
	{ Variant::PLANE, "Plane" },
	{ Variant::QUAT, "Quat" },
	{ Variant::MATRIX3, "mat3" },
	{ Variant::MATRIX3, "Matrix3" },
	{ Variant::TRANSFORM, "trn" },
	{ Variant::TRANSFORM, "Transform" },
	{ Variant::COLOR, "Color" },
	{ Variant::IMAGE, "Image" },
	{ Variant::_RID, "RID" },
	{ Variant::OBJECT, "Object" },
	{ Variant::INPUT_EVENT, "InputEvent" },
	{ Variant::NODE_PATH, "NodePath" },
	{ Variant::DICTIONARY, "dict" },
	{ Variant::DICTIONARY, "Dictionary" },
	{ Variant::ARRAY, "Array" },
	{ Variant::RAW_ARRAY, "RawArray" },
	{ Variant::INT_ARRAY, "IntArray" },
	{ Variant::REAL_ARRAY, "FloatArray" },
	{ Variant::STRING_ARRAY, "StringArray" },
	{ Variant::VECTOR2_ARRAY, "Vector2Array" },
	{ Variant::VECTOR3_ARRAY, "Vector3Array" },
	{ Variant::COLOR_ARRAY, "ColorArray" },
};

} // namespace

int KLTokenizer::get_type_name_count() {
	return int(sizeof(type_list) / sizeof(type_list[0]));
}

// Valid indices run from 0 to get_type_name_count() - 1; any other returns nullptr and leaves
// r_type untouched.
const char *KLTokenizer::get_type_name(int p_index, Variant::Type &r_type) {
	ERR_FAIL_INDEX_V(p_index, get_type_name_count(), nullptr);
	r_type = type_list[p_index].type;
	return type_list[p_index].text;
}

bool KLTokenizerText::_is_text_char(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool KLTokenizerText::_is_number(CharType c) {
	return c >= '0' && c <= '9';
}

bool KLTokenizerText::_is_hex(CharType c) {
	return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/* Token writers */

void KLTokenizerText::_make_token(Token p_type) {
	// A slot is reused without clearing, so the payload of an older token may still sit in it;
	// that is why the payload getters check the type first. The position stored is the lexer's at
	// this moment, so a caller that moves before this call reports a later column.
	TokenData &tk = tk_rb[tk_rb_pos];
	tk.type = p_type;
	tk.line = line;
	tk.col = column;
	tk_rb_pos = (tk_rb_pos + 1) % TK_RB_SIZE;
}

// The payload goes in before _make_token(), which steps tk_rb_pos on; written afterwards it would
// land in the next token's slot. The other writers keep the same order.
void KLTokenizerText::_make_identifier(const StringName &p_identifier) {
	tk_rb[tk_rb_pos].identifier = p_identifier;
	_make_token(TK_IDENTIFIER);
}

void KLTokenizerText::_make_built_in_func(KLFunctions::Function p_func) {
	tk_rb[tk_rb_pos].func = p_func;
	_make_token(TK_BUILT_IN_FUNC);
}

void KLTokenizerText::_make_constant(const Variant &p_constant) {
	tk_rb[tk_rb_pos].constant = p_constant;
	_make_token(TK_CONSTANT);
}

void KLTokenizerText::_make_type(const Variant::Type &p_type) {
	tk_rb[tk_rb_pos].vtype = p_type;
	_make_token(TK_BUILT_IN_TYPE);
}

// The indentation travels in the constant field, but under TK_NEWLINE: get_token_line_indent()
// reads it, while get_token_constant() refuses it.
void KLTokenizerText::_make_newline(int p_spaces) {
	tk_rb[tk_rb_pos].constant = p_spaces;
	_make_token(TK_NEWLINE);
}

void KLTokenizerText::_make_error(const String &p_error) {
	error_flag = true;
	last_error = p_error;
	tk_rb[tk_rb_pos].constant = p_error;
	_make_token(TK_ERROR);
}

/* Lexing */

bool KLTokenizerText::_word_is(int p_len, const char *p_word) const {
	// The test for 0 inside the loop stops at the end of a shorter p_word, and the final one
	// refuses a longer: the text "func" matches four letters of "function", then finds 't' at
	// index 4 and fails.
	const CharType *w = _code + code_pos;
	for (int i = 0; i < p_len; i++) {
		if (p_word[i] == 0 || CharType((unsigned char)p_word[i]) != w[i])
			return false;
	}
	return p_word[p_len] == 0;
}

// Writes one token per call. What makes no token, such as blanks and joined lines, goes round the
// loop again with "continue".
void KLTokenizerText::_advance() {
	if (error_flag) {
		// Sticky: the same message at the first error's position.
		_make_error(last_error);
		return;
	}

	while (true) {
		// The position stays put at the end, so further calls give further TK_EOF tokens and the
		// look-ahead can always be filled. Testing this first also keeps the null _code of an
		// empty text from being read.
		if (code_pos >= len) {
			_make_token(TK_EOF);
			return;
		}

		const CharType c = _code[code_pos];
		switch (c) {
			case 0:
				// A NUL inside the text is not the end of the script: ending
				// here would let a parse succeed on a silently cut text.
				_make_error("Unknown character");
				return;
			case ' ':
			case '\t':
			case '\r': // only a line feed ends a line
				_move(1);
				continue;
			case '#': {
				// The EOF after a trailing comment keeps the column of '#'.
				int i = code_pos;
				while (i < len && _code[i] != '\n' && _code[i] != 0)
					i++;
				if (i >= len) {
					code_pos = len;
					_make_token(TK_EOF);
					return;
				}
				if (_code[i] == 0) {
					_move(i - code_pos);
					_make_error("Unknown character");
					return;
				}
				code_pos = i;
			}
				[[fallthrough]];
			case '\n': {
				line++;
				code_pos++;
				column = 0;
				// The indentation is counted here and skipped as whitespace
				// by the next token.
				int spaces = 0;
				// A tab counts as one, the same as a space: two tabs before a word give 2. A blank
				// line gets a TK_NEWLINE of its own.
				while (_peek(spaces) == ' ' || _peek(spaces) == '\t')
					spaces++;
				_make_newline(spaces);
				return;
			}
			case '\\':
				// Joins the next line to this one: no TK_NEWLINE is made, and the blanks that
				// follow are not counted as indentation. Only a carriage return may stand between
				// the backslash and the line feed; a space there is an error.
				_move(1);
				if (_peek(0) == '\r')
					_move(1);
				if (_peek(0) != '\n') {
					_make_error("Expected newline after '\\'.");
					return;
				}
				code_pos++;
				line++;
				column = 0;
				while (_peek(0) == ' ' || _peek(0) == '\t')
					_move(1);
				continue;
			case '!':
				if (_peek(1) == '=') {
					_make_token(TK_OP_NOT_EQUAL);
					_move(2);
				} else {
					_make_token(TK_OP_NOT);
					_move(1);
				}
				return;
			case '%':
				if (_peek(1) == '=') {
					_make_token(TK_OP_ASSIGN_MOD);
					_move(2);
				} else {
					_make_token(TK_OP_MOD);
					_move(1);
				}
				return;
			case '&':
				if (_peek(1) == '&') {
					_make_token(TK_OP_AND);
					_move(2);
				} else if (_peek(1) == '=') {
					_make_token(TK_OP_ASSIGN_BIT_AND);
					_move(2);
				} else {
					_make_token(TK_OP_BIT_AND);
					_move(1);
				}
				return;
			case '|':
				if (_peek(1) == '|') {
					_make_token(TK_OP_OR);
					_move(2);
				} else if (_peek(1) == '=') {
					_make_token(TK_OP_ASSIGN_BIT_OR);
					_move(2);
				} else {
					_make_token(TK_OP_BIT_OR);
					_move(1);
				}
				return;
			case '*':
			case '+':
			case '-':
			case '/':
			case '^':
			case '=': {
				// Each of these has one "<op>=" form; '=' doubles as "==".
				static const Token plain[] = { TK_OP_MUL, TK_OP_ADD, TK_OP_SUB, TK_OP_DIV, TK_OP_BIT_XOR, TK_OP_ASSIGN };
				static const Token with_eq[] = { TK_OP_ASSIGN_MUL, TK_OP_ASSIGN_ADD, TK_OP_ASSIGN_SUB, TK_OP_ASSIGN_DIV, TK_OP_ASSIGN_BIT_XOR, TK_OP_EQUAL };
				// k indexes both tables, so their order and this chain must change together. For
				// "+=" k is 1 and with_eq[1] is TK_OP_ASSIGN_ADD; for "==" k is 5 and with_eq[5]
				// is TK_OP_EQUAL.
				const int k = c == '*' ? 0 : c == '+' ? 1
						: c == '-'                    ? 2
						: c == '/'                    ? 3
						: c == '^'                    ? 4
													  : 5;
				if (_peek(1) == '=') {
					_make_token(with_eq[k]);
					_move(2);
				} else {
					_make_token(plain[k]);
					_move(1);
				}
				return;
			}
			case '<':
			case '>': {
				const bool lt = c == '<';
				// The three-character form has to be tried before the two-character one: "<<="
				// would otherwise come out as TK_OP_SHIFT_LEFT followed by TK_OP_ASSIGN.
				if (_peek(1) == '=') {
					_make_token(lt ? TK_OP_LESS_EQUAL : TK_OP_GREATER_EQUAL);
					_move(2);
				} else if (_peek(1) == c && _peek(2) == '=') {
					_make_token(lt ? TK_OP_ASSIGN_SHIFT_LEFT : TK_OP_ASSIGN_SHIFT_RIGHT);
					_move(3);
				} else if (_peek(1) == c) {
					_make_token(lt ? TK_OP_SHIFT_LEFT : TK_OP_SHIFT_RIGHT);
					_move(2);
				} else {
					_make_token(lt ? TK_OP_LESS : TK_OP_GREATER);
					_move(1);
				}
				return;
			}
			case '(':
				_make_token(TK_PARENTHESIS_OPEN);
				_move(1);
				return;
			case ')':
				_make_token(TK_PARENTHESIS_CLOSE);
				_move(1);
				return;
			case '[':
				_make_token(TK_BRACKET_OPEN);
				_move(1);
				return;
			case ']':
				_make_token(TK_BRACKET_CLOSE);
				_move(1);
				return;
			case '{':
				_make_token(TK_CURLY_BRACKET_OPEN);
				_move(1);
				return;
			case '}':
				_make_token(TK_CURLY_BRACKET_CLOSE);
				_move(1);
				return;
			case ',':
				_make_token(TK_COMMA);
				_move(1);
				return;
			case ':':
				_make_token(TK_COLON);
				_move(1);
				return;
			case ';':
				_make_token(TK_SEMICOLON);
				_move(1);
				return;
			case '?':
				_make_token(TK_QUESTION_MARK);
				_move(1);
				return;
			case '~':
				_make_token(TK_OP_BIT_INVERT);
				_move(1);
				return;
			case 0xFFFF:
				_make_token(TK_CURSOR);
				_move(1);
				return;
			case '.':
				if (_is_number(_peek(1))) {
					_lex_number();
				} else {
					_make_token(TK_PERIOD);
					_move(1);
				}
				return;
			case '"':
			case '\'':
			case '@':
				_lex_string();
				return;
			default:
				// Digits are tested first because _is_text_char() accepts them as well; the other
				// way round "42" would reach _lex_word() and become an identifier.
				if (_is_number(c)) {
					_lex_number();
				} else if (_is_text_char(c)) {
					_lex_word();
				} else {
					_make_error("Unknown character");
				}
				return;
		}
	}
}

// Works in two passes: the first builds the unescaped text while only the index i runs ahead, the
// second moves the position and counts lines. A leading '@' makes the result a NodePath.
void KLTokenizerText::_lex_string() {
	bool is_node_path = false;
	if (_peek(0) == '@') {
		if (_peek(1) != '"' && _peek(1) != '\'') {
			_make_error("Unexpected '@'");
			return;
		}
		_move(1);
		is_node_path = true;
	}

	StringMode mode;
	int i;
	// Only double quotes have a multiline form. Two of them without a third read as an empty
	// string, while three single quotes read as an empty string and the start of another.
	if (_peek(0) == '\'') {
		mode = STRING_SINGLE_QUOTE;
		i = 1;
	} else if (_peek(1) == '"' && _peek(2) == '"') {
		mode = STRING_MULTILINE;
		i = 3;
	} else {
		mode = STRING_DOUBLE_QUOTE;
		i = 1;
	}

	// Nothing moves until the literal is complete, so an error names the
	// opening quote.
	String str;
	while (true) {
		const CharType c = _peek(i);
		if (c == 0) {
			_make_error("Unterminated String");
			return;
		}
		if (mode == STRING_SINGLE_QUOTE && c == '\'')
			break;
		if (mode == STRING_DOUBLE_QUOTE && c == '"')
			break;
		if (mode == STRING_MULTILINE && c == '"' && _peek(i + 1) == '"' && _peek(i + 2) == '"') {
			i += 2;
			break;
		}
		if (mode != STRING_MULTILINE && c == '\n') {
			_make_error("Unexpected EOL at String.");
			return;
		}
		// The escaped character is consumed together with its backslash, so an escaped quote never
		// reaches the closing tests above and does not end the literal.
		if (c == '\\') {
			const CharType e = _peek(i + 1);
			CharType res = 0;
			switch (e) {
				case 0:
					_make_error("Unterminated String");
					return;
				case '"':
				case '\'':
				case '/':
				case '\\':
					res = e;
					break;
				case 'a':
					res = 7;
					break;
				case 'b':
					res = 8;
					break;
				case 'f':
					res = 12;
					break;
				case 'n':
					res = 10;
					break;
				case 'r':
					res = 13;
					break;
				case 't':
					res = 9;
					break;
				case 'v':
					res = 11;
					break;
				case 'u': {
					// Four hexadecimal digits, high first: one 16-bit code.
					for (int j = 0; j < 4; j++) {
						const CharType h = _peek(i + 2 + j);
						if (h == 0) {
							_make_error("Unterminated String");
							return;
						}
						if (!_is_hex(h)) {
							_make_error("Malformed hex constant in string");
							return;
						}
						// Setting bit 0x20 turns 'A' to 'F' into lower case, so 'F' and 'f' both
						// give 15. Each digit shifts the earlier ones up by four bits: 0041 runs
						// through 0, 0 and 4 and ends at 0x41, the letter A.
						const int v = h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10;
						res = (res << 4) | v;
					}
					i += 4;
					break;
				}
				default:
					_make_error("Invalid escape sequence");
					return;
			}
			str += res;
			i++;
		} else {
			str += c;
		}
		i++;
	}

	// Stand on the closing quote; line feeds of a multiline literal are
	// line breaks of the text.
	for (int k = 0; k < i; k++) {
		// The constant made after this loop therefore carries the line and column of the closing
		// quote: "ab" with its opening quote at column 4 is reported at 7.
		if (_code[code_pos] == '\n') {
			line++;
			column = 0;
			code_pos++;
		} else {
			_move(1);
		}
	}
	if (is_node_path)
		_make_constant(NodePath(str));
	else
		_make_constant(str);
	_move(1);
}

void KLTokenizerText::_lex_number() {
	bool period_found = false;
	bool exponent_found = false;
	bool hexa_found = false;

	int i = 0;
	while (true) {
		const CharType c = _peek(i);
		if (c == '.') {
			// A period in a hexadecimal literal would only read as 0.
			if (period_found || exponent_found || hexa_found) {
				_make_error("Invalid numeric constant at '.'");
				return;
			}
			period_found = true;
		} else if (c == 'x') {
			// An 'x' is accepted only as the second character, after a '0': "0x1F" passes, while
			// "1x" and "00x1" are errors.
			if (i != 1 || _peek(0) != '0') {
				_make_error("Invalid numeric constant at 'x'");
				return;
			}
			// From here on an 'e' is a hexadecimal digit and opens no exponent: "0x1e" is 30, and
			// in "0x1e-1" the minus ends the literal.
			hexa_found = true;
		} else if (!hexa_found && c == 'e') {
			if (exponent_found) {
				_make_error("Invalid numeric constant at 'e'");
				return;
			}
			exponent_found = true;
		} else if (_is_number(c) || (hexa_found && _is_hex(c))) {
			// a digit
		} else if ((c == '-' || c == '+') && exponent_found && _peek(i - 1) == 'e') {
			// The exponent's sign, only right after the 'e': "2e3-y" is a
			// subtraction, not a malformed literal.
		} else {
			break;
		}
		i++;
	}

	// i is at least 1 here, since _advance() calls this on a digit or on a period followed by one.
	// The last character must be a digit, which refuses "1.", "2e-" and a bare "0x".
	const CharType last = _peek(i - 1);
	if (!(_is_number(last) || (hexa_found && _is_hex(last)))) {
		_make_error("Invalid numeric constant: " + String(_code + code_pos, i));
		return;
	}

	// The text is taken before _move() changes code_pos. The constants are made after it, so a
	// number reports the column just past its end: "42" at column 4 is reported at 6.
	const String text(_code + code_pos, i);
	_move(i);
	if (hexa_found) {
		_make_constant(text.hex_to_int());
	} else if (period_found || exponent_found) {
		// Literals carry single precision.
		_make_constant(real_t(text.to_double()));
	} else {
		_make_constant(text.to_int());
	}
}

// Looks up the longest run of word characters as a whole: literals, type names, built-in
// functions, keywords, and otherwise an identifier. The first match wins, so a name present in two
// lists belongs to the earlier one.
void KLTokenizerText::_lex_word() {
	int l = 0;
	while (_is_text_char(_peek(l)))
		l++;

	if (_word_is(l, "null")) {
		_make_constant(Variant());
	} else if (_word_is(l, "true")) {
		_make_constant(true);
	} else if (_word_is(l, "false")) {
		_make_constant(false);
	} else {
		bool found = false;
		for (const _bit &t : type_list) {
			if (_word_is(l, t.text)) {
				_make_type(t.type);
				found = true;
				break;
			}
		}
		for (int f = 0; !found && f < KLFunctions::FUNC_MAX; f++) {
			if (_word_is(l, KLFunctions::get_func_name(KLFunctions::Function(f)))) {
				_make_built_in_func(KLFunctions::Function(f));
				found = true;
			}
		}
		for (int k = 0; !found && k < int(sizeof(keyword_list) / sizeof(keyword_list[0])); k++) {
			if (_word_is(l, keyword_list[k].text)) {
				_make_token(keyword_list[k].token);
				found = true;
			}
		}
		if (!found)
			_make_identifier(StringName(String(_code + code_pos, l)));
	}
	// Moving last gives the token the column of the word's first character, and keeps code_pos in
	// place for the _word_is() calls and the identifier text above.
	_move(l);
}

/* Interface */

void KLTokenizerText::set_code(const String &p_code) {
	// A tokenizer used before keeps nothing of the old text: its slots would
	// otherwise be served as the tokens behind the new first one.
	for (int i = 0; i < TK_RB_SIZE; i++)
		tk_rb[i] = TokenData();
	// _code points into the text held by code, so code must be set first and left alone while
	// tokens are read.
	code = p_code;
	len = code.length();
	_code = len ? code.c_str() : nullptr;
	code_pos = 0;
	line = 1;
	column = 0;
	tk_rb_pos = 0;
	last_error = String();
	error_flag = false;
	// Reads the first token and the MAX_LOOKAHEAD tokens after it, so offset 0 is valid at once
	// without a call to advance().
	for (int i = 0; i < MAX_LOOKAHEAD + 1; i++)
		_advance();
}

// Offset 0 is the current token, negative offsets look back and positive ones ahead; both bounds
// are exclusive. An offset outside them yields TK_ERROR, the same type a lexical error has.
KLTokenizer::Token KLTokenizerText::get_token(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, TK_ERROR);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, TK_ERROR);
	return tk_rb[_slot(p_offset)].type;
}

int KLTokenizerText::get_token_line(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, -1);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, -1);
	return tk_rb[_slot(p_offset)].line;
}

int KLTokenizerText::get_token_column(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, -1);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, -1);
	return tk_rb[_slot(p_offset)].col;
}

// The reference points into the ring and holds its value only until advance() reuses the slot, so
// copy the Variant to keep it. After a failed check it refers to slot 0, whose value then means
// nothing.
const Variant &KLTokenizerText::get_token_constant(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, tk_rb[0].constant);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, tk_rb[0].constant);
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_CONSTANT, tk_rb[0].constant);
	return tk_rb[ofs].constant;
}

StringName KLTokenizerText::get_token_identifier(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, StringName());
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, StringName());
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_IDENTIFIER, StringName());
	return tk_rb[ofs].identifier;
}

KLFunctions::Function KLTokenizerText::get_token_built_in_func(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, KLFunctions::FUNC_MAX);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, KLFunctions::FUNC_MAX);
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_BUILT_IN_FUNC, KLFunctions::FUNC_MAX);
	return tk_rb[ofs].func;
}

Variant::Type KLTokenizerText::get_token_type(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, Variant::NIL);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, Variant::NIL);
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_BUILT_IN_TYPE, Variant::NIL);
	return tk_rb[ofs].vtype;
}

// Answers 0 both for a line without indentation and for a token that is no newline, so look at
// get_token() first.
int KLTokenizerText::get_token_line_indent(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, 0);
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, 0);
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_NEWLINE, 0);
	return tk_rb[ofs].constant;
}

String KLTokenizerText::get_token_error(int p_offset) const {
	ERR_FAIL_COND_V(p_offset <= -MAX_LOOKAHEAD, String());
	ERR_FAIL_COND_V(p_offset >= MAX_LOOKAHEAD, String());
	const int ofs = _slot(p_offset);
	ERR_FAIL_COND_V(tk_rb[ofs].type!=TK_ERROR, String());
	return tk_rb[ofs].constant;
}

// Each step lexes one new token at the far end of the look-ahead and shifts the window by one, so
// the current token becomes offset -1. Going back is done by offset; zero and negative amounts are
// refused.
void KLTokenizerText::advance(int p_amount) {
	ERR_FAIL_COND(p_amount <=0);
	for (int i = 0; i < p_amount; i++)
		_advance();
}
