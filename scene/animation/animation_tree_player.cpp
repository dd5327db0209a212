/*************************************************************************/
/*  animation_tree_player.cpp                                            */
/*************************************************************************/
// AnimationTreePlayer: the graph and its check, the per-kind settings, the
// stored "data" form and the registration; evaluation is in
// animation_tree_player_process.cpp. See animation_tree_player.h.
#include "scene/animation/animation_tree_player.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"

// ---- per-kind access ----

// A node of the given kind, or a report and a return.
#define ATP_GET_NODE(m_type, m_cast)               \
	ERR_FAIL_COND(!node_map.has(p_node));          \
	ERR_FAIL_COND(node_map[p_node]->type!=m_type); \
	m_cast *n = static_cast<m_cast *>(node_map[p_node]);

// The getter form gives back m_ret on failure and a const node otherwise. Like the form above, it
// expects the calling method's parameter to be called p_node, and it declares n in the caller's
// scope, so it fits once per method and not as the body of an unbraced if. The type test must stay
// ahead of the static_cast: casting a node to a kind it is not would be undefined behaviour.
#define ATP_GET_NODE_V(m_type, m_cast, m_ret)               \
	ERR_FAIL_COND_V(!node_map.has(p_node), m_ret);          \
	ERR_FAIL_COND_V(node_map[p_node]->type!=m_type, m_ret); \
	const m_cast *n = static_cast<const m_cast *>(node_map[p_node]);

// clang-format off
static const char *atp_type_names[AnimationTreePlayer::NODE_MAX] = {
	"output", "animation", "oneshot", "mix", "blend2", "blend3", "blend4", "timescale", "timeseek", "transition",
};
// clang-format on

// ---- the graph ----

void AnimationTreePlayer::add_node(NodeType p_type, const StringName &p_node) {
	// The output is made once, by the constructor, and is refused here, so a tree has a single end
	// point. A taken name is refused as well: overwriting its entry would lose the only owning
	// pointer to the old node.
	ERR_FAIL_COND(p_type == NODE_OUTPUT);
	ERR_FAIL_COND(node_map.has(p_node));

	NodeBase *n = nullptr;
	switch (p_type) {
		case NODE_ANIMATION:
			n = memnew(AnimationNode);
			break;
		case NODE_ONESHOT:
			n = memnew(OneShotNode);
			break;
		case NODE_MIX:
			n = memnew(MixNode);
			break;
		case NODE_BLEND2:
			n = memnew(Blend2Node);
			break;
		case NODE_BLEND3:
			n = memnew(Blend3Node);
			break;
		case NODE_BLEND4:
			n = memnew(Blend4Node);
			break;
		case NODE_TIMESCALE:
			n = memnew(TimeScaleNode);
			break;
		case NODE_TIMESEEK:
			n = memnew(TimeSeekNode);
			break;
		case NODE_TRANSITION:
			n = memnew(TransitionNode);
			break;
		default:
			// Leaves before the map is touched, so no null pointer gets in. The walks over
			// node_map dereference every entry without a test.
			return;
	}
	// The map now owns the node; remove_node and the destructor are where nodes are freed. No
	// graph check is needed, as the new node feeds no port yet and so cannot change what the
	// output reaches.
	node_map[p_node] = n;
}

bool AnimationTreePlayer::node_exists(const StringName &p_name) const {
	return node_map.has(p_name);
}

// Ports hold the name of their source, not a pointer, and an empty name marks a free port. To drop
// a node's outgoing link, the ports of all nodes are searched, since a node does not know whom it
// feeds. remove_node and connect both rely on this.
void AnimationTreePlayer::_clear_ports_naming(const StringName &p_node) {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node == p_node)
				nb->inputs[i].node = StringName();
		}
	}
}

Error AnimationTreePlayer::node_rename(const StringName &p_node, const StringName &p_new_name) {
	if (p_new_name == p_node)
		return OK;
	// An empty new name is refused below because it would read as a free port in whichever input
	// took it. The output keeps its name for good, as _check_graph starts its walk from out_name.
	ERR_FAIL_COND_V(!node_map.has(p_node), ERR_ALREADY_EXISTS);
	// The output's name is refused as such, before it counts as taken.
	ERR_FAIL_COND_V(p_new_name==StringName(), ERR_INVALID_DATA);
	ERR_FAIL_COND_V(p_node==out_name, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(p_new_name==out_name, ERR_INVALID_DATA);
	ERR_FAIL_COND_V(node_map.has(p_new_name), ERR_ALREADY_EXISTS);

	// Every port that named the node has to follow it. With "a" feeding port 1 of "mix1", renaming
	// "a" to "b" turns that port's source into "b"; a port left at "a" would make _cycle_test look
	// up a name that is no longer in the map.
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node == p_node)
				nb->inputs[i].node = p_new_name;
		}
	}
	// Only the pointer moves to the new key, so the node keeps its settings, position and inputs,
	// and the erase below drops the old key without freeing anything. The shape of the graph is
	// the same as before, so last_error still holds and no new check is run.
	node_map[p_new_name] = node_map[p_node];
	node_map.erase(p_node);
	return OK;
}

AnimationTreePlayer::NodeType AnimationTreePlayer::node_get_type(const StringName &p_node) const {
	// An unknown name also yields NODE_OUTPUT, after the error report. A caller that must tell the
	// two apart asks node_exists first.
	ERR_FAIL_COND_V(!node_map.has(p_node), NODE_OUTPUT);
	return node_map[p_node]->type;
}

