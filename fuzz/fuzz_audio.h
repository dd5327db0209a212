/*************************************************************************/
/*  fuzz_audio.h                                                         */
/*************************************************************************/
// Shared by the audio loaders' fuzz targets: a software audio server that
// is never started (the streams' rings and the tracker's sample store only
// need it to exist), and the checks every stream must pass after a play.
#ifndef VARLO_FUZZ_FUZZ_AUDIO_H
#define VARLO_FUZZ_FUZZ_AUDIO_H

#include "fuzz_env.h"

#include "scene/resources/audio_stream_resampled.h"
#include "servers/audio/audio_server_sw.h"

#include <stdlib.h>

namespace varlo_fuzz {

// Starts the core and the server on the first call.
inline void start_audio_server() {
	static AudioServerSW *server = nullptr;
	if (server)
		return;
	start_core();
	static SampleManagerMallocSW *store = memnew(SampleManagerMallocSW);
	server = memnew(AudioServerSW(store));
	atexit([] {
		memdelete(server);
		memdelete(store);
	});
}

// Plays the stream, looping, for one update, then stops it: its ring has
// none or one of the channel counts a ring takes (one only, for a mono
// format), and stopping frees the ring.
inline void play_and_stop(AudioStreamResampled *p_stream, bool p_mono_only) {
	p_stream->set_loop(true);
	p_stream->play();
	p_stream->set_paused(false);
	p_stream->update();
	const int channels = p_stream->get_channel_count();
	const bool known = channels == 0 || channels == 1 || (!p_mono_only && (channels == 2 || channels == 4 || channels == 6));
	if (!known)
		abort();
	p_stream->stop();
	if (p_stream->get_channel_count() != 0)
		abort();
}

} // namespace varlo_fuzz

#endif // VARLO_FUZZ_FUZZ_AUDIO_H
