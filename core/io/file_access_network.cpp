/*************************************************************************/
/*  file_access_network.cpp                                              */
/*************************************************************************/
#include "core/io/file_access_network.h"

#include "core/globals.h"
#include "core/io/ip.h"
#include "core/os/os.h"

FileAccessNetworkClient *FileAccessNetworkClient::singleton = nullptr;

void FileAccessNetworkClient::lock_mutex() {
	mutex->lock();
	lockcount++;
}

void FileAccessNetworkClient::unlock_mutex() {
	lockcount--;
	mutex->unlock();
}

void FileAccessNetworkClient::set_reply_timeout_msec(int p_msec) {
	ERR_FAIL_COND(p_msec < 1);
	reply_timeout_msec = p_msec;
}

void FileAccessNetworkClient::put_32(int p_32) {
	uint8_t buf[4];
	for (int i = 0; i < 4; i++)
		buf[i] = uint8_t(uint32_t(p_32) >> (8 * i));
	client->put_data(buf, 4);
}

void FileAccessNetworkClient::put_64(int64_t p_64) {
	uint8_t buf[8];
	for (int i = 0; i < 8; i++)
		buf[i] = uint8_t(uint64_t(p_64) >> (8 * i));
	client->put_data(buf, 8);
}

bool FileAccessNetworkClient::get_bytes(uint8_t *p_dst, int p_bytes) {
	// Every read waits for a reply that is owed, so a server that stays
	// connected but sends nothing would otherwise hold the reader for ever.
	Error err = client->get_data_idle_limit(p_dst, p_bytes, reply_timeout_msec);
	if (err == ERR_TIMEOUT) {
		ERR_PRINT("The remote file system server stopped answering.");
		stalled = true;
	}
	return err == OK;
}

bool FileAccessNetworkClient::get_32(int &r_32) {
	uint8_t buf[4];
	r_32 = 0;
	if (!get_bytes(buf, 4))
		return false;
	uint32_t v = 0;
	for (int i = 0; i < 4; i++)
		v |= uint32_t(buf[i]) << (8 * i);
	r_32 = int(v);
	return true;
}

bool FileAccessNetworkClient::get_64(int64_t &r_64) {
	uint8_t buf[8];
	r_64 = 0;
	if (!get_bytes(buf, 8))
		return false;
	uint64_t v = 0;
	for (int i = 0; i < 8; i++)
		v |= uint64_t(buf[i]) << (8 * i);
	r_64 = int64_t(v);
	return true;
}

// The server is asked only for project paths: a "res://" path that stays
// inside the project. Anything else ("res://../x", a plain file-system
// path) would let the program read the server's other files.
static bool _remote_path_allowed(const String &p_path) {
	if (!p_path.begins_with("res://"))
		return false;
	return path_stays_inside(String(), p_path.substr(6, p_path.length() - 6));
}

void FileAccessNetworkClient::put_path(const String &p_path) {
	CharString cs = p_path.utf8();
	put_32(cs.length());
	client->put_data((const uint8_t *)cs.get_data(), cs.length());
}

void FileAccessNetworkClient::_lose_connection() {
	// Called with the connection lock held: no file can come or go meanwhile,
	// and no request is being written. The socket is closed, so that a
	// server which stalled sees the end and nothing more is sent to it.
	lost = true;
	client->disconnect();
	for (Map<int, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
		E->get()->sem->post();
		E->get()->page_sem->post();
	}
}

