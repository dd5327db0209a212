/*************************************************************************/
/*  pack_test_bytes.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_CORE_IO_PACK_TEST_BYTES_H
#define VARLO_TESTS_CORE_IO_PACK_TEST_BYTES_H

// Builds KLPC packs byte by byte for the tests of packs and of project
// discovery, independently of the reader under test.

#include <stdint.h>
#include <string>
#include <vector>

namespace pack_test {

inline std::string u32le(uint32_t p_v) {
	std::string s(4, '\0');
	for (int i = 0; i < 4; i++)
		s[i] = (char)(p_v >> (8 * i));
	return s;
}

inline std::string u64le(uint64_t p_v) {
	std::string s(8, '\0');
	for (int i = 0; i < 8; i++)
		s[i] = (char)(p_v >> (8 * i));
	return s;
}

// One packed file: its path and bytes.
struct PackEntry {
	std::string path;
	std::string data;
};

// The 88-byte header: magic, format version, engine version, revision,
// sixteen reserved words, file count.
inline std::string pack_header(uint32_t p_count, uint32_t p_version = 0, uint32_t p_major = 1, uint32_t p_minor = 0) {
	std::string h = "KLPC" + u32le(p_version) + u32le(p_major) + u32le(p_minor) + u32le(7);
	for (int i = 0; i < 16; i++)
		h += u32le(0xDEADBEEF);
	return h + u32le(p_count);
}

// A whole pack whose data offsets count from p_base, the position the pack
// will have in its file (0 for a stand-alone pack).
inline std::string build_pack(const std::vector<PackEntry> &p_entries, uint64_t p_base = 0, uint32_t p_version = 0, uint32_t p_major = 1, uint32_t p_minor = 0) {
	std::string head = pack_header((uint32_t)p_entries.size(), p_version, p_major, p_minor);
	size_t table = 0;
	for (const PackEntry &e : p_entries)
		table += 4 + e.path.size() + 8 + 8 + 16;
	uint64_t ofs = p_base + head.size() + table;
	std::string data;
	for (const PackEntry &e : p_entries) {
		head += u32le((uint32_t)e.path.size()) + e.path + u64le(ofs + data.size()) + u64le(e.data.size());
		head += std::string(16, '\x5A'); // digest: kept, never checked
		data += e.data;
	}
	return head + data;
}

// p_host with the pack glued to its end and the 12-byte trailer after it.
inline std::string glue_pack(const std::string &p_host, const std::vector<PackEntry> &p_entries) {
	std::string pack = build_pack(p_entries, p_host.size());
	return p_host + pack + u64le(pack.size()) + "KLPC";
}

} // namespace pack_test

#endif // VARLO_TESTS_CORE_IO_PACK_TEST_BYTES_H
