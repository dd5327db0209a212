/*************************************************************************/
/*  file_access_network.cpp                                              */
/*************************************************************************/
#include "core/io/file_access_network.h"

#include "core/globals.h"
#include "core/io/ip.h"
#include "core/os/os.h"
#include "core/print_string.h"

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
	print_line("put32: " + itos(p_32));
}

void FileAccessNetworkClient::put_64(int64_t p_64) {
	uint8_t buf[8];
	for (int i = 0; i < 8; i++)
		buf[i] = uint8_t(uint64_t(p_64) >> (8 * i));
	client->put_data(buf, 8);
	print_line("put64: " + itos(p_64));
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
			// The status becomes an Error: a value that is none cannot be
			// taken, and what follows it (a length or not) is unknown.
			if (status < OK || status > ERR_OMFG_THIS_IS_VERY_VERY_BAD) {
				ERR_PRINT("A remote file system reply has an unknown status.");
				return false;
			}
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
	bool ok = _route_response(id, response, status, value, offset, block);
	unlock_mutex();
	return ok;
}

bool FileAccessNetworkClient::_route_response(int p_id, int p_response, int p_status, int64_t p_value, int64_t p_offset, const Vector<uint8_t> &p_block) {
	FileAccessNetwork *fa = accesses.has(p_id) ? accesses[p_id] : nullptr;
	if (p_response == FileAccessNetwork::RESPONSE_DATA) {
		// Blocks owed to a file that is gone are dropped; a block nobody
		// asked for would stand in for one still owed.
		blockrequest_mutex->lock();
		Map<int, OwedBlocks>::Element *E = owed_blocks.find(p_id);
		bool asked = E && E->get().sent > 0;
		bool settled = false;
		if (asked) {
			E->get().sent--;
			settled = E->get().sent == 0 && E->get().queued == 0;
			if (settled)
				owed_blocks.erase(E);
		}
		blockrequest_mutex->unlock();
		if (!asked) {
			ERR_PRINT("A remote file system reply answers no request.");
			return false;
		}
		owed--;
		if (fa) {
			fa->_set_block(uint64_t(p_offset), p_block);
			if (settled)
				fa->_settle_pages();
		}
		return true;
	}
	// Any other reply must answer the request its file waits for.
	if (!fa) {
		ERR_PRINT("Condition ' !accesses.has(id) ' is true.");
		return false;
	}
	if (fa->awaiting != p_response) {
		ERR_PRINT("A remote file system reply answers no request.");
		return false;
	}
	fa->awaiting = -1;
	owed--;
	if (p_response == FileAccessNetwork::RESPONSE_OPEN)
		fa->_respond(uint64_t(p_value), Error(p_status));
	else
		fa->exists_modtime = uint64_t(p_value);
	fa->sem->post();
	return true;
}

void FileAccessNetworkClient::_send_block_requests() {
	blockrequest_mutex->lock();
	while (block_requests.size()) {
		const BlockRequest &br = block_requests.front()->get();
		put_32(br.id);
		put_32(FileAccessNetwork::COMMAND_READ_BLOCK);
		put_64(int64_t(br.offset));
		put_32(br.size);
		OwedBlocks &o = owed_blocks[br.id];
		o.queued--;
		o.sent++;
		owed++;
		block_requests.pop_front();
	}
	blockrequest_mutex->unlock();
}