int AnimationTreePlayer::node_get_input_count(const StringName &p_node) const {
	// Here -1 stands for an unknown node, while 0 is a real count for a node without ports.
	ERR_FAIL_COND_V(!node_map.has(p_node), -1);
	return node_map[p_node]->inputs.size();
}

StringName AnimationTreePlayer::node_get_input_source(const StringName &p_node, int p_input) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), StringName());
	// An empty result is also the normal answer for a free port, so only the error report tells a
	// bad index from an unconnected input.
	ERR_FAIL_INDEX_V(p_input, node_map[p_node]->inputs.size(), StringName());
	return node_map[p_node]->inputs[p_input].node;
}

void AnimationTreePlayer::node_set_pos(const StringName &p_node, const Vector2 &p_pos) {
	ERR_FAIL_COND(!node_map.has(p_node));
	node_map[p_node]->pos = p_pos;
}

Vector2 AnimationTreePlayer::node_get_pos(const StringName &p_node) const {
	ERR_FAIL_COND_V(!node_map.has(p_node), Point2());
	return node_map[p_node]->pos;
}

void AnimationTreePlayer::remove_node(const StringName &p_node) {
	ERR_FAIL_COND(!node_map.has(p_node));
	ERR_FAIL_COND(p_node == out_name);

	// The order matters: ports naming the node are freed first, then the node goes, then the graph
	// is checked. If a port still held the name, _cycle_test would fail its lookup. Nodes that fed
	// the removed one stay in the map, loose, because their link lived in its inputs.
	_clear_ports_naming(p_node);
	memdelete(node_map[p_node]);
	node_map.erase(p_node);
	_check_graph();
	dirty_caches = true;
}

// Walks depth first from a node through its inputs, marking each node it enters. As a node feeds
// one port at most, coming to a marked node again means the walk has gone round a loop. The first
// trouble met ends the walk and is the one reported: with a mix node whose port 0 is complete and
// port 1 free, port 0 returns CONNECT_OK and port 1 then gives CONNECT_INCOMPLETE.
AnimationTreePlayer::ConnectError AnimationTreePlayer::_cycle_test(const StringName &p_at_node) {
	ERR_FAIL_COND_V(!node_map.has(p_at_node), CONNECT_INCOMPLETE);
	NodeBase *nb = node_map[p_at_node];
	if (nb->cycletest)
		return CONNECT_CYCLE;
	nb->cycletest = true;
	for (int i = 0; i < nb->inputs.size(); i++) {
		if (nb->inputs[i].node == StringName())
			return CONNECT_INCOMPLETE;
		ConnectError _err = _cycle_test(nb->inputs[i].node);
		// Relies on CONNECT_OK being the zero value of the enum; any other result goes straight up
		// to _check_graph.
		if (_err)
			return _err;
	}
	return CONNECT_OK;
}

// The marks must be cleared on all nodes first. _cycle_test sets them and does not take them back,
// so marks from the previous check would be read as a cycle. Only what feeds the output is walked:
// a loose node with free ports does not make the graph incomplete.
void AnimationTreePlayer::_check_graph() {
	for (Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next())
		E->get()->cycletest = false;
	last_error = _cycle_test(out_name);
}

// Links the source into the port and then judges the graph as a whole, so OK means that everything
// under the output is complete, not merely that this link was made. When building a tree link by
// link, ERR_UNCONFIGURED is the usual answer until the last free port is filled. In C++ this name
// hides the signal connect of Object, so an unqualified call within this class means the graph.
Error AnimationTreePlayer::connect(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) {
	ERR_FAIL_COND_V(!node_map.has(p_src_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!node_map.has(p_dst_node), ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_src_node==p_dst_node, ERR_INVALID_PARAMETER);

	NodeBase *dst = node_map[p_dst_node];
	ERR_FAIL_INDEX_V(p_dst_input, dst->inputs.size(), ERR_INVALID_PARAMETER);

	// A node feeds one port at most: the graph stays a tree.
	_clear_ports_naming(p_src_node);
	// Written after the clearing above, since the source may already sit in this very port and
	// would otherwise be wiped again. A different source that held the port is replaced and
	// becomes loose.
	dst->inputs[p_dst_input].node = p_src_node;

	_check_graph();
	// The link is kept whatever the check says; neither error takes it back. _set_data depends on
	// that when it restores links one after another.
	if (last_error == CONNECT_INCOMPLETE)
		return ERR_UNCONFIGURED;
	if (last_error == CONNECT_CYCLE)
		return ERR_CYCLIC_LINK;
	dirty_caches = true;
	return OK;
}

bool AnimationTreePlayer::is_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const {
	ERR_FAIL_COND_V(!node_map.has(p_src_node), false);
	ERR_FAIL_COND_V(!node_map.has(p_dst_node), false);
	ERR_FAIL_COND_V(p_src_node==p_dst_node, false);
	NodeBase *dst = node_map[p_dst_node];
	// A port out of range is simply not connected and gives a quiet false, whereas unknown nodes,
	// or the same node on both ends, are reported as errors.
	if (p_dst_input < 0 || p_dst_input >= dst->inputs.size())
		return false;
	return dst->inputs[p_dst_input].node == p_src_node;
}

void AnimationTreePlayer::disconnect(const StringName &p_node, int p_input) {
	ERR_FAIL_COND(!node_map.has(p_node));
	NodeBase *dst = node_map[p_node];
	ERR_FAIL_INDEX(p_input, dst->inputs.size());
	// Freeing the port is all it takes to cut the link. The former source stays in the map with
	// its own inputs intact and can be connected elsewhere.
	dst->inputs[p_input].node = StringName();
	last_error = CONNECT_INCOMPLETE;
	dirty_caches = true;
}

// Gives one entry per filled port; free ports are left out. Entries are appended, so a list that
// already holds something keeps it.
void AnimationTreePlayer::get_connection_list(List<Connection> *p_connections) const {
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *nb = E->get();
		for (int i = 0; i < nb->inputs.size(); i++) {
			if (nb->inputs[i].node != StringName()) {
				Connection c;
				c.src_node = nb->inputs[i].node;
				c.dst_node = E->key();
				c.dst_input = i;
				p_connections->push_back(c);
			}
		}
	}
}

