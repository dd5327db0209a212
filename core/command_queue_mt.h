/*************************************************************************/
/*  command_queue_mt.h                                                   */
/*************************************************************************/
#ifndef VARLO_CORE_COMMAND_QUEUE_MT_H
#define VARLO_CORE_COMMAND_QUEUE_MT_H

// Carries method calls from any thread to one consuming thread.
//
// A producer writes a command record (target, member-function pointer and
// copies of the arguments) into a fixed ring inside the queue; the consumer
// runs the records in order. push() returns at once; push_and_ret() and
// push_and_sync() wait on one of eight sync semaphores until the consumer has
// run the command (and stored its result).
//
// Two modes, chosen at construction:
//   - with the signalling semaphore: a dedicated consumer thread calls
//     wait_and_flush_one(), which sleeps until a command is queued;
//   - without it: the owner runs flush_all() at points of its choosing.
//
// Ring entry: an 8-byte header whose first 4 bytes hold the record's size,
// then the record. Every entry starts on an 8-byte boundary, so records are
// constructed aligned. A size of 0 is the wrap marker: the next entry is at 0.
// The writer never lets write_ptr reach read_ptr from behind, so equal
// positions always mean an empty ring.
//
// Locking: the recursive mutex guards the ring, both positions and the sync
// semaphores' in_use flags. Commands run with it held, so the consumer may
// queue further commands itself. Producers post and wait on semaphores outside
// it. A full ring or eight busy sync semaphores make the producer sleep in
// 1 ms steps without the lock.
//
// A producer about to block, for its result or for room in a full ring,
// wakes a served wait (core/os/served_wait.h) first: the consumer may be
// blocked in one, serving this queue while it waits.
//
// The consuming thread (the last one to flush) never waits on itself: when it
// pushes into a full ring, or calls push_and_ret/push_and_sync, it would wait
// for a flush only it can do. Those calls are reported and refused instead
// (nothing is queued, a result is left untouched). A record that could never
// fit the ring is refused at compile time.

#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/served_wait.h"
#include "core/typedefs.h"

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

// The type an argument is stored as: const and reference removed. A pointer
// stays a pointer (the pointee is not copied).
template <class T>
struct GetSimpleTypeT {
	typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type type_t;
};

class CommandQueueMT {
	struct SyncSemaphore {
		Semaphore *sem = nullptr; // owned by the queue
		bool in_use = false; // a waiting producer holds it
	};

	struct CommandBase {
		virtual void call() = 0;
		virtual ~CommandBase() {}
	};

	// What a member-function pointer takes and returns, const or not.
	template <class M>
	struct MethodTraits;
	template <class T, class R, class... P>
	struct MethodTraits<R (T::*)(P...)> {
		typedef R ret_t;
		typedef std::tuple<typename GetSimpleTypeT<P>::type_t...> args_t;
	};
	template <class T, class R, class... P>
	struct MethodTraits<R (T::*)(P...) const> {
		typedef R ret_t;
		typedef std::tuple<typename GetSimpleTypeT<P>::type_t...> args_t;
	};

	// The fields every record holds. The arguments are stored as the
	// method's parameter types, converted on the producer's thread, so the
	// producer may change or free its own copies as soon as push returns.
	template <class T, class M>
	struct CommandData {
		typedef typename MethodTraits<M>::args_t Args;
		static constexpr size_t ARG_COUNT = std::tuple_size<Args>::value;

		T *instance;
		M method;
		Args args;

		template <class... A>
		CommandData(T *p_instance, M p_method, A &&...p_args) :
				instance(p_instance),
				method(p_method),
				args(std::forward<A>(p_args)...) {}

		template <size_t... I>
		decltype(auto) invoke(std::index_sequence<I...>) {
			return (instance->*method)(std::get<I>(args)...);
		}
		decltype(auto) invoke() { return invoke(std::make_index_sequence<ARG_COUNT>()); }
	};

	// push: runs the call, nothing else.
	template <class T, class M>
	struct Command : public CommandBase {
		CommandData<T, M> data;

