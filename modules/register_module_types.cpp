/*************************************************************************/
/*  register_module_types.cpp                                            */
/*************************************************************************/
#include "modules/register_module_types.h"

#include "modules/gridmap/register_types.h"
#include "modules/rivoduda/register_types.h"

void register_module_types() {
	register_gridmap_types();
	register_rivoduda_types();
}

void unregister_module_types() {
	// The same order (not reversed): the script language's stands alone.
	unregister_gridmap_types();
	unregister_rivoduda_types();
}
