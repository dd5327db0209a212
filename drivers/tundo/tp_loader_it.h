/*************************************************************************/
/*  tp_loader_it.h                                                       */
/*************************************************************************/
// IT modules, IT instrument files and IT sample files. The song model is
// IT's, so cells are stored almost as read; samples may be compressed
// (IT 2.14 and 2.15 delta blocks).
#ifndef VARLO_DRIVERS_TUNDO_TP_LOADER_IT_H
#define VARLO_DRIVERS_TUNDO_TP_LOADER_IT_H

#include "drivers/tundo/tp_loader.h"

class TPLoader_IT : public TPLoader {
	struct IT_Header {
		uint8_t blank01[2];
		uint16_t ordnum;
		uint16_t insnum;
		uint16_t smpnum;
		uint16_t patnum;
		uint16_t cwt;
		uint16_t cmwt;
		uint16_t flags;
		uint16_t special;
		uint16_t msglength;
		uint32_t msgoffset;
		bool is_tundo;
	};

	struct AuxSampleData {
		uint32_t fileofs;
		uint32_t c5spd;
		uint32_t length;
		uint32_t loop_begin;
		uint32_t loop_end;
		bool loop_enabled;
		bool pingpong_enabled;
		bool is16bit;
		bool stereo;
		bool exists;
		bool compressed;
	};

	TPFileAccessWrapper *file;
	TPSong *song = nullptr;
	IT_Header header = {};

	// The compressed block being decoded. Reads never go past its n bytes:
	// a block too short for its values yields zero bits.
	uint8_t *pat_data = nullptr;
	uint32_t source_size = 0; // bytes in the block
	uint32_t source_position = 0; // next bit to read
	uint8_t source_remaining_bits = 0;

	Error load_header(bool p_dont_set);
	Error load_orders();
	Error load_patterns();
	Error load_samples();
	Error load_sample(TPSample *p_sample);
	Error load_effects();
	Error load_instruments();
	Error load_instrument(TPInstrument *p_instrument, int *p_samples);
	Error load_message();
	void load_envelope(TPEnvelope *p_envelope, bool *p_has_filter_flag = nullptr);

	// r_past_end: the data runs past the end of the file (a damaged file).
	TPSample_ID load_sample_data(AuxSampleData &p_data, bool &r_past_end);
	bool read_IT_compressed_block(bool p_16bits);
	uint32_t read_n_bits_from_IT_compressed_block(uint8_t p_bits);
	void free_IT_compressed_block();
	bool load_sample_8bits_IT_compressed(void *p_dest, int p_buffsize);
	bool load_sample_16bits_IT_compressed(void *p_dest, int p_buffsize);

	uint32_t table_offset() const; // where the instrument offsets start

public:
	bool can_load_song() override { return true; }
	bool can_load_sample() override { return true; }
	bool can_load_instrument() override { return true; }
	Error load_song(const char *p_file, TPSong *p_song, bool p_sampleset) override;
	Error load_sample(const char *p_file, TPSample *p_sample) override;
	Error load_instrument(const char *p_file, TPSong *p_song, int p_instr_idx) override;

	TPLoader_IT(TPFileAccessWrapper *p_file) { file = p_file; }
	~TPLoader_IT() { free_IT_compressed_block(); }
};

#endif // VARLO_DRIVERS_TUNDO_TP_LOADER_IT_H
