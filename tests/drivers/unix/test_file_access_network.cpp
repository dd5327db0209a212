/*************************************************************************/
/*  test_file_access_network.cpp                                         */
/*************************************************************************/
// Remote project files read through a file server written here: it listens
// on the loopback interface, checks the password and answers every request
// from a table of files, with a few ways of misbehaving that the client must
// survive.

#include "core/io/file_access_network.h"

#include "core/globals.h"
#include "core/os/os.h"

#include "support/allocation_watch.h"
#include "support/instruments.h"
#include "support/loopback_socket.h"
#include "support/soak_random.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct RfsServer {
	std::string password;
	std::map<std::string, std::string> files;
	// Reads for the first file opened, past its first page, are held back
	// until the next open and then answered with 'X' bytes after it: blocks
	// still owed for a file that was closed meanwhile.
	bool owe_first_file_blocks = false;
	// Any open of this path answers with a length no file can have.
	std::string huge_path;
	// Bytes of replies (the password's answer first) sent before the server
	// goes silent: it stays connected and reads every request, but answers
	// none. -1: it never does.
	long silent_after = -1;
	// Every reply goes out in this many pieces, trickle_gap_msec apart.
	int trickle_pieces = 1;
	int trickle_gap_msec = 0;
	// When set, what goes out for each request in place of the reply built
	// for it (empty for a close): a server that answers wrongly.
	std::function<std::string(uint32_t p_id, uint32_t p_command, const std::string &p_reply)> tamper;

	varlo_test::LoopbackServer peer;
	int fd = -1; // the client's connection, while serve runs
	int port = 0;
	size_t sent = 0; // bytes of replies sent so far
	std::string received_password;
	std::vector<int> open_ids;
	// Every path a request named, in order.
	std::vector<std::string> requested_paths;

	void start() {
		ASSERT_TRUE(peer.start([this](int p_fd) {
			fd = p_fd;
			serve();
		}));
		port = peer.port();
	}

	void stop() {
		peer.stop();
	}

	bool read_all(void *p_dst, size_t p_size) {
		return varlo_test::socket_read_all(fd, p_dst, p_size);
	}
	bool u32(uint32_t &r) {
		return varlo_test::socket_read_u32(fd, r);
	}
	bool u64(uint64_t &r) {
		uint32_t lo, hi;
		if (!u32(lo) || !u32(hi))
			return false;
		r = lo | uint64_t(hi) << 32;
		return true;
	}
	bool text(std::string &r) {
		uint32_t n;
		if (!u32(n) || n > 4096)
			return false;
		r.resize(n);
		return read_all(&r[0], n);
	}
	bool request_path(std::string &r) {
		if (!text(r))
			return false;
		requested_paths.push_back(r);
		return true;
	}
	static void put32(std::string &out, uint32_t v) {
		varlo_test::append_u32(out, v);
	}
	static void put64(std::string &out, uint64_t v) {
		varlo_test::append_u64(out, v);
	}
	void send_all(const std::string &p_out) {
		size_t n = p_out.size();
		if (silent_after >= 0)
			n = std::min(n, sent < size_t(silent_after) ? size_t(silent_after) - sent : size_t(0));
		size_t piece = (n + trickle_pieces - 1) / trickle_pieces;
		for (size_t at = 0; at < n; at += piece) {
			if (at)
				usleep(trickle_gap_msec * 1000);
			send(fd, p_out.data() + at, std::min(piece, n - at), MSG_NOSIGNAL);
		}
		sent += n;
	}

	void serve() {
		if (!text(received_password))
			return;
		std::string out;
		put32(out, received_password == password ? 0 : 1);
		send_all(out);

		std::map<int, std::string> opened;
		std::string owed;
		int first_id = -1;
		while (true) {
			uint32_t id, command;
			if (!u32(id) || !u32(command))
				return;
			out.clear();
			std::string path;
			if (command == FileAccessNetwork::COMMAND_OPEN_FILE) {
				if (!request_path(path))
					return;
				open_ids.push_back(int(id));
				if (first_id < 0)
					first_id = int(id);
				put32(out, id);
				put32(out, FileAccessNetwork::RESPONSE_OPEN);
				if (path == huge_path) {
					put32(out, OK);
					put64(out, uint64_t(1) << 62);
				} else if (files.count(path)) {
					opened[int(id)] = path;
					put32(out, OK);
					put64(out, files[path].size());
				} else {
					put32(out, ERR_FILE_NOT_FOUND);
				}
				out += owed;
				owed.clear();
			} else if (command == FileAccessNetwork::COMMAND_READ_BLOCK) {
				uint64_t offset;
				uint32_t size;
				if (!u64(offset) || !u32(size))
					return;
				const std::string &data = files[opened[int(id)]];
				std::string block = offset < data.size() ? data.substr(offset, size) : std::string();
				bool owe = owe_first_file_blocks && int(id) == first_id && offset > 0;
				std::string &to = owe ? owed : out;
				put32(to, id);
				put32(to, FileAccessNetwork::RESPONSE_DATA);
				put64(to, offset);
				put32(to, uint32_t(block.size()));
				to += owe ? std::string(block.size(), 'X') : block;
			} else if (command == FileAccessNetwork::COMMAND_CLOSE) {
				opened.erase(int(id));
			} else if (command == FileAccessNetwork::COMMAND_FILE_EXISTS || command == FileAccessNetwork::COMMAND_GET_MODTIME) {
				if (!request_path(path))
					return;
				put32(out, id);
				if (command == FileAccessNetwork::COMMAND_FILE_EXISTS) {
					put32(out, FileAccessNetwork::RESPONSE_FILE_EXISTS);
					put32(out, files.count(path));
				} else {
					put32(out, FileAccessNetwork::RESPONSE_GET_MODTIME);
					put64(out, 1234567890123ull);
				}
			} else {
				return;
			}
			if (tamper)
				out = tamper(id, command, out);
			send_all(out);
		}
	}
};

// A file's bytes that differ from page to page and within a page.
std::string rfs_pattern(size_t p_size) {
	std::string s(p_size, '\0');
	for (size_t i = 0; i < p_size; i++)
		s[i] = char((i * 7 + i / 65536) & 0xff);
	return s;
}

std::string rfs_read(FileAccess *p_file, int p_length) {
	std::string s(size_t(p_length), '\0');
	int got = p_file->get_buffer((uint8_t *)&s[0], p_length);
	s.resize(size_t(got < 0 ? 0 : got));
	return s;
}

