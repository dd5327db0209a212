/*************************************************************************/
/*  tp_tables.h                                                          */
/*************************************************************************/
// Period and frequency tables: linear periods (a semitone is 64 units, an
// octave 768) and the Amiga periods of the older formats.
#ifndef VARLO_DRIVERS_TUNDO_TP_TABLES_H
#define VARLO_DRIVERS_TUNDO_TP_TABLES_H

#include <cstdint>

class TPTables {
public:
	enum {
		OCTAVE = 12,
	};

	// floor(535232 / 2^(i / 768)).
	static const int32_t linear_period_to_freq_tab[768];
	static const int32_t s3m_period_table[12];
	static const uint16_t old_period_table[24];

	// p_note in half-semitones; C-5 (120) is 5376.
	static int32_t get_linear_period(uint16_t p_note, int32_t p_fine);
	// Amiga period of a note for a C-5 rate halved; 64-bit, truncated.
	static int32_t get_log_period(uint16_t p_note, int32_t p_c5freq);
	static int32_t get_linear_frequency(int32_t p_period);
	static int32_t get_old_frequency(int32_t p_period);
	static int32_t get_old_period(uint16_t p_note, int32_t p_speed);
};

#endif // VARLO_DRIVERS_TUNDO_TP_TABLES_H
