/*************************************************************************/
/*  test_broad_phase_octree.cpp                                          */
/*************************************************************************/
// The octree broad phase and the tree of fat boxes the server installs:
// each beside the plain one that tests every element against every other
// (the same operations must give the same pairs, made and ended at the same
// calls, and the same culls), and their pairing rules by object kind and
// static flag.

#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/broad_phase_basic.h"
#include "servers/physics/broad_phase_bvh.h"
#include "servers/physics/broad_phase_octree.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Live pairs as (object, subindex) pairs, ordered so both sides compare.
struct BpoPairs {
	std::set<std::pair<std::pair<intptr_t, int>, std::pair<intptr_t, int>>> live;
	int made = 0, ended = 0;

	static std::pair<std::pair<intptr_t, int>, std::pair<intptr_t, int>> key(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b) {
		std::pair<intptr_t, int> x((intptr_t)A, a), y((intptr_t)B, b);
		if (y < x)
			std::swap(x, y);
		return { x, y };
	}
	static void *pair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_self) {
		BpoPairs *self = static_cast<BpoPairs *>(p_self);
		EXPECT_TRUE(self->live.insert(key(A, a, B, b)).second);
		self->made++;
		return p_self;
	}
	static void unpair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_data, void *p_self) {
		BpoPairs *self = static_cast<BpoPairs *>(p_self);
		EXPECT_EQ(p_data, p_self);
		EXPECT_EQ(self->live.erase(key(A, a, B, b)), 1u);
		self->ended++;
	}
};

uint32_t bpo_next(uint32_t &r_state) {
	r_state = r_state * 1664525u + 1013904223u;
	return r_state >> 8;
}

float bpo_unit(uint32_t &r_state) {
	return (bpo_next(r_state) & 0xFFFF) / 65536.0f;
}

template <class T>
class BroadPhasePairing : public ::testing::Test {};
typedef ::testing::Types<BroadPhaseOctree, BroadPhaseBVH> BpoKinds;
TYPED_TEST_SUITE(BroadPhasePairing, BpoKinds);

} // namespace

