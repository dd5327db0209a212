/*************************************************************************/
/*  resource_saver.h                                                     */
/*************************************************************************/
#ifndef VARLO_CORE_IO_RESOURCE_SAVER_H
#define VARLO_CORE_IO_RESOURCE_SAVER_H

// The resource saver registry: the format savers that write resources to
// files, asked in the order they were added. The registry does not own them;
// whoever adds a saver deletes it at shut-down.
//
// A save goes to the first saver that takes the resource and lists the
// path's extension for it; when that saver fails, the next one that
// qualifies tries, and the last error is the answer. The tables are filled
// at start-up and only read afterwards, on the main thread: no lock.

#include "core/list.h"
#include "core/resource.h"
#include "core/ustring.h"

// One file format's saver. Every format answers all three operations; the
// defaults here take nothing, so a format that forgets one is never chosen.
class ResourceFormatSaver {
public:
	// Writes p_resource to the file at p_path.
	virtual Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) { return ERR_UNAVAILABLE; }
	// Whether this saver can write p_resource at all.
	virtual bool recognize(const RES &p_resource) const { return false; }
	// Appends the extensions (without the dot) it can write p_resource
	// under.
	virtual void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {}

	virtual ~ResourceFormatSaver() {}
};

// Called with the path after every successful save to a "res://" path.
typedef void (*ResourceSavedCallback)(const String &p_path);

class ResourceSaver {
	enum {
		MAX_SAVERS = 64
	};

	static ResourceFormatSaver *saver[MAX_SAVERS]; // in the order added
	static int saver_count;
	static ResourceSavedCallback save_callback;

public:
	// Bits passed with every save and handed on unchanged to the format
	// saver; only FLAG_CHANGE_PATH is acted on by the registry itself.
	enum SaverFlags {
		FLAG_RELATIVE_PATHS = 1,
		FLAG_BUNDLE_RESOURCES = 2,
		FLAG_CHANGE_PATH = 4,
		FLAG_OMIT_EDITOR_PROPERTIES = 8,
		FLAG_SAVE_BIG_ENDIAN = 16,
		FLAG_COMPRESS = 32,
		FLAG_REPLACE_SUBRESOURCE_PATHS = 64,
	};

	// Appends p_format_saver (not taken over); a full table reports and
	// ignores it.
	static void add_resource_format_saver(ResourceFormatSaver *p_format_saver);
	/// Takes a saver out of the list (the others keep their order); the
	/// caller still owns it.
	static void remove_resource_format_saver(ResourceFormatSaver *p_format_saver);

	// Writes p_resource to p_path with the first saver that succeeds (see
	// above). With FLAG_CHANGE_PATH the resource carries the localized path
	// while the saver runs. ERR_FILE_UNRECOGNIZED when no saver takes both
	// the resource and the extension.
	static Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
	// Appends every saver's extensions for p_resource, in saver order.
	static void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions);
	// Sets the callback run after saves to "res://" paths; null removes it.
	static void set_save_callback(ResourceSavedCallback p_callback);
};

#endif // VARLO_CORE_IO_RESOURCE_SAVER_H
