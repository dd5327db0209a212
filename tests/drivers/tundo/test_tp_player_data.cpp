/*************************************************************************/
/*  test_tp_player_data.cpp                                              */
/*************************************************************************/
// The player's tick loop on songs built here: timing, the walk through
// orders and patterns, the row and timing commands, and voice assignment,
// through a mixer that records what it is asked.
#include "drivers/tundo/tp_player_data.h"

#include "tp_test_mixer.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {


TPNote tp_command(int p_letter, int p_parameter) {
	TPNote n;
	n.command = p_letter - 'A';
	n.parameter = p_parameter;
	return n;
}

struct PlayerFixture : ::testing::Test {
	TPTestStore store;
	TPTestMixer mixer;
	std::unique_ptr<TPSong> song{ new TPSong };

	// Patterns 0..p_count-1 of p_rows rows with order entries p_orders.
	// Every row names itself in the volume column: channel 62 its pattern,
	// channel 63 its row, so the channels show what the player last read.
	void make_song(const std::vector<int> &p_orders, int p_count, int p_rows = 8) {
		for (int i = 0; i < (int)p_orders.size(); i++)
			song->set_order(i, p_orders[i]);
		for (int p = 0; p < p_count; p++) {
			song->get_pattern(p)->set_length(p_rows);
			for (int row = 0; row < p_rows; row++) {
				TPNote mark;
				mark.volume = p;
				song->get_pattern(p)->set_note(62, row, mark);
				mark.volume = row;
				song->get_pattern(p)->set_note(63, row, mark);
			}
		}
	}
	// The (pattern, row) in play during each of the next p_rows rows.
	std::vector<std::pair<int, int>> rows_read(TPPlayer &p_player, int p_rows) {
		std::vector<std::pair<int, int>> out;
		for (int r = 0; r < p_rows; r++) {
			int speed = p_player.get_speed();
			for (int t = 0; t < speed; t++) {
				p_player.process_tick();
				if (t == 0)
					out.push_back({ p_player.get_channel(62).aux_volume, p_player.get_channel(63).aux_volume });
			}
		}
		return out;
	}
};

} // namespace

TEST_F(PlayerFixture, TicksFollowTheTempoAndRowsTheSpeed) {
	make_song({ 0 }, 1);
	TPPlayer player(&mixer, song.get());
	EXPECT_EQ(mixer.userdata, &player);
	player.play_start_song();
	mixer.callback(mixer.userdata);
	EXPECT_EQ(mixer.interval, 20000);
	EXPECT_EQ(player.get_current_row(), 1);
	for (int t = 0; t < 5; t++)
		player.process_tick();
	EXPECT_EQ(player.get_current_row(), 1);
	player.process_tick();
	EXPECT_EQ(player.get_current_row(), 2);
	EXPECT_EQ(player.get_song_usecs(), 7u * 20000);

	song->get_pattern(0)->set_note(0, 2, tp_command('T', 32));
	song->get_pattern(0)->set_note(1, 2, tp_command('A', 3));
	for (int t = 0; t < 6; t++)
		player.process_tick();
	EXPECT_EQ(player.get_current_row(), 3);
	EXPECT_EQ(mixer.interval, 78125);
	EXPECT_EQ(player.get_speed(), 3);
}

TEST_F(PlayerFixture, SongsWalkTheirOrdersAndPatternsRepeat) {
	make_song({ 0, 254, 1, 255 }, 2, 2);
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	EXPECT_FALSE(player.reached_end_of_song());
	EXPECT_EQ(rows_read(player, 5), (std::vector<std::pair<int, int>>{ { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 }, { 0, 0 } }));
	EXPECT_TRUE(player.reached_end_of_song());

	player.play_start_pattern(1);
	EXPECT_EQ(rows_read(player, 5).size(), 5u);
	EXPECT_EQ(player.get_current_pattern(), 1);
	EXPECT_FALSE(player.reached_end_of_song());

	std::unique_ptr<TPSong> empty(new TPSong);
	TPPlayer silent(&mixer, empty.get());
	silent.play_start_song();
	EXPECT_EQ(silent.get_play_mode(), TPPlayer::PLAY_NOTHING);
	EXPECT_TRUE(silent.reached_end_of_song());
}

