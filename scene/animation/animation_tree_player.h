/*************************************************************************/
/*  animation_tree_player.h                                              */
/*************************************************************************/
// AnimationTreePlayer: plays animations by evaluating a graph of named
// blend nodes (animation sources, one-shots, mixes, two-, three- and
// four-way blends, time scale, time seek, transitions) whose root is the
// output node "out".
//
// Each idle frame of an active player with a complete graph:
//   _process_animation
//     _recompute_caches        (when dirty) track paths -> cached targets
//     _process_node("out")     weights, time steps and filters down the
//                              graph; animation nodes reached are linked
//                              into the frame's list
//     per listed animation node: transform tracks accumulate into the
//       cached targets, value and method tracks apply at once
//     write-back of the transforms fed this frame
//
// The graph below the output must be a tree: the check after each edit
// marks nodes as it goes and counts a node reached twice as a cycle, and
// an unconnected port reachable from the output as incomplete; nothing
// plays until the check passes.
//
// Cached targets hold instance IDs and are looked up before each use, so a
// target freed after the cache was built is never written to; a target
// that no transform track fed in a frame keeps its own transform.
//
// Where the parts live:
//   animation_tree_player.cpp ......... the graph, per-kind settings, the
//                                       stored "data" form, registration
//   animation_tree_player_process.cpp .. evaluation, the track cache and
//                                       the animation sources
// Main thread only.
#ifndef VARLO_SCENE_ANIMATION_ANIMATION_TREE_PLAYER_H
#define VARLO_SCENE_ANIMATION_ANIMATION_TREE_PLAYER_H

#include "core/hash_map.h"
#include "scene/main/node.h"
#include "scene/resources/animation.h"

/// Blends animations through a graph of nodes.
class AnimationTreePlayer : public Node {
	OBJ_TYPE(AnimationTreePlayer, Node);

public:
	enum NodeType : int {
		NODE_OUTPUT,
		NODE_ANIMATION,
		NODE_ONESHOT,
		NODE_MIX,
		NODE_BLEND2,
		NODE_BLEND3,
		NODE_BLEND4,
		NODE_TIMESCALE,
		NODE_TIMESEEK,
		NODE_TRANSITION,
		NODE_MAX,
	};

	enum ConnectError {
		CONNECT_OK,
		CONNECT_INCOMPLETE,
		CONNECT_CYCLE,
	};

	/// One non-empty port, as get_connection_list gives it.
	struct Connection {
		StringName src_node;
		StringName dst_node;
		int dst_input = 0;
	};

private:
	struct TrackKey {
		uint32_t id = 0;
		StringName property;
		int bone_idx = -1;
		inline bool operator<(const TrackKey &p_right) const {
			if (id == p_right.id) {
				if (bone_idx == p_right.bone_idx)
					return property < p_right.property;
				return bone_idx < p_right.bone_idx;
			}
			return id < p_right.id;
		}
	};

	struct Track {
		uint32_t id = 0;
		bool spatial = false;
		bool skeleton = false;
		int bone_idx = -1;
		StringName property;
		Vector3 loc;
		Quat rot;
		Vector3 scale;
		// Set when a transform track fed the accumulators this frame: only
		// those targets are written back.
		bool fed = false;
	};

	struct Input {
		StringName node;
	};

	struct NodeBase {
		bool cycletest = false;
		NodeType type;
		Point2 pos;
		Vector<Input> inputs;
		NodeBase(NodeType p_type, int p_inputs) :
				type(p_type) { inputs.resize(p_inputs); }
		virtual ~NodeBase() {}
	};

	struct NodeOut : public NodeBase {
		NodeOut() :
				NodeBase(NODE_OUTPUT, 1) {}
	};

	struct AnimationNode : public NodeBase {
		Ref<Animation> animation;
		struct TrackRef {
			int local_track = 0;
			Track *track = nullptr;
			float weight = 0;
		};
		List<TrackRef> tref;
		AnimationNode *next = nullptr;
		float time = 0;
		float step = 0;
		String from;
		bool skip = false;
		AnimationNode() :
				NodeBase(NODE_ANIMATION, 0) {}
	};

	struct OneShotNode : public NodeBase {
		bool active = false;
		bool start = false;
		float fade_in = 0;
		float fade_out = 0;
		bool autorestart = false;
		float autorestart_delay = 1;
		float autorestart_random_delay = 0;
		bool mix = false;
		float time = 0;
		float remaining = 0;
		HashMap<NodePath, bool> filter;
		OneShotNode() :
				NodeBase(NODE_ONESHOT, 2) {}
	};

