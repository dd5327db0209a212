/*************************************************************************/
/*  test_physics_2d_server_sw.cpp                                        */
/*************************************************************************/
// The software 2D server: lookups and their neutral values, the frame
// cycle, the release order of free (and its deferral under callbacks), the
// body and joint operations, the contact collector and refused input.

#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/globals.h"
#include "core/math/math_funcs.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

typedef Physics2DServer PS;

// The server with its tables in reach.
class ServerSWForTest : public Physics2DServerSW {
public:
	// These lookups give the server's own object, not a copy, so a pointer from one must not be
	// used after its RID is freed.
	Body2DSW *body(RID p_rid) { return body_owner.get(p_rid); }
	Area2DSW *area(RID p_rid) { return area_owner.get(p_rid); }
	Space2DSW *space(RID p_rid) { return space_owner.get(p_rid); }
	Shape2DSW *shape(RID p_rid) { return shape_owner.get(p_rid); }
	bool owns_body(RID p_rid) const { return body_owner.owns(p_rid); }
	bool owns_area(RID p_rid) const { return area_owner.owns(p_rid); }
	bool owns_joint(RID p_rid) const { return joint_owner.owns(p_rid); }
	bool owns_shape(RID p_rid) const { return shape_owner.owns(p_rid); }

	/// What a test left registered: the server deletes only what is freed.
	void free_all() {
		// Spaces come first because each takes its default area with it, and freeing that area by
		// itself is refused with a report. Bodies come before joints, since a body's release frees
		// its joints. Shapes come last, when the bodies and areas that used them have gone.
		const RID_OwnerBase *tables[] = { &space_owner, &body_owner, &area_owner, &joint_owner, &shape_owner };
		for (const RID_OwnerBase *table : tables) {
			List<RID> left;
			// The RIDs are copied out when the table's turn comes, so what an earlier table's
			// release took along is not in the list. The owns check below covers an entry that
			// goes while the list is being walked.
			table->get_owned_list(&left);
			for (List<RID>::Element *E = left.front(); E; E = E->next()) {
				if (table->owns(E->get()))
					free(E->get());
			}
		}
	}
};

// A receiver whose every method runs the test's function.
class ServerCallbackReceiver : public Object {
public:
	// May stay empty; the call is then only counted. The arguments are valid only during the call,
	// so a test copies out what it wants to check later.
	std::function<void(const StringName &, const Variant **, int)> on_call;
	int calls = 0;

	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		// Counted before the function runs, so a call still shows up when a failed ASSERT returns
		// early from the lambda.
		calls++;
		// No base implementation runs here, so the override has to fill in the caller's error
		// record itself.
		r_error.error = Variant::CallError::CALL_OK;
		if (on_call)
			on_call(p_method, p_args, p_argcount);
		return Variant();
	}
};

// Each test gets a new server, so RIDs, spaces and pending callbacks do not carry over from one
// test to the next. The helpers below register objects with the server and return only RIDs;
// TearDown releases whatever the test did not free.
class Physics2DServerSWTest : public ::testing::Test {
protected:
	Globals *globals = nullptr;
	ServerSWForTest *ps = nullptr;

	void SetUp() override {
		// Globals is created before the server and deleted after it, so it exists for the server's
		// whole life, init and finish included.
		globals = memnew(Globals);
		ps = memnew(ServerSWForTest);
		ps->init();
	}
	void TearDown() override {
		// This has to come before finish and memdelete: it works through the server's own free and
		// still needs the tables in working order.
		ps->free_all();
		ps->finish();
		memdelete(ps);
		// This is a static pointer, so it outlives the server. Clearing it lets the next test
		// start without the value left by this one.
		BroadPhase2DSW::create_func = nullptr;
		memdelete(globals);
	}

	// p_data depends on the type: a radius for a circle, half extents for a rectangle. Vector2(1,
	// 1) is therefore a box 2 units wide, and two of them 1.5 apart overlap by 0.5.
	RID make_shape(PS::ShapeType p_type, const Variant &p_data) {
		RID s = ps->shape_create(p_type);
		ps->shape_set_data(s, p_data);
		return s;
	}

	// An active space whose default area pulls down (+y) at p_gravity.
	RID make_space(real_t p_gravity = 10) {
		// The area calls below are given the space's RID, which the server resolves to the space's
		// default area.
		RID space = ps->space_create();
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, p_gravity);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		// With both damps at zero, a free body's velocity after one step is exactly gravity times
		// the step, and tests compare against that without a tolerance.
		ps->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0.0);
		ps->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0.0);
		ps->space_set_active(space, true);
		return space;
	}

	// An invalid p_shape gives a body without shapes and an invalid p_space leaves it outside any
	// space. Shape and transform are set before the space, so the body enters the space already in
	// its place and not at the origin.
	RID make_body(RID p_space, PS::BodyMode p_mode, RID p_shape, const Vector2 &p_pos) {
		// The second argument is whether the body starts asleep; false keeps it awake, so the next
		// step moves it.
		RID b = ps->body_create(p_mode, false);
		if (p_shape.is_valid())
			ps->body_add_shape(b, p_shape, Matrix32());
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Matrix32(0, p_pos));
		if (p_space.is_valid())
			ps->body_set_space(b, p_space);
		return b;
	}
};

// ---- lookups --------------------------------------------------------------

