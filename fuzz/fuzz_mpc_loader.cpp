/*************************************************************************/
/*  fuzz_mpc_loader.cpp                                                  */
/*************************************************************************/
// Any ".mpc" file through the Musepack loader, then played and stopped:
// the loader hands back a stream over the path, never null, and the
// stream survives whatever the file holds.
#include "fuzz_audio.h"

#include "scene/resources/audio_stream_mpc.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_audio_server();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.mpc", p_data, p_size);
	ResourceFormatLoaderAudioStreamMPC loader;
	Ref<AudioStreamMPC> stream = loader.load(String(path.c_str()));
	if (stream.is_null())
		abort();
	varlo_fuzz::play_and_stop(stream.ptr(), false);
	return 0;
}
