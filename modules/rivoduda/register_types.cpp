/*************************************************************************/
/*  register_types.cpp                                                   */
/*************************************************************************/
// The module's one registration list: script classes, the language, then
// the file formats.

#include "modules/rivoduda/register_types.h"

#include "core/object_type_db.h"
#include "modules/rivoduda/kl_function_state.h"
#include "modules/rivoduda/kl_script_language.h"
#include "modules/rivoduda/kl_script_loader.h"
#include "modules/rivoduda/kl_script_resource.h"

namespace {

RIVodudaLanguage *script_language_kl = nullptr;
ResourceFormatLoaderRIVoduda *resource_loader_kl = nullptr;
ResourceFormatSaverRIVoduda *resource_saver_kl = nullptr;

} // namespace

void register_rivoduda_types() {
	ObjectTypeDB::register_type<RIVoduda>();
	// Only yields make these; a script never names the class to build one.
	ObjectTypeDB::register_virtual_type<KLFunctionState>();

	script_language_kl = memnew(RIVodudaLanguage);
	ScriptServer::register_language(script_language_kl);

	resource_loader_kl = memnew(ResourceFormatLoaderRIVoduda);
	ResourceLoader::add_resource_format_loader(resource_loader_kl);

	resource_saver_kl = memnew(ResourceFormatSaverRIVoduda);
	ResourceSaver::add_resource_format_saver(resource_saver_kl);
}

void unregister_rivoduda_types() {
	if (script_language_kl) {
		ScriptServer::unregister_language(script_language_kl);
		memdelete(script_language_kl);
	}
	// The loader and saver leave their registries first: a load or save
	// after shut-down must find no format rather than a deleted one.
	if (resource_loader_kl) {
		ResourceLoader::remove_resource_format_loader(resource_loader_kl);
		memdelete(resource_loader_kl);
	}
	if (resource_saver_kl) {
		ResourceSaver::remove_resource_format_saver(resource_saver_kl);
		memdelete(resource_saver_kl);
	}
	script_language_kl = nullptr;
	resource_loader_kl = nullptr;
	resource_saver_kl = nullptr;
}