TEST_F(Physics2DServerSWTest, UnknownRidReportsTwiceAndReturnsNeutral) {
	// A RID that was once real and is now freed: it is still a non-empty RID, but the tables no
	// longer know it.
	RID gone = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->free(gone);

	// One getter called with the freed RID, and the value it must fall back to. own_check is the
	// text of the getter's own report; where it is nullptr only the number of reports is checked.
	struct Case {
		const char *name;
		std::function<Variant()> call;
		Variant neutral;
		const char *own_check;
	};
	// The neutral value differs by return type: -1 for counts and numbers, an empty RID or Variant
	// for those types, false for a flag, and a fixed enumerator where the result is an enum.
	// JOINT_PIN or BODY_MODE_STATIC may therefore mean "unknown RID" as well as a real answer.
	const Case cases[] = {
		{ "body_get_shape_count", [&] { return ps->body_get_shape_count(gone); }, -1, "Condition ' !body ' is true. returned: -1" },
		{ "body_get_mode", [&] { return (int)ps->body_get_mode(gone); }, (int)PS::BODY_MODE_STATIC, nullptr },
		{ "body_get_space", [&] { return ps->body_get_space(gone); }, RID(), nullptr },
		{ "body_get_state", [&] { return ps->body_get_state(gone, PS::BODY_STATE_TRANSFORM); }, Variant(), nullptr },
		{ "body_get_max_contacts_reported", [&] { return ps->body_get_max_contacts_reported(gone); }, -1, nullptr },
		{ "area_get_shape_count", [&] { return ps->area_get_shape_count(gone); }, -1, "Condition ' !area ' is true. returned: -1" },
		{ "area_get_param", [&] { return ps->area_get_param(gone, PS::AREA_PARAM_GRAVITY); }, Variant(), nullptr },
		{ "shape_get_type", [&] { return (int)ps->shape_get_type(gone); }, (int)PS::SHAPE_CUSTOM, nullptr },
		{ "shape_get_data", [&] { return ps->shape_get_data(gone); }, Variant(), nullptr },
		{ "space_is_active", [&] { return ps->space_is_active(gone); }, false, nullptr },
		{ "joint_get_param", [&] { return ps->joint_get_param(gone, PS::JOINT_PARAM_BIAS); }, -1.0, nullptr },
		{ "joint_get_type", [&] { return (int)ps->joint_get_type(gone); }, (int)PS::JOINT_PIN, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A new capture for each row, so the reports counted below belong to this call alone.
		OutputCapture out;
		Variant got = c.call();
		EXPECT_TRUE(got == c.neutral) << got.operator String().utf8().get_data();
		std::vector<std::string> errors = out.errors();
		// The first report comes from the table lookup and the second from the getter's check of
		// the null it received. ASSERT stops here, as the lines below index both entries.
		ASSERT_EQ(2u, errors.size());
		// The text is the macro's argument turned into a string after NULL was expanded. GCC and
		// Clang expand it to __null, so the expected text depends on the compiler.
		EXPECT_EQ("Condition ' !elem ' is true. returned: __null", errors[0]);
		if (c.own_check) {
			EXPECT_EQ(c.own_check, errors[1]);
		}
	}
}

// A repeated free gives one report, not the two of a getter, and its text is the general failure
// message, not that of a null lookup.
TEST_F(Physics2DServerSWTest, SecondFreeReportsAndChangesNothing) {
	RID shape = ps->shape_create(PS::SHAPE_CIRCLE);
	ps->free(shape);
	OutputCapture out;
	ps->free(shape);
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Method/Function Failed.", out.errors()[0]);
}

// ---- lifecycle ------------------------------------------------------------

TEST_F(Physics2DServerSWTest, CountersSumActiveSpacesOnlyAndSurviveAnInactiveStep) {
	// The two bodies in the active space stand 100 apart with a radius of 1, so they form no pair
	// and no island. The body in the switched-off space must not add to the count: 2 active
	// objects, not 3.
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID on = make_space();
	RID off = make_space();
	ps->space_set_active(off, false);
	make_body(on, PS::BODY_MODE_RIGID, circle, Vector2(0, 0));
	make_body(on, PS::BODY_MODE_RIGID, circle, Vector2(100, 0));
	make_body(off, PS::BODY_MODE_RIGID, circle, Vector2(0, 0));

	ps->step(1.0 / 60);
	EXPECT_EQ(2, ps->get_process_info(PS::INFO_ACTIVE_OBJECTS));
	EXPECT_EQ(0, ps->get_process_info(PS::INFO_COLLISION_PAIRS));
	EXPECT_EQ(0, ps->get_process_info(PS::INFO_ISLAND_COUNT));
	// A kind that matches no counter gives 0.
	EXPECT_EQ(0, ps->get_process_info(PS::ProcessInfo(7)));
	EXPECT_FALSE(ps->space_is_active(off));

	// This third body joins after the counted step. If the inactive server still stepped, the
	// count would become 3 and gravity would move the body; the old count of 2 and an equal
	// transform show that nothing ran.
	RID moved = make_body(on, PS::BODY_MODE_RIGID, circle, Vector2(300, 0));
	ps->set_active(false);
	Variant before = ps->body_get_state(moved, PS::BODY_STATE_TRANSFORM);
	ps->step(1.0 / 60);
	EXPECT_EQ(2, ps->get_process_info(PS::INFO_ACTIVE_OBJECTS));
	EXPECT_TRUE(before == ps->body_get_state(moved, PS::BODY_STATE_TRANSFORM));
}

// step only queues the force integration callbacks and flush_queries delivers them. An inactive
// server keeps the queue: the first flush makes no call, and the one after set_active(true)
// delivers the call with the length of the earlier step.
TEST_F(Physics2DServerSWTest, FlushDeliversCallbacksOfActiveSpacesWithTheStep) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID on = make_space();
	// This space is never activated, so the callback set on its body must not run; steps would
	// otherwise hold two entries.
	RID never = ps->space_create();
	RID b = make_body(on, PS::BODY_MODE_RIGID, circle, Vector2());
	RID idle = make_body(never, PS::BODY_MODE_RIGID, circle, Vector2());

	ServerCallbackReceiver receiver;
	std::vector<real_t> steps;
	receiver.on_call = [&](const StringName &p_method, const Variant **p_args, int p_argcount) {
		// An ASSERT inside the lambda leaves only the lambda, not the test. The size check on
		// steps after the flush is what catches a call that ended early.
		ASSERT_EQ(2, p_argcount);
		Physics2DDirectBodyState *state = Object::cast_to<Physics2DDirectBodyState>(*p_args[0]);
		ASSERT_TRUE(state);
		steps.push_back(state->get_step());
		EXPECT_EQ(String("tag"), String(*p_args[1]));
	};
	ps->body_set_force_integration_callback(b, &receiver, "_integrate", "tag");
	ps->body_set_force_integration_callback(idle, &receiver, "_integrate", "tag");

	ps->step(0.25);
	ps->set_active(false);
	ps->flush_queries();
	EXPECT_EQ(0, receiver.calls);
	ps->set_active(true);
	ps->flush_queries();
	ASSERT_EQ(1u, steps.size());
	// 0.25 has an exact binary form, so the step can be compared for equality after passing
	// through as a float.
	EXPECT_EQ(0.25f, steps[0]);

	// Bodies go first, then the spaces they were in, then the shape they shared. The receiver is a
	// local and is still alive here, while TearDown would run after it is gone.
	ps->free(b);
	ps->free(idle);
	ps->free(never);
	ps->free(on);
	ps->free(circle);
}

TEST_F(Physics2DServerSWTest, ZeroStepMovesNothingSilentlyAndBadStepsAreRefused) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID space = make_space();
	RID b = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2(0, 0));
	// The velocity makes any step that did run visible: -0.5 would put the body at x = -0.5, and a
	// NaN or infinite step would spoil its transform.
	ps->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(1, 0));
	Variant before = ps->body_get_state(b, PS::BODY_STATE_TRANSFORM);

	const float steps[] = { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
	// Runs parallel to steps, one expected number of reports for each. Zero is a legal step that
	// does nothing, so it alone is silent.
	const size_t reports[] = { 0, 1, 1, 1 };
	for (size_t i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		OutputCapture out;
		ps->step(steps[i]);
		EXPECT_EQ(reports[i], out.errors().size());
		EXPECT_TRUE(before == ps->body_get_state(b, PS::BODY_STATE_TRANSFORM));
	}
}

// ---- free -----------------------------------------------------------------

TEST_F(Physics2DServerSWTest, FreeingAShapeLeavesItsOwnersWithoutIt) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID box = make_shape(PS::SHAPE_RECTANGLE, Vector2(1, 1));
	RID space = make_space();
	RID twice = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2());
	ps->body_add_shape(twice, box, Matrix32());
	// The body now holds circle, box, circle at indices 0, 1 and 2. Freeing the circle must remove
	// both of its entries although the indices shift during removal, which leaves the box at index
	// 0.
	ps->body_add_shape(twice, circle, Matrix32());
	RID once = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2(50, 0));
	RID area = ps->area_create();
	ps->area_add_shape(area, circle, Matrix32());

	ps->free(circle);
	EXPECT_FALSE(ps->owns_shape(circle));
	ASSERT_EQ(1, ps->body_get_shape_count(twice));
	EXPECT_EQ(box, ps->body_get_shape(twice, 0));
	EXPECT_EQ(0, ps->body_get_shape_count(once));
	EXPECT_EQ(0, ps->area_get_shape_count(area));
	// The other shape's link back to the body has to survive, or a later free of the box would not
	// reach this body.
	EXPECT_TRUE(ps->shape(box)->is_owner(ps->body(twice)));
}

TEST_F(Physics2DServerSWTest, FreeingABodyFreesItsJoints) {
	RID space = make_space();
	RID a = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2());
	RID b = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2(10, 0));
	// Body a is the first body of the pin and the second of the spring, so its release has to find
	// joints held from either end.
	RID pin = ps->pin_joint_create(Vector2(5, 0), a, b);
	RID spring = ps->damped_spring_joint_create(Vector2(), Vector2(10, 0), b, a);
	ASSERT_EQ(2, ps->body(b)->get_constraint_map().size());

	ps->free(a);
	EXPECT_FALSE(ps->owns_joint(pin));
	EXPECT_FALSE(ps->owns_joint(spring));
	// The partner must drop the joints too; entries left in its map would point at deleted objects
	// in the next step.
	EXPECT_EQ(0, ps->body(b)->get_constraint_map().size());
	OutputCapture out;
	// JOINT_PIN is here the neutral answer for an unknown RID, not the type of the freed pin; the
	// two reports tell the cases apart.
	EXPECT_EQ(PS::JOINT_PIN, ps->joint_get_type(pin));
	EXPECT_EQ(2u, out.errors().size());
}

