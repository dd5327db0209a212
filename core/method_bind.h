/*************************************************************************/
/*  method_bind.h                                                        */
/*************************************************************************/
#ifndef VARLO_CORE_METHOD_BIND_H
#define VARLO_CORE_METHOD_BIND_H

// MethodBind: the registry's handle on one native method that is called by
// name with Variant arguments.
//
// A binder knows the method's registered name, its parameter count, the
// defaults of its trailing parameters, what each parameter is declared as
// (for tools that make arguments, such as the tests' walk over every bound
// method) and its hint flags, and it runs the call. Two kinds exist:
//   - typed binders (MethodBindTyped, made by create_method_bind from a
//     member-function pointer): every argument is converted to its parameter
//     type by the Variant conversions and the result is wrapped back into a
//     Variant. They never refuse a call: missing arguments come from the
//     defaults (NIL where there is none), surplus ones are ignored, and the
//     error is always CALL_OK;
//   - MethodBindNative<T>: a vararg method that receives the argument array
//     and the CallError itself.
//
// Defaults are stored last parameter first: element 0 of default_arguments
// belongs to the last parameter. ObjectTypeDB reverses the defaults a class
// writes in parameter order before handing them over.
//
// Binders are made with memnew (empty description), owned by ObjectTypeDB
// and deleted by its cleanup. call() keeps no state in the binder, so one
// binder serves calls from any thread.
//
// Index:
//   MethodBind ............ base: name, counts, defaults, flags
//   VariantCaster ......... argument conversion Variant -> parameter type
//   VariantReturn ......... result wrapping return type -> Variant
//   MethodBindParameter ... what a parameter or result type is declared as
//   MethodBindTyped ....... typed binder, any parameter count
//   create_method_bind .... factory, form chosen from the pointer's signature
//   MethodBindNative ...... vararg binder, create_native_method_bind

#include "core/list.h"
#include "core/object.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vector.h"

#include <type_traits>
#include <utility>

/* ---------------------------------------------------------------------- */
/*  MethodBind                                                            */
/* ---------------------------------------------------------------------- */

class MethodBind {
	int method_id;
	uint32_t hint_flags;
	StringName name;
	Vector<Variant> default_arguments; // last parameter first
	int default_argument_count;
	int argument_count;
	bool _const;

	// Serial number source of method_id; nothing reads the ids.
	static int _next_id();

protected:
	// The argument that parameter p_index receives: the caller's when there
	// is one, else its stored default, else NIL. No copy is made.
	const Variant &_argument(const Variant **p_args, int p_arg_count, int p_index) const {
		if (p_index < p_arg_count)
			return *p_args[p_index];
		int idx = argument_count - 1 - p_index;
		if (idx < 0 || idx >= default_arguments.size())
			return _nil();
		return default_arguments[idx];
	}
	// A NIL value that lives for the whole run.
	static const Variant &_nil();

public:
	// method_id takes the next serial number; flags METHOD_FLAGS_DEFAULT.
	MethodBind();
	virtual ~MethodBind();

	// The name of the class that declares the method.
	virtual String get_instance_type() const = 0;
	// Runs the method on p_object, which must be an instance of that class.
	virtual Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) = 0;

	// The registered name (empty until the registry sets it).
	void set_name(const StringName &p_name) { name = p_name; }
	StringName get_name() const { return name; }

	void set_argument_count(int p_count) { argument_count = p_count; }
	int get_argument_count() const { return argument_count; }

	// Shares p_defargs (already last parameter first) and keeps the count.
	void set_default_arguments(const Vector<Variant> &p_defargs);
	const Vector<Variant> &get_default_arguments() const { return default_arguments; }
	int get_default_argument_count() const { return default_argument_count; }
	// The default of parameter p_arg (from 0): element
	// argument_count - 1 - p_arg of the stored defaults, NIL outside them.
	Variant get_default_argument(int p_arg) const;

	void set_hint_flags(uint32_t p_hint) { hint_flags = p_hint; }
	uint32_t get_hint_flags() const { return hint_flags; }

	int get_method_id() const { return method_id; }

	bool is_const() const { return _const; }
	void _set_const(bool p_const) { _const = p_const; }

	// The type parameter p_arg (from 0) is declared as: NIL for a Variant
	// parameter, which takes any value, for one outside the count and for
	// every parameter of a vararg method.
	virtual Variant::Type get_argument_type(int p_arg) const { return Variant::NIL; }
	// The class an object parameter names ("Texture" for a Ref<Texture>);
	// empty for any other parameter.
	virtual StringName get_argument_class(int p_arg) const { return StringName(); }
	// Whether parameter p_arg is an enumeration, which arrives as an INT
	// (false outside the count): a tool that makes arguments can give it a
	// number no enumerator names.
	virtual bool is_argument_enum(int p_arg) const { return false; }
	// Whether the method gives a result (false for void, and for vararg
	// methods, which may), the type it is declared as (NIL for a Variant)
	// and, for an object, its class: for readers of the registry such as
	// the class reference.
	virtual bool has_return() const { return false; }
	virtual Variant::Type get_return_type() const { return Variant::NIL; }
	virtual StringName get_return_class() const { return StringName(); }
	// Whether the method takes its arguments as they come, any number of
	// any type (a vararg binder).
	virtual bool is_vararg() const { return false; }
};

