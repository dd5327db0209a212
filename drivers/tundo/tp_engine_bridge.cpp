/*************************************************************************/
/*  tp_engine_bridge.cpp                                                 */
/*************************************************************************/
#include "drivers/tundo/tp_engine_bridge.h"

#include "core/error_macros.h"

#include <cstring>

/************************ SAMPLE STORE ************************/

TPSampleManagerImpl *TPSampleManagerImpl::get_impl() {
	// Null when the singleton is unset or is some other manager class; setup_voice() uses the
	// result directly, so this class must be the installed manager.
	return dynamic_cast<TPSampleManagerImpl *>(TPSampleManager::get_singleton());
}

RID TPSampleManagerImpl::make_sample(bool p_16bits, bool p_stereo, int32_t p_len) {
	return AudioServer::get_singleton()->sample_create(p_16bits ? AudioServer::SAMPLE_FORMAT_PCM16 : AudioServer::SAMPLE_FORMAT_PCM8, p_stereo, p_len);
}

int TPSampleManagerImpl::value_offset(const SampleData *p_sd, int p_sample, int p_channel) {
	ERR_FAIL_INDEX_V(p_sample, p_sd->len, -1);
	ERR_FAIL_INDEX_V(p_channel, p_sd->stereo ? 2 : 1, -1);
	// Channels are interleaved and 16-bit values take two bytes: sample 10, channel 1 of a stereo
	// 16-bit sample is value 21, byte 42.
	int value = p_sample * (p_sd->stereo ? 2 : 1) + p_channel;
	return p_sd->is16 ? value * 2 : value;
}

TPSample_ID TPSampleManagerImpl::create(bool p_16bits, bool p_stereo, int32_t p_len) {
	SampleData *sd = new SampleData;
	sd->rid = make_sample(p_16bits, p_stereo, p_len);
	sd->stereo = p_stereo;
	sd->is16 = p_16bits;
	sd->len = p_len;
	return TPSample_ID(sd);
}

void TPSampleManagerImpl::recreate(TPSample_ID p_id, bool p_16bits, bool p_stereo, int32_t p_len) {
	SampleData *sd = record(p_id);
	// A working copy of the old sample must not be written over the new one.
	if (sd->implicit_lock) {
		// Dropped by hand rather than through commit(), which would send the old values to the
		// server first.
		sd->implicit_lock = false;
		sd->locks--;
		if (sd->locks == 0) {
			sd->w = DVector<uint8_t>::Write();
			sd->lock = DVector<uint8_t>();
		}
	}
	// The record stays, so the TPSample_ID remains good, but the RID changes: one taken earlier
	// from get_rid() no longer names this sample.
	AudioServer::get_singleton()->free(sd->rid);
	sd->rid = make_sample(p_16bits, p_stereo, p_len);
	sd->stereo = p_stereo;
	sd->len = p_len;
	sd->is16 = p_16bits;
	// Rate and loop fall back to the record's defaults, so a caller has to set them again after a
	// recreate.
	sd->mixfreq = 44100;
	sd->loop_begin = 0;
	sd->loop_end = 0;
	sd->loop_type = TP_LOOP_NONE;
}

void TPSampleManagerImpl::destroy(TPSample_ID p_id) {
	SampleData *sd = record(p_id);
	AudioServer::get_singleton()->free(sd->rid);
	// Values still waiting for commit() are lost here, and every copy of the ID now points at a
	// deleted record.
	delete sd;
}

bool TPSampleManagerImpl::check(TPSample_ID p_id) {
	// Only a null ID fails. The record is not looked at, so this cannot tell whether destroy() has
	// already run.
	return !p_id.is_null();
}

void TPSampleManagerImpl::set_c5_freq(TPSample_ID p_id, int32_t p_freq) {
	SampleData *sd = record(p_id);
	sd->mixfreq = p_freq;
	AudioServer::get_singleton()->sample_set_mix_rate(sd->rid, p_freq);
}

void TPSampleManagerImpl::set_loop_begin(TPSample_ID p_id, int32_t p_begin) {
	SampleData *sd = record(p_id);
	sd->loop_begin = p_begin;
	AudioServer::get_singleton()->sample_set_loop_begin(sd->rid, p_begin);
}

