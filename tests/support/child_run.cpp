/*************************************************************************/
/*  child_run.cpp                                                        */
/*************************************************************************/
#include "support/child_run.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varlo_test {

namespace {

std::string child_run_read_all(int p_fd) {
	std::string text;
	char buf[4096];
	ssize_t n;
	while ((n = read(p_fd, buf, sizeof(buf))) > 0)
		text.append(buf, n);
	return text;
}

// The fresh process's part: runs the checks and exits 0 when none failed.
// A death test's child prints none of its results, so its failures go to
// the standard error, which the parent shows.
void child_run_checks_then_exit(const std::function<void()> &p_checks) {
	p_checks();
	const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
	for (int i = 0; i < result->total_part_count(); i++) {
		const ::testing::TestPartResult &part = result->GetTestPartResult(i);
		if (part.failed())
			fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?", part.line_number(), part.message());
	}
	fflush(stderr);
	_exit(result->Failed() ? 1 : 0);
}

} // namespace

ChildRun run_in_child(const std::function<std::string()> &p_body) {
	ChildRun result;
	// A file, not a pipe: the child may print more than a pipe holds before
	// anyone reads it.
	FILE *out = tmpfile();
	if (!out)
		return result;
	int fds[2];
	if (pipe(fds) != 0) {
		fclose(out);
		return result;
	}
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid == 0) {
		close(fds[0]);
		dup2(fileno(out), 1);
		dup2(fileno(out), 2);
		std::string report = p_body();
		fflush(stdout);
		fflush(stderr);
		size_t done = 0;
		while (done < report.size()) {
			ssize_t n = write(fds[1], report.data() + done, report.size() - done);
			if (n <= 0)
				break;
			done += n;
		}
		_exit(0);
	}
	close(fds[1]);
	result.report = child_run_read_all(fds[0]);
	close(fds[0]);
	int status = 0;
	if (pid > 0 && waitpid(pid, &status, 0) == pid)
		result.status = status;
	lseek(fileno(out), 0, SEEK_SET);
	result.output = child_run_read_all(fileno(out));
	fclose(out);
	return result;
}

void expect_in_fresh_process(const std::function<void()> &p_checks) {
	const std::string style = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(child_run_checks_then_exit(p_checks), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, style);
}

} // namespace varlo_test
