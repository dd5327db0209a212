/*************************************************************************/
/*  test_world_2d_indexer.cpp                                            */
/*************************************************************************/
// The 2D visibility indexer, driven through its own interface with stand-in
// notifiers and viewports.

#include "scene/resources/spatial_indexer_2d.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

struct Indexer2DViewport {};

// What every stand-in notifier was told, in order, across all of them.
struct Indexer2DEvent {
	const void *notifier;
	bool enter;
	const Indexer2DViewport *viewport;
	bool operator==(const Indexer2DEvent &p_other) const {
		return notifier == p_other.notifier && enter == p_other.enter && viewport == p_other.viewport;
	}
};
std::vector<Indexer2DEvent> indexer_2d_events;
// Runs after each recorded event, as a script's handler would.
std::function<void(const Indexer2DEvent &)> indexer_2d_handler;

struct Indexer2DNotifier {
	void _enter_viewport(Indexer2DViewport *p_viewport) { record({ this, true, p_viewport }); }
	void _exit_viewport(Indexer2DViewport *p_viewport) { record({ this, false, p_viewport }); }
	static void record(const Indexer2DEvent &p_event) {
		indexer_2d_events.push_back(p_event);
		if (indexer_2d_handler)
			indexer_2d_handler(p_event);
	}
};

typedef SpatialIndexer2D<Indexer2DNotifier, Indexer2DViewport> TestIndexer2D;

// Notifiers and viewports in arrays, so their addresses ascend with the
// index, which is the order the indexer walks them in.
class World2DIndexer : public ::testing::Test {
protected:
	TestIndexer2D indexer;
	Indexer2DNotifier n[3];
	Indexer2DViewport v[2];

	void SetUp() override { indexer_2d_events.clear(); }
	void TearDown() override { indexer_2d_handler = nullptr; }
	std::vector<Indexer2DEvent> take() {
		std::vector<Indexer2DEvent> e = indexer_2d_events;
		indexer_2d_events.clear();
		return e;
	}
};

struct CellRangeCase {
	Rect2 rect;
	int bx, by, ex, ey;
};

TEST(World2DIndexerCells, RangesTruncateTowardZeroAndIncludeTheEndCorner) {
	const float inf = std::numeric_limits<float>::infinity();
	const CellRangeCase cases[] = {
		{ Rect2(0, 0, 100, 100), 0, 0, 1, 1 }, // the end corner on a border
		{ Rect2(0, 0, 99, 99), 0, 0, 0, 0 },
		{ Rect2(-50, -50, 10, 10), 0, 0, 0, 0 }, // cell 0 spans -100 to 100
		{ Rect2(50, 50, 10, 10), 0, 0, 0, 0 },
		{ Rect2(-100, -250, 0, 0), -1, -2, -1, -2 },
		{ Rect2(-199.9f, 120, 100, 85), -1, 1, 0, 2 },
		{ Rect2(120, 20, 10, 10), 1, 0, 1, 0 },
		// Beyond the integer range (and NaN) the coordinates are pinned.
		{ Rect2(-inf, 0, inf, 1e30f), -21474836, 0, 0, 21474836 },
		{ Rect2(NAN, 0, 1, 1), 0, 0, 0, 0 },
	};
	TestIndexer2D indexer;
	for (const CellRangeCase &c : cases) {
		TestIndexer2D::CellKey b, e;
		indexer.cell_range(c.rect, &b, &e);
		EXPECT_EQ((std::vector<int>{ b.x, b.y, e.x, e.y }), (std::vector<int>{ c.bx, c.by, c.ex, c.ey }))
				<< c.rect.pos.x << "," << c.rect.pos.y << " " << c.rect.size.x << "x" << c.rect.size.y;
	}
}

TEST(World2DIndexerCells, KeysOrderByYThenXAsUnsigned) {
	typedef TestIndexer2D::CellKey K;
	EXPECT_EQ(K(1, 2).key(), 0x0000000200000001ull);
	EXPECT_EQ(K(-1, 0).key(), 0x00000000FFFFFFFFull);
	EXPECT_TRUE(K(5, 0) < K(0, 1));
	EXPECT_TRUE(K(0, 1) < K(-1, 1)); // negative x is a large low half
	EXPECT_TRUE(K(0, 0) == K(0, 0));
}

