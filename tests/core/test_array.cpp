/*************************************************************************/
/*  test_array.cpp                                                       */
/*************************************************************************/
#include "core/array.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/variant.h"
#include "core/vector.h"
#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

Array make(std::initializer_list<Variant> p_items, bool p_shared = false) {
	Array a(p_shared);
	for (const Variant &v : p_items)
		a.push_back(v);
	return a;
}

// The elements as ints (every element of these tests is an INT).
std::vector<int> ints(const Array &p_array) {
	std::vector<int> out;
	for (int i = 0; i < p_array.size(); i++)
		out.push_back(p_array[i]);
	return out;
}

// The comparison object of sort_custom: answers calls itself, no class
// registration needed. "less" orders ints descending; "grow" orders
// ascending and appends to `target` on every call; "drop" orders ascending
// and deletes the object at its first call; others are unknown.
class Comparer : public Object {
public:
	int calls = 0;
	Array target;
	bool dropped = false;
	bool *destroyed = nullptr; // set true by the destructor
	int *calls_after_drop = nullptr; // calls that found the object dropped

	~Comparer() {
		if (destroyed)
			*destroyed = true;
	}

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		calls++;
		r_error.error = Variant::CallError::CALL_OK;
		if (p_method == StringName("less"))
			return int(*p_args[0]) > int(*p_args[1]);
		if (p_method == StringName("drop")) {
			if (dropped)
				(*calls_after_drop)++;
			else {
				dropped = true;
				memdelete(this); // waits while a call of the object runs
			}
			return int(*p_args[0]) < int(*p_args[1]);
		}
		if (p_method == StringName("grow")) {
			target.push_back(99);
			return int(*p_args[0]) < int(*p_args[1]);
		}
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}
};

} // namespace

TEST(Array, CopyFollowsTheSharedFlag) {
	struct Row {
		bool shared;
		bool equal; // copy == source, before and after the append
		int source_size_after;
	};
	const Row rows[] = {
		{ false, false, 0 },
		{ true, true, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.shared ? "shared" : "unshared");
		Array source(r.shared);
		Array copy = source;
		EXPECT_EQ(copy == source, r.equal);
		EXPECT_EQ(copy.is_shared(), r.shared);
		copy.push_back(1);
		EXPECT_EQ(copy == source, r.equal);
		EXPECT_EQ(source.size(), r.source_size_after);
		EXPECT_EQ(copy.size(), 1);
	}
}

TEST(Array, AssignmentTakesTheSourcesSharing) {
	CountingPool *pool = CountingPool::get();

	// A shared source makes the target a holder of that body; the target's
	// old unshared body and its element block are freed.
	Array target = make({ 1, 2 });
	Array shared(true);
	pool->reset();
	target = shared;
	EXPECT_EQ(pool->frees, 2);
	EXPECT_TRUE(target.is_shared());
	EXPECT_TRUE(target == shared);
	target.push_back(7);
	EXPECT_EQ(ints(shared), std::vector<int>({ 7 }));

	// An unshared source detaches one holder of a shared body; the others
	// keep the shared body.
	Array other_holder = shared;
	Array unshared = make({ 5 });
	target = unshared;
	EXPECT_FALSE(target.is_shared());
	EXPECT_FALSE(target == shared);
	EXPECT_FALSE(target == unshared);
	EXPECT_EQ(ints(target), std::vector<int>({ 5 }));
	EXPECT_TRUE(other_holder == shared);
	EXPECT_EQ(ints(other_holder), std::vector<int>({ 7 }));
}