bool FileAccessNetworkClient::_read_response() {
	// Only this thread reads the connection, so the reply is read without the
	// connection lock: a thread writing a request (a close, another open)
	// never waits on a server that has not answered yet. The lock is taken
	// only to route what was read.
	int id, response;
	if (!get_32(id) || !get_32(response))
		return false;

	int status = OK;
	int64_t value = 0;
	int64_t offset = 0;
	Vector<uint8_t> block;
	switch (response) {
		case FileAccessNetwork::RESPONSE_OPEN: {
			if (!get_32(status))
				return false;
			if (status == OK && !get_64(value))
				return false;
		} break;
		case FileAccessNetwork::RESPONSE_DATA: {
			int size;
			if (!get_64(offset) || !get_32(size))
				return false;
			// No page is larger than this: a bigger block is not allocated,
			// and the stream cannot be trusted after it.
			if (size < 0 || uint32_t(size) > FileAccessNetwork::MAX_PAGE_SIZE) {
				ERR_PRINT("A remote file system block is larger than a page.");
				return false;
			}
			block.resize(size);
			if (size && !get_bytes(block.ptr(), size))
				return false;
		} break;
		case FileAccessNetwork::RESPONSE_FILE_EXISTS: {
			int exists;
			if (!get_32(exists))
				return false;
			value = exists != 0;
		} break;
		case FileAccessNetwork::RESPONSE_GET_MODTIME: {
			if (!get_64(value))
				return false;
		} break;
		default: {
			// Nothing follows an unknown code, so the stream cannot be read on.
			ERR_PRINT("A remote file system reply has an unknown code.");
			return false;
		}
	}

	lock_mutex();
	FileAccessNetwork *fa = accesses.has(id) ? accesses[id] : nullptr;
	bool ok = true;
	if (!fa) {
		// Blocks for a file that is gone are dropped; any other reply must
		// answer a request of an existing file.
		if (response != FileAccessNetwork::RESPONSE_DATA) {
			ERR_PRINT("A remote file system reply names a file that is not open.");
			ok = false;
		}
	} else if (response == FileAccessNetwork::RESPONSE_DATA) {
		fa->_set_block(uint64_t(offset), block);
	} else {
		if (response == FileAccessNetwork::RESPONSE_OPEN)
			fa->_respond(uint64_t(value), Error(status));
		else
			fa->exists_modtime = uint64_t(value);
		fa->sem->post();
	}
	unlock_mutex();
	return ok;
}

void FileAccessNetworkClient::_thread_func() {
	client->set_nodelay(true);
	while (!quit) {
		sem->wait();
		if (quit)
			break;

		lock_mutex();
		blockrequest_mutex->lock();
		while (block_requests.size()) {
			const BlockRequest &br = block_requests.front()->get();
			put_32(br.id);
			put_32(FileAccessNetwork::COMMAND_READ_BLOCK);
			put_64(int64_t(br.offset));
			put_32(br.size);
			block_requests.pop_front();
		}
		blockrequest_mutex->unlock();
		unlock_mutex();

		if (!_read_response()) {
			lock_mutex();
			_lose_connection();
			unlock_mutex();
			break;
		}
	}
}

void FileAccessNetworkClient::_thread_func(void *s) {
	static_cast<FileAccessNetworkClient *>(s)->_thread_func();
}

Error FileAccessNetworkClient::connect(const String &p_host, int p_port, const String &p_password) {
	// Cut to 16 bits, a port out of range would reach another one.
	ERR_FAIL_COND_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	IP_Address ip;
	if (!IP_Address::parse(p_host, &ip))
		ip = IP::get_singleton()->resolve_hostname(p_host);

	Error err = client->connect(ip, p_port);
	ERR_FAIL_COND_V(err, err);
	// A host that never answers (a dropped SYN, a full accept queue) would
	// otherwise hold start-up for as long as the peer stays connecting.
	uint64_t deadline = OS::get_singleton()->get_ticks_msec() + CONNECT_TIMEOUT_MSEC;
	while (client->get_status() == StreamPeerTCP::STATUS_CONNECTING && OS::get_singleton()->get_ticks_msec() < deadline)
		OS::get_singleton()->delay_usec(1000);

	if (client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		client->disconnect();
		return ERR_CANT_CONNECT;
	}

	// The password goes only to the peer: it is never printed.
	CharString cs = p_password.utf8();
	put_32(cs.length());
	client->put_data((const uint8_t *)cs.get_data(), cs.length());

	int result;
	if (!get_32(result) || result != 0) {
		client->disconnect();
		return stalled ? ERR_CANT_CONNECT : ERR_INVALID_PARAMETER;
	}

	thread = Thread::create(_thread_func, this);
	return OK;
}

FileAccessNetworkClient::FileAccessNetworkClient() {
	sem = Semaphore::create();
	mutex = Mutex::create(true);
	blockrequest_mutex = Mutex::create(true);
	client = StreamPeerTCP::create_ref();
	singleton = this;
}

