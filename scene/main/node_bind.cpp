/*************************************************************************/
/*  node_bind.cpp                                                        */
/*************************************************************************/
// Node's script-facing table: methods (by name only; a ":Class" suffix
// gives the class of the result), constants, signals and its one property,
// plus the Array-returning forms scripts call.

#include "scene/main/node.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

// Hands the node's children, groups and resource lookups to scripts as freshly built Arrays, and
// registers those builders beside the plain Node methods under script names. Binding starts with
// the methods, then files constants, signals and the pause mode property under the class name. The
// property names its setter and getter by their bound strings, so those strings have to agree.
// When a script passes an object where a bound method takes a Node, the Variant conversion at the
// end does the cast.
Array Node::_get_children() const {
	Array arr;
	const int count = data.children.size();
	// Sized once and filled by index. The result is a snapshot of the list, so a script can remove
	// children while looping over it; the nodes in it are the live ones, not copies.
	arr.resize(count);
	for (int i = 0; i < count; i++)
		arr[i] = data.children[i];
	return arr;
}

// The C++ form gives name and persistence for each group; scripts get the names alone. Groups the
// engine side adds show up too: after set_process(true) the result contains "idle_process".
Array Node::_get_groups() const {
	List<GroupInfo> groups;
	get_groups(&groups);
	Array arr;
	for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next())
		arr.push_back(E->get().name);
	return arr;
}

// The result always has two slots, node first and resource second, with nil for whichever was not
// found. A path that finds a node but no resource gives [node, nil], so scripts can index 0 and 1
// without checking the size.
Array Node::_get_node_and_resource(const NodePath &p_path) {
	Ref<Resource> res;
	Node *node = get_node_and_resource(p_path, res);
	Array result;
	if (node)
		result.push_back(node);
	else
		result.push_back(Variant());
	// The Variant in the array takes its own reference, which keeps the resource alive once the
	// local `res` is gone.
	if (res.is_valid())
		result.push_back(res);
	else
		result.push_back(Variant());
	return result;
}

