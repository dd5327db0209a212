/*************************************************************************/
/*  variant_call.cpp                                                     */
/*************************************************************************/

// Dynamic calls on values: the dispatch through the per-type method tables,
// the built-in constructors, the named integer constants, and the set-up and
// tear-down of all three tables. The method handlers themselves live in the
// variant_call_*.cpp files next to this one (see variant_call.h).

#include "core/variant_call.h"

#include "core/image.h"
#include "core/math/aabb.h"
#include "core/math/matrix3.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/os/input_event.h"
#include "core/variant_object.h"

// A call by name on a built-in value goes from Variant::call through the hash index of the value's
// type to a handler, which works on the value in place and writes its result into the caller's
// slot. Objects bypass the tables and dispatch themselves. Construction by type takes another
// path: no argument or one argument is a conversion, and only longer argument lists search the
// registered constructors. All lookups index the three static arrays below by type, so
// register_variant_methods must run before the first of them and unregister_variant_methods after
// the last.
_VariantCall::TypeFunc *_VariantCall::type_funcs = nullptr;
// Its lists serve constructions with two or more arguments; conversions never look here.
_VariantCall::ConstructFunc *_VariantCall::construct_funcs = nullptr;
_VariantCall::ConstantData *_VariantCall::constant_data = nullptr;

// ---- Method table ---------------------------------------------------------

void _VariantCall::FuncData::call(Variant &r_ret, Variant &p_self, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	// Success leaves r_error untouched, so the caller must have set it to CALL_OK beforehand, as
	// Variant::call does.
	if (p_argcount >= arg_count) {
		func(r_ret, p_self, p_args); // surplus arguments are ignored
		return;
	}
	// Just one missing argument can be filled. With arg_count 2 and one stored default, a call
	// with 1 argument runs the handler and a call with none falls through to the error.
	if (p_argcount == arg_count - 1 && default_args.size()) {
		// The last argument comes from the stored default; the pointers live
		// on the stack, nothing is copied or allocated.
		const Variant *args[5];
		// At most four pointers are copied, because addfunc accepts no more than five arguments
		// and one is missing here. With arg_count 1 the loop does nothing and p_args is never
		// read.
		for (int i = 0; i < p_argcount; i++)
			args[i] = p_args[i];
		// Slot p_argcount is the one right after the caller's own arguments. Only the last stored
		// default is ever used, so a longer default list would gain nothing.
		args[p_argcount] = &default_args[default_args.size() - 1];
		func(r_ret, p_self, args);
		return;
	}
	// A handler never runs with a missing argument.
	r_error.error = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	// For this error the field holds the number of arguments wanted, not the position of a bad one
	// as it does in Variant::construct.
	r_error.argument = arg_count;
}

// The five Arg slots become two parallel vectors, and arg_count is taken from their length, so the
// count that the call path checks cannot drift from the declared types.
void _VariantCall::addfunc(Variant::Type p_type, Variant::Type p_return, const StringName &p_name, VariantFunc p_func, const Vector<Variant> &p_defaultarg,
		const Arg &p_argtype1, const Arg &p_argtype2, const Arg &p_argtype3, const Arg &p_argtype4, const Arg &p_argtype5) {
	FuncData fd;
	fd.func = p_func;
	fd.default_args = p_defaultarg;
	const Arg *args[5] = { &p_argtype1, &p_argtype2, &p_argtype3, &p_argtype4, &p_argtype5 };
	for (int i = 0; i < 5; i++) {
		// An argument registered with an empty name would cut off itself and everything after it.
		if (args[i]->name == StringName()) // the first unnamed one ends the list
			break;
		fd.arg_types.push_back(args[i]->type);
		fd.arg_names.push_back(args[i]->name);
	}
	fd.return_type = p_return;
	fd.arg_count = fd.arg_types.size();
	TypeFunc &tf = type_funcs[p_type];
	// The map creates the entry on first use and returns the existing one for a repeated name. A
	// second registration therefore overwrites the record at the same address, and a pointer
	// already in the index stays valid.
	FuncData &stored = tf.functions[p_name];
	stored = fd;
	// Taken from the map's own element, not from the local fd, which dies when this function
	// returns.
	tf.index[p_name] = &stored;
}

