/*************************************************************************/
/*  test_gles2_particles.cpp                                             */
/*************************************************************************/
// Particle systems and instances: defaults, the limits each setter enforces
// (and where it reports), transparency from the colour phases, and the
// release of an owned material.

#include "drivers/gles2/rasterizer_gles2_private.h"
#include "rasterizer_gles2_test_util.h"
#include "support/test_env.h"

#include <functional>
#include <vector>

namespace {

using varlo_test::OutputCapture;
typedef VisualServer VS;

// Each test starts with one fresh particle system, reached through a short alias of the base
// fixture's rasterizer.
class GLES2ParticlesTest : public varlo_test::RasterizerGLES2Test {
protected:
	RasterizerGLES2 *r = nullptr;
	RID p;

	void SetUp() override {
		varlo_test::RasterizerGLES2Test::SetUp();
		r = rasterizer;
		p = r->particles_create();
	}
	void TearDown() override {
		// The ownership check avoids freeing the system twice if a test has already released it,
		// and the null check covers a rasterizer that was not set up.
		if (r && r->particles_owner.owns(p))
			r->free(p);
		varlo_test::RasterizerGLES2Test::TearDown();
	}
};

TEST_F(GLES2ParticlesTest, NewSystemAnswersItsDefaults) {
	ASSERT_TRUE(p.is_valid());
	EXPECT_EQ(8, r->particles_get_amount(p));
	EXPECT_TRUE(r->particles_is_emitting(p));
	EXPECT_EQ(0, r->particles_get_color_phases(p));
	EXPECT_EQ(0, r->particles_get_attractors(p));
	EXPECT_FALSE(r->particles_get_material(p).is_valid());
	// The default box is centred on the origin: it starts at -64 and has size 128, so it ends at
	// 64 on each axis.
	AABB box = r->particles_get_aabb(p);
	EXPECT_TRUE(box.pos == Vector3(-64, -64, -64));
	EXPECT_TRUE(box.size == Vector3(128, 128, 128));
	EXPECT_EQ(RasterizerGLES2::Geometry::GEOMETRY_PARTICLES, r->particles_owner.get(p)->type);
	EXPECT_FALSE(r->particles_owner.get(p)->has_alpha);
}

TEST_F(GLES2ParticlesTest, SettersKeepTheirLimits) {
	// One row holds a setter call and the getter that shows its effect. The lambdas capture by
	// reference and run when the loop reaches them, not when the table is built.
	struct Row {
		const char *what;
		std::function<void()> set;
		// Integer and float getters are both widened to double. The expected numbers, such as 1.5
		// and -4.5, have exact binary forms, so plain equality works.
		std::function<double()> get;
		double expected;
		const char *report; // null: stored silently
	};
	// The rows share one system and depend on their order. The refused "attractors 5" expects 2
	// because an earlier row set it, and "phase 4 pos" reads the 0.0 that the row before it left
	// in phase 3. Moving or removing a row can change what later rows should expect.
	const Row rows[] = {
		{ "amount 0", [&] { r->particles_set_amount(p, 0); }, [&] { return r->particles_get_amount(p); }, 8, "Condition ' p_amount<1 ' is true." },
		{ "amount -5", [&] { r->particles_set_amount(p, -5); }, [&] { return r->particles_get_amount(p); }, 8, "Condition ' p_amount<1 ' is true." },
		{ "amount 5000", [&] { r->particles_set_amount(p, 5000); }, [&] { return r->particles_get_amount(p); }, 5000, nullptr },
		{ "variable 14", [&] { r->particles_set_variable(p, VS::PARTICLE_VAR_MAX, 3); }, [&] { return r->particles_get_variable(p, VS::PARTICLE_HEIGHT_SPEED_SCALE); }, 1, "Index p_variable out of size (VisualServer::PARTICLE_VAR_MAX)." },
		{ "angle 1.5", [&] { r->particles_set_variable(p, VS::PARTICLE_INITIAL_ANGLE, 1.5); }, [&] { return r->particles_get_variable(p, VS::PARTICLE_INITIAL_ANGLE); }, 1.5, nullptr },
		// Unchecked in the interface; bounded here so nothing past the
		// fourteen values is touched.
		{ "randomness 14", [&] { r->particles_set_randomness(p, VS::PARTICLE_VAR_MAX, 3); }, [&] { return r->particles_get_randomness(p, VS::PARTICLE_LIFETIME); }, 0, "Index p_variable out of size (VisualServer::PARTICLE_VAR_MAX)." },
		{ "phase pos 1.7", [&] { r->particles_set_color_phase_pos(p, 2, 1.7); }, [&] { return r->particles_get_color_phase_pos(p, 2); }, 1.0, nullptr },
		{ "phase pos -0.2", [&] { r->particles_set_color_phase_pos(p, 3, -0.2); }, [&] { return r->particles_get_color_phase_pos(p, 3); }, 0.0, nullptr },
		{ "phase 4 pos", [&] { r->particles_set_color_phase_pos(p, 4, 0.5); }, [&] { return r->particles_get_color_phase_pos(p, 3); }, 0.0, "Index p_phase out of size (VisualServer::MAX_PARTICLE_COLOR_PHASES)." },
		{ "phases 5", [&] { r->particles_set_color_phases(p, 5); }, [&] { return r->particles_get_color_phases(p); }, 0, "Condition ' p_phases<0 || p_phases>VisualServer::MAX_PARTICLE_COLOR_PHASES ' is true." },
		{ "phases 4", [&] { r->particles_set_color_phases(p, 4); }, [&] { return r->particles_get_color_phases(p); }, 4, nullptr },
		{ "phases 0", [&] { r->particles_set_color_phases(p, 0); }, [&] { return r->particles_get_color_phases(p); }, 0, nullptr },
		{ "attractors 2", [&] { r->particles_set_attractors(p, 2); }, [&] { return r->particles_get_attractors(p); }, 2, nullptr },
		{ "attractor 2 pos", [&] { r->particles_set_attractor_pos(p, 2, Vector3(1, 2, 3)); }, [&] { return r->particles_get_attractors(p); }, 2, "Index p_attractor out of size (particles->data.attractor_count)." },
		{ "attractor 1 pos", [&] { r->particles_set_attractor_pos(p, 1, Vector3(1, 2, 3)); }, [&] { return r->particles_get_attractor_pos(p, 1).z; }, 3, nullptr },
		{ "attractor 1 force", [&] { r->particles_set_attractor_strength(p, 1, -4.5); }, [&] { return r->particles_get_attractor_strength(p, 1); }, -4.5, nullptr },
		{ "attractors 5", [&] { r->particles_set_attractors(p, 5); }, [&] { return r->particles_get_attractors(p); }, 2, "Condition ' p_attractors<0 || p_attractors>VisualServer::MAX_PARTICLE_ATTRACTORS ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// A new capture for each row keeps reports from running over into the next one.
		OutputCapture capture;
		row.set();
		// The reports are copied before the getter runs, so they are those of the setter alone.
		std::vector<std::string> errors = capture.errors();
		if (row.report) {
			// The assertion on the size protects the access to errors[0] below.
			ASSERT_EQ(1u, errors.size());
			EXPECT_EQ(row.report, errors[0]);
		} else {
			EXPECT_EQ(0u, errors.size());
		}
		EXPECT_EQ(row.expected, row.get());
	}

	// With no attractor counted, every attractor getter reports.
	r->particles_set_attractors(p, 0);
	OutputCapture capture;
	// Attractor 1 was given a strength of -4.5 above, but with a count of 0 its index is out of
	// range, so the getter answers 0 instead of the stored value. The two calls give one report
	// each.
	EXPECT_TRUE(r->particles_get_attractor_pos(p, 0) == Vector3());
	EXPECT_EQ(0.0f, r->particles_get_attractor_strength(p, 1));
	EXPECT_EQ(2u, capture.errors().size());
}

TEST_F(GLES2ParticlesTest, AnyPhaseBelowOpaqueAlphaMakesTheSystemTranslucent) {
	struct Row {
		int phase;
		float alpha;
		bool has_alpha;
	};
	// Phases in use or not all count; 0.99 is opaque.
	const Row rows[] = {
		{ 3, 0.5f, true },
		{ 3, 1.0f, false },
		{ 0, 0.99f, false },
		{ 1, 0.98f, true },
		{ 1, 1.0f, false },
	};
	// One phase is in use, yet the rows write to phases 1 and 3 as well, which shows that the
	// alpha test covers phases beyond the count.
	r->particles_set_color_phases(p, 1);
	// The system keeps its colours from row to row, so each translucent phase is set back to 1.0
	// before another phase is tried. Without that, the 0.99 row would still see the 0.5 in phase 3
	// and report alpha.
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.phase << " " << row.alpha);
		r->particles_set_color_phase_color(p, row.phase, Color(1, 1, 1, row.alpha));
		EXPECT_EQ(row.has_alpha, r->particles_owner.get(p)->has_alpha);
		EXPECT_EQ(row.alpha, r->particles_get_color_phase_color(p, row.phase).a);
	}
	// Changing the phase count does not recompute it.
	r->particles_set_color_phase_color(p, 2, Color(1, 1, 1, 0.0f));
	// No phase is in use after this, but phase 2 still holds alpha 0 and the flag stays as the
	// last colour write left it.
	r->particles_set_color_phases(p, 0);
	EXPECT_TRUE(r->particles_owner.get(p)->has_alpha);
}

