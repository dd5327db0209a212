/*************************************************************************/
/*  physics_bounds_rows.h                                                */
/*************************************************************************/
// The cases the 2D and the 3D software physics servers' bounds suites
// share, written once and run against each server
// (physics/test_physics_server_sw_bounds.cpp,
// physics_2d/test_physics_2d_server_sw_bounds.cpp):
//   PHYSICS_BOUNDS_BAD ........... the values no setter takes
//   PHYSICS_BOUNDS_SETTERS ....... every setter of a number, a vector or a
//                                  place, and which server has it
//   PhysicsBoundsPart ............ how a suite hands one of its server's
//                                  setters a bad value, and what it reports
//   physics_bounds_try_setters ... the table run against one server
//   physics_bounds_step_rows ..... runs of steps asked for, and whether each
//                                  is taken as asked

#ifndef VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H
#define VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H

#include "core/array.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

/// Which server has a setter.
enum PhysicsBoundsServer : unsigned {
	PHYSICS_BOUNDS_2D = 1,
	PHYSICS_BOUNDS_3D = 2,
	PHYSICS_BOUNDS_BOTH = 3,
};

/// What a setter takes: a place's origin is also held to ±2^29, the bound
/// of a body's own origin.
enum PhysicsBoundsTakes {
	PHYSICS_BOUNDS_NUMBERS, // numbers and vectors
	PHYSICS_BOUNDS_PLACE, // a place (Transform, Matrix32) among them
};

/// What kind of bad value a row hands over.
enum PhysicsBoundsKind {
	PHYSICS_BOUNDS_NAN,
	PHYSICS_BOUNDS_INF,
	PHYSICS_BOUNDS_MINUS_INF,
	PHYSICS_BOUNDS_FAR, // an origin's axis past 2^29 (finite)
};

struct PhysicsBoundsBad {
	const char *name;
	float value;
	PhysicsBoundsKind kind;
};

/// Every number of every setter is tried with the first three, every
/// place's origin also with the last two.
// clang-format off
const PhysicsBoundsBad PHYSICS_BOUNDS_BAD[] = {
	{ "NaN", NAN, PHYSICS_BOUNDS_NAN },
	{ "inf", INFINITY, PHYSICS_BOUNDS_INF },
	{ "-inf", -INFINITY, PHYSICS_BOUNDS_MINUS_INF },
	{ "1e10", 1e10f, PHYSICS_BOUNDS_FAR },
	{ "just past -2^29", -536870912.0f * 1.0000001f, PHYSICS_BOUNDS_FAR },
};
// clang-format on

struct PhysicsBoundsSetter {
	const char *name;
	PhysicsBoundsTakes takes;
	unsigned servers;
};

