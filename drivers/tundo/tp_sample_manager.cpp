/*************************************************************************/
/*  tp_sample_manager.cpp                                                */
/*************************************************************************/
#include "drivers/tundo/tp_sample_manager.h"

#include "core/error_macros.h"

TPSampleManager *TPSampleManager::singleton = nullptr;

void TPSampleManager::copy_to(TPSample_ID p_from, TPSample_ID &p_to) {
	// A source that fails the check leaves the destination untouched.
	ERR_FAIL_COND(!check( p_from ));
	bool bits16 = is_16bits(p_from);
	bool stereo = is_stereo(p_from);
	int32_t size = get_size(p_from);
	// New data is handed back through the reference; an existing handle is kept and its data laid
	// out anew.
	if (p_to.is_null())
		p_to = create(bits16, stereo, size);
	else
		recreate(p_to, bits16, stereo, size);
	if (p_to.is_null())
		return;
	// Values pass on the 16-bit scale whatever the stored width, so both sides need the same
	// format, as arranged above.
	for (int c = 0; c < (stereo ? 2 : 1); c++) {
		for (int32_t i = 0; i < size; i++)
			set_data(p_to, i, get_data(p_from, i, c), c);
	}
	set_loop_type(p_to, get_loop_type(p_from));
	set_loop_begin(p_to, get_loop_begin(p_from));
	set_loop_end(p_to, get_loop_end(p_from));
	set_c5_freq(p_to, get_c5_freq(p_from));
}

TPSampleManager::TPSampleManager() {
	singleton = this;
}

// A store that outlives the song would leave a dangling singleton behind;
// clearing it keeps "no manager" checks honest.
TPSampleManager::~TPSampleManager() {
	// A manager built later has already replaced the pointer and must stay registered.
	if (singleton == this)
		singleton = nullptr;
}
