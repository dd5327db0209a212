/*************************************************************************/
/*  run_command.cpp                                                      */
/*************************************************************************/
// Apart from the start-up file, so that programs other than the tests (the
// GL benchmarks) can use the GL test context without the tests' main.
#include "support/test_env.h"

#include <stdio.h>

namespace varlo_test {

std::string run_command(const std::string &p_command, int *r_status) {
	std::string out;
	FILE *p = popen(p_command.c_str(), "r");
	if (!p) {
		*r_status = -1;
		return out;
	}
	char buf[65536];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
		out.append(buf, n);
	*r_status = pclose(p);
	return out;
}

} // namespace varlo_test
