/*************************************************************************/
/*  test_xml_parser.cpp                                                  */
/*************************************************************************/
#include "core/counting_pool.h"
#include "core/io/xml_parser.h"
#include "core/object_type_db.h"
#include "support/scratch_project.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using varlo_test::str;

// Walks the string by its length, so zero bytes inside a document are kept and no terminator is
// added.
Vector<uint8_t> xp_bytes(const std::string &p_doc) {
	Vector<uint8_t> out;
	for (char c : p_doc)
		out.push_back((uint8_t)c);
	return out;
}

// Line breaks and tabs made visible, so that a row reads on one line.
std::string xp_visible(const std::string &p_str) {
	// A backslash already in the text is not doubled, so the result is meant for comparing, not
	// for turning back.
	std::string out;
	for (char c : p_str) {
		if (c == '\n')
			out += "\\n";
		else if (c == '\t')
			out += "\\t";
		else if (c == '\r')
			out += "\\r";
		else
			out += c;
	}
	return out;
}

// The current node as one short line: "E[a]/ x=[1]" (an element, "/" when
// empty, then its attributes), "/[a]", "T[text]", "C[comment]", "D[cdata]",
// "U[definition]", "N[name]".
std::string xp_describe(const XMLParser &p_parser) {
	// The cast is there to call the getters; nothing below reads on or seeks, so the caller's
	// parser stays at its node.
	XMLParser &parser = const_cast<XMLParser &>(p_parser);
	std::string out;
	// Text nodes have to be asked for their data and the others for their name, since the wrong
	// getter reports an error and returns an empty string. That report would also spoil the tests
	// that compare the printed output.
	switch (parser.get_node_type()) {
		case XMLParser::NODE_NONE:
			// The name is shown even without a node, which makes visible what close() leaves
			// behind.
			return "N[" + str(parser.get_node_name()) + "]";
		case XMLParser::NODE_ELEMENT:
			out = "E[" + xp_visible(str(parser.get_node_name())) + "]";
			if (parser.is_empty())
				out += "/";
			for (int i = 0; i < parser.get_attribute_count(); i++)
				out += " " + str(parser.get_attribute_name(i)) + "=[" + xp_visible(str(parser.get_attribute_value(i))) + "]";
			return out;
		case XMLParser::NODE_ELEMENT_END:
			return "/[" + xp_visible(str(parser.get_node_name())) + "]";
		case XMLParser::NODE_TEXT:
			return "T[" + xp_visible(str(parser.get_node_data())) + "]";
		case XMLParser::NODE_COMMENT:
			return "C[" + xp_visible(str(parser.get_node_name())) + "]";
		case XMLParser::NODE_CDATA:
			return "D[" + xp_visible(str(parser.get_node_name())) + "]";
		case XMLParser::NODE_UNKNOWN:
			return "U[" + xp_visible(str(parser.get_node_name())) + "]";
	}
	// Reached only for a value outside the enum.
	return "?";
}

// Reads p_doc to its end: the node after each successful read, joined by
// " | ", then "EOF". More than p_max_reads reads count as a hang.
std::string xp_read_all(const std::string &p_doc, int p_max_reads = 64) {
	// What was read before an error or a hang stays in the result, so a failed comparison shows
	// how far the parser got.
	XMLParser parser;
	if (parser.open_buffer(xp_bytes(p_doc)) != OK)
		return "open failed";
	std::string out;
	for (int i = 0; i < p_max_reads; i++) {
		Error err = parser.read();
		// The end of the document is told apart from other errors, which are written with their
		// number.
		if (err == ERR_FILE_EOF)
			return out + "EOF";
		if (err != OK)
			return out + "error " + std::to_string(err);
		out += xp_describe(parser) + " | ";
	}
	return out + "no end";
}

// ---- xmllint, the peer -------------------------------------------------------

bool xp_have_xmllint() {
	return system("command -v xmllint >/dev/null 2>&1") == 0;
}

// Writes p_doc to a scratch file and runs "xmllint <p_args> <file>"; the
// exit status, and everything it printed in r_output.
int xp_run_xmllint(const std::string &p_args, const std::string &p_doc, std::string &r_output) {
	// Every failure to write the file or to run the tool gives -1, so a caller who wants success
	// compares with 0.
	varlo_test::TempDir scratch;
	if (!scratch.make("varlo_xml_parser_"))
		return -1;
	const std::string path = scratch.file("doc.xml");
	FILE *f = fopen(path.c_str(), "wb");
	// A short write counts as a failure, and so does a failed fclose, which may be the first to
	// notice that buffered bytes did not reach the disk. Otherwise xmllint could judge a cut
	// document.
	bool written = f && fwrite(p_doc.data(), 1, p_doc.size(), f) == p_doc.size();
	if (f && fclose(f) != 0)
		written = false;
	int status = -1;
	if (written) {
		int raw = -1;
		// The output is appended to r_output, so callers pass an empty string when they want this
		// run alone. Error messages are merged in for the failure text.
		r_output += varlo_test::run_command("xmllint " + p_args + " " + path + " 2>&1", &raw);
		// raw is a wait status, not an exit code: only a process that ended by itself has an exit
		// status, and one killed by a signal counts as -1.
		if (raw != -1)
			status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
	}
	return status;
}