// The flag passed with a material decides who frees it. When another material takes its place, the
// system releases the old one if it was set as owned, and otherwise leaves it to the caller.
TEST_F(GLES2ParticlesTest, OwnedMaterialIsReleasedWhenReplaced) {
	RID a = r->material_create();
	RID b = r->material_create();
	RID c = r->material_create();

	r->particles_set_material(p, a, false);
	r->particles_set_material(p, b, true); // a was not owned: kept
	EXPECT_TRUE(r->is_material(a));
	EXPECT_EQ(b, r->particles_get_material(p));

	// Setting the owned material again must keep it alive: releasing it would
	// leave the system drawing with a freed material.
	{
		// An empty capture shows that setting the same material again does not try to use or free
		// an invalid RID along the way.
		OutputCapture capture;
		r->particles_set_material(p, b, true);
		EXPECT_EQ(0u, capture.errors().size());
	}
	EXPECT_TRUE(r->is_material(b));
	EXPECT_EQ(b, r->particles_get_material(p));

	r->particles_set_material(p, c, false); // b was owned: released
	EXPECT_FALSE(r->is_material(b));
	EXPECT_TRUE(r->is_material(c));
	EXPECT_EQ(c, r->particles_get_material(p));

	// Neither a nor c was handed over as owned, so the test frees them; b went when c replaced it.
	r->free(a);
	r->free(c);
}

