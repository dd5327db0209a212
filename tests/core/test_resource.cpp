/*************************************************************************/
/*  test_resource.cpp                                                    */
/*************************************************************************/
#include "core/object_type_db.h"
#include "core/resource.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// A resource with two sub-resource slots and a number, all stored; counts
// its path-change callbacks and reports a RID of its choice.
class Holder : public Resource {
	OBJ_TYPE(Holder, Resource);

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("sub_a"))
			sub_a = p_value;
		else if (p_name == StringName("sub_b"))
			sub_b = p_value;
		else if (p_name == StringName("value"))
			value = p_value;
		else
			return false;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("sub_a"))
			r_ret = sub_a;
		else if (p_name == StringName("sub_b"))
			r_ret = sub_b;
		else if (p_name == StringName("value"))
			r_ret = value;
		else
			return false;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "sub_a"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, "sub_b"));
		p_list->push_back(PropertyInfo(Variant::INT, "value"));
	}

public:
	RES sub_a, sub_b;
	int value = 0;
	int path_changes = 0;
	RID rid;

	virtual void _resource_path_changed() override { path_changes++; }
	virtual RID get_rid() const override { return rid; }
};

// Receives "changed" and "resource_changed".
class Listener : public Object {
	OBJ_TYPE(Listener, Object);

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("on_changed", &Listener::on_changed);
		ObjectTypeDB::bind_method("resource_changed", &Listener::resource_changed);
	}

public:
	int changed_calls = 0;
	std::vector<Resource *> notified;

	void on_changed() { changed_calls++; }
	void resource_changed(const RES &p_res) { notified.push_back(const_cast<Resource *>(p_res.ptr())); }
};

class ResourceTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() {
		ObjectTypeDB::register_type<Holder>();
		ObjectTypeDB::register_type<Listener>();
	}
	void TearDown() override {
		// Every test leaves the cache as it found it.
		EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	}
};

typedef std::vector<std::string> Errors;

TEST_F(ResourceTest, CacheKeepsOneResourcePerPath) {
	Ref<Holder> a = memnew(Holder);
	a->set_path("res://a.res");
	EXPECT_TRUE(ResourceCache::has("res://a.res"));
	EXPECT_EQ(ResourceCache::get("res://a.res").ptr(), a.ptr());
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 1);
	EXPECT_EQ(a->path_changes, 1);
	EXPECT_EQ(a->reference_get_count(), 1); // the cache counts nothing

	// The same path again: nothing, not even the callback.
	a->set_path("res://a.res");
	EXPECT_EQ(a->path_changes, 1);

	// Moving the path takes the old entry out.
	a->set_path("res://b.res");
	EXPECT_FALSE(ResourceCache::has("res://a.res"));
	EXPECT_EQ(ResourceCache::get("res://b.res").ptr(), a.ptr());
	EXPECT_EQ(a->path_changes, 2);

	List<RES> cached;
	ResourceCache::get_cached_resources(&cached);
	ASSERT_EQ(cached.size(), 1);
	EXPECT_EQ(cached.front()->get().ptr(), a.ptr());
	cached.clear();

	// The empty path leaves the cache.
	a->set_path("");
	EXPECT_EQ(a->get_path(), "");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	EXPECT_EQ(a->path_changes, 3);
	EXPECT_EQ(ResourceCache::get("res://b.res").ptr(), nullptr);
}

TEST_F(ResourceTest, DestroyingACachedResourceLeavesTheCache) {
	Ref<Holder> a = memnew(Holder);
	a->set_path("res://gone.res");
	a.unref();
	EXPECT_FALSE(ResourceCache::has("res://gone.res"));
}

TEST_F(ResourceTest, SecondResourceCannotTakeAPathWithoutTakeOver) {
	Ref<Holder> first = memnew(Holder);
	Ref<Holder> second = memnew(Holder);
	first->set_path("res://shared.res");
	second->set_path("res://own.res");
	{
		varlo_test::OutputCapture cap;
		second->set_path("res://shared.res");
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' ResourceCache::resources.has( p_path ) ' is true." });
	}
	EXPECT_EQ(second->get_path(), "");
	EXPECT_FALSE(ResourceCache::has("res://own.res"));
	EXPECT_EQ(second->path_changes, 1); // only the first, successful change
	EXPECT_EQ(ResourceCache::get("res://shared.res").ptr(), first.ptr());
	first->set_path("");
}