// The opening elements of xmllint's debug dump with their attributes, in the
// notation of xp_describe (without the empty mark): "a x=[1] | b".
std::string xp_xmllint_elements(const std::string &p_dump) {
	// Reads the dump line by line and tells the lines apart by their first word and indent. For <a
	// x='1'/> the lines of interest are "ELEMENT a", then "ATTRIBUTE x" further in, then
	// "content=1" four columns deeper than the attribute; they give "a x=[1]".
	std::vector<std::string> elements;
	// The indent of the attribute whose value is still to come, or npos when none is waiting.
	size_t attr_indent = std::string::npos;
	size_t pos = 0;
	while (pos < p_dump.size()) {
		size_t eol = p_dump.find('\n', pos);
		// The last line may lack a line break.
		if (eol == std::string::npos)
			eol = p_dump.size();
		std::string line = p_dump.substr(pos, eol - pos);
		pos = eol + 1;
		size_t indent = line.find_first_not_of(' ');
		if (indent == std::string::npos)
			continue;
		std::string body = line.substr(indent);
		if (body.rfind("ELEMENT ", 0) == 0) {
			// Drops the 8 characters of "ELEMENT ". Clearing the indent afterwards keeps the
			// element's own text, which also has a content line, from being taken for an attribute
			// value.
			elements.push_back(body.substr(8));
			attr_indent = std::string::npos;
		} else if (body.rfind("ATTRIBUTE ", 0) == 0 && !elements.empty()) {
			// Starts with empty brackets, so an attribute without a content line correctly ends up
			// as x=[].
			elements.back() += " " + body.substr(10) + "=[]";
			attr_indent = indent;
		} else if (body.rfind("content=", 0) == 0 && attr_indent != std::string::npos && indent == attr_indent + 4) {
			std::string &e = elements.back();
			// Puts the value just before the closing bracket, so " x=[]" with content 1 becomes "
			// x=[1]".
			e.insert(e.size() - 1, body.substr(8));
			// Only the first content line belongs to the attribute.
			attr_indent = std::string::npos;
		}
	}
	// The dump writes every byte above 127 as "#" and two hex digits.
	std::string out;
	for (size_t i = 0; i < elements.size(); i++) {
		const std::string &e = elements[i];
		out += i ? " | " : "";
		for (size_t k = 0; k < e.size(); k++) {
			// "#C3#A9" turns back into the two bytes of one UTF-8 letter, while a # without two
			// hex digits after it is kept. A document compared this way must therefore not have
			// such a sequence of its own in a name or attribute value.
			if (e[k] == '#' && k + 2 < e.size() && isxdigit((unsigned char)e[k + 1]) && isxdigit((unsigned char)e[k + 2])) {
				out += (char)strtol(e.substr(k + 1, 2).c_str(), nullptr, 16);
				// Skips the two digits; the loop itself steps over the #.
				k += 2;
			} else {
				out += e[k];
			}
		}
	}
	return out;
}

// The opening elements our parser reports, in the same notation.
std::string xp_our_elements(const std::string &p_doc) {
	// The result of opening is not checked: a document that does not open fails its first read and
	// gives an empty string, which the comparison then shows.
	XMLParser parser;
	parser.open_buffer(xp_bytes(p_doc));
	std::string out;
	// The limit of 256 reads ends the loop should the parser never reach the end, so a compared
	// document must have fewer nodes than that.
	for (int guard = 0; guard < 256 && parser.read() == OK; guard++) {
		if (parser.get_node_type() != XMLParser::NODE_ELEMENT)
			continue;
		std::string e = str(parser.get_node_name());
		for (int i = 0; i < parser.get_attribute_count(); i++)
			e += " " + str(parser.get_attribute_name(i)) + "=[" + str(parser.get_attribute_value(i)) + "]";
		out += (out.empty() ? "" : " | ") + e;
	}
	return out;
}

// One document with two independent verdicts: the parser is lenient, so many rows give a full node
// sequence although xmllint calls them malformed.
struct XPDocRow {
	const char *name;
	// A std::string and not a plain pointer, because one row has a zero byte in the middle and
	// gives its length of 8 itself.
	std::string doc;
	const char *nodes; // what xp_read_all gives
	bool well_formed; // what xmllint --noout says
	const char *printed; // what reading prints ("" for nothing)
};

} // namespace

// ---- Node sequences ---------------------------------------------------------