// Variant::call on the object of a value that counts no reference, which
// stays whole until the call returns (variant_object::Use); a deleted one
// is a null one, whose memory is never read. Out of line, so that a
// Reference's call keeps no clean-up of its own.
static __attribute__((noinline)) void call_uncounted(Variant &r_ret, const Variant::ObjData &p_od, const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	const variant_object::Use obj(p_od);
	if (!obj)
		r_error.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	else
		r_ret = obj->call(p_method, p_args, p_argcount, r_error);
}

// Core dispatch by name. For an object r_error is handed on to the object's own call, while a
// built-in type is resolved through its table and can fail only with an unknown name or too few
// arguments.
Variant Variant::call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error) {
	// Every path returns `ret`, so it is built in the caller's slot and the
	// handler writes the result there directly.
	Variant ret;
	if (type == OBJECT) {
		// A counted value's object lives while the value does; any other's
		// is held whole by call_uncounted.
		const ObjData &od = _get_obj();
		// A non-null uncounted object takes the slow path and a null one of either kind drops to
		// the error below, so the final branch sees only a counted, live object.
		if (unlikely(!od.counted && od.obj))
			call_uncounted(ret, od, p_method, p_args, p_argcount, r_error);
		else if (!od.obj)
			r_error.error = CallError::CALL_ERROR_INSTANCE_IS_NULL;
		else
			ret = od.obj->call(p_method, p_args, p_argcount, r_error);
		return ret;
	}

	// Set before the lookup because neither the handlers nor the successful paths of
	// FuncData::call write it; an error left over from an earlier call would otherwise be reported
	// again.
	r_error.error = CallError::CALL_OK;
	// getptr yields the address of the pointer stored in the index, or null for an unknown name,
	// hence the double dereference further down. A type with no registered methods has an empty
	// index and rejects every name.
	_VariantCall::FuncData *const *found = _VariantCall::type_funcs[type].index.getptr(p_method);
	if (!found) {
		r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
		return ret;
	}
	_VariantCall::FuncData &fd = **found;
	// Repeats the first test of FuncData::call, so only calls that are short of arguments reach
	// that function. With arg_count 2, a call with 3 arguments runs the handler here and the third
	// is ignored.
	if (likely(p_argcount >= fd.arg_count))
		fd.func(ret, *this, p_args); // the common case, without the extra hop
	else
		fd.call(ret, *this, p_args, p_argcount, r_error);
	return ret;
}

