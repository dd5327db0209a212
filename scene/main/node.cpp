/*************************************************************************/
/*  node.cpp                                                             */
/*************************************************************************/
#include "scene/main/node.h"

bool Node::node_hrcr = false;
SafeRefCount Node::node_hrcr_count;

void Node::add_child_notify(Node *p_child) {}
void Node::remove_child_notify(Node *p_child) {}
void Node::move_child_notify(Node *p_child) {}

void Node::_notification(int p_notification) {}
void Node::_bind_methods() {}
void Node::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
	Object::get_argument_options(p_function, p_idx, r_options);
}

Node::Node() {}
Node::~Node() {}
