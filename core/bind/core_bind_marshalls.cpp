/*************************************************************************/
/*  core_bind_marshalls.cpp                                              */
/*************************************************************************/
// The script-facing Marshalls: a value through the binary value encoding,
// then its bytes through Base64 text (standard RFC 4648 form), and back.

#include "core/bind/core_bind.h"

#include "core/error_macros.h"
#include "core/io/base64.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"

#include <string>
#include <vector>

String _Marshalls::variant_to_base64(const Variant &p_var) {
	int len = 0;
	Error err = encode_variant(p_var, nullptr, len);
	ERR_FAIL_COND_V(err != OK, String());

	Vector<uint8_t> buff;
	ERR_FAIL_COND_V(buff.resize(len) != OK, String());
	err = encode_variant(p_var, buff.ptr(), len);
	ERR_FAIL_COND_V(err != OK, String());

	// Room for the padded last group and the terminator.
	std::vector<char> text((size_t)len / 3 * 4 + 5);
	long n = base64_encode(text.data(), buff.ptr(), (uint32_t)len);
	return String(std::string(text.data(), (size_t)n).c_str());
}

Variant _Marshalls::base64_to_variant(const String &p_str) {
	// One byte per character, as the text travels.
	const int l = p_str.length();
	std::vector<char> text((size_t)l + 1);
	for (int i = 0; i < l; i++)
		text[i] = (char)(uint8_t)p_str[i];
	std::vector<uint8_t> buff((size_t)l / 4 * 3 + 1);
	// -1 for text that is not Base64: decode_variant then refuses it as too
	// short, so every bad text takes the one failure path below.
	long len = base64_decode(buff.data(), text.data(), (uint32_t)l);

	Variant v;
	Error err = decode_variant(v, buff.data(), (int)len);
	ERR_FAIL_COND_V(err!=OK, Variant());
	return v;
}

void _Marshalls::_bind_methods() {
	ObjectTypeDB::bind_method("variant_to_base64:String", &_Marshalls::variant_to_base64);
	ObjectTypeDB::bind_method("base64_to_variant:Variant", &_Marshalls::base64_to_variant);
}