	struct MixNode : public NodeBase {
		float amount = 0;
		MixNode() :
				NodeBase(NODE_MIX, 2) {}
	};

	struct Blend2Node : public NodeBase {
		float value = 0;
		HashMap<NodePath, bool> filter;
		Blend2Node() :
				NodeBase(NODE_BLEND2, 2) {}
	};

	struct Blend3Node : public NodeBase {
		float value = 0;
		Blend3Node() :
				NodeBase(NODE_BLEND3, 3) {}
	};

	struct Blend4Node : public NodeBase {
		Point2 value;
		Blend4Node() :
				NodeBase(NODE_BLEND4, 4) {}
	};

	struct TimeScaleNode : public NodeBase {
		float scale = 1;
		TimeScaleNode() :
				NodeBase(NODE_TIMESCALE, 1) {}
	};

	struct TimeSeekNode : public NodeBase {
		float seek_pos = -1;
		TimeSeekNode() :
				NodeBase(NODE_TIMESEEK, 1) {}
	};

	struct TransitionNode : public NodeBase {
		struct InputData {
			bool auto_advance = false;
		};
		Vector<InputData> input_data;
		float prev_xfading = 0;
		int prev = -1;
		bool switched = false;
		int current = 0;
		float xfade = 0;
		TransitionNode() :
				NodeBase(NODE_TRANSITION, 1) { input_data.resize(1); }
	};

	// The filter a filtering node passes down: paths whose tracks it takes.
	typedef HashMap<NodePath, bool> Filter;

	Map<TrackKey, Track> track_map;
	StringName out_name = "out";
	NodeOut *out = nullptr;
	NodePath base_path = NodePath("..");
	NodePath master;
	ConnectError last_error = CONNECT_INCOMPLETE;
	AnimationNode *active_list = nullptr;
	bool active = false;
	bool dirty_caches = true;
	Map<StringName, NodeBase *> node_map;
	bool reset_request = false;

	// Evaluation (animation_tree_player_process.cpp).
	float _process_node(const StringName &p_node, AnimationNode **r_prev_anim, float p_weight, float p_step = 0, bool p_seek = false, const Filter *p_filter = nullptr, float p_reverse_weight = 0);
	void _process_animation(float p_delta);
	Track *_find_track(const NodePath &p_path);
	void _recompute_caches();
	void _recompute_caches(const StringName &p_node);
	void _update_sources();

	ConnectError _cycle_test(const StringName &p_at_node);
	// Clears the marks, then checks the graph below the output.
	void _check_graph();
	// Every port naming p_node becomes empty.
	void _clear_ports_naming(const StringName &p_node);

	Dictionary _get_data() const;
	bool _set_data(const Dictionary &p_data);
	DVector<String> _get_node_list();

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	/// Creates a node of a kind other than the output.
	void add_node(NodeType p_type, const StringName &p_node);
	/// Whether the graph has the name.
	bool node_exists(const StringName &p_name) const;
	/// Renames a node and every port naming it.
	Error node_rename(const StringName &p_node, const StringName &p_new_name);
	/// The kind of a node.
	NodeType node_get_type(const StringName &p_node) const;
	/// The number of input ports.
	int node_get_input_count(const StringName &p_node) const;
	/// The name in a port; empty when unconnected.
	StringName node_get_input_source(const StringName &p_node, int p_input) const;

	/// Sets the animation a source node plays.
	void animation_node_set_animation(const StringName &p_node, const Ref<Animation> &p_animation);
	/// The animation of a source node.
	Ref<Animation> animation_node_get_animation(const StringName &p_node) const;
	/// Names the animation to take from the master player.
	void animation_node_set_master_animation(const StringName &p_node, const String &p_master_animation);
	/// The master animation name.
	String animation_node_get_master_animation(const StringName &p_node) const;

