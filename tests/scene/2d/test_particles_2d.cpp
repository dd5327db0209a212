/*************************************************************************/
/*  test_particles_2d.cpp                                                */
/*************************************************************************/
// Particles2D and ParticleAttractor2D over a recording visual server: the
// settings and their refusals, the emission cycle, the motion of a particle
// step by step, the attractors, and the commands a drawing hands the server.
//
// Most cases zero the spread and the gravity so that a particle's path is a
// short hand calculation; the per-particle random numbers are checked
// against the core generator the particle generator shares its step with.

#include "canvas_item_test_util.h"

#include "core/math/math_funcs.h"
#include "scene/2d/particles_2d.h"
#include "scene/resources/texture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Shared ground for the emitter cases. A case builds an emitter with quiet(), puts it in the tree
// when drawing or idle processing matters, advances it with pre_process() or tree->idle(), and
// then reads the slots or the commands logged by the fake server. The case owns the emitter and
// frees it with memdelete.
class Particles2DTest : public CanvasItemTreeTest {
protected:
	void SetUp() override {
		CanvasItemTreeTest::SetUp();
		// SetUp runs before each test, while the type database lives as long as the process, so
		// the types are registered only the first time. The check on Particles2D stands for both
		// types, which are registered together.
		if (!ObjectTypeDB::type_exists("Particles2D")) {
			ObjectTypeDB::register_type<Particles2D>();
			ObjectTypeDB::register_type<ParticleAttractor2D>();
		}
		// Spawning draws from the global generator, so a fixed seed gives a test the same numbers
		// whichever tests ran before it.
		Math::seed(4242);
	}

	// An emitter outside the tree whose particles move only as a case sets:
	// no spread, no gravity, downward speed p_speed.
	Particles2D *quiet(int p_amount, float p_lifetime, float p_speed = 0) {
		// A new emitter has a spread of 10, a gravity of 9.8 and a speed of 20. All three are
		// overwritten here, so a case that wants one of these forces must set it after this call.
		Particles2D *p = memnew(Particles2D);
		p->set_amount(p_amount);
		p->set_lifetime(p_lifetime);
		p->set_param(Particles2D::PARAM_SPREAD, 0);
		p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 0);
		p->set_param(Particles2D::PARAM_LINEAR_VELOCITY, p_speed);
		return p;
	}

	// Returns its argument so that it can wrap quiet() in one expression. Entering the tree is
	// also what runs the preprocess time, so that setting must be made before this call.
	Particles2D *in_tree(Particles2D *p) {
		tree->get_root()->add_child(p);
		return p;
	}

	// "1" for each living slot, "0" for the others.
	static std::string alive(const Particles2D *p) {
		// The character position is the slot index: "0110" means that slots 1 and 2 of four live.
		std::string s;
		for (int i = 0; i < p->get_particles().size(); i++)
			s += p->get_particles()[i].active ? "1" : "0";
		return s;
	}

	// The drawing commands of the last redraw of p in a frame.
	std::vector<FakeVisualServer::Call> draw_calls(Particles2D *p) {
		// The log is emptied before the redraw is requested, so commands from earlier frames
		// cannot be counted. update() only asks for the redraw; frame() carries it out.
		vs->clear_log();
		p->update();
		frame();
		std::vector<FakeVisualServer::Call> out;
		for (const FakeVisualServer::Call &c : vs->calls()) {
			// The emptiness test must come first, since a call logged without arguments has no
			// args[0] to compare. The item id then separates this emitter's commands from those of
			// other nodes drawn in the same frame.
			if (c.args.empty() || !(c.args[0] == Variant(ci_id(p))))
				continue;
			// A clear starts the item's drawing afresh, so what was gathered before it is dropped.
			// If the item is drawn twice in the frame, only the second drawing is returned.
			if (c.name == "canvas_item_clear")
				out.clear();
			else if (c.name.begins_with("canvas_item_add_"))
				out.push_back(c);
		}
		return out;
	}
};

DVector<Vector2> one_point(const Vector2 &p_point) {
	DVector<Vector2> d;
	d.push_back(p_point);
	return d;
}

// The k-th draw (1-based) of a particle's generator started at p_seed, as
// the value r in [-1, 1], by way of the core generator's step.
float nth_draw(uint32_t p_seed, int p_k) {
	// The seed is copied and stepped p_k times, and only the state left behind is used, not the
	// returned number. Its low 20 bits are scaled to 0..1 and then to -1..1: bits 0 give -1 and
	// bits 0xFFFFF give 1.
	uint32_t s = p_seed;
	for (int i = 0; i < p_k; i++)
		Math::rand_from_seed(&s);
	const float u = (float)(s & 0xFFFFF) / 1048575.0f;
	return (float)(2.0 * u - 1.0);
}

