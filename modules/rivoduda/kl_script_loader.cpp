/*************************************************************************/
/*  kl_script_loader.cpp                                                 */
/*************************************************************************/
// Reading and writing script files.

#include "modules/rivoduda/kl_script_loader.h"

#include "core/os/file_access.h"
#include "core/os/schedule_perturb.h"
#include "modules/rivoduda/kl_script_resource.h"

RES ResourceFormatLoaderRIVoduda::load(const String &p_path, const String &p_original_path) {
	// A direct call without a requested path means the file itself.
	const String requested = p_original_path == "" ? p_path : p_original_path;
	Ref<RIVoduda> script = Ref<RIVoduda>(memnew(RIVoduda));

	// Exact small letters on purpose: only these endings choose the
	// compiled reader; any other spelling is read as source text.
	if (p_path.ends_with(".kle") || p_path.ends_with(".klc")) {
		script->set_script_path(requested);
		script->set_path(requested);
		SCHEDULE_PERTURB("load: script named");
		// Error reports of a compiled script name the compiled file.
		Error err = script->load_byte_code(p_path);
		ERR_FAIL_COND_V(err!=OK, RES());
	} else {
		Error err = script->load_source_code(p_path);
		ERR_FAIL_COND_V(err!=OK, RES());
		script->set_script_path(requested);
		// Named before it compiles: its relative paths start from it, and a
		// script that preloads it back meets it there, unfinished, instead
		// of loading it again. ResourceLoader hands it to no other thread
		// before the load has ended.
		script->set_path(requested);
		SCHEDULE_PERTURB("load: script named");
		// A compile error leaves the script loaded but not instanceable, so
		// the editor can still open and fix it.
		script->reload();
	}
	return script;
}

void ResourceFormatLoaderRIVoduda::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("kl");
	p_extensions->push_back("klc");
	p_extensions->push_back("kle");
}

bool ResourceFormatLoaderRIVoduda::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "RIVoduda";
}

String ResourceFormatLoaderRIVoduda::get_resource_type(const String &p_path) const {
	const String el = p_path.extension().to_lower();
	if (el == "kl" || el == "klc" || el == "kle")
		return "RIVoduda";
	return "";
}

Error ResourceFormatSaverRIVoduda::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	(void)p_flags;
	Ref<RIVoduda> sqscr = p_resource;
	ERR_FAIL_COND_V(sqscr.is_null(), ERR_INVALID_PARAMETER);

	const String source = sqscr->get_source_code();

	Error err = OK;
	FileAccess *file = FileAccess::open(p_path, FileAccess::WRITE, &err);
	ERR_FAIL_COND_V(err, err);

	file->store_string(source);
	if (file->get_error() != OK && file->get_error() != ERR_FILE_EOF) {
		memdelete(file);
		return ERR_CANT_CREATE;
	}
	file->close();
	memdelete(file);
	return OK;
}

bool ResourceFormatSaverRIVoduda::recognize(const RES &p_resource) const {
	return Object::cast_to<RIVoduda>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverRIVoduda::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<RIVoduda>(p_resource.ptr()))
		p_extensions->push_back("kl");
}
