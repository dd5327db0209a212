/*************************************************************************/
/*  e2e_guide.h                                                          */
/*************************************************************************/
#ifndef VARLO_TESTS_E2E_E2E_GUIDE_H
#define VARLO_TESTS_E2E_E2E_GUIDE_H

// Reading a guide (the README's first project, docs/second_game.md) as the
// tests that run it take it: its fenced blocks, where a block labelled with
// a path is a file to write, an "sh" block one command and the "text" block
// after it the output the guide promises.

#include "support/varlo_run.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace varlo_test {

struct GuideBlock {
	std::string label; // the fence's info string
	std::string text; // the lines between the fences, each ending in "\n"
};

// One command of a guide and the lines it promises to print.
struct GuideStep {
	std::vector<std::string> words;
	std::vector<std::string> expected;
};

// The whole file at p_path; empty when it cannot be read.
inline std::string guide_read(const std::string &p_path) {
	std::ifstream file(p_path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The text from the heading p_heading to the next heading of level two.
inline std::string guide_section(const std::string &p_text, const std::string &p_heading) {
	const size_t at = p_text.find("\n" + p_heading + "\n");
	if (at == std::string::npos)
		return std::string();
	const size_t end = p_text.find("\n## ", at + 1);
	return p_text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

inline std::vector<std::string> guide_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	std::string line;
	while (std::getline(in, line))
		lines.push_back(line);
	return lines;
}

inline std::vector<std::string> guide_words(const std::string &p_line) {
	std::vector<std::string> words;
	std::istringstream in(p_line);
	std::string w;
	while (in >> w)
		words.push_back(w);
	return words;
}

// The fenced blocks of p_text, in order.
inline std::vector<GuideBlock> guide_blocks(const std::string &p_text) {
	std::vector<GuideBlock> blocks;
	bool inside = false;
	for (const std::string &line : guide_lines(p_text)) {
		if (line.rfind("```", 0) == 0) {
			inside = !inside;
			if (inside)
				blocks.push_back({ line.substr(3), std::string() });
			continue;
		}
		if (inside)
			blocks.back().text += line + "\n";
	}
	return blocks;
}

// Writes every block labelled "<p_folder>/..." below p_root, returning the
// labels in order, and collects the steps: each "sh" block (one command)
// with the "text" block that must follow it. A step without its output is
// one with no words, which the caller's check of the steps refuses.
inline std::vector<std::string> guide_lay_out(const std::vector<GuideBlock> &p_blocks, const std::string &p_folder, const std::string &p_root, std::vector<GuideStep> *r_steps) {
	std::vector<std::string> files;
	for (size_t i = 0; i < p_blocks.size(); i++) {
		const GuideBlock &b = p_blocks[i];
		if (b.label.rfind(p_folder + "/", 0) == 0) {
			std::ofstream(p_root + "/" + b.label, std::ios::binary) << b.text;
			files.push_back(b.label);
		} else if (b.label == "sh") {
			const std::vector<std::string> lines = guide_lines(b.text);
			const bool well_formed = lines.size() == 1 && i + 1 < p_blocks.size() && p_blocks[i + 1].label == "text";
			r_steps->push_back({ well_formed ? guide_words(lines[0]) : std::vector<std::string>(), well_formed ? guide_lines(p_blocks[i + 1].text) : std::vector<std::string>() });
		}
	}
	return files;
}

// The lines a guide promises of a run: program_lines less the platform's
// report of finding no display (its line and its "At:" line), which a run
// without a display prints before anything else on the standard output.
inline std::vector<std::string> guide_output(const std::string &p_out) {
	std::vector<std::string> lines;
	const std::vector<std::string> all = program_lines(p_out);
	for (size_t i = 0; i < all.size(); i++) {
		if (all[i] == "ERROR: initialize: Condition ' !x11_display ' is true.") {
			if (i + 1 < all.size() && all[i + 1].rfind("   At: ", 0) == 0)
				i++;
			continue;
		}
		lines.push_back(all[i]);
	}
	return lines;
}

} // namespace varlo_test

#endif // VARLO_TESTS_E2E_E2E_GUIDE_H
