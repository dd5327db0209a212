/*************************************************************************/
/*  raster_server_fixture.h                                              */
/*************************************************************************/
// A VisualServerRaster on the recording driver for the raster server's
// tests: each test gets a server with its own settings store, started and
// finished the way the platform does, and ends with the driver's protocol
// checks.
#ifndef VARLO_TESTS_SERVERS_VISUAL_RASTER_SERVER_FIXTURE_H
#define VARLO_TESTS_SERVERS_VISUAL_RASTER_SERVER_FIXTURE_H

#include "core/globals.h"
#include "servers/visual/recording_rasterizer.h"
#include "servers/visual/visual_server_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// One server on the recording driver with its own settings store, started
// and finished the way the platform does.
class RasterServerFixture : public ::testing::Test {
public:
	/// What the owner table reports for an RID it does not hold.
	static constexpr const char *lookup_failed = "Condition ' !elem ' is true. returned: __null";

protected:
	Globals *globals = nullptr;
	RecordingRasterizer rast;
	VisualServerRaster *vs = nullptr;

	void SetUp() override {
		globals = memnew(Globals);
		vs = memnew(VisualServerRaster(&rast));
		vs->init();
		rast.clear_log();
	}
	void TearDown() override {
		vs->finish();
		memdelete(vs);
		memdelete(globals);
		std::vector<std::string> breaks = protocol_breaks();
		EXPECT_TRUE(breaks.empty()) << breaks.front();
	}

	// The driver's record of calls out of their fixed order.
	std::vector<std::string> protocol_breaks() const {
		return rast.violations;
	}

	// One frame with a fresh log.
	void frame() {
		rast.clear_log();
		vs->draw();
	}
	RID viewport(int p_x, int p_y, int p_w, int p_h) {
		RID vp = vs->viewport_create();
		VisualServer::ViewportRect r;
		r.x = p_x;
		r.y = p_y;
		r.width = p_w;
		r.height = p_h;
		vs->viewport_set_rect(vp, r);
		return vp;
	}
	std::vector<int64_t> ids_of(const std::string &p_name) const {
		std::vector<int64_t> ids;
		for (const RecordingRasterizer::Call &c : rast.calls_named(p_name))
			ids.push_back(c.ints[0]);
		return ids;
	}
	std::vector<std::vector<int64_t>> set_viewports() const {
		std::vector<std::vector<int64_t>> rects;
		for (const RecordingRasterizer::Call &c : rast.calls_named("set_viewport"))
			rects.push_back(c.ints);
		return rects;
	}
};

#endif // VARLO_TESTS_SERVERS_VISUAL_RASTER_SERVER_FIXTURE_H
