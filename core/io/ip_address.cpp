/*************************************************************************/
/*  ip_address.cpp                                                       */
/*************************************************************************/
#include "core/io/ip_address.h"

#include "core/error_macros.h"
#include "core/vector.h"

IP_Address::operator String() const {
	return itos(field[0]) + "." + itos(field[1]) + "." + itos(field[2]) + "." + itos(field[3]);
}

IP_Address::IP_Address(const String &p_string) {
	host = 0;
	Vector<String> parts = p_string.split(".");
	if (parts.size() != 4)
		ERR_FAIL();
	// An octet out of range is refused whole rather than wrapped into
	// another, valid-looking address.
	int octets[4];
	for (int i = 0; i < 4; i++) {
		octets[i] = parts[i].to_int();
		if (octets[i] < 0 || octets[i] > 255)
			ERR_FAIL();
	}
	for (int i = 0; i < 4; i++)
		field[i] = (uint8_t)octets[i];
}

IP_Address::IP_Address(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d) {
	field[0] = p_a;
	field[1] = p_b;
	field[2] = p_c;
	field[3] = p_d;
}
