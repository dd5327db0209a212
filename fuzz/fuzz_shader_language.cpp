/*************************************************************************/
/*  fuzz_shader_language.cpp                                             */
/*************************************************************************/
// Shader code of a game, as any bytes: the first byte picks the shader type,
// the rest is the code (UTF-8). Compiling must end with a program handed to
// the callback or with one error that has a message and a line inside the
// text (an internal failure, ERR_BUG, prints its error and leaves the message
// empty, as a constructor of a texture or cubemap does); never a crash, a
// hang or a leak.
#include "fuzz_env.h"

#include "servers/visual/shader_language.h"

namespace {

Error fuzz_shader_language_take(void *p_userdata, ShaderLanguage::ProgramNode *p_program) {
	if (!p_program)
		__builtin_trap();
	*static_cast<bool *>(p_userdata) = true;
	return OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	if (p_size < 1 || p_size > (1 << 16))
		return 0;
	ShaderLanguage::ShaderType type = ShaderLanguage::ShaderType(p_data[0] % 7);
	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));

	bool taken = false;
	String error;
	int line = -1, column = -1;
	Error err = ShaderLanguage::compile(code, type, fuzz_shader_language_take, &taken, &error, &line, &column);
	if (err == OK) {
		if (!taken)
			__builtin_trap();
	} else {
		int lines = 1;
		for (int i = 0; i < code.length(); i++)
			lines += code[i] == '\n';
		if (taken || (error.empty() && err != ERR_BUG) || line < 0 || line > lines)
			__builtin_trap();
	}
	return 0;
}
