/*************************************************************************/
/*  report_lock_probe.h                                                  */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_REPORT_LOCK_PROBE_H
#define VARLO_TESTS_SUPPORT_REPORT_LOCK_PROBE_H

// Whether a unit reports while it holds a lock of its own. The global lock
// comes first in the engine's lock order (core/object.h), and the error
// handlers run under it; a handler may call into any unit (delete an
// object, which frees what it holds). So a report made inside a unit's lock
// takes the global lock inside it, against the order, and a handler that
// waits for another thread's call into the unit deadlocks.
//
// The probe is such a handler: for every report it hears it runs the
// unit's call on the reporting thread (the global lock taken before the
// unit's lock, the order a thread sanitizer build then sees both ways if
// the unit reports under its lock) and on another thread, which it waits for
// at most five seconds. A call stalled that long was held up by a lock the
// reporting thread keeps through its report.

#include "core/error_macros.h"
#include "support/test_env.h"

#include <atomic>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace varlo_test {

class ReportLockProbe {
	std::function<void()> call;
	ErrorHandlerList handler;
	int heard_count = 0; // under the global lock, as the handlers run
	int stall_count = 0;
	// Joined at the end: a stalled call can end only after its report.
	std::vector<std::thread> callers;

	static void hear(void *p_ud, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		ReportLockProbe *probe = (ReportLockProbe *)p_ud;
		probe->heard_count++;
		probe->call();
		// One stall fails the test; later reports need not wait for another.
		if (probe->stall_count)
			return;
		std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
		std::function<void()> call = probe->call;
		probe->callers.emplace_back([call, done]() {
			call();
			*done = true;
		});
		// The call takes microseconds on a free lock: five seconds is far
		// above any loaded machine's delay.
		const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (!*done && std::chrono::steady_clock::now() < until)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		if (!*done)
			probe->stall_count++;
	}

public:
	// Registers the probe with p_call, the unit's call (it must not report);
	// then reports once itself, outside the unit, so that the call takes
	// the unit's lock under the global lock from the start.
	explicit ReportLockProbe(const std::function<void()> &p_call) :
			call(p_call) {
		handler.errfunc = hear;
		handler.userdata = this;
		add_error_handler(&handler);
		OutputCapture cap;
		_err_print_error("ReportLockProbe", __FILE__, __LINE__, "a report outside the unit");
		heard_count = 0;
	}
	~ReportLockProbe() {
		remove_error_handler(&handler);
		for (std::thread &t : callers)
			t.join();
	}
	// Reports heard since the last reset.
	int heard() const { return heard_count; }
	void reset_heard() { heard_count = 0; }
	// Reports during which the other thread's call could not get through.
	int stalled() const { return stall_count; }
	// Each row's reports, word for word, every one of them heard here (an
	// array or a vector of rows).
	template <class Rows>
	void expect_rows(const Rows &p_rows) {
		for (const ReportRow &row : p_rows) {
			SCOPED_TRACE(row.what);
			reset_heard();
			OutputCapture cap;
			row.call();
			EXPECT_EQ(cap.report_lines(), row.lines);
			EXPECT_EQ(heard(), (int)row.lines.size());
		}
	}
};

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_REPORT_LOCK_PROBE_H
