/*************************************************************************/
/*  audio_stream_resampled.cpp                                           */
/*************************************************************************/
#include "scene/resources/audio_stream_resampled.h"

#include "core/globals.h"
#include "core/os/memory.h"

#include <string.h>

namespace {

// The bit count of the power of two strictly above p_frames.
uint32_t resampled_nearest_shift(uint32_t p_frames) {
	for (int i = 30; i >= 0; i--) {
		if (p_frames & (1u << i))
			return i + 1;
	}
	return 0;
}

// Source rates beyond any real file; a header that claims more would size
// the ring by the lie.
const int resampled_max_rate = 384000;
// Twice the largest decoder block any decoder asks room for.
const int resampled_max_minbuff = 1 << 20;
// The project's buffering, in milliseconds: none would leave a ring with
// no room for a frame (the stream silent for good), and ten seconds at the
// highest rate already take 96 MB.
const int resampled_default_buffering_ms = 500;
const int resampled_max_buffering_ms = 10000;

} // namespace

Error AudioStreamResampled::_setup(int p_channels, int p_mix_rate, int p_minbuff_needed) {
	ERR_FAIL_COND_V(p_channels!=1 && p_channels!=2 && p_channels!=4 && p_channels!=6, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_mix_rate<1 || p_mix_rate>resampled_max_rate, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_minbuff_needed>resampled_max_minbuff, ERR_INVALID_PARAMETER);

	int buffering_ms = _GLOBAL_DEF("audio/stream_buffering_ms", 500);
	if (buffering_ms < 1 || buffering_ms > resampled_max_buffering_ms) {
		ERR_PRINT("\"audio/stream_buffering_ms\" lies outside 1..10000 ms: 500 ms are used.");
		buffering_ms = resampled_default_buffering_ms;
	}
	const float buffering_sec = buffering_ms / 1000.0;
	const float wanted = float(p_mix_rate) * buffering_sec;
	int frames = wanted > float(p_minbuff_needed) ? int(wanted) : p_minbuff_needed;
	if (frames < 0)
		frames = 0;
	const uint32_t bits = resampled_nearest_shift(uint32_t(frames));

	AudioServerLock lock;
	if (rb && (bits != rb_bits || uint32_t(p_channels) != channels))
		_free_buffers();
	if (!rb) {
		channels = p_channels;
		rb_bits = bits;
		rb_len = 1u << rb_bits;
		rb_mask = rb_len - 1;
		rb = memnew_arr(int16_t, rb_len * channels);
		read_buf = memnew_arr(int16_t, rb_len * channels);
	}
	mix_rate = p_mix_rate;
	offset = 0;
	rb_read_pos.store(0);
	rb_write_pos.store(0);
	rb_stalled.store(0);
	memset(rb, 0, sizeof(int16_t) * rb_len * channels);
	memset(read_buf, 0, sizeof(int16_t) * rb_len * channels);
	return OK;
}

void AudioStreamResampled::_free_buffers() {
	memdelete_arr(rb);
	memdelete_arr(read_buf);
	rb = nullptr;
	read_buf = nullptr;
}

void AudioStreamResampled::_clear() {
	AudioServerLock lock;
	if (!rb)
		return;
	_free_buffers();
	offset = 0;
	rb_read_pos.store(0);
	rb_write_pos.store(0);
	rb_stalled.store(0);
}

int AudioStreamResampled::get_todo() const {
	const int32_t r = rb_read_pos.load(std::memory_order_acquire);
	const int32_t w = rb_write_pos.load(std::memory_order_relaxed);
	if (r == w)
		return rb_len - 1;
	if (r > w)
		return r - w - 1;
	return rb_len - w + r - 1;
}

bool AudioStreamResampled::_frames_wait() const {
	const int pending = get_total() - get_todo() - 1;
	return pending > 1 && uint32_t(pending) > rb_stalled.load(std::memory_order_acquire);
}

void AudioStreamResampled::write(uint32_t p_frames) {
	ERR_FAIL_COND(p_frames >= rb_len);
	if (channels != 1 && channels != 2 && channels != 4 && channels != 6)
		return;
	// At most two runs (the second after the ring's end), published by one
	// release store once both are in place.
	const uint32_t w = uint32_t(rb_write_pos.load(std::memory_order_relaxed));
	const uint32_t first = MIN(p_frames, rb_len - w);
	memcpy(&rb[w * channels], read_buf, size_t(first) * channels * sizeof(int16_t));
	if (first < p_frames)
		memcpy(rb, &read_buf[first * channels], size_t(p_frames - first) * channels * sizeof(int16_t));
	rb_write_pos.store(int32_t((w + p_frames) & rb_mask), std::memory_order_release);
}