void Node::_bind_methods() {
	ObjectTypeDB::bind_method("set_name", &Node::set_name);
	ObjectTypeDB::bind_method("get_name", &Node::get_name);
	ObjectTypeDB::bind_method("add_child", &Node::add_child);
	ObjectTypeDB::bind_method("remove_child", &Node::remove_child);
	ObjectTypeDB::bind_method("get_child_count", &Node::get_child_count);
	// This entry, get_groups and get_node_and_resource point at the Array builders above. The C++
	// forms of the last two hand results back through a List pointer or a Ref argument, which a
	// script call cannot receive.
	ObjectTypeDB::bind_method("get_children", &Node::_get_children);
	ObjectTypeDB::bind_method("get_child:Node", &Node::get_child);
	ObjectTypeDB::bind_method("has_node", &Node::has_node);
	ObjectTypeDB::bind_method("get_node:Node", &Node::get_node);
	ObjectTypeDB::bind_method("get_parent:Parent", &Node::get_parent);
	ObjectTypeDB::bind_method("has_node_and_resource", &Node::has_node_and_resource);
	ObjectTypeDB::bind_method("get_node_and_resource", &Node::_get_node_and_resource);
	ObjectTypeDB::bind_method("is_inside_tree", &Node::is_inside_tree);
	ObjectTypeDB::bind_method("is_a_parent_of", &Node::is_a_parent_of);
	ObjectTypeDB::bind_method("is_greater_than", &Node::is_greater_than);
	ObjectTypeDB::bind_method("get_path", &Node::get_path);
	ObjectTypeDB::bind_method("get_path_to", &Node::get_path_to);
	// The trailing value is the default for the last parameter: add_to_group("enemies") from a
	// script makes a non-persistent membership, which generate_instance_state leaves out.
	ObjectTypeDB::bind_method("add_to_group", &Node::add_to_group, false);
	ObjectTypeDB::bind_method("remove_from_group", &Node::remove_from_group);
	ObjectTypeDB::bind_method("is_in_group", &Node::is_in_group);
	ObjectTypeDB::bind_method("move_child", &Node::move_child);
	ObjectTypeDB::bind_method("get_groups", &Node::_get_groups);
	ObjectTypeDB::bind_method("raise", &Node::raise);
	ObjectTypeDB::bind_method("set_owner", &Node::set_owner);
	ObjectTypeDB::bind_method("get_owner:Node", &Node::get_owner);
	ObjectTypeDB::bind_method("remove_and_skip", &Node::remove_and_skip);
	ObjectTypeDB::bind_method("get_index", &Node::get_index);
	ObjectTypeDB::bind_method("print_tree", &Node::print_tree);
	ObjectTypeDB::bind_method("set_filename", &Node::set_filename);
	ObjectTypeDB::bind_method("get_filename", &Node::get_filename);
	ObjectTypeDB::bind_method("propagate_notification", &Node::propagate_notification);
	ObjectTypeDB::bind_method("set_fixed_process", &Node::set_fixed_process);
	ObjectTypeDB::bind_method("get_fixed_process_delta_time", &Node::get_fixed_process_delta_time);
	ObjectTypeDB::bind_method("is_fixed_processing", &Node::is_fixed_processing);
	ObjectTypeDB::bind_method("set_process", &Node::set_process);
	ObjectTypeDB::bind_method("get_process_delta_time", &Node::get_process_delta_time);
	ObjectTypeDB::bind_method("is_processing", &Node::is_processing);
	ObjectTypeDB::bind_method("set_process_input", &Node::set_process_input);
	ObjectTypeDB::bind_method("is_processing_input", &Node::is_processing_input);
	ObjectTypeDB::bind_method("set_process_unhandled_input", &Node::set_process_unhandled_input);
	ObjectTypeDB::bind_method("is_processing_unhandled_input", &Node::is_processing_unhandled_input);
	ObjectTypeDB::bind_method("set_process_unhandled_key_input", &Node::set_process_unhandled_key_input);
	ObjectTypeDB::bind_method("is_processing_unhandled_key_input", &Node::is_processing_unhandled_key_input);
	ObjectTypeDB::bind_method("set_pause_mode", &Node::set_pause_mode);
	ObjectTypeDB::bind_method("get_pause_mode", &Node::get_pause_mode);
	ObjectTypeDB::bind_method("can_process", &Node::can_process);
	ObjectTypeDB::bind_method("print_stray_nodes", &Node::_print_stray_nodes);
	ObjectTypeDB::bind_method("get_position_in_parent", &Node::get_position_in_parent);
	ObjectTypeDB::bind_method("get_tree:SceneTree", &Node::get_tree);
	ObjectTypeDB::bind_method("duplicate:Node", &Node::duplicate);
	// With the default false, replace_by(node) moves children and owners but copies no properties.
	ObjectTypeDB::bind_method("replace_by", &Node::replace_by, false);
	ObjectTypeDB::bind_method("get_viewport", &Node::get_viewport);
	// The script name differs from the C++ one. Deletion is only queued, so the node still exists
	// when the call returns.
	ObjectTypeDB::bind_method("queue_free", &Node::queue_delete);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_ENTER_TREE", NOTIFICATION_ENTER_TREE);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_EXIT_TREE", NOTIFICATION_EXIT_TREE);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_MOVED_IN_PARENT", NOTIFICATION_MOVED_IN_PARENT);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_READY", NOTIFICATION_READY);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_FIXED_PROCESS", NOTIFICATION_FIXED_PROCESS);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_PROCESS", NOTIFICATION_PROCESS);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_PARENTED", NOTIFICATION_PARENTED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_UNPARENTED", NOTIFICATION_UNPARENTED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_PAUSED", NOTIFICATION_PAUSED);
	ObjectTypeDB::bind_integer_constant(type, "NOTIFICATION_UNPAUSED", NOTIFICATION_UNPAUSED);
	ObjectTypeDB::bind_integer_constant(type, "PAUSE_MODE_INHERIT", PAUSE_MODE_INHERIT);
	ObjectTypeDB::bind_integer_constant(type, "PAUSE_MODE_STOP", PAUSE_MODE_STOP);
	ObjectTypeDB::bind_integer_constant(type, "PAUSE_MODE_PROCESS", PAUSE_MODE_PROCESS);

	// These signals carry no arguments. The enter_tree and exit_tree names must match the ones
	// node_lifecycle.cpp emits through SceneStringNames.
	ObjectTypeDB::add_signal(type, MethodInfo("renamed"));
	ObjectTypeDB::add_signal(type, MethodInfo("enter_tree"));
	ObjectTypeDB::add_signal(type, MethodInfo("exit_tree"));

	// The enum hint maps each entry to a number by its position, starting at 0, so
	// "Inherit,Stop,Process" has to keep the order of the PAUSE_MODE_* values.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "process/pause_mode", PROPERTY_HINT_ENUM, "Inherit,Stop,Process", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO), "set_pause_mode", "get_pause_mode");
}

// The Variant side of bound Node parameters lives here, with the class it
// casts to: the core cannot see Node.
Variant::operator Node *() const {
	// An object of another class comes out as null rather than as an error here, so bound methods
	// taking a Node have to check for null themselves, as replace_by does.
	return Object::cast_to<Node>(operator Object *());
}