TEST_F(PlayerFixture, JumpsBreaksLoopsAndDelaysMoveThePosition) {
	make_song({ 0, 1, 2 }, 3, 20);
	TPPattern *p0 = song->get_pattern(0);
	p0->set_note(0, 1, tp_command('C', 0x10)); // row 16 of the next pattern, not 10
	TPPattern *p1 = song->get_pattern(1);
	p1->set_note(0, 16, tp_command('S', 0xB0));
	p1->set_note(0, 17, tp_command('S', 0xB2));
	p1->set_note(1, 17, tp_command('C', 5)); // ignored while the loop jumps
	TPPattern *p2 = song->get_pattern(2);
	p2->set_note(3, 5, tp_command('S', 0x62)); // row 5 plays three times
	p2->set_note(0, 6, tp_command('B', 0));
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	// The third pass of row 17 loops no more: its break goes to row 5 of
	// the next order.
	std::vector<std::pair<int, int>> expected = { { 0, 0 }, { 0, 1 }, { 1, 16 }, { 1, 17 }, { 1, 16 }, { 1, 17 }, { 1, 16 }, { 1, 17 },
		{ 2, 5 }, { 2, 5 }, { 2, 5 }, { 2, 6 }, { 0, 0 } };
	std::vector<std::pair<int, int>> read = rows_read(player, expected.size());
	EXPECT_EQ(read, expected);
}

TEST_F(PlayerFixture, PreviousOrderFromAnEntryThatIsNoPatternEnds) {
	make_song({ 0, 1, 2 }, 3);
	TPPlayer player(&mixer, song.get());
	player.play_start_song_from_order(2);
	player.goto_previous_order();
	EXPECT_EQ(player.get_current_order(), 1);
	player.goto_next_order();
	EXPECT_EQ(player.get_current_order(), 2);
	song->set_order(2, 254); // edited while playing
	player.goto_previous_order();
	EXPECT_EQ(player.get_current_order(), 2);
	EXPECT_EQ(player.get_current_row(), 0);
}

TEST_F(PlayerFixture, NotesTakeVoicesAndHostSettingsSurviveResets) {
	make_song({ 0 }, 1);
	song->get_sample(0)->set_sample_data(store.create(false, false, 16));
	TPNote n;
	n.note = 60;
	n.instrument = 0;
	song->get_pattern(0)->set_note(3, 0, n);
	song->get_pattern(0)->set_note(10, 0, n);
	n.instrument = 1; // a sample without data: no start
	song->get_pattern(0)->set_note(4, 0, n);
	TPPlayer player(&mixer, song.get());
	player.set_channel_global_volume(3, 300);
	player.play_start_song();
	player.process_tick();
	EXPECT_EQ(player.get_channel_voice(3), 3);
	EXPECT_EQ(player.get_channel_voice(10), 7); // past the 8 voices: the last
	EXPECT_EQ(player.get_channel_voice(4), -1);
	EXPECT_EQ(player.get_channel(3).aux_period, 5376);
	EXPECT_EQ(player.get_channel_last_note_time_usec(3), 0);
	EXPECT_EQ(player.get_channel_global_volume(3), 255);
	player.play_stop();
	player.reset();
	EXPECT_EQ(player.get_channel_global_volume(3), 255);
	varlo_test::OutputCapture out;
	EXPECT_EQ(player.get_channel_global_volume(70), -1);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Index p_channel out of size (64)." });
}

