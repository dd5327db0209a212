/*************************************************************************/
/*  resource_preloader.h                                                 */
/*************************************************************************/
#ifndef VARLO_SCENE_MAIN_RESOURCE_PRELOADER_H
#define VARLO_SCENE_MAIN_RESOURCE_PRELOADER_H

// A node that holds resources under names. The set is a stored property of
// the node, so the resources are saved with the scene and loaded with it,
// and scripts fetch them by name at run time without loading anything.
//
// Stored form of "resources": [names (StringArray, ascending String order),
// resources (Array, element i belonging to name i)]. The sort keeps the file
// the same from one save to the next; the map itself iterates in the order
// of interned names, which varies between runs.

#include "core/map.h"
#include "core/resource.h"
#include "scene/main/node.h"

class ResourcePreloader : public Node {
	OBJ_TYPE(ResourcePreloader, Node);

	Map<StringName, Ref<Resource> > resources; // never holds a null reference

	// The stored form (see above); reading it clears the map first.
	void _set_resources(const Array &p_data);
	Array _get_resources() const;
	// Every name, in map order, for scripts.
	DVector<String> _get_resource_list() const;

protected:
	static void _bind_methods();

public:
	// Refuses a null resource. A taken name is not replaced: the resource
	// goes under the first free "name N" with N counting from 2.
	void add_resource(const StringName &p_name, const Ref<Resource> &p_resource);
	void remove_resource(const StringName &p_name);
	// Takes the entry out and adds it again under p_to_name (so a taken name
	// gives the numbered form).
	void rename_resource(const StringName &p_from_name, const StringName &p_to_name);
	bool has_resource(const StringName &p_name) const;
	// Null (reported) for an unknown name.
	Ref<Resource> get_resource(const StringName &p_name) const;
	// Appends every name, in map order.
	void get_resource_list(List<StringName> *p_list);

	ResourcePreloader() {}
};

#endif // VARLO_SCENE_MAIN_RESOURCE_PRELOADER_H
