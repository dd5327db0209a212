/*************************************************************************/
/*  builtin_tests.h                                                      */
/*************************************************************************/
#ifndef VARLO_MAIN_BUILTIN_TESTS_H
#define VARLO_MAIN_BUILTIN_TESTS_H

// The registry of tests built into the program ("-test NAME"), listed by the
// usage text. It holds no tests: the list is only its terminating null.

#include "core/list.h"
#include "core/ustring.h"

class MainLoop;

// The names of the built-in tests, ended by a null entry.
const char **tests_get_names();

// The main loop of the named test; null for every name.
MainLoop *test_main(String p_test, const List<String> &p_args);

#endif // VARLO_MAIN_BUILTIN_TESTS_H