TEST(TPPlayer, RandomGeneratorIsParkMiller) {
	int32_t seed = 128364;
	EXPECT_EQ(tp_random_generate(&seed), (int32_t)((16807LL * 128364) % 2147483647));
	int32_t zero = 0, start = 0x12345987;
	EXPECT_EQ(tp_random_generate(&zero), tp_random_generate(&start));
}

namespace {

TPNote tp_play(int p_note, int p_instrument, int p_volume = 255, int p_command = 255, int p_parameter = 0) {
	TPNote n;
	n.note = p_note;
	n.instrument = p_instrument;
	n.volume = p_volume;
	n.command = p_command;
	n.parameter = p_parameter;
	return n;
}

} // namespace

TEST_F(PlayerFixture, FrequenciesAreC5RelativeInBothPeriodModes) {
	make_song({ 0 }, 1);
	TPSample_ID id = store.create(false, false, 64);
	store.set_c5_freq(id, 22050);
	song->get_sample(0)->set_sample_data(id);
	TPPattern *p = song->get_pattern(0);
	p->set_note(0, 0, tp_play(60, 0));
	p->set_note(1, 0, tp_play(72, 0));
	p->set_note(2, 0, tp_play(48, 0, 255, 'S' - 'A', 0x91));
	for (bool linear : { true, false }) {
		SCOPED_TRACE(linear);
		song->set_linear_slides(linear);
		store.set_c5_freq(id, linear ? 22050 : 8363);
		TPPlayer player(&mixer, song.get());
		player.play_start_song();
		player.process_tick();
		EXPECT_EQ(player.get_channel(0).aux_period, linear ? 5376 : 1712);
		EXPECT_EQ(mixer.frequency[0], 66976);
		EXPECT_EQ(mixer.frequency[1], 133952);
		EXPECT_EQ(mixer.frequency[2], linear ? 33488 : 33483); // Amiga periods round
		EXPECT_EQ(mixer.panning[0], 127); // pan 32 of 64
		EXPECT_EQ(mixer.panning[2], TPPlayer::PAN_SURROUND);
		EXPECT_EQ(mixer.setups[0], linear ? 1 : 2);
	}
	song->set_stereo(false);
	TPPlayer mono(&mixer, song.get());
	mono.play_start_song();
	mono.process_tick();
	EXPECT_EQ(mixer.panning[2], 128);
}

TEST_F(PlayerFixture, VolumeIsTheProductOfItsSixFactorsAndEnvelopesEndVoices) {
	make_song({ 0 }, 1);
	song->set_instruments(true);
	song->set_mixing_volume(128);
	song->get_sample(0)->set_sample_data(store.create(false, false, 64));
	TPInstrument *ins = song->get_instrument(0);
	for (int k = 0; k < TPNote::NOTES; k++)
		ins->set_sample_number(k, 0);
	TPEnvelope *env = ins->get_volume_envelope();
	env->set_enabled(true);
	env->set_position(1, 10, 0); // ends at 0: the voice dies with it
	song->get_pattern(0)->set_note(0, 0, tp_play(60, 0));
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	player.process_tick();
	int voice = player.get_channel_voice(0);
	ASSERT_GE(voice, 0);
	EXPECT_EQ(mixer.volume[voice], 510);
	EXPECT_FALSE(mixer.filter[voice]);
	// The envelope's last node (tick 10, value 0) ends the voice.
	mixer.stopped.clear();
	for (int t = 0; t < 9; t++)
		player.process_tick();
	EXPECT_TRUE(mixer.active[voice]);
	EXPECT_LT(mixer.volume[voice], 510);
	for (int t = 0; t < 2; t++)
		player.process_tick();
	EXPECT_EQ(mixer.volume[voice], 0);
	EXPECT_EQ(mixer.stopped, std::vector<int>{ voice });
	EXPECT_FALSE(mixer.active[voice]);
}

