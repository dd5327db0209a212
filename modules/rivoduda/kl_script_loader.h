/*************************************************************************/
/*  kl_script_loader.h                                                   */
/*************************************************************************/
// Script files as resources: the loader reads source text (".kl") and
// compiled token files, plain (".klc") or encrypted (".kle"); the saver
// writes source text only, since compiled files are made by export tools.

#ifndef VARLO_MODULES_RIVODUDA_KL_SCRIPT_LOADER_H
#define VARLO_MODULES_RIVODUDA_KL_SCRIPT_LOADER_H

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"

class ResourceFormatLoaderRIVoduda : public ResourceFormatLoader {
public:
	// The script in the file at p_path, known as p_original_path (the path
	// that was asked for; it differs when a remap points at a compiled
	// file). A source file that fails to compile still loads, as a script
	// that cannot be instanced; a compiled file must compile.
	RES load(const String &p_path, const String &p_original_path = "") override;
	// "kl", "klc" and "kle".
	void get_recognized_extensions(List<String> *p_extensions) const override;
	// "Script" and "RIVoduda".
	bool handles_type(const String &p_type) const override;
	// "RIVoduda" for one of our extensions in any letter case; else "".
	String get_resource_type(const String &p_path) const override;
};

class ResourceFormatSaverRIVoduda : public ResourceFormatSaver {
public:
	// Writes the script's source text as UTF-8, without a terminator.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	// Whether p_resource is a script of this language.
	bool recognize(const RES &p_resource) const override;
	// "kl" for a script of this language; nothing otherwise.
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // VARLO_MODULES_RIVODUDA_KL_SCRIPT_LOADER_H
