/*************************************************************************/
/*  tp_loader_mod.h                                                      */
/*************************************************************************/
// 31-sample MOD modules with a channel tag at byte 1080. Cells name samples
// directly; periods become notes and the effects the IT command set.
#ifndef VARLO_DRIVERS_TUNDO_TP_LOADER_MOD_H
#define VARLO_DRIVERS_TUNDO_TP_LOADER_MOD_H

#include "drivers/tundo/tp_loader.h"

class TPLoader_MOD : public TPLoader {
	TPFileAccessWrapper *file;

	bool tag_equal_to(const char *p_tag, const char *p_string);
	int channels_of_tag(const char *p_tag);

public:
	// A 32-bit cell as stored (sample nibbles, period, effect, parameter).
	static TPNote convert_cell(uint32_t p_cell);

	bool can_load_song() override { return true; }
	bool can_load_sample() override { return false; }
	bool can_load_instrument() override { return false; }
	Error load_song(const char *p_file, TPSong *p_song, bool p_sampleset) override;
	Error load_sample(const char *, TPSample *) override { return FILE_UNRECOGNIZED; }
	Error load_instrument(const char *, TPSong *, int) override { return FILE_UNRECOGNIZED; }

	TPLoader_MOD(TPFileAccessWrapper *p_file) { file = p_file; }
};

#endif // VARLO_DRIVERS_TUNDO_TP_LOADER_MOD_H