// Runs p_body, which must end within p_seconds (a bound far above what it
// needs, checking that it ends rather than how fast). A body that does not
// end is waiting for ever, which nothing can undo: the test process ends.
void rfs_must_end(const char *p_what, int p_seconds, const std::function<void()> &p_body) {
	std::atomic<bool> done(false);
	std::thread runner([&]() {
		p_body();
		done = true;
	});
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
	while (!done && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (!done) {
		ADD_FAILURE() << p_what << " did not end within " << p_seconds << " s";
		fflush(stdout);
		fflush(stderr);
		_exit(1);
	}
	runner.join();
}

// A reply's words, as the server writes them.
std::string rfs_words(std::initializer_list<uint32_t> p_words) {
	std::string out;
	for (uint32_t w : p_words)
		varlo_test::append_u32(out, w);
	return out;
}

// A block reply: its id, code, offset and size, then p_bytes.
std::string rfs_block(uint32_t p_id, uint64_t p_offset, const std::string &p_bytes) {
	std::string out = rfs_words({ p_id, FileAccessNetwork::RESPONSE_DATA });
	varlo_test::append_u64(out, p_offset);
	varlo_test::append_u32(out, uint32_t(p_bytes.size()));
	return out + p_bytes;
}

class RemoteFS : public ::testing::Test {
protected:
	RfsServer server;
	Globals *globals = nullptr;

	void SetUp() override {
		if (!Globals::get_singleton())
			globals = memnew(Globals);
		server.password = "s3cret word";
		server.files["res://engine.cfg"] = "[application]\nname=\"Remote\"\n";
		server.files["res://empty.bin"] = "";
		server.files["res://one_page.bin"] = rfs_pattern(65536);
		server.files["res://two_pages.bin"] = rfs_pattern(65537);
		server.files["res://ten_pages.bin"] = rfs_pattern(10 * 65536 - 5);
	}
	void TearDown() override {
		server.stop();
		if (globals)
			memdelete(globals);
	}
};

TEST_F(RemoteFS, PasswordDecidesTheHandshake) {
	struct Row {
		const char *password;
		Error expected;
	} rows[] = {
		{ "s3cret word", OK },
		{ "wrong", ERR_INVALID_PARAMETER },
		{ "", ERR_INVALID_PARAMETER },
	};
	for (const Row &row : rows) {
		RfsServer one;
		one.password = "s3cret word";
		one.start();
		varlo_test::OutputCapture capture;
		{
			FileAccessNetworkClient client;
			EXPECT_EQ(client.connect("127.0.0.1", one.port, row.password), row.expected) << row.password;
			EXPECT_EQ(FileAccessNetworkClient::get_singleton(), &client);
		}
		EXPECT_EQ(FileAccessNetworkClient::get_singleton(), nullptr);
		one.stop();
		EXPECT_EQ(one.received_password, row.password);
		// The password is sent to the peer only, never printed.
		if (*row.password) {
			EXPECT_EQ(capture.text().find(row.password), std::string::npos);
		}
	}
}

TEST_F(RemoteFS, ReadsFilesPageByPage) {
	server.start();
	FileAccessNetworkClient client;
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);

	struct Row {
		const char *path;
		size_t size;
	} rows[] = {
		{ "res://engine.cfg", 28 },
		{ "res://empty.bin", 0 },
		{ "res://one_page.bin", 65536 },
		{ "res://two_pages.bin", 65537 },
		{ "res://ten_pages.bin", 10 * 65536 - 5 },
	};
	for (const Row &row : rows) {
		FileAccessNetwork file;
		ASSERT_EQ(file._open(row.path, FileAccess::READ), OK) << row.path;
		EXPECT_EQ(file.get_len(), row.size);
		EXPECT_EQ(file.get_error(), row.size ? OK : ERR_FILE_EOF);
		// Exactly the remaining bytes do not reach the end; one more does.
		EXPECT_EQ(rfs_read(&file, int(row.size)), server.files[row.path]) << row.path;
		EXPECT_FALSE(file.eof_reached());
		EXPECT_EQ(rfs_read(&file, 1), "");
		EXPECT_TRUE(file.eof_reached());
		EXPECT_EQ(file.get_error(), ERR_FILE_EOF);
	}

	FileAccessNetwork file;
	ASSERT_EQ(file._open("res://ten_pages.bin", FileAccess::READ), OK);
	file.seek(65536 * 3 + 10);
	EXPECT_EQ(rfs_read(&file, 3), server.files["res://ten_pages.bin"].substr(65536 * 3 + 10, 3));
	file.seek_end(-10);
	EXPECT_EQ(file.get_pos(), 10u * 65536 - 15);
	EXPECT_FALSE(file.eof_reached());
	file.seek(1u << 30);
	EXPECT_EQ(file.get_pos(), 10u * 65536 - 5);
	EXPECT_TRUE(file.eof_reached());

	EXPECT_TRUE(file.file_exists("res://engine.cfg"));
	EXPECT_FALSE(file.file_exists("res://missing.cfg"));
	EXPECT_EQ(file._get_modified_time("res://engine.cfg"), 1234567890123ull);
	EXPECT_EQ(file._open("res://missing.cfg", FileAccess::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(file.is_open());

	varlo_test::OutputCapture capture;
	EXPECT_EQ(file._open("res://engine.cfg", FileAccess::WRITE), ERR_UNAVAILABLE);
	ASSERT_EQ(file._open("res://engine.cfg", FileAccess::READ), OK);
	file.store_32(7);
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Condition ' p_mode_flags!=READ ' is true. returned: ERR_UNAVAILABLE", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed.", "Method/Function Failed." }));
}

TEST_F(RemoteFS, ReopenedFileTakesNoBlocksOwedToTheOldOne) {
	server.owe_first_file_blocks = true;
	server.start();
	FileAccessNetworkClient client;
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);

	varlo_test::OutputCapture capture;
	FileAccessNetwork file;
	ASSERT_EQ(file._open("res://ten_pages.bin", FileAccess::READ), OK);
	// Asks for pages 0 to 3; only page 0 is answered before the reopen.
	EXPECT_EQ(rfs_read(&file, 4), server.files["res://ten_pages.bin"].substr(0, 4));
	ASSERT_EQ(file._open("res://ten_pages.bin", FileAccess::READ), OK);
	file.seek(65536 + 100);
	EXPECT_EQ(rfs_read(&file, 8), server.files["res://ten_pages.bin"].substr(65536 + 100, 8));
	ASSERT_EQ(server.open_ids.size(), 2u);
	EXPECT_NE(server.open_ids[0], server.open_ids[1]);
}

