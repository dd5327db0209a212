/*************************************************************************/
/*  error_macros.cpp                                                     */
/*************************************************************************/
#include "core/error_macros.h"

#include "core/os/os.h"
#include "core/safe_refcount.h"

#include <mutex>
#include <stdio.h>
#include <string.h>

__thread bool _err_error_exists = false;

static ErrorHandlerList *error_handler_list = nullptr;

void _err_set_last_error(const char *p_err) {
	OS::get_singleton()->set_last_error(p_err);
}

void _err_clear_last_error() {
	OS::get_singleton()->clear_last_error();
}

void add_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	_global_unlock();
}

void remove_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev)
				prev->next = l->next;
			else
				error_handler_list = l->next;
			break;
		}
		prev = l;
		l = l->next;
	}
	_global_unlock();
}

// The handlers hear the report under the (recursive) global lock, so a
// handler may itself report.
static void _err_tell_handlers(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	_global_lock();
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		l->errfunc(l->userdata, p_function, p_file, p_line, p_error, p_explanation, p_type);
		l = l->next;
	}
	_global_unlock();
}

// Printing comes first, before the lock is taken.
static void _err_deliver(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type, bool p_print) {
	if (p_print)
		OS::get_singleton()->print_error(p_function, p_file, p_line, p_error, p_explanation, (OS::ErrorType)p_type);
	_err_tell_handlers(p_function, p_file, p_line, p_error, p_explanation, p_type);
}

// One report with the explanation pending on this thread, if any. The
// explanation is taken out of the thread's keeping when the report begins,
// whole and uncopied, and freed once every handler has heard it: what a
// handler does meanwhile (report again, explain a report of its own)
// neither changes what the later handlers hear nor hands this explanation
// to that inner report.
static void _err_report(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type, bool p_print) {
	if (likely(!_err_error_exists)) {
		_err_deliver(p_function, p_file, p_line, p_error, "", p_type, p_print);
		return;
	}
	OS *os = OS::get_singleton();
	char *explanation = os->take_last_error();
	_err_error_exists = false;
	_err_deliver(p_function, p_file, p_line, p_error, explanation ? explanation : "", p_type, p_print);
	os->release_last_error(explanation);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	_err_report(p_function, p_file, p_line, p_error, p_type, true);
}

// ---- repeated reports ----
//
// A fixed table of places, so that counting never allocates (reports come
// before the memory pools exist and after they are gone). A place is kept
// until the table is full; then the one heard from longest ago makes room,
// its pending count printed first. The texts are copies, cut at the buffer
// length: a report's own strings may be gone by the time its count prints.

