/*************************************************************************/
/*  test_tp_engine_bridge.cpp                                            */
/*************************************************************************/
// The engine's sample store and mixer bridge on the real software audio
// server (never started): sample bytes land in the server's store exactly,
// and the player's voices become channels of the server's mixer with the
// units converted.

#include "drivers/tundo/tp_engine_bridge.h"
#include "drivers/tundo/tp_file_access_memory.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_player_data.h"
#include "drivers/tundo/tp_song.h"
#include "scene/resources/sample_test_env.h"
#include "servers/audio/audio_mixer_sw.h"
#include "support/test_env.h"
#include "tp_module_bytes.h"

#include <gtest/gtest.h>

#include <math.h>

#include <memory>

using varlo_test::OutputCapture;

namespace {

struct BridgeFixture : public SampleServerFixture {
	std::unique_ptr<TPSampleManagerImpl> store;
	// The server's own mixer needs its thread started; this one mixes the
	// same samples without it.
	std::unique_ptr<AudioMixerSW> mixer;
	void SetUp() override {
		SampleServerFixture::SetUp();
		store.reset(new TPSampleManagerImpl);
		mixer.reset(new AudioMixerSW(&this->SampleServerFixture::store, 10, 44100, AudioMixerSW::MIX_STEREO));
	}
	void TearDown() override {
		mixer.reset();
		store.reset();
		SampleServerFixture::TearDown();
	}
	std::vector<uint8_t> server_bytes(TPSample_ID p_id) { return sample_test_vector(server->sample_get_data(store->get_rid(p_id))); }
};

std::vector<uint8_t> bridge_mod() {
	std::vector<TPModSample> samples(2);
	samples[0] = { "kick", 3, 0, 40, 1, 2 };
	samples[1] = { "hat", 2, 0, 64, 0, 0 };
	return tp_mod_file(
			"M.K.", 4, samples, 1, { 0 }, 1,
			[](int, int row, int c) { return row == 0 && c < 2 ? tp_mod_cell(c + 1, 428, 0, 0) : 0u; },
			[](int s, int k) { return s * 100 + k - 3; });
}

} // namespace

TEST_F(BridgeFixture, LoadedSamplesReachTheServerExactly) {
	std::vector<uint8_t> bytes = bridge_mod();
	TPSong song;
	TPFileAccessMemory fa(bytes.data(), bytes.size());
	TPLoader_MOD loader(&fa);
	ASSERT_EQ(loader.load_song("song.mod", &song, false), TPLoader::FILE_OK);
	const int frames[] = { 6, 4 };
	for (int s = 0; s < 2; s++) {
		SCOPED_TRACE(s);
		TPSample_ID id = song.get_sample(s)->get_sample_data();
		ASSERT_FALSE(id.is_null());
		store->commit(id);
		RID rid = store->get_rid(id);
		std::vector<uint8_t> want;
		for (int k = 0; k < frames[s]; k++)
			want.push_back((uint8_t)(int8_t)(s * 100 + k - 3));
		EXPECT_EQ(server_bytes(id), want);
		EXPECT_EQ(server->sample_get_format(rid), AudioServer::SAMPLE_FORMAT_PCM8);
		EXPECT_EQ(server->sample_get_length(rid), frames[s]);
		EXPECT_EQ(server->sample_get_mix_rate(rid), store->get_c5_freq(id));
		EXPECT_EQ((int)server->sample_get_loop_format(rid), (int)store->get_loop_type(id));
		EXPECT_EQ(server->sample_get_loop_begin(rid), store->get_loop_begin(id));
		EXPECT_EQ(server->sample_get_loop_end(rid), store->get_loop_end(id));
		for (int k = 0; k < frames[s]; k++)
			EXPECT_EQ(store->get_data(id, k, 0), (int16_t)((int8_t)want[k] * 256));
	}
	EXPECT_EQ(store->get_loop_type(song.get_sample(0)->get_sample_data()), TP_LOOP_FORWARD);
	EXPECT_EQ(server->sample_get_loop_begin(store->get_rid(song.get_sample(0)->get_sample_data())), 2);
	EXPECT_EQ(server->sample_get_loop_end(store->get_rid(song.get_sample(0)->get_sample_data())), 6);
}