// Convenience form for C++ callers. It has no error parameter, so some failures are printed and
// the caller simply gets the returned value.
Variant Variant::call(const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	// The first NIL ends the argument list: nothing after it is passed.
	const Variant *args[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	// With the arguments 1, nil and 3, argc stops at 1 and the 3 is dropped. A nil that must reach
	// the method has to go through the array form.
	int argc = 0;
	while (argc < 5 && args[argc]->get_type() != NIL)
		argc++;

	CallError error;
	Variant ret = call(p_method, args, argc, error);

	switch (error.error) {
		// Built-in handlers have no access to the call error, so this case can come only from an
		// object's own call.
		case CallError::CALL_ERROR_INVALID_ARGUMENT: {
			String err = "Invalid type for argument #" + itos(error.argument) + ", expected '" + get_type_name(error.expected) + "'.";
			ERR_PRINT(err.utf8().get_data());
		} break;
		case CallError::CALL_ERROR_INVALID_METHOD: {
			// For an object this names the OBJECT type, not the class of the object.
			String err = "Invalid method '" + String(p_method) + "' for type '" + get_type_name(type) + "'.";
			ERR_PRINT(err.utf8().get_data());
		} break;
		// Also reachable only through an object, since built-in methods ignore surplus arguments.
		case CallError::CALL_ERROR_TOO_MANY_ARGUMENTS: {
			String err = "Too many arguments for method '" + String(p_method) + "'";
			ERR_PRINT(err.utf8().get_data());
		} break;
		default: // CALL_OK, too few arguments and a null instance print nothing
			break;
	}
	return ret;
}

// Answers whether the name is known and says nothing about argument counts or types.
bool Variant::has_method(const StringName &p_method) const {
	if (type == OBJECT) {
		// The object is held for the length of the question, and a null or deleted one answers
		// false.
		variant_object::Use obj(_get_obj());
		return obj && obj->has_method(p_method);
	}
	return _VariantCall::type_funcs[type].index.has(p_method);
}

// Appends to p_list without clearing it. The walk uses the ordered map, not the hash index, so
// that the listing follows the map's order.
void Variant::get_method_list(List<MethodInfo> *p_list) const {
	// An object's own methods are listed by the object, not here.
	const _VariantCall::TypeFunc &tf = _VariantCall::type_funcs[type];
	for (const Map<StringName, _VariantCall::FuncData>::Element *E = tf.functions.front(); E; E = E->next()) {
		const _VariantCall::FuncData &fd = E->get();
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < fd.arg_types.size(); i++) {
			PropertyInfo pi;
			// Only the type is passed on. The argument names and the result type stay in the table
			// for the class reference.
			pi.type = fd.arg_types[i];
			mi.arguments.push_back(pi);
		}
		mi.default_arguments = fd.default_args;
		p_list->push_back(mi);
	}
}

// ---- Constructors -----------------------------------------------------------

void _VariantCall::add_constructor(VariantConstructFunc p_func, Variant::Type p_type,
		const String &p_name1, Variant::Type p_type1,
		const String &p_name2, Variant::Type p_type2,
		const String &p_name3, Variant::Type p_type3,
		const String &p_name4, Variant::Type p_type4) {
	// Collects up to four name and type pairs into one record. Registering Vector2 with "x" and
	// "y" leaves the third name empty, so arg_count ends at 2.
	ConstructData cd;
	cd.func = p_func;
	const String *names[4] = { &p_name1, &p_name2, &p_name3, &p_name4 };
	const Variant::Type types[4] = { p_type1, p_type2, p_type3, p_type4 };
	for (int i = 0; i < 4; i++) {
		if (names[i]->empty())
			break;
		cd.arg_count++;
		cd.arg_names.push_back(*names[i]);
		cd.arg_types.push_back(types[i]);
	}
	// Variant::construct takes the first entry with a matching count, so a second constructor with
	// the same count for the same type would never run. An entry with fewer than two arguments
	// would not run either, as those counts are handled before the search.
	construct_funcs[p_type].constructors.push_back(cd);
}

namespace {

// Like the other constructor handlers below, this one indexes p_args without checks:
// Variant::construct has already matched the count and tested each argument with can_convert.
void Vector2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector2(float(*p_args[0]), float(*p_args[1]));
}

void Rect2_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(Vector2(*p_args[0]), Vector2(*p_args[1]));
}

void Rect2_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Rect2(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]), float(*p_args[3]));
}

void Matrix32_init3(Variant &r_ret, const Variant **p_args) {
	Matrix32 m;
	// Elements 0 and 1 are the two axes and element 2 is the origin, in the order of the
	// registered argument names.
	m.elements[0] = Vector2(*p_args[0]);
	m.elements[1] = Vector2(*p_args[1]);
	m.elements[2] = Vector2(*p_args[2]);
	r_ret = m;
}

void Vector3_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Vector3(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]));
}

void Plane_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]), float(*p_args[3]));
}

