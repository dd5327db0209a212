/*************************************************************************/
/*  fuzz_pack_zip.cpp                                                    */
/*************************************************************************/
// The fuzz bytes as a zip file, mounted as a pack; every entry the archive
// names is opened through the pack table and read whole, then read again
// around seeks taken from the fuzz bytes.
#include "fuzz_env.h"

#include "core/io/file_access_zip.h"

#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// The names the archive lists, one byte per character as the pack keys them.
std::vector<String> fuzz_zip_names(const std::string &p_path) {
	std::vector<String> names;
	unzFile uf = unzOpen(p_path.c_str());
	if (!uf)
		return names;
	char name[65536];
	for (int i = 0; i < 64 && (i == 0 ? unzGoToFirstFile(uf) : unzGoToNextFile(uf)) == UNZ_OK; i++) {
		unz_file_info64 info;
		if (unzGetCurrentFileInfo64(uf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
			continue;
		String s = "res://";
		for (uLong c = 0; c < info.size_filename && c < sizeof(name) - 1; c++)
			s += (CharType)(uint8_t)name[c];
		names.push_back(s);
	}
	unzClose(uf);
	return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string path = varlo_fuzz::write_scratch_file("in.zip", p_data, p_size);

	PackedData *packed = memnew(PackedData);
	packed->add_pack_source(ZipArchive::get_singleton());
	if (packed->add_pack(String::utf8(path.c_str())) == OK) {
		varlo_fuzz::Bytes in(p_data, p_size);
		for (const String &name : fuzz_zip_names(path)) {
			FileAccess *f = packed->try_open_path(name);
			if (!f)
				continue;
			uint64_t len = f->get_len();
			// An entry never promises more than deflate can make of the file.
			if (len > (uint64_t)p_size * 1032)
				abort();
			std::vector<uint8_t> all(len);
			int got = len ? f->get_buffer(all.data(), (int)len) : 0;
			if (got > (int)len)
				abort();
			for (int i = 0; i < 4 && got > 0; i++) {
				uint64_t pos = in.u32() % (uint64_t)got;
				f->seek(pos);
				uint8_t b[64];
				int n = f->get_buffer(b, sizeof(b));
				for (int k = 0; k < n && pos + k < (uint64_t)got; k++) {
					if (b[k] != all[pos + k])
						abort();
				}
			}
			memdelete(f);
		}
	}
	memdelete(packed);
	return 0;
}
