/*************************************************************************/
/*  test_e2e_remote_fs.cpp                                               */
/*************************************************************************/
// The built program run with "-rfs": its whole project (settings, script,
// data) comes from a file server written here, which serves one folder on
// the loopback interface, checks the password and refuses any path that
// would leave the folder. The program's working directory holds nothing.

#include "e2e/e2e_run_util.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The request and reply codes of the remote file system's wire format.
enum { RFS_OPEN,
	RFS_READ,
	RFS_CLOSE,
	RFS_EXISTS,
	RFS_MODTIME };
enum { RFS_R_OPEN,
	RFS_R_DATA,
	RFS_R_EXISTS,
	RFS_R_MODTIME };
const uint32_t RFS_OK = 0, RFS_NOT_FOUND = 7, RFS_BAD_PATH = 9;

struct E2EFileServer {
	std::string root; // the served folder
	std::string password;

	varlo_test::LoopbackServer peer;
	int fd = -1; // the program's connection, while serve runs
	std::vector<std::string> paths; // every path a request named
	bool connected = false; // the program came
	bool accepted = false; // the password matched

	bool start() {
		return peer.start([this](int p_fd) {
			fd = p_fd;
			connected = true;
			serve();
		});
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
	bool text(std::string &r) {
		uint32_t n;
		if (!u32(n) || n > 4096)
			return false;
		r.resize(n);
		return n == 0 || read_all(&r[0], n);
	}
	// The file below root that p_path names, or "" for a path that is no
	// "res://" path or has a ".." piece (the server never looks outside
	// its folder, whatever the client sends).
	std::string local_path(const std::string &p_path) const {
		if (p_path.compare(0, 6, "res://") != 0)
			return "";
		std::string rest = p_path.substr(6);
		if (rest.empty() || rest[0] == '/')
			return "";
		size_t start = 0;
		while (start <= rest.size()) {
			size_t end = rest.find('/', start);
			if (end == std::string::npos)
				end = rest.size();
			if (rest.compare(start, end - start, "..") == 0)
				return "";
			start = end + 1;
		}
		return root + "/" + rest;
	}
	static bool read_file(const std::string &p_path, std::string &r_data) {
		std::ifstream in(p_path, std::ios::binary);
		if (!in)
			return false;
		r_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		return true;
	}

	void serve() {
		std::string given;
		if (!text(given))
			return;
		std::string out;
		accepted = given == password;
		varlo_test::append_u32(out, accepted ? 0 : 1);
		send(fd, out.data(), out.size(), MSG_NOSIGNAL);
		if (!accepted)
			return;

		std::vector<std::string> open_files(64);
		while (true) {
			uint32_t id, command;
			if (!u32(id) || !u32(command) || id >= open_files.size())
				return;
			out.clear();
			std::string path, data;
			if (command == RFS_OPEN || command == RFS_EXISTS || command == RFS_MODTIME) {
				if (!text(path))
					return;
				paths.push_back(path);
			}
			std::string local = local_path(path);
			varlo_test::append_u32(out, id);
			if (command == RFS_OPEN) {
				varlo_test::append_u32(out, RFS_R_OPEN);
				if (local.empty()) {
					varlo_test::append_u32(out, RFS_BAD_PATH);
				} else if (read_file(local, data)) {
					open_files[id] = data;
					varlo_test::append_u32(out, RFS_OK);
					varlo_test::append_u64(out, data.size());
				} else {
					varlo_test::append_u32(out, RFS_NOT_FOUND);
				}
			} else if (command == RFS_READ) {
				uint8_t b[12];
				if (!read_all(b, 12))
					return;
				uint64_t offset = 0;
				for (int i = 0; i < 8; i++)
					offset |= uint64_t(b[i]) << (8 * i);
				uint32_t size = b[8] | b[9] << 8 | b[10] << 16 | uint32_t(b[11]) << 24;
				const std::string &file = open_files[id];
				std::string block = offset < file.size() ? file.substr(offset, size) : std::string();
				varlo_test::append_u32(out, RFS_R_DATA);
				varlo_test::append_u64(out, offset);
				varlo_test::append_u32(out, uint32_t(block.size()));
				out += block;
			} else if (command == RFS_CLOSE) {
				open_files[id].clear();
				continue;
			} else if (command == RFS_EXISTS) {
				struct stat st;
				varlo_test::append_u32(out, RFS_R_EXISTS);
				varlo_test::append_u32(out, !local.empty() && stat(local.c_str(), &st) == 0);
			} else if (command == RFS_MODTIME) {
				struct stat st;
				varlo_test::append_u32(out, RFS_R_MODTIME);
				varlo_test::append_u64(out, !local.empty() && stat(local.c_str(), &st) == 0 ? uint64_t(st.st_mtime) : 0);
			} else {
				return;
			}
			send(fd, out.data(), out.size(), MSG_NOSIGNAL);
		}
	}
};

// With the right password the program runs the served project; with a
// wrong one it stops at start-up. The password is never printed, and no
// path outside the project ever reaches the server.
TEST(E2ERemoteFS, RunsTheServedProject) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	struct Row {
		const char *password;
		int port_add; // added to the server's port in "-rfs"
		bool runs;
	} rows[] = {
		{ "open sesame", 0, true },
		{ "wrong guess", 0, false },
		// A port past 65535 is refused, never wrapped round to the server's.
		{ "open sesame", 65536, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.password);
		E2EFileServer server;
		server.root = std::string(VARLO_E2E_PROJECTS) + "/remote_fs";
		server.password = "open sesame";
		ASSERT_TRUE(server.start());
		varlo_test::TempDir empty("varlo_e2e_rfs_");
		std::string address = "127.0.0.1:" + std::to_string(server.peer.port() + row.port_add);
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-rfs", address, "-rfs_pass", row.password, "-script", "res://main.kl" }, empty.path(), 120);
		server.stop();
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(server.connected, row.port_add == 0);
		EXPECT_EQ(server.accepted, row.runs);
		EXPECT_EQ(r.out.find(row.password), std::string::npos) << r.out;
		EXPECT_EQ(r.err.find(row.password), std::string::npos) << r.err;
		if (!row.runs) {
			EXPECT_EQ(r.exit_code, 255);
			EXPECT_NE(r.err.find("Could not connect to remotefs: " + address), std::string::npos) << r.err;
			continue;
		}
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		std::vector<std::string> lines = varlo_test::program_lines(r.out);
		// The script's own lines; the refused path's report is not one.
		std::vector<std::string> own;
		for (const std::string &line : lines) {
			if (line.compare(0, 5, "name ") == 0 || line.compare(0, 5, "open ") == 0 || line.compare(0, 5, "data ") == 0)
				own.push_back(line);
		}
		EXPECT_EQ(own, (std::vector<std::string>{ "name E2E Remote", "open data 0", "data served line", "open outside 9" })) << r.out;
		bool left_project = false;
		for (const std::string &p : server.paths)
			left_project = left_project || server.local_path(p).empty();
		EXPECT_FALSE(left_project);
		EXPECT_NE(std::find(server.paths.begin(), server.paths.end(), "res://engine.cfg"), server.paths.end());
		EXPECT_NE(std::find(server.paths.begin(), server.paths.end(), "res://main.kl"), server.paths.end());
	}
}

} // namespace