TEST(XMLParser, NodeSequences) {
	// Text shorter than three bytes is dropped when it is all blanks: "\n " goes, "\n  " stays,
	// and "ab" stays because it is not blank. Every tag starting with <! that is not CDATA loses
	// two characters at each end, where a comment has its dashes, so "DOCTYPE x" becomes "CTYPE".
	// Text after the last tag makes a read succeed without a new node, so the row with "tail"
	// shows E[a]/ twice.
	const XPDocRow rows[] = {
		{ "empty element with attributes", "<a x='1' y='b c'/>", "E[a]/ x=[1] y=[b c] | EOF", true, "" },
		{ "either quote inside the other", "<a x=\"it's\" y='say \"hi\"'></a>", "E[a] x=[it's] y=[say \"hi\"] | /[a] | EOF", true, "" },
		{ "three-byte indent is text", "<a>\n  <b/>\n</a>", "E[a] | T[\\n  ] | E[b]/ | /[a] | EOF", true, "" },
		{ "two-byte indent is dropped", "<a>\n <b/></a>", "E[a] | E[b]/ | /[a] | EOF", true, "" },
		{ "short text is kept", "<a>ab</a>", "E[a] | T[ab] | /[a] | EOF", true, "" },
		{ "three blanks are text", "<a>   </a>", "E[a] | T[   ] | /[a] | EOF", true, "" },
		{ "entities in text, numeric kept", "<t>x &lt; y &amp;&amp; z&#33;</t>", "E[t] | T[x < y && z&#33;] | /[t] | EOF", true, "" },
		{ "entity then one character", "<a v='a&lt;b'/>", "E[a]/ v=[a<b] | EOF", true, "" },
		{ "all five entities", "<a v='&amp;&lt;&gt;&quot;&apos;'/>", "E[a]/ v=[&<>\"'] | EOF", true, "" },
		{ "unknown and cut entities kept", "<a w='&am &foo; &#65; &lt &'/>", "E[a]/ w=[&am &foo; &#65; &lt &] | EOF", false, "" },
		{ "CDATA keeps markup and entities", "<r><![CDATA[<x>&amp;]]></r>", "E[r] | D[<x>&amp;] | /[r] | EOF", true, "" },
		{ "comment passes nested tags", "<r><!--a<b>c--></r>", "E[r] | C[a<b>c] | /[r] | EOF", true, "" },
		{ "doctype is cut like a comment", "<!DOCTYPE x><x/>", "C[CTYPE] | E[x]/ | EOF", true, "" },
		{ "declaration", "<?xml version='1.0'?><r/>", "U[?xml version='1.0'?] | E[r]/ | EOF", true, "" },
		{ "closing tag keeps its blank", "<a></a >", "E[a] | /[a ] | EOF", true, "" },
		{ "slash glued or apart", "<r><br/><br /></r>", "E[r] | E[br]/ | E[br]/ | /[r] | EOF", true, "" },
		{ "byte-order mark is an empty text", "\xEF\xBB\xBF<a/>", "T[] | E[a]/ | EOF", true, "" },
		{ "UTF-8 names, values and text", "<\xC3\xA9 a='\xC3\xBC'>\xC3\x9F</\xC3\xA9>", "E[\xC3\xA9] a=[\xC3\xBC] | T[\xC3\x9F] | /[\xC3\xA9] | EOF", true, "" },
		{ "text after the last tag", "<a/>tail", "E[a]/ | E[a]/ | EOF", false, "" },
		{ "last single byte never read", "<a/>x", "E[a]/ | EOF", false, "" },
		{ "zero byte ends the document", std::string("<a>\0<b/>", 8), "E[a] | EOF", false, "" },
		{ "attribute name runs past >", "<a b>\n<c x='1'/>", "E[a]/ b>=[1] | EOF", false, "" },
		{ "bad UTF-8 value", "<a v='\xFF'/>", "E[a]/ v=[] | EOF", false, "unicode error: invalid skip\n" },
		// Cut off: an opening element keeps the previous name and the
		// attributes read so far; the other tags take what is there.
		{ "cut after an attribute name", "<p/><a x='1' y", "E[p]/ | E[p] x=[1] | EOF", false, "" },
		{ "cut inside a value", "<p/><a x='1", "E[p]/ | E[p] | EOF", false, "" },
		{ "cut after the name", "<p/><a", "E[p]/ | E[p] | EOF", false, "" },
		{ "cut after the slash", "<p/><a /", "E[p]/ | E[p]/ | EOF", false, "" },
		{ "cut after a lone <", "<p>\n<", "E[p] | E[p] | EOF", false, "" },
		{ "cut closing element", "<p></p", "E[p] | /[p] | EOF", false, "" },
		{ "cut comment", "<p><!-- abc", "E[p] | C[ abc] | EOF", false, "" },
		{ "cut CDATA content", "<p><![CDATA[abc", "E[p] | D[] | EOF", false, "" },
		{ "cut CDATA opener", "<p><![CD", "E[p] | D[p] | EOF", false, "" },
		{ "cut definition", "<p><?xml", "E[p] | U[?xml] | EOF", false, "" },
		{ "shortest comment", "<!>", "C[] | EOF", false, "" },
	};

	// A missing tool fails the test instead of skipping half of its checks.
	ASSERT_TRUE(xp_have_xmllint()) << "xmllint is missing: install libxml2-utils (the peer that checks these documents)";
	for (const XPDocRow &row : rows) {
		SCOPED_TRACE(row.name);
		{
			// The capture ends with this block, before xmllint runs, and is compared with the
			// exact text, so a row without an expected message must print nothing at all.
			varlo_test::OutputCapture cap;
			EXPECT_EQ(xp_read_all(row.doc), row.nodes);
			EXPECT_EQ(cap.text(), row.printed);
		}

		std::string out;
		int status = xp_run_xmllint("--noout", row.doc, out);
		EXPECT_EQ(status == 0, row.well_formed) << "xmllint status " << status << ": " << out;
		// Only a well-formed document has a tree in xmllint that ours can be held against; for the
		// others the node sequence above is the whole check.
		if (row.well_formed && status == 0) {
			std::string dump;
			ASSERT_EQ(xp_run_xmllint("--debug", row.doc, dump), 0) << dump;
			EXPECT_EQ(xp_our_elements(row.doc), xp_xmllint_elements(dump)) << dump;
		}
	}
}

