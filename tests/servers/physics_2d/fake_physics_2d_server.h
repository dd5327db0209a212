/*************************************************************************/
/*  fake_physics_2d_server.h                                             */
/*************************************************************************/
// A 2D physics server that records every call, made from the server's list
// of operations: each operation appends its name and its arguments (as
// Variants; a pointer as whether it was given, what no Variant holds as nil)
// and returns the neutral value of its result.
#ifndef VARLO_TESTS_SERVERS_PHYSICS_2D_FAKE_PHYSICS_2D_SERVER_H
#define VARLO_TESTS_SERVERS_PHYSICS_2D_FAKE_PHYSICS_2D_SERVER_H

#include "servers/physics_2d_server.h"

#include <string>
#include <type_traits>
#include <vector>

template <class T>
Variant fake_ps2d_arg(const T &p_value) {
	if constexpr (std::is_enum<T>::value) {
		return (int)p_value;
	} else if constexpr (std::is_pointer<T>::value) {
		return p_value != nullptr;
	} else if constexpr (std::is_constructible<Variant, const T &>::value) {
		return Variant(p_value);
	} else {
		return Variant();
	}
}

template <class T>
T fake_ps2d_neutral() {
	return T();
}

template <>
inline void fake_ps2d_neutral<void>() {}

class FakePhysics2DServer : public Physics2DServer {
public:
	struct Call {
		std::string name;
		std::vector<Variant> args;
	};
	std::vector<Call> calls;

	template <class... A>
	void record(const char *p_name, const A &...p_args) {
		calls.push_back({ p_name, { fake_ps2d_arg(p_args)... } });
	}

#define PS2D_OP(m_ret, m_name, m_params, m_args, m_script)               \
	m_ret m_name m_params override {                                     \
		const_cast<FakePhysics2DServer *>(this)->record_##m_name m_args; \
		return fake_ps2d_neutral<m_ret>();                               \
	}                                                                    \
	template <class... A>                                                \
	void record_##m_name(const A &...p_args) { record(#m_name, p_args...); }
#include "servers/physics_2d_server_ops.h"
};

#endif // VARLO_TESTS_SERVERS_PHYSICS_2D_FAKE_PHYSICS_2D_SERVER_H
