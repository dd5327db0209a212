/*************************************************************************/
/*  command_queue_mt.cpp                                                 */
/*************************************************************************/
#include "core/command_queue_mt.h"

#include "core/os/memory.h"
#include "core/os/os.h"

#include <pthread.h>

// pthread_t is an integer on this platform; a live thread's is never 0.
static inline uint64_t _caller_id() {
	return (uint64_t)pthread_self();
}

void CommandQueueMT::_mark_consumer() {
	consumer_id = _caller_id();
}

bool CommandQueueMT::_is_consumer() const {
	return consumer_id != 0 && consumer_id == _caller_id();
}

void CommandQueueMT::_report_consumer_wait() {
	ERR_PRINT("Command queue: call refused on the consuming thread, which would wait for a flush only it can do.");
}

void *CommandQueueMT::_reserve(uint32_t p_size) {
	// Padded so the entry after this one starts aligned.
	const uint32_t size = (p_size + ENTRY_ALIGN - 1) & ~(uint32_t)(ENTRY_ALIGN - 1);
	const uint32_t alloc_size = HEADER_SIZE + size;

	while (true) {
		if (write_ptr < read_ptr) {
			// Wrapped and behind the reader: never reach it, or the ring
			// would read as empty.
			if ((read_ptr - write_ptr) <= alloc_size)
				return nullptr;
			break;
		}

		// Room for the entry plus a wrap marker after it.
		if ((COMMAND_MEM_SIZE - write_ptr) >= alloc_size + sizeof(uint32_t))
			break;

		// Wrapping with the reader at 0 would make the positions equal.
		if (read_ptr == 0)
			return nullptr;
		ERR_FAIL_COND_V((COMMAND_MEM_SIZE-write_ptr) < sizeof(uint32_t), __null);
		*(uint32_t *)&command_mem[write_ptr] = 0;
		write_ptr = 0;
	}

	*(uint32_t *)&command_mem[write_ptr] = size;
	write_ptr += HEADER_SIZE;
	void *record = &command_mem[write_ptr];
	write_ptr += size;
	return record;
}

bool CommandQueueMT::flush_one() {
	while (true) {
		if (read_ptr == write_ptr)
			return false;
		const uint32_t size = *(const uint32_t *)&command_mem[read_ptr];
		if (size == 0) { // wrap marker
			read_ptr = 0;
			continue;
		}

		// read_ptr stays at the record while it runs, so commands queued by
		// the command itself cannot be written over it.
		read_ptr += HEADER_SIZE;
		CommandBase *cmd = reinterpret_cast<CommandBase *>(&command_mem[read_ptr]);
		cmd->call();
		cmd->~CommandBase();
		read_ptr += size;
		return true;
	}
}

void CommandQueueMT::wait_and_flush_one() {
	ERR_FAIL_COND(!sync);
	sync->wait();
	lock();
	_mark_consumer();
	flush_one();
	unlock();
}

void CommandQueueMT::flush_all() {
	ERR_FAIL_COND(sync);
	lock();
	_mark_consumer();
	while (flush_one()) {
	}
	unlock();
}

void CommandQueueMT::lock() {
	if (mutex)
		mutex->lock();
}

void CommandQueueMT::unlock() {
	if (mutex)
		mutex->unlock();
}

void CommandQueueMT::wait_for_flush() {
	OS::get_singleton()->delay_usec(1000);
}

CommandQueueMT::SyncSemaphore *CommandQueueMT::_alloc_sync_sem() {
	// All eight come from one factory: either all exist or none does.
	ERR_FAIL_COND_V(!sync_sems[0].sem, __null);

	while (true) {
		lock();
		if (_is_consumer()) {
			_report_consumer_wait();
			unlock();
			return nullptr;
		}
		for (int i = 0; i < SYNC_SEMAPHORES; i++) {
			if (!sync_sems[i].in_use) {
				sync_sems[i].in_use = true;
				unlock();
				return &sync_sems[i];
			}
		}
		// The consumer needs the lock to run the commands that free one.
		unlock();
		wait_for_flush();
	}
}

void CommandQueueMT::_free_sync_sem(SyncSemaphore *p_ss) {
	lock();
	p_ss->in_use = false;
	unlock();
}

void CommandQueueMT::_wait_sync(SyncSemaphore *p_ss) {
	ServedWait::wake();
	p_ss->sem->wait();
	lock();
	p_ss->in_use = false;
	unlock();
}

CommandQueueMT::CommandQueueMT(bool p_sync) {
	mutex = Mutex::create(true);
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		sync_sems[i].sem = Semaphore::create();
		sync_sems[i].in_use = false;
	}
	if (p_sync)
		sync = Semaphore::create();
}

CommandQueueMT::~CommandQueueMT() {
	// Commands never run still own copies of their arguments.
	uint32_t pos = read_ptr;
	while (pos != write_ptr) {
		const uint32_t size = *(const uint32_t *)&command_mem[pos];
		if (size == 0) {
			pos = 0;
			continue;
		}
		reinterpret_cast<CommandBase *>(&command_mem[pos + HEADER_SIZE])->~CommandBase();
		pos += HEADER_SIZE + size;
	}

	if (sync)
		memdelete(sync);
	if (mutex)
		memdelete(mutex);
	for (int i = 0; i < SYNC_SEMAPHORES; i++) {
		if (sync_sems[i].sem)
			memdelete(sync_sems[i].sem);
	}
}