TEST_F(BridgeFixture, PerValueAccessUsesTheServersByteLayout) {
	struct Row {
		bool bits16, stereo;
		int frame, channel;
		int16_t value;
		int offset; // of the first byte
		std::vector<uint8_t> stored;
		int16_t read_back;
	} rows[] = {
		{ false, false, 2, 0, 0x7F00, 2, { 0x7F }, 0x7F00 },
		{ false, false, 0, 0, -256, 0, { 0xFF }, -256 },
		{ false, true, 1, 1, 0x12FF, 3, { 0x12 }, 0x1200 }, // 8-bit keeps the high byte
		{ true, false, 3, 0, 0x1234, 6, { 0x34, 0x12 }, 0x1234 },
		{ true, true, 2, 1, -2, 10, { 0xFE, 0xFF }, -2 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.offset);
		TPSample_ID id = store->create(r.bits16, r.stereo, 4);
		store->set_data(id, r.frame, r.value, r.channel);
		store->commit(id);
		std::vector<uint8_t> bytes = server_bytes(id);
		ASSERT_EQ(bytes.size(), size_t(4 * (r.stereo ? 2 : 1) * (r.bits16 ? 2 : 1)));
		EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + r.offset, bytes.begin() + r.offset + r.stored.size()), r.stored);
		EXPECT_EQ(store->get_data(id, r.frame, r.channel), r.read_back);
		store->destroy(id);
	}
}

TEST_F(BridgeFixture, ValuesOutsideTheSampleAreReportedAndTouchNothing) {
	TPSample_ID id = store->create(true, false, 2);
	OutputCapture out;
	store->set_data(id, 2, 5, 0);
	store->set_data(id, 0, 5, 1);
	EXPECT_EQ(store->get_data(id, -1, 0), 0);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Index p_sample out of size (p_sd->len).", "Index p_channel out of size (p_sd->stereo ? 2 : 1).", "Index p_sample out of size (p_sd->len)." }));
	store->commit(id);
	EXPECT_EQ(server_bytes(id).size(), 4u);
	store->destroy(id);
}

TEST_F(BridgeFixture, NestedLocksWriteAtTheLastUnlock) {
	TPSample_ID id = store->create(false, false, 2);
	EXPECT_TRUE(store->lock_data(id));
	EXPECT_TRUE(store->lock_data(id));
	((uint8_t *)store->get_data(id))[1] = 0x55;
	store->unlock_data(id);
	EXPECT_NE(server_bytes(id)[1], 0x55);
	store->unlock_data(id);
	EXPECT_EQ(server_bytes(id)[1], 0x55);
	OutputCapture out;
	store->unlock_data(id);
	EXPECT_EQ(store->get_data(id), nullptr);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' sd->locks==0 ' is true.", "Condition ' sd->locks==0 ' is true. returned: 0" }));
	store->destroy(id);
}

TEST_F(BridgeFixture, RecreateResetsRateAndLoopAndDropsPendingWrites) {
	TPSample_ID id = store->create(false, false, 4);
	store->set_c5_freq(id, 8363);
	store->set_loop_type(id, TP_LOOP_BIDI);
	store->set_loop_begin(id, 1);
	store->set_loop_end(id, 3);
	EXPECT_EQ(server->sample_get_loop_format(store->get_rid(id)), AudioServer::SAMPLE_LOOP_PING_PONG);
	store->set_data(id, 0, 0x4000, 0);
	store->recreate(id, true, true, 3);
	store->commit(id);
	EXPECT_EQ(store->get_c5_freq(id), 44100);
	EXPECT_EQ(store->get_loop_type(id), TP_LOOP_NONE);
	EXPECT_EQ(store->get_loop_begin(id) + store->get_loop_end(id), 0);
	EXPECT_TRUE(store->is_16bits(id));
	EXPECT_TRUE(store->is_stereo(id));
	EXPECT_EQ(store->get_size(id), 3);
	EXPECT_EQ(server_bytes(id).size(), 12u);
	// No working copy of the old sample is left to be written over the new.
	OutputCapture out;
	EXPECT_EQ(store->get_data(id), nullptr);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' sd->locks==0 ' is true. returned: 0" }));
	store->destroy(id);
}