// A larger document, as a script would read a settings file: every opening
// element and attribute as xmllint sees them.
TEST(XMLParser, ElementsAgreeWithXmllint) {
	// Mixes both kinds of quotes, entities in values and in text, a comment, CDATA and tab
	// indents. Only the six opening elements should come out of it, in document order.
	const std::string doc =
			"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
			"<!-- levels -->\n"
			"<game name=\"Demo\" version='2'>\n"
			"\t<level id=\"1\" title='The &quot;first&quot;'>\n"
			"\t\t<spawn x=\"10\" y=\"-4\"/>\n"
			"\t\t<note>Watch &lt;here&gt;</note>\n"
			"\t\t<![CDATA[raw <data>]]>\n"
			"\t</level>\n"
			"\t<level id=\"2\" title=\"it's &amp; more\"><spawn x=\"0\" y=\"0\" /></level>\n"
			"</game>\n";
	ASSERT_TRUE(xp_have_xmllint()) << "xmllint is missing: install libxml2-utils (the peer that checks these documents)";
	std::string dump;
	ASSERT_EQ(xp_run_xmllint("--debug", doc, dump), 0) << dump;
	// Spelling out the expected list keeps the comparison below from passing merely because both
	// sides came out empty or wrong in the same way.
	EXPECT_EQ(xp_our_elements(doc),
			"game name=[Demo] version=[2] | level id=[1] title=[The \"first\"] | spawn x=[10] y=[-4] | note | "
			"level id=[2] title=[it's & more] | spawn x=[0] y=[0]");
	EXPECT_EQ(xp_our_elements(doc), xp_xmllint_elements(dump));
}

// ---- Seeking and skipping ---------------------------------------------------

TEST(XMLParser, SeekToNodeOffsetReadsTheNodeAgain) {
	// The declaration takes bytes 0 to 20 and the line break is byte 21. That single blank is
	// dropped, yet the offset of <r> is 21 and not 22. In the same way </r> starts at 61 but is
	// reported at 60.
	const std::string doc = "<?xml version='1.0'?>\n<r a='1'>\n  <b/>t<!--c--><![CDATA[d]]>\n</r>";
	XMLParser parser;
	ASSERT_EQ(parser.open_buffer(xp_bytes(doc)), OK);
	std::vector<uint64_t> offsets;
	std::vector<std::string> nodes;
	// The second condition bounds the loop at 32 nodes in case the end is never reported.
	while (parser.read() == OK && offsets.size() < 32) {
		offsets.push_back(parser.get_node_offset());
		nodes.push_back(xp_describe(parser));
	}
	// A dropped line break belongs to the read of the tag after it.
	EXPECT_EQ(offsets, (std::vector<uint64_t>{ 0, 21, 31, 34, 38, 39, 47, 60 }));
	// Has to be fatal, as nodes is indexed right after.
	ASSERT_EQ(nodes.size(), 8u);
	EXPECT_EQ(nodes[1], "E[r] a=[1]");

	// Goes backwards, so every seek but the first jumps to a node before the current one. Testing
	// i before lowering it lets the unsigned counter stop after index 0.
	for (size_t i = nodes.size(); i-- > 0;) {
		SCOPED_TRACE(nodes[i]);
		// seek() itself reads the node at the offset, so no read() follows. For the closing tag
		// this starts at the dropped line break, byte 60, and still has to give the tag with the
		// same offset.
		EXPECT_EQ(parser.seek(offsets[i]), OK);
		EXPECT_EQ(xp_describe(parser), nodes[i]);
		EXPECT_EQ(parser.get_node_offset(), offsets[i]);
	}
}