TEST_F(GLES2ParticlesTest, InstancesNameAParticleSystem) {
	// A light gives a RID that is valid but names no particle system, so the refusal is tested
	// apart from that of an empty RID.
	RID l = r->light_create(VS::LIGHT_OMNI);
	{
		OutputCapture capture;
		EXPECT_FALSE(r->particles_instance_create(l).is_valid());
		EXPECT_FALSE(r->particles_instance_create(RID()).is_valid());
		std::vector<std::string> errors = capture.errors();
		// The assertion also protects the access to the first report on the next line.
		ASSERT_EQ(2u, errors.size()); // one each: the membership test is silent
		EXPECT_EQ("Condition ' !particles_owner.owns(p_particles) ' is true. returned: RID()", errors[0]);
	}
	RID inst = r->particles_instance_create(p);
	ASSERT_TRUE(inst.is_valid());
	// This pointer belongs to the owner table and may be used until the instance is freed at the
	// end of the test. Reading through it shows the transform that the setter stored.
	RasterizerGLES2::ParticlesInstance *pi = r->particles_instance_owner.get(inst);
	EXPECT_EQ(p, pi->particles);
	r->particles_instance_set_transform(inst, Transform(Matrix3(), Vector3(4, 5, 6)));
	EXPECT_TRUE(pi->transform.origin == Vector3(4, 5, 6));

	// The two points differ, so reading back the second one checks their order as well as their
	// number.
	DVector<Vector3> points;
	points.push_back(Vector3(1, 0, 0));
	points.push_back(Vector3(0, 2, 0));
	r->particles_set_emission_points(p, points);
	DVector<Vector3> back = r->particles_get_emission_points(p);
	ASSERT_EQ(2, back.size());
	EXPECT_TRUE(back[1] == Vector3(0, 2, 0));

	// The instance refers to the particle system by RID, and it is freed here before TearDown
	// frees the system itself.
	r->free(inst);
	r->free(l);
}

} // namespace
