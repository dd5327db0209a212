/*************************************************************************/
/*  test_tp_loader_xm.cpp                                                */
/*************************************************************************/
// XM modules and instrument files written here byte by byte, loaded to
// exact songs; the cell conversion table; files cut short.
#include "drivers/tundo/tp_loader_xm.h"

#include "drivers/tundo/tp_file_access_memory.h"
#include "tp_module_bytes.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using varlo_test::OutputCapture;

namespace {

struct XMFixture : ::testing::Test {
	TPTestStore store;
	std::unique_ptr<TPSong> song{ new TPSong };

	TPLoader::Error load(const std::vector<uint8_t> &p_bytes) {
		TPFileAccessMemory fa(p_bytes.data(), p_bytes.size());
		TPLoader_XM loader(&fa);
		TPLoader::Error err = loader.load_song("song.xm", song.get(), false);
		EXPECT_FALSE(fa.is_open());
		return err;
	}
};

TPXMInstrument xm_lead() {
	TPXMInstrument ins;
	ins.name = "lead";
	ins.volume_nodes = { { 0, 64 } };
	ins.fadeout = 0x400;
	TPXMSample a;
	a.name = "saw8";
	a.volume = 48;
	a.pan = 255;
	a.type = 1;
	a.loop_start = 1;
	a.loop_length = 2;
	a.deltas = { 10, 10, 0xF6, 0x80 }; // 10, 20, 10, -118
	TPXMSample b;
	b.name = "sine16";
	b.type = 0x10 | 2;
	b.relative = 12;
	b.pan = 128;
	b.loop_start = 2;
	b.loop_length = 2;
	b.deltas = { 1000, 0xFC18, 0x7FFF }; // 1000, 0, 32767
	ins.samples = { a, b };
	return ins;
}

// Row 0: channel 0 unpacked note 49 instrument 1 volume 0x30 effect F 0x07;
// channel 1 packed note only. Row 1: channel 0 unpacked with every byte 0
// (nothing at all), channel 1 packed effect K. Rows 2-3: empty packed cells.
std::vector<uint8_t> xm_cells() {
	return { 49, 1, 0x30, 15, 0x07, 0x81, 61, 0, 0, 0, 0, 0, 0x88, 20, 0x80, 0x80, 0x80, 0x80 };
}

} // namespace

TEST_F(XMFixture, LoadsTheExactSong) {
	TPXMInstrument empty;
	empty.name = "none";
	ASSERT_EQ(load(tp_xm_file(2, { 0, 0 }, { { 4, xm_cells() } }, { empty, xm_lead() })), TPLoader::FILE_OK);
	EXPECT_EQ(std::string(song->get_name()), "xm song");
	EXPECT_TRUE(song->has_instruments());
	EXPECT_TRUE(song->has_linear_slides());
	EXPECT_EQ(song->get_speed(), 5);
	EXPECT_EQ(song->get_tempo(), 140);
	EXPECT_EQ(song->get_order(1), 0);
	EXPECT_EQ(song->get_order(2), 255);

	TPPattern *p = song->get_pattern(0);
	EXPECT_EQ(p->get_length(), 4);
	TPNote a = p->get_note(0, 0);
	EXPECT_EQ(a.note, 60);
	EXPECT_EQ(a.instrument, 0);
	EXPECT_EQ(a.volume, 0x20);
	EXPECT_EQ(a.command, 0);
	EXPECT_EQ(a.parameter, 7);
	EXPECT_EQ(p->get_note(1, 0).note, 72);
	// A cell of zeros is empty: no note 11, no volume 0, no arpeggio.
	EXPECT_TRUE(p->get_note(0, 1).is_empty());
	EXPECT_EQ(p->get_note(1, 1).note, TPNote::OFF);
	EXPECT_EQ(p->get_note(1, 1).command, 255);
	EXPECT_EQ(p->get_event_count(), 3u);

	EXPECT_EQ(std::string(song->get_instrument(0)->get_name()), "none");
	TPInstrument *ins = song->get_instrument(1);
	EXPECT_EQ(std::string(ins->get_name()), "lead");
	EXPECT_EQ(ins->get_volume_fadeout(), 64);
	EXPECT_EQ(ins->get_sample_number(12), 0);
	EXPECT_EQ(ins->get_sample_number(60), 1);
	EXPECT_EQ(ins->get_sample_number(11), 255);
	TPEnvelope *vol = ins->get_volume_envelope();
	EXPECT_TRUE(vol->is_enabled());
	ASSERT_EQ(vol->get_node_count(), 2);
	EXPECT_EQ(vol->get_node(1).tick_offset, 20);
	EXPECT_EQ(vol->get_node(1).value, 64);
	EXPECT_EQ(ins->get_pan_envelope()->get_node(1).value, 0);

	TPSample *s8 = song->get_sample(0);
	EXPECT_EQ(std::string(s8->get_name()), "saw8");
	EXPECT_EQ(s8->get_default_volume(), 48);
	EXPECT_TRUE(s8->is_pan_enabled());
	EXPECT_EQ(s8->get_pan(), 64);
	TPSample_ID id = s8->get_sample_data();
	EXPECT_EQ(TPTestStore::values(id), (std::vector<int16_t>{ 2560, 5120, 2560, -118 * 256 }));
	EXPECT_EQ(store.get_loop_type(id), TP_LOOP_FORWARD);
	EXPECT_EQ(store.get_loop_end(id), 3);
	EXPECT_EQ(store.get_c5_freq(id), 8363);
	TPSample_ID id16 = song->get_sample(1)->get_sample_data();
	EXPECT_TRUE(store.is_16bits(id16));
	EXPECT_EQ(TPTestStore::values(id16), (std::vector<int16_t>{ 1000, 0, 32767 }));
	EXPECT_EQ(store.get_loop_type(id16), TP_LOOP_BIDI);
	EXPECT_EQ(store.get_loop_begin(id16), 1);
	EXPECT_EQ(store.get_loop_end(id16), 2);
	EXPECT_EQ(store.get_c5_freq(id16), 16726);
	EXPECT_EQ(song->get_sample(1)->get_pan(), 32);
}

