/*************************************************************************/
/*  sample.cpp                                                           */
/*************************************************************************/
#include "scene/resources/sample.h"

#include "core/object_type_db.h"

namespace {

// The stored form's format names, by Sample::Format.
const char *const sample_format_names[] = { "pcm8", "pcm16", "ima_adpcm" };

} // namespace

// The checks come before the old server sample is freed, so a refused call keeps the clip as it
// was. After a successful call the bytes, rate and loop have to be set again, because they
// belonged to the sample that was replaced.
void Sample::create(Format p_format, bool p_stereo, int p_length) {
	if (p_length < 1)
		return;
	// An unknown format would be mixed as no format is.
	ERR_FAIL_INDEX(p_format, 3);
	AudioServer *as = AudioServer::get_singleton();
	ERR_FAIL_COND(!as);
	// Before the first create there is no server sample, so there is nothing to free.
	if (sample.is_valid())
		as->free(sample);
	mix_rate = 44100;
	stereo = p_stereo;
	length = p_length;
	format = p_format;
	loop_format = LOOP_NONE;
	loop_begin = 0;
	loop_end = 0;
	// The cast carries the number over unchanged, so Format must keep the same values as the
	// server's enum.
	sample = as->sample_create((AS::SampleFormat)p_format, p_stereo, p_length);
}

void Sample::set_data(const DVector<uint8_t> &p_buffer) {
	// Without a server sample the bytes are dropped, not kept for later, so create has to come
	// first.
	if (sample.is_valid())
		AudioServer::get_singleton()->sample_set_data(sample, p_buffer);
}

DVector<uint8_t> Sample::get_data() const {
	if (sample.is_valid())
		return AudioServer::get_singleton()->sample_get_data(sample);
	return DVector<uint8_t>();
}

void Sample::set_mix_rate(int p_rate) {
	// The field changes even when there is no server sample to tell, but a later create sets it
	// back to 44100.
	mix_rate = p_rate;
	if (sample.is_valid())
		AudioServer::get_singleton()->sample_set_mix_rate(sample, p_rate);
}

void Sample::set_loop_format(LoopFormat p_format) {
	// Numbers outside 0 to 2 are refused before the server or the field sees them.
	ERR_FAIL_INDEX(p_format, 3);
	if (sample.is_valid())
		AudioServer::get_singleton()->sample_set_loop_format(sample, (AS::SampleLoopFormat)p_format);
	loop_format = p_format;
}

void Sample::set_loop_begin(int p_pos) {
	if (sample.is_valid())
		AudioServer::get_singleton()->sample_set_loop_begin(sample, p_pos);
	// The position is kept as given and is not compared with length or loop_end, so the two loop
	// ends can be set in either order.
	loop_begin = p_pos;
}

void Sample::set_loop_end(int p_pos) {
	if (sample.is_valid())
		AudioServer::get_singleton()->sample_set_loop_end(sample, p_pos);
	loop_end = p_pos;
}

void Sample::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("packing"));
	const String packing = p_data["packing"];
	// "raw" is the one packing that _get_data writes, and the only one read back.
	if (packing != "raw") {
		ERR_FAIL();
	}
	ERR_FAIL_COND(!p_data.has("stereo"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("length"));
	const bool p_stereo = p_data["stereo"];
	const int p_length = p_data["length"];
	const String fmt_name = p_data["format"];
	// -1 means that no name matched. The position in the table is the enum value: "pcm16" is found
	// at 1, which is FORMAT_PCM16.
	int fmt = -1;
	for (int i = 0; i < 3; i++) {
		if (fmt_name == sample_format_names[i])
			fmt = i;
	}
	if (fmt < 0) {
		ERR_FAIL();
	}
	// This last key is checked before create and not where it is read, because create would
	// already have freed the old sample.
	ERR_FAIL_COND(!p_data.has("data"));
	create(Format(fmt), p_stereo, p_length);
	// Must follow create: the bytes go to whichever server sample exists at this moment, and they
	// belong to the new one.
	set_data(p_data["data"]);
}

