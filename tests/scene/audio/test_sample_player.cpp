/*************************************************************************/
/*  test_sample_player.cpp                                               */
/*************************************************************************/
// SamplePlayer: voice IDs over the slot ring, what a play takes from the
// library and the defaults, the ID checks, and the stored properties.

#include "scene/audio/sample_player.h"

#include "core/math/math_funcs.h"
#include "scene/resources/sample_test_env.h"
#include "support/test_env.h"

#include <math.h>

namespace {

struct SamplePlayerTest : public SampleServerFixture {
	Ref<SampleLibrary> lib;
	SamplePlayer *player = nullptr;

	void SetUp() override {
		SampleServerFixture::SetUp();
		lib = Ref<SampleLibrary>(memnew(SampleLibrary));
		for (const char *name : { "boom", "tick" }) {
			Ref<Sample> s = memnew(Sample);
			s->create(Sample::FORMAT_PCM16, false, 1000);
			s->set_mix_rate(22050);
			lib->add_sample(name, s);
		}
		player = memnew(SamplePlayer);
		player->set_sample_library(lib);
	}
	void TearDown() override {
		memdelete(player);
		lib = Ref<SampleLibrary>();
		SampleServerFixture::TearDown();
	}
};

TEST_F(SamplePlayerTest, IdsNameTheSlotRingAndThePlay) {
	EXPECT_EQ(player->get_voice_count(), 1);
	const SamplePlayer::VoiceID first = player->play("boom");
	EXPECT_EQ(first, 65536u);
	EXPECT_EQ(player->play("boom"), 131072u);
	// The first ID's slot was taken: ignored without a word.
	varlo_test::OutputCapture cap;
	EXPECT_EQ(player->get_volume(first), 0);
	player->set_volume(first, 0.5);
	player->stop(first);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	EXPECT_TRUE(player->is_voice_active(131072u));

	player->set_voice_count(4);
	const uint32_t slots[] = { 1, 2, 3, 0, 1 };
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(player->play("tick"), slots[i] | uint32_t(i + 3) << 16) << i;
}

// The voice gets the product of the default and entry pitch and the sum of
// their dB, the other defaults as they stand.
TEST_F(SamplePlayerTest, PlayTakesTheEntryAndTheDefaults) {
	lib->sample_set_volume_db("boom", -6);
	lib->sample_set_pitch_scale("boom", 2);
	player->set_default_pitch_scale(1.5);
	player->set_default_volume_db(-6);
	player->set_default_pan(-0.5, 0.25, 1);
	player->set_default_filter(SamplePlayer::FILTER_PEAK, 1000, 1, 2);
	player->set_default_chorus(0.125);
	player->set_default_reverb(SamplePlayer::REVERB_HALL, 0.75);
	const SamplePlayer::VoiceID id = player->play("boom");
	EXPECT_EQ(player->get_mix_rate(id), 66150);
	EXPECT_EQ(player->get_volume(id), float(Math::db2linear(-12.0f)));
	EXPECT_EQ(player->get_pan(id), -0.5f);
	EXPECT_EQ(player->get_pan_depth(id), 0.25f);
	EXPECT_EQ(player->get_pan_height(id), 1.0f);
	EXPECT_EQ(player->get_filter_type(id), SamplePlayer::FILTER_PEAK);
	EXPECT_EQ(player->get_filter_cutoff(id), 1000.0f);
	EXPECT_EQ(player->get_filter_gain(id), 2.0f);
	EXPECT_EQ(player->get_chorus(id), 0.125f);
	EXPECT_EQ(player->get_reverb_room(id), 3.0f);
	EXPECT_EQ(player->get_reverb(id), 0.75f);
	EXPECT_TRUE(player->is_voice_active(id));
	EXPECT_TRUE(player->is_active());

	player->set_pitch_scale(id, 2.0);
	EXPECT_EQ(player->get_mix_rate(id), 44100);
	EXPECT_EQ(player->get_pitch_scale(id), 2.0f);
	// Defaults changed later leave the playing voice alone.
	player->set_default_pan(1);
	EXPECT_EQ(player->get_pan(id), -0.5f);
}

TEST_F(SamplePlayerTest, UniqueAndStopAllClearTheOtherSlots) {
	player->set_voice_count(3);
	const SamplePlayer::VoiceID a = player->play("boom");
	const SamplePlayer::VoiceID b = player->play("tick");
	const SamplePlayer::VoiceID c = player->play("boom", true);
	varlo_test::OutputCapture cap;
	EXPECT_FALSE(player->is_voice_active(a));
	EXPECT_FALSE(player->is_voice_active(b));
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	EXPECT_TRUE(player->is_voice_active(c));

	player->stop(c);
	player->stop(c);
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !v.active ' is true." });
	EXPECT_FALSE(player->is_active());

	const SamplePlayer::VoiceID d = player->play("tick");
	player->stop_all();
	EXPECT_FALSE(player->is_voice_active(d));
	EXPECT_FALSE(player->is_active());
}

TEST_F(SamplePlayerTest, RefusalsReportAndChangeNothing) {
	varlo_test::OutputCapture cap;
	player->set_voice_count(0);
	player->set_voice_count(65535);
	EXPECT_EQ(player->get_voice_count(), 1);
	EXPECT_EQ(cap.errors(), (std::vector<std::string>(2, "Condition ' p_voice_count <1 || p_voice_count >0xFFFE ' is true.")));
	cap.take();

	EXPECT_EQ(player->play("nothing"), uint32_t(SamplePlayer::INVALID_VOICE_ID));
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !library->has_sample(p_name) ' is true. returned: INVALID_VOICE_ID" });
	cap.take();
	// An entry without a sample has nothing to play.
	lib->set("samples/empty", 3);
	EXPECT_EQ(player->play("empty"), uint32_t(SamplePlayer::INVALID_VOICE_ID));
	EXPECT_EQ(cap.errors().size(), 1u);
	cap.take();
	// A slot index at the voice count is out of range like any larger one.
	EXPECT_EQ(player->get_mix_rate(1 | 1 << 16), 0);
	EXPECT_EQ(cap.errors().size(), 1u);
	cap.take();

	SamplePlayer *bare = memnew(SamplePlayer);
	EXPECT_EQ(bare->play("boom"), uint32_t(SamplePlayer::INVALID_VOICE_ID));
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	memdelete(bare);
}

// A script passes any int for a filter type or a reverb room; one outside
// the enumeration was stored, and reading it back was undefined behaviour.
// Each is refused at the call with one report; the value stays.
TEST_F(SamplePlayerTest, FiltersAndRoomsOutsideTheirEnumerationsAreRefused) {
	const SamplePlayer::VoiceID id = player->play("boom");
	player->set_default_filter(SamplePlayer::FILTER_PEAK, 1000, 1, 2);
	player->set_default_reverb(SamplePlayer::REVERB_HALL, 0.5);
	player->set_filter(id, SamplePlayer::FILTER_NOTCH, 1000, 1, 2);
	player->set_reverb(id, SamplePlayer::REVERB_MEDIUM, 0.5);
	for (int bad : { -1, 9, 2147483647, -2147483647 - 1 }) {
		SCOPED_TRACE(bad);
		varlo_test::OutputCapture cap;
		player->call("set_default_filter", bad, 10, 1, 2);
		player->call("set_default_reverb", bad, 0.25);
		player->call("set_filter", id, bad, 10, 1, 2);
		player->call("set_reverb", id, bad == 9 ? 4 : bad, 0.25);
		EXPECT_EQ(cap.errors().size(), 4u);
		EXPECT_EQ(player->get_default_filter_type(), SamplePlayer::FILTER_PEAK);
		EXPECT_EQ(player->get_default_filter_cutoff(), 1000);
		EXPECT_EQ(player->get_default_reverb_room(), (float)SamplePlayer::REVERB_HALL);
		EXPECT_EQ(player->get_filter_type(id), SamplePlayer::FILTER_NOTCH);
		EXPECT_EQ(player->get_reverb_room(id), (float)SamplePlayer::REVERB_MEDIUM);
	}
}

// A pitch whose rate an int cannot hold (NaN, infinity, 1e30) was
// converted anyway, an undefined conversion whose garbage
// reached the mixer. Such a pitch, or one above the server's highest rate,
// is refused at the call with one report; the voice keeps its rate.
TEST_F(SamplePlayerTest, PitchBeyondAVoiceRateIsRefusedAtTheCall) {
	const SamplePlayer::VoiceID id = player->play("boom");
	const float pitches[] = { NAN, INFINITY, -1, 1e30f, 761 };
	for (float pitch : pitches) {
		SCOPED_TRACE(pitch);
		varlo_test::OutputCapture cap;
		player->set_pitch_scale(id, pitch);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' !(p_rate >= 0 && p_rate <= float(AudioServer::MAX_VOICE_MIX_RATE)) ' is true. returned: -1" });
		EXPECT_EQ(player->get_mix_rate(id), 22050);
	}
	// 760 x 22050 Hz is still a rate the server takes.
	player->set_pitch_scale(id, 760);
	EXPECT_EQ(player->get_mix_rate(id), 16758000);
	varlo_test::OutputCapture cap;
	player->set_default_pitch_scale(NAN);
	lib->sample_set_pitch_scale("boom", INFINITY);
	EXPECT_EQ(cap.errors().size(), 2u);
	EXPECT_EQ(player->get_default_pitch_scale(), 1.0f);
	EXPECT_EQ(lib->sample_get_pitch_scale("boom"), 1.0f);
	cap.take();
	// A product of default and entry pitches above the highest rate plays nothing.
	player->set_default_pitch_scale(40);
	lib->sample_set_pitch_scale("boom", 40);
	EXPECT_EQ(player->play("boom"), uint32_t(SamplePlayer::INVALID_VOICE_ID));
	EXPECT_EQ(cap.errors().size(), 1u);
}

// A volume of 0 used to read as -inf dB, which the default stored as
// "default/volume_db" and saved with the scene.
TEST_F(SamplePlayerTest, SilenceReadsAsTheBottomOfTheDbRange) {
	player->set_default_volume(0);
	EXPECT_EQ(player->get_default_volume_db(), -80.0f);
	EXPECT_EQ(float(player->get("default/volume_db")), -80.0f);
	const SamplePlayer::VoiceID id = player->play("boom");
	player->set_volume(id, 0);
	EXPECT_EQ(player->get_volume_db(id), -80.0f);

	player->set_default_volume_db(-6);
	EXPECT_EQ(float(player->call("get_default_volume_db")), -6.0f);
	EXPECT_NEAR(player->get_default_volume(), 0.501, 0.001);
}

TEST_F(SamplePlayerTest, PropertiesPlayAndStoreTheDefaults) {
	player->set_voice_count(2);
	player->set("play/play", "boom");
	EXPECT_TRUE(player->is_active());
	EXPECT_EQ(String(player->get("play/play")), "boom");
	player->set("play/play", "");
	EXPECT_FALSE(player->is_active());

	const struct Row {
		const char *name;
		Variant value;
	} rows[] = {
		{ "default/filter/cutoff", 1234.5 },
		{ "default/filter/type", 5 },
		{ "default/reverb_room", 1 },
		{ "default/pitch_scale", 0.5 },
		{ "default/depth", -0.25 },
		{ "config/voices", 7 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		player->set(row.name, row.value);
		EXPECT_EQ(player->get(row.name), row.value);
	}
	bool valid = true;
	player->set("default/nothing", 1.0, &valid);
	EXPECT_FALSE(valid);

	List<PropertyInfo> props;
	player->get_property_list(&props);
	String hint;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name == "play/play")
			hint = e->get().hint_string;
	}
	List<StringName> names;
	lib->get_sample_list(&names);
	EXPECT_EQ(hint, "," + String(names.front()->get()) + "," + String(names.back()->get()));
}

} // namespace
