/*************************************************************************/
/*  fuzz_wav_loader.cpp                                                  */
/*************************************************************************/
// The WAV loader on any file. A sample that loads holds exactly the bytes
// its format, channels and length call for, and no more frames than the
// file had bytes.
#include "fuzz_env.h"

#include "scene/io/resource_format_wav.h"
#include "scene/resources/sample.h"
#include "servers/audio/audio_server_sw.h"

#include <stdlib.h>
#include <string>

namespace {

SampleManagerMallocSW *fuzz_wav_store = nullptr;
AudioServerSW *fuzz_wav_server = nullptr;

// An audio server that is never started: samples live in its store, no
// thread runs.
void fuzz_wav_start() {
	if (fuzz_wav_server)
		return;
	varlo_fuzz::start_core();
	fuzz_wav_store = memnew(SampleManagerMallocSW);
	fuzz_wav_server = memnew(AudioServerSW(fuzz_wav_store));
	atexit([] {
		memdelete(fuzz_wav_server);
		memdelete(fuzz_wav_store);
	});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_wav_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.wav", p_data, p_size);

	ResourceFormatLoaderWAV loader;
	Ref<Sample> sample = loader.load(String(path.c_str()));
	if (sample.is_null() || !sample->get_rid().is_valid())
		return 0;
	const int channels = sample->is_stereo() ? 2 : 1;
	const int width = sample->get_format() == Sample::FORMAT_PCM8 ? 1 : 2;
	const int64_t bytes = int64_t(sample->get_length()) * channels * width;
	if (bytes > int64_t(p_size) || sample->get_data().size() != bytes)
		abort();
	return 0;
}
