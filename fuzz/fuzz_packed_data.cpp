/*************************************************************************/
/*  fuzz_packed_data.cpp                                                 */
/*************************************************************************/
// A packed data container given any bytes, as a loaded resource would give
// them, then walked the way a script walks it: size, iteration, keyed reads
// of every element and key, and the same again inside every nested view.
// Every walk must end by itself and iteration must yield exactly `size`
// items. The first byte picks the mode: odd packs a value made from the
// remaining bytes and walks the result instead.
#include "fuzz_env.h"

#include "core/packed_data_container.h"

namespace {

// Nodes visited per input. Forged blocks may share one nested container
// among many links, so a full walk may grow as a power of the depth: the
// budget keeps the walker linear while every read it makes stays real.
const int FUZZ_PDC_BUDGET = 4000;

void fuzz_pdc_walk(const Variant &p_node, bool p_is_dict, int &r_budget) {
	if (--r_budget < 0)
		return;
	Object *obj = p_node;
	if (!obj)
		__builtin_trap();
	const int size = obj->call("size");
	if (size < -1)
		__builtin_trap();

	Variant iter;
	bool valid = false;
	int items = 0;
	bool more = p_node.iter_init(iter, valid);
	while (more) {
		if (++items > size)
			__builtin_trap(); // more items than the size, or no end
		Variant item = p_node.iter_get(iter, valid);
		bool found = false;
		Variant value = obj->getvar(p_is_dict ? item : Variant(items - 1), &found);
		for (const Variant *v : { &item, &value }) {
			Object *child = *v;
			if (v->get_type() == Variant::OBJECT && child && child->is_type("PackedDataContainerRef"))
				fuzz_pdc_walk(*v, child->call("_is_dictionary"), r_budget);
		}
		more = p_node.iter_next(iter, valid);
	}
	if (size > 0 && items != size)
		__builtin_trap();
	bool found = false;
	obj->getvar(Variant(), &found);
}

// The root's kind is unknown to its reader: walked as an array, its keyed
// reads use indexes; as a dictionary, its keys.
void fuzz_pdc_walk_root(const Ref<PackedDataContainer> &p_pdc) {
	int budget = FUZZ_PDC_BUDGET;
	fuzz_pdc_walk(p_pdc, false, budget);
	budget = FUZZ_PDC_BUDGET;
	fuzz_pdc_walk(p_pdc, true, budget);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size < 1 || p_size > (1 << 20))
		return 0;
	Ref<PackedDataContainer> pdc = memnew(PackedDataContainer);
	if (p_data[0] & 1) {
		varlo_fuzz::Bytes bytes(p_data + 1, p_size - 1);
		Variant value = bytes.variant(4);
		if (pdc->pack(value) != OK)
			return 0;
		int expected = -1;
		if (value.get_type() == Variant::ARRAY)
			expected = Array(value).size();
		else if (value.get_type() == Variant::DICTIONARY)
			expected = Dictionary(value).size();
		if (pdc->size() != expected)
			__builtin_trap();
	} else {
		DVector<uint8_t> block;
		block.resize((int)p_size - 1);
		{
			DVector<uint8_t>::Write w = block.write();
			for (size_t i = 1; i < p_size; i++)
				w.ptr()[i - 1] = p_data[i];
		}
		pdc->_set_data(block);
	}
	fuzz_pdc_walk_root(pdc);
	return 0;
}
