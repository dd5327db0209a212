/*************************************************************************/
/*  test_resource_loader.cpp                                             */
/*************************************************************************/
#include "core/io/resource_loader.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/os.h"
#include "core/path_remap.h"
#include "core/translation.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;
using varlo_test::ScratchProject;

namespace {

typedef std::vector<std::string> Strings;

using varlo_test::str;

Strings rl_strings(const List<String> &p_list) {
	Strings out;
	for (const List<String>::Element *e = p_list.front(); e; e = e->next())
		out.push_back(str(e->get()));
	return out;
}

// What the fake formats were asked, in order ("alpha load <path> as <path>").
Strings rl_log;

// The resource types the fake formats produce; FakeSubScene counts as a
// FakeScene.
class FakeRes : public Resource {
	OBJ_TYPE(FakeRes, Resource);
};

class FakeScene : public Resource {
	OBJ_TYPE(FakeScene, Resource);
};

class FakeSubScene : public FakeScene {
	OBJ_TYPE(FakeSubScene, FakeScene);
};

// The type a fake file holds: its first line; "" when there is no file.
std::string rl_file_type(const String &p_path) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
	if (!f)
		return "";
	std::string type = str(f->get_line());
	memdelete(f);
	return type;
}

RES rl_make(const std::string &p_type) {
	Object *o = ObjectTypeDB::instance(p_type.c_str());
	Resource *r = Object::cast_to<Resource>(o);
	if (!r && o)
		memdelete(o);
	return RES(r);
}

// A load in p_stages stages; stage p_fail_stage (when not 0) answers
// p_fail_err instead. The last stage makes the resource and gives it the
// local path, when it was told one.
class FakeStages : public ResourceInteractiveLoader {
	OBJ_TYPE(FakeStages, ResourceInteractiveLoader);

public:
	std::string type;
	String local_path;
	int stage = 0;
	int stages = 3;
	int fail_stage = 0;
	Error fail_err = ERR_FILE_CORRUPT;
	RES res;

	void set_local_path(const String &p_local_path) override {
		rl_log.push_back("set_local_path " + str(p_local_path));
		local_path = p_local_path;
	}
	Ref<Resource> get_resource() override { return res; }
	Error poll() override {
		if (stage >= stages)
			return ERR_FILE_EOF;
		stage++;
		if (stage == fail_stage)
			return fail_err;
		if (stage < stages)
			return OK;
		res = rl_make(type);
		if (local_path != "")
			res->set_path(local_path);
		return ERR_FILE_EOF;
	}
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return stages; }
};

// A format that reads the type named in a file's first line, at once or
// (interactive) in stages. The knobs are reset before every test.
class FakeFormat : public ResourceFormatLoader {
public:
	std::string name;
	Strings extensions;
	Strings types; // the types it handles
	bool interactive;

	bool refuse = false; // answers null for every file
	std::string uses; // a resource its load loads first; null when that fails
	int fail_stage = 0; // interactive: the stage that fails
	bool has_metadata = false;

