/*************************************************************************/
/*  test_compressed_translation.cpp                                      */
/*************************************************************************/
#include "core/compressed_translation.h"
#include "core/object_type_db.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string.h>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

using varlo_test::str;

std::vector<uint8_t> bytes(const std::string &p_s) {
	return std::vector<uint8_t>(p_s.begin(), p_s.end());
}

// Returns the coded bytes of p_in. The default room of 1024 bytes is also what build codes into,
// so the texts given to build have to code within it.
std::vector<uint8_t> compress(const std::string &p_in, int p_outlen = 1024) {
	std::vector<char> out(p_outlen);
	int n = smaz_compress(p_in.data(), (int)p_in.size(), out.data(), p_outlen);
	// The coder reports lack of room by a count above p_outlen. This has to be tested before the
	// copy below, which would otherwise run past the end of out.
	if (n > p_outlen)
		return { 0xEE }; // marks "did not fit"; no real coding is this
	return std::vector<uint8_t>(out.begin(), out.begin() + n);
}

// Tables as an offline builder would make them: H slots, each used slot a
// bucket whose seed gives its messages distinct keys; texts coded when
// coding is shorter.
struct Table {
	// One entry per slot: the index in bucket_table where the slot's bucket starts, or -1 for a
	// slot without messages.
	DVector<int> hash_table;
	// Buckets back to back. Each is a message count and a seed, then four ints per message: key,
	// offset in strings, stored size, decoded size. "Hello" alone in one slot gives 1, 1, key, 0,
	// 6, 6.
	DVector<int> bucket_table;
	// The stored texts back to back, found only by the offsets and sizes in bucket_table.
	DVector<uint8_t> strings;
};

// Hashes twice: seed 0 modulo p_slots picks the slot, then the bucket's own seed gives each
// message its key. The source messages must differ from each other, since two equal ones get equal
// keys under every seed and the seed search would not end.
Table build(const std::vector<std::pair<std::string, std::string> > &p_msgs, int p_slots) {
	std::vector<std::vector<int> > slots(p_slots);
	for (int i = 0; i < (int)p_msgs.size(); i++)
		slots[PHashTranslation::hash(0, p_msgs[i].first.c_str()) % (uint32_t)p_slots].push_back(i);

	Table t;
	for (int s = 0; s < p_slots; s++) {
		if (slots[s].empty()) {
			t.hash_table.push_back(-1);
			continue;
		}
		// Taken before anything of this bucket is pushed, so it is the index of the message count.
		t.hash_table.push_back(t.bucket_table.size());
		uint32_t seed = 1;
		for (;; seed++) {
			std::vector<uint32_t> keys;
			bool distinct = true;
			for (int i : slots[s]) {
				uint32_t k = PHashTranslation::hash(seed, p_msgs[i].first.c_str());
				for (uint32_t o : keys)
					distinct = distinct && o != k;
				keys.push_back(k);
			}
			if (distinct)
				break;
		}
		t.bucket_table.push_back((int)slots[s].size());
		t.bucket_table.push_back((int)seed);
		for (int i : slots[s]) {
			// The closing NUL is part of the text, so it is coded and counted in both sizes:
			// "Hallo" has 6 bytes.
			std::string text = p_msgs[i].second + std::string(1, '\0');
			std::vector<uint8_t> coded = compress(text);
			// A tie must be stored raw, because equal sizes are what mark an entry as raw. A
			// coding of the same length as its text would be taken for the text itself.
			bool raw = coded.size() >= text.size();
			std::vector<uint8_t> stored = raw ? bytes(text) : coded;
			t.bucket_table.push_back((int)PHashTranslation::hash(seed, p_msgs[i].first.c_str()));
			// The offset is the size of strings before this text's bytes are added below.
			t.bucket_table.push_back(t.strings.size());
			t.bucket_table.push_back((int)stored.size());
			t.bucket_table.push_back((int)text.size());
			for (uint8_t b : stored)
				t.strings.push_back(b);
		}
	}
	return t;
}

// Fills a translation through its three stored properties, by name. The capture ends on return, so
// a capture opened later by the caller holds only what the look-ups print.
Ref<PHashTranslation> load(const Table &p_t) {
	Ref<PHashTranslation> pt = memnew(PHashTranslation);
	OutputCapture quiet; // the load lines are checked on their own
	pt->set("hash_table", p_t.hash_table);
	pt->set("bucket_table", p_t.bucket_table);
	pt->set("strings", p_t.strings);
	return pt;
}

