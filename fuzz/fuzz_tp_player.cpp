/*************************************************************************/
/*  fuzz_tp_player.cpp                                                   */
/*************************************************************************/
// A module of any format played for a bounded number of ticks: the first
// fuzz byte picks the loader, the rest is the file. Playback must always
// advance (every tick returns) whatever the patterns jump to.
#include "fuzz_tp_loader.h"

#include "drivers/tundo/tp_loader_it.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_loader_s3m.h"
#include "drivers/tundo/tp_loader_xm.h"
#include "drivers/tundo/tp_player_data.h"
#include "drivers/tundo/tp_test_mixer.h"

namespace {


template <class L>
void fuzz_tp_play(const uint8_t *p_data, size_t p_size) {
	std::unique_ptr<TPSong> song(new TPSong);
	TPFileAccessMemory fa(p_data, p_size);
	L loader(&fa);
	if (loader.load_song("fuzz", song.get(), false) != TPLoader::FILE_OK)
		return;
	TPTestMixer mixer;
	mixer.total_voices = 64;
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	for (int t = 0; t < 3000; t++)
		player.process_tick();
	player.goto_previous_order();
	player.goto_next_order();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	varlo_fuzz::tp_start_store();
	switch (data[0] & 3) {
		case 0: fuzz_tp_play<TPLoader_IT>(data + 1, size - 1); break;
		case 1: fuzz_tp_play<TPLoader_XM>(data + 1, size - 1); break;
		case 2: fuzz_tp_play<TPLoader_S3M>(data + 1, size - 1); break;
		default: fuzz_tp_play<TPLoader_MOD>(data + 1, size - 1); break;
	}
	return 0;
}
