/*************************************************************************/
/*  bench_scene_gui_text.cpp                                             */
/*************************************************************************/
// The text and tree controls on large content, over a logging-free
// FakeVisualServer (the controls' own work; nothing is drawn).
//
//   TextEditInsertMidLine/N ... one character typed at line N/2 of an N-line
//                               script and cut again (editing core, undo
//                               records, clipboard); must not grow with N
//   TextEditCutAndPasteHalf/N . the middle half of an N-line script cut to
//                               the clipboard and pasted back
//   TextEditSearchLastWord/N .. a word found once, at the end of N lines
//   TreeBuild/N ............... N items created under one root
//   RichTextBBCode1MB ......... 1 MB of BBCode read into the item tree
// Beside them the same work on std::vector<std::string> lines (StdLines*):
// the store a text editor could start from, without undo or caches.
// Run on one core: taskset -c 3 ./bench_scene_gui_text

#include "scene/gui/rich_text_label.h"
#include "scene/gui/text_edit.h"
#include "scene/gui/tree.h"
#include "scene/resources/theme.h"
#include "tests/servers/fake_visual_server.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

String gui_text_bench_script(int p_lines) {
	String line = "\tvar value = compute(index, 42) # a comment\n";
	String text;
	for (int i = 0; i < p_lines; i++)
		text += line;
	return text;
}

void TextEditInsertMidLine(benchmark::State &state) {
	FakeVisualServer server;
	server.log_calls = false;
	TextEdit *te = memnew(TextEdit);
	te->set_text(gui_text_bench_script((int)state.range(0)));
	te->cursor_set_line((int)state.range(0) / 2);
	te->cursor_set_column(5);
	// Typed and taken back again, so the line and the undo step stay the
	// same length from one iteration to the next.
	for (auto _ : state) {
		te->insert_text_at_cursor("x");
		te->select(te->cursor_get_line(), 5, te->cursor_get_line(), 6);
		te->cut();
	}
	benchmark::DoNotOptimize(te->get_line_count());
	memdelete(te);
}
BENCHMARK(TextEditInsertMidLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void TextEditCutAndPasteHalf(benchmark::State &state) {
	FakeVisualServer server;
	server.log_calls = false;
	TextEdit *te = memnew(TextEdit);
	const int lines = (int)state.range(0);
	te->set_text(gui_text_bench_script(lines));
	for (auto _ : state) {
		te->select(lines / 4, 0, lines * 3 / 4, 0);
		te->cut();
		te->paste();
	}
	benchmark::DoNotOptimize(te->get_line_count());
	memdelete(te);
}
BENCHMARK(TextEditCutAndPasteHalf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::vector<std::string> gui_text_bench_std_lines(int p_lines) {
	return std::vector<std::string>(p_lines, "\tvar value = compute(index, 42) # a comment");
}

void StdLinesInsertMidLine(benchmark::State &state) {
	std::vector<std::string> lines = gui_text_bench_std_lines((int)state.range(0));
	std::string &line = lines[lines.size() / 2];
	for (auto _ : state) {
		line.insert(5, 1, 'x');
		line.erase(5, 1);
		benchmark::DoNotOptimize(line.data());
	}
}
BENCHMARK(StdLinesInsertMidLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void StdLinesCutAndPasteHalf(benchmark::State &state) {
	std::vector<std::string> lines = gui_text_bench_std_lines((int)state.range(0));
	const size_t n = lines.size();
	for (auto _ : state) {
		std::vector<std::string> cut(lines.begin() + n / 4, lines.begin() + n * 3 / 4);
		lines.erase(lines.begin() + n / 4, lines.begin() + n * 3 / 4);
		lines.insert(lines.begin() + n / 4, cut.begin(), cut.end());
		benchmark::DoNotOptimize(lines.data());
	}
}
BENCHMARK(StdLinesCutAndPasteHalf)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void StdLinesSearchLastWord(benchmark::State &state) {
	std::vector<std::string> lines = gui_text_bench_std_lines((int)state.range(0));
	lines.push_back("needle");
	auto word_char = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
	for (auto _ : state) {
		// Whole words, going on past an occurrence inside a longer word.
		int found = -1;
		for (size_t i = 0; i < lines.size() && found < 0; i++) {
			const std::string &l = lines[i];
			for (size_t at = l.find("needle"); at != std::string::npos; at = l.find("needle", at + 1)) {
				if ((at == 0 || !word_char(l[at - 1])) && (at + 6 >= l.size() || !word_char(l[at + 6]))) {
					found = (int)i;
					break;
				}
			}
		}
		benchmark::DoNotOptimize(found);
	}
}
BENCHMARK(StdLinesSearchLastWord)->Arg(100000)->Unit(benchmark::kMillisecond);

void TextEditSearchLastWord(benchmark::State &state) {
	FakeVisualServer server;
	server.log_calls = false;
	TextEdit *te = memnew(TextEdit);
	te->set_text(gui_text_bench_script((int)state.range(0)) + "needle");
	int line = 0, column = 0;
	for (auto _ : state) {
		bool found = te->search("needle", TextEdit::SEARCH_MATCH_CASE | TextEdit::SEARCH_WHOLE_WORDS, 0, 0, line, column);
		benchmark::DoNotOptimize(found);
	}
	memdelete(te);
}
BENCHMARK(TextEditSearchLastWord)->Arg(100000)->Unit(benchmark::kMillisecond);

void TreeBuild(benchmark::State &state) {
	FakeVisualServer server;
	server.log_calls = false;
	for (auto _ : state) {
		Tree *t = memnew(Tree);
		TreeItem *root = t->create_item();
		for (int i = 0; i < state.range(0); i++)
			t->create_item(root)->set_text(0, "item");
		benchmark::DoNotOptimize(t->get_root());
		memdelete(t);
	}
}
BENCHMARK(TreeBuild)->Arg(100000)->Unit(benchmark::kMillisecond);

void RichTextBBCode1MB(benchmark::State &state) {
	FakeVisualServer server;
	server.log_calls = false;
	String chunk = "Some [b]bold[/b] and [color=teal]teal[/color] text with a [url=x]link[/url].\n";
	String markup;
	while (markup.length() < (1 << 20))
		markup += chunk;
	RichTextLabel *rt = memnew(RichTextLabel);
	Ref<Theme> fonts = Ref<Theme>(memnew(Theme));
	const char *names[] = { "normal_font", "bold_font", "italics_font", "bold_italics_font", "mono_font" };
	for (const char *n : names)
		fonts->set_font(n, "RichTextLabel", memnew(Font));
	rt->set_theme(fonts);
	for (auto _ : state) {
		rt->parse_bbcode(markup);
		benchmark::DoNotOptimize(rt->get_paragraph_count());
	}
	memdelete(rt);
}
BENCHMARK(RichTextBBCode1MB)->Unit(benchmark::kMillisecond);

} // namespace