TEST_F(World2DIndexer, CoverageIsDecidedPerCell) {
	indexer._add_viewport(&v[0], Rect2(0, 0, 99, 99));
	indexer._notifier_add(&n[0], Rect2(120, 20, 10, 10));
	indexer._update();
	EXPECT_TRUE(take().empty());

	// The rectangles still do not overlap, but cell (1, 0) is now in range.
	indexer._update_viewport(&v[0], Rect2(0, 0, 100, 100));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], true, &v[0] } }));
	indexer._update();
	EXPECT_TRUE(take().empty());

	indexer._update_viewport(&v[0], Rect2(0, 0, 99, 99));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] } }));
}

TEST_F(World2DIndexer, ANotifierInSeveralCellsEntersOnceInCellOrder) {
	indexer._add_viewport(&v[0], Rect2(0, 0, 150, 150)); // cells (0, 0) to (1, 1)
	indexer._notifier_add(&n[1], Rect2(0, 0, 100, 100)); // all four cells
	indexer._notifier_add(&n[0], Rect2(150, 50, 1, 1)); // cell (1, 0)
	indexer._notifier_add(&n[2], Rect2(50, 150, 1, 1)); // cell (0, 1)
	indexer._update();
	// Found cell by cell, x outer and y inner: (0, 0), (0, 1), (1, 0).
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[1], true, &v[0] }, { &n[2], true, &v[0] }, { &n[0], true, &v[0] } }));

	// Moving within cells it already touches: no exit, no enter.
	indexer._notifier_update(&n[1], Rect2(10, 10, 100, 100));
	indexer._update();
	EXPECT_TRUE(take().empty());
}

TEST_F(World2DIndexer, MovingOutAndBackExitsAndEntersOnce) {
	indexer._add_viewport(&v[0], Rect2(0, 0, 150, 150));
	indexer._notifier_add(&n[0], Rect2(10, 10, 5, 5));
	indexer._update();
	take();

	indexer._notifier_update(&n[0], Rect2(510, 10, 5, 5));
	indexer._update();
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] } }));

	indexer._notifier_update(&n[0], Rect2(10, 10, 5, 5));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], true, &v[0] } }));
}

TEST_F(World2DIndexer, TwoViewportsEnterAndExitInViewportOrder) {
	indexer._add_viewport(&v[1], Rect2(0, 0, 50, 50));
	indexer._add_viewport(&v[0], Rect2(0, 0, 50, 50));
	indexer._notifier_add(&n[0], Rect2(5, 5, 1, 1));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], true, &v[0] }, { &n[0], true, &v[1] } }));

	indexer._notifier_remove(&n[0]);
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] }, { &n[0], false, &v[1] } }));
	indexer._update();
	EXPECT_TRUE(take().empty());
}

TEST_F(World2DIndexer, RemovingAViewportExitsWhatItCoveredAtOnce) {
	indexer._add_viewport(&v[0], Rect2(0, 0, 50, 50));
	indexer._notifier_add(&n[2], Rect2(5, 5, 1, 1));
	indexer._notifier_add(&n[0], Rect2(5, 5, 1, 1));
	indexer._notifier_add(&n[1], Rect2(900, 5, 1, 1)); // not covered
	indexer._update();
	take();

	indexer._remove_viewport(&v[0]);
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] }, { &n[2], false, &v[0] } }));
	indexer._update();
	EXPECT_TRUE(take().empty());
}

TEST_F(World2DIndexer, AHugeViewportFindsTheFewCellsThatExist) {
	// A zoomed-out view may span more cells than the platform could visit;
	// the pass then walks the existing cells, still x outer and y inner.
	indexer._add_viewport(&v[0], Rect2(-1e12f, -1e12f, 2e12f, 2e12f));
	// Cell order is x outer, y inner, not the cells' own key order.
	indexer._notifier_add(&n[0], Rect2(150, 50, 1, 1)); // cell (1, 0)
	indexer._notifier_add(&n[1], Rect2(50, 150, 1, 1)); // cell (0, 1)
	indexer._notifier_add(&n[2], Rect2(-300, 450, 1, 1)); // cell (-3, 4)
	auto start = std::chrono::steady_clock::now();
	indexer._update();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[2], true, &v[0] }, { &n[1], true, &v[0] }, { &n[0], true, &v[0] } }));
}

