/*************************************************************************/
/*  test_visual_server.cpp                                               */
/*************************************************************************/
#include "core/globals.h"
#include "core/object_type_db.h"
#include "servers/fake_visual_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using varlo_test::OutputCapture;

namespace {

// Reaches the protected factory hook of the interface.
struct VisualServerHook : FakeVisualServer {
	// create_func is static, so a value set here stays in force for later tests in the same
	// process. A test that sets it puts it back to null before it ends.
	static void set(VisualServer *(*p_func)()) { create_func = p_func; }
};

VisualServer *make_fake_server() {
	return memnew(FakeVisualServer);
}

// A settings store for one scope, holding the policy setting when p_set.
class MipmapSetting {
	Globals *globals;

public:
	// Without p_set the key is never written and p_value is ignored, which is how the tests get a
	// store that lacks the setting. Declare this before making a server, so that the setting is
	// there when the server looks for it.
	MipmapSetting(bool p_set, int p_value) {
		globals = memnew(Globals);
		if (p_set)
			globals->set("render/mipmap_policy", p_value);
	}
	// Removes the store with the scope. One left alive would fail the check for a null Globals
	// singleton in the test without a settings store.
	~MipmapSetting() { memdelete(globals); }
};

} // namespace

// The valid values are 0 to 2; the rows with 3 and -1 lie just outside on either side and come
// back as enabled, not clamped to the nearest value: 3 would otherwise give MIPMAPS_DISABLED. In
// the first row nothing is stored, so its 0 plays no part.
TEST(VisualServer, MipmapPolicyFromSettingsOutOfRangeBecomesEnabled) {
	struct Row {
		bool set;
		int value;
		VisualServer::MipMapPolicy expected;
	};
	const Row rows[] = {
		{ false, 0, VisualServer::MIPMAPS_ENABLED },
		{ true, 0, VisualServer::MIPMAPS_ENABLED },
		{ true, 1, VisualServer::MIPMAPS_ENABLED_FOR_PO2 },
		{ true, 2, VisualServer::MIPMAPS_DISABLED },
		{ true, 3, VisualServer::MIPMAPS_ENABLED },
		{ true, -1, VisualServer::MIPMAPS_ENABLED },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.set) + " " + std::to_string(row.value));
		MipmapSetting setting(row.set, row.value);
		FakeVisualServer *vs = memnew(FakeVisualServer);
		EXPECT_EQ(vs->get_mipmap_policy(), row.expected);
		memdelete(vs);
	}
}

TEST(VisualServer, MipmapPolicyWithoutSettingsStoreIsEnabledSilently) {
	ASSERT_EQ(Globals::get_singleton(), nullptr);
	OutputCapture cap;
	FakeVisualServer *vs = memnew(FakeVisualServer);
	EXPECT_EQ(vs->get_mipmap_policy(), VisualServer::MIPMAPS_ENABLED);
	EXPECT_TRUE(cap.errors().empty());
	memdelete(vs);
}

// Both servers start from the stored 2, MIPMAPS_DISABLED. Changing outer leaves inner at that
// value, so the policy is held by the object and not shared through a static.
TEST(VisualServer, MipmapPolicyIsEachObjectsOwn) {
	MipmapSetting setting(true, 2);
	FakeVisualServer *inner = memnew(FakeVisualServer);
	FakeVisualServer *outer = memnew(FakeVisualServer);
	outer->set_mipmap_policy(VisualServer::MIPMAPS_ENABLED_FOR_PO2);
	EXPECT_EQ(outer->get_mipmap_policy(), VisualServer::MIPMAPS_ENABLED_FOR_PO2);
	EXPECT_EQ(inner->get_mipmap_policy(), VisualServer::MIPMAPS_DISABLED);
	// Neither answer went through an operation of the server.
	EXPECT_TRUE(outer->calls().empty());
	memdelete(outer);
	memdelete(inner);
}

