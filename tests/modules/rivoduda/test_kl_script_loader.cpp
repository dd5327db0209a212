/*************************************************************************/
/*  test_kl_script_loader.cpp                                            */
/*************************************************************************/
// Tests for script files as resources: source text, compiled token files
// plain and encrypted, remapped requests, damaged and wrongly keyed files,
// saving source text, and the module's registration.

#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_loader.h"
#include "modules/rivoduda/kl_script_resource.h"
#include "modules/rivoduda/kl_tokenizer.h"
#include "modules/rivoduda/register_types.h"

#include "core/io/file_access_encrypted.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/path_remap.h"
#include "core/translation.h"
#include "support/test_env.h"
#include "tests/support/scratch_project.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

namespace {

using varlo_test::str;

std::string kl_sl_bytes(const Vector<uint8_t> &p_v) {
	return std::string(reinterpret_cast<const char *>(p_v.ptr()), p_v.size());
}

// f is static so that a test can call it on the script itself, without an instance: f(21) gives
// 42.
const char *const kl_sl_source = "var x = 3\nstatic func f(a):\n\treturn a * 2\n";

// A project whose "res://" is a scratch folder, with the module installed.
class KLScriptLoaderTest : public ::testing::Test {
protected:
	ScratchProject project;
	TranslationServer *ts = nullptr;
	PathRemap *remap = nullptr;

	// The order matters: the project folder comes first, and the language singleton is asked for
	// only after registration, which installs it.
	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_klsl", false));
		ts = memnew(TranslationServer);
		remap = memnew(PathRemap);
		register_rivoduda_types();
		RIVodudaLanguage::get_singleton()->init();
	}
	// Undoes SetUp from last to first, so the module is gone before the remap and translation
	// objects it was set up with are freed.
	void TearDown() override {
		unregister_rivoduda_types();
		memdelete(remap);
		memdelete(ts);
		project.release();
	}

	std::string file(const std::string &p_name) const { return project.root() + "/game/" + p_name; }
	void write(const std::string &p_name, const std::string &p_bytes) { ScratchProject::write_file(file(p_name), p_bytes); }
	// p_code is source text; what lands in the file is its token form.
	void write_compiled(const std::string &p_name, const char *p_code) {
		write(p_name, kl_sl_bytes(KLTokenizerBuffer::parse_code_string(String::utf8(p_code))));
	}
	// p_bytes encrypted with a key of 32 bytes of p_key_byte.
	void write_encrypted(const std::string &p_name, const std::string &p_bytes, uint8_t p_key_byte) {
		// A failed ASSERT returns from this helper only. The calling test goes on and then fails
		// at its load.
		FileAccess *f = FileAccess::open(String::utf8(file(p_name).c_str()), FileAccess::WRITE);
		ASSERT_NE(f, nullptr);
		Vector<uint8_t> key;
		key.resize(32);
		for (int i = 0; i < 32; i++)
			key.ptr()[i] = p_key_byte;
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		ASSERT_EQ(fae->open_and_parse(f, key, FileAccessEncrypted::MODE_WRITE_AES256), OK);
		fae->store_buffer(reinterpret_cast<const uint8_t *>(p_bytes.data()), int(p_bytes.size()));
		// Closed before it is deleted, so that the file is complete when the test reads it. The
		// plain file f belongs to the encrypted writer from open_and_parse() on.
		fae->close();
		memdelete(fae);
	}
	// Gives null when the load fails and also when the resource is of another class.
	static Ref<RIVoduda> load(const char *p_path) { return ResourceLoader::load(p_path); }
};

} // namespace

TEST_F(KLScriptLoaderTest, EveryFileKindLoadsACompiledScript) {
	// The same token bytes go into the .klc and the .kle file, so a difference between those two
	// rows can only come from the encryption.
	const std::string compiled = kl_sl_bytes(KLTokenizerBuffer::parse_code_string(String::utf8(kl_sl_source)));
	write("s.kl", kl_sl_source);
	write("s.klc", compiled);
	write_encrypted("s.kle", compiled, 0);

	struct Row {
		const char *path;
		bool has_source;
	} rows[] = {
		{ "res://s.kl", true },
		{ "res://s.klc", false },
		{ "res://s.kle", false },
	};
	for (const Row &r : rows) {
		Ref<RIVoduda> s = load(r.path);
		ASSERT_TRUE(s.is_valid()) << r.path;
		EXPECT_TRUE(s->is_valid()) << r.path;
		EXPECT_EQ(str(s->get_path()), r.path);
		EXPECT_EQ(str(s->get_script_path()), r.path);
		// Only the .kl row keeps its text. For the token files the comparison has to be false,
		// since they are loaded without source.
		EXPECT_EQ(s->get_source_code() == String::utf8(kl_sl_source), r.has_source) << r.path;
		Variant::CallError ce;
		Variant arg = 21;
		const Variant *args[] = { &arg };
		EXPECT_EQ(s->call("f", args, 1, ce), Variant(42)) << r.path;
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	}
}

