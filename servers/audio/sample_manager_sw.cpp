/*************************************************************************/
/*  sample_manager_sw.cpp                                                */
/*************************************************************************/
#include "servers/audio/sample_manager_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "servers/audio/audio_table_read.h"

#include <string.h>

// The largest data block whose size and pad still fit a signed 32-bit count.
static const int64_t SAMPLE_STORE_MAX_BYTES = INT32_MAX - SampleManagerMallocSW::SAMPLE_PAD_BYTES;

// Builds the record completely before it takes any lock, so the mixer never waits for the
// allocation. Each refusal returns an empty RID and leaves nothing registered or allocated.
RID SampleManagerMallocSW::sample_create(AS::SampleFormat p_format, bool p_stereo, int p_length) {
	ERR_FAIL_COND_V(p_format == AS::SAMPLE_FORMAT_IMA_ADPCM && p_stereo, RID());
	// A negative length or one whose size overflows would size a wrong block.
	ERR_FAIL_COND_V(p_length < 0, RID());

	// Byte count in 64 bits, so doubling twice cannot overflow before the limit is tested. 100
	// frames of stereo PCM16 give 100 * 2 * 2 = 400 bytes. IMA-ADPCM rounds an odd length up
	// before halving: 5 gives 6 / 2 + 4 = 7 bytes, and 0 still gives 4.
	int64_t n = p_length;
	if (p_stereo)
		n *= 2;
	if (p_format == AS::SAMPLE_FORMAT_PCM16)
		n *= 2;
	else if (p_format == AS::SAMPLE_FORMAT_IMA_ADPCM)
		n = (n + (n & 1)) / 2 + 4;
	// Past this test n fits the int length_bytes, and n plus the pad fits too.
	ERR_FAIL_COND_V(n > SAMPLE_STORE_MAX_BYTES, RID());

	Sample *s = memnew(Sample);
	s->data = Memory::alloc_static((size_t)n + SAMPLE_PAD_BYTES, "sample");
	if (!s->data) {
		memdelete(s);
		ERR_FAIL_V(RID());
	}
	// Clears the pad alone, not the data before it. An IMA-ADPCM sample keeps this zero pad for
	// life; a PCM one keeps it until sample_set_data writes a last frame there.
	memset((uint8_t *)s->data + n, 0, SAMPLE_PAD_BYTES);
	s->format = p_format;
	s->length = p_length;
	s->length_bytes = (int)n;
	s->stereo = p_stereo;

	// The mixer looks samples up in this table while it mixes.
	AudioServerLock lock;
	// Order matters: audio lock first, table mutex second, as in free. The record is already
	// filled in, so a getter holding just the table mutex cannot find a half-built sample.
	MutexLock tables(table_mutex);
	return sample_owner.make_rid(s);
}

void SampleManagerMallocSW::sample_set_description(RID p_sample, const String &p_description) {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	s->description = p_description;
}

String SampleManagerMallocSW::sample_get_description(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, String());
	return s->description;
}

// The fixed fields' getters read under the table mutex and report once it is
// let go (audio_table_read.h). A refusal reads as the check of the record
// looked up (`!s`), as every getter of a sample writes it.

AS::SampleFormat SampleManagerMallocSW::sample_get_format(RID p_sample) const {
	return audio_table_read(table_mutex, sample_owner, p_sample, &Sample::format, AS::SAMPLE_FORMAT_PCM8, REPORT_NOTE_COND_V(!s, AS::SAMPLE_FORMAT_PCM8));
}

bool SampleManagerMallocSW::sample_is_stereo(RID p_sample) const {
	return audio_table_read(table_mutex, sample_owner, p_sample, &Sample::stereo, false, REPORT_NOTE_COND_V(!s, false));
}

// An unknown sample reads as -1, because 0 is a length that sample_create accepts.
int SampleManagerMallocSW::sample_get_length(RID p_sample) const {
	return audio_table_read(table_mutex, sample_owner, p_sample, &Sample::length, -1, REPORT_NOTE_COND_V(!s, -1));
}

// Overwrites the existing block in place, so pointers from sample_get_data_ptr stay good. The
// audio lock keeps the mixer from reading a half-copied block.
void SampleManagerMallocSW::sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	int buff_size = p_buffer.size();
	// An empty buffer is refused even for a zero-length PCM sample, whose byte length would match.
	// The pad copy below therefore has a whole frame in front of it.
	ERR_FAIL_COND(buff_size==0);
	ERR_FAIL_COND(s->length_bytes!=buff_size);

	DVector<uint8_t>::Read r = p_buffer.read();
	uint8_t *data = (uint8_t *)s->data;
	memcpy(data, r.ptr(), buff_size);
	if (s->format == AS::SAMPLE_FORMAT_IMA_ADPCM)
		return;
	// Bytes in one frame, from 1 (mono PCM8) to 4 (stereo PCM16), so the copy fits the pad. With
	// 400 bytes of stereo PCM16, bytes 396 to 399 are repeated at 400 to 403.
	int frame = (s->stereo ? 2 : 1) * (s->format == AS::SAMPLE_FORMAT_PCM16 ? 2 : 1);
	memcpy(data + buff_size, data + buff_size - frame, frame);
}

