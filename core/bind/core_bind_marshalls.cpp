/*************************************************************************/
/*  core_bind_marshalls.cpp                                              */
/*************************************************************************/
// The value half of the script-facing Marshalls: a value through the binary
// value encoding, then its bytes through Base64 (and back). The Base64 byte
// helpers live with the other singletons in core_bind.cpp.

#include "core/bind/core_bind.h"

#include "core/error_macros.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"

String _Marshalls::variant_to_base64(const Variant &p_var) {
	int len = 0;
	Error err = encode_variant(p_var, nullptr, len);
	ERR_FAIL_COND_V(err != OK, String());

	Vector<uint8_t> buff;
	ERR_FAIL_COND_V(buff.resize(len) != OK, String());
	err = encode_variant(p_var, buff.ptr(), len);
	ERR_FAIL_COND_V(err != OK, String());

	return base64_encode(buff.ptr(), len);
}

Variant _Marshalls::base64_to_variant(const String &p_str) {
	// -1 for text that is not Base64: decode_variant then refuses it as too
	// short, so every bad text takes the one failure path below.
	Vector<uint8_t> buff;
	int len = base64_decode(p_str, buff);

	Variant v;
	Error err = decode_variant(v, len > 0 ? buff.ptr() : nullptr, len);
	ERR_FAIL_COND_V(err!=OK, Variant());
	return v;
}

void _Marshalls::_bind_methods() {
	ObjectTypeDB::bind_method("variant_to_base64:String", &_Marshalls::variant_to_base64);
	ObjectTypeDB::bind_method("base64_to_variant:Variant", &_Marshalls::base64_to_variant);
}
