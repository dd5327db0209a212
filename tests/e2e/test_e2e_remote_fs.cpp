/*************************************************************************/
/*  test_e2e_remote_fs.cpp                                               */
/*************************************************************************/
// The built program run with "-rfs": its whole project (settings, script,
// data) comes from a file server written here, which serves one folder on
// the loopback interface, checks the password and refuses any path that
// would leave the folder. The program's working directory holds nothing.

#include "e2e/e2e_run_util.h"
#include "support/remote_fs_server.h"
#include "support/temp_dir.h"
#include "support/varlo_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// With the right password the program runs the served project; with a
// wrong one it stops at start-up. The password is never printed, and no
// path outside the project ever reaches the server.
TEST(E2ERemoteFS, RunsTheServedProject) {
	ASSERT_NE(varlo_test::varlo_test_display(), "") << "no test display (run through ctest or set VARLO_TEST_DISPLAY)";
	struct Row {
		const char *password;
		int port_add; // added to the server's port in "-rfs"
		bool runs;
	} rows[] = {
		{ "open sesame", 0, true },
		{ "wrong guess", 0, false },
		// A port past 65535 is refused, never wrapped round to the server's.
		{ "open sesame", 65536, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.password);
		varlo_test::RemoteFsServer server;
		server.root = std::string(VARLO_E2E_PROJECTS) + "/remote_fs";
		server.password = "open sesame";
		ASSERT_TRUE(server.start());
		varlo_test::TempDir empty("varlo_e2e_rfs_");
		std::string address = "127.0.0.1:" + std::to_string(server.peer.port() + row.port_add);
		varlo_test::VarloRunResult r = varlo_test::e2e_run_on_display({ "-rfs", address, "-rfs_pass", row.password, "-script", "res://main.kl" }, empty.path(), 120);
		server.stop();
		ASSERT_TRUE(r.started) << r.err;
		EXPECT_FALSE(r.timed_out);
		EXPECT_EQ(server.connected, row.port_add == 0);
		EXPECT_EQ(server.accepted, row.runs);
		EXPECT_EQ(r.out.find(row.password), std::string::npos) << r.out;
		EXPECT_EQ(r.err.find(row.password), std::string::npos) << r.err;
		if (!row.runs) {
			EXPECT_EQ(r.exit_code, 255);
			EXPECT_NE(r.err.find("Could not connect to remotefs: " + address), std::string::npos) << r.err;
			continue;
		}
		EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
		std::vector<std::string> lines = varlo_test::program_lines(r.out);
		// The script's own lines; the refused path's report is not one.
		std::vector<std::string> own;
		for (const std::string &line : lines) {
			if (line.compare(0, 5, "name ") == 0 || line.compare(0, 5, "open ") == 0 || line.compare(0, 5, "data ") == 0)
				own.push_back(line);
		}
		EXPECT_EQ(own, (std::vector<std::string>{ "name E2E Remote", "open data 0", "data served line", "open outside 9" })) << r.out;
		bool left_project = false;
		for (const std::string &p : server.paths)
			left_project = left_project || server.local_path(p).empty();
		EXPECT_FALSE(left_project);
		EXPECT_NE(std::find(server.paths.begin(), server.paths.end(), "res://engine.cfg"), server.paths.end());
		EXPECT_NE(std::find(server.paths.begin(), server.paths.end(), "res://main.kl"), server.paths.end());
	}
}

} // namespace
