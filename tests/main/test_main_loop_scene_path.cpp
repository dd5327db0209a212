/*************************************************************************/
/*  test_main_loop_scene_path.cpp                                        */
/*************************************************************************/
// The main scene's path as a user types it, turned into a resource path,
// from a working directory inside the project.

#include "main/main.h"
#include "support/scratch_project.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

TEST(MainScenePath, ResolvedFromTheWorkingDirectory) {
	varlo_test::ScratchProject project;
	ASSERT_TRUE(project.make("mainloop_scene", false));
	const std::string game = project.root() + "/game";
	std::filesystem::create_directories(game + "/levels/sub");
	char old_cwd[4096];
	ASSERT_NE(getcwd(old_cwd, sizeof(old_cwd)), nullptr);
	ASSERT_EQ(chdir((game + "/levels").c_str()), 0);

	struct Row {
		std::string given;
		const char *expected;
	};
	const Row rows[] = {
		{ "res://main.scn", "res://main.scn" },
		{ "res://levels/../main.scn", "res://main.scn" },
		// A bare name is taken from the working directory.
		{ "main.scn", "res://levels/main.scn" },
		{ "sub\\boss.scn", "res://levels/sub/boss.scn" },
		{ "sub/../boss.scn", "res://levels/boss.scn" },
		{ game + "/title.scn", "res://title.scn" },
		{ game + "\\levels\\sub\\a.scn", "res://levels/sub/a.scn" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.given);
		EXPECT_EQ(Main::resolve_scene_path(String::utf8(row.given.c_str())), String(row.expected));
	}

	ASSERT_EQ(chdir(old_cwd), 0);
	project.release();
}

} // namespace
