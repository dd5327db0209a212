/*************************************************************************/
/*  fuzz_resource_binary.cpp                                             */
/*************************************************************************/
// A binary resource file made of the fuzz bytes, written to a scratch file
// and loaded from there: the type query, the dependency list, the import
// metadata and a full staged load. The seeds are files the saver wrote for
// a "BinaryBag" resource, which this target registers as a class that takes
// every property, so the values of a seed reach the resource as they would
// in a game.
#include "fuzz_env.h"

#include "core/dictionary.h"
#include "core/io/resource_format_binary.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// A resource that keeps whatever it is given.
class BinaryBag : public Resource {
	OBJ_TYPE(BinaryBag, Resource);

	Dictionary values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		values[String(p_name)] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (!values.has(String(p_name)))
			return false;
		r_ret = values[String(p_name)];
		return true;
	}
};

// One scratch file per process, removed at exit.
std::string fuzz_rb_path;

void fuzz_rb_remove() {
	if (!fuzz_rb_path.empty())
		unlink(fuzz_rb_path.c_str());
}

const std::string &fuzz_rb_scratch() {
	if (fuzz_rb_path.empty()) {
		char tmpl[] = "/tmp/varlo_fuzz_rb_XXXXXX";
		const int fd = mkstemp(tmpl);
		if (fd >= 0)
			close(fd);
		fuzz_rb_path = std::string(tmpl) + ".res";
		unlink(tmpl);
		atexit(fuzz_rb_remove);
	}
	return fuzz_rb_path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static bool registered = false;
	if (!registered) {
		ObjectTypeDB::register_type<BinaryBag>();
		registered = true;
	}

	const std::string &path = fuzz_rb_scratch();
	FILE *out = fopen(path.c_str(), "wb");
	if (!out)
		return 0;
	fwrite(p_data, 1, p_size, out);
	fclose(out);

	const String p = String::utf8(path.c_str());
	ResourceFormatLoaderBinary loader;
	loader.get_resource_type(p);
	List<String> deps;
	loader.get_dependencies(p, &deps);
	Ref<ResourceImportMetadata> md;
	loader.load_import_metadata(p, md);

	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(p);
	if (ril.is_valid()) {
		// Each poll does one stage; a file cannot have more stages than it
		// has bytes.
		for (size_t i = 0; i <= p_size + 1; i++) {
			if (ril->poll() != OK)
				break;
		}
	}
	return 0;
}
