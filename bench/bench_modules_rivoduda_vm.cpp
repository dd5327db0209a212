/*************************************************************************/
/*  bench_modules_rivoduda_vm.cpp                                        */
/*************************************************************************/
// The byte-code interpreter against Lua 5.4 on the five workloads of
// tools/script_bench, each run in this process by both languages side by
// side (the Lua case beside every RIVoduda case, same clock):
//   Fib ...... recursive fib(25): script calls and integer arithmetic
//   Loop ..... a million integer additions in a while loop
//   Method ... 100,000 method calls on an object of an inner class
//   Array .... 100,000 elements appended, then summed by a for loop
//   Dict ..... 10,000 dictionary inserts and look-ups
//   Range .... a million turns of `for i in range(n)`
//   Members .. 100,000 reads and writes of another instance's members
//   New ...... 20,000 instances of an inner class made and kept
//   Sort ..... 10,000 numbers sorted with a script comparison
// The RIVoduda cases call a compiled script's function through its
// instance, as the engine calls a script; the Lua cases call a global
// function of a loaded chunk. Each result is checked once and sunk in a
// global. Lua is a benchmark-only peer: without its headers the Lua cases
// are left out (the engine never links it).

#include "core/globals.h"
#include "core/object_type_db.h"
#include "core/reference.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_resource.h"

#include "support/bench_env.h"

#include <benchmark/benchmark.h>

#ifdef VARLO_HAVE_LUA
#include <lua5.4/lauxlib.h>
#include <lua5.4/lua.h>
#include <lua5.4/lualib.h>
#endif

