/*************************************************************************/
/*  light_occluder_2d.cpp                                                */
/*************************************************************************/
// Light occluders. The resource hands the server its raw points and closed
// flag; the server makes the segments and shares them by RID with every
// occluder using the polygon, so the node never watches the polygon.
#include "scene/2d/light_occluder_2d.h"

#include "core/object_type_db.h"
#include "scene/main/scene_tree.h"
#include "servers/visual_server.h"

// ---- OccluderPolygon2D ----

void OccluderPolygon2D::set_closed(bool p_closed) {
	// An unchanged flag stops here, so loading or editing the same value causes neither a resend
	// nor a "changed" signal. set_polygon has no such shortcut, as comparing whole arrays would
	// cost more than sending them.
	if (closed == p_closed)
		return;
	closed = p_closed;
	// Without points there is no shape to rebuild. The flag is not lost: set_polygon sends the
	// stored value along with the points when they arrive.
	if (polygon.size())
		VisualServer::get_singleton()->canvas_occluder_polygon_set_shape(occ_polygon, polygon, closed);
	// Emitted after the server has the new shape, so listeners that react at once see node and
	// server in agreement.
	emit_changed();
}

bool OccluderPolygon2D::is_closed() const {
	return closed;
}

// Kept apart from the shape on the server, so the points are not resent. The cast relies on
// CullMode being defined from the server's enumerators.
void OccluderPolygon2D::set_cull_mode(CullMode p_mode) {
	cull = p_mode;
	VisualServer::get_singleton()->canvas_occluder_polygon_set_cull_mode(occ_polygon, VisualServer::CanvasOccluderPolygonCullMode(cull));
}

OccluderPolygon2D::CullMode OccluderPolygon2D::get_cull_mode() const {
	return cull;
}

// Points and closed flag travel together, because the server builds its segments from both. An
// empty array is forwarded like any other.
void OccluderPolygon2D::set_polygon(const DVector<Vector2> &p_polygon) {
	polygon = p_polygon;
	VisualServer::get_singleton()->canvas_occluder_polygon_set_shape(occ_polygon, polygon, closed);
	emit_changed();
}

DVector<Vector2> OccluderPolygon2D::get_polygon() const {
	return polygon;
}

// The RID is made in the constructor and stays the same for the life of the resource. Occluders
// can therefore hold on to it while points, flag and cull mode change behind it.
RID OccluderPolygon2D::get_rid() const {
	return occ_polygon;
}

void OccluderPolygon2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_closed", &OccluderPolygon2D::set_closed);
	ObjectTypeDB::bind_method("is_closed", &OccluderPolygon2D::is_closed);
	ObjectTypeDB::bind_method("set_cull_mode", &OccluderPolygon2D::set_cull_mode);
	ObjectTypeDB::bind_method("get_cull_mode", &OccluderPolygon2D::get_cull_mode);
	ObjectTypeDB::bind_method("set_polygon", &OccluderPolygon2D::set_polygon);
	ObjectTypeDB::bind_method("get_polygon", &OccluderPolygon2D::get_polygon);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "closed"), "set_closed", "is_closed");
	// The names are matched to CullMode by position, so they must stay in the order of the enum's
	// numbers.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "cull_mode", PROPERTY_HINT_ENUM, "Disabled,ClockWise,CounterClockWise"), "set_cull_mode", "get_cull_mode");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");

	ObjectTypeDB::bind_integer_constant(type, "CULL_DISABLED", CULL_DISABLED);
	ObjectTypeDB::bind_integer_constant(type, "CULL_CLOCKWISE", CULL_CLOCKWISE);
	ObjectTypeDB::bind_integer_constant(type, "CULL_COUNTER_CLOCKWISE", CULL_COUNTER_CLOCKWISE);
}

OccluderPolygon2D::OccluderPolygon2D() {
	occ_polygon = VisualServer::get_singleton()->canvas_occluder_polygon_create();
}

// Each LightOccluder2D using this polygon holds a reference to it, so the server polygon is not
// freed while such a node still points to it.
OccluderPolygon2D::~OccluderPolygon2D() {
	VisualServer::get_singleton()->free(occ_polygon);
}

// ---- LightOccluder2D ----