void TPSampleManagerImpl::set_loop_end(TPSample_ID p_id, int32_t p_end) {
	SampleData *sd = record(p_id);
	sd->loop_end = p_end;
	AudioServer::get_singleton()->sample_set_loop_end(sd->rid, p_end);
}

void TPSampleManagerImpl::set_loop_type(TPSample_ID p_id, TPSample_Loop_Type p_type) {
	SampleData *sd = record(p_id);
	sd->loop_type = p_type;
	// The two enums share their numbers.
	AudioServer::get_singleton()->sample_set_loop_format(sd->rid, (AudioServer::SampleLoopFormat)p_type);
}

void TPSampleManagerImpl::set_chunk(TPSample_ID, int32_t, void *, int) {
	ERR_FAIL();
}

int32_t TPSampleManagerImpl::get_loop_begin(TPSample_ID p_id) { return record(p_id)->loop_begin; }
int32_t TPSampleManagerImpl::get_loop_end(TPSample_ID p_id) { return record(p_id)->loop_end; }
TPSample_Loop_Type TPSampleManagerImpl::get_loop_type(TPSample_ID p_id) { return record(p_id)->loop_type; }
int32_t TPSampleManagerImpl::get_c5_freq(TPSample_ID p_id) { return record(p_id)->mixfreq; }
int32_t TPSampleManagerImpl::get_size(TPSample_ID p_id) { return record(p_id)->len; }
bool TPSampleManagerImpl::is_16bits(TPSample_ID p_id) { return record(p_id)->is16; }
bool TPSampleManagerImpl::is_stereo(TPSample_ID p_id) { return record(p_id)->stereo; }

bool TPSampleManagerImpl::lock_data(TPSample_ID p_id) {
	SampleData *sd = record(p_id);
	sd->locks++;
	// Locks nest: only the first fetches the bytes, and later ones share the same working copy.
	if (sd->locks == 1) {
		sd->lock = AudioServer::get_singleton()->sample_get_data(sd->rid);
		sd->w = sd->lock.write();
	}
	return true;
}

// The pointer leads into the working copy, so it holds only until the unlock that brings the count
// to 0.
void *TPSampleManagerImpl::get_data(TPSample_ID p_id) {
	SampleData *sd = record(p_id);
	ERR_FAIL_COND_V(sd->locks==0, 0);
	return sd->w.ptr();
}

// Under a lock this reads the working copy, so values from set_data() are seen before commit() has
// sent them.
int16_t TPSampleManagerImpl::get_data(TPSample_ID p_id, int p_sample, int p_channel) {
	SampleData *sd = record(p_id);
	int at = value_offset(sd, p_sample, p_channel);
	if (at < 0)
		return 0;
	// Unlocked reads go to the server's bytes; no copy needed.
	const uint8_t *bytes = sd->locks ? sd->w.ptr() : (const uint8_t *)AudioServer::get_singleton()->sample_get_data_ptr(sd->rid);
	ERR_FAIL_COND_V(!bytes, 0);
	// 8-bit values are signed and widened to the 16-bit range: byte 64 reads as 16384, byte 0x80
	// as -32768.
	if (!sd->is16)
		return (int16_t)((int8_t)bytes[at] * 256);
	int16_t v;
	memcpy(&v, bytes + at, 2);
	return v;
}

void TPSampleManagerImpl::set_data(TPSample_ID p_id, int p_sample, int16_t p_data, int p_channel) {
	SampleData *sd = record(p_id);
	int at = value_offset(sd, p_sample, p_channel);
	if (at < 0)
		return;
	// The first loose write takes the lock and later ones find it held, so a whole sample costs
	// one fetch and one store. Under a caller's own lock the flag stays false, and that caller's
	// unlock_data() sends the data.
	if (sd->locks == 0) {
		lock_data(p_id);
		sd->implicit_lock = true;
	}
	uint8_t *bytes = sd->w.ptr();
	ERR_FAIL_COND(!bytes);
	// Only the high byte is kept: 16384 is stored as 64, while 100 becomes 0.
	if (!sd->is16)
		bytes[at] = (uint8_t)(int8_t)(p_data >> 8);
	else
		memcpy(bytes + at, &p_data, 2);
}

