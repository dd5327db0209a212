/*************************************************************************/
/*  fuzz_ogg_vorbis_loader.cpp                                           */
/*************************************************************************/
// Any ".ogg" file through the Ogg Vorbis loader, then played and stopped:
// the loader hands back a stream over the path, never null, and the
// stream survives whatever the file holds.
#include "fuzz_audio.h"

#include "scene/resources/audio_stream_ogg_vorbis.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_audio_server();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.ogg", p_data, p_size);
	ResourceFormatLoaderAudioStreamOGGVorbis loader;
	Ref<AudioStreamOGGVorbis> stream = loader.load(String(path.c_str()));
	if (stream.is_null())
		abort();
	stream->get_length();
	varlo_fuzz::play_and_stop(stream.ptr(), false);
	return 0;
}
