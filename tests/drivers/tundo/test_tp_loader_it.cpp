/*************************************************************************/
/*  test_tp_loader_it.cpp                                                */
/*************************************************************************/
// IT modules, instrument and sample files written here byte by byte
// (compressed blocks included), loaded to exact songs; files cut short.
#include "drivers/tundo/tp_loader_it.h"

#include "drivers/tundo/tp_file_access_memory.h"
#include "tp_module_bytes.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>

using varlo_test::OutputCapture;

namespace {

// Members are destroyed in reverse order, so the song goes before the store that holds the data
// its sample ids name.
struct ITFixture : ::testing::Test {
	TPTestStore store;
	std::unique_ptr<TPSong> song{ new TPSong };

	// Loads into the fixture's current song, so a test that loads several times and wants a clean
	// start must reset it first. The file has to be closed on every outcome, failures included,
	// because this check also runs for corrupt input.
	TPLoader::Error load(const std::vector<uint8_t> &p_bytes) {
		TPFileAccessMemory fa(p_bytes.data(), p_bytes.size());
		TPLoader_IT loader(&fa);
		TPLoader::Error err = loader.load_song("song.it", song.get(), false);
		EXPECT_FALSE(fa.is_open());
		return err;
	}
};

// 8-bit: delta 5 at width 9; 0x105 sets width 6; delta -3 at width 6; 32
// then 3 bits of 7 set width 9; delta -128.
std::vector<uint8_t> it_block_8bit() {
	TPBitWriter w;
	// At width 9 a set bit 8 changes the width: 0x105 gives 5 + 1 = 6. In six bits 0x3D is 61 - 64
	// = -3. At width 6 the value 32 announces a 3-bit width, and since the current width is
	// skipped in the count, 7 means 9. Summed once, the deltas 5, -3, -128 give 5, 2, -126.
	w.put(5, 9).put(0x105, 9).put(0x3D, 6).put(32, 6).put(7, 3).put(0x80, 9);
	return w.block();
}

// The flags are the IT header bits: 1 data present, 2 16-bit, 4 stereo, 8 compressed, 16 loop, 64
// ping-pong loop. The length counts frames, not bytes: the stereo sample below has length 3 and 12
// bytes of data. Other fields keep their defaults until a test changes them.
TPITSample it_sample(const std::string &p_name, int p_flags, uint32_t p_length, const std::vector<uint8_t> &p_data) {
	TPITSample s;
	s.name = p_name;
	s.flags = p_flags;
	s.length = p_length;
	s.data = p_data;
	return s;
}

TPITModule it_module() {
	TPITModule m;
	// 210 names a pattern the song cannot hold and is expected back as 255, an empty order. 254 is
	// the IT skip marker and must survive as it is.
	m.orders = { 0, 210, 254, 1, 255 };
	// In IT 100 means surround, which loads with the pan at the centre, 32. Bit 7 mutes the
	// channel, so 0xA0 is a muted channel at 32, and 64 is fully right.
	m.pans[0] = 100;
	m.pans[1] = 0xA0;
	m.pans[2] = 64;
	m.volumes[3] = 10;
	TPBytes ins;
	tp_it_instrument(ins, "piano", 2, 0, { { 0, 64 }, { 10, 0 } }, 1000);
	m.instruments.push_back(ins.b);
	TPBytes stereo;
	// Stereo data is stored as the whole left channel, then the whole right one, not interleaved.
	// 0xFFFF and 0x8000 check the sign: they load as -1 and -32768.
	stereo.le16(1).le16(2).le16(3).le16(0xFFFF).le16(0x8000).le16(7); // L0 L1 L2 R0 R1 R2
	m.samples.push_back(it_sample("stereo", 1 | 2 | 4 | 16 | 64, 3, stereo.b));
	m.samples.back().loop_begin = 0;
	m.samples.back().loop_end = 2;
	// IT defines waves 0 to 3; this unknown one is expected to load as a sine.
	m.samples.back().vibrato_wave = 4;
	m.samples.push_back(it_sample("packed8", 1 | 8, 3, it_block_8bit()));
	TPBitWriter w16;
	// A 16-bit block starts at width 17, one bit more than the sample, just as an 8-bit block
	// starts at 9. The top bit is clear in both values, so they are deltas and not width changes:
	// 1000, then 1000 - 2000 = -1000.
	w16.put(1000, 17).put(0xF830, 17); // -2000 in the low 16 bits
	m.samples.push_back(it_sample("packed16", 1 | 2 | 8, 2, w16.block()));
	// Without flag 1 there is no data to load, yet the name and pan must still arrive. Bit 7 of
	// the pan byte switches the sample's own pan on; the rest, 40, is the position.
	m.samples.push_back(it_sample("nodata", 0, 10, {}));
	m.samples.back().loop_begin = 9;
	m.samples.back().loop_end = 900;
	m.samples.back().pan = 0x80 | 40;
	// Channel 1 (byte 2): mask 0x0F note 60 instrument 1 volume 40 command
	// A (1) 3; next row the same channel reuses the mask with new values;
	// row 2 repeats the last of all four (mask 0xF0). Channel 5: note 120.
	m.patterns.push_back({ 4, { 0x82, 0x0F, 60, 1, 40, 1, 3, 0, 0x02, 254, 0, 213, 0, 0, 0, 0x82, 0xF0, 0x86, 0x01, 120, 0, 0 } });
	// A pattern with no rows and no data loads as an empty one of 64 rows.
	m.patterns.push_back({ 0, {} });
	// Bit 0 says that a song message is attached. Its lines end in \r, which the loader turns into
	// \n.
	m.special = 1;
	m.message = "line1\rline2";
	// The block is 6 bytes of settings, 64 reverb sends and 64 chorus sends, 134 in all. The send
	// of channel 2 is therefore at 6 + 2 and the chorus send of channel 5 at 70 + 5.
	m.tundo.assign(134, 0);
	m.tundo[1] = 4;
	m.tundo[2] = 11;
	m.tundo[3] = 12;
	m.tundo[6 + 2] = 40;
	m.tundo[70 + 5] = 50;
	return m;
}

} // namespace

