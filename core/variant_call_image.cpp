/*************************************************************************/
/*  variant_call_image.cpp                                               */
/*************************************************************************/

// The built-in methods of Image (18), RID (1) and NodePath (7) values.
//
// An IMAGE value owns its Image on the heap: put_pixel, brush_transfer,
// blit_rect and load change that image, so the caller's variable sees the
// change; the methods returning an image build a new one and leave the called
// value alone. Copies of an IMAGE value share the pixel buffer copy-on-write,
// so changing one value never shows through another.
//
// Index:
//   Image handlers ...... fields, pixels, files, compositing, copies
//   RID handler
//   NodePath handlers
//   registration ........ register_image_methods, register_rid_methods,
//                         register_node_path_methods

#include "core/image.h"
#include "core/variant_call.h"

namespace {

// Gives the image behind the payload by reference. The read-only handlers just look through it,
// but put_pixel, brush_transfer, blit_rect and load write through it; returned by value, it would
// make those four change a temporary.
inline Image &self_image(Variant &p_self) {
	return _VariantCall::_image(p_self);
}

// Const, because no NodePath handler changes the path; a call to a changing method through this
// reference would not compile.
inline const NodePath &self_node_path(Variant &p_self) {
	return _VariantCall::_in_place<NodePath>(p_self);
}

} // namespace

// ---- Image handlers ----------------------------------------------------------

static void _call_Image_get_format(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The format enum goes out as a plain int, matching the INT of its row. It is the same kind of
	// number that converted takes.
	r_ret = (int)self_image(p_self).get_format();
}
static void _call_Image_get_width(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).get_width();
}
static void _call_Image_get_height(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).get_height();
}
static void _call_Image_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).empty();
}
static void _call_Image_get_pixel(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The arguments arrive by position as x, y, mipmap. get_pixel(3, 4) leaves the last one to the
	// registered default, so p_args holds 3, 4, 0 and the full-size level is read.
	r_ret = self_image(p_self).get_pixel(int(*p_args[0]), int(*p_args[1]), int(*p_args[2]));
}
static void _call_Image_put_pixel(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The colour comes before the mipmap, so it is index 2 and the mipmap index 3: put_pixel(3, 4,
	// c) arrives as 3, 4, c, 0. r_ret is not written, in line with the NIL return type of the row.
	Color color = *p_args[2];
	self_image(p_self).put_pixel(int(*p_args[0]), int(*p_args[1]), color, int(*p_args[3]));
}
// Takes the same three arguments as brush_transfer, but the outcome goes to r_ret and the called
// image keeps its pixels.
static void _call_Image_brushed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Image src = *p_args[0];
	Image brush = *p_args[1];
	Vector2 pos = *p_args[2];
	r_ret = self_image(p_self).brushed(src, brush, pos);
}
static void _call_Image_load(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// A failure shows only as the Error code in the result, where OK is 0, so a script has to look
	// at the return value.
	r_ret = (int)self_image(p_self).load(String(*p_args[0]));
}
static void _call_Image_save_png(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = (int)self_image(p_self).save_png(String(*p_args[0]));
}
static void _call_Image_brush_transfer(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// src and brush are local Image values. When the called image is also passed as src,
	// copy-on-write separates the two at the first write, so the source pixels read stay those
	// from before the call.
	Image src = *p_args[0];
	Image brush = *p_args[1];
	Vector2 pos = *p_args[2];
	self_image(p_self).brush_transfer(src, brush, pos);
}
static void _call_Image_get_used_rect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).get_used_rect();
}
static void _call_Image_get_rect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Rect2 area = *p_args[0];
	// The result is an image, not a rectangle as in get_used_rect. The two fit together:
	// get_rect(get_used_rect()) crops an image to its used part.
	r_ret = self_image(p_self).get_rect(area);
}
static void _call_Image_compressed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).compressed(int(*p_args[0]));
}
static void _call_Image_decompressed(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).decompressed();
}
static void _call_Image_resized(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).resized(int(*p_args[0]), int(*p_args[1]), int(*p_args[2]));
}
static void _call_Image_get_data(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Shares the buffer; the first write on either side copies it.
	r_ret = self_image(p_self).get_data();
}
static void _call_Image_blit_rect(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Image src = *p_args[0];
	// There is no brush here: src_rect picks the area of src and dest is where its top left corner
	// lands. An 8 by 8 area with dest (4, 4) covers x and y from 4 to 11.
	Rect2 src_rect = *p_args[1];
	Vector2 dest = *p_args[2];
	self_image(p_self).blit_rect(src, src_rect, dest);
}
static void _call_Image_converted(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_image(p_self).converted(int(*p_args[0]));
}

// ---- RID handler -------------------------------------------------------------

static void _call_RID_get_id(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// The unsigned id keeps its 32 bits in the INT.
	r_ret = (unsigned int)_VariantCall::_in_place<RID>(p_self).get_id();
}

// ---- NodePath handlers -------------------------------------------------------

