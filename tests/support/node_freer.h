/*************************************************************************/
/*  node_freer.h                                                         */
/*************************************************************************/
#ifndef VARLO_TESTS_SUPPORT_NODE_FREER_H
#define VARLO_TESTS_SUPPORT_NODE_FREER_H

#include "core/object_type_db.h"
#include "scene/main/node.h"

// Frees its target from a signal handler, to show that the emitter (or
// what owns it) survives being freed by its own listener: free0 for a
// signal without arguments, free1 for one with one.
class NodeFreer : public Object {
	OBJ_TYPE(NodeFreer, Object);

public:
	Node *target = nullptr;
	void free0() {
		memdelete(target);
		target = nullptr;
	}
	void free1(const Variant &p_arg) { free0(); }

protected:
	static void _bind_methods() {
		ObjectTypeDB::bind_method("free0", &NodeFreer::free0);
		ObjectTypeDB::bind_method("free1", &NodeFreer::free1);
	}
};

#endif // VARLO_TESTS_SUPPORT_NODE_FREER_H