// The voice queries a display reads: what the voice plays and where its
// envelopes stand.
TEST_F(PlayerFixture, VoiceQueriesNameWhatAVoicePlays) {
	make_song({ 0 }, 1);
	song->set_instruments(true);
	song->set_mixing_volume(128);
	song->get_sample(0)->set_sample_data(store.create(false, false, 64));
	song->get_sample(0)->set_name("kick");
	TPInstrument *ins = song->get_instrument(0);
	ins->set_name("drums");
	for (int k = 0; k < TPNote::NOTES; k++)
		ins->set_sample_number(k, 0);
	TPEnvelope *env = ins->get_volume_envelope();
	env->set_enabled(true);
	env->set_position(1, 10, 64);
	song->get_pattern(0)->set_note(0, 0, tp_play(60, 0));
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	player.process_tick();
	const int voice = player.get_channel_voice(0);
	ASSERT_GE(voice, 0);
	// Full volume on the display's scale (0..65280); the mixer got 510.
	EXPECT_EQ(player.get_voice_volume(voice), 65280);
	EXPECT_EQ(mixer.volume[voice], 510);
	EXPECT_EQ(player.get_voice_sample_index(voice), 0);
	EXPECT_STREQ(player.get_voice_sample_name(voice), "kick");
	EXPECT_STREQ(player.get_voice_instrument_name(voice), "drums");
	EXPECT_EQ(player.get_voice_envelope(voice, TPInstrument::VOLUME_ENVELOPE), env);
	EXPECT_EQ(player.get_voice_envelope(voice, TPInstrument::PAN_ENVELOPE), ins->get_pan_envelope());
	EXPECT_EQ(player.get_voice_envelope(voice, TPInstrument::PITCH_ENVELOPE), ins->get_pitch_filter_envelope());
	for (int t = 0; t < 4; t++)
		player.process_tick();
	const int pos = player.get_voice_envelope_pos(voice, TPInstrument::VOLUME_ENVELOPE);
	EXPECT_GT(pos, 0);
	EXPECT_EQ(player.get_voice_envelope_pos(voice, env), pos);
	// The pan envelope is off: its walk does not run.
	EXPECT_EQ(player.get_voice_envelope_pos(voice, TPInstrument::PAN_ENVELOPE), -1);
	EXPECT_EQ(player.get_voice_envelope_pos(voice, ins->get_pan_envelope()), -1);
	// Another instrument's envelope is no walk of this voice.
	EXPECT_EQ(player.get_voice_envelope_pos(voice, song->get_instrument(1)->get_volume_envelope()), -1);
	// Without instruments the envelope's walk is not asked.
	song->set_instruments(false);
	EXPECT_EQ(player.get_voice_envelope_pos(voice, env), -1);
	song->set_instruments(true);

	// A voice that never played names nothing.
	const int idle = voice == 0 ? 1 : 0;
	EXPECT_EQ(player.get_voice_sample_name(idle), nullptr);
	EXPECT_EQ(player.get_voice_instrument_name(idle), nullptr);
	EXPECT_EQ(player.get_voice_envelope(idle, TPInstrument::VOLUME_ENVELOPE), nullptr);
	EXPECT_EQ(player.get_voice_envelope_pos(idle, TPInstrument::VOLUME_ENVELOPE), -1);
	EXPECT_EQ(player.get_voice_volume(idle), 0);

	varlo_test::OutputCapture out;
	EXPECT_EQ(player.get_voice_volume(-1), 0);
	EXPECT_EQ(player.get_voice_sample_name(100000), nullptr);
	EXPECT_EQ(player.get_voice_envelope_pos(-1, env), -1);
	EXPECT_EQ(out.errors().size(), 3u);
}

