/*************************************************************************/
/*  resource_path_localize.h                                             */
/*************************************************************************/
#ifndef RESOURCE_PATH_LOCALIZE_H
#define RESOURCE_PATH_LOCALIZE_H

// Private to the resource registries and their script-facing faces: the
// project's "res://" form of a path.
//
// The settings store gains localize_path together with its settings files,
// which wait for the binary value codec; detecting it keeps the registries
// building until then (a path is taken as it is meanwhile).

#include "core/globals.h"

#include <type_traits>

namespace resource_path_localize_detail {

template <class G, class = void>
struct HasLocalizePath : std::false_type {};
template <class G>
struct HasLocalizePath<G, std::void_t<decltype(std::declval<const G &>().localize_path(String()))> > : std::true_type {};

template <class G>
String localize(const String &p_path) {
	if constexpr (HasLocalizePath<G>::value) {
		G *globals = G::get_singleton();
		if (globals)
			return globals->localize_path(p_path);
	}
	return p_path;
}

} // namespace resource_path_localize_detail

// Globals::localize_path(p_path), or p_path while there is no store.
inline String resource_localize_path(const String &p_path) {
	return resource_path_localize_detail::localize<Globals>(p_path);
}

#endif // RESOURCE_PATH_LOCALIZE_H
