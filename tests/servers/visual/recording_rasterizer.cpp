/*************************************************************************/
/*  recording_rasterizer.cpp                                             */
/*************************************************************************/
#include "servers/visual/recording_rasterizer.h"

RecordingRasterizer::~RecordingRasterizer() {
}

// The defaults: nothing done, the result type's default value answered
// (void() for the calls without a result).
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) \
	auto RecordingRasterizerDefaults::_do_##m_name m_params->m_ret { return m_ret(); }
#include "servers/visual/rasterizer_ops.h"

// The operations: log, then do.
#define RASTERIZER_OP(m_kind, m_ret, m_name, m_params, m_args, m_trace) \
	auto RecordingRasterizer::m_name m_params->m_ret {                  \
		_op(#m_name) m_trace;                                           \
		return _do_##m_name m_args;                                     \
	}
#include "servers/visual/rasterizer_ops.h"
