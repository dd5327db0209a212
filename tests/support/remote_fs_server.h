/*************************************************************************/
/*  remote_fs_server.h                                                   */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_REMOTE_FS_SERVER_H
#define VARLO_TESTS_SUPPORT_REMOTE_FS_SERVER_H

// A file server of the remote file system's wire format for tests and
// benchmarks: it serves one folder on the loopback interface, checks the
// password and refuses any path that would leave the folder.

#include "support/loopback_socket.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varlo_test {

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

struct RemoteFsServer {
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

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_REMOTE_FS_SERVER_H