TEST_F(KLScriptLoaderTest, EncryptedFileOpensWithTheProjectKey) {
	const std::string compiled = kl_sl_bytes(KLTokenizerBuffer::parse_code_string(String::utf8(kl_sl_source)));
	write_encrypted("own.kle", compiled, 0xab);
	{
		// Takes in the reports of the expected failure, and ends before the second load so that a
		// report there is not hidden.
		OutputCapture cap;
		EXPECT_TRUE(load("res://own.kle").is_null()); // the default key is not this one
	}
	// The setting holds the key as hexadecimal text, two digits a byte: "ab" 32 times is 64
	// digits, or 32 bytes of 0xab.
	std::string hex;
	for (int i = 0; i < 32; i++)
		hex += "ab";
	// Set long after the module was registered, so the second load succeeds only if the key is
	// looked up at load time.
	Globals::get_singleton()->set("script/encryption_key", String(hex.c_str()));
	Ref<RIVoduda> s = load("res://own.kle");
	ASSERT_TRUE(s.is_valid());
	EXPECT_TRUE(s->is_valid());
}

TEST_F(KLScriptLoaderTest, RemappedRequestKeepsItsPathAndReportsTheCompiledFile) {
	write_compiled("r.klc", "static func f(a):\n\treturn a / 0\n");
	remap->add_remap("res://r.kl", "res://r.klc");

	Ref<RIVoduda> s = load("res://r.kl");
	ASSERT_TRUE(s.is_valid());
	// The two paths differ after a remap: the resource is known by the path asked for, the script
	// by the file it was read from.
	EXPECT_EQ(str(s->get_path()), "res://r.kl");
	EXPECT_EQ(str(s->get_script_path()), "res://r.klc");

	OutputCapture cap;
	Variant::CallError ce;
	Variant arg = 1;
	const Variant *args[] = { &arg };
	s->call("f", args, 1, ce);
	// The line number has to survive in the token file, as there is no source text to count lines
	// in.
	EXPECT_NE(cap.text().find("res://r.klc:2"), std::string::npos) << cap.text();
}

TEST_F(KLScriptLoaderTest, SourceWithAnErrorLoadsButCannotBeInstanced) {
	write("bad.kl", "func f(:\n");
	OutputCapture cap;
	Ref<RIVoduda> s = load("res://bad.kl");
	// Broken source still gives a resource that keeps its text, but one that is not valid. Damaged
	// token files in the next test give nothing at all.
	ASSERT_TRUE(s.is_valid());
	EXPECT_FALSE(s->is_valid());
	EXPECT_FALSE(s->can_instance());
	EXPECT_EQ(str(s->get_source_code()), "func f(:\n");
}

