/*************************************************************************/
/*  kl_tokenizer.h                                                       */
/*************************************************************************/
#ifndef VARLO_MODULES_RIVODUDA_KL_TOKENIZER_H
#define VARLO_MODULES_RIVODUDA_KL_TOKENIZER_H

// The parser never reads characters: it reads RIVoduda tokens through the
// abstract KLTokenizer, by offset from the current token, and moves on with
// advance(). Two sources serve it: KLTokenizerText lexes source text on
// demand through a small ring of token slots, and KLTokenizerBuffer serves the
// compiled "KLSC" token form, where every token reports column 0. Because the
// parser works the same over both, everything a token carries is fixed here.
//
// Index:
//   KLTokenizer        token set, display names, the accessor interface
//   KLTokenizerText    source text lexer (kl_tokenizer_text.cpp)
//   KLTokenizerBuffer  compiled token reader and writer (kl_tokenizer_buffer.cpp)

#include "core/error_list.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"
#include "core/vmap.h"
#include "modules/rivoduda/kl_functions.h"

class KLTokenizer {
public:
	// The token types, in their stored order: the compiled form keeps these
	// numbers, so the order never changes.
	enum Token {
		TK_EMPTY,
		TK_IDENTIFIER,
		TK_CONSTANT,
		TK_SELF,
		TK_BUILT_IN_TYPE,
		TK_BUILT_IN_FUNC,
		TK_OP_IN,
		TK_OP_EQUAL,
		TK_OP_NOT_EQUAL,
		TK_OP_LESS,
		TK_OP_LESS_EQUAL,
		TK_OP_GREATER,
		TK_OP_GREATER_EQUAL,
		TK_OP_AND,
		TK_OP_OR,
		TK_OP_NOT,
		TK_OP_ADD,
		TK_OP_SUB,
		TK_OP_MUL,
		TK_OP_DIV,
		TK_OP_MOD,
		TK_OP_SHIFT_LEFT,
		TK_OP_SHIFT_RIGHT,
		TK_OP_ASSIGN,
		TK_OP_ASSIGN_ADD,
		TK_OP_ASSIGN_SUB,
		TK_OP_ASSIGN_MUL,
		TK_OP_ASSIGN_DIV,
		TK_OP_ASSIGN_MOD,
		TK_OP_ASSIGN_SHIFT_LEFT,
		TK_OP_ASSIGN_SHIFT_RIGHT,
		TK_OP_ASSIGN_BIT_AND,
		TK_OP_ASSIGN_BIT_OR,
		TK_OP_ASSIGN_BIT_XOR,
		TK_OP_BIT_AND,
		TK_OP_BIT_OR,
		TK_OP_BIT_XOR,
		TK_OP_BIT_INVERT,
		TK_CF_IF,
		TK_CF_ELIF,
		TK_CF_ELSE,
		TK_CF_FOR,
		TK_CF_DO,
		TK_CF_WHILE,
		TK_CF_SWITCH,
		TK_CF_CASE,
		TK_CF_BREAK,
		TK_CF_CONTINUE,
		TK_CF_PASS,
		TK_CF_RETURN,
		TK_PR_FUNCTION,
		TK_PR_CLASS,
		TK_PR_EXTENDS,
		TK_PR_TOOL,
		TK_PR_STATIC,
		TK_PR_EXPORT,
		TK_PR_SETGET,
		TK_PR_CONST,
		TK_PR_VAR,
		TK_PR_PRELOAD,
		TK_PR_ASSERT,
		TK_PR_YIELD,
		TK_BRACKET_OPEN,
		TK_BRACKET_CLOSE,
		TK_CURLY_BRACKET_OPEN,
		TK_CURLY_BRACKET_CLOSE,
		TK_PARENTHESIS_OPEN,
		TK_PARENTHESIS_CLOSE,
		TK_COMMA,
		TK_SEMICOLON,
		TK_PERIOD,
		TK_QUESTION_MARK,
		TK_COLON,
		TK_NEWLINE, // payload: indentation of the line that follows
		TK_ERROR, // payload: the first lexical error's message
		TK_EOF,
		TK_CURSOR, // where code completion is asked for
		TK_MAX
	};

