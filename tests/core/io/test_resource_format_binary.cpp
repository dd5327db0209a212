/*************************************************************************/
/*  test_resource_format_binary.cpp                                      */
/*************************************************************************/
#include "core/image.h"
#include "core/io/math_value_rows.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Saves and loads resources in the binary format and compares values, bytes, error codes and
// reports. Two sources of files are used: the saver, fed with a resource that has a slot per value
// type, and a byte writer that builds files by hand, so that one field at a time can be made
// wrong. A shared fixture gives every test its own scratch project, drives the loader stage by
// stage and checks at the end that the resource cache is back at its starting count. Tests must
// therefore drop their references and break reference cycles before they return.
typedef std::vector<std::string> Errors;

using varlo_test::str;

// A resource whose stored properties are listed in a table: one of every
// value type the format stores, plus sub-resource slots.
class BinaryBag : public Resource {
	// The saver finds the slots through _get_property_list and reads them with _get, while the
	// loader fills a new instance through _set. The three agree because they all walk slots().
	OBJ_TYPE(BinaryBag, Resource);

public:
	// The usage decides what reaches the file: "shown" has editor usage alone and is not stored,
	// and "nz" is dropped when its value is zero.
	struct Slot {
		const char *name;
		Variant::Type type;
		uint32_t usage;
		PropertyHint hint;
		const char *hint_string;
	};
	// The order of this table is the order in which the saver meets the properties, and so fixes
	// the name indices in the file. Adding, moving or removing a stored slot changes the numbers
	// in SmallFileHasTheExactLayout: the 33 names, the 30 properties and the indices 3, 24 and 25.
	static const std::vector<Slot> &slots() {
		static const std::vector<Slot> s = {
			{ "nil", Variant::NIL, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "b", Variant::BOOL, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "i", Variant::INT, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "r", Variant::REAL, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "s", Variant::STRING, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "v2", Variant::VECTOR2, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "rect", Variant::RECT2, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "v3", Variant::VECTOR3, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "m32", Variant::MATRIX32, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "plane", Variant::PLANE, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "quat", Variant::QUAT, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "aabb", Variant::_AABB, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "m3", Variant::MATRIX3, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "xf", Variant::TRANSFORM, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "col", Variant::COLOR, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "img", Variant::IMAGE, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "np", Variant::NODE_PATH, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "rid", Variant::_RID, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "sub", Variant::OBJECT, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "sub2", Variant::OBJECT, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "ie", Variant::INPUT_EVENT, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "dict", Variant::DICTIONARY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "arr", Variant::ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "raw", Variant::RAW_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "ints", Variant::INT_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "reals", Variant::REAL_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "strs", Variant::STRING_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "v2s", Variant::VECTOR2_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "v3s", Variant::VECTOR3_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "cols", Variant::COLOR_ARRAY, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "nz", Variant::INT, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO, PROPERTY_HINT_NONE, "" },
			{ "__editor_note", Variant::STRING, PROPERTY_USAGE_DEFAULT, PROPERTY_HINT_NONE, "" },
			{ "shown", Variant::INT, PROPERTY_USAGE_EDITOR, PROPERTY_HINT_NONE, "" },
		};
		return s;
	}