		template <class... A>
		Command(T *p_instance, M p_method, A &&...p_args) :
				data(p_instance, p_method, std::forward<A>(p_args)...) {}
		void call() override { data.invoke(); }
	};

	// push_and_ret: stores the result, then releases the waiting producer.
	template <class T, class M, class R>
	struct CommandRet : public CommandBase {
		CommandData<T, M> data;
		R *ret;
		SyncSemaphore *sync;

		template <class... A>
		CommandRet(T *p_instance, M p_method, R *r_ret, SyncSemaphore *p_sync, A &&...p_args) :
				data(p_instance, p_method, std::forward<A>(p_args)...),
				ret(r_ret),
				sync(p_sync) {}
		void call() override {
			*ret = data.invoke();
			sync->sem->post(); // the producer frees the semaphore (_wait_sync)
		}
	};

	// push_and_sync: releases the waiting producer once the call returned.
	template <class T, class M>
	struct CommandSync : public CommandBase {
		CommandData<T, M> data;
		SyncSemaphore *sync;

		template <class... A>
		CommandSync(T *p_instance, M p_method, SyncSemaphore *p_sync, A &&...p_args) :
				data(p_instance, p_method, std::forward<A>(p_args)...),
				sync(p_sync) {}
		void call() override {
			data.invoke();
			sync->sem->post();
		}
	};

	enum {
		COMMAND_MEM_SIZE_KB = 256,
		COMMAND_MEM_SIZE = COMMAND_MEM_SIZE_KB * 1024,
		SYNC_SEMAPHORES = 8,
		ENTRY_ALIGN = 8, // entry start and record alignment
		HEADER_SIZE = 8 // the size word, padded to ENTRY_ALIGN
	};

	alignas(ENTRY_ALIGN) uint8_t command_mem[COMMAND_MEM_SIZE];
	uint32_t read_ptr = 0; // next entry to run
	uint32_t write_ptr = 0; // where the next entry goes; == read_ptr: empty
	SyncSemaphore sync_sems[SYNC_SEMAPHORES];
	Mutex *mutex = nullptr; // recursive; owned
	Semaphore *sync = nullptr; // posted once per command; null without signalling
	uint64_t consumer_id = 0; // the thread that last flushed; 0: none yet (lock held)

	// Called with the lock held: records the calling thread as the consumer.
	void _mark_consumer();
	// Called with the lock held: true on the consuming thread.
	bool _is_consumer() const;
	// Reported, with the lock held, when the consumer would wait on itself.
	static void _report_consumer_wait();

	// Room for an S-byte record (lock held): the record's address, or null
	// when the ring is full.
	void *_reserve(uint32_t p_size);

	template <class C, class... A>
	C *allocate(A &&...p_args) {
		static_assert(alignof(C) <= ENTRY_ALIGN, "command record needs a stricter alignment than the ring gives");
		// The record, its header and the wrap marker must fit an empty ring
		// with a byte to spare, or no amount of waiting would make room.
		static_assert(sizeof(C) + HEADER_SIZE + ENTRY_ALIGN < COMMAND_MEM_SIZE, "command record is larger than the ring");
		void *mem = _reserve(sizeof(C));
		return mem ? new (mem) C(std::forward<A>(p_args)...) : nullptr;
	}

	// Reserves and constructs a record, returning with the lock held; waits
	// in 1 ms steps, without the lock, while the ring is full. On the
	// consuming thread a full ring is refused: null, with the lock released.
	template <class C, class... A>
	C *allocate_and_lock(A &&...p_args) {
		while (true) {
			lock();
			C *cmd = allocate<C>(std::forward<A>(p_args)...);
			if (cmd)
				return cmd;
			if (_is_consumer()) {
				_report_consumer_wait();
				unlock();
				return nullptr;
			}
			unlock();
			ServedWait::wake();
			wait_for_flush();
		}
	}

	// Called with the lock held, after a record is complete: releases the
	// lock and wakes the consumer.
	void _commit() {
		unlock();
		if (sync)
			sync->post();
	}

