/*************************************************************************/
/*  register_scene_types.h                                               */
/*************************************************************************/
// Start-up registration of the scene classes, their aliases and the
// scene-level resource formats.
#ifndef VARLO_SCENE_REGISTER_SCENE_TYPES_H
#define VARLO_SCENE_REGISTER_SCENE_TYPES_H

/// Registers every scene class with the type database.
void register_scene_types();
/// Undoes what register_scene_types set up.
void unregister_scene_types();

#endif // VARLO_SCENE_REGISTER_SCENE_TYPES_H
