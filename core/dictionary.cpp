/*************************************************************************/
/*  dictionary.cpp                                                       */
/*************************************************************************/
#include "core/dictionary.h"

#include "core/hash_map.h"
#include "core/hashfuncs.h"
#include "core/io/json.h"
#include "core/variant.h"

// Keys hash by Variant::hash; HashMap then compares them with Variant ==, so
// keys of different types (INT 1, REAL 1.0) stay apart. INT and STRING keys,
// the usual ones, are hashed and compared here directly, with the results
// Variant::hash and == give them.
struct _DictionaryVariantHash {
	static inline uint32_t hash(const Variant &p_variant) {
		if (const int32_t *i = p_variant.get_int_ptr())
			return uint32_t(*i);
		if (const String *s = p_variant.get_string_ptr())
			return s->hash();
		return p_variant.hash();
	}
	static inline bool compare(const Variant &p_a, const Variant &p_b) {
		const int32_t *ia = p_a.get_int_ptr();
		const int32_t *ib = p_b.get_int_ptr();
		if (ia && ib)
			return *ia == *ib;
		const String *sa = p_a.get_string_ptr();
		const String *sb = p_b.get_string_ptr();
		if (sa && sb)
			return *sa == *sb;
		return p_a == p_b;
	}
};

// The body that handles share. Field order is fixed: count, map, flag.
class DictionaryPrivate {
public:
	SafeRefCount refcount; // number of Dictionary handles on this body
	HashMap<Variant, Variant, _DictionaryVariantHash> variant_map;
	bool shared; // fixed at creation
};

/* Handles ------------------------------------------------------------------ */

void Dictionary::_ref(const Dictionary &p_from) const {
	DictionaryPrivate *fp = p_from._p;
	if (!fp || !fp->refcount.ref())
		return; // nothing to share (a failed copy, or a body being freed)

	if (fp == _p) {
		fp->refcount.unref(); // cannot reach 0: this handle still holds it
		return;
	}

	// Work from fp from here on: p_from may live inside this handle's old
	// body and die with it; the reference taken above keeps fp alive.
	if (_p)
		_unref();
	_p = fp;
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);

	DictionaryPrivate *body = _p;
	_p = nullptr; // never seen half-destroyed through this handle
	if (body->refcount.unref())
		memdelete(body);
}

void Dictionary::_copy_on_write() const {
	if (_p->shared)
		return;

	DictionaryPrivate *p = memnew(DictionaryPrivate);
	p->shared = false;
	p->refcount.init();

	if (_p->refcount.get() == 1) {
		// Only this handle holds the old body, which dies below: hand its
		// entries over instead of copying them. The new body has the same
		// keys, values and order as a copy (chains reversed alike), and the
		// values keep their addresses, so a reference taken by the previous
		// write (as in d[a] = d[b]) stays valid.
		p->variant_map.move_from(_p->variant_map);
	} else {
		p->variant_map = _p->variant_map;
	}

	_unref();
	_p = p;
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
}

Dictionary::Dictionary(bool p_shared) {
	_p = memnew(DictionaryPrivate);
	_p->refcount.init();
	_p->shared = p_shared;
}

Dictionary::~Dictionary() {
	_unref();
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

/* Reading ------------------------------------------------------------------ */

int Dictionary::size() const {
	return _p->variant_map.size();
}

bool Dictionary::empty() const {
	return !_p->variant_map.size();
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->variant_map.has(p_key);
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	return _p->variant_map.getptr(p_key);
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	const Variant *v = getptr(p_key);
	if (!v)
		return Variant();
	return *v;
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	static const Variant nil; // the answer for every absent key, never written
	const Variant *v = getptr(p_key);
	return v ? *v : nil;
}

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	_p->variant_map.get_key_list(p_keys);
}

const Variant *Dictionary::next(const Variant *p_key) const {
	return _p->variant_map.next(p_key);
}

Array Dictionary::keys() const {
	Array karr;
	karr.resize(size());
	const Variant *k = nullptr;
	int idx = 0;
	while ((k = next(k)))
		karr[idx++] = *k;
	return karr;
}

bool Dictionary::is_shared() const {
	return _p->shared;
}

bool Dictionary::operator==(const Dictionary &p_dictionary) const {
	return _p == p_dictionary._p;
}

uint32_t Dictionary::hash() const {
	// One djb2 step on the body's address: (address + 5381 * 33), low 32 bits.
	return (uint32_t)hash_djb2_one_64(make_uint64_t(_p));
}

String Dictionary::to_json() const {
	return JSON::print(*this);
}

/* Writing ------------------------------------------------------------------ */

Variant &Dictionary::operator[](const Variant &p_key) {
	_copy_on_write();
	return _p->variant_map[p_key];
}

Variant *Dictionary::getptr(const Variant &p_key) {
	_copy_on_write();
	return _p->variant_map.getptr(p_key);
}

void Dictionary::erase(const Variant &p_key) {
	_copy_on_write();
	_p->variant_map.erase(p_key);
}

void Dictionary::clear() {
	_copy_on_write();
	_p->variant_map.clear();
}

void Dictionary::write_pairs(Variant *p_keys, Variant *p_values, int p_count) {
	if (p_count <= 0)
		return;
	if (_p->shared) {
		for (int i = 0; i < p_count; i++)
			_p->variant_map[p_keys[i]] = std::move(p_values[i]);
		return;
	}
	// The first write's clone; the map then reverses its chains between two
	// stores as the clone of each later write would.
	_copy_on_write();
	_p->variant_map.set_reversing(p_keys, p_values, p_count);
}

Error Dictionary::parse_json(const String &p_json) {
	if (p_json.empty())
		return OK;

	_copy_on_write(); // a writing access, also when the text then fails
	String errstr; // the reader's message and line are not passed on
	int errline = 0;
	Error err = JSON::parse(p_json, *this, errstr, errline);
	ERR_FAIL_COND_V(err!=OK, err);
	return OK;
}