TEST_F(RemoteFS, HugeLengthIsRefusedBeforeAnythingIsSized) {
	server.huge_path = "res://huge.bin";
	server.start();
	FileAccessNetworkClient client;
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
	varlo_test::OutputCapture capture;
	FileAccessNetwork file;
	EXPECT_EQ(file._open("res://huge.bin", FileAccess::READ), ERR_FILE_CORRUPT);
	EXPECT_FALSE(file.is_open());
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "A remote file is too long to be read." }));
	// The connection is still in step.
	ASSERT_EQ(file._open("res://engine.cfg", FileAccess::READ), OK);
	EXPECT_EQ(rfs_read(&file, 100), server.files["res://engine.cfg"]);
}

TEST_F(RemoteFS, LostServerEndsEveryWait) {
	server.start();
	FileAccessNetworkClient client;
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
	FileAccessNetwork file;
	ASSERT_EQ(file._open("res://ten_pages.bin", FileAccess::READ), OK);
	server.stop();
	varlo_test::OutputCapture capture;
	EXPECT_EQ(rfs_read(&file, 10), "");
	EXPECT_EQ(file._open("res://engine.cfg", FileAccess::READ), ERR_CANT_CONNECT);
	EXPECT_FALSE(file.file_exists("res://engine.cfg"));
	EXPECT_EQ(capture.errors(), std::vector<std::string>({ "Server disconnected!", "A remote file page could not be read." }));
}

// A server that stays connected but stops answering: the wait for its reply
// ends after the reply time-out, which is reported once, and the connection
// counts as lost from then on, so every later request fails at once.
TEST_F(RemoteFS, SilentServerTimesOutOnce) {
	enum Stage {
		AT_CONNECT,
		AT_OPEN,
		AT_READ,
	};
	// The password's answer takes 4 bytes, an open's 20, a block's header 20.
	struct Row {
		const char *what;
		long silent_after;
		Stage stage;
	} rows[] = {
		{ "no answer to the password", 0, AT_CONNECT },
		{ "no answer to the open", 4, AT_OPEN },
		{ "half an answer to the open", 4 + 10, AT_OPEN },
		{ "no answer to the read", 4 + 20, AT_READ },
		{ "half a block", 4 + 20 + 20 + 1000, AT_READ },
	};
	const int limit = 200;
	const std::string stopped = "The remote file system server stopped answering.";
	const std::string unread = "A remote file page could not be read.";
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RfsServer one;
		one.password = "s3cret word";
		one.files = server.files;
		one.silent_after = row.silent_after;
		one.start();
		varlo_test::OutputCapture capture;
		{
			FileAccessNetworkClient client;
			client.set_reply_timeout_msec(limit);
			uint64_t start = OS::get_singleton()->get_ticks_msec();
			Error connected = client.connect("127.0.0.1", one.port, "s3cret word");
			std::vector<std::string> expected = { stopped };
			FileAccessNetwork file;
			if (row.stage == AT_CONNECT) {
				EXPECT_EQ(connected, ERR_CANT_CONNECT);
			} else {
				ASSERT_EQ(connected, OK);
				Error opened = file._open("res://ten_pages.bin", FileAccess::READ);
				if (row.stage == AT_OPEN) {
					EXPECT_EQ(opened, ERR_CANT_CONNECT);
					EXPECT_FALSE(file.is_open());
				} else {
					ASSERT_EQ(opened, OK);
					EXPECT_EQ(rfs_read(&file, 10), "");
					expected.push_back(unread);
				}
			}
			uint64_t waited = OS::get_singleton()->get_ticks_msec() - start;
			EXPECT_GE(waited, uint64_t(limit));
			EXPECT_LT(waited, uint64_t(limit) + 2000);

			if (row.stage != AT_CONNECT) {
				// Nothing waits any more: not a second read, nor a request.
				start = OS::get_singleton()->get_ticks_msec();
				if (row.stage == AT_READ) {
					EXPECT_EQ(rfs_read(&file, 10), "");
					expected.push_back(unread);
				}
				EXPECT_EQ(file._open("res://engine.cfg", FileAccess::READ), ERR_CANT_CONNECT);
				EXPECT_FALSE(file.file_exists("res://engine.cfg"));
				EXPECT_EQ(file._get_modified_time("res://engine.cfg"), 0u);
				EXPECT_LT(OS::get_singleton()->get_ticks_msec() - start, uint64_t(limit));
			}
			EXPECT_EQ(capture.errors(), expected);
		}
		one.stop();
	}
}

// A server that answers slowly, every reply in pieces with pauses shorter
// than the reply time-out, is waited for however long the whole reply takes.
TEST_F(RemoteFS, SlowRepliesThatKeepComingAreRead) {
	const int limit = 300;
	server.trickle_pieces = 8;
	server.trickle_gap_msec = 60;
	server.start();
	varlo_test::OutputCapture capture;
	FileAccessNetworkClient client;
	client.set_reply_timeout_msec(limit);
	// No limit is shorter than a millisecond: the one set stays.
	client.set_reply_timeout_msec(0);
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
	FileAccessNetwork file;
	ASSERT_EQ(file._open("res://one_page.bin", FileAccess::READ), OK);
	uint64_t start = OS::get_singleton()->get_ticks_msec();
	std::string got = rfs_read(&file, 65536);
	EXPECT_EQ(got.size(), 65536u);
	EXPECT_TRUE(got == server.files["res://one_page.bin"]);
	// The block alone took longer than the limit.
	EXPECT_GT(OS::get_singleton()->get_ticks_msec() - start, uint64_t(limit));
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "Condition ' p_msec < 1 ' is true." });
}

// Only project paths are ever asked of the server: one that climbs out of
// the project or is no "res://" path is refused before anything is sent.
TEST_F(RemoteFS, PathsOutsideTheProjectAreNeverSent) {
	server.files["res://sub/../engine.cfg"] = server.files["res://engine.cfg"];
	server.start();
	FileAccessNetworkClient client;
	ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
	const char *outside[] = { "res://../secret.txt", "res://sub/../../secret.txt", "res://..", "/etc/passwd", "user://save.cfg" };
	FileAccessNetwork file;
	for (const char *path : outside) {
		SCOPED_TRACE(path);
		varlo_test::OutputCapture capture;
		EXPECT_EQ(file._open(path, FileAccess::READ), ERR_FILE_BAD_PATH);
		EXPECT_FALSE(file.is_open());
		EXPECT_FALSE(file.file_exists(path));
		EXPECT_EQ(file._get_modified_time(path), 0u);
		EXPECT_EQ(capture.errors().size(), 3u);
	}
	// A ".." that stays inside is a project path like any other.
	ASSERT_EQ(file._open("res://sub/../engine.cfg", FileAccess::READ), OK);
	EXPECT_EQ(server.requested_paths, std::vector<std::string>{ "res://sub/../engine.cfg" });
}

