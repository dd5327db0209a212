/*************************************************************************/
/*  dictionary.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_DICTIONARY_H
#define VARLO_CORE_DICTIONARY_H

// Dictionary: Variant keys to Variant values, the value a DICTIONARY Variant
// holds and every object's metadata store.
//
// A handle to a reference-counted body (DictionaryPrivate, private to
// dictionary.cpp): a chained HashMap keyed by Variant::hash plus Variant ==,
// and a `shared` flag fixed at creation. Copying a handle always shares the
// body (one atomic increment). An unshared dictionary instead clones its whole
// body at EVERY writing access (operator[], writable getptr, erase, clear,
// parse_json), even when no other handle holds it and even when the write
// changes nothing; so each write gives it a new identity. Building a large
// dictionary therefore wants a shared one (n writes to n keys cost n*n).
//
// == and hash() are by identity of the body, never by contents.
//
// Key order is the hash map's: bucket by bucket, within a bucket the most
// recent key first; it changes when the table resizes, and the clone made by a
// write reverses the order within each bucket.
//
// A shared body given only the INT keys 0, 1, 2... in that order keeps their
// values in an array instead (a third of the memory, no hashing); it shows
// the order, values and references the map would, and turns into the map at
// the first other key or erasure (dictionary.cpp).
//
// A reference or pointer obtained from a writing access is valid only until
// the next writing access through the same handle (that access may replace
// the body). Only the count is atomic; nothing is locked.

#include "core/array.h"
#include "core/list.h"
#include "core/ustring.h"

class DictionaryPrivate;
class Variant;

class Dictionary {
	mutable DictionaryPrivate *_p; // the body; null only after a failed copy

	// Clones the body unless it is shared (see the header note).
	void _copy_on_write() const;
	// Makes this handle share p_from's body.
	void _ref(const Dictionary &p_from) const;
	// Drops this handle's reference; the last one frees the body.
	void _unref() const;
	// A handle on p_body, whose count is already set for it.
	explicit Dictionary(DictionaryPrivate *p_body) :
			_p(p_body) {}

public:
	/// Appends every key to p_keys in key order.
	void get_key_list(List<Variant> *p_keys) const;

	/// Writing access: the value of p_key, added as NIL when absent.
	Variant &operator[](const Variant &p_key);
	/// Reading access: the value of a present key, NIL (not added) for an absent one.
	const Variant &operator[](const Variant &p_key) const;

	/// The value of p_key or null; never replaces the body.
	const Variant *getptr(const Variant &p_key) const;
	/// Writing form: copy-on-write first, then the value of p_key or null.
	Variant *getptr(const Variant &p_key);

	/// The INT keys' short way, for a body that keeps them dense (see the
	/// header note): the value of INT key p_key for a writing access, as
	/// operator[] gives it, when p_key is one of the keys or the next one
	/// (added as NIL); null when only operator[] can take it.
	Variant *dense_write(int32_t p_key);
	/// Reading form: getptr(p_key) for an INT key p_key that the body keeps
	/// dense; null when only getptr can tell.
	const Variant *dense_read(int32_t p_key) const;

	/// A copy of the value of p_key, or NIL when absent.
	Variant get_valid(const Variant &p_key) const;

	/// Number of keys.
	int size() const;
	/// True when there is no key.
	bool empty() const;
	/// Removes every key (writing access).
	void clear();
	/// p_count writing accesses d[key] = value, in order: the same keys,
	/// values, key order and body as those writes give, but an unshared body
	/// is cloned once instead of at every write. Keys and values are moved from.
	/// p_key_hashes, when given, holds the hash the body's map takes for each
	/// key (String::hash for a STRING key), computed by the caller; only an
	/// unshared body reads it.
	void write_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes = nullptr);
	/// A new unshared dictionary given p_count pairs: what Dictionary() and
	/// then write_pairs give (the same keys, values and key order), without
	/// the empty body that first write would replace.
	static Dictionary from_pairs(Variant *p_keys, Variant *p_values, int p_count, const uint32_t *p_key_hashes = nullptr);

	/// Reads the members of a JSON object into this dictionary (keeps other keys); OK for an empty text.
	Error parse_json(const String &p_json);
	/// The JSON text of this dictionary.
	String to_json() const;

	/// The body's shared flag.
	bool is_shared() const;
	/// True when p_key is present.
	bool has(const Variant &p_key) const;
	/// Removes p_key when present (writing access).
	void erase(const Variant &p_key);

	/// True when both handles refer to the same body.
	bool operator==(const Dictionary &p_dictionary) const;

	/// Identity hash: low 32 bits of (body address + 5381*33).
	uint32_t hash() const;
	/// Shares p_dictionary's body.
	void operator=(const Dictionary &p_dictionary);

	/// The key after *p_key in key order (null: the first key); null after the last.
	const Variant *next(const Variant *p_key = nullptr) const;
	/// As next(), also setting *r_value to the value of the key it returns (null with it).
	const Variant *next(const Variant *p_key, const Variant **r_value) const;

	/// A walk over many dictionaries asks the cache for the ones it reads
	/// next, in two steps: first the body (prefetch_body), then, once that
	/// has had time to arrive, the first entries (prefetch_entries, which
	/// reads the body). Only advice: nothing changes.
	void prefetch_body() const { __builtin_prefetch(_p); }
	/// prefetch_body with the lines after the body: from_pairs lays a
	/// small dictionary's map (its table and entries) right after it, so
	/// that these arrive with the body instead of after a read of it.
	void prefetch_body_and_map() const {
		for (int line = 0; line < 6; line++)
			__builtin_prefetch((const char *)_p + 64 * line);
	}
	void prefetch_entries() const;
	/// A third step, once the entries have had time to arrive: p_fn is
	/// handed each value of the newest entries (reads them), to ask for
	/// what they point at.
	void prefetch_values(void (*p_fn)(const Variant &)) const;

	/// A new unshared Array of the keys in key order.
	Array keys() const;

	/// Shares p_from's body.
	Dictionary(const Dictionary &p_from);
	/// A new empty body with the given flag.
	Dictionary(bool p_shared = false);
	~Dictionary();
};

#endif // VARLO_CORE_DICTIONARY_H