/* ---------------------------------------------------------------------- */
/*  Argument conversion                                                   */
/* ---------------------------------------------------------------------- */

// Whether the enumeration E has a fixed underlying type (`enum Mode : int`,
// or a scoped one): only then is direct-list-initialization from a value of
// that type well formed, which is what this asks.
template <class E, class = void>
struct MethodBindFixedEnum : std::false_type {};
template <class E>
struct MethodBindFixedEnum<E, std::void_t<decltype(E{ std::declval<typename std::underlying_type<E>::type>() })>> : std::true_type {};

// Converts an argument to the parameter type P (const and reference
// stripped). Copy-initialization is deliberate: it considers only Variant's
// own conversion operators and the target's converting constructors from
// Variant (Ref<T>), never a chain through another type, so a type with many
// constructors (String) is not ambiguous.
template <class P>
struct VariantCaster {
	typedef typename std::remove_cv<typename std::remove_reference<P>::type>::type Type;

	static Type cast(const Variant &p_variant) {
		if constexpr (std::is_enum<Type>::value) {
			// Enumerations travel as INT: convert to int, then take the value
			// without a range check. A script may pass any int, so a bound
			// enumeration has a fixed underlying type (`enum Mode : int`):
			// then every int is a value of it, which the method's own range
			// check sees, where for one without the value would be undefined.
			// The rule is held here, for every bound method at once.
			static_assert(MethodBindFixedEnum<Type>::value, "an enumeration a bound method takes needs a fixed underlying type (enum Mode : int)");
			return static_cast<Type>(p_variant.operator int());
		} else if constexpr (std::is_convertible<const Variant &, Type>::value) {
			return p_variant;
		} else if constexpr (std::is_pointer<Type>::value) {
			// A pointer to an Object class Variant has no operator for: the
			// checked downcast of the held object (null when it is another class).
			typedef typename std::remove_cv<typename std::remove_pointer<Type>::type>::type Class;
			static_assert(std::is_base_of<Object, Class>::value, "a bound pointer parameter must point to an Object class");
			return Object::cast_to<Class>(p_variant.operator Object *());
		} else {
			// A class with its own constructor from Variant.
			return Type(p_variant);
		}
	}
};

/* ---------------------------------------------------------------------- */
/*  Result wrapping                                                       */
/* ---------------------------------------------------------------------- */

template <class R>
struct VariantReturn {
	typedef typename std::remove_cv<typename std::remove_reference<R>::type>::type Type;

	static Variant wrap(const Type &p_value) {
		if constexpr (std::is_enum<Type>::value) {
			return Variant((int)p_value); // Error and the other enumerations: INT
		} else {
			// Copy-initialization again: Ref<T> converts through its own
			// operator Variant (which counts a reference); an Object pointer
			// becomes an OBJECT that holds no reference, null included.
			return p_value;
		}
	}
};

/* ---------------------------------------------------------------------- */
/*  Parameter declarations                                                */
/* ---------------------------------------------------------------------- */

template <class T>
class Ref;
class RefPtr;

// What a parameter of the stripped type T is declared as. The Variant type
// is the one a value of T converts to (a type Variant cannot hold counts as
// any); an enumeration travels as INT.
template <class T>
struct MethodBindParameter {
	static Variant::Type type() {
		if constexpr (std::is_enum<T>::value) {
			return Variant::INT;
		} else if constexpr (std::is_pointer<T>::value) {
			return Variant::OBJECT;
		} else if constexpr (std::is_same<T, Variant>::value || !std::is_convertible<const T &, Variant>::value) {
			return Variant::NIL;
		} else {
			return Variant(T()).get_type();
		}
	}
	static StringName type_class() {
		if constexpr (std::is_pointer<T>::value) {
			return std::remove_cv<typename std::remove_pointer<T>::type>::type::get_type_static();
		} else {
			return StringName();
		}
	}
};

// A counted handle is an object parameter of its class, empty or not.
template <class T>
struct MethodBindParameter<Ref<T>> {
	static Variant::Type type() { return Variant::OBJECT; }
	static StringName type_class() { return T::get_type_static(); }
};

template <>
struct MethodBindParameter<RefPtr> {
	static Variant::Type type() { return Variant::OBJECT; }
	static StringName type_class() { return "Reference"; }
};

/* ---------------------------------------------------------------------- */
/*  Typed binder                                                          */
/* ---------------------------------------------------------------------- */

