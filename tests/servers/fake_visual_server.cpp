/*************************************************************************/
/*  fake_visual_server.cpp                                               */
/*************************************************************************/
#include "servers/fake_visual_server.h"

FakeVisualServer::FakeVisualServer() {
	mutex = Mutex::create();
}

FakeVisualServer::~FakeVisualServer() {
	if (mutex)
		memdelete(mutex);
}

// The defaults: nothing done, the result type's default value answered
// (void() for the calls without a result).
#define FVS_DEFAULT(m_ret, m_name, m_params, m_args) \
	auto FakeVisualServerDefaults::_do_##m_name m_params->m_ret { return m_ret(); }
#define FVS_DEFAULT_NEW(m_ret, m_name, m_params, m_args) \
	void FakeVisualServerDefaults::_do_##m_name(RID p_rid) {}
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) FVS_##m_kind(FVS_DEFAULT, FVS_DEFAULT_NEW)(m_ret, m_name, m_params, m_args)
#define VS_DEFAULT(m_value)
#include "servers/visual_server_ops.h"

// The operations: record, then do. FVS_AFTER puts the list's arguments,
// (a, b) or (), after a leading comma when there are any (__VA_OPT__, which
// GCC and Clang take in C++17 too).
#define FVS_AFTER(...) __VA_OPT__(, ) __VA_ARGS__
#define FVS_CALL(m_ret, m_name, m_params, m_args)            \
	auto FakeVisualServer::m_name m_params->m_ret {          \
		_record_result(#m_name, Variant() FVS_AFTER m_args); \
		return _do_##m_name m_args;                          \
	}
#define FVS_CREATE(m_ret, m_name, m_params, m_args)                  \
	auto FakeVisualServer::m_name m_params->m_ret {                  \
		RID rid = _new_rid();                                        \
		_do_##m_name(rid);                                           \
		_record_result(#m_name, (int)rid.get_id() FVS_AFTER m_args); \
		return rid;                                                  \
	}
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) FVS_##m_kind(FVS_CALL, FVS_CREATE)(m_ret, m_name, m_params, m_args)
#define VS_DEFAULT(m_value)
#include "servers/visual_server_ops.h"

#undef FVS_DEFAULT
#undef FVS_DEFAULT_NEW
#undef FVS_AFTER
#undef FVS_CALL
#undef FVS_CREATE