namespace {

const int ERR_REPEAT_PLACES = 64;
const uint64_t ERR_REPEAT_INTERVAL_USEC = 1000000;

struct ErrRepeatPlace {
	bool used = false;
	uint64_t hash = 0;
	int line = 0;
	char function[128] = {};
	char file[256] = {};
	ErrorHandlerType type = ERR_HANDLER_ERROR;
	uint64_t last_line_usec = 0; // when a line of the place last printed
	uint64_t last_seen_usec = 0;
	int pending = 0; // reports since that line, not yet printed
};

// A count to print once the lock is released.
struct ErrRepeatLine {
	char function[128];
	char file[256];
	int line;
	int count;
	ErrorHandlerType type;
};

bool err_fold_repeats = false; // read and written with relaxed atomics
std::mutex err_repeat_mutex;
ErrRepeatPlace err_repeat_places[ERR_REPEAT_PLACES];

uint64_t _err_repeat_hash(const char *p_function, const char *p_file, int p_line) {
	// FNV-1a over both texts and the line.
	uint64_t h = 14695981039346656037ULL;
	for (const char *c = p_function; *c; c++)
		h = (h ^ (uint8_t)*c) * 1099511628211ULL;
	h = (h ^ 0xff) * 1099511628211ULL;
	for (const char *c = p_file; *c; c++)
		h = (h ^ (uint8_t)*c) * 1099511628211ULL;
	return (h ^ (uint64_t)(uint32_t)p_line) * 1099511628211ULL;
}

void _err_repeat_copy(char *r_to, size_t p_size, const char *p_from) {
	strncpy(r_to, p_from, p_size - 1);
	r_to[p_size - 1] = 0;
}

void _err_repeat_take(ErrRepeatPlace &p_place, ErrRepeatLine *r_line) {
	memcpy(r_line->function, p_place.function, sizeof(r_line->function));
	memcpy(r_line->file, p_place.file, sizeof(r_line->file));
	r_line->line = p_place.line;
	r_line->count = p_place.pending;
	r_line->type = p_place.type;
	p_place.pending = 0;
}

void _err_repeat_print(const ErrRepeatLine &p_line) {
	char text[64];
	if (p_line.count == 1)
		snprintf(text, sizeof(text), "... repeated once");
	else
		snprintf(text, sizeof(text), "... repeated %d times", p_line.count);
	OS::get_singleton()->print_error(p_line.function, p_line.file, p_line.line, text, "", (OS::ErrorType)p_line.type);
}

// Under the lock: whether the report prints in full; r_count gets a count
// line to print (count 0: none), of this place or of the one that made room.
bool _err_repeat_note(const char *p_function, const char *p_file, int p_line, ErrorHandlerType p_type, uint64_t p_now, ErrRepeatLine *r_count) {
	r_count->count = 0;
	const uint64_t hash = _err_repeat_hash(p_function, p_file, p_line);
	ErrRepeatPlace *free_slot = nullptr;
	ErrRepeatPlace *oldest = &err_repeat_places[0];
	for (ErrRepeatPlace &place : err_repeat_places) {
		if (!place.used) {
			if (!free_slot)
				free_slot = &place;
			continue;
		}
		if (place.hash == hash && place.line == p_line && strncmp(place.file, p_file, sizeof(place.file) - 1) == 0 && strncmp(place.function, p_function, sizeof(place.function) - 1) == 0) {
			place.last_seen_usec = p_now;
			place.pending++;
			if (p_now - place.last_line_usec >= ERR_REPEAT_INTERVAL_USEC) {
				_err_repeat_take(place, r_count);
				place.last_line_usec = p_now;
			}
			return false;
		}
		if (place.last_seen_usec < oldest->last_seen_usec)
			oldest = &place;
	}
	ErrRepeatPlace *slot = free_slot;
	if (!slot) {
		slot = oldest;
		if (slot->pending)
			_err_repeat_take(*slot, r_count);
	}
	slot->used = true;
	slot->hash = hash;
	slot->line = p_line;
	slot->type = p_type;
	_err_repeat_copy(slot->function, sizeof(slot->function), p_function);
	_err_repeat_copy(slot->file, sizeof(slot->file), p_file);
	slot->last_line_usec = p_now;
	slot->last_seen_usec = p_now;
	slot->pending = 0;
	return true;
}

} // namespace

void _err_set_fold_repeats(bool p_enable) {
	__atomic_store_n(&err_fold_repeats, p_enable, __ATOMIC_RELAXED);
}

void _err_print_repeatable_at(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type, uint64_t p_now_usec) {
	if (!__atomic_load_n(&err_fold_repeats, __ATOMIC_RELAXED)) {
		_err_print_error(p_function, p_file, p_line, p_error, p_type);
		return;
	}
	ErrRepeatLine count;
	bool first;
	{
		std::lock_guard<std::mutex> lock(err_repeat_mutex);
		first = _err_repeat_note(p_function, p_file, p_line, p_type, p_now_usec, &count);
	}
	if (count.count)
		_err_repeat_print(count);
	if (first) {
		_err_print_error(p_function, p_file, p_line, p_error, p_type);
		return;
	}

	// Counted, not printed: the handlers still hear it, and it spends its
	// explanation as a printed one does.
	_err_report(p_function, p_file, p_line, p_error, p_type, false);
}

void _err_print_repeatable(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	_err_print_repeatable_at(p_function, p_file, p_line, p_error, p_type, OS::get_singleton()->get_ticks_usec());
}

void _err_flush_repeats(uint64_t p_now_usec, bool p_all) {
	// Taken one at a time, so that printing happens outside the lock.
	for (int i = 0; i < ERR_REPEAT_PLACES; i++) {
		ErrRepeatLine count;
		count.count = 0;
		{
			std::lock_guard<std::mutex> lock(err_repeat_mutex);
			ErrRepeatPlace &place = err_repeat_places[i];
			if (place.used && place.pending && (p_all || p_now_usec - place.last_line_usec >= ERR_REPEAT_INTERVAL_USEC)) {
				_err_repeat_take(place, &count);
				place.last_line_usec = p_now_usec;
			}
		}
		if (count.count)
			_err_repeat_print(count);
	}
}

void _err_reset_repeats() {
	std::lock_guard<std::mutex> lock(err_repeat_mutex);
	for (ErrRepeatPlace &place : err_repeat_places)
		place = ErrRepeatPlace();
}
