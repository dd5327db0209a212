/*************************************************************************/
/*  bench_core_object.cpp                                                */
/*************************************************************************/
// Dynamic calls by name. Object::call with an interned method name (look-up
// of the bound method along the class chain, argument conversion, result
// wrapped in a Variant), and the registry step alone (ObjectTypeDB::get_method
// + MethodBind::call), beside the usual hand-made peer: a
// std::unordered_map<std::string, std::function> from method name to a
// lambda doing the same conversions, looked up with a prebuilt std::string.
// Both tables hold the same number of methods; calls with 0 and 2 arguments.
// And Variant::call through a value of the object: a plain object's value
// counts no reference, so the call finds the object by ID with a call of it
// counted (a deletion on another thread waits for it), beside a Reference's
// value, whose count keeps its object.

#include "core/object.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "core/variant.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <stdio.h>
#include <string>
#include <unordered_map>

namespace {

// A class with a realistic number of bound methods (plus Object's own).
class BenchTarget : public Object {
	OBJ_TYPE(BenchTarget, Object);

	int value = 3;

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("get_value", &BenchTarget::get_value);
		ObjectTypeDB::bind_method("add", &BenchTarget::add);
		char name[32];
		for (int i = 0; i < FILLER_COUNT; i++) {
			snprintf(name, sizeof(name), "filler_%d", i);
			filler_names()[i] = name;
			ObjectTypeDB::bind_method(filler_names()[i].c_str(), &BenchTarget::filler);
		}
	}

public:
	enum { FILLER_COUNT = 30 };
	// Binding keeps the name's pointer: the texts must outlive the registry.
	static std::string *filler_names() {
		static std::string names[FILLER_COUNT];
		return names;
	}

	int get_value() const { return value; }
	int add(int p_a, int p_b) { return p_a + p_b; }
	void filler() {}
};

// The same first method on a Reference, for the call through its value.
class BenchRefTarget : public Reference {
	OBJ_TYPE(BenchRefTarget, Reference);

	int value = 3;

protected:
	static void _bind_methods() { ObjectTypeDB::bind_method("get_value", &BenchRefTarget::get_value); }

public:
	int get_value() const { return value; }
};

typedef std::function<Variant(BenchTarget *, const Variant **, int)> StdCall;

struct Fixture {
	BenchTarget *target;
	StringName get_value_name, add_name;
	std::unordered_map<std::string, StdCall> std_table;
	std::string std_get_value, std_add;
	Variant a = 20, b = 22;
	const Variant *args[2] = { &a, &b };

	Fixture() {
		ObjectTypeDB::register_type<BenchTarget>(); // the registry is started by bench_env
		ObjectTypeDB::register_type<BenchRefTarget>();
		target = memnew(BenchTarget);
		get_value_name = StringName("get_value");
		add_name = StringName("add");

		// The same number of entries as the class and Object bind together.
		std_table["get_value"] = [](BenchTarget *p_obj, const Variant **, int) { return Variant(p_obj->get_value()); };
		std_table["add"] = [](BenchTarget *p_obj, const Variant **p_args, int) { return Variant(p_obj->add(*p_args[0], *p_args[1])); };
		List<MethodInfo> methods;
		ObjectTypeDB::get_method_list("BenchTarget", &methods);
		for (int i = std_table.size(); i < methods.size(); i++)
			std_table["method_" + std::to_string(i)] = [](BenchTarget *p_obj, const Variant **, int) { p_obj->filler(); return Variant(); };
		std_get_value = "get_value";
		std_add = "add";
	}
};

Fixture &fixture() {
	static Fixture f;
	return f;
}

// ---- Object::call -----------------------------------------------------------

void BM_ObjectCall_Args0(benchmark::State &state) {
	Fixture &f = fixture();
	Variant::CallError ce;
	for (auto _ : state) {
		Variant r = f.target->call(f.get_value_name, nullptr, 0, ce);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_ObjectCall_Args0);

void BM_ObjectCall_Args2(benchmark::State &state) {
	Fixture &f = fixture();
	Variant::CallError ce;
	for (auto _ : state) {
		Variant r = f.target->call(f.add_name, f.args, 2, ce);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_ObjectCall_Args2);

// ---- Variant::call through a value of the object ---------------------------

void value_call(benchmark::State &state, const Variant &p_value) {
	Fixture &f = fixture();
	Variant value = p_value;
	Variant::CallError ce;
	for (auto _ : state) {
		Variant r = value.call(f.get_value_name, nullptr, 0, ce);
		benchmark::DoNotOptimize(r);
	}
}

void BM_ValueCall_Object_Args0(benchmark::State &state) {
	value_call(state, static_cast<Object *>(fixture().target));
}
BENCHMARK(BM_ValueCall_Object_Args0);

void BM_ValueCall_Reference_Args0(benchmark::State &state) {
	value_call(state, Ref<BenchRefTarget>(memnew(BenchRefTarget)));
}
BENCHMARK(BM_ValueCall_Reference_Args0);

// ---- The registry step alone ------------------------------------------------

void BM_GetMethodAndCall_Args0(benchmark::State &state) {
	Fixture &f = fixture();
	StringName type = f.target->get_type_name();
	Variant::CallError ce;
	for (auto _ : state) {
		MethodBind *mb = ObjectTypeDB::get_method(type, f.get_value_name);
		Variant r = mb->call(f.target, nullptr, 0, ce);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_GetMethodAndCall_Args0);

void BM_GetMethodAndCall_Args2(benchmark::State &state) {
	Fixture &f = fixture();
	StringName type = f.target->get_type_name();
	Variant::CallError ce;
	for (auto _ : state) {
		MethodBind *mb = ObjectTypeDB::get_method(type, f.add_name);
		Variant r = mb->call(f.target, f.args, 2, ce);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_GetMethodAndCall_Args2);

// ---- std peer -----------------------------------------------------------------

void BM_StdMapFunction_Args0(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		auto it = f.std_table.find(f.std_get_value);
		Variant r = it->second(f.target, nullptr, 0);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_StdMapFunction_Args0);

void BM_StdMapFunction_Args2(benchmark::State &state) {
	Fixture &f = fixture();
	for (auto _ : state) {
		auto it = f.std_table.find(f.std_add);
		Variant r = it->second(f.target, f.args, 2);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_StdMapFunction_Args2);

} // namespace