TEST_F(ITFixture, LoadsTheExactSong) {
	// An assertion and not an expectation, since the checks below read through pointers into the
	// loaded song.
	ASSERT_EQ(load(it_module().bytes()), TPLoader::FILE_OK);
	EXPECT_EQ(std::string(song->get_name()), "it song");
	EXPECT_EQ(song->get_row_highlight_minor(), 4);
	EXPECT_EQ(song->get_row_highlight_major(), 8);
	EXPECT_TRUE(song->is_stereo() && song->has_instruments() && song->has_linear_slides());
	EXPECT_FALSE(song->has_old_effects());
	EXPECT_EQ(song->get_global_volume(), 120);
	EXPECT_EQ(song->get_mixing_volume(), 80);
	EXPECT_EQ(song->get_speed(), 4);
	EXPECT_EQ(song->get_tempo(), 130);
	EXPECT_EQ(song->get_stereo_separation(), 100);
	int orders[] = { 0, 255, 254, 1, 255, 255 };
	for (int i = 0; i < 6; i++)
		EXPECT_EQ(song->get_order(i), orders[i]) << i;
	EXPECT_TRUE(song->is_channel_surround(0));
	EXPECT_EQ(song->get_channel_pan(0), 32);
	EXPECT_TRUE(song->is_channel_mute(1));
	EXPECT_EQ(song->get_channel_pan(1), 32);
	EXPECT_EQ(song->get_channel_pan(2), 64);
	EXPECT_FALSE(song->is_channel_surround(2));
	EXPECT_EQ(song->get_channel_volume(3), 10);
	EXPECT_EQ(std::string(song->get_message()), "line1\nline2");
	EXPECT_EQ(song->get_reverb_mode(), TPSong::REVERB_MODE_HALL);
	EXPECT_EQ(song->get_chorus_speed_hz10(), 11u);
	EXPECT_EQ(song->get_chorus_delay_ms(), 12u);
	EXPECT_EQ(song->get_channel_reverb(2), 40);
	EXPECT_EQ(song->get_channel_chorus(5), 50);

	TPPattern *p = song->get_pattern(0);
	EXPECT_EQ(p->get_length(), 4);
	// Instruments count from 1 in the file and from 0 in the song, and command 1 is A, stored as
	// 0.
	TPNote a = p->get_note(1, 0);
	EXPECT_EQ(a.note, 60);
	EXPECT_EQ(a.instrument, 0);
	EXPECT_EQ(a.volume, 40);
	EXPECT_EQ(a.command, 0);
	EXPECT_EQ(a.parameter, 3);
	// Row 1 holds 254, 0, 213, 0, 0 under the reused mask: 254 is a note cut, while instrument 0,
	// the undefined volume 213 and command 0 all become 255, meaning empty.
	TPNote b = p->get_note(1, 1);
	EXPECT_EQ(b.note, TPNote::CUT);
	EXPECT_EQ(b.instrument, 255);
	EXPECT_EQ(b.volume, 255);
	EXPECT_EQ(b.command, 255);
	// Mask 0xF0 brings no bytes of its own, so row 2 must repeat what row 1 left behind, not the
	// values of row 0.
	TPNote c = p->get_note(1, 2);
	EXPECT_EQ(c.note, TPNote::CUT);
	EXPECT_EQ(c.volume, 255);
	// 120 is one past the highest IT note, 119, and is no off or cut code either, so the cell
	// stays empty.
	EXPECT_EQ(p->get_note(5, 2).note, TPNote::EMPTY);
	EXPECT_EQ(song->get_pattern(1)->get_length(), 64);
	EXPECT_TRUE(song->get_pattern(1)->is_empty());

	TPInstrument *ins = song->get_instrument(0);
	EXPECT_EQ(std::string(ins->get_name()), "piano");
	EXPECT_EQ(ins->get_NNA_type(), TPInstrument::NNA_NOTE_FADE);
	EXPECT_EQ(ins->get_DC_type(), TPInstrument::DCT_NOTE);
	EXPECT_EQ(ins->get_DC_action(), TPInstrument::DCA_NOTE_FADE);
	// The fade-out ends at 256, the most the setter takes; a larger value would be refused and
	// leave the default 0.
	EXPECT_EQ(ins->get_volume_fadeout(), 256);
	EXPECT_EQ(ins->get_pan_pitch_separation(), -16);
	EXPECT_EQ(ins->get_volume_global_amount(), 100);
	EXPECT_FALSE(ins->is_pan_default_enabled());
	EXPECT_EQ(ins->get_pan_default_amount(), 20);
	EXPECT_TRUE(ins->filter_use_default_cutoff());
	EXPECT_EQ(ins->get_filter_default_cutoff(), 90);
	// The file counts samples from 1, so its sample 2 is slot 1 here.
	EXPECT_EQ(ins->get_sample_number(50), 1);
	EXPECT_EQ(ins->get_note_number(50), 50);
	TPEnvelope *vol = ins->get_volume_envelope();
	EXPECT_TRUE(vol->is_enabled() && vol->is_carry_enabled());
	EXPECT_EQ(vol->get_node(1).tick_offset, 10);
	EXPECT_EQ(vol->get_node(1).value, 0);
	EXPECT_EQ(ins->get_pan_envelope()->get_node(1).tick_offset, 30);
	EXPECT_TRUE(ins->is_pitch_use_as_filter());

	TPSample_ID st = song->get_sample(0)->get_sample_data();
	ASSERT_FALSE(st.is_null());
	EXPECT_EQ(TPTestStore::values(st, 0), (std::vector<int16_t>{ 1, 2, 3 }));
	EXPECT_EQ(TPTestStore::values(st, 1), (std::vector<int16_t>{ -1, -32768, 7 }));
	EXPECT_EQ(store.get_loop_type(st), TP_LOOP_BIDI);
	EXPECT_EQ(song->get_sample(0)->get_vibrato_type(), TPSample::VIBRATO_SINE);
	EXPECT_EQ(song->get_sample(0)->get_vibrato_depth(), 2);
	TPSample_ID p8 = song->get_sample(1)->get_sample_data();
	ASSERT_FALSE(p8.is_null());
	// 8-bit samples are read back scaled to 16 bits, so every expected value is the decoded one
	// times 256.
	EXPECT_EQ(TPTestStore::values(p8), (std::vector<int16_t>{ 5 * 256, 2 * 256, -126 * 256 }));
	TPSample_ID p16 = song->get_sample(2)->get_sample_data();
	ASSERT_FALSE(p16.is_null());
	EXPECT_EQ(TPTestStore::values(p16), (std::vector<int16_t>{ 1000, -1000 }));
	EXPECT_TRUE(song->get_sample(3)->get_sample_data().is_null());
	EXPECT_EQ(std::string(song->get_sample(3)->get_name()), "nodata");
	EXPECT_TRUE(song->get_sample(3)->is_pan_enabled());
	EXPECT_EQ(song->get_sample(3)->get_pan(), 40);
}