TEST_F(Particles2DTest, DefaultsReadBackThroughProperties) {
	Particles2D *p = memnew(Particles2D);
	// Phase 3 reads back its own defaults although the count is 1, so entries beyond the count
	// stay accessible. The gravity is written as 9.8f widened to double because the double literal
	// 9.8 is a slightly different number.
	const struct {
		const char *name;
		Variant value;
	} cases[] = {
		{ "config/amount", 32 },
		{ "config/lifetime", 2.0 },
		{ "config/time_scale", 1.0 },
		{ "config/preprocess", 0.0 },
		{ "config/emit_timeout", 0.0 },
		{ "config/emitting", true },
		{ "config/local_space", true },
		{ "config/explosiveness", 1.0 },
		{ "config/h_frames", 1 },
		{ "config/v_frames", 1 },
		{ "params/direction", 0.0 },
		{ "params/spread", 10.0 },
		{ "params/linear_velocity", 20.0 },
		{ "params/gravity_strength", (double)9.8f },
		{ "params/initial_size", 1.0 },
		{ "params/final_size", 1.0 },
		{ "params/anim_speed_scale", 1.0 },
		{ "params/hue_variation", 0.0 },
		{ "randomness/spread", 0.0 },
		{ "randomness/anim_initial_pos", 0.0 },
		{ "color_phases/count", 1 },
		{ "phase_0/pos", 0.0 },
		{ "phase_0/color", Color(1, 1, 1, 1) },
		{ "phase_3/pos", 1.0 },
		{ "phase_3/color", Color(0, 0, 0, 1) },
		{ "emission_points", DVector<Vector2>() },
	};
	for (const auto &c : cases)
		EXPECT_EQ(p->get(c.name), c.value) << c.name;

	// Writing through the indexed properties reaches the right entry.
	p->set("randomness/final_size", 0.5);
	// The count is still 1 here, so a phase that is not in use can be written as well as read.
	p->set("phase_2/color", Color(0, 1, 0, 1));
	EXPECT_EQ(p->get_randomness(Particles2D::PARAM_FINAL_SIZE), 0.5f);
	EXPECT_EQ(p->get_color_phase_color(2), Color(0, 1, 0, 1));
	// No step has run yet, and the count reads -1 until one does. An emitter whose particles have
	// all died reads 0 instead.
	EXPECT_EQ(p->get_active_count(), -1);
	Ref<ImageTexture> tex = memnew(ImageTexture);
	p->set("config/texture", tex);
	EXPECT_EQ(p->get_texture(), Ref<Texture>(tex));
	EXPECT_EQ(p->call("get_texture"), Variant(tex));
	p->call("set_param", (int)Particles2D::PARAM_ORBIT_VELOCITY, 2.5);
	EXPECT_EQ(p->get("params/orbit_velocity"), Variant(2.5));
	// These numbers are visible to scripts. PARAM_ANIM_INITIAL_POS is the last parameter, so 15
	// also fixes the number of parameters at 16, on which the property offsets below rely.
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Particles2D", "PARAM_ANIM_INITIAL_POS"), 15);
	EXPECT_EQ(ObjectTypeDB::get_integer_constant("Particles2D", "MAX_COLOR_PHASES"), 4);

	List<PropertyInfo> props;
	p->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next())
		names.push_back(E->get().name.utf8().get_data());
	// Gives the position of a name in the list, or the list's length when the name is absent.
	auto at = [&](const std::string &n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
	EXPECT_LT(at("Particles2D"), at("config/amount"));
	// The distances pin whole groups: 15 entries from the amount to the first parameter, then 16
	// parameters before the first randomness entry. A property added to either group changes these
	// numbers.
	EXPECT_EQ(at("config/amount") + 15, at("params/direction"));
	EXPECT_EQ(at("params/direction") + 16, at("randomness/direction"));
	EXPECT_EQ(at("color_phases/count") + 1, at("phase_0/pos"));
	EXPECT_EQ(at("phase_0/pos") + 1, at("phase_0/color"));
	EXPECT_EQ(at("phase_3/color") + 1, at("emission_points"));
	memdelete(p);
}

TEST_F(Particles2DTest, RefusedCallsReportAndChangeNothing) {
	Particles2D *p = memnew(Particles2D);
	const float nan = NAN;
	// NaN compares false with both ends of a range, so a setter needs a test that NaN does not
	// slip past. The NaN rows expect the same report as a value out of range. The two getter rows
	// also check the value handed back after a refusal: 0 for a parameter, opaque black for a
	// phase colour.
	const struct {
		const char *name;
		std::function<void()> call;
		const char *error;
	} cases[] = {
		{ "amount 1024", [&] { p->set_amount(1024); }, "Index p_amount out of size (1024)." },
		{ "amount -1", [&] { p->set_amount(-1); }, "Index p_amount out of size (1024)." },
		{ "lifetime 3600", [&] { p->set_lifetime(3600); }, "Index p_lifetime out of size (3600)." },
		{ "lifetime -1", [&] { p->set_lifetime(-1); }, "Index p_lifetime out of size (3600)." },
		{ "lifetime NaN", [&] { p->set_lifetime(nan); }, "Index p_lifetime out of size (3600)." },
		{ "param 16", [&] { p->set_param(Particles2D::PARAM_MAX, 1); }, "Index p_param out of size (PARAM_MAX)." },
		{ "randomness -1", [&] { p->set_randomness((Particles2D::Parameter)-1, 1); }, "Index p_param out of size (PARAM_MAX)." },
		{ "get param 16", [&] { EXPECT_EQ(p->get_param(Particles2D::PARAM_MAX), 0.0f); }, "Index p_param out of size (PARAM_MAX)." },
		{ "phases 5", [&] { p->set_color_phases(5); }, "Index p_phases out of size (MAX_COLOR_PHASES+1)." },
		{ "phase color 4", [&] { p->set_color_phase_color(4, Color()); }, "Index p_phase out of size (MAX_COLOR_PHASES)." },
		{ "get phase color 4", [&] { EXPECT_EQ(p->get_color_phase_color(4), Color(0, 0, 0, 1)); }, "Index p_phase out of size (MAX_COLOR_PHASES)." },
		{ "phase pos index", [&] { p->set_color_phase_pos(-1, 0.5); }, "Index p_phase out of size (MAX_COLOR_PHASES)." },
		{ "phase pos 1.5", [&] { p->set_color_phase_pos(0, 1.5); }, "Condition ' p_pos<0.0 || p_pos>1.0 ' is true." },
		{ "phase pos NaN", [&] { p->set_color_phase_pos(0, nan); }, "Condition ' p_pos<0.0 || p_pos>1.0 ' is true." },
		{ "h frames 0", [&] { p->set_h_frames(0); }, "Condition ' p_frames<1 ' is true." },
		{ "v frames -3", [&] { p->set_v_frames(-3); }, "Condition ' p_frames<1 ' is true." },
	};
	for (const auto &c : cases) {
		// A new capture for each case keeps one refusal's text out of the next comparison. The
		// whole list is compared, so a second message from the same call would fail too.
		varlo_test::OutputCapture out;
		c.call();
		EXPECT_EQ(out.errors(), std::vector<std::string>{ c.error }) << c.name;
	}
	// These are the defaults. The refused calls all ran on this one emitter, so a setter that
	// stored its value before checking it would show up here.
	EXPECT_EQ(p->get_amount(), 32);
	EXPECT_EQ(p->get_lifetime(), 2.0f);
	EXPECT_EQ(p->get_color_phases(), 1);
	EXPECT_EQ(p->get_color_phase_pos(0), 0.0f);
	EXPECT_EQ(p->get_h_frames(), 1);
	EXPECT_EQ(p->get_v_frames(), 1);
	memdelete(p);
}