void AnimationTreePlayer::get_node_list(List<StringName> *p_node_list) const {
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next())
		p_node_list->push_back(E->key());
}

// The form bound for scripts as get_node_list: it copies the names into an array type that can be
// returned as a value, where get_node_list itself fills a caller's list.
DVector<String> AnimationTreePlayer::_get_node_list() {
	List<StringName> nl;
	get_node_list(&nl);
	DVector<String> ret;
	for (List<StringName>::Element *E = nl.front(); E; E = E->next())
		ret.push_back(E->get());
	return ret;
}

AnimationTreePlayer::ConnectError AnimationTreePlayer::get_last_error() const {
	return last_error;
}

// ---- per-kind settings ----

void AnimationTreePlayer::animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation) {
	ATP_GET_NODE(NODE_ANIMATION, AnimationNode);
	n->animation = p_animation;
	// The new animation may have other tracks than the old one, so whatever was cached for the
	// former tracks has to be made anew.
	dirty_caches = true;
}

Ref<Animation> AnimationTreePlayer::animation_node_get_animation(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ANIMATION, AnimationNode, Ref<Animation>());
	return n->animation;
}

void AnimationTreePlayer::animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation) {
	ATP_GET_NODE(NODE_ANIMATION, AnimationNode);
	// The name is kept even while no master is set. In that case _update_sources runs later, from
	// set_master_player or on NOTIFICATION_READY, so the name and the master may be given in
	// either order.
	n->from = p_master_animation;
	dirty_caches = true;
	if (master != NodePath())
		_update_sources();
}

String AnimationTreePlayer::animation_node_get_master_animation(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ANIMATION, AnimationNode, String());
	return n->from;
}

void AnimationTreePlayer::oneshot_node_set_fadein_time(const StringName &p_node, float p_time) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->fade_in = p_time;
}

float AnimationTreePlayer::oneshot_node_get_fadein_time(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, 0);
	return n->fade_in;
}

void AnimationTreePlayer::oneshot_node_set_fadeout_time(const StringName &p_node, float p_time) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->fade_out = p_time;
}

float AnimationTreePlayer::oneshot_node_get_fadeout_time(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, 0);
	return n->fade_out;
}

void AnimationTreePlayer::oneshot_node_set_mix_mode(const StringName &p_node, bool p_mix) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->mix = p_mix;
}

bool AnimationTreePlayer::oneshot_node_get_mix_mode(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, false);
	return n->mix;
}

void AnimationTreePlayer::oneshot_node_set_autorestart(const StringName &p_node, bool p_active) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->autorestart = p_active;
}

bool AnimationTreePlayer::oneshot_node_has_autorestart(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, false);
	return n->autorestart;
}

void AnimationTreePlayer::oneshot_node_set_autorestart_delay(const StringName &p_node, float p_time) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->autorestart_delay = p_time;
}

float AnimationTreePlayer::oneshot_node_get_autorestart_delay(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, 0);
	return n->autorestart_delay;
}

void AnimationTreePlayer::oneshot_node_set_autorestart_random_delay(const StringName &p_node, float p_time) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->autorestart_random_delay = p_time;
}

float AnimationTreePlayer::oneshot_node_get_autorestart_random_delay(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, 0);
	return n->autorestart_random_delay;
}

// Raises start along with active, also when the node is already active. oneshot_node_is_active
// reads active alone, so it answers true right after this call, before any frame has been
// processed.
void AnimationTreePlayer::oneshot_node_start(const StringName &p_node) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->active = true;
	n->start = true;
}

void AnimationTreePlayer::oneshot_node_stop(const StringName &p_node) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	n->active = false;
}

bool AnimationTreePlayer::oneshot_node_is_active(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, false);
	return n->active;
}

void AnimationTreePlayer::oneshot_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable) {
	ATP_GET_NODE(NODE_ONESHOT, OneShotNode);
	// The filter works by presence: a path counts as filtered when it is a key at all. Disabling
	// therefore erases the entry; storing false would still satisfy has() and would still be
	// listed and saved by atp_filter_paths. The blend2 filter follows the same rule.
	if (p_enable)
		n->filter[p_filter] = true;
	else
		n->filter.erase(p_filter);
}

bool AnimationTreePlayer::oneshot_node_is_path_filtered(const StringName &p_node, const NodePath &p_path) const {
	ATP_GET_NODE_V(NODE_ONESHOT, OneShotNode, false);
	return n->filter.has(p_path);
}

static void atp_filter_paths(const HashMap<NodePath, bool> &p_filter, List<NodePath> *r_paths) {
	const NodePath *k = nullptr;
	// next() given null yields the first key and, after the last one, returns null, which ends the
	// loop. Paths come in the order of the hash table, not in the order they were added.
	while ((k = p_filter.next(k)))
		r_paths->push_back(*k);
}

void AnimationTreePlayer::oneshot_node_set_get_filtered_paths(const StringName &p_node, List<NodePath> *r_paths) const {
	// The method returns nothing, so the plain macro is used, with a const type as the cast to
	// keep the node read-only.
	ATP_GET_NODE(NODE_ONESHOT, const OneShotNode);
	atp_filter_paths(n->filter, r_paths);
}

