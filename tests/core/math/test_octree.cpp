/*************************************************************************/
/*  test_octree.cpp                                                      */
/*************************************************************************/
#include "core/math/octree.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using varlo_test::OutputCapture;

namespace {

struct Obj {
	int tag;
};

typedef Octree<Obj, false> PlainTree;
typedef Octree<Obj, true> PairTree;

AABB box(real_t x, real_t y, real_t z, real_t s) {
	return AABB(Vector3(x, y, z), Vector3(s, s, s));
}

// Writes every pair and unpair report as one line, "pair A B ud=N" with the
// ids in the order the tree passed them; the pair callback hands out ud
// 1, 2, 3... so each unpair shows which pair report it closes.
struct Recorder {
	std::vector<std::string> log;
	intptr_t next_ud = 1;
	Obj *objs = nullptr; // objs[id] is the userdata of id, subindex id * 10
	bool args_ok = true;

	static void *pair(void *p_self, OctreeElementID p_a, Obj *p_ua, int p_sa, OctreeElementID p_b, Obj *p_ub, int p_sb) {
		Recorder *r = (Recorder *)p_self;
		r->check(p_a, p_ua, p_sa);
		r->check(p_b, p_ub, p_sb);
		intptr_t ud = r->next_ud++;
		r->log.push_back("pair " + std::to_string(p_a) + " " + std::to_string(p_b) + " ud=" + std::to_string(ud));
		return (void *)ud;
	}
	static void unpair(void *p_self, OctreeElementID p_a, Obj *p_ua, int p_sa, OctreeElementID p_b, Obj *p_ub, int p_sb, void *p_ud) {
		Recorder *r = (Recorder *)p_self;
		r->check(p_a, p_ua, p_sa);
		r->check(p_b, p_ub, p_sb);
		r->log.push_back("unpair " + std::to_string(p_a) + " " + std::to_string(p_b) + " ud=" + std::to_string((intptr_t)p_ud));
	}
	void check(OctreeElementID p_id, Obj *p_u, int p_s) {
		if (objs && (p_u != &objs[p_id] || p_s != (int)p_id * 10))
			args_ok = false;
	}
	void attach(PairTree &p_tree) {
		p_tree.set_pair_callback(&Recorder::pair, this);
		p_tree.set_unpair_callback(&Recorder::unpair, this);
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(log);
		return out;
	}
};

typedef std::vector<std::string> Lines;

} // namespace

TEST(Octree, PlacementAndRootGrowthFollowTheCubeGrid) {
	// One element of edge 0.1 is stored in the 8 octants of edge 0.25 around
	// (0.25, 0.25, 0.25); moves inside their cover change no octant; a move
	// out re-inserts and the top is trimmed; a later box left of the root
	// grows it towards negative twice.
	Obj a = { 1 }, b = { 2 };
	PlainTree tree(1.0);
	OutputCapture cap;

	OctreeElementID ia = tree.create(&a, box(0.2, 0.2, 0.2, 0.1), 0, false, 0, 0);
	EXPECT_EQ(ia, 1u);
	EXPECT_EQ(tree.get_octant_count(), 10); // root [0,1], its child 0, 8 grandchildren

	tree.move(ia, box(0.25, 0.25, 0.25, 0.1));
	EXPECT_EQ(tree.get_octant_count(), 10);

	tree.move(ia, box(0.6, 0.6, 0.6, 0.1));
	EXPECT_EQ(tree.get_octant_count(), 1); // only [0.5,0.75] is left, as root

	OctreeElementID ib = tree.create(&b, box(0.2, 0.2, 0.2, 0.1), 0, false, 0, 0);
	EXPECT_EQ(ib, 2u);
	// Root [-0.25,0.75] over [0.25,0.75] over the old root, 7 new children
	// and one grandchild of edge 0.25 in each of the 8 children.
	EXPECT_EQ(tree.get_octant_count(), 18);

	Obj *res[4] = {};
	EXPECT_EQ(tree.cull_point(Vector3(0.25, 0.25, 0.25), res, 4, nullptr, 0), 1);
	EXPECT_EQ(res[0], &b);
	EXPECT_EQ(tree.cull_point(Vector3(0.7, 0.7, 0.7), res, 4, nullptr, 0), 1);
	EXPECT_EQ(res[0], &a);

	tree.erase(ia);
	tree.erase(ib);
	EXPECT_EQ(tree.get_octant_count(), 0); // rootless again
	EXPECT_EQ(tree.cull_AABB(box(-100, -100, -100, 200), res, 4, nullptr, 0), 0);
	EXPECT_EQ(tree.create(&a, box(0, 0, 0, 0.2), 0, false, 0, 0), 3u); // ids never reused
	EXPECT_EQ(tree.get_octant_count(), 2); // fresh unit cube and its child 0
	EXPECT_TRUE(cap.errors().empty());
}

