/*************************************************************************/
/*  instruments.cpp                                                      */
/*************************************************************************/
#include "support/instruments.h"

#include "support/allocation_watch.h"

#include "drivers/gl_context/gl_driver_residency.h"

// One of UndefinedBehaviorSanitizer's handlers: present exactly when its
// run-time is linked in (GCC defines no macro for -fsanitize=undefined).
extern "C" void __ubsan_handle_add_overflow(void *, void *, void *) __attribute__((weak));

namespace varlo_test {

bool instrument_built(Instrument p_instrument) {
	switch (p_instrument) {
		case INSTRUMENT_ALLOCATOR_HOOKS:
			return AllocationWatch::available();
		case INSTRUMENT_UNDEFINED_BEHAVIOUR:
			// Being weak, the symbol resolves to null instead of failing the link when the
			// run-time is absent. Only its address is tested; the handler is not called.
			return __ubsan_handle_add_overflow != nullptr;
		// Settled by the preprocessor: the answer depends on whether VARLO_LEAK_CHECKED is defined
		// when this source is compiled.
		case INSTRUMENT_LEAK_CHECKER:
#ifdef VARLO_LEAK_CHECKED
			return true;
#else
			return false;
#endif
	}
	// Reached only for a value outside the enum, which counts as not built.
	return false;
}

std::string instrument_missing_text(Instrument p_instrument, const std::string &p_unchecked) {
	const char *key = "";
	const char *what = "";
	const char *where = "";
	switch (p_instrument) {
		case INSTRUMENT_ALLOCATOR_HOOKS:
			key = "allocator-hooks";
			what = "a sanitizer's allocator hooks";
			where = "a VARLO_SANITIZE=ON or VARLO_TSAN=ON build has them";
			break;
		case INSTRUMENT_UNDEFINED_BEHAVIOUR:
			key = "undefined-behaviour";
			what = "UndefinedBehaviorSanitizer";
			where = "a VARLO_SANITIZE=ON build has it";
			break;
		case INSTRUMENT_LEAK_CHECKER:
			key = "leak-checker";
			what = "the leak checker";
			where = "a VARLO_SANITIZE=ON build has it";
			break;
	}
	// For the allocator hooks and "the bound on the largest block" this starts "missing instrument
	// allocator-hooks: the bound on the largest block needs a sanitizer's allocator hooks", so
	// p_unchecked has to read as the subject of "needs".
	return std::string("missing instrument ") + key + ": " + p_unchecked + " needs " + what + ", which this build lacks (" + where + ")";
}

} // namespace varlo_test
