/*************************************************************************/
/*  test_joystick_linux.cpp                                              */
/*************************************************************************/
// Joystick probing and event mapping, against fake devices: regular files
// and pipes that speak the Linux joystick record format.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/os/input_default.h"
#include "core/os/main_loop.h"
#include "platform/x11/joystick_linux.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace {

// One device record: time, value, type, number (little-endian).
std::string joy_record(int16_t p_value, uint8_t p_type, uint8_t p_number) {
	// Going through uint16_t keeps the bit pattern of a negative value, so the low and high bytes
	// can be split off: -5 becomes 0xFFFB and is stored as FB FF.
	const uint16_t v = uint16_t(p_value);
	const char bytes[8] = { 0x10, 0x20, 0x30, 0x40, char(v & 0xFF), char(v >> 8), char(p_type), char(p_number) };
	// The length is given because a record may hold zero bytes, and a plain C string would end at
	// the first of them.
	return std::string(bytes, 8);
}

// Records connection reports as "slot on name" / "slot off".
class JoyRecordingInput : public InputDefault {
public:
	std::vector<std::string> reports;

	// The report is noted before the base class runs, and the call is passed on so that names can
	// still be asked of the input object.
	void joy_connection_changed(int p_index, bool p_connected, String p_name) override {
		reports.push_back(std::to_string(p_index) + (p_connected ? " on " + std::string(p_name.utf8().get_data()) : std::string(" off")));
		InputDefault::joy_connection_changed(p_index, p_connected, p_name);
	}
};

// Keeps the events the input object hands on.
class JoyRecordingLoop : public MainLoop {
public:
	std::vector<InputEvent> events;

	void input_event(const InputEvent &p_event) override { events.push_back(p_event); }
};

// The fixture owns the slots, the input object and the event counter, and lends them to the
// JoystickLinux under test, so a case can look at each of them directly.
class JoystickLinuxTest : public ::testing::Test {
protected:
	varlo_test::TempDir scratch;
	std::string dir;
	JoyRecordingInput input;
	JoyRecordingLoop loop;
	// The counter is raised before an event takes its number, so the first event of a case is 101.
	uint32_t event_id = 100;
	JoystickLinux::Joystick slots[JoystickLinux::JOYSTICKS_MAX];
	JoystickLinux *joy = nullptr;

	bool is_open(int p_id) const { return slots[p_id].fd != -1; }