TEST_F(KLScriptLoaderTest, BrokenCompiledFilesAreRefused) {
	const std::string good = kl_sl_bytes(KLTokenizerBuffer::parse_code_string(String::utf8(kl_sl_source)));
	write("empty.klc", "");
	// Half of the tokens: the start of the file is intact and the reader runs out of data later
	// on.
	write("cut.klc", good.substr(0, good.size() / 2));
	// Only the first four bytes change; the length and everything after them stay as in the good
	// file.
	write("magic.klc", "XXXX" + good.substr(4));
	write_encrypted("key.kle", good, 1); // another key than the project's
	write_encrypted("flip.kle", good, 0);
	{
		std::string enc = ScratchProject::read_file(file("flip.kle"));
		// XOR with a value other than zero always changes the byte, whatever the encryption wrote
		// there.
		enc[enc.size() - 1] ^= 0x55;
		write("flip.kle", enc);
	}
	write("plain.kle", good); // compiled bytes without the encryption

	// none.klc is never written: a missing file ends in the same report as the empty one. The
	// three .kle rows share one text because the error of the encrypted reader is handed on as it
	// came.
	struct Row {
		const char *path;
		const char *cause; // part of the reader's own report
	} rows[] = {
		{ "res://empty.klc", "bytecode.size()" },
		{ "res://cut.klc", "Parse Error: " },
		{ "res://magic.klc", "Parse Error: " },
		{ "res://key.kle", "returned: err" },
		{ "res://flip.kle", "returned: err" },
		{ "res://plain.kle", "returned: err" },
		{ "res://none.klc", "bytecode.size()" },
	};
	for (const Row &r : rows) {
		OutputCapture cap;
		Ref<RIVoduda> s = load(r.path);
		EXPECT_TRUE(s.is_null()) << r.path;
		std::vector<std::string> errors = cap.errors();
		// At least two reports are needed, the reader's cause and the loader's own. The size is
		// checked with ASSERT, so a shorter list ends the test here.
		ASSERT_GE(errors.size(), 2u) << r.path << cap.text();
		EXPECT_NE(cap.text().find(r.cause), std::string::npos) << r.path << cap.text();
		// The loader's own report closes the chain; the resource loader
		// adds its failure after it.
		bool found = false;
		for (const std::string &e : errors)
			found = found || e == "Condition ' err!=OK ' is true. returned: RES()";
		EXPECT_TRUE(found) << r.path << cap.text();
	}
}

// A script file holding a zero byte under a path of two-byte characters
// far longer than a short buffer: the report names the file, the whole path
// byte for byte. (The one-byte letter leading the first folder puts the
// two-byte characters where a cut 2,047 bytes into the report splits one.)
TEST_F(KLScriptLoaderTest, ZeroByteScriptUnderALongPathIsReportedWithItsWholePath) {
	std::string rel;
	// Nine nested folders. The first name has 239 bytes and the others 240, under the usual limit
	// of 255 bytes for one name, while the whole path comes to 2175 bytes with zero.kl at its end.
	for (int i = 0; i < 9; i++) {
		rel += i == 0 ? "a" : "\xc3\xa9";
		for (int c = 0; c < 119; c++)
			rel += "\xc3\xa9";
		// mkdir() makes one level at a time, so each folder is created before the next name is
		// added, and the slash follows afterwards.
		ASSERT_EQ(mkdir(file(rel).c_str(), 0755), 0) << strerror(errno);
		rel += "/";
	}
	rel += "zero.kl";
	write(rel, std::string("var a = 1\n\0var b = 2\n", 21));
	const std::string requested = "res://" + rel;
	OutputCapture cap;
	EXPECT_TRUE(ResourceLoader::load(String::utf8(requested.c_str())).is_null());
	const std::vector<std::string> errors = cap.errors();
	// Ends the test on an empty list, as reading errors[0] would then be out of bounds.
	ASSERT_FALSE(errors.empty()) << cap.text();
	EXPECT_EQ(errors[0], "Script file holds a zero byte: " + requested);
}

TEST_F(KLScriptLoaderTest, FormatAnswers) {
	ResourceFormatLoaderRIVoduda loader;
	List<String> exts;
	loader.get_recognized_extensions(&exts);
	std::string joined;
	for (const List<String>::Element *E = exts.front(); E; E = E->next())
		joined += str(E->get()) + ",";
	EXPECT_EQ(joined, "kl,klc,kle,");

	// The ending is matched without regard to case. The last path ends in the letters kl but has
	// no dot, so it has no extension and no type.
	struct TypeRow {
		const char *path;
		const char *type;
	} types[] = {
		{ "res://a.kl", "RIVoduda" },
		{ "res://a.KLC", "RIVoduda" },
		{ "res://a.Kle", "RIVoduda" },
		{ "res://a.klx", "" },
		{ "res://kl", "" },
	};
	for (const TypeRow &r : types)
		EXPECT_EQ(str(loader.get_resource_type(r.path)), r.type) << r.path;

	EXPECT_TRUE(loader.handles_type("Script"));
	EXPECT_TRUE(loader.handles_type("RIVoduda"));
	// Resource is the wider class; the loader answers only for scripts.
	EXPECT_FALSE(loader.handles_type("Resource"));
}

TEST_F(KLScriptLoaderTest, CapitalCompiledEndingIsReadAsSourceText) {
	// Recognized by extension, but only the small-letter ending picks the
	// compiled reader: these bytes are plain source text here.
	write("up.KLC", kl_sl_source);
	Ref<RIVoduda> s = load("res://up.KLC");
	ASSERT_TRUE(s.is_valid());
	EXPECT_TRUE(s->is_valid());
	EXPECT_EQ(str(s->get_source_code()), kl_sl_source);
}

