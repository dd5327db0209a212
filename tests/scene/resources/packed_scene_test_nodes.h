/*************************************************************************/
/*  packed_scene_test_nodes.h                                            */
/*************************************************************************/
#ifndef VARLO_TESTS_SCENE_RESOURCES_PACKED_SCENE_TEST_NODES_H
#define VARLO_TESTS_SCENE_RESOURCES_PACKED_SCENE_TEST_NODES_H

// What the packed scene tests share: a node class with one property of each
// storage kind, a signal and a method to connect, a log of instancing
// notifications, the start-up the scene classes need, and a one-line-per-node
// description of a live tree to compare trees with.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/object_type_db.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"
#include "scene/scene_test_types.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace packed_scene_test {

inline std::string str(const String &p_s) {
	return p_s.utf8().get_data();
}

// NOTIFICATION_INSTANCED as it arrives: the node's name and how many
// connections its "hit" signal had by then.
inline std::vector<std::string> &instanced_log() {
	static std::vector<std::string> log;
	return log;
}

// Properties, all 0 by default:
//   "speed" REAL, stored when non-zero (519)
//   "count" INT, stored when non-zero (519)
//   "tag"   INT, stored when non-zero, never part of an instance state (1537)
//   "view"  INT, editor only: never stored (2)
class PackTestNode : public Node {
	OBJ_TYPE(PackTestNode, Node);

	double speed = 0;
	int count = 0;
	int tag = 0;
	int view = 0;

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_INSTANCED) {
			List<Connection> conns;
			get_signal_connection_list("hit", &conns);
			instanced_log().push_back(str(get_name()) + ":" + std::to_string(conns.size()));
		}
	}
	static void _bind_methods() {
		ObjectTypeDB::bind_method("set_speed", &PackTestNode::set_speed);
		ObjectTypeDB::bind_method("get_speed", &PackTestNode::get_speed);
		ObjectTypeDB::bind_method("set_count", &PackTestNode::set_count);
		ObjectTypeDB::bind_method("get_count", &PackTestNode::get_count);
		ObjectTypeDB::bind_method("set_tag", &PackTestNode::set_tag);
		ObjectTypeDB::bind_method("get_tag", &PackTestNode::get_tag);
		ObjectTypeDB::bind_method("set_view", &PackTestNode::set_view);
		ObjectTypeDB::bind_method("get_view", &PackTestNode::get_view);
		ObjectTypeDB::bind_method("on_hit", &PackTestNode::on_hit);
		ObjectTypeDB::add_signal(get_type_static(), MethodInfo("hit"));
		const String t = get_type_static();
		ObjectTypeDB::add_property(t, PropertyInfo(Variant::REAL, "speed", PROPERTY_HINT_NONE, "", 519), "set_speed", "get_speed");
		ObjectTypeDB::add_property(t, PropertyInfo(Variant::INT, "count", PROPERTY_HINT_NONE, "", 519), "set_count", "get_count");
		ObjectTypeDB::add_property(t, PropertyInfo(Variant::INT, "tag", PROPERTY_HINT_NONE, "", 1537), "set_tag", "get_tag");
		ObjectTypeDB::add_property(t, PropertyInfo(Variant::INT, "view", PROPERTY_HINT_NONE, "", 2), "set_view", "get_view");
	}

public:
	std::vector<std::string> hits; // what on_hit received, as text

	void set_speed(double p_v) { speed = p_v; }
	double get_speed() const { return speed; }
	void set_count(int p_v) { count = p_v; }
	int get_count() const { return count; }
	void set_tag(int p_v) { tag = p_v; }
	int get_tag() const { return tag; }
	void set_view(int p_v) { view = p_v; }
	int get_view() const { return view; }
	void on_hit(const Variant &p_arg) { hits.push_back(str(p_arg)); }
};

inline DVector<int> ints(std::initializer_list<int> p_items) {
	DVector<int> v;
	for (int i : p_items)
		v.push_back(i);
	return v;
}

inline DVector<String> strings(std::initializer_list<const char *> p_items) {
	DVector<String> v;
	for (const char *s : p_items)
		v.push_back(String(s));
	return v;
}

// The dictionary of the worked example: a root with one stored property and
// one group, a child owned by it, one connection from the child to the root
// with one bound argument.
inline Dictionary example_bundle() {
	Dictionary d;
	d["names"] = strings({ "Root", "PackTestNode", "speed", "grp", "Child", "on_hit", "hit" });
	Array values;
	values.push_back(5.0);
	values.push_back("bound");
	d["variants"] = values;
	d["node_count"] = 2;
	d["nodes"] = ints({ -1, -1, 1, 0, -1, 1, 2, 0, 1, 3, 0, 0, 1, 4, -1, 0, 0 });
	d["conn_count"] = 1;
	d["conns"] = ints({ 1, 0, 6, 5, 2, 1, 1 });
	d["version"] = 1;
	return d;
}

