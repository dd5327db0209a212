/*************************************************************************/
/*  mid.cpp                                                              */
/*************************************************************************/
#include "core/os/mid.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

// Takes over p_id: the last handle's unref frees it later, or the failure branch frees it here, so
// the caller must not free it again.
MID::MID(MemoryPoolDynamic::ID p_id) {
	// The record comes straight from the static pool, not through memnew.
	data = (Data *)Memory::alloc_static(sizeof(Data), "MID::Data");
	if (!data) {
		// No record to hold the block: give the block back rather than leak
		// it. The static pool has reported the failure.
		MemoryPoolDynamic *pool = MemoryPoolDynamic::get_singleton();
		if (pool && p_id != MemoryPoolDynamic::INVALID_ID)
			pool->free(p_id);
		return;
	}
	// The record is raw memory with no constructor run, so both fields are set by hand.
	data->refcount.init();
	data->id = p_id;
}

void MID::ref(Data *p_data) {
	// Assigning a handle to itself, or to one sharing its record, must stop here: unref could drop
	// the last share and free the record before its count is read below.
	if (data == p_data)
		return;
	unref();
	// If the count had already reached 0, the handle stays empty, its old share gone.
	if (p_data && p_data->refcount.ref())
		data = p_data;
}

void MID::unref() {
	if (!data)
		return;
	if (data->refcount.unref()) {
		MemoryPoolDynamic *pool = MemoryPoolDynamic::get_singleton();
		// The id is read before the record is freed, and the record goes even when the pool no
		// longer exists.
		if (data->id != MemoryPoolDynamic::INVALID_ID && pool)
			pool->free(data->id);
		Memory::free_static(data);
	}
	data = nullptr;
}

size_t MID::get_size() const {
	MemoryPoolDynamic::ID id = _id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return 0;
	return MemoryPoolDynamic::get_singleton()->get_size(id);
}

bool MID::is_locked() const {
	MemoryPoolDynamic::ID id = _id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return false;
	return MemoryPoolDynamic::get_singleton()->is_locked(id);
}

void MID::lock() {
	MemoryPoolDynamic::ID id = _id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return;
	MemoryPoolDynamic::get_singleton()->lock(id);
}

void MID::unlock() {
	MemoryPoolDynamic::ID id = _id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return;
	MemoryPoolDynamic::get_singleton()->unlock(id);
}

void *MID::get() {
	MemoryPoolDynamic::ID id = _id();
	if (id == MemoryPoolDynamic::INVALID_ID)
		return nullptr;
	return MemoryPoolDynamic::get_singleton()->get(id);
}

Error MID::_resize(size_t p_size) {
	if (p_size == 0 && (!data || data->id == MemoryPoolDynamic::INVALID_ID))
		return OK;

	// INVALID_ID marks a record without a block. If the allocation below fails, the handle keeps
	// this record, so is_valid() is true while get_size() gives 0, and a later resize tries again.
	if (p_size && !data) {
		data = (Data *)Memory::alloc_static(sizeof(Data), "MID::Data");
		ERR_FAIL_COND_V(!data, ERR_OUT_OF_MEMORY);
		data->refcount.init();
		data->id = MemoryPoolDynamic::INVALID_ID;
	}

	MemoryPoolDynamic *pool = MemoryPoolDynamic::get_singleton();

	if (p_size == 0) {
		// A live block and a size of 0: free the block, keep the record.
		pool->free(data->id);
		data->id = MemoryPoolDynamic::INVALID_ID;
		return OK;
	}

	if (data->id == MemoryPoolDynamic::INVALID_ID) {
		data->id = pool->alloc(p_size, "Unnamed MID");
		ERR_FAIL_COND_V(data->id==MemoryPoolDynamic::INVALID_ID, ERR_OUT_OF_MEMORY);
	} else {
		Error err = pool->realloc(data->id, p_size);
		if (err != OK)
			return ERR_OUT_OF_MEMORY; // the pool has reported why
	}

	return OK;
}

void MID_Lock::operator=(const MID_Lock &p_lock) {
	// Unlocking comes first, since the assignment may drop the last share and free the block. With
	// two lock objects on one block, assigning one to the other takes its locks from 2 to 1 and
	// back to 2.
	mid.unlock();
	mid = p_lock.mid;
	mid.lock();
}

MID_Lock::MID_Lock(const MID &p_mid) {
	mid = p_mid;
	mid.lock();
}

MID_Lock::MID_Lock(const MID_Lock &p_lock) {
	mid = p_lock.mid;
	// The copy needs its own lock because each destructor unlocks once.
	mid.lock();
}