// Skipping ends on the closing tag, not after it, so one more read gives the node that follows the
// section.
TEST(XMLParser, SkipSection) {
	struct Row {
		const char *name;
		const char *doc;
		int reads; // before skip_section
		const char *after_skip;
		const char *next; // xp_describe after one more read, or "EOF"
	};
	// In the first row <b> goes one level down, <c/> changes nothing, </b> comes back and </a>
	// ends the section. From a text node the section is that of the parent: <a></a> and <b/>
	// cancel out and </r> ends it. Without a closing tag the document's end stops the skipping,
	// and the last node read stays current.
	const Row rows[] = {
		{ "nested section", "<r><a x='1'><b><c/></b>t</a><d/></r>", 2, "/[a]", "E[d]/" },
		{ "empty element: nothing read", "<r><a/><d/></r>", 2, "E[a]/", "E[d]/" },
		{ "from a text node up to the parent's end", "<r>abc<a></a><b/></r>", 2, "/[r]", "EOF" },
		{ "unterminated section stops at the end", "<r><a><b>", 2, "E[b]", "EOF" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		XMLParser parser;
		ASSERT_EQ(parser.open_buffer(xp_bytes(row.doc)), OK);
		for (int i = 0; i < row.reads; i++)
			ASSERT_EQ(parser.read(), OK);
		parser.skip_section();
		EXPECT_EQ(xp_describe(parser), row.after_skip);
		// Any failed read counts as the end here.
		std::string next = parser.read() == OK ? xp_describe(parser) : "EOF";
		EXPECT_EQ(next, row.next);
	}
}

// ---- State and errors -------------------------------------------------------

TEST(XMLParser, ErrorsReportAndReturnNeutralValues) {
	// Each misuse has to give a harmless value and at most one report. The action gets a parser
	// that is either new or standing on the first node of doc.
	struct Row {
		const char *name;
		const char *doc; // opened and read once, or null: a new parser
		// A plain function pointer is enough, since none of the lambdas captures anything.
		std::string (*action)(XMLParser &);
		const char *result;
		const char *report; // "" for none
	};
	// The numbers are error codes as text: 17 is ERR_FILE_EOF and 29 is ERR_INVALID_DATA. "<a/>"
	// has positions 0 to 3, so 4 is the first one refused, and -1 from a script fails the same
	// upper bound because it is compared as a huge unsigned number. Writing String("y") picks the
	// lookup by name, while an int picks the one by index.
	const Row rows[] = {
		{ "read with nothing open", nullptr, [](XMLParser &p) { return std::to_string(p.read()); }, "17", "" },
		{ "seek with nothing open", nullptr, [](XMLParser &p) { return std::to_string(p.seek(0)); }, "17", "Condition ' !data ' is true. returned: ERR_FILE_EOF" },
		{ "seek past the end", "<a/>", [](XMLParser &p) { return std::to_string(p.seek(4)); }, "17", "Condition ' p_pos >= length ' is true. returned: ERR_FILE_EOF" },
		{ "seek to a negative position from a script", "<a/>", [](XMLParser &p) { return std::to_string((int)p.call("seek", -1)); }, "17", "Condition ' p_pos >= length ' is true. returned: ERR_FILE_EOF" },
		{ "empty buffer", nullptr, [](XMLParser &p) { return std::to_string(p.open_buffer(Vector<uint8_t>())); }, "29", "Condition ' p_buffer.size()==0 ' is true. returned: ERR_INVALID_DATA" },
		{ "attribute index past the count", "<a x='1' y='2'/>", [](XMLParser &p) { return str(p.get_attribute_value(5)); }, "", "Index p_idx out of size (attributes.size())." },
		{ "attribute name at -1", "<a x='1'/>", [](XMLParser &p) { return str(p.get_attribute_name(-1)); }, "", "Index p_idx out of size (attributes.size())." },
		{ "missing named attribute", "<a x='1'/>", [](XMLParser &p) { return str(p.get_attribute_value(String("y"))); }, "", "Condition ' idx<0 ' is true. returned: \"\"" },
		{ "missing named attribute, safe", "<a x='1'/>", [](XMLParser &p) { return str(p.get_attribute_value_safe("y")); }, "", "" },
		{ "names are case-sensitive", "<a x='1'/>", [](XMLParser &p) { return std::to_string(p.has_attribute("X")) + std::to_string(p.has_attribute("x")); }, "01", "" },
		{ "first of two equal names", "<a x='1' x='2'/>", [](XMLParser &p) { return str(p.get_attribute_value(String("x"))); }, "1", "" },
		{ "data of a CDATA node", "<![CDATA[d]]>", [](XMLParser &p) { return str(p.get_node_data()); }, "", "Condition ' node_type != NODE_TEXT ' is true. returned: \"\"" },
		{ "name of a text node", "abc<a/>", [](XMLParser &p) { return str(p.get_node_name()); }, "", "Condition ' node_type == NODE_TEXT ' is true. returned: \"\"" },
		{ "line is never counted", "\n\n\n<a/>", [](XMLParser &p) { return std::to_string(p.get_current_line()); }, "0", "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		XMLParser parser;
		if (row.doc) {
			ASSERT_EQ(parser.open_buffer(xp_bytes(row.doc)), OK);
			ASSERT_EQ(parser.read(), OK);
		}
		// Capturing starts after opening and reading, so only the action's own reports are
		// counted.
		varlo_test::OutputCapture cap;
		EXPECT_EQ(row.action(parser), row.result);
		std::vector<std::string> errors = cap.errors();
		// An empty report means that nothing may be reported, which is checked as strictly as the
		// expected text is.
		if (row.report[0]) {
			ASSERT_EQ(errors.size(), 1u) << cap.text();
			EXPECT_EQ(errors[0], row.report);
		} else {
			EXPECT_TRUE(errors.empty()) << cap.text();
		}
	}
}

TEST(XMLParser, OpeningKeepsTheNodeAndCloseResetsState) {
	XMLParser parser;
	EXPECT_EQ(xp_describe(parser), "N[]");
	ASSERT_EQ(parser.open_buffer(xp_bytes("<a x='1'/><b/>")), OK);
	ASSERT_EQ(parser.read(), OK);

	// A new document leaves the current node alone until the first read.
	ASSERT_EQ(parser.open_buffer(xp_bytes("<c>\n  <d/></c>")), OK);
	// The old document is gone by now, so the node's name and attributes must not depend on its
	// buffer.
	EXPECT_EQ(xp_describe(parser), "E[a]/ x=[1]");
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(xp_describe(parser), "E[c]");
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(xp_describe(parser), "T[\\n  ]");

	// Text nodes keep the last element's attributes and empty flag.
	ASSERT_EQ(parser.open_buffer(xp_bytes("<a x='1'/>text<b/>")), OK);
	ASSERT_EQ(parser.read(), OK);
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(parser.get_node_type(), XMLParser::NODE_TEXT);
	// The flag comes from <a x='1'/>: a text node does not touch it, so callers should look at the
	// node type before they ask is_empty().
	EXPECT_TRUE(parser.is_empty());
	EXPECT_EQ(parser.get_attribute_count(), 1);
	// <a x='1'/> takes 10 bytes, 0 to 9, so the text starts at 10.
	EXPECT_EQ(parser.get_node_offset(), 10u);

	// Closing resets the node type, the empty flag and the offset, but not the attributes or the
	// node's text. That is why the count is still 1 and the description gives N[text].
	parser.close();
	EXPECT_EQ(parser.get_node_type(), XMLParser::NODE_NONE);
	EXPECT_FALSE(parser.is_empty());
	EXPECT_EQ(parser.get_node_offset(), 0u);
	EXPECT_EQ(parser.get_attribute_count(), 1);
	EXPECT_EQ(xp_describe(parser), "N[text]");
	// With the document closed, reading reports the end, as it does on a new parser.
	EXPECT_EQ(parser.read(), ERR_FILE_EOF);
}

namespace {

// "res://" at a scratch project's game folder.
class XMLParserFileTest : public ::testing::Test {
protected:
	varlo_test::ScratchProject project;

	void SetUp() override { ASSERT_TRUE(project.make("varlo_xmlp", false)); }
	void TearDown() override { project.release(); }
	void write(const std::string &p_name, const std::string &p_bytes) {
		varlo_test::ScratchProject::write_file(project.root() + "/game/" + p_name, p_bytes);
	}
};

} // namespace

TEST_F(XMLParserFileTest, OpenReadsTheWholeFile) {
	write("doc.xml", "<?xml version='1.0'?>\n<r k=\"v\">x</r>\n");
	XMLParser parser;
	ASSERT_EQ(parser.open("res://doc.xml"), OK);
	std::string seq;
	// The line break after the declaration and the one at the end of the file are single blanks,
	// so neither shows up as a node.
	while (parser.read() == OK)
		seq += xp_describe(parser) + " | ";
	EXPECT_EQ(seq, "U[?xml version='1.0'?] | E[r] k=[v] | T[x] | /[r] | ");
}

TEST_F(XMLParserFileTest, OpenFailures) {
	write("doc.xml", "<a/><b/>");
	write("empty.xml", "");
	XMLParser parser;
	// Opened first, so that each failure below can be checked for what it does to a document
	// already in use.
	ASSERT_EQ(parser.open("res://doc.xml"), OK);

	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(parser.open("res://missing.xml"), ERR_FILE_CANT_OPEN);
		std::vector<std::string> errors = cap.errors();
		ASSERT_FALSE(errors.empty());
		// Only the last report is compared, as the layers below may add reports of their own
		// before it.
		EXPECT_EQ(errors.back(), "Condition ' err!=OK ' is true. returned: err");
	}
	// A missing file leaves the open document readable.
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(xp_describe(parser), "E[a]/");

	{
		varlo_test::OutputCapture cap;
		// Unlike a missing file, an empty one is opened first and refused only by its length, and
		// by then the earlier document has been given up.
		EXPECT_EQ(parser.open("res://empty.xml"), ERR_FILE_CORRUPT);
		std::vector<std::string> errors = cap.errors();
		ASSERT_EQ(errors.size(), 1u) << cap.text();
		EXPECT_EQ(errors[0], "Condition ' length<1 ' is true. returned: ERR_FILE_CORRUPT");
	}
	// An empty file leaves nothing readable until the next open.
	EXPECT_EQ(parser.read(), ERR_FILE_EOF);
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(parser.seek(0), ERR_FILE_EOF);
		// The report names the length and not missing data: with a length of 0 even position 0 is
		// past the end.
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' p_pos >= length ' is true. returned: ERR_FILE_EOF" });
	}
	// The node from the last good read is still described, although there is no document behind it
	// any more.
	EXPECT_EQ(xp_describe(parser), "E[a]/");
	// A failed open does not spoil the parser for later ones.
	ASSERT_EQ(parser.open("res://doc.xml"), OK);
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(xp_describe(parser), "E[a]/");
}

