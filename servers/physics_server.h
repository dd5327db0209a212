/*************************************************************************/
/*  physics_server.h                                                     */
/*************************************************************************/
// Placeholder holding only the shape kinds until the 3D server lands; the
// server's own header replaces this file whole.
#ifndef VARLO_SERVERS_PHYSICS_SERVER_H
#define VARLO_SERVERS_PHYSICS_SERVER_H

class PhysicsServer {
public:
	// The values are stored in scenes and exchanged with scripts.
	enum ShapeType {
		SHAPE_PLANE,
		SHAPE_RAY,
		SHAPE_SPHERE,
		SHAPE_BOX,
		SHAPE_CAPSULE,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_HEIGHTMAP,
		SHAPE_CUSTOM,
	};
};

#endif // VARLO_SERVERS_PHYSICS_SERVER_H