TEST(TPLoaderXM, CellConversion) {
	struct Row {
		int note, instrument, volume, effect, param;
		int r_note, r_instrument, r_volume, r_command, r_param;
	} rows[] = {
		{ 1, 0, 255, 255, 0, 12, 255, 255, 255, 0 },
		{ 96, 100, 255, 255, 0, 107, 255, 255, 255, 0 },
		{ 97, 99, 255, 255, 0, TPNote::OFF, 98, 255, 255, 0 },
		{ 0, 255, 0x00, 255, 0, 255, 255, 255, 255, 0 },
		{ 98, 255, 0x0F, 255, 0, 255, 255, 255, 255, 0 },
		{ 255, 255, 0x50, 255, 0, 255, 255, 64, 255, 0 },
		{ 255, 255, 0x51, 255, 0, 255, 255, 255, 255, 0 },
		{ 255, 255, 0x6C, 255, 0, 255, 255, 104, 255, 0 },
		{ 255, 255, 0x93, 255, 0, 255, 255, 68, 255, 0 },
		{ 255, 255, 0xB2, 255, 0, 255, 255, 205, 255, 0 },
		{ 255, 255, 0xCF, 255, 0, 255, 255, 192, 255, 0 },
		{ 255, 255, 0xC8, 255, 0, 255, 255, 162, 255, 0 },
		{ 255, 255, 0xC0, 255, 0, 255, 255, 128, 255, 0 },
		{ 255, 255, 0xFE, 255, 0, 255, 255, 201, 255, 0 },
		{ 255, 255, 0xF0, 255, 0, 255, 255, 193, 255, 0 },
		{ 255, 255, 0xFF, 255, 0, 255, 255, 255, 255, 0 },
		{ 255, 255, 255, 0, 0, 255, 255, 255, 255, 0 },
		{ 255, 255, 255, 0, 0x37, 255, 255, 255, 'J' - 'A', 0x37 },
		{ 255, 255, 255, 15, 0x1F, 255, 255, 255, 'A' - 'A', 0x1F },
		{ 255, 255, 255, 15, 0x20, 255, 255, 255, 'T' - 'A', 0x20 },
		{ 255, 255, 255, 20, 0, TPNote::OFF, 255, 255, 255, 0 },
		{ 40, 255, 255, 20, 0, 51, 255, 255, 255, 0 },
		{ 255, 255, 255, 14, 0x10, 255, 255, 255, 255, 0 },
		{ 255, 255, 255, 14, 0x63, 255, 255, 255, 'S' - 'A', 0x63 },
		{ 255, 255, 255, 14, 0xA2, 255, 255, 255, 'D' - 'A', 0x2F },
		{ 255, 255, 255, 12, 0x40, 255, 255, 255, 'M' - 'A', 0x40 },
		{ 255, 255, 255, 27, 0x12, 255, 255, 255, 'Q' - 'A', 0x12 },
		{ 255, 255, 255, 29, 0x12, 255, 255, 255, 'I' - 'A', 0x12 },
		{ 255, 255, 255, 19, 0x12, 255, 255, 255, 255, 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.note << " " << r.volume << " " << r.effect << " " << r.param);
		TPNote n = TPLoader_XM::convert_cell(r.note, r.instrument, r.volume, r.effect, r.param);
		EXPECT_EQ(n.note, r.r_note);
		EXPECT_EQ(n.instrument, r.r_instrument);
		EXPECT_EQ(n.volume, r.r_volume);
		EXPECT_EQ(n.command, r.r_command);
		EXPECT_EQ(n.parameter, r.r_param);
	}
}