const std::vector<std::pair<std::string, std::string> > sample = {
	{ "Hello", "Hallo" },
	{ "the cat", "the cat that is in the house" }, // codes shorter
	{ "caf\xC3\xA9", "Kaffee" },
	{ "Quit", "Beenden" },
	{ "Load", "Laden" },
};

// These fixed values are what pins the hash. Keys are stored inside the tables, so a changed hash
// would make existing tables miss, yet the tests that use build would still pass because it calls
// the same function.
TEST(PHashTranslation, HashExamples) {
	struct Row {
		uint32_t seed;
		const char *bytes;
		uint32_t expected;
	} rows[] = {
		{ 0, "", 16777619u },
		{ 0, "abc", 1262254061u },
		{ 0, "\xC3\xA9", 736531767u }, // bytes of 128 and above widen as signed
		{ 16777619u, "abc", 1262254061u }, // seed 0 stands for the prime
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.bytes);
		EXPECT_EQ(PHashTranslation::hash(r.seed, r.bytes), r.expected);
	}
}

TEST(PHashTranslation, SmazCodesGreedilyAndEscapesLiterals) {
	// A run escape is 255, the length less one, then the literals, so one run holds at most 256.
	// The 300 signs split into 256 (length byte 255) and 44 (length byte 43).
	std::string run300(300, '#');
	std::vector<uint8_t> want300 = { 255, 255 };
	want300.insert(want300.end(), 256, '#');
	want300.push_back(255);
	want300.push_back(43);
	want300.insert(want300.end(), 44, '#');

	struct Row {
		std::string in;
		std::vector<uint8_t> out;
	} rows[] = {
		{ "the", { 1 } },
		{ "the cat", { 1, 73, 39 } },
		{ "#", { 254, '#' } },
		{ "##the", { 255, 1, '#', '#', 1 } },
		{ "", {} },
		{ run300, want300 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.in.substr(0, 10));
		std::vector<uint8_t> coded = compress(r.in);
		EXPECT_EQ(coded, r.out);
		// The spare byte keeps the buffer non-empty for the "" row and lets a result one byte too
		// long show up as a mismatch.
		std::vector<char> back(r.in.size() + 1);
		int n = smaz_decompress((const char *)coded.data(), (int)coded.size(), back.data(), (int)back.size());
		EXPECT_EQ(std::string(back.data(), n), r.in);
	}
}

TEST(PHashTranslation, SmazReportsOutputThatDoesNotFit) {
	const std::string text = "the cat that is in the house";
	std::vector<uint8_t> coded = compress(text);
	std::vector<char> out(text.size());
	EXPECT_EQ(smaz_decompress((const char *)coded.data(), (int)coded.size(), out.data(), (int)text.size()), (int)text.size());
	// Too little room is reported as the room plus one: 27 + 1 = 28. That equals the count of the
	// successful call above, so a caller can only tell them apart by comparing with the room it
	// gave.
	EXPECT_EQ(smaz_decompress((const char *)coded.data(), (int)coded.size(), out.data(), (int)text.size() - 1), (int)text.size());

	char small[4];
	EXPECT_EQ(smaz_compress("#####", 5, small, 4), 5); // the 7-byte run does not fit
	EXPECT_EQ(smaz_compress("the", 3, small, 0), 1);

	// An escape that runs past the input ends the decoding.
	struct Row {
		std::vector<uint8_t> in;
		// Only output made before the broken escape counts. In the second row code 1 gives "the",
		// then the escape announces 4 literals with 2 present, and none of them is written.
		int written;
	} rows[] = {
		{ { 1, 254 }, 3 },
		{ { 1, 255, 3, 'a', 'b' }, 3 },
		{ { 255 }, 0 },
	};
	for (const Row &r : rows) {
		char buf[16];
		EXPECT_EQ(smaz_decompress((const char *)r.in.data(), (int)r.in.size(), buf, 16), r.written);
	}
}