// A file whose length does not fit the parser's int offsets is refused
// before any buffer is made, and the open document stays readable. The file
// is sparse: it takes no disk space.
TEST_F(XMLParserFileTest, FileTooLongIsRefused) {
	write("doc.xml", "<a/><b/>");
	const std::string huge = project.root() + "/game/huge.xml";
	// The file has to exist before truncate can stretch it.
	varlo_test::ScratchProject::write_file(huge, "<a/>");
	// One byte over the limit, the smallest length that must be refused.
	ASSERT_EQ(truncate(huge.c_str(), (off_t)XMLParser::MAX_DOCUMENT_LENGTH + 1), 0);

	XMLParser parser;
	ASSERT_EQ(parser.open("res://doc.xml"), OK);
	{
		varlo_test::OutputCapture cap;
		EXPECT_EQ(parser.open("res://huge.xml"), ERR_OUT_OF_MEMORY);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' file_length > MAX_DOCUMENT_LENGTH ' is true. returned: ERR_OUT_OF_MEMORY" });
	}
	// This is the first read since doc.xml was opened, so it has to give that document's first
	// node.
	ASSERT_EQ(parser.read(), OK);
	EXPECT_EQ(xp_describe(parser), "E[a]/");
}

// ---- Script interface ----------------------------------------------------------

