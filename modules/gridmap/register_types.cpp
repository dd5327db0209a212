/*************************************************************************/
/*  register_types.cpp                                                   */
/*************************************************************************/
#include "modules/gridmap/register_types.h"

#include "core/object_type_db.h"
#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/mesh_library.h"

// Makes the grid map classes known to the engine's type registry, with "gt" registered as
// MeshLibrary's resource extension once that class is in; the matching unregister call does
// nothing.
void register_gridmap_types() {
	ObjectTypeDB::register_type<MeshLibrary>();
	ObjectTypeDB::add_resource_base_extension("gt", "MeshLibrary");
	ObjectTypeDB::register_type<GridMap>();
}

void unregister_gridmap_types() {
}
