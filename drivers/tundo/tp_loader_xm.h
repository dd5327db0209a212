/*************************************************************************/
/*  tp_loader_xm.h                                                       */
/*************************************************************************/
// XM modules and extended instrument files. XM notes count from 1, its
// volume column and effects have their own codes, envelopes 12 nodes and
// sample data is delta-coded: all of it becomes the song's encodings.
#ifndef VARLO_DRIVERS_TUNDO_TP_LOADER_XM_H
#define VARLO_DRIVERS_TUNDO_TP_LOADER_XM_H

#include "drivers/tundo/tp_loader.h"

class TPLoader_XM : public TPLoader {
	struct XM_Header {
		uint8_t idtext[18];
		uint8_t songname[21];
		uint8_t hex1a;
		uint8_t trackername[21];
		uint16_t version;
		uint32_t headersize;
		uint16_t songlength;
		uint16_t restart_pos;
		uint16_t channels_used;
		uint16_t patterns_used;
		uint16_t instruments_used;
		uint16_t use_linear_freq;
		uint16_t tempo;
		uint16_t speed;
		uint8_t orderlist[256];
	} header;

	TPFileAccessWrapper *file;
	TPSong *song = nullptr;

	Error load_patterns();
	Error load_instrument_internal(TPInstrument *p_instr, bool p_xi, uint32_t p_cpos, uint32_t p_hsize, int p_sampnum);

public:
	// One cell from its five bytes as read (255 for a byte not present).
	static TPNote convert_cell(uint8_t p_note, uint8_t p_instrument, uint8_t p_volume, uint8_t p_effect, uint8_t p_parameter);

	bool can_load_song() override { return true; }
	bool can_load_sample() override { return false; }
	bool can_load_instrument() override { return true; }
	Error load_song(const char *p_file, TPSong *p_song, bool p_sampleset) override;
	Error load_sample(const char *, TPSample *) override { return FILE_UNRECOGNIZED; }
	Error load_instrument(const char *p_file, TPSong *p_song, int p_instr_idx) override;

	TPLoader_XM(TPFileAccessWrapper *p_file) { file = p_file; }
};

#endif // VARLO_DRIVERS_TUNDO_TP_LOADER_XM_H