	RES load(const String &p_path, const String &p_original_path) override {
		if (interactive)
			return ResourceFormatLoader::load(p_path, p_original_path);
		rl_log.push_back(name + " load " + str(p_path) + " as " + str(p_original_path));
		if (uses != "" && ResourceLoader::load(uses.c_str()).is_null())
			return RES();
		std::string type = rl_file_type(p_path);
		if (refuse || type == "")
			return RES();
		return rl_make(type);
	}
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path) override {
		if (!interactive)
			return ResourceFormatLoader::load_interactive(p_path);
		rl_log.push_back(name + " load_interactive " + str(p_path));
		std::string type = rl_file_type(p_path);
		if (refuse || type == "")
			return Ref<ResourceInteractiveLoader>();
		Ref<FakeStages> stages = memnew(FakeStages);
		stages->type = type;
		stages->fail_stage = fail_stage;
		return stages;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &e : extensions)
			p_extensions->push_back(e.c_str());
	}
	bool handles_type(const String &p_type) const override {
		for (const std::string &t : types) {
			if (p_type == t.c_str())
				return true;
		}
		return false;
	}
	String get_resource_type(const String &p_path) const override {
		rl_log.push_back(name + " type " + str(p_path));
		if (!recognize(p_path))
			return "";
		return rl_file_type(p_path).c_str();
	}
	void get_dependencies(const String &p_path, List<String> *p_dependencies) override {
		p_dependencies->push_back((name + ":").c_str() + p_path);
	}
	Error load_import_metadata(const String &p_path, Ref<ResourceImportMetadata> &r_var) const override {
		rl_log.push_back(name + " metadata " + str(p_path));
		if (!has_metadata)
			return ERR_UNAVAILABLE;
		r_var = Ref<ResourceImportMetadata>(memnew(ResourceImportMetadata));
		r_var->set_editor(name.c_str());
		return OK;
	}

	FakeFormat(const char *p_name, Strings p_extensions, Strings p_types, bool p_interactive) :
			name(p_name), extensions(p_extensions), types(p_types), interactive(p_interactive) {}
};

// Registered after the core formats, in this order.
FakeFormat alpha("alpha", { "fka", "fkc" }, { "FakeRes" }, false);
FakeFormat beta("beta", { "fkb" }, { "FakeRes" }, false);
FakeFormat gamma_fmt("gamma", { "fkb", "fks" }, { "FakeScene" }, true);

const Strings fake_extensions = { "fka", "fkc", "fkb", "fkb", "fks" };

// Of p_list, the extensions of the fake formats, in order.
Strings rl_fake_only(const List<String> &p_list) {
	Strings out;
	for (const std::string &e : rl_strings(p_list)) {
		for (const std::string &f : fake_extensions) {
			if (e == f) {
				out.push_back(e);
				break;
			}
		}
	}
	return out;
}

// The registry is process-wide and has no removal: register once.
void rl_register_formats() {
	static bool done = false;
	if (done)
		return;
	done = true;
	ObjectTypeDB::register_type<FakeRes>();
	ObjectTypeDB::register_type<FakeScene>();
	ObjectTypeDB::register_type<FakeSubScene>();
	ResourceLoader::add_resource_format_loader(&alpha);
	ResourceLoader::add_resource_format_loader(&beta);
	ResourceLoader::add_resource_format_loader(&gamma_fmt);
}

std::vector<std::pair<void *, std::string>> loader_notified;

void rl_notify(void *p_ud, const String &p_text) {
	loader_notified.push_back({ p_ud, str(p_text) });
}

// A project whose "res://" is a scratch directory, with the remap table and
// the translation server its remaps consult.
class ResourceLoaderTest : public ::testing::Test {
protected:
	ScratchProject project;
	TranslationServer *ts = nullptr;
	PathRemap *remap = nullptr;

	void SetUp() override {
		ASSERT_TRUE(project.make("varlo_rsl", false));
		ts = memnew(TranslationServer);
		remap = memnew(PathRemap);
		rl_register_formats();
		for (FakeFormat *f : { &alpha, &beta, &gamma_fmt }) {
			f->refuse = false;
			f->uses = "";
			f->fail_stage = 0;
			f->has_metadata = false;
		}
		rl_log.clear();
		loader_notified.clear();
		OS::get_singleton()->set_stdout_verbose(false);
	}
	void TearDown() override {
		OS::get_singleton()->set_stdout_verbose(false);
		ResourceLoader::set_error_notify_func(nullptr, nullptr);
		ResourceLoader::set_abort_on_missing_resources(true);
		memdelete(remap);
		memdelete(ts);
		project.release();
		// Every loaded resource went with the test.
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}

	void write(const std::string &p_name, const std::string &p_type) {
		ScratchProject::write_file(project.root() + "/game/" + p_name, p_type + "\n");
	}
};

