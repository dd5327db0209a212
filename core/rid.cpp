/*************************************************************************/
/*  rid.cpp                                                              */
/*************************************************************************/
#include "core/rid.h"

// The process-wide id counter, private to this file. It starts at 1 already
// so that a program that never calls init_rid still gets valid, distinct ids
// (a count of 0 would make every conditional increment fail and hand out 0).
static SafeRefCount rid_counter = { 1 };

ID RID_OwnerBase::new_ID() {
	// The value before the atomic increment: 1, 2, 3... each exactly once.
	return (ID)rid_counter.refval();
}

void RID_OwnerBase::init_rid() {
	rid_counter.init(1);
}
