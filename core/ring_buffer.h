/*************************************************************************/
/*  ring_buffer.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_RING_BUFFER_H
#define VARLO_CORE_RING_BUFFER_H

// RingBuffer<T>: a circular buffer of 2^n elements behind the packet peers.
//
// The waiting elements run from read_pos up to (not including) write_pos,
// wrapping at the end; equal positions mean empty, so one slot always stays
// free and a buffer of size s holds at most s - 1 elements. Positions wrap
// with size_mask, never with a division; reads and writes copy at most two
// runs (to the end of the storage, then from its start).
//
// Nothing here reports except a power outside 0..30 given to resize: reads,
// writes and copies are cut to what is there or what fits, and a negative
// count or offset moves nothing.

#include "core/error_macros.h"
#include "core/vector.h"

#include <string.h>
#include <type_traits>

template <typename T>
class RingBuffer {
	Vector<T> data; // its size is the capacity, always a power of two (or 0 when never allocated)
	int read_pos;
	int write_pos;
	int size_mask;

	// Moves a position on by p_size, wrapping; returns the new value.
	inline int inc(int &p_var, int p_size) {
		p_var += p_size;
		p_var &= size_mask;
		return p_var;
	}

	// Copies p_count elements from p_src to p_dst.
	static inline void _copy_run(T *p_dst, const T *p_src, int p_count) {
		if (std::is_trivially_copyable<T>::value) {
			memcpy((void *)p_dst, (const void *)p_src, (size_t)p_count * sizeof(T));
		} else {
			for (int i = 0; i < p_count; i++)
				p_dst[i] = p_src[i];
		}
	}

	// Copies p_count waiting elements starting at storage position p_pos
	// into p_buf, in at most two runs.
	inline void _read_runs(T *p_buf, int p_pos, int p_count) const {
		const T *src = data.ptr();
		int cap = data.size();
		int first_run = MIN(p_count, cap - p_pos);
		_copy_run(p_buf, src + p_pos, first_run);
		_copy_run(p_buf + first_run, src, p_count - first_run);
	}

public:
	/// Copies up to p_size waiting elements into p_buf; moves the read position when p_advance. Returns the count.
	int read(T *p_buf, int p_size, bool p_advance) {
		int left = data_left();
		int n = MIN(p_size, left);
		if (n <= 0)
			return 0;
		_read_runs(p_buf, read_pos, n);
		if (p_advance)
			inc(read_pos, n);
		return n;
	}

	/// Copies up to p_size waiting elements starting p_offset after the read position, without consuming them.
	int copy(T *p_buf, int p_offset, int p_size) const {
		int left = data_left();
		if (p_offset < 0 || p_size <= 0)
			return 0;
		if (p_size > left - p_offset) { // p_offset + p_size > left, without overflow
			p_size = left - p_offset;
			if (p_size <= 0)
				return 0;
		}
		p_size = MIN(left, p_size);
		_read_runs(p_buf, (read_pos + p_offset) & size_mask, p_size);
		return p_size;
	}

	/// Drops up to p_n waiting elements; returns how many.
	int advance_read(int p_n) {
		p_n = MIN(p_n, data_left());
		if (p_n <= 0)
			return 0;
		inc(read_pos, p_n);
		return p_n;
	}

	/// Stores up to p_size elements of p_buf, as many as fit; returns how many.
	int write(const T *p_buf, int p_size) {
		int n = MIN(p_size, space_left());
		if (n <= 0)
			return 0;
		T *dst = data.ptr();
		int cap = data.size();
		int first_run = MIN(n, cap - write_pos);
		_copy_run(dst + write_pos, p_buf, first_run);
		_copy_run(dst, p_buf + first_run, n - first_run);
		inc(write_pos, n);
		return n;
	}

	/// Elements waiting to be read.
	inline int data_left() const {
		return (write_pos - read_pos) & size_mask;
	}

	/// Elements that can still be written: size() - 1 - data_left().
	inline int space_left() const {
		int left = size() - 1 - data_left();
		return left < 0 ? 0 : left; // a buffer without storage takes nothing
	}

	/// The capacity.
	inline int size() const {
		return data.size();
	}

	/// Makes the capacity 2^p_power (0..30). Growing keeps the waiting data;
	/// shrinking keeps no promise about it. A failed resize changes nothing.
	void resize(int p_power) {
		ERR_FAIL_COND(p_power<0 || p_power>30);
		int old_size = size();
		int new_size = 1 << p_power;
		int mask = new_size - 1;
		if (data.resize(new_size) != OK)
			return; // reported by the Vector; positions and mask still fit the old storage

		if (old_size < new_size && read_pos > write_pos) {
			// The waiting data wraps: put its head (0..write_pos-1) right
			// behind the old end so it runs on from read_pos again.
			T *d = data.ptr();
			for (int i = 0; i < write_pos; i++)
				d[(old_size + i) & mask] = d[i];
			write_pos = (old_size + write_pos) & mask;
		} else {
			read_pos &= mask;
			write_pos &= mask;
		}

		size_mask = mask;
	}

	RingBuffer(int p_power = 0) :
			read_pos(0),
			write_pos(0),
			size_mask(0) {
		resize(p_power);
	}
	~RingBuffer() {}
};

#endif // VARLO_CORE_RING_BUFFER_H