TEST(PHashTranslation, LooksUpRawAndCodedTexts) {
	// Five messages in 7 slots leave at least two slots at -1, so the table has empty slots as
	// well as buckets.
	Table t = build(sample, 7);
	Ref<PHashTranslation> pt = load(t);
	for (const auto &m : sample) {
		SCOPED_TRACE(m.first);
		// The look-up must hash the message's UTF-8 bytes, as build did; the accented key is found
		// only then.
		EXPECT_EQ(str(pt->get_message(String::utf8(m.first.c_str()))), m.second);
	}
	EXPECT_TRUE(pt->get_message("Save") == StringName());

	// Both forms are present in this table.
	int coded = 0, raw = 0;
	for (int i = 0; i < t.hash_table.size(); i++) {
		int b = t.hash_table.get(i);
		if (b < 0)
			continue;
		for (int e = 0; e < t.bucket_table.get(b); e++) {
			// Skips the count and seed, then four ints per entry. With b = 0 and e = 1 the base is
			// 6, and the two sizes compared below are at 8 and 9.
			int base = b + 2 + e * 4;
			(t.bucket_table.get(base + 2) == t.bucket_table.get(base + 3) ? raw : coded)++;
		}
	}
	EXPECT_GE(coded, 1);
	EXPECT_GE(raw, 1);
	EXPECT_EQ(coded + raw, 5);

	// The server treats it like any translation.
	TranslationServer *ts = memnew(TranslationServer);
	pt->set_locale("de");
	// No translation for "de_AT" is added, so the answer has to come from the one for "de".
	ts->set_locale("de_AT");
	ts->add_translation(pt);
	EXPECT_EQ(str(ts->translate("Quit")), "Beenden");
	// A miss in the table gives back the source text, not an empty one.
	EXPECT_EQ(str(ts->translate("Save")), "Save");
	ts->clear();
	memdelete(ts);
}

TEST(PHashTranslation, EmptyTablesAnswerNothing) {
	Ref<PHashTranslation> pt = memnew(PHashTranslation);
	OutputCapture cap;
	EXPECT_TRUE(pt->get_message("Hello") == StringName());
	// Only the lookup tables count: the base class's message table is not read.
	pt->add_message("Hello", "Hallo");
	EXPECT_TRUE(pt->get_message("Hello") == StringName());
	// Empty tables are an ordinary miss, not corruption, so nothing is reported.
	EXPECT_EQ(cap.text(), "");
}

TEST(PHashTranslation, RawTextEndsAtItsFirstNul) {
	Table t = build({ { "Hello", "Hallo" } }, 1);
	DVector<uint8_t>::Write w = t.strings.write();
	w[2] = 0; // "Ha\0lo\0"
	// Ends the write access before load reads the vector.
	w = DVector<uint8_t>::Write();
	// The entry's sizes still say 6, so the result shows that the NUL ends the text, not the
	// stored size.
	EXPECT_EQ(str(load(t)->get_message("Hello")), "Ha");
}

// Every field read from the tables is checked before use: a corrupt table
// answers nothing with one report and reads nothing outside the arrays.
TEST(PHashTranslation, CorruptTablesAnswerNothing) {
	enum Field { SLOT,
		SIZE,
		OFFSET,
		COMP,
		UNCOMP };
	struct Row {
		const char *what;
		const char *message; // "Hello" is raw, "the cat" coded
		Field field;
		int value;
		const char *error;
	} rows[] = {
		{ "bucket past the table", "Hello", SLOT, 1000, "Condition ' p < 0 || (int64_t)p + 2 > btsize ' is true. returned: StringName()" },
		{ "negative bucket", "Hello", SLOT, -7, "Condition ' p < 0 || (int64_t)p + 2 > btsize ' is true. returned: StringName()" },
		{ "bucket larger than the table", "Hello", SIZE, 0x7fffffff, "Condition ' elem_count < 0 || (int64_t)p + 2 + elem_count * 4 > btsize ' is true. returned: StringName()" },
		{ "negative bucket size", "Hello", SIZE, -1, "Condition ' elem_count < 0 || (int64_t)p + 2 + elem_count * 4 > btsize ' is true. returned: StringName()" },
		{ "text past the strings", "Hello", OFFSET, 1 << 20, "Condition ' (uint64_t)str_offset + comp_size > (uint64_t)strings.size() ' is true. returned: StringName()" },
		{ "offset wrapping 32 bits", "Hello", OFFSET, -1, "Condition ' (uint64_t)str_offset + comp_size > (uint64_t)strings.size() ' is true. returned: StringName()" },
		{ "raw size past the strings", "Hello", COMP, 0x7fffffff, "Condition ' (uint64_t)str_offset + comp_size > (uint64_t)strings.size() ' is true. returned: StringName()" },
		{ "decoded size beyond any coding", "the cat", UNCOMP, 0x40000000, "Condition ' (uint64_t)uncomp_size > (uint64_t)comp_size * 7 || uncomp_size > MAX_TEXT_BYTES ' is true. returned: StringName()" },
		{ "decoded size too small", "the cat", UNCOMP, 5, "Condition ' written > (int)uncomp_size ' is true. returned: StringName()" },
	};
	const std::vector<std::pair<std::string, std::string> > msgs = { { "Hello", "Hallo" }, { "the cat", "the cat that is in the house" } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.what);
		Table t = build(msgs, 1); // one bucket holding both
		int e = -1;
		int bucket = t.hash_table.get(0);
		for (int i = 0; i < t.bucket_table.get(bucket); i++) {
			// Finds the entry of r.message by its key under the bucket's seed. Keys are stored as
			// int, hence the cast back to unsigned.
			if ((uint32_t)t.bucket_table.get(bucket + 2 + i * 4) == PHashTranslation::hash(t.bucket_table.get(bucket + 1), r.message))
				e = bucket + 2 + i * 4;
		}
		switch (r.field) {
			case SLOT: t.hash_table.set(0, r.value); break;
			case SIZE: t.bucket_table.set(bucket, r.value); break;
			// With -1 the offset reads as 4294967295. Adding the size 6 in 32 bits would wrap to 5
			// and pass the range check, so the sum has to be made in 64 bits.
			case OFFSET: t.bucket_table.set(e + 1, r.value); break;
			// Both sizes change together so that the entry still counts as raw and meets the range
			// check on strings.
			case COMP:
				t.bucket_table.set(e + 2, r.value);
				t.bucket_table.set(e + 3, r.value);
				break;
			// The stored size stays, so the entry still counts as coded. The value 5 passes the
			// check on the size ratio and is refused only once decoding yields more than 5 bytes.
			case UNCOMP: t.bucket_table.set(e + 3, r.value); break;
		}
		Ref<PHashTranslation> pt = load(t);
		OutputCapture cap;
		EXPECT_TRUE(pt->get_message(r.message) == StringName());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.error });
	}
}

