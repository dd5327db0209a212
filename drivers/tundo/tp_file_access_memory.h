/*************************************************************************/
/*  tp_file_access_memory.h                                              */
/*************************************************************************/
// A TPFileAccessWrapper over bytes already in memory, whatever the path
// asked for: modules handed over as a buffer, and the loaders' fuzzers.
// Reads past the end give 0 and set eof_reached().
#ifndef VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_MEMORY_H
#define VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_MEMORY_H

#include "drivers/tundo/tp_file_access_wrapper.h"

#include <cstddef>

class TPFileAccessMemory : public TPFileAccessWrapper {
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t pos = 0;
	bool present = false; // a (possibly empty) file was handed over
	bool opened = false;
	bool eof = false;
	bool swap = false;

public:
	int open_count = 0; // opens seen, for tests of the calling order

	Error open(const char *, int p_mode_flags) override {
		close();
		if (p_mode_flags != READ || !present)
			return ERROR_OPENING_FILE;
		opened = true;
		open_count++;
		return OK;
	}
	void close() override {
		opened = false;
		pos = 0;
		eof = false;
		swap = false;
	}
	void seek(uint32_t p_position) override {
		pos = p_position;
		eof = false;
	}
	void seek_end() override { pos = size; }
	uint32_t get_pos() override { return (uint32_t)pos; }
	bool eof_reached() override { return eof; }
	uint8_t get_byte() override {
		if (!opened || pos >= size) {
			eof = true;
			return 0;
		}
		return data[pos++];
	}
	void get_byte_array(uint8_t *p_dest, int p_elements) override {
		for (int i = 0; i < p_elements; i++)
			p_dest[i] = get_byte();
	}
	void get_word_array(uint16_t *p_dest, int p_elements) override {
		for (int i = 0; i < p_elements; i++)
			p_dest[i] = get_word();
	}
	uint16_t get_word() override {
		uint16_t a = get_byte(), b = get_byte();
		return swap ? (uint16_t)(a << 8 | b) : (uint16_t)(b << 8 | a);
	}
	uint32_t get_dword() override {
		uint32_t a = get_word(), b = get_word();
		return swap ? (a << 16 | b) : (b << 16 | a);
	}
	void set_endian_conversion(bool p_swap) override { swap = p_swap; }
	bool is_open() override { return opened; }
	Error get_error() override { return OK; }
	void store_byte(uint8_t) override {}
	void store_byte_array(const uint8_t *, int) override {}
	void store_word(uint16_t) override {}
	void store_dword(uint32_t) override {}

	// The bytes are not copied and must outlive the reads.
	void set_data(const uint8_t *p_data, size_t p_size) {
		data = p_data;
		size = p_size;
		present = true;
	}
	TPFileAccessMemory() {}
	TPFileAccessMemory(const uint8_t *p_data, size_t p_size) { set_data(p_data, p_size); }
};

#endif // VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_MEMORY_H