void TPSampleManagerImpl::unlock_data(TPSample_ID p_id) {
	SampleData *sd = record(p_id);
	ERR_FAIL_COND(sd->locks==0);
	sd->locks--;
	if (sd->locks == 0) {
		// With no lock left there is nothing for commit() to release; a flag left set would make
		// it unlock once too often.
		sd->implicit_lock = false;
		// Write access ends before the array is handed to the server, and our reference is dropped
		// after it, so no working copy outlives its lock.
		sd->w = DVector<uint8_t>::Write();
		AudioServer::get_singleton()->sample_set_data(sd->rid, sd->lock);
		sd->lock = DVector<uint8_t>();
	}
}

void TPSampleManagerImpl::commit(TPSample_ID p_id) {
	SampleData *sd = record(p_id);
	if (!sd->implicit_lock)
		return;
	// Cleared here because unlock_data() does so only at the last release. If a caller's lock is
	// still held, a second commit() would otherwise release that one too, and the data waits for
	// that caller's unlock.
	sd->implicit_lock = false;
	unlock_data(p_id);
}

RID TPSampleManagerImpl::get_rid(TPSample_ID p_id) const {
	return record(p_id)->rid;
}

void TPSampleManagerImpl::get_chunk(TPSample_ID, int32_t, void *, int) {
	ERR_FAIL();
}

/************************ MIXER BRIDGE ************************/

TPMixerImpl::TPMixerImpl(AudioMixer *p_mixer) {
	mixer = p_mixer;
	// A starting value only: process_usecs() replaces it with the server's scale times the
	// playback volume.
	voice_scale = AudioServer::get_singleton()->get_event_voice_global_volume_scale();
}

TPMixerImpl::~TPMixerImpl() {}

void TPMixerImpl::set_callback_interval(int p_interval_us) {
	// The wait already running is kept. The new interval is read after the next callback returns,
	// so a callback that changes it sets the length of the wait that follows.
	callback_interval = p_interval_us;
}

void TPMixerImpl::set_callback(void (*p_callback)(void *), void *p_userdata) {
	// Runs inside process_usecs(), on its caller's thread; null lets the clock run without ticks.
	callback = p_callback;
	userdata = p_userdata;
}

void TPMixerImpl::setup_voice(int p_voice_index, TPSample_ID p_sample_id, int32_t) {
	Voice &v = voices[p_voice_index];
	// Each voice holds at most one channel, so the previous note's channel goes back before a new
	// one is taken.
	if (v.channel != AudioMixer::INVALID_CHANNEL)
		mixer->channel_free(v.channel);
	TPSampleManagerImpl *store = TPSampleManagerImpl::get_impl();
	// Values written one by one reach the server before the first note.
	store->commit(p_sample_id);
	v.channel = mixer->channel_alloc(store->get_rid(p_sample_id));
	// Mix rate per hertz of note pitch, with middle C as the reference: a C-5 rate of 44100 gives
	// about 168.56.
	v.freq_mult = (float)((double)store->get_c5_freq(p_sample_id) / 261.6255653006);
	v.sample = p_sample_id;
	// Keeps process_usecs() from sending the last note's volume to the new channel before the
	// player has given one.
	v.volume = -1;
}

void TPMixerImpl::stop_voice(int p_voice_index) {
	Voice &v = voices[p_voice_index];
	// Stopping a silent voice is normal and does nothing, unlike the setters below, which report
	// an error.
	if (v.channel == AudioMixer::INVALID_CHANNEL)
		return;
	mixer->channel_free(v.channel);
	v.channel = AudioMixer::INVALID_CHANNEL;
}

void TPMixerImpl::set_voice_frequency(int p_voice_index, int32_t p_freq) {
	Voice &v = voices[p_voice_index];
	ERR_FAIL_COND(v.channel==AudioMixer::INVALID_CHANNEL);
	// p_freq is in 1/256 Hz. Middle C arrives as about 66976, which is 261.625 Hz, and times
	// 168.56 that is a mix rate of about 44100. The pitch scale is applied here alone, so a new
	// one is heard when the player next sets the frequency.
	float f = (float)(p_freq / 256.0);
	f = pitch_scale * f;
	// A file's sample speed can ask for any rate: held within what a voice
	// takes (on the driver's thread, so without a report), and a rate that
	// is no number is silence.
	float rate = v.freq_mult * f;
	if (!(rate >= 0))
		rate = 0;
	else if (rate > (float)AudioServer::MAX_VOICE_MIX_RATE)
		rate = (float)AudioServer::MAX_VOICE_MIX_RATE;
	mixer->channel_set_mix_rate(v.channel, (int)rate);
}

