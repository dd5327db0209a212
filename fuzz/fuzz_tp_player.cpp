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

namespace {

// Voices that never sound: the player's own state is what is fuzzed.
struct FuzzTPMixer : TPMixer {
	void set_callback_interval(int) override {}
	void set_callback(void (*)(void *), void *) override {}
	void setup_voice(int, TPSample_ID, int32_t) override {}
	void stop_voice(int) override {}
	void set_voice_frequency(int, int32_t) override {}
	void set_voice_panning(int, int) override {}
	void set_voice_volume(int, int) override {}
	void set_voice_filter(int, bool, uint8_t, uint8_t) override {}
	void set_voice_reverb_send(int, int) override {}
	void set_voice_chorus_send(int, int) override {}
	void set_reverb_mode(ReverbMode) override {}
	void set_chorus_params(unsigned int, unsigned int, unsigned int, unsigned int) override {}
	int32_t get_voice_sample_pos_index(int) override { return 0; }
	int get_voice_panning(int) override { return 0; }
	int get_voice_volume(int) override { return 0; }
	TPSample_ID get_voice_sample_id(int) override { return TPSample_ID(); }
	bool is_voice_active(int) override { return false; }
	int get_active_voice_count() override { return 0; }
	int get_total_voice_count() override { return 64; }
	uint32_t get_mix_frequency() override { return 44100; }
	int32_t process(int32_t) override { return 0; }
	int32_t *get_mixdown_buffer_ptr() override { return nullptr; }
	void set_mix_frequency(int32_t) override {}
};

template <class L>
void fuzz_tp_play(const uint8_t *p_data, size_t p_size) {
	std::unique_ptr<TPSong> song(new TPSong);
	TPFileAccessMemory fa(p_data, p_size);
	L loader(&fa);
	if (loader.load_song("fuzz", song.get(), false) != TPLoader::FILE_OK)
		return;
	FuzzTPMixer mixer;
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
