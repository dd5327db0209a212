/*************************************************************************/
/*  e2e_demo_expect.h                                                    */
/*************************************************************************/
#ifndef VARLO_TESTS_E2E_E2E_DEMO_EXPECT_H
#define VARLO_TESTS_E2E_E2E_DEMO_EXPECT_H

// What the demo prints, for the tests that run it in different settings.

#include <string>
#include <vector>

namespace varlo_test {

// The lines of the scripted play-through (demo/scripts/test_input.kl): the
// three frames saved; three coins picked up on the way right, the second
// crate pushed from 420 to 525, the others where they fell (one on each
// platform); the room's four bodies resting on the floor (their half
// heights 0.5, 0.4, 0.6 and 0.35, less the contacts' small overlap); then
// the GL driver's own line as it lets its shaders go.
inline std::vector<std::string> e2e_demo_play_lines() {
	return {
		"Varlo demo: menu.png saved",
		"Varlo demo: level.png saved",
		"Varlo demo: paused",
		"Varlo demo: level left with score 3, crates at 240,212 525,308 500,116",
		"Varlo demo: room.png saved",
		"Varlo demo: room bodies at 0,0.49,0 -1.5,0.39,0.5 1.2,0.59,-1 0.2,0.34,1.2",
		"freed code id 1",
	};
}

// The self-check's verdict on the demo as committed.
inline std::string e2e_demo_check_ok() {
	return "demo check: ok (149 checks)";
}

} // namespace varlo_test

#endif // VARLO_TESTS_E2E_E2E_DEMO_EXPECT_H
