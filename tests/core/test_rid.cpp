/*************************************************************************/
/*  test_rid.cpp                                                         */
/*************************************************************************/
#include "core/rid.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Checks RID handles and the RID_Owner tables that issue and resolve them. A test typically
// registers the address of a local object with make_rid and passes the handle it gets to owns,
// get, get_or_null or free to see what the table still knows. Issued ids come from one counter
// shared by all tables, so apart from the test that resets it, expectations relate ids to each
// other and not to fixed numbers. Misuse is reported as text, so an OutputCapture collects the
// messages, and the point where it is created decides which calls it covers.
struct Thing {
	int value = 0;
};

// A table that issues handles of any id, to make RIDs that differ only in
// their owner (a RID's fields can be written only through a table).
class ForgingOwner : public RID_OwnerBase {
public:
	// The handle is stamped with an id and this owner but entered in no table, so whether another
	// table accepts it depends on that table's lookup alone.
	RID forge(ID p_id) const {
		RID rid;
		set_id(rid, p_id);
		set_ownage(rid);
		return rid;
	}
	bool owns(const RID &) const override { return false; }
	void get_owned_list(List<RID> *) const override {}
};

// Keeps the order of the list, so a caller that needs ascending ids has to sort the result.
std::vector<ID> ids_of(const List<RID> &p_list) {
	std::vector<ID> out;
	for (const List<RID>::Element *e = p_list.front(); e; e = e->next())
		out.push_back(e->get().get_id());
	return out;
}

} // namespace

TEST(RID, IdsCountFromOneAcrossAllTables) {
	// The counter is shared by the whole process, so it is reset here; otherwise tables made by
	// earlier tests would have used up ids 1 to 3.
	RID_OwnerBase::init_rid();
	RID_Owner<Thing> first, second;
	Thing a, b, c;
	RID ra = first.make_rid(&a);
	RID rb = second.make_rid(&b);
	RID rc = first.make_rid(&c);
	EXPECT_EQ(ra.get_id(), 1u);
	EXPECT_EQ(rb.get_id(), 2u);
	EXPECT_EQ(rc.get_id(), 3u);

	// The handles are tried against both tables: b's id 2 lies between a's 1 and c's 3, yet the
	// first table must not claim it.
	const struct {
		const char *label;
		const RID_Owner<Thing> *table;
		RID rid;
		bool owned;
	} rows[] = {
		{ "first a", &first, ra, true },
		{ "first b", &first, rb, false },
		{ "first c", &first, rc, true },
		{ "second a", &second, ra, false },
		{ "second b", &second, rb, true },
		{ "first empty", &first, RID(), false },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.label);
		EXPECT_EQ(r.table->owns(r.rid), r.owned);
	}
	EXPECT_EQ(first.get(ra), &a);
	EXPECT_EQ(second.get(rb), &b);
	EXPECT_EQ(first.get(rc), &c);
}

TEST(RID, DefaultHandleIsInvalidAndOwnedByNoTable) {
	RID none;
	EXPECT_FALSE(none.is_valid());
	EXPECT_EQ(none.get_id(), 0u);
	EXPECT_TRUE((const void *)none == nullptr);

	RID_Owner<Thing> table;
	EXPECT_FALSE(table.owns(none)); // empty table
	Thing t;
	RID made = table.make_rid(&t);
	EXPECT_TRUE(made.is_valid());
	EXPECT_TRUE((const void *)made != nullptr);
	EXPECT_FALSE(table.owns(none));

	// The owns calls above lie outside the capture; here get alone must account for the one
	// report. The __null in it is how GCC and Clang spell NULL in the stringified macro argument.
	OutputCapture cap;
	EXPECT_EQ(table.get(none), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !elem ' is true. returned: __null" });
}

TEST(RID, FreeUnregistersButKeepsTheObject) {
	RID_Owner<Thing> table, other;
	// Both objects live on the stack, so a table that deleted what it unregisters would break
	// here; the object stays the caller's to release.
	Thing t, u;
	t.value = 7;
	RID r = table.make_rid(&t);
	RID foreign = other.make_rid(&u);

	OutputCapture cap;
	table.free(r);
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_FALSE(table.owns(r));
	EXPECT_EQ(t.value, 7);

	EXPECT_EQ(table.get(r), nullptr);
	table.free(r);
	// A foreign handle is refused just like one already freed, and the table that issued it keeps
	// its entry.
	table.free(foreign);
	// The capture spans the whole test, so the list holds one report from get and two from free,
	// in call order; the first, valid free added none.
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' !elem ' is true. returned: __null",
									"Condition ' !owns(p_rid) ' is true.",
									"Condition ' !owns(p_rid) ' is true.",
							}));
	EXPECT_TRUE(other.owns(foreign));
	EXPECT_EQ(other.get(foreign), &u);
}

