/*************************************************************************/
/*  image_loader.h                                                       */
/*************************************************************************/
#ifndef VARLO_CORE_IO_IMAGE_LOADER_H
#define VARLO_CORE_IO_IMAGE_LOADER_H

// The registry of image file decoders. Decoders register at start-up, in a
// fixed order; loading offers the file to every decoder that claims the
// path's extension until one of them answers anything but
// ERR_FILE_UNRECOGNIZED. The registry does not own the decoders.
//
// Every decoder starts reading where the file stood when it was handed in:
// one that declines after reading part of the file must not make the next
// one start in the middle.

#include "core/list.h"
#include "core/ustring.h"

class Image;
class FileAccess;

// One image file decoder.
class ImageFormatLoader {
public:
	// Decodes the open file into p_image; ERR_FILE_UNRECOGNIZED when the
	// content is not this decoder's format, so that the next one may try.
	virtual Error load_image(Image *p_image, FileAccess *p_fileaccess) = 0;
	// Appends the extensions it reads, without the dot.
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	// True when the extension of p_extension (the text after the last ".",
	// or all of it) is one of ours, ignoring case.
	bool recognize(const String &p_extension) const;

	virtual ~ImageFormatLoader() {}
};

class ImageLoader {
	enum {
		MAX_LOADERS = 8
	};

	static ImageFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// Fills p_image from the file at p_file, or from p_custom when given (the
	// path's extension still picks the decoders). A file it opened itself is
	// closed before it returns; p_custom stays open. The open's error when
	// the file cannot be opened, ERR_FILE_UNRECOGNIZED when every decoder
	// declined, else the answer of the first that did not.
	static Error load_image(String p_file, Image *p_image, FileAccess *p_custom = nullptr);
	// Appends the extensions of every decoder, in registration order
	// (duplicates kept).
	static void get_recognized_extensions(List<String> *p_extensions);
	// True when any decoder recognizes p_extension.
	static bool recognize(const String &p_extension);
	// Appends a decoder; the ninth is reported and ignored.
	static void add_image_format_loader(ImageFormatLoader *p_loader);
	/// Takes a loader out of the list (the others keep their order); the
	/// caller still owns it.
	static void remove_image_format_loader(ImageFormatLoader *p_loader);
};

#endif // VARLO_CORE_IO_IMAGE_LOADER_H