TEST_F(PlayerFixture, EffectsTable) {
	struct Row {
		const char *name;
		int volume; // volume column of the note's cell
		int command, parameter; // on the note's row
		int speed, ticks; // ticks played from the row's first
		int field; // what to read, below
		int expected;
	};
	enum { AUX_VOLUME,
		CHANNEL_VOLUME,
		START,
		CUTOFF,
		RESONANCE,
		REVERB,
		PAN,
		TEMPO,
		AUX_PERIOD };
	const Row rows[] = {
		{ "D05 over a row", 64, 'D', 0x05, 6, 6, AUX_VOLUME, 39 },
		{ "DF5 once", 64, 'D', 0xF5, 6, 6, AUX_VOLUME, 59 },
		{ "D5F once", 30, 'D', 0x5F, 6, 6, AUX_VOLUME, 35 },
		{ "DFF", 30, 'D', 0xFF, 6, 6, AUX_VOLUME, 45 },
		{ "D51 does nothing", 30, 'D', 0x51, 6, 6, AUX_VOLUME, 30 },
		{ "N01 on tick 0 too", 64, 'N', 0x01, 6, 6, CHANNEL_VOLUME, 58 },
		{ "O20", 64, 'O', 0x20, 6, 1, START, 8192 },
		{ "Z7F opens", 64, 'Z', 0x7F, 6, 1, CUTOFF, 255 },
		{ "Z40", 64, 'Z', 0x40, 6, 1, CUTOFF, 128 },
		{ "Z85", 64, 'Z', 0x85, 6, 1, RESONANCE, 80 },
		{ "ZFF", 64, 'Z', 0xFF, 6, 1, REVERB, 255 },
		{ "S88", 64, 'S', 0x88, 6, 1, PAN, 128 },
		{ "S89", 64, 'S', 0x89, 6, 1, PAN, 153 },
		{ "S8F", 64, 'S', 0x8F, 6, 1, PAN, 255 },
		{ "volume column 128", 128, 255, 0, 6, 1, PAN, 0 },
		{ "volume column 160", 160, 255, 0, 6, 1, PAN, 127 },
		{ "volume column 192", 192, 255, 0, 6, 1, PAN, 255 },
		{ "SC0 cuts on tick 0", 64, 'S', 0xC0, 6, 1, AUX_VOLUME, 0 },
		{ "SC3 on speed 3 never cuts", 64, 'S', 0xC3, 3, 3, AUX_VOLUME, 64 },
		{ "T05 at 34 stops at 32", 64, 'T', 0x05, 6, 6, TEMPO, 32 },
		{ "T1F at 250 stops at 255", 64, 'T', 0x1F, 6, 6, TEMPO, 255 },
		{ "volume column fine down 3", 75 + 3, 255, 0, 6, 6, AUX_VOLUME, 61 },
		{ "F02 over a row", 64, 'F', 0x02, 6, 6, AUX_PERIOD, 5376 - 5 * 8 },
		{ "EF2 once", 64, 'E', 0xF2, 6, 6, AUX_PERIOD, 5376 + 8 },
		{ "EE2 once, extra fine", 64, 'E', 0xE2, 6, 6, AUX_PERIOD, 5376 + 2 },
		{ "volume column pitch down 2", 105 + 2, 255, 0, 6, 6, AUX_PERIOD, 5376 + 5 * 32 },
	};
	song->get_sample(0)->set_sample_data(store.create(false, false, 64));
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		song->reset(true, false, false, true);
		make_song({ 0 }, 1);
		song->set_speed(r.speed);
		song->set_tempo(r.command == 'T' && r.parameter == 0x05 ? 34 : 250);
		TPNote n = tp_play(60, 0, r.volume, r.command == 255 ? 255 : r.command - 'A', r.parameter);
		song->get_pattern(0)->set_note(0, 0, n);
		TPPlayer player(&mixer, song.get());
		player.play_start_song();
		for (int t = 0; t < r.ticks; t++)
			player.process_tick();
		const TPPlayer::Channel_Control &c = player.get_channel(0);
		int got[] = { c.aux_volume, c.channel_volume, c.sample_start_index, c.filter.it_cutoff, c.filter.it_reso, c.reverb_send, c.panning,
			player.get_tempo(), c.aux_period };
		EXPECT_EQ(got[r.field], r.expected);
	}
}

