/*************************************************************************/
/*  test_register_server_types.cpp                                       */
/*************************************************************************/
// Start-up publishing of the servers' singletons.

#include "servers/register_server_types.h"

#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/audio/audio_server_sw.h"
#include "servers/fake_visual_server.h"
#include "servers/physics/fake_physics_server.h"
#include "servers/physics_2d/fake_physics_2d_server.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using varlo_test::str;

} // namespace

// What gets published is settled when register_server_types() runs, by the singleton pointer of
// that moment. Two doubles are alive here, and the checks against &wrapper show that raster, whose
// place it took, appears under neither name.
TEST(RegisterServerTypes, PublishesTheVisualServerUnderBothNames) {
	// The store has to exist before register_server_types() writes into it, and it is deleted
	// while both servers, which are locals, are still alive. Its entries are plain pointers, so in
	// this order they do not outlive their targets.
	Globals *globals = memnew(Globals);
	FakeVisualServer raster;
	// The wrapper is constructed last and so is the singleton scripts get.
	FakeVisualServer wrapper;

	register_server_types();

	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	ASSERT_EQ(published.size(), 2);
	EXPECT_EQ(str(published.front()->get().name), "VisualServer");
	EXPECT_EQ(published.front()->get().ptr, &wrapper);
	EXPECT_EQ(str(published.back()->get().name), "VS");
	EXPECT_EQ(published.back()->get().ptr, &wrapper);
	EXPECT_EQ(globals->get_singleton_object("VS"), globals->get_singleton_object("VisualServer"));

	unregister_server_types();
	// The list is emptied before it is filled again, so that the 2 counts the second reading
	// alone. It shows that unregistering leaves the published entries in the store.
	published.clear();
	globals->get_singletons(&published);
	EXPECT_EQ(published.size(), 2);

	memdelete(globals);
}

// A server that does not exist gets no entry, not one with a null pointer: there is no 3D physics
// or sound server here, and the list has just four names. Comparing whole vectors checks the order
// too.
TEST(RegisterServerTypes, PublishesThe2DPhysicsServerUnderBothNamesAfterTheVisualServer) {
	Globals *globals = memnew(Globals);
	FakeVisualServer vs;
	FakePhysics2DServer ps2d;

	register_server_types();

	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	std::vector<std::string> names;
	for (List<Globals::Singleton>::Element *E = published.front(); E; E = E->next())
		names.push_back(str(E->get().name));
	EXPECT_EQ((std::vector<std::string>{ "VisualServer", "VS", "Physics2DServer", "PS2D" }), names);
	EXPECT_EQ(globals->get_singleton_object("Physics2DServer"), &ps2d);
	EXPECT_EQ(globals->get_singleton_object("PS2D"), &ps2d);

	unregister_server_types();
	memdelete(globals);
}

TEST(RegisterServerTypes, PublishesThe3DPhysicsServerUnderBothNamesBeforeThe2DOne) {
	Globals *globals = memnew(Globals);
	FakeVisualServer vs;
	FakePhysicsServer ps;
	FakePhysics2DServer ps2d;

	register_server_types();

	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	std::vector<std::pair<std::string, const Object *>> got;
	for (List<Globals::Singleton>::Element *E = published.front(); E; E = E->next())
		got.push_back({ str(E->get().name), E->get().ptr });
	const std::vector<std::pair<std::string, const Object *>> expected = {
		{ "VisualServer", &vs },
		{ "VS", &vs },
		{ "PhysicsServer", &ps },
		{ "PS", &ps },
		{ "Physics2DServer", &ps2d },
		{ "PS2D", &ps2d },
	};
	EXPECT_EQ(got, expected);
	EXPECT_EQ(globals->get_singleton_object("PhysicsServer"), &ps);
	EXPECT_EQ(globals->get_singleton_object("PS"), &ps);
	// Nothing of the 3D server is touched by publishing it.
	EXPECT_TRUE(ps.calls.empty());

	unregister_server_types();
	memdelete(globals);
}