// Slot i of n restarts at i / n of the lifetime, multiplied by the explosiveness. With 32 slots
// and 2 s, slot 1 sits at 2 / 32 = 0.0625. With 4 slots, 1 s and explosiveness 0.5 the moments are
// 0, 0.125, 0.25 and 0.375, so a step to 0.3 passes those of slots 1 and 2. Slot 0 sits at 0 and
// is first started by a wrap.
TEST_F(Particles2DTest, SlotsRestartAtTheirMomentsInTheCycle) {
	// alive: living slots after the steps; spawned: those born in the last
	// step (still at the emission centre, since birth gives no motion).
	const struct {
		// Trace of the wrap row: 0 to 0.3 passes 0.25 and starts slot 1, 0.3 to 0.6 passes 0.5 and
		// starts slot 2, and 0.6 to 1.1 wraps to 0.1, passing 0.75 and 0 and so starting slots 3
		// and 0. The step of 1.5 from 0.6 also ends at 0.1 and starts the same two slots, although
		// it is long enough to cover the other moments as well.
		const char *name;
		int amount;
		float lifetime, explosiveness;
		std::vector<float> steps;
		const char *alive, *spawned;
	} cases[] = {
		{ "default: slot 1 passes 0.0625", 32, 2, 1, { 0.07f }, "01000000000000000000000000000000", "01000000000000000000000000000000" },
		{ "even moments", 4, 1, 1, { 0.3f, 0.3f }, "0110", "0010" },
		{ "the wrap starts slot 0", 4, 1, 1, { 0.3f, 0.3f, 0.5f }, "1111", "1001" },
		{ "a moment exactly at the end is not passed", 4, 1, 1, { 0.25f }, "0000", "0000" },
		{ "step longer than the cycle wraps once", 4, 1, 1, { 0.6f, 1.5f }, "1111", "1001" },
		{ "explosiveness 0: nothing in the first cycle", 4, 1, 0, { 0.5f, 0.4f }, "0000", "0000" },
		{ "explosiveness 0: all at the wrap", 4, 1, 0, { 0.5f, 0.4f, 0.2f }, "1111", "1111" },
		{ "explosiveness 0.5 squeezes the moments", 4, 1, 0.5f, { 0.3f }, "0110", "0110" },
	};
	for (const auto &c : cases) {
		// The speed of 20 is needed to tell old from new: a particle born in an earlier step has
		// moved away from the origin by the last one. At speed 0 it would still be there and count
		// as just spawned.
		Particles2D *p = quiet(c.amount, c.lifetime, 20);
		p->set_explosiveness(c.explosiveness);
		for (float s : c.steps)
			p->pre_process(s);
		std::string spawned;
		for (int i = 0; i < p->get_amount(); i++) {
			const Particles2D::Particle &q = p->get_particles()[i];
			spawned += q.active && q.pos == Point2() ? "1" : "0";
		}
		const std::string living = alive(p);
		EXPECT_EQ(living, c.alive) << c.name;
		EXPECT_EQ(spawned, c.spawned) << c.name;
		EXPECT_EQ(p->get_active_count(), (int)std::count(living.begin(), living.end(), '1')) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, SpawnDrawsItsVariationsFromTheSeed) {
	// Two slots over 2 s put slot 1's moment at 1.0. Slot 0 waits for the wrap, so only one
	// particle is born in the step below and the global draws belong to it alone.
	Particles2D *p = quiet(2, 2, 20);
	p->set_param(Particles2D::PARAM_SPREAD, 90);
	p->set_randomness(Particles2D::PARAM_LINEAR_VELOCITY, 0.5);
	p->set_param(Particles2D::PARAM_INITIAL_ANGLE, 30);
	p->set_randomness(Particles2D::PARAM_INITIAL_ANGLE, 1);
	p->set_param(Particles2D::PARAM_ANIM_INITIAL_POS, 0.25);
	p->set_randomness(Particles2D::PARAM_ANIM_INITIAL_POS, 1);
	p->set_emission_half_extents(Vector2(4, 8));

	// The global generator gives the box offset (y first) and the seed.
	Math::seed(99);
	// These three draws must be made in the same order as the emitter makes them. Swapping the two
	// coordinates, or adding a draw between them, would shift the numbers that follow.
	const float y = Math::random(-8, 8);
	const float x = Math::random(-4, 4);
	const uint32_t seed = Math::rand() % 12345678;
	// Seeding again rewinds the generator, so the spawn receives the numbers just drawn by hand.
	Math::seed(99);
	p->pre_process(1.5); // slot 1 restarts at 1.0

	const Particles2D::Particle &q = p->get_particles()[1];
	ASSERT_TRUE(q.active);
	EXPECT_EQ(q.seed, seed);
	EXPECT_EQ(q.pos, Point2(x, y));
	// The particle's own generator starts at twice its stored seed. The seed is below 12345678, so
	// doubling it stays well inside 32 bits.
	const uint32_t s = seed * 2;
	// One generator feeds the birth values in a fixed order: heading, speed, rotation, sheet
	// position. An angle of 0 points down, so the sine gives x and the cosine gives y.
	const float angle = Math::deg2rad(90 * nth_draw(s, 1));
	// The randomness is a share of the parameter: 0.5 of 20 is 10, so the speed lies between 10
	// and 30.
	const float speed = 20 + 10 * nth_draw(s, 2);
	EXPECT_FLOAT_EQ(q.velocity.x, std::sin(angle) * speed);
	EXPECT_FLOAT_EQ(q.velocity.y, std::cos(angle) * speed);
	EXPECT_FLOAT_EQ(q.rot, Math::deg2rad(30 + 30 * nth_draw(s, 3)));
	// 0.25 plus a draw in -1..1 lies between -0.75 and 1.25. The positive modulo brings it into
	// 0..1; for example -0.75 becomes 0.25.
	EXPECT_FLOAT_EQ(q.frame, Math::fposmod(0.25 + nth_draw(s, 4), 1));

	// The same seed draws the same gravity in every step: equal changes of
	// the velocity over equal steps.
	p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 10);
	p->set_randomness(Particles2D::PARAM_GRAVITY_STRENGTH, 1);
	p->set_randomness(Particles2D::PARAM_GRAVITY_DIRECTION, 0.5);
	// A copy taken before the step, because the step rewrites the slot's velocity.
	const Vector2 v0 = q.velocity;
	p->pre_process(0.1);
	const Vector2 v1 = p->get_particles()[1].velocity;
	p->pre_process(0.1);
	const Vector2 v2 = p->get_particles()[1].velocity;
	// Each step starts the generator again at the same doubled seed, so the gravity's angle uses
	// the very draw that turned the heading at birth. A direction randomness of 0.5 allows up to
	// 90 degrees either way.
	const float g_angle = Math::deg2rad(0.5f * 180 * nth_draw(s, 1));
	const float g = 10 + 10 * nth_draw(s, 2);
	EXPECT_NEAR(v1.x - v0.x, std::sin(g_angle) * g * 0.1f, 1e-5);
	EXPECT_NEAR(v1.y - v0.y, std::cos(g_angle) * g * 0.1f, 1e-5);
	EXPECT_NEAR((v2 - v1).x, (v1 - v0).x, 1e-5);
	EXPECT_NEAR((v2 - v1).y, (v1 - v0).y, 1e-5);
	memdelete(p);
}