TEST_F(ResourceLoaderTest, RelativePathLoadsUnderResAndIsCached) {
	write("icon.fka", "FakeRes");
	OS::get_singleton()->set_stdout_verbose(true);
	OutputCapture cap;

	RES first = ResourceLoader::load("icon.fka");
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(first->get_type(), "FakeRes");
	EXPECT_EQ(str(first->get_path()), "res://icon.fka");
	EXPECT_EQ(rl_log, Strings{ "alpha load res://icon.fka as res://icon.fka" });

	RES again = ResourceLoader::load("res://icon.fka", "Whatever");
	EXPECT_EQ(again.ptr(), first.ptr()); // a cached resource is not checked against the hint
	EXPECT_EQ(rl_log.size(), 1u);
	// The remap table speaks up too when verbose.
	EXPECT_EQ(cap.text(), "remap failed: res://icon.fka\nload resource: res://icon.fka\nload resource: res://icon.fka (cached)\n");
}

TEST_F(ResourceLoaderTest, NoCacheReadsAgainAndLeavesTheCachedCopy) {
	write("icon.fka", "FakeRes");
	RES cached = ResourceLoader::load("res://icon.fka");
	ASSERT_TRUE(cached.is_valid());
	rl_log.clear();

	RES fresh = ResourceLoader::load("res://icon.fka", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh.ptr(), cached.ptr());
	EXPECT_EQ(str(fresh->get_path()), ""); // the registry names nothing
	EXPECT_EQ(rl_log, Strings{ "alpha load res://icon.fka as res://icon.fka" });
	EXPECT_EQ(ResourceCache::get("res://icon.fka").ptr(), cached.ptr());
}

TEST_F(ResourceLoaderTest, LoaderChoiceByExtensionTypeHintAndOrder) {
	write("x.fkb", "FakeScene");
	write("y.FKS", "FakeSubScene");
	struct Row {
		const char *path;
		const char *hint;
		const char *refuse; // the format told to answer null, or ""
		const char *type; // of the result; "" for none
		Strings asked;
	};
	const Row rows[] = {
		{ "res://x.fkb", "", "", "FakeScene", { "beta load res://x.fkb as res://x.fkb" } },
		// beta reads fkb too but does not handle FakeScene: skipped.
		{ "res://x.fkb", "FakeScene", "", "FakeScene", { "gamma load_interactive res://x.fkb", "set_local_path res://x.fkb" } },
		// A loader that answers null lets the next one try.
		{ "res://x.fkb", "", "beta", "FakeScene", { "beta load res://x.fkb as res://x.fkb", "gamma load_interactive res://x.fkb", "set_local_path res://x.fkb" } },
		{ "res://y.FKS", "", "", "FakeSubScene", { "gamma load_interactive res://y.FKS", "set_local_path res://y.FKS" } },
		{ "res://x.fkb", "FakeRes", "beta", "", { "beta load res://x.fkb as res://x.fkb" } },
		{ "res://x.fkb", "Nothing", "", "", {} },
		{ "res://x.txt", "", "", "", {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.path) + " hint " + row.hint + " refuse " + row.refuse);
		rl_log.clear();
		beta.refuse = std::string(row.refuse) == "beta";
		OutputCapture cap;
		RES res = ResourceLoader::load(row.path, row.hint);
		EXPECT_EQ(rl_log, row.asked);
		if (std::string(row.type) == "") {
			EXPECT_TRUE(res.is_null());
			EXPECT_EQ(cap.errors(), Strings{ "Method/Function Failed, returning: RES()" });
		} else {
			ASSERT_TRUE(res.is_valid());
			EXPECT_EQ(str(res->get_type()), row.type);
			EXPECT_EQ(res->get_path(), row.path);
			EXPECT_EQ(cap.errors(), Strings{});
		}
	}
}

