/*************************************************************************/
/*  packed_data_container.cpp                                            */
/*************************************************************************/
// Packing a value tree into one block and reading it back in place (see the
// header for the layout and the checks on foreign blocks).
//
//   pack -> _pack (recursive, depth-first; a container reserves its whole
//           node before its children are appended)
//   getvar / size / _iter_* -> _node_at, _link_at, _get_at_ofs (one node or
//           one link at a time; nothing recurses while reading)
//
// Every failed read of a block reports through the one check
// "err!=OK" and gives NIL, so a forged block is met by the same message
// wherever its fault lies.

#include "core/packed_data_container.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"

#include <limits.h>
#include <string.h>

namespace {

// Containers nested deeper than this are refused by pack, so that packing
// never runs the stack out (the binary Variant encoding stops at the same
// depth).
const int PDC_MAX_DEPTH = 256;

// Bytes of one offset-table entry: an element offset, or a dictionary's
// (hash, key offset, value offset) triple.
const int64_t PDC_ARRAY_ENTRY = 4;
const int64_t PDC_DICT_ENTRY = 12;
// Tag and count, before the table.
const int64_t PDC_HEADER = 8;

inline bool pdc_is_container(uint32_t p_tag) {
	return p_tag == PackedDataContainer::TYPE_ARRAY || p_tag == PackedDataContainer::TYPE_DICT;
}

} // namespace

/*************************************************************************/
/*  Packing                                                              */
/*************************************************************************/

Error PackedDataContainer::_grow(PackState &p_state, int64_t p_len, uint32_t &r_ofs) {
	int64_t old_size = p_state.bytes.size();
	// datalen is an int, and every offset must fit its u32 word.
	ERR_FAIL_COND_V(p_len < 0 || old_size + p_len > INT_MAX, ERR_OUT_OF_MEMORY);
	ERR_FAIL_COND_V(p_state.bytes.resize((int)(old_size + p_len)) != OK, ERR_OUT_OF_MEMORY);
	r_ofs = (uint32_t)old_size;
	return OK;
}

