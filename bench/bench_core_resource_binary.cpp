/*************************************************************************/
/*  bench_core_resource_binary.cpp                                       */
/*************************************************************************/
// Save and load of one binary resource file shaped like a large scene: a
// main resource holding 10,000 sub-resources (an int, a string and a vector
// each) in an array, plus 1 MiB of packed arrays (256 KiB each of ints and
// reals, 512 KiB of Vector2). The counters report file megabytes per
// second and resources per second; the XML format's benchmark builds the
// same shape, so the two figures compare directly.

#include "core/io/resource_format_binary.h"
#include "core/object_type_db.h"
#include "core/print_string.h"
#include "drivers/unix/file_access_unix.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

const int SUB_RESOURCES = 10000;
const int PACKED_BYTES = 1 << 20;

// One small sub-resource.
class BenchItem : public Resource {
	OBJ_TYPE(BenchItem, Resource);

public:
	int number = 0;
	String label;
	Vector3 place;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("number"))
			number = p_value;
		else if (p_name == StringName("label"))
			label = p_value;
		else if (p_name == StringName("place"))
			place = p_value;
		else
			return false;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("number"))
			r_ret = number;
		else if (p_name == StringName("label"))
			r_ret = label;
		else if (p_name == StringName("place"))
			r_ret = place;
		else
			return false;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "number"));
		p_list->push_back(PropertyInfo(Variant::STRING, "label"));
		p_list->push_back(PropertyInfo(Variant::VECTOR3, "place"));
	}
};

// The main resource: the items and the packed arrays.
class BenchScene : public Resource {
	OBJ_TYPE(BenchScene, Resource);

public:
	Array items;
	DVector<int> ints;
	DVector<real_t> reals;
	DVector<Vector2> points;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("items"))
			items = p_value;
		else if (p_name == StringName("ints"))
			ints = p_value;
		else if (p_name == StringName("reals"))
			reals = p_value;
		else if (p_name == StringName("points"))
			points = p_value;
		else
			return false;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("items"))
			r_ret = items;
		else if (p_name == StringName("ints"))
			r_ret = ints;
		else if (p_name == StringName("reals"))
			r_ret = reals;
		else if (p_name == StringName("points"))
			r_ret = points;
		else
			return false;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::ARRAY, "items"));
		p_list->push_back(PropertyInfo(Variant::INT_ARRAY, "ints"));
		p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "reals"));
		p_list->push_back(PropertyInfo(Variant::VECTOR2_ARRAY, "points"));
	}
};

// The scratch path; the classes are registered once with it.
struct BenchFile {
	std::string path;

	BenchFile() {
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		ObjectTypeDB::register_type<BenchItem>();
		ObjectTypeDB::register_type<BenchScene>();
		char tmpl[] = "/tmp/varlo_bench_rb_XXXXXX";
		const int fd = mkstemp(tmpl);
		if (fd < 0)
			abort();
		close(fd);
		unlink(tmpl);
		path = std::string(tmpl) + ".res";
	}
	~BenchFile() { unlink(path.c_str()); }
};

BenchFile &bench_file() {
	static BenchFile f;
	return f;
}

// Built per benchmark and released before it returns: nothing of it may
// outlive the core, which is shut down before static objects are.
Ref<BenchScene> bench_scene() {
	Ref<BenchScene> scene = memnew(BenchScene);
	{
		for (int i = 0; i < SUB_RESOURCES; i++) {
			Ref<BenchItem> item = memnew(BenchItem);
			item->number = i;
			item->label = "item " + itos(i);
			item->place = Vector3(i, i * 0.5f, -i);
			scene->items.push_back(item);
		}
		const int quarter = PACKED_BYTES / 4 / 4;
		for (int i = 0; i < quarter; i++) {
			scene->ints.push_back(i * 7);
			scene->reals.push_back(i * 0.25f);
		}
		for (int i = 0; i < quarter; i++)
			scene->points.push_back(Vector2(i, -i));
	}
	return scene;
}

uint64_t bench_file_size(const std::string &p_path) {
	FileAccess *f = FileAccess::open(String::utf8(p_path.c_str()), FileAccess::READ);
	if (!f)
		return 0;
	const uint64_t len = f->get_len();
	memdelete(f);
	return len;
}

void BM_ResourceBinary_Save(benchmark::State &state) {
	BenchFile &bf = bench_file();
	const String path = String::utf8(bf.path.c_str());
	const Ref<BenchScene> scene = bench_scene();
	ResourceFormatSaverBinary saver;
	_print_line_enabled = false; // "SAVING: " once per save
	for (auto _ : state) {
		if (saver.save(path, scene, 0) != OK)
			state.SkipWithError("save failed");
	}
	_print_line_enabled = true;
	const double bytes = double(bench_file_size(bf.path));
	state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
	state.counters["resources/s"] = benchmark::Counter(SUB_RESOURCES + 1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResourceBinary_Save)->Unit(benchmark::kMillisecond);

void BM_ResourceBinary_Load(benchmark::State &state) {
	BenchFile &bf = bench_file();
	const String path = String::utf8(bf.path.c_str());
	ResourceFormatSaverBinary saver;
	_print_line_enabled = false;
	saver.save(path, bench_scene(), 0);
	_print_line_enabled = true;
	ResourceFormatLoaderBinary loader;
	for (auto _ : state) {
		Ref<ResourceInteractiveLoader> ril = loader.load_interactive(path);
		Error err = OK;
		while (err == OK)
			err = ril->poll();
		RES res = ril->get_resource();
		if (err != ERR_FILE_EOF || res.is_null())
			state.SkipWithError("load failed");
		benchmark::DoNotOptimize(res.ptr());
	}
	const double bytes = double(bench_file_size(bf.path));
	state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
	state.counters["resources/s"] = benchmark::Counter(SUB_RESOURCES + 1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResourceBinary_Load)->Unit(benchmark::kMillisecond);

} // namespace
