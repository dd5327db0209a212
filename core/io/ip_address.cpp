/*************************************************************************/
/*  ip_address.cpp                                                       */
/*************************************************************************/
#include "core/io/ip_address.h"

#include "core/error_macros.h"
#include "core/vector.h"

IP_Address::operator String() const {
	return itos(field[0]) + "." + itos(field[1]) + "." + itos(field[2]) + "." + itos(field[3]);
}

// One octet of dotted text: decimal digits only (no sign, blank, or "0x"),
// at most 255, and no zero in front ("010" is 8 to the C library's resolver
// and 10 to a decimal reader, so it names no one address). The value is
// bounded as it is read, so a long run of digits is refused rather than
// wrapped into a small, valid-looking octet.
static bool ip_address_octet(const String &p_part, int &r_octet) {
	const int len = p_part.length();
	if (len == 0 || (len > 1 && p_part[0] == '0'))
		return false;
	int value = 0;
	for (int i = 0; i < len; i++) {
		const CharType c = p_part[i];
		if (c < '0' || c > '9')
			return false;
		value = value * 10 + int(c - '0');
		if (value > 255)
			return false;
	}
	r_octet = value;
	return true;
}

bool IP_Address::parse(const String &p_text, IP_Address *r_address) {
	Vector<String> parts = p_text.split(".");
	if (parts.size() != 4)
		return false;
	int octets[4];
	for (int i = 0; i < 4; i++) {
		if (!ip_address_octet(parts[i], octets[i]))
			return false;
	}
	for (int i = 0; i < 4; i++)
		r_address->field[i] = (uint8_t)octets[i];
	return true;
}

IP_Address::IP_Address(const String &p_string) {
	host = 0;
	// Any bad octet refuses the whole text rather than yielding another,
	// valid-looking address.
	IP_Address parsed;
	if (!parse(p_string, &parsed))
		ERR_FAIL();
	host = parsed.host;
}

IP_Address::IP_Address(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d) {
	field[0] = p_a;
	field[1] = p_b;
	field[2] = p_c;
	field[3] = p_d;
}
