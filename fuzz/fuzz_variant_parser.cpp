/*************************************************************************/
/*  fuzz_variant_parser.cpp                                              */
/*************************************************************************/
// The engine text value syntax and the constructor form on any text. The
// first byte picks the input:
//   0: the rest as a settings value text; what was read is written and
//      read again.
//   1: the rest as a constructor form text (str2var); what was read is
//      written with get_construct_string and read again.
//   2: a real from the bytes, written and read back: it must come back as
//      the same real, bit for bit (any NaN stands for every NaN).
//   3: a Variant of any type made from the bytes, written and read back.
#include "fuzz_env.h"

#include "core/variant_parser.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	varlo_fuzz::Bytes in(p_data, p_size);
	switch (in.u8() % 4) {
		case 0: {
			const Variant v = _decode_variant(in.rest_utf8());
			_decode_variant(_encode_variant(v));
		} break;
		case 1: {
			Variant v;
			Variant::construct_from_string(in.rest_utf8(), v);
			Variant again;
			Variant::construct_from_string(v.get_construct_string(), again);
		} break;
		case 2: {
			double value;
			uint8_t bits[sizeof(double)] = {};
			for (size_t i = 0; i < sizeof(double); i++)
				bits[i] = in.u8();
			memcpy(&value, bits, sizeof(double));
			const Variant back = _decode_variant(_encode_variant(value));
			if (back.get_type() != Variant::REAL)
				abort();
			const double got = back;
			if (isnan(value) ? !isnan(got) : memcmp(&got, &value, sizeof(double)) != 0)
				abort();
		} break;
		default: {
			const Variant v = in.variant(4);
			_decode_variant(_encode_variant(v));
		} break;
	}
	return 0;
}