	void oneshot_node_set_fadein_time(const StringName &p_node, float p_time);
	float oneshot_node_get_fadein_time(const StringName &p_node) const;
	void oneshot_node_set_fadeout_time(const StringName &p_node, float p_time);
	float oneshot_node_get_fadeout_time(const StringName &p_node) const;
	void oneshot_node_set_mix_mode(const StringName &p_node, bool p_mix);
	bool oneshot_node_get_mix_mode(const StringName &p_node) const;
	void oneshot_node_set_autorestart(const StringName &p_node, bool p_active);
	bool oneshot_node_has_autorestart(const StringName &p_node) const;
	void oneshot_node_set_autorestart_delay(const StringName &p_node, float p_time);
	float oneshot_node_get_autorestart_delay(const StringName &p_node) const;
	void oneshot_node_set_autorestart_random_delay(const StringName &p_node, float p_time);
	float oneshot_node_get_autorestart_random_delay(const StringName &p_node) const;
	/// Plays the one-shot from the next frame.
	void oneshot_node_start(const StringName &p_node);
	void oneshot_node_stop(const StringName &p_node);
	bool oneshot_node_is_active(const StringName &p_node) const;
	/// Adds (p_filter true) or removes a path of the one-shot's filter.
	void oneshot_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable);
	bool oneshot_node_is_path_filtered(const StringName &p_node, const NodePath &p_path) const;
	void oneshot_node_set_get_filtered_paths(const StringName &p_node, List<NodePath> *r_paths) const;

	void mix_node_set_amount(const StringName &p_node, float p_amount);
	float mix_node_get_amount(const StringName &p_node) const;
	void blend2_node_set_amount(const StringName &p_node, float p_amount);
	float blend2_node_get_amount(const StringName &p_node) const;
	void blend2_node_set_filter_path(const StringName &p_node, const NodePath &p_filter, bool p_enable);
	bool blend2_node_is_path_filtered(const StringName &p_node, const NodePath &p_path) const;
	void blend2_node_set_get_filtered_paths(const StringName &p_node, List<NodePath> *r_paths) const;
	void blend3_node_set_amount(const StringName &p_node, float p_amount);
	float blend3_node_get_amount(const StringName &p_node) const;
	void blend4_node_set_amount(const StringName &p_node, const Vector2 &p_amount);
	Vector2 blend4_node_get_amount(const StringName &p_node) const;
	void timescale_node_set_scale(const StringName &p_node, float p_scale);
	float timescale_node_get_scale(const StringName &p_node) const;
	/// Seeks the branch once, in the next frame.
	void timeseek_node_seek(const StringName &p_node, float p_pos);

	void transition_node_set_input_count(const StringName &p_node, int p_inputs);
	int transition_node_get_input_count(const StringName &p_node) const;
	void transition_node_delete_input(const StringName &p_node, int p_input);
	void transition_node_set_input_auto_advance(const StringName &p_node, int p_input, bool p_auto_advance);
	bool transition_node_has_input_auto_advance(const StringName &p_node, int p_input) const;
	void transition_node_set_xfade_time(const StringName &p_node, float p_time);
	float transition_node_get_xfade_time(const StringName &p_node) const;
	/// Switches to a port, cross-fading from the current one.
	void transition_node_set_current(const StringName &p_node, int p_current);
	int transition_node_get_current(const StringName &p_node) const;

	void node_set_pos(const StringName &p_node, const Vector2 &p_pos);
	Vector2 node_get_pos(const StringName &p_node) const;

	/// Removes a node and empties the ports naming it.
	void remove_node(const StringName &p_node);
	/// Feeds p_src_node into a port of p_dst_node, then checks the graph.
	Error connect(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input);
	/// Whether the port names the source.
	bool is_connected(const StringName &p_src_node, const StringName &p_dst_node, int p_dst_input) const;
	/// Empties a port.
	void disconnect(const StringName &p_node, int p_input);
	/// One record per non-empty port.
	void get_connection_list(List<Connection> *p_connections) const;
	/// Every node name.
	void get_node_list(List<StringName> *p_node_list) const;
	/// The result of the last graph check.
	ConnectError get_last_error() const;

	/// Plays (idle processing) or stops.
	void set_active(bool p_active);
	bool is_active() const;
	/// The node track paths start from.
	void set_base_path(const NodePath &p_path);
	NodePath get_base_path() const;
	/// The AnimationPlayer source nodes take animations from by name.
	void set_master_player(const NodePath &p_path);
	NodePath get_master_player() const;
	/// Seeks the whole graph to 0 in the next frame.
	void reset();
	/// Marks the track cache for a rebuild.
	void recompute_caches();

	AnimationTreePlayer();
	~AnimationTreePlayer();
};

#endif // VARLO_SCENE_ANIMATION_ANIMATION_TREE_PLAYER_H
