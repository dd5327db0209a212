/*************************************************************************/
/*  string_db.h                                                          */
/*************************************************************************/
#ifndef VARLO_CORE_STRING_DB_H
#define VARLO_CORE_STRING_DB_H

// Interned names.
//
// Every distinct text turned into a StringName is stored once, in one
// process-wide table of 4096 buckets (the low 12 bits of the text's djb2
// hash pick the bucket), and every StringName of that text is a counted
// handle to the same entry. Equality, ordering and hashing therefore cost one
// pointer operation and never look at the text.
//
// Invariants:
//   - an entry sits in the chain of bucket `idx` while its count is above 0;
//   - two live entries never hold the same text; an entry's text never changes;
//   - the table and every chain are read and changed only under the global
//     lock; counts are atomic and move outside it (copies and releases).
// A release may drop an entry to 0 while another thread, holding the lock,
// meets it in a chain: that thread's `ref` then fails and it interns a fresh
// entry, while the releasing thread unlinks the old one once it gets the lock.
//
// Names made from literals through _scs_create keep the literal's pointer and
// never copy the text.
//
// Lifetime: setup() runs when the core types register (right after the global
// lock exists), cleanup() when they unregister. Handles still alive after
// cleanup() point at freed entries; from then on releasing or copying a
// handle no longer touches its entry, so static names destroyed at program
// exit are harmless.

#include "core/error_macros.h"
#include "core/safe_refcount.h"
#include "core/ustring.h"

// Pointer to 8-bit text that lives as long as the program (a literal).
struct StaticCString {
	const char *ptr;

	// Wraps p_ptr without copying.
	static StaticCString create(const char *p_ptr) {
		StaticCString scs;
		scs.ptr = p_ptr;
		return scs;
	}
};

class StringName {
	enum {
		STRING_TABLE_BITS = 12,
		STRING_TABLE_LEN = 1 << STRING_TABLE_BITS,
		STRING_TABLE_MASK = STRING_TABLE_LEN - 1
	};

	// One table entry, allocated on its own through memnew.
	struct _Data {
		SafeRefCount refcount; // number of handles
		const char *cname = nullptr; // text of an entry made from a static string
		String name; // text of any other entry (copied); empty when cname is set
		int idx = 0; // bucket: hash & STRING_TABLE_MASK
		uint32_t hash = 0; // djb2 of the text, as String::hash
		_Data *prev = nullptr; // neighbours in the bucket's chain
		_Data *next = nullptr;

		// The entry's text (a new String for a static entry).
		String get_name() const { return cname ? String(cname) : name; }
	};

	static _Data *_table[STRING_TABLE_LEN];
	static bool configured; // set by setup(), never cleared
	static bool cleaned_up; // set by cleanup(): releases become no-ops

	_Data *_data = nullptr; // null for the empty name

	// Unlinks and frees p_data, whose last reference was just dropped.
	static void _free_entry(_Data *p_data);

	// Drops this handle's reference; the last one unlinks and frees the entry.
	// Inline: every copy and release of a name passes through here.
	inline void unref() {
		ERR_FAIL_COND(!configured);
		if (_data && !cleaned_up && _data->refcount.unref())
			_free_entry(_data);
		_data = nullptr;
	}
	// Takes a reference on p_name's entry (empty when there is none). p_name
	// holds one already, so the count only needs raising.
	inline void _share(const StringName &p_name) {
		ERR_FAIL_COND(!configured);
		if (!p_name._data)
			return;
		// After cleanup the entry may be gone: share the pointer, touch nothing.
		if (!cleaned_up)
			p_name._data->refcount.ref_held();
		_data = p_name._data;
	}

	// The first entry of bucket p_idx with that hash and text, or null; the
	// global lock is held.
	template <class T>
	static _Data *_find(int p_idx, uint32_t p_hash, const T &p_text);
	// The entry of a text whose hash is p_hash with one more reference, made
	// when missing (p_static: keep that pointer instead of a copy); takes the
	// global lock. T is the caller's text type (8-bit, wide or String).
	template <class T>
	static _Data *_intern(uint32_t p_hash, const T &p_text, const char *p_static);
	// The live entry of a text with one more reference, or null; takes the lock.
	template <class T>
	static _Data *_search(uint32_t p_hash, const T &p_text);

public:
	// The empty name: no entry, hash 0, equal only to other empty names.
	StringName() {}
	// Interns 8-bit text (bytes sign-extended, not UTF-8); reports for null or "".
	StringName(const char *p_name);
	// Interns the text; the empty String is interned too (an entry with "" text).
	StringName(const String &p_name);
	// Interns a static text, keeping only its pointer; reports for null or "".
	StringName(const StaticCString &p_static_string);
	// Shares p_name's entry.
	StringName(const StringName &p_name) { _share(p_name); }
	// Releases the entry, then shares p_name's; assigning to itself does nothing.
	void operator=(const StringName &p_name);
	~StringName() { unref(); }

	// Identity of the entries; two empty names are equal.
	inline bool operator==(const StringName &p_name) const { return _data == p_name._data; }
	inline bool operator!=(const StringName &p_name) const { return _data != p_name._data; }
	// By entry address, not by text; the empty name sorts first. The order of
	// names in ordered containers thus differs between runs.
	inline bool operator<(const StringName &p_name) const { return (uintptr_t)_data < (uintptr_t)p_name._data; }
	// The stored djb2 hash of the text; 0 for the empty name.
	inline uint32_t hash() const { return _data ? _data->hash : 0; }

	// Text comparisons: the empty name equals only the empty text.
	bool operator==(const String &p_name) const;
	bool operator==(const char *p_name) const;
	bool operator!=(const String &p_name) const { return !(*this == p_name); }

	// The text; the empty String for the empty name.
	operator String() const;
	// The entry's address: equal for equal names, null for the empty name.
	// A cache keyed by it must hold the name too, or the address may be
	// reused by another name once this one is freed.
	inline const void *data_unique_pointer() const { return _data; }
	// True when there is an entry and its text is not empty.
	inline operator const void *() const {
		return (_data && (_data->cname || !_data->name.empty())) ? (const void *)1 : nullptr;
	}

	// The existing name of a text with a new reference, or the empty name when
	// it is not interned; never creates an entry.
	static StringName search(const char *p_name);
	static StringName search(const CharType *p_name);
	static StringName search(const String &p_name);

	// Clears the table and marks it usable; reports when called twice.
	static void setup();
	// Frees every entry left; in verbose mode prints one line per orphan and
	// then their count.
	static void cleanup();
};

// The name of a literal, without copying it; the empty name for "".
// p_chr must not be null.
inline StringName _scs_create(const char *p_chr) {
	return (p_chr[0] ? StringName(StaticCString::create(p_chr)) : StringName());
}

#endif // VARLO_CORE_STRING_DB_H