// A server whose accept queue is full never completes the connection:
// connect gives up after its time-out instead of waiting for ever.
TEST_F(RemoteFS, ConnectGivesUpOnAServerThatNeverAccepts) {
	int port = 0;
	int listen_fd = varlo_test::loopback_listen(0, &port);
	ASSERT_GE(listen_fd, 0);
	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	addr.sin_port = htons(port);
	// The queue holds one connection; the kernel drops the handshakes of the
	// others, so they stay connecting.
	std::vector<int> fillers;
	for (int i = 0; i < 2; i++) {
		int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
		connect(fd, (struct sockaddr *)&addr, sizeof(addr));
		fillers.push_back(fd);
	}
	usleep(100000);

	FileAccessNetworkClient client;
	uint64_t start = OS::get_singleton()->get_ticks_msec();
	EXPECT_EQ(client.connect("127.0.0.1", port, "s3cret word"), ERR_CANT_CONNECT);
	uint64_t waited = OS::get_singleton()->get_ticks_msec() - start;
	EXPECT_GE(waited, uint64_t(FileAccessNetworkClient::CONNECT_TIMEOUT_MSEC));
	EXPECT_LT(waited, uint64_t(FileAccessNetworkClient::CONNECT_TIMEOUT_MSEC) + 2000);
	for (int fd : fillers)
		::close(fd);
	::close(listen_fd);
}

// A server whose connection is never read: once the connection is full,
// a write waits as long as a reply may go without a byte, then the
// connection is dropped with a report, where the write waited for as long
// as the server stayed (here a watchdog closes the server after 20 s). A
// password of some MiB fills the connection at once.
TEST_F(RemoteFS, ServerThatReadsNothingIsDroppedAtTheReplyTimeOut) {
	int port = 0;
	int listen_fd = varlo_test::loopback_listen(1, &port);
	ASSERT_GE(listen_fd, 0);
	int small = 4096; // the connection takes little before it is full
	setsockopt(listen_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	varlo_test::Watchdog watchdog(20, [&]() {
		shutdown(listen_fd, SHUT_RDWR);
		::close(listen_fd);
	});
	const int limit = 300;
	varlo_test::OutputCapture capture;
	uint64_t waited = 0;
	Error connected = OK;
	{
		FileAccessNetworkClient client;
		client.set_reply_timeout_msec(limit);
		uint64_t start = OS::get_singleton()->get_ticks_msec();
		connected = client.connect("127.0.0.1", port, String(std::string(8 << 20, 'p').c_str()));
		waited = OS::get_singleton()->get_ticks_msec() - start;
	}
	watchdog.finish();
	EXPECT_EQ(connected, ERR_CANT_CONNECT);
	EXPECT_GE(waited, uint64_t(limit));
	EXPECT_LT(waited, uint64_t(limit) + 5000);
	EXPECT_EQ(capture.errors(), std::vector<std::string>{ "The peer has taken no data for the write time limit: the connection is dropped." });
}

// Replies that answer no request of the client (a block never asked for, a
// second answer, an open's answer with a status that is no error code) are
// a protocol error: the connection is taken as lost, with one report, and
// every wait ends, where a wait used to be left for ever by a reply that
// took another's place.
TEST_F(RemoteFS, RepliesThatAnswerNoRequestEndTheConnection) {
	const std::string no_request = "A remote file system reply answers no request.";
	const std::string unread = "A remote file page could not be read.";
	enum Step {
		OPEN_FAILS, // the open's own wait ends with the loss
		READ_FAILS, // the open works; the next read meets the bad reply
	};
	struct Row {
		const char *what;
		uint32_t command; // the request whose reply is changed
		std::function<std::string(uint32_t p_id, const std::string &p_reply)> change;
		Step step;
		std::vector<std::string> errors;
	} rows[] = {
		{ "a block before the open's answer", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t p_id, const std::string &p_reply) { return rfs_block(p_id, 0, "abcd") + p_reply; }, OPEN_FAILS, { no_request } },
		{ "a block for another file before the open's answer", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t p_id, const std::string &p_reply) { return rfs_block(p_id + 100, 0, "abcd") + p_reply; }, OPEN_FAILS, { no_request } },
		{ "an open status past every error code", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t p_id, const std::string &) { return rfs_words({ p_id, FileAccessNetwork::RESPONSE_OPEN, 1000 }); }, OPEN_FAILS, { "A remote file system reply has an unknown status." } },
		{ "a negative open status", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t p_id, const std::string &) { return rfs_words({ p_id, FileAccessNetwork::RESPONSE_OPEN, 0xffffffffu }); }, OPEN_FAILS, { "A remote file system reply has an unknown status." } },
		{ "a second answer to the open", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t, const std::string &p_reply) { return p_reply + p_reply; }, READ_FAILS, { no_request, unread } },
		{ "a block for another file after the open's answer", FileAccessNetwork::COMMAND_OPEN_FILE,
				[](uint32_t p_id, const std::string &p_reply) { return p_reply + rfs_block(p_id + 100, 0, std::string(65536, 'X')); }, READ_FAILS, { no_request, unread } },
		{ "an exists answer to a block request", FileAccessNetwork::COMMAND_READ_BLOCK,
				[](uint32_t p_id, const std::string &) { return rfs_words({ p_id, FileAccessNetwork::RESPONSE_FILE_EXISTS, 1 }); }, READ_FAILS, { no_request, unread } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RfsServer one;
		one.password = "s3cret word";
		one.files = server.files;
		bool changed = false;
		one.tamper = [&](uint32_t p_id, uint32_t p_command, const std::string &p_reply) {
			if (changed || p_command != row.command)
				return p_reply;
			changed = true;
			return row.change(p_id, p_reply);
		};
		one.start();
		varlo_test::OutputCapture capture;
		rfs_must_end(row.what, 60, [&]() {
			FileAccessNetworkClient client;
			client.set_reply_timeout_msec(20000);
			ASSERT_EQ(client.connect("127.0.0.1", one.port, "s3cret word"), OK);
			FileAccessNetwork file;
			Error opened = file._open("res://ten_pages.bin", FileAccess::READ);
			if (row.step == OPEN_FAILS) {
				EXPECT_EQ(opened, ERR_CANT_CONNECT);
				EXPECT_FALSE(file.is_open());
			} else {
				ASSERT_EQ(opened, OK);
				EXPECT_EQ(rfs_read(&file, 10), "");
			}
			// The connection counts as lost: nothing waits any more.
			EXPECT_EQ(file._open("res://engine.cfg", FileAccess::READ), ERR_CANT_CONNECT);
			EXPECT_FALSE(file.file_exists("res://engine.cfg"));
		});
		EXPECT_EQ(capture.errors(), row.errors);
		one.stop();
	}
}