// The plane through three points; three points on a line (or equal) give a
// zero normal.
void Plane_init2(Variant &r_ret, const Variant **p_args) {
	const Vector3 v1(*p_args[0]);
	const Vector3 v2(*p_args[1]);
	const Vector3 v3(*p_args[2]);
	const Vector3 a = v1 - v2;
	const Vector3 b = v1 - v3;
	// This is the cross product of b and a, so the order of the points sets the side the normal
	// faces. For (0,0,0), (1,0,0), (0,1,0) it gives (0,0,-1); swapping the last two points turns
	// it round.
	Vector3 n(b.y * a.z - b.z * a.y, b.z * a.x - b.x * a.z, b.x * a.y - b.y * a.x);
	const float l = (float)::sqrt((double)(n.x * n.x + n.y * n.y + n.z * n.z));
	// Without this test a degenerate triple would divide 0 by 0 and fill the normal with NaN.
	if (l != 0)
		n = Vector3(n.x / l, n.y / l, n.z / l);
	else
		n = Vector3();
	// The distance is the normal's dot product with any point on the plane; v1 serves here. If the
	// three points above are moved to z = 5, the normal stays (0,0,-1) and d is -5. A zero normal
	// gives d = 0.
	r_ret = Plane(n, n.dot(v1));
}

void Plane_init3(Variant &r_ret, const Variant **p_args) {
	r_ret = Plane(p_args[0]->operator Vector3(), p_args[1]->operator float());
}

void Quat_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]), float(*p_args[3]));
}

void Quat_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Quat(p_args[0]->operator Vector3(), p_args[1]->operator float());
}

void Color_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = Color(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]), float(*p_args[3]));
}

void Color_init2(Variant &r_ret, const Variant **p_args) {
	// No alpha is passed, so it is whatever the three-argument Color constructor sets.
	r_ret = Color(float(*p_args[0]), float(*p_args[1]), float(*p_args[2]));
}

void AABB_init1(Variant &r_ret, const Variant **p_args) {
	r_ret = AABB(Vector3(*p_args[0]), Vector3(*p_args[1]));
}

void Matrix3_init1(Variant &r_ret, const Variant **p_args) {
	Matrix3 m;
	m.set_axis(0, Vector3(*p_args[0]));
	m.set_axis(1, Vector3(*p_args[1]));
	m.set_axis(2, Vector3(*p_args[2]));
	r_ret = m;
}

void Matrix3_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Matrix3(p_args[0]->operator Vector3(), p_args[1]->operator float());
}

void Transform_init1(Variant &r_ret, const Variant **p_args) {
	Transform t;
	// The three axes go into the basis one by one and the origin is kept apart from them;
	// Transform_init2 takes the finished basis instead.
	t.basis.set_axis(0, Vector3(*p_args[0]));
	t.basis.set_axis(1, Vector3(*p_args[1]));
	t.basis.set_axis(2, Vector3(*p_args[2]));
	t.origin = Vector3(*p_args[3]);
	r_ret = t;
}

void Transform_init2(Variant &r_ret, const Variant **p_args) {
	r_ret = Transform(p_args[0]->operator Matrix3(), p_args[1]->operator Vector3());
}

