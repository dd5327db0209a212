/*************************************************************************/
/*  test_sample_player_2d.cpp                                            */
/*************************************************************************/
// The 2D positional players in a tree over the 2D positional sound server
// (never started, so no thread runs): the source they own while inside the
// tree, the parameters and polyphony it gets, and the voices plays return.

#include "scene/2d/sample_player_2d.h"

#include "scene/fake_server_tree_test_util.h"
#include "scene/resources/sample_test_env.h"
#include "servers/spatial_sound_2d/spatial_sound_2d_server_sw.h"

namespace {

// Shows the source the node owns.
class SourcePlayer2D : public SamplePlayer2D {
	OBJ_TYPE(SourcePlayer2D, SamplePlayer2D);

public:
	using SoundPlayer2D::get_source_rid;
};

// The audio server works on store, which as a member outlives it. The servers are created before
// the tree and deleted after it, because the world and the players hold sound resources in them.
struct SamplePlayer2DTest : public FakeServerTreeTest {
	SampleManagerMallocSW store;
	AudioServerSW *audio = nullptr;
	SpatialSound2DServerSW *ss = nullptr;
	Ref<SampleLibrary> lib;

	SamplePlayer2DTest() :
			FakeServerTreeTest(4096) {}
	void SetUp() override {
		// Before the tree, whose world makes its sound space at once.
		audio = memnew(AudioServerSW(&store));
		ss = memnew(SpatialSound2DServerSW);
		FakeServerTreeTest::SetUp();
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		Ref<Sample> s = memnew(Sample);
		s->create(Sample::FORMAT_PCM16, false, 100);
		s->set_mix_rate(22050);
		// The only sample in the library; a play of any other name has nothing to find.
		lib->add_sample("boom", s);
	}
	void TearDown() override {
		// The library goes first, while the servers that hold its sample data still exist.
		lib = Ref<SampleLibrary>();
		FakeServerTreeTest::TearDown();
		memdelete(ss);
		memdelete(audio);
	}
};

TEST_F(SamplePlayer2DTest, SourceLivesInTheTreeWithTheStoredParams) {
	SourcePlayer2D *player = memnew(SourcePlayer2D);
	// One value per parameter, in enum order, each different so that swapped parameters would
	// show.
	const float values[] = { -6, 2, 32, 4096, 0.5 };
	for (int i = 0; i < 5; i++)
		player->set_param(SoundPlayer2D::Param(i), values[i]);
	player->set_pos(Point2(10, 20));
	// Outside the tree there is no source, so the node itself has to keep the parameters and the
	// position.
	EXPECT_FALSE(player->get_source_rid().is_valid());

	root()->add_child(player);
	const RID first = player->get_source_rid();
	ASSERT_TRUE(first.is_valid());
	// The same index is cast to the player's and to the server's enum, so the first five entries
	// of both must stay in the same order.
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(ss->source_get_param(first, SpatialSound2DServer::SourceParam(i)), values[i]) << i;
	EXPECT_EQ(ss->source_get_transform(first).get_origin(), Point2(10, 20));
	EXPECT_EQ(ss->source_get_polyphony(first), 1);

	root()->remove_child(player);
	EXPECT_FALSE(player->get_source_rid().is_valid());
	// Set while no source exists; it must be stored and reach the new source on entering.
	player->set_param(SoundPlayer2D::PARAM_VOLUME_DB, -12);
	root()->add_child(player);
	// Leaving the tree gives up the source, so an RID kept from before must not be reused.
	EXPECT_NE(player->get_source_rid(), first);
	EXPECT_EQ(ss->source_get_param(player->get_source_rid(), SpatialSound2DServer::SOURCE_PARAM_VOLUME_DB), -12.0f);

	varlo_test::OutputCapture cap;
	// Valid parameters are 0 to 4. Both 5 and -1 are reported, and the getter then returns 0.
	EXPECT_EQ(player->get_param(SoundPlayer2D::Param(5)), 0);
	player->set_param(SoundPlayer2D::Param(-1), 3);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>{ "Index p_param out of size (PARAM_MAX).", "Index p_param out of size (PARAM_MAX)." }));
	root()->remove_child(player);
	memdelete(player);
}

TEST_F(SamplePlayer2DTest, PlaysRotateOverThePolyphony) {
	SamplePlayer2D *player = memnew(SamplePlayer2D);
	player->set_sample_library(lib);
	varlo_test::OutputCapture cap;
	// Playing outside the tree is refused through the return value alone, without an error.
	EXPECT_EQ(player->play("boom"), int(SamplePlayer2D::INVALID_VOICE));
	EXPECT_FALSE(player->is_voice_active(0));
	EXPECT_EQ(cap.errors(), std::vector<std::string>());

	root()->add_child(player);
	// With the default polyphony of 1 each play takes voice 0 again.
	EXPECT_EQ(player->play("boom"), 0);
	EXPECT_EQ(player->play("boom"), 0);
	player->set_polyphony(4);
	// The rotation goes on from the last voice used, 0, and wraps after 3; the fifth play takes
	// voice 1 again.
	const int order[] = { 1, 2, 3, 0, 1 };
	for (int v : order)
		EXPECT_EQ(player->play("boom"), v);
	// An unknown name is refused silently too: the error list checked below holds only the
	// polyphony message.
	EXPECT_EQ(player->play("nothing"), int(SamplePlayer2D::INVALID_VOICE));
	EXPECT_TRUE(player->is_voice_active(1));
	player->set("play/play", "");
	EXPECT_FALSE(player->is_voice_active(1));
	player->set("play/play", "boom");
	EXPECT_EQ(String(player->get("play/play")), "boom");

	// The accepted range is 0 to 64; a rejected count leaves the previous 4 in place.
	player->set_polyphony(65);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_voice_count<0 || p_voice_count>64 ' is true." });
	EXPECT_EQ(player->get_polyphony(), 4);
	root()->remove_child(player);
	memdelete(player);
}

} // namespace