// A joint the server never registered has no RID to free it by; the body's
// release still ends, and its partner no longer points at it.
TEST_F(Physics2DServerSWTest, FreeingABodyWithAnUnregisteredJointFinishesTheRelease) {
	RID space = make_space();
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID a = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2());
	RID b = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2(10, 0));
	// Built directly and not through the server, so the joints have no RID. Their constructor
	// still enters them in the constraint maps of both bodies, where the release of a comes upon
	// them. There are two, so the release must also end with more than one such joint in the map.
	memnew(PinJoint2DSW(Vector2(5, 0), ps->body(a), ps->body(b)));
	memnew(PinJoint2DSW(Vector2(6, 0), ps->body(a), ps->body(b)));

	OutputCapture out;
	ps->free(a);
	// One report for the two joints together, not one for each.
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Condition ' !self.is_valid() ' is true.", out.errors()[0]);
	EXPECT_FALSE(ps->owns_body(a));
	EXPECT_EQ(0, ps->body(b)->get_constraint_map().size());
	// The release must get past the joints to the later work of detaching the body from its
	// shapes.
	EXPECT_TRUE(ps->shape(circle)->get_owners().empty());
	ps->step(1.0 / 60); // b has nothing left to solve against
}

TEST_F(Physics2DServerSWTest, FreeingASpaceLeavesItsObjectsWithoutSpace) {
	RID space = make_space();
	// Read while the space exists; after the free there is no object left to ask for its default
	// area.
	RID def_area = ps->space(space)->get_default_area()->get_self();
	RID b = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2());
	RID area = ps->area_create();
	ps->area_set_space(area, space);

	ps->free(space);
	// Body and area stay registered, only without a space. An empty RID is also what an unknown
	// body gives, but here the body is known.
	EXPECT_EQ(RID(), ps->body_get_space(b));
	EXPECT_EQ(RID(), ps->area_get_space(area));
	EXPECT_FALSE(ps->owns_area(def_area));
	ps->step(1.0 / 60); // the freed space is no longer stepped
}

// The space's own area is never handed out; should its RID reach free
// anyway, the space keeps it.
TEST_F(Physics2DServerSWTest, ASpacesOwnAreaGoesOnlyWithTheSpace) {
	RID space = make_space();
	RID def_area = ps->space(space)->get_default_area()->get_self();
	RID b = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2());
	{
		OutputCapture out;
		ps->free(def_area);
		EXPECT_EQ(1u, out.errors().size());
	}
	EXPECT_TRUE(ps->owns_area(def_area));
	ps->step(1.0 / 60); // the body reads the space's gravity from it
	// Gravity 10 over one step of 1/60 gives about 0.1667 downwards, starting from rest and
	// without damping. The value could not come out if the space had lost its area.
	EXPECT_EQ(Variant(Vector2(0, 10.0f / 60)), ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY));
	ps->free(space);
	EXPECT_FALSE(ps->owns_area(def_area));
}

// ---- deferral under callbacks ---------------------------------------------

// Each row frees from inside a callback what the callback runs under: the
// release waits for the flush to end (under AddressSanitizer a release on
// the spot is a use after free in the space's walk).
TEST_F(Physics2DServerSWTest, FreesInsideCallbacksWaitForTheFlushToEnd) {
	// What the callback frees. The names with BODY run from the force integration callback, those
	// with AREA from the area's monitor callback; the _AND_SPACE rows also free the space being
	// flushed.
	enum What {
		BODY,
		BODY_AND_SPACE,
		BODY_SHAPE,
		AREA,
		AREA_AND_SPACE,
	};
	const What rows[] = { BODY, BODY_AND_SPACE, BODY_SHAPE, AREA, AREA_AND_SPACE };
	for (What what : rows) {
		SCOPED_TRACE(int(what));
		// The body and, in the area rows, the area share this box at the same place, so they
		// overlap in the first step and the area has an entry to report.
		RID box = make_shape(PS::SHAPE_RECTANGLE, Vector2(5, 5));
		RID space = make_space();
		RID body = make_body(space, PS::BODY_MODE_RIGID, box, Vector2());
		// Stays an empty RID in the body rows. The lambda holds it by reference, so it sees the
		// area that is assigned further down.
		RID area;
		ServerCallbackReceiver receiver;
		receiver.on_call = [&](const StringName &, const Variant **, int) {
			switch (what) {
				case BODY:
					ps->free(body);
					break;
				case BODY_AND_SPACE:
					ps->free(body);
					ps->free(space);
					break;
				case BODY_SHAPE:
					ps->free(box);
					break;
				case AREA:
					ps->free(area);
					break;
				case AREA_AND_SPACE:
					ps->free(area);
					ps->free(space);
					break;
			}
			// Still there until the flush returns.
			EXPECT_TRUE(ps->owns_body(body));
		};
		// Chooses which of the two callbacks is set, so that each row frees from within the kind
		// of callback that concerns its object.
		bool by_area = what == AREA || what == AREA_AND_SPACE;
		if (by_area) {
			area = ps->area_create();
			ps->area_add_shape(area, box, Matrix32());
			ps->area_set_space(area, space);
			ps->area_set_monitor_callback(area, &receiver, "_body_inout");
		} else {
			ps->body_set_force_integration_callback(body, &receiver, "_integrate", Variant());
		}

		OutputCapture out;
		ps->step(1.0 / 60);
		ps->flush_queries();
		// Exactly one call: one integration of the one body, or one entry of the body into the
		// area. More would mean that the queue was walked again after the frees.
		EXPECT_EQ(1, receiver.calls);
		// Putting off the frees must stay silent, also where an object and its space are both
		// waiting.
		EXPECT_TRUE(out.errors().empty());
		if (what == BODY || what == BODY_AND_SPACE) {
			EXPECT_FALSE(ps->owns_body(body));
		}
		// Freeing only the shape keeps the body, which has to come out of the flush without it.
		if (what == BODY_SHAPE) {
			EXPECT_EQ(0, ps->body_get_shape_count(body));
		}
		if (by_area) {
			EXPECT_FALSE(ps->owns_area(area));
		}
		// The next frame runs on what is left.
		ps->step(1.0 / 60);
		// In the BODY_SHAPE row the callback may run again here and free a box that is already
		// gone. That only reports, and the report goes into the capture, which is not checked
		// after this point.
		ps->flush_queries();

		// Which objects remain depends on the row, so each is asked for first. They are freed
		// inside the loop because the receiver belongs to this iteration and the next row builds
		// its own set.
		if (ps->owns_body(body))
			ps->free(body);
		if (ps->owns_shape(box))
			ps->free(box);
		if (what != BODY_AND_SPACE && what != AREA_AND_SPACE)
			ps->free(space);
	}
}

// The server keeps one record per body with receiver, method and user data. The callback
// overwrites it while the call made from it is still running, so the call must not read its
// arguments out of the record.
TEST_F(Physics2DServerSWTest, CallbackMayReplaceItsOwnRecord) {
	RID space = make_space();
	RID body = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2());
	ServerCallbackReceiver receiver;
	std::vector<std::string> seen;
	receiver.on_call = [&](const StringName &p_method, const Variant **p_args, int p_argcount) {
		// The user data of the call that replaces the record.
		ps->body_set_force_integration_callback(body, &receiver, "_other", Variant());
		// Read after the replacement on purpose: both values must still be those of the call in
		// progress, not "_other" and an empty Variant.
		seen.push_back(String(p_method).utf8().get_data());
		seen.push_back(String(*p_args[1]).utf8().get_data());
	};
	ps->body_set_force_integration_callback(body, &receiver, "_integrate", "data that must outlive the record");
	ps->step(1.0 / 60);
	ps->flush_queries();
	// Two entries mean one call. The record set during the flush is not called in that same flush.
	ASSERT_EQ(2u, seen.size());
	EXPECT_EQ("_integrate", seen[0]);
	EXPECT_EQ("data that must outlive the record", seen[1]);
}

// ---- shapes, spaces and areas ---------------------------------------------

