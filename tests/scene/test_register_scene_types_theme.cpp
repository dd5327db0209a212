/*************************************************************************/
/*  test_register_scene_types_theme.cpp                                  */
/*************************************************************************/
// Scene registration installs the default theme and unregistration drops it
// again, before anything else is torn down.

#include "scene/register_scene_types.h"

#include "core/globals.h"
#include "core/message_queue.h"
#include "scene/resources/theme.h"
#include "servers/fake_visual_server.h"

#include <gtest/gtest.h>

namespace {

TEST(RegisterSceneTypesTheme, RegistrationInstallsTheDefaultThemeAndUnregistrationDropsIt) {
	FakeVisualServer vs;
	MessageQueue *mq = memnew(MessageQueue(64));
	Globals *globals = memnew(Globals);
	ASSERT_TRUE(Theme::get_default().is_null());

	register_scene_types();
	ASSERT_TRUE(Theme::get_default().is_valid());
	EXPECT_TRUE(Theme::get_default()->has_stylebox("panel", "TooltipPanel"));
	// Its textures were made under this server and go with the theme.
	EXPECT_TRUE(Theme::get_default()->get_icon("grabber", "HSplitContainer").is_valid());

	unregister_scene_types();
	EXPECT_TRUE(Theme::get_default().is_null());
	// The fallback style went too.
	Ref<Theme> empty = memnew(Theme);
	EXPECT_TRUE(empty->get_stylebox("panel", "Panel").is_null());
	empty = Ref<Theme>();
	memdelete(globals);
	memdelete(mq);
}

} // namespace