	// Holds just the slots that were set. A slot without an entry reads as nil, which keeps "not
	// set" apart from a zero of the slot's type.
	Map<StringName, Variant> values;

protected:
	// The value is stored as it comes, without conversion to the slot's type, so a test sees the
	// type the loader really produced. For a name outside the table false is returned and nothing
	// is stored.
	bool _set(const StringName &p_name, const Variant &p_value) {
		for (const Slot &s : slots()) {
			if (p_name == StringName(s.name)) {
				values[p_name] = p_value;
				return true;
			}
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		for (const Slot &s : slots()) {
			if (p_name == StringName(s.name)) {
				const Map<StringName, Variant>::Element *e = values.find(p_name);
				// A listed but unset slot yields nil and still counts as found, so the property
				// exists for the saver even without a value.
				r_ret = e ? e->get() : Variant();
				return true;
			}
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (const Slot &s : slots())
			p_list->push_back(PropertyInfo(s.type, s.name, s.hint, s.hint_string, s.usage));
	}
};

// Writes the primitive encodings of the format, for hand-made files.
struct BinaryBytes {
	// Numbers are appended low byte first whatever the host's byte order, so the expected bytes
	// are the same on every machine. For example u32(7) gives 07 00 00 00.
	std::vector<uint8_t> b;
	void u8(uint8_t v) { b.push_back(v); }
	void u16(uint16_t v) {
		u8(v & 0xff);
		u8(v >> 8);
	}
	void u32(uint32_t v) {
		for (int i = 0; i < 4; i++)
			u8((v >> (8 * i)) & 0xff);
	}
	void u64(uint64_t v) {
		for (int i = 0; i < 8; i++)
			u8((v >> (8 * i)) & 0xff);
	}
	// The stored length counts the closing zero byte: "i" becomes 02 00 00 00 69 00, and an empty
	// string has length 1.
	void str(const std::string &s) {
		u32(uint32_t(s.size() + 1));
		for (char c : s)
			u8(uint8_t(c));
		u8(0);
	}
	// Writes the characters without length or closing zero, as the magic needs. It stops at the
	// first zero byte, so it can't write data that contains one.
	void raw(const char *p_text) {
		for (const char *c = p_text; *c; c++)
			u8(uint8_t(*c));
	}
	// Overwrites eight bytes already written, for offsets known only later. The caller must have
	// reserved them, since the vector is not grown here.
	void put64_at(size_t p_at, uint64_t v) {
		for (int i = 0; i < 8; i++)
			b[p_at + i] = (v >> (8 * i)) & 0xff;
	}
	// Built from the byte range rather than a C string, so zero bytes are kept and comparisons
	// cover the full length.
	std::string text() const { return std::string(b.begin(), b.end()); }
};

// A whole file of one resource: header, the given strings, one external
// entry when p_ext_path is set, one internal entry whose block is p_type
// followed by p_block (the property count and properties).
std::string bin_make_file(const std::string &p_type, const std::vector<std::string> &p_strings, const BinaryBytes &p_block,
		const char *p_ext_path = nullptr, uint32_t p_minor = 1) {
	BinaryBytes f;
	f.raw("RSRC");
	f.u32(0);
	f.u32(0);
	// The two words that follow are the major and minor version. Major 1 with a minor of 2 is what
	// the "version 1.2" row expects to be refused.
	f.u32(1);
	f.u32(p_minor);
	f.u32(0);
	f.str(p_type);
	// Offset of the import metadata, where 0 means there is none. With the type "BinaryBag" this
	// field starts at byte 4 + 20 + 4 + 10 = 38, where TypeQueriesAndImportMetadata patches it.
	f.u64(0);
	for (int i = 0; i < 14; i++)
		f.u32(0);
	f.u32(uint32_t(p_strings.size()));
	for (const std::string &s : p_strings)
		f.str(s);
	if (p_ext_path) {
		f.u32(1);
		// The external entry is declared as a BinaryBag whatever p_type is, so rows with a bad
		// main type don't affect it.
		f.str("BinaryBag");
		f.str(p_ext_path);
	} else {
		f.u32(0);
	}
	f.u32(1);
	f.str("local://0");
	// The block's position is unknown until the offset field itself has been written, so a zero is
	// stored first and then replaced. With the type "BinaryBag", the one string "i" and no
	// external entry, the field is at byte 134 and receives 142, the first byte after it.
	const size_t at = f.b.size();
	f.u64(0);
	f.put64_at(at, f.b.size());
	// The type is written a second time here, at the head of the block. A wrong p_type is
	// therefore wrong in both places.
	f.str(p_type);
	f.b.insert(f.b.end(), p_block.b.begin(), p_block.b.end());
	f.raw("RSRC");
	return f.text();
}

// The user pointer must be the vector passed at registration, and it must outlive the registration
// or at least every load made under it.
void bin_notify(void *p_ud, const String &p_text) {
	static_cast<std::vector<std::string> *>(p_ud)->push_back(str(p_text));
}

class ResourceFormatBinaryTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;
	std::string game;
	// Cache size before the test body runs. Comparing against it rather than against 0 allows for
	// resources that were cached earlier in the process.
	int baseline_cached = 0;

	static void SetUpTestSuite() {
		// The loader creates resources by type name, so without this registration a file of type
		// "BinaryBag" would fail like the "unknown type" row does.
		ObjectTypeDB::register_type<BinaryBag>();
	}
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_rfb", false));
		game = project.root() + "/game/";
		baseline_cached = ResourceCache::get_cached_resource_count();
		// The tests share this process-wide switch, so each starts from the same setting.
		ResourceLoader::set_abort_on_missing_resources(true);
	}
	void TearDown() override {
		// MissingExternalFailsOrIsSkipped ends with the switch off, so it is turned on again here.
		// The notify function is removed because its vector is a local of that test and is gone by
		// now.
		ResourceLoader::set_abort_on_missing_resources(true);
		ResourceLoader::set_error_notify_func(nullptr, nullptr);
		// Nothing of a test stays alive in the cache.
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), baseline_cached);
		project.release();
	}
	void write(const std::string &p_rel, const std::string &p_bytes) { varlo_test::ScratchProject::write_file(game + p_rel, p_bytes); }
	std::string read(const std::string &p_rel) { return varlo_test::ScratchProject::read_file(game + p_rel); }
	void mkdir(const std::string &p_rel) { ASSERT_EQ(::system(("mkdir -p '" + game + p_rel + "'").c_str()), 0); }

	// Drives a load of p_path to its end; the last poll result.
	Error load_all(const String &p_path, RES &r_res, int *r_stages = nullptr) {
		// The format's loader is used directly, without going through ResourceLoader, so the
		// caller gets the raw code of the last poll instead of just a null resource.
		ResourceFormatLoaderBinary loader;
		Ref<ResourceInteractiveLoader> ril = loader.load_interactive(p_path);
		// Reached when no interactive loader comes back at all; both outputs then keep their old
		// values. A bad header does not end here: its code, such as ERR_FILE_UNRECOGNIZED, comes
		// out of the first poll.
		if (ril.is_null())
			return ERR_FILE_CANT_OPEN;
		if (r_stages)
			*r_stages = ril->get_stage_count();
		Error err = OK;
		// OK means that a stage was done and more may follow, so a complete load ends with
		// ERR_FILE_EOF, not OK. The limit of 1000 polls turns a loader that never finishes into a
		// failed comparison instead of a hang.
		for (int guard = 0; guard < 1000 && err == OK; guard++)
			err = ril->poll();
		// Fetched after a failure too, so that a test can check that no half-built resource is
		// handed out.
		r_res = ril->get_resource();
		return err;
	}
};

