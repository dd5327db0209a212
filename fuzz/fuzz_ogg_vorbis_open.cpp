/*************************************************************************/
/*  fuzz_ogg_vorbis_open.cpp                                             */
/*************************************************************************/
// The Ogg Vorbis stream's open and first decode on any file: a stream that
// plays has a ring of 1, 2, 4 or 6 channels, and stopping it frees the ring.
#include "fuzz_audio.h"

#include "scene/resources/audio_stream_ogg_vorbis.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_audio_server();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.ogg", p_data, p_size);

	Ref<AudioStreamOGGVorbis> stream = memnew(AudioStreamOGGVorbis);
	stream->set_file(String(path.c_str()));
	stream->get_length();
	stream->play();
	const int channels = stream->get_channel_count();
	if (channels != 0 && channels != 1 && channels != 2 && channels != 4 && channels != 6)
		abort();
	stream->stop();
	if (stream->get_channel_count() != 0)
		abort();
	return 0;
}
