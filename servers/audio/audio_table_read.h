/*************************************************************************/
/*  audio_table_read.h                                                   */
/*************************************************************************/
#ifndef VARLO_SERVERS_AUDIO_AUDIO_TABLE_READ_H
#define VARLO_SERVERS_AUDIO_AUDIO_TABLE_READ_H

// One field of a record of the audio tables (the server's streams, the
// store's samples), read under the table's own lock. Those locks are
// leaves of the lock order of audio_server_sw.h, never held while a report
// is made, so a handle the table does not hold is reported once the lock is
// let go (core/report_after_lock.h). Only the folder's tables use it.

#include "core/os/mutex.h"
#include "core/report_after_lock.h"
#include "core/rid.h"

#include <atomic>

// The value a field holds: an atomic one is read with one load.
template <class F>
struct AudioTableValue {
	typedef F Type;
};
template <class F>
struct AudioTableValue<std::atomic<F>> {
	typedef F Type;
};

// p_field of p_rid's record in p_owner, read under p_mutex. For a handle
// p_owner does not hold, p_neutral, with RID_Owner::get's report and then
// p_refusal (the getter's own check, REPORT_NOTE_COND_V) once p_mutex is
// let go.
template <class T, bool thread_safe, class F>
typename AudioTableValue<F>::Type audio_table_read(Mutex *p_mutex, const RID_Owner<T, thread_safe> &p_owner, const RID &p_rid, F T::*p_field, typename AudioTableValue<F>::Type p_neutral, const ReportNote &p_refusal) {
	ReportAfterLock report;
	MutexLock tables(p_mutex);
	if (const T *record = p_owner.get_or_null(p_rid))
		return record->*p_field;
	report.note_missing(p_owner, p_rid);
	report.note(p_refusal);
	return p_neutral;
}

#endif // VARLO_SERVERS_AUDIO_AUDIO_TABLE_READ_H
