/*************************************************************************/
/*  mid.h                                                                */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MID_H
#define VARLO_CORE_OS_MID_H

// Handles of dynamic-pool blocks.
//
// A MID points at a shared record (an atomic count and the block's id); copies
// share the record, and the last handle to let go frees the block and then the
// record. A resize changes the block in place for every handle sharing the
// record. The record's id is changed without a lock, so two threads must not
// resize handles of one record at once.
//
// MID_Lock is the scoped lock that yields a block's address. It holds its own
// reference to the record, so the block cannot be freed while it is locked.

#include "core/error_list.h"
#include "core/os/memory_pool_dynamic.h"
#include "core/safe_refcount.h"

class MID {
	struct Data {
		SafeRefCount refcount;
		MemoryPoolDynamic::ID id;
	};

	Data *data = nullptr;

	// The id of the block held, or INVALID_ID without a record.
	MemoryPoolDynamic::ID _id() const { return data ? data->id : MemoryPoolDynamic::INVALID_ID; }

	// Takes a share of p_data unless it is already held; a dying record
	// (count 0) is not taken.
	void ref(Data *p_data);
	// Drops the share; the last one frees the block (if any) and the record.
	void unref();
	Error _resize(size_t p_size);

	friend class Memory;

	// A new record for p_id (also for INVALID_ID), count 1.
	MID(MemoryPoolDynamic::ID p_id);

public:
	// True when the handle has a record, even one holding INVALID_ID.
	bool is_valid() const { return data != nullptr; }
	operator bool() const { return data != nullptr; }

	// The block's size in bytes; 0 without a block.
	size_t get_size() const;
	// True while the block is locked; false without a block.
	bool is_locked() const;
	// Lock and unlock the block; nothing without a block.
	void lock();
	void unlock();
	// The address of the locked block; null without a block.
	void *get();

	// Grows, shrinks, creates (size > 0 on an empty handle, described
	// "Unnamed MID") or frees (size 0) the block.
	Error resize(size_t p_size) { return _resize(p_size); }

	void operator=(const MID &p_mid) { ref(p_mid.data); }
	MID(const MID &p_mid) { ref(p_mid.data); }
	MID() {}
	~MID() { unref(); }
};

class MID_Lock {
	MID mid;

public:
	// The address of the locked block; null when nothing is held.
	void *data() { return mid.get(); }

	// Unlocks the block held, then takes and locks the other's block, so two
	// lock objects on one block hold two locks.
	void operator=(const MID_Lock &p_lock);

	MID_Lock(const MID &p_mid);
	MID_Lock(const MID_Lock &p_lock);
	MID_Lock() {}
	~MID_Lock() { mid.unlock(); }
};

#endif // VARLO_CORE_OS_MID_H
