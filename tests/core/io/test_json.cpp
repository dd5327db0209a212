/*************************************************************************/
/*  test_json.cpp                                                        */
/*************************************************************************/
#include "core/io/json.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text(const String &p_str) {
	return p_str.utf8().get_data();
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
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(text(JSON::print(r.dict)), r.json);
	}

	// Two keys: ", " between pairs, in key order (INT 0 and 1: buckets 0, 1).
	Dictionary two(true);
	two[1] = "b";
	two[0] = "a";
	EXPECT_EQ(text(JSON::print(two)), "{\"0\":\"a\", \"1\":\"b\"}");
}

TEST(JSON, PrintStopsAtAContainerThatHoldsItself) {
	Dictionary d(true);
	d["me"] = d;
	EXPECT_EQ(text(JSON::print(d)), "{\"me\":null}");
	Array a(true);
	a.push_back(a);
	Dictionary holder;
	holder["a"] = a;
	EXPECT_EQ(text(JSON::print(holder)), "{\"a\":[null]}");
	d.clear(); // break the cycles so the bodies are freed
	a.clear();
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
		{ "misspelt literal", "{\"a\": nul}", ERR_PARSE_ERROR, "Expected 'true','false' or 'null', got 'nul'.", 0, "{}" },
		{ "value expected", "{\"a\": :}", ERR_PARSE_ERROR, "Expected value, got ':'.", 0, "{}" },
		{ "value expected at end", "{\"a\":\n\n", ERR_PARSE_ERROR, "Expected value, got EOF.", 2, "{}" },
		{ "lone minus", "{\"a\": -}", ERR_PARSE_ERROR, "Expected '}' or ','", 0, "{(\"a\":0)}" },
		{ "invalid escape", "{\"a\": \"\\x\"}", ERR_PARSE_ERROR, "Invalid escape sequence", 0, "{}" },
		{ "bad hex", "{\"a\": \"\\u00g0\"}", ERR_PARSE_ERROR, "Malformed hex constant in string", 0, "{}" },
		{ "short hex at end", "{\"a\": \"\\u00", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "unterminated string", "{\"a\": \"abc", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "backslash at end", "{\"a\": \"\\", ERR_PARSE_ERROR, "Unterminated String", 0, "{}" },
		{ "apostrophe", "{'a': 1}", ERR_PARSE_ERROR, "Unexpected character.", 0, "{}" },
		{ "error line counts line feeds", "{\n\"a\": 1,\n\"b\"\n 2}", ERR_PARSE_ERROR, "Expected ':'", 3, "{(\"a\":1)}" },
		{ "line feeds inside strings count", "{\"a\": \"x\ny\", ?}", ERR_PARSE_ERROR, "Unexpected character.", 1, "{(\"a\":\"x\\ny\")}" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Dictionary d;
		String err_str;
		int err_line = -1;
		EXPECT_EQ(JSON::parse(r.json, d, err_str, err_line), r.err);
		EXPECT_EQ(text(err_str), r.err_str);
		EXPECT_EQ(err_line, r.err_line);
		EXPECT_EQ(text(Variant(d).get_construct_string()), r.contents);
	}
}

TEST(JSON, ParseAddsToWhatTheTargetHolds) {
	Dictionary d;
	d["b"] = 1;
	d["a"] = 1;
	String err_str;
	int err_line;
	EXPECT_EQ(JSON::parse("{\"a\": 2, \"c\": 3}", d, err_str, err_line), OK);
	EXPECT_EQ(text(Variant(d).get_construct_string()), "{(\"a\":2), (\"b\":1), (\"c\":3)}");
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
	EXPECT_EQ(text(JSON::print(d)), json);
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
		EXPECT_EQ(text(err_str), r.err_str);
	}
}