void AnimationTreePlayer::mix_node_set_amount(const StringName &p_node, float p_amount) {
	ATP_GET_NODE(NODE_MIX, MixNode);
	// Amounts are kept as given; neither this setter nor those of blend2, blend3, blend4 and
	// timescale put a range on them. Unlike a change of animation, they leave dirty_caches alone.
	n->amount = p_amount;
}

float AnimationTreePlayer::mix_node_get_amount(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_MIX, MixNode, 0);
	return n->amount;
}

void AnimationTreePlayer::blend2_node_set_amount(const StringName &p_node, float p_amount) {
	ATP_GET_NODE(NODE_BLEND2, Blend2Node);
	n->value = p_amount;
}

float AnimationTreePlayer::blend2_node_get_amount(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_BLEND2, Blend2Node, 0);
	return n->value;
}

void AnimationTreePlayer::blend2_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable) {
	ATP_GET_NODE(NODE_BLEND2, Blend2Node);
	// Paths are matched by the whole NodePath used as key, so the path must be disabled with the
	// same path it was enabled with.
	if (p_enable)
		n->filter[p_filter] = true;
	else
		n->filter.erase(p_filter);
}

bool AnimationTreePlayer::blend2_node_is_path_filtered(const StringName &p_node, const NodePath &p_path) const {
	ATP_GET_NODE_V(NODE_BLEND2, Blend2Node, false);
	return n->filter.has(p_path);
}

void AnimationTreePlayer::blend2_node_set_get_filtered_paths(const StringName &p_node, List<NodePath> *r_paths) const {
	ATP_GET_NODE(NODE_BLEND2, const Blend2Node);
	atp_filter_paths(n->filter, r_paths);
}

void AnimationTreePlayer::blend3_node_set_amount(const StringName &p_node, float p_amount) {
	ATP_GET_NODE(NODE_BLEND3, Blend3Node);
	n->value = p_amount;
}

float AnimationTreePlayer::blend3_node_get_amount(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_BLEND3, Blend3Node, 0);
	return n->value;
}

void AnimationTreePlayer::blend4_node_set_amount(const StringName &p_node, const Vector2 &p_amount) {
	ATP_GET_NODE(NODE_BLEND4, Blend4Node);
	// The only blend amount with two parts; _get_data stores both together as one Vector2 under
	// the same "blend" key that blend2 and blend3 use for a float.
	n->value = p_amount;
}

Vector2 AnimationTreePlayer::blend4_node_get_amount(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_BLEND4, Blend4Node, Vector2());
	return n->value;
}

void AnimationTreePlayer::timescale_node_set_scale(const StringName &p_node, float p_scale) {
	ATP_GET_NODE(NODE_TIMESCALE, TimeScaleNode);
	n->scale = p_scale;
}

float AnimationTreePlayer::timescale_node_get_scale(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_TIMESCALE, TimeScaleNode, 0);
	return n->scale;
}

void AnimationTreePlayer::timeseek_node_seek(const StringName &p_node, float p_pos) {
	ATP_GET_NODE(NODE_TIMESEEK, TimeSeekNode);
	// Only notes the wanted position on the node. It is momentary state, so _get_data writes
	// nothing for this kind beyond the common fields.
	n->seek_pos = p_pos;
}

void AnimationTreePlayer::transition_node_set_input_count(const StringName &p_node, int p_inputs) {
	ATP_GET_NODE(NODE_TRANSITION, TransitionNode);
	// At least one port must remain, or the clamp below would set current to -1. Going from four
	// ports to two with current 3 and prev 2 leaves current at 1 and prev at -1, which stands for
	// no port fading out.
	ERR_FAIL_COND(p_inputs<1);
	n->inputs.resize(p_inputs);
	// inputs and input_data are always resized together here and shortened together in
	// transition_node_delete_input, so an index valid for one is valid for the other.
	n->input_data.resize(p_inputs);
	// Ports that went away cannot stay current or fading.
	if (n->current >= p_inputs)
		n->current = p_inputs - 1;
	if (n->prev >= p_inputs)
		n->prev = -1;
	// The count alone can change the verdict: added ports start free and make a reachable node
	// incomplete, while cutting off the only free ports can complete it.
	_check_graph();
}

int AnimationTreePlayer::transition_node_get_input_count(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_TRANSITION, TransitionNode, 0);
	return n->inputs.size();
}

void AnimationTreePlayer::transition_node_delete_input(const StringName &p_node, int p_input) {
	ATP_GET_NODE(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_INDEX(p_input, n->inputs.size());
	// The last port is kept without a report, in line with the minimum of one in
	// transition_node_set_input_count.
	if (n->inputs.size() <= 1)
		return;
	// Removal moves the later ports down by one, each with its source. input_data is cut at the
	// same index so that every auto_advance flag stays with its port.
	n->inputs.remove(p_input);
	n->input_data.remove(p_input);
	if (n->current >= n->inputs.size())
		n->current = n->inputs.size() - 1;
	if (n->prev >= n->inputs.size())
		n->prev = -1;
	_check_graph();
}

void AnimationTreePlayer::transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance) {
	ATP_GET_NODE(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_INDEX(p_input, n->input_data.size());
	n->input_data[p_input].auto_advance = p_auto_advance;
}

bool AnimationTreePlayer::transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const {
	ATP_GET_NODE_V(NODE_TRANSITION, TransitionNode, false);
	ERR_FAIL_INDEX_V(p_input, n->inputs.size(), false);
	return n->input_data[p_input].auto_advance;
}

void AnimationTreePlayer::transition_node_set_xfade_time(const StringName &p_node, float p_time) {
	ATP_GET_NODE(NODE_TRANSITION, TransitionNode);
	n->xfade = p_time;
}

float AnimationTreePlayer::transition_node_get_xfade_time(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_TRANSITION, TransitionNode, 0);
	return n->xfade;
}