inline std::string join_ints(const DVector<int> &p_v) {
	std::string out;
	for (int i = 0; i < p_v.size(); i++)
		out += (i ? "," : "") + std::to_string(p_v[i]);
	return out;
}

// The whole dictionary as text, keys in the fixed order, with each value's
// type; a key the layout does not have is listed at the end.
inline std::string bundle_text(const Dictionary &p_d) {
	static const char *const keys[] = { "names", "variants", "node_count", "nodes", "conn_count", "conns", "version" };
	std::string out;
	int known = 0;
	for (const char *k : keys) {
		if (!p_d.has(k)) {
			out += std::string(k) + ":missing ";
			continue;
		}
		known++;
		Variant v = p_d[k];
		out += std::string(k) + ":" + str(Variant::get_type_name(v.get_type())) + "=";
		if (v.get_type() == Variant::INT_ARRAY)
			out += join_ints(v);
		else if (v.get_type() == Variant::STRING_ARRAY) {
			DVector<String> s = v;
			for (int i = 0; i < s.size(); i++)
				out += (i ? "," : "") + str(s[i]);
		} else if (v.get_type() == Variant::ARRAY) {
			Array a = v;
			for (int i = 0; i < a.size(); i++)
				out += (i ? "," : "") + str(Variant::get_type_name(a[i].get_type())) + ":" + str(a[i]);
		} else
			out += str(v);
		out += " ";
	}
	if (p_d.size() != known)
		out += "extra keys";
	return out;
}

// Registers the classes the scene tests make by name.
inline void register_test_types() {
	scene_test_register_node_types();
	ObjectTypeDB::register_type<PackedScene>();
	ObjectTypeDB::register_type<PackTestNode>();
}

// A node of p_type named p_name under p_parent (if any), owned by p_owner
// (if any).
template <class T = PackTestNode>
T *make_node(const char *p_name, Node *p_parent = nullptr, Node *p_owner = nullptr) {
	T *n = memnew(T);
	n->set_name(p_name);
	if (p_parent)
		p_parent->add_child(n);
	if (p_owner)
		n->set_owner(p_owner);
	return n;
}

// One line per node in pre-order: relative path, class, owner's path,
// stored properties, groups (sorted) with their persistent flag, outgoing
// connections (signal -> target path.method, flags, binds), and the
// file name when there is one.
inline void describe_into(Node *p_root, Node *p_node, std::string &r_out) {
	std::string line = str(String(p_root->get_path_to(p_node))) + " " + str(p_node->get_type());
	if (p_node->get_owner())
		line += " owner=" + str(String(p_root->get_path_to(p_node->get_owner())));
	List<PropertyInfo> props;
	p_node->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY)
			continue;
		Variant v = p_node->get(E->get().name);
		if (!v.is_zero())
			line += " " + str(E->get().name) + "=" + str(v);
	}
	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	std::vector<std::string> gs;
	for (List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next())
		gs.push_back(str(E->get().name) + (E->get().persistent ? "+" : "-"));
	std::sort(gs.begin(), gs.end());
	for (const std::string &g : gs)
		line += " [" + g + "]";
	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	for (List<MethodInfo>::Element *S = signals.front(); S; S = S->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(S->get().name, &conns);
		for (List<Object::Connection>::Element *E = conns.front(); E; E = E->next()) {
			const Object::Connection &c = E->get();
			Node *to = Object::cast_to<Node>(c.target);
			line += " {" + str(c.signal) + "->" + (to ? str(String(p_root->get_path_to(to))) : std::string("?")) + "." + str(c.method) + " f" + std::to_string(c.flags);
			for (int i = 0; i < c.binds.size(); i++)
				line += " " + str(c.binds[i]);
			line += "}";
		}
	}
	if (p_node->get_filename() != "")
		line += " file=" + str(p_node->get_filename());
	r_out += line + "\n";
	for (int i = 0; i < p_node->get_child_count(); i++)
		describe_into(p_root, p_node->get_child(i), r_out);
}

inline std::string describe(Node *p_root) {
	std::string out;
	describe_into(p_root, p_root, out);
	return out;
}

} // namespace packed_scene_test

#endif // VARLO_TESTS_SCENE_RESOURCES_PACKED_SCENE_TEST_NODES_H
