/*************************************************************************/
/*  fuzz_tp_loader.h                                                     */
/*************************************************************************/
// Shared body of the tracker loaders' fuzz targets: the fuzz bytes are the
// module file (and, for the loaders that offer them, an instrument file and
// a sample file). A load never reads past the bytes, and whatever it
// leaves in the song is consistent enough to be walked.
#ifndef VARLO_FUZZ_FUZZ_TP_LOADER_H
#define VARLO_FUZZ_FUZZ_TP_LOADER_H

#include "fuzz_env.h"

#include "drivers/tundo/tp_file_access_memory.h"
#include "drivers/tundo/tp_song.h"
#include "drivers/tundo/tp_test_store.h"

#include <cstdlib>
#include <memory>

namespace varlo_fuzz {

// The core and the sample store, made on the first call.
inline TPTestStore *tp_start_store() {
	static TPTestStore *store = nullptr;
	if (!store) {
		start_core();
		store = new TPTestStore;
	}
	return store;
}

template <class L>
void tp_load_all(const uint8_t *p_data, size_t p_size) {
	TPTestStore *store = tp_start_store();
	std::unique_ptr<TPSong> song(new TPSong);
	TPFileAccessMemory fa(p_data, p_size);
	L loader(&fa);
	loader.load_song("fuzz", song.get(), false);
	if (loader.can_load_instrument())
		loader.load_instrument("fuzz", song.get(), 0);
	if (loader.can_load_sample())
		loader.load_sample("fuzz", song->get_sample(1));
	if (fa.is_open())
		abort(); // every load closes its file
	// Every sample's loop stays inside its data.
	for (int i = 0; i < TPSong::MAX_SAMPLES; i++) {
		TPSample_ID id = song->get_sample(i)->get_sample_data();
		if (id.is_null() || store->get_loop_type(id) == TP_LOOP_NONE)
			continue;
		if (store->get_loop_begin(id) >= store->get_loop_end(id) || store->get_loop_end(id) > store->get_size(id))
			abort();
	}
}

} // namespace varlo_fuzz

#endif // VARLO_FUZZ_FUZZ_TP_LOADER_H