TEST(Array, UnsharedCopyDefersElementCopies) {
	CountingPool *pool = CountingPool::get();
	Array source = make({ 1, 2, 3 });

	pool->reset();
	Array copy = source;
	EXPECT_EQ(pool->allocs, 1); // the new body only; the block is shared

	const Array &reader = copy; // reads never unshare
	EXPECT_EQ(int(reader[2]), 3);
	EXPECT_EQ(int(copy.get(1)), 2);
	EXPECT_EQ(copy.hash(), source.hash());
	EXPECT_EQ(copy.find(3), 2);
	EXPECT_EQ(pool->allocs, 1);

	copy.set(0, 9); // the first write copies the block
	EXPECT_EQ(pool->allocs, 2);
	EXPECT_EQ(ints(source), std::vector<int>({ 1, 2, 3 }));
	EXPECT_EQ(ints(copy), std::vector<int>({ 9, 2, 3 }));
}

TEST(Array, SelfAssignmentKeepsTheBody) {
	CountingPool *pool = CountingPool::get();
	for (bool shared : { false, true }) {
		SCOPED_TRACE(shared ? "shared" : "unshared");
		Array a = make({ 1, 2 }, shared);
		const Array &same = a;
		uint32_t h = a.hash();
		pool->reset();
		a = same;
		EXPECT_EQ(pool->allocs, 0);
		EXPECT_EQ(pool->frees, 0);
		EXPECT_EQ(ints(a), std::vector<int>({ 1, 2 }));
		EXPECT_EQ(a.hash(), h);
	}
}

TEST(Array, SelfInsertion) {
	// Unshared: the element is a snapshot with its own body.
	Array a = make({ 1 });
	a.push_back(a);
	a.insert(0, a);
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(Array(a[0]).size(), 2);
	EXPECT_EQ(Array(a[2]).size(), 1);
	EXPECT_FALSE(Array(a[2]) == a);

	// Shared: the array holds its own body, and hashing stops at the cycle
	// (the inner occurrence counts as an empty array).
	Array s(true);
	s.push_back(1);
	s.push_back(s);
	EXPECT_TRUE(Array(s[1]) == s);
	EXPECT_EQ(s.hash(), (177573u * 33u + 1u) * 33u + 177573u);
	s.clear(); // breaks the cycle, or the body would never be freed
	EXPECT_EQ(s.size(), 0);
}

TEST(Array, HashCoversContentsInOrder) {
	struct Row {
		const char *name;
		Array array;
		uint32_t hash;
	};
	const Row rows[] = {
		{ "empty", Array(), 177573u },
		{ "1, 2", make({ 1, 2 }), (177573u * 33u + 1u) * 33u + 2u },
		{ "2, 1", make({ 2, 1 }), (177573u * 33u + 2u) * 33u + 1u },
		// REAL hashes by its float pattern: 1.0f is 0x3F800000.
		{ "1.0", make({ 1.0 }), 177573u * 33u + 0x3F800000u },
		{ "nested empty array", make({ Array() }), 177573u * 33u + 177573u },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.array.hash(), r.hash);
		EXPECT_EQ(Variant(r.array).hash(), r.hash);
	}

	Array x = make({ 1, 2 });
	Array y = make({ 1, 2 });
	EXPECT_EQ(x.hash(), y.hash());
	EXPECT_FALSE(x == y);
}

