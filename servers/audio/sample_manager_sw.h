/*************************************************************************/
/*  sample_manager_sw.h                                                  */
/*************************************************************************/
// The sample store of the software audio server: the data and playback
// parameters of every sample, by RID.
//
// Each sample's data sits in one static-pool block followed by a 16-byte pad.
// The linearly interpolating mixer kernels read the frame after the current
// one without a bounds test; at the last frame that read lands in the pad,
// which holds a copy of the last frame (PCM) and zeros otherwise.
//
// Any thread may call the store. The format, channel count, length and
// data pointer never change after creation (the pointer stays good until
// the sample is freed), so their getters and is_sample hold only the
// store's table mutex, a leaf, and never wait for the mix (nor report
// under it: audio_table_read.h). Every other operation holds the audio server's lock (lock(), the audio lock of
// audio_server_sw.h), which the mixer reads the store under; it is
// re-entrant, so the server's wrappers, and the mixer's lookups on the
// driver's thread, take it again. A sample is registered and unregistered
// under both, so either lets a thread look one up and read it;
// sample_get_mix_info, the mixer's own lookup, runs under the audio lock
// and takes nothing.

#ifndef VARLO_SERVERS_AUDIO_SAMPLE_MANAGER_SW_H
#define VARLO_SERVERS_AUDIO_SAMPLE_MANAGER_SW_H

#include "core/os/mutex.h"
#include "servers/audio_server.h"

class SampleManagerSW {
public:
	virtual RID sample_create(AS::SampleFormat p_format, bool p_stereo, int p_length) = 0;
	virtual void sample_set_description(RID p_sample, const String &p_description) = 0;
	virtual String sample_get_description(RID p_sample) const = 0;
	virtual AS::SampleFormat sample_get_format(RID p_sample) const = 0;
	virtual bool sample_is_stereo(RID p_sample) const = 0;
	virtual int sample_get_length(RID p_sample) const = 0;
	virtual void sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) = 0;
	virtual const DVector<uint8_t> sample_get_data(RID p_sample) const = 0;
	virtual void *sample_get_data_ptr(RID p_sample) const = 0;
	virtual void sample_set_mix_rate(RID p_sample, int p_rate) = 0;
	virtual int sample_get_mix_rate(RID p_sample) const = 0;
	virtual void sample_set_loop_format(RID p_sample, AS::SampleLoopFormat p_format) = 0;
	virtual AS::SampleLoopFormat sample_get_loop_format(RID p_sample) const = 0;
	virtual void sample_set_loop_begin(RID p_sample, int p_pos) = 0;
	virtual int sample_get_loop_begin(RID p_sample) const = 0;
	virtual void sample_set_loop_end(RID p_sample, int p_pos) = 0;
	virtual int sample_get_loop_end(RID p_sample) const = 0;
	// Reports nothing.
	virtual bool is_sample(RID p_sample) const = 0;
	virtual void free(RID p_sample) = 0;

	// What the mixer reads of a sample for a chunk, in one lookup.
	struct MixInfo {
		AS::SampleFormat format = AS::SAMPLE_FORMAT_PCM8;
		bool stereo = false;
		int length = 0;
		const void *data = nullptr;
		AS::SampleLoopFormat loop_format = AS::SAMPLE_LOOP_NONE;
		int loop_begin = 0;
		int loop_end = 0;
	};
	// False, reporting nothing and leaving r_info alone, for no sample.
	// The mixer's one lookup of a sample per chunk, under the audio lock.
	virtual bool sample_get_mix_info(RID p_sample, MixInfo *r_info) const = 0;

	virtual ~SampleManagerSW() {}
};

class SampleManagerMallocSW : public SampleManagerSW {
public:
	// Bytes after the data: the copied last frame, then zeros.
	enum {
		SAMPLE_PAD_BYTES = 16
	};

private:
	struct Sample {
		void *data = nullptr;
		int length = 0;
		int length_bytes = 0;
		AS::SampleFormat format = AS::SAMPLE_FORMAT_PCM8;
		bool stereo = false;
		AS::SampleLoopFormat loop_format = AS::SAMPLE_LOOP_NONE;
		int loop_begin = 0;
		int loop_end = 0;
		int mix_rate = 44100;
		String description;
	};

	// Mutable through the const getters' lookups (RID_Owner::get is not const).
	mutable RID_Owner<Sample> sample_owner;
	Mutex *table_mutex;

	void _release(RID p_sample, Sample *p_record);

public:
	// Empty RID for stereo IMA-ADPCM, a negative length or a size beyond
	// 32 bits.
	virtual RID sample_create(AS::SampleFormat p_format, bool p_stereo, int p_length) override;
	virtual void sample_set_description(RID p_sample, const String &p_description) override;
	virtual String sample_get_description(RID p_sample) const override;
	virtual AS::SampleFormat sample_get_format(RID p_sample) const override;
	virtual bool sample_is_stereo(RID p_sample) const override;
	virtual int sample_get_length(RID p_sample) const override;
	// The size must be the sample's byte length; the last frame is copied
	// into the pad (PCM only).
	virtual void sample_set_data(RID p_sample, const DVector<uint8_t> &p_buffer) override;
	virtual const DVector<uint8_t> sample_get_data(RID p_sample) const override;
	virtual void *sample_get_data_ptr(RID p_sample) const override;
	// Rates below 1 are refused before the lookup.
	virtual void sample_set_mix_rate(RID p_sample, int p_rate) override;
	virtual int sample_get_mix_rate(RID p_sample) const override;
	virtual void sample_set_loop_format(RID p_sample, AS::SampleLoopFormat p_format) override;
	virtual AS::SampleLoopFormat sample_get_loop_format(RID p_sample) const override;
	// 0 <= p_pos < length, else refused.
	virtual void sample_set_loop_begin(RID p_sample, int p_pos) override;
	virtual int sample_get_loop_begin(RID p_sample) const override;
	// Lowered to the length; the mixer orders begin and end itself.
	virtual void sample_set_loop_end(RID p_sample, int p_pos) override;
	virtual int sample_get_loop_end(RID p_sample) const override;
	virtual bool is_sample(RID p_sample) const override;
	virtual void free(RID p_sample) override;
	virtual bool sample_get_mix_info(RID p_sample, MixInfo *r_info) const override;

	SampleManagerMallocSW();
	// Reports and releases every sample still alive, without touching the
	// audio server (which is gone by then).
	virtual ~SampleManagerMallocSW();
};

#endif // VARLO_SERVERS_AUDIO_SAMPLE_MANAGER_SW_H
