/*************************************************************************/
/*  test_world_indexer.cpp                                               */
/*************************************************************************/
// The 3D visibility indexer, driven through its own interface with stand-in
// notifiers and cameras that record what they are told.

#include "scene/resources/spatial_indexer.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct IndexerCamera;

// What every stand-in notifier was told, in order, across all of them.
struct IndexerEvent {
	const void *notifier;
	bool enter;
	const IndexerCamera *camera;
	bool operator==(const IndexerEvent &p_other) const {
		return notifier == p_other.notifier && enter == p_other.enter && camera == p_other.camera;
	}
};
std::vector<IndexerEvent> indexer_events;

struct IndexerNotifier {
	void _enter_camera(IndexerCamera *p_camera) { indexer_events.push_back({ this, true, p_camera }); }
	void _exit_camera(IndexerCamera *p_camera) { indexer_events.push_back({ this, false, p_camera }); }
};

// A camera whose frustum is an axis-aligned box: six planes facing out.
struct IndexerCamera {
	AABB view;
	int frustum_calls = 0;
	Vector<Plane> get_frustum() {
		frustum_calls++;
		Vector3 lo = view.pos;
		Vector3 hi = view.pos + view.size;
		Vector<Plane> planes;
		planes.push_back(Plane(Vector3(1, 0, 0), hi.x));
		planes.push_back(Plane(Vector3(-1, 0, 0), -lo.x));
		planes.push_back(Plane(Vector3(0, 1, 0), hi.y));
		planes.push_back(Plane(Vector3(0, -1, 0), -lo.y));
		planes.push_back(Plane(Vector3(0, 0, 1), hi.z));
		planes.push_back(Plane(Vector3(0, 0, -1), -lo.z));
		return planes;
	}
};

typedef SpatialIndexer<IndexerNotifier, IndexerCamera> TestIndexer;

const AABB inside_box(Vector3(1, 1, 1), Vector3(2, 2, 2));
const AABB outside_box(Vector3(50, 1, 1), Vector3(2, 2, 2));

// Two cameras and notifiers in arrays, so their addresses ascend with the
// index, which is the order the indexer walks them in.
class WorldIndexer : public ::testing::Test {
protected:
	TestIndexer indexer;
	IndexerNotifier n[3];
	IndexerCamera c[2];

	void SetUp() override {
		indexer_events.clear();
		c[0].view = AABB(Vector3(0, 0, 0), Vector3(10, 10, 10));
		c[1].view = AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20));
	}
	std::vector<IndexerEvent> take() {
		std::vector<IndexerEvent> e = indexer_events;
		indexer_events.clear();
		return e;
	}
};

TEST_F(WorldIndexer, FrameZeroAndARepeatedFrameRunNoPass) {
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], inside_box);
	indexer._update(0);
	EXPECT_TRUE(take().empty());
	EXPECT_EQ(c[0].frustum_calls, 0);

	indexer._update(1);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], true, &c[0] } }));

	// Moved out during the same frame number: seen only at the next one.
	indexer._notifier_update(&n[0], outside_box);
	indexer._update(1);
	EXPECT_TRUE(take().empty());
	indexer._update(2);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], false, &c[0] } }));
}

TEST_F(WorldIndexer, EntersAndExitsOncePerChange) {
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], inside_box);
	indexer._notifier_add(&n[1], outside_box);
	indexer._update(1);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], true, &c[0] } }));

	// Nothing changed: no pass at all, not even a frustum query.
	indexer._update(2);
	EXPECT_TRUE(take().empty());
	EXPECT_EQ(c[0].frustum_calls, 1);

	indexer._notifier_update(&n[0], outside_box);
	indexer._notifier_update(&n[1], inside_box);
	indexer._update(3);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[1], true, &c[0] }, { &n[0], false, &c[0] } }));

	indexer._notifier_update(&n[0], inside_box);
	indexer._update(4);
	indexer._update(5);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], true, &c[0] } }));
}

TEST_F(WorldIndexer, AnUnchangedBoxMarksNothing) {
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], inside_box);
	indexer._update(1);
	take();

	// The camera moves away unannounced; re-sending the same box is no change,
	// so the next frame does not look again.
	c[0].view = AABB(Vector3(100, 100, 100), Vector3(1, 1, 1));
	indexer._notifier_update(&n[0], inside_box);
	indexer._update(2);
	EXPECT_TRUE(take().empty());

	indexer._update_camera(&c[0]);
	indexer._update(3);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], false, &c[0] } }));
}

TEST_F(WorldIndexer, TwoCamerasEnterAndExitInCameraOrder) {
	indexer._add_camera(&c[1]);
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], inside_box);
	indexer._update(1);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], true, &c[0] }, { &n[0], true, &c[1] } }));

	// Removal tells every camera at once, without waiting for a pass.
	indexer._notifier_remove(&n[0]);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], false, &c[0] }, { &n[0], false, &c[1] } }));
	indexer._update(2);
	EXPECT_TRUE(take().empty());
}

TEST_F(WorldIndexer, RemovingACameraExitsWhatItSawAtOnce) {
	indexer._add_camera(&c[0]);
	indexer._add_camera(&c[1]);
	indexer._notifier_add(&n[2], inside_box);
	indexer._notifier_add(&n[0], inside_box);
	indexer._notifier_add(&n[1], AABB(Vector3(-5, -5, -5), Vector3(1, 1, 1))); // only c[1]
	indexer._update(1);
	take();

	indexer._remove_camera(&c[1]);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], false, &c[1] }, { &n[1], false, &c[1] }, { &n[2], false, &c[1] } }));
	// Removing a camera is no change: the next frame runs no pass.
	indexer._update(2);
	EXPECT_EQ(c[0].frustum_calls, 1);
}

TEST_F(WorldIndexer, APointSizedBoxIsNeverSeenUntilItGrows) {
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], AABB(Vector3(5, 5, 5), Vector3(0.00001, 0.00001, 0.00001)));
	indexer._update(1);
	EXPECT_TRUE(take().empty());

	indexer._notifier_update(&n[0], AABB(Vector3(5, 5, 5), Vector3(0.1, 0.1, 0.1)));
	indexer._update(2);
	EXPECT_EQ(take(), (std::vector<IndexerEvent>{ { &n[0], true, &c[0] } }));
}

TEST_F(WorldIndexer, OneCameraSeesAtMostTheCullBuffersWorth) {
	std::vector<IndexerNotifier> many(TestIndexer::CULL_MAX + 1);
	indexer._add_camera(&c[0]);
	for (IndexerNotifier &m : many)
		indexer._notifier_add(&m, inside_box);
	indexer._update(1);
	EXPECT_EQ(take().size(), (size_t)TestIndexer::CULL_MAX);
}

TEST_F(WorldIndexer, RefusedCallsReportAndChangeNothing) {
	varlo_test::OutputCapture cap;
	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], inside_box);
	indexer._update(1);
	take();

	indexer._add_camera(&c[0]);
	indexer._notifier_add(&n[0], outside_box);
	indexer._notifier_update(&n[1], inside_box);
	indexer._notifier_remove(&n[1]);
	indexer._update_camera(&c[1]);
	indexer._remove_camera(&c[1]);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{
									"Condition ' cameras.has(p_camera) ' is true.",
									"Condition ' notifiers.has(p_notifier) ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !E ' is true.",
									"Condition ' !cameras.has(p_camera) ' is true.",
							}));
	// The refused re-add kept the old box, and set nothing changed.
	indexer._update(2);
	EXPECT_TRUE(take().empty());
	EXPECT_EQ(c[0].frustum_calls, 1);
}

} // namespace