// Forces change the velocity first, and the position then moves by the new velocity. For gravity:
// 20 + 9.8 * 0.5 = 24.9, and the position is 24.9 * 0.5 = 12.45. Damping of 10 leaves 20 - 5 = 15
// and so 7.5 units of travel; damping of 100 would take away 50, more than there is, and the speed
// stops at 0.
TEST_F(Particles2DTest, UpdateMovesByTheForcesOfOneStep) {
	// Slot 1 of two is born at 1.0 at its spawn point, heading down at its
	// speed; then one step of 0.5 s.
	const struct {
		// An emission point is scaled by the half extents, so (1, 0) with (5, 5) spawns at (5, 0).
		// The radial push adds 4 * 0.5 = 2 to the x velocity and 1 to the x position; the
		// tangential one takes 2 from the downward speed. The orbit row turns the position by pi *
		// 0.5, a quarter turn, and leaves the velocity at zero.
		const char *name;
		std::function<void(Particles2D *)> setup;
		float speed;
		Vector2 pos, velocity;
	} cases[] = {
		{ "gravity", [](Particles2D *p) { p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 9.8f); }, 20, Vector2(0, 24.9f * 0.5f), Vector2(0, 24.9f) },
		{ "gravity pointing along +x at 90 degrees", [](Particles2D *p) { p->set_param(Particles2D::PARAM_GRAVITY_STRENGTH, 4); p->set_param(Particles2D::PARAM_GRAVITY_DIRECTION, 90); }, 0, Vector2(1, 0), Vector2(2, 0) },
		{ "damping slows", [](Particles2D *p) { p->set_param(Particles2D::PARAM_DAMPING, 10); }, 20, Vector2(0, 7.5f), Vector2(0, 15) },
		{ "damping stops, never reverses", [](Particles2D *p) { p->set_param(Particles2D::PARAM_DAMPING, 100); }, 20, Vector2(0, 0), Vector2(0, 0) },
		{ "initial velocity", [](Particles2D *p) { p->set_initial_velocity(Vector2(6, 0)); }, 20, Vector2(3, 10), Vector2(6, 20) },
		{ "radial pushes away from the centre", [](Particles2D *p) { p->set_emission_points(one_point(Vector2(1, 0))); p->set_emission_half_extents(Vector2(5, 5)); p->set_param(Particles2D::PARAM_RADIAL_ACCEL, 4); }, 10, Vector2(6, 5), Vector2(2, 10) },
		{ "tangential turns", [](Particles2D *p) { p->set_emission_points(one_point(Vector2(1, 0))); p->set_emission_half_extents(Vector2(5, 5)); p->set_param(Particles2D::PARAM_TANGENTIAL_ACCEL, 4); }, 10, Vector2(5, 4), Vector2(0, 8) },
		{ "orbit turns the position about the origin", [](Particles2D *p) { p->set_emissor_offset(Vector2(0, 10)); p->set_param(Particles2D::PARAM_ORBIT_VELOCITY, Math_PI); }, 0, Vector2(10, 0), Vector2(0, 0) },
	};
	for (const auto &c : cases) {
		Particles2D *p = quiet(2, 2, c.speed);
		c.setup(p);
		// The step goes slightly past 1.0 because a moment that falls exactly on the end of a step
		// is not passed, and the slot would stay dead. The extra 0.01 adds no motion.
		p->pre_process(1.01);
		ASSERT_TRUE(p->get_particles()[1].active) << c.name;
		p->pre_process(0.5);
		const Particles2D::Particle &q = p->get_particles()[1];
		EXPECT_NEAR(q.pos.x, c.pos.x, 1e-4) << c.name;
		EXPECT_NEAR(q.pos.y, c.pos.y, 1e-4) << c.name;
		EXPECT_NEAR(q.velocity.x, c.velocity.x, 1e-4) << c.name;
		EXPECT_NEAR(q.velocity.y, c.velocity.y, 1e-4) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, SpinAndSheetAnimationAdvance) {
	Particles2D *p = quiet(2, 2);
	p->set_param(Particles2D::PARAM_SPIN_VELOCITY, 2);
	p->set_param(Particles2D::PARAM_ANIM_SPEED_SCALE, 3);
	p->pre_process(1.01);
	p->pre_process(0.5);
	const Particles2D::Particle &q = p->get_particles()[1];
	// Half a second at a spin of 2 gives 1 radian. The birth step contributes nothing, so the
	// particle starts from angle 0 and sheet position 0.
	EXPECT_FLOAT_EQ(q.rot, 1.0f);
	EXPECT_FLOAT_EQ(q.frame, 0.75f); // 0.5 / 2 * 3 wrapped into 0..1
	memdelete(p);
}