TEST(Octree, PairedEraseKeepsEmptiedOctantsBelowTheTrimmedTop) {
	Obj a = { 1 };
	PairTree tree(1.0);
	OctreeElementID ia = tree.create(&a, box(0.2, 0.2, 0.2, 0.1), 0, true, 1, 1);
	EXPECT_EQ(tree.get_octant_count(), 10);
	tree.erase(ia);
	EXPECT_EQ(tree.get_octant_count(), 9);
}

TEST(Octree, EmptyBoxesLiveOutsideTheTree) {
	Obj a = { 1 };
	PlainTree tree(1.0);
	Obj *res[2] = {};
	OctreeElementID id = tree.create(&a, AABB(Vector3(3, 3, 3), Vector3(1e-5, 0, 1e-5)), 7, false, 0, 0);
	EXPECT_EQ(tree.get_octant_count(), 0);
	EXPECT_EQ(tree.get(id), &a);
	EXPECT_EQ(tree.get_subindex(id), 7);
	EXPECT_EQ(tree.cull_point(Vector3(3, 3, 3), res, 2, nullptr, 0), 0);

	tree.move(id, AABB(Vector3(5, 5, 5), Vector3(0, 0, 0))); // empty to empty: no change at all
	EXPECT_EQ(tree.cull_AABB(box(2.5, 2.5, 2.5, 1), res, 2, nullptr, 0), 0);

	tree.move(id, box(0.1, 0.1, 0.1, 0.5)); // empty to real: inserted
	EXPECT_EQ(tree.cull_point(Vector3(0.3, 0.3, 0.3), res, 2, nullptr, 0), 1);
	EXPECT_GT(tree.get_octant_count(), 0);

	tree.move(id, AABB()); // real to empty: out again, tree trimmed away
	EXPECT_EQ(tree.get_octant_count(), 0);
	EXPECT_EQ(tree.cull_point(Vector3(0.3, 0.3, 0.3), res, 2, nullptr, 0), 0);
}