TEST(Array, Edits) {
	struct Row {
		const char *name;
		std::vector<int> before;
		std::function<void(Array &)> edit;
		std::vector<int> after;
		std::vector<std::string> errors;
	};
	const Row rows[] = {
		{ "erase first equal", { 2, 1, 2 }, [](Array &a) { a.erase(2); }, { 1, 2 }, {} },
		{ "erase absent", { 1 }, [](Array &a) { a.erase(5); }, { 1 }, {} },
		{ "insert at size appends", { 1, 2 }, [](Array &a) { a.insert(2, 3); }, { 1, 2, 3 }, {} },
		{ "insert at 0", { 1, 2 }, [](Array &a) { a.insert(0, 0); }, { 0, 1, 2 }, {} },
		{ "insert past size", { 1, 2 }, [](Array &a) { a.insert(3, 3); }, { 1, 2 }, { "Index p_pos out of size (size()+1)." } },
		{ "remove middle", { 1, 2, 3 }, [](Array &a) { a.remove(1); }, { 1, 3 }, {} },
		{ "remove bad index", { 1 }, [](Array &a) { a.remove(1); }, { 1 }, { "Index p_index out of size (size())." } },
		{ "set", { 1, 2 }, [](Array &a) { a.set(1, 5); }, { 1, 5 }, {} },
		{ "set bad index", { 1 }, [](Array &a) { a.set(-1, 5); }, { 1 }, { "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux" } },
		{ "invert 3", { 1, 2, 3 }, [](Array &a) { a.invert(); }, { 3, 2, 1 }, {} },
		{ "invert 4", { 1, 2, 3, 4 }, [](Array &a) { a.invert(); }, { 4, 3, 2, 1 }, {} },
		{ "invert 1", { 1 }, [](Array &a) { a.invert(); }, { 1 }, {} },
		{ "invert 0", {}, [](Array &a) { a.invert(); }, {}, {} },
		{ "sort", { 3, 1, 2 }, [](Array &a) { a.sort(); }, { 1, 2, 3 }, {} },
		{ "sort empty", {}, [](Array &a) { a.sort(); }, {}, {} },
		{ "resize grows with NIL", { 1 }, [](Array &a) { EXPECT_EQ(a.resize(3), OK); EXPECT_EQ(a[2].get_type(), Variant::NIL); }, { 1, 0, 0 }, {} },
		{ "resize shrinks", { 1, 2, 3 }, [](Array &a) { EXPECT_EQ(a.resize(1), OK); }, { 1 }, {} },
		{ "resize -1", { 1, 2 }, [](Array &a) { EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER); }, { 1, 2 }, { "Condition ' p_size<0 ' is true. returned: ERR_INVALID_PARAMETER" } },
		{ "clear", { 1, 2 }, [](Array &a) { a.clear(); EXPECT_TRUE(a.empty()); }, {}, {} },
		{ "append", { 1 }, [](Array &a) { a.append(2); }, { 1, 2 }, {} },
	};
	// Appended one by one, or sized once and then written (a small array
	// sized once keeps its elements in its body's block): the same edits
	// give the same elements and reports.
	for (bool sized_once : { false, true }) {
		for (const Row &r : rows) {
			SCOPED_TRACE(std::string(r.name) + (sized_once ? " (sized once)" : ""));
			Array a;
			if (sized_once) {
				EXPECT_EQ(a.resize(int(r.before.size())), OK);
				for (size_t i = 0; i < r.before.size(); i++)
					a[int(i)] = r.before[i];
			} else {
				for (int v : r.before)
					a.push_back(v);
			}
			OutputCapture cap;
			r.edit(a);
			EXPECT_EQ(ints(a), r.after);
			EXPECT_EQ(cap.errors(), r.errors);
		}
	}
}

// A small array sized once by resize is one block, the body with its
// elements. Each change (or none) gives what it gives an array appended
// element by element, a copy has elements of its own, and each element is
// released once, also when the change moves them into an ordinary block.
TEST(Array, SizedOnceIsOneBlockAndChangesAsAnAppendedOne) {
	Ref<Reference> r = memnew(Reference);
	CountingPool *pool = CountingPool::get();
	const std::function<void(Array &)> changes[] = {
		[](Array &) {},
		[](Array &a) { a.push_back(a[0]); }, // its own element, copied before it moves
		[](Array &a) { a.push_back(std::move(a[2])); },
		[](Array &a) { a.insert(0, a[2]); },
		[](Array &a) { a.erase(a[2]); },
		[](Array &a) { a.resize(2); },
		[](Array &a) { a.remove(0); },
		[](Array &a) { a.clear(); },
		[](Array &a) { a.invert(); },
		[](Array &a) { a.set_elements(Vector<Variant>()); },
	};
	for (size_t c = 0; c < sizeof(changes) / sizeof(changes[0]); c++) {
		SCOPED_TRACE(c);
		pool->reset();
		{
			Array a;
			ASSERT_EQ(a.resize(3), OK);
			EXPECT_EQ(pool->allocs - pool->frees, 1); // one block
			a[0] = Variant(r);
			a[1] = 5;
			a[2] = Variant(r);
			Array appended;
			for (int i = 0; i < 3; i++)
				appended.push_back(a[i]);
			Array copy = a;
			EXPECT_FALSE(copy == a);
			EXPECT_EQ(copy.hash(), a.hash());
			EXPECT_EQ(r->reference_get_count(), 7);

			changes[c](a);
			changes[c](appended);
			ASSERT_EQ(a.size(), appended.size());
			for (int i = 0; i < a.size(); i++)
				EXPECT_TRUE(a[i] == appended[i]) << i;
			// Neither the copy nor the array sees the other's writes.
			ASSERT_EQ(copy.size(), 3);
			EXPECT_TRUE(copy[0] == Variant(r) && copy[1] == Variant(5) && copy[2] == Variant(r));
			copy.set(1, 6);
			for (int i = 0; i < a.size(); i++)
				EXPECT_FALSE(a[i] == Variant(6)) << i;
		}
		EXPECT_EQ(r->reference_get_count(), 1);
		EXPECT_EQ(pool->allocs, pool->frees);
	}
}