TEST_F(World2DIndexer, AHugeNotifierIsTestedByItsRangeNotCountedIntoCells) {
	// A notifier scaled to 1e30 spans more cells than memory holds; it is
	// found by its range, after the notifiers found in cells.
	indexer._add_viewport(&v[0], Rect2(0, 0, 640, 480));
	indexer._add_viewport(&v[1], Rect2(-1e6f, -1e6f, 10, 10));
	indexer._notifier_add(&n[1], Rect2(50, 50, 1, 1));
	auto start = std::chrono::steady_clock::now();
	indexer._notifier_add(&n[0], Rect2(-100, -100, 1e30f, 1e30f));
	indexer._update();
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[1], true, &v[0] }, { &n[0], true, &v[0] } }));

	// Moved off the first view and onto the second one, then back to cells.
	indexer._notifier_update(&n[0], Rect2(-2e6f, -2e6f, 1.5e6f, 1.5e6f));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] }, { &n[0], true, &v[1] } }));
	indexer._notifier_update(&n[0], Rect2(10, 10, 1, 1));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], true, &v[0] }, { &n[0], false, &v[1] } }));
	indexer._notifier_update(&n[0], Rect2(-1e30f, -1e30f, 2e30f, 2e30f));
	indexer._notifier_remove(&n[0]);
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], false, &v[0] } }));
}

TEST_F(World2DIndexer, RefusedCallsReportAndChangeNothing) {
	varlo_test::OutputCapture cap;
	indexer._add_viewport(&v[0], Rect2(0, 0, 50, 50));
	indexer._notifier_add(&n[0], Rect2(5, 5, 1, 1));
	indexer._update();
	take();

	indexer._add_viewport(&v[0], Rect2(500, 500, 50, 50));
	indexer._notifier_add(&n[0], Rect2(900, 900, 1, 1));
	indexer._notifier_update(&n[1], Rect2());
	indexer._notifier_remove(&n[1]);
	indexer._update_viewport(&v[1], Rect2());
	indexer._remove_viewport(&v[1]);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' viewports.has(p_viewport) ' is true.",
									"Condition ' notifiers.has(p_notifier) ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !viewports.has(p_viewport) ' is true.",
							}));
	indexer._update();
	EXPECT_TRUE(take().empty());
	// The first registration's rectangle still holds.
	indexer._update_viewport(&v[0], Rect2(0, 0, 10, 10));
	indexer._update();
	EXPECT_TRUE(take().empty());
}

// A handler that frees another notifier waiting in the same pass, moves a
// third out of view and drops the viewport: the freed one is told nothing
// (it never was told it entered), the moved one leaves at the next pass, and
// the pass stops telling the viewport that went.
TEST_F(World2DIndexer, HandlersMayRemoveAndMoveDuringAPass) {
	indexer._add_viewport(&v[0], Rect2(0, 0, 50, 50));
	for (int i = 0; i < 3; i++)
		indexer._notifier_add(&n[i], Rect2(5, 5, 1, 1));
	indexer_2d_handler = [this](const Indexer2DEvent &p_event) {
		if (p_event.notifier != &n[0] || !p_event.enter)
			return;
		indexer._notifier_remove(&n[1]);
		indexer._notifier_update(&n[2], Rect2(900, 5, 1, 1));
	};
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[0], true, &v[0] }, { &n[2], true, &v[0] } }));
	indexer._update();
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{ { &n[2], false, &v[0] } }));

	indexer._notifier_update(&n[2], Rect2(5, 5, 1, 1));
	indexer_2d_handler = [this](const Indexer2DEvent &p_event) {
		if (p_event.notifier == &n[2] && p_event.enter && p_event.viewport == &v[0])
			indexer._remove_viewport(&v[0]);
	};
	indexer._add_viewport(&v[1], Rect2(0, 0, 50, 50));
	indexer._update();
	// v[0] comes first: n[2] enters it, the handler drops it (n[0] and n[2]
	// exit), then v[1] sees both.
	EXPECT_EQ(take(), (std::vector<Indexer2DEvent>{
							  { &n[2], true, &v[0] },
							  { &n[0], false, &v[0] },
							  { &n[2], false, &v[0] },
							  { &n[0], true, &v[1] },
							  { &n[2], true, &v[1] },
					  }));
}

} // namespace
