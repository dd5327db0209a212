/*************************************************************************/
/*  tp_loader_s3m.h                                                      */
/*************************************************************************/
// S3M modules: the effect letters are already the song's; cells name
// samples directly and sample data is unsigned.
#ifndef VARLO_DRIVERS_TUNDO_TP_LOADER_S3M_H
#define VARLO_DRIVERS_TUNDO_TP_LOADER_S3M_H

#include "drivers/tundo/tp_loader.h"

// Holds what one load needs between its steps: the parsed header, the offset tables built from it
// and the song being filled. load_song sets these anew, so an object can load several files in
// turn but not two at once. The file wrapper comes from the caller and is not freed here.
class TPLoader_S3M : public TPLoader {
	struct S3M_Header {
		char songname[28];
		uint8_t t1a;
		uint8_t type;
		uint8_t unused1[2];
		uint16_t ordnum;
		uint16_t insnum;
		uint16_t patnum;
		uint16_t flags;
		uint16_t tracker;
		uint16_t fileformat;
		// Four bytes from the file plus a terminator for strcmp.
		char scrm[5];
		uint8_t mastervol;
		uint8_t initspeed;
		uint8_t inittempo;
		uint8_t mastermult;
		uint8_t ultraclick;
		uint8_t pantable;
		uint8_t unused2[8];
		uint16_t special;
		uint8_t channels[32];
		uint8_t pannings[32];
		// Its size is the limit load_header puts on ordnum; change both together.
		uint8_t orderlist[300];
	};

	// Byte offsets from the file's start, already multiplied by 16.
	int32_t sample_parapointers[TPSong::MAX_SAMPLES];
	int32_t pattern_parapointers[TPSong::MAX_PATTERNS];
	S3M_Header header;
	int32_t sample_count = 0;
	int32_t pattern_count = 0;
	TPFileAccessWrapper *file;
	TPSong *song = nullptr;
	bool cut_short = false; // a sample's header or data ran past the end

	Error load_header();
	void set_header();
	Error load_samples();
	Error load_sample(TPSample *p_sample);
	Error load_patterns();
	Error load_pattern(TPPattern *p_pattern);

public:
	bool can_load_song() override { return true; }
	bool can_load_sample() override { return false; }
	bool can_load_instrument() override { return false; }
	Error load_song(const char *p_file, TPSong *p_song, bool p_sampleset) override;
	Error load_sample(const char *, TPSample *) override { return FILE_UNRECOGNIZED; }
	Error load_instrument(const char *, TPSong *, int) override { return FILE_UNRECOGNIZED; }

	TPLoader_S3M(TPFileAccessWrapper *p_file) { file = p_file; }
};

#endif // VARLO_DRIVERS_TUNDO_TP_LOADER_S3M_H