TEST(XMLParser, ScriptInterface) {
	// Covers what scripts can reach: the names of methods and constants, then a short parse made
	// through call() alone.
	List<MethodInfo> methods;
	ObjectTypeDB::get_method_list("XMLParser", &methods, true);
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *e = methods.front(); e; e = e->next())
		names.push_back(str(e->get().name));
	std::sort(names.begin(), names.end());
	// The whole list is compared, so binding or dropping a method means changing this line too.
	// Sorting the names first makes the order of binding irrelevant.
	EXPECT_EQ(names, (std::vector<std::string>{ "get_attribute_count", "get_attribute_name", "get_attribute_value", "get_current_line", "get_named_attribute_value", "get_named_attribute_value_safe", "get_node_data", "get_node_name", "get_node_offset", "get_node_type", "has_attribute", "is_empty", "open", "open_buffer", "read", "seek", "skip_section" }));

	// The position in this array is the value each constant must have, from 0 for NODE_NONE to 6
	// for NODE_UNKNOWN.
	const char *constants[] = { "NODE_NONE", "NODE_ELEMENT", "NODE_ELEMENT_END", "NODE_TEXT", "NODE_COMMENT", "NODE_CDATA", "NODE_UNKNOWN" };
	for (int i = 0; i < 7; i++) {
		// The value alone would not do: NODE_NONE is 0, so found is what proves that the constant
		// exists.
		bool found = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant("XMLParser", constants[i], &found), i) << constants[i];
		EXPECT_TRUE(found) << constants[i];
	}

	Ref<XMLParser> parser = memnew(XMLParser);
	DVector<uint8_t> raw;
	for (char c : std::string("<a x='1' y=\"2\"><b/></a>"))
		raw.push_back((uint8_t)c);
	EXPECT_EQ((int)parser->call("open_buffer", raw), OK);
	EXPECT_EQ((int)parser->call("read"), OK);
	EXPECT_EQ((int)parser->call("get_node_type"), XMLParser::NODE_ELEMENT);
	EXPECT_EQ(str(parser->call("get_node_name")), "a");
	EXPECT_EQ((int)parser->call("get_attribute_count"), 2);
	EXPECT_EQ(str(parser->call("get_attribute_name", 1)), "y");
	EXPECT_EQ(str(parser->call("get_attribute_value", 1)), "2");
	// A call by name has no overloads to choose from, so the lookup by attribute name has method
	// names of its own, apart from the one by index.
	EXPECT_EQ(str(parser->call("get_named_attribute_value", "x")), "1");
	EXPECT_EQ(str(parser->call("get_named_attribute_value_safe", "z")), "");
	EXPECT_TRUE((bool)parser->call("has_attribute", "y"));
	EXPECT_FALSE((bool)parser->call("is_empty"));
	// The parser stands on <a>, which takes bytes 0 to 14. <b/> follows at 15 and </a> at 19, so
	// skipping ends at offset 19, and the seek to 15 below lands on <b/>.
	parser->call("skip_section");
	EXPECT_EQ((int)parser->call("get_node_type"), XMLParser::NODE_ELEMENT_END);
	EXPECT_EQ((int)parser->call("get_node_offset"), 19);
	EXPECT_EQ((int)parser->call("seek", 15), OK);
	EXPECT_EQ(str(parser->call("get_node_name")), "b");
	EXPECT_TRUE((bool)parser->call("is_empty"));
	EXPECT_EQ((int)parser->call("get_current_line"), 0);
	// After the seek, reading goes on from <b/>: </a> comes once more, and then the end.
	EXPECT_EQ((int)parser->call("read"), OK);
	EXPECT_EQ((int)parser->call("read"), ERR_FILE_EOF);
}

// ---- Large and hostile input ---------------------------------------------------