// The cycle position grows by the step times the time scale, modulo the lifetime of 2: 0.5 * 2 =
// 1.0, and 1.5 + 1.0 = 2.5 wraps to 0.5.
TEST_F(Particles2DTest, TimeScaleAndPreProcess) {
	const struct {
		const char *name;
		float scale;
		std::vector<float> steps;
		float time;
	} cases[] = {
		{ "pre_process scales", 2, { 0.5f }, 1.0f },
		{ "wraps at the lifetime", 1, { 1.5f, 1.0f }, 0.5f },
		{ "scale 0 freezes", 0, { 0.7f, 0.7f }, 0.0f },
	};
	for (const auto &c : cases) {
		Particles2D *p = quiet(4, 2, 20);
		p->set_time_scale(c.scale);
		for (float s : c.steps)
			p->pre_process(s);
		EXPECT_FLOAT_EQ(p->get_time(), c.time) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, PreprocessRunsTenthSecondStepsOnEachEntry) {
	// The remainder is a float: 0.1 leaves a sliver and runs a second step.
	const struct {
		float preprocess;
		int steps;
	} cases[] = { { 0.1f, 2 }, { 0.2f, 3 }, { 0.5f, 6 }, { 1.0f, 10 } };
	for (const auto &c : cases) {
		// The lifetime of 100 keeps the cycle from wrapping, so the position divided by 0.1 is the
		// number of steps that ran.
		Particles2D *p = quiet(4, 100);
		p->set_pre_process_time(c.preprocess);
		in_tree(p);
		EXPECT_NEAR(p->get_time(), 0.1 * c.steps, 1e-5) << c.preprocess;
		// Leaving the tree does not reset the cycle, and entering again runs the whole preprocess
		// once more on top. A preprocess of 0.5 takes six steps, giving 0.6 after the first entry
		// and 1.2 after the second.
		tree->get_root()->remove_child(p);
		tree->get_root()->add_child(p);
		EXPECT_NEAR(p->get_time(), 0.2 * c.steps, 1e-5) << c.preprocess;
		memdelete(p);
	}
}

// With emission off, a slot that reaches its restart moment dies instead of being born again. The
// pool therefore empties over one cycle, and processing ends when no slot lives.
TEST_F(Particles2DTest, EmittingOffDrainsThenStopsProcessing) {
	Particles2D *p = in_tree(quiet(4, 1, 20));
	EXPECT_TRUE(p->is_processing());
	tree->idle(0.6f); // slots 1 and 2 born
	EXPECT_EQ(alive(p), "0110");

	p->set_emitting(false);
	EXPECT_FLOAT_EQ(p->get_time(), 0.6f);
	// The cycle goes from 0.6 to 0.8 and passes slot 3's moment at 0.75, but a dead slot is not
	// started while emission is off. The moments of the living slots, 0.25 and 0.5, are not
	// reached.
	tree->idle(0.2f); // no restart moment passed: both live on
	EXPECT_EQ(alive(p), "0110");
	EXPECT_TRUE(p->is_processing());

	// Switching on while particles live keeps the cycle position.
	p->set_emitting(true);
	EXPECT_FLOAT_EQ(p->get_time(), 0.8f);
	p->set_emitting(false);

	tree->idle(0.3f); // wrap: slot 0 would restart, slot 3 too; both stay dead
	EXPECT_EQ(alive(p), "0110");
	// The cycle stood at 0.1 after the wrap. This step takes it to 0.4 and the next one to 0.7, so
	// the two moments at 0.25 and 0.5 are passed one at a time.
	tree->idle(0.3f); // slot 1 (0.25) dies
	EXPECT_EQ(alive(p), "0010");
	EXPECT_TRUE(p->is_processing());
	tree->idle(0.3f); // slot 2 (0.5) dies: extinct, processing stops
	EXPECT_EQ(alive(p), "0000");
	EXPECT_EQ(p->get_active_count(), 0);
	EXPECT_FALSE(p->is_processing());

	// Unlike the switch made above while particles lived, starting from an extinct pool sets the
	// cycle back to 0 and turns processing on again.
	p->set_emitting(true);
	EXPECT_TRUE(p->is_processing());
	EXPECT_EQ(p->get_time(), 0.0f);
	memdelete(p);
}

TEST_F(Particles2DTest, EmitTimeoutCountsScaledTime) {
	Particles2D *p = quiet(4, 1);
	p->set_time_scale(2);
	// The countdown runs in scaled time: at scale 2 each 0.25 step uses 0.5, so six steps use the
	// whole 3. Emission goes on with nothing left and stops only when a further step goes below
	// that.
	p->set_emit_timeout(3);
	for (int i = 0; i < 6; i++)
		p->pre_process(0.25); // 1.5 s of frame time: exactly used up
	EXPECT_TRUE(p->is_emitting());
	p->pre_process(0.25);
	EXPECT_FALSE(p->is_emitting());

	// set_emitting(true) reloads the countdown, and so does set_emit_timeout.
	p->set_emitting(true);
	// This uses 2 of the 3. The reload that follows is what keeps emission on through the next
	// step, which needs 2.5 and leaves 0.5; the last step needs 1.0 and ends it.
	p->pre_process(1.0);
	EXPECT_TRUE(p->is_emitting());
	p->set_emit_timeout(3);
	p->pre_process(1.25);
	EXPECT_TRUE(p->is_emitting());
	p->pre_process(0.5);
	EXPECT_FALSE(p->is_emitting());
	memdelete(p);
}

TEST_F(Particles2DTest, AmountChangesKeepLivingSlots) {
	Particles2D *p = in_tree(quiet(4, 1, 20));
	p->pre_process(0.6);
	// Copied before the resize, to show that a surviving slot keeps its particle as well as its
	// living state.
	const Point2 pos1 = p->get_particles()[1].pos;
	p->set_amount(8);
	EXPECT_EQ(alive(p), "01100000");
	EXPECT_EQ(p->get_particles()[1].pos, pos1);
	EXPECT_FLOAT_EQ(p->get_time(), 0.6f);
	// Eight slots over 1 s are 0.125 apart, so the step from 0.6 to 0.7 passes only slot 5's
	// moment at 5 / 8. Slots 1 and 2 stay alive although their own moments have shifted.
	p->pre_process(0.1); // new moments: slot 5 sits at 0.625
	EXPECT_EQ(alive(p), "01100100");

	// An empty pool makes steps and drawings do nothing; processing stays on.
	p->set_amount(0);
	// The cycle position stays at 0.7 because a step on an empty pool returns without advancing
	// time. Processing is not switched off as it is for an extinct pool.
	p->pre_process(0.3);
	EXPECT_FLOAT_EQ(p->get_time(), 0.7f);
	EXPECT_TRUE(draw_calls(p).empty());
	tree->idle(0.3f);
	EXPECT_TRUE(p->is_processing());
	memdelete(p);
}

// Redraws are counted through the clear that begins each drawing of the item. The last row shows
// that a lifetime of 0 stops a step just as an empty pool does, even with four slots.
TEST_F(Particles2DTest, AStepRequestsARedrawUnlessThePoolIsEmpty) {
	const struct {
		int amount;
		float lifetime;
		int redraws;
	} cases[] = { { 4, 1, 1 }, { 0, 1, 0 }, { 4, 0, 0 } };
	for (const auto &c : cases) {
		Particles2D *p = in_tree(quiet(c.amount, c.lifetime));
		p->set_process(false); // only the step below may ask for a redraw
		// Entering the tree requests a drawing of its own. This frame uses it up before the log is
		// emptied, so it is not mistaken for one requested by the step.
		frame();
		vs->clear_log();
		p->pre_process(0.1);
		frame();
		int clears = 0;
		for (const FakeVisualServer::Call &call : vs->calls_named("canvas_item_clear"))
			clears += call.args[0] == Variant(ci_id(p)) ? 1 : 0;
		EXPECT_EQ(clears, c.redraws) << c.amount << " " << c.lifetime;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, AttractorsPullByDistance) {
	// An attractor below the emitter; one step of 0.001 s after slot 1 is
	// born at the origin with no speed: the velocity gained is gravity ×
	// distance × dt.
	const struct {
		const char *name;
		float distance, radius, gravity;
		bool enabled;
		float gained;
	} cases[] = {
		{ "10 units: 1000 per s²", 10, 50, 100, true, 1.0f },
		{ "20 units: 2000 per s²", 20, 50, 100, true, 2.0f },
		{ "negative gravity pushes", 10, 50, -100, true, -1.0f },
		{ "exactly at the radius", 30, 30, 100, true, 3.0f },
		{ "beyond the radius", 31, 30, 100, true, 0.0f },
		{ "disabled", 10, 50, 100, false, 0.0f },
	};
	for (const auto &c : cases) {
		Particles2D *p = in_tree(quiet(2, 2));
		ParticleAttractor2D *a = memnew(ParticleAttractor2D);
		// Placed straight below the birth point, so the pull acts along y alone and x must stay
		// exactly 0.
		a->set_pos(Vector2(0, c.distance));
		a->set_radius(c.radius);
		a->set_gravity(c.gravity);
		a->set_enabled(c.enabled);
		// The attractor is a child of the emitter and registers with it on entering the tree. The
		// emitter must already be in the tree for the count below to be 1, and deleting the
		// emitter deletes the attractor too.
		p->add_child(a);
		ASSERT_EQ(p->get_attractor_count(), 1) << c.name;
		p->pre_process(1.01);
		// Such a short step leaves the distance practically unchanged. The gain for the first row
		// is 100 * 10 * 0.001 = 1. The radius is inclusive: 30 units at radius 30 gives 3, while
		// 31 gives nothing.
		p->pre_process(0.001f);
		const Particles2D::Particle &q = p->get_particles()[1];
		EXPECT_NEAR(q.velocity.y, c.gained, 1e-5) << c.name;
		EXPECT_EQ(q.velocity.x, 0.0f) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, AbsorptionTurnsHeadingAndDisableRadiusKills) {
	Particles2D *p = in_tree(quiet(2, 2, 20));
	ParticleAttractor2D *a = memnew(ParticleAttractor2D);
	a->set_pos(Vector2(10, 0));
	// Without gravity the speed cannot change, so the absorption is seen alone: the heading turns
	// from down to +x at an unchanged 20, and 0.1 s carries the particle to x = 2.
	a->set_gravity(0);
	a->set_absorption(100); // dt × absorption ≥ 1: straight at it
	p->add_child(a);
	p->pre_process(1.01);
	p->pre_process(0.1);
	const Particles2D::Particle &q = p->get_particles()[1];
	EXPECT_NEAR(q.velocity.x, 20, 1e-5);
	EXPECT_NEAR(q.velocity.y, 0, 1e-5);
	EXPECT_NEAR(q.pos.x, 2, 1e-5);

	// Within the disable radius: dead after the step but still counted in it,
	// and gone from the next drawing.
	a->set_disable_radius(9);
	p->pre_process(0.1);
	EXPECT_FALSE(p->get_particles()[1].active);
	EXPECT_EQ(p->get_active_count(), 1);
	EXPECT_TRUE(draw_calls(p).empty());
	// Born again at its next restart moment.
	a->set_disable_radius(0);
	// The three steps above sum to 1.21. Another 1.9 goes past 3.0, which is slot 1's moment at
	// 1.0 in the next cycle; with the disable radius back at 0 the new particle survives.
	p->pre_process(1.9);
	EXPECT_TRUE(p->get_particles()[1].active);
	memdelete(p);
}

TEST_F(Particles2DTest, AttractorRegistersWithItsEmitter) {
	Particles2D *p = in_tree(quiet(2, 2));
	Particles2D *other = in_tree(quiet(2, 2));
	// The names are set because the paths below use them. Seen from an attractor inside p, ".." is
	// p and "../.." is the root, so "../../other" leads to the second emitter.
	other->set_name("other");
	Node2D *plain = memnew(Node2D);
	plain->set_name("plain");
	tree->get_root()->add_child(plain);

	ParticleAttractor2D *a = memnew(ParticleAttractor2D);
	a->set_enabled(false); // a disabled attractor stays registered
	p->add_child(a);
	// No path has been set yet, so the default one already leads to the parent.
	EXPECT_EQ(a->get_owner_particles(), p);
	EXPECT_EQ(p->get_attractor_count(), 1);

	a->set_particles_path(NodePath("../../other"));
	EXPECT_EQ(a->get_owner_particles(), other);
	EXPECT_EQ(p->get_attractor_count(), 0);
	EXPECT_EQ(other->get_attractor_count(), 1);

	// The path leads to an existing node that is no emitter. The attractor ends up with no owner
	// and is also taken off its previous one's list.
	a->set_particles_path(NodePath("../../plain"));
	EXPECT_EQ(a->get_owner_particles(), nullptr);
	EXPECT_EQ(other->get_attractor_count(), 0);

	// The emitter leaving the tree detaches the attractor that stays.
	a->set_particles_path(NodePath("../../other"));
	tree->get_root()->remove_child(other);
	EXPECT_EQ(a->get_owner_particles(), nullptr);
	EXPECT_EQ(other->get_attractor_count(), 0);
	tree->get_root()->add_child(other);
	EXPECT_EQ(a->get_owner_particles(), nullptr); // no re-attach by itself
	a->set_particles_path(NodePath("../../other"));
	EXPECT_EQ(other->get_attractor_count(), 1);

	// Leaving the tree itself unregisters; outside the tree a path is only stored.
	p->remove_child(a);
	EXPECT_EQ(other->get_attractor_count(), 0);
	// The stored path is looked up on entering the tree, which is why the owner is null after this
	// line and p after the add_child below.
	a->set_particles_path(NodePath(".."));
	EXPECT_EQ(a->get_owner_particles(), nullptr);
	p->add_child(a);
	EXPECT_EQ(a->get_owner_particles(), p);

	// Deleting emitters, one with its attractor inside: each leaves the tree
	// first, so no registration outlives its node.
	memdelete(other);
	memdelete(p);
	memdelete(plain);
}

// A circle is 32 lines, so neighbouring points are pi / 16 apart. It starts at angle 0, which is
// straight down: (sin 0, cos 0) * 50 = (0, 50).
TEST_F(Particles2DTest, AttractorDrawsItsRadiiOnlyUnderTheEditorHint) {
	const struct {
		bool hint;
		float radius, disable_radius;
		int lines;
	} cases[] = {
		{ false, 50, 10, 0 },
		{ true, 50, 0, 32 },
		{ true, 50, 10, 64 },
	};
	for (const auto &c : cases) {
		tree->set_editor_hint(c.hint);
		ParticleAttractor2D *a = memnew(ParticleAttractor2D);
		a->set_radius(c.radius);
		a->set_disable_radius(c.disable_radius);
		tree->get_root()->add_child(a);
		vs->clear_log();
		frame();
		const std::vector<FakeVisualServer::Call> lines = vs->calls_named("canvas_item_add_line");
		ASSERT_EQ((int)lines.size(), c.lines);
		if (c.lines) {
			EXPECT_EQ(lines[0].args[1], Variant(Vector2(0, 50)));
			EXPECT_EQ(lines[0].args[2], Variant(Vector2(std::sin(Math_PI / 16), std::cos(Math_PI / 16)) * 50.0f));
			EXPECT_EQ(lines[0].args[3], Variant(Color(0, 0, 0.5, 0.9)));
		}
		// The two circles are drawn in turn, segment by segment, so the second line already
		// belongs to the disable radius of 10.
		if (c.lines == 64) {
			EXPECT_EQ(lines[1].args[2], Variant(Vector2(std::sin(Math_PI / 16), std::cos(Math_PI / 16)) * 10.0f));
		}
		memdelete(a);
	}
	// The hint belongs to the tree, not to the attractor, so it is put back after the last case.
	tree->set_editor_hint(false);
}

// Size and colour are blended by the life fraction (1.5 - 1.0) / 2 = 0.25. Sizes 2 to 6 give 2 + 4
// * 0.25 = 3, and red to blue gives 0.75 red and 0.25 blue. In the three-phase row green sits at 0
// together with red and wins, so the blend runs from green to blue.
TEST_F(Particles2DTest, DrawsEachParticleCentredSizedAndColoured) {
	// Slot 1 of two born at 1.0, drawn at time 1.5: life fraction 0.25.
	const struct {
		const char *name;
		std::function<void(Particles2D *)> setup;
		Color color;
		float size;
	} cases[] = {
		{ "default white unit square", [](Particles2D *) {}, Color(1, 1, 1, 1), 1 },
		{ "size from initial to final", [](Particles2D *p) { p->set_param(Particles2D::PARAM_INITIAL_SIZE, 2); p->set_param(Particles2D::PARAM_FINAL_SIZE, 6); }, Color(1, 1, 1, 1), 3 },
		{ "ramp red to blue", [](Particles2D *p) { p->set_color_phases(2); p->set_color_phase_color(0, Color(1, 0, 0, 1)); p->set_color_phase_color(1, Color(0, 0, 1, 1)); }, Color(0.75, 0, 0.25, 1), 1 },
		{ "one phase holds its colour", [](Particles2D *p) { p->set_color_phase_color(0, Color(0, 1, 0, 0.5)); }, Color(0, 1, 0, 0.5), 1 },
		{ "no phases: white", [](Particles2D *p) { p->set_color_phases(0); p->set_color_phase_color(0, Color(0, 1, 0, 1)); }, Color(1, 1, 1, 1), 1 },
		{ "phase not reached yet: white", [](Particles2D *p) { p->set_color_phase_pos(0, 0.5); p->set_color_phase_color(0, Color(0, 1, 0, 1)); }, Color(1, 1, 1, 1), 1 },
		{ "a later phase at the same position wins", [](Particles2D *p) { p->set_color_phases(3); p->set_color_phase_color(0, Color(1, 0, 0, 1)); p->set_color_phase_pos(1, 0); p->set_color_phase_color(1, Color(0, 1, 0, 1)); p->set_color_phase_color(2, Color(0, 0, 1, 1)); }, Color(0, 0.75, 0.25, 1), 1 },
		{ "hue turned half way keeps alpha", [](Particles2D *p) { p->set_color_phase_color(0, Color(1, 0, 0, 0.5)); p->set_param(Particles2D::PARAM_HUE_VARIATION, 0.5); }, Color(0, 1, 1, 0.5), 1 },
		{ "rotated", [](Particles2D *p) { p->set_param(Particles2D::PARAM_INITIAL_ANGLE, 90); p->set_param(Particles2D::PARAM_INITIAL_SIZE, 4); p->set_param(Particles2D::PARAM_FINAL_SIZE, 4); }, Color(1, 1, 1, 1), 4 },
	};
	for (const auto &c : cases) {
		Particles2D *p = in_tree(quiet(2, 2, 20));
		c.setup(p);
		p->pre_process(1.01);
		p->pre_process(0.49);
		const Point2 pos = p->get_particles()[1].pos;
		const std::vector<FakeVisualServer::Call> calls = draw_calls(p);
		// Slot 0 has not been born by 1.5, so only slot 1 draws: one transform, then one
		// rectangle.
		ASSERT_EQ(calls.size(), 2u) << c.name;
		ASSERT_EQ(calls[0].name, "canvas_item_add_set_transform") << c.name;
		ASSERT_EQ(calls[1].name, "canvas_item_add_rect") << c.name;
		EXPECT_EQ(calls[1].args[1], Variant(Rect2(0, 0, 1, 1))) << c.name;
		const Color col = calls[1].args[2];
		EXPECT_NEAR(col.r, c.color.r, 1e-6) << c.name;
		EXPECT_NEAR(col.g, c.color.g, 1e-6) << c.name;
		EXPECT_NEAR(col.b, c.color.b, 1e-6) << c.name;
		EXPECT_NEAR(col.a, c.color.a, 1e-6) << c.name;
		// The unit rectangle's centre lands on the particle, its side is the size.
		const Matrix32 xf = calls[0].args[1];
		// Checking the mapped centre rather than the matrix entries holds at any angle: the
		// rotated row passes only if the square turns about its own middle. The length of the
		// mapped edge below is likewise independent of the rotation.
		const Vector2 centre = xf.xform(Vector2(0.5, 0.5));
		EXPECT_NEAR(centre.x, pos.x, 1e-5) << c.name;
		EXPECT_NEAR(centre.y, pos.y, 1e-5) << c.name;
		EXPECT_NEAR((xf.xform(Vector2(1, 0)) - xf.xform(Vector2(0, 0))).length(), c.size, 1e-5) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, SheetCellsAndDrawOrder) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	// Four by two cells on a 64 by 32 picture are 16 by 16 each. The sheet position 0.7 * 8 = 5.6
	// selects cell 5, that is column 1 of row 1, whose corner is (16, 16). An animation speed of 0
	// keeps the four particles on that cell whatever their age.
	tex->create(64, 32, Image::FORMAT_RGBA);
	Particles2D *p = in_tree(quiet(4, 1, 20));
	p->set_texture(tex);
	p->set_h_frames(4);
	p->set_v_frames(2);
	p->set_param(Particles2D::PARAM_ANIM_SPEED_SCALE, 0);
	p->set_param(Particles2D::PARAM_ANIM_INITIAL_POS, 0.7); // cell 5: second of row two
	p->pre_process(0.6);
	p->pre_process(0.5); // all four alive, time 0.1: the walk starts at slot 0
	p->pre_process(0.5); // time 0.6: starts at slot 2
	ASSERT_EQ(alive(p), "1111");

	const std::vector<FakeVisualServer::Call> calls = draw_calls(p);
	ASSERT_EQ(calls.size(), 8u);
	// The walk starts at the slot the cycle has reached, 0.6 * 4 = 2.4 and so slot 2, then goes
	// round the pool. Later slots are painted over earlier ones, so this order can be seen where
	// particles overlap.
	const int order[] = { 2, 3, 0, 1 };
	for (int k = 0; k < 4; k++) {
		const Matrix32 xf = calls[2 * k].args[1];
		// The rectangle is one cell at its own size, so its middle is (8, 8), not the (0.5, 0.5)
		// of the untextured square.
		const Vector2 centre = xf.xform(Vector2(8, 8));
		const Point2 pos = p->get_particles()[order[k]].pos;
		EXPECT_NEAR(centre.x, pos.x, 1e-4) << k;
		EXPECT_NEAR(centre.y, pos.y, 1e-4) << k;
		ASSERT_EQ(calls[2 * k + 1].name, "canvas_item_add_texture_rect_region");
		EXPECT_EQ(calls[2 * k + 1].args[1], Variant(Rect2(0, 0, 16, 16)));
		EXPECT_EQ(calls[2 * k + 1].args[2], Variant((int)tex->get_rid().get_id()));
		EXPECT_EQ(calls[2 * k + 1].args[3], Variant(Rect2(16, 16, 16, 16)));
	}
	memdelete(p);
}

TEST_F(Particles2DTest, CanvasSpaceParticlesStayWhenTheNodeMoves) {
	Particles2D *p = in_tree(quiet(2, 2, 20));
	p->set_use_local_space(false);
	p->set_pos(Vector2(100, 0));
	p->set_rot(Math_PI / 2); // turns the emission: down becomes +x
	frame();
	p->pre_process(1.01);
	// Position and velocity are stored in canvas coordinates here, taken from the node's transform
	// at birth: the node's place at x = 100, and the downward speed of 20 turned to +x.
	const Particles2D::Particle &q = p->get_particles()[1];
	EXPECT_NEAR(q.pos.x, 100, 1e-4);
	EXPECT_NEAR(q.pos.y, 0, 1e-4);
	EXPECT_NEAR(q.velocity.x, 20, 1e-4);
	EXPECT_NEAR(q.velocity.y, 0, 1e-4);

	// Moving and turning the node after the birth must not move the particle on the canvas. The
	// drawing has to undo the node's new transform, which gives 100 - 150 = -50.
	p->set_pos(Vector2(150, 0));
	p->set_rot(0);
	frame();
	const std::vector<FakeVisualServer::Call> calls = draw_calls(p);
	ASSERT_EQ(calls.size(), 2u);
	// Drawn in the node's own space: 50 units left of the node.
	const Vector2 centre = Matrix32(calls[0].args[1]).xform(Vector2(0.5, 0.5));
	EXPECT_NEAR(centre.x, -50, 1e-4);
	EXPECT_NEAR(centre.y, 0, 1e-4);
	memdelete(p);
}

TEST_F(Particles2DTest, BadInputLeavesTheEmitterWorking) {
	// Each case must leave a finite cycle position, report what it says and
	// keep drawing inside the pool.
	const struct {
		// The large sheet has 100000 * 100000 = 10^10 cells, above the 32-bit limit of about 2.1 *
		// 10^9. The negative scale takes the cycle from 0.6 down to -0.3, so the slot at which the
		// drawing starts is worked out from a negative position.
		const char *name;
		std::function<void(Particles2D *)> act;
		std::vector<std::string> errors;
	} cases[] = {
		{ "NaN time scale", [](Particles2D *p) { p->set_time_scale(NAN); p->pre_process(0.3); p->set_time_scale(1); }, {} },
		{ "infinite step", [](Particles2D *p) { p->pre_process(INFINITY); }, {} },
		{ "negative time scale: the cycle position goes below 0", [](Particles2D *p) { p->set_time_scale(-1); for (int i = 0; i < 3; i++) p->pre_process(0.3); EXPECT_LT(p->get_time(), 0); }, {} },
		{ "sheet too large to count in 32 bits", [](Particles2D *p) { p->set_h_frames(100000); p->set_v_frames(100000); p->set_param(Particles2D::PARAM_ANIM_INITIAL_POS, 0.5); p->pre_process(0.3); }, {} },
		{ "NaN sheet position", [](Particles2D *p) { p->set_param(Particles2D::PARAM_ANIM_INITIAL_POS, NAN); p->pre_process(0.3); }, {} },
	};
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create(8, 8, Image::FORMAT_RGBA);
	for (const auto &c : cases) {
		Particles2D *p = in_tree(quiet(4, 1, 20));
		// The cell calculation matters only with a texture, so the sheet rows need this one.
		p->set_texture(tex);
		// Slots 1 and 2 are alive before the bad input arrives, so the drawing below has something
		// to do.
		p->pre_process(0.6);
		varlo_test::OutputCapture out;
		c.act(p);
		EXPECT_TRUE(std::isfinite(p->get_time())) << c.name;
		EXPECT_EQ(out.errors(), c.errors) << c.name;
		const std::vector<FakeVisualServer::Call> calls = draw_calls(p);
		// Each living particle hands over a transform and a rectangle. A walk that left the pool
		// or visited a slot twice would upset this count.
		EXPECT_EQ((int)calls.size(), 2 * p->get_active_count()) << c.name;
		memdelete(p);
	}
}

TEST_F(Particles2DTest, InfinitePreprocessEndsWithOneReport) {
	Particles2D *p = quiet(4, 1, 20);
	p->set_pre_process_time(INFINITY);
	// Must exist before the emitter enters the tree, since entering is what runs the preprocess
	// loop.
	varlo_test::OutputCapture out;
	in_tree(p);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' preprocess_not_decreasing ' is true. Breaking..:" });
	// Infinity minus 0.1 is still infinity, so the remainder never shrinks. The loop notices this
	// after its first step and ends, leaving the cycle at one step of 0.1.
	EXPECT_NEAR(p->get_time(), 0.1, 1e-6);
	memdelete(p);
}

TEST_F(Particles2DTest, EmptyTextureDrawsEmptyCells) {
	Particles2D *p = in_tree(quiet(2, 2, 20));
	Ref<ImageTexture> empty = memnew(ImageTexture);
	p->set_texture(empty);
	// Only slot 1 is born by 1.5, at its moment of 1.0, so one transform is expected below.
	p->pre_process(1.5);
	varlo_test::OutputCapture out;
	const std::vector<FakeVisualServer::Call> calls = draw_calls(p);
	// A texture with no picture yet draws nothing: only the particle's
	// transform reaches the item.
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_EQ(calls[0].name, "canvas_item_add_set_transform");
	EXPECT_TRUE(out.errors().empty());
	memdelete(p);
}

} // namespace