TEST_F(Physics2DServerSWTest, SpaceParametersGoToItsDefaultArea) {
	// Created without the make_space helper, as that would activate it and set the gravity this
	// test wants to set itself.
	RID space = ps->space_create();
	EXPECT_FALSE(ps->space_is_active(space));
	Area2DSW *def_area = ps->space(space)->get_default_area();
	ASSERT_TRUE(def_area);
	EXPECT_EQ(-1, def_area->get_priority());
	EXPECT_EQ(ps->space(space), def_area->get_space());

	// Area calls accept a space's RID and act on its default area, for parameters and for the
	// attached instance ID alike. The checks read the values from the area object as well as back
	// through the server.
	ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 3.5);
	ps->area_attach_object_instance_ID(space, 77);
	EXPECT_EQ(3.5f, def_area->get_gravity());
	EXPECT_EQ(Variant(3.5f), ps->area_get_param(space, PS::AREA_PARAM_GRAVITY));
	EXPECT_EQ(77u, ps->area_get_object_instance_ID(space));
}

TEST_F(Physics2DServerSWTest, AreaSpaceAndShapes) {
	RID area = ps->area_create();
	RID space = ps->space_create();
	EXPECT_EQ(RID(), ps->area_get_space(area));
	ps->area_set_space(area, space);
	EXPECT_EQ(space, ps->area_get_space(area));
	{
		// An empty RID is the ordinary way to take an area out of its space, so it is not reported
		// as an unknown space would be.
		OutputCapture out;
		ps->area_set_space(area, RID());
		EXPECT_TRUE(out.errors().empty());
	}
	EXPECT_EQ(RID(), ps->area_get_space(area));

	// A shape without data yet. area_add_shape accepts it, while area_set_shape refuses it and
	// keeps the shape that was at that index.
	RID unset = ps->shape_create(PS::SHAPE_CIRCLE);
	ps->area_add_shape(area, unset, Matrix32());
	EXPECT_EQ(1, ps->area_get_shape_count(area));
	RID circle = make_shape(PS::SHAPE_CIRCLE, 2.0);
	ps->area_set_shape(area, 0, circle);
	{
		OutputCapture out;
		ps->area_set_shape(area, 0, unset);
		ASSERT_EQ(1u, out.errors().size());
		EXPECT_EQ("Condition ' !shape->is_configured() ' is true.", out.errors()[0]);
	}
	EXPECT_EQ(circle, ps->area_get_shape(area, 0));
	ps->area_add_shape(area, circle, Matrix32());
	ps->area_add_shape(area, unset, Matrix32());
	// The area holds three entries at this point: the circle twice and the unset shape once.
	// Clearing must undo every link, or a shape used twice would keep the area among its owners.
	ps->area_clear_shapes(area);
	EXPECT_EQ(0, ps->area_get_shape_count(area));
	EXPECT_TRUE(ps->shape(circle)->get_owners().empty());
	EXPECT_TRUE(ps->shape(unset)->get_owners().empty());
}

TEST_F(Physics2DServerSWTest, ShapeDataAndCustomShapes) {
	RID circle = ps->shape_create(PS::SHAPE_CIRCLE);
	{
		// The RID is known, so the lookup is silent and only the check for missing data reports:
		// one report, where an unknown RID gives two.
		OutputCapture out;
		EXPECT_EQ(Variant(), ps->shape_get_data(circle));
		ASSERT_EQ(1u, out.errors().size());
		EXPECT_EQ("Condition ' !shape->is_configured() ' is true. returned: Variant()", out.errors()[0]);
	}
	ps->shape_set_data(circle, 2.5);
	EXPECT_EQ(Variant(2.5f), ps->shape_get_data(circle));
	OutputCapture out;
	// This server makes no custom shapes. The caller gets an empty RID, so the result needs
	// checking before use.
	EXPECT_EQ(RID(), ps->shape_create(PS::SHAPE_CUSTOM));
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Method/Function Failed, returning: RID()", out.errors()[0]);
}