Error PackedDataContainer::_pack(const Variant &p_value, PackState &p_state, uint32_t &r_ofs) {
	switch (p_value.get_type()) {
		case Variant::_RID:
		case Variant::OBJECT:
			// Handles mean nothing once saved.
			return _pack(Variant(), p_state, r_ofs);

		case Variant::DICTIONARY:
		case Variant::ARRAY: {
			const bool is_dict = p_value.get_type() == Variant::DICTIONARY;
			ERR_FAIL_COND_V(p_state.path.size() >= PDC_MAX_DEPTH, ERR_INVALID_DATA);

			// A container met again on its own path holds itself: its tree has
			// no end. Only a shared array can hold itself (an unshared one is
			// copied on the way in); a dictionary copies by sharing its body,
			// so every dictionary is checked.
			bool holds_itself = false;
			if (is_dict) {
				Dictionary d = p_value;
				for (int i = 0; i < p_state.path.size() && !holds_itself; i++)
					holds_itself = p_state.path[i].get_type() == Variant::DICTIONARY && Dictionary(p_state.path[i]) == d;
			} else {
				Array a = p_value;
				for (int i = 0; i < p_state.path.size() && a.is_shared() && !holds_itself; i++)
					holds_itself = p_state.path[i].get_type() == Variant::ARRAY && Array(p_state.path[i]) == a;
			}
			ERR_FAIL_COND_V(holds_itself, ERR_INVALID_DATA);

			// The children, in the order they are laid out.
			Vector<DictKey> keys;
			Array elements;
			int count = 0;
			if (is_dict) {
				List<Variant> key_list;
				Dictionary(p_value).get_key_list(&key_list);
				for (const List<Variant>::Element *E = key_list.front(); E; E = E->next()) {
					DictKey dk;
					dk.hash = E->get().hash();
					dk.key = E->get();
					keys.push_back(dk);
				}
				keys.sort();
				count = keys.size();
			} else {
				elements = p_value;
				count = elements.size();
			}

			uint32_t ofs = 0;
			Error err = _grow(p_state, PDC_HEADER + (is_dict ? PDC_DICT_ENTRY : PDC_ARRAY_ENTRY) * count, ofs);
			if (err != OK)
				return err;
			encode_uint32(is_dict ? TYPE_DICT : TYPE_ARRAY, p_state.bytes.ptr() + ofs);
			encode_uint32((uint32_t)count, p_state.bytes.ptr() + ofs + 4);

			p_state.path.push_back(p_value);
			const Dictionary dict = is_dict ? Dictionary(p_value) : Dictionary();
			for (int i = 0; i < count && err == OK; i++) {
				// Packing a child grows (and may move) the block: each offset
				// is written only once its child is in place.
				if (is_dict) {
					uint32_t key_ofs = 0, value_ofs = 0;
					err = _pack(keys[i].key, p_state, key_ofs);
					if (err == OK)
						err = _pack(dict[keys[i].key], p_state, value_ofs);
					if (err == OK) {
						uint8_t *entry = p_state.bytes.ptr() + ofs + PDC_HEADER + PDC_DICT_ENTRY * i;
						encode_uint32(keys[i].hash, entry);
						encode_uint32(key_ofs, entry + 4);
						encode_uint32(value_ofs, entry + 8);
					}
				} else {
					uint32_t child_ofs = 0;
					err = _pack(elements[i], p_state, child_ofs);
					if (err == OK)
						encode_uint32(child_ofs, p_state.bytes.ptr() + ofs + PDC_HEADER + PDC_ARRAY_ENTRY * i);
				}
			}
			p_state.path.resize(p_state.path.size() - 1);
			if (err != OK)
				return err;
			r_ofs = ofs;
			return OK;
		}

		default: {
			// Leaves. A string text already stored is pointed at again.
			String text;
			if (p_value.get_type() == Variant::STRING) {
				text = p_value;
				const Map<String, uint32_t>::Element *E = p_state.string_cache.find(text);
				if (E) {
					r_ofs = E->get();
					return OK;
				}
			}
			int len = 0;
			Error err = encode_variant(p_value, nullptr, len);
			ERR_FAIL_COND_V(err != OK, err);
			uint32_t ofs = 0;
			err = _grow(p_state, len, ofs);
			if (err != OK)
				return err;
			err = encode_variant(p_value, p_state.bytes.ptr() + ofs, len);
			ERR_FAIL_COND_V(err != OK, err);
			if (p_value.get_type() == Variant::STRING)
				p_state.string_cache.insert(text, ofs);
			r_ofs = ofs;
			return OK;
		}
	}
}

Error PackedDataContainer::pack(const Variant &p_data) {
	PackState state;
	uint32_t root = 0;
	Error err = _pack(p_data, state, root);
	if (err != OK)
		return err; // reported where it failed; the old block stays

	DVector<uint8_t> block;
	ERR_FAIL_COND_V(block.resize(state.bytes.size()) != OK, ERR_OUT_OF_MEMORY);
	{
		DVector<uint8_t>::Write w = block.write();
		memcpy(w.ptr(), state.bytes.ptr(), state.bytes.size());
	}
	data = block;
	datalen = block.size();
	return OK;
}

/*************************************************************************/
/*  Reading                                                              */
/*************************************************************************/

Error PackedDataContainer::_node_at(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_tag, uint32_t &r_count, uint32_t &r_end) const {
	if ((int64_t)p_ofs + 4 > datalen)
		return ERR_INVALID_DATA;
	r_tag = decode_uint32(p_buf + p_ofs);
	r_count = 0;
	r_end = p_ofs;
	if (!pdc_is_container(r_tag))
		return OK;
	if ((int64_t)p_ofs + PDC_HEADER > datalen)
		return ERR_INVALID_DATA;
	r_count = decode_uint32(p_buf + p_ofs + 4);
	// 64 bits: a forged count times 12 must not wrap into a small size.
	int64_t end = (int64_t)p_ofs + PDC_HEADER + (r_tag == TYPE_DICT ? PDC_DICT_ENTRY : PDC_ARRAY_ENTRY) * (int64_t)r_count;
	if (end > datalen)
		return ERR_INVALID_DATA;
	r_end = (uint32_t)end;
	return OK;
}

