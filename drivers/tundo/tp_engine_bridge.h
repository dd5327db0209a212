/*************************************************************************/
/*  tp_engine_bridge.h                                                   */
/*************************************************************************/
// The engine side of the tracker library's two abstract interfaces:
//   TPSampleManagerImpl - every tracker sample is one audio-server sample;
//                         the record only mirrors its fields.
//   TPMixerImpl         - one playback's voices on the server's channel
//                         mixer, with the player's integer units converted
//                         to the mixer's, and elapsed microseconds turned
//                         into player ticks. It mixes nothing itself.
#ifndef VARLO_DRIVERS_TUNDO_TP_ENGINE_BRIDGE_H
#define VARLO_DRIVERS_TUNDO_TP_ENGINE_BRIDGE_H

#include "core/dvector.h"
#include "drivers/tundo/tp_mixer.h"
#include "drivers/tundo/tp_sample_manager.h"
#include "servers/audio_server.h"

class TPSampleManagerImpl : public TPSampleManager {
	struct SampleData {
		RID rid;
		bool stereo = false;
		bool is16 = false;
		int32_t len = 0;
		int32_t mixfreq = 44100; // C-5 rate, also the server sample's mix rate
		int32_t loop_begin = 0;
		int32_t loop_end = 0;
		int32_t locks = 0;
		// One of the locks was taken by a per-value write and is released
		// by commit(); the loaders write value by value and never unlock.
		bool implicit_lock = false;
		DVector<uint8_t> lock;
		DVector<uint8_t>::Write w;
		TPSample_Loop_Type loop_type = TP_LOOP_NONE;
	};
	static SampleData *record(TPSample_ID p_id) { return (SampleData *)p_id.get_private(); }
	static RID make_sample(bool p_16bits, bool p_stereo, int32_t p_len);
	// Byte offset of one value, or -1 outside the sample.
	static int value_offset(const SampleData *p_sd, int p_sample, int p_channel);

public:
	virtual TPSample_ID create(bool p_16bits, bool p_stereo, int32_t p_len) override;
	virtual void recreate(TPSample_ID p_id, bool p_16bits, bool p_stereo, int32_t p_len) override;
	virtual void destroy(TPSample_ID p_id) override;
	virtual bool check(TPSample_ID p_id) override;

	virtual void set_c5_freq(TPSample_ID p_id, int32_t p_freq) override;
	virtual void set_loop_begin(TPSample_ID p_id, int32_t p_begin) override;
	virtual void set_loop_end(TPSample_ID p_id, int32_t p_end) override;
	virtual void set_loop_type(TPSample_ID p_id, TPSample_Loop_Type p_type) override;
	virtual void set_chunk(TPSample_ID p_id, int32_t p_index, void *p_data, int p_data_len) override;

	virtual int32_t get_loop_begin(TPSample_ID p_id) override;
	virtual int32_t get_loop_end(TPSample_ID p_id) override;
	virtual TPSample_Loop_Type get_loop_type(TPSample_ID p_id) override;
	virtual int32_t get_c5_freq(TPSample_ID p_id) override;
	virtual int32_t get_size(TPSample_ID p_id) override;
	virtual bool is_16bits(TPSample_ID p_id) override;
	virtual bool is_stereo(TPSample_ID p_id) override;

	virtual bool lock_data(TPSample_ID p_id) override;
	virtual void *get_data(TPSample_ID p_id) override;
	// Per value, on the server's byte layout. Unlocked writes open a
	// working copy that commit() hands to the server in one go.
	virtual int16_t get_data(TPSample_ID p_id, int p_sample, int p_channel = 0) override;
	virtual void set_data(TPSample_ID p_id, int p_sample, int16_t p_data, int p_channel = 0) override;
	virtual void unlock_data(TPSample_ID p_id) override;

	virtual void get_chunk(TPSample_ID p_id, int32_t p_index, void *p_data, int p_data_len) override;

