/*************************************************************************/
/*  fake_physics_server.h                                                */
/*************************************************************************/
// A 3D physics server that records every call, made from the server's list
// of operations: each operation appends its name and its arguments (as
// Variants; a pointer as whether it was given, what no Variant holds as nil)
// and returns the neutral value of its result. collide_shape also keeps the
// buffer it was handed, so a test can see what room the caller made.
#ifndef VARLO_TESTS_SERVERS_PHYSICS_FAKE_PHYSICS_SERVER_H
#define VARLO_TESTS_SERVERS_PHYSICS_FAKE_PHYSICS_SERVER_H

#include "servers/physics_server.h"

#include <string>
#include <type_traits>
#include <vector>

template <class T>
Variant fake_ps_arg(const T &p_value) {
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
T fake_ps_neutral() {
	return T();
}

template <>
inline void fake_ps_neutral<void>() {}

class FakePhysicsServer : public PhysicsServer {
public:
	struct Call {
		std::string name;
		std::vector<Variant> args;
	};
	std::vector<Call> calls;

	template <class... A>
	void record(const char *p_name, const A &...p_args) {
		calls.push_back({ p_name, { fake_ps_arg(p_args)... } });
	}

#define PS_OP(m_ret, m_name, m_params, m_args, m_script)               \
	m_ret m_name m_params override {                                   \
		const_cast<FakePhysicsServer *>(this)->record_##m_name m_args; \
		return fake_ps_neutral<m_ret>();                               \
	}                                                                  \
	template <class... A>                                              \
	void record_##m_name(const A &...p_args) { record(#m_name, p_args...); }
#include "servers/physics_server_ops.h"
};

/// A space state whose collide_shape writes one contact pair into every
/// slot it was given room for, and records that room.
class FakePhysicsSpaceState : public PhysicsDirectSpaceState {
public:
	int given_max = -1;
	bool given_buffer = false;

	bool intersect_ray(const Vector3 &, const Vector3 &, RayResult &, const Set<RID> &, uint32_t, uint32_t) override { return false; }
	int intersect_shape(const RID &, const Transform &, float, ShapeResult *r_results, int p_result_max, const Set<RID> &, uint32_t, uint32_t) override {
		given_max = p_result_max;
		for (int i = 0; i < p_result_max; i++)
			r_results[i].shape = i;
		return p_result_max;
	}
	bool cast_motion(const RID &, const Transform &, const Vector3 &, float, float &, float &, const Set<RID> &, uint32_t, uint32_t, ShapeRestInfo *) override { return false; }
	bool collide_shape(RID, const Transform &, float, Vector3 *r_results, int p_result_max, int &r_result_count, const Set<RID> &, uint32_t, uint32_t) override {
		given_max = p_result_max;
		given_buffer = r_results != nullptr;
		for (int i = 0; i < p_result_max * 2; i++)
			r_results[i] = Vector3(i, 0, 0);
		r_result_count = p_result_max;
		return p_result_max > 0;
	}
	bool rest_info(RID, const Transform &, float, ShapeRestInfo *, const Set<RID> &, uint32_t, uint32_t) override { return false; }
};

#endif // VARLO_TESTS_SERVERS_PHYSICS_FAKE_PHYSICS_SERVER_H