Error PackedDataContainer::_link_at(const uint8_t *p_buf, uint32_t p_link, uint32_t p_node_end, uint32_t &r_ofs) const {
	r_ofs = decode_uint32(p_buf + p_link);
	if ((int64_t)r_ofs + 4 > datalen)
		return ERR_INVALID_DATA;
	// A nested container always follows its parent's node; one that does
	// not would let a walk come back to where it was.
	if (pdc_is_container(decode_uint32(p_buf + r_ofs)) && r_ofs < p_node_end)
		return ERR_INVALID_DATA;
	return OK;
}

Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	Error err = ERR_INVALID_DATA;
	Variant value;
	if ((int64_t)p_ofs + 4 <= datalen) {
		if (pdc_is_container(decode_uint32(p_buf + p_ofs))) {
			// The view holds a count on this container. One that no Ref owns
			// yet would be adopted by the view and freed when it goes.
			r_err = true;
			ERR_FAIL_COND_V(!is_adopted(), Variant());
			r_err = false;
			Ref<PackedDataContainerRef> view = Ref<PackedDataContainerRef>(memnew(PackedDataContainerRef));
			view->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
			view->offset = p_ofs;
			return view;
		}
		err = decode_variant(value, p_buf + p_ofs, datalen - (int)p_ofs);
	}
	r_err = err != OK;
	ERR_FAIL_COND_V(err!=OK, Variant());
	return value;
}

uint32_t PackedDataContainer::_type_at_ofs(uint32_t p_ofs) const {
	if (datalen == 0)
		return 0;
	DVector<uint8_t>::Read rd = data.read();
	Error err = (int64_t)p_ofs + 4 > datalen ? ERR_INVALID_DATA : OK;
	ERR_FAIL_COND_V(err!=OK, 0);
	return decode_uint32(rd.ptr() + p_ofs);
}

int PackedDataContainer::_size(uint32_t p_ofs) const {
	if (datalen == 0)
		return -1; // nothing packed yet
	DVector<uint8_t>::Read rd = data.read();
	uint32_t tag = 0, count = 0, end = 0;
	Error err = _node_at(rd.ptr(), p_ofs, tag, count, end);
	ERR_FAIL_COND_V(err!=OK, -1);
	// A count that fits the block is below INT_MAX / 4.
	return pdc_is_container(tag) ? (int)count : -1;
}

Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const {
	r_err = true;
	if (datalen == 0)
		return Variant();
	DVector<uint8_t>::Read rd = data.read();
	const uint8_t *buf = rd.ptr();
	uint32_t tag = 0, count = 0, end = 0;
	Error err = _node_at(buf, p_ofs, tag, count, end);
	ERR_FAIL_COND_V(err!=OK, Variant());

	if (tag == TYPE_ARRAY) {
		if (p_key.get_type() != Variant::INT && p_key.get_type() != Variant::REAL)
			return Variant();
		int idx = p_key; // a real index is truncated
		if (idx < 0 || (uint32_t)idx >= count)
			return Variant();
		uint32_t child = 0;
		err = _link_at(buf, p_ofs + PDC_HEADER + PDC_ARRAY_ENTRY * idx, end, child);
		ERR_FAIL_COND_V(err!=OK, Variant());
		return _get_at_ofs(child, buf, r_err);
	}

	if (tag == TYPE_DICT) {
		const uint32_t hash = p_key.hash();
		bool in_run = false; // inside the run of entries with the wanted hash
		for (uint32_t i = 0; i < count; i++) {
			const uint32_t entry = p_ofs + PDC_HEADER + PDC_DICT_ENTRY * i;
			if (decode_uint32(buf + entry) != hash) {
				if (in_run)
					break; // entries are in hash order: no more candidates
				continue;
			}
			in_run = true;
			uint32_t key_ofs = 0;
			err = _link_at(buf, entry + 4, end, key_ofs);
			ERR_FAIL_COND_V(err!=OK, Variant());
			bool key_err = false;
			Variant key = _get_at_ofs(key_ofs, buf, key_err);
			if (key_err)
				return Variant();
			if (key == p_key) {
				uint32_t value_ofs = 0;
				err = _link_at(buf, entry + 8, end, value_ofs);
				ERR_FAIL_COND_V(err!=OK, Variant());
				return _get_at_ofs(value_ofs, buf, r_err);
			}
		}
	}
	return Variant(); // a leaf has no keys
}

