/*************************************************************************/
/*  test_video_player.cpp                                                */
/*************************************************************************/
// VideoPlayer over a stream of its own that hands out known frames: what it
// asks of the stream per idle frame, the texture and minimum size it gets
// from the first frame, and its pause and volume handling.

#include "scene/gui/video_player.h"

#include "scene/fake_server_tree_test_util.h"

namespace {

// Frames of 4 x 2 pixels; records the calls and the idle steps it is given.
class FrameStream : public VideoStream {
	OBJ_TYPE(FrameStream, VideoStream);

public:
	std::string calls;
	std::vector<float> steps;
	// Starts true so that the later check for false passes only if set_stream() itself turned
	// looping off.
	bool playing = false, paused = false, loop = true;
	int popped = 0;

	virtual void stop() override {
		calls += "stop ";
		playing = false;
	}
	virtual void play() override {
		calls += "play ";
		playing = true;
	}
	virtual bool is_playing() const override { return playing; }
	// Not written to calls, so the exact call strings compared below hold just play and stop.
	virtual void set_paused(bool p) override { paused = p; }
	virtual bool is_paused(bool) const override { return paused; }
	virtual void set_loop(bool p) override { loop = p; }
	virtual bool has_loop() const override { return loop; }
	virtual float get_length() const override { return 10; }
	virtual float get_pos() const override { return 2.5; }
	virtual void seek_pos(float) override {}
	// Stays at 1 however often pop_frame() runs, so a caller popping until nothing is pending
	// would never finish.
	virtual int get_pending_frame_count() const override { return 1; }
	// Gives the texture its 4 x 2 size, from which the player's minimum size follows.
	virtual void pop_frame(Ref<ImageTexture> p_tex) override {
		popped++;
		p_tex->create_from_image(peek_frame());
	}
	virtual Image peek_frame() const override {
		Image img;
		img.create(4, 2, false, Image::FORMAT_RGBA);
		return img;
	}
	virtual void set_audio_track(int) override {}
	virtual void update(float p_delta) override { steps.push_back(p_delta); }
};

struct VideoPlayerTest : public FakeServerTreeTest {
	VideoPlayerTest() :
			FakeServerTreeTest(1 << 16) {}
};

TEST_F(VideoPlayerTest, FirstFrameSizesTheControlWithoutExpand) {
	for (bool expand : { false, true }) {
		SCOPED_TRACE(expand);
		VideoPlayer *player = memnew(VideoPlayer);
		player->set_expand(expand);
		Ref<FrameStream> s = memnew(FrameStream);
		player->set_stream(s);
		EXPECT_FALSE(s->loop);
		root()->add_child(player);
		EXPECT_EQ(player->get_minimum_size(), Size2());
		player->play();
		tree->idle(0.25);
		tree->idle(0.5);
		// Both deltas are exact in binary floating point, so comparing them with == is sound; the
		// order shows one update per idle step.
		EXPECT_EQ(s->steps, (std::vector<float>{ 0.25, 0.5 }));
		EXPECT_EQ(s->popped, 2);
		EXPECT_EQ(player->get_minimum_size(), expand ? Size2() : Size2(4, 2));
		EXPECT_EQ(player->get_stream_pos(), 2.5f);

		// A new stream gets a new, empty texture and is not started.
		Ref<FrameStream> next = memnew(FrameStream);
		player->set_stream(next);
		// The local reference keeps the replaced stream alive, so its log can still be read: "play
		// " from play(), then "stop " from the swap.
		EXPECT_EQ(s->calls, "play stop ");
		EXPECT_EQ(player->get_minimum_size(), Size2());
		tree->idle(0.25);
		EXPECT_EQ(next->calls, "");
		root()->remove_child(player);
		memdelete(player);
	}
}

TEST_F(VideoPlayerTest, PauseHoldsDecodingAndPassesToNewStreams) {
	VideoPlayer *player = memnew(VideoPlayer);
	root()->add_child(player);
	varlo_test::OutputCapture cap;
	player->play(); // no stream: nothing, silently
	EXPECT_EQ(player->get_stream_name(), "<No Stream>");
	// Set while no stream exists, so the player has to remember the state and hand it on in
	// set_stream().
	player->set_paused(true);
	Ref<FrameStream> s = memnew(FrameStream);
	player->set_stream(s);
	EXPECT_TRUE(s->paused);
	player->play();
	tree->idle(0.25);
	// play() was called, yet the paused player passes no time on to the stream.
	EXPECT_TRUE(s->steps.empty());
	player->set_paused(false);
	tree->idle(0.25);
	EXPECT_EQ(s->steps.size(), 1u);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());

	root()->remove_child(player);
	player->play();
	// The capture was still empty one check earlier, so this single error comes from calling
	// play() outside the tree.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true." });
	memdelete(player);
}

TEST_F(VideoPlayerTest, VolumeDbBottomsOutAtSilence) {
	VideoPlayer *player = memnew(VideoPlayer);
	// As a linear factor -79.5 dB is about 0.0001, not zero; the player rounds it down to exact
	// silence, and reading it back gives the -80 floor instead of the minus infinity a logarithm
	// of 0 would yield.
	player->set_volume_db(-79.5);
	EXPECT_EQ(player->get_volume(), 0.0f);
	EXPECT_EQ(player->get_volume_db(), -80.0f);
	player->set_volume_db(0);
	EXPECT_EQ(player->get_volume(), 1.0f);
	memdelete(player);
}

} // namespace