TEST(XMLParser, ManyAttributes) {
	// All the attributes belong to one element and are read by a single read(), so a cost that
	// grows with the square of their number would show as a very slow test.
	const int count = 100000;
	std::string doc = "<a";
	for (int i = 0; i < count; i++)
		doc += " k" + std::to_string(i) + "='" + std::to_string(i * 7) + "'";
	doc += "/>";
	XMLParser parser;
	ASSERT_EQ(parser.open_buffer(xp_bytes(doc)), OK);
	ASSERT_EQ(parser.read(), OK);
	EXPECT_TRUE(parser.is_empty());
	// Fatal, because the last index is used right after.
	ASSERT_EQ(parser.get_attribute_count(), count);
	EXPECT_EQ(str(parser.get_attribute_name(count - 1)), "k99999");
	// The last name is the worst case for a search from the front; its value is 99999 * 7 =
	// 699993.
	EXPECT_EQ(str(parser.get_attribute_value(String("k99999"))), "699993");
	EXPECT_EQ(parser.read(), ERR_FILE_EOF);
}

// The parser keeps no stack: nesting depth costs nothing, and reading a deep
// document holds on to no more blocks at the end than after the first node.
TEST(XMLParser, DeepNestingKeepsNoState) {
	const int depth = 100000;
	std::string doc;
	for (int i = 0; i < depth; i++)
		doc += "<e>";
	for (int i = 0; i < depth; i++)
		doc += "</e>";

	varlo_test::CountingPool *pool = varlo_test::CountingPool::get();
	XMLParser parser;
	ASSERT_EQ(parser.open_buffer(xp_bytes(doc)), OK);
	ASSERT_EQ(parser.read(), OK);
	// Reset only after the first node, so the document's buffer and the parser's first strings are
	// not counted, just what the remaining reads keep.
	pool->reset();
	// Starts at 1 because the outermost <e> was read before the loop.
	int opening = 1, closing = 0;
	while (parser.read() == OK) {
		if (parser.get_node_type() == XMLParser::NODE_ELEMENT)
			opening++;
		else if (parser.get_node_type() == XMLParser::NODE_ELEMENT_END)
			closing++;
	}
	EXPECT_EQ(opening, depth);
	EXPECT_EQ(closing, depth);
	// Blocks taken and given back cancel out; one more may stay in use for the current node,
	// however deep the document.
	EXPECT_LE(pool->allocs - pool->frees, 1);

	ASSERT_EQ(parser.seek(0), OK);
	parser.skip_section();
	// Skipping from the outermost element has to pass 99999 nested ones and stop on the last tag.
	// The document has 300000 + 400000 bytes, and its last </e> starts 4 before the end, at
	// 699996.
	EXPECT_EQ(parser.get_node_offset(), (uint64_t)(doc.size() - 4));
	EXPECT_EQ(parser.read(), ERR_FILE_EOF);
}

TEST(XMLParser, LongUnterminatedConstructsEndInOneRead) {
	// A mebibyte of < is hard on a parser that starts over at each one: nothing ever closes, so
	// the first read has to run to the end.
	const std::string mass(1 << 20, '<');
	struct Row {
		const char *name;
		std::string doc;
		XMLParser::NodeType type;
		// How much of the unfinished construct ends up in the name, which differs by type.
		int name_length;
	};
	// A comment or closing tag keeps everything after its opener, and a definition also keeps its
	// question mark, hence the one extra. CDATA without its end gives nothing. A cut element keeps
	// the previous name, which is empty on a new parser.
	const Row rows[] = {
		{ "comment full of <", "<!--" + mass, XMLParser::NODE_COMMENT, 1 << 20 },
		{ "CDATA without its end", "<![CDATA[" + mass, XMLParser::NODE_CDATA, 0 },
		{ "closing tag without >", "</" + mass, XMLParser::NODE_ELEMENT_END, 1 << 20 },
		{ "definition without >", "<?" + mass, XMLParser::NODE_UNKNOWN, (1 << 20) + 1 },
		{ "element name without >", "<a" + mass, XMLParser::NODE_ELEMENT, 0 },
		{ "attribute value without its quote", "<a v='" + mass, XMLParser::NODE_ELEMENT, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		XMLParser parser;
		ASSERT_EQ(parser.open_buffer(xp_bytes(row.doc)), OK);
		ASSERT_EQ(parser.read(), OK);
		EXPECT_EQ(parser.get_node_type(), row.type);
		EXPECT_EQ(parser.get_node_name().length(), row.name_length);
		// The first read used up the whole document, so there is no second node.
		EXPECT_EQ(parser.read(), ERR_FILE_EOF);
	}
}

TEST(XMLParser, ManyEntities) {
	// Each round adds 9 bytes that decode to the two characters &<, so 1.8 million bytes of text
	// become 400000 characters. Moving the rest of the text for every entity would make this very
	// slow.
	const int count = 200000;
	std::string doc = "<t>";
	for (int i = 0; i < count; i++)
		doc += "&amp;&lt;";
	doc += "</t>";
	XMLParser parser;
	ASSERT_EQ(parser.open_buffer(xp_bytes(doc)), OK);
	ASSERT_EQ(parser.read(), OK);
	// The first read gave <t>; this one gives the text as a single node.
	ASSERT_EQ(parser.read(), OK);
	String text = parser.get_node_data();
	// Fatal, since the last character is indexed below. An entity left as it was would make the
	// text longer.
	ASSERT_EQ(text.length(), 2 * count);
	EXPECT_EQ(text[0], '&');
	// The last entity stands right before the closing tag, so the end of the text is decoded too.
	EXPECT_EQ(text[2 * count - 1], '<');
}