// Take-over clears the loser's path, so the loser no longer claims the
// entry: its death or its next path change leaves the new owner cached.
TEST_F(ResourceTest, TakeOverClearsTheLosersPath) {
	struct Case {
		const char *name;
		bool loser_dies; // else the loser moves to another path
	};
	const Case cases[] = { { "loser dies", true }, { "loser moves", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Holder> loser = memnew(Holder);
		Ref<Holder> winner = memnew(Holder);
		loser->set_name("kept");
		loser->set_path("res://t.res");
		{
			varlo_test::OutputCapture cap;
			winner->set_path("res://t.res", true);
			EXPECT_TRUE(cap.errors().empty());
		}
		EXPECT_EQ(ResourceCache::get("res://t.res").ptr(), winner.ptr());
		EXPECT_EQ(loser->get_path(), "");
		EXPECT_EQ(loser->get_name(), "kept");
		EXPECT_EQ(loser->path_changes, 2);

		if (c.loser_dies) {
			loser.unref();
		} else {
			loser->set_path("res://elsewhere.res");
			EXPECT_EQ(ResourceCache::get("res://elsewhere.res").ptr(), loser.ptr());
			loser->set_path("");
		}
		EXPECT_EQ(ResourceCache::get("res://t.res").ptr(), winner.ptr());
		winner.unref();
		EXPECT_FALSE(ResourceCache::has("res://t.res"));
	}
}

// A loser whose last count is gone is in its destructor, or about to be, on
// whichever thread let it go: taking over its path neither calls nor writes
// it, and its destructor, finding the entry no longer its own, leaves the
// new owner cached. A loser no Ref owns yet is live: it is told, and the
// count held for the call does not free it.
TEST_F(ResourceTest, TakeOverCallsOnlyALiveLoser) {
	struct Case {
		const char *name;
		bool released; // else not yet owned by any Ref
	};
	const Case cases[] = { { "released", true }, { "not yet owned", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Holder *loser = memnew(Holder);
		loser->set_path("res://going.res");
		if (c.released) {
			Ref<Holder> owner = loser;
			loser->reference();
			owner.unref();
			ASSERT_TRUE(loser->unreference()); // at 0, not deleted yet
		}
		Ref<Holder> winner = memnew(Holder);
		{
			varlo_test::OutputCapture cap;
			winner->set_path("res://going.res", true);
			EXPECT_TRUE(cap.errors().empty());
		}
		EXPECT_EQ(ResourceCache::get("res://going.res").ptr(), winner.ptr());
		EXPECT_EQ(loser->path_changes, c.released ? 1 : 2);
		EXPECT_EQ(loser->get_path(), c.released ? "res://going.res" : "");
		if (c.released) {
			memdelete(loser);
		} else {
			Ref<Holder> owner = loser; // adopts the birth count, untouched
			EXPECT_EQ(owner->reference_get_count(), 1);
		}
		EXPECT_EQ(ResourceCache::get("res://going.res").ptr(), winner.ptr());
		winner->set_path("");
	}
}

// A path whose holder's last count is gone is free to any resource, with
// no report: a file format names what it reads so while the cache still
// holds the one being released.
TEST_F(ResourceTest, APathHeldByAReleasedResourceIsTakenWithoutAReport) {
	Holder *going = memnew(Holder);
	going->set_path("res://freed.res");
	{
		Ref<Holder> owner = going;
		going->reference();
		owner.unref();
		ASSERT_TRUE(going->unreference()); // at 0, not deleted yet
	}
	Ref<Holder> fresh = memnew(Holder);
	{
		varlo_test::OutputCapture cap;
		fresh->set_path("res://freed.res");
		EXPECT_TRUE(cap.errors().empty());
	}
	EXPECT_EQ(ResourceCache::get("res://freed.res").ptr(), fresh.ptr());
	memdelete(going);
	EXPECT_EQ(ResourceCache::get("res://freed.res").ptr(), fresh.ptr());
	// A live holder still refuses a second resource of its path.
	Ref<Holder> second = memnew(Holder);
	{
		varlo_test::OutputCapture cap;
		second->set_path("res://freed.res");
		EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' ResourceCache::resources.has( p_path ) ' is true." });
	}
	EXPECT_EQ(ResourceCache::get("res://freed.res").ptr(), fresh.ptr());
	fresh->set_path("");
}

TEST_F(ResourceTest, ScriptsReachPathNameAndTakeOver) {
	Ref<Holder> a = memnew(Holder);
	Ref<Holder> b = memnew(Holder);
	a->call("set_path", "res://s.res");
	a->call("set_name", "named");
	EXPECT_EQ(String(a->call("get_path")), "res://s.res");
	EXPECT_EQ(String(a->get("resource/name")), "named");
	b->call("take_over_path", "res://s.res");
	EXPECT_EQ(ResourceCache::get("res://s.res").ptr(), b.ptr());
	b->set("resource/path", "");
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
}

TEST_F(ResourceTest, ShallowDuplicateSharesSubResources) {
	Ref<Holder> sub = memnew(Holder);
	Ref<Holder> a = memnew(Holder);
	a->set_name("original");
	a->set_path("res://dup.res");
	a->sub_a = sub;
	a->value = 7;

	Ref<Holder> copy = a->duplicate();
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy, a);
	EXPECT_EQ(copy->get_name(), "original");
	EXPECT_EQ(copy->get_path(), "");
	EXPECT_EQ(copy->value, 7);
	EXPECT_EQ(copy->sub_a, RES(sub));
	EXPECT_EQ(copy->reference_get_count(), 1);
	EXPECT_EQ(ResourceCache::get("res://dup.res").ptr(), a.ptr());
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 1);
	a->set_path("");
}

