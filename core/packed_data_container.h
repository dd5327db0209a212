/*************************************************************************/
/*  packed_data_container.h                                              */
/*************************************************************************/
#ifndef VARLO_CORE_PACKED_DATA_CONTAINER_H
#define VARLO_CORE_PACKED_DATA_CONTAINER_H

// Arrays and dictionaries packed into one read-only block of bytes
// (PackedDataContainer, a resource), and the handle through which scripts
// walk a nested container inside such a block (PackedDataContainerRef,
// never instanced by name).
//
// The block is read in place: a lookup touches only the nodes on its path,
// leaves are decoded only when asked for and nested containers come back as
// views that copy nothing. Layout (every word a little-endian u32, every
// offset absolute from the start of the block, the root at offset 0):
//   array node       TYPE_ARRAY, n, then n element offsets
//   dictionary node  TYPE_DICT, n, then n (key hash, key offset, value offset)
//                    triples in ascending hash order
//   leaf             the value in the binary Variant encoding
// A container's children are always written after its whole node; each
// distinct string text is stored once and shared by every later use.
//
// The bytes may come from a file, so no offset in them is trusted: every
// node is held against the end of the block before it is read, and a link to
// a container must point past the end of the node that holds it. Every walk
// from container to container thus moves forward through the block and ends,
// whatever cycles a forged block tries to draw. What fails these checks is
// reported and read as NIL (size -1, no iteration).

#include "core/dvector.h"
#include "core/map.h"
#include "core/resource.h"
#include "core/vector.h"

class PackedDataContainerRef;

class PackedDataContainer : public Resource {
	OBJ_TYPE(PackedDataContainer, Resource);

public:
	// Tags of the container nodes; no leaf's type word can equal either.
	enum {
		TYPE_DICT = 0xFFFFFFFF,
		TYPE_ARRAY = 0xFFFFFFFE,
	};

private:
	friend class PackedDataContainerRef;

	// A dictionary key while packing; entries are laid out in hash order.
	struct DictKey {
		uint32_t hash = 0;
		Variant key;
		bool operator<(const DictKey &p_key) const { return hash < p_key.hash; }
	};

	// State of one pack() run.
	struct PackState {
		Vector<uint8_t> bytes; // the block being built
		Map<String, uint32_t> string_cache; // text -> offset of its leaf
		Vector<Variant> path; // the containers being packed, outermost first
	};

	DVector<uint8_t> data; // the packed bytes
	int datalen = 0; // data.size(); the bound of every read

	// Appends p_value's node; r_ofs gets its offset. Fails on a container
	// inside itself, on nesting too deep for the stack and on a block that
	// would outgrow an int.
	Error _pack(const Variant &p_value, PackState &p_state, uint32_t &r_ofs);
	// Grows p_state's block by p_len bytes; r_ofs gets where they start.
	Error _grow(PackState &p_state, int64_t p_len, uint32_t &r_ofs);

	// Checks the node at p_ofs: its tag fits, and for a container its header
	// and whole offset table fit too. r_tag gets the tag, r_count the count
	// (0 for a leaf), r_end the first byte after a container's node.
	Error _node_at(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_tag, uint32_t &r_count, uint32_t &r_end) const;
	// Reads the offset stored at p_link inside a container node that ends at
	// p_node_end (the node already checked by _node_at) and checks where it
	// leads: a whole tag inside the block, and for a container a place past
	// p_node_end.
	Error _link_at(const uint8_t *p_buf, uint32_t p_link, uint32_t p_node_end, uint32_t &r_ofs) const;
	// The value of the node at p_ofs: a view for a container, the decoded
	// value for a leaf. r_err is set when the node cannot be read.
	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	// The tag at p_ofs; 0 (NIL's type word) when it does not fit.
	uint32_t _type_at_ofs(uint32_t p_ofs) const;
	// The element or entry count of the container at p_ofs; -1 for a leaf,
	// for a block without bytes and for a node that does not fit (reported).
	int _size(uint32_t p_ofs) const;
	// Looks p_key up in the container at p_ofs; r_err is set when it is not
	// found (no report) or cannot be read (reported).
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const;

	// The iteration protocol at the container at p_ofs (see _iter_init).
	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_ofs);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_ofs);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_ofs);

protected:
	static void _bind_methods();

public:
	// Packs p_data into a new block that replaces the current one. Objects
	// and RIDs are stored as NIL. On failure (a value that holds itself, or
	// one too large or too deep) the current block stays.
	Error pack(const Variant &p_data);

	// Looks p_key up in the root: an index (INT or REAL, truncated) for an
	// array, a key for a dictionary. *r_valid (when given) tells whether it
	// was found.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	// The element or entry count of the root; -1 when the root is a leaf or
	// there are no bytes.
	int size() const;

	// Takes p_data as the block, unchecked: every read checks what it uses.
	void _set_data(const DVector<uint8_t> &p_data);
	// The block.
	DVector<uint8_t> _get_data() const;

	// Iteration over the root, the iterator being the position held as the
	// only element of p_iter (which must be a shared array, as the Variant
	// iteration protocol makes it, so that the caller sees the new value).
	// Starts at 0 when there is something to visit.
	Variant _iter_init(const Array &p_iter);
	// Steps to the next position; false at the end or for a bad iterator.
	Variant _iter_next(const Array &p_iter);
	// The element at the position (a view for a nested container), or for a
	// dictionary the key of the entry there, so dictionaries iterate over
	// their keys in hash order; NIL outside the range.
	Variant _iter_get(const Variant &p_iter);

	PackedDataContainer() {}
};

// A view onto one nested array or dictionary of a container's block. It
// holds its container, so the bytes live as long as any view does; a later
// pack() or _set_data() on that container changes what the view reads.
class PackedDataContainerRef : public Reference {
	OBJ_TYPE(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;

	uint32_t offset = 0; // where the node starts in the block
	Ref<PackedDataContainer> from; // the container whose bytes are read

protected:
	static void _bind_methods();

public:
	// The reads of PackedDataContainer, at this view's node.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	int size() const;
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);
	// True when the node is a dictionary.
	bool _is_dictionary() const;

	PackedDataContainerRef() {}
};

#endif // VARLO_CORE_PACKED_DATA_CONTAINER_H
