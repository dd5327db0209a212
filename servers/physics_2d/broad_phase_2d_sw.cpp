/*************************************************************************/
/*  broad_phase_2d_sw.cpp                                                */
/*************************************************************************/
#include "servers/physics_2d/broad_phase_2d_sw.h"

// Gives the broad phase interface its shared factory pointer, null until one is installed, and its
// destructor.
BroadPhase2DSW::CreateFunction BroadPhase2DSW::create_func = nullptr;

// Runs after the derived broad phase's own destructor body.
BroadPhase2DSW::~BroadPhase2DSW() {
}