/*************************************************************************/
/*  Iteration                                                            */
/*************************************************************************/

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_ofs) {
	// A leaf (size -1) has nothing to visit, like an empty container.
	Array iter = p_iter;
	if (_size(p_ofs) > 0 && iter.size() == 1) {
		iter[0] = 0;
		return true;
	}
	return false;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_ofs) {
	const int count = _size(p_ofs);
	Array iter = p_iter;
	if (iter.size() != 1)
		return false;
	const int pos = iter[0];
	if (pos < 0 || pos >= count)
		return false;
	iter[0] = pos + 1;
	return pos + 1 != count;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_ofs) {
	if (datalen == 0)
		return Variant();
	DVector<uint8_t>::Read rd = data.read();
	const uint8_t *buf = rd.ptr();
	uint32_t tag = 0, count = 0, end = 0;
	Error err = _node_at(buf, p_ofs, tag, count, end);
	ERR_FAIL_COND_V(err!=OK, Variant());

	const int pos = p_iter;
	if (!pdc_is_container(tag) || pos < 0 || (uint32_t)pos >= count)
		return Variant();
	// A dictionary gives the key of its entry: iteration visits the keys.
	const uint32_t link = tag == TYPE_ARRAY ? p_ofs + PDC_HEADER + PDC_ARRAY_ENTRY * pos : p_ofs + PDC_HEADER + PDC_DICT_ENTRY * pos + 4;
	uint32_t child = 0;
	err = _link_at(buf, link, end, child);
	ERR_FAIL_COND_V(err!=OK, Variant());
	bool child_err = false;
	return _get_at_ofs(child, buf, child_err);
}

/*************************************************************************/
/*  PackedDataContainer                                                  */
/*************************************************************************/

Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant value = _key_at_ofs(0, p_key, err);
	if (r_valid)
		*r_valid = !err;
	return value;
}

int PackedDataContainer::size() const {
	return _size(0);
}

void PackedDataContainer::_set_data(const DVector<uint8_t> &p_data) {
	data = p_data;
	datalen = data.size();
}

DVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

void PackedDataContainer::_bind_methods() {
	ObjectTypeDB::bind_method("_set_data", &PackedDataContainer::_set_data);
	ObjectTypeDB::bind_method("_get_data", &PackedDataContainer::_get_data);
	ObjectTypeDB::bind_method("_iter_init", &PackedDataContainer::_iter_init);
	ObjectTypeDB::bind_method("_iter_get", &PackedDataContainer::_iter_get);
	ObjectTypeDB::bind_method("_iter_next", &PackedDataContainer::_iter_next);
	ObjectTypeDB::bind_method("pack:Error", &PackedDataContainer::pack);
	ObjectTypeDB::bind_method("size", &PackedDataContainer::size);

	// Saving and loading the resource stores exactly the block.
	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::RAW_ARRAY, "__data__"), "_set_data", "_get_data");
}

/*************************************************************************/
/*  PackedDataContainerRef                                               */
/*************************************************************************/

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = true;
	Variant value;
	if (from.is_valid())
		value = from->_key_at_ofs(offset, p_key, err);
	if (r_valid)
		*r_valid = !err;
	return value;
}

int PackedDataContainerRef::size() const {
	return from.is_valid() ? from->_size(offset) : -1;
}

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	return from.is_valid() ? from->_iter_init_ofs(p_iter, offset) : Variant(false);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	return from.is_valid() ? from->_iter_next_ofs(p_iter, offset) : Variant(false);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	return from.is_valid() ? from->_iter_get_ofs(p_iter, offset) : Variant();
}

bool PackedDataContainerRef::_is_dictionary() const {
	return from.is_valid() && from->_type_at_ofs(offset) == PackedDataContainer::TYPE_DICT;
}

void PackedDataContainerRef::_bind_methods() {
	ObjectTypeDB::bind_method("size", &PackedDataContainerRef::size);
	ObjectTypeDB::bind_method("_iter_init", &PackedDataContainerRef::_iter_init);
	ObjectTypeDB::bind_method("_iter_get", &PackedDataContainerRef::_iter_get);
	ObjectTypeDB::bind_method("_iter_next", &PackedDataContainerRef::_iter_next);
	ObjectTypeDB::bind_method("_is_dictionary", &PackedDataContainerRef::_is_dictionary);
}
