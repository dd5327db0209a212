/*************************************************************************/
/*  builtin_tests.cpp                                                    */
/*************************************************************************/
#include "main/builtin_tests.h"

// Stubs for the built-in tests: the name list holds just its ending null, and test_main returns
// null for every name.
static const char *test_names[] = { nullptr };

const char **tests_get_names() {
	return test_names;
}

MainLoop *test_main(String p_test, const List<String> &p_args) {
	return nullptr;
}