// The value p_from converted to p_type (which can_convert accepts); from a nil,
// the type's default value.
Variant convert_to(Variant::Type p_type, const Variant &p_from) {
	// Each case converts p_from with the Variant operator for the target type and wraps the result
	// in a new Variant. Adding a value type needs a case here, or constructing it from no argument
	// or from another type yields nil.
	switch (p_type) {
		case Variant::NIL: return Variant();
		case Variant::BOOL: return Variant(bool(p_from));
		case Variant::INT: return Variant(int(p_from));
		case Variant::REAL: return Variant(float(p_from)); // single precision only
		case Variant::STRING: return Variant(String(p_from));
		case Variant::VECTOR2: return Variant(Vector2(p_from));
		case Variant::RECT2: return Variant(Rect2(p_from));
		case Variant::VECTOR3: return Variant(Vector3(p_from));
		case Variant::MATRIX32: return Variant(Matrix32(p_from));
		case Variant::PLANE: return Variant(Plane(p_from));
		case Variant::QUAT: return Variant(Quat(p_from));
		case Variant::_AABB: return Variant(AABB(p_from));
		case Variant::MATRIX3: return Variant(Matrix3(p_from));
		case Variant::TRANSFORM: return Variant(Transform(p_from));
		case Variant::COLOR: return Variant(Color(p_from));
		case Variant::IMAGE: return Variant(Image(p_from));
		case Variant::NODE_PATH: return Variant(NodePath(p_from));
		case Variant::_RID: return Variant(RID(p_from));
		case Variant::OBJECT: return Variant(p_from.operator Object *());
		case Variant::INPUT_EVENT: return Variant(InputEvent(p_from));
		case Variant::DICTIONARY: return Variant(Dictionary(p_from));
		case Variant::ARRAY: return Variant(Array(p_from));
		case Variant::RAW_ARRAY: return Variant(DVector<uint8_t>(p_from));
		case Variant::INT_ARRAY: return Variant(DVector<int>(p_from));
		case Variant::REAL_ARRAY: return Variant(DVector<float>(p_from));
		case Variant::STRING_ARRAY: return Variant(DVector<String>(p_from));
		case Variant::VECTOR2_ARRAY: return Variant(DVector<Vector2>(p_from));
		case Variant::VECTOR3_ARRAY: return Variant(DVector<Vector3>(p_from));
		case Variant::COLOR_ARRAY: return Variant(DVector<Color>(p_from));
		default: return Variant();
	}
}

} // namespace

// Within each type the entries differ in argument count, which is all that Variant::construct uses
// to choose between them. Plane, for instance, has one each for four, three and two arguments.
void _VariantCall::register_constructors() {
	add_constructor(Vector2_init1, Variant::VECTOR2, "x", Variant::REAL, "y", Variant::REAL);

	add_constructor(Rect2_init1, Variant::RECT2, "pos", Variant::VECTOR2, "size", Variant::VECTOR2);
	add_constructor(Rect2_init2, Variant::RECT2, "x", Variant::REAL, "y", Variant::REAL, "width", Variant::REAL, "height", Variant::REAL);

	add_constructor(Matrix32_init3, Variant::MATRIX32, "x_axis", Variant::VECTOR2, "y_axis", Variant::VECTOR2, "origin", Variant::VECTOR2);

	add_constructor(Vector3_init1, Variant::VECTOR3, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL);

	add_constructor(Plane_init1, Variant::PLANE, "a", Variant::REAL, "b", Variant::REAL, "c", Variant::REAL, "d", Variant::REAL);
	add_constructor(Plane_init2, Variant::PLANE, "v1", Variant::VECTOR3, "v2", Variant::VECTOR3, "v3", Variant::VECTOR3);
	add_constructor(Plane_init3, Variant::PLANE, "normal", Variant::VECTOR3, "d", Variant::REAL);

	add_constructor(Quat_init1, Variant::QUAT, "x", Variant::REAL, "y", Variant::REAL, "z", Variant::REAL, "w", Variant::REAL);
	add_constructor(Quat_init2, Variant::QUAT, "axis", Variant::VECTOR3, "angle", Variant::REAL);

	add_constructor(Color_init1, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL, "a", Variant::REAL);
	add_constructor(Color_init2, Variant::COLOR, "r", Variant::REAL, "g", Variant::REAL, "b", Variant::REAL);

	add_constructor(AABB_init1, Variant::_AABB, "pos", Variant::VECTOR3, "size", Variant::VECTOR3);

	add_constructor(Matrix3_init1, Variant::MATRIX3, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3);
	add_constructor(Matrix3_init2, Variant::MATRIX3, "axis", Variant::VECTOR3, "phi", Variant::REAL);

	add_constructor(Transform_init1, Variant::TRANSFORM, "x_axis", Variant::VECTOR3, "y_axis", Variant::VECTOR3, "z_axis", Variant::VECTOR3, "origin", Variant::VECTOR3);
	add_constructor(Transform_init2, Variant::TRANSFORM, "basis", Variant::MATRIX3, "origin", Variant::VECTOR3);
}