// The collector keeps the deepest pairs; rows feed pairs into a buffer of
// two and give what it holds after.
TEST_F(Physics2DServerSWTest, ContactCollectorKeepsTheDeepestPairs) {
	// A sequence of pairs and the pairs left in the buffer afterwards. Depth is the distance
	// between the two points of a pair.
	struct Row {
		const char *name;
		// A zero vector turns the direction test off, and with it the depth limit: the second row
		// keeps a pair of depth 5 although valid_depth is 1.
		Vector2 valid_dir;
		std::vector<Vector2> in; // A, B, A, B...
		std::vector<Vector2> kept;
	};
	// Directions 40 and 50 degrees away from (0, 1), one on each side of the collector's angle
	// limit.
	const real_t c40 = Math::cos(Math::deg2rad(40.0)), s40 = Math::sin(Math::deg2rad(40.0));
	const real_t c50 = Math::cos(Math::deg2rad(50.0)), s50 = Math::sin(Math::deg2rad(50.0));
	// With both slots taken, a new pair competes with the shallowest one. Depths 2 and 1 followed
	// by 5 become 2 and 5; depths 2 and 3 followed by 1 stay. Three equal depths of 2 put the last
	// pair into slot 0. With a direction set, A minus B must lie close to it: at 40 degrees a
	// length of 0.5 passes and 2 exceeds the limit of 1, while 50 degrees fails at any length.
	// Coinciding points have no direction and are dropped.
	const Row rows[] = {
		{ "fills in order", Vector2(), { { 0, 1 }, { 0, 0 }, { 0, 3 }, { 0, 0 } }, { { 0, 1 }, { 0, 0 }, { 0, 3 }, { 0, 0 } } },
		{ "deeper replaces the shallowest", Vector2(), { { 0, 2 }, { 0, 0 }, { 0, 1 }, { 0, 0 }, { 0, 5 }, { 0, 0 } }, { { 0, 2 }, { 0, 0 }, { 0, 5 }, { 0, 0 } } },
		{ "shallower is dropped", Vector2(), { { 0, 2 }, { 0, 0 }, { 0, 3 }, { 0, 0 }, { 0, 1 }, { 0, 0 } }, { { 0, 2 }, { 0, 0 }, { 0, 3 }, { 0, 0 } } },
		{ "a tie replaces the lower index", Vector2(), { { 0, 2 }, { 0, 0 }, { 0, 2 }, { 1, 0 }, { 7, 2 }, { 7, 0 } }, { { 7, 2 }, { 7, 0 }, { 0, 2 }, { 1, 0 } } },
		{ "against the direction", Vector2(0, 1), { { 0, 0 }, { 0, 0.5 } }, {} },
		{ "40 degrees within depth", Vector2(0, 1), { { s40 * 0.5f, c40 * 0.5f }, { 0, 0 } }, { { s40 * 0.5f, c40 * 0.5f }, { 0, 0 } } },
		{ "40 degrees too deep", Vector2(0, 1), { { s40 * 2, c40 * 2 }, { 0, 0 } }, {} },
		{ "50 degrees", Vector2(0, 1), { { s50 * 0.5f, c50 * 0.5f }, { 0, 0 } }, {} },
		{ "coinciding points", Vector2(0, 1), { { 3, 3 }, { 3, 3 } }, {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		Vector2 buffer[4];
		Physics2DServerSW::CollCbkData cbk;
		cbk.valid_dir = row.valid_dir;
		cbk.valid_depth = 1;
		// Counted in pairs, so the buffer needs twice as many points: four for two pairs. amount
		// is not set here; the rows that keep nothing rely on it starting at 0.
		cbk.max = 2;
		cbk.ptr = buffer;
		for (size_t i = 0; i < row.in.size(); i += 2)
			Physics2DServerSW::_shape_col_cbk(row.in[i], row.in[i + 1], &cbk);
		// The count is asserted first because the loop below reads that many points from the
		// buffer.
		ASSERT_EQ(int(row.kept.size() / 2), cbk.amount);
		for (size_t i = 0; i < row.kept.size(); i++)
			EXPECT_EQ(row.kept[i], buffer[i]) << i;
	}
}

TEST_F(Physics2DServerSWTest, ShapeCollideWithoutRoomAnswersOnly) {
	RID a = make_shape(PS::SHAPE_RECTANGLE, Vector2(1, 1));
	RID b = make_shape(PS::SHAPE_RECTANGLE, Vector2(1, 1));
	// Values that no contact here would produce, so an untouched array or count can be told from a
	// written one.
	Vector2 results[2] = { Vector2(9, 9), Vector2(9, 9) };
	int count = 42;
	// Room for no pairs makes it a plain yes or no question: the answer is true, and neither the
	// points nor the count are written.
	EXPECT_TRUE(ps->shape_collide(a, Matrix32(), Vector2(), b, Matrix32(0, Vector2(1.5, 0)), Vector2(), results, 0, count));
	EXPECT_EQ(42, count);
	EXPECT_EQ(Vector2(9, 9), results[0]);
	// The boxes reach 1 unit each way, so centres 3 apart leave a gap of 1. With room given, a
	// miss sets the count to 0 and does not leave the old 42.
	EXPECT_FALSE(ps->shape_collide(a, Matrix32(), Vector2(), b, Matrix32(0, Vector2(3, 0)), Vector2(), results, 1, count));
	EXPECT_EQ(0, count);
	EXPECT_TRUE(ps->shape_collide(a, Matrix32(), Vector2(), b, Matrix32(0, Vector2(1.5, 0)), Vector2(), results, 1, count));
	EXPECT_EQ(1, count);
	// The deepest pair: half a unit of overlap.
	EXPECT_EQ(0.5f, results[0].distance_to(results[1]));
}

// ---- bodies ---------------------------------------------------------------

TEST_F(Physics2DServerSWTest, BodyCreation) {
	RID still = ps->body_create(PS::BODY_MODE_STATIC, false);
	EXPECT_EQ(PS::BODY_MODE_STATIC, ps->body_get_mode(still));
	EXPECT_EQ(RID(), ps->body_get_space(still));
	// The only difference from an ordinary creation is the second argument, which starts the body
	// asleep.
	RID sleeping = ps->body_create(PS::BODY_MODE_RIGID, true);
	EXPECT_EQ(Variant(true), ps->body_get_state(sleeping, PS::BODY_STATE_SLEEPING));
	EXPECT_EQ(sleeping, ps->body(sleeping)->get_self());
}

TEST_F(Physics2DServerSWTest, AxisVelocityAndImpulse) {
	RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(3, -2));
	// Only the part of the velocity along the given axis is replaced. Along y, -2 becomes 5, and
	// the x part of 3 stays, which gives (3, 5).
	ps->body_set_axis_velocity(b, Vector2(0, 5));
	EXPECT_EQ(Variant(Vector2(3, 5)), ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY));
	// A zero vector names no axis, so the call has to leave the velocity alone and not divide by a
	// zero length.
	ps->body_set_axis_velocity(b, Vector2());
	EXPECT_EQ(Variant(Vector2(3, 5)), ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY));

	// Mass 2 on a circle of radius 1: inverse mass and inertia both 0.5.
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID space = make_space();
	RID c = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2());
	ps->body_set_param(c, PS::BODY_PARAM_MASS, 2);
	ps->step(1e-6f); // the mass properties are worked out at a step (the shortest)
	// Even the tiny step added some gravity to the velocity. Both velocities are cleared so that
	// the results below come from the impulse alone.
	ps->body_set_state(c, PS::BODY_STATE_LINEAR_VELOCITY, Vector2());
	ps->body_set_state(c, PS::BODY_STATE_ANGULAR_VELOCITY, 0.0);
	ASSERT_EQ(0.5f, ps->body(c)->get_inv_mass());
	ASSERT_EQ(0.5f, ps->body(c)->get_inv_inertia());
	// The impulse (0, 10) adds 10 * 0.5 = 5 to the linear velocity. Acting at the offset (2, 0),
	// it also turns the body: 2 * 10 - 0 * 0 = 20, times the inverse inertia of 0.5, gives 10.
	ps->body_apply_impulse(c, Vector2(2, 0), Vector2(0, 10));
	EXPECT_EQ(Variant(Vector2(0, 5)), ps->body_get_state(c, PS::BODY_STATE_LINEAR_VELOCITY));
	EXPECT_EQ(Variant(10.0f), ps->body_get_state(c, PS::BODY_STATE_ANGULAR_VELOCITY));
}

TEST_F(Physics2DServerSWTest, AppliedForceWakesRigidBodiesOnly) {
	RID space = make_space();
	RID rigid = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2());
	RID kinematic = make_body(space, PS::BODY_MODE_KINEMATIC, RID(), Vector2());
	ps->body_set_state(rigid, PS::BODY_STATE_SLEEPING, true);
	// The kinematic body is put to rest on the object itself, so that both bodies are inactive
	// before the forces are applied.
	ps->body(kinematic)->set_active(false);
	ps->body_set_applied_force(rigid, Vector2(1, 0));
	ps->body_set_applied_force(kinematic, Vector2(1, 0));
	EXPECT_TRUE(ps->body(rigid)->is_active());
	EXPECT_FALSE(ps->body(kinematic)->is_active());
	// The force is stored even where it does not wake the body.
	EXPECT_EQ(Vector2(1, 0), ps->body_get_applied_force(kinematic));
}

TEST_F(Physics2DServerSWTest, BodyStoredValues) {
	RID b = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_set_contacts_reported_depth_treshold(b, 0.25);
	EXPECT_EQ(0.25f, ps->body_get_contacts_reported_depth_treshold(b));
	ps->body_set_max_contacts_reported(b, 4);
	EXPECT_EQ(4, ps->body_get_max_contacts_reported(b));
	ps->body_set_layer_mask(b, 6);
	// The second argument makes no difference to the result: 0 and 0xFFFF both give the mask as it
	// was set.
	EXPECT_EQ(6u, ps->body_get_layer_mask(b, 0));
	EXPECT_EQ(6u, ps->body_get_layer_mask(b, 0xFFFF));

	// The RID of a shape, not of a body. Exceptions are kept as bare RIDs without checking that a
	// body stands behind them.
	RID nobody = ps->shape_create(PS::SHAPE_CIRCLE);
	RID other = ps->body_create(PS::BODY_MODE_RIGID, false);
	ps->body_add_collision_exception(b, other);
	ps->body_add_collision_exception(b, nobody);
	List<RID> exceptions;
	ps->body_get_collision_exceptions(b, &exceptions);
	ASSERT_EQ(2, exceptions.size());
	// The shape's RID was added last but is listed first, so a caller must not expect the order in
	// which exceptions were added.
	EXPECT_EQ(nobody, exceptions.front()->get());
	EXPECT_EQ(other, exceptions.back()->get());
}

// A second server is refused as the singleton and must leave the queries of
// the first one their shape table, also once it is deleted.
TEST_F(Physics2DServerSWTest, ASecondServerLeavesTheFirstOnesQueriesAlone) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID space = make_space();
	make_body(space, PS::BODY_MODE_STATIC, circle, Vector2());
	// The same query object is used before, during and after the second server's life, so only a
	// change to what it relies on could alter its answer.
	Physics2DDirectSpaceState *dss = ps->space_get_direct_state(space);
	ASSERT_TRUE(dss);
	Physics2DDirectSpaceState::ShapeResult results[4];
	// The starting point: one hit, the static body at the origin.
	ASSERT_EQ(dss->intersect_shape(circle, Matrix32(), Vector2(), 0, results, 4), 1);
	{
		OutputCapture out;
		// The plain server class, without init; its constructor alone already reports the taken
		// singleton.
		Physics2DServerSW *second = memnew(Physics2DServerSW);
		EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' singleton!=__null ' is true." });
		EXPECT_EQ(dss->intersect_shape(circle, Matrix32(), Vector2(), 0, results, 4), 1);
		memdelete(second);
	}
	EXPECT_EQ(Physics2DServer::get_singleton(), ps);
	EXPECT_EQ(dss->intersect_shape(circle, Matrix32(), Vector2(), 0, results, 4), 1);
}

