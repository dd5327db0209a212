/*************************************************************************/
/*  fuzz_speex_open.cpp                                                  */
/*************************************************************************/
// Any ".spx" file through the Speex loader, then the stream's open, a decode
// with loop on and the stop: the loader hands back a stream over the path,
// never null; a stream that plays has a ring of one channel (the only one it
// takes), the decode ends, and stopping it frees the ring.
#include "fuzz_audio.h"

#include "scene/resources/audio_stream_speex.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_audio_server();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.spx", p_data, p_size);

	ResourceFormatLoaderAudioStreamSpeex loader;
	Ref<AudioStreamSpeex> stream = loader.load(String(path.c_str()));
	if (stream.is_null())
		abort();
	varlo_fuzz::play_and_stop(stream.ptr(), true);
	return 0;
}
