/*************************************************************************/
/*  broad_phase_sw.cpp                                                   */
/*************************************************************************/
#include "servers/physics/broad_phase_sw.h"

// Defines the process-wide factory pointer, null until one is assigned, and the interface's
// out-of-line virtual destructor.
BroadPhaseSW::CreateFunction BroadPhaseSW::create_func = nullptr;

BroadPhaseSW::~BroadPhaseSW() {
}
