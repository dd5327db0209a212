/*************************************************************************/
/*  test_path_db.cpp                                                     */
/*************************************************************************/
#include "core/path_db.h"

#include "counting_pool.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using varlo_test::CountingPool;
using varlo_test::OutputCapture;

namespace {

typedef std::vector<std::string> Strings;

using varlo_test::str;

Strings names_of(const NodePath &p_np) {
	Strings out;
	for (int i = 0; i < p_np.get_name_count(); i++)
		out.push_back(str(p_np.get_name(i)));
	return out;
}

Strings subnames_of(const NodePath &p_np) {
	Strings out;
	for (int i = 0; i < p_np.get_subname_count(); i++)
		out.push_back(str(p_np.get_subname(i)));
	return out;
}

Vector<StringName> sn_vector(const Strings &p_texts) {
	Vector<StringName> v;
	for (const std::string &t : p_texts)
		v.push_back(StringName(t.c_str()));
	return v;
}

} // namespace

TEST(NodePath, ParseTable) {
	const char *failed = "Method/Function Failed.";
	struct Row {
		const char *text;
		const char *report; // nullptr: none
		bool empty;
		bool absolute;
		Strings names;
		Strings subnames;
		const char *property; // nullptr: the empty name (no ':', or nothing after the last)
		const char *text_form;
	};
	const Row rows[] = {
		{ "", nullptr, true, false, {}, {}, nullptr, "" },
		{ "/", nullptr, false, true, {}, {}, nullptr, "/" },
		{ "a", nullptr, false, false, { "a" }, {}, nullptr, "a" },
		{ "/a", nullptr, false, true, { "a" }, {}, nullptr, "/a" },
		{ "a//b/", nullptr, false, false, { "a", "b" }, {}, nullptr, "a/b" },
		{ "//a///b", nullptr, false, true, { "a", "b" }, {}, nullptr, "/a/b" },
		{ "../x/./y", nullptr, false, false, { "..", "x", ".", "y" }, {}, nullptr, "../x/./y" },
		{ " a / b ", nullptr, false, false, { " a ", " b " }, {}, nullptr, " a / b " },
		{ "a:b", nullptr, false, false, { "a" }, {}, "b", "a:b" },
		{ "a:b:c", nullptr, false, false, { "a" }, { "b" }, "c", "a:b:c" },
		{ "/a/b:c:d:e", nullptr, false, true, { "a", "b" }, { "c", "d" }, "e", "/a/b:c:d:e" },
		{ ":p", nullptr, false, false, {}, {}, "p", ":p" },
		{ "/:p", nullptr, false, true, {}, {}, "p", "/:p" },
		{ "a:", nullptr, false, false, { "a" }, {}, nullptr, "a" },
		{ "a/b:c:", nullptr, false, false, { "a", "b" }, { "c" }, nullptr, "a/b:c" },
		{ ":", nullptr, true, false, {}, {}, nullptr, "" },
		{ "::p", failed, true, false, {}, {}, nullptr, "" },
		{ "a::b", failed, true, false, {}, {}, nullptr, "" },
		{ "a:b::c", failed, true, false, {}, {}, nullptr, "" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.text);
		OutputCapture cap;
		NodePath np{ String(r.text) };
		std::vector<std::string> expected_reports;
		if (r.report)
			expected_reports.push_back(r.report);
		EXPECT_EQ(cap.errors(), expected_reports);
		EXPECT_EQ(np.is_empty(), r.empty);
		EXPECT_EQ(np.is_absolute(), r.absolute);
		EXPECT_EQ(names_of(np), r.names);
		EXPECT_EQ(subnames_of(np), r.subnames);
		if (r.property) {
			EXPECT_NE(np.get_property(), StringName());
			EXPECT_EQ(str(np.get_property()), r.property);
		} else {
			EXPECT_EQ(np.get_property(), StringName());
		}
		EXPECT_EQ(str(np), r.text_form);
		EXPECT_EQ(np.get_names().size(), np.get_name_count());
		EXPECT_EQ(np.get_subnames().size(), np.get_subname_count());
		// The text form parses back to an equal path, but for subnames with
		// no property: the last subname then reads as the property.
		const bool last_subname_read_as_property = !r.property && !r.subnames.empty();
		EXPECT_EQ(NodePath(String(np)) == np, !last_subname_read_as_property);
		EXPECT_EQ(cap.errors().size(), expected_reports.size());
	}
}

