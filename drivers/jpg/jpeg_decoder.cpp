/*************************************************************************/
/*  jpeg_decoder.cpp                                                     */
/*************************************************************************/

#include "drivers/jpg/jpeg_decoder.h"

#include "core/os/memory.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h> // jpeglib.h needs FILE declared first

#include <jpeglib.h>

struct JPEGDecoder::State {
	// The library's error manager first, so that the pointer the library
	// keeps to it is a pointer to the whole record.
	struct Errors {
		jpeg_error_mgr mgr;
		jmp_buf escape;
		int warnings = 0;
	};

	jpeg_decompress_struct cinfo;
	Errors errors;
	bool created = false;

	// Fatal library error: back to the setjmp of the call that entered it.
	static void error_exit(j_common_ptr p_cinfo) {
		longjmp(reinterpret_cast<Errors *>(p_cinfo->err)->escape, 1);
	}
	// Level -1 is a warning about the data; higher levels are trace
	// chatter. Nothing is printed: the caller reports the failure in its
	// own words.
	static void emit_message(j_common_ptr p_cinfo, int p_level) {
		if (p_level < 0)
			reinterpret_cast<Errors *>(p_cinfo->err)->warnings++;
	}
	static void output_message(j_common_ptr) {}
};

JPEGDecoder::JPEGDecoder() {
	state = memnew(State);
	jpeg_std_error(&state->errors.mgr);
	state->errors.mgr.error_exit = State::error_exit;
	state->errors.mgr.emit_message = State::emit_message;
	state->errors.mgr.output_message = State::output_message;
	state->cinfo.err = &state->errors.mgr;
	if (setjmp(state->errors.escape))
		return; // could not make the library's object: every call fails
	jpeg_create_decompress(&state->cinfo);
	state->created = true;
}

JPEGDecoder::~JPEGDecoder() {
	if (state->created)
		jpeg_destroy_decompress(&state->cinfo);
	memdelete(state);
}

int JPEGDecoder::parse_header(const uint8_t *p_data, int p_size) {
	header_ok = false;
	if (!state->created || !p_data || p_size <= 0)
		return -1;
	jpeg_decompress_struct *cinfo = &state->cinfo;
	if (setjmp(state->errors.escape)) {
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	jpeg_mem_src(cinfo, p_data, (unsigned long)p_size);
	if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK)
		return -1;
	// CMYK and YCCK have no conversion to RGB in the library.
	switch (cinfo->jpeg_color_space) {
		case JCS_GRAYSCALE:
		case JCS_YCbCr:
		case JCS_RGB:
			break;
		default:
			jpeg_abort_decompress(cinfo);
			return -1;
	}
	cinfo->out_color_space = JCS_RGB;
	header_ok = true;
	return 0;
}

void JPEGDecoder::get_size(int &r_width, int &r_height) const {
	r_width = header_ok ? (int)state->cinfo.image_width : 0;
	r_height = header_ok ? (int)state->cinfo.image_height : 0;
}

int JPEGDecoder::start_decode() {
	if (!header_ok)
		return -1;
	header_ok = false; // one decode per parsed header
	jpeg_decompress_struct *cinfo = &state->cinfo;
	if (setjmp(state->errors.escape)) {
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	state->errors.warnings = 0;
	jpeg_start_decompress(cinfo);
	if (cinfo->output_components != 3 || cinfo->output_width != cinfo->image_width || cinfo->output_height != cinfo->image_height) {
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	decoding = true;
	return 0;
}

int JPEGDecoder::read_row(uint8_t *p_row) {
	if (!decoding || !p_row)
		return -1;
	jpeg_decompress_struct *cinfo = &state->cinfo;
	if (setjmp(state->errors.escape)) {
		decoding = false;
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	if (cinfo->output_scanline >= cinfo->output_height) {
		decoding = false;
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	JSAMPROW row = p_row;
	jpeg_read_scanlines(cinfo, &row, 1);
	// A warning means the rest is made up: stop now.
	if (state->errors.warnings) {
		decoding = false;
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	return 0;
}

int JPEGDecoder::finish_decode() {
	if (!decoding)
		return -1;
	decoding = false;
	jpeg_decompress_struct *cinfo = &state->cinfo;
	if (setjmp(state->errors.escape)) {
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	if (cinfo->output_scanline < cinfo->output_height) {
		jpeg_abort_decompress(cinfo);
		return -1;
	}
	jpeg_finish_decompress(cinfo);
	return state->errors.warnings ? -1 : 0;
}