TEST_F(ITFixture, CompressedFormsAndBadBlocks) {
	TPITModule m;
	m.orders = { 0 };
	m.cmwt = 0x215; // the second form sums the deltas twice
	m.samples.push_back(it_sample("twice", 1 | 8, 3, it_block_8bit()));
	TPBitWriter bad;
	// 0x1FF at width 9 asks for width (0xFF + 1) & 0xFF = 0, which cannot exist. The sample is
	// dropped with one message, but the song still loads, and so do the samples after it.
	bad.put(0xFF | 0x100, 9).put(1, 9); // width 0: illegal
	m.samples.push_back(it_sample("illegal", 1 | 8, 2, bad.block()));
	// A sample both stereo and compressed is left without data and without a message, as the
	// single error expected at the end shows.
	m.samples.push_back(it_sample("stereo", 1 | 4 | 8, 2, it_block_8bit()));
	// 32768 + 1 values: a full first block (delta 3, then width 1 and
	// zeros, summed twice) and a second one; the sums start again in each
	// block.
	TPBitWriter first, second;
	// 0x100 at width 9 sets width 1, where a zero bit is a delta of 0. The first value is already
	// written, so the loop starts at 1 to reach exactly 32768, the most an 8-bit block holds.
	first.put(3, 9).put(0x100, 9);
	for (int i = 1; i < 32768; i++)
		first.put(0, 1);
	second.put(1, 9);
	std::vector<uint8_t> blocks = first.block(), tail = second.block();
	blocks.insert(blocks.end(), tail.begin(), tail.end());
	m.samples.push_back(it_sample("long", 1 | 8, 32769, blocks));
	OutputCapture out;
	ASSERT_EQ(load(m.bytes()), TPLoader::FILE_OK);
	// The second sum runs over 5, 2, -126 and gives 5, 5 + 2 = 7 and 7 - 126 = -119.
	EXPECT_EQ(TPTestStore::values(song->get_sample(0)->get_sample_data()), (std::vector<int16_t>{ 5 * 256, 7 * 256, -119 * 256 }));
	EXPECT_TRUE(song->get_sample(1)->get_sample_data().is_null());
	EXPECT_TRUE(song->get_sample(2)->get_sample_data().is_null());
	ASSERT_FALSE(song->get_sample(3)->get_sample_data().is_null());
	std::vector<int16_t> long_values = TPTestStore::values(song->get_sample(3)->get_sample_data());
	ASSERT_EQ(long_values.size(), 32769u);
	EXPECT_EQ(long_values[0], 3 * 256);
	EXPECT_EQ(long_values[1], 6 * 256);
	EXPECT_EQ(long_values[32767], 0); // 3 × 32768 wraps to 0 in 8 bits
	// Had the sums carried over from the first block, this would be 4 and not 1.
	EXPECT_EQ(long_values[32768], 1 * 256);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "TPSample has illegal BitWidth " });
}