TEST(NodePath, Hash) {
	const struct {
		const char *text;
		uint32_t hash;
	} rows[] = {
		{ "", 0 },
		{ "/", 1 },
		{ "a", 177670 }, // djb2 of "a"
		{ "/a", 177671 }, // the absolute flag xors in 1
		{ "a:", 177670 }, // as "a": an empty property is none
		{ "/node/child:res:prop", 79085610 },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(r.text);
		EXPECT_EQ(NodePath(String(r.text)).hash(), r.hash);
	}
	// Name order does not count in the hash, but does in equality.
	NodePath ab(String("a/b")), ba(String("b/a"));
	EXPECT_EQ(ab.hash(), ba.hash());
	EXPECT_FALSE(ab == ba);
}

TEST(NodePath, Equality) {
	const struct {
		const char *a;
		const char *b;
		bool equal;
	} rows[] = {
		{ "", "", true },
		{ "", ":", true },
		{ "a/b:c:d", "a//b:c:d", true },
		{ "/", "/", true },
		{ "", "/", false },
		{ "a/b", "/a/b", false },
		{ "a/b", "a/b/c", false },
		{ "a/b", "a/c", false },
		{ "a:x:p", "a:y:p", false },
		{ "a:x:p", "a:p", false },
		{ "a:b", "a:c", false },
		{ "a:b", "a", false },
		{ "a:", "a", true }, // an empty property is none
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
		NodePath a{ String(r.a) }, b{ String(r.b) };
		EXPECT_EQ(a == b, r.equal);
		EXPECT_EQ(b == a, r.equal);
		EXPECT_EQ(a != b, !r.equal);
		if (r.equal) {
			EXPECT_EQ(a.hash(), b.hash());
		}
	}
}

TEST(NodePath, RelPathTo) {
	const struct {
		const char *from;
		const char *to;
		const char *rel;
	} rows[] = {
		{ "/a/b/c", "/a/b/d/e", "../d/e" },
		{ "/a/b", "/a/b/c", "c" },
		{ "/a/b/c", "/a/b", ".." },
		{ "/a/b", "/a/b", "." },
		{ "/a/b", "/c/d", "../../c/d" },
		{ "/", "/a", "a" },
		{ "/a", "/", ".." },
		{ "/a/b", "/a/b/c:res:prop", "c:res:prop" },
		{ "/a/b", "/a:prop", "..:prop" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
		OutputCapture cap;
		NodePath rel = NodePath(String(r.from)).rel_path_to(NodePath(String(r.to)));
		EXPECT_TRUE(cap.errors().empty());
		EXPECT_EQ(str(rel), r.rel);
		EXPECT_FALSE(rel.is_absolute());
		EXPECT_TRUE(rel == NodePath(String(r.rel)));
		EXPECT_EQ(rel.hash(), NodePath(String(r.rel)).hash());
	}
}

TEST(NodePath, RelPathToNeedsTwoAbsolutePaths) {
	const struct {
		const char *from;
		const char *to;
		const char *report;
	} rows[] = {
		{ "a/b", "/a/b", "Condition ' !is_absolute() ' is true. returned: NodePath()" },
		{ "a/b", "c", "Condition ' !is_absolute() ' is true. returned: NodePath()" },
		{ "", "/a", "Condition ' !is_absolute() ' is true. returned: NodePath()" },
		{ "/a/b", "c", "Condition ' !p_np.is_absolute() ' is true. returned: NodePath()" },
	};
	for (const auto &r : rows) {
		SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
		OutputCapture cap;
		NodePath rel = NodePath(String(r.from)).rel_path_to(NodePath(String(r.to)));
		EXPECT_TRUE(rel.is_empty());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.report });
	}
}