// A block that answers a request with another page (one the file has) is
// dropped, never put in place of a page a reader may be copying from; once
// every block asked for is in, the reader waiting for the page that did not
// come wakes with a report, and asking again reads the page right. (Pages
// are asked for one at a time here, so that the reader is waiting for
// page 1 when its answer comes.)
TEST_F(RemoteFS, ABlockForAnotherPageIsDroppedAndItsReaderWakes) {
	Globals::get_singleton()->set("remote_fs/page_read_ahead", 1);
	const std::string &data = server.files["res://ten_pages.bin"];
	bool changed = false;
	server.tamper = [&](uint32_t p_id, uint32_t p_command, const std::string &p_reply) {
		// Only the request for page 1 (offset 65536) is answered wrongly.
		if (changed || p_command != FileAccessNetwork::COMMAND_READ_BLOCK || p_reply.compare(8, 8, std::string("\0\0\1\0\0\0\0\0", 8)) != 0)
			return p_reply;
		changed = true;
		return rfs_block(p_id, 0, std::string(65536, 'X'));
	};
	server.start();
	varlo_test::OutputCapture capture;
	rfs_must_end("reading past the page that did not come", 60, [&]() {
		FileAccessNetworkClient client;
		client.set_reply_timeout_msec(20000);
		ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
		FileAccessNetwork file;
		ASSERT_EQ(file._open("res://ten_pages.bin", FileAccess::READ), OK);
		std::string got = rfs_read(&file, 65536 + 10);
		EXPECT_EQ(got.size(), 65536u);
		EXPECT_TRUE(got == data.substr(0, 65536)); // page 0 kept, not the 'X's
		EXPECT_EQ(file.get_pos(), 65536u);
		EXPECT_EQ(rfs_read(&file, 10), data.substr(65536, 10));
		file.seek(0);
		EXPECT_EQ(rfs_read(&file, 10), data.substr(0, 10));
	});
	Globals::get_singleton()->set("remote_fs/page_read_ahead", 4);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "A remote file system block does not fit the file's pages: dropped.", "A remote file page could not be read." }));
}

// A file can outlive its client (a resource still holding it at shut-down):
// it is cut off, its pages already read stay readable, every other call
// fails with a report, and closing and deleting it touch nothing gone.
TEST_F(RemoteFS, AFileThatOutlivesItsClientIsCutOff) {
	server.start();
	FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
	ASSERT_EQ(client->connect("127.0.0.1", server.port, "s3cret word"), OK);
	FileAccessNetwork *file = memnew(FileAccessNetwork);
	ASSERT_EQ(file->_open("res://ten_pages.bin", FileAccess::READ), OK);
	const std::string &data = server.files["res://ten_pages.bin"];
	EXPECT_EQ(rfs_read(file, 10), data.substr(0, 10));
	memdelete(client);
	EXPECT_EQ(FileAccessNetworkClient::get_singleton(), nullptr);

	varlo_test::OutputCapture capture;
	EXPECT_EQ(rfs_read(file, 10), data.substr(10, 10));
	file->seek(5 * 65536); // past the pages read ahead
	EXPECT_EQ(rfs_read(file, 1), "");
	EXPECT_FALSE(file->file_exists("res://engine.cfg"));
	EXPECT_EQ(file->_get_modified_time("res://engine.cfg"), 0u);
	EXPECT_EQ(file->_open("res://engine.cfg", FileAccess::READ), ERR_CANT_CONNECT);
	EXPECT_FALSE(file->is_open());
	memdelete(file);
	// One made once the client is gone is cut off from the start.
	FileAccessNetwork late;
	EXPECT_EQ(late._open("res://engine.cfg", FileAccess::READ), ERR_CANT_CONNECT);
	EXPECT_EQ(capture.errors(), (std::vector<std::string>{ "A remote file page could not be read.", "Condition ' !nc ' is true. returned: false", "Condition ' !nc ' is true. returned: 0", "Condition ' !nc ' is true. returned: ERR_CANT_CONNECT", "Condition ' !nc ' is true. returned: ERR_CANT_CONNECT" }));
}

// Every integer the client sends is traced as a line "put32: N" or
// "put64: N": the password's length among them, never its bytes.
TEST_F(RemoteFS, EveryIntegerSentIsTraced) {
	server.start();
	varlo_test::OutputCapture capture;
	{
		FileAccessNetworkClient client;
		ASSERT_EQ(client.connect("127.0.0.1", server.port, "s3cret word"), OK);
		FileAccessNetwork file; // id 0; its open takes id 1
		ASSERT_EQ(file._open("res://engine.cfg", FileAccess::READ), OK);
		EXPECT_EQ(rfs_read(&file, 100), server.files["res://engine.cfg"]);
		file.close();
	}
	std::vector<std::string> traced;
	std::istringstream lines(capture.text());
	for (std::string line; std::getline(lines, line);) {
		if (line.compare(0, 3, "put") == 0)
			traced.push_back(line);
	}
	EXPECT_EQ(traced, (std::vector<std::string>{
							  "put32: 11", // the password's length
							  "put32: 1", "put32: 0", "put32: 16", // open "res://engine.cfg"
							  "put32: 1", "put32: 1", "put64: 0", "put32: 65536", // its one page
							  "put32: 1", "put32: 2", // close
					  }));
	EXPECT_EQ(capture.text().find("s3cret"), std::string::npos);
}

// ---- Soak: a hostile file server ----

// How the server treats one soak file ("res://soak/N"): the answer to its
// open, or to the first block asked of it, is changed.
enum RfsSoakKind {
	RFS_SOAK_GOOD,
	RFS_SOAK_OPEN_REFUSED, // an error status: the open fails, the connection serves on
	RFS_SOAK_LENGTH_PAST_LIMIT, // refused before anything is sized
	RFS_SOAK_LENGTH_PAST_2_32, // a length past 2^32 (within the limit): read at its far end
	RFS_SOAK_LARGEST_LENGTH, // the largest length taken: the largest page table
	RFS_SOAK_UNKNOWN_STATUS,
	RFS_SOAK_UNKNOWN_CODE,
	RFS_SOAK_UNASKED_BLOCK, // a block before the open's answer
	RFS_SOAK_SECOND_OPEN_ANSWER,
	RFS_SOAK_BLOCK_PAST_2_31, // a block size field past 2^31
	RFS_SOAK_BLOCK_PAST_PAGE, // a block size past the largest page
	RFS_SOAK_LARGEST_BLOCK, // 16 MiB sent for a 64 KiB page: dropped
	RFS_SOAK_SHORT_BLOCK, // fewer bytes than the page holds: dropped
	RFS_SOAK_OPEN_CUT, // the open's answer cut, then the server closes
	RFS_SOAK_BLOCK_CUT, // the first block cut, then the server closes
	RFS_SOAK_OPEN_STALL, // the open's answer begun, then silence
	RFS_SOAK_BLOCK_STALL, // the first block begun, then silence
	RFS_SOAK_KINDS
};