TEST_F(PlayerFixture, NoteDelayAndHighOffsetsWaitForTheirTicks) {
	make_song({ 0 }, 1);
	song->get_sample(0)->set_sample_data(store.create(false, false, 1 << 17));
	TPPattern *p = song->get_pattern(0);
	p->set_note(0, 0, tp_play(60, 0, 255, 'S' - 'A', 0xD2));
	p->set_note(1, 0, tp_play(255, 255, 255, 'S' - 'A', 0xA1));
	p->set_note(1, 1, tp_play(60, 0, 255, 'O' - 'A', 0x20));
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	player.process_tick();
	player.process_tick();
	EXPECT_EQ(mixer.setups[0], 0);
	player.process_tick();
	EXPECT_EQ(mixer.setups[0], 1);
	for (int t = 0; t < 4; t++)
		player.process_tick();
	EXPECT_EQ(player.get_channel(1).sample_start_index, 73728);
}

TEST_F(PlayerFixture, NewNoteActionsKeepOrEndTheOldVoice) {
	struct Row {
		TPInstrument::NNA_Type nna;
		TPInstrument::DC_Type dc;
		int voices_sounding; // after the second note
	} rows[] = {
		{ TPInstrument::NNA_NOTE_CUT, TPInstrument::DCT_DISABLED, 1 },
		{ TPInstrument::NNA_NOTE_CONTINUE, TPInstrument::DCT_DISABLED, 2 },
		{ TPInstrument::NNA_NOTE_CONTINUE, TPInstrument::DCT_NOTE, 1 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.nna << " " << r.dc);
		std::unique_ptr<TPSong> s(new TPSong);
		s->set_order(0, 0);
		s->set_instruments(true);
		s->get_sample(0)->set_sample_data(store.create(false, false, 64));
		TPInstrument *ins = s->get_instrument(0);
		for (int k = 0; k < TPNote::NOTES; k++)
			ins->set_sample_number(k, 0);
		ins->set_NNA_type(r.nna);
		ins->set_DC_type(r.dc);
		s->get_pattern(0)->set_note(0, 0, tp_play(60, 0));
		s->get_pattern(0)->set_note(0, 1, tp_play(60, 0));
		TPTestMixer m;
		TPPlayer player(&m, s.get());
		player.play_start_song();
		for (int t = 0; t < 8; t++)
			player.process_tick();
		int sounding = 0;
		for (int v = 0; v < 8; v++)
			sounding += m.active[v];
		EXPECT_EQ(sounding, r.voices_sounding);
	}
}

TEST_F(PlayerFixture, VibratoAndPortamentoMoveThePeriodTickByTick) {
	make_song({ 0 }, 1);
	song->get_sample(0)->set_sample_data(store.create(false, false, 64));
	TPPattern *p = song->get_pattern(0);
	p->set_note(0, 0, tp_play(60, 0, 255, 'H' - 'A', 0x44));
	p->set_note(1, 0, tp_play(60, 0));
	p->set_note(1, 1, tp_play(72, 0, 255, 'G' - 'A', 0x10)); // glides, no restart
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	// H44: speed 16 a tick through the half sine, depth (255 × 4 >> 8) × 4.
	// A channel's first tick has no period yet, so the wave starts a tick
	// late.
	const int vibrato[] = { 0, 0, 4, 8, 12, 12 };
	for (int t = 0; t < 6; t++) {
		player.process_tick();
		EXPECT_EQ(player.get_channel(0).period, 5376 + vibrato[t]) << t;
	}
	EXPECT_EQ(mixer.setups[1], 1);
	for (int t = 0; t < 6; t++)
		player.process_tick();
	EXPECT_EQ(player.get_channel(1).slide_to_period, 5376 - 768);
	EXPECT_EQ(player.get_channel(1).period, 5376 - 5 * 64);
	EXPECT_EQ(mixer.setups[1], 1);
}