TEST(RID, GetOrNullFindsOnlyRegisteredIdsAndReportsNothing) {
	RID_Owner<Thing> table, other;
	ForgingOwner forger;
	Thing kept, freed, elsewhere;
	RID r_kept = table.make_rid(&kept);
	RID r_freed = table.make_rid(&freed);
	RID r_elsewhere = other.make_rid(&elsewhere);
	table.free(r_freed);

	OutputCapture cap;
	// The look-ups go through a const reference, so get_or_null has to stay callable on a const
	// table.
	const RID_Owner<Thing> &view = table;
	// The "never made" id is built from the last one issued: if r_elsewhere is 9, the forged id is
	// 1009, beyond anything the counter has reached.
	const struct {
		const char *label;
		RID rid;
		Thing *expected;
	} rows[] = {
		{ "known", r_kept, &kept },
		{ "freed", r_freed, nullptr },
		{ "another table's", r_elsewhere, nullptr },
		{ "never made", forger.forge(r_elsewhere.get_id() + 1000), nullptr },
		{ "empty", RID(), nullptr },
		// The owner a handle names is not consulted, as with get.
		{ "known id, forged owner", forger.forge(r_kept.get_id()), &kept },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.label);
		EXPECT_EQ(view.get_or_null(r.rid), r.expected);
	}
	EXPECT_TRUE(cap.errors().empty());
	EXPECT_EQ(other.get_or_null(r_elsewhere), &elsewhere);
	// get still reports what get_or_null passes over silently.
	EXPECT_EQ(table.get(r_freed), nullptr);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !elem ' is true. returned: __null" });
}

