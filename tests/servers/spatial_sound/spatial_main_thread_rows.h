/*************************************************************************/
/*  spatial_main_thread_rows.h                                           */
/*************************************************************************/
#ifndef VARLO_TESTS_SERVERS_SPATIAL_SOUND_SPATIAL_MAIN_THREAD_ROWS_H
#define VARLO_TESTS_SERVERS_SPATIAL_SOUND_SPATIAL_MAIN_THREAD_ROWS_H

// The positional servers keep every operation to the main thread. One table
// for both (I is SpatialSoundServer or SpatialSound2DServer, X its
// transform, B its room bounds, p_bounds and p_room_transform their empty
// values as the room getters' checks write them): each operation called
// from a thread of its own, with the test's thread recorded as the main
// one, must print exactly its refusal.

#include "servers/audio/audio_test_samples.h"
#include "servers/audio_server.h"
#include "support/main_thread_scope.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace varlo_spatial_rows {

struct Row {
	const char *name;
	// What the refusal returns, as the check writes it; null for none.
	const char *returned;
	std::function<void()> call;
};

template <class I, class X, class B>
std::vector<Row> rows(I *ss, RID space, RID room, RID source, RID listener, RID sample, const char *p_bounds, const char *p_room_transform) {
	typedef typename I::RoomParam RP;
	typedef typename I::SourceParam SP;
	typedef typename I::ListenerParam LP;
	return {
		{ "space_create", "RID()", [=] { ss->space_create(); } },
		{ "room_create", "RID()", [=] { ss->room_create(); } },
		{ "room_set_space", nullptr, [=] { ss->room_set_space(room, RID()); } },
		{ "room_get_space", "RID()", [=] { ss->room_get_space(room); } },
		{ "room_set_bounds", nullptr, [=] { ss->room_set_bounds(room, B()); } },
		{ "room_get_bounds", p_bounds, [=] { ss->room_get_bounds(room); } },
		{ "room_set_transform", nullptr, [=] { ss->room_set_transform(room, X()); } },
		{ "room_get_transform", p_room_transform, [=] { ss->room_get_transform(room); } },
		{ "room_set_param", nullptr, [=] { ss->room_set_param(room, RP(0), 2); } },
		{ "room_get_param", "0", [=] { ss->room_get_param(room, RP(0)); } },
		{ "room_set_reverb", nullptr, [=] { ss->room_set_reverb(room, I::ROOM_REVERB_SMALL); } },
		{ "room_get_reverb", "ROOM_REVERB_SMALL", [=] { ss->room_get_reverb(room); } },
		{ "room_set_level", nullptr, [=] { ss->room_set_level(room, 5); } },
		{ "room_get_level", "0", [=] { ss->room_get_level(room); } },
		{ "room_set_force_params_to_all_sources", nullptr, [=] { ss->room_set_force_params_to_all_sources(room, true); } },
		{ "room_is_forcing_params_to_all_sources", "false", [=] { ss->room_is_forcing_params_to_all_sources(room); } },
		{ "source_create", "RID()", [=] { ss->source_create(space); } },
		{ "source_set_transform", nullptr, [=] { ss->source_set_transform(source, X()); } },
		{ "source_get_transform", "Xform()", [=] { ss->source_get_transform(source); } },
		{ "source_set_polyphony", nullptr, [=] { ss->source_set_polyphony(source, 4); } },
		{ "source_get_polyphony", "-1", [=] { ss->source_get_polyphony(source); } },
		{ "source_set_param", nullptr, [=] { ss->source_set_param(source, SP(0), 2); } },
		{ "source_get_param", "0", [=] { ss->source_get_param(source, SP(0)); } },
		{ "source_set_audio_stream", nullptr, [=] { ss->source_set_audio_stream(source, nullptr); } },
		{ "source_play_sample", "SOURCE_INVALID_VOICE", [=] { ss->source_play_sample(source, sample, 44100); } },
		{ "source_voice_set_pitch_scale", nullptr, [=] { ss->source_voice_set_pitch_scale(source, 0, 2); } },
		{ "source_voice_set_volume_scale_db", nullptr, [=] { ss->source_voice_set_volume_scale_db(source, 0, -6); } },
		{ "source_is_voice_active", "false", [=] { ss->source_is_voice_active(source, 0); } },
		{ "source_stop_voice", nullptr, [=] { ss->source_stop_voice(source, 0); } },
		{ "listener_create", "RID()", [=] { ss->listener_create(); } },
		{ "listener_set_space", nullptr, [=] { ss->listener_set_space(listener, RID()); } },
		{ "listener_set_transform", nullptr, [=] { ss->listener_set_transform(listener, X()); } },
		{ "listener_get_transform", "Xform()", [=] { ss->listener_get_transform(listener); } },
		{ "listener_set_param", nullptr, [=] { ss->listener_set_param(listener, LP(0), 2); } },
		{ "listener_get_param", "0", [=] { ss->listener_get_param(listener, LP(0)); } },
		{ "free", nullptr, [=] { ss->free(space); } },
		{ "init", nullptr, [=] { ss->init(); } },
		{ "update", nullptr, [=] { ss->update(0.016f); } },
		{ "finish", nullptr, [=] { ss->finish(); } },
	};
}

// Runs every row on one other thread and expects its refusal alone.
inline void expect_refused_off_the_main_thread(const std::vector<Row> &p_rows) {
	std::vector<std::vector<std::string>> lines(p_rows.size());
	varlo_test::MainThreadScope main(Thread::get_caller_ID());
	std::thread other([&]() {
		for (size_t i = 0; i < p_rows.size(); i++) {
			varlo_test::OutputCapture cap;
			p_rows[i].call();
			lines[i] = cap.report_lines();
		}
	});
	other.join();
	for (size_t i = 0; i < p_rows.size(); i++) {
		const Row &row = p_rows[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(lines[i], std::vector<std::string>{ varlo_audio_samples::main_thread_refusal(row.name, row.returned) });
	}
}

// The whole check on a space with a room, a source and a listener: every
// operation refused, and the objects as they were, freed here without a
// report.
template <class I, class X, class B>
void expect_every_operation_refused_off_the_main_thread(I *ss, RID p_sample, const char *p_bounds, const char *p_room_transform) {
	RID space = ss->space_create();
	RID room = ss->room_create();
	ss->room_set_space(room, space);
	RID source = ss->source_create(space);
	RID listener = ss->listener_create();
	ss->listener_set_space(listener, space);
	expect_refused_off_the_main_thread(rows<I, X, B>(ss, space, room, source, listener, p_sample, p_bounds, p_room_transform));
	EXPECT_EQ(ss->room_get_space(room), space);
	EXPECT_EQ(ss->room_get_level(room), -1);
	EXPECT_EQ(ss->source_get_polyphony(source), 1);
	EXPECT_FALSE(ss->source_is_voice_active(source, 0));
	EXPECT_EQ(ss->listener_get_param(listener, typename I::ListenerParam(0)), 0.0f);
	varlo_test::OutputCapture cap;
	ss->free(space);
	ss->free(room);
	ss->free(listener);
	EXPECT_EQ(cap.errors(), std::vector<std::string>());
}

} // namespace varlo_spatial_rows

#endif // VARLO_TESTS_SERVERS_SPATIAL_SOUND_SPATIAL_MAIN_THREAD_ROWS_H