// Tries the forms in order of argument count: default value, conversion, then the registered
// constructors. Each failure returns nil, so a caller tells it from a nil result by r_error.
Variant Variant::construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error) {
	// The range check below returns from inside its macro, so the error for a bad type has to be
	// in place first; CALL_OK replaces it once the check has passed.
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	ERR_FAIL_INDEX_V(p_type, VARIANT_MAX, Variant());
	r_error.error = CallError::CALL_OK;

	// p_args is not read on this path.
	if (p_argcount == 0)
		return convert_to(p_type, Variant()); // a nil converts to each type's default

	if (p_argcount == 1) {
		const Variant &from = *p_args[0];
		// A value of the right type is returned as a copy, which avoids the trip through
		// convert_to; for REAL that trip would narrow it to single precision.
		if (from.type == p_type)
			return from;
		// Looks at the two types only, not at what the value contains.
		if (can_convert(from.type, p_type))
			return convert_to(p_type, from);
		r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
		return Variant();
	}

	for (const List<_VariantCall::ConstructData>::Element *E = _VariantCall::construct_funcs[p_type].constructors.front(); E; E = E->next()) {
		const _VariantCall::ConstructData &cd = E->get();
		// The count alone selects the constructor.
		if (cd.arg_count != p_argcount)
			continue;
		for (int i = 0; i < cd.arg_count; i++) {
			// A refused argument ends the search: no later entry is tried, and the handler has not
			// run, so nothing is half built.
			if (!can_convert(p_args[i]->type, cd.arg_types[i])) {
				r_error.error = CallError::CALL_ERROR_INVALID_ARGUMENT;
				// Counted from 0: if the first argument is accepted and the second refused, this
				// is 1, and expected holds the type declared for the second.
				r_error.argument = i;
				r_error.expected = cd.arg_types[i];
				return Variant();
			}
		}
		Variant v;
		cd.func(v, p_args);
		return v;
	}

	// Reached when no entry has this count, such as three arguments for Vector2.
	r_error.error = CallError::CALL_ERROR_INVALID_METHOD;
	return Variant();
}

// Appends two groups to p_list: the registered constructors, then one single-argument entry for
// each other type that can be converted to p_type.
void Variant::get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list) {
	ERR_FAIL_INDEX(p_type, VARIANT_MAX);

	for (const List<_VariantCall::ConstructData>::Element *E = _VariantCall::construct_funcs[p_type].constructors.front(); E; E = E->next()) {
		const _VariantCall::ConstructData &cd = E->get();
		MethodInfo mi;
		mi.name = get_type_name(p_type);
		mi.return_val.type = p_type;
		for (int i = 0; i < cd.arg_count; i++) {
			PropertyInfo pi;
			pi.name = cd.arg_names[i];
			pi.type = cd.arg_types[i];
			mi.arguments.push_back(pi);
		}
		p_list->push_back(mi);
	}

	for (int i = 0; i < VARIANT_MAX; i++) {
		// Uses the same can_convert test as the one-argument path of construct, so the listed
		// conversions match those accepted there. Construction with no argument or from a value of
		// the same type also works but is not listed.
		if (i == p_type || !can_convert(Type(i), p_type))
			continue;
		MethodInfo mi;
		mi.name = get_type_name(Type(i));
		mi.return_val.type = p_type;
		PropertyInfo pi;
		pi.name = "from";
		pi.type = Type(i);
		mi.arguments.push_back(pi);
		p_list->push_back(mi);
	}
}

// ---- Integer constants --------------------------------------------------------