TEST_F(XMFixture, CutShortAndOverfullFilesAreCorrupt) {
	std::vector<uint8_t> whole = tp_xm_file(2, { 0 }, { { 4, xm_cells() } }, { xm_lead() });
	const size_t patterns_end = 336 + 9 + xm_cells().size();
	for (size_t cut : { size_t(100), size_t(340), patterns_end - 2, patterns_end + 100, whole.size() - 1 }) {
		SCOPED_TRACE(cut);
		OutputCapture out;
		EXPECT_EQ(load(std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), TPLoader::FILE_CORRUPTED);
	}
	EXPECT_EQ(load(std::vector<uint8_t>(whole.begin(), whole.begin() + 30)), TPLoader::FILE_UNRECOGNIZED);

	TPXMInstrument many = xm_lead();
	many.samples.resize(17, many.samples[0]);
	OutputCapture out;
	EXPECT_EQ(load(tp_xm_file(2, { 0 }, {}, { many })), TPLoader::FILE_CORRUPTED);
	EXPECT_EQ(out.errors().back(), "Error loading instrument");
}

TEST_F(XMFixture, InstrumentFileFillsFreeSampleSlots) {
	TPBytes f;
	f.text("Extended Instrument: ", 21).text("xi lead", 22).u8(0x1A).text("tracker", 20).le16(0x102);
	TPXMInstrument lead = xm_lead();
	tp_xm_instrument_fields(f, lead);
	f.zeros(20).le16(lead.samples.size());
	tp_xm_samples(f, lead.samples);
	song->get_sample(0)->set_sample_data(store.create(false, false, 1));
	TPFileAccessMemory fa(f.b.data(), f.size());
	TPLoader_XM loader(&fa);
	ASSERT_EQ(loader.load_instrument("lead.xi", song.get(), 3), TPLoader::FILE_OK);
	TPInstrument *ins = song->get_instrument(3);
	EXPECT_EQ(std::string(ins->get_name()), "xi lead");
	EXPECT_EQ(ins->get_sample_number(12), 1);
	EXPECT_EQ(ins->get_sample_number(60), 2);
	EXPECT_EQ(TPTestStore::values(song->get_sample(2)->get_sample_data()), (std::vector<int16_t>{ 1000, 0, 32767 }));
	EXPECT_EQ(loader.load_instrument("lead.xi", song.get(), 99), TPLoader::FILE_CANNOT_OPEN);
	f.b[0] = 'x';
	EXPECT_EQ(loader.load_instrument("lead.xi", song.get(), 3), TPLoader::FILE_UNRECOGNIZED);
}