TEST_F(ResourceLoaderTest, StarCompletesToAnExtensionOfALoader) {
	write("two.fkb", "FakeRes");
	write("two.fks", "FakeSubScene");
	write("one.fks", "NotAType");
	write("bad.fkb", "FakeRes");
	write("bad.fks", "FakeRes");
	remap->add_remap("res://ghost.fkc", "res://two.fkb");
	struct Row {
		const char *path;
		const char *type;
		const char *expected;
		bool reads_types;
	};
	const Row rows[] = {
		{ "res://two.txt", "FakeScene", "res://two.txt", false }, // no "*": unchanged
		{ "res://two.*", "", "res://two.fkb", false }, // the first in loader order
		{ "res://two.*", "FakeScene", "res://two.fks", true }, // the first of that type
		{ "res://t*", "", "", false }, // "*" stands for the extension alone
		{ "res://one.*", "FakeScene", "res://one.fks", false }, // the only one: type unread
		{ "res://bad.*", "FakeScene", "", true }, // none of that type
		{ "res://none.*", "", "", false },
		{ "res://ghost.*", "", "res://ghost.fkc", false }, // a remapped path counts as present
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.path) + " as " + row.type);
		rl_log.clear();
		EXPECT_EQ(str(ResourceLoader::find_complete_path(row.path, row.type)), row.expected);
		EXPECT_EQ(!rl_log.empty(), row.reads_types);
	}
	EXPECT_EQ(str(ResourceLoader::guess_full_filename("two.*", "FakeScene")), "res://two.fks");

	OutputCapture cap;
	RES res = ResourceLoader::load("res://two.*", "FakeScene");
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(str(res->get_path()), "res://two.fks");
	EXPECT_EQ(str(res->get_type()), "FakeSubScene");
	EXPECT_TRUE(ResourceLoader::load("res://none.*").is_null());
	EXPECT_TRUE(ResourceLoader::load_interactive("res://none.*").is_null());
	EXPECT_EQ(cap.errors(), (Strings{ "Condition ' local_path == \"\" ' is true. returned: RES()", "Condition ' local_path == \"\" ' is true. returned: Ref<ResourceInteractiveLoader>()" }));
}

TEST_F(ResourceLoaderTest, RemapNamesTheFileReadAndTheCacheKeepsTheLocalPath) {
	write("b.fkb", "FakeRes");
	remap->add_remap("res://a.fka", "res://b.fkb");
	RES res = ResourceLoader::load("res://a.fka");
	ASSERT_TRUE(res.is_valid());
	// The remapped file's extension chose beta.
	EXPECT_EQ(rl_log, Strings{ "beta load res://b.fkb as res://a.fka" });
	EXPECT_EQ(str(res->get_path()), "res://a.fka");
	EXPECT_TRUE(ResourceCache::has("res://a.fka"));
	EXPECT_FALSE(ResourceCache::has("res://b.fkb"));

	List<String> deps;
	ResourceLoader::get_dependencies("a.fka", &deps);
	EXPECT_EQ(rl_strings(deps), (Strings{ "beta:res://b.fkb", "gamma:res://b.fkb" }));
}

TEST_F(ResourceLoaderTest, InteractiveLoadPollsUntilEndOfFile) {
	write("x.fks", "FakeScene");
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("x.fks");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_stage_count(), 3);
	std::vector<std::pair<Error, int>> polls;
	for (int i = 0; i < 4; i++) {
		Error err = ril->poll();
		polls.push_back({ err, ril->get_stage() });
	}
	EXPECT_EQ(polls, (std::vector<std::pair<Error, int>>{ { OK, 1 }, { OK, 2 }, { ERR_FILE_EOF, 3 }, { ERR_FILE_EOF, 3 } }));
	RES res = ril->get_resource();
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(str(res->get_path()), "res://x.fks");

	// Cached now: a loader that is done at once, holding the same object.
	Ref<ResourceInteractiveLoader> cached = ResourceLoader::load_interactive("res://x.fks");
	ASSERT_TRUE(cached.is_valid());
	EXPECT_EQ(str(cached->get_type()), "ResourceInteractiveLoaderDefault");
	EXPECT_EQ(cached->poll(), ERR_FILE_EOF);
	EXPECT_EQ(cached->get_stage(), 1);
	EXPECT_EQ(cached->get_stage_count(), 1);
	EXPECT_EQ(cached->get_resource().ptr(), res.ptr());

	// Without the cache the loader is told no local path.
	rl_log.clear();
	Ref<ResourceInteractiveLoader> fresh = ResourceLoader::load_interactive("res://x.fks", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_EQ(fresh->wait(), ERR_FILE_EOF);
	EXPECT_EQ(rl_log, Strings{ "gamma load_interactive res://x.fks" });
	EXPECT_NE(fresh->get_resource().ptr(), res.ptr());
	EXPECT_EQ(str(fresh->get_resource()->get_path()), "");
}

