/*************************************************************************/
/*  fuzz_tundo_loader.cpp                                                */
/*************************************************************************/
// Any module file through the engine's tracker loader: the first byte picks
// the extension (IT, XM, S3M or MOD), the rest is the file. The loader
// gives an event stream or nothing; a stream's samples are all in the
// server's store with their loops inside their data (fuzz_tp_player plays
// modules).
#include "fuzz_audio.h"

#include "drivers/tundo/event_stream_tundo.h"
#include "drivers/tundo/tp_engine_bridge.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_audio_server();
	static bool tundo_ready = false;
	if (!tundo_ready) {
		initialize_tundo();
		tundo_ready = true;
	}
	if (p_size < 1 || p_size > (1 << 18))
		return 0;
	static const char *const names[] = { "in.it", "in.xm", "in.s3m", "in.mod" };
	const std::string path = varlo_fuzz::write_scratch_file(names[p_data[0] % 4], p_data + 1, p_size - 1);

	ResourceFormatLoaderTundo loader;
	Ref<EventStreamTundo> stream = loader.load(String(path.c_str()));
	if (stream.is_null())
		return 0;
	TPSampleManager *store = TPSampleManager::get_singleton();
	for (int i = 0; i < TPSong::MAX_SAMPLES; i++) {
		TPSample_ID id = stream->song.get_sample(i)->get_sample_data();
		if (id.is_null())
			continue;
		if (!store->check(id))
			abort();
		if (store->get_loop_type(id) != TP_LOOP_NONE && (store->get_loop_begin(id) >= store->get_loop_end(id) || store->get_loop_end(id) > store->get_size(id)))
			abort();
	}
	return 0;
}
