/*************************************************************************/
/*  translation_loader_po.h                                              */
/*************************************************************************/
#ifndef VARLO_CORE_IO_TRANSLATION_LOADER_PO_H
#define VARLO_CORE_IO_TRANSLATION_LOADER_PO_H

// The loader of gettext PO files (".po") into translations.
//
// It reads a small subset of the format: single-form entries of "msgid" and
// "msgstr" strings, each string possibly continued on following quoted
// lines; "#" lines (comments, flags, obsolete entries) and blank lines
// anywhere. The header entry (empty msgid) gives only the locale, through
// its "X-Language" field. Context (msgctxt) and plural forms (msgid_plural,
// msgstr[n]) fail the whole load rather than load half a catalogue.
//
// Every refusal reports one failure of load and gives a null reference; the
// partly filled translation is dropped and the file closed.

#include "core/io/resource_loader.h"

class TranslationLoaderPO : public ResourceFormatLoader {
public:
	// What the line reader is collecting.
	enum Status {
		STATUS_NONE, // before the first msgid
		STATUS_READING_ID, // the strings of a msgid
		STATUS_READING_STRING, // the strings of a msgstr
	};

	// The Translation in the file at p_path; null (reported) when the file
	// cannot be opened or is not in the subset above.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	// Appends "po".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	// True for "Translation" only.
	virtual bool handles_type(const String &p_type) const override;
	// "Translation" for a ".po" path (any case), "" otherwise.
	virtual String get_resource_type(const String &p_path) const override;

	TranslationLoaderPO() {}
};

#endif // VARLO_CORE_IO_TRANSLATION_LOADER_PO_H
