/*************************************************************************/
/*  tp_test_store.h                                                      */
/*************************************************************************/
// A plain in-memory sample store for the tracker library's tests: the
// raw bytes of each sample in a vector, with counts of what was made and
// destroyed.
#ifndef VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_STORE_H
#define VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_STORE_H

#include "drivers/tundo/tp_sample_manager.h"

#include <cstring>
#include <vector>

// Keeps each sample as a heap-allocated Data whose address is the private part of its TPSample_ID.
// create() allocates it, the setters and getters reach it through of(), and destroy() frees it,
// after which the id must not be used. Frames are interleaved by channel, and values pass through
// get_data() and set_data() on a 16-bit scale whatever the stored width. Tests read the counters
// and the Data fields directly.
class TPTestStore : public TPSampleManager {
public:
	struct Data {
		bool bits16 = false;
		bool stereo = false;
		int32_t len = 0;
		int32_t c5 = 44100;
		int32_t loop_begin = 0;
		int32_t loop_end = 0;
		TPSample_Loop_Type loop_type = TP_LOOP_NONE;
		std::vector<uint8_t> bytes; // the raw layout get_data(id) hands out
		// Raised by lock_data() and lowered by unlock_data(), so 0 means the calls are balanced.
		int locks = 0;
	};
	// Successful create() calls; recreate() changes neither counter.
	int created = 0;
	int destroyed = 0;

	static Data *of(TPSample_ID p_id) { return (Data *)p_id.get_private(); }

	TPSample_ID create(bool p_16bits, bool p_stereo, int32_t p_len) override {
		// An empty or negative length gives a null id and isn't counted.
		if (p_len <= 0)
			return TPSample_ID();
		Data *d = new Data;
		created++;
		fill(d, p_16bits, p_stereo, p_len);
		return TPSample_ID(d);
	}
	// The id stays valid and keeps its loop, c5 and lock count; only the format, length and zeroed
	// bytes are new.
	void recreate(TPSample_ID p_id, bool p_16bits, bool p_stereo, int32_t p_len) override { fill(of(p_id), p_16bits, p_stereo, p_len); }
	void destroy(TPSample_ID p_id) override {
		destroyed++;
		delete of(p_id);
	}
	// Looks at the id alone, so only a null one fails.
	bool check(TPSample_ID p_id) override { return !p_id.is_null(); }
	void set_c5_freq(TPSample_ID p_id, int32_t p_freq) override { of(p_id)->c5 = p_freq; }
	void set_loop_begin(TPSample_ID p_id, int32_t p_begin) override { of(p_id)->loop_begin = p_begin; }
	void set_loop_end(TPSample_ID p_id, int32_t p_end) override { of(p_id)->loop_end = p_end; }
	void set_loop_type(TPSample_ID p_id, TPSample_Loop_Type p_type) override { of(p_id)->loop_type = p_type; }
	void set_chunk(TPSample_ID, int32_t, void *, int) override {}
	int32_t get_loop_begin(TPSample_ID p_id) override { return of(p_id)->loop_begin; }
	int32_t get_loop_end(TPSample_ID p_id) override { return of(p_id)->loop_end; }
	TPSample_Loop_Type get_loop_type(TPSample_ID p_id) override { return of(p_id)->loop_type; }
	int32_t get_c5_freq(TPSample_ID p_id) override { return of(p_id)->c5; }
	int32_t get_size(TPSample_ID p_id) override { return of(p_id)->len; }
	bool is_16bits(TPSample_ID p_id) override { return of(p_id)->bits16; }
	bool is_stereo(TPSample_ID p_id) override { return of(p_id)->stereo; }
	bool lock_data(TPSample_ID p_id) override {
		of(p_id)->locks++;
		return false;
	}
	void *get_data(TPSample_ID p_id) override { return of(p_id)->bytes.data(); }
	int16_t get_data(TPSample_ID p_id, int p_sample, int p_channel) override {
		Data *d = of(p_id);
		// Stereo frame 3, channel 1 is value 3 * 2 + 1 = 7: byte 7 in 8-bit data, bytes 14 and 15
		// in 16-bit data.
		int i = p_sample * (d->stereo ? 2 : 1) + p_channel;
		if (!d->bits16)
			return (int16_t)((int8_t)d->bytes[i] * 256);
		// Copied bytewise because the buffer is a byte array, not an array of int16_t.
		int16_t v;
		memcpy(&v, &d->bytes[i * 2], 2);
		return v;
	}
	void set_data(TPSample_ID p_id, int p_sample, int16_t p_data, int p_channel) override {
		Data *d = of(p_id);
		int i = p_sample * (d->stereo ? 2 : 1) + p_channel;
		// Only the high byte fits: 0x1234 is stored as 0x12 and reads back as 0x1200.
		if (!d->bits16)
			d->bytes[i] = (uint8_t)(int8_t)(p_data >> 8);
		else
			memcpy(&d->bytes[i * 2], &p_data, 2);
	}
	void unlock_data(TPSample_ID p_id) override { of(p_id)->locks--; }
	void get_chunk(TPSample_ID, int32_t, void *, int) override {}

	// Every value of one channel on the 16-bit scale.
	static std::vector<int16_t> values(TPSample_ID p_id, int p_channel = 0) {
		std::vector<int16_t> out;
		// Reads through the current singleton while the length comes from of(), so the id must be
		// one that a TPTestStore made.
		TPSampleManager *store = TPSampleManager::get_singleton();
		for (int i = 0; i < of(p_id)->len; i++)
			out.push_back(store->get_data(p_id, i, p_channel));
		return out;
	}

private:
	static void fill(Data *d, bool p_16bits, bool p_stereo, int32_t p_len) {
		d->bits16 = p_16bits;
		d->stereo = p_stereo;
		d->len = p_len;
		// Eight stereo 16-bit frames take 8 * 2 * 2 = 32 bytes. Widening to size_t first keeps the
		// product out of 32-bit arithmetic.
		d->bytes.assign((size_t)p_len * (p_stereo ? 2 : 1) * (p_16bits ? 2 : 1), 0);
	}
};

#endif // VARLO_TESTS_DRIVERS_TUNDO_TP_TEST_STORE_H