TEST_F(ResourceLoaderTest, FailuresOfTheInteractivePath) {
	write("x.fks", "FakeScene");
	write("y.fka", "FakeRes");
	gamma_fmt.fail_stage = 3;

	// wait() hands back the failing stage's error.
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://x.fks");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->wait(), ERR_FILE_CORRUPT);
	EXPECT_EQ(ril->get_stage(), 3);

	// The at-once default polls too and reports the failure.
	OutputCapture cap;
	EXPECT_TRUE(ResourceLoader::load("res://x.fks").is_null());
	EXPECT_EQ(cap.errors(), (Strings{ "Condition ' err!=OK ' is true. returned: RES()", "Method/Function Failed, returning: RES()" }));
	cap.take();

	// An at-once format answers step by step through a finished loader.
	Ref<ResourceInteractiveLoader> once = ResourceLoader::load_interactive("res://y.fka");
	ASSERT_TRUE(once.is_valid());
	EXPECT_EQ(str(once->get_type()), "ResourceInteractiveLoaderDefault");
	EXPECT_EQ(once->wait(), ERR_FILE_EOF);
	EXPECT_EQ(str(once->get_resource()->get_type()), "FakeRes");

	alpha.refuse = true;
	EXPECT_TRUE(ResourceLoader::load_interactive("res://missing.fka").is_null());
	EXPECT_EQ(cap.errors(), Strings{ "Method/Function Failed, returning: Ref<ResourceInteractiveLoader>()" });
}

