/*************************************************************************/
/*  test_report_after_lock.cpp                                           */
/*************************************************************************/
// ReportAfterLock: the reports a call notes under its lock are made once the
// lock is let go, word for word and in the order of a plain lookup and
// check, and nothing is made when nothing was noted.

#include "core/report_after_lock.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct NotedRecord {
	int value = 7;
};

// A table read under a lock of its own, as the audio tables are. The lock
// does not recurse, so a handler can tell whether it is still held.
struct NotedTable {
	Mutex *mutex = Mutex::create(false);
	RID_Owner<NotedRecord> records;

	~NotedTable() { memdelete(mutex); }

	int value_of(RID p_rid) const {
		ReportAfterLock report;
		MutexLock guard(mutex);
		if (const NotedRecord *r = records.get_or_null(p_rid))
			return r->value;
		report.note_missing(records, p_rid);
		report.note(REPORT_NOTE_COND_V(!r, -1));
		return -1;
	}

	void check_index(int p_index) const {
		ReportAfterLock report;
		MutexLock guard(mutex);
		if (p_index < 0 || p_index >= 4)
			report.note(REPORT_NOTE_INDEX(p_index, 4));
	}

	void check_positive(int p_count) const {
		ReportAfterLock report;
		MutexLock guard(mutex);
		if (p_count <= 0)
			report.note(REPORT_NOTE_COND(p_count <= 0));
	}
};

// Counts the reports heard while the table's lock was still held.
struct HeldProbe {
	const NotedTable *table;
	ErrorHandlerList handler;
	int heard = 0;
	int held = 0;

	static void hear(void *p_ud, const char *, const char *, int, const char *, const char *, ErrorHandlerType) {
		HeldProbe *probe = (HeldProbe *)p_ud;
		probe->heard++;
		if (probe->table->mutex->try_lock() == OK)
			probe->table->mutex->unlock();
		else
			probe->held++;
	}
	explicit HeldProbe(const NotedTable *p_table) :
			table(p_table) {
		handler.errfunc = hear;
		handler.userdata = this;
		add_error_handler(&handler);
	}
	~HeldProbe() { remove_error_handler(&handler); }
};

} // namespace

TEST(ReportAfterLock, ReportsWhatWasNotedOnceTheLockIsLetGo) {
	NotedTable table;
	NotedRecord record;
	const RID held = table.records.make_rid(&record);
	RID_Owner<NotedRecord> elsewhere;
	NotedRecord other;
	const RID foreign = elsewhere.make_rid(&other);
	HeldProbe probe(&table);
	const std::string no_elem = "ERROR: get: Condition ' !elem ' is true. returned: __null";
	struct Row {
		const char *what;
		std::function<void()> call;
		std::vector<std::string> lines;
	};
	const Row rows[] = {
		{ "a record held", [&] { EXPECT_EQ(table.value_of(held), 7); }, {} },
		{ "no handle", [&] { EXPECT_EQ(table.value_of(RID()), -1); }, { no_elem, "ERROR: value_of: Condition ' !r ' is true. returned: -1" } },
		{ "another table's handle", [&] { EXPECT_EQ(table.value_of(foreign), -1); }, { no_elem, "ERROR: value_of: Condition ' !r ' is true. returned: -1" } },
		{ "an index inside", [&] { table.check_index(3); }, {} },
		{ "an index past the end", [&] { table.check_index(4); }, { "ERROR: check_index: Index p_index out of size (4)." } },
		{ "a count", [&] { table.check_positive(1); }, {} },
		{ "no count", [&] { table.check_positive(0); }, { "ERROR: check_positive: Condition ' p_count <= 0 ' is true." } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		probe.heard = 0;
		varlo_test::OutputCapture cap;
		row.call();
		EXPECT_EQ(cap.report_lines(), row.lines);
		EXPECT_EQ(probe.heard, (int)row.lines.size());
	}
	EXPECT_EQ(probe.held, 0);
	table.records.free(held);
	elsewhere.free(foreign);
}
