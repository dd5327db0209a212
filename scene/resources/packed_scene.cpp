/*************************************************************************/
/*  packed_scene.cpp                                                     */
/*************************************************************************/
// The tables, their "_bundled" dictionary form and the class's bindings.
//
// A flattened node record is 7 + 2P + G integers: parent, owner, type, name,
// instance, P, P pairs (name, value), G, G group indices. A flattened
// connection record is 6 + B integers: from, to, signal, method, flags, B,
// B bind indices.
#include "scene/resources/packed_scene.h"

#include "core/array.h"
#include "core/dvector.h"
#include "core/object_type_db.h"
#include "scene/main/node.h"

void PackedScene::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("scn", get_type_static());
}

void PackedScene::clear() {
	names.clear();
	variants.clear();
	nodes.clear();
	connections.clear();
}

bool PackedScene::can_instance() const {
	return nodes.size() > 0;
}

/*************************************************************************/
/*  Writing "_bundled"                                                   */
/*************************************************************************/

Dictionary PackedScene::_get_bundled_scene() const {
	DVector<String> name_strings;
	name_strings.resize(names.size());
	{
		DVector<String>::Write w = name_strings.write();
		for (int i = 0; i < names.size(); i++)
			w[i] = names[i];
	}

	Array variant_array;
	variant_array.resize(variants.size());
	for (int i = 0; i < variants.size(); i++)
		variant_array[i] = variants[i];

	DVector<int> node_ints;
	for (int i = 0; i < nodes.size(); i++) {
		const NodeData &n = nodes[i];
		node_ints.push_back(n.parent);
		node_ints.push_back(n.owner);
		node_ints.push_back(n.type);
		node_ints.push_back(n.name);
		node_ints.push_back(n.instance);
		node_ints.push_back(n.properties.size());
		for (int j = 0; j < n.properties.size(); j++) {
			node_ints.push_back(n.properties[j].name);
			node_ints.push_back(n.properties[j].value);
		}
		node_ints.push_back(n.groups.size());
		for (int j = 0; j < n.groups.size(); j++)
			node_ints.push_back(n.groups[j]);
	}

	DVector<int> conn_ints;
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];
		conn_ints.push_back(c.from);
		conn_ints.push_back(c.to);
		conn_ints.push_back(c.signal);
		conn_ints.push_back(c.method);
		conn_ints.push_back(c.flags);
		conn_ints.push_back(c.binds.size());
		for (int j = 0; j < c.binds.size(); j++)
			conn_ints.push_back(c.binds[j]);
	}

	Dictionary d;
	d["names"] = name_strings;
	d["variants"] = variant_array;
	d["node_count"] = nodes.size();
	d["nodes"] = node_ints;
	d["conn_count"] = connections.size();
	d["conns"] = conn_ints;
	d["version"] = 1;
	return d;
}

/*************************************************************************/
/*  Reading "_bundled"                                                   */
/*************************************************************************/

namespace {

// A cursor over a flattened integer array that refuses to run past its end:
// the counts inside the records come from a file.
class PackedSceneIntReader {
	const int *data;
	int size;
	int pos = 0;

public:
	PackedSceneIntReader(const int *p_data, int p_size) :
			data(p_data), size(p_size) {}