TYPED_TEST(BroadPhasePairing, MatchesThePlainBroadPhaseOverRandomMoves) {
	BroadPhaseBasic plain;
	TypeParam tree;
	BpoPairs plain_pairs, tree_pairs;
	plain.set_pair_callback(BpoPairs::pair, &plain_pairs);
	plain.set_unpair_callback(BpoPairs::unpair, &plain_pairs);
	tree.set_pair_callback(BpoPairs::pair, &tree_pairs);
	tree.set_unpair_callback(BpoPairs::unpair, &tree_pairs);

	// Bodies in no space: only their addresses and kind matter. Two
	// elements share owner 0.
	std::unique_ptr<BodySW> owners[40];
	std::vector<BroadPhaseSW::ID> ids_plain, ids_tree;
	for (int i = 0; i < 40; i++) {
		owners[i].reset(new BodySW);
		CollisionObjectSW *owner = owners[i == 1 ? 0 : i].get();
		ids_plain.push_back(plain.create(owner, i));
		ids_tree.push_back(tree.create(owner, i));
		plain.set_static(ids_plain[i], false);
		tree.set_static(ids_tree[i], false);
	}
	// A large static ground.
	plain.set_static(ids_plain[0], true);
	tree.set_static(ids_tree[0], true);
	plain.move(ids_plain[0], AABB(Vector3(-100, -2, -100), Vector3(200, 2, 200)));
	tree.move(ids_tree[0], AABB(Vector3(-100, -2, -100), Vector3(200, 2, 200)));

	// Jumps anywhere, and nudges of a few centimetres, as a body that falls
	// or slides makes, which the tree takes within the grown boxes it holds.
	std::vector<AABB> boxes(40);
	uint32_t state = 7;
	for (int step = 0; step < 1000; step++) {
		SCOPED_TRACE(step);
		int i = 1 + bpo_next(state) % 39;
		uint32_t what = bpo_next(state) % 10;
		if (what == 0) {
			bool s = bpo_next(state) & 1;
			plain.set_static(ids_plain[i], s);
			tree.set_static(ids_tree[i], s);
		} else if (what == 1) {
			boxes[i] = AABB();
			plain.move(ids_plain[i], boxes[i]);
			tree.move(ids_tree[i], boxes[i]);
		} else if (what < 6 && boxes[i] != AABB()) {
			boxes[i].pos += Vector3(bpo_unit(state) - 0.5f, bpo_unit(state) - 0.5f, bpo_unit(state) - 0.5f) * 0.2f;
			plain.move(ids_plain[i], boxes[i]);
			tree.move(ids_tree[i], boxes[i]);
		} else {
			// Mostly small boxes near the ground, now and then a huge one.
			float size = what == 2 ? 60.0f : 0.5f + 3 * bpo_unit(state);
			Vector3 pos(40 * bpo_unit(state) - 20, 6 * bpo_unit(state) - 3, 40 * bpo_unit(state) - 20);
			boxes[i] = AABB(pos, Vector3(size, size, size));
			plain.move(ids_plain[i], boxes[i]);
			tree.move(ids_tree[i], boxes[i]);
		}
		ASSERT_EQ(tree_pairs.live, plain_pairs.live);
	}
	EXPECT_EQ(tree_pairs.made, plain_pairs.made);
	EXPECT_GT(plain_pairs.made, 100);

	// Culls find the same elements (in any order).
	CollisionObjectSW *found_plain[64], *found_tree[64];
	int sub_plain[64], sub_tree[64];
	AABB probe(Vector3(-5, -3, -5), Vector3(10, 6, 10));
	int np = plain.cull_aabb(probe, found_plain, 64, sub_plain);
	int ng = tree.cull_aabb(probe, found_tree, 64, sub_tree);
	std::multiset<int> a(sub_plain, sub_plain + np), b(sub_tree, sub_tree + ng);
	EXPECT_EQ(a, b);
	np = plain.cull_segment(Vector3(-30, 0, 0), Vector3(30, 0.5, 1), found_plain, 64, sub_plain);
	ng = tree.cull_segment(Vector3(-30, 0, 0), Vector3(30, 0.5, 1), found_tree, 64, sub_tree);
	std::multiset<int> c(sub_plain, sub_plain + np), d(sub_tree, sub_tree + ng);
	EXPECT_EQ(c, d);

	for (int i = 0; i < 40; i++) {
		plain.remove(ids_plain[i]);
		tree.remove(ids_tree[i]);
	}
	EXPECT_TRUE(tree_pairs.live.empty());
	EXPECT_EQ(tree_pairs.ended, plain_pairs.ended);
}

namespace {

// Records every report in order; each pair gets its own pointer (1, 2, ...)
// so an unpair can be matched to the pair it ends.
struct BpoLog {
	std::vector<std::string> events;
	intptr_t next_data = 1;

	static void *pair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_self) {
		BpoLog *self = static_cast<BpoLog *>(p_self);
		intptr_t data = self->next_data++;
		self->events.push_back("pair " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b)) + " #" + std::to_string(data));
		return (void *)data;
	}
	static void unpair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_data, void *p_self) {
		BpoLog *self = static_cast<BpoLog *>(p_self);
		self->events.push_back("unpair " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b)) + " #" + std::to_string((intptr_t)p_data));
	}
	void attach(BroadPhaseSW &p_bp) {
		p_bp.set_pair_callback(pair, this);
		p_bp.set_unpair_callback(unpair, this);
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(events);
		return out;
	}
};

const AABB bpo_unit_box(Vector3(0, 0, 0), Vector3(1, 1, 1));

} // namespace