// The pointer is cleared whichever server goes, even if the other is still alive, and the survivor
// is not put back. When first goes first, the singleton was second, yet it becomes null while
// second still exists. Code that holds two servers therefore loses the singleton with the first
// deletion.
TEST(VisualServer, LastConstructedIsSingletonAndAnyDestructionClearsIt) {
	for (bool first_goes_first : { true, false }) {
		SCOPED_TRACE(first_goes_first ? "first destroyed first" : "second destroyed first");
		EXPECT_EQ(VisualServer::get_singleton(), nullptr);
		FakeVisualServer *first = memnew(FakeVisualServer);
		EXPECT_EQ(VisualServer::get_singleton(), first);
		FakeVisualServer *second = memnew(FakeVisualServer);
		EXPECT_EQ(VisualServer::get_singleton(), second);
		memdelete(first_goes_first ? first : second);
		EXPECT_EQ(VisualServer::get_singleton(), nullptr);
		memdelete(first_goes_first ? second : first);
		EXPECT_EQ(VisualServer::get_singleton(), nullptr);
	}
}

TEST(VisualServer, CreateRefusesWhileAServerExists) {
	FakeVisualServer *existing = memnew(FakeVisualServer);
	// With a working hook in place, a null result can come only from the refusal and not from the
	// lack of a factory.
	VisualServerHook::set(&make_fake_server);
	OutputCapture cap;
	EXPECT_EQ(VisualServer::create(), nullptr);
	// __null is what NULL expands to with GCC and Clang, so the end of this message depends on the
	// toolchain.
	EXPECT_EQ(cap.errors(), std::vector<std::string>{ "Condition ' singleton ' is true. returned: __null" });
	EXPECT_EQ(VisualServer::get_singleton(), existing);
	VisualServerHook::set(nullptr);
	memdelete(existing);
}

TEST(VisualServer, CreateWithoutServerUsesHookOrGivesNullSilently) {
	OutputCapture cap;
	VisualServerHook::set(nullptr);
	EXPECT_EQ(VisualServer::create(), nullptr);

	VisualServerHook::set(&make_fake_server);
	// The object comes from memnew in the hook and belongs to the caller, who deletes it below.
	// The capture is checked after that, so it covers the deletion too.
	VisualServer *made = VisualServer::create();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(VisualServer::get_singleton(), made);
	VisualServerHook::set(nullptr);
	memdelete(made);
	EXPECT_TRUE(cap.errors().empty());
}

TEST(VisualServer, RegisteredWithCategoryEntry) {
	// The class is registered when its first object is made, so the server has to come before the
	// type queries.
	FakeVisualServer *vs = memnew(FakeVisualServer);
	EXPECT_TRUE(ObjectTypeDB::type_exists("VisualServer"));
	EXPECT_EQ(ObjectTypeDB::type_inherits_from("VisualServer"), "Object");
	// The double adds no registration of its own: it answers as the interface.
	EXPECT_EQ(vs->get_type(), "VisualServer");
	EXPECT_TRUE(vs->is_type("Object"));

	List<PropertyInfo> props;
	vs->get_property_list(&props);
	int categories = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name != "VisualServer")
			continue;
		categories++;
		EXPECT_EQ(E->get().usage, (int)PROPERTY_USAGE_CATEGORY);
		EXPECT_EQ(E->get().type, Variant::NIL);
	}
	EXPECT_EQ(categories, 1);
	memdelete(vs);
}