/************************ MIXER BRIDGE ************************/

TEST_F(BridgeFixture, VoiceUpdatesReachTheMixerChannelInItsUnits) {
	server->set_event_voice_global_volume_scale(1.0f);
	TPMixerImpl tm(mixer.get());
	TPSample_ID id = store->create(false, false, 64);
	tm.setup_voice(5, id, 0);
	AudioMixer::ChannelID ch = tm.get_voice_channel(5);
	ASSERT_NE(ch, AudioMixer::INVALID_CHANNEL);
	EXPECT_TRUE(tm.is_voice_active(5));
	EXPECT_EQ(tm.get_voice_sample_id(5), id);

	// C-5 at 44100 Hz, played at C-5 (261.625 x 256): truncation gives 44099.
	tm.set_voice_frequency(5, 66976);
	EXPECT_EQ(mixer->channel_get_mix_rate(ch), 44099);
	tm.set_callback_interval(20000);
	tm.process_usecs(1, 1.0f, 2.0f, 1.0f);
	tm.set_voice_frequency(5, 66976);
	EXPECT_EQ(mixer->channel_get_mix_rate(ch), 88199);
	// A file's sample speed may ask for any rate: past the highest a voice
	// takes it is held there, and a rate that is no number is silence;
	// neither reports on the driver's thread (a NaN rate used to report at
	// every tick).
	varlo_test::OutputCapture cap;
	tm.set_voice_frequency(5, INT32_MAX);
	EXPECT_EQ(mixer->channel_get_mix_rate(ch), AudioServer::MAX_VOICE_MIX_RATE);
	tm.process_usecs(1, 1.0f, NAN, 1.0f);
	tm.set_voice_frequency(5, 66976);
	EXPECT_EQ(mixer->channel_get_mix_rate(ch), 0);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
	tm.process_usecs(1, 1.0f, 2.0f, 1.0f);

	struct Pan {
		int pan;
		float mixer_pan;
	} pans[] = { { 0, -1.0f }, { 128, 0.0f }, { 255, 0.9921875f }, { 512, -0.0078125f } };
	for (const Pan &p : pans) {
		SCOPED_TRACE(p.pan);
		tm.set_voice_panning(5, p.pan);
		EXPECT_EQ(mixer->channel_get_pan(ch), p.mixer_pan);
		EXPECT_EQ(mixer->channel_get_pan_depth(ch), 0.0f);
		EXPECT_EQ(tm.get_voice_panning(5), p.pan == 512 ? 127 : p.pan);
	}

	// A reverb send waits for the next volume.
	tm.set_voice_volume(5, 256);
	EXPECT_EQ(mixer->channel_get_volume(ch), 0.5f);
	EXPECT_EQ(mixer->channel_get_reverb(ch), 0.0f);
	tm.set_voice_reverb_send(5, 255);
	EXPECT_EQ(mixer->channel_get_reverb(ch), 0.0f);
	tm.set_voice_volume(5, 512);
	EXPECT_EQ(mixer->channel_get_volume(ch), 1.0f);
	EXPECT_EQ(mixer->channel_get_reverb(ch), 1.0f);
	EXPECT_EQ(tm.get_voice_volume(5), 512);
	tm.set_voice_chorus_send(5, 51);
	EXPECT_EQ(mixer->channel_get_chorus(ch), 0.2f);

	struct Room {
		TPMixer::ReverbMode mode;
		AudioMixer::ReverbRoomType room;
	} rooms[] = { { TPMixer::REVERB_MODE_ROOM, AudioMixer::REVERB_SMALL }, { TPMixer::REVERB_MODE_STUDIO_SMALL, AudioMixer::REVERB_SMALL },
		{ TPMixer::REVERB_MODE_STUDIO_MEDIUM, AudioMixer::REVERB_MEDIUM }, { TPMixer::REVERB_MODE_STUDIO_LARGE, AudioMixer::REVERB_LARGE },
		{ TPMixer::REVERB_MODE_HALL, AudioMixer::REVERB_HALL }, { TPMixer::REVERB_MODE_ECHO, AudioMixer::REVERB_SMALL } };
	for (const Room &r : rooms) {
		SCOPED_TRACE(r.mode);
		tm.set_reverb_mode(r.mode);
		tm.set_voice_volume(5, 512);
		EXPECT_EQ(mixer->channel_get_reverb_type(ch), r.room);
	}

	tm.stop_voice(5);
	EXPECT_FALSE(mixer->channel_is_valid(ch));
	EXPECT_FALSE(tm.is_voice_active(5));
	OutputCapture out;
	tm.stop_voice(5);
	tm.set_voice_frequency(5, 66976);
	tm.set_voice_volume(5, 1);
	EXPECT_EQ(tm.get_voice_sample_id(5), TPSample_ID());
	EXPECT_EQ(tm.get_voice_volume(5), 0);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' v.channel==AudioMixer::INVALID_CHANNEL ' is true.", "Condition ' v.channel==AudioMixer::INVALID_CHANNEL ' is true.", "Condition ' v.channel==AudioMixer::INVALID_CHANNEL ' is true. returned: TPSample_ID()", "Condition ' !is_voice_active(p_voice_index) ' is true. returned: 0" }));
	store->destroy(id);
}

