/*************************************************************************/
/*  jpeg_decoder.h                                                       */
/*************************************************************************/
#ifndef VARLO_DRIVERS_JPG_JPEG_DECODER_H
#define VARLO_DRIVERS_JPG_JPEG_DECODER_H

// A JPEG stream held in memory decoded into packed 8-bit RGB rows, on top of
// the system's libjpeg. The calls follow the life of one decode: parse the
// headers, ask the size, start, read the rows top to bottom, finish. Rows
// come one at a time so that the caller allocates only for rows the data
// actually holds: a few hundred bytes may declare 16384 by 16384 pixels.
//
// libjpeg reports fatal errors by calling a function that must not return;
// ours jumps back to the call that entered the library, so no error ever
// ends the process or unwinds C++ frames. Its warnings (premature end of
// data, corrupt entropy data, bad markers) are counted: libjpeg goes on
// with made-up pixels after them, so a decode that saw one is a failure.
//
// Only this folder includes this header.

#include <stdint.h>

class JPEGDecoder {
	struct State; // the libjpeg objects; kept out of this header
	State *state;
	bool header_ok = false;
	bool decoding = false;

	JPEGDecoder(const JPEGDecoder &) = delete;
	JPEGDecoder &operator=(const JPEGDecoder &) = delete;

public:
	// 0 when the headers of p_data (p_size bytes, kept by the caller until
	// decode has returned) describe an image this decoder can turn into RGB:
	// grey-scale, YCbCr or RGB; anything else is a failure.
	int parse_header(const uint8_t *p_data, int p_size);
	// Width and height read by parse_header (0 by 0 before).
	void get_size(int &r_width, int &r_height) const;
	// 0 when the decode of the parsed headers has started; one decode per
	// parse.
	int start_decode();
	// Writes the next row (width * 3 bytes) to p_row; 0 when it was decoded
	// without error or warning. After a failure the decode is over.
	int read_row(uint8_t *p_row);
	// 0 when every row was read and the stream ended without a warning.
	int finish_decode();

	JPEGDecoder();
	~JPEGDecoder();
};

#endif // VARLO_DRIVERS_JPG_JPEG_DECODER_H