TEST(RID, GetOrNullOfAThreadSafeTable) {
	// The second template argument selects the locked table, which must give the same answers as
	// the unlocked one.
	RID_Owner<Thing, true> table;
	Thing t;
	RID r = table.make_rid(&t);
	OutputCapture cap;
	EXPECT_EQ(table.get_or_null(r), &t);
	table.free(r);
	EXPECT_EQ(table.get_or_null(r), nullptr);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(RID, NullObjectIsRegisteredLikeAnyOther) {
	RID_Owner<Thing> table;
	OutputCapture cap;
	// A null object makes get return nullptr for a registered handle too, so the result alone does
	// not prove the handle unknown; owns, or the absence of a report, tells the two apart.
	RID r = table.make_rid(nullptr);
	EXPECT_TRUE(table.owns(r));
	EXPECT_EQ(table.get(r), nullptr);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(RID, OwnedList) {
	RID_Owner<Thing> table;
	RID sentinel;
	List<RID> list;
	// The list starts with one entry to show that get_owned_list appends and does not clear what
	// the caller already put there.
	list.push_back(sentinel);
	table.get_owned_list(&list);
	EXPECT_EQ(list.size(), 1); // an empty table appends nothing

	Thing t[3];
	std::vector<ID> made;
	for (Thing &x : t)
		made.push_back(table.make_rid(&x).get_id());
	List<RID> owned;
	table.get_owned_list(&owned);
	std::vector<ID> listed = ids_of(owned);
	// The order of the listing is not part of the contract checked here. The ids in made already
	// ascend because the counter only goes up, so sorting one side is enough.
	std::sort(listed.begin(), listed.end());
	// The loop below also relies on the three ids being consecutive, as no other table issues any
	// in between: with made holding 5, 6 and 7, id 6 leads to t[1].
	EXPECT_EQ(listed, made);
	// The listed handles are full handles of this table.
	for (const List<RID>::Element *e = owned.front(); e; e = e->next())
		EXPECT_EQ(table.get(e->get()), &t[e->get().get_id() - made[0]]);
}

TEST(RID, OnlyTheIdCounts) {
	ForgingOwner forger;
	RID_Owner<Thing> table;
	Thing t;
	RID real = table.make_rid(&t);
	RID forged = forger.forge(real.get_id());

	// Equal handles with different owners; the table accepts either.
	EXPECT_TRUE(forged == real);
	EXPECT_TRUE(table.owns(forged));
	EXPECT_EQ(table.get(forged), &t);
	// Freeing through the forged handle removes the real entry, since both carry the same id.
	table.free(forged);
	EXPECT_FALSE(table.owns(real));

	const struct {
		ID a, b;
		bool equal, less;
	} rows[] = {
		{ 1, 1, true, false },
		{ 1, 2, false, true },
		{ 2, 1, false, false },
		{ 0, 1, false, true },
		{ 1, 0xFFFFFFFFu, false, true }, // unsigned order
	};
	// Two flags are enough to derive all six operators: for 2 against 1 both are false, so a > b
	// must hold and a <= b must not.
	for (const auto &r : rows) {
		SCOPED_TRACE(std::to_string(r.a) + " vs " + std::to_string(r.b));
		RID a = forger.forge(r.a), b = forger.forge(r.b);
		EXPECT_EQ(a == b, r.equal);
		EXPECT_EQ(a != b, !r.equal);
		EXPECT_EQ(a < b, r.less);
		EXPECT_EQ(a >= b, !r.less);
		EXPECT_EQ(a > b, !r.less && !r.equal);
		EXPECT_EQ(a <= b, r.less || r.equal);
	}
}

TEST(RID, IdsAreUniqueAcrossThreads) {
	const int per_thread = 2000;
	RID_Owner<Thing, true> shared; // a locked table
	// Sized before any thread starts, so the outer vector never reallocates and each thread
	// appends only to its own inner one.
	std::vector<std::vector<ID>> ids(4);
	std::vector<std::thread> threads;
	Thing t;
	for (int k = 0; k < 4; k++) {
		// k is captured by value because the loop changes it while the threads run. The shared t
		// needs no lock, as the tables are only given its address.
		threads.emplace_back([&, k] {
			RID_Owner<Thing> own; // unlocked, private to this thread
			for (int i = 0; i < per_thread; i++) {
				ids[k].push_back(own.make_rid(&t).get_id());
				shared.make_rid(&t);
			}
		});
	}
	for (std::thread &th : threads)
		th.join();
	std::set<ID> all;
	for (const std::vector<ID> &v : ids)
		all.insert(v.begin(), v.end());
	// The set drops duplicates, so a size of 4 * 2000 = 8000 proves that no two of the unlocked
	// tables got the same id.
	EXPECT_EQ(all.size(), 4u * per_thread);
	// Id 0 belongs to the empty handle and must not be issued.
	EXPECT_EQ(all.count(0), 0u);

	List<RID> owned;
	shared.get_owned_list(&owned);
	std::vector<ID> listed = ids_of(owned);
	EXPECT_EQ(listed.size(), 4u * per_thread);
	for (ID id : listed)
		EXPECT_EQ(all.count(id), 0u); // the two kinds of table never share an id
}
