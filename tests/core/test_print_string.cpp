/*************************************************************************/
/*  test_print_string.cpp                                                */
/*************************************************************************/
#include "core/print_string.h"
#include "core/safe_refcount.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdio.h>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

struct Call {
	std::string tag;
	std::string text; // the String received, as UTF-8
	std::string printed_before; // what had been printed when the handler ran
};

std::vector<Call> print_calls;
OutputCapture *active_capture = nullptr;

void record(void *p_userdata, const String &p_string) {
	print_calls.push_back({ (const char *)p_userdata, p_string.utf8().get_data(), active_capture ? active_capture->text() : "" });
}

PrintHandlerList make_handler(const char *p_tag) {
	PrintHandlerList h;
	h.printfunc = record;
	h.userdata = (void *)p_tag;
	return h;
}

std::string head_line(const void *p_head) {
	char buf[64];
	snprintf(buf, sizeof(buf), "print hanlder list is %p\n", p_head);
	return buf;
}

} // namespace

TEST(PrintString, HandlerStartsEmpty) {
	PrintHandlerList h;
	EXPECT_EQ(h.printfunc, nullptr);
	EXPECT_EQ(h.userdata, nullptr);
	EXPECT_EQ(h.next, nullptr);
}

TEST(PrintString, PrintsUtf8LineThenCallsHandlersNewestFirst) {
	print_calls.clear();
	PrintHandlerList a = make_handler("A");
	PrintHandlerList b = make_handler("B");
	add_print_handler(&a);
	add_print_handler(&b);
	{
		OutputCapture cap;
		active_capture = &cap;
		print_line(String(L"caf\x00E9"));
		active_capture = nullptr;
		EXPECT_EQ(cap.text(), "caf\xC3\xA9\n");
		remove_print_handler(&a);
		remove_print_handler(&b);
	}

	ASSERT_EQ(print_calls.size(), 2u);
	EXPECT_EQ(print_calls[0].tag, "B");
	EXPECT_EQ(print_calls[1].tag, "A");
	for (const Call &c : print_calls) {
		SCOPED_TRACE(c.tag);
		EXPECT_EQ(c.text, "caf\xC3\xA9");
		EXPECT_EQ(c.printed_before, "caf\xC3\xA9\n");
	}
}

TEST(PrintString, DisabledPrintingIsSilentForOutputAndHandlers) {
	print_calls.clear();
	PrintHandlerList a = make_handler("A");
	add_print_handler(&a);
	{
		OutputCapture cap;
		_print_line_enabled = false;
		print_line("hidden");
		_print_line_enabled = true;
		EXPECT_EQ(cap.text(), "");
		remove_print_handler(&a);
	}
	EXPECT_TRUE(print_calls.empty());
}

TEST(PrintString, RemovePrintsItsDiagnosticLines) {
	PrintHandlerList a = make_handler("A");
	PrintHandlerList b = make_handler("B");
	add_print_handler(&a);
	add_print_handler(&b);
	OutputCapture cap;
	remove_print_handler(&b); // the head
	EXPECT_EQ(cap.take(), "pre-removing print handler...\nremoving print handler...\nfound\n" + head_line(&a));
	remove_print_handler(&a);
	EXPECT_EQ(cap.take(), "pre-removing print handler...\nremoving print handler...\nfound\n" + head_line(nullptr));
}

TEST(PrintString, RemovingAnUnknownHandlerReportsAndKeepsTheList) {
	print_calls.clear();
	PrintHandlerList a = make_handler("A");
	PrintHandlerList stranger = make_handler("S");
	add_print_handler(&a);
	{
		OutputCapture cap;
		_print_line_enabled = false; // the diagnostic lines do not depend on it
		remove_print_handler(&stranger);
		_print_line_enabled = true;
		std::string text = cap.text();
		std::string expect_lines = "pre-removing print handler...\nremoving print handler...\n" + head_line(&a);
		EXPECT_EQ(text.substr(0, expect_lines.size()), expect_lines);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' l==__null ' is true." });
	}

	// The global lock was released: another thread can take it.
	std::atomic<bool> done(false);
	std::thread other([&done] {
		_global_lock();
		_global_unlock();
		done = true;
	});
	for (int i = 0; i < 500 && !done; i++)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_TRUE(done) << "global lock still held";
	other.join();

	{
		OutputCapture cap;
		print_line("still here");
		remove_print_handler(&a);
	}
	ASSERT_EQ(print_calls.size(), 1u);
	EXPECT_EQ(print_calls[0].tag, "A");
}

// Threads print at once (a worker's trace beside a reader's report): every
// line lands whole and none is lost, as on a terminal. The captures the
// tests compare are held to the same, or a report of one thread can vanish
// under the lines of another.
TEST(PrintString, LinesPrintedByThreadsAtOnceAllArriveWhole) {
	const int threads = 4;
	const int lines = 20000;
	OutputCapture cap;
	varlo_test::run_together(threads, [&](int p_thread) {
		for (int i = 0; i < lines; i++)
			print_line("thread " + itos(p_thread) + " line " + itos(i));
	});
	std::vector<int> next(threads, 0);
	int whole = 0;
	std::istringstream text(cap.text());
	for (std::string line; std::getline(text, line);) {
		// Each thread's lines come whole and in its own order.
		int t = -1;
		sscanf(line.c_str(), "thread %d ", &t);
		if (t < 0 || t >= threads || line != "thread " + std::to_string(t) + " line " + std::to_string(next[t])) {
			ADD_FAILURE() << "out of place: \"" << line << "\"";
			break;
		}
		next[t]++;
		whole++;
	}
	EXPECT_EQ(whole, threads * lines);
}
