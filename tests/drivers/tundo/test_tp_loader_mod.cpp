/*************************************************************************/
/*  test_tp_loader_mod.cpp                                               */
/*************************************************************************/
// MOD modules written here byte by byte, loaded to exact songs; the cell
// conversion table; tags; and files cut short.
#include "drivers/tundo/tp_loader_mod.h"

#include "drivers/tundo/tp_file_access_memory.h"
#include "tp_module_bytes.h"
#include "tp_test_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using varlo_test::OutputCapture;

namespace {

// The song is declared last and so destroyed first, before the store that holds the data behind
// its sample ids.
struct ModFixture : ::testing::Test {
	TPTestStore store;
	std::unique_ptr<TPSong> song{ new TPSong };

	TPLoader::Error load(const std::vector<uint8_t> &p_bytes) {
		TPFileAccessMemory fa(p_bytes.data(), p_bytes.size());
		TPLoader_MOD loader(&fa);
		TPLoader::Error err = loader.load_song("song.mod", song.get(), false);
		EXPECT_FALSE(fa.is_open());
		return err;
	}
};

// Two samples (one looped, one whose 1-word loop is none), pattern 0 and 1
// in the song, pattern 2 named only past the song length.
std::vector<uint8_t> mod_two_samples(const std::string &p_tag = "M.K.", int p_channels = 4) {
	std::vector<TPModSample> samples(2);
	// Length and loop points are in words of two samples. Kick has 3 words, so 6 samples, and its
	// loop starts at 1 * 2 = 2 and ends at (1 + 2) * 2 = 6. Finetune 8 is a signed nibble, -8.
	samples[0] = { "kick", 3, 8, 40, 1, 2 };
	samples[1] = { "hat", 2, 0, 64, 0, 1 };
	// Pattern p holds a single cell, in row p of channel 1 and with sample p + 1, so a mixed-up
	// pattern, row or channel shows at once. The data rises by one per byte from -3 for kick and
	// 97 for hat, which reveals a wrong start offset.
	return tp_mod_file(
			p_tag, p_channels, samples, 2, { 1, 0, 2 }, 3,
			[](int p, int row, int c) { return row == p && c == 1 ? tp_mod_cell(p + 1, 428, 0xC, 0x30) : 0u; },
			[](int s, int k) { return s * 100 + k - 3; });
}

} // namespace

TEST_F(ModFixture, LoadsTheExactSong) {
	ASSERT_EQ(load(mod_two_samples()), TPLoader::FILE_OK);
	EXPECT_EQ(std::string(song->get_name()), "mod song");
	EXPECT_FALSE(song->has_instruments());
	EXPECT_TRUE(song->has_old_effects());
	EXPECT_FALSE(song->has_linear_slides());
	EXPECT_TRUE(song->has_compatible_gxx());
	EXPECT_EQ(song->get_order(0), 1);
	EXPECT_EQ(song->get_order(1), 0);
	// The third entry names pattern 2 but lies past the song length of 2, so the order is empty
	// although its pattern is loaded.
	EXPECT_EQ(song->get_order(2), 255);
	for (int p = 0; p < 3; p++) {
		// Period 428 is note 60. Effect C sets the volume, so 0x30 goes to the volume field and
		// the command stays empty; the event count shows that no other cell was filled.
		TPNote n = song->get_pattern(p)->get_note(1, p);
		EXPECT_EQ(n.note, 60);
		EXPECT_EQ(n.instrument, p);
		EXPECT_EQ(n.volume, 0x30);
		EXPECT_EQ(n.command, TPNote::EMPTY);
		EXPECT_EQ(song->get_pattern(p)->get_event_count(), 1u);
	}
	// Left, right, right, left, as the Amiga plays them.
	int pans[] = { 0, 64, 64, 0 };
	for (int c = 0; c < 4; c++)
		EXPECT_EQ(song->get_channel_pan(c), pans[c]);

	TPSample *kick = song->get_sample(0);
	EXPECT_EQ(std::string(kick->get_name()), "kick");
	EXPECT_EQ(kick->get_default_volume(), 40);
	TPSample_ID id = kick->get_sample_data();
	ASSERT_FALSE(id.is_null());
	// Finetune -8 lowers the rate from 8363, which hat keeps with finetune 0, to 7895.
	EXPECT_EQ(store.get_c5_freq(id), 7895);
	EXPECT_EQ(store.get_loop_type(id), TP_LOOP_FORWARD);
	EXPECT_EQ(store.get_loop_begin(id), 2);
	EXPECT_EQ(store.get_loop_end(id), 6);
	// Sample data follows all three patterns, not just the two in the song.
	EXPECT_EQ(TPTestStore::values(id), (std::vector<int16_t>{ -768, -512, -256, 0, 256, 512 }));
	TPSample_ID hat = song->get_sample(1)->get_sample_data();
	EXPECT_EQ(store.get_loop_type(hat), TP_LOOP_NONE);
	EXPECT_EQ(store.get_c5_freq(hat), 8363);
	EXPECT_EQ(TPTestStore::values(hat), (std::vector<int16_t>{ 97 * 256, 98 * 256, 99 * 256, 100 * 256 }));
	EXPECT_TRUE(song->get_sample(2)->get_sample_data().is_null());
}