namespace {
struct TickCounter {
	int ticks = 0;
	static void tick(void *p_self) { ((TickCounter *)p_self)->ticks++; }
};
} // namespace

TEST_F(BridgeFixture, TheTickClockRunsEveryTickDueInAnUpdate) {
	struct Row {
		float tempo_scale;
		int update_usec;
		std::vector<int> ticks_after; // running count after each update
	} rows[] = {
		// Tempo 125: a tick every 20000 us, the first at once; one due
		// exactly at the end of an update runs in that update.
		{ 1.0f, 10000, { 1, 2, 2, 3, 3, 4, 4, 5 } },
		{ 2.0f, 10000, { 2, 3, 4, 5 } },
		{ 1.0f, 50000, { 3, 6, 8 } },
		{ 0.0f, 10000, { 1, 2, 2, 3 } }, // a stopped clock keeps normal speed
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.update_usec + r.tempo_scale);
		TPMixerImpl tm(mixer.get());
		TickCounter counter;
		tm.set_callback(&TickCounter::tick, &counter);
		tm.set_callback_interval(2500000 / 125);
		std::vector<int> got;
		for (size_t i = 0; i < r.ticks_after.size(); i++) {
			tm.process_usecs(r.update_usec, 1.0f, 1.0f, r.tempo_scale);
			got.push_back(counter.ticks);
		}
		EXPECT_EQ(got, r.ticks_after);
	}
	TPMixerImpl tm(mixer.get());
	TickCounter counter;
	tm.set_callback(&TickCounter::tick, &counter);
	tm.set_callback_interval(0);
	OutputCapture out;
	tm.process_usecs(1000, 1.0f, 1.0f, 1.0f);
	EXPECT_EQ(counter.ticks, 0);
	EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Condition ' callback_interval==0 ' is true." }));
}

