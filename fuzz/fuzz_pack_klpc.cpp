/*************************************************************************/
/*  fuzz_pack_klpc.cpp                                                   */
/*************************************************************************/
// The fuzz bytes as a whole pack file (stand-alone or glued behind other
// bytes), offered to a fresh pack table; every file it lists is then opened
// and read whole, byte by byte and in buffers, and must never give more
// bytes than its entry's size.
#include "fuzz_env.h"

#include "core/io/file_access_pack.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void fuzz_pack_read_tree(DirAccessPack &d, const String &p_dir, int p_depth) {
	if (p_depth > 16 || d.change_dir(p_dir) != OK)
		return;
	String here = d.get_current_dir();
	d.list_dir_begin();
	std::vector<String> dirs;
	for (String n = d.get_next(); n != ""; n = d.get_next()) {
		String full = here == "res://" ? here + n : here + "/" + n;
		if (d.current_is_dir()) {
			dirs.push_back(full);
			continue;
		}
		FileAccess *f = FileAccess::open(full, FileAccess::READ);
		if (!f)
			continue;
		uint64_t len = f->get_len();
		uint8_t buf[256];
		uint64_t total = 0;
		int got;
		while ((got = f->get_buffer(buf, sizeof(buf))) > 0)
			total += got;
		if (total > len || f->get_pos() > len)
			abort();
		f->seek(0);
		uint64_t bytes = 0;
		while (bytes <= len + 1 && !f->eof_reached()) {
			f->get_8();
			bytes++;
		}
		if (bytes > len + 1)
			abort();
		memdelete(f);
	}
	d.list_dir_end();
	for (const String &sub : dirs)
		fuzz_pack_read_tree(d, sub, p_depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	const std::string path = varlo_fuzz::write_scratch_file("in.pck", p_data, p_size);

	PackedData *table = memnew(PackedData);
	if (table->add_pack(String::utf8(path.c_str())) == OK) {
		DirAccessPack d;
		fuzz_pack_read_tree(d, "res://", 0);
	}
	memdelete(table);
	return 0;
}