// A callback reads the metadata of the very shape of the collider that the
// contact touches: a ball resting on the second shape of a floor body.
TEST_F(Physics2DServerSWTest, ContactNamesTheMetadataOfTheColliderShape) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID slab = make_shape(PS::SHAPE_RECTANGLE, Vector2(10, 1));
	RID space = make_space();
	RID floor = make_body(space, PS::BODY_MODE_STATIC, circle, Vector2(0, 2));
	// Moves shape 0 out of reach, 50 units to the side. Only the slab at index 1 can then be
	// touched, and a lookup with the wrong index would give "far".
	ps->body_set_shape_transform(floor, 0, Matrix32(0, Vector2(50, 0)));
	ps->body_add_shape(floor, slab, Matrix32());
	ps->body_set_shape_metadata(floor, 0, "far");
	ps->body_set_shape_metadata(floor, 1, "slab");
	// The slab's centre is at y = 2 with a half height of 1, so its top is at y = 1, just where
	// the ball of radius 1 ends. Gravity presses the two together during the steps.
	RID ball = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2(0, 0));
	// Gives the ball room to keep up to two contacts for the callback to read.
	ps->body_set_max_contacts_reported(ball, 2);

	ServerCallbackReceiver receiver;
	std::vector<Variant> seen;
	receiver.on_call = [&](const StringName &, const Variant **p_args, int) {
		Physics2DDirectBodyState *state = Object::cast_to<Physics2DDirectBodyState>(*p_args[0]);
		for (int i = 0; i < state->get_contact_count(); i++) {
			EXPECT_EQ(1, state->get_contact_collider_shape(i));
			seen.push_back(state->get_contact_collider_shape_metadata(i));
		}
	};
	ps->body_set_force_integration_callback(ball, &receiver, "_integrate", Variant());
	for (int i = 0; i < 10; i++) {
		ps->step(1.0f / 60);
		ps->flush_queries();
	}
	// Without this check the loop below would pass even if no contact had ever been reported.
	ASSERT_FALSE(seen.empty());
	for (const Variant &v : seen)
		EXPECT_EQ(Variant("slab"), v);
}

TEST_F(Physics2DServerSWTest, ShapeIndexChecksAndMotionWithoutSpace) {
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID b = make_body(RID(), PS::BODY_MODE_RIGID, circle, Vector2());
	// The body has one shape, so only index 0 is valid. These are the nearest wrong indices on
	// either side.
	for (int idx : { -1, 1 }) {
		SCOPED_TRACE(idx);
		OutputCapture out;
		EXPECT_FALSE(ps->body_is_shape_set_as_trigger(b, idx));
		ps->body_set_shape_as_trigger(b, idx, true);
		EXPECT_EQ(RID(), ps->body_get_shape(b, idx));
		// One report from each of the three calls. The body is known, so the lookup adds none.
		EXPECT_EQ(3u, out.errors().size());
	}
	OutputCapture out;
	// The body was made without a space, so there is nothing to test the motion against. The
	// result pointer may be null.
	EXPECT_FALSE(ps->body_test_motion(b, Vector2(1, 0), 0.08, nullptr));
	ASSERT_EQ(1u, out.errors().size());
	EXPECT_EQ("Condition ' !body->get_space() ' is true. returned: false", out.errors()[0]);
}

// ---- joints ---------------------------------------------------------------

TEST_F(Physics2DServerSWTest, JointCreationAndParameters) {
	RID a = ps->body_create(PS::BODY_MODE_RIGID, false);
	RID b = ps->body_create(PS::BODY_MODE_RIGID, false);

	// A pin may be made with one body alone; the empty second RID is not an error here, unlike for
	// a groove.
	RID pin = ps->pin_joint_create(Vector2(1, 1), a, RID());
	ASSERT_TRUE(pin.is_valid());
	EXPECT_EQ(PS::JOINT_PIN, ps->joint_get_type(pin));
	ps->joint_set_param(pin, PS::JOINT_PARAM_MAX_FORCE, 12);
	EXPECT_EQ(12.0f, ps->joint_get_param(pin, PS::JOINT_PARAM_MAX_FORCE));
	{
		OutputCapture out;
		// The joint is found but is not a spring, so the getter reports once and gives 0. That
		// value by itself cannot be told from a spring with zero stiffness.
		EXPECT_EQ(0.0f, ps->damped_string_joint_get_param(pin, PS::DAMPED_STRING_STIFFNESS));
		ASSERT_EQ(1u, out.errors().size());
		EXPECT_EQ("Condition ' j->get_type()!=JOINT_DAMPED_SPRING ' is true. returned: 0", out.errors()[0]);
	}
	{
		OutputCapture out;
		EXPECT_EQ(RID(), ps->groove_joint_create(Vector2(), Vector2(1, 0), Vector2(), a, RID()));
		// The empty RID is first reported by the lookup, then by the groove's own check for its
		// second body.
		ASSERT_EQ(2u, out.errors().size());
		EXPECT_EQ("Condition ' !B ' is true. returned: RID()", out.errors()[1]);
	}
	RID spring = ps->damped_spring_joint_create(Vector2(), Vector2(3, 4), a, b);
	ps->damped_string_joint_set_param(spring, PS::DAMPED_STRING_STIFFNESS, 7);
	EXPECT_EQ(7.0f, ps->damped_string_joint_get_param(spring, PS::DAMPED_STRING_STIFFNESS));
	// The rest length starts as the distance between the two anchors: (0, 0) to (3, 4) is 5.
	EXPECT_EQ(5.0f, ps->damped_string_joint_get_param(spring, PS::DAMPED_STRING_REST_LENGTH));

	// A body joined to itself is refused, for every kind.
	OutputCapture out;
	EXPECT_EQ(RID(), ps->pin_joint_create(Vector2(), a, a));
	EXPECT_EQ(RID(), ps->groove_joint_create(Vector2(), Vector2(1, 0), Vector2(), a, a));
	EXPECT_EQ(RID(), ps->damped_spring_joint_create(Vector2(), Vector2(1, 0), b, b));
	EXPECT_EQ(3u, out.errors().size());
	// Only the pin and the spring from above. A refused joint must not stay in the body's map.
	EXPECT_EQ(2, ps->body(a)->get_constraint_map().size());
}

// ---- refused input --------------------------------------------------------

