/*************************************************************************/
/*  register_module_types.cpp                                            */
/*************************************************************************/
#include "modules/register_module_types.h"

#include "modules/rivoduda/register_types.h"

void register_module_types() {
	// The grid map's registration joins here, before the script language's.
	register_rivoduda_types();
}

void unregister_module_types() {
	// Their removal joins here, in the same order (not reversed): the
	// grid map's does nothing and the script language's stands alone.
	unregister_rivoduda_types();
}