TEST_F(ResourceTest, DeepDuplicateCopiesEachReferenceApart) {
	Ref<Holder> sub = memnew(Holder);
	sub->value = 3;
	Ref<Holder> a = memnew(Holder);
	a->sub_a = sub;
	a->sub_b = sub;

	Ref<Holder> copy = a->duplicate(true);
	Ref<Holder> ca = copy->sub_a, cb = copy->sub_b;
	ASSERT_TRUE(ca.is_valid() && cb.is_valid());
	EXPECT_NE(ca, sub);
	EXPECT_NE(cb, sub);
	EXPECT_NE(ca, cb);
	EXPECT_EQ(ca->value, 3);
	EXPECT_EQ(cb->value, 3);
}

TEST_F(ResourceTest, DeepDuplicateEndsAtACycle) {
	Ref<Holder> a = memnew(Holder);
	Ref<Holder> b = memnew(Holder);
	a->sub_a = b;
	b->sub_a = a;
	Ref<Holder> copy;
	{
		varlo_test::OutputCapture cap;
		copy = a->duplicate(true);
		EXPECT_EQ(cap.errors(), Errors{ "Sub-resources refer to each other in a cycle: the one closing it is shared, not copied" });
	}
	Ref<Holder> copy_b = copy->sub_a;
	ASSERT_TRUE(copy_b.is_valid());
	EXPECT_NE(copy_b, b);
	EXPECT_EQ(copy_b->sub_a, RES(a)); // the closing reference is the original
	// Break the cycles so the counts can reach 0.
	b->sub_a = RES();
	copy_b->sub_a = RES();
}

TEST_F(ResourceTest, ChangedSignalReachesListeners) {
	Ref<Holder> a = memnew(Holder);
	Listener *l = memnew(Listener);
	ASSERT_EQ(a->connect("changed", l, "on_changed"), OK);
	a->emit_changed();
	a->emit_changed();
	EXPECT_EQ(l->changed_calls, 2);
	memdelete(l);
}

