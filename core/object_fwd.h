/*************************************************************************/
/*  object_fwd.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_OBJECT_FWD_H
#define VARLO_CORE_OBJECT_FWD_H

// The names of the object model, for headers that only pass objects around
// by pointer or instance ID; object.h has the definitions.

#include <stdint.h>

class Object;

// Instance IDs: 32-bit, 0 means "no object", 1 is never given.
typedef uint32_t ObjectID;

#endif // VARLO_CORE_OBJECT_FWD_H
