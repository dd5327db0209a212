/*************************************************************************/
/*  real_path_unix.h                                                     */
/*************************************************************************/
#ifndef VARLO_DRIVERS_UNIX_REAL_PATH_UNIX_H
#define VARLO_DRIVERS_UNIX_REAL_PATH_UNIX_H

// What a path names once the system has followed its links. The file and
// directory classes keep a rooted object ("res://", "user://") inside its
// root with it: a check of the path's text alone lets a link inside the
// root ("res://assets" -> /home/someone) lead every operation out of it.
//
// The check and the use are separate system calls, so a link swapped in
// between by another process is not caught: this guards against the links
// a game's folders hold, not against a second program racing the game.

#include "core/ustring.h"

// A name from the system: UTF-8 when it is, else one byte per character.
String unix_decode_name(const char *p_name);

// The absolute path with links, "." and ".." resolved; empty when it does
// not exist.
String unix_real_path(const String &p_path);

// Whether p_path stays inside p_root once its links are followed; reports
// when it does not. Only a path whose text lies inside p_root (or inside
// the root's real path) is looked at: any other path passes, and so does
// every path while p_root is empty or names nothing. Of a path that does
// not exist yet, the deepest part that does is followed, and a link to
// nothing there fails (making the path would make the link's target).
// With p_follow_last false the last piece is not followed: removing or
// renaming a link acts on the link itself, inside the root.
bool unix_links_stay_inside(const String &p_root, const String &p_path, bool p_follow_last = true);

#endif // VARLO_DRIVERS_UNIX_REAL_PATH_UNIX_H