	int left() const { return size - pos; }
	// False (r_value untouched) at the end.
	bool take(int &r_value) {
		if (pos >= size)
			return false;
		r_value = data[pos++];
		return true;
	}
	// A count of entries that each take p_width integers: false when it is
	// negative or more than what is left could hold.
	bool take_count(int p_width, int &r_count) {
		int c;
		if (!take(c) || c < 0 || c > left() / p_width)
			return false;
		r_count = c;
		return true;
	}
};

bool packed_scene_read_nodes(PackedSceneIntReader &p_reader, Vector<PackedScene::NodeData> &r_nodes) {
	for (int i = 0; i < r_nodes.size(); i++) {
		PackedScene::NodeData &n = r_nodes[i];
		int prop_count, group_count;
		if (!p_reader.take(n.parent) || !p_reader.take(n.owner) || !p_reader.take(n.type) || !p_reader.take(n.name) || !p_reader.take(n.instance))
			return false;
		if (!p_reader.take_count(2, prop_count) || n.properties.resize(prop_count) != OK)
			return false;
		for (int j = 0; j < prop_count; j++) {
			p_reader.take(n.properties[j].name);
			p_reader.take(n.properties[j].value);
		}
		if (!p_reader.take_count(1, group_count) || n.groups.resize(group_count) != OK)
			return false;
		for (int j = 0; j < group_count; j++)
			p_reader.take(n.groups[j]);
	}
	return true;
}

bool packed_scene_read_connections(PackedSceneIntReader &p_reader, Vector<PackedScene::ConnectionData> &r_conns) {
	for (int i = 0; i < r_conns.size(); i++) {
		PackedScene::ConnectionData &c = r_conns[i];
		int bind_count;
		if (!p_reader.take(c.from) || !p_reader.take(c.to) || !p_reader.take(c.signal) || !p_reader.take(c.method) || !p_reader.take(c.flags))
			return false;
		if (!p_reader.take_count(1, bind_count) || c.binds.resize(bind_count) != OK)
			return false;
		for (int j = 0; j < bind_count; j++)
			p_reader.take(c.binds[j]);
	}
	return true;
}

// Reads p_count records of at least p_min_width integers each from p_ints
// into r_records; false when the count is negative or the records do not fit.
template <class T, class F>
bool packed_scene_read_records(int p_count, const DVector<int> &p_ints, int p_min_width, Vector<T> &r_records, F p_read) {
	if (p_count < 0 || p_count > p_ints.size() / p_min_width)
		return false;
	if (r_records.resize(p_count) != OK)
		return false;
	if (p_count == 0)
		return true;
	DVector<int>::Read r = p_ints.read();
	PackedSceneIntReader reader(r.ptr(), p_ints.size());
	return p_read(reader, r_records);
}

} // namespace

void PackedScene::_set_bundled_scene(const Dictionary &p_dictionary) {
	const Dictionary &d = p_dictionary;
	ERR_FAIL_COND(!d.has("names"));
	ERR_FAIL_COND(!d.has("variants"));
	ERR_FAIL_COND(!d.has("node_count"));
	ERR_FAIL_COND(!d.has("nodes"));
	ERR_FAIL_COND(!d.has("conn_count"));
	ERR_FAIL_COND(!d.has("conns"));
	// "version" is written for readers to come and not read.

	// Everything is read aside first, so a refused dictionary changes nothing.
	Vector<StringName> new_names;
	{
		DVector<String> strings = d["names"];
		ERR_FAIL_COND(new_names.resize(strings.size()) != OK);
		DVector<String>::Read r = strings.read();
		for (int i = 0; i < strings.size(); i++)
			new_names[i] = StringName(r[i]);
	}

	Vector<Variant> new_variants;
	{
		Array values = d["variants"];
		ERR_FAIL_COND(new_variants.resize(values.size()) != OK);
		for (int i = 0; i < values.size(); i++)
			new_variants[i] = values[i];
	}

	Vector<NodeData> new_nodes;
	int node_count = d["node_count"];
	// The smallest node record is 7 integers, a connection record 6.
	bool nodes_ok = packed_scene_read_records(node_count, node_count ? DVector<int>(d["nodes"]) : DVector<int>(), 7, new_nodes, packed_scene_read_nodes);
	ERR_FAIL_COND(!nodes_ok);

	Vector<ConnectionData> new_connections;
	int conn_count = d["conn_count"];
	bool conns_ok = packed_scene_read_records(conn_count, conn_count ? DVector<int>(d["conns"]) : DVector<int>(), 6, new_connections, packed_scene_read_connections);
	ERR_FAIL_COND(!conns_ok);

	names = new_names;
	variants = new_variants;
	nodes = new_nodes;
	connections = new_connections;
}

/*************************************************************************/
/*  Bindings                                                             */
/*************************************************************************/

void PackedScene::_bind_methods() {
	ObjectTypeDB::bind_method("pack", &PackedScene::pack);
	ObjectTypeDB::bind_method("instance:Node", &PackedScene::instance, false);
	ObjectTypeDB::bind_method("can_instance", &PackedScene::can_instance);
	ObjectTypeDB::bind_method("_set_bundled_scene", &PackedScene::_set_bundled_scene);
	ObjectTypeDB::bind_method("_get_bundled_scene", &PackedScene::_get_bundled_scene);

	ObjectTypeDB::add_property(get_type_static(), PropertyInfo(Variant::DICTIONARY, "_bundled", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT), "_set_bundled_scene", "_get_bundled_scene");
}