TEST(Octree, ScriptedPairAndUnpairSequence) {
	Obj objs[8];
	Recorder rec;
	rec.objs = objs;
	PairTree tree(1.0);
	rec.attach(tree);

	auto create = [&](OctreeElementID p_expected_id, const AABB &p_box) {
		OctreeElementID id = tree.create(&objs[p_expected_id], p_box, p_expected_id * 10, true, 1, 1);
		EXPECT_EQ(id, p_expected_id);
	};

	struct Step {
		const char *what;
		std::function<void()> run;
		Lines reports;
		int pair_count;
		int octant_count;
	};
	std::vector<Step> steps = {
		// Unit boxes need edge-4 octants: root [-1,3] stores 1 and 2.
		{ "create 1", [&] { create(1, box(0, 0, 0, 1)); }, {}, 0, 1 },
		{ "create 2 overlapping 1", [&] { create(2, box(0.5, 0.5, 0.5, 1)); }, { "pair 2 1 ud=1" }, 1, 1 },
		// Root grows to [-5,11]; 3 goes to [3,7] under a new [3,11].
		{ "create 3 far away", [&] { create(3, box(5, 5, 5, 1)); }, {}, 1, 5 },
		// Re-inserted at [-1,3] beside 1 and 2 (records 3-1 and 3-2 made),
		// then the top is trimmed back to [-1,3].
		{ "move 3 onto 2", [&] { tree.move(3, box(1.2, 1.2, 1.2, 1)); }, { "pair 3 2 ud=2" }, 2, 1 },
		{ "move 1 inside its cube", [&] { tree.move(1, box(0.1, 0.1, 0.1, 1)); }, {}, 2, 1 },
		{ "move 1 onto 3", [&] { tree.move(1, box(1.1, 1.1, 1.1, 1)); }, { "pair 3 1 ud=3" }, 3, 1 },
		// Root grows four levels; 2 leaves [-1,3]: both its records go with
		// 2 named first, in the order of [-1,3]'s list (1, then 3).
		{ "move 2 far away", [&] { tree.move(2, box(10, 10, 10, 1)); }, { "unpair 2 1 ud=1", "unpair 2 3 ud=2" }, 1, 5 },
		{ "erase 3", [&] { tree.erase(3); }, { "unpair 3 1 ud=3" }, 0, 5 },
		// Back into [-1,3] with a new record 2-1, touching 1's lower x face;
		// the emptied branch goes and the top is trimmed to [-1,3].
		{ "move 2 back next to 1, touching", [&] { tree.move(2, box(0.1, 1.1, 1.1, 1)); }, {}, 0, 1 },
		{ "nudge 2 into 1", [&] { tree.move(2, box(0.1001, 1.1, 1.1, 1)); }, { "pair 2 1 ud=4" }, 1, 1 },
		{ "nudge 2 back to touching", [&] { tree.move(2, box(0.1, 1.1, 1.1, 1)); }, { "unpair 2 1 ud=4" }, 0, 1 },
		{ "overlap again, then erase 1", [&] { tree.move(2, box(1.5, 1.5, 1.5, 1)); tree.erase(1); }, { "pair 2 1 ud=5", "unpair 1 2 ud=5" }, 0, 1 },
	};

	OutputCapture cap;
	for (const Step &s : steps) {
		SCOPED_TRACE(s.what);
		s.run();
		EXPECT_EQ(rec.take(), s.reports);
		EXPECT_EQ(tree.get_pair_count(), s.pair_count);
		EXPECT_EQ(tree.get_octant_count(), s.octant_count);
	}
	EXPECT_TRUE(rec.args_ok);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(Octree, WhoMayPair) {
	// Two elements with overlapping boxes, created in this order; reports of
	// the second create and of erasing the first.
	Obj o1, o2;
	struct Row {
		const char *name;
		Obj *u1, *u2;
		bool p1;
		uint32_t t1, m1;
		bool p2;
		uint32_t t2, m2;
		Lines create_reports;
		Lines erase_reports;
	};
	std::vector<Row> rows = {
		{ "both pairable", &o1, &o2, true, 1, 1, true, 1, 1, { "pair 2 1 ud=1" }, { "unpair 1 2 ud=1" } },
		{ "same userdata", &o1, &o1, true, 1, 1, true, 1, 1, {}, {} },
		{ "null userdata on both", nullptr, nullptr, true, 1, 1, true, 1, 1, { "pair 2 1 ud=1" }, { "unpair 1 2 ud=1" } },
		{ "pairable mask covers the other's type", &o1, &o2, false, 2, 0, true, 1, 2, { "pair 2 1 ud=1" }, { "unpair 1 2 ud=1" } },
		{ "the other way round", &o1, &o2, true, 1, 2, false, 2, 0, { "pair 2 1 ud=1" }, { "unpair 1 2 ud=1" } },
		{ "two non-pairable never", &o1, &o2, false, 1, 1, false, 1, 1, {}, {} },
		{ "masks miss the types", &o1, &o2, true, 1, 2, true, 1, 2, {}, {} },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		PairTree tree(1.0);
		Recorder rec;
		rec.attach(tree);
		OctreeElementID a = tree.create(r.u1, box(0, 0, 0, 1), 0, r.p1, r.t1, r.m1);
		tree.create(r.u2, box(0.5, 0.5, 0.5, 1), 0, r.p2, r.t2, r.m2);
		EXPECT_EQ(rec.take(), r.create_reports);
		EXPECT_EQ(tree.get_pair_count(), (int)r.create_reports.size());
		tree.erase(a);
		EXPECT_EQ(rec.take(), r.erase_reports);
		EXPECT_EQ(tree.get_pair_count(), 0);
	}
}

TEST(Octree, SetPairableRebuildsPairsOnlyOnChange) {
	Obj o1, o2;
	PairTree tree(1.0);
	Recorder rec;
	rec.attach(tree);
	OctreeElementID a = tree.create(&o1, box(0, 0, 0, 1), 0, true, 1, 1);
	OctreeElementID b = tree.create(&o2, box(0.5, 0.5, 0.5, 1), 0, true, 1, 1);
	EXPECT_EQ(rec.take(), Lines({ "pair 2 1 ud=1" }));

	tree.set_pairable(a, true, 1, 1);
	EXPECT_EQ(rec.take(), Lines());

	tree.set_pairable(a, true, 1, 3); // mask only: released and rebuilt
	EXPECT_EQ(rec.take(), Lines({ "unpair 1 2 ud=1", "pair 1 2 ud=2" }));
	EXPECT_TRUE(tree.is_pairable(a));

	tree.set_pairable(b, false, 4, 0); // nothing in common any more
	EXPECT_EQ(rec.take(), Lines({ "unpair 2 1 ud=2" }));
	EXPECT_FALSE(tree.is_pairable(b));
	EXPECT_EQ(tree.get_pair_count(), 0);
}

TEST(Octree, NullCallbacksStillCountPairs) {
	Obj o1, o2;
	PairTree tree(1.0);
	tree.create(&o1, box(0, 0, 0, 1), 0, true, 1, 1);
	OctreeElementID b = tree.create(&o2, box(0.5, 0.5, 0.5, 1), 0, true, 1, 1);
	EXPECT_EQ(tree.get_pair_count(), 1);
	tree.move(b, box(3, 3, 3, 1));
	EXPECT_EQ(tree.get_pair_count(), 0);
}

TEST(Octree, QueriesReportEachElementOnceDepthFirst) {
	// a sits in the 8 octants of edge 0.25 around (0.25, 0.25, 0.25); b is
	// stored at the root, so it comes first.
	Obj a, b;
	for (int paired = 0; paired < 2; paired++) {
		SCOPED_TRACE(paired ? "paired tree" : "plain tree");
		PlainTree plain(1.0);
		PairTree pairs(1.0);
		auto create = [&](Obj *p_u, const AABB &p_box, int p_sub) {
			return paired ? pairs.create(p_u, p_box, p_sub, false, 1, 0) : plain.create(p_u, p_box, p_sub, false, 1, 0);
		};
		create(&a, box(0.2, 0.2, 0.2, 0.1), 5);
		create(&b, box(0.0, 0.0, 0.0, 0.9), 6);

		Obj *res[4] = {};
		int sub[4] = {};
		auto cull_aabb = [&](const AABB &p_box, int p_max, uint32_t p_mask) {
			return paired ? pairs.cull_AABB(p_box, res, p_max, sub, p_mask) : plain.cull_AABB(p_box, res, p_max, sub, p_mask);
		};
		EXPECT_EQ(cull_aabb(box(0.1, 0.1, 0.1, 0.3), 4, 1), 2);
		EXPECT_EQ(res[0], &b);
		EXPECT_EQ(sub[0], 6);
		EXPECT_EQ(res[1], &a);
		EXPECT_EQ(sub[1], 5);

		res[1] = nullptr;
		EXPECT_EQ(cull_aabb(box(0.1, 0.1, 0.1, 0.3), 1, 1), 1);
		EXPECT_EQ(res[0], &b);
		EXPECT_EQ(res[1], nullptr); // nothing written past result_max

		EXPECT_EQ(cull_aabb(box(0.1, 0.1, 0.1, 0.3), 0, 1), 0);
		// The mask filters by type in a paired tree only.
		EXPECT_EQ(cull_aabb(box(0.1, 0.1, 0.1, 0.3), 4, 0), paired ? 0 : 2);
		// Touching the element's face is no overlap for boxes, but a point
		// on the face is inside.
		EXPECT_EQ(cull_aabb(AABB(Vector3(0.3, 0.2, 0.2), Vector3(0.5, 0.1, 0.1)), 4, 1), 1);
		EXPECT_EQ(res[0], &b);
		int n = paired ? pairs.cull_point(Vector3(0.3, 0.25, 0.25), res, 4, sub, 1) : plain.cull_point(Vector3(0.3, 0.25, 0.25), res, 4, sub, 1);
		EXPECT_EQ(n, 2);
		EXPECT_EQ(res[1], &a);
	}
}

// A box flat on one axis, lying exactly on a border between octants,
// overlaps neither neighbour under the strict overlap test; it must still be
// stored somewhere that the queries reach.
TEST(Octree, FlatBoxOnAnOctantBorderIsFound) {
	Obj a;
	PlainTree tree(1.0);
	OctreeElementID id = tree.create(&a, AABB(Vector3(5, 5, 5), Vector3(0.1, 0, 0)), 0, false, 0, 0);
	Obj *res[2] = {};
	EXPECT_EQ(tree.cull_AABB(box(4, 4, 4, 2), res, 2, nullptr, 0), 1);
	EXPECT_EQ(res[0], &a);
	Vector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), 6));
	planes.push_back(Plane(Vector3(-1, 0, 0), -4));
	planes.push_back(Plane(Vector3(0, 1, 0), 6));
	planes.push_back(Plane(Vector3(0, -1, 0), -4));
	planes.push_back(Plane(Vector3(0, 0, 1), 6));
	planes.push_back(Plane(Vector3(0, 0, -1), -4));
	EXPECT_EQ(tree.cull_convex(planes, res, 2, 0), 1);
	// Moving and erasing find it where it was stored.
	tree.move(id, AABB(Vector3(2, 2, 2), Vector3(0.1, 0, 0)));
	EXPECT_EQ(tree.cull_AABB(box(4, 4, 4, 2), res, 2, nullptr, 0), 0);
	EXPECT_EQ(tree.cull_AABB(box(1, 1, 1, 2), res, 2, nullptr, 0), 1);
	tree.erase(id);
	EXPECT_EQ(tree.cull_AABB(box(1, 1, 1, 2), res, 2, nullptr, 0), 0);
	EXPECT_EQ(tree.get_octant_count(), 0);
}

