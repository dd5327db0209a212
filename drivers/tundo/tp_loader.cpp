/*************************************************************************/
/*  tp_loader.cpp                                                        */
/*************************************************************************/
#include "drivers/tundo/tp_loader.h"

#include "core/error_macros.h"

// Helpers shared by the format readers: one turns the file's end and error state into a loader
// error, one measures what is left to read, and one puts a checked loop on stored sample data.
TPLoader::Error TPLoader::check_file(TPFileAccessWrapper *file) {
	ERR_FAIL_COND_V(file->eof_reached(), FILE_CORRUPTED);
	ERR_FAIL_COND_V(file->get_error(), FILE_CORRUPTED);
	return FILE_OK;
}

// Seeks to the end and back, so the caller keeps its position; a position past the end counts as 0
// bytes left.
uint32_t TPLoader::bytes_left(TPFileAccessWrapper *file) {
	uint32_t pos = file->get_pos();
	file->seek_end();
	uint32_t end = file->get_pos();
	file->seek(pos);
	return end > pos ? end - pos : 0;
}

void TPLoader::set_sample_loop(TPSample_ID p_id, uint32_t p_begin, uint32_t p_end, TPSample_Loop_Type p_type) {
	TPSampleManager *sm = TPSampleManager::get_singleton();
	uint32_t size = sm->get_size(p_id);
	// With 100 values, a loop from 20 to 100 passes and one from 20 to 101 is dropped.
	if (p_begin > p_end || p_end > size || p_begin >= size)
		return;
	if (p_type != TP_LOOP_NONE && p_begin == p_end)
		return;
	// Without a loop the header's points are kept all the same.
	sm->set_loop_begin(p_id, p_begin);
	sm->set_loop_end(p_id, p_end);
	if (p_type != TP_LOOP_NONE)
		sm->set_loop_type(p_id, p_type);
}