// Sample data placed past the end of the file loaded as a success, with a
// silent sample: such a file is damaged, and the loader says so.
TEST_F(ITFixture, SampleDataPastTheEndIsCorrupt) {
	TPITModule m;
	m.orders = { 0 };
	m.samples.push_back(it_sample("plain", 1, 3, { 1, 2, 3 }));
	// Added to the file size, the largest step still fits in 32 unsigned bits but would be
	// negative as a signed 32-bit offset.
	for (uint32_t past : { 0u, 1u, 0x7FFFFFFFu }) {
		SCOPED_TRACE(past);
		std::vector<uint8_t> f = m.bytes();
		// Sample headers open with IMPS, and the module has one sample. If nothing matched, the
		// search would return the end and the assertion below would stop the test before it writes
		// outside the file.
		const size_t header = std::search(f.begin(), f.end(), std::begin("IMPS"), std::begin("IMPS") + 4) - f.begin();
		ASSERT_LT(header, f.size());
		// At the file's end, with three bytes to read; or further on.
		const uint32_t at = uint32_t(f.size()) + past;
		// The data offset sits at 0x48 in the sample header, low byte first.
		for (int i = 0; i < 4; i++)
			f[header + 0x48 + i] = uint8_t(at >> (8 * i));
		song.reset(new TPSong);
		OutputCapture out;
		EXPECT_EQ(load(f), TPLoader::FILE_CORRUPTED);
		EXPECT_EQ(out.errors().front(), "Sample data runs past the end of the file");
	}
}

