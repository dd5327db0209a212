/*************************************************************************/
/*  player_refusal_rows.h                                                */
/*************************************************************************/
#ifndef VARLO_TESTS_SCENE_AUDIO_PLAYER_REFUSAL_ROWS_H
#define VARLO_TESTS_SCENE_AUDIO_PLAYER_REFUSAL_ROWS_H

// The operations StreamPlayer and EventPlayer share, each with the refusal
// it prints when called off the main thread: P is the player, S the Ref of
// its stream type and p_stream_ref how the getter's check writes an empty
// one.

#include "servers/audio/audio_test_samples.h"
#include "support/test_env.h"

#include <vector>

// Builds a table in which each row pairs an operation's name with a closure that calls it and the
// report expected from that call. Building the table calls nothing on the player; the caller runs
// the closures, after making the current thread count as one other than the main thread. The
// closures copy the player pointer, so the rows may outlive this function but not the player. S
// appears in no parameter, so callers have to spell out both template arguments.
template <class P, class S>
std::vector<varlo_test::ReportRow> player_refusal_rows(P *player, const char *p_stream_ref) {
	using varlo_audio_samples::main_thread_refusal;
	// The second argument of main_thread_refusal is the source text of the value a refused getter
	// returns, such as false or 0; calls that return nothing leave it out. The setters are given
	// values unlike those of a newly made player, such as paused true and volume 0.5, so that a
	// call which got through would leave a trace for the caller to find. A new shared operation
	// needs a row here to be covered for both players, while one that only a single player has
	// belongs in that player's own test.
	return {
		{ "set_stream", [=] { player->set_stream(S()); }, { main_thread_refusal("set_stream") } },
		{ "get_stream", [=] { player->get_stream(); }, { main_thread_refusal("get_stream", p_stream_ref) } },
		{ "play", [=] { player->play(); }, { main_thread_refusal("play") } },
		{ "stop", [=] { player->stop(); }, { main_thread_refusal("stop") } },
		{ "is_playing", [=] { player->is_playing(); }, { main_thread_refusal("is_playing", "false") } },
		{ "set_paused", [=] { player->set_paused(true); }, { main_thread_refusal("set_paused") } },
		{ "is_paused", [=] { player->is_paused(); }, { main_thread_refusal("is_paused", "false") } },
		{ "set_loop", [=] { player->set_loop(true); }, { main_thread_refusal("set_loop") } },
		{ "has_loop", [=] { player->has_loop(); }, { main_thread_refusal("has_loop", "false") } },
		{ "set_volume", [=] { player->set_volume(0.5); }, { main_thread_refusal("set_volume") } },
		{ "get_volume", [=] { player->get_volume(); }, { main_thread_refusal("get_volume", "0") } },
		{ "set_volume_db", [=] { player->set_volume_db(-6); }, { main_thread_refusal("set_volume_db") } },
		{ "get_volume_db", [=] { player->get_volume_db(); }, { main_thread_refusal("get_volume_db", "0") } },
		{ "get_stream_name", [=] { player->get_stream_name(); }, { main_thread_refusal("get_stream_name", "String()") } },
		{ "get_loop_count", [=] { player->get_loop_count(); }, { main_thread_refusal("get_loop_count", "0") } },
		{ "get_pos", [=] { player->get_pos(); }, { main_thread_refusal("get_pos", "0") } },
		{ "seek_pos", [=] { player->seek_pos(1); }, { main_thread_refusal("seek_pos") } },
		{ "get_length", [=] { player->get_length(); }, { main_thread_refusal("get_length", "0") } },
		{ "set_autoplay", [=] { player->set_autoplay(true); }, { main_thread_refusal("set_autoplay") } },
		{ "has_autoplay", [=] { player->has_autoplay(); }, { main_thread_refusal("has_autoplay", "false") } },
		{ "_set_play", [=] { player->_set_play(false); }, { main_thread_refusal("_set_play") } },
		{ "_get_play", [=] { player->_get_play(); }, { main_thread_refusal("_get_play", "false") } },
	};
}

#endif // VARLO_TESTS_SCENE_AUDIO_PLAYER_REFUSAL_ROWS_H