TEST_F(Physics2DServerSWTest, NonFiniteValuesAreRefusedAndChangeNothing) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	const real_t inf = std::numeric_limits<real_t>::infinity();
	RID circle = make_shape(PS::SHAPE_CIRCLE, 1.0);
	RID space = make_space();
	RID b = make_body(space, PS::BODY_MODE_RIGID, circle, Vector2(1, 2));
	// Has no shape at first, so a refused body_add_shape shows up as a count that is still 0.
	RID other = make_body(space, PS::BODY_MODE_RIGID, RID(), Vector2(5, 2));
	RID area = ps->area_create();
	ps->area_add_shape(area, circle, Matrix32());
	RID joint = ps->damped_spring_joint_create(Vector2(), Vector2(1, 0), b, other);

	// Everything the rows could change, read back after each row.
	auto snapshot = [&]() {
		// Read through the public getters where there is one. No step runs in this test, so a
		// difference between two snapshots can only come from the calls in the rows.
		std::vector<Variant> s;
		s.push_back(ps->body_get_state(b, PS::BODY_STATE_TRANSFORM));
		s.push_back(ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY));
		s.push_back(ps->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY));
		s.push_back(ps->body_get_applied_force(b));
		s.push_back(ps->body_get_applied_torque(b));
		s.push_back(ps->body_get_shape_transform(b, 0));
		s.push_back(ps->body_get_one_way_collision_direction(b));
		s.push_back(ps->body_get_one_way_collision_max_depth(b));
		s.push_back(ps->body_get_contacts_reported_depth_treshold(b));
		s.push_back(ps->body_get_param(b, PS::BODY_PARAM_MASS));
		s.push_back(ps->area_get_transform(area));
		s.push_back(ps->area_get_shape_transform(area, 0));
		s.push_back(ps->area_get_param(space, PS::AREA_PARAM_GRAVITY));
		s.push_back(ps->area_get_param(space, PS::AREA_PARAM_GRAVITY_VECTOR));
		s.push_back(ps->space_get_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP));
		s.push_back(ps->shape_get_custom_solver_bias(circle));
		s.push_back(ps->joint_get_param(joint, PS::JOINT_PARAM_BIAS));
		s.push_back(ps->damped_string_joint_get_param(joint, PS::DAMPED_STRING_STIFFNESS));
		s.push_back(ps->body_get_shape_count(other));
		// Shows whether a refused joint was entered in the body before it was turned down. The
		// count stays at the one spring made above.
		s.push_back(ps->body(other)->get_constraint_map().size());
		return s;
	};
	const std::vector<Variant> before = snapshot();

	// One call with a bad value. Rows that should return something check it inside the call.
	struct Row {
		const char *name;
		std::function<void()> call;
	};
	// One bad component is enough for refusal, as in the impulse (nan, 1). The two groove rows are
	// finite but leave no usable direction: identical end points have length 0, and 1e-30 squared
	// is 1e-60, which becomes 0 in single precision.
	const Row rows[] = {
		{ "transform", [&] { ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Matrix32(0, Vector2(nan, 0))); } },
		{ "velocity", [&] { ps->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(inf, 0)); } },
		{ "spin", [&] { ps->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, nan); } },
		{ "force", [&] { ps->body_set_applied_force(b, Vector2(0, nan)); } },
		{ "torque", [&] { ps->body_set_applied_torque(b, -inf); } },
		{ "impulse", [&] { ps->body_apply_impulse(b, Vector2(), Vector2(nan, 1)); } },
		{ "impulse offset", [&] { ps->body_apply_impulse(b, Vector2(inf, 0), Vector2(0, 1)); } },
		{ "axis velocity", [&] { ps->body_set_axis_velocity(b, Vector2(nan, nan)); } },
		{ "mass", [&] { ps->body_set_param(b, PS::BODY_PARAM_MASS, nan); } },
		{ "shape transform", [&] { ps->body_set_shape_transform(b, 0, Matrix32(nan, Vector2())); } },
		{ "shape added", [&] { ps->body_add_shape(other, circle, Matrix32(0, Vector2(0, inf))); } },
		{ "one way direction", [&] { ps->body_set_one_way_collision_direction(b, Vector2(nan, 1)); } },
		{ "one way depth", [&] { ps->body_set_one_way_collision_max_depth(b, nan); } },
		{ "depth threshold", [&] { ps->body_set_contacts_reported_depth_treshold(b, inf); } },
		{ "area transform", [&] { ps->area_set_transform(area, Matrix32(0, Vector2(nan, 0))); } },
		{ "area shape transform", [&] { ps->area_set_shape_transform(area, 0, Matrix32(inf, Vector2())); } },
		{ "gravity", [&] { ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, nan); } },
		{ "gravity vector", [&] { ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, inf)); } },
		{ "space parameter", [&] { ps->space_set_param(space, PS::SPACE_PARAM_BODY_TIME_TO_SLEEP, nan); } },
		{ "solver bias", [&] { ps->shape_set_custom_solver_bias(circle, nan); } },
		{ "joint bias", [&] { ps->joint_set_param(joint, PS::JOINT_PARAM_BIAS, inf); } },
		{ "spring stiffness", [&] { ps->damped_string_joint_set_param(joint, PS::DAMPED_STRING_STIFFNESS, nan); } },
		{ "pin position", [&] { EXPECT_EQ(RID(), ps->pin_joint_create(Vector2(nan, 0), other, RID())); } },
		{ "groove of no length", [&] { EXPECT_EQ(RID(), ps->groove_joint_create(Vector2(1, 2), Vector2(1, 2), Vector2(), b, other)); } },
		{ "groove too short for a direction", [&] { EXPECT_EQ(RID(), ps->groove_joint_create(Vector2(), Vector2(1e-30f, 0), Vector2(), b, other)); } },
		{ "motion", [&] { EXPECT_FALSE(ps->body_test_motion(b, Vector2(nan, 0), 0.08, nullptr)); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		OutputCapture out;
		row.call();
		// Exactly one report for each refused call, so the check is not repeated deeper down.
		EXPECT_EQ(1u, out.errors().size());
		EXPECT_TRUE(before == snapshot());
	}
}

} // namespace

// ---- results that repeat ----------------------------------------------------

namespace {

// A small pyramid of 12-px boxes tumbling down a tilted floor: plenty of
// pairs made and dropped, islands joining and parting.
std::vector<RID> build_tumbling_pyramid(Physics2DServerSW *p_ps, RID p_space, RID p_box, RID p_floor) {
	// The floor is entry 0 and the boxes follow in the order they were made. Two builds can
	// therefore be compared index by index.
	std::vector<RID> bodies;
	RID floor = p_ps->body_create(PS::BODY_MODE_STATIC, false);
	p_ps->body_add_shape(floor, p_floor, Matrix32());
	p_ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Matrix32(0.2, Vector2(0, 20)));
	p_ps->body_set_space(floor, p_space);
	bodies.push_back(floor);
	// Rows of 8, 7, and so on down to 1 box: 36 boxes and the floor, 37 bodies in all.
	for (int row = 0; row < 8; row++) {
		for (int i = 0; i < 8 - row; i++) {
			RID b = p_ps->body_create(PS::BODY_MODE_RIGID, false);
			p_ps->body_add_shape(b, p_box, Matrix32());
			p_ps->body_set_param(b, PS::BODY_PARAM_FRICTION, 0.6);
			// Centres stand 25 apart, while a box with half extents of 12 is 24 wide, so
			// neighbours start about 1 unit apart. The bottom row runs from x = -87.5 to 87.5, and
			// the top box sits at 0. Each row is turned 0.05 radians further than the one below.
			p_ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Matrix32(0.05 * row, Vector2((i - (7 - row) * 0.5f) * 25, -12 - row * 25)));
			p_ps->body_set_space(b, p_space);
			bodies.push_back(b);
		}
	}
	return bodies;
}

// Sets the contact parameters itself, so that spaces being compared use equal values. Unlike
// make_space it leaves the damping at its default.
RID make_game_space(Physics2DServerSW *p_ps) {
	RID space = p_ps->space_create();
	p_ps->space_set_active(space, true);
	p_ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98);
	p_ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
	p_ps->space_set_param(space, PS::SPACE_PARAM_CONTACT_RECYCLE_RADIUS, 1.0);
	p_ps->space_set_param(space, PS::SPACE_PARAM_CONTACT_MAX_SEPARATION, 1.5);
	p_ps->space_set_param(space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION, 0.3);
	return space;
}

} // namespace