// The printed lines that are no error report.
Strings rl_plain_lines(const std::string &p_text) {
	Strings lines;
	size_t at = 0;
	while (at < p_text.size()) {
		size_t end = p_text.find('\n', at);
		if (end == std::string::npos)
			end = p_text.size();
		if (p_text[at] != '\x1b')
			lines.push_back(p_text.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

// A failed load makes its fixed report, then one plain line: the file, the
// load that used it or the purpose its caller named, and why it gave
// nothing.
TEST_F(ResourceLoaderTest, FailedLoadSaysWhichFileWhoUsedItAndWhy) {
	write("there.fka", "FakeRes");
	write("stages.fks", "FakeScene");
	write("noext", "FakeRes");
	struct Row {
		const char *path;
		const char *hint;
		FakeFormat *knob; // told to refuse, fail a stage or use "res://gone.fkb"
		const char *knob_kind;
		const char *purpose; // or null
		Strings lines;
	};
	const Row rows[] = {
		{ "res://gone.fka", "", nullptr, "", nullptr, { "cannot load 'res://gone.fka': file not found" } },
		{ "res://gone.fka", "", nullptr, "", "named by the test", { "cannot load 'res://gone.fka', named by the test: file not found" } },
		{ "res://a.zzz", "", nullptr, "", nullptr, { "cannot load 'res://a.zzz': no loader reads '.zzz' files" } },
		{ "res://noext", "", nullptr, "", nullptr, { "cannot load 'res://noext': the file name has no extension, so no loader knows its kind" } },
		{ "res://there.fka", "FakeScene", nullptr, "", nullptr, { "cannot load 'res://there.fka': no loader reads a FakeScene from '.fka' files" } },
		{ "res://nothing.*", "", nullptr, "", nullptr, { "cannot load 'res://nothing.*': no file of that name has an extension a loader reads" } },
		{ "res://there.fka", "", &alpha, "refuse", nullptr, { "cannot load 'res://there.fka': the file holds nothing this engine reads (damaged, cut short or of another kind)" } },
		{ "res://stages.fks", "", &gamma_fmt, "stage", nullptr, { "cannot load 'res://stages.fks': the file is damaged or cut short" } },
		{ "res://there.fka", "", &alpha, "uses", "named by the test",
				{ "cannot load 'res://gone.fkb', used by 'res://there.fka': file not found",
						"cannot load 'res://there.fka', named by the test: it uses 'res://gone.fkb', which cannot be loaded" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path + std::string(" ") + row.knob_kind);
		if (row.knob) {
			row.knob->refuse = std::string(row.knob_kind) == "refuse";
			row.knob->fail_stage = std::string(row.knob_kind) == "stage" ? 2 : 0;
			row.knob->uses = std::string(row.knob_kind) == "uses" ? "res://gone.fkb" : "";
		}
		OutputCapture cap;
		{
			ResourceLoadPurpose *purpose = row.purpose ? new ResourceLoadPurpose(row.purpose) : nullptr;
			EXPECT_TRUE(ResourceLoader::load(row.path, row.hint).is_null());
			delete purpose;
		}
		EXPECT_EQ(rl_plain_lines(cap.text()), row.lines) << cap.text();
		// The fixed report of the registry comes right before each line.
		const Strings errors = cap.errors();
		ASSERT_FALSE(errors.empty());
		EXPECT_TRUE(errors.back() == "Method/Function Failed, returning: RES()" || errors.back() == "Condition ' local_path == \"\" ' is true. returned: RES()") << errors.back();
		if (row.knob) {
			row.knob->refuse = false;
			row.knob->fail_stage = 0;
			row.knob->uses = "";
		}
	}
	// Outside every purpose and load, a load names no user.
	OutputCapture cap;
	EXPECT_TRUE(ResourceLoader::load("res://gone.fka").is_null());
	EXPECT_EQ(rl_plain_lines(cap.text()), Strings{ "cannot load 'res://gone.fka': file not found" });
}

// A file that is not there is the usual mistake: its line is the first
// thing the load prints, before every report of the same failure, also
// inside a load that uses it (whose own line, about a file that is there,
// still follows its report and ends the output).
TEST_F(ResourceLoaderTest, AMissingFilesLineComesFirst) {
	write("there.fka", "FakeRes");
	struct Row {
		const char *path;
		const char *uses;
		std::string first;
		std::string last;
		Strings errors;
	};
	const std::string failed = "Method/Function Failed, returning: RES()";
	const Row rows[] = {
		{ "res://gone.fka", "", "cannot load 'res://gone.fka': file not found\n", "", { failed } },
		{ "res://there.fka", "res://gone.fkb", "cannot load 'res://gone.fkb', used by 'res://there.fka': file not found\n",
				"\ncannot load 'res://there.fka': it uses 'res://gone.fkb', which cannot be loaded\n", { failed, failed } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.path);
		alpha.uses = row.uses;
		OutputCapture cap;
		EXPECT_TRUE(ResourceLoader::load(row.path).is_null());
		alpha.uses = "";
		const std::string text = cap.text();
		EXPECT_EQ(text.compare(0, row.first.size(), row.first), 0) << text;
		EXPECT_GT(text.size(), row.first.size() + row.last.size()) << text; // the reports come after it
		EXPECT_EQ(text.compare(text.size() - row.last.size(), row.last.size(), row.last), 0) << text;
		EXPECT_EQ(cap.errors(), row.errors);
	}
}

TEST_F(ResourceLoaderTest, TypeDependenciesAndImportRecords) {
	write("x.fkb", "FakeScene");
	// The first non-empty answer of any loader, whatever the extension.
	EXPECT_EQ(str(ResourceLoader::get_resource_type("x.fkb")), "FakeScene");
	EXPECT_EQ(str(ResourceLoader::get_resource_type("res://missing.fkb")), "");

	List<String> deps;
	ResourceLoader::get_dependencies("res://x.fkb", &deps);
	EXPECT_EQ(rl_strings(deps), (Strings{ "beta:res://x.fkb", "gamma:res://x.fkb" }));

	struct Row {
		bool beta_has, gamma_has;
		const char *editor; // "" for none
		Strings asked;
	};
	const Row rows[] = {
		{ false, false, "", { "beta metadata res://x.fkb", "gamma metadata res://x.fkb" } },
		{ false, true, "gamma", { "beta metadata res://x.fkb", "gamma metadata res://x.fkb" } },
		{ true, true, "beta", { "beta metadata res://x.fkb" } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.editor);
		beta.has_metadata = row.beta_has;
		gamma_fmt.has_metadata = row.gamma_has;
		rl_log.clear();
		Ref<ResourceImportMetadata> md = ResourceLoader::load_import_metadata("x.fkb");
		EXPECT_EQ(rl_log, row.asked);
		EXPECT_EQ(md.is_valid() ? str(md->get_editor()) : "", row.editor);
	}
	// The record belongs to the named file: no remap.
	remap->add_remap("res://r.fka", "res://x.fkb");
	rl_log.clear();
	ResourceLoader::load_import_metadata("res://r.fka");
	EXPECT_EQ(rl_log, Strings{ "alpha metadata res://r.fka" });
}

TEST_F(ResourceLoaderTest, ExtensionsForATypeInLoaderOrder) {
	struct Row {
		const char *type;
		Strings expected;
	};
	const Row rows[] = {
		{ "", { "fka", "fkc", "fkb", "fkb", "fks" } },
		{ "FakeRes", { "fka", "fkc", "fkb" } },
		{ "FakeScene", { "fkb", "fks" } },
		{ "Nothing", {} },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.type);
		List<String> extensions;
		ResourceLoader::get_recognized_extensions_for_type(row.type, &extensions);
		EXPECT_EQ(rl_fake_only(extensions), row.expected);
	}
}

TEST_F(ResourceLoaderTest, ErrorNotifyAndMissingResourceSwitch) {
	ResourceLoader::notify_load_error("nobody listens");
	int ud = 0;
	ResourceLoader::set_error_notify_func(&ud, rl_notify);
	ResourceLoader::notify_load_error("Resource Not Found: res://gone.fka");
	ResourceLoader::set_error_notify_func(nullptr, nullptr);
	ResourceLoader::notify_load_error("after removal");
	ASSERT_EQ(loader_notified.size(), 1u);
	EXPECT_EQ(loader_notified[0].first, &ud);
	EXPECT_EQ(loader_notified[0].second, "Resource Not Found: res://gone.fka");

	EXPECT_TRUE(ResourceLoader::get_abort_on_missing_resources());
	ResourceLoader::set_abort_on_missing_resources(false);
	EXPECT_FALSE(ResourceLoader::get_abort_on_missing_resources());
}

TEST_F(ResourceLoaderTest, ADyingCachedResourceIsReadAgain) {
	write("icon.fka", "FakeRes");
	// A cache entry whose resource is being released must not be handed out.
	RES res = ResourceLoader::load("res://icon.fka");
	ASSERT_TRUE(res.is_valid());
	Resource *raw = res.ptr();
	raw->reference();
	res.unref(); // the last count is still held by hand
	EXPECT_TRUE(raw->unreference()); // now at zero, not yet deleted
	rl_log.clear();
	OutputCapture cap;
	RES again = ResourceLoader::load("res://icon.fka");
	ASSERT_TRUE(again.is_valid());
	EXPECT_NE(again.ptr(), raw);
	EXPECT_EQ(str(again->get_path()), "res://icon.fka");
	EXPECT_EQ(cap.errors(), Strings{});
	EXPECT_EQ(rl_log, Strings{ "alpha load res://icon.fka as res://icon.fka" });
	memdelete(raw);
	EXPECT_EQ(ResourceCache::get("res://icon.fka").ptr(), again.ptr());
}

TEST_F(ResourceLoaderTest, TranslationsLoadThroughTheRegistry) {
	// The translation server's settings name files the registry reads.
	write("fr.fka", "Translation");
	DVector<String> paths;
	paths.push_back("res://fr.fka");
	project.globals()->set("locale/translations", paths);
	OutputCapture cap;
	EXPECT_TRUE(ts->_load_translations("locale/translations"));
	EXPECT_EQ(rl_log, Strings{ "alpha load res://fr.fka as res://fr.fka" });
}

TEST_F(ResourceLoaderTest, FileSystemPathsInsideTheProjectAreLocalized) {
	write("icon.fka", "FakeRes");
	RES res = ResourceLoader::load(String::utf8((project.root() + "/game/icon.fka").c_str()));
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(str(res->get_path()), "res://icon.fka");
}

// Registers 64 more loaders; exits 0 when the table took as many as fitted,
// refused the rest with the report and kept every earlier loader.
void rl_fill_table_and_exit() {
	static std::vector<FakeFormat> fillers;
	fillers.reserve(64);
	for (int i = 0; i < 64; i++)
		fillers.emplace_back("filler", Strings{ "zz" + std::to_string(i) }, Strings{}, false);
	size_t refused = 0;
	OutputCapture cap;
	for (FakeFormat &f : fillers) {
		cap.take();
		ResourceLoader::add_resource_format_loader(&f);
		Strings errors = cap.errors();
		if (errors == Strings{ "Condition ' loader_count >= MAX_LOADERS ' is true." })
			refused++;
		else if (!errors.empty())
			_exit(3);
	}
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	Strings got = rl_strings(extensions);
	// The fillers that fitted close the list, in order; the refused ones
	// are absent.
	size_t fitted = 64 - refused;
	if (refused == 0 || got.size() < fitted)
		_exit(1);
	Strings expected;
	for (size_t i = 0; i < fitted; i++)
		expected.push_back("zz" + std::to_string(i));
	bool ok = Strings(got.end() - fitted, got.end()) == expected && rl_fake_only(extensions) == fake_extensions;
	_exit(ok ? 0 : 2);
}

TEST(ResourceLoaderTable, RemovedLoadersLeaveTheOthersInOrder) {
	rl_register_formats();
	FakeFormat one("one", { "rm1" }, { "FakeRes" }, false);
	FakeFormat two("two", { "rm2" }, { "FakeRes" }, false);
	FakeFormat three("three", { "rm3" }, { "FakeRes" }, false);
	// The extensions of the three, in table order.
	auto listed = [] {
		List<String> extensions;
		ResourceLoader::get_recognized_extensions_for_type("", &extensions);
		Strings out;
		for (const std::string &e : rl_strings(extensions)) {
			if (e.compare(0, 2, "rm") == 0)
				out.push_back(e);
		}
		return out;
	};
	for (FakeFormat *f : { &one, &two, &three })
		ResourceLoader::add_resource_format_loader(f);
	ASSERT_EQ(listed(), (Strings{ "rm1", "rm2", "rm3" }));

	const struct {
		FakeFormat *removed;
		Strings left;
		Strings errors;
	} steps[] = {
		{ &two, { "rm1", "rm3" }, {} },
		{ &two, { "rm1", "rm3" }, { "Condition ' at == loader_count ' is true." } },
		{ &three, { "rm1" }, {} },
		{ &one, {}, {} },
	};
	for (const auto &step : steps) {
		SCOPED_TRACE(step.removed->name);
		OutputCapture cap;
		ResourceLoader::remove_resource_format_loader(step.removed);
		EXPECT_EQ(cap.errors(), step.errors);
		EXPECT_EQ(listed(), step.left);
	}
	// The fixed formats stay where they were.
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	EXPECT_EQ(rl_fake_only(extensions), fake_extensions);
}

TEST(ResourceLoaderTable, SixtyFourLoadersAtMost) {
	rl_register_formats();
	// Filling the process-wide table would starve later tests: a child
	// process fills it.
	EXPECT_EXIT(rl_fill_table_and_exit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