// Array::sized(n) gives what Array() and then resize(n) give, a small one in
// a single allocation, an ordinary one as its body and its element block;
// Variant::array_sized holds such an unshared array.
TEST(Array, SizedIsAnArrayResizedOnce) {
	CountingPool *pool = CountingPool::get();
	const struct {
		int count;
		bool shared;
		int allocations;
	} cases[] = { { 0, false, 1 }, { 1, false, 1 }, { 16, true, 1 }, { 17, false, 2 }, { 40, true, 2 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.count);
		pool->reset();
		{
			Array a = Array::sized(c.count, c.shared);
			EXPECT_EQ(pool->allocs, c.allocations);
			EXPECT_EQ(pool->frees, 0);
			EXPECT_EQ(a.is_shared(), c.shared);
			ASSERT_EQ(a.size(), c.count);
			for (int i = 0; i < c.count; i++)
				EXPECT_EQ(a[i].get_type(), Variant::NIL) << i;
			// It grows and changes as the resized one does.
			Array resized(c.shared);
			ASSERT_EQ(resized.resize(c.count), OK);
			for (Array *x : { &a, &resized }) {
				if (c.count)
					(*x)[c.count - 1] = c.count;
				x->push_back(-1);
			}
			ASSERT_EQ(a.size(), resized.size());
			for (int i = 0; i < a.size(); i++)
				EXPECT_TRUE(a[i] == resized[i]) << i;
		}
		EXPECT_EQ(pool->allocs, pool->frees);

		const Variant v = Variant::array_sized(c.count);
		ASSERT_EQ(v.get_type(), Variant::ARRAY);
		const Array held = v;
		EXPECT_FALSE(held.is_shared());
		EXPECT_EQ(held.size(), c.count);
	}
}

// A value pushed by move is the element with the count it held, and the
// source is left NIL; a copy pushed takes a count of its own.
TEST(Array, PushBackOfAMovedValueTakesItsCount) {
	Ref<Reference> r = memnew(Reference);
	Array a;
	Variant held = r;
	a.push_back(held);
	EXPECT_EQ(r->reference_get_count(), 3);
	EXPECT_TRUE(held.is_ref());
	Variant moved = r;
	a.push_back(std::move(moved));
	EXPECT_EQ(moved.get_type(), Variant::NIL);
	a.append(Variant(r));
	Variant appended = r;
	a.append(std::move(appended));
	EXPECT_EQ(appended.get_type(), Variant::NIL);
	EXPECT_EQ(r->reference_get_count(), 6);
	ASSERT_EQ(a.size(), 4);
	for (int i = 0; i < a.size(); i++) {
		const Object *element = a[i];
		EXPECT_EQ(element, r.ptr()) << i;
	}
	a.clear();
	EXPECT_EQ(r->reference_get_count(), 2);
}

