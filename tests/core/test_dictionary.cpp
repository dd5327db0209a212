/*************************************************************************/
/*  test_dictionary.cpp                                                  */
/*************************************************************************/
#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/reference.h"
#include "core/variant.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

// The keys in key order, as ints (every key of these tests is an INT).
std::vector<int> key_order(const Dictionary &p_dict) {
	std::vector<int> out;
	Array keys = p_dict.keys();
	for (int i = 0; i < keys.size(); i++)
		out.push_back(keys[i]);
	return out;
}

} // namespace

TEST(Dictionary, CopiesShareUntilAnUnsharedOneIsWritten) {
	Dictionary source;
	source[1] = "one";
	Dictionary copy = source;
	EXPECT_TRUE(copy == source);
	EXPECT_EQ(copy.hash(), source.hash());

	copy[2] = "two";
	EXPECT_FALSE(copy == source);
	EXPECT_EQ(source.size(), 1);
	EXPECT_FALSE(source.has(2));
	EXPECT_EQ(copy.size(), 2);
	EXPECT_EQ(String(copy[1]), String("one"));
}

TEST(Dictionary, SharedWritesAreSeenByEveryHolder) {
	Dictionary a(true);
	Dictionary b = a;
	uint32_t h = a.hash();
	b[1] = 10;
	a.erase(7);
	EXPECT_TRUE(a == b);
	EXPECT_EQ(a.hash(), h);
	EXPECT_EQ(b.hash(), h);
	EXPECT_EQ(int(a[1]), 10);
	EXPECT_TRUE(a.is_shared());
}

TEST(Dictionary, EveryWritingAccessOfAnUnsharedOneRenewsItsIdentity) {
	struct Row {
		const char *name;
		void (*write)(Dictionary &);
		int size_after;
	};
	const Row rows[] = {
		{ "operator[] of a present key", [](Dictionary &d) { d[1] = 5; }, 1 },
		{ "operator[] of a new key", [](Dictionary &d) { d[2]; }, 2 },
		{ "erase of an absent key", [](Dictionary &d) { d.erase(9); }, 1 },
		{ "writing getptr of an absent key", [](Dictionary &d) { EXPECT_EQ(d.getptr(Variant(9)), nullptr); }, 1 },
		{ "clear", [](Dictionary &d) { d.clear(); }, 0 },
		{ "parse_json of a text", [](Dictionary &d) { d.parse_json("{}"); }, 1 },
	};
	for (const Row &r : rows) {
		for (bool held_elsewhere : { false, true }) {
			SCOPED_TRACE(std::string(r.name) + (held_elsewhere ? ", held elsewhere" : ", sole holder"));
			Dictionary d;
			d[1] = 1;
			Dictionary before;
			if (held_elsewhere)
				before = d;
			uint32_t h = d.hash();
			r.write(d);
			// The new body is made while the old one still exists, so the
			// two addresses differ even when the old body is then freed.
			EXPECT_NE(d.hash(), h);
			EXPECT_EQ(d.size(), r.size_after);
			if (held_elsewhere) {
				EXPECT_FALSE(d == before);
				EXPECT_EQ(before.size(), 1);
			}
		}
	}
}

TEST(Dictionary, HashIsTheBodyAddressStep) {
	Dictionary a;
	Dictionary b = a;
	Dictionary c;
	EXPECT_EQ(a.hash(), b.hash());
	EXPECT_NE(a.hash(), c.hash());
	EXPECT_EQ(Variant(a).hash(), a.hash());
	// Contents do not count: same keys, different bodies.
	a[1] = 1;
	c[1] = 1;
	EXPECT_NE(a.hash(), c.hash());
	EXPECT_FALSE(a == c);
}

TEST(Dictionary, Reads) {
	Dictionary d;
	d[1] = 10;
	d[1.0] = 20; // the REAL 1.0 is another key than the INT 1
	const Dictionary &cd = d;

	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(int(cd[1]), 10);
	EXPECT_EQ(int(cd[1.0]), 20);
	EXPECT_EQ(cd[3].get_type(), Variant::NIL);
	EXPECT_EQ(d.get_valid(3).get_type(), Variant::NIL);
	EXPECT_FALSE(d.has(3));
	EXPECT_EQ(cd.getptr(3), nullptr);
	EXPECT_EQ(int(*cd.getptr(1)), 10);
	EXPECT_EQ(d.size(), 2);

	d[3]; // the writing form adds the key with NIL
	EXPECT_TRUE(d.has(3));
	EXPECT_EQ(d.get_valid(3).get_type(), Variant::NIL);
	EXPECT_FALSE(d.empty());
}

TEST(Dictionary, EmptyDictionary) {
	Dictionary d;
	EXPECT_TRUE(d.empty());
	EXPECT_EQ(d.keys().size(), 0);
	EXPECT_FALSE(d.keys().is_shared());
	EXPECT_EQ(d.next(nullptr), nullptr);
	List<Variant> keys;
	d.get_key_list(&keys);
	EXPECT_EQ(keys.size(), 0);
}