TEST(NodePath, BuiltFromParts) {
	NodePath three(sn_vector({ "a", "b" }), true, "p");
	EXPECT_EQ(str(three), "/a/b:p");
	EXPECT_TRUE(three == NodePath(String("/a/b:p")));

	NodePath four(sn_vector({ "a" }), sn_vector({ "s", "t" }), false, "p");
	EXPECT_EQ(str(four), "a:s:t:p");
	EXPECT_EQ(subnames_of(four), (Strings{ "s", "t" }));
	EXPECT_TRUE(four == NodePath(String("a:s:t:p")));

	// An empty property String is no property: the parse of "/a/b", as
	// get_path_to builds paths and a scene file stores them.
	for (const String &empty : { String(), String("") }) {
		NodePath no_property(sn_vector({ "a", "b" }), true, empty);
		EXPECT_EQ(str(no_property), "/a/b");
		EXPECT_TRUE(no_property == NodePath(String("/a/b")));
		EXPECT_EQ(no_property.hash(), NodePath(String("/a/b")).hash());
		EXPECT_EQ(no_property.get_property(), StringName());
	}
	EXPECT_TRUE(NodePath(sn_vector({ "N" }), false, String()) == NodePath(String("N")));

	// No names: the empty path, whatever else is given.
	EXPECT_TRUE(NodePath(Vector<StringName>(), true, "p").is_empty());
	EXPECT_TRUE(NodePath(Vector<StringName>(), sn_vector({ "s" }), true, "p").is_empty());
}

TEST(NodePath, PartAccessReports) {
	NodePath np{ String("a/b:s:p") };
	NodePath empty;
	const std::string no_data = "Condition ' !data ' is true. returned: StringName()";
	struct Row {
		const char *label;
		std::function<StringName()> get;
		std::string report;
	};
	const Row rows[] = {
		{ "name -1", [&] { return np.get_name(-1); }, "Index p_idx out of size (data->path.size())." },
		{ "name count", [&] { return np.get_name(np.get_name_count()); }, "Index p_idx out of size (data->path.size())." },
		{ "subname -1", [&] { return np.get_subname(-1); }, "Index p_idx out of size (data->subpath.size())." },
		{ "subname count", [&] { return np.get_subname(1); }, "Index p_idx out of size (data->subpath.size())." },
		{ "empty name", [&] { return empty.get_name(0); }, no_data },
		{ "empty subname", [&] { return empty.get_subname(0); }, no_data },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.label);
		OutputCapture cap;
		EXPECT_EQ(r.get(), StringName());
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ r.report });
	}
	EXPECT_EQ(empty.get_property(), StringName());
	EXPECT_EQ(empty.get_name_count(), 0);
	EXPECT_EQ(empty.get_subname_count(), 0);
	EXPECT_FALSE(empty.is_absolute());
	EXPECT_EQ(empty.get_names().size(), 0);
	EXPECT_EQ(empty.get_subnames().size(), 0);
}

TEST(NodePath, CopiesShareOneRecord) {
	NodePath *original = new NodePath(String("/root/node:res:prop"));
	CountingPool *pool = CountingPool::get();
	pool->reset();
	NodePath copy(*original);
	NodePath assigned;
	assigned = *original;
	assigned = assigned;
	Vector<StringName> names = copy.get_names();
	EXPECT_TRUE(copy == *original);
	EXPECT_TRUE(assigned == copy);
	EXPECT_EQ(copy.hash(), original->hash());
	EXPECT_EQ(pool->allocs, 0); // copying, comparing and hashing make nothing
	delete original;
	EXPECT_EQ(pool->frees, 0); // the copies keep the record alive
	EXPECT_EQ(str(copy), "/root/node:res:prop");
	EXPECT_EQ(names.size(), 2);
}
