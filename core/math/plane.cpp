/*************************************************************************/
/*  plane.cpp                                                            */
/*************************************************************************/
#include "core/math/plane.h"

#include "core/ustring.h"

Plane::Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir) {
	if (p_dir == CLOCKWISE)
		normal = (p_point1 - p_point3).cross(p_point1 - p_point2);
	else
		normal = (p_point1 - p_point2).cross(p_point1 - p_point3);
	normal.normalize();
	d = normal.dot(p_point1);
}

void Plane::normalize() {
	real_t l = normal.length();
	if (l == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	normal /= l;
	d /= l;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	static const Vector3 p1 = Vector3(1, 0, 0);
	static const Vector3 p2 = Vector3(0, 1, 0);

	// Start from an axis that is clearly not parallel to the normal, then
	// remove its component along the normal.
	Vector3 p = (Math::absd(normal.dot(p1)) > 0.99) ? p2 : p1;
	p -= normal * normal.dot(p);
	p.normalize();
	return p;
}

bool Plane::intersect_3(const Plane &p_plane1, const Plane &p_plane2, Vector3 *r_result) const {
	const Plane &p_plane0 = *this;
	Vector3 normal0 = p_plane0.normal;
	Vector3 normal1 = p_plane1.normal;
	Vector3 normal2 = p_plane2.normal;

	// Triple product: zero when the three normals share a plane, so the three
	// planes have no single common point.
	real_t denom = normal0.cross(normal1).dot(normal2);
	if (Math::absd(denom) <= 1e-5)
		return false;

	if (r_result) {
		*r_result = ((normal1.cross(normal2) * p_plane0.d) +
							(normal2.cross(normal0) * p_plane1.d) +
							(normal0.cross(normal1) * p_plane2.d)) /
				denom;
	}
	return true;
}

bool Plane::intersects_ray(Vector3 p_from, Vector3 p_dir, Vector3 *r_intersection) const {
	real_t den = normal.dot(p_dir);
	if (Math::absd(den) <= 1e-5)
		return false; // parallel to the plane

	real_t dist = (normal.dot(p_from) - d) / den;
	if (dist > 1e-5)
		return false; // the crossing lies behind the ray's start

	dist = -dist;
	if (r_intersection)
		*r_intersection = p_from + p_dir * dist;
	return true;
}

bool Plane::intersects_segment(Vector3 p_begin, Vector3 p_end, Vector3 *r_intersection) const {
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);
	if (Math::absd(den) <= 1e-5)
		return false; // parallel to the plane

	real_t dist = (normal.dot(p_begin) - d) / den;
	if (dist < -1e-5 || dist > 1.00001)
		return false; // the crossing lies outside the segment

	dist = -dist;
	if (r_intersection)
		*r_intersection = p_begin + segment * dist;
	return true;
}

bool Plane::is_almost_like(const Plane &p_plane) const {
	return (normal.dot(p_plane.normal) > 0.999 && Math::absd(d - p_plane.d) < 0.0001);
}

Plane::operator String() const {
	return normal.operator String() + ", " + rtos(d);
}
