/*************************************************************************/
/*  test_sprite_properties.cpp                                           */
/*************************************************************************/
// How scenes store the sprite nodes: each class's own properties, in
// registration order after its category entry, with their usage, and the
// script-visible names of the pieces scenes and animations reach.

#include "sprite_test_util.h"

#include "scene/2d/animated_sprite.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/sprite.h"
#include "scene/2d/y_sort.h"

namespace {

using SpriteNodeProperties = SpriteNodeTest;

// "name:usage" of the properties after the category entry of p_class.
std::string own_properties(Object *p_obj, const char *p_class) {
	List<PropertyInfo> props;
	p_obj->get_property_list(&props);
	std::string out;
	bool in_class = false;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		const PropertyInfo &p = e->get();
		if (p.usage & PROPERTY_USAGE_CATEGORY) {
			in_class = p.name == p_class;
			continue;
		}
		if (in_class && p.name != "script/script") // Object's own, listed last
			out += (out.empty() ? "" : " ") + std::string(p.name.utf8().get_data()) + ":" + std::to_string(p.usage);
	}
	return out;
}

TEST_F(SpriteNodeProperties, OwnPropertiesInOrder) {
	const struct {
		const char *type;
		const char *props;
	} cases[] = {
		{ "Sprite", "texture:7 centered:7 offset:7 flip_h:7 flip_v:7 vframes:7 hframes:7 frame:7 modulate:7 region:7 region_rect:7" },
		{ "ViewportSprite", "viewport:7 centered:7 offset:7 modulate:7" },
		{ "AnimatedSprite", "frames:519 frame:519 centered:7 offset:519 flip_h:7 flip_v:7 modulate:7" },
		{ "SpriteFrames", "frames:517" },
		{ "Polygon2D", "polygon:7 uv:7 color:7 offset:7 texture/texture:7 texture/offset:7 texture/scale:7 texture/rotation:7 invert/enable:7 invert/border:7" },
		{ "YSort", "sort/enabled:7" },
		{ "Position2D", "" },
	};
	for (const auto &c : cases) {
		Object *o = ObjectTypeDB::instance(c.type);
		ASSERT_NE(o, nullptr) << c.type;
		Ref<Reference> held(Object::cast_to<Reference>(o)); // a resource goes with it
		EXPECT_EQ(own_properties(o, c.type), c.props) << c.type;
		if (held.is_null())
			memdelete(o);
	}
}

TEST_F(SpriteNodeProperties, AnimatedSpriteRestoresTheFrameAfterTheList) {
	// A scene sets the properties in list order: the index is clamped
	// against the list that came first.
	Ref<SpriteFrames> f = memnew(SpriteFrames);
	for (int i = 0; i < 3; i++)
		f->add_frame(sprite_test_texture(1, 1));
	AnimatedSprite *s = add_node<AnimatedSprite>();
	s->set("frames", f);
	s->set("frame", 2);
	EXPECT_EQ(s->get_frame(), 2);
	s->set("frame", 9);
	EXPECT_EQ(s->get_frame(), 2);
}

TEST_F(SpriteNodeProperties, AnimatedSpriteSettersAndTheirSignals) {
	const struct {
		const char *name;
		std::function<void(AnimatedSprite *)> step;
		const char *signals;
	} cases[] = {
		{ "centered", [](AnimatedSprite *s) { s->set_centered(true); }, "w:item_rect_changed" },
		{ "offset", [](AnimatedSprite *s) { s->set_offset(Vector2(1, 1)); }, "w:item_rect_changed" },
		{ "flip h", [](AnimatedSprite *s) { s->set_flip_h(true); }, "" },
		{ "flip v", [](AnimatedSprite *s) { s->set_flip_v(true); }, "" },
		{ "modulate", [](AnimatedSprite *s) { s->set_modulate(Color()); }, "" },
	};
	for (const auto &c : cases) {
		AnimatedSprite *s = add_node<AnimatedSprite>();
		watch(s, { "item_rect_changed", "frame_changed" });
		EXPECT_EQ(redraws_after(s, [&] { c.step(s); }), 1) << c.name;
		EXPECT_EQ(take(), c.signals) << c.name;
		memdelete(s);
	}
}

} // namespace
