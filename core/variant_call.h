/*************************************************************************/
/*  variant_call.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_VARIANT_CALL_H
#define VARLO_CORE_VARIANT_CALL_H

// The built-in method, constructor and integer-constant tables of the Variant
// types. Private to the core: scripts reach them through Variant::call,
// Variant::construct and the numeric-constant queries.
//
// Three arrays of VARIANT_MAX records, indexed by Variant::Type, are built by
// register_variant_methods() and freed by unregister_variant_methods(); in
// between they are only read, so lookups need no lock.
//
// Method handlers (VariantFunc) follow one convention:
//   - p_args holds at least arg_count valid pointers (a missing last argument
//     points at the stored default);
//   - each argument is converted to its declared type with the Variant
//     conversion operator (an argument declared NIL is used as it is);
//   - the handler works on the value held by p_self in place (payload or heap
//     value), so a changing method changes the caller's variable;
//   - a result is assigned to r_ret; a method without one leaves it alone.
// Handlers report nothing through the call error.
//
// The handlers live next to the value types they serve:
//   variant_call.cpp ................ dispatch, constructors, constants
//   variant_call_string.cpp ......... String
//   variant_call_image.cpp .......... NodePath, RID, Image
//   variant_call_vector.cpp ......... Vector2, Rect2, Vector3
//   variant_call_plane_aabb.cpp ..... Plane, AABB
//   variant_call_matrix.cpp ......... Matrix32, Matrix3, Transform
//   variant_call_color.cpp .......... Quat, Color, InputEvent
//   variant_call_containers.cpp ..... Dictionary, Array
//   variant_call_typed_arrays.cpp ... the seven typed arrays

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/variant.h"

typedef void (*VariantFunc)(Variant &r_ret, Variant &p_self, const Variant **p_args);
typedef void (*VariantConstructFunc)(Variant &r_ret, const Variant **p_args);

struct _VariantCall {
	// One built-in method.
	struct FuncData {
		int arg_count = 0;
		// None, or one value serving the last argument.
		Vector<Variant> default_args;
		Vector<Variant::Type> arg_types;
		VariantFunc func = nullptr;
		// For the class reference only (the call path reads neither): the
		// arguments' names, as the C++ members the handler calls name their
		// parameters, and the result's type (NIL for none, RETURN_VARIES).
		Vector<StringName> arg_names;
		Variant::Type return_type = Variant::NIL;

		// Runs the handler on p_self, filling a single missing last argument
		// from the default; fewer arguments than that run nothing and report
		// CALL_ERROR_TOO_FEW_ARGUMENTS with the expected count.
		void call(Variant &r_ret, Variant &p_self, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	};

	struct TypeFunc {
		// Keyed by interned-name identity; its order is the listed order.
		Map<StringName, FuncData> functions;
		// The same entries by name hash, for the call path: one bucket probe
		// instead of a walk down the tree. Points into `functions`, whose
		// elements never move.
		HashMap<StringName, FuncData *, StringNameHasher> index;
	};

	// One argument at registration; Arg() (no name) ends the list.
	struct Arg {
		StringName name;
		Variant::Type type = Variant::NIL;
		Arg() {}
		Arg(Variant::Type p_type, const StringName &p_name) :
				name(p_name),
				type(p_type) {}
	};

	struct ConstructData {
		int arg_count = 0;
		Vector<Variant::Type> arg_types;
		Vector<String> arg_names;
		VariantConstructFunc func = nullptr;
	};

	struct ConstructFunc {
		List<ConstructData> constructors;
	};

	struct ConstantData {
		Map<StringName, int> value;
	};

	static TypeFunc *type_funcs;
	static ConstructFunc *construct_funcs;
	static ConstantData *constant_data;

	// The result type of a method that answers with a value whose type
	// follows its argument's (the xform family).
	static constexpr Variant::Type RETURN_VARIES = Variant::VARIANT_MAX;

	// Registers (or replaces) method p_name of p_type. p_return and the
	// argument names are documentation only: they are kept for the class
	// reference and nothing else reads them.
	static void addfunc(Variant::Type p_type, Variant::Type p_return, const StringName &p_name, VariantFunc p_func, const Vector<Variant> &p_defaultarg,
			const Arg &p_argtype1 = Arg(), const Arg &p_argtype2 = Arg(), const Arg &p_argtype3 = Arg(), const Arg &p_argtype4 = Arg(), const Arg &p_argtype5 = Arg());

	// Appends a constructor of 2 to 4 arguments to p_type's list; the first
	// empty name ends the arguments.
	static void add_constructor(VariantConstructFunc p_func, Variant::Type p_type,
			const String &p_name1 = String(), Variant::Type p_type1 = Variant::NIL,
			const String &p_name2 = String(), Variant::Type p_type2 = Variant::NIL,
			const String &p_name3 = String(), Variant::Type p_type3 = Variant::NIL,
			const String &p_name4 = String(), Variant::Type p_type4 = Variant::NIL);

	// ---- Payload access for the handlers ---------------------------------

	// The value held in the payload of a String, Vector2, Rect2, Vector3,
	// Plane, Quat, Color, NodePath, RID, Dictionary, Array or typed array.
	template <class T>
	static inline T &_in_place(Variant &p_self) { return *reinterpret_cast<T *>(p_self._data._mem); }
	// The heap value of the types kept out of line.
	static inline Matrix32 &_matrix32(Variant &p_self) { return *p_self._data._matrix32; }
	static inline AABB &_aabb(Variant &p_self) { return *p_self._data._aabb; }
	static inline Matrix3 &_matrix3(Variant &p_self) { return *p_self._data._matrix3; }
	static inline Transform &_transform(Variant &p_self) { return *p_self._data._transform; }
	static inline Image &_image(Variant &p_self) { return *p_self._data._image; }
	static inline InputEvent &_input_event(Variant &p_self) { return *p_self._data._input_event; }

	// ---- Per-type method registration, called in this order ----------------

	static void register_string_methods();
	static void register_vector2_methods();
	static void register_rect2_methods();
	static void register_vector3_methods();
	static void register_plane_methods();
	static void register_quat_methods();
	static void register_color_methods();
	static void register_image_methods();
	static void register_rid_methods();
	static void register_node_path_methods();
	static void register_dictionary_methods();
	static void register_array_methods();
	static void register_raw_array_methods();
	static void register_int_array_methods();
	static void register_real_array_methods();
	static void register_string_array_methods();
	static void register_vector2_array_methods();
	static void register_vector3_array_methods();
	static void register_color_array_methods();
	static void register_aabb_methods();
	static void register_matrix32_methods();
	static void register_matrix3_methods();
	static void register_transform_methods();
	static void register_input_event_methods();

	// Constructors and constants (variant_call.cpp).
	static void register_constructors();
	static void register_constants();
};

// One row of a method table, inside a _VariantCall::register_*_methods: the
// value type, result type, the class and method names (which also name the
// handler _call_<class>_<method>), the default list, then the Arg()s.
#define VCALL_METHOD(m_vtype, m_ret, m_class, m_method, ...) \
	addfunc(Variant::m_vtype, Variant::m_ret, #m_method, _call_##m_class##_##m_method, __VA_ARGS__)

#endif // VARLO_CORE_VARIANT_CALL_H
