/*************************************************************************/
/*  fuzz_null_visual_server.h                                            */
/*************************************************************************/
// A visual server that does nothing and answers every query with the
// neutral value of its type, for targets whose resources own server
// objects (shaders, textures) but draw nothing.
#ifndef VARLO_FUZZ_FUZZ_NULL_VISUAL_SERVER_H
#define VARLO_FUZZ_FUZZ_NULL_VISUAL_SERVER_H

#include "servers/visual_server.h"

class FuzzNullVisualServer : public VisualServer {
public:
#define VS_OP(m_kind, m_ret, m_name, m_params, m_args) \
	m_ret m_name m_params override { return m_ret(); }
#define VS_BUILTIN(m_ret, m_name, m_params, m_args)
#define VS_DEFAULT(m_value)
#include "servers/visual_server_ops.h"
};

#endif // VARLO_FUZZ_FUZZ_NULL_VISUAL_SERVER_H