// A Variant made from an element block holds one new unshared body that
// shares the block: it reads and changes as an array appended element by
// element does, each edit made through the Variant itself, and neither
// side's later writes show in the other.
TEST(Array, MadeFromABlockBehavesAsOneAppendedElementByElement) {
	struct Edit {
		const char *method;
		std::vector<Variant> args;
	};
	const Edit edits[] = {
		{ "resize", { 5 } },
		{ "resize", { 1 } },
		{ "push_back", { 7 } },
		{ "append", { 8 } },
		{ "remove", { 0 } },
		{ "erase", { 2 } },
		{ "insert", { 1, 9 } },
		{ "sort", {} },
		{ "invert", {} },
		{ "clear", {} },
	};
	CountingPool *pool = CountingPool::get();
	for (const Edit &e : edits) {
		Vector<Variant> block;
		for (int v : { 3, 1, 2 })
			block.push_back(v);
		pool->reset();
		Variant built(block);
		EXPECT_EQ(pool->allocs, 1) << e.method; // the body; the block is shared
		Variant appended(make({ 3, 1, 2 }));
		ASSERT_EQ(built.get_type(), Variant::ARRAY);
		EXPECT_FALSE(built.get_array_ptr()->is_shared());

		std::vector<const Variant *> args;
		for (const Variant &a : e.args)
			args.push_back(&a);
		Variant::CallError err;
		built.call(StringName(e.method), args.data(), int(args.size()), err);
		ASSERT_EQ(err.error, Variant::CallError::CALL_OK) << e.method;
		appended.call(StringName(e.method), args.data(), int(args.size()), err);
		ASSERT_EQ(err.error, Variant::CallError::CALL_OK) << e.method;

		EXPECT_EQ(ints(*built.get_array_ptr()), ints(*appended.get_array_ptr())) << e.method;
		ASSERT_EQ(block.size(), 3) << e.method; // the edit unshared the block first
		EXPECT_EQ(int(block[0]), 3);
		EXPECT_EQ(int(block[1]), 1);
		EXPECT_EQ(int(block[2]), 2);

		// A copy is a copy of an unshared array; a write to the block
		// after does not show in either.
		Array copy = built;
		EXPECT_FALSE(copy == *built.get_array_ptr());
		copy.push_back(5);
		block.set(0, 40);
		EXPECT_EQ(ints(*built.get_array_ptr()), ints(*appended.get_array_ptr())) << e.method;
		EXPECT_EQ(copy.size(), appended.get_array_ptr()->size() + 1) << e.method;
	}
}

// Every element of such an array is released once, by whichever of the
// block and the array lets go last, and every block made is freed.
TEST(Array, MadeFromABlockReleasesEachElementOnce) {
	Ref<Reference> r = memnew(Reference);
	CountingPool *pool = CountingPool::get();
	for (bool block_first : { false, true }) {
		pool->reset();
		{
			Vector<Variant> block;
			block.push_back(Variant(r));
			block.push_back(Variant(r));
			Variant *built = memnew(Variant(block));
			EXPECT_EQ(r->reference_get_count(), 3); // elements shared, not copied
			if (block_first) {
				block.clear();
				EXPECT_EQ(r->reference_get_count(), 3);
				memdelete(built);
			} else {
				memdelete(built);
				EXPECT_EQ(r->reference_get_count(), 3);
				block.clear();
			}
			EXPECT_EQ(r->reference_get_count(), 1);
		}
		EXPECT_EQ(pool->allocs, pool->frees) << block_first;
	}
}

TEST(Array, FindAndReads) {
	Array a = make({ 4, 5, 4 });
	EXPECT_EQ(a.find(4), 0);
	EXPECT_EQ(a.find(5), 1);
	EXPECT_EQ(a.find(6), -1);
	EXPECT_EQ(a.find(4.0), -1); // REAL 4.0 is not the INT 4
	EXPECT_EQ(Array().find(1), -1);
	EXPECT_EQ(int(a.get(1)), 5);

	OutputCapture cap;
	const Array &ca = a;
	EXPECT_EQ(ca[3].get_type(), Variant::NIL);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Condition ' p_index<0 || p_index>=size() ' is true. returned: aux" }));
}

