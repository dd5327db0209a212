/*************************************************************************/
/*  regex.cpp                                                            */
/*************************************************************************/
#include "drivers/trex/regex.h"

#include "core/object_type_db.h"
#include "drivers/trex/trex.h"

// Holds one compiled TRex program and a copy of the text last searched. The engine keeps captures
// as positions, so the getters cut their strings from that copy. Searches from C++ and from
// scripts both end in find, which needs a successful compile first.
RegEx::RegEx() {}

RegEx::RegEx(const String &p_pattern) {
	compile(p_pattern);
}

RegEx::~RegEx() {
	clear();
}

Error RegEx::compile(const String &p_pattern) {
	// The old expression goes first, so a rejected pattern leaves nothing compiled.
	clear();
	exp = TRex::compile(p_pattern.c_str(), p_pattern.length());
	ERR_FAIL_COND_V(!exp, FAILED);
	return OK;
}

bool RegEx::is_valid() const {
	return exp != nullptr;
}

void RegEx::clear() {
	TRex::free(exp);
	exp = nullptr;
}

bool RegEx::find(const String &p_text, int &r_start, int &r_end, List<String> *p_captures, int p_start, int p_end) {
	// Set ahead of the checks, so a refused call also reads as -1.
	r_start = -1;
	ERR_FAIL_COND_V(!exp, false);
	ERR_FAIL_COND_V(p_start < 0, false);
	ERR_FAIL_COND_V(p_end < -1, false);
	text = p_text;
	int length = text.length();
	// For "abcd", p_end -1 or 9 gives 4, and 2 stays 2.
	int end = (p_end == -1 || p_end > length) ? length : p_end;
	int begin = 0, finish = 0;
	// An empty range has no match, even for a pattern that matches nothing.
	if (p_start >= end || !exp->search_range(text.c_str(), p_start, end, begin, finish)) {
		return false;
	}
	r_start = begin;
	r_end = finish;
	if (p_captures) {
		int count = exp->get_capture_count();
		for (int i = 0; i < count; i++) {
			int start = -1, len = 0;
			exp->get_capture(i, start, len);
			p_captures->push_back(text.substr(start, len));
		}
	}
	return true;
}

bool RegEx::match(const String &p_text, List<String> *p_captures, int p_start, int p_end) {
	int start, end;
	return find(p_text, start, end, p_captures, p_start, p_end);
}

int RegEx::get_capture_count() const {
	ERR_FAIL_COND_V(!exp, -1);
	return exp->get_capture_count();
}

Error RegEx::get_capture_limits(int p_capture, int &r_start, int &r_len) const {
	ERR_FAIL_COND_V(!exp, ERR_UNCONFIGURED);
	// A group that took no part still gives OK, with start -1 and length 0; FAILED means an index
	// out of range.
	bool ok = exp->get_capture(p_capture, r_start, r_len);
	ERR_FAIL_COND_V(!ok, FAILED);
	return OK;
}

String RegEx::get_capture(int p_index) const {
	ERR_FAIL_COND_V(!exp, String());
	ERR_FAIL_INDEX_V(p_index, exp->get_capture_count(), String());
	int start = -1, len = 0;
	exp->get_capture(p_index, start, len);
	// Returns before substr could be given the start -1 of an unset group, such as capture 1 of
	// "(a)|b" on "b".
	if (len == 0) {
		return String();
	}
	return text.substr(start, len);
}

int RegEx::_bind_find(const String &p_text, int p_start, int p_end) {
	int start = -1, end = -1;
	find(p_text, start, end, nullptr, p_start, p_end);
	return start;
}

DVector<String> RegEx::_bind_get_captures() const {
	DVector<String> captures;
	int count = get_capture_count();
	// With nothing compiled the count is -1, so the array stays empty.
	for (int i = 0; i < count; i++) {
		captures.push_back(get_capture(i));
	}
	return captures;
}

void RegEx::_bind_methods() {
	ObjectTypeDB::bind_method("compile:Error", &RegEx::compile);
	// A member pointer carries no default arguments, so they are repeated here.
	ObjectTypeDB::bind_method("find", &RegEx::_bind_find, 0, -1);
	ObjectTypeDB::bind_method("get_captures", &RegEx::_bind_get_captures);
}