TEST(TPLoaderMOD, CellConversion) {
	// Halving the period raises the note by 12: 856 is 48 and 428 is 60. Other periods go to the
	// nearest note: between 428 and 453 the middle is 440.5, so 440 is still 60 and 441 is 59.
	// Periods beyond the table end at 36 or 107, while 0 and 0xFFF mean no note.
	struct Row {
		int sample, period, effect, param;
		// 255 stands for an empty field. Volume 0x50 is cut to 64. The parameter of D is decimal
		// by nibble: 0x32 is row 32, and 0x1A is 1 * 10 + 10 = 20. Effect F splits at 0x20: below
		// it sets the speed (A), from there on the tempo (T). Effect 0 is an arpeggio only with a
		// parameter other than 0.
		int note, instrument, volume, command, parameter;
	} rows[] = {
		{ 1, 428, 0, 0, 60, 0, 255, 255, 0 },
		{ 0, 856, 0, 0, 48, 255, 255, 255, 0 },
		{ 16, 1712, 0, 0, 36, 15, 255, 255, 0 },
		{ 0, 28, 0, 0, 107, 255, 255, 255, 0 },
		{ 0, 2000, 0, 0, 36, 255, 255, 255, 0 },
		{ 0, 20, 0, 0, 107, 255, 255, 255, 0 },
		{ 0, 440, 0, 0, 60, 255, 255, 255, 0 },
		{ 0, 441, 0, 0, 59, 255, 255, 255, 0 },
		{ 0, 0xFFF, 0, 0x37, 255, 255, 255, 'J' - 'A', 0x37 },
		{ 0, 0, 0xC, 0x50, 255, 255, 64, 255, 0 },
		{ 0, 0, 0xD, 0x32, 255, 255, 255, 'C' - 'A', 32 },
		{ 0, 0, 0xD, 0x1A, 255, 255, 255, 'C' - 'A', 20 },
		{ 0, 0, 0xE, 0x00, 255, 255, 255, 255, 0 },
		{ 0, 0, 0xE, 0xE3, 255, 255, 255, 'S' - 'A', 0x63 },
		{ 0, 0, 0xE, 0x41, 255, 255, 255, 'S' - 'A', 0x31 },
		{ 0, 0, 0xE, 0x6F, 255, 255, 255, 'S' - 'A', 0xBF },
		{ 0, 0, 0xE, 0x1A, 255, 255, 255, 'F' - 'A', 0xFA },
		{ 0, 0, 0xE, 0xA3, 255, 255, 255, 'D' - 'A', 0x3F },
		{ 0, 0, 0xE, 0xB3, 255, 255, 255, 'D' - 'A', 0xF3 },
		{ 0, 0, 0xE, 0x95, 255, 255, 255, 'Q' - 'A', 0x05 },
		{ 0, 0, 0xE, 0xD2, 255, 255, 255, 'S' - 'A', 0xD2 },
		{ 0, 0, 0xF, 0x1F, 255, 255, 255, 'A' - 'A', 0x1F },
		{ 0, 0, 0xF, 0x20, 255, 255, 255, 'T' - 'A', 0x20 },
		{ 0, 0, 0x3, 0x12, 255, 255, 255, 'G' - 'A', 0x12 },
		{ 0, 0, 0xA, 0x0F, 255, 255, 255, 'D' - 'A', 0x0F },
	};
	for (const Row &r : rows) {
		// The conversion is static and works on one packed cell, so the table needs no file, song
		// or store.
		TPNote n = TPLoader_MOD::convert_cell(tp_mod_cell(r.sample, r.period, r.effect, r.param));
		SCOPED_TRACE(testing::Message() << r.sample << " " << r.period << " " << r.effect << " " << r.param);
		EXPECT_EQ(n.note, r.note);
		EXPECT_EQ(n.instrument, r.instrument);
		EXPECT_EQ(n.volume, r.volume);
		EXPECT_EQ(n.command, r.command);
		EXPECT_EQ(n.parameter, r.parameter);
	}
}

