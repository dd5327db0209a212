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

	// Splits p_string at "."; with exactly four parts, each in 0..255, each
	// part's integer value becomes one octet. Any other text (a part out of
	// range included) is reported and leaves 0.0.0.0.
	IP_Address(const String &p_string);
	IP_Address(uint8_t p_a, uint8_t p_b, uint8_t p_c, uint8_t p_d);
	// 0.0.0.0
	IP_Address() { host = 0; }
};

#endif // VARLO_CORE_IO_IP_ADDRESS_H