	CommandQueueMT(const CommandQueueMT &) = delete;
	CommandQueueMT &operator=(const CommandQueueMT &) = delete;

public:
	// Queues p_instance->p_method(p_args...) and returns at once.
	template <class T, class M, class... A>
	void push(T *p_instance, M p_method, A &&...p_args) {
		typedef Command<T, M> C;
		static_assert(sizeof...(A) == CommandData<T, M>::ARG_COUNT, "argument count does not match the method");
		if (allocate_and_lock<C>(p_instance, p_method, std::forward<A>(p_args)...))
			_commit();
	}

	// Queues the call and returns once the consumer has run it and stored
	// its result in *r_ret. The last argument is r_ret.
	template <class T, class M, class... A>
	void push_and_ret(T *p_instance, M p_method, A &&...p_args_and_ret) {
		static_assert(sizeof...(A) == CommandData<T, M>::ARG_COUNT + 1, "push_and_ret takes the method's arguments, then the result pointer");
		_push_and_ret(p_instance, p_method, std::forward_as_tuple(std::forward<A>(p_args_and_ret)...), std::make_index_sequence<sizeof...(A) - 1>());
	}

	// Queues the call and returns once the consumer has run it.
	template <class T, class M, class... A>
	void push_and_sync(T *p_instance, M p_method, A &&...p_args) {
		typedef CommandSync<T, M> C;
		static_assert(sizeof...(A) == CommandData<T, M>::ARG_COUNT, "argument count does not match the method");
		SyncSemaphore *ss = _alloc_sync_sem();
		if (!ss)
			return; // reported, nothing queued
		if (!allocate_and_lock<C>(p_instance, p_method, ss, std::forward<A>(p_args)...)) {
			_free_sync_sem(ss);
			return;
		}
		_commit();
		_wait_sync(ss);
	}

	// Runs the next command; false when the ring is empty. The caller holds
	// the lock.
	bool flush_one();
	// For the consumer thread with signalling: sleeps until a command is
	// queued, then runs one.
	void wait_and_flush_one();
	// Without signalling: runs every pending command, including those the
	// commands queue.
	void flush_all();

	void lock();
	void unlock();
	// Sleeps 1 ms.
	void wait_for_flush();

	// With p_sync, the signalling semaphore is made as well.
	explicit CommandQueueMT(bool p_sync);
	// Commands still queued are destroyed without being run.
	~CommandQueueMT();

private:
	// Marks the first free sync semaphore in use and returns it; sleeps in
	// 1 ms steps, without the lock, while all eight are busy. Null (reported)
	// when the platform gave no semaphores, or on the consuming thread.
	SyncSemaphore *_alloc_sync_sem();
	// Gives back a semaphore whose command was never queued.
	void _free_sync_sem(SyncSemaphore *p_ss);
	// Waits until the consumer has run the command, then frees p_ss. Freed
	// here, not by the consumer: a semaphore freed as soon as it is posted
	// could be taken by another producer whose wait would consume this
	// post, returning before its own command ran.
	void _wait_sync(SyncSemaphore *p_ss);

	template <class T, class M, class Tuple, size_t... I>
	void _push_and_ret(T *p_instance, M p_method, Tuple &&p_args, std::index_sequence<I...>) {
		typedef typename std::remove_reference<typename std::tuple_element<sizeof...(I), typename std::remove_reference<Tuple>::type>::type>::type RetPtr;
		static_assert(std::is_pointer<RetPtr>::value, "the last argument of push_and_ret is the result pointer");
		typedef typename std::remove_pointer<RetPtr>::type R;
		typedef CommandRet<T, M, R> C;

		R *r_ret = std::get<sizeof...(I)>(p_args);
		// Taken before the record is made: the consumer may run the record
		// as soon as the lock is released, and it needs the semaphore then.
		SyncSemaphore *ss = _alloc_sync_sem();
		if (!ss)
			return; // reported, nothing queued
		if (!allocate_and_lock<C>(p_instance, p_method, r_ret, ss, std::get<I>(std::forward<Tuple>(p_args))...)) {
			_free_sync_sem(ss);
			return;
		}
		_commit();
		_wait_sync(ss);
	}
};

#endif // VARLO_CORE_COMMAND_QUEUE_MT_H