// Every value type the format stores, filled with values whose bits
// survive the 4-byte float encoding.
Ref<BinaryBag> bin_full_bag() {
	// The slots "nil", "rid", "sub", "sub2", "nz" and "shown" are left unset; the round-trip test
	// adds "sub" and "rid" itself.
	Ref<BinaryBag> bag = memnew(BinaryBag);
	bag->set("b", true);
	bag->set("i", -123456789);
	// 0.15625 is 5/32 and so exact in binary, which lets the round trip be compared with ==
	// instead of a tolerance.
	bag->set("r", 0.15625);
	bag->set("s", String::utf8("h\xC3\xA9llo"));
	bag->set("v2", Vector2(1.5, -2.25));
	bag->set("rect", Rect2(1, 2, 3, 4));
	bag->set("v3", Vector3(1, 2, 3));
	Matrix32 m32;
	m32.elements[0] = Vector2(1, 2);
	m32.elements[1] = Vector2(3, 4);
	m32.elements[2] = Vector2(5, 6);
	bag->set("m32", m32);
	bag->set("plane", Plane(0, 1, 0, 2.5));
	// Not of unit length on purpose of the comparison: a reader or writer that normalised it would
	// change the components.
	bag->set("quat", Quat(0.5, 0.25, 0.125, 1));
	bag->set("aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	Matrix3 m3;
	// Fills the matrix with 1 to 9, row by row, so that a swap of rows and columns changes the
	// value.
	for (int i = 0; i < 3; i++)
		m3.elements[i] = Vector3(i * 3 + 1, i * 3 + 2, i * 3 + 3);
	bag->set("m3", m3);
	bag->set("xf", Transform(m3, Vector3(7, 8, 9)));
	bag->set("col", Color(0.25, 0.5, 0.75, 1));
	// Four pixels of four channels make 16 bytes. The values 0, 7, 14 up to 105 all differ, so a
	// shifted or reordered byte is noticed.
	DVector<uint8_t> pixels;
	for (int i = 0; i < 16; i++)
		pixels.push_back(uint8_t(i * 7));
	bag->set("img", Image(2, 2, 0, Image::FORMAT_RGBA, pixels));
	bag->set("np", NodePath("/root/a:prop"));
	// Can't be stored: the saver reports it and the slot reads back as nil.
	bag->set("ie", InputEvent());
	// Created shared, unlike the array below, because the file must keep that flag for both and
	// the round-trip test checks each.
	Dictionary d(true);
	d["k"] = 5;
	d[7] = "seven";
	bag->set("dict", d);
	Array a;
	a.push_back(1);
	a.push_back("two");
	a.push_back(Vector2(3, 3));
	bag->set("arr", a);
	// The bytes 250 to 254. Five of them don't fill whole 4-byte words, so the properties after
	// this one come out right only if writer and reader agree on how the array ends.
	DVector<uint8_t> raw;
	for (int i = 0; i < 5; i++)
		raw.push_back(uint8_t(250 + i));
	bag->set("raw", raw);
	DVector<int> ints;
	ints.push_back(-1);
	ints.push_back(0x12345678);
	bag->set("ints", ints);
	DVector<real_t> reals;
	reals.push_back(0.5);
	reals.push_back(-8);
	bag->set("reals", reals);
	DVector<String> strs;
	// An empty element first, since a reader that dropped it would shift the one behind it.
	strs.push_back("");
	strs.push_back("x");
	bag->set("strs", strs);
	DVector<Vector2> v2s;
	v2s.push_back(Vector2(1, 2));
	bag->set("v2s", v2s);
	DVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	v3s.push_back(Vector3(-1, -2, -3));
	bag->set("v3s", v3s);
	DVector<Color> cols;
	cols.push_back(Color(1, 0, 0.5, 0.25));
	bag->set("cols", cols);
	bag->set("__editor_note", "editor only");
	return bag;
}

TEST_F(ResourceFormatBinaryTest, EveryValueTypeRoundTripsInEveryForm) {
	struct Form {
		const char *name;
		uint32_t flags;
		const char *magic;
	};
	const Form forms[] = {
		{ "plain", 0, "RSRC" },
		{ "big-endian", ResourceSaver::FLAG_SAVE_BIG_ENDIAN, "RSRC" },
		{ "compressed", ResourceSaver::FLAG_COMPRESS, "RSCC" },
	};
	for (const Form &form : forms) {
		SCOPED_TRACE(form.name);
		// Built anew for every form, so that nothing a save or load does to one bag carries over
		// into the next.
		Ref<BinaryBag> bag = bin_full_bag();
		bag->set("sub", Ref<BinaryBag>(memnew(BinaryBag)));
		bag->set("rid", RID());
		{
			varlo_test::OutputCapture cap;
			ASSERT_EQ(ResourceSaver::save("res://all.res", bag, form.flags), OK);
			// The order of the two reports follows the slot table, where "rid" comes before "ie".
			// Both are reports only, as the save still returns OK.
			EXPECT_EQ(cap.errors(), (Errors{ "Can't save RIDs", "Can't save InputEvent (maybe it could..)" }));
			EXPECT_NE(cap.text().find("SAVING: res://all.res\n"), std::string::npos);
		}
		const std::string bytes = read("all.res");
		ASSERT_GE(bytes.size(), 24u);
		EXPECT_EQ(bytes.substr(0, 4), form.magic);
		if (form.flags == ResourceSaver::FLAG_SAVE_BIG_ENDIAN) {
			// The first word is the byte-order flag and is little-endian even here, giving 01 00
			// 00 00, while the major version at the end of the range is already swapped to 00 00
			// 00 01. The lengths are passed explicitly because the literals contain zero bytes.
			EXPECT_EQ(bytes.substr(4, 12), std::string("\x01\0\0\0\0\0\0\0\0\0\0\x01", 12));
		} else if (form.flags == 0) {
			EXPECT_EQ(bytes.substr(4, 12), std::string("\0\0\0\0\0\0\0\0\x01\0\0\0", 12));
		}
		EXPECT_EQ(bytes.substr(bytes.size() - 4), form.magic);

		// The last argument asks for a load past the cache, so the values compared below come from
		// the file.
		RES res = ResourceLoader::load("res://all.res", "", true);
		ASSERT_TRUE(res.is_valid());
		EXPECT_EQ(str(res->get_path()), "res://all.res");
		for (const BinaryBag::Slot &s : BinaryBag::slots()) {
			const std::string name = s.name;
			SCOPED_TRACE(name);
			const Variant got = res->get(s.name);
			const Variant want = bag->get(s.name);
			if (name == "rid") {
				EXPECT_EQ(got.get_type(), Variant::INT); // only the id is kept
			} else if (name == "ie" || name == "__editor_note" || name == "shown" || name == "nz") {
				// "ie" could not be saved, "shown" is not a stored property and "nz" was never
				// set, so all three are nil. The editor note survives because this save does not
				// pass FLAG_OMIT_EDITOR_PROPERTIES.
				EXPECT_EQ(got.get_type(), name == "__editor_note" ? Variant::STRING : Variant::NIL);
			} else if (name == "img") {
				const Image gi = got;
				const Image wi = want;
				EXPECT_EQ(gi.get_width(), 2);
				EXPECT_EQ(gi.get_format(), Image::FORMAT_RGBA);
				ASSERT_EQ(gi.get_data().size(), 16);
				for (int i = 0; i < 16; i++)
					EXPECT_EQ(gi.get_data()[i], wi.get_data()[i]);
			} else if (name == "sub") {
				const RES sub = got;
				ASSERT_TRUE(sub.is_valid());
				// A sub-resource without a path of its own is named after the file and its index
				// in the internal table. Index 0 shows that it is stored ahead of the main
				// resource.
				EXPECT_EQ(str(sub->get_path()), "res://all.res::0");
			} else if (s.type == Variant::DICTIONARY || s.type == Variant::ARRAY) {
				// Containers are compared by their text, which covers the contents but not the
				// shared flag; that is checked after the loop.
				EXPECT_EQ(str(got), str(want));
				EXPECT_EQ(got.get_type(), s.type);
			} else {
				EXPECT_EQ(got.get_type(), want.get_type());
				EXPECT_TRUE(got == want) << str(got) << " vs " << str(want);
			}
		}
		const Dictionary d = res->get("dict");
		EXPECT_TRUE(d.is_shared());
		const Array a = res->get("arr");
		EXPECT_FALSE(a.is_shared());
	}
}

// The file a plain save writes, byte for byte, for one small resource.
TEST_F(ResourceFormatBinaryTest, SmallFileHasTheExactLayout) {
	Ref<BinaryBag> bag = memnew(BinaryBag);
	bag->set("i", 7);
	bag->set("raw", DVector<uint8_t>());
	{
		varlo_test::OutputCapture cap;
		ASSERT_EQ(ResourceSaver::save("res://small.res", bag, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	}
	const std::string bytes = read("small.res");
	// Header: magic, flags, version, type, no import metadata, reserved.
	BinaryBytes head;
	head.raw("RSRC");
	head.u32(0);
	head.u32(0);
	head.u32(1);
	head.u32(1);
	head.u32(0);
	head.str("BinaryBag");
	head.u64(0);
	for (int i = 0; i < 14; i++)
		head.u32(0);
	// Strings are listed in the order first asked for: every stored name,
	// "nz", the empty name and the null script too although their zero
	// values are dropped; editor-only and omitted names are not.
	const char *names[] = { "resource/name", "nil", "b", "i", "r", "s", "v2", "rect", "v3", "m32", "plane", "quat", "aabb", "m3", "xf", "col", "img",
		"np", "rid", "sub", "sub2", "ie", "dict", "arr", "raw", "ints", "reals", "strs", "v2s", "v3s", "cols", "nz", "script/script" };
	// The indices used below are positions in this list: "i" is 3, "raw" is 24 and "ints" is 25.
	head.u32(33);
	for (const char *n : names)
		head.str(n);
	head.u32(0); // no external resources
	head.u32(1); // one internal: the main resource
	head.str("local://0");
	ASSERT_GT(bytes.size(), head.b.size());
	EXPECT_EQ(bytes.substr(0, head.b.size()), head.text());
	// Its block follows the offset; "i" (index 3) is 7, an empty byte array
	// is just its count.
	BinaryBytes tail;
	tail.str("BinaryBag");
	// Of the 33 listed names, 30 have a stored property: "resource/name", "nz" and "script/script"
	// are listed but not stored.
	tail.u32(30);
	// The 8 bytes skipped are the block offset of the single internal entry, which the header
	// built above leaves out.
	EXPECT_EQ(bytes.substr(head.b.size() + 8, tail.b.size()), tail.text());
	BinaryBytes i_prop;
	// The three words are the name index, the type tag and the value. Name index and tag are both
	// 3 here by coincidence.
	i_prop.u32(3);
	i_prop.u32(3);
	i_prop.u32(7);
	EXPECT_NE(bytes.find(i_prop.text()), std::string::npos);
	BinaryBytes raw_prop;
	raw_prop.u32(24);
	raw_prop.u32(31);
	raw_prop.u32(0);
	raw_prop.u32(25); // the next property follows without padding
	EXPECT_NE(bytes.find(raw_prop.text()), std::string::npos);
	EXPECT_EQ(bytes.substr(bytes.size() - 4), "RSRC");
}

// Each math value is its tag, then its components as reals in stored order.
TEST_F(ResourceFormatBinaryTest, MathValuesAreStoredComponentByComponent) {
	// The row names must be slots of BinaryBag, because _set refuses other names and the value
	// would then be absent from the file.
	Ref<BinaryBag> bag = memnew(BinaryBag);
	for (const varlo_test::MathValueRow &row : varlo_test::math_value_rows())
		bag->set(row.name, row.value);
	ASSERT_EQ(ResourceSaver::save("res://math.res", bag, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	const std::string bytes = read("math.res");
	for (const varlo_test::MathValueRow &row : varlo_test::math_value_rows()) {
		SCOPED_TRACE(row.name);
		BinaryBytes want;
		want.u32(row.binary_tag);
		for (real_t c : row.components) {
			uint32_t word;
			// Copies the bits, not the number, so a negative zero keeps its sign. This relies on
			// real_t being a 4-byte float.
			memcpy(&word, &c, 4);
			want.u32(word);
		}
		EXPECT_NE(bytes.find(want.text()), std::string::npos);
	}
}

TEST_F(ResourceFormatBinaryTest, SubResourcesAreStoredOnceAndReferencedByIndex) {
	Ref<BinaryBag> main_res = memnew(BinaryBag);
	Ref<BinaryBag> shared = memnew(BinaryBag);
	shared->set("i", 11);
	main_res->set("sub", shared);
	main_res->set("sub2", shared);
	varlo_test::OutputCapture cap;
	ASSERT_EQ(ResourceSaver::save("res://twice.res", main_res, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	// Taken over: the sub-resource is known under the name readers give it.
	EXPECT_EQ(str(shared->get_path()), "res://twice.res::0");
	shared->set_path("");

	RES res;
	int stages = 0;
	ASSERT_EQ(load_all("res://twice.res", res, &stages), ERR_FILE_EOF);
	// One stage for the sub-resource and one for the main resource. Storing it once per reference
	// would give 3.
	EXPECT_EQ(stages, 2);
	ASSERT_TRUE(res.is_valid());
	const RES a = res->get("sub");
	const RES b = res->get("sub2");
	ASSERT_TRUE(a.is_valid());
	// Both slots must lead to a single object, so sharing survives the load and is not turned into
	// two equal copies.
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(int(a->get("i")), 11);
	EXPECT_EQ(str(a->get_path()), "res://twice.res::0");

	// Loaded again while the first copy lives: the sub-resource alive under
	// its name is used, not read again.
	RES again = ResourceLoader::load("res://twice.res", "", true);
	ASSERT_TRUE(again.is_valid());
	EXPECT_NE(again.ptr(), res.ptr());
	EXPECT_EQ(RES(again->get("sub")).ptr(), a.ptr());

	// Outside "res://" sub-resources keep their paths.
	Ref<BinaryBag> other = memnew(BinaryBag);
	main_res->set("sub", other);
	const String outside = String::utf8((project.root() + "/outside.res").c_str());
	ASSERT_EQ(ResourceSaver::save(outside, main_res, ResourceSaver::FLAG_REPLACE_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(str(other->get_path()), "");
}

// Bundled resources are stored in the file under their own paths and still
// referred to by path, so loading finds the stored copy.
TEST_F(ResourceFormatBinaryTest, BundledResourcesAreStoredUnderTheirPaths) {
	varlo_test::OutputCapture cap;
	Ref<BinaryBag> ext = memnew(BinaryBag);
	ext->set("i", 8);
	// The path is what would make this an external reference in a plain save, although no such
	// file exists on disk.
	ext->set_path("res://own.res");
	Ref<BinaryBag> main_res = memnew(BinaryBag);
	main_res->set("sub", ext);
	ASSERT_EQ(ResourceSaver::save("res://bundle.res", main_res, ResourceSaver::FLAG_BUNDLE_RESOURCES), OK);
	// Both references have to go, as main_res holds ext in its slot. If ext stayed alive under its
	// path, the load could take it from the cache and prove nothing about the stored copy.
	ext.unref();
	main_res.unref();
	EXPECT_FALSE(FileAccess::exists("res://own.res"));

	ResourceFormatLoaderBinary loader;
	List<String> deps;
	loader.get_dependencies("res://bundle.res", &deps);
	// A bundled resource is no dependency, since no other file is needed to load it.
	EXPECT_EQ(deps.size(), 0);
	RES res;
	int stages = 0;
	ASSERT_EQ(load_all("res://bundle.res", res, &stages), ERR_FILE_EOF);
	EXPECT_EQ(stages, 2);
	const RES sub = res->get("sub");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_EQ(str(sub->get_path()), "res://own.res");
	EXPECT_EQ(int(sub->get("i")), 8);
}

TEST_F(ResourceFormatBinaryTest, ExternalResourcesLoadThroughTheRegistry) {
	Ref<BinaryBag> ext = memnew(BinaryBag);
	ext->set("i", 42);
	varlo_test::OutputCapture cap;
	ASSERT_EQ(ResourceSaver::save("res://ext.res", ext), OK);
	// Set after the save, so that main.res refers to the file by path and the cache knows ext
	// under it.
	ext->set_path("res://ext.res");
	Ref<BinaryBag> main_res = memnew(BinaryBag);
	main_res->set("sub", ext);
	ASSERT_EQ(ResourceSaver::save("res://main.res", main_res), OK);

	List<String> deps;
	ResourceFormatLoaderBinary().get_dependencies("res://main.res", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(str(deps.front()->get()), "res://ext.res");

	// The live one is used while alive ...
	RES res = ResourceLoader::load("res://main.res", "", true);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(RES(res->get("sub")).ptr(), ext.ptr());
	// The loaded copy holds ext too, so it must be dropped along with the two below before ext is
	// really gone.
	res.unref();
	// ... and read from its file once gone.
	ext.unref();
	main_res.unref();
	res = ResourceLoader::load("res://main.res", "", true);
	ASSERT_TRUE(res.is_valid());
	const RES sub = res->get("sub");
	ASSERT_TRUE(sub.is_valid());
	EXPECT_EQ(int(sub->get("i")), 42);
	EXPECT_EQ(str(sub->get_path()), "res://ext.res");
}

// Relative references are relative to the saved file's directory, which is
// what the reader resolves them against; two directories deep too.
TEST_F(ResourceFormatBinaryTest, RelativeReferencesResolveToTheSameFile) {
	struct Row {
		const char *main_path;
		const char *ext_path;
		const char *stored; // the reference text in the file; nullptr: not checked
	};
	const Row rows[] = {
		{ "res://scenes/s.res", "res://scenes/tex/a.res", "tex/a.res" },
		{ "res://a/b/s.res", "res://a/c/t.res", "../c/t.res" },
		// From and to the project root the relative text has extra pieces
		// ("../..//top.res", "../x/y/z.res"); it still names the same file.
		{ "res://a/b/s.res", "res://top.res", nullptr },
		{ "res://s.res", "res://x/y/z.res", nullptr },
	};
	mkdir("scenes/tex");
	mkdir("a/b");
	mkdir("a/c");
	mkdir("x/y");
	for (const Row &row : rows) {
		SCOPED_TRACE(row.main_path);
		varlo_test::OutputCapture cap;
		Ref<BinaryBag> ext = memnew(BinaryBag);
		ext->set("i", 5);
		ASSERT_EQ(ResourceSaver::save(row.ext_path, ext), OK);
		ext->set_path(row.ext_path);
		Ref<BinaryBag> main_res = memnew(BinaryBag);
		main_res->set("sub", ext);
		ASSERT_EQ(ResourceSaver::save(row.main_path, main_res, ResourceSaver::FLAG_RELATIVE_PATHS), OK);

		if (row.stored) {
			const std::string bytes = read(std::string(row.main_path).substr(6));
			BinaryBytes ref;
			// An external reference is the object tag 24, the kind 1, then the type and the path
			// as strings. Kind 2 is a reference by index into the internal table.
			ref.u32(24);
			ref.u32(1);
			ref.str("BinaryBag");
			ref.str(row.stored);
			EXPECT_NE(bytes.find(ref.text()), std::string::npos);
		}

		// With the live resource gone, the load has to resolve the stored text and open the file,
		// which is the point of the test.
		ext.unref();
		main_res.unref();
		RES res = ResourceLoader::load(row.main_path, "", true);
		ASSERT_TRUE(res.is_valid());
		const RES sub = res->get("sub");
		ASSERT_TRUE(sub.is_valid());
		EXPECT_EQ(str(sub->get_path()), row.ext_path);
		EXPECT_EQ(int(sub->get("i")), 5);
	}
}

TEST_F(ResourceFormatBinaryTest, MissingExternalFailsOrIsSkipped) {
	BinaryBytes block;
	block.u32(0);
	const std::string file = bin_make_file("BinaryBag", {}, block, "res://gone.res");
	write("m.res", file);
	for (bool abort : { true, false }) {
		SCOPED_TRACE(abort);
		ResourceLoader::set_abort_on_missing_resources(abort);
		std::vector<std::string> notes;
		ResourceLoader::set_error_notify_func(&notes, bin_notify);
		varlo_test::OutputCapture cap;
		ResourceFormatLoaderBinary loader;
		Ref<ResourceInteractiveLoader> ril = loader.load_interactive("res://m.res");
		ASSERT_TRUE(ril.is_valid());
		// One external entry and one internal one, counted before anything has been found missing.
		EXPECT_EQ(ril->get_stage_count(), 2);
		if (abort) {
			EXPECT_EQ(ril->poll(), ERR_FILE_CORRUPT);
			EXPECT_EQ(ril->poll(), ERR_FILE_CORRUPT); // sticky
			EXPECT_TRUE(notes.empty());
			EXPECT_EQ(cap.errors().back(), "Method/Function Failed, returning: error");
		} else {
			// The missing entry still uses up its stage: the first poll skips it and notifies, the
			// second builds the main resource and the third reports the end.
			EXPECT_EQ(ril->poll(), OK);
			EXPECT_EQ(ril->poll(), OK);
			EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
			EXPECT_TRUE(ril->get_resource().is_valid());
			EXPECT_EQ(notes, std::vector<std::string>{ "Resource Not Found: res://gone.res" });
		}
	}
}

// Hand-made hostile files: each fails with its code and report, and nothing
// of it stays in the cache.
TEST_F(ResourceFormatBinaryTest, BadFilesFailWithTheirReport) {
	struct Row {
		const char *name;
		std::string bytes;
		Error err;
		const char *report;
	};
	// Makes a block of one property named "i" whose tag and value the callback writes, so a row
	// states just the part that is wrong. The callback must write the tag first.
	auto block_with = [](std::function<void(BinaryBytes &)> p_fill) {
		BinaryBytes b;
		b.u32(1); // one property
		b.u32(0); // named strings[0]
		p_fill(b);
		return b;
	};
	const std::vector<std::string> strs = { "i" };
	// Property "i" with the tag 3 and the value 9. This file is 176 bytes long, and the rows below
	// cut or patch it.
	const std::string valid = bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(3); b.u32(9); }));

	std::vector<Row> rows;
	rows.push_back({ "wrong magic", "XXXX" + valid.substr(4), ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: " });
	rows.push_back({ "version 1.2", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(1); }), nullptr, 2), ERR_FILE_UNRECOGNIZED, "Method/Function Failed." });
	rows.push_back({ "shorter than a magic", valid.substr(0, 3), ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: " });
	// The first three cuts end inside the header. The last two, at 164 and 168 bytes, end just
	// before the property's tag and just before its value.
	for (size_t cut : { size_t(10), size_t(40), size_t(100), valid.size() - 12, valid.size() - 8 }) {
		rows.push_back({ "truncated", valid.substr(0, cut), ERR_FILE_CORRUPT, nullptr });
	}
	{
		// A string table count far beyond the file.
		std::string s = valid;
		// Position of the string count, byte 102: magic, five words, the type's length and its 10
		// bytes, the import offset and 14 reserved words. It holds for a 9-letter type name only.
		const size_t at = 4 + 20 + 4 + 10 + 8 + 56;
		// The low byte comes first, so the four bytes read as 0x7fffffff, the largest positive
		// int.
		s[at] = '\xff';
		s[at + 1] = '\xff';
		s[at + 2] = '\xff';
		s[at + 3] = '\x7f';
		rows.push_back({ "string count", s, ERR_FILE_CORRUPT, "Method/Function Failed." });
		s[at + 3] = '\xff'; // negative as an int
		rows.push_back({ "negative string count", s, ERR_FILE_CORRUPT, "Method/Function Failed." });
	}
	rows.push_back({ "string length", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(5); b.u32(0xfffffff0u); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	{
		BinaryBytes b;
		b.u32(0x40000000u); // properties
		rows.push_back({ "property count", bin_make_file("BinaryBag", strs, b), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	}
	const uint32_t big_counts[] = { 30, 26, 31, 32, 33, 34, 35, 36, 37 };
	// The count stays positive as an int but, multiplied by an element size of 4, no longer fits
	// 32 bits. It has to be refused by comparison with what the file can hold, before memory is
	// reserved.
	for (uint32_t tag : big_counts) {
		rows.push_back({ "container count", bin_make_file("BinaryBag", strs, block_with([tag](BinaryBytes &b) { b.u32(tag); b.u32(0x7ffffff0u); })), ERR_FILE_CORRUPT, nullptr });
	}
	rows.push_back({ "image data length", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(21); b.u32(1); b.u32(1); b.u32(1); b.u32(0); b.u32(0); b.u32(0x80000000u); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	rows.push_back({ "image format code", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(21); b.u32(1); b.u32(1); b.u32(1); b.u32(0); b.u32(25); b.u32(0); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	rows.push_back({ "node path counts", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(22); b.u16(0xffff); b.u16(0x7fff); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	rows.push_back({ "unknown tag", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(19); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	rows.push_back({ "object kind", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(24); b.u32(3); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	// Index 0 is the single internal entry, which is the very resource being loaded and so not yet
	// available.
	rows.push_back({ "self reference", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(24); b.u32(2); b.u32(0); })), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	// The path must equal the name the loop below writes the rows to, or the load would not come
	// back to its own file.
	rows.push_back({ "self by path", bin_make_file("BinaryBag", strs, block_with([](BinaryBytes &b) { b.u32(24); b.u32(1); b.str("BinaryBag"); b.str("res://bad.res"); })), ERR_FILE_CORRUPT, "Condition ' cycle ' is true. returned: ERR_FILE_CORRUPT" });
	// The table has one string, so index 1 is the first one past its end.
	rows.push_back({ "name index", bin_make_file("BinaryBag", strs, [] { BinaryBytes b; b.u32(1); b.u32(1); b.u32(1); return b; }()), ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT" });
	rows.push_back({ "unknown type", bin_make_file("NoSuchType", strs, block_with([](BinaryBytes &b) { b.u32(1); })), ERR_FILE_CORRUPT, "Condition ' !obj ' is true. returned: ERR_FILE_CORRUPT" });
	rows.push_back({ "not a resource", bin_make_file("Reference", strs, block_with([](BinaryBytes &b) { b.u32(1); })), ERR_FILE_CORRUPT, "Condition ' !r ' is true. returned: ERR_FILE_CORRUPT" });
	{
		// Arrays nested deeper than any stored value.
		BinaryBytes b;
		b.u32(1);
		b.u32(0);
		for (int i = 0; i < 300; i++) {
			b.u32(30);
			b.u32(1);
		}
		// The innermost element is a nil, so the nesting is well formed and its depth of 300 is
		// the sole reason to refuse it.
		b.u32(1);
		rows.push_back({ "nesting", bin_make_file("BinaryBag", strs, b), ERR_FILE_CORRUPT, nullptr });
	}

	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		write("bad.res", row.bytes);
		// An unrelated cached resource that has to come through each failed load unchanged and
		// still registered.
		Ref<BinaryBag> keep = memnew(BinaryBag);
		keep->set("i", 1);
		keep->set_path("res://keep.res");
		varlo_test::OutputCapture cap;
		RES res;
		EXPECT_EQ(load_all("res://bad.res", res), row.err);
		EXPECT_TRUE(res.is_null());
		const Errors errors = cap.errors();
		ASSERT_FALSE(errors.empty());
		if (row.report) {
			// The last report is the one from the outermost check that failed. Rows with a null
			// report just require that something was reported.
			EXPECT_EQ(errors.back(), row.report);
		}
		EXPECT_EQ(int(keep->get("i")), 1);
		EXPECT_EQ(ResourceCache::get("res://keep.res").ptr(), keep.ptr());
	}
	// The valid file the rows were cut from loads.
	write("bad.res", valid);
	RES res;
	EXPECT_EQ(load_all("res://bad.res", res), ERR_FILE_EOF);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(int(res->get("i")), 9);
}

TEST_F(ResourceFormatBinaryTest, CyclesBetweenFilesAreRefused) {
	// a.res needs b.res, which needs a.res again.
	BinaryBytes block;
	block.u32(0);
	write("a.res", bin_make_file("BinaryBag", {}, block, "res://b.res"));
	write("b.res", bin_make_file("BinaryBag", {}, block, "res://a.res"));
	varlo_test::OutputCapture cap;
	RES res = ResourceLoader::load("res://a.res");
	EXPECT_TRUE(res.is_null());
	const Errors errors = cap.errors();
	ASSERT_FALSE(errors.empty());
	// The first report is the one from the innermost load, where b.res asks for a.res while that
	// is still being loaded. Reports from the loads around it follow.
	EXPECT_EQ(errors.front(), "Condition ' cycle ' is true. returned: error");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), baseline_cached);
}

TEST_F(ResourceFormatBinaryTest, SavingACycleFailsAndWritesNothing) {
	Ref<BinaryBag> a = memnew(BinaryBag);
	Ref<BinaryBag> b = memnew(BinaryBag);
	a->set("sub", b);
	b->set("sub", a);
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(ResourceSaver::save("res://cycle.res", a), ERR_CYCLIC_LINK);
		// The saver finds a cycle by meeting a resource again while still walking it. Merely using
		// a resource twice is allowed, as SubResourcesAreStoredOnceAndReferencedByIndex shows.
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' walking.has(res.ptr()) ' is true." });
	}
	// The walk comes before the target is opened, so a refused save leaves no file behind.
	EXPECT_FALSE(FileAccess::exists("res://cycle.res"));
	b->set("sub", Variant()); // break the cycle so both can go

	// A shared array holding itself.
	Array arr(true);
	arr.push_back(arr);
	Ref<BinaryBag> c = memnew(BinaryBag);
	c->set("arr", arr);
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(ResourceSaver::save("res://deep.res", c), ERR_INVALID_DATA);
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' p_depth>=MAX_NESTING ' is true." });
	}
	// Removes the array's reference to itself, which would otherwise keep it alive for good.
	arr.clear();
}

TEST_F(ResourceFormatBinaryTest, TypeQueriesAndImportMetadata) {
	ResourceFormatLoaderBinary loader;
	Ref<BinaryBag> bag = memnew(BinaryBag);
	{
		varlo_test::OutputCapture cap;
		ASSERT_EQ(ResourceSaver::save("res://t.res", bag), OK);
	}
	EXPECT_EQ(str(loader.get_resource_type("res://t.res")), "BinaryBag");
	write("other.txt", "not a resource");
	EXPECT_EQ(str(loader.get_resource_type("res://other.txt")), "");

	Ref<ResourceImportMetadata> md;
	// The three failures are told apart: a good file without import metadata, a file that does not
	// exist and one that is not a resource file.
	EXPECT_EQ(loader.load_import_metadata("res://t.res", md), ERR_UNAVAILABLE);
	EXPECT_EQ(loader.load_import_metadata("res://none.res", md), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(loader.load_import_metadata("res://other.txt", md), ERR_FILE_UNRECOGNIZED);

	// A file with an import block: importer, one source, one option.
	BinaryBytes block;
	block.u32(0);
	std::string file = bin_make_file("BinaryBag", {}, block);
	// Drops the closing magic so that the import block takes its place; the block ends with a
	// magic of its own.
	file.resize(file.size() - 4);
	BinaryBytes imp;
	imp.str("texture");
	imp.u32(1);
	imp.str("res://src.png");
	imp.str("0123");
	imp.u32(1);
	imp.str("filter");
	// The option's value is encoded like a property's: the tag 2 and then 1, which reads back as
	// true.
	imp.u32(2);
	imp.u32(1);
	imp.raw("RSRC");
	// Taken before the import block is appended, so it is the offset of the block's first byte,
	// which the loop below writes low byte first.
	const uint64_t at = file.size();
	file += imp.text();
	const size_t ofs_field = 4 + 20 + 4 + 10;
	for (int i = 0; i < 8; i++)
		file[ofs_field + i] = char((at >> (8 * i)) & 0xff);
	write("imp.res", file);
	ASSERT_EQ(loader.load_import_metadata("res://imp.res", md), OK);
	ASSERT_TRUE(md.is_valid());
	EXPECT_EQ(str(md->get_editor()), "texture");
	ASSERT_EQ(md->get_source_count(), 1);
	EXPECT_EQ(str(md->get_source_path(0)), "res://src.png");
	EXPECT_EQ(str(md->get_source_md5(0)), "0123");
	EXPECT_EQ(bool(md->get_option("filter")), true);

	List<String> exts;
	loader.get_recognized_extensions(&exts);
	ASSERT_GT(exts.size(), 0);
	EXPECT_EQ(str(exts.back()->get()), "res");
	// A subclass of Resource could list "res" again, so the extension is counted to make sure it
	// appears once.
	int res_count = 0;
	for (const List<String>::Element *e = exts.front(); e; e = e->next())
		res_count += e->get() == "res";
	EXPECT_EQ(res_count, 1);
}

// The project can name the files a resource file preloads instead of its
// own external table.
TEST_F(ResourceFormatBinaryTest, ProjectSettingReplacesTheExternalTable) {
	Ref<BinaryBag> pre = memnew(BinaryBag);
	varlo_test::OutputCapture cap;
	ASSERT_EQ(ResourceSaver::save("res://pre.res", pre), OK);
	BinaryBytes block;
	block.u32(0);
	write("m.res", bin_make_file("BinaryBag", {}, block, "res://stored.res"));
	// Each name of the path is a file ("res:" would split a parsed text).
	Vector<StringName> files;
	files.push_back("res://pre.res");
	// The key is the MD5 of the resource's full path, and the value is a node path with one name
	// per file to preload.
	project.globals()->set("deps/" + String("res://m.res").md5_text(), NodePath(files, false, ""));
	// Empties the capture, so that the comparison below sees nothing but the loader's own line.
	cap.take();

	ResourceFormatLoaderBinary loader;
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive("res://m.res");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(cap.take(), "res://m.res - EXTERNAL RESOURCES: 1\n");
	// One stage for the file named by the setting and one for the main resource.
	EXPECT_EQ(ril->get_stage_count(), 2);
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	EXPECT_TRUE(ril->get_resource().is_valid());
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(ResourceFormatBinaryTest, UnwritableTargetReportsTheOpenError) {
	Ref<BinaryBag> bag = memnew(BinaryBag);
	// Both ways of opening the target are tried, plain and compressed, and must report alike.
	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		varlo_test::OutputCapture cap;
		const Error err = ResourceFormatSaverBinary().save("res://no/such/dir/x.res", bag, flags);
		EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
		ASSERT_FALSE(cap.errors().empty());
		EXPECT_EQ(cap.errors().back(), "Condition ' err ' is true. returned: err");
		// The progress line must not appear for a file that could not be opened.
		EXPECT_EQ(cap.text().find("SAVING"), std::string::npos);
	}
}

} // namespace
