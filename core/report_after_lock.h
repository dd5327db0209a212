/*************************************************************************/
/*  report_after_lock.h                                                  */
/*************************************************************************/
#ifndef VARLO_CORE_REPORT_AFTER_LOCK_H
#define VARLO_CORE_REPORT_AFTER_LOCK_H

// A failure found while a unit's own lock is held, reported once the lock is
// let go.
//
// A report runs the error handlers under the global lock, which comes
// before every unit's lock (core/object.h), and a handler may call back
// into the unit, on its thread or another, or take long. So a check made
// under the lock does not report there: it notes its report in a
// ReportAfterLock declared before the lock's guard, and returns; the note
// is reported when that is destroyed, after the guard has let the lock go.
// The noted texts and places are the ones the plain report would name: a
// check's ERR_ macro text with the check's function, file and line
// (REPORT_NOTE_*), and a silent table lookup's miss as RID_Owner::get
// reports it.
//
//   ReportNote ........ the function, file, line and text of one report
//   REPORT_NOTE_* ..... the note ERR_FAIL_COND(_V) and ERR_FAIL_INDEX(_V)
//                       would report at the place they are written
//   ReportAfterLock ... notes a call's reports, reports them when destroyed

#include "core/error_macros.h"
#include "core/rid.h"

// One report's place and text, as _err_print_error takes them; the texts
// are literals, so a note keeps pointers only.
struct ReportNote {
	const char *function = nullptr;
	const char *file = nullptr;
	int line = 0;
	const char *text = nullptr;
};

// The note ERR_FAIL_COND(m_cond) would report here.
#define REPORT_NOTE_COND(m_cond) (ReportNote{ __FUNCTION__, __FILE__, __LINE__, "Condition ' " _STR(m_cond) " ' is true." })
// The note ERR_FAIL_COND_V(m_cond, m_retval) would report here.
#define REPORT_NOTE_COND_V(m_cond, m_retval) (ReportNote{ __FUNCTION__, __FILE__, __LINE__, "Condition ' " _STR(m_cond) " ' is true. returned: " _STR(m_retval) })
// The note ERR_FAIL_INDEX(_V)(m_index, m_size) would report here.
#define REPORT_NOTE_INDEX(m_index, m_size) (ReportNote{ __FUNCTION__, __FILE__, __LINE__, "Index " _STR(m_index) " out of size (" _STR(m_size) ")." })

// Declared before the guard of the lock it waits for, so that it is
// destroyed after the guard. Holds at most a lookup's miss and one check's
// report, reported in that order (the lookup's first, as a plain
// RID_Owner::get and the check after it would): a check that notes returns.
class ReportAfterLock {
	void (*missing_report)(const RID &) = nullptr;
	RID missing;
	ReportNote check;

	template <class T>
	static void _report_missing(const RID &p_rid);

public:
	// A silent lookup (RID_Owner::get_or_null) of p_owner found nothing for
	// p_rid: RID_Owner::get's report of it, its text, function and place.
	template <class T, bool thread_safe>
	void note_missing(const RID_Owner<T, thread_safe> &p_owner, const RID &p_rid);
	// A check failed: its report (REPORT_NOTE_*).
	void note(const ReportNote &p_note) { check = p_note; }
	~ReportAfterLock();
};

// An empty table of the owner's kind looks the handle up: get's own report,
// made without the owner's table or its lock.
template <class T>
void ReportAfterLock::_report_missing(const RID &p_rid) {
	RID_Owner<T, false> none;
	none.get(p_rid);
}

template <class T, bool thread_safe>
void ReportAfterLock::note_missing(const RID_Owner<T, thread_safe> &, const RID &p_rid) {
	missing_report = &_report_missing<T>;
	missing = p_rid;
}

inline ReportAfterLock::~ReportAfterLock() {
	if (missing_report)
		missing_report(missing);
	if (check.text)
		_err_print_error(check.function, check.file, check.line, check.text);
}

#endif // VARLO_CORE_REPORT_AFTER_LOCK_H