TEST_F(KLScriptLoaderTest, BaseScriptIsLoadedRelativeToTheDerivedFile) {
	ASSERT_EQ(mkdir(file("dir").c_str(), 0700), 0);
	// The base sits beside the derived file and not in the project root, so "a.kl" is found only
	// if it is resolved against the folder of b.kl.
	write("dir/a.kl", "var m0\nvar m1\n");
	write("dir/b.kl", "extends \"a.kl\"\nvar own\nstatic func slots():\n\treturn 0\n");
	Ref<RIVoduda> b = load("res://dir/b.kl");
	ASSERT_TRUE(b.is_valid());
	EXPECT_TRUE(b->is_valid());
	ASSERT_TRUE(b->get_base().is_valid());
	EXPECT_EQ(str(b->get_base()->get_path()), "res://dir/a.kl");
	const Map<StringName, RIVoduda::MemberInfo>::Element *own = b->debug_get_member_indices().find(StringName("own"));
	ASSERT_NE(own, nullptr);
	// Slots of the base come first: m0 has 0, m1 has 1, and the script's own member follows at 2.
	EXPECT_EQ(own->get().index, 2);
}

TEST_F(KLScriptLoaderTest, ScriptsExtendingEachOtherStopAtTheHalfCompiledOne) {
	// The loader files a script under its path before compiling it, so a
	// cycle meets the unfinished script instead of loading it forever.
	write("self.kl", "extends \"self.kl\"\n");
	write("p.kl", "extends \"q.kl\"\n");
	write("q.kl", "extends \"p.kl\"\n");
	// For p.kl the load goes from p to q and back to p, which is already filed but not yet
	// compiled. The first report therefore names p.kl, although it arises while q.kl is being
	// compiled.
	struct Row {
		const char *path;
		const char *error;
	} rows[] = {
		{ "res://self.kl", "Compile Error: Script not fully loaded (cyclic preload?): res://self.kl" },
		{ "res://p.kl", "Compile Error: Script not fully loaded (cyclic preload?): res://p.kl" },
	};
	for (const Row &r : rows) {
		OutputCapture cap;
		Ref<RIVoduda> s = load(r.path);
		// The resource itself is returned even though its compile failed, so both kinds of
		// validity are checked.
		ASSERT_TRUE(s.is_valid()) << r.path;
		EXPECT_FALSE(s->is_valid()) << r.path;
		std::vector<std::string> errors = cap.errors();
		ASSERT_FALSE(errors.empty()) << r.path;
		EXPECT_EQ(errors[0], r.error) << r.path;
	}
}

TEST_F(KLScriptLoaderTest, InnerClassOfABaseFileKeepsItsFileAlive) {
	ASSERT_EQ(mkdir(file("dir").c_str(), 0700), 0);
	// k() reads a constant of the sibling class Other, which it can reach only through the script
	// of the whole file.
	write("dir/outer.kl", "class Other:\n\tconst V = 5\nclass In:\n\tstatic func k():\n\t\treturn Other.V\n");
	write("dir/user.kl", "extends \"outer.kl\".In\nstatic func g():\n\treturn k() + 1\n");
	Ref<RIVoduda> user = load("res://dir/user.kl");
	ASSERT_TRUE(user.is_valid());
	ASSERT_TRUE(user->is_valid());
	// Nothing but the derived script refers to the file outer.kl now; its
	// inner class still finds its sibling through it.
	Variant::CallError ce;
	// g() calls the inherited k(), which gives 5, and adds 1.
	EXPECT_EQ(user->call("g", nullptr, 0, ce), Variant(6));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
}