// Only values that outlive a run: flags and indices saved in resources and
// scenes, and numbers scripts pass as constants.
TEST(VisualServer, StoredEnumerationValues) {
	// The expected numbers are literals, so renumbering an enumerator fails here. Some are sums of
	// bits: 7 is 1 + 2 + 4, the mipmap, repeat and filter flags, and 30 is 2 + 4 + 8 + 16, bits 1
	// to 4.
	struct Row {
		const char *name;
		int value;
		int expected;
	};
	const Row rows[] = {
		{ "TEXTURE_FLAGS_DEFAULT", VisualServer::TEXTURE_FLAGS_DEFAULT, 7 },
		{ "TEXTURE_FLAG_CONVERT_TO_LINEAR", VisualServer::TEXTURE_FLAG_CONVERT_TO_LINEAR, 16 },
		{ "TEXTURE_FLAG_CUBEMAP", VisualServer::TEXTURE_FLAG_CUBEMAP, 2048 },
		{ "TEXTURE_FLAG_VIDEO_SURFACE", VisualServer::TEXTURE_FLAG_VIDEO_SURFACE, 4096 },
		{ "ARRAY_FORMAT_INDEX", VisualServer::ARRAY_FORMAT_INDEX, 256 },
		{ "ARRAY_MAX", VisualServer::ARRAY_MAX, 9 },
		{ "NO_INDEX_ARRAY", VisualServer::NO_INDEX_ARRAY, -1 },
		{ "INSTANCE_GEOMETRY_MASK", VisualServer::INSTANCE_GEOMETRY_MASK, 30 },
		{ "MATERIAL_FLAG_COLOR_ARRAY_SRGB", VisualServer::MATERIAL_FLAG_COLOR_ARRAY_SRGB, 6 },
		{ "FIXED_MATERIAL_TEXCOORD_SPHERE", VisualServer::FIXED_MATERIAL_TEXCOORD_SPHERE, 3 },
		{ "PARTICLE_HEIGHT_SPEED_SCALE", VisualServer::PARTICLE_HEIGHT_SPEED_SCALE, 13 },
		{ "LIGHT_PARAM_SHADOW_BLUR_PASSES", VisualServer::LIGHT_PARAM_SHADOW_BLUR_PASSES, 9 },
		{ "ENV_FX_PARAM_BCS_SATURATION", VisualServer::ENV_FX_PARAM_BCS_SATURATION, 26 },
		{ "INSTANCE_FLAG_USE_BAKED_LIGHT", VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT, 7 },
		{ "CANVAS_ITEM_Z_MIN", VisualServer::CANVAS_ITEM_Z_MIN, -4096 },
		{ "CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE", VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE, 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.value, row.expected);
	}
}

TEST(FakeVisualServer, RecordsCallsAndHandsOutFreshRids) {
	FakeVisualServer *vs = memnew(FakeVisualServer);
	RID a = vs->material_create();
	RID b = vs->light_create(VisualServer::LIGHT_SPOT);
	ASSERT_TRUE(a.is_valid());
	ASSERT_TRUE(b.is_valid());
	EXPECT_NE(a, b);
	vs->light_set_param(b, VisualServer::LIGHT_PARAM_RADIUS, 2.5);
	vs->viewport_set_rect(a, VisualServer::ViewportRect{ 10, -3, 100, 50 });

	std::vector<FakeVisualServer::Call> calls = vs->calls();
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_EQ(calls[1].name, "light_create");
	EXPECT_EQ(calls[1].args, std::vector<Variant>{ Variant(2) });
	EXPECT_EQ(calls[1].result, Variant((int)b.get_id()));
	// The log keeps RIDs as their integer ids and enumerators as integers, so LIGHT_PARAM_RADIUS
	// appears as 2. The rectangle in the next call is kept as text.
	EXPECT_EQ(calls[2].args, (std::vector<Variant>{ Variant((int)b.get_id()), Variant(2), Variant(2.5) }));
	EXPECT_EQ(calls[3].args[1], Variant("ViewportRect(10, -3, 100, 50)"));
	EXPECT_EQ(calls[3].thread, Thread::get_caller_ID());
	// The double also keeps state, not just a log: the rectangle comes back for a, although that
	// RID was handed out for a material.
	EXPECT_EQ(vs->viewport_get_rect(a).y, -3);

	// Defaults of the interface hold through the double's own type too.
	vs->shader_create();
	EXPECT_EQ(vs->last("shader_create").args, std::vector<Variant>{ Variant(0) });

	// Switching the log off stops the recording, not the effects: the free() below still ends the
	// life of a.
	vs->log_calls = false;
	vs->draw();
	EXPECT_EQ(vs->count("draw"), 0);
	vs->free(a);
	EXPECT_FALSE(vs->is_live(a));
	EXPECT_TRUE(vs->is_live(b));
	memdelete(vs);
}
