/*************************************************************************/
/*  fuzz_xml_parser.cpp                                                  */
/*************************************************************************/
// Any bytes read by XMLParser node by node with every getter, each node read
// again by seeking to its offset, and a section skipped from the start.
// Every read must move the cursor on, so a document of n bytes makes at most
// n nodes: more reads than that is a hang and traps.
#include "fuzz_env.h"

#include "core/io/xml_parser.h"

namespace {

void fuzz_xml_touch_node(XMLParser &p_parser) {
	volatile int sink = p_parser.get_node_type();
	sink = p_parser.get_node_name().length() + p_parser.get_node_data().length();
	sink = p_parser.is_empty() + (int)p_parser.get_node_offset();
	const int count = p_parser.get_attribute_count();
	for (int i = -1; i <= count; i++) {
		const String name = p_parser.get_attribute_name(i);
		sink = p_parser.get_attribute_value(i).length();
		sink = p_parser.has_attribute(name);
		sink = p_parser.get_attribute_value(name).length() + p_parser.get_attribute_value_safe(name).length();
	}
	(void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	Vector<uint8_t> doc;
	if (doc.resize((int)p_size) != OK)
		return 0;
	for (size_t i = 0; i < p_size; i++)
		doc.set((int)i, p_data[i]);

	XMLParser parser;
	if (parser.open_buffer(doc) != OK)
		return 0;

	Vector<uint64_t> offsets;
	size_t reads = 0;
	while (parser.read() == OK) {
		if (++reads > p_size + 1)
			__builtin_trap();
		fuzz_xml_touch_node(parser);
		if (parser.get_node_offset() >= p_size)
			__builtin_trap();
		offsets.push_back(parser.get_node_offset());
	}

	for (int i = 0; i < offsets.size(); i++) {
		parser.seek(offsets[i]);
		if (parser.get_node_offset() != offsets[i])
			__builtin_trap();
	}

	parser.seek(0);
	parser.skip_section();
	fuzz_xml_touch_node(parser);
	parser.close();
	if (parser.read() != ERR_FILE_EOF)
		__builtin_trap();
	return 0;
}