// A sample header whose length claims more than the bytes after it: the
// loader stops with the corrupt result before anything is sized by the
// claim, and keeps only the samples it made from lengths that fit.
TEST_F(XMFixture, SampleLongerThanTheRestOfTheFileIsCorrupt) {
	TPXMInstrument ins = xm_lead(); // 8-bit sample of 4 bytes, 16-bit of 6
	const std::vector<uint8_t> whole = tp_xm_file(2, { 0 }, {}, { ins });
	const size_t headers = whole.size() - 10 - 2 * 40; // the two sample headers
	ASSERT_EQ(whole[headers], 4);
	ASSERT_EQ(whole[headers + 40], 6);
	const struct Row {
		const char *name;
		int sample;
		uint32_t claimed;
		int created; // samples made before the loader stopped
	} rows[] = {
		// 50 bytes follow the first header: the second header and the data.
		{ "first claims one byte past the file", 0, 51, 0 },
		{ "first claims the rest, headers and all", 0, 50, 2 },
		{ "second claims 4 GiB", 1, 0xFFFFFFFFu, 1 },
		{ "second claims one byte past the file", 1, 11, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		song.reset(new TPSong);
		store.created = store.destroyed = 0;
		std::vector<uint8_t> f = whole;
		for (int i = 0; i < 4; i++)
			f[headers + 40 * row.sample + i] = uint8_t(row.claimed >> (8 * i));
		OutputCapture out;
		EXPECT_EQ(load(f), TPLoader::FILE_CORRUPTED);
		EXPECT_EQ(out.errors(), (std::vector<std::string>{ "Method/Function Failed, returning: FILE_CORRUPTED", "Error loading instrument" }));
		EXPECT_EQ(store.created, row.created);
		for (int s = 0; s < TPSong::MAX_SAMPLES; s++) {
			TPSample_ID id = song->get_sample(s)->get_sample_data();
			if (!id.is_null()) {
				EXPECT_LE(store.get_size(id), int32_t(f.size())) << s;
			}
		}
		song.reset(new TPSong);
		EXPECT_EQ(store.destroyed, row.created);
	}
}

// The instrument header's size is read unsigned; added to the header's
// place as an int it overflowed (undefined behaviour, which
// UndefinedBehaviorSanitizer stops at), or wrapped to an end before the
// header. A size whose end lies past the file, or past 4 GiB, is a damaged
// file.
TEST_F(XMFixture, InstrumentHeaderSizePastTheFileIsCorrupt) {
	const std::vector<uint8_t> whole = tp_xm_file(2, { 0 }, {}, { xm_lead() });
	// The instrument starts right after the header and the order table
	// (no patterns), with its 263-byte header.
	const size_t at = 60 + 276;
	ASSERT_EQ(whole[at] | whole[at + 1] << 8, 263);
	// An instrument without samples skips its header by the size alone:
	// the same sizes wrapped back into the file already read.
	TPXMInstrument empty;
	empty.name = "empty";
	const std::vector<uint8_t> bare = tp_xm_file(2, { 0 }, {}, { empty, xm_lead() });
	for (const std::vector<uint8_t> *file : { &whole, &bare }) {
		for (uint32_t size : { 0x7FFFFFFFu, 0xFFFFFFF0u, 0xFFFFFFFFu }) {
			SCOPED_TRACE(testing::Message() << (file == &whole ? "with samples " : "without samples ") << size);
			song.reset(new TPSong);
			std::vector<uint8_t> f = *file;
			for (int i = 0; i < 4; i++)
				f[at + i] = uint8_t(size >> (8 * i));
			OutputCapture out;
			EXPECT_EQ(load(f), TPLoader::FILE_CORRUPTED);
		}
	}
}

// Envelope nodes stored out of tick order are loaded sorted by tick
// (tp_envelope_order_rows).
TEST_F(XMFixture, EnvelopeNodesOutOfOrderAreSortedByTick) {
	for (const TPEnvelopeOrderRow &row : tp_envelope_order_rows({ 20, 64 })) {
		SCOPED_TRACE(row.name);
		TPXMInstrument ins = xm_lead();
		ins.volume_nodes = row.stored;
		song.reset(new TPSong);
		ASSERT_EQ(load(tp_xm_file(2, { 0 }, {}, { ins })), TPLoader::FILE_OK);
		const TPEnvelope *vol = song->get_instrument(0)->get_volume_envelope();
		TPEnvelopeNodes loaded;
		for (int i = 0; i < vol->get_node_count(); i++)
			loaded.emplace_back(vol->get_node(i).tick_offset, vol->get_node(i).value);
		EXPECT_EQ(loaded, row.loaded);
	}
}