void _VariantCall::register_constants() {
	// The values are taken from the C++ enums, so the numbers found by name follow any change to
	// those enums. A new enumerator becomes visible by name only after a line is added here.
	Map<StringName, int> &vector3 = constant_data[Variant::VECTOR3].value;
	vector3["AXIS_X"] = Vector3::AXIS_X;
	vector3["AXIS_Y"] = Vector3::AXIS_Y;
	vector3["AXIS_Z"] = Vector3::AXIS_Z;

	Map<StringName, int> &input_event = constant_data[Variant::INPUT_EVENT].value;
	input_event["NONE"] = InputEvent::NONE;
	input_event["KEY"] = InputEvent::KEY;
	input_event["MOUSE_MOTION"] = InputEvent::MOUSE_MOTION;
	input_event["MOUSE_BUTTON"] = InputEvent::MOUSE_BUTTON;
	input_event["JOYSTICK_MOTION"] = InputEvent::JOYSTICK_MOTION;
	input_event["JOYSTICK_BUTTON"] = InputEvent::JOYSTICK_BUTTON;
	input_event["SCREEN_TOUCH"] = InputEvent::SCREEN_TOUCH;
	input_event["SCREEN_DRAG"] = InputEvent::SCREEN_DRAG;
	input_event["ACTION"] = InputEvent::ACTION;

	Map<StringName, int> &image = constant_data[Variant::IMAGE].value;
	image["COMPRESS_BC"] = Image::COMPRESS_BC;
	image["COMPRESS_PVRTC2"] = Image::COMPRESS_PVRTC2;
	image["COMPRESS_PVRTC4"] = Image::COMPRESS_PVRTC4;
	image["COMPRESS_ETC"] = Image::COMPRESS_ETC;
	image["FORMAT_GRAYSCALE"] = Image::FORMAT_GRAYSCALE;
	image["FORMAT_INTENSITY"] = Image::FORMAT_INTENSITY;
	image["FORMAT_GRAYSCALE_ALPHA"] = Image::FORMAT_GRAYSCALE_ALPHA;
	image["FORMAT_RGB"] = Image::FORMAT_RGB;
	image["FORMAT_RGBA"] = Image::FORMAT_RGBA;
	image["FORMAT_INDEXED"] = Image::FORMAT_INDEXED;
	image["FORMAT_INDEXED_ALPHA"] = Image::FORMAT_INDEXED_ALPHA;
	image["FORMAT_YUV_422"] = Image::FORMAT_YUV_422;
	image["FORMAT_YUV_444"] = Image::FORMAT_YUV_444;
	image["FORMAT_BC1"] = Image::FORMAT_BC1;
	image["FORMAT_BC2"] = Image::FORMAT_BC2;
	image["FORMAT_BC3"] = Image::FORMAT_BC3;
	image["FORMAT_BC4"] = Image::FORMAT_BC4;
	image["FORMAT_BC5"] = Image::FORMAT_BC5;
	image["FORMAT_PVRTC2"] = Image::FORMAT_PVRTC2;
	image["FORMAT_PVRTC2_ALPHA"] = Image::FORMAT_PVRTC2_ALPHA;
	image["FORMAT_PVRTC4"] = Image::FORMAT_PVRTC4;
	image["FORMAT_PVRTC4_ALPHA"] = Image::FORMAT_PVRTC4_ALPHA;
	image["FORMAT_ETC"] = Image::FORMAT_ETC;
	image["FORMAT_ATC"] = Image::FORMAT_ATC;
	image["FORMAT_ATC_ALPHA_EXPLICIT"] = Image::FORMAT_ATC_ALPHA_EXPLICIT;
	image["FORMAT_ATC_ALPHA_INTERPOLATED"] = Image::FORMAT_ATC_ALPHA_INTERPOLATED;
	image["FORMAT_CUSTOM"] = Image::FORMAT_CUSTOM;
}

// A type without constants has an empty map, so nothing is appended for it.
void Variant::get_numeric_constants_for_type(Variant::Type p_type, List<StringName> *p_constants) {
	ERR_FAIL_INDEX(p_type, Variant::VARIANT_MAX);
	const Map<StringName, int> &cd = _VariantCall::constant_data[p_type].value;
	for (const Map<StringName, int>::Element *E = cd.front(); E; E = E->next())
		p_constants->push_back(E->key());
}