// No Globals is made here, so the null check in register_server_types() reports. The comparison is
// with the whole list of messages, so a second one from going on without a store would fail it.
TEST(RegisterServerTypes, WithoutSettingsStoreReportsAndPublishesNothing) {
	FakeVisualServer vs;
	varlo_test::OutputCapture cap;
	register_server_types();
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !globals ' is true." });
}

// The missing store prevents publishing but not the registration of the classes. The message it
// causes is caught here and not checked; the test above does that.
TEST(RegisterServerTypes, RegistersThePhysicsQueryClassesWithoutAServer) {
	FakeVisualServer vs;
	varlo_test::OutputCapture cap; // no settings store: only the classes
	register_server_types();
	// Neither physics server exists: the classes need none.
	ASSERT_EQ(Physics2DServer::get_singleton(), nullptr);
	ASSERT_EQ(PhysicsServer::get_singleton(), nullptr);
	struct Row {
		const char *name;
		bool can_instance;
	};
	// can_instance tells whether a class can be created by name: true for the two parameter
	// classes, false for the states, spaces and results.
	const Row rows[] = {
		{ "Physics2DDirectBodyState", false },
		{ "Physics2DDirectSpaceState", false },
		{ "Physics2DShapeQueryResult", false },
		{ "Physics2DTestMotionResult", false },
		{ "Physics2DShapeQueryParameters", true },
		{ "PhysicsDirectBodyState", false },
		{ "PhysicsDirectSpaceState", false },
		{ "PhysicsShapeQueryResult", false },
		{ "PhysicsShapeQueryParameters", true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_TRUE(ObjectTypeDB::type_exists(row.name));
		EXPECT_EQ(ObjectTypeDB::can_instance(row.name), row.can_instance);
	}
	EXPECT_TRUE(ObjectTypeDB::has_method("Physics2DShapeQueryParameters", "set_exclude", true));
	EXPECT_TRUE(ObjectTypeDB::has_method("Physics2DDirectSpaceState", "intersect_ray", true));
	EXPECT_TRUE(ObjectTypeDB::has_method("PhysicsShapeQueryParameters", "set_exclude", true));
	EXPECT_TRUE(ObjectTypeDB::has_method("PhysicsDirectSpaceState", "intersect_ray", true));
}

TEST(RegisterServerTypes, PublishesTheSoundServersAfterTheVisualServer) {
	Globals *globals = memnew(Globals);
	FakeVisualServer vs;
	// The audio server is given the address of this local, so the store must outlive it. That
	// holds because audio is deleted by hand below, before the scope ends.
	SampleManagerMallocSW store;
	AudioServerSW *audio = memnew(AudioServerSW(&store));
	SpatialSoundServerSW *ss = memnew(SpatialSoundServerSW);
	SpatialSound2DServerSW *ss2d = memnew(SpatialSound2DServerSW);

	register_server_types();

	List<Globals::Singleton> published;
	globals->get_singletons(&published);
	std::vector<std::string> names;
	for (List<Globals::Singleton>::Element *E = published.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
		// Picks the server by name. An 'A' means audio; "SpatialSoundServer" and "SS" are matched
		// in full because the 2D names begin with 'S' as well; what is left with an 'S' is 2D, and
		// the rest is the visual server. "SS2D", for example, fails both full matches and falls to
		// ss2d.
		const Object *expected = names.back()[0] == 'A' ? (Object *)audio : names.back() == "SpatialSoundServer" || names.back() == "SS" ? (Object *)ss
				: names.back()[0] == 'S'                                                                                                 ? (Object *)ss2d
																																		 : (Object *)&vs;
		EXPECT_EQ(E->get().ptr, expected) << names.back();
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "VisualServer", "VS", "AudioServer", "AS", "SpatialSoundServer", "SS", "SpatialSound2DServer", "SS2D" }));

	unregister_server_types();
	memdelete(ss2d);
	memdelete(ss);
	memdelete(audio);
	memdelete(globals);
}