TEST_F(ModFixture, TagsSetTheChannelCount) {
	// The digit may come first (6CHN), as two digits (01CH, 32CH) or last (TDZ3). A count of 0 or
	// above 32 is refused, and the letters must match in case.
	struct Row {
		const char *tag;
		int channels; // 0: unrecognised
	} rows[] = { { "M.K.", 4 }, { "FLT4", 4 }, { "M!K!", 4 }, { "FLT8", 8 }, { "CD81", 8 }, { "TDZ3", 3 }, { "6CHN", 6 }, { "01CH", 1 },
		{ "32CH", 32 }, { "33CH", 0 }, { "0CHN", 0 }, { "m.k.", 0 } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.tag);
		// Refused tags still get a complete four-channel body, so the tag alone can be the cause.
		std::vector<uint8_t> bytes = mod_two_samples(r.tag, r.channels ? r.channels : 4);
		EXPECT_EQ(load(bytes), r.channels ? TPLoader::FILE_OK : TPLoader::FILE_UNRECOGNIZED);
		// The marked cell is in channel 1, which a one-channel file does not have. Finding it in
		// row 2 of pattern 2 proves the channel count, since that sets the size of every row
		// before it.
		if (r.channels > 1) {
			EXPECT_EQ(song->get_pattern(2)->get_note(1, 2).note, 60);
		}
		if (r.channels) {
			// Left, right, right, left repeats every four channels, so channel 7 is left if the
			// file has it. Otherwise it is at the centre, 32, even right after an eight-channel
			// file: the song is reused here, so each load must reset the pans.
			EXPECT_EQ(song->get_channel_pan(7), r.channels >= 8 ? 0 : 32);
		}
	}
}

TEST_F(ModFixture, CutShortFilesAreCorruptAtEachPart) {
	std::vector<uint8_t> whole = mod_two_samples();
	// The header is 20 bytes of title, 31 sample entries of 30, the song length, one more byte,
	// 128 orders and the 4-byte tag. The patterns are 3 of 64 rows, 4 channels and 4 bytes a cell.
	const size_t header = 1084, patterns = 3 * 64 * 4 * 4;
	// A cut at 1082 splits the tag at 1080, so the file is not recognised rather than corrupt. The
	// later cuts fall in the first pattern, on the last pattern byte, inside kick and on the last
	// byte of hat. The whole file shows that reading the final byte does not yet count as passing
	// the end.
	struct Row {
		size_t cut;
		TPLoader::Error err;
	} rows[] = {
		{ 0, TPLoader::FILE_UNRECOGNIZED },
		{ 1082, TPLoader::FILE_UNRECOGNIZED },
		{ header + 10, TPLoader::FILE_CORRUPTED },
		{ header + patterns - 1, TPLoader::FILE_CORRUPTED },
		{ header + patterns + 3, TPLoader::FILE_CORRUPTED },
		{ whole.size() - 1, TPLoader::FILE_CORRUPTED },
		{ whole.size(), TPLoader::FILE_OK },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.cut);
		OutputCapture out;
		std::vector<uint8_t> cut(whole.begin(), whole.begin() + r.cut);
		EXPECT_EQ(load(cut), r.err);
		if (r.err == TPLoader::FILE_CORRUPTED) {
			// Exactly one message: loading stops at the first part that runs out.
			EXPECT_EQ(out.errors(), std::vector<std::string>{ "Condition ' file->eof_reached() ' is true. returned: FILE_CORRUPTED" });
		}
	}
}

TEST_F(ModFixture, OrdersNamingPatternsTheSongCannotHoldAreRefused) {
	std::vector<uint8_t> bytes = mod_two_samples();
	// The order list starts at 952, after the title, the sample entries and two single bytes.
	// Entry 1 is within the song length of 2, so it has to name a usable pattern.
	bytes[952 + 1] = 230;
	EXPECT_EQ(load(bytes), TPLoader::FILE_CORRUPTED);
	// Puts back the entry's own value, so the second load differs from a good file only beyond the
	// song length.
	bytes[952 + 1] = 0;
	bytes[952 + 100] = 230; // past the song length: ignored
	EXPECT_EQ(load(bytes), TPLoader::FILE_OK);
}

TEST(TPLoaderMOD, UnopenableAndNotOfferedOperations) {
	std::unique_ptr<TPSong> song(new TPSong);
	song->set_name("kept");
	TPFileAccessMemory none;
	TPLoader_MOD loader(&none);
	// The kept name shows that the file is opened before the song is cleared, so a failed open
	// costs the caller nothing.
	EXPECT_EQ(loader.load_song("missing.mod", song.get(), false), TPLoader::FILE_CANNOT_OPEN);
	EXPECT_EQ(std::string(song->get_name()), "kept");
	EXPECT_EQ(loader.load_sample("a.mod", song->get_sample(0)), TPLoader::FILE_UNRECOGNIZED);
	EXPECT_EQ(loader.load_instrument("a.mod", song.get(), 0), TPLoader::FILE_UNRECOGNIZED);
	// Still 0 after all three calls: the failed open is not counted, and the sample and instrument
	// calls refuse without opening the file.
	EXPECT_EQ(none.open_count, 0);
}