struct RfsSoakCase {
	RfsSoakKind kind = RFS_SOAK_GOOD;
	uint64_t length = 0;
	uint32_t salt = 0; // makes each file's bytes its own
	uint32_t cut = 0; // where a cut or stalled answer stops, or the refusing status
	bool drip = false; // every answer in small pieces with pauses
};

uint8_t rfs_soak_byte(const RfsSoakCase &p_case, uint64_t p_offset) {
	return uint8_t(p_offset * 7 + (p_offset >> 16) + (p_offset >> 32) + p_case.salt);
}

std::vector<RfsSoakCase> rfs_soak_cases(uint32_t p_seed) {
	varlo_test::SoakRandom r{ p_seed };
	// Every kind twice (those that wait out the reply time-out once), good
	// files between and after them; in an order the seed picks.
	std::vector<RfsSoakKind> kinds;
	for (int k = 0; k < RFS_SOAK_KINDS; k++) {
		int times = k == RFS_SOAK_GOOD ? 40 : (k == RFS_SOAK_OPEN_STALL || k == RFS_SOAK_BLOCK_STALL) ? 1
																									  : 2;
		for (int i = 0; i < times; i++)
			kinds.push_back(RfsSoakKind(k));
	}
	for (size_t i = kinds.size() - 1; i > 0; i--)
		std::swap(kinds[i], kinds[r.below(uint32_t(i + 1))]);
	static const uint64_t lengths[] = { 0, 1, 1000, 65535, 65536, 65537, 4 * 65536, 4 * 65536 + 3 };
	std::vector<RfsSoakCase> cases;
	for (RfsSoakKind kind : kinds) {
		RfsSoakCase c;
		c.kind = kind;
		c.salt = r.next();
		c.length = r.below(2) ? lengths[r.below(8)] : 1 + r.below(300000);
		if (kind >= RFS_SOAK_BLOCK_PAST_2_31 && c.length < 2)
			c.length = 2 + r.below(100000); // a file with a block to change
		if (kind == RFS_SOAK_LENGTH_PAST_LIMIT)
			c.length = uint64_t(FileAccessNetwork::MAX_PAGES) * 65536 + 1 + r.below(1u << 30);
		if (kind == RFS_SOAK_LENGTH_PAST_2_32)
			c.length = (uint64_t(1) << 32) + r.below(1u << 30);
		if (kind == RFS_SOAK_LARGEST_LENGTH)
			c.length = uint64_t(FileAccessNetwork::MAX_PAGES) * 65536;
		static const uint32_t refusals[] = { ERR_FILE_NOT_FOUND, ERR_FILE_NO_PERMISSION, ERR_FILE_BAD_PATH, FAILED };
		static const uint32_t unknown[] = { 49, 1000, 0x7fffffff, 0x80000000, 0xffffffff };
		c.cut = kind == RFS_SOAK_OPEN_REFUSED ? refusals[r.below(4)] : kind == RFS_SOAK_UNKNOWN_STATUS ? unknown[r.below(5)]
																									   : r.below(1u << 16);
		c.drip = c.length <= 20000 && r.below(3) == 0;
		cases.push_back(c);
	}
	return cases;
}

// The server: one connection at a time, each served until the client goes;
// the soak file's kind decides how its answers go wrong.
struct RfsSoakServer {
	std::vector<RfsSoakCase> cases;
	int listen_fd = -1;
	int port = 0;
	std::atomic<bool> stopping{ false };
	std::thread thread;
	std::mutex lock;
	int fd = -1; // the connection being served, under lock

	bool start() {
		listen_fd = varlo_test::loopback_listen(4, &port);
		if (listen_fd < 0)
			return false;
		thread = std::thread([this]() {
			varlo_test::SoakRandom r{ 777 };
			while (!stopping) {
				struct pollfd pfd = { listen_fd, POLLIN, 0 };
				if (poll(&pfd, 1, 20) != 1)
					continue;
				int c = accept(listen_fd, nullptr, nullptr);
				if (c < 0)
					continue;
				{
					std::lock_guard<std::mutex> guard(lock);
					fd = c;
				}
				serve(c, r);
				std::lock_guard<std::mutex> guard(lock);
				::close(fd);
				fd = -1;
			}
		});
		return true;
	}
	void stop() {
		stopping = true;
		{
			std::lock_guard<std::mutex> guard(lock);
			if (fd >= 0)
				shutdown(fd, SHUT_RDWR);
		}
		if (thread.joinable())
			thread.join();
		if (listen_fd >= 0)
			::close(listen_fd);
		listen_fd = -1;
	}
	~RfsSoakServer() { stop(); }

	// Sends p_bytes, in pieces with pauses when p_drip; false once the
	// client has gone.
	static bool put(int p_fd, const std::string &p_bytes, bool p_drip, varlo_test::SoakRandom &r) {
		size_t at = 0;
		while (at < p_bytes.size()) {
			size_t piece = p_drip ? 1 + r.below(64) : p_bytes.size() - at;
			piece = std::min(piece, p_bytes.size() - at);
			if (send(p_fd, p_bytes.data() + at, piece, MSG_NOSIGNAL) <= 0)
				return false;
			at += piece;
			if (p_drip && r.below(4) == 0)
				usleep(1000);
		}
		return true;
	}
	// The end of a connection the server gives up: it closes its side
	// cleanly (shutdown(SHUT_RDWR) then stays away, or only stops
	// answering) and reads on until the client goes.
	static void drain(int p_fd, bool p_close) {
		if (p_close)
			shutdown(p_fd, SHUT_WR);
		char buf[4096];
		while (recv(p_fd, buf, sizeof(buf), 0) > 0) {
		}
	}

