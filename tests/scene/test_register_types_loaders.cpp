/*************************************************************************/
/*  test_register_types_loaders.cpp                                      */
/*************************************************************************/
// The file formats the start-up registration installs: once the scene and
// the driver types are registered, PNG, JPEG and DDS files load through the
// resource loader as ImageTexture resources; unregistration takes every
// loader it added out of the registry again (and deletes it: the leak check
// at exit watches that).

#include "drivers/register_driver_types.h"
#include "scene/register_scene_types.h"

#include "core/io/resource_loader.h"
#include "core/message_queue.h"
#include "scene/resources/texture.h"
#include "servers/fake_visual_server.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The extensions the resource loader registry answers for, lower case.
std::vector<std::string> register_loaders_extensions() {
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	std::vector<std::string> out;
	for (List<String>::Element *E = extensions.front(); E; E = E->next())
		out.push_back(E->get().to_lower().utf8().get_data());
	return out;
}

bool register_loaders_has(const std::vector<std::string> &p_list, const std::string &p_extension) {
	for (const std::string &e : p_list) {
		if (e == p_extension)
			return true;
	}
	return false;
}

TEST(RegisterTypesLoaders, ImageAndTextureFilesLoadAsImageTexturesUntilUnregistered) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("varlo_register_loaders", false));
	FakeVisualServer vs;
	MessageQueue *mq = memnew(MessageQueue(64));
	const std::string game = project.root() + "/game";
	int status = -1;
	varlo_test::run_command("cd '" + game + "' && convert -size 5x3 xc:red pic.png && convert -size 6x4 xc:blue pic.jpg" +
					" && convert -size 4x2 xc:green -define dds:compression=none pic.dds",
			&status);
	ASSERT_EQ(status, 0);

	// The formats the registration adds (the other extensions come from the
	// core's own loaders and the types' resource extensions).
	const char *added[] = { "png", "jpg", "jpeg", "webp", "cube", "dds", "pvr", "theme", "wav", "ogg", "mpc", "spx" };
	const std::vector<std::string> before = register_loaders_extensions();
	for (const char *e : added)
		ASSERT_FALSE(register_loaders_has(before, e)) << e;
	register_scene_types();
	register_core_driver_types();
	register_driver_types();
	const struct {
		const char *path;
		int width, height;
	} files[] = {
		{ "res://pic.png", 5, 3 },
		{ "res://pic.jpg", 6, 4 },
		{ "res://pic.dds", 4, 2 },
	};
	for (const auto &f : files) {
		SCOPED_TRACE(f.path);
		Ref<ImageTexture> texture = ResourceLoader::load(f.path);
		ASSERT_TRUE(texture.is_valid());
		EXPECT_EQ(texture->get_type(), "ImageTexture");
		EXPECT_EQ(texture->get_size(), Size2(f.width, f.height));
	}
	const std::vector<std::string> registered = register_loaders_extensions();
	for (const char *e : added)
		EXPECT_TRUE(register_loaders_has(registered, e)) << e;

	unregister_driver_types();
	unregister_core_driver_types();
	unregister_scene_types();
	const std::vector<std::string> after = register_loaders_extensions();
	for (const char *e : added)
		EXPECT_FALSE(register_loaders_has(after, e)) << e;
	memdelete(mq);
	project.release();
}

} // namespace
