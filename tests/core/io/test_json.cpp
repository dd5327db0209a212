/*************************************************************************/
/*  test_json.cpp                                                        */
/*************************************************************************/
#include "core/io/json.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using varlo_test::str;

// One exact text per value, shared with the peer below so that the two can
// be compared as strings: numbers as "%.17g" of the double (every bit shows),
// text with everything outside printable ASCII as \uXXXX (or \UXXXXXXXX),
// members sorted by key code points. An INT would show as "int:", which no
// JSON reading may produce.
void canon_text(const String &p_str, std::string &r_out) {
	r_out += '"';
	const CharType *c = p_str.c_str();
	for (int i = 0; i < p_str.length(); i++) { // embedded NULs included
		const uint32_t code = uint32_t(c[i]);
		char buf[16];
		if (code >= 32 && code < 127 && code != '"' && code != '\\') {
			r_out += char(code);
			continue;
		}
		snprintf(buf, sizeof(buf), code <= 0xFFFF ? "\\u%04x" : "\\U%08x", code);
		r_out += buf;
	}
	r_out += '"';
}

std::string canon(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "null";
		case Variant::BOOL:
			return p_value.operator bool() ? "true" : "false";
		case Variant::INT:
			return "int:" + std::to_string(p_value.operator int64_t());
		case Variant::REAL: {
			char buf[64];
			snprintf(buf, sizeof(buf), "%.17g", p_value.operator double());
			return buf;
		}
		case Variant::STRING: {
			std::string s;
			canon_text(p_value, s);
			return s;
		}
		case Variant::ARRAY: {
			Array a = p_value;
			std::string s = "[";
			for (int i = 0; i < a.size(); i++)
				s += (i ? "," : "") + canon(a[i]);
			return s + "]";
		}
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			List<Variant> keys;
			d.get_key_list(&keys);
			std::vector<std::pair<std::wstring, Variant> > sorted;
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				String k = E->get();
				sorted.push_back({ std::wstring(k.c_str(), k.length()), E->get() });
			}
			std::sort(sorted.begin(), sorted.end(), [](const std::pair<std::wstring, Variant> &a, const std::pair<std::wstring, Variant> &b) { return a.first < b.first; });
			std::string s = "{";
			for (size_t i = 0; i < sorted.size(); i++) {
				if (i)
					s += ",";
				canon_text(sorted[i].second, s);
				s += ":" + canon(d[sorted[i].second]);
			}
			return s + "}";
		}
		default:
			return "type:" + std::to_string(int(p_value.get_type()));
	}
}

// The peer: python3's json module, strict (NaN and Infinity refused), with
// the same exact value text as canon(). Gives, per document, "accept <value>"
// or "refuse". Fails the test, with the reason, when python3 cannot run.
const char *const PEER_SCRIPT = R"PY(
import json, sys
sys.setrecursionlimit(5000) # deep enough for the nesting cases below the cap
def refuse_constant(name):
    raise ValueError(name)
def num(x):
    try:
        f = float(x)
    except OverflowError:
        f = float('inf') if x > 0 else float('-inf')
    return '%.17g' % f
def text(t):
    out = []
    for ch in t:
        o = ord(ch)
        if 32 <= o < 127 and ch not in '"\\':
            out.append(ch)
        elif o <= 0xffff:
            out.append('\\u%04x' % o)
        else:
            out.append('\\U%08x' % o)
    return '"' + ''.join(out) + '"'
def canon(v):
    if v is None: return 'null'
    if v is True: return 'true'
    if v is False: return 'false'
    if isinstance(v, (int, float)): return num(v)
    if isinstance(v, str): return text(v)
    if isinstance(v, list): return '[' + ','.join(canon(e) for e in v) + ']'
    return '{' + ','.join(text(k) + ':' + canon(v[k]) for k in sorted(v)) + '}'
for line in open(sys.argv[1]):
    doc = bytes.fromhex(line.strip()).decode('utf-8')
    try:
        print('accept ' + canon(json.loads(doc, parse_constant=refuse_constant)))
    except (ValueError, RecursionError):
        print('refuse')
)PY";

bool write_file(const std::string &p_path, const std::string &p_data) {
	FILE *f = fopen(p_path.c_str(), "wb");
	if (!f)
		return false;
	const bool ok = fwrite(p_data.data(), 1, p_data.size(), f) == p_data.size();
	return (fclose(f) == 0) && ok;
}

bool run_json_peer(const std::vector<std::string> &p_docs, std::vector<std::string> &r_verdicts, std::string &r_why) {
	varlo_test::TempDir dir;
	if (!dir.make("varlo-json-peer-")) {
		r_why = "cannot make a scratch directory";
		return false;
	}
	const std::string script = dir.file("peer.py");
	const std::string docs = dir.file("docs.hex");
	std::string hex;
	static const char digits[] = "0123456789abcdef";
	for (const std::string &d : p_docs) {
		for (unsigned char ch : d) {
			hex += digits[ch >> 4];
			hex += digits[ch & 15];
		}
		hex += '\n';
	}
	bool ok = write_file(script, PEER_SCRIPT) && write_file(docs, hex);
	if (!ok)
		r_why = "cannot write the peer's input";
	if (ok) {
		int status = 0;
		const std::string out = varlo_test::run_command("python3 " + script + " " + docs + " 2>&1", &status);
		size_t from = 0;
		r_verdicts.clear();
		while (from < out.size()) {
			size_t end = out.find('\n', from);
			if (end == std::string::npos)
				end = out.size();
			r_verdicts.push_back(out.substr(from, end - from));
			from = end + 1;
		}
		if (status != 0 || r_verdicts.size() != p_docs.size()) {
			r_why = "python3 (needed as the JSON peer) did not run: " + out.substr(0, 400);
			ok = false;
		}
	}
	return ok;
}

} // namespace

