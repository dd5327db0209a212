/*
 * Defines Variant's conversion to a Node pointer as a checked cast.
 */
#include "scene/main/node.h"
Variant::operator Node *() const { return Object::cast_to<Node>(operator Object *()); }