namespace {

int64_t kl_bench_sink = 0;

// One workload: a RIVoduda script whose "run" does it, the same in Lua
// (a global function "run"), and the result both must give.
struct KLVmCase {
	const char *script;
	const char *lua;
	int64_t result;
};

const KLVmCase kl_vm_fib = {
	"extends Reference\n"
	"func fib(n):\n"
	"\tif n < 2:\n"
	"\t\treturn n\n"
	"\treturn fib(n - 1) + fib(n - 2)\n"
	"func run():\n"
	"\treturn fib(25)\n",
	"local function fib(n)\n"
	"  if n < 2 then return n end\n"
	"  return fib(n - 1) + fib(n - 2)\n"
	"end\n"
	"function run() return fib(25) end\n",
	75025
};

const KLVmCase kl_vm_loop = {
	"extends Reference\n"
	"func run():\n"
	"\tvar s = 0\n"
	"\tvar i = 0\n"
	"\twhile i < 1000000:\n"
	"\t\ts += i & 7\n"
	"\t\ti += 1\n"
	"\treturn s\n",
	"function run()\n"
	"  local s = 0\n"
	"  local i = 0\n"
	"  while i < 1000000 do\n"
	"    s = s + (i & 7)\n"
	"    i = i + 1\n"
	"  end\n"
	"  return s\n"
	"end\n",
	3500000
};

const KLVmCase kl_vm_method = {
	"extends Reference\n"
	"class Counter:\n"
	"\tvar total = 0\n"
	"\tfunc add(x):\n"
	"\t\ttotal += x\n"
	"func run():\n"
	"\tvar c = Counter.new()\n"
	"\tvar i = 0\n"
	"\twhile i < 100000:\n"
	"\t\tc.add(i)\n"
	"\t\ti += 1\n"
	"\treturn c.total\n",
	"local Counter = {}\n"
	"Counter.__index = Counter\n"
	"function Counter.new() return setmetatable({ total = 0 }, Counter) end\n"
	"function Counter:add(x) self.total = self.total + x end\n"
	"function run()\n"
	"  local c = Counter.new()\n"
	"  local i = 0\n"
	"  while i < 100000 do\n"
	"    c:add(i)\n"
	"    i = i + 1\n"
	"  end\n"
	"  return c.total\n"
	"end\n",
	4999950000 & 0xFFFFFFFF // 32-bit script integers wrap
};

const KLVmCase kl_vm_array = {
	"extends Reference\n"
	"func run():\n"
	"\tvar a = []\n"
	"\tvar i = 0\n"
	"\twhile i < 100000:\n"
	"\t\ta.append(i)\n"
	"\t\ti += 1\n"
	"\tvar s = 0\n"
	"\tfor x in a:\n"
	"\t\ts += x\n"
	"\treturn s\n",
	"function run()\n"
	"  local a = {}\n"
	"  local i = 0\n"
	"  while i < 100000 do\n"
	"    a[#a + 1] = i\n"
	"    i = i + 1\n"
	"  end\n"
	"  local s = 0\n"
	"  for _, x in ipairs(a) do s = s + x end\n"
	"  return s\n"
	"end\n",
	4999950000 & 0xFFFFFFFF
};

const KLVmCase kl_vm_dict = {
	"extends Reference\n"
	"func run():\n"
	"\tvar d = {}\n"
	"\tvar i = 0\n"
	"\twhile i < 10000:\n"
	"\t\td[i] = i\n"
	"\t\ti += 1\n"
	"\tvar s = 0\n"
	"\ti = 0\n"
	"\twhile i < 10000:\n"
	"\t\ts += d[i]\n"
	"\t\ti += 1\n"
	"\treturn s\n",
	"function run()\n"
	"  local d = {}\n"
	"  local i = 0\n"
	"  while i < 10000 do d[i] = i; i = i + 1 end\n"
	"  local s = 0\n"
	"  i = 0\n"
	"  while i < 10000 do s = s + d[i]; i = i + 1 end\n"
	"  return s\n"
	"end\n",
	49995000
};

const KLVmCase kl_vm_range = {
	"extends Reference\n"
	"func run():\n"
	"\tvar s = 0\n"
	"\tfor i in range(1000000):\n"
	"\t\ts += i & 3\n"
	"\treturn s\n",
	"function run()\n"
	"  local s = 0\n"
	"  for i = 0, 999999 do s = s + (i & 3) end\n"
	"  return s\n"
	"end\n",
	1500000
};

const KLVmCase kl_vm_members = {
	"extends Reference\n"
	"class P:\n"
	"\tvar x = 0\n"
	"\tvar v = 3\n"
	"func run():\n"
	"\tvar p = P.new()\n"
	"\tvar i = 0\n"
	"\twhile i < 100000:\n"
	"\t\tp.x += p.v\n"
	"\t\ti += 1\n"
	"\treturn p.x\n",
	"local P = {}\n"
	"P.__index = P\n"
	"function P.new() return setmetatable({ x = 0, v = 3 }, P) end\n"
	"function run()\n"
	"  local p = P.new()\n"
	"  local i = 0\n"
	"  while i < 100000 do p.x = p.x + p.v; i = i + 1 end\n"
	"  return p.x\n"
	"end\n",
	300000
};

const KLVmCase kl_vm_new = {
	"extends Reference\n"
	"class P:\n"
	"\tvar x = 0\n"
	"\tvar tag = 0\n"
	"\tfunc _init(p_tag):\n"
	"\t\ttag = p_tag\n"
	"func run():\n"
	"\tvar all = []\n"
	"\tvar i = 0\n"
	"\twhile i < 20000:\n"
	"\t\tall.append(P.new(i))\n"
	"\t\ti += 1\n"
	"\tvar s = 0\n"
	"\tfor p in all:\n"
	"\t\ts += p.tag\n"
	"\treturn s\n",
	"local P = {}\n"
	"P.__index = P\n"
	"function P.new(tag) return setmetatable({ x = 0, tag = tag }, P) end\n"
	"function run()\n"
	"  local all = {}\n"
	"  for i = 0, 19999 do all[#all + 1] = P.new(i) end\n"
	"  local s = 0\n"
	"  for _, p in ipairs(all) do s = s + p.tag end\n"
	"  return s\n"
	"end\n",
	199990000
};

const KLVmCase kl_vm_sort = {
	"extends Reference\n"
	"func less(a, b):\n"
	"\treturn a < b\n"
	"func run():\n"
	"\tvar a = []\n"
	"\tvar v = 12345\n"
	"\tvar i = 0\n"
	"\twhile i < 10000:\n"
	"\t\tv = (v * 1103 + 12345) % 65536\n"
	"\t\ta.append(v)\n"
	"\t\ti += 1\n"
	"\ta.sort_custom(self, \"less\")\n"
	"\treturn a[0] + a[5000] + a[9999]\n",
	"local function less(a, b) return a < b end\n"
	"function run()\n"
	"  local a = {}\n"
	"  local v = 12345\n"
	"  for _ = 1, 10000 do v = (v * 1103 + 12345) % 65536; a[#a + 1] = v end\n"
	"  table.sort(a, less)\n"
	"  return a[1] + a[5001] + a[10000]\n"
	"end\n",
	98537
};

// The language and its globals, made once for the whole program.
void kl_vm_bench_stop();

RIVodudaLanguage *kl_vm_language() {
	static RIVodudaLanguage *lang = nullptr;
	if (!lang) {
		if (!Globals::get_singleton())
			memnew(Globals);
		ObjectTypeDB::register_type<RIVoduda>();
		lang = memnew(RIVodudaLanguage);
		lang->init();
		bench_at_exit(kl_vm_bench_stop);
	}
	return lang;
}

void kl_vm_bench_stop() {
	if (RIVodudaLanguage::get_singleton())
		memdelete(RIVodudaLanguage::get_singleton());
	if (Globals::get_singleton())
		memdelete(Globals::get_singleton());
}

void kl_vm_run(benchmark::State &state, const KLVmCase &p_case) {
	kl_vm_language();
	Ref<RIVoduda> script = Ref<RIVoduda>(memnew(RIVoduda));
	script->set_source_code(String::utf8(p_case.script));
	if (script->reload() != OK) {
		state.SkipWithError("the script does not compile");
		return;
	}
	Ref<Reference> owner = Ref<Reference>(memnew(Reference));
	owner->set_script(script.get_ref_ptr());
	const StringName run = "run";
	if (int64_t(owner->call(run)) != p_case.result) {
		state.SkipWithError("wrong result");
		return;
	}
	for (auto _ : state)
		kl_bench_sink += int64_t(owner->call(run));
}

#ifdef VARLO_HAVE_LUA
void kl_vm_run_lua(benchmark::State &state, const KLVmCase &p_case) {
	lua_State *L = luaL_newstate();
	luaL_openlibs(L);
	if (luaL_dostring(L, p_case.lua) != LUA_OK) {
		state.SkipWithError("the chunk does not load");
		lua_close(L);
		return;
	}
	auto call = [L]() {
		lua_getglobal(L, "run");
		lua_call(L, 0, 1);
		const int64_t r = lua_tointeger(L, -1);
		lua_pop(L, 1);
		return r;
	};
	// Lua integers are 64 bits: compared in the scripts' 32.
	if ((call() & 0xFFFFFFFF) != (p_case.result & 0xFFFFFFFF)) {
		state.SkipWithError("wrong result");
		lua_close(L);
		return;
	}
	for (auto _ : state)
		kl_bench_sink += call();
	lua_close(L);
}
#define KL_VM_BENCH(m_name, m_case)                                                  \
	void BM_KLVm##m_name(benchmark::State &state) { kl_vm_run(state, m_case); }      \
	void BM_LuaVm##m_name(benchmark::State &state) { kl_vm_run_lua(state, m_case); } \
	BENCHMARK(BM_KLVm##m_name)->Unit(benchmark::kMillisecond);                       \
	BENCHMARK(BM_LuaVm##m_name)->Unit(benchmark::kMillisecond);
#else
#define KL_VM_BENCH(m_name, m_case)                                             \
	void BM_KLVm##m_name(benchmark::State &state) { kl_vm_run(state, m_case); } \
	BENCHMARK(BM_KLVm##m_name)->Unit(benchmark::kMillisecond);
#endif

KL_VM_BENCH(Fib, kl_vm_fib)
KL_VM_BENCH(Loop, kl_vm_loop)
KL_VM_BENCH(Method, kl_vm_method)
KL_VM_BENCH(Array, kl_vm_array)
KL_VM_BENCH(Dict, kl_vm_dict)
KL_VM_BENCH(Range, kl_vm_range)
KL_VM_BENCH(Members, kl_vm_members)
KL_VM_BENCH(New, kl_vm_new)
KL_VM_BENCH(Sort, kl_vm_sort)

} // namespace