TEST(JSON, Print) {
	Dictionary empty;
	Dictionary int_key;
	int_key[1] = 2.5;
	Dictionary escapes;
	escapes["s"] = "q\"b\\t\t'?\x01";
	Dictionary values(true); // one key each, so key order does not matter
	Array list;
	list.push_back(Variant());
	list.push_back(true);
	list.push_back(false);
	list.push_back(-3);
	list.push_back(2.0);
	list.push_back(0.1234567);
	list.push_back(Vector2(1, 2));
	Dictionary nested;
	nested["k"] = list;
	DVector<int> ints;
	ints.push_back(1);
	ints.push_back(2);
	DVector<float> reals;
	reals.push_back(0.5f);
	DVector<String> strings;
	strings.push_back("a\"");
	Dictionary typed;
	typed["i"] = ints;
	Dictionary typed_r;
	typed_r["r"] = reals;
	Dictionary typed_s;
	typed_s["s"] = strings;
	Dictionary raw;
	raw["b"] = DVector<uint8_t>();
	// Containers inside containers, a long text among them.
	Dictionary inner;
	inner["t"] = "a text longer than a short one, with \"quotes\"";
	Array inner_list;
	inner_list.push_back(inner);
	inner_list.push_back(Array());
	inner_list.push_back(Dictionary());
	Dictionary deep;
	deep["d"] = inner_list;

	struct Row {
		const char *name;
		Dictionary dict;
		const char *json;
	};
	const Row rows[] = {
		{ "empty", empty, "{}" },
		{ "int key is a string", int_key, "{\"1\":2.5}" },
		{ "escapes", escapes, "{\"s\":\"q\\\"b\\\\t\\t'?\x01\"}" },
		{ "values and the text form of others", nested, "{\"k\":[null, true, false, -3, 2, 0.123457, \"1,2\"]}" },
		{ "int array", typed, "{\"i\":[1, 2]}" },
		{ "real array", typed_r, "{\"r\":[0.5]}" },
		{ "string array", typed_s, "{\"s\":[\"a\\\"\"]}" },
		{ "raw array as its text", raw, "{\"b\":\"[RawArray]\"}" },
		{ "nested", deep, "{\"d\":[{\"t\":\"a text longer than a short one, with \\\"quotes\\\"\"}, [], {}]}" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(str(JSON::print(r.dict)), r.json);
	}

	// Two keys: ", " between pairs, in key order (INT 0 and 1: buckets 0, 1).
	Dictionary two(true);
	two[1] = "b";
	two[0] = "a";
	EXPECT_EQ(str(JSON::print(two)), "{\"0\":\"a\", \"1\":\"b\"}");
}

TEST(JSON, PrintStopsAtAContainerThatHoldsItself) {
	Dictionary d(true);
	d["me"] = d;
	EXPECT_EQ(str(JSON::print(d)), "{\"me\":null}");
	Array a(true);
	a.push_back(a);
	Dictionary holder;
	holder["a"] = a;
	EXPECT_EQ(str(JSON::print(holder)), "{\"a\":[null]}");
	d.clear(); // break the cycles so the bodies are freed
	a.clear();
}

// A NUL inside a text printed raw would end the JSON text for the reader,
// losing the rest of the text and every member after it; it prints as an
// escape that reads back as the same code point.
TEST(JSON, PrintKeepsNulInTexts) {
	const char *json = "{\"a\\u0000b\":\"x\\u0000y\"}";
	Dictionary d;
	String err_str;
	int err_line;
	ASSERT_EQ(JSON::parse(json, d, err_str, err_line), OK);
	ASSERT_EQ(d.size(), 1);
	EXPECT_EQ(str(JSON::print(d)), json);
}

// Short texts are read one code point at a time, longer ones several at a
// time: each code point that needs an escape (and a negative one, which
// prints raw) is tried at every place in texts of every short length and of
// lengths from the longest short one to a few scans past it, against the
// escape written out by hand.
TEST(JSON, PrintEscapesEverySpecialCodePointAtAnyPlace) {
	struct Special {
		CharType code;
		const char *printed;
	};
	const Special specials[] = { { 0, "\\u0000" }, { '"', "\\\"" }, { '\\', "\\\\" }, { 8, "\\b" },
		{ 12, "\\f" }, { 10, "\\n" }, { 13, "\\r" }, { 9, "\\t" }, { 1, "\x01" }, { 13 + 1, "\x0e" } };
	for (const Special &sp : specials) {
		for (int len : { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 27 }) {
			for (int at = 0; at < len; at++) {
				SCOPED_TRACE(std::to_string(int(sp.code)) + " at " + std::to_string(at) + " of " + std::to_string(len));
				String text;
				std::string expected = "{\"k\":\"";
				for (int i = 0; i < len; i++) {
					const CharType c = i == at ? sp.code : CharType('a' + i);
					text += String::chr(c == 0 ? 'a' : c);
					expected += i == at ? std::string(sp.printed) : std::string(1, char('a' + i));
				}
				if (sp.code == 0)
					text.set(at, 0); // chr(0) is empty: put the NUL in place
				expected += "\"}";
				Dictionary d;
				d["k"] = text;
				EXPECT_EQ(str(JSON::print(d)), expected);
			}
		}
	}
	// A negative code point is written as it is, wherever it stands.
	for (const char *plain : { "abcdef", "abcdefghijklmnopqrstu" }) {
		const int len = int(strlen(plain));
		for (int at = 0; at < len; at++) {
			String text = plain;
			text.set(at, CharType(-5));
			Dictionary d;
			d["k"] = text;
			const String printed = JSON::print(d);
			ASSERT_EQ(printed.length(), len + 8);
			EXPECT_EQ(printed[6 + at], CharType(-5));
		}
	}
}

// INT values (32 bits) print as their decimal text, edges included.
TEST(JSON, PrintsIntsAsTheirDecimalText) {
	std::vector<int32_t> values = { 0, 1, -1, 9, 10, -10, 99, 100, -100, 12345, 1000000, 123456789, -987654321,
		INT32_MAX, INT32_MIN };
	// Each length of digits, at both of its ends (the text is measured
	// before it is written).
	for (int32_t p = 10; p <= 1000000000; p *= 10) {
		for (int32_t v : { p - 1, p, p + 1 }) {
			values.push_back(v);
			values.push_back(-v);
		}
		if (p == 1000000000)
			break;
	}
	for (int32_t v : values) {
		Dictionary d;
		d["i"] = v;
		EXPECT_EQ(str(JSON::print(d)), "{\"i\":" + std::to_string(v) + "}");
	}
}

TEST(JSON, Parse) {
	struct Row {
		const char *name;
		const char *json;
		Error err;
		const char *err_str;
		int err_line;
		const char *contents; // construct string of the dictionary afterwards
	};
	const Row rows[] = {
		{ "object", "{\"a\": 1, \"b\": [true, false, null], \"c\": {\"d\": \"e\"}}", OK, "", 0, "{(\"a\":1), (\"b\":[true, false, null]), (\"c\":{(\"d\":\"e\")})}" },
		{ "numbers are reals", "{\"n\": -2.5e2, \"m\": 3}", OK, "", 0, "{(\"m\":3), (\"n\":-250)}" },
		{ "string escapes", "{\"s\": \"\\\"\\/\\\\\\b\\f\\n\\r\\t\\u00e9\"}", OK, "", 0, "{(\"s\":\"\\\"/\\\\\\b\\f\\n\\r\\t\xc3\xa9\")}" },
		{ "repeated key replaces", "{\"a\": 1, \"a\": 2}", OK, "", 0, "{(\"a\":2)}" },
		{ "trailing commas", "{\"a\": [1, ], }", OK, "", 0, "{(\"a\":[1])}" },
		{ "containers inside arrays", "{\"a\": [[1, [-0.5]], {\"b\": [true, {\"c\": []}]}, [], null, \"s\"], \"d\": false}", OK, "", 0, "{(\"a\":[[1, [-0.5]], {(\"b\":[true, {(\"c\":[])}])}, [], null, \"s\"]), (\"d\":false)}" },
		{ "error deep in an array", "{\"a\": 1, \"b\": [[1, {\"c\": [2 3]}]]}", ERR_PARSE_ERROR, "Expected ','", 0, "{(\"a\":1)}" },
		{ "cut off at the end", "{\"a\": [1, 2", OK, "", 0, "{(\"a\":[1, 2])}" },
		{ "cut off after a member", "{\"a\": 1", OK, "", 0, "{(\"a\":1)}" },
		{ "trailing text ignored", "{} rubbish", OK, "", 0, "{}" },
		{ "array at top", "[1]", ERR_PARSE_ERROR, "Expected '{'", 0, "{}" },
		{ "empty text", "", ERR_PARSE_ERROR, "Expected '{'", 0, "{}" },
		{ "key not a string", "{1: 2}", ERR_PARSE_ERROR, "Expected key", 0, "{}" },
		{ "missing colon", "{\"a\" 2}", ERR_PARSE_ERROR, "Expected ':'", 0, "{}" },
		{ "missing comma", "{\"a\": 1 \"b\": 2}", ERR_PARSE_ERROR, "Expected '}' or ','", 0, "{(\"a\":1)}" },
		{ "cut off with trailing space", "{\"a\": 1 ", ERR_PARSE_ERROR, "Expected '}' or ','", 0, "{(\"a\":1)}" },
		{ "array missing comma", "{\"a\": [1 2]}", ERR_PARSE_ERROR, "Expected ','", 0, "{}" },
		{ "array cut off with space", "{\"a\": [1 ", ERR_PARSE_ERROR, "Expected ','", 0, "{}" },
		{ "array cut off after a comma and space", "{\"a\": [1, ", ERR_PARSE_ERROR, "Expected value, got EOF.", 0, "{}" },
		{ "array of texts cut off after a comma and space", "{\"a\": [\"x\", ", ERR_PARSE_ERROR, "Expected value, got EOF.", 0, "{}" },
		{ "misspelt literal", "{\"a\": nul}", ERR_PARSE_ERROR, "Expected 'true','false' or 'null', got 'nul'.", 0, "{}" },
		{ "literals and signed numbers as members", "{\"t\": true, \"f\": false, \"n\": null, \"z\": -0, \"m\": -12.5, \"e\": -2e-3, \"p\": 4}", OK, "", 0, "{(\"e\":-0.002), (\"f\":false), (\"m\":-12.5), (\"n\":null), (\"p\":4), (\"t\":true), (\"z\":-0)}" },
		{ "literal running into letters as a member", "{\"a\": true, \"f\": falsey}", ERR_PARSE_ERROR, "Expected 'true','false' or 'null', got 'falsey'.", 0, "{(\"a\":true)}" },
		{ "value expected", "{\"a\": :}", ERR_PARSE_ERROR, "Expected value, got ':'.", 0, "{}" },
		{ "value expected at end", "{\"a\":\n\n", ERR_PARSE_ERROR, "Expected value, got EOF.", 2, "{}" },
		{ "lone minus", "{\"a\": -}", ERR_PARSE_ERROR, "Expected '}' or ','", 0, "{(\"a\":0)}" },
		{ "invalid escape", "{\"a\": \"\\x\"}", ERR_PARSE_ERROR, "Invalid escape sequence", 0, "{}" },
		{ "bad hex", "{\"a\": \"\\u00g0\"}", ERR_PARSE_ERROR, "Malformed hex constant in string", 0, "{}" },
		{ "short hex at end", "{\"a\": \"\\u00", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "hex escape of either case", "{\"a\": \"\\uABcd\\u0041\"}", OK, "", 0, "{(\"a\":\"\xea\xaf\x8d"
																				 "A\")}" },
		{ "hex escape ending the text", "{\"a\": \"\\u00e9", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "hex escape cut at its last digit", "{\"a\": \"\\u00e", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		// Bytes 0xEE and 0xB0 read as -18 and -80, whose low seven bits are
		// 'n' and '0': neither an escape nor a digit.
		{ "escape of a code point past ASCII", "{\"a\": \"\\\xee\"}", ERR_PARSE_ERROR, "Invalid escape sequence", 0, "{}" },
		{ "hex digit past ASCII", "{\"a\": \"\\u00\xb0"
								  "0\"}",
				ERR_PARSE_ERROR, "Malformed hex constant in string", 0, "{}" },
		{ "unterminated string", "{\"a\": \"abc", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "backslash at end", "{\"a\": \"\\", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "apostrophe", "{'a': 1}", ERR_PARSE_ERROR, "Unexpected character.", 0, "{}" },
		{ "error line counts line feeds", "{\n\"a\": 1,\n\"b\"\n 2}", ERR_PARSE_ERROR, "Expected ':'", 3, "{(\"a\":1)}" },
		{ "line feeds inside strings count", "{\"a\": \"x\ny\", ?}", ERR_PARSE_ERROR, "Unexpected character.", 1, "{(\"a\":\"x\\ny\")}" },
		// "a\ne" takes the cache slot of "k" (the same one of 16), which the
		// second nested object then looks for first, as the first key of
		// the last object at its depth.
		{ "line feeds count in a key looked for first", "{\"o\": {\"k\": 1}, \"q\": \"a\ne\", \"r\": {\"a\ne\": 2}, ?}", ERR_PARSE_ERROR, "Unexpected character.", 2, "{(\"o\":{(\"k\":1)}), (\"q\":\"a\\ne\"), (\"r\":{(\"a\\ne\":2)})}" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Dictionary d;
		String err_str;
		int err_line = -1;
		EXPECT_EQ(JSON::parse(r.json, d, err_str, err_line), r.err);
		EXPECT_EQ(str(err_str), r.err_str);
		EXPECT_EQ(err_line, r.err_line);
		EXPECT_EQ(str(Variant(d).get_construct_string()), r.contents);
	}
}

// The arrays read are unshared, each with its own elements: a change made
// through a copy of one shows in no other array and not in the result.
TEST(JSON, ParsedArraysAreUnsharedAndIndependent) {
	Dictionary d;
	String err_str;
	int err_line = -1;
	ASSERT_EQ(JSON::parse("{\"a\": [[1, 2], [1, 2], []]}", d, err_str, err_line), OK);
	Array outer = d["a"];
	ASSERT_EQ(outer.size(), 3);
	EXPECT_FALSE(outer.is_shared());
	for (int i = 0; i < 3; i++)
		EXPECT_FALSE(outer[i].get_array_ptr()->is_shared()) << i;
	Array first = outer[0];
	first.push_back(3);
	first.set(0, 7);
	Array last = outer[2];
	last.push_back(4);
	outer.remove(1);
	EXPECT_EQ(str(Variant(first).get_construct_string()), "[7, 2, 3]");
	EXPECT_EQ(str(Variant(outer).get_construct_string()), "[[1, 2], []]");
	EXPECT_EQ(str(Variant(d).get_construct_string()), "{(\"a\":[[1, 2], [1, 2], []])}");
}

// Strings are scanned several code points at a time: a quote, an escape, a
// raw line feed, another control code, a negative code point or a NUL at
// any place in a run of plain text reads as it would alone.
TEST(JSON, StringScanFindsEverySpecialCodePointAtAnyPlace) {
	const struct {
		const char *name;
		std::vector<CharType> source; // between the plain runs
		std::vector<CharType> text; // what it reads as
		int line; // line feeds counted
		bool unterminated;
	} rows[] = {
		{ "escape", { '\\', 'n' }, { '\n' }, 0, false },
		{ "escaped quote", { '\\', '"' }, { '"' }, 0, false },
		{ "hex escape", { '\\', 'u', '0', '0', 'e', '9' }, { 0xe9 }, 0, false },
		{ "escapes apart and together", { '\\', 't', 'x', 'y', 'z', 'w', '\\', '/', '\\', '\\' }, { '\t', 'x', 'y', 'z', 'w', '/', '\\' }, 0, false },
		{ "raw line feed", { '\n' }, { '\n' }, 1, false },
		{ "control code", { 1 }, { 1 }, 0, false },
		{ "negative code point", { -5 }, { -5 }, 0, false },
		{ "NUL", { 0 }, {}, 0, true },
	};
	for (const auto &r : rows) {
		// Every place in the first forty code points, so that each lane of
		// the eight and four wide steps and the last ones read singly (the
		// document's end is near) meet it, and texts of every length up to
		// past forty.
		// Then long plain starts, which the decoder of escapes takes from
		// the source.
		std::vector<int> befores;
		for (int before = 0; before <= 40; before++)
			befores.push_back(before);
		befores.push_back(300);
		befores.push_back(5000);
		for (int before : befores) {
			for (int after : { 0, 1, 2, 3, 5, 9 }) {
				SCOPED_TRACE(testing::Message() << r.name << " after " << before << ", " << after << " after it");
				std::vector<CharType> doc = { '{', '"', 'k', '"', ':', '"' };
				doc.insert(doc.end(), before, 'a');
				doc.insert(doc.end(), r.source.begin(), r.source.end());
				doc.insert(doc.end(), after, 'b');
				doc.push_back('"');
				doc.push_back('}');
				std::vector<CharType> expect(before, 'a');
				expect.insert(expect.end(), r.text.begin(), r.text.end());
				expect.insert(expect.end(), after, 'b');

				Dictionary d;
				String err_str;
				int err_line = -1;
				const Error err = JSON::parse(String(doc.data(), int(doc.size())), d, err_str, err_line);
				if (r.unterminated) {
					EXPECT_EQ(err, ERR_PARSE_ERROR);
					EXPECT_EQ(str(err_str), "Unterminated String");
					continue;
				}
				ASSERT_EQ(err, OK);
				EXPECT_EQ(err_line, r.line);
				EXPECT_EQ(String(d["k"]), String(expect.data(), int(expect.size())));
			}
		}
	}
}

TEST(JSON, ParseAddsToWhatTheTargetHolds) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 1;
	String err_str;
	int err_line;
	EXPECT_EQ(JSON::parse("{\"a\": 2, \"c\": 3}", d, err_str, err_line), OK);
	EXPECT_EQ(str(Variant(d).get_construct_string()), "{(\"a\":2), (\"b\":1), (\"c\":3)}");
	// Nested containers are new unshared ones.
	EXPECT_EQ(JSON::parse("{\"x\": {}, \"y\": []}", d, err_str, err_line), OK);
	EXPECT_FALSE(Dictionary(d["x"]).is_shared());
	EXPECT_FALSE(Array(d["y"]).is_shared());
	EXPECT_EQ(d["x"].get_type(), Variant::DICTIONARY);
	EXPECT_EQ(d["y"].get_type(), Variant::ARRAY);
}

TEST(JSON, RoundTrip) {
	const char *json = "{\"a\":[1, 2.5, \"x\"]}";
	Dictionary d;
	String err_str;
	int err_line;
	ASSERT_EQ(JSON::parse(json, d, err_str, err_line), OK);
	EXPECT_EQ(str(JSON::print(d)), json);
}

// The printed text grows many times over, past texts longer than one
// growth and past an escape at every growth boundary; nothing is lost or
// left unset, and it reads back as the same value.
TEST(JSON, LargeTextPrintsWhole) {
	Array items;
	std::string expect = "{\"k\":[";
	for (int i = 0; i < 3000; i++) {
		std::string text(size_t(i % 50), char('a' + i % 26));
		if (i % 7 == 0)
			text += "\"";
		items.push_back(String(text.c_str()));
		if (i)
			expect += ", ";
		expect += "\"";
		for (char c : text)
			expect += c == '"' ? std::string("\\\"") : std::string(1, c);
		expect += "\"";
	}
	std::string long_text;
	for (int i = 0; i < 70000; i++)
		long_text += i % 1000 == 999 ? '\\' : 'y';
	items.push_back(String(long_text.c_str()));
	expect += ", \"";
	for (char c : long_text)
		expect += c == '\\' ? std::string("\\\\") : std::string(1, c);
	expect += "\"]}";

	Dictionary d;
	d["k"] = items;
	const String printed = JSON::print(d);
	EXPECT_EQ(printed.length(), int(expect.size()));
	EXPECT_TRUE(str(printed) == expect);

	Dictionary back;
	String err_str;
	int err_line = -1;
	ASSERT_EQ(JSON::parse(printed, back, err_str, err_line), OK);
	EXPECT_TRUE(str(JSON::print(back)) == expect);
}

TEST(JSON, DeepNestingIsRefused) {
	// Depth limit: the top-level object is level 1.
	std::string ok = "{\"a\":";
	std::string deep = "{\"a\":";
	for (int i = 0; i < JSON::MAX_DEPTH - 1; i++)
		ok += "[";
	for (int i = 0; i < 100000; i++)
		deep += "[";
	struct Row {
		const char *name;
		const std::string &json;
		Error err;
		const char *err_str;
	};
	const Row rows[] = {
		{ "at the limit", ok, OK, "" },
		{ "far past the limit", deep, ERR_PARSE_ERROR, "Too deeply nested." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Dictionary d;
		String err_str;
		int err_line;
		EXPECT_EQ(JSON::parse(r.json.c_str(), d, err_str, err_line), r.err);
		EXPECT_EQ(str(err_str), r.err_str);
	}
}

// A conformance set in the usual y_ (must accept), n_ (must refuse) and i_
// (strict JSON leaves it open or this reader deliberately differs) naming.
// Every document carries this reader's verdict and, when accepted, the exact
// value read (canon() form); when refused, the message and the line. Each is
// also read by python3's strict json module: where `differs` is null the two
// must agree exactly, otherwise it names how this reader departs from strict
// JSON and the peer must indeed disagree.
TEST(JSON, ConformanceAgainstPython) {
	std::string nest_ok = "{\"a\":", nest_over = "{\"a\":", nest_huge = "{\"a\":";
	nest_ok.append(JSON::MAX_DEPTH - 1, '[');
	nest_ok.append(JSON::MAX_DEPTH - 1, ']');
	nest_ok += "}";
	nest_over.append(JSON::MAX_DEPTH, '[');
	nest_over.append(JSON::MAX_DEPTH, ']');
	nest_over += "}";
	nest_huge.append(200000, '[');
	std::string nest_ok_value = "{\"a\":";
	nest_ok_value.append(JSON::MAX_DEPTH - 1, '[');
	nest_ok_value.append(JSON::MAX_DEPTH - 1, ']');
	nest_ok_value += "}";

	struct Doc {
		const char *name;
		std::string json;
		bool accepted;
		std::string result; // value read, or the error message
		int line; // error line (refused documents)
		const char *differs; // how strict JSON reads it otherwise, or null
	};
	const Doc docs[] = {
		// Objects and values.
		{ "y_object_empty", "{}", true, "{}", 0, nullptr },
		{ "y_object_values", "{\"a\":[1,-2.5,3e2,true,false,null,{},[]],\"b\":\"c\"}", true, "{\"a\":[1,-2.5,300,true,false,null,{},[]],\"b\":\"c\"}", 0, nullptr },
		{ "y_object_whitespace", " \t\r\n{ \"a\" :\r\n1 , \"b\":{ } }\n ", true, "{\"a\":1,\"b\":{}}", 0, nullptr },
		{ "y_object_duplicate_key_last_wins", "{\"a\":1,\"a\":2}", true, "{\"a\":2}", 0, nullptr },
		{ "y_object_empty_key", "{\"\":0}", true, "{\"\":0}", 0, nullptr },
		{ "y_object_nested_objects", "{\"a\":{\"b\":{\"c\":[{\"d\":null}]}}}", true, "{\"a\":{\"b\":{\"c\":[{\"d\":null}]}}}", 0, nullptr },
		// Numbers: every one a double, exact to the last bit.
		{ "y_number_fraction", "{\"n\":0.1}", true, "{\"n\":0.10000000000000001}", 0, nullptr },
		{ "y_number_exponents", "{\"a\":1E2,\"b\":1e+2,\"c\":1e-2,\"d\":1e007,\"e\":-0.0}", true, "{\"a\":100,\"b\":100,\"c\":0.01,\"d\":10000000,\"e\":-0}", 0, nullptr },
		{ "y_number_big_integer", "{\"n\":12345678901234567890}", true, "{\"n\":1.2345678901234567e+19}", 0, nullptr },
		{ "y_number_long_mantissa", "{\"n\":0.1000000000000000055511151231257827021181583404541015625}", true, "{\"n\":0.10000000000000001}", 0, nullptr },
		{ "y_number_largest", "{\"n\":1.7976931348623157e308}", true, "{\"n\":1.7976931348623157e+308}", 0, nullptr },
		{ "y_number_smallest", "{\"n\":5e-324}", true, "{\"n\":4.9406564584124654e-324}", 0, nullptr },
		{ "y_number_overflow_is_inf", "{\"a\":1e400,\"b\":-1e400,\"c\":1.7976931348623159e308}", true, "{\"a\":inf,\"b\":-inf,\"c\":inf}", 0, nullptr },
		{ "y_number_underflow_is_zero", "{\"a\":1e-400,\"b\":-1e-400}", true, "{\"a\":0,\"b\":-0}", 0, nullptr },
		{ "i_number_negative_zero_integer", "{\"n\":-0}", true, "{\"n\":-0}", 0, "an integer -0 stays a negative zero double" },
		{ "i_number_leading_zero", "{\"n\":01}", true, "{\"n\":1}", 0, "leading zeros are read" },
		{ "i_number_bare_point", "{\"n\":1.}", true, "{\"n\":1}", 0, "a point without decimals is read" },
		{ "n_number_leading_point", "{\"n\":.5}", false, "Unexpected character.", 0, nullptr },
		{ "n_number_plus", "{\"n\":+1}", false, "Unexpected character.", 0, nullptr },
		{ "n_number_lone_minus", "{\"n\":-}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_number_minus_space", "{\"n\":- 1}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_number_hex", "{\"n\":0x1}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_number_exponent_without_digits", "{\"n\":1e}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_number_two_points", "{\"n\":1.2.3}", false, "Unexpected character.", 0, nullptr },
		{ "n_number_nan", "{\"n\":NaN}", false, "Expected 'true','false' or 'null', got 'NaN'.", 0, nullptr },
		{ "n_number_infinity", "{\"n\":-Infinity}", false, "Expected '}' or ','", 0, nullptr },
		// Literals.
		{ "n_literal_capital", "{\"b\":True}", false, "Expected 'true','false' or 'null', got 'True'.", 0, nullptr },
		{ "n_literal_truncated", "{\"b\":tr", false, "Expected 'true','false' or 'null', got 'tr'.", 0, nullptr },
		{ "n_literal_with_digit", "{\"b\":true1}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_literal_true_with_letters", "{\"b\":truex}", false, "Expected 'true','false' or 'null', got 'truex'.", 0, nullptr },
		{ "n_literal_false_with_letters", "{\"b\":falsey}", false, "Expected 'true','false' or 'null', got 'falsey'.", 0, nullptr },
		{ "n_literal_null_with_letters", "{\"b\":nulls}", false, "Expected 'true','false' or 'null', got 'nulls'.", 0, nullptr },
		// Strings and escapes.
		{ "y_string_escapes", "{\"s\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}", true, "{\"s\":\"\\u0022\\u005c/\\u0008\\u000c\\u000a\\u000d\\u0009\"}", 0, nullptr },
		{ "y_string_unicode_escapes", "{\"s\":\"\\u00e9\\u00E9\\u20AC\"}", true, "{\"s\":\"\\u00e9\\u00e9\\u20ac\"}", 0, nullptr },
		{ "y_string_utf8", "{\"s\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"}", true, "{\"s\":\"\\u00e9\\u20ac\\U0001f600\"}", 0, nullptr },
		{ "y_string_escaped_nul", "{\"s\":\"x\\u0000y\"}", true, "{\"s\":\"x\\u0000y\"}", 0, nullptr },
		{ "y_key_escaped_nul", "{\"a\\u0000\":1,\"a\":2}", true, "{\"a\":2,\"a\\u0000\":1}", 0, nullptr },
		{ "y_string_lone_surrogate", "{\"s\":\"\\ud800\"}", true, "{\"s\":\"\\ud800\"}", 0, nullptr },
		{ "y_string_delete", "{\"s\":\"\x7f\"}", true, "{\"s\":\"\\u007f\"}", 0, nullptr },
		{ "i_string_surrogate_pair", "{\"s\":\"\\ud83d\\ude00\"}", true, "{\"s\":\"\\ud83d\\ude00\"}", 0, "surrogate pairs are not combined" },
		{ "i_string_raw_tab", "{\"s\":\"a\tb\"}", true, "{\"s\":\"a\\u0009b\"}", 0, "raw control characters stay in strings" },
		{ "i_string_raw_line_feed", "{\"s\":\"a\nb\"}", true, "{\"s\":\"a\\u000ab\"}", 0, "raw line feeds stay in strings" },
		{ "n_string_single_quotes", "{'a':1}", false, "Unexpected character.", 0, nullptr },
		{ "n_string_escape_x", "{\"s\":\"\\x41\"}", false, "Invalid escape sequence", 0, nullptr },
		{ "n_string_escape_apostrophe", "{\"s\":\"\\'\"}", false, "Invalid escape sequence", 0, nullptr },
		{ "n_string_escape_capital_u", "{\"s\":\"\\U0041\"}", false, "Invalid escape sequence", 0, nullptr },
		{ "n_string_short_unicode", "{\"s\":\"\\u12\"}", false, "Malformed hex constant in string", 0, nullptr },
		{ "n_string_unterminated", "{\"s\":\"abc", false, "Unterminated String", 0, nullptr },
		{ "n_string_unterminated_escape", "{\"s\":\"\\u00", false, "Unterminated String", 0, nullptr },
		{ "n_key_not_string", "{a:1}", false, "Expected key", 0, nullptr },
		// Structure.
		{ "i_top_level_array", "[1]", false, "Expected '{'", 0, "the top level must be an object" },
		{ "i_top_level_string", "\n\"a\"", false, "Expected '{'", 1, "the top level must be an object" },
		{ "n_empty", "", false, "Expected '{'", 0, nullptr },
		{ "n_only_whitespace", " \n\t", false, "Expected '{'", 1, nullptr },
		{ "n_byte_order_mark_inside", "{\xef\xbb\xbf}", false, "Unexpected character.", 0, nullptr },
		{ "n_no_break_space", "{\xc2\xa0}", false, "Unexpected character.", 0, nullptr },
		{ "i_whitespace_form_feed", "{\x0c\x0b}", true, "{}", 0, "every control character counts as a blank" },
		{ "i_trailing_comma_object", "{\"a\":1,}", true, "{\"a\":1}", 0, "a trailing comma is accepted" },
		{ "i_trailing_comma_array", "{\"a\":[1,]}", true, "{\"a\":[1]}", 0, "a trailing comma is accepted" },
		{ "n_double_comma_array", "{\"a\":[1,,2]}", false, "Expected value, got ','.", 0, nullptr },
		{ "n_leading_comma_array", "{\"a\":[,1]}", false, "Expected value, got ','.", 0, nullptr },
		{ "n_comma_only_object", "{,}", false, "Expected key", 0, nullptr },
		{ "n_missing_colon", "{\"a\" 1}", false, "Expected ':'", 0, nullptr },
		{ "n_missing_comma", "{\"a\":1 \"b\":2}", false, "Expected '}' or ','", 0, nullptr },
		{ "n_array_missing_comma", "{\"a\":[1 2]}", false, "Expected ','", 0, nullptr },
		{ "n_array_closed_by_brace", "{\"a\":[1}]", false, "Expected ','", 0, nullptr },
		{ "n_object_closed_by_bracket", "{\"a\":1]", false, "Expected '}' or ','", 0, nullptr },
		{ "n_colon_as_value", "{\"a\"::1}", false, "Expected value, got ':'.", 0, nullptr },
		{ "n_error_line", "{\n\"a\":1,\n\n\"b\" 2}", false, "Expected ':'", 3, nullptr },
		// Truncated text: cut right at the end it reads as closed.
		{ "i_truncated_object", "{\"a\":1", true, "{\"a\":1}", 0, "text ending inside an object closes it" },
		{ "i_truncated_array", "{\"a\":[1,{\"b\":2", true, "{\"a\":[1,{\"b\":2}]}", 0, "text ending inside an array closes it" },
		{ "i_truncated_after_colon", "{\"a\":", true, "{}", 0, "text ending after a key closes the object without it" },
		{ "n_truncated_with_space", "{\"a\":1 ", false, "Expected '}' or ','", 0, nullptr },
		{ "n_truncated_array_with_space", "{\"a\":[1 ", false, "Expected ','", 0, nullptr },
		{ "n_truncated_after_key", "{\"a\"", false, "Expected ':'", 0, nullptr },
		{ "n_truncated_after_colon_with_space", "{\"a\": ", false, "Expected value, got EOF.", 0, nullptr },
		{ "i_text_after_object", "{\"a\":{}}}x[", true, "{\"a\":{}}", 0, "text after the object is not examined" },
		// Nesting (the top-level object is level 1).
		{ "y_nesting_at_limit", nest_ok, true, nest_ok_value, 0, nullptr },
		{ "i_nesting_past_limit", nest_over, false, "Too deeply nested.", 0, "nesting is capped" },
		{ "n_nesting_unbounded", nest_huge, false, "Too deeply nested.", 0, nullptr },
	};

	std::vector<std::string> texts;
	for (const Doc &doc : docs)
		texts.push_back(doc.json);
	std::vector<std::string> peer;
	std::string why;
	ASSERT_TRUE(run_json_peer(texts, peer, why)) << why;

	for (size_t i = 0; i < sizeof(docs) / sizeof(docs[0]); i++) {
		const Doc &doc = docs[i];
		SCOPED_TRACE(doc.name);
		Dictionary d;
		String err_str;
		int err_line = -1;
		Error err;
		{
			varlo_test::OutputCapture quiet; // huge exponents warn while read
			err = JSON::parse(String::utf8(doc.json.c_str()), d, err_str, err_line);
		}
		if (doc.accepted) {
			EXPECT_EQ(err, OK) << str(err_str);
			EXPECT_EQ(canon(d), doc.result);
		} else {
			EXPECT_EQ(err, ERR_PARSE_ERROR);
			EXPECT_EQ(str(err_str), doc.result);
			EXPECT_EQ(err_line, doc.line);
		}
		const std::string verdict = err == OK ? "accept " + canon(d) : "refuse";
		if (doc.differs)
			EXPECT_NE(verdict, peer[i]) << "no longer differs from strict JSON: " << doc.differs;
		else
			EXPECT_EQ(verdict, peer[i]);
	}
}

// Reals print as "%lf" with the trailing zeros and a bare point removed
// (rounded half to even at the sixth decimal): the text pinned here for
// every scale, the ties and the edges of the printer's routes.
TEST(JSON, PrintsRealsAsTheirPinnedText) {
	struct Case {
		double value;
		const char *text;
	};
	const Case cases[] = {
		{ 0.0, "0" },
		{ -0.0, "-0" },
		{ 1.0, "1" },
		{ -1.0, "-1" },
		{ 0.5, "0.5" },
		{ 0.1, "0.1" },
		{ -0.1, "-0.1" },
		{ 1.5, "1.5" },
		{ 123.456, "123.456" },
		{ -2.25, "-2.25" },
		{ 10.75, "10.75" },
		{ -1234.5, "-1234.5" },
		{ 9999.0625, "9999.0625" },
		{ 0.000001, "0.000001" },
		{ 0.0000015, "0.000002" },
		{ 0.0000025, "0.000003" },
		{ 0.0000005, "0" },
		{ 2.5e-7, "0" },
		{ 4.9406564584124654e-324, "0" },
		{ 0.0004999, "0.0005" },
		{ 0.00048828125, "0.000488" },
		{ 0.0009765625, "0.000977" },
		{ 0.000732421875, "0.000732" },
		{ 3.0517578125e-05, "0.000031" },
		{ 0.0078125, "0.007812" },
		{ 0.015625, "0.015625" },
		{ 19.9999995, "20" },
		{ 0.123456789, "0.123457" },
		{ 9.999999, "9.999999" },
		{ 999999.9999995, "999999.999999" },
		{ 12345678.9, "12345678.9" },
		{ 1000000.0, "1000000" },
		{ 4294967296.5, "4294967296.5" },
		{ 999999999999.9999, "999999999999.999878" },
		{ 1e12, "1000000000000" },
		{ 123456789012345.6, "123456789012345.59375" },
		{ 1e15, "1000000000000000" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Dictionary d;
		d["n"] = c.value;
		EXPECT_EQ(str(JSON::print(d)), std::string("{\"n\":") + c.text + "}");
	}
}

// Numbers are read exactly as String::to_double reads the same text and
// printed exactly as rtos writes them, also where the reader and printer take
// their own quicker routes: hand-picked edges, then a few thousand generated
// texts and values.
TEST(JSON, NumbersMatchTheEngineNumberText) {
	std::vector<std::string> texts = {
		"0",
		"-0",
		"1",
		"-1",
		"9007199254740992",
		"9007199254740993",
		"18446744073709551615",
		"1234567890123456789",
		"12345678901234567890",
		"0.1",
		"0.3",
		"-2.5e-3",
		"1e22",
		"1e23",
		"1e-22",
		"1e-23",
		"123456789e-22",
		"4.35",
		"2.2250738585072011e-308",
		"1.5e",
		"1.2.3",
		"7e-0",
		"1E+2",
		"1e999",
		"0e999",
		"1e0005",
		"00000000000000000001",
		"-",
		"-x",
		"1.",
		"-.5",
		"1.e2",
		"-0.000",
		"12345678901234567.89",
		"1234567890.1234567890",
	};
	uint64_t state = 88172645463325252ull;
	auto next = [&state]() {
		state ^= state << 13;
		state ^= state >> 7;
		state ^= state << 17;
		return state;
	};
	for (int i = 0; i < 3000; i++) {
		char buf[64];
		const int digits = 1 + int(next() % 19);
		std::string t = (next() & 1) ? "-" : "";
		for (int d = 0; d < digits; d++)
			t += char('0' + next() % 10);
		if (next() & 1)
			t.insert(t.size() - next() % digits, ".");
		if (next() & 1) {
			snprintf(buf, sizeof(buf), "e%d", int(next() % 60) - 30);
			t += buf;
		}
		texts.push_back(t);
	}

	// Every count of digits up to past 19, with the point at every place,
	// at the edges of the scale that is read here and not by the full
	// reader, and at the 53-bit edge of the mantissa.
	for (int count = 1; count <= 21; count++) {
		std::string nines(count, '9'), mixed;
		for (int d = 0; d < count; d++)
			mixed += char('0' + (d * 7 + count) % 10);
		for (const std::string &digits : { nines, mixed }) {
			for (int point = 1; point <= count; point++) {
				const std::string t = point == count ? digits : digits.substr(0, point) + "." + digits.substr(point);
				const int decimals = count - point;
				for (int scale : { 0, -22, -23, 22, 23 }) {
					texts.push_back(t + "e" + std::to_string(scale + decimals));
					texts.push_back("-" + t + "e" + std::to_string(scale + decimals));
				}
				texts.push_back(t);
			}
		}
	}
	for (const char *t : { "9007199254740991", "9007199254740992.0", "900719925474099.3", "90071992547409.93" })
		texts.push_back(t);

	varlo_test::OutputCapture quiet; // huge exponents warn while read
	for (const std::string &t : texts) {
		// At the document's end, where the digits are read one at a time,
		// and with room after it, where they are read eight at a time.
		for (const char *end : { "}", "                }" }) {
			SCOPED_TRACE(t + end);
			Dictionary d;
			String err_str;
			int err_line;
			const Error err = JSON::parse(String("{\"n\":") + String(t.c_str()) + end, d, err_str, err_line);
			// The number ends where the full reader ends it: the document
			// reads whole exactly when that is the text's end. Lone '-' and
			// the like leave 0 behind.
			const String text = t.c_str();
			const CharType *number_end = nullptr;
			const double expected = String::to_double(text.ptr(), &number_end);
			EXPECT_EQ(err == OK, number_end == text.ptr() + text.length()) << str(err_str);
			ASSERT_TRUE(d.has("n"));
			const double got = d["n"];
			EXPECT_EQ(memcmp(&got, &expected, sizeof(double)), 0) << got << " != " << expected;
		}
	}

	std::vector<double> values = { 0.0, -0.0, 0.5, 0.0000005, 0.0000015, 0.0000025, -0.0000005, 1e-7,
		2.0, 0.1234567, 123456.9999995, 1e15, 1e300, -1.7976931348623157e308, 4.9406564584124654e-324,
		INFINITY, -INFINITY, NAN };
	for (int i = 0; i < 3000; i++) {
		uint64_t bits = next();
		double v;
		memcpy(&v, &bits, sizeof(v));
		values.push_back(v);
		values.push_back(double(int64_t(next() % 2000000) - 1000000) / 1024.0);
	}
	// The printer's exact route below 10^12: every scale, values that are
	// ties at the sixth decimal (m / 2^k), the doubles next to those ties and
	// to a rounding boundary, and the edge of the route.
	for (int i = 0; i < 3000; i++) {
		const double scale = pow(10.0, double(int(next() % 21) - 8));
		values.push_back((double(next() % 1000000007) / 1000000007.0 - 0.5) * scale);
		const double tie = double(int64_t(next() % 4000000) - 2000000) / double(uint64_t(1) << (1 + next() % 24));
		values.push_back(tie);
		values.push_back(nextafter(tie, INFINITY));
		values.push_back(nextafter(tie, -INFINITY));
		const double boundary = (double(next() % 100000000) + 0.5) / 1e6;
		values.push_back(boundary);
		values.push_back(nextafter(boundary, 0.0));
	}
	for (double v : { 1e12, nextafter(1e12, 0.0), -nextafter(1e12, 0.0), 999999999999.9999, 0.0000004999999, 5e-7, 2.5e-7 })
		values.push_back(v);
	// Each length of the whole part, at both of its ends, with and without
	// decimals (the text is measured before it is written).
	for (double p = 10; p < 1e12; p *= 10) {
		for (double v : { p - 1, p - 0.5, p - 0.0000005, p, p + 0.125 }) {
			values.push_back(v);
			values.push_back(-v);
		}
	}
	for (double v : values) {
		SCOPED_TRACE(v);
		Dictionary d;
		d["n"] = v;
		EXPECT_EQ(str(JSON::print(d)), "{\"n\":" + str(rtos(v)) + "}");
	}
}

namespace {

// A random JSON object and, beside it, the Dictionary the reader must give:
// its members written one by one in text order through the writing
// operator[] (each write of an unshared Dictionary clones it and reverses
// every bucket, so the key order depends on every write). Texts come from a
// pool that repeats (the reader shares repeated short texts) and include
// ones at and past the shared length, escapes, and unique ones.
struct JsonOrderDoc {
	std::mt19937 rng;
	std::string text;
	int unique = 0;

	explicit JsonOrderDoc(unsigned p_seed) :
			rng(p_seed) {}

	// Appends a string's JSON text; returns its value.
	String string() {
		static const char *const pool[][2] = {
			{ "a", "a" },
			{ "id", "id" },
			{ "", "" },
			{ "0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef" },
			{ "0123456789abcdef0123456789abcdefg", "0123456789abcdef0123456789abcdefg" },
			{ "q\\\"uote\\\\d", "q\"uote\\d" },
			{ "\\u00e9t\\u00e9", "\xc3\xa9t\xc3\xa9" },
			{ "line\\nfeed", "line\nfeed" },
		};
		const int pick = int(rng() % 12);
		std::string json, value;
		if (pick < 8) {
			json = pool[pick][0];
			value = pool[pick][1];
		} else if (pick < 11) {
			json = value = "u" + std::to_string(unique++); // short, never repeated
		} else {
			json = value = std::string(40 + rng() % 40, char('a' + rng() % 26));
		}
		text += "\"" + json + "\"";
		return String::utf8(value.c_str());
	}

	Variant value(int p_depth) {
		const int pick = int(rng() % (p_depth < 3 ? 8 : 5));
		switch (pick) {
			case 0: {
				const int n = int(rng() % 2000) - 1000;
				text += std::to_string(n) + ".5";
				return double(n) + (n < 0 ? -0.5 : 0.5);
			}
			case 1:
				text += "true";
				return true;
			case 2:
				text += "null";
				return Variant();
			case 3:
			case 4:
				return string();
			case 5: {
				Array a;
				text += "[";
				const int n = int(rng() % 5);
				for (int i = 0; i < n; i++) {
					if (i)
						text += ", ";
					a.push_back(value(p_depth + 1));
				}
				text += "]";
				return a;
			}
			default:
				return object(Dictionary(), p_depth + 1, int(rng() % 12));
		}
	}

	// Appends an object of p_members members, written into p_into one by one.
	Dictionary object(Dictionary p_into, int p_depth, int p_members) {
		text += "{";
		const int names = 1 + p_members * 3 / 4; // so that names repeat
		for (int i = 0; i < p_members; i++) {
			if (i)
				text += ", ";
			Variant key;
			if (rng() % 4 == 0) {
				key = string();
			} else {
				key = String("k") + itos(int(rng() % names));
				text += "\"" + str(key) + "\"";
			}
			text += ": ";
			Variant v = value(p_depth);
			p_into[key] = v;
		}
		text += "}";
		return p_into;
	}
};

} // namespace

// The reader stores each object's members all at once; key order, keys and
// values must still be exactly those of the writes one by one, at every
// nesting level, for targets that are empty, already filled, shared, or held
// elsewhere too. Printing both compares all of it (the printer follows key
// order).
// Short texts are shared between their repeats by their source text and its
// hash. Two texts of one length whose code points differ by +1 at one place
// and by -33 at the next have the same hash, so only the compare of the
// code points tells them apart; they are read, as keys and as values, at
// every length up to past the longest shared text and at every place, each
// twice (the second read is the shared one), and looked up by Strings made
// apart from the reading, which finds them only under their own hash.
TEST(JSON, RepeatedTextsWithTheSameHashStayApart) {
	for (int length = 2; length <= 35; length++) {
		for (int at = 0; at + 1 < length; at++) {
			SCOPED_TRACE(testing::Message() << "length " << length << ", differing at " << at);
			std::string one(length, 'm');
			std::string other = one;
			other[at] = 'n';
			other[at + 1] = 'm' - 33;
			ASSERT_EQ(String(other.c_str()).hash(), String(one.c_str()).hash());
			const std::string a = "\"" + one + "\"", b = "\"" + other + "\"";
			const std::string doc = "{\"o\": [{" + a + ": 1}, {" + b + ": 2}, {" + a + ": 3}, {" + b + ": 4}], \"v\": [" +
					a + ", " + b + ", " + a + ", " + b + "]}";
			Dictionary d;
			String err_str;
			int err_line = -1;
			ASSERT_EQ(JSON::parse(String::utf8(doc.c_str()), d, err_str, err_line), OK) << str(err_str);
			const Array objects = d["o"], values = d["v"];
			ASSERT_EQ(objects.size(), 4);
			ASSERT_EQ(values.size(), 4);
			for (int i = 0; i < 4; i++) {
				const String key = String((i & 1 ? other : one).c_str());
				const Dictionary o = objects[i];
				EXPECT_EQ(o.size(), 1);
				EXPECT_TRUE(o.has(key)) << i;
				EXPECT_EQ(int(o.get_valid(key)), i + 1);
				EXPECT_EQ(String(values[i]), key) << i;
			}
		}
	}
}

TEST(JSON, ParsedKeyOrderIsThatOfTheWritesOneByOne) {
	const int member_counts[] = { 0, 1, 2, 7, 8, 9, 64, 65, 130, 600 };
	unsigned seed = 1;
	for (int target = 0; target < 4; target++) {
		for (int members : member_counts) {
			SCOPED_TRACE(std::string(target == 0 ? "empty" : target == 1 ? "filled"
										 : target == 2                   ? "shared"
																		 : "held elsewhere") +
					" target, " + std::to_string(members) + " members");
			Dictionary expected(target == 2), parsed(target == 2);
			if (target != 0) {
				for (int k = 0; k < 20; k++) {
					expected[String("k") + itos(k * 3)] = -k;
					parsed[String("k") + itos(k * 3)] = -k;
				}
			}
			Dictionary other;
			if (target == 3)
				other = parsed;
			const String other_before = JSON::print(other);

			JsonOrderDoc doc(seed++);
			expected = doc.object(expected, 1, members);
			String err_str;
			int err_line = -1;
			ASSERT_EQ(JSON::parse(String::utf8(doc.text.c_str()), parsed, err_str, err_line), OK) << str(err_str);
			EXPECT_EQ(str(JSON::print(parsed)), str(JSON::print(expected)));
			EXPECT_EQ(parsed.is_shared(), target == 2);
			EXPECT_EQ(str(JSON::print(other)), str(other_before));
		}
	}

	// The members read before an error are stored as the same writes give.
	JsonOrderDoc doc(99);
	Dictionary expected = doc.object(Dictionary(), 1, 100);
	doc.text.back() = ','; // "..., }" is accepted: make it fail instead
	doc.text += " 1}";
	Dictionary parsed;
	String err_str;
	int err_line;
	EXPECT_EQ(JSON::parse(String::utf8(doc.text.c_str()), parsed, err_str, err_line), ERR_PARSE_ERROR);
	EXPECT_EQ(str(err_str), "Expected key");
	EXPECT_EQ(str(JSON::print(parsed)), str(JSON::print(expected)));
}

// Repeats of a short text, as keys and as values, share the block of its
// first read, also past the run of sharing counts the reader takes at once,
// and the count is exact once the reading ends, also after an error: with
// every other holder gone, the one String left writes its block in place (a
// count left over would make the write copy the block first; one short
// would free it under the other holders, which the ASan build reports).
TEST(JSON, RepeatedTextsShareOneBlockWithAnExactCount) {
	struct Case {
		int repeats;
		const char *tail; // after the values
		Error expected;
	};
	const Case cases[] = {
		{ 3, "]}", OK },
		{ 600, "]}", OK },
		{ 600, ", ?]}", ERR_PARSE_ERROR }, // "v" is dropped, "o" kept
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.repeats << " repeats, then " << c.tail);
		std::string doc = "{\"o\": [";
		for (int i = 0; i < c.repeats; i++)
			doc += std::string(i ? ", " : "") + "{\"kk\": " + std::to_string(i) + "}";
		doc += "], \"v\": [";
		for (int i = 0; i < c.repeats; i++)
			doc += std::string(i ? ", " : "") + "\"kk\"";
		doc += c.tail;
		Dictionary d;
		String err_str;
		int err_line = -1;
		ASSERT_EQ(JSON::parse(String::utf8(doc.c_str()), d, err_str, err_line), c.expected) << str(err_str);

		Array objects = d["o"];
		ASSERT_EQ(objects.size(), c.repeats);
		String text = *Dictionary(objects[0]).next()->get_string_ptr();
		ASSERT_EQ(str(text), "kk");
		const CharType *block = text.c_str(); // the const access: no unsharing
		for (int i = 0; i < c.repeats; i++)
			EXPECT_EQ(Dictionary(objects[i]).next()->get_string_ptr()->ptr(), block) << "key " << i;
		EXPECT_EQ(d.has("v"), c.expected == OK);
		if (c.expected == OK) {
			const Array values = d["v"];
			ASSERT_EQ(values.size(), c.repeats);
			for (int i = 0; i < c.repeats; i++)
				EXPECT_EQ(values[i].get_string_ptr()->ptr(), block) << "value " << i;
		}

		objects = Array();
		d = Dictionary();
		text.set(0, 'z');
		EXPECT_EQ(text.c_str(), block);
		EXPECT_EQ(str(text), "zk");
	}
}

// A key (an array's text) is first compared with the one that followed
// the previous key (element) in the last object (array) of the same shape;
// a raw line feed inside a repeated text still counts as a line however the
// text is found.
TEST(JSON, RepeatedKeysCountTheirLineFeeds) {
	const struct {
		const char *record;
		int line_feeds; // in one record
	} rows[] = {
		{ "{\"k\n\": 1, \"m\": 2}", 1 },
		{ "{\"m\": 1, \"k\n\": 2}", 1 },
		{ "{\"a\nb\nc\": 1}", 2 },
		{ "{\"m\": 1, \"m\": 2}", 0 },
		{ "[\"k\n\", \"m\"]", 1 },
		{ "[\"m\", \"k\n\", 3, \"k\n\"]", 2 },
	};
	for (const auto &r : rows) {
		for (int repeats : { 1, 2, 5 }) {
			SCOPED_TRACE(testing::Message() << r.record << " x " << repeats);
			std::string doc = "{\"o\": [";
			for (int i = 0; i < repeats; i++)
				doc += std::string(i ? ", " : "") + r.record;
			doc += "], \"e\": ?}";
			Dictionary d;
			String err_str;
			int err_line = -1;
			EXPECT_EQ(JSON::parse(String::utf8(doc.c_str()), d, err_str, err_line), ERR_PARSE_ERROR);
			EXPECT_EQ(err_line, r.line_feeds * repeats);
			const Array objects = d["o"];
			ASSERT_EQ(objects.size(), repeats);
			for (int i = 0; i < repeats; i++)
				EXPECT_EQ(canon(objects[i]), canon(objects[0])) << i;
		}
	}
}