static void _call_NodePath_is_absolute(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_node_path(p_self).is_absolute();
}
static void _call_NodePath_get_name_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_node_path(p_self).get_name_count();
}
static void _call_NodePath_get_name(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// idx counts from 0, so with a name count of 2 the valid values are 0 and 1. The String
	// conversion gives the result the type its row declares.
	r_ret = String(self_node_path(p_self).get_name(int(*p_args[0])));
}
static void _call_NodePath_get_subname_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_node_path(p_self).get_subname_count();
}
static void _call_NodePath_get_subname(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// Subnames have their own count and their own indices from 0; they do not continue the
	// numbering of the names.
	r_ret = String(self_node_path(p_self).get_subname(int(*p_args[0])));
}
static void _call_NodePath_get_property(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = String(self_node_path(p_self).get_property());
}
static void _call_NodePath_is_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = self_node_path(p_self).is_empty();
}

// ---- Registration ------------------------------------------------------------

void _VariantCall::register_image_methods() {
	// The third and fourth fields together name the handler, here _call_Image_get_format, and the
	// fourth is also the name a script calls. Renaming a handler means changing its row as well.
	VCALL_METHOD(IMAGE, INT, Image, get_format, varray());
	VCALL_METHOD(IMAGE, INT, Image, get_width, varray());
	VCALL_METHOD(IMAGE, INT, Image, get_height, varray());
	VCALL_METHOD(IMAGE, BOOL, Image, empty, varray());
	// Defaults fill the arguments from the end, so the single 0 belongs to mipmap, while x and y
	// must be given.
	VCALL_METHOD(IMAGE, COLOR, Image, get_pixel, varray(0), Arg(Variant::INT, "x"), Arg(Variant::INT, "y"), Arg(Variant::INT, "mipmap"));
	VCALL_METHOD(IMAGE, NIL, Image, put_pixel, varray(0), Arg(Variant::INT, "x"), Arg(Variant::INT, "y"), Arg(Variant::COLOR, "color"), Arg(Variant::INT, "mipmap"));
	// One default for three arguments: only dest can be left out, src and brush are required.
	VCALL_METHOD(IMAGE, IMAGE, Image, brushed, varray(0), Arg(Variant::IMAGE, "src"), Arg(Variant::IMAGE, "brush"), Arg(Variant::VECTOR2, "dest"));
	// No default path: a call without one must not read or write a file
	// named after a default value; it is refused as too few arguments.
	VCALL_METHOD(IMAGE, INT, Image, load, varray(), Arg(Variant::STRING, "path"));
	VCALL_METHOD(IMAGE, INT, Image, save_png, varray(), Arg(Variant::STRING, "path"));
	VCALL_METHOD(IMAGE, NIL, Image, brush_transfer, varray(0), Arg(Variant::IMAGE, "src"), Arg(Variant::IMAGE, "brush"), Arg(Variant::VECTOR2, "dest"));
	// The stored 0 of the next two is never used: they take no argument.
	VCALL_METHOD(IMAGE, RECT2, Image, get_used_rect, varray(0));
	VCALL_METHOD(IMAGE, IMAGE, Image, get_rect, varray(0), Arg(Variant::RECT2, "area"));
	VCALL_METHOD(IMAGE, IMAGE, Image, compressed, varray(0), Arg(Variant::INT, "mode"));
	VCALL_METHOD(IMAGE, IMAGE, Image, decompressed, varray(0));
	// The default belongs to interpolation, so resized(64, 32) runs as a bilinear resize. The enum
	// is cast so that the stored default is an INT like the declared argument.
	VCALL_METHOD(IMAGE, IMAGE, Image, resized, varray((int)Image::INTERPOLATE_BILINEAR), Arg(Variant::INT, "width"), Arg(Variant::INT, "height"), Arg(Variant::INT, "interpolation"));
	VCALL_METHOD(IMAGE, RAW_ARRAY, Image, get_data, varray());
	VCALL_METHOD(IMAGE, NIL, Image, blit_rect, varray(0), Arg(Variant::IMAGE, "src"), Arg(Variant::RECT2, "src_rect"), Arg(Variant::VECTOR2, "dest"));
	VCALL_METHOD(IMAGE, IMAGE, Image, converted, varray(0), Arg(Variant::INT, "new_format"));
}

void _VariantCall::register_rid_methods() {
	// Here the script name and the handler are two separate arguments of addfunc, so nothing but
	// this line keeps them matched.
	addfunc(Variant::_RID, Variant::INT, "get_id", _call_RID_get_id, varray());
}

void _VariantCall::register_node_path_methods() {
	VCALL_METHOD(NODE_PATH, BOOL, NodePath, is_absolute, varray());
	VCALL_METHOD(NODE_PATH, INT, NodePath, get_name_count, varray());
	// With an empty default list idx is required; get_name() without it is refused, not read as
	// index 0.
	VCALL_METHOD(NODE_PATH, STRING, NodePath, get_name, varray(), Arg(Variant::INT, "idx"));
	VCALL_METHOD(NODE_PATH, INT, NodePath, get_subname_count, varray());
	VCALL_METHOD(NODE_PATH, STRING, NodePath, get_subname, varray(), Arg(Variant::INT, "idx"));
	VCALL_METHOD(NODE_PATH, STRING, NodePath, get_property, varray());
	VCALL_METHOD(NODE_PATH, BOOL, NodePath, is_empty, varray());
}
