/*************************************************************************/
/*  ustring_test_util.h                                                  */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_USTRING_TEST_UTIL_H
#define VARLO_TESTS_CORE_USTRING_TEST_UTIL_H

// What the string tests share.

#include "core/ustring.h"
#include "core/vector.h"

#include <initializer_list>
#include <vector>

namespace ustring_test {

// An engine string from UTF-8 text.
inline String u(const char *p_utf8) {
	return String::utf8(p_utf8);
}

// An engine vector of strings, in order.
inline Vector<String> keys(std::initializer_list<const char *> p_keys) {
	Vector<String> r;
	for (const char *k : p_keys)
		r.push_back(String(k));
	return r;
}

// The code points of an engine string.
inline std::vector<int> cps(const String &p_text) {
	return std::vector<int>(p_text.c_str(), p_text.c_str() + p_text.length());
}

} // namespace ustring_test

#endif // VARLO_TESTS_CORE_USTRING_TEST_UTIL_H
