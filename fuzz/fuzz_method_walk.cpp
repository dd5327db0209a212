/*************************************************************************/
/*  fuzz_method_walk.cpp                                                 */
/*************************************************************************/
// The walk over every bound method (tests/tools/method_walk) with the fuzz
// bytes for its choices: the first two pick the class or singleton, each
// later choice (a step between calls, a method, a value for each argument)
// takes one byte, or two past 256 options, so an input replays the same
// steps on a fresh object. The engine, started once, is the one the test
// walks on; the walked object and the objects made for arguments are freed
// before the next input. What a call returns and the walk never frees (the
// copy duplicate() makes) is a script's own to free, so the walk's blocks
// are not counted as leaks: this target looks for crashes and reports.
#include "fuzz_env.h"

#include "tools/method_walk/method_walk.h"

#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Choices read off the fuzz bytes; once they are used up, every choice is
// the first option.
class FuzzWalkChooser : public method_walk::Chooser {
public:
	varlo_fuzz::Bytes *bytes = nullptr;
	int below(int p_count) override {
		if (p_count <= 1 || !bytes)
			return 0;
		return int((p_count <= 256 ? bytes->u8() : bytes->u16()) % (unsigned)p_count);
	}
};

// The most calls an input makes: enough for a short history on one object.
const int FUZZ_WALK_MAX_CALLS = 48;

struct FuzzWalk {
	method_walk::Engine engine;
	FuzzWalkChooser chooser;
	method_walk::Walker *walker = nullptr;
	std::vector<method_walk::Target> targets;
};

FuzzWalk *fuzz_walk_start() {
	static FuzzWalk *walk = nullptr;
	if (walk)
		return walk;
	// Before any thread: connects and look-ups are refused (method_walk.h).
	method_walk::refuse_network();
	varlo_fuzz::start_core();
	// "res://" and relative paths name the scratch folder: what a call saves
	// stays in it.
	const std::string folder = varlo_fuzz::scratch_path("");
	if (chdir(folder.c_str()) != 0)
		__builtin_trap();
	walk = new FuzzWalk;
	walk->engine.start();
	walk->walker = new method_walk::Walker(walk->engine, walk->chooser);
	walk->targets = method_walk::walk_targets();
	return walk;
}

} // namespace

// Two of libFuzzer's defaults cost more than the walk itself here, for the
// engine's some 690,000 coverage counters: the entropic schedule's update
// of every feature's frequency after each input, and the leak check after
// each input whose blocks outlive it (most: the engine keeps what calls
// made), which scans the whole heap. Without them the target runs some
// three and a half times the inputs a second and reaches more coverage in
// the same time; it looks for crashes and reports, not leaks. Put first,
// so that the same flags on the command line still win.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static char no_leak_check[] = "-detect_leaks=0";
	static char no_entropic[] = "-entropic=0";
	static std::vector<char *> args;
	args.assign(*argv, *argv + *argc);
	args.insert(args.begin() + 1, { no_leak_check, no_entropic });
	*argc = (int)args.size();
	args.push_back(nullptr);
	*argv = args.data();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	FuzzWalk *walk = fuzz_walk_start();
	if (p_size < 2 || walk->targets.empty())
		return 0;
	varlo_fuzz::Bytes bytes(p_data, p_size);
	walk->chooser.bytes = &bytes;
	__lsan_disable();
	method_walk::Walker &walker = *walk->walker;
	const method_walk::Target &target = walk->targets[bytes.u16() % walk->targets.size()];

	walker.begin(target);
	const Vector<StringName> methods = walker.methods_of(target.type);
	for (int i = 0; i < FUZZ_WALK_MAX_CALLS && !bytes.empty() && !methods.empty() && walk->engine.intact(); i++) {
		walker.between();
		const StringName &m = methods[walk->chooser.below(methods.size())];
		const Vector<String> args = walker.choose_arguments(target.type, ObjectTypeDB::get_method(target.type, m), false);
		walker.step_call(m, args);
		walker.step_read_back(m, args);
	}
	if (walk->engine.intact())
		walker.step_text("frame");
	walker.end();
	if (walk->engine.intact())
		walk->engine.frame();
	walk->chooser.bytes = nullptr;
	__lsan_enable();
	// A walk that freed the tree it stands on leaves nothing to walk on.
	if (!walk->engine.intact())
		__builtin_trap();
	return 0;
}