TEST(PHashTranslation, StoredPropertiesAndTheirMessages) {
	Table t = build(sample, 7);
	Ref<PHashTranslation> pt = memnew(PHashTranslation);
	{
		OutputCapture cap;
		pt->set("hash_table", t.hash_table);
		pt->set("bucket_table", t.bucket_table);
		pt->set("strings", t.strings);
		// Setting this property starts the generation and stores nothing under its name, so
		// reading it back below is invalid.
		pt->set("load_from", Ref<Translation>(memnew(Translation)));
		std::string expected = "translation: loaded hash table of size: 7\n";
		expected += "translation: loaded bucket table of size: " + std::to_string(t.bucket_table.size()) + "\n";
		expected += "translation: loaded string table of size: " + std::to_string(t.strings.size()) + "\n";
		expected += "generating\n";
		EXPECT_EQ(cap.text(), expected);
	}
	bool valid = false;
	DVector<int> ht = pt->get("hash_table", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(ht.size(), 7);
	DVector<uint8_t> st = pt->get("strings");
	EXPECT_EQ(st.size(), t.strings.size());
	pt->get("load_from", &valid);
	EXPECT_FALSE(valid);
	pt->set("no_such", 1, &valid);
	EXPECT_FALSE(valid);
	pt->set("locale", "fr"); // the base class's property still works
	EXPECT_EQ(str(pt->get_locale()), "fr");

	List<PropertyInfo> props;
	pt->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Category entries are headings in the list, not properties.
		if (E->get().usage & PROPERTY_USAGE_CATEGORY)
			continue;
		names.push_back(str(E->get().name));
		if (E->get().name == "load_from") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_RESOURCE_TYPE);
			EXPECT_EQ(str(E->get().hint_string), "Translation");
			// Editor usage alone: the property is offered for editing but not saved with the
			// resource.
			EXPECT_EQ(E->get().usage, (uint32_t)PROPERTY_USAGE_EDITOR);
		}
	}
	auto first = std::find(names.begin(), names.end(), "hash_table");
	// Properties of the base class may stand before these, so the search gives the start; the test
	// must stop here if four names do not follow, since the next line reads that range.
	ASSERT_LE(first + 4, names.end());
	EXPECT_EQ(std::vector<std::string>(first, first + 4), (std::vector<std::string>{ "hash_table", "bucket_table", "strings", "load_from" }));
	// The last argument leaves out inherited methods, so the class must bind generate itself.
	EXPECT_TRUE(ObjectTypeDB::has_method("PHashTranslation", "generate", true));
}

} // namespace
