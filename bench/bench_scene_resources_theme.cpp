/*************************************************************************/
/*  bench_scene_resources_theme.cpp                                      */
/*************************************************************************/
// Theme look-ups as controls make them while drawing: an item that is there
// (a style box by interned type and item name) and one that is missing (the
// fallback answer), beside the same two-level table built from
// std::unordered_map over std::string keys holding shared pointers.
// Workload: 64 types of 16 style boxes each, names cycled in a fixed order.

#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include "support/bench_env.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdio.h>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times four look-ups over the same names: a hit and a miss in Theme, and a hit and a miss in a
// nested std::unordered_map. One shared set of names feeds both sides, and each benchmark builds
// its own table from it before its timed loop. The loops walk the names by the same index
// arithmetic, so paired results differ by container and key type, not by access order.
const int THEME_TYPES = 64;
const int THEME_ITEMS = 16;

// Each name is kept as a StringName and as a std::string at the same index, so both sides ask for
// the same text. Building them here keeps string formatting and interning out of the timed loops.
struct ThemeBenchNames {
	std::vector<StringName> types, items, missing;
	std::vector<std::string> std_types, std_items, std_missing;

	ThemeBenchNames() {
		char buf[64];
		for (int i = 0; i < THEME_TYPES; i++) {
			snprintf(buf, sizeof(buf), "ControlType%d", i);
			types.push_back(StringName(String(buf)));
			std_types.push_back(buf);
		}
		for (int i = 0; i < THEME_ITEMS; i++) {
			snprintf(buf, sizeof(buf), "style_item_%d", i);
			items.push_back(StringName(String(buf)));
			std_items.push_back(buf);
			// These names are never stored in either table, so looking one up under a stored type
			// must miss at the item level.
			snprintf(buf, sizeof(buf), "absent_item_%d", i);
			missing.push_back(StringName(String(buf)));
			std_missing.push_back(buf);
		}
	}
};

ThemeBenchNames *theme_bench_names_made = nullptr;

// Made once; freed after the benchmarks, while the name table still exists.
const ThemeBenchNames &theme_bench_names() {
	if (!theme_bench_names_made) {
		theme_bench_names_made = new ThemeBenchNames;
		bench_at_exit([] {
			delete theme_bench_names_made;
			theme_bench_names_made = nullptr;
		});
	}
	return *theme_bench_names_made;
}

Ref<Theme> theme_bench_theme() {
	const ThemeBenchNames &n = theme_bench_names();
	Ref<Theme> t = memnew(Theme);
	// One style box is shared by all 64 x 16 = 1024 entries; the look-up is measured, not the
	// boxes.
	Ref<StyleBox> sb = memnew(StyleBoxFlat);
	for (const StringName &type : n.types)
		for (const StringName &item : n.items)
			t->set_stylebox(item, type, sb);
	return t;
}

struct StdStyle {};
typedef std::unordered_map<std::string, std::unordered_map<std::string, std::shared_ptr<StdStyle> > > StdThemeTable;

StdThemeTable theme_bench_std_table() {
	const ThemeBenchNames &n = theme_bench_names();
	StdThemeTable t;
	auto sb = std::make_shared<StdStyle>();
	// Outer key is the type, inner key the item; operator[] creates the inner map on a type's
	// first item.
	for (const std::string &type : n.std_types)
		for (const std::string &item : n.std_items)
			t[type][item] = sb;
	return t;
}

// Uses find because operator[] would insert absent keys and cannot be called on a const table. An
// unknown type, an unknown item and a null stored pointer all give the fallback. The result is
// returned by value, so a reference count change is part of the cost.
std::shared_ptr<StdStyle> theme_bench_std_get(const StdThemeTable &p_t, const std::string &p_type, const std::string &p_item, const std::shared_ptr<StdStyle> &p_fallback) {
	auto ti = p_t.find(p_type);
	if (ti == p_t.end())
		return p_fallback;
	auto ii = ti->second.find(p_item);
	return ii == ti->second.end() || !ii->second ? p_fallback : ii->second;
}

void BM_Theme_GetStyleBoxPresent(benchmark::State &state) {
	const ThemeBenchNames &n = theme_bench_names();
	Ref<Theme> t = theme_bench_theme();
	int i = 0;
	for (auto _ : state) {
		// The item changes every pass and the type every 16: i = 17 gives item 1 of type 1, and
		// the cycle restarts at i = 1024.
		Ref<StyleBox> sb = t->get_stylebox(n.items[i % THEME_ITEMS], n.types[(i / THEME_ITEMS) % THEME_TYPES]);
		benchmark::DoNotOptimize(sb.ptr());
		i++;
	}
}
BENCHMARK(BM_Theme_GetStyleBoxPresent);

void BM_Theme_GetStyleBoxMissing(benchmark::State &state) {
	const ThemeBenchNames &n = theme_bench_names();
	Ref<Theme> t = theme_bench_theme();
	// The default style is static, not part of this theme, so it is set before the loop and
	// cleared after it to keep the box from outliving the benchmark.
	Theme::set_default_style(memnew(StyleBoxEmpty));
	int i = 0;
	for (auto _ : state) {
		Ref<StyleBox> sb = t->get_stylebox(n.missing[i % THEME_ITEMS], n.types[(i / THEME_ITEMS) % THEME_TYPES]);
		benchmark::DoNotOptimize(sb.ptr());
		i++;
	}
	Theme::set_default_style(Ref<StyleBox>());
}
BENCHMARK(BM_Theme_GetStyleBoxMissing);

void BM_StdTheme_GetPresent(benchmark::State &state) {
	const ThemeBenchNames &n = theme_bench_names();
	const StdThemeTable t = theme_bench_std_table();
	const auto fallback = std::make_shared<StdStyle>();
	int i = 0;
	for (auto _ : state) {
		auto sb = theme_bench_std_get(t, n.std_types[(i / THEME_ITEMS) % THEME_TYPES], n.std_items[i % THEME_ITEMS], fallback);
		benchmark::DoNotOptimize(sb.get());
		i++;
	}
}
BENCHMARK(BM_StdTheme_GetPresent);

void BM_StdTheme_GetMissing(benchmark::State &state) {
	const ThemeBenchNames &n = theme_bench_names();
	const StdThemeTable t = theme_bench_std_table();
	const auto fallback = std::make_shared<StdStyle>();
	int i = 0;
	for (auto _ : state) {
		// The type is present and only the item is absent, so both map levels are still searched
		// before the fallback is copied.
		auto sb = theme_bench_std_get(t, n.std_types[(i / THEME_ITEMS) % THEME_TYPES], n.std_missing[i % THEME_ITEMS], fallback);
		benchmark::DoNotOptimize(sb.get());
		i++;
	}
}
BENCHMARK(BM_StdTheme_GetMissing);

} // namespace