TEST_F(ResourceTest, OwnersAreNotifiedAndStaleOnesReported) {
	Ref<Holder> a = memnew(Holder);
	Listener *stale = memnew(Listener);
	Listener *live = memnew(Listener);
	a->register_owner(stale);
	a->register_owner(live);
	memdelete(stale);
	{
		varlo_test::OutputCapture cap;
		a->notify_change_to_owners();
		EXPECT_EQ(cap.errors(), Errors{ "Condition ' !obj ' is true. Continuing..:" });
	}
	EXPECT_EQ(live->notified, std::vector<Resource *>{ a.ptr() });
	EXPECT_EQ(a->reference_get_count(), 1);

	a->unregister_owner(live);
	memdelete(live);
	// The stale owner is still listed: destruction warns.
	varlo_test::OutputCapture cap;
	a.unref();
	EXPECT_NE(cap.text().find("Resource is still owned"), std::string::npos);
}

// A resource no Ref owns yet is not adopted by its own notice: the notice's
// value would hold the only count and free the resource when it went.
TEST_F(ResourceTest, NoticeBeforeAnyRefOwnsTheResourceKeepsIt) {
	Holder *raw = memnew(Holder);
	Listener *live = memnew(Listener);
	raw->register_owner(live);
	raw->notify_change_to_owners();
	// The owner was called; the value it got counts nothing (an empty RES).
	EXPECT_EQ(live->notified, std::vector<Resource *>{ nullptr });
	EXPECT_FALSE(raw->is_adopted());
	EXPECT_EQ(raw->reference_get_count(), 1);

	raw->unregister_owner(live);
	memdelete(live);
	Ref<Holder> owner = raw; // adopted now, and freed with this Ref
	EXPECT_EQ(owner->reference_get_count(), 1);
}

// A look-up racing the release of the last count gets a counted resource,
// which stays alive while it is held, or nothing; never a dying one.
TEST_F(ResourceTest, CacheLookupRacingTheLastReleaseGetsACountOrNothing) {
	int found = 0;
	for (int round = 0; round < 300; round++) {
		Ref<Holder> r = memnew(Holder);
		r->set_path("res://race.res");
		std::atomic<bool> go(false);
		std::thread dropper([&]() {
			while (!go.load())
				std::this_thread::yield();
			r.unref();
		});
		go = true;
		for (int i = 0; i < 20; i++) {
			Ref<Resource> got = ResourceCache::get("res://race.res");
			if (got.is_valid()) {
				found++;
				EXPECT_EQ(got->get_path(), "res://race.res");
			}
		}
		dropper.join();
		EXPECT_TRUE(ResourceCache::get("res://race.res").is_null());
	}
	EXPECT_GT(found, 0);
}

TEST_F(ResourceTest, ClearReportsLeftoversOnce) {
	Ref<Holder> a = memnew(Holder);
	Ref<Holder> b = memnew(Holder);
	a->set_path("res://left1.res");
	b->set_path("res://left2.res");
	{
		varlo_test::OutputCapture cap;
		ResourceCache::clear();
		EXPECT_EQ(cap.errors(), Errors{ "Resources Still in use at Exit!" });
	}
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	// Dying afterwards is harmless.
	varlo_test::OutputCapture cap;
	a.unref();
	b.unref();
	ResourceCache::clear();
	EXPECT_TRUE(cap.errors().empty());
}

TEST_F(ResourceTest, RidAndImportRecordAndExtension) {
	RID_Owner<int> owner;
	int payload = 0;
	Ref<Holder> a = memnew(Holder);
	a->rid = owner.make_rid(&payload);
	EXPECT_EQ(a.get_ref_ptr().get_rid(), a->rid);
	EXPECT_EQ(RID(a->call("get_rid")), a->rid);
	EXPECT_FALSE(Ref<Resource>(memnew(Resource))->get_rid().is_valid());
	owner.free(a->rid);

	Ref<ResourceImportMetadata> md = memnew(ResourceImportMetadata);
	a->set_import_metadata(md);
	EXPECT_TRUE(a->get_import_metadata().is_null());

	Resource::register_custom_data_to_otdb();
	List<String> exts;
	ObjectTypeDB::get_extensions_for_type("Resource", &exts);
	EXPECT_NE(exts.find("res"), nullptr);
	EXPECT_EQ(a->get_base_extension(), "res");
}