	// How a string literal was opened.
	enum StringMode {
		STRING_SINGLE_QUOTE,
		STRING_DOUBLE_QUOTE,
		STRING_MULTILINE
	};

protected:
	// Display names by token value; parser messages quote them.
	static const char *token_names[TK_MAX];

public:
	// The display name of a token type; "<error>" (reported) outside the set.
	static const char *get_token_name(Token p_token);
	// The built-in type names scripts may write, aliases included ("vec2"
	// beside "Vector2"), in the lexer's table order: entry p_index, with
	// 0 <= p_index < get_type_name_count(); r_type gets the type it names.
	// Null (reported) outside the table.
	static int get_type_name_count();
	static const char *get_type_name(int p_index, Variant::Type &r_type);

	// Value of a TK_CONSTANT token.
	virtual const Variant &get_token_constant(int p_offset = 0) const = 0;
	// Type of the token at the offset from the current one.
	virtual Token get_token(int p_offset = 0) const = 0;
	// Name of a TK_IDENTIFIER token.
	virtual StringName get_token_identifier(int p_offset = 0) const = 0;
	// Function of a TK_BUILT_IN_FUNC token.
	virtual KLFunctions::Function get_token_built_in_func(int p_offset = 0) const = 0;
	// Type of a TK_BUILT_IN_TYPE token.
	virtual Variant::Type get_token_type(int p_offset = 0) const = 0;
	// Source line, counting from 1.
	virtual int get_token_line(int p_offset = 0) const = 0;
	// Source column, counting from 0 (a tab is one column).
	virtual int get_token_column(int p_offset = 0) const = 0;
	// Indentation carried by a TK_NEWLINE token.
	virtual int get_token_line_indent(int p_offset = 0) const = 0;
	// Message of a TK_ERROR token.
	virtual String get_token_error(int p_offset = 0) const = 0;
	// Makes the token p_amount places ahead the current one; p_amount > 0.
	virtual void advance(int p_amount = 1) = 0;

	// The parser deletes either kind through a KLTokenizer pointer.
	virtual ~KLTokenizer() {}
};

// Lexes source text on demand: the ring holds the three tokens behind the
// current one, the current one, the four after it and the slot written next,
// so memory never grows with the text and advance(1) lexes one token.
class KLTokenizerText : public KLTokenizer {
public:
	// Tokens lexed ahead of the current one (the fourth is lexed, not served).
	enum {
		MAX_LOOKAHEAD = 4,
		TK_RB_SIZE = MAX_LOOKAHEAD * 2 + 1
	};

private:
	// One ring slot. Writing a token sets only the fields of its kind; the
	// accessors check the type before reading any of them.
	struct TokenData {
		Token type = TK_EMPTY;
		StringName identifier; // TK_IDENTIFIER
		Variant constant; // TK_CONSTANT; indentation for TK_NEWLINE; message for TK_ERROR
		union {
			Variant::Type vtype; // TK_BUILT_IN_TYPE
			KLFunctions::Function func; // TK_BUILT_IN_FUNC
		};
		int line = 0;
		int col = 0;
		TokenData() :
				vtype(Variant::NIL) {}
	};

	String code; // the source text
	int len = 0; // characters in code
	int code_pos = 0; // next character to read
	const CharType *_code = nullptr; // null for an empty text
	int line = 1;
	int column = 0;
	TokenData tk_rb[TK_RB_SIZE];
	int tk_rb_pos = 0; // the slot the next token goes to
	String last_error; // the first error's message
	bool error_flag = false; // set by the first error, cleared by set_code only

	// Token writers: each fills slot tk_rb_pos at the current line and
	// column and moves to the next slot.
	void _make_token(Token p_type);
	void _make_identifier(const StringName &p_identifier);
	void _make_built_in_func(KLFunctions::Function p_func);
	void _make_constant(const Variant &p_constant);
	void _make_type(const Variant::Type &p_type);
	void _make_newline(int p_spaces = 0);
	void _make_error(const String &p_error);

	// Lexes exactly one token into the ring; every path writes one slot.
	void _advance();

