/*************************************************************************/
/*  fuzz_env.cpp                                                         */
/*************************************************************************/
#include "fuzz_env.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/image.h"
#include "core/object_type_db.h"
#include "core/os/input_event.h"
#include "core/path_db.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/os_unix.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <vector>

namespace {

// The platform object with its output dropped.
class QuietOS : public OS_Unix {
public:
	void vprint(const char *, va_list, bool) override {}
	void print_error(const char *, const char *, int, const char *, const char *, ErrorType) override {}
};

} // namespace

namespace varlo_fuzz {

// Undoes start_core at exit, before the registry's own static tables are
// destroyed: the leak check at exit would otherwise report everything they
// held.
static void stop_core() {
	unregister_core_types();
}

void start_core() {
	static bool started = false;
	if (started)
		return;
	started = true;
	RID_OwnerBase::init_rid();
	// Lives as long as the process: it is the OS singleton.
	(new QuietOS)->initialize_core();
	ObjectTypeDB::init();
	register_core_types();
	atexit(stop_core);
}

namespace {

std::string fuzz_env_scratch_dir;
// Leaked on purpose: the exit handler still reads them after the statics
// of this file would be destroyed.
std::vector<std::string> *fuzz_env_scratch_names = new std::vector<std::string>;

void fuzz_env_remove_scratch() {
	for (const std::string &name : *fuzz_env_scratch_names)
		unlink((fuzz_env_scratch_dir + "/" + name).c_str());
	rmdir(fuzz_env_scratch_dir.c_str());
}

} // namespace

std::string scratch_path(const char *p_name) {
	if (fuzz_env_scratch_dir.empty()) {
		char tmpl[] = "/tmp/varlo_fuzz_XXXXXX";
		if (!mkdtemp(tmpl))
			abort();
		fuzz_env_scratch_dir = tmpl;
		atexit(fuzz_env_remove_scratch);
	}
	bool known = false;
	for (const std::string &name : *fuzz_env_scratch_names)
		known = known || name == p_name;
	if (!known)
		fuzz_env_scratch_names->push_back(p_name);
	return fuzz_env_scratch_dir + "/" + p_name;
}

std::string write_scratch_file(const char *p_name, const uint8_t *p_data, size_t p_size) {
	const std::string path = scratch_path(p_name);
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		abort();
	if (p_size && fwrite(p_data, 1, p_size, f) != p_size)
		abort();
	fclose(f);
	return path;
}

uint8_t Bytes::u8() {
	if (!size)
		return 0;
	size--;
	return *data++;
}

uint16_t Bytes::u16() {
	return uint16_t(u8()) | uint16_t(u8()) << 8;
}

uint32_t Bytes::u32() {
	return uint32_t(u16()) | uint32_t(u16()) << 16;
}

int Bytes::small_int() {
	uint8_t kind = u8();
	if (kind < 240)
		return int(u16() % 513) - 256;
	// Values that a size check must refuse, or that are cheap to honour: a
	// valid size of hundreds of megabytes is honoured and only fills memory.
	static const int edges[] = { 0, -1, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 1 << 20, -(1 << 20),
		65536, 2048, 16385, 1000, -1000, 4096, 255, 256 };
	return edges[kind - 240];
}

float Bytes::real() {
	if (u8() & 1)
		return float(small_int());
	uint32_t bits = u32();
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

String Bytes::text(int p_max_len) {
	size_t len = u8() % (p_max_len + 1);
	if (len > size)
		len = size;
	String s;
	s.parse_utf8((const char *)data, (int)len);
	data += len;
	size -= len;
	return s;
}

String Bytes::rest_utf8() {
	String s;
	s.parse_utf8((const char *)data, (int)size);
	data += size;
	size = 0;
	return s;
}

Variant Bytes::variant(int p_depth) {
	return variant_of(Variant::Type(u8() % Variant::VARIANT_MAX), p_depth);
}

Variant Bytes::variant_of(Variant::Type p_type, int p_depth) {
	const int count = u8() % 6;
	switch (p_type) {
		case Variant::NIL: return Variant();
		case Variant::BOOL: return bool(u8() & 1);
		case Variant::INT: return small_int();
		case Variant::REAL: return real();
		case Variant::STRING: return text();
		case Variant::NODE_PATH: return NodePath(text());
		case Variant::OBJECT:
		case Variant::_RID: return Variant();
		case Variant::IMAGE: {
			int w = u8() % 9, h = u8() % 9;
			Image::Format format = Image::Format(u8() % Image::FORMAT_MAX);
			Image img(w, h, false, format);
			DVector<uint8_t> data = img.get_data();
			{
				DVector<uint8_t>::Write wr = data.write();
				for (int i = 0; i < data.size(); i++)
					wr[i] = u8();
			}
			return Image(img.get_width(), img.get_height(), 0, img.get_format(), data);
		}
		case Variant::INPUT_EVENT: {
			InputEvent ie;
			ie.set_type(u8() % (InputEvent::ACTION + 1));
			ie.device = small_int();
			Variant v = ie;
			for (int i = 0; i < count; i++)
				v.set(text(12), variant_of(Variant::Type(u8() % 5), 0));
			return v;
		}
		case Variant::DICTIONARY: {
			Dictionary d;
			for (int i = 0; p_depth > 0 && i < count; i++)
				d[variant(p_depth - 1)] = variant(p_depth - 1);
			return d;
		}
		case Variant::ARRAY: {
			Array a;
			for (int i = 0; p_depth > 0 && i < count; i++)
				a.push_back(variant(p_depth - 1));
			return a;
		}
		case Variant::RAW_ARRAY:
		case Variant::INT_ARRAY:
		case Variant::REAL_ARRAY:
		case Variant::STRING_ARRAY:
		case Variant::VECTOR2_ARRAY:
		case Variant::VECTOR3_ARRAY:
		case Variant::COLOR_ARRAY: {
			// Built as an Array of the element type, then converted.
			static const Variant::Type elements[] = { Variant::INT, Variant::INT, Variant::REAL, Variant::STRING,
				Variant::VECTOR2, Variant::VECTOR3, Variant::COLOR };
			Array a;
			for (int i = 0; i < count * 2; i++)
				a.push_back(variant_of(elements[p_type - Variant::RAW_ARRAY], 0));
			const Variant *arg = nullptr;
			Variant from = a;
			arg = &from;
			Variant::CallError ce;
			return Variant::construct(p_type, &arg, 1, ce);
		}
		default: {
			// The math types from their components (count reals); a count that
			// fits no constructor gives the default value.
			Variant args[5];
			const Variant *ptrs[5];
			for (int i = 0; i < count && i < 5; i++) {
				args[i] = real();
				ptrs[i] = &args[i];
			}
			Variant::CallError ce;
			Variant v = Variant::construct(p_type, ptrs, count < 5 ? count : 5, ce);
			if (ce.error != Variant::CallError::CALL_OK)
				v = Variant::construct(p_type, nullptr, 0, ce);
			return v;
		}
	}
}

} // namespace varlo_fuzz