	void SetUp() override {
		ASSERT_TRUE(scratch.make("varlo_joy_"));
		dir = scratch.path();
		ASSERT_EQ(mkdir((dir + "/input").c_str(), 0700), 0);
		input.set_main_loop(&loop);
		joy = new JoystickLinux(slots, &input, &event_id);
		// The slot number is appended to each prefix: slot 2 is looked for as input/js2 and as js2
		// in the scratch directory.
		joy->set_device_prefixes(String::utf8((dir + "/input/js").c_str()), String::utf8((dir + "/js").c_str()));
	}
	void TearDown() override {
		delete joy;
		// The slots outlive joy, so a descriptor that is still open after it is gone is closed
		// here.
		for (JoystickLinux::Joystick &slot : slots) {
			if (slot.fd != -1) {
				::close(slot.fd);
			}
		}
		// loop is declared after input and so is destroyed before it; input must not keep a
		// pointer to it.
		input.set_main_loop(nullptr);
		ASSERT_TRUE(scratch.remove());
	}
	void write_file(const std::string &p_name, const std::string &p_bytes) {
		const int fd = ::open((dir + "/" + p_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		ASSERT_NE(fd, -1);
		ASSERT_EQ(::write(fd, p_bytes.data(), p_bytes.size()), ssize_t(p_bytes.size()));
		::close(fd);
	}
};

TEST(JoystickLinuxRecord, DecodesButtonsAndAxes) {
	struct Row {
		int16_t value;
		uint8_t type;
		uint8_t number;
		bool made;
		int event_type;
		int index;
		bool pressed;
		float axis_value;
	};
	// A button counts as pressed for a nonzero value, even -5. An axis is divided by 32768, so
	// -32768 gives exactly -1 while 32767 stays just below 1. The type must be exactly 1 or 2:
	// 0x03, which has both bits set, makes no event.
	const Row rows[] = {
		{ 1, 0x01, 3, true, InputEvent::JOYSTICK_BUTTON, 3, true, 0 },
		{ 0, 0x01, 0, true, InputEvent::JOYSTICK_BUTTON, 0, false, 0 },
		{ -5, 0x01, 255, true, InputEvent::JOYSTICK_BUTTON, 255, true, 0 },
		{ 32767, 0x02, 1, true, InputEvent::JOYSTICK_MOTION, 1, false, 32767 / 32768.0f },
		{ -32767, 0x02, 0, true, InputEvent::JOYSTICK_MOTION, 0, false, -32767 / 32768.0f },
		{ -32768, 0x02, 7, true, InputEvent::JOYSTICK_MOTION, 7, false, -1.0f },
		{ 0, 0x02, 2, true, InputEvent::JOYSTICK_MOTION, 2, false, 0.0f },
		{ 1, 0x81, 3, false, 0, 0, false, 0 }, // initial state of a button
		{ 100, 0x82, 1, false, 0, 0, false, 0 }, // initial state of an axis
		{ 1, 0x03, 1, false, 0, 0, false, 0 },
		{ 1, 0x00, 1, false, 0, 0, false, 0 },
		{ 1, 0x04, 1, false, 0, 0, false, 0 },
	};
	for (const Row &row : rows) {
		const std::string bytes = joy_record(row.value, row.type, row.number);
		uint32_t id = 41;
		InputEvent ev;
		const bool made = JoystickLinux::decode_record(reinterpret_cast<const uint8_t *>(bytes.data()), 5, id, ev);
		SCOPED_TRACE(std::to_string(row.value) + " type " + std::to_string(row.type));
		ASSERT_EQ(made, row.made);
		if (!made) {
			// A record that makes no event must not use up a number.
			EXPECT_EQ(id, 41u);
			continue;
		}
		EXPECT_EQ(id, 42u);
		EXPECT_EQ(ev.ID, 42u);
		EXPECT_EQ(ev.device, 5);
		ASSERT_EQ(ev.type, row.event_type);
		if (row.event_type == InputEvent::JOYSTICK_BUTTON) {
			EXPECT_EQ(ev.joy_button.button_index, row.index);
			EXPECT_EQ(ev.joy_button.pressed, row.pressed);
			EXPECT_EQ(ev.joy_button.pressure, 0.0f);
		} else {
			EXPECT_EQ(ev.joy_motion.axis, row.index);
			// Exact comparison works here: a 16-bit value fits a float, and dividing by a power of
			// two loses nothing.
			EXPECT_EQ(ev.joy_motion.axis_value, row.axis_value);
		}
	}
	// The extremes the kernel sends, to six places.
	EXPECT_NEAR(32767 / float(OS_X11::MAX_JOY_AXIS), 0.999969f, 5e-7f);
}

TEST_F(JoystickLinuxTest, FileDeviceGivesItsEventsThenGoesAway) {
	// A file ends: its records are read, then the end closes the slot.
	write_file("input/js2", joy_record(1, 0x81, 0) + joy_record(1, 0x01, 4) + joy_record(-32767, 0x02, 1) + joy_record(0, 0x01, 4) + "\x01\x02\x03");
	// One call does it all: it opens the slot, reads the four whole records, drops the three stray
	// bytes and closes at the end of the file. The first record is an initial state, so three
	// events remain.
	joy->process_joysticks();

	const std::vector<std::string> expected_reports = { "2 on error", "2 off" };
	EXPECT_EQ(input.reports, expected_reports);
	ASSERT_EQ(loop.events.size(), 3u);
	EXPECT_EQ(loop.events[0].type, InputEvent::JOYSTICK_BUTTON);
	EXPECT_EQ(loop.events[0].ID, 101u);
	EXPECT_EQ(loop.events[0].device, 2);
	EXPECT_EQ(loop.events[0].joy_button.button_index, 4);
	EXPECT_TRUE(loop.events[0].joy_button.pressed);
	EXPECT_EQ(loop.events[1].type, InputEvent::JOYSTICK_MOTION);
	EXPECT_EQ(loop.events[1].ID, 102u);
	EXPECT_EQ(loop.events[1].joy_motion.axis, 1);
	EXPECT_EQ(loop.events[1].joy_motion.axis_value, -32767 / 32768.0f);
	EXPECT_EQ(loop.events[2].ID, 103u);
	EXPECT_FALSE(loop.events[2].joy_button.pressed);
	// From 100, three events lead to 103; the initial state took no number.
	EXPECT_EQ(event_id, 103u);
	EXPECT_FALSE(is_open(2));
	// The input state saw them all.
	EXPECT_FALSE(input.is_joy_button_pressed(2, 4));
	// The last axis position can still be read after the slot has closed.
	EXPECT_EQ(input.get_joy_axis(2, 1), -32767 / 32768.0f);
}

TEST_F(JoystickLinuxTest, SecondPathServesWhenTheFirstIsMissing) {
	write_file("js0", "");
	write_file("js5", "");
	write_file("input/js5", "");
	// -1 probes every slot. Probing only opens, so even these empty files stay open until
	// something reads them.
	joy->probe_joystick(-1);
	EXPECT_TRUE(is_open(0));
	EXPECT_TRUE(is_open(5));
	for (int i : { 1, 2, 3, 4, 6, 7 }) {
		EXPECT_FALSE(is_open(i)) << i;
	}
	const std::vector<std::string> expected = { "0 on error", "5 on error" };
	EXPECT_EQ(input.reports, expected);
	EXPECT_EQ(input.get_joy_name(0), "error");
	// Probing an open slot closes it first.
	input.reports.clear();
	joy->probe_joystick(5);
	const std::vector<std::string> again = { "5 off", "5 on error" };
	EXPECT_EQ(input.reports, again);
}

TEST_F(JoystickLinuxTest, CloseReportsEverySlotNamed) {
	write_file("input/js1", "");
	joy->probe_joystick(1);
	input.reports.clear();
	joy->close_joystick(-1);
	// Slots that were never opened are reported as well, each once and in index order.
	const std::vector<std::string> expected = { "0 off", "1 off", "2 off", "3 off", "4 off", "5 off", "6 off", "7 off" };
	EXPECT_EQ(input.reports, expected);
	EXPECT_FALSE(is_open(1));
	EXPECT_EQ(input.get_joy_name(1), "");
}

TEST_F(JoystickLinuxTest, BadSlotIsReported) {
	varlo_test::OutputCapture capture;
	joy->probe_joystick(8);
	// -1 stands for all slots, so -2 is the first negative index that is refused, as 8 is the
	// first past the end.
	joy->close_joystick(-2);
	EXPECT_TRUE(input.reports.empty());
	const std::vector<std::string> expected = {
		"Index p_id out of size (JOYSTICKS_MAX).",
		"Index p_id out of size (JOYSTICKS_MAX).",
	};
	EXPECT_EQ(capture.errors(), expected);
}

TEST_F(JoystickLinuxTest, UnplugAndPlugAgain) {
	// A pipe stays open with nothing to read until its writer goes away,
	// as a connected controller does.
	const std::string path = dir + "/input/js3";
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
	joy->probe_joystick(3);
	ASSERT_TRUE(is_open(3));
	// A non-blocking open for writing fails on a pipe that nobody reads, so this has to come after
	// the probe has opened the reading end.
	int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
	ASSERT_NE(writer, -1);

	const std::string first = joy_record(1, 0x01, 0) + joy_record(1, 0x81, 1);
	ASSERT_EQ(::write(writer, first.data(), first.size()), ssize_t(first.size()));
	joy->process_joysticks();
	EXPECT_TRUE(is_open(3)); // nothing more to read is not the end
	ASSERT_EQ(loop.events.size(), 1u);
	EXPECT_TRUE(input.is_joy_button_pressed(3, 0));

	joy->process_joysticks(); // nothing new
	EXPECT_EQ(loop.events.size(), 1u);
	EXPECT_TRUE(is_open(3));

	::close(writer); // unplugged
	// With its last writer gone, the pipe reads as ended instead of merely empty, and that closes
	// the slot.
	joy->process_joysticks();
	EXPECT_FALSE(is_open(3));
	const std::vector<std::string> after_unplug = { "3 on error", "3 off" };
	EXPECT_EQ(input.reports, after_unplug);

	// The next poll opens it again.
	joy->process_joysticks();
	EXPECT_EQ(input.reports.size(), 4u); // opened, and ended again: no writer
	EXPECT_EQ(input.reports[2], "3 on error");
	// The slot is closed again, so the pipe has no reader and the earlier write-only open would
	// fail. On Linux, opening for both reading and writing succeeds at once and supplies the
	// writer that keeps the next probe's slot open.
	writer = ::open(path.c_str(), O_RDWR);
	ASSERT_NE(writer, -1);
	joy->process_joysticks();
	EXPECT_TRUE(is_open(3));
	EXPECT_EQ(input.reports.back(), "3 on error");
	::close(writer);
}

} // namespace