void FileAccessNetworkClient::_thread_func() {
	client->set_nodelay(true);
	while (!quit) {
		lock_mutex();
		_send_block_requests();
		bool waiting = owed > 0;
		unlock_mutex();

		// Nothing owed: sleep until a request is made (or the client goes).
		// Every request posts once; posts that come while replies are read
		// only make this loop look again.
		if (!waiting) {
			sem->wait();
			continue;
		}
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

	// Requests are written under the connection lock, which the reader
	// needs to give up on a server that stopped answering: a server that
	// takes nothing for as long as a reply may go without a byte is
	// dropped, so no write waits on it for longer.
	client->set_write_idle_limit(reply_timeout_msec);

	// The password goes only to the peer: it is never printed.
	CharString cs = p_password.utf8();
	put_32(cs.length());
	Error sent = client->put_data((const uint8_t *)cs.get_data(), cs.length());

	int result;
	if (sent != OK || !get_32(result) || result != 0) {
		client->disconnect();
		return (sent != OK || stalled) ? ERR_CANT_CONNECT : ERR_INVALID_PARAMETER;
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
	// Files may outlive the client (a resource still holding one): each is
	// cut off, so that its later calls fail instead of reaching this one.
	for (Map<int, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next())
		E->get()->nc = nullptr;
	memdelete(blockrequest_mutex);
	memdelete(mutex);
	memdelete(sem);
	if (singleton == this)
		singleton = nullptr;
}

/*************************************************************************/

void FileAccessNetwork::_set_block(uint64_t p_offset, const Vector<uint8_t> &p_block) {
	// The pages are looked at under their lock: a close on the reader's
	// thread may drop them meanwhile.
	buffer_mutex->lock();
	uint64_t page = p_offset / page_size;
	const char *refusal = nullptr;
	if (page >= uint64_t(pages.size()))
		refusal = "Index page out of size (pages.size()).";
	else if (page + 1 < uint64_t(pages.size()) && uint64_t(p_block.size()) != page_size)
		refusal = "Condition ' p_block.size()!=page_size ' is true.";
	// Only a page asked for and still missing is filled: a reader may be
	// copying from a page that is there, which a second block must not
	// replace under it.
	else if (p_offset % page_size != 0 || (page + 1 == uint64_t(pages.size()) && uint64_t(p_block.size()) != total_size - page * page_size) || !pages[page].queued || !pages[page].buffer.empty())
		refusal = "A remote file system block does not fit the file's pages: dropped.";
	if (!refusal) {
		pages[page].buffer = p_block;
		pages[page].queued = false;
		pages_queued--;
	} else {
		ERR_PRINT(refusal);
	}
	// A dropped block naming the page a reader waits for still wakes it,
	// which then finds the page missing.
	bool wake = waiting_on_page >= 0 && uint64_t(waiting_on_page) == page;
	if (wake)
		waiting_on_page = -1;
	buffer_mutex->unlock();
	if (wake)
		page_sem->post();
}

void FileAccessNetwork::_settle_pages() {
	// Pages are asked for under buffer_mutex: holding it, no request of this
	// file can be added while the answers are looked at. One asked for since
	// the last answer came keeps its pages waiting.
	buffer_mutex->lock();
	nc->blockrequest_mutex->lock();
	bool settled = !nc->owed_blocks.has(id);
	nc->blockrequest_mutex->unlock();
	bool wake = false;
	if (settled) {
		if (pages_queued > 0) {
			for (int i = 0; i < pages.size(); i++)
				pages[i].queued = false;
			pages_queued = 0;
		}
		wake = waiting_on_page >= 0;
		waiting_on_page = -1;
	}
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
	pages_queued = 0;
	buffer_mutex->unlock();
}

void FileAccessNetwork::_register_new_id() {
	// Called with the connection lock held. A fresh id on every open keeps
	// blocks still owed for what this object read before out of its pages.
	if (id >= 0)
		nc->accesses.erase(id);
	id = nc->last_id++;
	nc->accesses[id] = this;
}

bool FileAccessNetwork::_cut_off() const {
	if (!nc)
		return true;
	nc->lock_mutex();
	bool lost = nc->lost;
	nc->unlock_mutex();
	return lost;
}

bool FileAccessNetwork::_ask(int p_command, int p_response, const String &p_path) {
	nc->lock_mutex();
	if (nc->lost) {
		nc->unlock_mutex();
		return false;
	}
	if (p_command == COMMAND_OPEN_FILE) {
		_register_new_id();
		pos = 0;
		eof_flag = false;
		last_page = -1;
		last_page_buff = nullptr;
	}
	nc->put_32(id);
	nc->put_32(p_command);
	nc->put_path(p_path);
	awaiting = p_response;
	nc->owed++;
	nc->unlock_mutex();

	nc->sem->post();
	sem->wait();
	// The reply took the wait off; a loss posts every file instead.
	nc->lock_mutex();
	bool answered = awaiting == -1;
	awaiting = -1;
	nc->unlock_mutex();
	return answered;
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags!=READ, ERR_UNAVAILABLE);
	if (opened)
		close();
	ERR_FAIL_COND_V(!_remote_path_allowed(p_path), ERR_FILE_BAD_PATH);
	ERR_FAIL_COND_V(!nc, ERR_CANT_CONNECT);
	if (!_ask(COMMAND_OPEN_FILE, RESPONSE_OPEN, p_path))
		return ERR_CANT_CONNECT;
	return response;
}

void FileAccessNetwork::close() {
	if (!opened)
		return;
	opened = false;
	buffer_mutex->lock();
	pages.resize(0);
	pages_queued = 0;
	buffer_mutex->unlock();
	if (!nc)
		return;
	nc->lock_mutex();
	// Requests for its pages not sent yet would only be answered into
	// nothing.
	nc->blockrequest_mutex->lock();
	for (List<FileAccessNetworkClient::BlockRequest>::Element *E = nc->block_requests.front(); E;) {
		List<FileAccessNetworkClient::BlockRequest>::Element *N = E->next();
		if (E->get().id == id) {
			nc->block_requests.erase(E);
			Map<int, FileAccessNetworkClient::OwedBlocks>::Element *O = nc->owed_blocks.find(id);
			if (O && --O->get().queued == 0 && O->get().sent == 0)
				nc->owed_blocks.erase(O);
		}
		E = N;
	}
	nc->blockrequest_mutex->unlock();
	if (!nc->lost) {
		nc->put_32(id);
		nc->put_32(COMMAND_CLOSE);
	}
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
	if (!nc || p_page >= pages.size())
		return;
	if (pages[p_page].buffer.size() || pages[p_page].queued)
		return;
	nc->blockrequest_mutex->lock();
	FileAccessNetworkClient::BlockRequest br;
	br.id = id;
	br.offset = uint64_t(p_page) * page_size;
	br.size = int(page_size);
	nc->block_requests.push_back(br);
	nc->owed_blocks[id].queued++;
	pages[p_page].queued = true;
	pages_queued++;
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
				if (!nc) {
					buffer_mutex->unlock();
					ERR_PRINT("A remote file page could not be read.");
					return i;
				}
				waiting_on_page = page;
				for (int j = 0; j < read_ahead; j++)
					_queue_page(page + j);
				buffer_mutex->unlock();
				// Once the connection is lost no block comes and nothing
				// wakes this reader again: the wake-up the loss gave was
				// spent by an earlier read. Until then, the loss wakes it.
				if (!_cut_off())
					page_sem->wait();
				buffer_mutex->lock();
				bool present = !pages[page].buffer.empty();
				waiting_on_page = -1;
				if (!present && pages[page].queued) {
					pages[page].queued = false; // asked for again by the next read
					pages_queued--;
				}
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
	ERR_FAIL_COND_V(!nc, false);
	return _ask(COMMAND_FILE_EXISTS, RESPONSE_FILE_EXISTS, p_path) && exists_modtime != 0;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	ERR_FAIL_COND_V(!_remote_path_allowed(p_file), 0);
	ERR_FAIL_COND_V(!nc, 0);
	return _ask(COMMAND_GET_MODTIME, RESPONSE_GET_MODTIME, p_file) ? exists_modtime : 0;
}

FileAccessNetwork::FileAccessNetwork() {
	sem = Semaphore::create();
	page_sem = Semaphore::create();
	buffer_mutex = Mutex::create(true);
	// Made with no client (after it went), the file is cut off from birth.
	nc = FileAccessNetworkClient::singleton;
	if (nc) {
		nc->lock_mutex();
		_register_new_id();
		nc->unlock_mutex();
	}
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
	if (nc) {
		nc->lock_mutex();
		nc->accesses.erase(id);
		nc->unlock_mutex();
	}
	memdelete(sem);
	memdelete(page_sem);
	memdelete(buffer_mutex);
}
