/*************************************************************************/
/*  test_resource_preloader.cpp                                          */
/*************************************************************************/
#include "core/array.h"
#include "core/dvector.h"
#include "core/object_type_db.h"
#include "scene/main/resource_preloader.h"
#include "scene/scene_string_names.h"
#include "scene/scene_test_types.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

class ResourcePreloaderTest : public ::testing::Test {
protected:
	ResourcePreloader *pre = nullptr;

	static void SetUpTestSuite() {
		scene_test_register_node_types();
		ObjectTypeDB::register_type<ResourcePreloader>();
	}
	void SetUp() override { pre = memnew(ResourcePreloader); }
	void TearDown() override { memdelete(pre); }

	// A resource named p_name, so the stored form shows which one is where.
	static Ref<Resource> res(const char *p_name) {
		Ref<Resource> r = memnew(Resource);
		r->set_name(p_name);
		return r;
	}

	// The entries as "key=resource name" in ascending key text order.
	std::string entries() const {
		List<StringName> names;
		pre->get_resource_list(&names);
		std::vector<std::string> out;
		for (List<StringName>::Element *E = names.front(); E; E = E->next())
			out.push_back(std::string(String(E->get()).utf8().get_data()) + "=" + pre->get_resource(E->get())->get_name().utf8().get_data());
		std::sort(out.begin(), out.end());
		std::string s;
		for (const std::string &e : out)
			s += e + ";";
		return s;
	}

	// The stored form as text: "names | resource names".
	static std::string stored(const Variant &p_v) {
		Array a = p_v;
		if (a.size() != 2)
			return "size " + std::to_string(a.size());
		DVector<String> names = a[0];
		Array res = a[1];
		std::string s;
		for (int i = 0; i < names.size(); i++)
			s += std::string(names[i].utf8().get_data()) + ",";
		s += "|";
		for (int i = 0; i < res.size(); i++)
			s += std::string(Ref<Resource>(res[i])->get_name().utf8().get_data()) + ",";
		return s;
	}
};

TEST_F(ResourcePreloaderTest, TakenNamesGetNumbers) {
	pre->add_resource("a", res("r1"));
	pre->add_resource("a", res("r2"));
	pre->add_resource("a", res("r3"));
	EXPECT_EQ(entries(), "a 2=r2;a 3=r3;a=r1;");
	pre->remove_resource("a 2");
	pre->add_resource("a", res("r4"));
	EXPECT_EQ(entries(), "a 2=r4;a 3=r3;a=r1;");
	EXPECT_TRUE(pre->has_resource("a 3"));
	EXPECT_FALSE(pre->has_resource("a 4"));
}

TEST_F(ResourcePreloaderTest, Rename) {
	pre->add_resource("a", res("ra"));
	pre->add_resource("b", res("rb"));
	pre->rename_resource("a", "b");
	EXPECT_EQ(entries(), "b 2=ra;b=rb;");
	pre->rename_resource("b", "b");
	EXPECT_EQ(entries(), "b 2=ra;b=rb;");
}

TEST_F(ResourcePreloaderTest, RefusalsChangeNothing) {
	pre->add_resource("a", res("ra"));
	struct Case {
		const char *what;
		void (*call)(ResourcePreloader *);
		const char *error;
	};
	const Case cases[] = {
		{ "add null", [](ResourcePreloader *p) { p->add_resource("n", Ref<Resource>()); }, "Condition ' p_resource.is_null() ' is true." },
		{ "remove unknown", [](ResourcePreloader *p) { p->remove_resource("x"); }, "Condition ' !resources.has(p_name) ' is true." },
		{ "rename unknown", [](ResourcePreloader *p) { p->rename_resource("x", "y"); }, "Condition ' !resources.has(p_from_name) ' is true." },
		{ "get unknown", [](ResourcePreloader *p) { EXPECT_TRUE(p->get_resource("x").is_null()); }, "Condition ' !resources.has(p_name) ' is true. returned: RES()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		OutputCapture cap;
		c.call(pre);
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ c.error });
		EXPECT_EQ(entries(), "a=ra;");
	}
}

// The stored form sorts the names whatever order they were added in, and is
// what the "resources" property (usage 5) reads and writes.
TEST_F(ResourcePreloaderTest, StoredFormIsSorted) {
	pre->add_resource("b", res("rb"));
	pre->add_resource("a", res("ra"));
	pre->add_resource("c", res("rc"));
	pre->add_resource("ab", res("rab"));
	EXPECT_EQ(stored(pre->get("resources")), "a,ab,b,c,|ra,rab,rb,rc,");

	ResourcePreloader *copy = memnew(ResourcePreloader);
	copy->set("resources", pre->get("resources"));
	EXPECT_EQ(stored(copy->get("resources")), "a,ab,b,c,|ra,rab,rb,rc,");
	memdelete(copy);

	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list("ResourcePreloader", &props, true);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(String(props.front()->get().name), "resources");
	EXPECT_EQ(props.front()->get().type, Variant::ARRAY);
	EXPECT_EQ(props.front()->get().usage, 5u);
}

// A bad stored form leaves the preloader as it was; a bad resource is skipped;
// a repeated name keeps the last resource.
TEST_F(ResourcePreloaderTest, ReadingStoredForm) {
	auto form = [](std::initializer_list<const char *> p_names, std::initializer_list<Variant> p_res) {
		DVector<String> names;
		for (const char *n : p_names)
			names.push_back(n);
		Array res;
		for (const Variant &r : p_res)
			res.push_back(r);
		Array a;
		a.push_back(names);
		a.push_back(res);
		return a;
	};
	Array one;
	one.push_back(DVector<String>());
	struct Case {
		const char *what;
		Array data;
		const char *entries;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "one element", one, "old=rold;", { "Condition ' p_data.size()!=2 ' is true." } },
		{ "3 names, 2 resources", form({ "a", "b", "c" }, { res("ra"), res("rb") }), "old=rold;", { "Condition ' names.size()!=resdata.size() ' is true." } },
		{ "null resource skipped", form({ "a", "b" }, { Variant(), res("rb") }), "b=rb;", { "Condition ' !resource.is_valid() ' is true. Continuing..:" } },
		{ "repeated name", form({ "a", "a" }, { res("r1"), res("r2") }), "a=r2;", {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		pre->add_resource("old", res("rold"));
		OutputCapture cap;
		pre->set("resources", c.data);
		EXPECT_EQ(cap.errors(), c.errors);
		EXPECT_EQ(entries(), c.entries);
		pre->set("resources", form({}, {}));
	}
}

} // namespace