FileAccessNetworkClient::~FileAccessNetworkClient() {
	if (thread) {
		quit = true;
		sem->post();
		Thread::wait_to_finish(thread);
		memdelete(thread);
	}
	memdelete(blockrequest_mutex);
	memdelete(mutex);
	memdelete(sem);
	if (singleton == this)
		singleton = nullptr;
}

/*************************************************************************/

void FileAccessNetwork::_set_block(uint64_t p_offset, const Vector<uint8_t> &p_block) {
	uint64_t page = p_offset / page_size;
	bool fits = page < uint64_t(pages.size()) && p_offset % page_size == 0;
	if (fits) {
		uint64_t expected = page + 1 < uint64_t(pages.size()) ? page_size : total_size - page * page_size;
		fits = uint64_t(p_block.size()) == expected;
	}

	buffer_mutex->lock();
	if (fits) {
		pages[page].buffer = p_block;
		pages[page].queued = false;
	} else {
		ERR_PRINT("A remote file system block does not fit the file's pages: dropped.");
	}
	// A dropped block still wakes the reader waiting for that page, which
	// then finds it missing rather than waiting for ever.
	bool wake = waiting_on_page >= 0 && uint64_t(waiting_on_page) == page;
	if (wake)
		waiting_on_page = -1;
	buffer_mutex->unlock();
	if (wake)
		page_sem->post();
}

void FileAccessNetwork::_respond(uint64_t p_len, Error p_status) {
	response = p_status;
	if (response != OK)
		return;
	uint64_t count = (p_len + page_size - 1) / page_size;
	if (p_len > uint64_t(MAX_PAGES) * page_size || count > uint64_t(MAX_PAGES)) {
		ERR_PRINT("A remote file is too long to be read.");
		response = ERR_FILE_CORRUPT;
		return;
	}
	opened = true;
	total_size = p_len;
	buffer_mutex->lock();
	pages.resize(int(count));
	buffer_mutex->unlock();
}

void FileAccessNetwork::_register_new_id() {
	// Called with the connection lock held. A fresh id on every open keeps
	// blocks still owed for what this object read before out of its pages.
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (id >= 0)
		nc->accesses.erase(id);
	id = nc->last_id++;
	nc->accesses[id] = this;
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags != READ, ERR_UNAVAILABLE);
	if (opened)
		close();
	ERR_FAIL_COND_V(!_remote_path_allowed(p_path), ERR_FILE_BAD_PATH);

	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	if (nc->lost) {
		nc->unlock_mutex();
		return ERR_CANT_CONNECT;
	}
	_register_new_id();
	nc->put_32(id);
	nc->put_32(COMMAND_OPEN_FILE);
	nc->put_path(p_path);
	pos = 0;
	eof_flag = false;
	last_page = -1;
	last_page_buff = nullptr;
	nc->unlock_mutex();

	nc->sem->post();
	sem->wait();
	if (nc->lost && !opened)
		return ERR_CANT_CONNECT;
	return response;
}

void FileAccessNetwork::close() {
	if (!opened)
		return;
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	nc->put_32(id);
	nc->put_32(COMMAND_CLOSE);
	buffer_mutex->lock();
	pages.resize(0);
	buffer_mutex->unlock();
	opened = false;
	nc->unlock_mutex();
}

bool FileAccessNetwork::is_open() const {
	return opened;
}

void FileAccessNetwork::seek(uint64_t p_position) {
	ERR_FAIL_COND(!opened);
	eof_flag = p_position > total_size;
	pos = p_position > total_size ? total_size : p_position;
}

void FileAccessNetwork::seek_end(int64_t p_position) {
	seek(total_size + p_position);
}

uint64_t FileAccessNetwork::get_pos() const {
	ERR_FAIL_COND_V(!opened, 0);
	return pos;
}

uint64_t FileAccessNetwork::get_len() const {
	ERR_FAIL_COND_V(!opened, 0);
	return total_size;
}

bool FileAccessNetwork::eof_reached() const {
	ERR_FAIL_COND_V(!opened, false);
	return eof_flag;
}

uint8_t FileAccessNetwork::get_8() const {
	uint8_t v = 0;
	get_buffer(&v, 1);
	return v;
}