void TPMixerImpl::set_voice_panning(int p_voice_index, int p_pan) {
	Voice &v = voices[p_voice_index];
	ERR_FAIL_COND(v.channel==AudioMixer::INVALID_CHANNEL);
	if (p_pan == TP_PAN_SURROUND)
		p_pan = TP_PAN_CENTER;
	// The mixer's right-hand share is pan * 0.5 + 0.5, so this makes it p_pan / 256.
	float pan = (float)(2.0 * (p_pan / 256.0) - 1.0);
	// p_pan 0 gives -1, 64 gives -0.5 and 128 gives 0, the center.
	mixer->channel_set_pan(v.channel, pan, 0.0f, 0.0f);
}

void TPMixerImpl::_send_volume(Voice &p_voice) {
	// Volume 256 at a voice_scale of 0.5 gives 0.25; a reverb of 0.5 is then sent as 0.125, so the
	// reverb fades along with the voice.
	float volume = (float)(p_voice.volume / 512.0) * voice_scale;
	mixer->channel_set_volume(p_voice.channel, volume);
	mixer->channel_set_reverb(p_voice.channel, reverb_type, p_voice.reverb * volume);
}

void TPMixerImpl::set_voice_volume(int p_voice_index, int p_vol) {
	Voice &v = voices[p_voice_index];
	ERR_FAIL_COND(v.channel==AudioMixer::INVALID_CHANNEL);
	v.volume = p_vol;
	_send_volume(v);
}

void TPMixerImpl::set_voice_filter(int p_voice_index, bool, uint8_t, uint8_t) {
	ERR_FAIL_COND(voices[p_voice_index].channel==AudioMixer::INVALID_CHANNEL);
}

void TPMixerImpl::set_voice_reverb_send(int p_voice_index, int p_reverb) {
	Voice &v = voices[p_voice_index];
	ERR_FAIL_COND(v.channel==AudioMixer::INVALID_CHANNEL);
	// Only stored: set it before set_voice_volume() for it to be heard in the same tick.
	v.reverb = (float)(p_reverb / 255.0);
}

void TPMixerImpl::set_voice_chorus_send(int p_voice_index, int p_chorus) {
	Voice &v = voices[p_voice_index];
	ERR_FAIL_COND(v.channel==AudioMixer::INVALID_CHANNEL);
	// Goes out at once and, unlike the reverb send, is not scaled by the volume.
	mixer->channel_set_chorus(v.channel, (float)(p_chorus / 255.0));
}

// Sounding voices keep their room until _send_volume() next runs for them.
void TPMixerImpl::set_reverb_mode(ReverbMode p_mode) {
	switch (p_mode) {
		case REVERB_MODE_STUDIO_MEDIUM: reverb_type = AudioMixer::REVERB_MEDIUM; break;
		case REVERB_MODE_STUDIO_LARGE: reverb_type = AudioMixer::REVERB_LARGE; break;
		case REVERB_MODE_HALL: reverb_type = AudioMixer::REVERB_HALL; break;
		default: reverb_type = AudioMixer::REVERB_SMALL; break; // the mixer has no echo rooms
	}
}

void TPMixerImpl::set_chorus_params(unsigned int, unsigned int, unsigned int, unsigned int) {}

int32_t TPMixerImpl::get_voice_sample_pos_index(int p_voice_index) {
	const Voice &v = voices[p_voice_index];
	ERR_FAIL_COND_V(v.channel==AudioMixer::INVALID_CHANNEL, 0);
	return 0;
}

int TPMixerImpl::get_voice_panning(int p_voice_index) {
	ERR_FAIL_COND_V(!is_voice_active(p_voice_index), 0);
	// Undoes set_voice_panning(): -0.5 becomes 64. Surround was sent as center, so it reads back
	// as 128.
	return (int)((mixer->channel_get_pan(voices[p_voice_index].channel) + 1.0f) * 128.0f);
}