namespace {

// The voices the mixer is playing, one line each: index, the channel that
// last drove it, whether it still does (fg) or was let go (bg), its note,
// the volume it was last sent, its fade-out volume after the tick and its
// note-end flags (O off, F fade).
std::vector<std::string> tp_sounding_voices(const TPPlayer &p_player, const TPTestMixer &p_mixer) {
	std::vector<std::string> out;
	for (int v = 0; v < p_mixer.total_voices; v++) {
		if (!p_mixer.active[v])
			continue;
		const TPPlayer::Voice_Control &vc = p_player.get_voice(v);
		std::string flags = std::string(vc.note_end_flags & TPPlayer::END_NOTE_OFF ? "O" : "") + (vc.note_end_flags & TPPlayer::END_NOTE_FADE ? "F" : "");
		out.push_back("v" + std::to_string(v) + " ch" + std::to_string(vc.master_channel_index) + (vc.has_master_channel ? " fg" : " bg") + " n" + std::to_string(vc.note) +
				" vol" + std::to_string(p_mixer.volume[v]) + " fade" + std::to_string(vc.fadeout_volume) + (flags.empty() ? "" : " " + flags));
	}
	return out;
}

} // namespace

// Three instruments whose new-note actions, duplicate check and fade-outs
// meet on three channels at speed 2 (a row every other tick), worked out
// by hand from the rules, tick by tick, on 8 voices:
//   0: continue, duplicate check by note with cut, fade-out 128;
//   1: note off (no volume envelope, so it fades too), fade-out 256;
//   2: fade, fade-out 512, which is refused (above 256): it stays 0, so its
//      fading voice holds its level.
// A voice is sent 48 × 255 × fade-out / 65536 (mixing volume 48, every
// other factor full) before the tick's fade step; a cut or a fade-out of 0
// stops it at the next output, and the first voice the mixer no longer
// plays is the next note's.
TEST_F(PlayerFixture, NewNoteActionsDuplicateChecksAndFadesTickByTick) {
	song->set_order(0, 0);
	song->set_instruments(true);
	song->set_linear_slides(true);
	song->set_speed(2);
	song->set_tempo(125);
	song->get_sample(0)->set_sample_data(store.create(false, false, 64));
	song->get_sample(1)->set_sample_data(store.create(false, false, 64));
	struct Instrument {
		TPInstrument::NNA_Type nna;
		TPInstrument::DC_Type dc;
		int fadeout;
		int sample;
	} instruments[] = {
		{ TPInstrument::NNA_NOTE_CONTINUE, TPInstrument::DCT_NOTE, 128, 0 },
		{ TPInstrument::NNA_NOTE_OFF, TPInstrument::DCT_DISABLED, 256, 0 },
		{ TPInstrument::NNA_NOTE_FADE, TPInstrument::DCT_DISABLED, 512, 1 },
	};
	varlo_test::OutputCapture out;
	for (int i = 0; i < 3; i++) {
		TPInstrument *ins = song->get_instrument(i);
		for (int k = 0; k < TPNote::NOTES; k++)
			ins->set_sample_number(k, instruments[i].sample);
		ins->set_NNA_type(instruments[i].nna);
		ins->set_DC_type(instruments[i].dc);
		ins->set_DC_action(TPInstrument::DCA_NOTE_CUT);
		ins->set_volume_fadeout(instruments[i].fadeout);
	}
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' p_amount>MAX_FADEOUT ' is true." });
	EXPECT_EQ(song->get_instrument(2)->get_volume_fadeout(), 0);
	TPPattern *p = song->get_pattern(0);
	p->set_note(0, 0, tp_play(60, 0));
	p->set_note(1, 0, tp_play(72, 1));
	p->set_note(0, 1, tp_play(64, 0));
	p->set_note(2, 1, tp_play(50, 2));
	p->set_note(0, 2, tp_play(60, 0));
	p->set_note(1, 2, tp_play(74, 1));
	p->set_note(0, 3, tp_play(TPNote::OFF, 255));
	p->set_note(2, 3, tp_play(52, 2));

	typedef std::vector<std::string> Voices;
	const Voices ticks[] = {
		// Row 0: a voice each for channels 0 and 1.
		{ "v0 ch0 fg n60 vol191 fade1024", "v1 ch1 fg n72 vol191 fade1024" },
		{ "v0 ch0 fg n60 vol191 fade1024", "v1 ch1 fg n72 vol191 fade1024" },
		// Row 1: channel 0 lets its 60 go on (another note: no duplicate)
		// and takes v2; channel 2 takes v3.
		{ "v0 ch0 bg n60 vol191 fade1024", "v1 ch1 fg n72 vol191 fade1024", "v2 ch0 fg n64 vol191 fade1024", "v3 ch2 fg n50 vol191 fade1024" },
		{ "v0 ch0 bg n60 vol191 fade1024", "v1 ch1 fg n72 vol191 fade1024", "v2 ch0 fg n64 vol191 fade1024", "v3 ch2 fg n50 vol191 fade1024" },
		// Row 2: channel 0 lets its 64 go on and its 60 again cuts the old
		// 60 (v0 stops; it was still playing when the voices were handed
		// out, so channel 0 takes v4); channel 1 lets its 72 go with a note
		// off and a fade, and takes v5.
		{ "v1 ch1 bg n72 vol191 fade768 OF", "v2 ch0 bg n64 vol191 fade1024", "v3 ch2 fg n50 vol191 fade1024", "v4 ch0 fg n60 vol191 fade1024", "v5 ch1 fg n74 vol191 fade1024" },
		{ "v1 ch1 bg n72 vol143 fade512 OF", "v2 ch0 bg n64 vol191 fade1024", "v3 ch2 fg n50 vol191 fade1024", "v4 ch0 fg n60 vol191 fade1024", "v5 ch1 fg n74 vol191 fade1024" },
		// Row 3: the note off on channel 0 fades its own voice (no volume
		// envelope); channel 2 lets its 50 go with a fade and takes v0,
		// the first voice free.
		{ "v0 ch2 fg n52 vol191 fade1024", "v1 ch1 bg n72 vol95 fade256 OF", "v2 ch0 bg n64 vol191 fade1024", "v3 ch2 bg n50 vol191 fade1024 F", "v4 ch0 fg n60 vol191 fade896 OF", "v5 ch1 fg n74 vol191 fade1024" },
		{ "v0 ch2 fg n52 vol191 fade1024", "v1 ch1 bg n72 vol47 fade0 OF", "v2 ch0 bg n64 vol191 fade1024", "v3 ch2 bg n50 vol191 fade1024 F", "v4 ch0 fg n60 vol167 fade768 OF", "v5 ch1 fg n74 vol191 fade1024" },
		// v1's fade-out reached 0: it stops.
		{ "v0 ch2 fg n52 vol191 fade1024", "v2 ch0 bg n64 vol191 fade1024", "v3 ch2 bg n50 vol191 fade1024 F", "v4 ch0 fg n60 vol143 fade640 OF", "v5 ch1 fg n74 vol191 fade1024" },
	};
	TPPlayer player(&mixer, song.get());
	player.play_start_song();
	mixer.stopped.clear(); // the start's reset stops every voice
	for (size_t t = 0; t < sizeof(ticks) / sizeof(ticks[0]); t++) {
		SCOPED_TRACE(testing::Message() << "tick " << t);
		player.process_tick();
		EXPECT_EQ(tp_sounding_voices(player, mixer), ticks[t]);
	}
	// Only the cut voice and the one that faded out were stopped.
	EXPECT_EQ(mixer.stopped, (std::vector<int>{ 0, 1 }));
}