// A body of each layout: one that keeps its elements after itself, ones
// with an element block (its own, one shared with a copy, one its elements
// moved into from after the body) and ones with neither.
namespace {
struct ArrayBodies {
	Array fixed = Array::sized(3);
	Array appended = make({ 4, 5, 6 });
	Array copied = appended;
	Array moved = Array::sized(2);
	Array emptied = make({ 1 });
	Array fresh;
	ArrayBodies() {
		moved.push_back(7);
		emptied.clear();
	}
};
} // namespace

// get_ptr and get_ptr_inline reach the element the read-only operator[]
// reaches, in a body that keeps its elements after itself, in one with an
// element block (its own, one shared with a copy, one its elements moved
// into from after the body) and in one with neither; outside they give null
// and report nothing.
TEST(Array, GetPtrIsTheReadOfAnIndexInside) {
	ArrayBodies bodies;
	const Array &fixed = bodies.fixed, &appended = bodies.appended, &copied = bodies.copied, &moved = bodies.moved, &emptied = bodies.emptied, &fresh = bodies.fresh;
	const struct {
		const char *name;
		const Array &array;
	} cases[] = { { "fixed", fixed }, { "appended", appended }, { "copied", copied }, { "moved", moved }, { "emptied", emptied }, { "new", fresh } };
	OutputCapture cap;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		for (int i = 0; i < c.array.size(); i++) {
			EXPECT_EQ(c.array.get_ptr(i), &c.array[i]) << i;
			EXPECT_EQ(c.array.get_ptr_inline(i), &c.array[i]) << i;
		}
		for (int outside : { -1, c.array.size(), c.array.size() + 1, INT32_MIN, INT32_MAX }) {
			EXPECT_EQ(c.array.get_ptr(outside), nullptr) << outside;
			EXPECT_EQ(c.array.get_ptr_inline(outside), nullptr) << outside;
		}
	}
	EXPECT_EQ(copied.get_ptr_inline(2), appended.get_ptr_inline(2)); // one block until a write
	EXPECT_EQ(int(*moved.get_ptr_inline(2)), 7);
	EXPECT_TRUE(cap.errors().empty());
}

// get_write_ptr and get_write_ptr_inline reach the element the writable
// operator[] reaches, in the bodies above: an element block shared with
// another body is unshared first, so a write through the pointer leaves the
// other body as it was; outside they give null, unshare nothing and report
// nothing.
TEST(Array, GetWritePtrIsTheWriteOfAnIndexInside) {
	for (const bool inline_form : { false, true }) {
		SCOPED_TRACE(inline_form ? "inline" : "out of line");
		ArrayBodies bodies;
		Array &fixed = bodies.fixed, &appended = bodies.appended, &copied = bodies.copied, &moved = bodies.moved, &emptied = bodies.emptied, &fresh = bodies.fresh;
		const struct {
			const char *name;
			Array &array;
		} cases[] = { { "copied", copied }, { "appended", appended }, { "fixed", fixed }, { "moved", moved }, { "emptied", emptied }, { "new", fresh } };
		const auto write_ptr = [&](Array &p_array, int p_idx) { return inline_form ? p_array.get_write_ptr_inline(p_idx) : p_array.get_write_ptr(p_idx); };
		OutputCapture cap;
		for (int outside : { -1, copied.size(), INT32_MIN, INT32_MAX })
			EXPECT_EQ(write_ptr(copied, outside), nullptr) << outside;
		EXPECT_EQ(copied.get_ptr(0), appended.get_ptr(0)); // still one block
		for (int k = 0; k < 6; k++) {
			SCOPED_TRACE(cases[k].name);
			Array &array = cases[k].array;
			for (int i = 0; i < array.size(); i++) {
				Variant *const at = write_ptr(array, i);
				EXPECT_EQ(at, &array[i]) << i;
				*at = 10 * (k + 1) + i;
			}
			for (int outside : { -1, array.size(), array.size() + 1, INT32_MIN, INT32_MAX })
				EXPECT_EQ(write_ptr(array, outside), nullptr) << outside;
			if (k == 0) { // the copy's writes went into a block of its own
				EXPECT_EQ(std::vector<int>({ int(appended[0]), int(appended[1]), int(appended[2]) }), std::vector<int>({ 4, 5, 6 }));
			}
		}
		EXPECT_EQ(std::vector<int>({ int(copied[0]), int(copied[1]), int(copied[2]) }), std::vector<int>({ 10, 11, 12 }));
		EXPECT_EQ(std::vector<int>({ int(appended[0]), int(appended[1]), int(appended[2]) }), std::vector<int>({ 20, 21, 22 }));
		EXPECT_EQ(std::vector<int>({ int(moved[0]), int(moved[1]), int(moved[2]) }), std::vector<int>({ 40, 41, 42 }));
		EXPECT_EQ(int(fixed[2]), 32);
		EXPECT_TRUE(cap.errors().empty());
	}
}