TEST(Dictionary, NextWalksKeyOrderAndReportsAnAbsentKey) {
	Dictionary d(true);
	d[0] = 0;
	d[8] = 0; // same bucket as 0: the newer key comes first
	d[3] = 0;
	std::vector<int> walked;
	for (const Variant *k = d.next(); k; k = d.next(k))
		walked.push_back(*k);
	EXPECT_EQ(walked, std::vector<int>({ 8, 0, 3 }));
	EXPECT_EQ(key_order(d), walked);

	OutputCapture cap;
	Variant absent = 5;
	EXPECT_EQ(d.next(&absent), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' !e ' is true. returned: __null" }));
}

TEST(Dictionary, WriteReversesEachBucketWhetherOrNotTheBodyIsHeldElsewhere) {
	// Keys 0 and 8 share bucket 0 of the first 8 buckets. The write of 8
	// puts it at the head; the write of 1 then copies the map, which
	// reverses bucket 0. A sole holder hands its entries over instead of
	// copying them, with the same resulting order.
	for (bool held_elsewhere : { false, true }) {
		SCOPED_TRACE(held_elsewhere ? "held elsewhere" : "sole holder");
		Dictionary d;
		d[0] = 0;
		d[8] = 0;
		EXPECT_EQ(key_order(d), std::vector<int>({ 8, 0 }));
		Dictionary other;
		if (held_elsewhere)
			other = d;
		d[1] = 0;
		EXPECT_EQ(key_order(d), std::vector<int>({ 0, 8, 1 }));
	}
}

TEST(Dictionary, SoleHolderWriteMovesEntriesInsteadOfCopying) {
	CountingPool *pool = CountingPool::get();
	Dictionary d;
	for (int i = 0; i < 100; i++)
		d[i] = i;

	pool->reset();
	d[5] = 50; // a present key: only the new body is allocated
	EXPECT_EQ(pool->allocs, 1);

	Dictionary other = d;
	pool->reset();
	d[5] = 55; // held twice: the whole map is copied (body, table, entry blocks)
	EXPECT_GE(pool->allocs, 3);
	EXPECT_EQ(int(other[5]), 50);
	EXPECT_EQ(int(d[5]), 55);
}

TEST(Dictionary, ReferencesFromTheLastWriteSurviveTheNextOne) {
	// d[a] = d[b] evaluates d[b] first; the write of d[a] then replaces the
	// body, which must not invalidate the value read from d[b].
	Dictionary d;
	d["b"] = "text value";
	d["a"] = d["b"];
	EXPECT_EQ(String(d["a"]), String("text value"));

	// A key handed out by next() stays usable across a write, which
	// replaces the body (and reverses each bucket, so such a walk does not
	// meet every key; it must still end and touch only real keys).
	Dictionary e;
	for (int i = 0; i < 20; i++)
		e[i] = 0;
	std::vector<int> visited;
	for (const Variant *k = e.next(); k && visited.size() < 100; k = e.next(k)) {
		e[*k] = 1;
		visited.push_back(*k);
	}
	EXPECT_LT(visited.size(), 100u);
	EXPECT_EQ(e.size(), 20);
	for (int key : visited)
		EXPECT_EQ(int(e[key]), 1);
}

TEST(Dictionary, SelfAssignmentAndSelfInsertion) {
	Dictionary d;
	d[1] = 1;
	const Dictionary &same = d;
	uint32_t h = d.hash();
	d = same;
	EXPECT_EQ(d.hash(), h);
	EXPECT_EQ(d.size(), 1);

	// Unshared: the value is the body as it was before the write.
	d["self"] = d;
	Dictionary inner = d["self"];
	EXPECT_EQ(d.size(), 2);
	EXPECT_EQ(inner.size(), 1);
	EXPECT_FALSE(inner == d);

	// Shared: the dictionary holds its own body.
	Dictionary s(true);
	s["self"] = s;
	EXPECT_TRUE(Dictionary(s["self"]) == s);
	s.clear(); // breaks the cycle, or the body would never be freed
	EXPECT_TRUE(s.empty());
}

TEST(Dictionary, ParseJson) {
	struct Row {
		const char *name;
		const char *text;
		Error err;
		std::vector<std::string> errors;
		const char *contents; // construct string after parsing into {"b": 1}
	};
	const Row rows[] = {
		{ "empty text", "", OK, {}, "{(\"b\":1)}" },
		{ "adds members, keeps others", "{\"a\": 2}", OK, {}, "{(\"a\":2), (\"b\":1)}" },
		{ "replaces a named member", "{\"b\": [true, null]}", OK, {}, "{(\"b\":[true, null])}" },
		{ "not an object", "[1]", ERR_PARSE_ERROR, { "Condition ' err!=OK ' is true. returned: err" }, "{(\"b\":1)}" },
		{ "members before an error stay", "{\"a\": 1, \"c\" 2}", ERR_PARSE_ERROR, { "Condition ' err!=OK ' is true. returned: err" }, "{(\"a\":1), (\"b\":1)}" },
		{ "missing closing brace", "{\"a\": \"x\"", OK, {}, "{(\"a\":\"x\"), (\"b\":1)}" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		Dictionary d;
		d["b"] = 1;
		Dictionary holder = d; // keeps the old body, so a new one has another address
		uint32_t h = d.hash();
		OutputCapture cap;
		EXPECT_EQ(d.parse_json(r.text), r.err);
		EXPECT_EQ(cap.errors(), r.errors);
		EXPECT_EQ(d.hash() == h, *r.text == 0); // only an empty text is no writing access
		EXPECT_EQ(Variant(d).get_construct_string().utf8().get_data(), std::string(r.contents));
	}
}

TEST(Dictionary, ToJson) {
	Dictionary d;
	EXPECT_EQ(d.to_json(), String("{}"));
	d[1] = 2.5;
	EXPECT_EQ(d.to_json(), String("{\"1\":2.5}"));
}

// write_pairs gives what the same writes one by one give: keys, values and
// key order (each write of an unshared body reverses every bucket), for a
// shared body, an unshared one held only here, and one also held elsewhere
// (which keeps what it had). Keys repeat and the map grows on the way.
TEST(Dictionary, WritePairsMatchesTheWritesOneByOne) {
	for (int body = 0; body < 3; body++) {
		SCOPED_TRACE(body == 0 ? "shared" : body == 1 ? "unshared, sole holder"
													  : "unshared, held elsewhere");
		Dictionary one_by_one(body == 0), batch(body == 0);
		for (int k = 0; k < 5; k++) {
			one_by_one[k * 8] = -1;
			batch[k * 8] = -1;
		}
		Dictionary other = batch;
		if (body != 2)
			other = Dictionary();

		std::vector<Variant> keys, values;
		for (int i = 0; i < 150; i++) {
			const int k = (i * 37) % 97 * 4; // repeats after 97 writes
			one_by_one[k] = i;
			keys.push_back(k);
			values.push_back(i);
		}
		const uint32_t h = batch.hash();
		const std::vector<int> other_before = key_order(other);
		batch.write_pairs(keys.data(), values.data(), int(keys.size()));
		EXPECT_EQ(key_order(batch), key_order(one_by_one));
		for (int k : key_order(one_by_one))
			EXPECT_EQ(int(batch[k]), int(one_by_one[k]));
		EXPECT_EQ(batch.hash() == h, body == 0); // an unshared body is renewed
		EXPECT_EQ(key_order(other), other_before);
		EXPECT_EQ(int(other.get_valid(0)), body == 2 ? -1 : 0);
	}

	// No pair: no writing access.
	Dictionary d;
	const uint32_t h = d.hash();
	d.write_pairs(nullptr, nullptr, 0);
	EXPECT_EQ(d.hash(), h);
}

// from_pairs makes what Dictionary() and then the writes one by one make:
// an unshared body with the same keys, values and key order.
TEST(Dictionary, FromPairsMatchesANewDictionaryWrittenOneByOne) {
	for (int count : { 0, 1, 7, 150 }) {
		SCOPED_TRACE(count);
		Dictionary written;
		std::vector<Variant> keys, values;
		for (int i = 0; i < count; i++) {
			const int k = (i * 37) % 97 * 4; // repeats after 97 writes
			written[k] = i;
			keys.push_back(k);
			values.push_back(i);
		}
		Dictionary made = Dictionary::from_pairs(keys.data(), values.data(), count);
		EXPECT_FALSE(made.is_shared());
		EXPECT_EQ(made.size(), written.size());
		EXPECT_EQ(key_order(made), key_order(written));
		for (int k : key_order(written))
			EXPECT_EQ(int(made[k]), int(written[k]));
	}
}

// More pairs than one entry block counts (its counts are 16 bits): the
// first block takes what it holds and the rest come in blocks of their own.
// Every pair is kept, in the order a map of int keys with the same hashes
// gets from the same stores (the order depends only on the hashes),
// erasures keep the others, and every allocation is freed.
TEST(Dictionary, FromPairsBeyondOneBlocksCountKeepsEveryPair) {
	const int count = 70000;
	std::vector<Variant> keys, values;
	std::vector<int> int_keys, int_values;
	for (int i = 0; i < count; i++) {
		keys.push_back(i * 7);
		values.push_back(i);
		int_keys.push_back(i * 7);
		int_values.push_back(i);
	}
	HashMap<int, int> expected;
	expected.set_reversing(int_keys.data(), int_values.data(), count);
	std::vector<int> expected_order;
	for (const int *k = expected.next(nullptr); k; k = expected.next(k))
		expected_order.push_back(*k);

	CountingPool *pool = CountingPool::get();
	const int64_t live_before = int64_t(pool->allocs) - int64_t(pool->frees);
	{
		Dictionary d = Dictionary::from_pairs(keys.data(), values.data(), count);
		ASSERT_EQ(d.size(), count);
		EXPECT_EQ(key_order(d), expected_order);
		const Dictionary &read = d;
		for (int i = 0; i < count; i++)
			ASSERT_EQ(int(read[i * 7]), i) << i;
		// Each erasure is a writing access of an unshared body: its clone
		// takes the blocks over.
		d.erase(0);
		d.erase((count - 1) * 7);
		ASSERT_EQ(d.size(), count - 2);
		EXPECT_FALSE(d.has(0));
		for (int i = 1; i < count - 1; i++)
			ASSERT_EQ(int(read[i * 7]), i) << i;
	}
	EXPECT_EQ(int64_t(pool->allocs) - int64_t(pool->frees), live_before);
}

// The DICTIONARY Variant::dictionary_from_pairs makes holds what from_pairs
// makes of the same pairs; the pairs are moved from, once.
TEST(Dictionary, VariantFromPairsHoldsWhatFromPairsMakes) {
	Ref<Reference> r = memnew(Reference);
	for (int count : { 0, 1, 7, 150 }) {
		SCOPED_TRACE(count);
		std::vector<Variant> keys, values;
		for (int i = 0; i < count; i++) {
			keys.push_back((i * 37) % 97 * 4);
			values.push_back(i % 3 ? Variant(i) : Variant(r));
		}
		std::vector<Variant> keys_copy = keys, values_copy = values;
		const Dictionary made = Dictionary::from_pairs(keys_copy.data(), values_copy.data(), count);
		const Variant v = Variant::dictionary_from_pairs(keys.data(), values.data(), count);
		ASSERT_EQ(v.get_type(), Variant::DICTIONARY);
		const Dictionary held = v;
		EXPECT_FALSE(held.is_shared());
		EXPECT_EQ(key_order(held), key_order(made));
		for (int k : key_order(made))
			EXPECT_TRUE(held[k] == made[k]) << k;
		for (int i = 0; i < count; i++)
			EXPECT_EQ(values[i].get_type(), Variant::NIL) << i;
	}
	EXPECT_EQ(r->reference_get_count(), 1);
}

namespace {
std::vector<int> prefetch_seen;
void note_prefetched(const Variant &p_value) {
	prefetch_seen.push_back(int(p_value));
}
} // namespace

// prefetch_values hands over the values of the newest entries, each once,
// and never an erased entry's slot.
TEST(Dictionary, PrefetchValuesSeesOnlyLiveValues) {
	std::vector<Variant> keys, values;
	for (int i = 0; i < 6; i++) {
		keys.push_back(String::num(i));
		values.push_back(i * 10);
	}
	Dictionary d = Dictionary::from_pairs(keys.data(), values.data(), 6);
	prefetch_seen.clear();
	d.prefetch_values(note_prefetched);
	std::sort(prefetch_seen.begin(), prefetch_seen.end());
	EXPECT_EQ(prefetch_seen, (std::vector<int>{ 0, 10, 20, 30, 40, 50 }));

	d.erase("3");
	prefetch_seen.clear();
	d.prefetch_values(note_prefetched);
	for (int v : prefetch_seen)
		EXPECT_NE(v, 30);
	EXPECT_EQ(d.size(), 5);
}

// ---- a shared body with the keys 0..n-1 --------------------------------------

namespace {

typedef HashMap<Variant, Variant, VariantHasher> DictPeerMap;

// "key=value" of every key in key order, by next(), with the keys() and
// get_key_list() orders checked against it.
std::vector<std::string> dict_walk(const Dictionary &p_dict) {
	std::vector<std::string> out;
	for (const Variant *k = p_dict.next(); k; k = p_dict.next(k))
		out.push_back(String(*k).utf8().get_data() + std::string("=") + String(p_dict[*k]).utf8().get_data());
	Array keys = p_dict.keys();
	List<Variant> listed;
	p_dict.get_key_list(&listed);
	EXPECT_EQ(keys.size(), int(out.size()));
	EXPECT_EQ(listed.size(), int(out.size()));
	int i = 0;
	for (const List<Variant>::Element *E = listed.front(); E && i < keys.size(); E = E->next(), i++) {
		EXPECT_TRUE(E->get() == keys[i]);
		EXPECT_TRUE(p_dict.has(keys[i]));
	}
	return out;
}

std::vector<std::string> peer_walk(const DictPeerMap &p_map) {
	std::vector<std::string> out;
	for (const Variant *k = p_map.next(nullptr); k; k = p_map.next(k))
		out.push_back(String(*k).utf8().get_data() + std::string("=") + String(p_map.get(*k)).utf8().get_data());
	return out;
}

} // namespace

TEST(Dictionary, SharedBodyOfKeysZeroToNKeepsTheMapsOrderThroughEveryWrite) {
	// Each row: writes applied alike to a shared dictionary and to the hash
	// map its order is defined by; after each phase both walk alike.
	enum Op {
		APPEND, // d[n] = n for the next n
		OVERWRITE, // d[k] = -k for a present k
		TEXT_KEY, // d["t"] = 1
		REAL_KEY, // d[0.0] = 2 (not the INT 0)
		ERASE, // of a present k
		ERASE_ABSENT, // of a key never written
		CLEAR
	};
	struct Phase {
		Op op;
		int count;
	};
	struct Row {
		const char *name;
		std::vector<Phase> phases;
	};
	const Row rows[] = {
		{ "one key", { { APPEND, 1 } } },
		{ "past the first resizes", { { APPEND, 65 } } },
		{ "many", { { APPEND, 5000 } } },
		{ "values rewritten", { { APPEND, 300 }, { OVERWRITE, 50 } } },
		{ "then a text key", { { APPEND, 300 }, { TEXT_KEY, 1 }, { APPEND, 20 } } },
		{ "then a REAL key", { { APPEND, 100 }, { REAL_KEY, 1 } } },
		{ "then an erasure", { { APPEND, 200 }, { ERASE, 3 }, { APPEND, 5 } } },
		{ "erasure of an absent key", { { APPEND, 40 }, { ERASE_ABSENT, 1 }, { APPEND, 40 } } },
		{ "all erased, then again", { { APPEND, 30 }, { ERASE, 30 }, { APPEND, 90 } } },
		{ "cleared, then again", { { APPEND, 500 }, { CLEAR, 1 }, { APPEND, 77 } } },
		{ "a text key first", { { TEXT_KEY, 1 }, { APPEND, 100 } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Dictionary d(true);
		DictPeerMap peer;
		int next_key = 0;
		uint32_t pick = 1;
		for (const Phase &phase : row.phases) {
			for (int i = 0; i < phase.count; i++) {
				pick = pick * 1103515245u + 12345u; // a fixed spread of present keys
				const int present = next_key ? int((pick >> 8) % uint32_t(next_key)) : 0;
				switch (phase.op) {
					case APPEND:
						d[next_key] = next_key;
						peer[next_key] = next_key;
						next_key++;
						break;
					case OVERWRITE:
						d[present] = -present;
						peer[present] = -present;
						break;
					case TEXT_KEY:
						d["t"] = 1;
						peer["t"] = 1;
						break;
					case REAL_KEY:
						d[0.0] = 2;
						peer[0.0] = 2;
						break;
					case ERASE:
						d.erase(present);
						peer.erase(present);
						break;
					case ERASE_ABSENT:
						d.erase(-7);
						peer.erase(-7);
						break;
					case CLEAR:
						d.clear();
						peer.clear();
						next_key = 0;
						break;
				}
			}
			EXPECT_EQ(d.size(), peer.size());
			EXPECT_EQ(dict_walk(d), peer_walk(peer));
		}
	}
}

TEST(Dictionary, SharedBodyOfKeysZeroToNKeepsReferencesAndWalksAcrossItsTurnIntoTheMap) {
	// d[a] = d[b] reads d[b] first; a text key a turns the body into the
	// map, and the value read must still be there to be copied.
	Dictionary d(true);
	for (int i = 0; i < 10; i++)
		d[i] = String("v") + itos(i);
	d["a"] = d[3];
	EXPECT_EQ(String(d["a"]), String("v3"));
	EXPECT_EQ(String(d[3]), String("v3"));

	// A walk's key stays usable across writes that add keys and turn the
	// body into the map; the walk ends and meets only keys of the map.
	Dictionary e(true);
	for (int i = 0; i < 20; i++)
		e[i] = 0;
	std::vector<std::string> visited;
	int step = 0;
	for (const Variant *k = e.next(); k && visited.size() < 100; k = e.next(k), step++) {
		visited.push_back(String(*k).utf8().get_data());
		if (step == 0)
			e[20] = 0; // still keys 0..n-1
		if (step == 1)
			e["x"] = 0; // the turn into the map
		e[*k] = 1;
	}
	EXPECT_LT(visited.size(), 100u);
	EXPECT_EQ(e.size(), 22);
	for (const std::string &key : visited)
		EXPECT_TRUE(key == "x" || e.has(std::stoi(key))) << key;
}

TEST(Dictionary, SharedBodyOfKeysZeroToNReleasesAValueWhenItsKeyIsErased) {
	Ref<Reference> held = memnew(Reference);
	Dictionary d(true);
	d[0] = 0;
	d[1] = held;
	d[2] = 0;
	EXPECT_EQ(held->reference_get_count(), 2);
	d.erase(1); // the turn into the map, then the erasure
	EXPECT_EQ(held->reference_get_count(), 1);
	EXPECT_EQ(d.size(), 2);
	EXPECT_FALSE(d.has(1));

	// A value overwritten after the turn goes at once too.
	Dictionary e(true);
	e[0] = held;
	e["t"] = 0;
	EXPECT_EQ(held->reference_get_count(), 3); // e[0] in the map and the old store
	e[0] = 0; // the next writing access releases the old store first
	EXPECT_EQ(held->reference_get_count(), 1);
}

// ---- the INT keys' short way (dense_write, dense_read) ----------------------

namespace {

// d[p_key] = p_value as the script's keyed write makes it: the short way
// when it takes the key, else operator[].
void short_way_write(Dictionary &p_dict, const Variant &p_key, const Variant &p_value) {
	Variant *slot = p_key.get_type() == Variant::INT ? p_dict.dense_write(int(p_key)) : nullptr;
	(slot ? *slot : p_dict[p_key]) = p_value;
}

} // namespace

TEST(Dictionary, ShortWayGivesTheDictionaryTheGeneralWayGives) {
	// Each row: keys written in order (each value: 100 + the step) to one
	// shared dictionary by the short way and to another by operator[] alone.
	struct Row {
		const char *name;
		std::vector<Variant> keys;
		bool only_dense_keys; // then the reading way answers for every key
	};
	std::vector<Variant> dense, rewrites, negative, sparse, mixed, past_chunk;
	for (int i = 0; i < 2100; i++)
		dense.push_back(i);
	for (int i = 0; i < 40; i++) {
		rewrites.push_back(i);
		if (i % 13 == 12)
			rewrites.push_back(i / 3);
	}
	negative = { 0, 1, -1, 2, INT32_MIN, 3 };
	sparse = { 0, 1, 2, 1 << 20, INT32_MAX, 3, 2000000000 };
	mixed = { 0, 1, 1.0, 2, String("2"), 3, 0.0, 4 };
	for (int i = 0; i < 1030; i++)
		past_chunk.push_back(i);
	past_chunk.push_back(String("t")); // the turn into the map after a chunk boundary
	past_chunk.push_back(1030);
	past_chunk.push_back(5);
	const Row rows[] = {
		{ "0..n-1 across chunks", dense, true },
		{ "present keys rewritten", rewrites, true },
		{ "negative keys", negative, false },
		{ "big sparse keys", sparse, false },
		{ "REAL and String keys beside INTs", mixed, false },
		{ "a text key past a chunk", past_chunk, false },
		{ "first key not 0", { 1, 0, 2 }, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Dictionary fast(true), general(true);
		for (size_t i = 0; i < row.keys.size(); i++) {
			short_way_write(fast, row.keys[i], int(100 + i));
			general[row.keys[i]] = int(100 + i);
		}
		EXPECT_EQ(fast.size(), general.size());
		EXPECT_EQ(dict_walk(fast), dict_walk(general));
		// The reading way agrees with getptr wherever it answers, and answers
		// for every key (and every absent one) of a dictionary of the keys
		// 0..n-1.
		std::vector<int> probes = { -1, 0, 1, 2, 1023, 1024, 1025, 2099, 2100, INT32_MIN, INT32_MAX };
		for (int probe : probes) {
			const Variant *v = fast.dense_read(probe);
			const Variant *g = fast.getptr(probe);
			if (v) {
				EXPECT_EQ(v, g) << probe;
			} else {
				EXPECT_TRUE(!row.only_dense_keys || !g) << probe;
			}
		}
	}
}

TEST(Dictionary, ShortWayKeepsSharingAsOperatorIndexDoes) {
	// A shared body: every holder sees the short way's writes.
	Dictionary a(true);
	Dictionary b = a;
	for (int i = 0; i < 5; i++)
		short_way_write(b, i, i * 3);
	EXPECT_TRUE(a == b);
	EXPECT_EQ(int(a[4]), 12);

	// An unshared body has no dense storage: the short way never takes a key,
	// and the general write leaves the other holder's body as it was.
	Dictionary c;
	c[0] = 1;
	Dictionary copy = c;
	EXPECT_EQ(copy.dense_write(0), nullptr);
	EXPECT_EQ(copy.dense_write(1), nullptr);
	EXPECT_EQ(copy.dense_read(0), nullptr);
	short_way_write(copy, 0, 9);
	short_way_write(copy, 1, 9);
	EXPECT_EQ(int(c[0]), 1);
	EXPECT_FALSE(c.has(1));
	EXPECT_EQ(int(copy[0]), 9);
	EXPECT_EQ(copy.size(), 2);
}

TEST(Dictionary, DenseValuesAreReleasedOnceWhereverTheyStand) {
	// Values in the first, a middle and the last (partly filled) chunk, released
	// by clear, by the turn into the map and the next write, and by the end of
	// the body.
	Ref<Reference> held = memnew(Reference);
	const int keys[] = { 0, 1023, 1024, 2047, 2048, 2500 };
	for (int how = 0; how < 3; how++) {
		SCOPED_TRACE(how);
		{
			Dictionary d(true);
			for (int i = 0; i <= 2500; i++)
				short_way_write(d, i, 0);
			for (int k : keys)
				short_way_write(d, k, held);
			EXPECT_EQ(held->reference_get_count(), 1 + int(std::size(keys)));
			if (how == 0) {
				d.clear();
				EXPECT_EQ(held->reference_get_count(), 1);
				short_way_write(d, 0, held); // dense again after the clear
				EXPECT_EQ(held->reference_get_count(), 2);
			} else if (how == 1) {
				d["t"] = 0; // the map takes copies; the old store waits
				EXPECT_EQ(held->reference_get_count(), 1 + 2 * int(std::size(keys)));
				short_way_write(d, 7, 0);
				EXPECT_EQ(held->reference_get_count(), 1 + int(std::size(keys)));
			}
		}
		EXPECT_EQ(held->reference_get_count(), 1);
	}
}

namespace {
// Every key (a STRING) and its value's text, in key order.
std::vector<std::pair<std::string, std::string>> string_pairs(const Dictionary &p_dict) {
	std::vector<std::pair<std::string, std::string>> out;
	const Variant *value = nullptr;
	for (const Variant *k = p_dict.next(nullptr, &value); k; k = p_dict.next(k, &value))
		out.emplace_back(String(*k).utf8().get_data(), String(*value).utf8().get_data());
	return out;
}
} // namespace

// from_pairs lays the body and the first entry block in one allocation. Through
// the writes after it (each a clone; a sole holder's clone takes the entries
// over, block and body memory with them), copies, erasures and clears it
// shows what a dictionary written one by one shows, a reference from the last
// write still reads its value, every value is released once and every
// allocation is freed.
TEST(Dictionary, FromPairsInOneAllocationMatchesOneWrittenOneByOne) {
	enum Step {
		WRITE_PRESENT, // d["k0"] = 100
		WRITE_NEW, // d["new"] = held
		ERASE, // d.erase("k1")
		CLEAR,
		HOLD_THEN_WRITE, // another handle keeps the body, then d["k0"] = 7
		FROM_LAST_WRITE, // d["a"] = d["k0"]
		GROW, // 80 new keys: the table and the entries outgrow the first block
	};
	struct Row {
		const char *name;
		std::vector<Step> steps;
	};
	const Row rows[] = {
		{ "only read", {} },
		{ "sole holder writes a present key", { WRITE_PRESENT } },
		{ "sole holder writes twice", { WRITE_PRESENT, WRITE_NEW } },
		{ "held elsewhere, then written", { HOLD_THEN_WRITE, WRITE_NEW } },
		{ "erased, twice", { ERASE, ERASE } },
		{ "cleared, then written", { CLEAR, WRITE_NEW } },
		{ "value from the last write", { FROM_LAST_WRITE, FROM_LAST_WRITE } },
		{ "grown, then erased and held", { GROW, ERASE, HOLD_THEN_WRITE } },
	};
	CountingPool *pool = CountingPool::get();
	Ref<Reference> held = memnew(Reference);
	for (const Row &r : rows) {
		for (int count : { 1, 2, 6 }) {
			SCOPED_TRACE(std::string(r.name) + ", pairs: " + std::to_string(count));
			const int64_t live_before = int64_t(pool->allocs) - int64_t(pool->frees);
			{
				std::vector<Variant> keys, values;
				Dictionary written;
				for (int i = 0; i < count; i++) {
					keys.push_back(String("k") + String::num(i));
					values.push_back(i % 2 ? Variant(i) : Variant(held));
					written[keys.back()] = values.back();
				}
				const int allocs_before = pool->allocs;
				Dictionary made = Dictionary::from_pairs(keys.data(), values.data(), count);
				EXPECT_EQ(pool->allocs - allocs_before, 1);
				// held, the copies in written, and those moved into made
				EXPECT_EQ(held->reference_get_count(), 1 + 2 * ((count + 1) / 2));

				std::vector<Dictionary> holders_made, holders_written;
				for (Step step : r.steps) {
					for (int which = 0; which < 2; which++) {
						Dictionary &d = which ? written : made;
						switch (step) {
							case WRITE_PRESENT:
								d["k0"] = 100;
								break;
							case WRITE_NEW:
								d["new"] = held;
								break;
							case ERASE:
								d.erase("k1");
								break;
							case CLEAR:
								d.clear();
								break;
							case HOLD_THEN_WRITE:
								(which ? holders_written : holders_made).push_back(d);
								d["k0"] = 7;
								break;
							case FROM_LAST_WRITE:
								d["a"] = d["k0"];
								break;
							case GROW:
								for (int i = 0; i < 80; i++)
									d[String::num(1000 + i)] = i;
								break;
						}
					}
					EXPECT_EQ(string_pairs(made), string_pairs(written));
				}
				ASSERT_EQ(holders_made.size(), holders_written.size());
				for (size_t i = 0; i < holders_made.size(); i++)
					EXPECT_EQ(string_pairs(holders_made[i]), string_pairs(holders_written[i]));
			}
			EXPECT_EQ(held->reference_get_count(), 1);
			EXPECT_EQ(int64_t(pool->allocs) - int64_t(pool->frees), live_before);
		}
	}
}

// A dictionary past its first table (a lookup index beside its chains)
// keeps the key order a map of the same keys gets from the same writes and
// erasures, cloned before each one when unshared (see the header note), and
// finds every key: String, INT and REAL keys, an INT and a REAL of the same
// value kept apart.
TEST(Dictionary, LargeDictionariesKeepTheMapsOrderAndFindEveryKey) {
	typedef HashMap<Variant, Variant, VariantHasher> Model;
	auto key_of = [](int p_id) -> Variant {
		switch (p_id % 3) {
			case 0: return String("key_") + itos(p_id);
			case 1: return p_id;
			default: return double(p_id - 1); // the INT before it, as a REAL
		}
	};
	for (bool shared : { true, false }) {
		SCOPED_TRACE(shared ? "shared" : "unshared");
		const int ids = shared ? 6000 : 2400;
		const int steps = shared ? 16000 : 5000;
		Dictionary d(shared);
		Model models[2];
		Model *model = &models[0], *spare = &models[1];
		std::mt19937 rng(11);
		for (int step = 0; step < steps; step++) {
			const Variant key = key_of(int(rng() % uint32_t(ids)));
			if (!shared) { // the clone of the writing access, with its reversal
				spare->move_from(*model);
				std::swap(model, spare);
			}
			if (rng() % 100 < 75) {
				(*model)[key] = step;
				d[key] = step;
			} else {
				model->erase(key);
				d.erase(key);
			}
			if (step % 1000 != 999)
				continue;
			ASSERT_EQ(d.size(), int(model->size()));
			const Array keys = d.keys();
			int at = 0;
			for (const Variant *k = model->next(nullptr); k; k = model->next(k), at++) {
				ASSERT_LT(at, keys.size());
				ASSERT_EQ(keys[at].get_type(), k->get_type()) << "step " << step << ", key " << at;
				ASSERT_TRUE(keys[at] == *k) << "step " << step << ", key " << at;
			}
			for (int id = 0; id < ids; id++) {
				const Variant probe = key_of(id);
				const Variant *v = static_cast<const Dictionary &>(d).getptr(probe); // a read: no clone
				const Variant *mv = model->getptr(probe);
				ASSERT_EQ(v != nullptr, mv != nullptr) << "step " << step << ", id " << id;
				if (v) {
					ASSERT_EQ(int(*v), int(*mv));
				}
			}
		}
		EXPECT_GT(d.size(), 1000);
	}
}

// A STRING key kept by the caller shares its block with the stored key and
// is found by that block. Through writes, erasures, re-insertions under a
// new block of the same text, copies and clears, every look-up, by a kept
// key (which may share a block the stored key no longer has) or by a new
// String of the same text, finds what a map without identity finds.
TEST(Dictionary, KeptStringKeysFindWhatNewOnesFind) {
	typedef HashMap<Variant, Variant, VariantHasher> Model;
	const int ids = 3000;
	auto text_of = [](int p_id) { return String("item_") + itos(p_id); };
	for (bool shared : { true, false }) {
		SCOPED_TRACE(shared ? "shared" : "unshared");
		std::vector<Variant> kept;
		for (int id = 0; id < ids; id++)
			kept.push_back(text_of(id));
		Dictionary d(shared);
		Model model;
		std::mt19937 rng(3);
		for (int step = 0; step < 12000; step++) {
			const int id = int(rng() % uint32_t(ids));
			const uint32_t op = rng() % 100;
			// Stored by the kept key or by a new String of its text.
			const Variant key = op % 2 ? kept[id] : Variant(text_of(id));
			if (op < 70) {
				model[key] = step;
				d[key] = step;
			} else if (op < 98) {
				model.erase(key);
				d.erase(key);
			} else if (op == 98) {
				kept[id] = text_of(id); // a new block for the kept key
			} else {
				Dictionary copy(shared);
				copy = d;
				d = copy;
			}
			if (step % 2000 != 1999)
				continue;
			ASSERT_EQ(d.size(), int(model.size()));
			for (int pass = 0; pass < 3; pass++) { // enough reads to make the index
				for (int i = 0; i < ids; i++) {
					const Variant probe = pass == 2 ? Variant(text_of(i)) : kept[i];
					const Variant *v = static_cast<const Dictionary &>(d).getptr(probe);
					const Variant *mv = model.getptr(probe);
					ASSERT_EQ(v != nullptr, mv != nullptr) << "step " << step << ", id " << i;
					if (v) {
						ASSERT_EQ(int(*v), int(*mv));
					}
				}
			}
		}
		EXPECT_GT(d.size(), 1000);
	}
}

namespace {

// The share count of a text's block: its first 4 bytes, 12 before the
// first code point (Vector's block layout with a capacity field).
int text_shares(const String &p_text) {
	return reinterpret_cast<const int *>(p_text.ptr())[-3];
}

// A body holding every key of p_keys, each stored key a copy of the
// caller's (sharing its block; r_uses counts them); the first key's value
// the next level's body, the others ints.
Dictionary body_of_keys(const std::vector<String> &p_keys, int p_depth, bool p_shared, int *r_uses) {
	std::vector<Variant> keys, values;
	for (size_t k = 0; k < p_keys.size(); k++) {
		keys.push_back(p_keys[k]);
		values.push_back(k == 0 && p_depth > 1 ? Variant(body_of_keys(p_keys, p_depth - 1, p_shared, r_uses)) : Variant(int(k)));
	}
	*r_uses += 1;
	if (!p_shared)
		return Dictionary::from_pairs(keys.data(), values.data(), int(keys.size()));
	Dictionary d(true);
	for (size_t k = 0; k < keys.size(); k++)
		d[keys[k]] = values[k];
	return d;
}

} // namespace

// A tree's free gives back each share its keys held exactly once and by
// the time it returns: many bodies sharing each key's block (as a parse
// makes them), hundreds of keys, bodies freed inside the free of others
// (values, an array's elements, a clear's values), shared and unshared
// bodies, and a tree that holds its keys' last shares (their blocks then
// go with it).
TEST(Dictionary, FreeingATreeGivesBackEveryShareOfItsKeysOnce) {
	struct Row {
		const char *name;
		int keys, records, depth;
		bool shared, in_array, by_clear, keys_kept;
	};
	const Row rows[] = {
		{ "one body", 3, 1, 1, false, false, false, true },
		{ "many bodies of a few keys", 4, 300, 2, false, false, false, true },
		{ "hundreds of keys", 200, 20, 2, false, false, false, true },
		{ "three levels of shared bodies", 5, 20, 3, true, false, false, true },
		{ "records in an array", 4, 100, 2, false, true, false, true },
		{ "records of a cleared body", 6, 50, 3, false, false, true, true },
		{ "the tree holds the last shares", 40, 50, 3, false, true, false, false },
	};
	CountingPool *pool = CountingPool::get();
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		const int64_t live_before = int64_t(pool->allocs) - int64_t(pool->frees);
		{
			std::vector<String> keys;
			for (int k = 0; k < r.keys; k++)
				keys.push_back(String("key_") + itos(k));
			int uses = 0; // bodies, each holding every key once
			Array records;
			for (int i = 0; i < r.records; i++)
				records.push_back(body_of_keys(keys, r.depth, r.shared, &uses));
			Dictionary root;
			if (r.in_array) {
				root[keys[0]] = records; // one share more of the first key
			} else {
				for (int i = 0; i < r.records; i++)
					root[String("record_") + itos(i)] = records[i];
			}
			records = Array();
			for (int k = 0; k < r.keys; k++)
				ASSERT_EQ(text_shares(keys[k]), 1 + uses + (r.in_array && k == 0)) << k;
			if (!r.keys_kept)
				keys.clear();
			if (r.by_clear) {
				root.clear();
				EXPECT_TRUE(root.empty());
			} else {
				root = Dictionary();
			}
			for (const String &k : keys)
				EXPECT_EQ(text_shares(k), 1) << k.utf8().get_data();
		}
		EXPECT_EQ(int64_t(pool->allocs) - int64_t(pool->frees), live_before);
	}
}
