/*************************************************************************/
/*  memory.h                                                             */
/*************************************************************************/
#ifndef VARLO_CORE_OS_MEMORY_H
#define VARLO_CORE_OS_MEMORY_H

// The allocation front end. Every allocation that is not a movable bulk block
// goes through Memory::alloc_static into the one static pool of the process;
// objects are made with memnew/memdelete, arrays with memnew_arr/memdelete_arr
// (a 16-byte header whose first 4 bytes hold the element count), and the nodes
// of containers through an allocator policy (DefaultAllocator).
//
// Index:
//   Memory ................ static forwarders to the pools
//   operator new overloads  description, policy and checked placement forms
//   memnew / memdelete .... single objects, with the Object hooks
//   memnew_arr / memdelete_arr
//   DefaultAllocator ...... the containers' policy
//   _GlobalNil ............ the one shared sentinel of every ordered tree

#include "core/error_macros.h"
#include "core/os/memory_pool_static.h"
#include "core/os/mid.h"

#include <new>
#include <stddef.h>
#include <stdint.h>
#include <type_traits>

class Object;

class Memory {
	Memory();

public:
	static void *alloc_static(size_t p_bytes, const char *p_alloc_from = "");
	static void *realloc_static(void *p_memory, size_t p_bytes);
	static void free_static(void *p_ptr);
	static size_t get_static_mem_available();
	static size_t get_static_mem_usage();
	static size_t get_static_mem_max_usage();
	static void dump_static_mem_to_file(const char *p_file);

	// Forwarders to the dynamic pool (core/os/memory_pool_dynamic.h).
	// A handle for a new block; it holds INVALID_ID when the pool refused.
	static MID alloc_dynamic(size_t p_bytes, const char *p_descr = "");
	// ERR_INVALID_PARAMETER for a handle without a block.
	static Error realloc_dynamic(MID p_mid, size_t p_bytes);
	static size_t get_dynamic_mem_available();
	static size_t get_dynamic_mem_usage();
};

// Allocation operators. They do not throw: a null result means nothing is
// constructed and the new-expression yields null.
void *operator new(size_t p_size, const char *p_description) noexcept;
void *operator new(size_t p_size, void *(*p_allocfunc)(size_t p_size)) noexcept;
// Placement with a space check: null (after a report) when check < p_size.
void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept;

// Object hooks. The Object forms are defined with the object model; every
// other type gets these no-op overloads (pointer-to-base beats pointer-to-void
// in overload resolution, so an Object subclass always reaches its own form).
void postinitialize_handler(Object *p_object);
bool predelete_handler(Object *p_object);
static inline void postinitialize_handler(void *) {}
static inline bool predelete_handler(void *) { return true; }

template <class T>
static inline T *_post_initialize(T *p_obj) {
	if (p_obj)
		postinitialize_handler(p_obj);
	return p_obj;
}

#define memnew(m_class) _post_initialize(new ("") m_class)
#define memnew_allocator(m_class, m_allocator) _post_initialize(new (m_allocator::alloc) m_class)
#define memnew_placement(m_placement, m_class) _post_initialize(new (m_placement, sizeof(m_class), "") m_class)

// The start of the block holding *p, which differs from p when T is a base
// class other than the first of a polymorphic object.
template <class T>
static inline void *_memblock_of(T *p) {
	if constexpr (std::is_polymorphic<T>::value)
		return dynamic_cast<void *>(p);
	else
		return (void *)p;
}

template <class T>
void memdelete(T *p_class) {
	if (!predelete_handler(p_class))
		return; // an Object refused: it stays alive and allocated
	void *block = _memblock_of(p_class);
	p_class->~T();
	Memory::free_static(block);
}

template <class T, class A>
void memdelete_allocator(T *p_class) {
	if (!predelete_handler(p_class))
		return;
	void *block = _memblock_of(p_class);
	p_class->~T();
	A::free(block);
}

#define memdelete_notnull(m_v) \
	{                          \
		if (m_v)               \
			memdelete(m_v);    \
	}

// Arrays: a 16-byte header (count as uint32 in the first 4 bytes) then the
// elements, default-constructed in ascending order. Zero elements give null.
template <typename T>
T *memnew_arr_template(size_t p_elements, const char *p_descr = "") {
	if (p_elements == 0)
		return nullptr;
	// A count whose byte size (plus the header) wraps around size_t would get
	// a small block and then construct past its end: refuse it like a failed
	// allocation.
	// The header stores the count in 32 bits: a larger one would read back
	// truncated, and memdelete_arr would destroy too few elements.
	bool too_big = p_elements > (SIZE_MAX - 16) / sizeof(T) || p_elements > UINT32_MAX;
	size_t len = sizeof(T) * p_elements;
	void *mem = too_big ? nullptr : Memory::alloc_static(len + 16, p_descr);
	T *failptr = nullptr;
	ERR_FAIL_COND_V(!mem, failptr);
	*(uint32_t *)mem = (uint32_t)p_elements;
	T *elems = (T *)((uint8_t *)mem + 16);
	// Default construction of a trivial type does nothing: skip the loop (a
	// megabyte buffer would otherwise cost a million placement calls).
	if (!std::is_trivially_default_constructible<T>::value) {
		for (size_t i = 0; i < p_elements; i++)
			new (&elems[i], sizeof(T), p_descr) T;
	}
	return elems;
}

#define memnew_arr(m_class, m_count) memnew_arr_template<m_class>(m_count)

// Number of elements of an array made by memnew_arr.
template <typename T>
size_t memarr_len(const T *p_class) {
	const uint8_t *ptr = ((const uint8_t *)p_class) - 16;
	return *(const uint32_t *)ptr;
}

template <typename T>
void memdelete_arr(T *p_class) {
	uint8_t *header = ((uint8_t *)p_class) - 16;
	uint32_t count = *(uint32_t *)header;
	for (uint32_t i = 0; i < count; i++)
		p_class[i].~T();
	Memory::free_static(header);
}

// The allocator policy of the containers.
class DefaultAllocator {
public:
	static inline void *alloc(size_t p_memory) { return Memory::alloc_static(p_memory, ""); }
	static inline void free(void *p_ptr) { Memory::free_static(p_ptr); }
};

// memmove and memset under the engine's names.
void movemem_system(void *to, void *from, int amount);
void zeromem(void *p_mem, size_t p_bytes);

// The single sentinel node of every ordered tree: colour 1 (black) and three
// links to itself. Its leading fields match the element records of the trees.
struct _GlobalNil {
	int color;
	_GlobalNil *right;
	_GlobalNil *left;
	_GlobalNil *parent;

	_GlobalNil();
};

struct _GlobalNilClass {
	static _GlobalNil _nil;
};

#endif // VARLO_CORE_OS_MEMORY_H
