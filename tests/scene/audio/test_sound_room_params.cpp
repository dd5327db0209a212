/*************************************************************************/
/*  test_sound_room_params.cpp                                           */
/*************************************************************************/
// The room node over the 3D positional sound server (never started): what
// reaches the default room of the root world's space, and what stays on
// the node below a Room or outside the tree.

#include "scene/audio/sound_room_params.h"

#include "scene/3d/room_instance.h"
#include "scene/fake_server_tree_test_util.h"
#include "scene/main/viewport.h"
#include "scene/resources/sample_test_env.h"
#include "scene/resources/world.h"
#include "servers/audio/audio_test_samples.h"
#include "servers/spatial_sound/spatial_sound_server_sw.h"
#include "support/main_thread_scope.h"
#include "support/test_env.h"

namespace {

// Runs a room node in a real scene tree with an audio server and a positional sound server beside
// it, and compares what the node stores with what the server holds for the root world's room. Each
// test changes the node, then reads the server through space(). The servers are plain members'
// pointers, so SetUp and TearDown must keep their order: servers first in, last out.
struct SoundRoomParamsTest : public FakeServerTreeTest {
	SampleManagerMallocSW store;
	AudioServerSW *audio = nullptr;
	SpatialSoundServerSW *ss = nullptr;

	SoundRoomParamsTest() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		// Both servers exist before the base class makes the tree, because the root's world takes
		// its sound space from the positional server.
		audio = memnew(AudioServerSW(&store));
		ss = memnew(SpatialSoundServerSW);
		FakeServerTreeTest::SetUp();
	}
	void TearDown() override {
		// The tree goes first, so that whatever its world and nodes release still finds both
		// servers.
		FakeServerTreeTest::TearDown();
		memdelete(ss);
		memdelete(audio);
	}
	// Looked up through the root on each call, so it is usable only between SetUp and TearDown.
	RID space() { return tree->get_root()->find_world()->get_sound_space(); }
};

TEST_F(SoundRoomParamsTest, EnteringPushesEverythingAndChangesFollow) {
	SoundRoomParams *node = memnew(SoundRoomParams);
	// Indexed by Params value: reordering the enumeration means reordering this row. Index 11 is
	// the first one refused further down.
	const float defaults[] = { 1, 1, 1, 0, 0, 0, 1, 5000, -24, 1, 0 };
	for (int i = 0; i < 11; i++)
		EXPECT_EQ(node->get_param(SoundRoomParams::Params(i)), defaults[i]) << i;
	EXPECT_EQ(node->get_reverb_mode(), SoundRoomParams::REVERB_HALL);
	node->set_param(SoundRoomParams::PARAM_ATTENUATION_HF_CUTOFF, 1234);
	node->set_reverb_mode(SoundRoomParams::REVERB_SMALL);
	node->set_force_params_to_all_sources(true);
	// The node already stores 1234, but outside the tree it has no room to write to, so the server
	// still shows its own 5000.
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_ATTENUATION_HF_CUTOFF), 5000.0f);

	// Entering happens inside add_child, so the stored values can be read from the server without
	// flushing the message queue.
	root()->add_child(node);
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_ATTENUATION_HF_CUTOFF), 1234.0f);
	EXPECT_EQ(ss->room_get_reverb(space()), SpatialSoundServer::ROOM_REVERB_SMALL);
	EXPECT_TRUE(ss->room_is_forcing_params_to_all_sources(space()));
	node->set_param(SoundRoomParams::PARAM_DOPPLER_FACTOR, 3);
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_DOPPLER_FACTOR), 3.0f);

	// Leaving undoes nothing; later changes stay on the node.
	root()->remove_child(node);
	node->set_param(SoundRoomParams::PARAM_DOPPLER_FACTOR, 7);
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_DOPPLER_FACTOR), 3.0f);
	EXPECT_EQ(node->get_param(SoundRoomParams::PARAM_DOPPLER_FACTOR), 7.0f);

	varlo_test::OutputCapture cap;
	// Each index lies just outside its range: 4 and 11 are one past the end, -1 is one below the
	// start. The setters change nothing and the getter falls back to 0.
	node->set_reverb_mode(SoundRoomParams::Reverb(4));
	node->set_param(SoundRoomParams::Params(11), 1);
	EXPECT_EQ(node->get_param(SoundRoomParams::Params(-1)), 0);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_mode out of size (4).", "Index p_param out of size (PARAM_MAX).", "Index p_param out of size (PARAM_MAX)." }));
	EXPECT_EQ(node->get_reverb_mode(), SoundRoomParams::REVERB_SMALL);
	// A removed node belongs to the test again; the tree's teardown would not free it.
	memdelete(node);
}