TEST(Octree, ConvexCullWithoutPlanesTakesEveryElementSilently) {
	Obj a, b, c;
	PlainTree tree(1.0);
	tree.create(&a, box(-3, 2, 1, 0.5), 0, false, 0, 0);
	tree.create(&b, box(10, -7, 4, 2), 0, false, 0, 0);
	tree.create(&c, box(1, 1, 1, 0), 0, false, 0, 0); // empty box: not in the tree
	Obj *res[4] = {};
	OutputCapture cap;
	EXPECT_EQ(tree.cull_convex(Vector<Plane>(), res, 4, 0), 2);
	EXPECT_TRUE(cap.errors().empty());
	std::set<Obj *> got(res, res + 2);
	EXPECT_EQ(got, std::set<Obj *>({ &a, &b }));
}

TEST(Octree, FailedChecksReportExactly) {
	Obj a;
	PairTree tree(1.0);
	OctreeElementID id = tree.create(&a, box(0, 0, 0, 1), 3, true, 1, 1);
	const real_t inf = std::numeric_limits<real_t>::infinity();
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();

	struct Row {
		const char *name;
		std::function<void()> run;
		std::vector<std::string> messages;
	};
	std::vector<Row> rows = {
		{ "move missing", [&] { tree.move(99, box(0, 0, 0, 1)); }, { "Condition ' !E ' is true." } },
		{ "erase missing", [&] { tree.erase(99); }, { "Condition ' !E ' is true." } },
		{ "set_pairable missing", [&] { tree.set_pairable(99, false, 0, 0); }, { "Condition ' !E ' is true." } },
		{ "get missing", [&] { EXPECT_EQ(tree.get(99), nullptr); }, { "Condition ' !E ' is true. returned: __null" } },
		{ "is_pairable missing", [&] { EXPECT_FALSE(tree.is_pairable(99)); }, { "Condition ' !E ' is true. returned: false" } },
		{ "get_subindex missing", [&] { EXPECT_EQ(tree.get_subindex(99), -1); }, { "Condition ' !E ' is true. returned: -1" } },
		{ "create with infinite box", [&] { EXPECT_EQ(tree.create(&a, AABB(Vector3(inf, 0, 0), Vector3(1, 1, 1)), 0, true, 1, 1), 0u); }, { "Condition ' !_aabb_is_finite(p_aabb) ' is true. returned: 0" } },
		{ "move to NaN box", [&] { tree.move(id, AABB(Vector3(0, 0, 0), Vector3(nan, 1, 1))); }, { "Condition ' !_aabb_is_finite(p_aabb) ' is true." } },
		// The root stops growing at an edge over 1e15; no ancestor then holds
		// the new box, so the element keeps its old one.
		{ "growth past 1e15", [&] { tree.move(id, box(1e16, 0, 0, 1)); }, { "Method/Function Failed.", "Condition ' !common_parent ' is true." } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		OutputCapture cap;
		r.run();
		EXPECT_EQ(cap.errors(), r.messages);
	}
	EXPECT_EQ(tree.get(id), &a);
	EXPECT_EQ(tree.get_subindex(id), 3);
	// The refused create handed out no id.
	EXPECT_EQ(tree.create(&a, box(0, 0, 0, 1), 0, false, 0, 0), 2u);

	// A first root stops growing at the same bound; the box is then kept
	// but stored nowhere, and erasing it leaves the tree rootless.
	PlainTree fresh(1.0);
	OutputCapture cap;
	OctreeElementID far = fresh.create(&a, box(1e16, 0, 0, 1), 0, false, 0, 0);
	EXPECT_EQ(far, 1u);
	EXPECT_EQ(cap.errors(), std::vector<std::string>({ "Method/Function Failed." }));
	Obj *res[1];
	EXPECT_EQ(fresh.cull_point(Vector3(1e16, 0.5, 0.5), res, 1, nullptr, 0), 0);
	fresh.erase(far);
	EXPECT_EQ(fresh.get_octant_count(), 0);
}

namespace {

// Deterministic generator (xorshift) so failures reproduce.
struct Rng {
	uint32_t s = 2463534242u;
	uint32_t next() {
		s ^= s << 13;
		s ^= s >> 17;
		s ^= s << 5;
		return s;
	}
	real_t range(real_t p_lo, real_t p_hi) { return p_lo + (p_hi - p_lo) * (real_t)((next() >> 8) / 16777216.0); }
	AABB random_box() {
		Vector3 pos(range(-20, 20), range(-20, 20), range(-20, 20));
		// Mostly small boxes, some large, a few empty.
		int kind = next() % 10;
		real_t s = kind == 0 ? 0 : (kind < 8 ? range(0.05, 2) : range(2, 15));
		return AABB(pos, Vector3(s * range(0.3, 1), s * range(0.3, 1), s * range(0.3, 1)));
	}
};

template <class Tree>
struct World {
	Tree tree;
	std::vector<Obj> objs;
	std::vector<OctreeElementID> ids;
	std::vector<AABB> boxes;
	std::vector<bool> alive;
	std::vector<uint32_t> types;

	World() :
			tree(1.0),
			objs(400) {}

	std::vector<Obj *> brute(const std::function<bool(const AABB &)> &p_hit, uint32_t p_mask, bool p_use_mask) {
		std::vector<Obj *> out;
		for (size_t i = 0; i < ids.size(); i++) {
			if (!alive[i] || boxes[i].has_no_surface() || (p_use_mask && !(types[i] & p_mask)))
				continue;
			if (p_hit(boxes[i]))
				out.push_back(&objs[i]);
		}
		std::sort(out.begin(), out.end());
		return out;
	}
};

template <class Tree>
void check_queries(World<Tree> &w, Rng &rng, bool p_paired) {
	Obj *res[400];
	int sub[400];
	auto sorted = [&](int n) {
		std::vector<Obj *> v(res, res + n);
		std::sort(v.begin(), v.end());
		// Subindices travel with their elements (subindex = index).
		for (int i = 0; i < n; i++)
			EXPECT_EQ(sub[i], (int)(res[i] - &w.objs[0]));
		return v;
	};
	for (int q = 0; q < 40; q++) {
		uint32_t mask = p_paired ? (q % 4 == 0 ? 1 : 3) : 0;

		AABB qb = rng.random_box();
		qb.size = qb.size * 3;
		int n = w.tree.cull_AABB(qb, res, 400, sub, mask);
		EXPECT_EQ(sorted(n), w.brute([&](const AABB &b) { return qb.intersects(b); }, mask, p_paired)) << "aabb " << q;

		Vector3 from(rng.range(-25, 25), rng.range(-25, 25), rng.range(-25, 25));
		Vector3 to(rng.range(-25, 25), rng.range(-25, 25), rng.range(-25, 25));
		n = w.tree.cull_segment(from, to, res, 400, sub, mask);
		EXPECT_EQ(sorted(n), w.brute([&](const AABB &b) { return b.intersects_segment(from, to); }, mask, p_paired)) << "segment " << q;

		// Pick a point inside a live box, so point queries find something.
		size_t k = rng.next() % w.ids.size();
		Vector3 pt = w.boxes[k].pos + w.boxes[k].size * rng.range(0, 1);
		n = w.tree.cull_point(pt, res, 400, sub, mask);
		EXPECT_EQ(sorted(n), w.brute([&](const AABB &b) { return b.has_point(pt); }, mask, p_paired)) << "point " << q;

		Vector<Plane> planes;
		int pc = 3 + rng.next() % 4;
		for (int i = 0; i < pc; i++) {
			Vector3 nrm(rng.range(-1, 1), rng.range(-1, 1), rng.range(-1, 1));
			planes.push_back(Plane(nrm.normalized(), rng.range(0, 15)));
		}
		n = w.tree.cull_convex(planes, res, 400, mask);
		std::vector<Obj *> got(res, res + n);
		std::sort(got.begin(), got.end());
		EXPECT_EQ(got, w.brute([&](const AABB &b) { return b.intersects_convex_shape(&planes[0], planes.size()); }, mask, p_paired)) << "convex " << q;
	}
}

// The overlapping couples the callbacks currently report, keyed by id pair.
struct PairSet {
	std::set<std::pair<OctreeElementID, OctreeElementID> > live;
	bool consistent = true;

	static std::pair<OctreeElementID, OctreeElementID> key(OctreeElementID a, OctreeElementID b) {
		return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
	}
	static void *pair(void *p_self, OctreeElementID a, Obj *, int, OctreeElementID b, Obj *, int) {
		PairSet *s = (PairSet *)p_self;
		if (!s->live.insert(key(a, b)).second)
			s->consistent = false; // reported twice
		return nullptr;
	}
	static void unpair(void *p_self, OctreeElementID a, Obj *, int, OctreeElementID b, Obj *, int, void *) {
		PairSet *s = (PairSet *)p_self;
		if (!s->live.erase(key(a, b)))
			s->consistent = false; // never reported
	}
};

} // namespace

TEST(Octree, QueriesMatchBruteForceThroughEdits) {
	for (int paired = 0; paired < 2; paired++) {
		SCOPED_TRACE(paired ? "paired tree" : "plain tree");
		Rng rng;
		World<PlainTree> wp;
		World<PairTree> wq;
		PairSet ps;
		wq.tree.set_pair_callback(&PairSet::pair, &ps);
		wq.tree.set_unpair_callback(&PairSet::unpair, &ps);

		auto run = [&](auto &w) {
			OutputCapture cap;
			for (int i = 0; i < 300; i++) {
				AABB b = rng.random_box();
				uint32_t type = 1 + rng.next() % 2;
				bool pairable = rng.next() % 3 != 0;
				w.ids.push_back(w.tree.create(&w.objs[i], b, i, pairable, type, 3));
				w.boxes.push_back(b);
				w.alive.push_back(true);
				w.types.push_back(type);
			}
			check_queries(w, rng, paired);
			// Small moves (mostly inside the cover), large moves, to and from
			// empty boxes, and erases.
			for (int i = 0; i < 600; i++) {
				size_t k = rng.next() % w.ids.size();
				if (!w.alive[k])
					continue;
				int op = rng.next() % 10;
				if (op == 0) {
					w.tree.erase(w.ids[k]);
					w.alive[k] = false;
				} else if (op < 6 && !w.boxes[k].has_no_surface()) {
					w.boxes[k].pos += Vector3(rng.range(-0.3, 0.3), rng.range(-0.3, 0.3), rng.range(-0.3, 0.3));
					w.tree.move(w.ids[k], w.boxes[k]);
				} else {
					AABB b = rng.random_box();
					w.tree.move(w.ids[k], b);
					if (!(b.has_no_surface() && w.boxes[k].has_no_surface()))
						w.boxes[k] = b.has_no_surface() ? AABB() : b;
				}
			}
			check_queries(w, rng, paired);
			EXPECT_TRUE(cap.errors().empty());
		};

		if (!paired) {
			run(wp);
			for (size_t k = 0; k < wp.ids.size(); k++) {
				if (wp.alive[k])
					wp.tree.erase(wp.ids[k]);
			}
			EXPECT_EQ(wp.tree.get_octant_count(), 0);
			continue;
		}

		run(wq);
		// Reported pairs are exactly the overlapping couples that may pair.
		std::set<std::pair<OctreeElementID, OctreeElementID> > expected;
		std::vector<bool> pairable(wq.ids.size());
		for (size_t i = 0; i < wq.ids.size(); i++) {
			if (wq.alive[i])
				pairable[i] = wq.tree.is_pairable(wq.ids[i]);
		}
		for (size_t i = 0; i < wq.ids.size(); i++) {
			for (size_t j = i + 1; j < wq.ids.size(); j++) {
				if (!wq.alive[i] || !wq.alive[j] || (!pairable[i] && !pairable[j]))
					continue;
				if (wq.boxes[i].has_no_surface() || wq.boxes[j].has_no_surface())
					continue;
				if (wq.boxes[i].intersects(wq.boxes[j]))
					expected.insert(PairSet::key(wq.ids[i], wq.ids[j]));
			}
		}
		EXPECT_TRUE(ps.consistent);
		EXPECT_EQ(ps.live, expected);
		EXPECT_EQ(wq.tree.get_pair_count(), (int)expected.size());

		for (size_t k = 0; k < wq.ids.size(); k++) {
			if (wq.alive[k])
				wq.tree.erase(wq.ids[k]);
		}
		EXPECT_TRUE(ps.live.empty());
		EXPECT_EQ(wq.tree.get_pair_count(), 0);
	}
}