int AudioStreamResampled::get_channel_count() const {
	return rb ? int(channels) : 0;
}

// Produces output frames while the source frames they interpolate are
// pending: frame pos (p_pending counts from rb_read_pos) and, with a
// fraction, frame pos + 1. The position advances before a frame is read, so
// a block's first frame lies one increment past the last one's. Returns the
// frames written and, in r_read, the whole source frames moved past; offset
// keeps the fraction.
template <int C>
int AudioStreamResampled::_resample(int32_t *p_dest, int p_frames, uint32_t p_increment, uint32_t p_pending, uint32_t *r_read) {
	const uint32_t base = uint32_t(rb_read_pos.load(std::memory_order_relaxed));
	if (p_increment == MIX_FRAC_LEN && offset == 0) {
		// The source's own rate on a whole frame: every fraction is 0, so
		// output frame i is source frame i + 1 as it is.
		const int n = int(MIN(uint32_t(p_frames), p_pending - 1));
		for (int k = 0; k < n; k++) {
			const uint32_t pos = (base + uint32_t(k) + 1) & rb_mask;
			for (int c = 0; c < C; c++)
				p_dest[k * C + c] = int32_t(uint32_t(int32_t(rb[pos * C + c])) << 16);
		}
		*r_read = uint32_t(n);
		return n;
	}
	uint64_t acc = offset;
	int i = 0;
	for (; i < p_frames; i++) {
		const uint64_t next_acc = acc + p_increment;
		const uint64_t rel = next_acc >> MIX_FRAC_BITS;
		const int32_t frac = int32_t(next_acc & MIX_FRAC_MASK);
		if (rel >= p_pending || (frac != 0 && rel + 1 >= p_pending))
			break;
		acc = next_acc;
		const uint32_t pos = (base + uint32_t(rel)) & rb_mask;
		const uint32_t next = (pos + 1) & rb_mask;
		for (int c = 0; c < C; c++) {
			const int32_t a = rb[pos * C + c];
			const int32_t b = rb[next * C + c];
			p_dest[i * C + c] = int32_t(uint32_t(a + ((frac * (b - a)) >> MIX_FRAC_BITS)) << 16);
		}
	}
	offset = uint32_t(acc & MIX_FRAC_MASK);
	*r_read = uint32_t(acc >> MIX_FRAC_BITS);
	return i;
}

bool AudioStreamResampled::mix(int32_t *p_dest, int p_frames) {
	if (!rb || !_can_mix() || p_frames <= 0)
		return false;
	const int32_t w = rb_write_pos.load(std::memory_order_acquire);
	const int32_t r = rb_read_pos.load(std::memory_order_relaxed);
	// A zero or absurd output rate would divide by zero or stand still.
	if (get_mix_rate() <= 0)
		return false;
	const uint64_t increment64 = (uint64_t(mix_rate) << MIX_FRAC_BITS) / uint64_t(get_mix_rate());
	if (increment64 == 0 || increment64 > (uint64_t(rb_len) << MIX_FRAC_BITS))
		return false;
	const uint32_t increment = uint32_t(increment64);
	if (r == w)
		return false;
	const uint32_t pending = r < w ? uint32_t(w - r) : rb_len - uint32_t(r) + uint32_t(w);

	uint32_t read = 0;
	int written = 0;
	switch (channels) {
		case 1:
			written = _resample<1>(p_dest, p_frames, increment, pending, &read);
			break;
		case 2:
			written = _resample<2>(p_dest, p_frames, increment, pending, &read);
			break;
		case 4:
			written = _resample<4>(p_dest, p_frames, increment, pending, &read);
			break;
		case 6:
			written = _resample<6>(p_dest, p_frames, increment, pending, &read);
			break;
		default:
			return false;
	}
	rb_read_pos.store(int32_t((uint32_t(r) + read) & rb_mask), std::memory_order_release);
	// Short of the frames asked: what is left cannot be given yet.
	rb_stalled.store(written < p_frames ? pending - read : 0, std::memory_order_release);
	return written > 0;
}

AudioStreamResampled::~AudioStreamResampled() {
	if (rb)
		_free_buffers();
}