	// Character at code_pos + p_ofs, or 0 past the end of the text.
	inline CharType _peek(int p_ofs) const {
		int at = code_pos + p_ofs;
		return (at >= 0 && at < len) ? _code[at] : 0;
	}

	// Ring slot of an offset from the current token.
	inline int _slot(int p_offset) const {
		return (TK_RB_SIZE + tk_rb_pos + p_offset - MAX_LOOKAHEAD - 1) % TK_RB_SIZE;
	}

	// Moves over p_amount characters of one line.
	inline void _move(int p_amount) {
		code_pos += p_amount;
		column += p_amount;
	}

	// Lexers of one token each, entered at the token's first character.
	void _lex_string();
	void _lex_number();
	void _lex_word();
	// True when the p_len characters at code_pos spell p_word exactly.
	bool _word_is(int p_len, const char *p_word) const;

	// Character classes; only ASCII letters, digits and '_' make words.
	static bool _is_text_char(CharType c);
	static bool _is_number(CharType c);
	static bool _is_hex(CharType c);

public:
	// Takes the text and lexes its first MAX_LOOKAHEAD + 1 tokens; a text
	// given before leaves nothing behind.
	void set_code(const String &p_code);

	// Offsets -3 to 3 are served; anything else is reported.
	const Variant &get_token_constant(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	KLFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	void advance(int p_amount = 1) override;

	KLTokenizerText() {}
};

// ---- tokbuf ----
// Serves the compiled token form "KLSC" (version 3): identifiers and
// constants pooled in tables, a line table, and the token stream as 32-bit
// words (type in bits 0-7, payload from bit 8). Columns are not kept.
class KLTokenizerBuffer : public KLTokenizer {
public:
	enum {
		TOKEN_BYTE_MASK = 0x80, // first byte of a 4-byte token word
		TOKEN_BITS = 8, // payload shift in a token word
		TOKEN_MASK = (1 << TOKEN_BITS) - 1,
		TOKEN_LINE_BITS = 24, // column shift in a line word
		TOKEN_LINE_MASK = (1 << TOKEN_LINE_BITS) - 1,
	};

private:
	Vector<StringName> identifiers; // by index
	Vector<Variant> constants; // by index
	VMap<unsigned int, unsigned int> lines; // token index -> line word
	Vector<unsigned int> tokens; // token words in stream order
	Variant nil; // served by reference when a constant cannot be
	int token = 0; // the current token's index
	mutable int line_hint = 0; // line entry found last, tried first

	// Empties every table, so that a buffer read before leaves nothing behind.
	void _clear();
	// Fills `lines` from p_count 8-byte line table entries; for an index
	// given twice the later entry wins.
	Error _read_lines(const uint8_t *p_entries, int p_count);
	// The line word of the last line entry at or before token index
	// p_index; false when there is none.
	bool _get_line_word(int64_t p_index, unsigned int &r_word) const;

public:
	// Reads and checks a whole buffer, dropping what an earlier one left;
	// OK, ERR_INVALID_DATA, or the Variant decoder's error. A refused buffer
	// leaves partly filled tables: the caller treats it as unreadable.
	Error set_code_buffer(const Vector<uint8_t> &p_buffer);
	// Lexes source text and packs its tokens; empty (reported) on a lexical
	// error, or on a payload or line that does not fit its 24 bits.
	static Vector<uint8_t> parse_code_string(const String &p_code);

	// Any offset that lands inside the token stream is served.
	const Variant &get_token_constant(int p_offset = 0) const override;
	Token get_token(int p_offset = 0) const override;
	StringName get_token_identifier(int p_offset = 0) const override;
	KLFunctions::Function get_token_built_in_func(int p_offset = 0) const override;
	Variant::Type get_token_type(int p_offset = 0) const override;
	int get_token_line(int p_offset = 0) const override;
	int get_token_column(int p_offset = 0) const override;
	int get_token_line_indent(int p_offset = 0) const override;
	String get_token_error(int p_offset = 0) const override;
	void advance(int p_amount = 1) override;

	KLTokenizerBuffer() {}
};
// ---- end tokbuf ----

#endif // VARLO_MODULES_RIVODUDA_KL_TOKENIZER_H
