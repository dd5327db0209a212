/*************************************************************************/
/*  string_db.cpp                                                        */
/*************************************************************************/
#include "core/string_db.h"

#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <string.h>

StringName::_Data *StringName::_table[StringName::STRING_TABLE_LEN];
bool StringName::configured = false;
bool StringName::cleaned_up = false;

// ---- Text comparison against an entry ----------------------------------
// An entry holds either a static 8-bit text (cname) or a String (name). The
// comparisons below give the same answer as comparing get_name() with the
// text, without building a String for static entries.

static bool text_equals(const char *p_cname, const String &p_name, const char *p_text) {
	return p_cname ? strcmp(p_cname, p_text) == 0 : p_name == p_text;
}

static bool text_equals(const char *p_cname, const String &p_name, const String &p_text) {
	return p_cname ? p_text == p_cname : p_name == p_text;
}

// Bytes are sign-extended to code points, as String does for 8-bit text.
static bool text_equals(const char *p_cname, const String &p_name, const CharType *p_text) {
	if (!p_cname)
		return p_name == p_text;
	while (*p_cname && *p_text) {
		if ((CharType)(signed char)*p_cname != *p_text)
			return false;
		p_cname++;
		p_text++;
	}
	return *p_cname == 0 && *p_text == 0;
}

// ---- Table walk -----------------------------------------------------------

template <class T>
StringName::_Data *StringName::_find(int p_idx, uint32_t p_hash, const T &p_text) {
	for (_Data *d = _table[p_idx]; d; d = d->next) {
		if (d->hash == p_hash && text_equals(d->cname, d->name, p_text))
			return d;
	}
	return nullptr;
}

template <class T>
StringName::_Data *StringName::_intern(uint32_t p_hash, const T &p_text, const char *p_static) {
	_GlobalLock lock;
	int idx = p_hash & STRING_TABLE_MASK;

	_Data *found = _find(idx, p_hash, p_text);
	// A failed ref means the entry is dying on another thread: it will be
	// unlinked as soon as that thread gets the lock, so make a fresh one.
	if (found && found->refcount.ref())
		return found;

	_Data *d = memnew(_Data);
	ERR_FAIL_COND_V(!d, nullptr);
	d->refcount.init();
	d->hash = p_hash;
	d->idx = idx;
	if (p_static)
		d->cname = p_static;
	else
		d->name = p_text;
	d->next = _table[idx];
	if (d->next)
		d->next->prev = d;
	_table[idx] = d;
	return d;
}

template <class T>
StringName::_Data *StringName::_search(uint32_t p_hash, const T &p_text) {
	_GlobalLock lock;
	_Data *found = _find(p_hash & STRING_TABLE_MASK, p_hash, p_text);
	if (found && found->refcount.ref())
		return found;
	return nullptr;
}

// ---- Construction, sharing, release -------------------------------------

StringName::StringName(const char *p_name) {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_COND(!p_name || !p_name[0]);
	_data = _intern(String::hash(p_name), p_name, nullptr);
}

StringName::StringName(const String &p_name) {
	ERR_FAIL_COND(!configured);
	_data = _intern(p_name.hash(), p_name, nullptr);
}

StringName::StringName(const StaticCString &p_static_string) {
	ERR_FAIL_COND(!configured);
	ERR_FAIL_COND(!p_static_string.ptr || !p_static_string.ptr[0]);
	_data = _intern(String::hash(p_static_string.ptr), p_static_string.ptr, p_static_string.ptr);
}

void StringName::operator=(const StringName &p_name) {
	if (_data == p_name._data)
		return; // itself, or already the same entry
	unref();
	_share(p_name);
}

void StringName::_free_entry(_Data *p_data) {
	_GlobalLock lock;
	if (p_data->prev) {
		p_data->prev->next = p_data->next;
	} else if (_table[p_data->idx] == p_data) {
		_table[p_data->idx] = p_data->next;
	} else {
		// Linked nowhere we can see: leave the bucket head alone rather
		// than cut off the chain that really starts there.
		ERR_PRINT("BUG!");
	}
	if (p_data->next)
		p_data->next->prev = p_data->prev;
	memdelete(p_data);
}

// ---- Text access ----------------------------------------------------------

bool StringName::operator==(const String &p_name) const {
	if (!_data)
		return p_name.empty();
	return text_equals(_data->cname, _data->name, p_name);
}

bool StringName::operator==(const char *p_name) const {
	if (!p_name)
		p_name = ""; // a null text reads as the empty one
	if (!_data)
		return p_name[0] == 0;
	return text_equals(_data->cname, _data->name, p_name);
}

StringName::operator String() const {
	return _data ? _data->get_name() : String();
}

// ---- Lookup without interning -------------------------------------------

StringName StringName::search(const char *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());
	ERR_FAIL_COND_V(!p_name, StringName());
	StringName found;
	if (p_name[0])
		found._data = _search(String::hash(p_name), p_name);
	return found;
}

StringName StringName::search(const CharType *p_name) {
	ERR_FAIL_COND_V(!configured, StringName());
	ERR_FAIL_COND_V(!p_name, StringName());
	StringName found;
	if (p_name[0])
		found._data = _search(String::hash(p_name), p_name);
	return found;
}

StringName StringName::search(const String &p_name) {
	ERR_FAIL_COND_V(!configured, StringName());
	ERR_FAIL_COND_V(p_name=="", StringName());
	StringName found;
	found._data = _search(p_name.hash(), p_name);
	return found;
}

// ---- Start-up and shutdown ------------------------------------------------

void StringName::setup() {
	ERR_FAIL_COND(configured);
	for (int i = 0; i < STRING_TABLE_LEN; i++)
		_table[i] = nullptr;
	configured = true;
}

void StringName::cleanup() {
	// The global lock is recursive: print_line takes it again inside.
	_GlobalLock lock;
	bool verbose = OS::get_singleton() && OS::get_singleton()->is_stdout_verbose();
	int lost = 0;
	for (int i = 0; i < STRING_TABLE_LEN; i++) {
		while (_table[i]) {
			_Data *d = _table[i];
			_table[i] = d->next;
			lost++;
			if (verbose)
				print_line("Orphan StringName: " + d->get_name());
			memdelete(d);
		}
	}
	if (verbose && lost)
		print_line("StringName: " + itos(lost) + " unclaimed string names at exit.");
	cleaned_up = true;
}