void AnimationTreePlayer::transition_node_set_current(const StringName &p_node, int p_current) {
	ATP_GET_NODE(NODE_TRANSITION, TransitionNode);
	ERR_FAIL_INDEX(p_current, n->inputs.size());
	// Choosing the port that is already current changes nothing; without this return the port
	// would become its own prev and a fade from itself to itself would begin.
	if (n->current == p_current)
		return;
	// prev must take the old value before current is overwritten. Only one outgoing port is
	// remembered: with xfade 0.5, going from port 0 to 1 and shortly after to 2 leaves prev at 1
	// with a full 0.5 to fade, and port 0 is dropped from the fade at once.
	n->prev = n->current;
	n->prev_xfading = n->xfade;
	n->current = p_current;
}

int AnimationTreePlayer::transition_node_get_current(const StringName &p_node) const {
	ATP_GET_NODE_V(NODE_TRANSITION, TransitionNode, -1);
	return n->current;
}

// ---- player-wide settings ----

void AnimationTreePlayer::set_active(bool p_active) {
	active = p_active;
	// Processing follows the flag, so an inactive player gets no NOTIFICATION_PROCESS and spends
	// no time per frame.
	set_process(active);
}

bool AnimationTreePlayer::is_active() const {
	return active;
}

void AnimationTreePlayer::set_base_path(const NodePath &p_path) {
	base_path = p_path;
	recompute_caches();
}

NodePath AnimationTreePlayer::get_base_path() const {
	return base_path;
}

void AnimationTreePlayer::set_master_player(const NodePath &p_path) {
	// The same path again is no change and skips both the source update and the cache flag.
	// _set_data may well pass the path that is already set.
	if (p_path == master)
		return;
	master = p_path;
	// The animation nodes refer to the master's animations by name, so a new master means going
	// through their sources again before the caches are rebuilt from them.
	_update_sources();
	recompute_caches();
}

NodePath AnimationTreePlayer::get_master_player() const {
	return master;
}

void AnimationTreePlayer::reset() {
	// Only a request is stored, so calling it several times before it is taken up has the same
	// effect as calling it once.
	reset_request = true;
}

void AnimationTreePlayer::recompute_caches() {
	// Nothing is rebuilt on the spot. A series of changes merely raises the same flag again.
	dirty_caches = true;
}

void AnimationTreePlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY: {
			// Paths set while the scene was being loaded may have pointed to nodes that were not
			// in the tree yet, so the caches and the master's sources are taken afresh once the
			// node is ready.
			dirty_caches = true;
			if (master != NodePath())
				_update_sources();
		} break;
		case NOTIFICATION_PROCESS: {
			_process_animation(get_process_delta_time());
		} break;
	}
}

// ---- the stored form ----

Dictionary AnimationTreePlayer::_get_data() const {
	Dictionary data;
	Array nodes;
	for (const Map<StringName, NodeBase *>::Element *E = node_map.front(); E; E = E->next()) {
		NodeBase *n = E->get();
		Dictionary node;
		node["id"] = String(E->key());
		node["pos"] = n->pos;
		// The type is stored by name, found by using the enum value as an index, so the table has
		// to keep the order of NodeType. _set_data searches the same table: changing an entry
		// makes data stored under the old name fail to load.
		node["type"] = atp_type_names[n->type];

		switch (n->type) {
			case NODE_OUTPUT:
				break;
			case NODE_ANIMATION: {
				const AnimationNode *an = static_cast<const AnimationNode *>(n);
				// Either the name or the animation is stored, never both, and _set_data checks for
				// "from" first. With no master set, a name would have nothing to refer to, so the
				// animation itself is written even if the node also has a name.
				if (master != NodePath() && an->from != "")
					node["from"] = an->from;
				else
					node["animation"] = an->animation;
			} break;
			case NODE_ONESHOT: {
				const OneShotNode *osn = static_cast<const OneShotNode *>(n);
				node["fade_in"] = osn->fade_in;
				node["fade_out"] = osn->fade_out;
				node["mix"] = osn->mix;
				node["autorestart"] = osn->autorestart;
				node["autorestart_delay"] = osn->autorestart_delay;
				node["autorestart_random_delay"] = osn->autorestart_random_delay;
				List<NodePath> paths;
				atp_filter_paths(osn->filter, &paths);
				Array filters;
				for (List<NodePath>::Element *F = paths.front(); F; F = F->next())
					filters.push_back(F->get());
				// A plain array of paths is enough, because an entry in the filter always means
				// enabled.
				node["filter"] = filters;
			} break;
			case NODE_MIX:
				node["mix"] = static_cast<const MixNode *>(n)->amount;
				break;
			case NODE_BLEND2: {
				const Blend2Node *bn = static_cast<const Blend2Node *>(n);
				node["blend"] = bn->value;
				List<NodePath> paths;
				atp_filter_paths(bn->filter, &paths);
				Array filters;
				for (List<NodePath>::Element *F = paths.front(); F; F = F->next())
					filters.push_back(F->get());
				node["filter"] = filters;
			} break;
			case NODE_BLEND3:
				node["blend"] = static_cast<const Blend3Node *>(n)->value;
				break;
			case NODE_BLEND4:
				node["blend"] = static_cast<const Blend4Node *>(n)->value;
				break;
			case NODE_TIMESCALE:
				node["scale"] = static_cast<const TimeScaleNode *>(n)->scale;
				break;
			case NODE_TIMESEEK:
				break;
			case NODE_TRANSITION: {
				const TransitionNode *tn = static_cast<const TransitionNode *>(n);
				node["xfade"] = tn->xfade;
				Array transitions;
				// One dictionary per port, even when auto_advance is false: the length of this
				// array is the only record of the port count. The current port and a running fade
				// are not stored.
				for (int i = 0; i < tn->input_data.size(); i++) {
					Dictionary d;
					d["auto_advance"] = tn->input_data[i].auto_advance;
					transitions.push_back(d);
				}
				node["transitions"] = transitions;
			} break;
			default:
				break;
		}
		nodes.push_back(node);
	}
	data["nodes"] = nodes;

	List<Connection> connections;
	get_connection_list(&connections);
	// The links form a flat array, three items each: source, destination, port. "a" feeding port 1
	// of "mix1" is stored as "a", "mix1", 1.
	Array connections_arr;
	for (List<Connection>::Element *E = connections.front(); E; E = E->next()) {
		connections_arr.push_back(String(E->get().src_node));
		connections_arr.push_back(String(E->get().dst_node));
		connections_arr.push_back(E->get().dst_input);
	}
	data["connections"] = connections_arr;
	data["active"] = active;
	data["master"] = master;
	return data;
}