	void serve(int p_fd, varlo_test::SoakRandom &r) {
		std::string password;
		uint32_t n, id, command;
		if (!varlo_test::socket_read_u32(p_fd, n) || n > 4096)
			return;
		password.resize(n);
		if (n && !varlo_test::socket_read_all(p_fd, &password[0], n))
			return;
		if (!put(p_fd, rfs_words({ 0 }), false, r))
			return;
		std::map<uint32_t, size_t> opened; // file id -> soak case
		std::map<uint32_t, bool> changed; // file id -> its first block changed already
		while (varlo_test::socket_read_u32(p_fd, id) && varlo_test::socket_read_u32(p_fd, command)) {
			std::string path;
			uint64_t offset = 0;
			uint32_t size = 0;
			if (command == FileAccessNetwork::COMMAND_OPEN_FILE || command == FileAccessNetwork::COMMAND_FILE_EXISTS || command == FileAccessNetwork::COMMAND_GET_MODTIME) {
				if (!varlo_test::socket_read_u32(p_fd, n) || n > 4096)
					return;
				path.resize(n);
				if (n && !varlo_test::socket_read_all(p_fd, &path[0], n))
					return;
			} else if (command == FileAccessNetwork::COMMAND_READ_BLOCK) {
				uint32_t lo, hi;
				if (!varlo_test::socket_read_u32(p_fd, lo) || !varlo_test::socket_read_u32(p_fd, hi) || !varlo_test::socket_read_u32(p_fd, size))
					return;
				offset = lo | uint64_t(hi) << 32;
			} else if (command != FileAccessNetwork::COMMAND_CLOSE) {
				return;
			}
			size_t index = cases.size();
			if (command == FileAccessNetwork::COMMAND_OPEN_FILE || command == FileAccessNetwork::COMMAND_FILE_EXISTS) {
				if (path.compare(0, 11, "res://soak/") == 0)
					index = size_t(atoi(path.c_str() + 11));
			} else if (opened.count(id)) {
				index = opened[id];
			}
			if (command == FileAccessNetwork::COMMAND_CLOSE) {
				opened.erase(id);
				continue;
			}
			if (command == FileAccessNetwork::COMMAND_GET_MODTIME) {
				std::string out = rfs_words({ id, FileAccessNetwork::RESPONSE_GET_MODTIME });
				varlo_test::append_u64(out, 1234);
				if (!put(p_fd, out, false, r))
					return;
				continue;
			}
			if (index >= cases.size())
				return; // a request the soak never makes
			const RfsSoakCase &c = cases[index];
			if (command == FileAccessNetwork::COMMAND_FILE_EXISTS) {
				if (!put(p_fd, rfs_words({ id, FileAccessNetwork::RESPONSE_FILE_EXISTS, 1 }), c.drip, r))
					return;
				continue;
			}
			std::string out;
			if (command == FileAccessNetwork::COMMAND_OPEN_FILE) {
				opened[id] = index;
				out = rfs_words({ id, FileAccessNetwork::RESPONSE_OPEN, 0 });
				varlo_test::append_u64(out, c.length);
				switch (c.kind) {
					case RFS_SOAK_OPEN_REFUSED:
					case RFS_SOAK_UNKNOWN_STATUS:
						out = rfs_words({ id, FileAccessNetwork::RESPONSE_OPEN, c.cut });
						break;
					case RFS_SOAK_UNKNOWN_CODE:
						out = rfs_words({ id, 4 + c.cut, 0 });
						break;
					case RFS_SOAK_UNASKED_BLOCK:
						out = rfs_block(id, 0, "abcd") + out;
						break;
					case RFS_SOAK_SECOND_OPEN_ANSWER:
						out += out;
						break;
					case RFS_SOAK_OPEN_CUT:
					case RFS_SOAK_OPEN_STALL:
						put(p_fd, out.substr(0, c.cut % out.size()), c.drip, r);
						drain(p_fd, c.kind == RFS_SOAK_OPEN_CUT);
						return;
					default:
						break;
				}
				if (!put(p_fd, out, c.drip, r))
					return;
				continue;
			}
			// A block: the bytes from offset to the page's end or the file's.
			uint64_t end = std::min(offset + size, std::max(c.length, offset));
			std::string block(size_t(end - offset), '\0');
			for (size_t i = 0; i < block.size(); i++)
				block[i] = char(rfs_soak_byte(c, offset + i));
			out = rfs_block(id, offset, block);
			if (c.kind >= RFS_SOAK_BLOCK_PAST_2_31 && !changed[id]) {
				changed[id] = true;
				switch (c.kind) {
					case RFS_SOAK_BLOCK_PAST_2_31:
					case RFS_SOAK_BLOCK_PAST_PAGE: {
						uint32_t claimed = c.kind == RFS_SOAK_BLOCK_PAST_2_31 ? 0x80000000u + c.cut : FileAccessNetwork::MAX_PAGE_SIZE + 1 + c.cut;
						out = rfs_words({ id, FileAccessNetwork::RESPONSE_DATA });
						varlo_test::append_u64(out, offset);
						varlo_test::append_u32(out, claimed);
						out += block;
					} break;
					case RFS_SOAK_LARGEST_BLOCK: {
						// Sent in pieces: the server holds no block of that size.
						out = rfs_words({ id, FileAccessNetwork::RESPONSE_DATA });
						varlo_test::append_u64(out, offset);
						varlo_test::append_u32(out, FileAccessNetwork::MAX_PAGE_SIZE);
						if (!put(p_fd, out, false, r))
							return;
						std::string piece(65536, 'X');
						for (uint32_t sent = 0; sent < FileAccessNetwork::MAX_PAGE_SIZE; sent += 65536) {
							if (!put(p_fd, piece, false, r))
								return;
						}
						continue;
					}
					case RFS_SOAK_SHORT_BLOCK:
						out = rfs_block(id, offset, block.substr(0, block.size() - 1 - c.cut % block.size()));
						break;
					case RFS_SOAK_BLOCK_CUT:
					case RFS_SOAK_BLOCK_STALL:
						put(p_fd, out.substr(0, c.cut % out.size()), c.drip, r);
						drain(p_fd, c.kind == RFS_SOAK_BLOCK_CUT);
						return;
					default:
						break;
				}
			}
			if (!put(p_fd, out, c.drip, r))
				return;
		}
	}
};

