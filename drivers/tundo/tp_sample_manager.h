/*************************************************************************/
/*  tp_sample_manager.h                                                  */
/*************************************************************************/
// The host's sample data store. The tracker library never touches sample
// memory itself: loaders create and fill data through this interface, the
// player asks it for the C-5 frequency, the loop type and whether data
// exists, and the mixer plays the IDs it hands out.
#ifndef VARLO_DRIVERS_TUNDO_TP_SAMPLE_MANAGER_H
#define VARLO_DRIVERS_TUNDO_TP_SAMPLE_MANAGER_H

#include <cstdint>

// An opaque handle that only the sample manager interprets.
class TPSample_ID {
	void *_private;

public:
	bool operator==(const TPSample_ID &p_other) const { return _private == p_other._private; }
	bool operator!=(const TPSample_ID &p_other) const { return _private != p_other._private; }
	void *get_private() const { return _private; }
	bool is_null() const { return _private == nullptr; }
	TPSample_ID(void *p_private = nullptr) { _private = p_private; }
};

enum TPSample_Loop_Type {
	TP_LOOP_NONE = 0,
	TP_LOOP_FORWARD = 1,
	TP_LOOP_BIDI = 2, // ping-pong
};

class TPSampleManager {
	static TPSampleManager *singleton;

public:
	static TPSampleManager *get_singleton() { return singleton; }

	// Through the per-value accessors, so it works on any store.
	virtual void copy_to(TPSample_ID p_from, TPSample_ID &p_to);

	virtual TPSample_ID create(bool p_16bits, bool p_stereo, int32_t p_len) = 0;
	virtual void recreate(TPSample_ID p_id, bool p_16bits, bool p_stereo, int32_t p_len) = 0;
	virtual void destroy(TPSample_ID p_id) = 0;
	virtual bool check(TPSample_ID p_id) = 0; // the ID names live data

	virtual void set_c5_freq(TPSample_ID p_id, int32_t p_freq) = 0;
	virtual void set_loop_begin(TPSample_ID p_id, int32_t p_begin) = 0;
	virtual void set_loop_end(TPSample_ID p_id, int32_t p_end) = 0;
	virtual void set_loop_type(TPSample_ID p_id, TPSample_Loop_Type p_type) = 0;
	virtual void set_chunk(TPSample_ID p_id, int32_t p_index, void *p_data, int p_data_len) = 0;

	virtual int32_t get_loop_begin(TPSample_ID p_id) = 0;
	virtual int32_t get_loop_end(TPSample_ID p_id) = 0;
	virtual TPSample_Loop_Type get_loop_type(TPSample_ID p_id) = 0;
	virtual int32_t get_c5_freq(TPSample_ID p_id) = 0;
	virtual int32_t get_size(TPSample_ID p_id) = 0; // frames
	virtual bool is_16bits(TPSample_ID p_id) = 0;
	virtual bool is_stereo(TPSample_ID p_id) = 0;

	// Locks are counted; the last unlock makes written data effective.
	virtual bool lock_data(TPSample_ID p_id) = 0;
	// Signed 8- or 16-bit values, frame after frame, stereo interleaved.
	virtual void *get_data(TPSample_ID p_id) = 0;
	// One value on the 16-bit scale (8-bit values times 256).
	virtual int16_t get_data(TPSample_ID p_id, int p_sample, int p_channel = 0) = 0;
	virtual void set_data(TPSample_ID p_id, int p_sample, int16_t p_data, int p_channel = 0) = 0;
	virtual void unlock_data(TPSample_ID p_id) = 0;

	virtual void get_chunk(TPSample_ID p_id, int32_t p_index, void *p_data, int p_data_len) = 0;

	TPSampleManager();
	virtual ~TPSampleManager();
};

#endif // VARLO_DRIVERS_TUNDO_TP_SAMPLE_MANAGER_H
