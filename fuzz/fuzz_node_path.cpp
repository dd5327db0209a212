/*************************************************************************/
/*  fuzz_node_path.cpp                                                   */
/*************************************************************************/
// NodePath from any text: its parts, text form, hash, and the relative path
// between two of them.
#include "fuzz_env.h"

#include "core/path_db.h"

// Nothing here checks a result: each one is added to a volatile sum, so the compiler must keep the
// additions, and an input fails only by crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	// Read before the main path, because rest_utf8() takes whatever bytes are left.
	const NodePath other(in.text(24));
	const NodePath path(in.rest_utf8());
	volatile uint32_t sink = path.hash();
	for (int i = 0; i < path.get_name_count(); i++)
		sink += path.get_name(i).hash();
	for (int i = 0; i < path.get_subname_count(); i++)
		sink += path.get_subname(i).hash();
	sink += path.get_property().hash();
	const String text = path;
	// Feeds the path's own text form back through the parser.
	sink += NodePath(text).hash();
	sink += path == other;
	// Only a pair of absolute paths reaches rel_path_to().
	if (path.is_absolute() && other.is_absolute())
		sink += path.rel_path_to(other).get_name_count();
	(void)sink;
	return 0;
}