bool Variant::has_numeric_constant(Variant::Type p_type, const StringName &p_value) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, false);
	return _VariantCall::constant_data[p_type].value.has(p_value);
}

// Returns 0 for a bad type or an unknown name as well, after reporting an error. A caller that is
// unsure of the name should ask has_numeric_constant first, since 0 can also be a genuine value.
int Variant::get_numeric_constant_value(Variant::Type p_type, const StringName &p_value) {
	ERR_FAIL_INDEX_V(p_type, Variant::VARIANT_MAX, 0);
	const Map<StringName, int>::Element *E = _VariantCall::constant_data[p_type].value.find(p_value);
	ERR_FAIL_COND_V(!E, 0);
	return E->get();
}

// ---- Set-up and tear-down -------------------------------------------------------

void register_variant_methods() {
	// The arrays must exist before any registration below, because addfunc, add_constructor and
	// register_constants write straight into their slots. VARIANT_MAX records give each type a
	// slot, even when it stays empty.
	_VariantCall::type_funcs = memnew_arr(_VariantCall::TypeFunc, Variant::VARIANT_MAX);
	_VariantCall::construct_funcs = memnew_arr(_VariantCall::ConstructFunc, Variant::VARIANT_MAX);
	_VariantCall::constant_data = memnew_arr(_VariantCall::ConstantData, Variant::VARIANT_MAX);

	_VariantCall::register_string_methods();
	_VariantCall::register_vector2_methods();
	_VariantCall::register_rect2_methods();
	_VariantCall::register_vector3_methods();
	_VariantCall::register_plane_methods();
	_VariantCall::register_quat_methods();
	_VariantCall::register_color_methods();
	_VariantCall::register_image_methods();
	_VariantCall::register_rid_methods();
	_VariantCall::register_node_path_methods();
	_VariantCall::register_dictionary_methods();
	_VariantCall::register_array_methods();
	_VariantCall::register_raw_array_methods();
	_VariantCall::register_int_array_methods();
	_VariantCall::register_real_array_methods();
	_VariantCall::register_string_array_methods();
	_VariantCall::register_vector2_array_methods();
	_VariantCall::register_vector3_array_methods();
	_VariantCall::register_color_array_methods();
	_VariantCall::register_aabb_methods();
	_VariantCall::register_matrix32_methods();
	_VariantCall::register_matrix3_methods();
	_VariantCall::register_transform_methods();
	_VariantCall::register_input_event_methods();

	_VariantCall::register_constructors();
	_VariantCall::register_constants();
}

void unregister_variant_methods() {
	// Frees the method records together with their stored default values. The hash index only
	// points into the map beside it, so both go at once and neither is freed twice.
	memdelete_arr(_VariantCall::type_funcs);
	memdelete_arr(_VariantCall::construct_funcs);
	memdelete_arr(_VariantCall::constant_data);
	// Cleared so that the statics do not keep addresses of freed arrays; register_variant_methods
	// can then build the tables afresh.
	_VariantCall::type_funcs = nullptr;
	_VariantCall::construct_funcs = nullptr;
	_VariantCall::constant_data = nullptr;
}

// ---- varray -------------------------------------------------------------

Vector<Variant> varray() {
	// As a default list this means that no argument may be left out, because FuncData::call checks
	// the size before filling one in.
	return Vector<Variant>();
}

// Nil counts as an element here, unlike in the five-argument Variant::call: varray(Variant()) has
// size 1 and is therefore a real default of nil. Color's to_html registers varray(true), so
// calling it without an argument passes true.
Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	return v;
}

// The longest form; its order is the argument order, and the last element is the one
// FuncData::call would use as a default.
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	v.push_back(p_arg3);
	v.push_back(p_arg4);
	v.push_back(p_arg5);
	return v;
}