TEST_F(SoundRoomParamsTest, BelowARoomNothingReachesTheServer) {
	Room *r = memnew(Room);
	SoundRoomParams *node = memnew(SoundRoomParams);
	// Set before entering, while the reverb mode below is set after it, so both the push on entry
	// and the later change are covered.
	node->set_param(SoundRoomParams::PARAM_PITCH_SCALE, 4);
	r->add_child(node);
	root()->add_child(r);
	node->set_reverb_mode(SoundRoomParams::REVERB_SMALL);
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_PITCH_SCALE), 1.0f);
	EXPECT_EQ(ss->room_get_reverb(space()), SpatialSoundServer::ROOM_REVERB_HALL);
	root()->remove_child(r);
	// Frees the node too, as a child of the room.
	memdelete(r);
}

// Main thread only, as the positional server is: from another thread every
// operation refuses with its report, and the node and its room are as they
// were.
TEST_F(SoundRoomParamsTest, OperationsRefuseOtherThreads) {
	SoundRoomParams *node = memnew(SoundRoomParams);
	root()->add_child(node);
	using varlo_audio_samples::main_thread_refusal;
	{
		// Lasts to the end of the block. The checks after it call the node's getters again, which
		// would be refused in here.
		varlo_test::MainThreadScope elsewhere(varlo_test::MainThreadScope::other_than_caller());
		// The refused getters answer fixed fallbacks, not the node's state: 0 where the pitch
		// scale is 1, and REVERB_SMALL where the mode is still the hall.
		varlo_test::expect_report_lines({
				{ "set_param", [&] { node->set_param(SoundRoomParams::PARAM_PITCH_SCALE, 2); }, { main_thread_refusal("set_param") } },
				{ "get_param", [&] { node->get_param(SoundRoomParams::PARAM_PITCH_SCALE); }, { main_thread_refusal("get_param", "0") } },
				{ "set_reverb_mode", [&] { node->set_reverb_mode(SoundRoomParams::REVERB_SMALL); }, { main_thread_refusal("set_reverb_mode") } },
				{ "get_reverb_mode", [&] { node->get_reverb_mode(); }, { main_thread_refusal("get_reverb_mode", "REVERB_SMALL") } },
				{ "set_force_params_to_all_sources", [&] { node->set_force_params_to_all_sources(true); }, { main_thread_refusal("set_force_params_to_all_sources") } },
				{ "is_forcing_params_to_all_sources", [&] { node->is_forcing_params_to_all_sources(); }, { main_thread_refusal("is_forcing_params_to_all_sources", "false") } },
		});
	}
	// Every refused setter asked for something other than the default (2, small, true), so a call
	// that got through would show here.
	EXPECT_EQ(node->get_param(SoundRoomParams::PARAM_PITCH_SCALE), 1.0f);
	EXPECT_EQ(ss->room_get_param(space(), SpatialSoundServer::ROOM_PARAM_PITCH_SCALE), 1.0f);
	EXPECT_EQ(ss->room_get_reverb(space()), SpatialSoundServer::ROOM_REVERB_HALL);
	EXPECT_FALSE(ss->room_is_forcing_params_to_all_sources(space()));
	root()->remove_child(node);
	memdelete(node);
}

} // namespace
