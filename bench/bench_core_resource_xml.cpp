/*************************************************************************/
/*  bench_core_resource_xml.cpp                                          */
/*************************************************************************/
// The XML resource format on one large resource: a main resource holding
// 10,000 sub-resources (an int and a short string each) and 1 MiB of packed
// arrays (512 KiB of bytes, 128 Ki reals). Load and save each go through
// the format's loader and saver on a temporary file; the figures are MB/s
// of file text and resources/s.
//
// Peers on the same file: reading its bytes with stdio (the floor any
// reader pays) and parsing it into a DOM tree with libxml2, opened at run
// time when present (the load also builds every resource, so it is not the
// same work; the ratio shows what the byte-at-a-time reader costs).

#include "core/io/resource_format_xml.h"
#include "core/object_type_db.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int SUB_RESOURCES = 10000;

// Stores whatever is set on it, like the resources a project saves.
class BenchXMLBag : public Resource {
	OBJ_TYPE(BenchXMLBag, Resource);

	Vector<String> names;
	Map<String, Variant> values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		String n = p_name;
		if (!values.has(n))
			names.push_back(n);
		values[n] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		String n = p_name;
		if (!values.has(n))
			return false;
		r_ret = values[n];
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (int i = 0; i < names.size(); i++)
			p_list->push_back(PropertyInfo(values[names[i]].get_type(), names[i]));
	}
};

RES make_big_resource() {
	Array subs;
	for (int i = 0; i < SUB_RESOURCES; i++) {
		Ref<BenchXMLBag> sub = memnew(BenchXMLBag);
		sub->set("index", i);
		sub->set("label", "item " + itos(i));
		subs.push_back(sub);
	}
	DVector<uint8_t> bytes;
	bytes.resize(512 * 1024);
	{
		DVector<uint8_t>::Write w = bytes.write();
		for (int i = 0; i < bytes.size(); i++)
			w[i] = uint8_t(i * 31 + 7);
	}
	DVector<float> reals;
	reals.resize(128 * 1024);
	{
		DVector<float>::Write w = reals.write();
		for (int i = 0; i < reals.size(); i++)
			w[i] = float(i) * 0.25f;
	}
	Ref<BenchXMLBag> main = memnew(BenchXMLBag);
	main->set("subs", subs);
	main->set("bytes", bytes);
	main->set("reals", reals);
	return main;
}

// The saved file, made once.
struct BenchXMLFile {
	std::string path;
	std::string out_path;
	size_t size = 0;

	BenchXMLFile() {
		ObjectTypeDB::register_type<BenchXMLBag>();
		path = "/tmp/varlo_bench_xml_" + std::to_string(getpid()) + ".xml";
		out_path = "/tmp/varlo_bench_xml_" + std::to_string(getpid()) + "_out.xml";
		ResourceFormatSaverXML saver;
		if (saver.save(String::utf8(path.c_str()), make_big_resource()) != OK)
			abort();
		FILE *f = fopen(path.c_str(), "rb");
		fseek(f, 0, SEEK_END);
		size = size_t(ftell(f));
		fclose(f);
	}
	~BenchXMLFile() {
		unlink(path.c_str());
		unlink(out_path.c_str());
	}
};

const BenchXMLFile &bench_file() {
	static BenchXMLFile file;
	return file;
}

void set_rates(benchmark::State &state, size_t p_bytes) {
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p_bytes));
	state.counters["resources/s"] = benchmark::Counter(double(state.iterations()) * (SUB_RESOURCES + 1), benchmark::Counter::kIsRate);
}

void BM_XMLResource_Load(benchmark::State &state) {
	const BenchXMLFile &file = bench_file();
	ResourceFormatLoaderXML loader;
	String path = String::utf8(file.path.c_str());
	for (auto _ : state) {
		RES res = loader.load(path, path);
		if (res.is_null())
			state.SkipWithError("load failed");
		benchmark::DoNotOptimize(res.ptr());
	}
	set_rates(state, file.size);
}
BENCHMARK(BM_XMLResource_Load)->Unit(benchmark::kMillisecond);

void BM_XMLResource_Save(benchmark::State &state) {
	const BenchXMLFile &file = bench_file();
	RES res = make_big_resource();
	ResourceFormatSaverXML saver;
	String path = String::utf8(file.out_path.c_str());
	for (auto _ : state) {
		if (saver.save(path, res) != OK)
			state.SkipWithError("save failed");
	}
	set_rates(state, file.size);
}
BENCHMARK(BM_XMLResource_Save)->Unit(benchmark::kMillisecond);

void BM_Peer_StdioReadFile(benchmark::State &state) {
	const BenchXMLFile &file = bench_file();
	std::vector<char> buf(file.size);
	for (auto _ : state) {
		FILE *f = fopen(file.path.c_str(), "rb");
		size_t n = fread(buf.data(), 1, buf.size(), f);
		fclose(f);
		benchmark::DoNotOptimize(n);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_Peer_StdioReadFile)->Unit(benchmark::kMillisecond);

void BM_Peer_LibXML2ParseFile(benchmark::State &state) {
	typedef void *(*ReadFile)(const char *, const char *, int);
	typedef void (*FreeDoc)(void *);
	void *lib = dlopen("libxml2.so.2", RTLD_NOW);
	ReadFile read_file = lib ? (ReadFile)dlsym(lib, "xmlReadFile") : nullptr;
	FreeDoc free_doc = lib ? (FreeDoc)dlsym(lib, "xmlFreeDoc") : nullptr;
	if (!read_file || !free_doc) {
		state.SkipWithError("libxml2.so.2 not available");
		return;
	}
	const BenchXMLFile &file = bench_file();
	for (auto _ : state) {
		void *doc = read_file(file.path.c_str(), nullptr, 0);
		if (!doc)
			state.SkipWithError("libxml2 refused the file");
		free_doc(doc);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_Peer_LibXML2ParseFile)->Unit(benchmark::kMillisecond);

} // namespace