TEST(Array, SortCustom) {
	Comparer *cmp = memnew(Comparer);

	Array a = make({ 2, 3, 1 });
	a.sort_custom(cmp, "less");
	EXPECT_EQ(ints(a), std::vector<int>({ 3, 2, 1 }));

	// An unknown method answers "not less" for every pair: nothing is
	// reported and no element is lost or duplicated.
	{
		OutputCapture cap;
		Array b = make({ 2, 3, 1 });
		b.sort_custom(cmp, "nope");
		std::vector<int> got = ints(b);
		std::sort(got.begin(), got.end());
		EXPECT_EQ(got, std::vector<int>({ 1, 2, 3 }));
		EXPECT_TRUE(cap.errors().empty());
	}

	// A null object is reported and sorts nothing.
	{
		OutputCapture cap;
		Array c = make({ 2, 1 });
		c.sort_custom(nullptr, "less");
		EXPECT_EQ(ints(c), std::vector<int>({ 2, 1 }));
		EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Parameter ' p_obj ' is null." }));
	}

	memdelete(cmp);
}

TEST(Array, SortCustomKeepsAComparatorThatFreesItselfUntilTheSortEnds) {
	// The first comparison deletes its own object: the deletion waits for
	// the whole sort, so every later comparison still reaches a whole
	// object, and it happens as the sort returns.
	bool destroyed = false;
	int calls_after_drop = 0;
	Comparer *cmp = memnew(Comparer);
	cmp->destroyed = &destroyed;
	cmp->calls_after_drop = &calls_after_drop;
	Array a = make({ 5, 3, 9, 1, 7, 2, 8, 6, 4, 0 });
	a.sort_custom(cmp, "drop");
	EXPECT_TRUE(destroyed);
	EXPECT_GT(calls_after_drop, 0);
	EXPECT_EQ(ints(a), std::vector<int>({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
}

TEST(Array, SortCustomSurvivesTheComparatorChangingTheArray) {
	// The method appends to the very array being sorted (through a second
	// holder of its shared body): the sort works on its own block, so the
	// result is the sorted original elements.
	Comparer *cmp = memnew(Comparer);
	Array a(true);
	for (int v : { 5, 3, 9, 1, 7, 2, 8, 6, 4, 0, 11, 15, 13, 12, 14, 10, 17, 16 })
		a.push_back(v);
	cmp->target = a;

	a.sort_custom(cmp, "grow");
	EXPECT_GT(cmp->calls, 0);
	std::vector<int> expected;
	for (int i = 0; i < 18; i++)
		expected.push_back(i);
	EXPECT_EQ(ints(a), expected);

	cmp->target = Array();
	memdelete(cmp);
}
