/*************************************************************************/
/*  fuzz_theme_file.cpp                                                  */
/*************************************************************************/
// The ".theme" loader on any file. The file is named in.theme and the
// loader is registered, so a file that names itself (sbox(in.theme)) goes
// round through the resource loader; other paths find no loader of theirs
// and fail at once, which keeps the target off the disk. What a load
// returns must list only items that read back with a value.
#include "fuzz_env.h"

#include "core/io/resource_loader.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"

#include <stdlib.h>
#include <string>

namespace {

ResourceFormatLoaderTheme *fuzz_theme_loader = nullptr;

// The loader and a small default theme for "default" values, made once.
void fuzz_theme_file_start() {
	if (fuzz_theme_loader)
		return;
	varlo_fuzz::start_core();
	fuzz_theme_loader = memnew(ResourceFormatLoaderTheme);
	ResourceLoader::add_resource_format_loader(fuzz_theme_loader);
	Ref<Theme> defaults = memnew(Theme);
	defaults->set_stylebox("panel", "Panel", memnew(StyleBoxFlat));
	defaults->set_font("font", "Label", memnew(Font));
	defaults->set_color("font_color", "Label", Color(1, 1, 1));
	defaults->set_constant("separation", "Box", 4);
	Theme::set_default(defaults);
	atexit([] {
		Theme::set_default(Ref<Theme>());
		ResourceLoader::remove_resource_format_loader(fuzz_theme_loader);
		memdelete(fuzz_theme_loader);
	});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_theme_file_start();
	if (p_size > (1 << 16))
		return 0;
	const std::string path = varlo_fuzz::write_scratch_file("in.theme", p_data, p_size);

	Ref<Theme> theme = fuzz_theme_loader->load(String(path.c_str()));
	if (theme.is_null())
		return 0;
	if (theme == Theme::get_default())
		abort(); // a load makes a theme of its own

	List<PropertyInfo> props;
	theme->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.name.get_slice_count("/") != 3)
			continue;
		// Stored items are never null, so none reads as nil.
		if (theme->get(pi.name).get_type() == Variant::NIL)
			abort();
	}
	return 0;
}