// Returns a copy without the pad, which later changes to the sample do not reach. An empty result
// can mean an unknown sample, a sample of no bytes or a failed allocation.
const DVector<uint8_t> SampleManagerMallocSW::sample_get_data(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, DVector<uint8_t>());
	DVector<uint8_t> out;
	if (s->length_bytes == 0)
		return out;
	ERR_FAIL_COND_V(out.resize(s->length_bytes) != OK, DVector<uint8_t>());
	DVector<uint8_t>::Write w = out.write();
	memcpy(w.ptr(), s->data, s->length_bytes);
	return out;
}

// The pointer outlives the table mutex held for the lookup. The bytes behind it can still be
// rewritten by sample_set_data, so hold the audio lock while reading if they must not change
// midway.
void *SampleManagerMallocSW::sample_get_data_ptr(RID p_sample) const {
	return audio_table_read(table_mutex, sample_owner, p_sample, &Sample::data, nullptr, REPORT_NOTE_COND_V(!s, __null));
}

// Takes no lock itself, so the caller must hold the audio lock. r_info->data is borrowed, not
// copied: it is good while that lock is held, since free needs the lock as well.
bool SampleManagerMallocSW::sample_get_mix_info(RID p_sample, MixInfo *r_info) const {
	// Looked up silently: the mixer asks for samples freed under it.
	const Sample *s = sample_owner.get_or_null(p_sample);
	if (!s)
		return false;
	r_info->format = s->format;
	r_info->stereo = s->stereo;
	r_info->length = s->length;
	r_info->data = s->data;
	r_info->loop_format = s->loop_format;
	r_info->loop_begin = s->loop_begin;
	r_info->loop_end = s->loop_end;
	return true;
}

void SampleManagerMallocSW::sample_set_mix_rate(RID p_sample, int p_rate) {
	AudioServerLock lock;
	ERR_FAIL_COND(p_rate<1);
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	s->mix_rate = p_rate;
}

int SampleManagerMallocSW::sample_get_mix_rate(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, -1);
	return s->mix_rate;
}

void SampleManagerMallocSW::sample_set_loop_format(RID p_sample, AS::SampleLoopFormat p_format) {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	s->loop_format = p_format;
}

AS::SampleLoopFormat SampleManagerMallocSW::sample_get_loop_format(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, AS::SAMPLE_LOOP_NONE);
	return s->loop_format;
}

// Positions are checked against the length alone, not against loop_end, so the two setters can be
// called in either order. A zero-length sample refuses every position.
void SampleManagerMallocSW::sample_set_loop_begin(RID p_sample, int p_pos) {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	ERR_FAIL_INDEX(p_pos, s->length);
	s->loop_begin = p_pos;
}

int SampleManagerMallocSW::sample_get_loop_begin(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, -1);
	return s->loop_begin;
}

// Unlike the begin, the end may equal the length. For a length of 100, a begin of 100 is refused,
// while an end of 150 is stored as 100.
void SampleManagerMallocSW::sample_set_loop_end(RID p_sample, int p_pos) {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	if (p_pos > s->length)
		p_pos = s->length;
	s->loop_end = p_pos;
}

int SampleManagerMallocSW::sample_get_loop_end(RID p_sample) const {
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND_V(!s, -1);
	return s->loop_end;
}

// The answer holds for the moment of the lookup; another thread may free the sample right after,
// unless the caller holds the audio lock.
bool SampleManagerMallocSW::is_sample(RID p_sample) const {
	MutexLock tables(table_mutex);
	return sample_owner.owns(p_sample);
}

// p_record must be the record registered under p_sample. The caller either holds the audio lock,
// as free does, or is the destructor.
void SampleManagerMallocSW::_release(RID p_sample, Sample *p_record) {
	{
		// The inner scope lets the mutex go before the memory is freed, so getters wait just for
		// the table change.
		MutexLock tables(table_mutex);
		sample_owner.free(p_sample);
	}
	// No lookup finds it now, and none still reads it: one that found it
	// held the table mutex or the audio lock.
	Memory::free_static(p_record->data);
	memdelete(p_record);
}

void SampleManagerMallocSW::free(RID p_sample) {
	// Looked up under the lock too: two threads freeing one sample find it
	// once.
	AudioServerLock lock;
	Sample *s = sample_owner.get(p_sample);
	ERR_FAIL_COND(!s);
	_release(p_sample, s);
}

SampleManagerMallocSW::SampleManagerMallocSW() :
		table_mutex(Mutex::create(true)) {
}

// Walks a separate list of RIDs, because _release removes entries from sample_owner during the
// loop.
SampleManagerMallocSW::~SampleManagerMallocSW() {
	List<RID> owned;
	sample_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		Sample *s = sample_owner.get(E->get());
		String text = "Leaked sample of size: " + itos(s->length_bytes) + " description: " + s->description;
		_err_print_error("~SampleManagerMallocSW", __FILE__, __LINE__, text.utf8().get_data());
		_release(E->get(), s);
	}
	// Deleted last, since each _release above locks it.
	if (table_mutex)
		memdelete(table_mutex);
}
