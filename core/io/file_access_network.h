/*************************************************************************/
/*  file_access_network.h                                                */
/*************************************************************************/
#ifndef VARLO_CORE_IO_FILE_ACCESS_NETWORK_H
#define VARLO_CORE_IO_FILE_ACCESS_NETWORK_H

// Project files read from a file server over one TCP connection: the client
// owns the connection and a worker thread that routes every reply to the
// open file it belongs to, by the file's id.
//
// Replies are matched to requests, not counted by wake-ups: the client keeps
// the number of replies the server owes (one per open, exists or
// modification-time request, and one per block request, kept per file id),
// and its worker reads replies for as long as any is owed, each read under
// the reply time-out. A reply that answers no request (a block never asked
// for, an open answer to a file not opening) is a protocol error, which ends
// the connection and with it every wait. A page reader's wait ends with its
// page, or once every block its file asked for is in (the page's answer was
// unusable), or with the connection; a request's wait with its reply or
// the connection. None outlasts the reply time-out of a silent server.

#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <atomic>

class FileAccessNetwork;

class FileAccessNetworkClient {
	struct BlockRequest {
		int id = 0;
		uint64_t offset = 0;
		int size = 0;
	};

	// The block requests of one file id not answered yet.
	struct OwedBlocks {
		int queued = 0; // not sent yet
		int sent = 0; // sent, their replies owed
	};

	List<BlockRequest> block_requests;
	Semaphore *sem = nullptr;
	Thread *thread = nullptr;
	// Set by the owner to stop the worker; read by the worker between replies.
	std::atomic<bool> quit{ false };
	Mutex *mutex = nullptr;
	Mutex *blockrequest_mutex = nullptr;
	Map<int, FileAccessNetwork *> accesses;
	// Replies the server owes (under the connection lock), and the block
	// requests not answered yet per file id, also for files closed or gone
	// since (under blockrequest_mutex).
	int owed = 0;
	Map<int, OwedBlocks> owed_blocks;
	Ref<StreamPeerTCP> client;
	std::atomic<int> reply_timeout_msec{ REPLY_TIMEOUT_MSEC };
	int last_id = 0;
	int lockcount = 0;
	// Set by the worker when the connection fails; every wait of a file ends
	// then instead of blocking for ever.
	bool lost = false;
	// Set by whichever read found the server silent for the reply time-out
	// (connect's, then only the worker's).
	bool stalled = false;

	void _thread_func();
	static void _thread_func(void *s);
	// Sends the queued block requests; with the connection lock held.
	void _send_block_requests();
	// Reads one reply; false when the connection is gone or speaks nonsense.
	bool _read_response();
	// Hands a reply to the request it answers; false when it answers none.
	// With the connection lock held.
	bool _route_response(int p_id, int p_response, int p_status, int64_t p_value, int64_t p_offset, const Vector<uint8_t> &p_block);
	void _lose_connection();

	void put_32(int p_32);
	void put_64(int64_t p_64);
	// Reads of a reply: false when the connection fails or the server has
	// sent nothing for the reply time-out (which is reported).
	bool get_bytes(uint8_t *p_dst, int p_bytes);
	bool get_32(int &r_32);
	bool get_64(int64_t &r_64);
	void put_path(const String &p_path);
	void lock_mutex();
	void unlock_mutex();

	friend class FileAccessNetwork;
	static FileAccessNetworkClient *singleton;

public:
	static FileAccessNetworkClient *get_singleton() { return singleton; }

	// How long connect waits for the server to accept, in milliseconds.
	static const int CONNECT_TIMEOUT_MSEC = 3000;
	// How long an awaited reply (the password's answer included) may go
	// without a byte, in milliseconds, before the connection is taken as
	// lost; a slow reply that keeps coming is waited for. A request's write
	// that finds the connection full waits as long for the server to take
	// a byte.
	static const int REPLY_TIMEOUT_MSEC = 30000;

	// For tests: a shorter reply time-out; at least 1 ms. The writes take
	// the one set when connect is called.
	void set_reply_timeout_msec(int p_msec);

	// ERR_CANT_CONNECT when the server cannot be reached within the time-out
	// or does not take or answer the password within the reply time-out,
	// ERR_INVALID_PARAMETER when it refuses the password.
	Error connect(const String &p_host, int p_port, const String &p_password = String());

	FileAccessNetworkClient();
	~FileAccessNetworkClient();
};

class FileAccessNetwork : public FileAccess {
	// The client this file talks through; cleared when the client goes, so
	// that a file outliving it fails its calls instead of reaching it.
	FileAccessNetworkClient *nc = nullptr;
	Semaphore *sem = nullptr;
	Semaphore *page_sem = nullptr;
	Mutex *buffer_mutex = nullptr;
	bool opened = false;
	uint64_t total_size = 0;
	mutable uint64_t pos = 0;
	int id = -1;
	mutable bool eof_flag = false;
	mutable int last_page = -1;
	mutable const uint8_t *last_page_buff = nullptr;
	uint32_t page_size = 65536;
	int read_ahead = 4;
	mutable int waiting_on_page = -1;

	struct Page {
		bool queued = false;
		Vector<uint8_t> buffer;
	};

	mutable Vector<Page> pages;
	// How many pages are asked for and still missing; under buffer_mutex.
	mutable int pages_queued = 0;
	Error response = OK;
	uint64_t exists_modtime = 0;
	// The reply code this file's open, exists or modification-time request
	// waits for, -1 when none; under the client's connection lock.
	int awaiting = -1;

	friend class FileAccessNetworkClient;
	void _queue_page(int p_page) const;
	void _respond(uint64_t p_len, Error p_status);
	void _set_block(uint64_t p_offset, const Vector<uint8_t> &p_block);
	// Every block asked for has been answered: a page still missing will
	// not come, so it may be asked for again, and its reader wakes.
	void _settle_pages();
	void _register_new_id();
	// Sends a request naming p_path that waits for the reply p_response,
	// and waits for it; false when there is no connection (or it was lost
	// before the reply came).
	bool _ask(int p_command, int p_response, const String &p_path);
	// Whether the client is gone or its connection lost; takes its lock.
	bool _cut_off() const;

public:
	enum Command {
		COMMAND_OPEN_FILE,
		COMMAND_READ_BLOCK,
		COMMAND_CLOSE,
		COMMAND_FILE_EXISTS,
		COMMAND_GET_MODTIME,
	};

	enum Response {
		RESPONSE_OPEN,
		RESPONSE_DATA,
		RESPONSE_FILE_EXISTS,
		RESPONSE_GET_MODTIME,
	};

	// A file needing more pages than this is refused: its length comes from
	// the peer and sizes the page table.
	static const int MAX_PAGES = 1 << 20;
	static const uint32_t MAX_PAGE_SIZE = 1 << 24;

	virtual Error _open(const String &p_path, int p_mode_flags);
	virtual void close();
	virtual bool is_open() const;
	virtual void seek(uint64_t p_position);
	virtual void seek_end(int64_t p_position = 0);
	virtual uint64_t get_pos() const;
	virtual uint64_t get_len() const;
	virtual bool eof_reached() const;
	virtual uint8_t get_8() const;
	virtual int get_buffer(uint8_t *p_dst, int p_length) const;
	virtual Error get_error() const;
	virtual void store_8(uint8_t p_dest);
	virtual bool file_exists(const String &p_path);
	virtual uint64_t _get_modified_time(const String &p_file);

	FileAccessNetwork();
	~FileAccessNetwork();
};

#endif // VARLO_CORE_IO_FILE_ACCESS_NETWORK_H
