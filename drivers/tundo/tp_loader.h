/*************************************************************************/
/*  tp_loader.h                                                          */
/*************************************************************************/
// The common interface of the module-file readers (IT, XM, S3M, MOD). A
// loader reads through the TPFileAccessWrapper it was built over, which it
// does not own, and keeps nothing between calls.
#ifndef VARLO_DRIVERS_TUNDO_TP_LOADER_H
#define VARLO_DRIVERS_TUNDO_TP_LOADER_H

#include "drivers/tundo/tp_file_access_wrapper.h"
#include "drivers/tundo/tp_song.h"

class TPLoader {
public:
	enum Error {
		FILE_OK,
		FILE_UNRECOGNIZED, // not this format, or the operation is not offered
		FILE_CANNOT_OPEN,
		FILE_CORRUPTED, // cut short, a read error, or inconsistent content
		FILE_OUT_OF_MEMORY,
	};

	virtual bool can_load_song() = 0;
	virtual bool can_load_sample() = 0;
	virtual bool can_load_instrument() = 0;

	// With p_sampleset only samples and instruments are replaced.
	virtual Error load_song(const char *p_file, TPSong *p_song, bool p_sampleset) = 0;
	virtual Error load_sample(const char *p_file, TPSample *p_sample) = 0;
	virtual Error load_instrument(const char *p_file, TPSong *p_song, int p_instr_idx) = 0;

	virtual ~TPLoader() {}

protected:
	// FILE_CORRUPTED, with a report, once a read went past the end of the
	// file or failed; FILE_OK otherwise. Every loader checks after its
	// header, its patterns and each sample.
	static Error check_file(TPFileAccessWrapper *file);
	// Bytes from the current position to the end of the file; sizes read
	// from a file are checked against it before they size anything.
	static uint32_t bytes_left(TPFileAccessWrapper *file);
	// Stores a loop on the data, or none when it is empty, backwards or
	// ends past the data (a hostile file must not send reads beyond it).
	// A sample without loop keeps the header's points when they lie within
	// the data.
	static void set_sample_loop(TPSample_ID p_id, uint32_t p_begin, uint32_t p_end, TPSample_Loop_Type p_type);
};

#endif // VARLO_DRIVERS_TUNDO_TP_LOADER_H
