/*************************************************************************/
/*  main_loop.h                                                          */
/*************************************************************************/
#ifndef MAIN_LOOP_H
#define MAIN_LOOP_H

// The object the platform drives once per frame; the scene tree is one.

#include "core/object.h"

class MainLoop : public Object {
	OBJ_TYPE(MainLoop, Object);

public:
	MainLoop() {}
};

#endif // MAIN_LOOP_H