// The binder of `R T::f(P...)` (C false) or `R T::f(P...) const` (C true);
// R void returns NIL. One template covers every parameter count and all four
// forms (plain, R, C, RC).
template <class T, bool C, class R, class... P>
class MethodBindTyped : public MethodBind {
public:
	typedef typename std::conditional<C, R (T::*)(P...) const, R (T::*)(P...)>::type Method;

	StringName type_name; // the declaring class
	Method method = nullptr;

	MethodBindTyped() { set_argument_count(sizeof...(P)); }

	String get_instance_type() const override { return type_name; }

	Variant::Type get_argument_type(int p_arg) const override {
		if (p_arg < 0 || p_arg >= (int)sizeof...(P))
			return Variant::NIL;
		const Variant::Type types[] = { MethodBindParameter<typename VariantCaster<P>::Type>::type()..., Variant::NIL };
		return types[p_arg];
	}

	StringName get_argument_class(int p_arg) const override {
		if (p_arg < 0 || p_arg >= (int)sizeof...(P))
			return StringName();
		const StringName classes[] = { MethodBindParameter<typename VariantCaster<P>::Type>::type_class()..., StringName() };
		return classes[p_arg];
	}

	bool is_argument_enum(int p_arg) const override {
		if (p_arg < 0 || p_arg >= (int)sizeof...(P))
			return false;
		const bool enums[] = { std::is_enum<typename VariantCaster<P>::Type>::value..., false };
		return enums[p_arg];
	}

	bool has_return() const override { return !std::is_void<R>::value; }

	Variant::Type get_return_type() const override {
		if constexpr (std::is_void<R>::value)
			return Variant::NIL;
		else
			return MethodBindParameter<typename VariantCaster<R>::Type>::type();
	}

	StringName get_return_class() const override {
		if constexpr (std::is_void<R>::value)
			return StringName();
		else
			return MethodBindParameter<typename VariantCaster<R>::Type>::type_class();
	}

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		// No count or type check: a short call takes defaults or NIL, a long
		// one is cut, a mistyped argument is converted.
		r_error.error = Variant::CallError::CALL_OK;
		return _call(static_cast<T *>(p_object), p_args, p_arg_count, std::index_sequence_for<P...>());
	}

private:
	template <size_t... I>
	Variant _call(T *p_instance, const Variant **p_args, int p_arg_count, std::index_sequence<I...>) {
		(void)p_args; // unused when there are no parameters
		(void)p_arg_count;
		if constexpr (std::is_void<R>::value) {
			(p_instance->*method)(VariantCaster<P>::cast(_argument(p_args, p_arg_count, (int)I))...);
			return Variant();
		} else {
			return VariantReturn<R>::wrap((p_instance->*method)(VariantCaster<P>::cast(_argument(p_args, p_arg_count, (int)I))...));
		}
	}
};

/* ---------------------------------------------------------------------- */
/*  Factory                                                               */
/* ---------------------------------------------------------------------- */

// A new typed binder of p_method, owned by the caller. The class T is the
// one that declares the member (an inherited member belongs to its base).
template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...)) {
	typedef MethodBindTyped<T, false, R, P...> Bind;
	Bind *a = memnew(Bind);
	a->method = p_method;
	a->type_name = T::get_type_static();
	return a;
}

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...) const) {
	typedef MethodBindTyped<T, true, R, P...> Bind;
	Bind *a = memnew(Bind);
	a->method = p_method;
	a->type_name = T::get_type_static();
	return a;
}

/* ---------------------------------------------------------------------- */
/*  Vararg binder                                                         */
/* ---------------------------------------------------------------------- */

// The binder of `Variant T::f(const Variant **, int, Variant::CallError &)`:
// the method gets the argument array as it came and sets r_error itself.
// Defaults may be stored but are never applied.
template <class T>
class MethodBindNative : public MethodBind {
public:
	typedef Variant (T::*NativeCall)(const Variant **, int, Variant::CallError &);

protected:
	NativeCall call_method = nullptr;

public:
	// Every argument is untyped.
	virtual Variant::Type _gen_argument_type(int p_arg) const { return Variant::NIL; }
	// Vararg methods are never const.
	virtual bool is_const() const { return false; }
	bool is_vararg() const override { return true; }

	String get_instance_type() const override { return T::get_type_static(); }

	Variant call(Object *p_object, const Variant **p_args, int p_arg_count, Variant::CallError &r_error) override {
		T *instance = static_cast<T *>(p_object);
		return (instance->*call_method)(p_args, p_arg_count, r_error);
	}

	void set_method(NativeCall p_method) { call_method = p_method; }
	// Only the number of described arguments is kept.
	void set_method_info(const MethodInfo &p_info) { set_argument_count(p_info.arguments.size()); }
};

// A new vararg binder of p_method described by p_info, owned by the caller.
template <class T>
MethodBind *create_native_method_bind(Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info) {
	typedef MethodBindNative<T> Bind;
	Bind *a = memnew(Bind);
	a->set_method(p_method);
	a->set_method_info(p_info);
	return a;
}

#endif // VARLO_CORE_METHOD_BIND_H