// A sample whose loop type is none kept loop points 0/0, not the header's;
// points outside the data are still dropped.
TEST_F(ITFixture, SampleWithoutLoopKeepsTheHeadersLoopPoints) {
	// The sample has 3 frames. Points are kept when begin is below 3, end is at most 3 and begin
	// is not after end, so 0..3 and the empty 2..2 stay. 9..900 lies outside, 2..1 runs backwards
	// and 3..3 begins past the last frame; these three become 0..0.
	const struct Row {
		uint32_t begin, end;
		int32_t kept_begin, kept_end;
	} rows[] = {
		{ 1, 2, 1, 2 },
		{ 0, 3, 0, 3 },
		{ 2, 2, 2, 2 },
		{ 9, 900, 0, 0 },
		{ 2, 1, 0, 0 },
		{ 3, 3, 0, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.begin << ".." << r.end);
		TPITModule m;
		m.orders = { 0 };
		m.samples.push_back(it_sample("plain", 1, 3, { 1, 2, 3 }));
		m.samples.back().loop_begin = r.begin;
		m.samples.back().loop_end = r.end;
		song.reset(new TPSong);
		OutputCapture out;
		ASSERT_EQ(load(m.bytes()), TPLoader::FILE_OK);
		TPSample_ID id = song->get_sample(0)->get_sample_data();
		ASSERT_FALSE(id.is_null());
		EXPECT_EQ(store.get_loop_type(id), TP_LOOP_NONE);
		EXPECT_EQ(store.get_loop_begin(id), r.kept_begin);
		EXPECT_EQ(store.get_loop_end(id), r.kept_end);
		// Dropping bad loop points is silent and does not fail the load.
		EXPECT_EQ(out.errors(), std::vector<std::string>());
	}
}

TEST_F(ITFixture, CutShortAndOverfullFilesAreCorrupt) {
	std::vector<uint8_t> whole = it_module().bytes();
	// The cuts fall inside the fixed header (100), inside the order list at 0xC0 (0xC2), and right
	// after the offset table: 5 orders, then 4 bytes for each of 1 instrument, 4 samples and 2
	// patterns.
	for (size_t cut : { size_t(100), size_t(0xC2), size_t(0xC0 + 5 + 4 * 7) }) {
		SCOPED_TRACE(cut);
		OutputCapture out;
		EXPECT_EQ(load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), TPLoader::FILE_CORRUPTED);
		EXPECT_EQ(out.errors().front(), "Condition ' file->eof_reached() ' is true. returned: FILE_CORRUPTED");
	}
	std::vector<uint8_t> many = whole;
	// 0x24 is the low byte of the sample count.
	many[0x24] = 100; // samples beyond the song's slots
	EXPECT_EQ(load(many), TPLoader::FILE_CORRUPTED);
	std::vector<uint8_t> other = whole;
	other[1] = 'X';
	// Created only now, so that messages from the overfull file do not land in the list compared
	// below.
	OutputCapture out;
	EXPECT_EQ(load(other), TPLoader::FILE_UNRECOGNIZED);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "IT TPLoader TPSong: Failed Identifier" });
}