	/// Writes pending per-value writes to the audio server.
	void commit(TPSample_ID p_id);
	/// The audio-server sample holding the data.
	RID get_rid(TPSample_ID p_id) const;

	static TPSampleManagerImpl *get_impl();
};

class TPMixerImpl : public TPMixer {
public:
	enum { MAX_VOICES = 64 };

private:
	struct Voice {
		AudioMixer::ChannelID channel = AudioMixer::INVALID_CHANNEL;
		TPSample_ID sample;
		float freq_mult = 0; // C-5 rate / 261.6255653006
		float reverb = 0; // 0..1, reaches the mixer with the next volume
		int volume = -1; // the player's last 0..512 since setup_voice; -1 for none
	};
	Voice voices[MAX_VOICES];
	int callback_interval = 1;
	int callback_timeout = 0;
	void (*callback)(void *) = nullptr;
	void *userdata = nullptr;
	float voice_scale = 1;
	float tempo_scale = 1;
	float pitch_scale = 1;
	AudioMixer::ReverbRoomType reverb_type = AudioMixer::REVERB_SMALL;
	AudioMixer *mixer = nullptr; // not owned

	// The player's volume times voice_scale, with the reverb send at it.
	void _send_volume(Voice &p_voice);
	// The clock's wait for p_usec of song time at p_tempo_scale.
	static int _tick_timeout(double p_usec, float p_tempo_scale);

public:
	virtual void set_callback_interval(int p_interval_us) override;
	virtual void set_callback(void (*p_callback)(void *), void *p_userdata) override;
	virtual void setup_voice(int p_voice_index, TPSample_ID p_sample_id, int32_t p_start_index) override;
	virtual void stop_voice(int p_voice_index) override;
	virtual void set_voice_frequency(int p_voice_index, int32_t p_freq) override;
	virtual void set_voice_panning(int p_voice_index, int p_pan) override;
	virtual void set_voice_volume(int p_voice_index, int p_vol) override;
	virtual void set_voice_filter(int p_voice_index, bool p_enabled, uint8_t p_cutoff, uint8_t p_resonance) override;
	virtual void set_voice_reverb_send(int p_voice_index, int p_reverb) override;
	virtual void set_voice_chorus_send(int p_voice_index, int p_chorus) override;
	virtual void set_reverb_mode(ReverbMode p_mode) override;
	virtual void set_chorus_params(unsigned int p_delay_ms, unsigned int p_separation_ms, unsigned int p_depth_ms10, unsigned int p_speed_hz10) override;
	virtual int32_t get_voice_sample_pos_index(int p_voice_index) override;
	// In the player's units: volume 0..512, pan 0..255.
	virtual int get_voice_panning(int p_voice_index) override;
	virtual int get_voice_volume(int p_voice_index) override;
	virtual TPSample_ID get_voice_sample_id(int p_voice_index) override;
	virtual bool is_voice_active(int p_voice_index) override;
	virtual int get_active_voice_count() override;
	virtual int get_total_voice_count() override;
	virtual uint32_t get_mix_frequency() override;
	virtual int32_t process(int32_t p_frames) override;
	virtual int32_t *get_mixdown_buffer_ptr() override;
	virtual void set_mix_frequency(int32_t p_mix_frequency) override;

	/// The mixer channel playing the voice; INVALID_CHANNEL when none.
	AudioMixer::ChannelID get_voice_channel(int p_voice_index) const { return voices[p_voice_index].channel; }
	/// The tick clock: runs every player tick due within p_usec. A new
	/// tempo scale stretches the wait for the next tick, a new volume
	/// reaches the sounding voices, both at once.
	void process_usecs(int p_usec, float p_volume, float p_pitch_scale, float p_tempo_scale);

	TPMixerImpl(AudioMixer *p_mixer);
	~TPMixerImpl();
};

#endif // VARLO_DRIVERS_TUNDO_TP_ENGINE_BRIDGE_H
