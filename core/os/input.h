/*************************************************************************/
/*  input.h                                                              */
/*************************************************************************/
#ifndef INPUT_H
#define INPUT_H

// The input state service (one instance, made by the platform and reached by
// scripts as the singleton "Input").

#include "core/object.h"

class Input : public Object {
	OBJ_TYPE(Input, Object);

	static Input *singleton;

public:
	// The service, or null while none exists.
	static Input *get_singleton() { return singleton; }

	Input();
	~Input();
};

#endif // INPUT_H