TYPED_TEST(BroadPhasePairing, PairsByKindAndStaticFlag) {
	// pairs_after: whether they pair once b's static flag is switched
	// (not tried on an area, which is always static).
	struct Case {
		const char *name;
		bool area_a, static_a, area_b, static_b, same_object;
		bool pairs, pairs_after;
	} cases[] = {
		{ "two moving bodies", false, false, false, false, false, true, true },
		{ "moving and static body", false, false, false, true, false, true, true },
		{ "two static bodies", false, true, false, true, false, false, true },
		{ "area and moving body", true, true, false, false, false, true, false },
		{ "area and static body", true, true, false, true, false, false, true },
		{ "two areas", true, true, true, true, false, false, false },
		{ "two shapes of one moving body", false, false, false, false, true, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		AreaSW area_a, area_b;
		BodySW body_a, body_b;
		CollisionObjectSW *a = c.area_a ? (CollisionObjectSW *)&area_a : &body_a;
		CollisionObjectSW *b = c.same_object ? a : c.area_b ? (CollisionObjectSW *)&area_b
															: &body_b;
		TypeParam bp;
		BpoLog log;
		log.attach(bp);
		BroadPhaseSW::ID ia = bp.create(a, 0), ib = bp.create(b, 1);
		bp.set_static(ia, c.static_a);
		bp.set_static(ib, c.static_b);
		bp.move(ia, bpo_unit_box);
		bp.move(ib, AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
		EXPECT_EQ(log.take(), c.pairs ? std::vector<std::string>{ "pair 0-1 #1" } : std::vector<std::string>{});
		EXPECT_EQ(bp.is_static(ia), c.static_a);
		// Setting the flag it already has reports nothing; switching it
		// reports the pairs that begin or end.
		bp.set_static(ib, c.static_b);
		EXPECT_TRUE(log.take().empty());
		if (c.area_b)
			continue;
		bp.set_static(ib, !c.static_b);
		std::vector<std::string> expect;
		if (c.pairs && !c.pairs_after)
			expect = { "unpair 0-1 #1" };
		else if (!c.pairs && c.pairs_after)
			expect = { "pair 0-1 #1" };
		EXPECT_EQ(log.take(), expect);
	}
}

TYPED_TEST(BroadPhasePairing, PairsNeedAStrictOverlapOfBoxesWithSize) {
	BodySW a, b;
	TypeParam bp;
	BpoLog log;
	log.attach(bp);
	BroadPhaseSW::ID ia = bp.create(&a, 0), ib = bp.create(&b, 1);
	bp.set_static(ia, false);
	bp.set_static(ib, false);
	bp.move(ia, bpo_unit_box);
	EXPECT_TRUE(log.take().empty()) << "b has no box before its first move";

	CollisionObjectSW *found[4];
	struct Step {
		AABB box;
		std::vector<std::string> reports;
		int found_near_b;
	} steps[] = {
		{ AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)), {}, 1 }, // touches a face
		{ AABB(Vector3(0.999, 0, 0), Vector3(1, 1, 1)), { "pair 0-1 #1" }, 1 },
		{ AABB(Vector3(0.5, 0.5, 0.5), Vector3(1e-5, 1e-5, 1e-5)), { "unpair 0-1 #1" }, 0 }, // no size
		{ AABB(Vector3(0.5, 0.5, 0.5), Vector3(1e-5, 1e-5, 2e-5)), { "pair 0-1 #2" }, 1 },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(s.box.size.z);
		bp.move(ib, s.box);
		EXPECT_EQ(log.take(), s.reports);
		AABB near_b = s.box.grow(0.01);
		EXPECT_EQ(bp.cull_aabb(near_b, found, 4) - (near_b.intersects(bpo_unit_box) ? 1 : 0), s.found_near_b);
	}
}

