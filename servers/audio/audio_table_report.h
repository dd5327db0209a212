/*************************************************************************/
/*  audio_table_report.h                                                 */
/*************************************************************************/
#ifndef VARLO_SERVERS_AUDIO_AUDIO_TABLE_REPORT_H
#define VARLO_SERVERS_AUDIO_AUDIO_TABLE_REPORT_H

// The refusal of a table lookup that found nothing, made after the table's
// lock is let go. The audio tables (the server's voices and streams, the
// store's samples) are read only under a lock of their own, a leaf of the
// lock order of audio_server_sw.h; a report takes the global lock, which
// comes before every audio lock (core/object.h), and runs the error
// handlers, which may call into the server. So a lookup under the lock
// (get_or_null, silent) decides, and once the lock is let go this makes the
// report RID_Owner::get would have made: an empty table of the same kind
// looks the handle up, so the text, the function and the place are the
// lookup's own. Only the folder's tables use it.

#include "core/rid.h"

template <class T, bool thread_safe>
inline void audio_table_report_missing(const RID_Owner<T, thread_safe> &, const RID &p_rid) {
	RID_Owner<T, false> none;
	none.get(p_rid);
}

#endif // VARLO_SERVERS_AUDIO_AUDIO_TABLE_REPORT_H
