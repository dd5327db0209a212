/*************************************************************************/
/*  joints_2d.h                                                          */
/*************************************************************************/
// The 2D joint nodes: a server joint between two bodies named by node paths,
// built when the node is ready (or a path changes, inside the tree) from the
// node's global transform at that moment, and freed when the node leaves the
// tree. Nothing else rebuilds it: moving the node or changing a length takes
// effect at the next build.
//
//   Joint2D ............. paths, bias, build and free
//   PinJoint2D .......... one pin point; one body is enough
//   GrooveJoint2D ....... body B's anchor slides in a groove of body A
//   DampedSpringJoint2D . a damped spring between two anchors
//
// A joint between a body and itself is refused. The server frees a joint with
// either of its bodies; the node then forgets the joint instead of freeing or
// configuring it again.
#ifndef VARLO_SCENE_2D_JOINTS_2D_H
#define VARLO_SCENE_2D_JOINTS_2D_H

#include "scene/2d/node_2d.h"

class PhysicsBody2D;

/// Abstract joint node.
class Joint2D : public Node2D {
	OBJ_TYPE(Joint2D, Node2D);

	RID joint;
	NodePath a;
	NodePath b;
	real_t bias = 0;
	// The bodies of the built joint, to know when the server freed it.
	ObjectID body_a_id = 0;
	ObjectID body_b_id = 0;

	void _update_joint();
	void _free_joint();

protected:
	void _notification(int p_what);
	static void _bind_methods();

	/// The two bodies the paths lead to (null where a path leads to none),
	/// recorded as those of the joint about to be built; false, with a
	/// report, when both lead to the same body.
	bool _find_bodies(PhysicsBody2D *&r_body_a, PhysicsBody2D *&r_body_b, bool &r_node_a, bool &r_node_b);
	/// Builds the server joint; the empty RID when it cannot.
	virtual RID _configure_joint() = 0;

public:
	/// The live server joint, or the empty RID.
	RID get_joint();

	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const;

	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const;

	void set_bias(real_t p_bias);
	real_t get_bias() const;

	Joint2D() {}
	~Joint2D();
};

/// A pin at the node's position, between two bodies or holding one.
class PinJoint2D : public Joint2D {
	OBJ_TYPE(PinJoint2D, Joint2D);

protected:
	void _notification(int p_what);
	virtual RID _configure_joint() override;
	static void _bind_methods() {}

public:
	PinJoint2D() {}
};

/// A groove along the node's +y axis on body A, holding body B's anchor.
class GrooveJoint2D : public Joint2D {
	OBJ_TYPE(GrooveJoint2D, Joint2D);

	real_t length = 50;
	real_t initial_offset = 25;

protected:
	void _notification(int p_what);
	virtual RID _configure_joint() override;
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const;

	void set_initial_offset(real_t p_initial_offset);
	real_t get_initial_offset() const;

	GrooveJoint2D() {}
};

/// A damped spring from the node's origin (body A) along its +y axis.
class DampedSpringJoint2D : public Joint2D {
	OBJ_TYPE(DampedSpringJoint2D, Joint2D);

	real_t stiffness = 20;
	real_t damping = 1;
	real_t rest_length = 0; // 0: the server takes the anchors' distance
	real_t length = 50;

protected:
	void _notification(int p_what);
	virtual RID _configure_joint() override;
	static void _bind_methods();

public:
	void set_length(real_t p_length);
	real_t get_length() const;

	void set_rest_length(real_t p_rest_length);
	real_t get_rest_length() const;

	void set_damping(real_t p_damping);
	real_t get_damping() const;

	void set_stiffness(real_t p_stiffness);
	real_t get_stiffness() const;

	DampedSpringJoint2D() {}
};

#endif // VARLO_SCENE_2D_JOINTS_2D_H