TEST_F(ITFixture, InstrumentFileWithoutFreeSlotsPointsAtNoSample) {
	TPBytes f;
	tp_it_instrument(f, "solo", 1, 1, {});
	TPITSample s = it_sample("one", 1, 2, {});
	// An IT sample header is 80 bytes, so the data offset points just behind it, where the two
	// sample bytes are then appended by hand.
	tp_it_sample_header(f, s, f.size() + 80);
	f.u8(10).u8(20);
	TPFileAccessMemory fa(f.b.data(), f.size());
	TPLoader_IT loader(&fa);

	// The sample goes to the first free slot, 0, and the instrument's notes are redirected to it.
	ASSERT_EQ(loader.load_instrument("solo.iti", song.get(), 4), TPLoader::FILE_OK);
	EXPECT_EQ(song->get_instrument(4)->get_sample_number(60), 0);
	EXPECT_EQ(TPTestStore::values(song->get_sample(0)->get_sample_data()), (std::vector<int16_t>{ 2560, 5120 }));

	// Slot 0 was taken by the load above; data in the others leaves no free slot. The same loader
	// then reads the file again from its start, and the instrument still loads, but with 255, no
	// sample, for its notes.
	for (int i = 1; i < TPSong::MAX_SAMPLES; i++)
		song->get_sample(i)->set_sample_data(store.create(false, false, 1));
	ASSERT_EQ(loader.load_instrument("solo.iti", song.get(), 5), TPLoader::FILE_OK);
	EXPECT_EQ(song->get_instrument(5)->get_sample_number(60), 255);

	OutputCapture out;
	EXPECT_EQ(loader.load_instrument("solo.iti", song.get(), 99), TPLoader::FILE_CANNOT_OPEN);
	EXPECT_EQ(out.errors(), std::vector<std::string>{ "Index p_instr_idx out of size (TPSong::MAX_INSTRUMENTS)." });

	TPSample single;
	TPFileAccessMemory sample_file;
	TPBytes sf;
	// Here the header is at the very start of the file, so its data begins at 80. 0xFF is read as
	// signed and gives -1 * 256.
	tp_it_sample_header(sf, s, 80);
	sf.u8(1).u8(0xFF);
	sample_file.set_data(sf.b.data(), sf.size());
	TPLoader_IT sample_loader(&sample_file);
	ASSERT_EQ(sample_loader.load_sample("one.its", &single), TPLoader::FILE_OK);
	EXPECT_EQ(TPTestStore::values(single.get_sample_data()), (std::vector<int16_t>{ 256, -256 }));
}

// Envelope nodes stored out of tick order are loaded sorted by tick
// (tp_envelope_order_rows).
TEST_F(ITFixture, EnvelopeNodesOutOfOrderAreSortedByTick) {
	// The node passed in, tick 30 at 64, equals the second node of the default volume envelope.
	for (const TPEnvelopeOrderRow &row : tp_envelope_order_rows({ 30, 64 })) {
		SCOPED_TRACE(row.name);
		TPITModule m;
		m.orders = { 0 };
		TPBytes ins;
		tp_it_instrument(ins, "i", 0, 0, row.stored);
		m.instruments.push_back(ins.b);
		// A new song for each row, so nodes from the previous row cannot pass for loaded ones.
		song.reset(new TPSong);
		ASSERT_EQ(load(m.bytes()), TPLoader::FILE_OK);
		const TPEnvelope *vol = song->get_instrument(0)->get_volume_envelope();
		TPEnvelopeNodes loaded;
		for (int i = 0; i < vol->get_node_count(); i++)
			loaded.emplace_back(vol->get_node(i).tick_offset, vol->get_node(i).value);
		EXPECT_EQ(loaded, row.loaded);
	}
}
