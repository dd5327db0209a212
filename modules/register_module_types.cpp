/*************************************************************************/
/*  register_module_types.cpp                                            */
/*************************************************************************/
#include "modules/register_module_types.h"

void register_module_types() {
	// The grid map's and then the script language's registration join here.
}

void unregister_module_types() {
	// Their removal joins here, in the same order (not reversed): the
	// grid map's does nothing and the script language's stands alone.
}