// A fixed-seed run of files from a hostile server: well-formed files of
// every size (page multiples, one byte past them, empty), files past 2^32
// bytes read at their far end, and every way an answer goes wrong: refused
// opens, lengths past the limit, unknown statuses and codes, blocks never
// asked for, second answers, block sizes past 2^31 and past a page, the
// largest block for a small page, short blocks, answers cut by a close and
// answers that stop; any of them in small pieces with pauses. Each ends
// where it must, with its fixed reports: what the server can still be
// trusted after (a refused open, a dropped block) leaves the connection
// serving, and the next file on it is read right; anything else ends the
// connection, and every wait with it, within the reply time-out. No block
// the client allocates is larger than the largest block or page table.
TEST_F(RemoteFS, HostileServerSoakEndsInTheFixedOutcomes) {
	// The outcomes alone hold in any build; the bound on the client's blocks
	// needs allocator hooks, and a build without them skips it at the end.
	RfsSoakServer hostile;
	hostile.cases = rfs_soak_cases(20261230);
	ASSERT_TRUE(hostile.start());
	const std::vector<RfsSoakCase> &cases = hostile.cases;
	// Far above any wait the client needs on a loaded machine; only the
	// cases that stop answering wait it out.
	const int reply_limit = 2000;
	const std::string unread = "A remote file page could not be read.";
	int good_after_bad = 0;
	varlo_test::OutputCapture capture;
	varlo_test::AllocationWatch watch;
	rfs_must_end("the soak", 300, [&]() {
		FileAccessNetworkClient *client = nullptr;
		bool last_bad = false;
		for (size_t i = 0; i < cases.size(); i++) {
			const RfsSoakCase &c = cases[i];
			SCOPED_TRACE(std::to_string(i) + ": kind " + std::to_string(c.kind) + ", length " + std::to_string(c.length));
			if (!client) {
				client = memnew(FileAccessNetworkClient);
				client->set_reply_timeout_msec(reply_limit);
				ASSERT_EQ(client->connect("127.0.0.1", hostile.port, "soak"), OK);
			}
			capture.take();
			const std::string path = "res://soak/" + std::to_string(i);
			// What the case must end in: the open's result, the reports, and
			// whether the connection is gone after it.
			Error open_result = OK;
			std::vector<std::string> reports;
			bool lost = true;
			switch (c.kind) {
				case RFS_SOAK_GOOD:
				case RFS_SOAK_LENGTH_PAST_2_32:
				case RFS_SOAK_LARGEST_LENGTH:
					lost = false;
					break;
				case RFS_SOAK_OPEN_REFUSED:
					open_result = Error(c.cut);
					lost = false;
					break;
				case RFS_SOAK_LENGTH_PAST_LIMIT:
					open_result = ERR_FILE_CORRUPT;
					reports = { "A remote file is too long to be read." };
					lost = false;
					break;
				case RFS_SOAK_UNKNOWN_STATUS:
					open_result = ERR_CANT_CONNECT;
					reports = { "A remote file system reply has an unknown status." };
					break;
				case RFS_SOAK_UNKNOWN_CODE:
					open_result = ERR_CANT_CONNECT;
					reports = { "A remote file system reply has an unknown code." };
					break;
				case RFS_SOAK_UNASKED_BLOCK:
					open_result = ERR_CANT_CONNECT;
					reports = { "A remote file system reply answers no request." };
					break;
				case RFS_SOAK_SECOND_OPEN_ANSWER:
					reports = { "A remote file system reply answers no request.", unread };
					break;
				case RFS_SOAK_BLOCK_PAST_2_31:
				case RFS_SOAK_BLOCK_PAST_PAGE:
					reports = { "A remote file system block is larger than a page.", unread };
					break;
				case RFS_SOAK_LARGEST_BLOCK:
				case RFS_SOAK_SHORT_BLOCK:
					// The first page's block: refused by the size of a whole
					// page when a page follows it, else as not fitting the end.
					// Two threads report, in one order whatever the timing:
					// the worker prints the refusal before it wakes the
					// reader, which then finds the page missing.
					reports = { c.length > 65536 ? "Condition ' p_block.size()!=page_size ' is true." : "A remote file system block does not fit the file's pages: dropped.", unread };
					lost = false;
					break;
				case RFS_SOAK_OPEN_CUT:
					open_result = ERR_CANT_CONNECT;
					break;
				case RFS_SOAK_BLOCK_CUT:
					reports = { unread };
					break;
				case RFS_SOAK_OPEN_STALL:
					open_result = ERR_CANT_CONNECT;
					reports = { "The remote file system server stopped answering." };
					break;
				case RFS_SOAK_BLOCK_STALL:
					reports = { "The remote file system server stopped answering.", unread };
					break;
				default:
					break;
			}
			{
				FileAccessNetwork file;
				ASSERT_EQ(file._open(path.c_str(), FileAccess::READ), open_result);
				if (open_result == OK) {
					EXPECT_EQ(file.get_len(), c.length);
					// The far end of a long file, or the whole of a short one.
					uint64_t from = c.length > (1u << 20) ? c.length - 70000 : 0;
					size_t want = size_t(c.length - from);
					std::string expected(want, '\0');
					for (size_t b = 0; b < want; b++)
						expected[b] = char(rfs_soak_byte(c, from + b));
					file.seek(from);
					std::string got = rfs_read(&file, int(want));
					if (c.kind >= RFS_SOAK_BLOCK_PAST_2_31 || c.kind == RFS_SOAK_SECOND_OPEN_ANSWER) {
						EXPECT_EQ(got, "");
						if (!lost) {
							// The dropped block's page is asked for again, and read right.
							file.seek(from);
							got = rfs_read(&file, int(want));
							EXPECT_TRUE(got == expected) << got.size() << " bytes read of " << want;
						}
					} else {
						EXPECT_TRUE(got == expected) << got.size() << " bytes read of " << want;
					}
					EXPECT_EQ(file.file_exists(path.c_str()), !lost);
				}
				if (lost) {
					// Nothing waits any more.
					EXPECT_EQ(file._open("res://soak/0", FileAccess::READ), ERR_CANT_CONNECT);
				}
			}
			EXPECT_EQ(capture.errors(), reports);
			bool bad = c.kind != RFS_SOAK_GOOD && c.kind != RFS_SOAK_LENGTH_PAST_2_32 && c.kind != RFS_SOAK_LARGEST_LENGTH;
			if (!bad && last_bad)
				good_after_bad++;
			last_bad = bad;
			if (lost) {
				memdelete(client);
				client = nullptr;
			}
		}
		if (client)
			memdelete(client);
	});
	// Blocks are at most 16 MiB, and so is the largest page table (2^20
	// pages of 16 bytes), each in storage rounded up to a power of two:
	// nothing larger, whatever a length said.
	if (varlo_test::instrument_built(varlo_test::INSTRUMENT_ALLOCATOR_HOOKS)) {
		EXPECT_LE(watch.largest(), 2 * size_t(FileAccessNetwork::MAX_PAGE_SIZE) + 64);
		EXPECT_GE(watch.largest(), size_t(FileAccessNetwork::MAX_PAGE_SIZE));
		EXPECT_LT(watch.peak_growth(), int64_t(48) << 20);
	}
	EXPECT_GT(good_after_bad, 10);
	hostile.stop();
	VARLO_SKIP_WITHOUT(varlo_test::INSTRUMENT_ALLOCATOR_HOOKS, "the bound on the client's largest block");
}

} // namespace