int TPMixerImpl::get_voice_volume(int p_voice_index) {
	ERR_FAIL_COND_V(!is_voice_active(p_voice_index), 0);
	// A muted playback has a scale of 0; dividing by 1 instead gives volume 0 rather than a
	// division by zero.
	float scale = voice_scale > 0 ? voice_scale : 1.0f;
	return (int)(mixer->channel_get_volume(voices[p_voice_index].channel) / scale * 512.0f);
}

TPSample_ID TPMixerImpl::get_voice_sample_id(int p_voice_index) {
	const Voice &v = voices[p_voice_index];
	ERR_FAIL_COND_V(v.channel==AudioMixer::INVALID_CHANNEL, TPSample_ID());
	return v.sample;
}

bool TPMixerImpl::is_voice_active(int p_voice_index) {
	Voice &v = voices[p_voice_index];
	if (v.channel == AudioMixer::INVALID_CHANNEL)
		return false;
	// An ended channel is noticed only when someone asks. Until then get_voice_channel() still
	// returns the old ID; afterwards the setters treat the voice as empty.
	if (!mixer->channel_is_valid(v.channel)) {
		v.channel = AudioMixer::INVALID_CHANNEL; // the sample ended
		return false;
	}
	return true;
}

int TPMixerImpl::get_active_voice_count() { return 0; }
int TPMixerImpl::get_total_voice_count() { return MAX_VOICES; }
uint32_t TPMixerImpl::get_mix_frequency() { return 0; }
int32_t TPMixerImpl::process(int32_t) { return 0; }
int32_t *TPMixerImpl::get_mixdown_buffer_ptr() { return nullptr; }
void TPMixerImpl::set_mix_frequency(int32_t) {}

int TPMixerImpl::_tick_timeout(double p_usec, float p_tempo_scale) {
	// An interval of 20000 at a scale of 0.5 waits 40000 microseconds. Very small scales exceed an
	// int, and converting such a double is undefined, hence the cap.
	double timeout = (1.0 / p_tempo_scale) * p_usec;
	return timeout < 2147483647.0 ? (int)timeout : 2147483647;
}

void TPMixerImpl::process_usecs(int p_usec, float p_volume, float p_pitch_scale, float p_tempo_scale) {
	ERR_FAIL_COND(callback_interval==0);
	// A stopped or reversed clock would never tick again (or divide by 0):
	// such a scale keeps the clock at its normal speed.
	if (!(p_tempo_scale > 0))
		p_tempo_scale = 1;
	// The wait for the next tick was worked out at the old scale: what is
	// left of it is song time, which now passes at the new one. Kept as it
	// was, a wait begun at a scale of 0.001 held the song for a thousand
	// ticks' time after the scale came back to 1.
	if (p_tempo_scale != tempo_scale)
		callback_timeout = _tick_timeout((double)callback_timeout * tempo_scale, p_tempo_scale);
	// Stored before the loop below, so ticks run by this very call already use the new pitch.
	pitch_scale = p_pitch_scale;
	tempo_scale = p_tempo_scale;
	// A new volume reaches the voices now, not at their next tick, which a
	// slow tempo scale puts off as long as it holds the song.
	const float scale = AudioServer::get_singleton()->get_event_voice_global_volume_scale() * p_volume;
	// Compared first so that an unchanged volume costs no pass over the voices on every update.
	if (scale != voice_scale) {
		voice_scale = scale;
		for (Voice &v : voices) {
			// Skips voices the player has given no volume yet, and channels that have ended by
			// themselves.
			if (v.volume >= 0 && v.channel != AudioMixer::INVALID_CHANNEL && mixer->channel_is_valid(v.channel))
				_send_volume(v);
		}
	}
	while (p_usec != 0) {
		// With an interval of 20000, no wait left and p_usec 50000, ticks run at 0, 20000 and
		// 40000, and a wait of 10000 carries over to the next call.
		if (callback_timeout <= p_usec) {
			p_usec -= callback_timeout;
			callback_timeout = 0;
			if (callback)
				callback(userdata);
			// At least one microsecond, so an update always comes to an end.
			const int timeout = _tick_timeout(callback_interval, p_tempo_scale);
			callback_timeout = timeout >= 1 ? timeout : 1;
		} else {
			callback_timeout -= p_usec;
			p_usec = 0;
		}
	}
}