// Restores in the order the checks demand: nodes with their settings and port counts first, then
// the links, then the active flag and the master. connect needs both ends to exist and the port to
// be in range, so links cannot be made while nodes are still being read.
bool AnimationTreePlayer::_set_data(const Dictionary &p_data) {
	Array nodes = p_data.has("nodes") ? Array(p_data["nodes"]) : Array();
	for (int i = 0; i < nodes.size(); i++) {
		Dictionary node = nodes[i];
		StringName id = node.has("id") ? String(node["id"]) : String();
		Point2 pos = node.has("pos") ? Point2(node["pos"]) : Point2();
		String type = node.has("type") ? String(node["type"]) : String();

		// NODE_MAX serves as "not found". An unknown type name ends the load with false, and the
		// nodes read before it stay in the graph.
		NodeType nt = NODE_MAX;
		for (int j = 0; j < NODE_MAX; j++) {
			if (type == atp_type_names[j]) {
				nt = NodeType(j);
				break;
			}
		}
		ERR_FAIL_COND_V(nt==NODE_MAX, false);

		// The output already exists from the constructor, so only its position is taken from the
		// data. Its stored id still matches, since node_rename refuses to rename it.
		if (nt != NODE_OUTPUT)
			add_node(nt, id);
		node_set_pos(id, pos);

		switch (nt) {
			case NODE_ANIMATION: {
				if (node.has("from"))
					animation_node_set_master_animation(id, node["from"]);
				else
					animation_node_set_animation(id, node.has("animation") ? Ref<Animation>(node["animation"]) : Ref<Animation>());
			} break;
			case NODE_ONESHOT: {
				oneshot_node_set_fadein_time(id, node["fade_in"]);
				oneshot_node_set_fadeout_time(id, node["fade_out"]);
				oneshot_node_set_mix_mode(id, node["mix"]);
				oneshot_node_set_autorestart(id, node["autorestart"]);
				oneshot_node_set_autorestart_delay(id, node["autorestart_delay"]);
				oneshot_node_set_autorestart_random_delay(id, node["autorestart_random_delay"]);
				Array filters = node.has("filter") ? Array(node["filter"]) : Array();
				for (int k = 0; k < filters.size(); k++)
					oneshot_node_set_filter_path(id, filters[k], true);
			} break;
			case NODE_MIX:
				mix_node_set_amount(id, node["mix"]);
				break;
			case NODE_BLEND2: {
				blend2_node_set_amount(id, node["blend"]);
				Array filters = node.has("filter") ? Array(node["filter"]) : Array();
				for (int k = 0; k < filters.size(); k++)
					blend2_node_set_filter_path(id, filters[k], true);
			} break;
			case NODE_BLEND3:
				blend3_node_set_amount(id, node["blend"]);
				break;
			case NODE_BLEND4:
				blend4_node_set_amount(id, node["blend"]);
				break;
			case NODE_TIMESCALE:
				timescale_node_set_scale(id, node["scale"]);
				break;
			case NODE_TRANSITION: {
				transition_node_set_xfade_time(id, node["xfade"]);
				Array transitions = node.has("transitions") ? Array(node["transitions"]) : Array();
				// Has to come before the flags and the links, because both check the port index
				// against this count. An empty or missing array asks for 0 ports, which is refused
				// with a report, and the node keeps the count it was made with.
				transition_node_set_input_count(id, transitions.size());
				for (int x = 0; x < transitions.size(); x++) {
					Dictionary d = transitions[x];
					transition_node_set_input_auto_advance(id, x, d.has("auto_advance") && bool(d["auto_advance"]));
				}
			} break;
			default:
				break;
		}
	}

	Array connections = p_data.has("connections") ? Array(p_data["connections"]) : Array();
	// Links come in threes, so any remainder means the array is damaged, and no link is made from
	// it.
	ERR_FAIL_COND_V(connections.size()%3, false);
	// The result of connect is left unused on purpose of the sequence: until the last link is in,
	// it answers ERR_UNCONFIGURED although each link has been stored. For seven links, the indices
	// read run from 0 to 20.
	for (int i = 0; i < connections.size() / 3; i++)
		connect(String(connections[i * 3 + 0]), String(connections[i * 3 + 1]), connections[i * 3 + 2]);

	set_active(p_data.has("active") && bool(p_data["active"]));
	// Comes after the nodes so that _update_sources finds every "from" name in place. If the
	// master already had this path, the call returns at once, but then
	// animation_node_set_master_animation has run _update_sources for each name above.
	set_master_player(p_data.has("master") ? NodePath(p_data["master"]) : NodePath());
	return true;
}

