/*************************************************************************/
/*  ip_address.h                                                         */
/*************************************************************************/
#ifndef VARLO_CORE_IO_IP_ADDRESS_H
#define VARLO_CORE_IO_IP_ADDRESS_H

// An IPv4 address: four octets, first octet first in memory, readable at
// once as the 32-bit `host` (in that memory order, so its numeric value
// depends on the machine's byte order).

#include "core/typedefs.h"
#include "core/ustring.h"

struct IP_Address {
	union {
		uint8_t field[4];
		uint32_t host;
	};

	// The four octets in decimal joined by ".": "192.168.0.1".
	operator String() const;

	// Reads dotted text strictly: exactly four parts, each of decimal digits
	// only with a value in 0..255 and no zero in front. False for any other
	// text (a sign, a blank, "0x", "010", an empty part, a value past 255
	// however many digits it has), leaving r_address as it was; nothing is
	// reported.
	static bool parse(const String &p_text, IP_Address *r_address);

	// The address parse reads from p_string; any other text is reported and
	// leaves 0.0.0.0.
	IP_Address(const String &p_string);
	IP_Address(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d);
	// 0.0.0.0
	IP_Address() { host = 0; }
};

#endif // VARLO_CORE_IO_IP_ADDRESS_H
