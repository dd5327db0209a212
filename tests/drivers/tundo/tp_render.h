/*************************************************************************/
/*  tp_render.h                                                          */
/*************************************************************************/
// A module rendered to memory the way the engine plays it: the player
// drives the bridge onto a software mixer of the server's samples, one
// mixer chunk after another, and the interleaved stereo frames are kept.
// Needs an audio server (for the samples) and the engine's sample store.
#ifndef VARLO_TESTS_DRIVERS_TUNDO_TP_RENDER_H
#define VARLO_TESTS_DRIVERS_TUNDO_TP_RENDER_H

#include "drivers/tundo/tp_engine_bridge.h"
#include "drivers/tundo/tp_player_data.h"
#include "servers/audio/audio_mixer_sw.h"

#include <vector>

// p_frames stereo frames at 44100 Hz of p_song from its start.
inline std::vector<int32_t> tp_render(SampleManagerSW *p_samples, TPSong *p_song, int p_frames) {
	AudioMixerSW mixer(p_samples, 10, 44100, AudioMixerSW::MIX_STEREO, false);
	TPMixerImpl bridge(&mixer);
	std::vector<int32_t> out(size_t(p_frames) * 2);
	{
		TPPlayer player(&bridge, p_song);
		player.play_start_song();
		const int chunk = mixer.get_chunk_size();
		const int usecs = int(mixer.get_step_usecs());
		for (int at = 0; at < p_frames; at += chunk) {
			bridge.process_usecs(usecs, 1.0f, 1.0f, 1.0f);
			mixer.mix(&out[size_t(at) * 2], MIN(chunk, p_frames - at));
		}
		player.play_stop();
	}
	return out;
}

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_RENDER_H