bool AnimationTreePlayer::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == StringName("base_path")) {
		set_base_path(p_value);
		return true;
	}
	if (p_name == StringName("master_player")) {
		set_master_player(p_value);
		return true;
	}
	if (p_name != StringName("data"))
		return false;
	// The outcome of the load becomes the outcome of the property, so data with an unknown node
	// type or a broken link array is reported as not set.
	return _set_data(p_value);
}

bool AnimationTreePlayer::_get(const StringName &p_name, Variant &r_ret) const {
	if (p_name == StringName("base_path")) {
		r_ret = base_path;
		return true;
	}
	if (p_name == StringName("master_player")) {
		r_ret = master;
		return true;
	}
	if (p_name == StringName("data")) {
		r_ret = _get_data();
		return true;
	}
	// False tells the caller that the name is not one of this class's own. The names answered
	// here, taken by _set and listed in _get_property_list have to stay the same three.
	return false;
}

void AnimationTreePlayer::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::NODE_PATH, "base_path"));
	p_list->push_back(PropertyInfo(Variant::NODE_PATH, "master_player"));
	// The graph is saved with the scene but not shown in the inspector, as it is one large
	// dictionary meant to be edited through the methods.
	p_list->push_back(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

// ---- registration ----

void AnimationTreePlayer::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("add_node", &AnimationTreePlayer::add_node);
	ObjectTypeDB::bind_method("node_exists", &AnimationTreePlayer::node_exists);
	ObjectTypeDB::bind_method("node_rename", &AnimationTreePlayer::node_rename);
	ObjectTypeDB::bind_method("node_get_type", &AnimationTreePlayer::node_get_type);
	ObjectTypeDB::bind_method("node_get_input_count", &AnimationTreePlayer::node_get_input_count);
	ObjectTypeDB::bind_method("node_get_input_source", &AnimationTreePlayer::node_get_input_source);
	ObjectTypeDB::bind_method("animation_node_set_animation", &AnimationTreePlayer::animation_node_set_animation);
	// The part after the colon is not part of the method's name; it tells the binding which type
	// is returned.
	ObjectTypeDB::bind_method("animation_node_get_animation:Animation", &AnimationTreePlayer::animation_node_get_animation);
	ObjectTypeDB::bind_method("animation_node_set_master_animation", &AnimationTreePlayer::animation_node_set_master_animation);
	ObjectTypeDB::bind_method("animation_node_get_master_animation", &AnimationTreePlayer::animation_node_get_master_animation);
	ObjectTypeDB::bind_method("oneshot_node_set_fadein_time", &AnimationTreePlayer::oneshot_node_set_fadein_time);
	ObjectTypeDB::bind_method("oneshot_node_get_fadein_time", &AnimationTreePlayer::oneshot_node_get_fadein_time);
	ObjectTypeDB::bind_method("oneshot_node_set_fadeout_time", &AnimationTreePlayer::oneshot_node_set_fadeout_time);
	ObjectTypeDB::bind_method("oneshot_node_get_fadeout_time", &AnimationTreePlayer::oneshot_node_get_fadeout_time);
	ObjectTypeDB::bind_method("oneshot_node_set_autorestart", &AnimationTreePlayer::oneshot_node_set_autorestart);
	ObjectTypeDB::bind_method("oneshot_node_set_autorestart_delay", &AnimationTreePlayer::oneshot_node_set_autorestart_delay);
	ObjectTypeDB::bind_method("oneshot_node_set_autorestart_random_delay", &AnimationTreePlayer::oneshot_node_set_autorestart_random_delay);
	ObjectTypeDB::bind_method("oneshot_node_has_autorestart", &AnimationTreePlayer::oneshot_node_has_autorestart);
	ObjectTypeDB::bind_method("oneshot_node_get_autorestart_delay", &AnimationTreePlayer::oneshot_node_get_autorestart_delay);
	ObjectTypeDB::bind_method("oneshot_node_get_autorestart_random_delay", &AnimationTreePlayer::oneshot_node_get_autorestart_random_delay);
	ObjectTypeDB::bind_method("oneshot_node_start", &AnimationTreePlayer::oneshot_node_start);
	ObjectTypeDB::bind_method("oneshot_node_stop", &AnimationTreePlayer::oneshot_node_stop);
	ObjectTypeDB::bind_method("oneshot_node_is_active", &AnimationTreePlayer::oneshot_node_is_active);
	ObjectTypeDB::bind_method("oneshot_node_set_filter_path", &AnimationTreePlayer::oneshot_node_set_filter_path);
	ObjectTypeDB::bind_method("mix_node_set_amount", &AnimationTreePlayer::mix_node_set_amount);
	ObjectTypeDB::bind_method("mix_node_get_amount", &AnimationTreePlayer::mix_node_get_amount);
	ObjectTypeDB::bind_method("blend2_node_set_amount", &AnimationTreePlayer::blend2_node_set_amount);
	ObjectTypeDB::bind_method("blend2_node_get_amount", &AnimationTreePlayer::blend2_node_get_amount);
	ObjectTypeDB::bind_method("blend2_node_set_filter_path", &AnimationTreePlayer::blend2_node_set_filter_path);
	ObjectTypeDB::bind_method("blend3_node_set_amount", &AnimationTreePlayer::blend3_node_set_amount);
	ObjectTypeDB::bind_method("blend3_node_get_amount", &AnimationTreePlayer::blend3_node_get_amount);
	ObjectTypeDB::bind_method("blend4_node_set_amount", &AnimationTreePlayer::blend4_node_set_amount);
	ObjectTypeDB::bind_method("blend4_node_get_amount", &AnimationTreePlayer::blend4_node_get_amount);
	ObjectTypeDB::bind_method("timescale_node_set_scale", &AnimationTreePlayer::timescale_node_set_scale);
	ObjectTypeDB::bind_method("timescale_node_get_scale", &AnimationTreePlayer::timescale_node_get_scale);
	ObjectTypeDB::bind_method("timeseek_node_seek", &AnimationTreePlayer::timeseek_node_seek);
	ObjectTypeDB::bind_method("transition_node_set_input_count", &AnimationTreePlayer::transition_node_set_input_count);
	ObjectTypeDB::bind_method("transition_node_get_input_count", &AnimationTreePlayer::transition_node_get_input_count);
	ObjectTypeDB::bind_method("transition_node_delete_input", &AnimationTreePlayer::transition_node_delete_input);
	ObjectTypeDB::bind_method("transition_node_set_input_auto_advance", &AnimationTreePlayer::transition_node_set_input_auto_advance);
	ObjectTypeDB::bind_method("transition_node_has_input_auto_advance", &AnimationTreePlayer::transition_node_has_input_auto_advance);
	ObjectTypeDB::bind_method("transition_node_set_xfade_time", &AnimationTreePlayer::transition_node_set_xfade_time);
	ObjectTypeDB::bind_method("transition_node_get_xfade_time", &AnimationTreePlayer::transition_node_get_xfade_time);
	ObjectTypeDB::bind_method("transition_node_set_current", &AnimationTreePlayer::transition_node_set_current);
	ObjectTypeDB::bind_method("transition_node_get_current", &AnimationTreePlayer::transition_node_get_current);
	ObjectTypeDB::bind_method("node_set_pos", &AnimationTreePlayer::node_set_pos);
	ObjectTypeDB::bind_method("node_get_pos", &AnimationTreePlayer::node_get_pos);
	ObjectTypeDB::bind_method("remove_node", &AnimationTreePlayer::remove_node);
	ObjectTypeDB::bind_method("connect", &AnimationTreePlayer::connect);
	ObjectTypeDB::bind_method("is_connected", &AnimationTreePlayer::is_connected);
	ObjectTypeDB::bind_method("disconnect", &AnimationTreePlayer::disconnect);
	ObjectTypeDB::bind_method("set_active", &AnimationTreePlayer::set_active);
	ObjectTypeDB::bind_method("is_active", &AnimationTreePlayer::is_active);
	ObjectTypeDB::bind_method("set_base_path", &AnimationTreePlayer::set_base_path);
	ObjectTypeDB::bind_method("get_base_path", &AnimationTreePlayer::get_base_path);
	ObjectTypeDB::bind_method("set_master_player", &AnimationTreePlayer::set_master_player);
	ObjectTypeDB::bind_method("get_master_player", &AnimationTreePlayer::get_master_player);
	// Bound under the public name but pointing to the wrapper, since a method that fills a List
	// pointer cannot be called from a script.
	ObjectTypeDB::bind_method("get_node_list", &AnimationTreePlayer::_get_node_list);
	ObjectTypeDB::bind_method("reset", &AnimationTreePlayer::reset);
	ObjectTypeDB::bind_method("recompute_caches", &AnimationTreePlayer::recompute_caches);

	// Scripts pass these values to add_node and compare them with node_get_type, so a new kind
	// needs a line here as well as a name in atp_type_names and a case in add_node, _get_data and
	// _set_data.
	ObjectTypeDB::bind_integer_constant(type, "NODE_OUTPUT", NODE_OUTPUT);
	ObjectTypeDB::bind_integer_constant(type, "NODE_ANIMATION", NODE_ANIMATION);
	ObjectTypeDB::bind_integer_constant(type, "NODE_ONESHOT", NODE_ONESHOT);
	ObjectTypeDB::bind_integer_constant(type, "NODE_MIX", NODE_MIX);
	ObjectTypeDB::bind_integer_constant(type, "NODE_BLEND2", NODE_BLEND2);
	ObjectTypeDB::bind_integer_constant(type, "NODE_BLEND3", NODE_BLEND3);
	ObjectTypeDB::bind_integer_constant(type, "NODE_BLEND4", NODE_BLEND4);
	ObjectTypeDB::bind_integer_constant(type, "NODE_TIMESCALE", NODE_TIMESCALE);
	ObjectTypeDB::bind_integer_constant(type, "NODE_TIMESEEK", NODE_TIMESEEK);
	ObjectTypeDB::bind_integer_constant(type, "NODE_TRANSITION", NODE_TRANSITION);
}

AnimationTreePlayer::AnimationTreePlayer() {
	out = memnew(NodeOut);
	out->pos = Point2(40, 40);
	// The output lives in the map like any other node, so connect, the graph walks and saving need
	// no special case for it. out is a second pointer to the same object and owns nothing.
	node_map[out_name] = out;
}

AnimationTreePlayer::~AnimationTreePlayer() {
	// Frees each node before its entry goes, as the entry holds the pointer. The output is freed
	// here too, through the map, so out must not be deleted separately.
	while (node_map.size()) {
		memdelete(node_map.front()->get());
		node_map.erase(node_map.front());
	}
}

#undef ATP_GET_NODE
#undef ATP_GET_NODE_V