void LightOccluder2D::_notification(int p_what) {
	// Attachment follows the canvas notifications rather than the tree ones, so a node that
	// changes canvas is detached and attached again.
	switch (p_what) {
		case NOTIFICATION_ENTER_CANVAS: {
			VisualServer::get_singleton()->canvas_light_occluder_attach_to_canvas(occluder, get_canvas());
			// Sent along with the attachment, so the occluder is placed correctly from the start
			// even if no transform change follows.
			VisualServer::get_singleton()->canvas_light_occluder_set_transform(occluder, get_global_transform());
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			VisualServer::get_singleton()->canvas_light_occluder_set_transform(occluder, get_global_transform());
		} break;
		// Detaches without freeing: polygon and mask stay on the server occluder, and entering
		// another canvas needs just the canvas and the transform.
		case NOTIFICATION_EXIT_CANVAS: {
			VisualServer::get_singleton()->canvas_light_occluder_attach_to_canvas(occluder, RID());
		} break;
		case NOTIFICATION_DRAW: {
			// The outline is an editing aid only: a running game shows nothing.
			if (!get_tree() || !get_tree()->is_editor_hint() || occluder_polygon.is_null())
				break;
			// The local array must outlive the read access taken from it below, so it is kept in a
			// variable of its own.
			const DVector<Vector2> points = occluder_polygon->get_polygon();
			const int n = points.size();
			if (n == 0)
				break;
			const Color outline(0, 0, 0, 0.6);
			DVector<Vector2>::Read r = points.read();
			// Fewer than three points cannot be filled (the server would
			// refuse them on every redraw): such a shape shows as its segment.
			if (occluder_polygon->is_closed() && n >= 3) {
				// The points are copied because draw_polygon takes a Vector, while the resource
				// stores a DVector.
				Vector<Point2> pts;
				pts.resize(n);
				for (int i = 0; i < n; i++)
					pts.set(i, r[i]);
				// A single entry colours the whole polygon; there is no need for one colour per
				// corner.
				Vector<Color> cols;
				cols.push_back(outline);
				draw_polygon(pts, cols);
			} else {
				// Joins neighbouring points without a line back to the first: 4 open points give 3
				// lines, 2 points give 1, and a single point draws nothing.
				for (int i = 0; i + 1 < n; i++)
					draw_line(r[i], r[i + 1], outline, 3);
			}
		} break;
	}
}

// Storing the reference keeps the resource, and so its server polygon, alive while the occluder
// uses it. Later edits of the polygon need no call here, as they arrive under the same RID.
void LightOccluder2D::set_occluder_polygon(const Ref<OccluderPolygon2D> &p_polygon) {
	occluder_polygon = p_polygon;
	VisualServer::get_singleton()->canvas_light_occluder_set_polygon(occluder, occluder_polygon.is_valid() ? occluder_polygon->get_rid() : RID());
}

Ref<OccluderPolygon2D> LightOccluder2D::get_occluder_polygon() const {
	return occluder_polygon;
}

void LightOccluder2D::set_occluder_light_mask(int p_mask) {
	mask = p_mask;
	VisualServer::get_singleton()->canvas_light_occluder_set_light_mask(occluder, mask);
}

int LightOccluder2D::get_occluder_light_mask() const {
	return mask;
}

void LightOccluder2D::_bind_methods() {
	const StringName type = get_type_static();

	ObjectTypeDB::bind_method("set_occluder_polygon", &LightOccluder2D::set_occluder_polygon);
	// The property below refers to this getter without the type suffix after the colon.
	ObjectTypeDB::bind_method("get_occluder_polygon:OccluderPolygon2D", &LightOccluder2D::get_occluder_polygon);
	ObjectTypeDB::bind_method("set_occluder_light_mask", &LightOccluder2D::set_occluder_light_mask);
	ObjectTypeDB::bind_method("get_occluder_light_mask", &LightOccluder2D::get_occluder_light_mask);

	ObjectTypeDB::add_property(type, PropertyInfo(Variant::OBJECT, "occluder", PROPERTY_HINT_RESOURCE_TYPE, "OccluderPolygon2D"), "set_occluder_polygon", "get_occluder_polygon");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "light_mask", PROPERTY_HINT_ALL_FLAGS), "set_occluder_light_mask", "get_occluder_light_mask");
}

// Created off any canvas, so polygon and mask can be set before the node enters one.
LightOccluder2D::LightOccluder2D() {
	occluder = VisualServer::get_singleton()->canvas_light_occluder_create();
}

// Frees the occluder alone. The polygon belongs to its resource and may serve other occluders.
LightOccluder2D::~LightOccluder2D() {
	VisualServer::get_singleton()->free(occluder);
}