// What is left of the wait for the next tick is song time: a new tempo
// scale stretches or shortens it at the next update. The wait used to keep
// the real time worked out at the old scale, so a song held at 0.001 for a
// moment still waited a thousand ticks' time once back at 1.
TEST_F(BridgeFixture, ANewTempoScaleRescalesTheWaitForTheNextTick) {
	struct Step {
		int update_usec;
		float tempo_scale;
		int ticks_after;
	};
	struct Row {
		const char *name;
		std::vector<Step> steps;
	} rows[] = {
		// A tick at 0, 10000 us of the 20000 left; 40000 us at 0.125 are
		// 5000 us of song time, so 5000 are left back at 1.
		{ "held", { { 10000, 1.0f, 1 }, { 40000, 0.125f, 1 }, { 4999, 1.0f, 1 }, { 1, 1.0f, 2 }, { 19999, 1.0f, 2 }, { 1, 1.0f, 3 } } },
		// 10000 us left at 1 are 5000 at 2.
		{ "faster", { { 10000, 1.0f, 1 }, { 4999, 2.0f, 1 }, { 1, 2.0f, 2 }, { 10000, 2.0f, 3 } } },
		// 10000 us left at 1 are 20000 at 0.5.
		{ "slower", { { 10000, 1.0f, 1 }, { 19999, 0.5f, 1 }, { 1, 0.5f, 2 } } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		TPMixerImpl tm(mixer.get());
		TickCounter counter;
		tm.set_callback(&TickCounter::tick, &counter);
		tm.set_callback_interval(2500000 / 125);
		for (size_t i = 0; i < r.steps.size(); i++) {
			tm.process_usecs(r.steps[i].update_usec, 1.0f, 1.0f, r.steps[i].tempo_scale);
			EXPECT_EQ(counter.ticks, r.steps[i].ticks_after) << "after update " << i;
		}
	}
}

// A new volume reaches every voice the player has given a volume at the
// next update, with its reverb send, without waiting for a tick; a voice
// set up but not yet given one, or stopped, is left alone. It used to wait
// for the player's next tick, which a slow tempo scale puts off.
TEST_F(BridgeFixture, ANewVolumeReachesTheSoundingVoicesAtTheNextUpdate) {
	server->set_event_voice_global_volume_scale(1.0f);
	TPMixerImpl tm(mixer.get());
	tm.set_callback_interval(20000); // no callback: no tick sets a volume
	TPSample_ID id = store->create(false, false, 64);
	tm.setup_voice(0, id, 0);
	tm.setup_voice(1, id, 0);
	tm.setup_voice(2, id, 0);
	tm.set_voice_reverb_send(0, 255);
	tm.set_voice_volume(0, 256);
	tm.set_voice_volume(2, 512);
	const AudioMixer::ChannelID ch0 = tm.get_voice_channel(0), ch1 = tm.get_voice_channel(1);
	tm.stop_voice(2);
	struct Row {
		float volume;
		float voice0;
	} rows[] = { { 0.5f, 0.25f }, { 0.0f, 0.0f }, { 0.8f, 0.4f }, { 1.0f, 0.5f } };
	OutputCapture out;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.volume);
		tm.process_usecs(1000, r.volume, 1.0f, 1.0f);
		EXPECT_EQ(mixer->channel_get_volume(ch0), r.voice0);
		EXPECT_EQ(mixer->channel_get_reverb(ch0), r.voice0);
		EXPECT_EQ(mixer->channel_get_volume(ch1), 1.0f); // the mixer's own
	}
	EXPECT_EQ(out.errors(), std::vector<std::string>());
	tm.stop_voice(0);
	tm.stop_voice(1);
	store->destroy(id);
}

// A loaded song played by the player: its notes become server channels on
// the samples it loaded, whose bytes reach the server at the first note.
TEST_F(BridgeFixture, ThePlayersVoicesBecomeServerChannels) {
	std::vector<uint8_t> bytes = bridge_mod();
	TPSong song;
	TPFileAccessMemory fa(bytes.data(), bytes.size());
	TPLoader_MOD loader(&fa);
	ASSERT_EQ(loader.load_song("song.mod", &song, false), TPLoader::FILE_OK);
	TPMixerImpl tm(mixer.get());
	{
		TPPlayer player(&tm, &song);
		player.play_start_song();
		tm.process_usecs(1000, 1.0f, 1.0f, 1.0f);
		int playing = 0;
		for (int v = 0; v < TPMixerImpl::MAX_VOICES; v++) {
			if (!tm.is_voice_active(v))
				continue;
			playing++;
			TPSample_ID id = tm.get_voice_sample_id(v);
			EXPECT_TRUE(id == song.get_sample(0)->get_sample_data() || id == song.get_sample(1)->get_sample_data());
			EXPECT_GT(mixer->channel_get_mix_rate(tm.get_voice_channel(v)), 0);
			EXPECT_EQ(server_bytes(id)[1], (uint8_t)(int8_t)((id == song.get_sample(0)->get_sample_data() ? 0 : 100) - 2));
		}
		EXPECT_EQ(playing, 2);
		player.play_stop();
	}
	for (int v = 0; v < TPMixerImpl::MAX_VOICES; v++)
		EXPECT_FALSE(tm.is_voice_active(v));
}
