/*************************************************************************/
/*  tp_sample.cpp                                                        */
/*************************************************************************/
#include "drivers/tundo/tp_sample.h"

#include <cstring>

void TPSample::copy_name(char *r_dst, const char *p_src, int p_len) {
	// Clearing the whole buffer first supplies the terminator, since the loop below never writes
	// the last byte.
	memset(r_dst, 0, p_len);
	if (!p_src)
		return;
	for (int i = 0; i < p_len - 1 && p_src[i]; i++)
		r_dst[i] = p_src[i];
}

void TPSample::set_name(const char *p_name) {
	copy_name(name, p_name, NAME_MAX_LEN);
}

void TPSample::reset() {
	memset(name, 0, sizeof(name));
	default_volume = 64;
	global_volume = 64;
	pan_enabled = false;
	pan = 32;
	vibrato_type = VIBRATO_SINE;
	vibrato_speed = 0;
	vibrato_depth = 0;
	vibrato_rate = 0;
	// The constructors call this too: the handle is null by then, so nothing is destroyed. With no
	// manager alive the handle is simply dropped.
	if (!id.is_null() && TPSampleManager::get_singleton())
		TPSampleManager::get_singleton()->destroy(id);
	// A null handle keeps a later reset(), such as the destructor's, from destroying the same data
	// twice.
	id = TPSample_ID();
}

void TPSample::copy_fields_from(const TPSample &p_sample) {
	memcpy(name, p_sample.name, sizeof(name));
	default_volume = p_sample.default_volume;
	global_volume = p_sample.global_volume;
	pan_enabled = p_sample.pan_enabled;
	pan = p_sample.pan;
	vibrato_type = p_sample.vibrato_type;
	vibrato_speed = p_sample.vibrato_speed;
	vibrato_depth = p_sample.vibrato_depth;
	vibrato_rate = p_sample.vibrato_rate;
}

void TPSample::copy_from(const TPSample &p_sample) {
	if (&p_sample == this)
		return; // resetting first would destroy the data to copy
	// This leaves `id` null, so copy_to() creates separate data for this sample. Without a manager
	// or source data it stays null, and the handle is not shared, as both samples would then
	// destroy it.
	reset();
	copy_fields_from(p_sample);
	if (TPSampleManager::get_singleton() && !p_sample.id.is_null())
		TPSampleManager::get_singleton()->copy_to(p_sample.id, id);
}

TPSample &TPSample::operator=(const TPSample &p_sample) {
	copy_from(p_sample);
	return *this;
}

TPSample::TPSample(const TPSample &p_from) {
	reset();
	copy_from(p_from);
}

TPSample::TPSample() {
	reset();
}

TPSample::~TPSample() {
	reset();
}
