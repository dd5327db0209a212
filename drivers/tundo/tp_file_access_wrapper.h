/*************************************************************************/
/*  tp_file_access_wrapper.h                                             */
/*************************************************************************/
// The byte reader the tracker library reads module files through, so that
// it never touches the host's file system itself.
#ifndef VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_WRAPPER_H
#define VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_WRAPPER_H

#include <cstdint>

class TPFileAccessWrapper {
public:
	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
	};
	enum Error {
		OK,
		ERROR_FILE_NOT_FOUND,
		ERROR_FILE_BAD_DRIVE,
		ERROR_FILE_BAD_PATH,
		ERROR_FILE_NO_PERMISSION,
		ERROR_ALREADY_IN_USE,
		ERROR_INVALID_PARAMETERS,
		ERROR_OPENING_FILE,
		ERROR_READING_FILE,
		ERROR_WRITING_FILE,
	};

	// Closes any open file first; endian conversion starts off.
	virtual Error open(const char *p_filename, int p_mode_flags) = 0;
	virtual void close() = 0;
	virtual void seek(uint32_t p_position) = 0;
	virtual void seek_end() = 0;
	virtual uint32_t get_pos() = 0;
	virtual bool eof_reached() = 0; // a read went past the end
	virtual uint8_t get_byte() = 0;
	virtual void get_byte_array(uint8_t *p_dest, int p_elements) = 0;
	virtual void get_word_array(uint16_t *p_dest, int p_elements) = 0;
	// Least significant byte first unless endian conversion is on.
	virtual uint16_t get_word() = 0;
	virtual uint32_t get_dword() = 0;
	virtual void set_endian_conversion(bool p_swap) = 0;
	virtual bool is_open() = 0;
	virtual Error get_error() = 0;
	virtual void store_byte(uint8_t p_dest) = 0;
	virtual void store_byte_array(const uint8_t *p_dest, int p_elements) = 0;
	virtual void store_word(uint16_t p_dest) = 0;
	virtual void store_dword(uint32_t p_dest) = 0;

	virtual ~TPFileAccessWrapper() {}
};

#endif // VARLO_DRIVERS_TUNDO_TP_FILE_ACCESS_WRAPPER_H