/// Every setter of the two servers that takes a number, a vector or a place
/// (flags, masks, modes and RIDs cannot be out of bounds). A shape's data
/// is a setter of its own for each kind of shape, since each reads its
/// numbers from a different form.
// clang-format off
const PhysicsBoundsSetter PHYSICS_BOUNDS_SETTERS[] = {
	// shapes
	{ "shape_set_data plane", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "shape_set_data line", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "shape_set_data ray", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "shape_set_data segment", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "shape_set_data sphere", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "shape_set_data circle", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "shape_set_data box", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "shape_set_data rectangle", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "shape_set_data capsule", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "shape_set_data convex polygon", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "shape_set_data concave polygon", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "shape_set_data height map", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "shape_set_custom_solver_bias", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	// spaces
	{ "space_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	// areas
	{ "area_add_shape", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	{ "area_set_shape_transform", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	{ "area_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "area_set_transform", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	// bodies
	{ "body_add_shape", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	{ "body_set_shape_transform", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	{ "body_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "body_set_state", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_BOTH },
	{ "body_set_applied_force", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "body_set_applied_torque", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "body_apply_impulse", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "body_set_axis_velocity", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	{ "body_set_one_way_collision_direction", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "body_set_one_way_collision_max_depth", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "body_set_contacts_reported_depth_treshold", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_BOTH },
	// joints
	{ "joint_create_pin", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "pin_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "pin_joint_set_local_A", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "pin_joint_set_local_B", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "joint_create_hinge", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_3D },
	{ "joint_create_hinge_simple", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "hinge_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "joint_create_slider", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_3D },
	{ "slider_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "joint_create_cone_twist", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_3D },
	{ "cone_twist_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "joint_create_generic_6dof", PHYSICS_BOUNDS_PLACE, PHYSICS_BOUNDS_3D },
	{ "generic_6dof_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_3D },
	{ "pin_joint_create", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "groove_joint_create", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "damped_spring_joint_create", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
	{ "damped_string_joint_set_param", PHYSICS_BOUNDS_NUMBERS, PHYSICS_BOUNDS_2D },
};
// clang-format on

/// The report of each kind of bad value; far empty: the number is no
/// origin's, and is not tried with far values.
struct PhysicsBoundsReports {
	std::string nan, inf, minus_inf, far;

	const std::string &of(PhysicsBoundsKind p_kind) const {
		switch (p_kind) {
			case PHYSICS_BOUNDS_NAN: return nan;
			case PHYSICS_BOUNDS_INF: return inf;
			case PHYSICS_BOUNDS_MINUS_INF: return minus_inf;
			default: return far;
		}
	}
};

/// One report for whatever is not finite.
inline PhysicsBoundsReports physics_bounds_not_finite(const std::string &p_report) {
	return { p_report, p_report, p_report, "" };
}

/// A place's origin: one report for what is not finite, one for what is past
/// the bound.
inline PhysicsBoundsReports physics_bounds_origin(const std::string &p_not_finite, const std::string &p_far) {
	return { p_not_finite, p_not_finite, p_not_finite, p_far };
}

/// One number of one setter's arguments, as a suite hands it to its server.
struct PhysicsBoundsPart {
	const char *setter; // a name of PHYSICS_BOUNDS_SETTERS
	std::string part; // which number of the arguments the value goes into
	std::function<void(float)> set; // calls the setter with the value there
	std::function<String()> get; // the state the setter changes
	float good; // a value the setter takes: get() changes, nothing is reported
	PhysicsBoundsReports reports;
	String taken = String(); // when not empty, what get() gives once good is taken
	bool keeps = true; // false: the server keeps nothing of what it takes
};

/// Whether p_setter is one of PHYSICS_BOUNDS_SETTERS that p_server has.
inline const PhysicsBoundsSetter *physics_bounds_setter(const std::string &p_setter, unsigned p_server) {
	for (const PhysicsBoundsSetter &setter : PHYSICS_BOUNDS_SETTERS) {
		if (p_setter == setter.name && (setter.servers & p_server))
			return &setter;
	}
	return nullptr;
}

/// Runs the table against one server: p_parts must cover every setter of
/// the table p_server has, and a place's origin among the parts of each
/// setter of a place. For every part and bad value, p_fresh() makes the
/// suite's world anew; the setter must report exactly the part's report,
/// leave get() as it was, and p_run() (the steps after it) must report
/// nothing. The part's good value is then taken without a report.
/// p_text as gtest prints it.
inline std::string physics_bounds_utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

/// A getter's value as a part's get() gives it: an array element by
/// element (a Variant's own text of a typed array names only its type).
inline String physics_bounds_text(const Variant &p_value) {
	if (p_value.get_type() < Variant::ARRAY || p_value.get_type() >= Variant::VARIANT_MAX)
		return String(p_value);
	const Array elements = p_value;
	String text = "[";
	for (int i = 0; i < elements.size(); i++)
		text += (i ? ", " : "") + physics_bounds_text(elements[i]);
	return text + "]";
}

template <typename Fresh, typename Run>
void physics_bounds_try_setters(unsigned p_server, const std::vector<PhysicsBoundsPart> &p_parts, Fresh p_fresh, Run p_run) {
	typedef std::vector<std::string> Reports;
	for (const PhysicsBoundsSetter &setter : PHYSICS_BOUNDS_SETTERS) {
		if (!(setter.servers & p_server))
			continue;
		SCOPED_TRACE(setter.name);
		int parts = 0, origins = 0;
		for (const PhysicsBoundsPart &part : p_parts) {
			if (part.setter == std::string(setter.name)) {
				parts++;
				origins += !part.reports.far.empty();
			}
		}
		EXPECT_GT(parts, 0) << "no part tries it";
		EXPECT_EQ(origins > 0, setter.takes == PHYSICS_BOUNDS_PLACE);
	}
	for (const PhysicsBoundsPart &part : p_parts) {
		const std::string name = std::string(part.setter) + ", " + part.part;
		EXPECT_NE(physics_bounds_setter(part.setter, p_server), nullptr) << name;
		for (const PhysicsBoundsBad &bad : PHYSICS_BOUNDS_BAD) {
			const std::string &report = part.reports.of(bad.kind);
			if (report.empty())
				continue;
			SCOPED_TRACE(name + ": " + bad.name);
			p_fresh();
			const std::string before = physics_bounds_utf8(part.get());
			{
				varlo_test::OutputCapture capture;
				part.set(bad.value);
				EXPECT_EQ(capture.errors(), Reports{ report });
			}
			EXPECT_EQ(physics_bounds_utf8(part.get()), before);
			EXPECT_EQ(p_run(), Reports());
		}
		SCOPED_TRACE(name + ": within");
		p_fresh();
		const std::string before = physics_bounds_utf8(part.get());
		{
			varlo_test::OutputCapture capture;
			part.set(part.good);
			EXPECT_EQ(capture.errors(), Reports());
		}
		if (part.keeps) {
			EXPECT_NE(physics_bounds_utf8(part.get()), before);
		}
		if (!part.taken.empty()) {
			EXPECT_EQ(physics_bounds_utf8(part.get()), physics_bounds_utf8(part.taken));
		}
	}
}

/// A run of p_count steps of p_step each.
struct PhysicsBoundsStepRun {
	float step;
	int count;
};

struct PhysicsBoundsStepRow {
	const char *name;
	std::vector<PhysicsBoundsStepRun> runs;
	bool exact; // every step is taken as asked
};

/// Steps shorter than a server takes (1e-6 s) wait until those after them
/// add up to one; p_step is the fixed frame's.
inline std::vector<PhysicsBoundsStepRow> physics_bounds_step_rows(float p_step) {
	const float tiny = 0.001f * 0.0005f; // 1,000 steps a second at 0.0005
	// clang-format off
	return {
		{ "a sixtieth", { { p_step, 30 } }, true },
		{ "the shortest", { { 1e-6f, 100 } }, true },
		{ "1,000 a second at time scale 0.0005", { { tiny, 2000 } }, false },
		{ "a third of the shortest", { { 1e-6f / 3, 1000 } }, false },
		{ "just under the shortest", { { 0.999e-6f, 1000 } }, false },
		{ "time scale 1e-30", { { p_step * 1e-30f, 100 } }, false },
		{ "the smallest float", { { FLT_TRUE_MIN, 100 } }, false },
		{ "tiny, then a sixtieth, then tiny", { { tiny, 3 }, { p_step, 5 }, { tiny, 7 }, { 1e-6f, 4 } }, false },
	};
	// clang-format on
}

#endif // VARLO_TESTS_SERVERS_PHYSICS_BOUNDS_ROWS_H