Dictionary Sample::_get_data() const {
	Dictionary d;
	// Guards the table lookup, which has entries for 0 to 2 only. A dictionary left without
	// "format" would be refused by _set_data.
	if (format >= FORMAT_PCM8 && format <= FORMAT_IMA_ADPCM)
		d["format"] = sample_format_names[format];
	d["stereo"] = stereo;
	d["length"] = length;
	d["packing"] = "raw";
	// The resource holds no copy of the bytes, so saving reads them back from the server.
	d["data"] = get_data();
	return d;
}

Sample::~Sample() {
	// The server is tested as well, so a sample destroyed when there is no audio server skips the
	// free.
	if (sample.is_valid() && AudioServer::get_singleton())
		AudioServer::get_singleton()->free(sample);
}

void Sample::register_custom_data_to_otdb() {
	ObjectTypeDB::add_resource_base_extension("smp", get_type_static());
}

void Sample::_bind_methods() {
	ObjectTypeDB::bind_method("create", &Sample::create);
	ObjectTypeDB::bind_method("get_format", &Sample::get_format);
	ObjectTypeDB::bind_method("is_stereo", &Sample::is_stereo);
	ObjectTypeDB::bind_method("get_length", &Sample::get_length);
	ObjectTypeDB::bind_method("set_data", &Sample::set_data);
	ObjectTypeDB::bind_method("get_data", &Sample::get_data);
	ObjectTypeDB::bind_method("set_mix_rate", &Sample::set_mix_rate);
	ObjectTypeDB::bind_method("get_mix_rate", &Sample::get_mix_rate);
	ObjectTypeDB::bind_method("set_loop_format", &Sample::set_loop_format);
	ObjectTypeDB::bind_method("get_loop_format", &Sample::get_loop_format);
	ObjectTypeDB::bind_method("set_loop_begin", &Sample::set_loop_begin);
	ObjectTypeDB::bind_method("get_loop_begin", &Sample::get_loop_begin);
	ObjectTypeDB::bind_method("set_loop_end", &Sample::set_loop_end);
	ObjectTypeDB::bind_method("get_loop_end", &Sample::get_loop_end);
	// The "data" property finds its setter and getter by these names, so both must stay bound.
	ObjectTypeDB::bind_method("_set_data", &Sample::_set_data);
	ObjectTypeDB::bind_method("_get_data", &Sample::_get_data);

	const StringName type = get_type_static();
	ObjectTypeDB::bind_integer_constant(type, "FORMAT_PCM8", FORMAT_PCM8);
	ObjectTypeDB::bind_integer_constant(type, "FORMAT_PCM16", FORMAT_PCM16);
	ObjectTypeDB::bind_integer_constant(type, "FORMAT_IMA_ADPCM", FORMAT_IMA_ADPCM);
	ObjectTypeDB::bind_integer_constant(type, "LOOP_NONE", LOOP_NONE);
	ObjectTypeDB::bind_integer_constant(type, "LOOP_FORWARD", LOOP_FORWARD);
	ObjectTypeDB::bind_integer_constant(type, "LOOP_PING_PONG", LOOP_PING_PONG);

	// This range is a hint for the editor; the setters do not clamp to it.
	const String loop_range = "0," + itos(99999999) + ",1";
	// Has to stay ahead of the rate and loop properties: its setter runs create, which would reset
	// values restored earlier.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_data", "_get_data");
	// An empty setter name makes stereo and length read-only as properties; they change only
	// through create.
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::BOOL, "stereo"), StringName(), "is_stereo");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "length"), StringName(), "get_length");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "mix_rate", PROPERTY_HINT_RANGE, "1,192000,1"), "set_mix_rate", "get_mix_rate");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "loop_format", PROPERTY_HINT_ENUM, "None,Forward,PingPong"), "set_loop_format", "get_loop_format");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "loop_begin", PROPERTY_HINT_RANGE, loop_range), "set_loop_begin", "get_loop_begin");
	ObjectTypeDB::add_property(type, PropertyInfo(Variant::INT, "loop_end", PROPERTY_HINT_RANGE, loop_range), "set_loop_end", "get_loop_end");
}
