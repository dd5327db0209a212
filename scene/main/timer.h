/*************************************************************************/
/*  timer.h                                                              */
/*************************************************************************/
#ifndef VARLO_SCENE_MAIN_TIMER_H
#define VARLO_SCENE_MAIN_TIMER_H

// A node that counts a period of game time down on the tree's idle frames
// and emits "timeout" when it runs out, once or repeatedly.
//
// Whether the timer runs is the node's idle-processing flag and nothing
// else, so pausing and leaving the tree stop the count the way they stop any
// processing. The countdown runs in double precision and a repeating timer
// carries its overshoot into the next period: the average rate follows the
// period even with uneven frames. At most one "timeout" per frame; a frame
// longer than the period is caught up on the following frames.

#include "scene/main/node.h"

class Timer : public Node {
	OBJ_TYPE(Timer, Node);

	float wait_time = 1.0; // seconds, always > 0
	bool one_shot = false;
	bool autostart = false;
	double time_left = -1.0; // -1 after stop and before the first start

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Refuses 0 and less (the period stays). A running countdown keeps going:
	// the new period applies from the next start or repeat.
	void set_wait_time(float p_time);
	float get_wait_time() const;

	void set_one_shot(bool p_one_shot);
	bool is_one_shot() const;

	// Start when the node becomes ready.
	void set_autostart(bool p_start);
	bool has_autostart() const;

	// Loads the full period and runs; on a running timer it restarts.
	void start();
	// Stops and clears autostart, so the timer does not start again when it
	// becomes ready in a tree once more.
	void stop();
	// Seconds to the next timeout while running, else 0.
	float get_time_left() const;

	Timer() {}
};

#endif // VARLO_SCENE_MAIN_TIMER_H