void FileAccessNetwork::_queue_page(int p_page) const {
	if (p_page >= pages.size())
		return;
	if (pages[p_page].buffer.size() || pages[p_page].queued)
		return;
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->blockrequest_mutex->lock();
	FileAccessNetworkClient::BlockRequest br;
	br.id = id;
	br.offset = uint64_t(p_page) * page_size;
	br.size = int(page_size);
	nc->block_requests.push_back(br);
	pages[p_page].queued = true;
	nc->blockrequest_mutex->unlock();
	nc->sem->post();
}

int FileAccessNetwork::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(p_length < 0, -1);
	if (!opened)
		return 0;
	if (pos + p_length > total_size)
		eof_flag = true;
	if (pos + p_length >= total_size)
		p_length = int(total_size - pos);

	for (int i = 0; i < p_length; i++) {
		int page = int(pos / page_size);
		if (page != last_page) {
			buffer_mutex->lock();
			if (pages[page].buffer.empty()) {
				waiting_on_page = page;
				for (int j = 0; j < read_ahead; j++)
					_queue_page(page + j);
				buffer_mutex->unlock();
				// Once the connection is lost no block comes and nothing
				// wakes this reader again: the wake-up the loss gave was
				// spent by an earlier read. Until then, the loss wakes it.
				FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
				nc->lock_mutex();
				bool gone = nc->lost;
				nc->unlock_mutex();
				if (!gone)
					page_sem->wait();
				buffer_mutex->lock();
				bool present = !pages[page].buffer.empty();
				waiting_on_page = -1;
				if (!present)
					pages[page].queued = false; // asked for again by the next read
				buffer_mutex->unlock();
				if (!present) {
					ERR_PRINT("A remote file page could not be read.");
					return i;
				}
			} else {
				for (int j = 0; j < read_ahead; j++)
					_queue_page(page + j);
				buffer_mutex->unlock();
			}
			last_page_buff = pages[page].buffer.ptr();
			last_page = page;
		}
		p_dst[i] = last_page_buff[pos - uint64_t(page) * page_size];
		pos++;
	}
	return p_length;
}

Error FileAccessNetwork::get_error() const {
	return pos == total_size ? ERR_FILE_EOF : OK;
}

void FileAccessNetwork::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

bool FileAccessNetwork::file_exists(const String &p_path) {
	ERR_FAIL_COND_V(!_remote_path_allowed(p_path), false);
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	if (nc->lost) {
		nc->unlock_mutex();
		return false;
	}
	nc->put_32(id);
	nc->put_32(COMMAND_FILE_EXISTS);
	nc->put_path(p_path);
	nc->unlock_mutex();
	nc->sem->post();
	sem->wait();
	return !nc->lost && exists_modtime != 0;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	ERR_FAIL_COND_V(!_remote_path_allowed(p_file), 0);
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	if (nc->lost) {
		nc->unlock_mutex();
		return 0;
	}
	nc->put_32(id);
	nc->put_32(COMMAND_GET_MODTIME);
	nc->put_path(p_file);
	nc->unlock_mutex();
	nc->sem->post();
	sem->wait();
	return nc->lost ? 0 : exists_modtime;
}

FileAccessNetwork::FileAccessNetwork() {
	sem = Semaphore::create();
	page_sem = Semaphore::create();
	buffer_mutex = Mutex::create(true);
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	_register_new_id();
	nc->unlock_mutex();
	int ps = GLOBAL_DEF("remote_fs/page_size", 65536);
	// A page size below 1 would divide by zero; above 16 MiB it is no page.
	if (ps < 1 || ps > int(MAX_PAGE_SIZE)) {
		ERR_PRINT("remote_fs/page_size is out of range: 65536 is used.");
		ps = 65536;
	}
	page_size = uint32_t(ps);
	read_ahead = GLOBAL_DEF("remote_fs/page_read_ahead", 4);
	if (read_ahead < 1)
		read_ahead = 1;
	GLOBAL_DEF("remote_fs/max_pages", 20);
}

FileAccessNetwork::~FileAccessNetwork() {
	close();
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->lock_mutex();
	nc->accesses.erase(id);
	nc->unlock_mutex();
	memdelete(sem);
	memdelete(page_sem);
	memdelete(buffer_mutex);
}
