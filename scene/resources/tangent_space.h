/*************************************************************************/
/*  tangent_space.h                                                      */
/*************************************************************************/
// A tangent-space generator behind a callback table: the caller describes
// its faces (3 or 4 corners each) through the table, and gets back, per
// corner, a unit tangent and the sign that turns normal x tangent into the
// bitangent.
//
// How it works: each triangle's tangent and bitangent follow from its
// position and uv edges; corners that are the same vertex (equal position,
// normal and uv) and lie on triangles of the same uv winding share one
// basis, the sum of their triangles' tangents projected into the normal's
// plane and weighted by the corner angle. A triangle without uv area adds
// nothing; a vertex left with no direction gets one perpendicular to its
// normal. Mirrored uv halves keep apart by their winding, so a seam gets
// tangents of both signs.
#ifndef VARLO_SCENE_RESOURCES_TANGENT_SPACE_H
#define VARLO_SCENE_RESOURCES_TANGENT_SPACE_H

struct SMikkTSpaceContext;

/// The callbacks; m_setTSpace is optional (this generator never calls it)
/// as long as m_setTSpaceBasic is given.
struct SMikkTSpaceInterface {
	/// Number of faces.
	int (*m_getNumFaces)(const SMikkTSpaceContext *pContext);
	/// 3 or 4; faces of other sizes are skipped.
	int (*m_getNumVerticesOfFace)(const SMikkTSpaceContext *pContext, const int iFace);
	/// Three floats.
	void (*m_getPosition)(const SMikkTSpaceContext *pContext, float fvPosOut[], const int iFace, const int iVert);
	/// Three floats, expected of unit length.
	void (*m_getNormal)(const SMikkTSpaceContext *pContext, float fvNormOut[], const int iFace, const int iVert);
	/// Two floats.
	void (*m_getTexCoord)(const SMikkTSpaceContext *pContext, float fvTexcOut[], const int iFace, const int iVert);
	/// Receives the unit tangent and the bitangent sign (+1 or -1).
	void (*m_setTSpaceBasic)(const SMikkTSpaceContext *pContext, const float fvTangent[], const float fSign, const int iFace, const int iVert);
	/// Not used; kept so that callers can fill the whole table.
	void (*m_setTSpace)(const SMikkTSpaceContext *pContext, const float fvTangent[], const float fvBiTangent[], const float fMagS, const float fMagT, const bool bIsOrientationPreserving, const int iFace, const int iVert);
};

/// The callback table and the caller's data.
struct SMikkTSpaceContext {
	SMikkTSpaceInterface *m_pInterface;
	void *m_pUserData;
};

/// Generates every corner's tangent. Nonzero on success; zero (nothing
/// written) when a required callback is missing, there is no face or the
/// memory is not there.
int genTangSpaceDefault(const SMikkTSpaceContext *pContext);

#endif // VARLO_SCENE_RESOURCES_TANGENT_SPACE_H
