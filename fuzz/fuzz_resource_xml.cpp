/*************************************************************************/
/*  fuzz_resource_xml.cpp                                                */
/*************************************************************************/
// The XML resource loader on any bytes, polled to its end; a resource it
// produces is saved again and the saved file loaded once more. The first
// byte picks whether missing references abort the load.
#include "fuzz_env.h"

#include "core/io/resource_format_xml.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"

#include <unistd.h>

namespace {

// Takes any property, so every value the reader makes lands somewhere.
class FuzzXMLBag : public Resource {
	OBJ_TYPE(FuzzXMLBag, Resource);

	Vector<String> names;
	Map<String, Variant> values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		String n = p_name;
		if (!values.has(n))
			names.push_back(n);
		values[n] = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		String n = p_name;
		if (!values.has(n))
			return false;
		r_ret = values[n];
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (int i = 0; i < names.size(); i++)
			p_list->push_back(PropertyInfo(values[names[i]].get_type(), names[i]));
	}
};

// Polls to the end; a file can hold only so many steps.
Error fuzz_resource_xml_load(ResourceFormatLoaderXML &p_loader, const String &p_path, RES &r_res) {
	Ref<ResourceInteractiveLoader> l = p_loader.load_interactive(p_path);
	if (l.is_null())
		return ERR_CANT_OPEN;
	Error err = OK;
	for (int i = 0; i < 100000 && err == OK; i++)
		err = l->poll();
	r_res = l->get_resource();
	return err;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	varlo_fuzz::start_core();
	static bool registered = false;
	static String in_path, out_path;
	if (!registered) {
		registered = true;
		ObjectTypeDB::register_type<FuzzXMLBag>();
		in_path = "/tmp/varlo_fuzz_xml_" + itos(getpid()) + ".xml";
		out_path = "/tmp/varlo_fuzz_xml_" + itos(getpid()) + "_out.xml";
	}
	varlo_fuzz::Bytes in(p_data, p_size);
	ResourceLoader::set_abort_on_missing_resources(in.u8() & 1);

	FileAccess *f = FileAccess::open(in_path, FileAccess::WRITE);
	if (!f)
		return 0;
	if (in.left())
		f->store_buffer(p_data + (p_size - in.left()), int(in.left()));
	memdelete(f);

	ResourceFormatLoaderXML loader;
	RES res;
	if (fuzz_resource_xml_load(loader, in_path, res) != ERR_FILE_EOF || res.is_null())
		return 0;

	// What was read saves, and the saved file reads again.
	ResourceFormatSaverXML saver;
	if (saver.save(out_path, res) != OK)
		return 0;
	res = RES();
	RES again;
	fuzz_resource_xml_load(loader, out_path, again);
	return 0;
}