TYPED_TEST(BroadPhasePairing, RemoveEndsEachPairWithItsOwnPointer) {
	BodySW bodies[6];
	TypeParam bp;
	BpoLog log;
	log.attach(bp);
	std::vector<BroadPhaseSW::ID> ids;
	for (int i = 0; i < 6; i++) {
		ids.push_back(bp.create(&bodies[i], i));
		bp.set_static(ids[i], false);
	}
	bp.move(ids[0], AABB(Vector3(0, 0, 0), Vector3(4, 1, 1)));
	for (int i = 1; i < 4; i++)
		bp.move(ids[i], AABB(Vector3(i - 0.5, 0, 0), Vector3(0.25, 1, 1)));
	bp.move(ids[4], AABB(Vector3(20, 0, 0), Vector3(1, 1, 1)));
	bp.move(ids[5], AABB(Vector3(20.5, 0, 0), Vector3(1, 1, 1)));
	EXPECT_EQ(log.take(), (std::vector<std::string>{ "pair 0-1 #1", "pair 0-2 #2", "pair 0-3 #3", "pair 4-5 #4" }));

	CollisionObjectSW *found[6];
	int sub[6];
	EXPECT_EQ(bp.cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(30, 3, 3)), found, 2, sub), 2);
	ASSERT_EQ(bp.cull_segment(Vector3(19, 0.5, 0.5), Vector3(22, 0.5, 0.5), found, 6, sub), 2);
	EXPECT_EQ(std::multiset<int>(sub, sub + 2), (std::multiset<int>{ 4, 5 }));
	EXPECT_EQ(bp.get_object(ids[4]), &bodies[4]);
	EXPECT_EQ(bp.get_subindex(ids[4]), 4);

	bp.remove(ids[0]);
	std::vector<std::string> ended = log.take();
	EXPECT_EQ(std::multiset<std::string>(ended.begin(), ended.end()), (std::multiset<std::string>{ "unpair 0-1 #1", "unpair 0-2 #2", "unpair 0-3 #3" }));
	for (int i = 1; i < 6; i++)
		bp.remove(ids[i]);
	EXPECT_EQ(log.take(), std::vector<std::string>{ "unpair 4-5 #4" });
}

