/*************************************************************************/
/*  fuzz_speex_open.cpp                                                  */
/*************************************************************************/
// The Speex stream's open, a decode with loop on and the stop on any file:
// a stream that plays has a ring of one channel (the only one it takes), the
// decode ends, and stopping it frees the ring.
#include "fuzz_env.h"

#include "core/globals.h"
#include "scene/resources/audio_stream_speex.h"
#include "servers/audio/audio_server_sw.h"

#include <stdlib.h>
#include <string>

namespace {

SampleManagerMallocSW *fuzz_speex_store = nullptr;
AudioServerSW *fuzz_speex_server = nullptr;

// A server that is never started, for the ring's lock.
void fuzz_speex_start() {
	if (fuzz_speex_server)
		return;
	varlo_fuzz::start_core();
	fuzz_speex_store = memnew(SampleManagerMallocSW);
	fuzz_speex_server = memnew(AudioServerSW(fuzz_speex_store));
	atexit([] {
		memdelete(fuzz_speex_server);
		memdelete(fuzz_speex_store);
	});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_speex_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.spx", p_data, p_size);

	Ref<AudioStreamSpeex> stream = memnew(AudioStreamSpeex);
	stream->set_file(String(path.c_str()));
	stream->set_loop(true);
	stream->play();
	stream->update();
	const int channels = stream->get_channel_count();
	if (channels != 0 && channels != 1)
		abort();
	stream->stop();
	if (stream->get_channel_count() != 0)
		abort();
	return 0;
}
