/*************************************************************************/
/*  test_light_2d_properties.cpp                                         */
/*************************************************************************/
// How scenes store the light, occluder, canvas tint and back-buffer copy
// nodes: each class's own properties after its category entry, in order,
// with type, hint, hint text and usage, as a saved scene lists them.

#include "sprite_test_util.h"

#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"

namespace {

using LightNodeProperties = SpriteNodeTest;

// "name:type:hint:hint_string:usage" of the properties after the category
// entry of p_class, one per line.
std::string light_own_properties(Object *p_obj, const char *p_class) {
	// Walks the flat property list once and keeps the entries that follow p_class's category.
	// Type, hint and usage are written as numbers, so one string comparison covers every field as
	// well as the order of the properties.
	List<PropertyInfo> props;
	p_obj->get_property_list(&props);
	std::string out;
	bool in_class = false;
	bool seen_category = false;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		// A category entry starts a block that runs to the next category, so in_class is switched
		// on by a matching name and off again by any other. The category entry itself is never
		// written out.
		if (p.usage & PROPERTY_USAGE_CATEGORY) {
			in_class = p.name == p_class;
			// Stays true once the category was met. A class listed without properties gives an
			// empty string, while a class that is not listed at all gives "no category", so the
			// two cases cannot be mixed up.
			seen_category = seen_category || in_class;
			continue;
		}
		if (in_class && p.name != "script/script")
			out += std::string(p.name.utf8().get_data()) + ":" + std::to_string(p.type) + ":" + std::to_string(p.hint) + ":" + std::string(p.hint_string.utf8().get_data()) + ":" + std::to_string(p.usage) + "\n";
	}
	return seen_category ? out : "no category";
}

// Must write the same five fields in the same order as light_own_properties. The usage is fixed to
// PROPERTY_USAGE_DEFAULT, so a property registered with other flags fails the comparison. Without
// a hint text two colons stand side by side.
std::string light_prop(const char *p_name, Variant::Type p_type, PropertyHint p_hint = PROPERTY_HINT_NONE, const char *p_hint_string = "") {
	return std::string(p_name) + ":" + std::to_string(p_type) + ":" + std::to_string(p_hint) + ":" + p_hint_string + ":" + std::to_string(PROPERTY_USAGE_DEFAULT) + "\n";
}

TEST_F(LightNodeProperties, OwnPropertiesInOrder) {
	const struct {
		const char *type;
		std::string props;
	} cases[] = {
		{ "Light2D",
				light_prop("enabled", Variant::BOOL) +
						light_prop("texture", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture") +
						light_prop("offset", Variant::VECTOR2) +
						light_prop("scale", Variant::REAL, PROPERTY_HINT_RANGE, "0.01,4096,0.01") +
						light_prop("color", Variant::COLOR) +
						light_prop("energy", Variant::REAL) +
						light_prop("mode", Variant::INT, PROPERTY_HINT_ENUM, "Add,Sub,Mix") +
						light_prop("range/height", Variant::REAL) +
						light_prop("range/z_min", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096,1") +
						light_prop("range/z_max", Variant::INT, PROPERTY_HINT_RANGE, "-4096,4096,1") +
						light_prop("range/layer_min", Variant::INT, PROPERTY_HINT_RANGE, "-512,512,1") +
						light_prop("range/layer_max", Variant::INT, PROPERTY_HINT_RANGE, "-512,512,1") +
						light_prop("range/item_mask", Variant::INT, PROPERTY_HINT_ALL_FLAGS) +
						light_prop("shadow/enabled", Variant::BOOL) +
						light_prop("shadow/buffer_size", Variant::INT, PROPERTY_HINT_RANGE, "32,16384,1") +
						light_prop("shadow/esm_multiplier", Variant::REAL, PROPERTY_HINT_RANGE, "1,4096,0.1") +
						light_prop("shadow/item_mask", Variant::INT, PROPERTY_HINT_ALL_FLAGS) },
		{ "OccluderPolygon2D",
				light_prop("closed", Variant::BOOL) +
						light_prop("cull_mode", Variant::INT, PROPERTY_HINT_ENUM, "Disabled,ClockWise,CounterClockWise") +
						light_prop("polygon", Variant::VECTOR2_ARRAY) },
		{ "LightOccluder2D",
				light_prop("occluder", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D") +
						light_prop("light_mask", Variant::INT, PROPERTY_HINT_ALL_FLAGS) },
		{ "CanvasModulate", light_prop("color", Variant::COLOR) },
		{ "BackBufferCopy",
				light_prop("copy_mode", Variant::INT, PROPERTY_HINT_ENUM, "Disabled,Rect,Viewport") +
						light_prop("rect", Variant::RECT2) },
	};
	for (const auto &c : cases) {
		// The object is created by its registered name, so a class missing from ObjectTypeDB stops
		// the test at the assertion below, before the null pointer is used.
		Object *o = ObjectTypeDB::instance(c.type);
		ASSERT_NE(o, nullptr) << c.type;
		// For a node the cast gives null, held stays empty and the object must be deleted by hand.
		// For OccluderPolygon2D held owns it and frees it at the end of the round, so deleting it
		// here too would free it twice.
		Ref<Reference> held(Object::cast_to<Reference>(o)); // a resource goes with it
		EXPECT_EQ(light_own_properties(o, c.type), c.props) << c.type;
		if (held.is_null())
			memdelete(o);
	}
}

TEST_F(LightNodeProperties, IntegerConstants) {
	const struct {
		const char *type, *name;
		int value;
	} constants[] = {
		{ "Light2D", "MODE_ADD", 0 },
		{ "Light2D", "MODE_SUB", 1 },
		{ "Light2D", "MODE_MIX", 2 },
		{ "OccluderPolygon2D", "CULL_DISABLED", 0 },
		{ "OccluderPolygon2D", "CULL_CLOCKWISE", 1 },
		{ "OccluderPolygon2D", "CULL_COUNTER_CLOCKWISE", 2 },
		{ "BackBufferCopy", "COPY_MODE_DISALED", 0 },
		{ "BackBufferCopy", "COPY_MODE_RECT", 1 },
		{ "BackBufferCopy", "COPY_MODE_VIEWPORT", 2 },
	};
	// The values follow the positions in the enum hint texts above: "Add,Sub,Mix" gives 0, 1 and
	// 2.
	for (const auto &c : constants) {
		// Reset for every row so that one success cannot cover a later miss. It is checked besides
		// the value because some expected values are 0, which alone would not prove that the name
		// was found.
		bool ok = false;
		EXPECT_EQ(ObjectTypeDB::get_integer_constant(c.type, c.name, &ok), c.value) << c.name;
		EXPECT_TRUE(ok) << c.type << "." << c.name;
	}
}

} // namespace
