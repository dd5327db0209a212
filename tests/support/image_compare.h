/*************************************************************************/
/*  image_compare.h                                                      */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_IMAGE_COMPARE_H
#define VARLO_TESTS_SUPPORT_IMAGE_COMPARE_H

// Checks a drawn picture against a reference PNG kept beside the tests
// (tests/<folder>/data/ref/<name>.png), for pictures whose exact values
// cannot be worked out by hand. Both sides are read as RGBA8; a pixel
// differs when any of its four channels is further apart than the
// tolerance, and the check passes while no more than a stated number of
// pixels differ.
//
// On a mismatch the actual picture and a difference picture are written
// under the build's test output (<tests build dir>/image_compare/, the
// reference's path below tests/ kept) and the message says where. With
// VARLO_UPDATE_REFERENCES=1 in the environment the reference is written
// from the actual picture instead (to be looked at by eye before it is
// committed). A missing or unreadable reference is a failure, never a
// pass.
//
// The engine's own PNG decoder and writer (drivers/png) read and write the
// files.

#include "core/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace varlo_test {

// What one comparison found.
struct ImageCompareResult {
	bool passed = false;
	// Why it failed (with the paths written), or what update mode wrote.
	std::string message;
	// Pixels further apart than the tolerance in some channel.
	int differing = 0;
	// The largest difference of any channel of any pixel.
	int max_difference = 0;
	// Where the actual and the difference pictures went; empty when not
	// written.
	std::string actual_path;
	std::string diff_path;
};

// Compares p_actual with the reference PNG p_reference: a path below the
// tests' source folder ("drivers/gles2/data/ref/canvas_rect.png") or an
// absolute path. p_tolerance is the largest per-channel difference a pixel
// may have and still match (0..255); p_max_differing the number of pixels
// allowed past it.
ImageCompareResult compare_with_reference(const Image &p_actual, const std::string &p_reference, int p_tolerance, int p_max_differing);

// The same as a GoogleTest assertion:
// EXPECT_TRUE(image_matches_reference(img, "drivers/.../x.png", 1, 0)).
::testing::AssertionResult image_matches_reference(const Image &p_actual, const std::string &p_reference, int p_tolerance, int p_max_differing);

// An RGBA8 image of p_width x p_height pixels from p_rgba; rows bottom
// first (as glReadPixels gives them) when p_bottom_first, else top first.
Image image_from_rgba(const uint8_t *p_rgba, int p_width, int p_height, bool p_bottom_first);

} // namespace varlo_test

#endif // VARLO_TESTS_SUPPORT_IMAGE_COMPARE_H