TEST_F(KLScriptLoaderTest, SaverWritesSourceTextOnly) {
	ResourceFormatSaverRIVoduda saver;
	struct Row {
		const char *name;
		const char *text;
	} rows[] = {
		{ "w.kl", "var é = \"ü\"\n" },
		{ "empty.kl", "" },
	};
	for (const Row &r : rows) {
		Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
		s->set_source_code(String::utf8(r.text));
		EXPECT_EQ(saver.save(String::utf8(file(r.name).c_str()), s), OK);
		EXPECT_EQ(ScratchProject::read_file(file(r.name)), r.text);
		// An empty script must still leave a file behind.
		EXPECT_EQ(access(file(r.name).c_str(), F_OK), 0);
	}

	Ref<Resource> other = Ref<Resource>(memnew(Resource));
	OutputCapture cap;
	EXPECT_EQ(saver.save(String::utf8(file("other.kl").c_str()), other), ERR_INVALID_PARAMETER);
	// The refusal has to come before the file is opened, or an empty other.kl would be left.
	EXPECT_NE(access(file("other.kl").c_str(), F_OK), 0);
	std::vector<std::string> errors = cap.errors();
	ASSERT_EQ(errors.size(), 1u);
	EXPECT_EQ(errors[0], "Condition ' sqscr.is_null() ' is true. returned: ERR_INVALID_PARAMETER");

	Ref<RIVoduda> script = Ref<RIVoduda>(memnew(RIVoduda));
	EXPECT_TRUE(saver.recognize(script));
	EXPECT_FALSE(saver.recognize(other));
	List<String> for_script, for_other;
	saver.get_recognized_extensions(script, &for_script);
	saver.get_recognized_extensions(other, &for_other);
	ASSERT_EQ(for_script.size(), 1);
	EXPECT_EQ(str(for_script.front()->get()), "kl");
	EXPECT_EQ(for_other.size(), 0);
}

TEST_F(KLScriptLoaderTest, SavedScriptLoadsBack) {
	Ref<RIVoduda> s = Ref<RIVoduda>(memnew(RIVoduda));
	s->set_source_code(String::utf8(kl_sl_source));
	// Goes through ResourceSaver, so the registered saver has to be found by the script and the
	// path ending.
	ASSERT_EQ(ResourceSaver::save("res://saved.kl", s), OK);
	Ref<RIVoduda> back = load("res://saved.kl");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(str(back->get_source_code()), kl_sl_source);
	// s was never compiled, so a valid script here is the work of the load.
	EXPECT_TRUE(back->is_valid());
}

TEST_F(KLScriptLoaderTest, RegistrationInstallsClassesLanguageAndFormats) {
	Object *made = ObjectTypeDB::instance("RIVoduda");
	ASSERT_NE(Object::cast_to<RIVoduda>(made), nullptr);
	// instance() returns a bare pointer; the reference takes it over and frees it at the end of
	// the test.
	Ref<RIVoduda> hold = Ref<RIVoduda>(Object::cast_to<RIVoduda>(made));
	EXPECT_FALSE(hold->is_valid());

	EXPECT_TRUE(ObjectTypeDB::type_exists("KLFunctionState"));
	// The class is known by name, but an object of it cannot be made by that name.
	EXPECT_FALSE(ObjectTypeDB::can_instance("KLFunctionState"));

	bool found = false;
	// Looks through the whole list, so the position of the language does not matter.
	for (int i = 0; i < ScriptServer::get_language_count(); i++)
		found = found || ScriptServer::get_language(i) == RIVodudaLanguage::get_singleton();
	EXPECT_TRUE(found);

	List<String> exts;
	ResourceLoader::get_recognized_extensions_for_type("Script", &exts);
	EXPECT_TRUE(exts.find("klc") != nullptr);
	List<String> save_exts;
	ResourceSaver::get_recognized_extensions(hold, &save_exts);
	EXPECT_TRUE(save_exts.find("kl") != nullptr);
}

TEST_F(KLScriptLoaderTest, AfterUnregisteringNoFormatIsLeftBehind) {
	write("s.kl", kl_sl_source);
	// Only the module is removed. The project folder, the remap and the translation server stay
	// until TearDown, so the load below fails for lack of a format and not of a file.
	unregister_rivoduda_types();
	{
		OutputCapture cap;
		// The deleted loader and saver must not be reached.
		EXPECT_TRUE(ResourceLoader::load("res://s.kl").is_null());
		// The class can still be constructed directly from C++ after its registration is gone,
		// which gives the savers something to be asked about.
		Ref<RIVoduda> r = Ref<RIVoduda>(memnew(RIVoduda));
		List<String> save_exts;
		ResourceSaver::get_recognized_extensions(r, &save_exts);
		EXPECT_EQ(save_exts.find("kl"), nullptr);
		// Nor is the deleted language left among the script languages.
		EXPECT_EQ(ScriptServer::get_language_count(), 0);
	}
	// TearDown unregisters again: a second call must find nothing to free.
}