// Nothing the solver or the broad phase walks is ordered by address: the
// same scene steps to the same bits in a fresh space and in one built over
// a heap that another scene has churned and left in pieces.
TEST_F(Physics2DServerSWTest, TheSameSceneGivesTheSameBitsWhateverTheHeapHolds) {
	RID box = ps->shape_create(PS::SHAPE_RECTANGLE);
	ps->shape_set_data(box, Vector2(12, 12));
	RID floor = ps->shape_create(PS::SHAPE_RECTANGLE);
	ps->shape_set_data(floor, Vector2(400, 8));

	RID first_space = make_game_space(ps);
	std::vector<RID> first = build_tumbling_pyramid(ps, first_space, box, floor);

	// A scene stepped and freed body by body, every other one first, with
	// blocks of many sizes held across it: the second scene's objects and
	// pairs land in the holes, in an address order of the heap's choosing.
	std::vector<std::unique_ptr<char[]>> held;
	// The first scene is already built but must not move while the other one runs; both have to
	// start their 240 steps from the same state.
	ps->space_set_active(first_space, false);
	RID churn_space = make_game_space(ps);
	std::vector<RID> churn = build_tumbling_pyramid(ps, churn_space, box, floor);
	for (int s = 0; s < 30; s++) {
		ps->step(1.0f / 60);
		// Sizes from 16 to 256 bytes, allocated between steps, so that they settle among the pairs
		// and contacts the scene is making.
		held.emplace_back(new char[16 + 24 * (s % 11)]);
	}
	for (size_t i = 0; i < churn.size(); i += 2)
		ps->free(churn[i]);
	for (size_t i = 1; i < churn.size(); i += 2)
		ps->free(churn[i]);
	ps->free(churn_space);
	ps->space_set_active(first_space, true);
	// Releases 10 of the 30 blocks before the second build; the others stay until the test ends
	// and keep the heap broken up.
	for (size_t i = 0; i < held.size(); i += 3)
		held[i].reset();

	RID second_space = make_game_space(ps);
	std::vector<RID> second = build_tumbling_pyramid(ps, second_space, box, floor);

	// Both spaces are active now and advance in the same calls, so they get the same number of
	// steps of the same length.
	for (int s = 0; s < 240; s++)
		ps->step(1.0f / 60);

	int moved = 0;
	for (size_t i = 0; i < first.size(); i++) {
		SCOPED_TRACE(i);
		Matrix32 a = ps->body_get_state(first[i], PS::BODY_STATE_TRANSFORM);
		Matrix32 b = ps->body_get_state(second[i], PS::BODY_STATE_TRANSFORM);
		for (int k = 0; k < 3; k++) {
			// Equality without a tolerance is the point: a different order of solving would show
			// first in the last bits, then grow as the boxes collide.
			EXPECT_EQ(a.elements[k].x, b.elements[k].x) << k;
			EXPECT_EQ(a.elements[k].y, b.elements[k].y) << k;
		}
		Vector2 va = ps->body_get_state(first[i], PS::BODY_STATE_LINEAR_VELOCITY);
		Vector2 vb = ps->body_get_state(second[i], PS::BODY_STATE_LINEAR_VELOCITY);
		EXPECT_EQ(va.x, vb.x);
		EXPECT_EQ(va.y, vb.y);
		moved += a.elements[2].x > 30;
	}
	EXPECT_GT(moved, 5); // the scene did tumble
}

namespace {

// Where every body of the pyramid ends, and how fast it moves then.
struct ServerSWPileState {
	Matrix32 xform;
	Vector2 linear;
	real_t angular;
};

// The pyramid stepped alone, then freed with its space and shapes. With
// p_box_data_last the boxes are placed before their shape has its data:
// setting it then moves them all, and makes their first pairs, at once, in
// the order the shape walks its owners.
std::vector<ServerSWPileState> run_server_pile(Physics2DServerSW *p_ps, bool p_box_data_last) {
	RID box = p_ps->shape_create(PS::SHAPE_RECTANGLE);
	if (!p_box_data_last)
		p_ps->shape_set_data(box, Vector2(12, 12));
	RID floor = p_ps->shape_create(PS::SHAPE_RECTANGLE);
	p_ps->shape_set_data(floor, Vector2(400, 8));
	RID space = make_game_space(p_ps);
	std::vector<RID> bodies = build_tumbling_pyramid(p_ps, space, box, floor);
	// The bodies are already in the space, so this one call gives all 36 boxes their extent, by
	// way of the shape's list of owners.
	if (p_box_data_last)
		p_ps->shape_set_data(box, Vector2(12, 12));

	for (int s = 0; s < 120; s++)
		p_ps->step(1.0f / 60);

	std::vector<ServerSWPileState> out;
	for (const RID &b : bodies) {
		// Each body is read just before it is freed. No step runs in between, so freeing the
		// earlier ones does not change what the later ones give.
		out.push_back({ p_ps->body_get_state(b, PS::BODY_STATE_TRANSFORM), p_ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY), p_ps->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY) });
		p_ps->free(b);
	}
	// Everything this run registered is released again, so a second run begins with the same
	// contents in the server and differs only in addresses.
	p_ps->free(space);
	p_ps->free(box);
	p_ps->free(floor);
	return out;
}

} // namespace

// The same pyramid, built again in the same server after blocks of many
// sizes were freed in a scrambled order (some kept): its objects land at
// other addresses, in another order of addresses.
TEST_F(Physics2DServerSWTest, APileGivesTheSameBitsWhereverTheHeapPutsIt) {
	for (bool box_data_last : { false, true }) {
		SCOPED_TRACE(box_data_last);
		// The two runs follow one another and never share the server, unlike the scenes of the
		// test above.
		std::vector<ServerSWPileState> first = run_server_pile(ps, box_data_last);

		std::vector<void *> kept;
		std::vector<void *> blocks;
		// A fixed seed gives the same block sizes each time the test runs. The multiplication
		// wraps modulo 2^32, which is well defined for unsigned numbers.
		uint32_t seed = 12345;
		for (int i = 0; i < 6000; i++) {
			seed = seed * 1664525u + 1013904223u;
			// Sizes from 16 to 2063 bytes. The shift passes over the lowest bits, which vary with
			// a very short period in a generator of this kind.
			blocks.push_back(malloc(16 + (seed >> 8) % 2048));
		}
		for (size_t i = 0; i < blocks.size(); i++) {
			// 7919 and 6000 have no common factor, so k takes each index exactly once, in jumps:
			// 0, 7919 - 6000 = 1919, 3838 and so on. No block is freed twice or missed.
			size_t k = (i * 7919) % blocks.size();
			// One block in five is kept, 1200 of 6000, so that the freed ones cannot all merge
			// into one large area. free here is the C library's, not the server's.
			if (k % 5 == 0)
				kept.push_back(blocks[k]);
			else
				free(blocks[k]);
		}
		std::vector<ServerSWPileState> second = run_server_pile(ps, box_data_last);
		// Released only after the second run, as the gaps between them have to last while it
		// allocates.
		for (void *p : kept)
			free(p);

		ASSERT_EQ(second.size(), first.size());
		int moved = 0;
		for (size_t i = 0; i < first.size(); i++) {
			SCOPED_TRACE(i);
			for (int k = 0; k < 3; k++) {
				EXPECT_EQ(second[i].xform.elements[k].x, first[i].xform.elements[k].x) << k;
				EXPECT_EQ(second[i].xform.elements[k].y, first[i].xform.elements[k].y) << k;
			}
			EXPECT_EQ(second[i].linear.x, first[i].linear.x);
			EXPECT_EQ(second[i].linear.y, first[i].linear.y);
			EXPECT_EQ(second[i].angular, first[i].angular);
			moved += first[i].xform.elements[2].x > 30;
		}
		EXPECT_GT(moved, 5); // the scene did tumble
	}
}

// Spaces made after others were freed take the lower addresses: the
// callbacks still come space by space in the order the spaces were made.
TEST_F(Physics2DServerSWTest, SpacesAreAskedForTheirCallbacksInTheOrderTheyWereMade) {
	std::vector<RID> spaces;
	for (int i = 0; i < 6; i++)
		spaces.push_back(ps->space_create());
	// Leaves the spaces made second, fourth and sixth, with three gaps that the new spaces may
	// fill.
	for (int i = 0; i < 6; i += 2)
		ps->free(spaces[i]);
	// Lists the remaining spaces by age and then appends the new ones, so an index in kept is also
	// the place in the order of creation.
	std::vector<RID> kept = { spaces[1], spaces[3], spaces[5] };
	for (int i = 0; i < 3; i++)
		kept.push_back(ps->space_create());

	ServerCallbackReceiver receiver;
	std::vector<int> order;
	receiver.on_call = [&](const StringName &, const Variant **p_args, int p_argcount) {
		ASSERT_EQ(2, p_argcount);
		// The user data is the index of the space, so the list records which space was served
		// when.
		order.push_back(*p_args[1]);
	};
	RID ball = make_shape(PS::SHAPE_CIRCLE, 4);
	for (int i = 0; i < (int)kept.size(); i++) {
		ps->space_set_active(kept[i], true);
		RID b = make_body(kept[i], PS::BODY_MODE_RIGID, ball, Vector2());
		ps->body_set_force_integration_callback(b, &receiver, "_integrate", i);
	}
	ps->step(1.0f / 60);
	ps->flush_queries();

	// Each space is served once. An order by address could put the new spaces, numbers 3 to 5,
	// before the older ones.
	EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
}
