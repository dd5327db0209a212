/*************************************************************************/
/*  register_types.h                                                     */
/*************************************************************************/
// The grid map module's classes: MeshLibrary (with its "gt" base
// extension) and GridMap.
#ifndef VARLO_MODULES_GRIDMAP_REGISTER_TYPES_H
#define VARLO_MODULES_GRIDMAP_REGISTER_TYPES_H

void register_gridmap_types();
// Nothing to undo: the class registry forgets the classes itself.
void unregister_gridmap_types();

#endif // VARLO_MODULES_GRIDMAP_REGISTER_TYPES_H