TEST(BroadPhaseOctree, UnknownIdsAreRefusedWithTheOctreesReports) {
	BroadPhaseOctree bp;
	BodySW body;
	BroadPhaseSW::ID known = bp.create(&body, 3);
	const BroadPhaseSW::ID unknown = known + 1;
	const std::string e = "Condition ' !E ' is true.";
	struct Case {
		const char *name;
		std::function<bool()> call; // whether the neutral result came back
		std::vector<std::string> reports;
	} cases[] = {
		{ "move", [&] { bp.move(unknown, bpo_unit_box); return true; }, { e } },
		{ "remove", [&] { bp.remove(unknown); return true; }, { e } },
		{ "set_static", [&] { bp.set_static(unknown, true); return true; }, { e + " returned: __null" } },
		{ "get_object", [&] { return bp.get_object(unknown) == nullptr; }, { e + " returned: __null", "Condition ' !it ' is true. returned: __null" } },
		{ "is_static", [&] { return bp.is_static(unknown); }, { e + " returned: false" } },
		{ "get_subindex", [&] { return bp.get_subindex(unknown) == -1; }, { e + " returned: -1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		varlo_test::OutputCapture capture;
		EXPECT_TRUE(c.call());
		EXPECT_EQ(capture.errors(), c.reports);
	}
	EXPECT_EQ(bp.get_object(known), &body);
	EXPECT_EQ(bp.get_subindex(known), 3);
}

TEST(BroadPhaseBVH, StaleUnknownAndNonFiniteAreRefused) {
	BroadPhaseBVH bp;
	BpoLog log;
	log.attach(bp);
	BodySW a, b;
	BroadPhaseSW::ID ia = bp.create(&a, 0), gone = bp.create(&b, 1);
	bp.remove(gone);
	// The freed place is taken again; the old id still names nothing.
	BroadPhaseSW::ID ib = bp.create(&b, 1);
	ASSERT_NE(ib, gone);
	bp.move(ia, bpo_unit_box);
	bp.move(ib, AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1)));
	EXPECT_EQ(log.take(), std::vector<std::string>{ "pair 0-1 #1" });

	const std::string e = "Condition ' !e ' is true.";
	const float nan = std::nanf("");
	struct Case {
		const char *name;
		std::function<bool()> call; // whether the neutral result came back
		std::vector<std::string> reports;
	} cases[] = {
		{ "move", [&] { bp.move(gone, bpo_unit_box); return true; }, { e } },
		{ "remove", [&] { bp.remove(gone); return true; }, { e } },
		{ "set_static", [&] { bp.set_static(gone, true); return true; }, { e } },
		{ "get_object", [&] { return bp.get_object(gone) == nullptr; }, { e + " returned: nullptr" } },
		{ "is_static", [&] { return !bp.is_static(0); }, { e + " returned: false" } },
		{ "get_subindex", [&] { return bp.get_subindex(ib + 12345) == -1; }, { e + " returned: -1" } },
		{ "NaN box", [&] { bp.move(ib, AABB(Vector3(nan, 0, 0), Vector3(1, 1, 1))); return true; }, { "Condition ' !bvh_finite(p_aabb) ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		varlo_test::OutputCapture capture;
		EXPECT_TRUE(c.call());
		EXPECT_EQ(capture.errors(), c.reports);
	}
	// The refused box left the pair as it was.
	EXPECT_TRUE(log.take().empty());
	EXPECT_EQ(bp.get_object(ib), &b);
	EXPECT_EQ(bp.get_subindex(ib), 1);
	CollisionObjectSW *found[2];
	EXPECT_EQ(bp.cull_aabb(AABB(Vector3(1.2, 1.2, 1.2), Vector3(0.1, 0.1, 0.1)), found, 2), 1);
	EXPECT_EQ(found[0], &b);
}

// The pairs an entry's move begins come in the order of its records, those
// of a new entry in the order the tree is walked, which cull_aabb of the
// entry's box follows too: the order the pairs' constraints are made in,
// and so solved in.
TEST(BroadPhaseBVH, AMovesNewPairsBeginInTheOrderItsCullFindsThem) {
	struct Order {
		std::vector<int> others;
		static void *pair(CollisionObjectSW *A, int a, CollisionObjectSW *B, int b, void *p_self) {
			static_cast<Order *>(p_self)->others.push_back(b);
			return nullptr;
		}
	};
	BroadPhaseBVH bp;
	Order order;
	bp.set_pair_callback(Order::pair, &order);
	const int crowd = 80;
	std::vector<std::unique_ptr<BodySW>> bodies;
	uint32_t seed = 7;
	for (int i = 0; i < crowd; i++) {
		bodies.emplace_back(new BodySW);
		BroadPhaseSW::ID id = bp.create(bodies.back().get(), i);
		Vector3 at(bpo_unit(seed) * 10, bpo_unit(seed) * 10, bpo_unit(seed) * 10);
		bp.move(id, AABB(at, Vector3(0.5f, 0.5f, 0.5f) + Vector3(bpo_unit(seed), bpo_unit(seed), bpo_unit(seed)) * 1.5f));
	}
	const AABB boxes[] = {
		AABB(Vector3(4, 4, 4), Vector3(3, 3, 3)),
		AABB(Vector3(-1, 2, 0), Vector3(12, 1, 12)),
		AABB(Vector3(0.5f, 0.5f, 0.5f), Vector3(9, 9, 9)),
	};
	for (const AABB &box : boxes) {
		SCOPED_TRACE(String(box).utf8().get_data());
		bodies.emplace_back(new BodySW);
		BroadPhaseSW::ID id = bp.create(bodies.back().get(), 1000);
		order.others.clear();
		bp.move(id, box); // the new entry makes the records: it is each pair's first
		// The tree as the move left it, the entry itself in it.
		CollisionObjectSW *found[256];
		int indices[256];
		const int count = bp.cull_aabb(box, found, 256, indices);
		std::vector<int> want;
		for (int i = 0; i < count; i++) {
			if (indices[i] != 1000)
				want.push_back(indices[i]);
		}
		ASSERT_GT(want.size(), 3u);
		EXPECT_EQ(order.others, want);
		bp.remove(id);
	}
}
