/*************************************************************************/
/*  compressed_translation.h                                             */
/*************************************************************************/
#ifndef VARLO_CORE_COMPRESSED_TRANSLATION_H
#define VARLO_CORE_COMPRESSED_TRANSLATION_H

// A Translation whose messages are kept in a compact read-only form.
//
// Three stored arrays and nothing built at load time:
//   hash_table   H ints; slot hash(0, msg) % H holds -1 or the index (in
//                ints) of a bucket in bucket_table
//   bucket_table buckets back to back: size, seed, then size elements of
//                { key, str_offset, comp_size, uncomp_size } (Bucket below)
//   strings      the translated texts as UTF-8 with a closing NUL, raw when
//                comp_size == uncomp_size, else smaz-coded
// Source texts are not stored: a message is found by its slot and its key
// under the bucket's seed. The arrays come from files, so every index and
// size read from them is checked against the arrays before it is used; a
// table that points outside them answers nothing and is reported.

#include "core/dvector.h"
#include "core/translation.h"

class PHashTranslation : public Translation {
	OBJ_TYPE(PHashTranslation, Translation);

	DVector<int> hash_table;
	DVector<int> bucket_table;
	DVector<uint8_t> strings;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	static void _bind_methods();

public:
	// The layout of one bucket in bucket_table, in 32-bit words.
	struct Bucket {
		int size; // element count
		uint32_t func; // the seed of hash() for this bucket's keys
		struct Elem {
			uint32_t key; // hash(func, source message)
			uint32_t str_offset; // in bytes, into strings
			uint32_t comp_size; // stored bytes
			uint32_t uncomp_size; // decoded bytes, closing NUL included
		};
	};

	// The 32-bit FNV-style hash of the NUL-terminated p_bytes; seed 0 starts
	// from the FNV prime. Bytes are widened as signed, as stored tables expect.
	static uint32_t hash(uint32_t p_seed, const char *p_bytes);

	virtual StringName get_message(const StringName &p_src_text) const override;

	// Builds nothing: tables are made offline and only read here.
	void generate(const Ref<Translation> &p_from);

	PHashTranslation() {}
};

// Smaz small-string coding over byte buffers. Both return the number of
// bytes written to p_out, or p_outlen + 1 when the output does not fit.
int smaz_compress(const char *p_in, int p_inlen, char *p_out, int p_outlen);
int smaz_decompress(const char *p_in, int p_inlen, char *p_out, int p_outlen);

#endif // VARLO_CORE_COMPRESSED_TRANSLATION_H