TEST_F(ResourceTest, RegisteredPropertiesAndSignal) {
	List<PropertyInfo> props;
	ObjectTypeDB::get_property_list("Resource", &props, true);
	ASSERT_EQ(props.size(), 2);
	EXPECT_EQ(props[0].name, "resource/path");
	EXPECT_EQ(props[0].usage, (uint32_t)PROPERTY_USAGE_EDITOR);
	EXPECT_EQ(props[1].name, "resource/name");
	EXPECT_EQ(props[1].usage, 519u);
	EXPECT_TRUE(ObjectTypeDB::has_signal("Resource", "changed"));
	EXPECT_TRUE(ObjectTypeDB::has_method("Resource", "duplicate"));
}

/*************************************************************************/
/*  ResourceImportMetadata                                               */
/*************************************************************************/

TEST_F(ResourceTest, ImportSources) {
	Ref<ResourceImportMetadata> md = memnew(ResourceImportMetadata);
	md->set_editor("texture");
	EXPECT_EQ(md->get_editor(), "texture");
	md->call("add_source", "a.png"); // scripts may leave the digest out
	md->add_source("b.png", "0123abcd");
	ASSERT_EQ(md->get_source_count(), 2);
	EXPECT_EQ(md->get_source_md5(0), "");
	md->set_source_md5(0, "ffff");
	EXPECT_EQ(md->get_source_md5(0), "ffff");
	md->remove_source(0);
	EXPECT_EQ(md->get_source_count(), 1);
	EXPECT_EQ(md->get_source_path(0), "b.png");
	EXPECT_EQ(md->get_source_md5(0), "0123abcd");

	const int bad[] = { -1, 1, 5 };
	for (int idx : bad) {
		SCOPED_TRACE(idx);
		varlo_test::OutputCapture cap;
		EXPECT_EQ(md->get_source_path(idx), "");
		EXPECT_EQ(md->get_source_md5(idx), "");
		md->set_source_md5(idx, "x");
		md->remove_source(idx);
		EXPECT_EQ(cap.errors(), Errors(4, "Index p_idx out of size (sources.size())."));
		EXPECT_EQ(md->get_source_count(), 1);
	}
}

TEST_F(ResourceTest, ImportOptions) {
	Ref<ResourceImportMetadata> md = memnew(ResourceImportMetadata);
	struct Row {
		const char *key;
		Variant value;
		const char *error; // nullptr: accepted
	};
	Object *obj = memnew(Object);
	const Row rows[] = {
		{ "b", 2, nullptr },
		{ "a", "one", nullptr },
		{ "c", 3.5, nullptr },
		{ "absent", Variant(), nullptr }, // NIL for an absent key: nothing
		{ "obj", obj, "Condition ' p_value.get_type() == Variant::OBJECT ' is true." },
		{ "rid", RID(), "Condition ' p_value.get_type() == Variant::_RID ' is true." },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.key);
		varlo_test::OutputCapture cap;
		md->set_option(r.key, r.value);
		EXPECT_EQ(cap.errors(), r.error ? Errors{ r.error } : Errors());
		EXPECT_EQ(md->has_option(r.key), r.error == nullptr && r.value.get_type() != Variant::NIL);
	}
	memdelete(obj);

	List<String> keys;
	md->get_options(&keys);
	ASSERT_EQ(keys.size(), 3);
	EXPECT_EQ(keys[0], "a");
	EXPECT_EQ(keys[1], "b");
	EXPECT_EQ(keys[2], "c");
	DVector<String> script_keys = md->call("get_options");
	ASSERT_EQ(script_keys.size(), 3);
	EXPECT_EQ(script_keys[2], "c");

	EXPECT_EQ(int(md->get_option("b")), 2);
	md->set_option("b", Variant()); // NIL removes
	EXPECT_FALSE(md->has_option("b"));

	varlo_test::OutputCapture cap;
	Variant missing = md->get_option("b");
	EXPECT_EQ(missing.get_type(), Variant::NIL);
	EXPECT_EQ(cap.errors(), Errors{ "Condition ' !options.has(p_key) ' is true. returned: Variant()" });
	EXPECT_EQ(cap.text().rfind("b\n", 0), 0u); // the key's own line comes first
}

} // namespace
