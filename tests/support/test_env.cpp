/*************************************************************************/
/*  test_env.cpp                                                         */
/*************************************************************************/
#include "support/test_env.h"
#include "support/test_env_start.h"

#include "core/math/math_funcs.h"
#include "core/object_type_db.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/gl_context/gl_driver_residency.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <pthread.h>
#include <stdio.h>
#include <thread>

namespace {

// Threads print at once (a file client's worker tracing its requests while
// a reader reports): each print lands whole under this lock, as stdio's own
// lock lands it on a terminal. Without it two appends interleave, and a
// line, or a report a test expects, is lost or garbled.
std::mutex capture_mutex;
std::string *capture_buffer = nullptr; // under capture_mutex while a test runs
int capture_depth = 0; // under capture_mutex

class TestOS : public OS_Unix {
	VideoMode video_mode;

public:
	// A window that tests can resize: the mode set is the mode read back.
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override { video_mode = p_video_mode; }
	VideoMode get_video_mode(int p_screen) const override { return video_mode; }
	// Reports as a terminal shows them, colour codes included, wherever the
	// test's own output goes: the captures compare that form.
	bool is_stdout_terminal() const override { return true; }

	void vprint(const char *p_format, va_list p_list, bool p_stderr) override {
		{
			std::lock_guard<std::mutex> guard(capture_mutex);
			if (capture_depth > 0) {
				va_list copy;
				va_copy(copy, p_list);
				int len = vsnprintf(nullptr, 0, p_format, copy);
				va_end(copy);
				if (len > 0) {
					std::string chunk(len, '\0');
					vsnprintf(&chunk[0], len + 1, p_format, p_list);
					capture_buffer->append(chunk);
				}
				return;
			}
		}
		OS_Unix::vprint(p_format, p_list, p_stderr);
	}
};

TestOS *test_os = nullptr;
// Math::default_seed as the start-up left it, before the first test.
uint32_t start_seed = 0;

class CoreEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		RID_OwnerBase::init_rid();
		test_os = new TestOS;
		test_os->initialize_core();
		capture_buffer = new std::string;
		// A test forks children (run_in_child) while threads may print: the
		// fork waits for the lock, so no child starts with it held by a
		// thread it does not have.
		static bool fork_guarded = false;
		if (!fork_guarded && pthread_atfork([]() { capture_mutex.lock(); }, []() { capture_mutex.unlock(); }, []() { capture_mutex.unlock(); }) == 0)
			fork_guarded = true;
		ObjectTypeDB::init();
		// Registration is silent; anything it prints is shown.
		varlo_test::OutputCapture cap;
		register_core_types();
		if (!cap.text().empty())
			fputs(cap.text().c_str(), stdout);
		start_seed = Math::default_seed;
	}
	void TearDown() override {
		unregister_core_types();
		delete capture_buffer;
		capture_buffer = nullptr;
		delete test_os;
		test_os = nullptr;
		fflush(stdout);
	}
};

} // namespace

namespace varlo_test {

OutputCapture::OutputCapture() {
	std::lock_guard<std::mutex> guard(capture_mutex);
	if (capture_depth++ == 0)
		capture_buffer->clear();
}

OutputCapture::~OutputCapture() {
	std::lock_guard<std::mutex> guard(capture_mutex);
	capture_depth--;
}

std::string OutputCapture::text() const {
	std::lock_guard<std::mutex> guard(capture_mutex);
	return *capture_buffer;
}

std::string OutputCapture::take() {
	std::lock_guard<std::mutex> guard(capture_mutex);
	std::string t = *capture_buffer;
	capture_buffer->clear();
	return t;
}

std::vector<std::string> OutputCapture::errors() const {
	static const std::string head = "\x1b[1;31;40mERROR: ";
	static const std::string mid = ": \x1b[1;37;40m";
	std::vector<std::string> out;
	const std::string b = text();
	size_t pos = 0;
	while ((pos = b.find(head, pos)) != std::string::npos) {
		size_t m = b.find(mid, pos);
		size_t e = b.find('\n', pos);
		if (m == std::string::npos || e == std::string::npos || m > e)
			break;
		out.push_back(b.substr(m + mid.size(), e - (m + mid.size())));
		pos = e;
	}
	return out;
}

std::vector<std::string> OutputCapture::report_lines() const {
	std::string plain;
	const std::string b = text();
	for (size_t i = 0; i < b.size(); i++) {
		if (b[i] == '\x1b' && i + 1 < b.size() && b[i + 1] == '[') {
			size_t m = b.find('m', i);
			if (m != std::string::npos) {
				i = m;
				continue;
			}
		}
		plain += b[i];
	}
	std::vector<std::string> out;
	for (size_t pos = 0, e; (e = plain.find('\n', pos)) != std::string::npos; pos = e + 1) {
		if (plain.compare(pos, 7, "ERROR: ") == 0)
			out.push_back(plain.substr(pos, e - pos));
	}
	return out;
}

void expect_report_lines(const std::vector<ReportRow> &p_rows) {
	for (const ReportRow &row : p_rows) {
		SCOPED_TRACE(row.what);
		OutputCapture capture;
		row.call();
		EXPECT_EQ(capture.report_lines(), row.lines);
	}
}

void run_together(int p_count, const std::function<void(int)> &p_body) {
	std::atomic<int> ready(0);
	std::vector<std::thread> threads;
	for (int i = 0; i < p_count; i++) {
		threads.emplace_back([&, i]() {
			ready++;
			while (ready.load() < p_count)
				std::this_thread::yield();
			p_body(i);
		});
	}
	for (std::thread &t : threads)
		t.join();
}

uint32_t seed_at_start() {
	return start_seed;
}

std::string error_report(const char *p_function, const char *p_file, int p_line, const char *p_message) {
	char buf[2048];
	snprintf(buf, sizeof(buf), "\x1b[1;31;40mERROR: %s: \x1b[1;37;40m%s\n\x1b[0;31;40m   At: %s:%i.\x1b[0;0;37m\n",
			p_function, p_message, p_file, p_line);
	return buf;
}

} // namespace varlo_test

int main(int argc, char **argv) {
	::testing::InitGoogleTest(&argc, argv);
	::testing::AddGlobalTestEnvironment(new CoreEnvironment);
	return RUN_ALL_TESTS();
}

// The PulseAudio client library is not built with the race checker: the
// locking between its own threads looks like races from outside it.
extern "C" const char *__tsan_default_suppressions() {
	return "race:libpulsecommon\n"
		   "race:libpulse.so\n";
}

#ifdef VARLO_LEAK_CHECKED
// What the GL and X libraries keep for good is not a leak of the engine.
extern "C" const char *__lsan_default_suppressions() {
	return gl_driver_leak_suppressions();
}
#endif
