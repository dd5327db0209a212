/*************************************************************************/
/*  resource_saver.cpp                                                   */
/*************************************************************************/
#include "core/io/resource_saver.h"

#include "core/io/resource_path_localize.h"

ResourceFormatSaver *ResourceSaver::saver[ResourceSaver::MAX_SAVERS] = {};
int ResourceSaver::saver_count = 0;
ResourceSavedCallback ResourceSaver::save_callback = nullptr;

void ResourceSaver::add_resource_format_saver(ResourceFormatSaver *p_format_saver) {
	ERR_FAIL_COND(saver_count >= MAX_SAVERS);
	saver[saver_count++] = p_format_saver;
}

void ResourceSaver::remove_resource_format_saver(ResourceFormatSaver *p_format_saver) {
	int at = 0;
	while (at < saver_count && saver[at] != p_format_saver)
		at++;
	ERR_FAIL_COND(at == saver_count);
	for (int i = at + 1; i < saver_count; i++)
		saver[i - 1] = saver[i];
	saver[--saver_count] = nullptr;
}

namespace {

bool resource_saver_lists(const ResourceFormatSaver *p_saver, const RES &p_resource, const String &p_extension) {
	List<String> extensions;
	p_saver->get_recognized_extensions(p_resource, &extensions);
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		if (E->get().nocasecmp_to(p_extension) == 0)
			return true;
	}
	return false;
}

} // namespace

Error ResourceSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	String extension = p_path.extension();
	Error err = ERR_FILE_UNRECOGNIZED;

	for (int i = 0; i < saver_count; i++) {
		if (!saver[i]->recognize(p_resource))
			continue;
		if (!resource_saver_lists(saver[i], p_resource, extension))
			continue;

		// The saver may write paths relative to the file's own place, so
		// the resource carries the path it is being saved under meanwhile.
		Resource *res = const_cast<Resource *>(p_resource.ptr());
		String old_path = res ? res->get_path() : String();
		String local_path = resource_localize_path(p_path);
		bool change_path = (p_flags & FLAG_CHANGE_PATH) && res;
		if (change_path)
			res->set_path(local_path);

		err = saver[i]->save(p_path, p_resource, p_flags);

		// Put the old path back after a failure too: no file exists under
		// the new one, and the resource would otherwise lose the path it
		// came from.
		if (change_path)
			res->set_path(old_path);

		if (err == OK) {
			if (save_callback && p_path.begins_with("res://"))
				save_callback(p_path);
			return OK;
		}
	}

	return err;
}

void ResourceSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) {
	for (int i = 0; i < saver_count; i++)
		saver[i]->get_recognized_extensions(p_resource, p_extensions);
}

void ResourceSaver::set_save_callback(ResourceSavedCallback p_callback) {
	save_callback = p_callback;
}
