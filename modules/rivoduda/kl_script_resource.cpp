/*************************************************************************/
/*  kl_script_resource.cpp                                               */
/*************************************************************************/
// The script resource: compiling its source (or a compiled token file) into
// its tables, making instances for owner objects, "new", static calls and
// the named values a script object answers.
//
// Every failure is reported and returned as an Error or a neutral value; a
// script whose last compilation failed stays invalid, so objects given it
// get no instance.

#include "kl_script_resource.h"

#include "kl_compiler.h"
#include "kl_function.h"
#include "kl_function_run.h"
#include "kl_instance.h"
#include "kl_parser.h"
#include "kl_script_language.h"

#include "core/error_macros.h"
#include "core/globals.h"
#include "core/io/file_access_encrypted.h"
#include "core/object_type_db.h"
#include "core/os/file_access.h"
#include "core/os/process_barrier.h"
#include "core/os/schedule_perturb.h"
#include "core/os/thread_steps.h"
#include "core/reference.h"

#include <thread>

namespace {

// The parser puts "Parse Error: " before a tokenizer's text already; the
// reports below add it themselves, so it must not appear twice.
String kl_resource_parse_text(const String &p_error) {
	// A literal, not a static String: a static would be freed after the
	// memory pools at exit, once any parse error had made it.
	static const char *const prefix = "Parse Error: ";
	static const int prefix_length = 13;
	if (p_error.begins_with(prefix))
		return p_error.substr(prefix_length, p_error.length() - prefix_length);
	return p_error;
}

// The directory relative paths of a script resolve against.
String kl_resource_base_dir(const String &p_path, const String &p_resource_path) {
	String dir = p_path;
	if (dir == "")
		dir = p_resource_path;
	if (dir != "")
		dir = dir.get_base_dir();
	return dir;
}

// The key of encrypted script files. It is a project setting rather than
// bytes built into the program, so every project can use a key of its own;
// the default is the all-zero key. Anything but 64 hex digits is refused
// and the default used.
void kl_script_encryption_key(Vector<uint8_t> &r_key) {
	ERR_FAIL_COND(r_key.resize(32) != OK);
	for (int i = 0; i < 32; i++)
		r_key.ptr()[i] = 0;
	if (!Globals::get_singleton())
		return;
	const String text = GLOBAL_DEF("script/encryption_key", String());
	if (text == "")
		return;
	uint8_t key[32];
	bool ok = text.length() == 64;
	for (int i = 0; ok && i < 64; i++) {
		const CharType c = text[i];
		int v = -1;
		if (c >= '0' && c <= '9')
			v = c - '0';
		else if (c >= 'a' && c <= 'f')
			v = c - 'a' + 10;
		else if (c >= 'A' && c <= 'F')
			v = c - 'A' + 10;
		ok = v >= 0;
		if (ok)
			key[i / 2] = uint8_t((i % 2) ? ((key[i / 2] << 4) | v) : v);
	}
	if (!ok) {
		ERR_EXPLAIN("Setting 'script/encryption_key' must be 64 hex digits; using the default key.");
		ERR_FAIL();
	}
	for (int i = 0; i < 32; i++)
		r_key.ptr()[i] = key[i];
}

const StringName &kl_resource_source_name() {
	static const StringName fallback("script/source");
	RIVodudaLanguage *lang = RIVodudaLanguage::get_singleton();
	return lang ? lang->strings._script_source : fallback;
}

} // namespace

/* ---- Script interface ------------------------------------------------- */

bool RIVoduda::can_instance() const {
	return valid || (!ScriptServer::is_scripting_enabled() && !tool);
}

StringName RIVoduda::get_instance_base_type() const {
	if (native.is_valid())
		return native->get_name();
	if (base.is_valid())
		return base->get_instance_base_type();
	return StringName();
}

bool RIVoduda::instance_has(const Object *p_this) const {
	return p_this && instances.size() && instances.has_current(p_this, this);
}

// The instance list's hold: a spin of a few stores, as nothing is done
// under it but the table's own work. Most lists are only ever used by the
// thread that makes and frees their script's instances: the first thread
// to use a list is its home, and its holds are steps under THE STEP RULE
// (core/os/thread_steps.h), with no locked instruction, for as long as the
// list is private. The first use by another thread marks it sharing, runs
// the process barrier, waits out the home thread's step in flight and
// marks it shared; a thread that finds it sharing waits until it is
// shared (the home thread too, whose step then stops short). Once it is
// shared, every thread takes the spin. A home thread without a step word
// shares at once. What runs under the hold does no step of its own (its
// reports only print).
class KLInstanceListHold {
	const RIVoduda::InstanceList &list;
	std::atomic<uint32_t> *step = nullptr; // the home thread's, in a step

public:
	enum Sharing : uint8_t {
		LIST_PRIVATE,
		LIST_SHARING,
		LIST_SHARED,
	};

private:
	// Makes p_list shared, or waits until the thread doing so has; p_home:
	// its home thread.
	static void _share(const RIVoduda::InstanceList &p_list, uint32_t p_home) {
		uint8_t state = LIST_PRIVATE;
		if (p_list.sharing.compare_exchange_strong(state, LIST_SHARING, std::memory_order_seq_cst)) {
			SCHEDULE_PERTURB("instance list: sharing");
			ProcessBarrier::run();
			ThreadSteps::wait_out(p_home);
			p_list.sharing.store(LIST_SHARED, std::memory_order_release);
			return;
		}
		while (p_list.sharing.load(std::memory_order_acquire) != LIST_SHARED)
			std::this_thread::yield();
	}

public:
	explicit KLInstanceListHold(const RIVoduda::InstanceList &p_list) :
			list(p_list) {
		if (list.sharing.load(std::memory_order_acquire) != LIST_SHARED) {
			const uint32_t tag = Object::thread_tag();
			uint32_t home = list.home.load(std::memory_order_acquire);
			if (!home && list.home.compare_exchange_strong(home, tag, std::memory_order_acq_rel))
				home = tag;
			std::atomic<uint32_t> *const word = home == tag ? ThreadSteps::word(tag) : nullptr;
			if (word) {
				ThreadSteps::begin(*word);
				SCHEDULE_PERTURB("instance list: home step");
				if (list.sharing.load(std::memory_order_acquire) == LIST_PRIVATE) {
					step = word;
					return;
				}
				ThreadSteps::end(*word);
			}
			_share(list, home);
		}
		while (list.busy.exchange(true, std::memory_order_acquire))
			std::this_thread::yield();
	}
	~KLInstanceListHold() {
		if (step)
			ThreadSteps::end(*step);
		else
			list.busy.store(false, std::memory_order_release);
	}
	KLInstanceListHold(const KLInstanceListHold &) = delete;
	KLInstanceListHold &operator=(const KLInstanceListHold &) = delete;
};

namespace {

// The table's smallest size, and its load: grown past seven eighths
// full, halved below an eighth (freed when empty).
const uint32_t KL_INSTANCE_LIST_MIN = 16;

// The 8 KiB of address space an owner lies in, and its bit there: one
// per 16 bytes, as no two live objects start within 16 bytes.
static_assert(sizeof(Object) >= 16, "two objects start 16 bytes apart at least");
inline uintptr_t kl_instance_region(const Object *p_owner) {
	return uintptr_t(p_owner) >> 13;
}
inline uint32_t kl_instance_word(const Object *p_owner) {
	return uint32_t(uintptr_t(p_owner) >> 4) & 511;
}

// A record's home in a table of p_capacity: Fibonacci hashing, so that
// neighbouring regions spread over the table.
inline uint32_t kl_instance_home(uintptr_t p_key, uint32_t p_capacity) {
	return uint32_t((uint64_t(p_key) * 0x9E3779B97F4A7C15ull) >> 32) & (p_capacity - 1);
}

} // namespace

uint32_t RIVoduda::InstanceList::_find(uintptr_t p_key) const {
	uint32_t i = kl_instance_home(p_key, capacity);
	while (regions[i].key && regions[i].key != p_key)
		i = (i + 1) & (capacity - 1);
	return i;
}

RIVoduda::InstanceList::Region *RIVoduda::InstanceList::_record_for(uintptr_t p_key) {
	uint32_t i = capacity ? _find(p_key) : 0;
	if (!capacity || !regions[i].key) {
		// A table that cannot grow fills further while it keeps a free
		// record, which ends every search.
		if (uint64_t(used + 1) * 8 > uint64_t(capacity) * 7) {
			_resize(capacity ? capacity * 2 : KL_INSTANCE_LIST_MIN);
			ERR_FAIL_COND_V(used + 1 >= capacity, nullptr);
			i = _find(p_key);
		}
		regions[i].key = p_key;
		for (uint64_t &w : regions[i].words)
			w = 0;
		used++;
	}
	last = i;
	return &regions[i];
}

bool RIVoduda::InstanceList::_resize(uint32_t p_capacity) {
	Region *table = nullptr;
	if (p_capacity) {
		table = static_cast<Region *>(Memory::alloc_static(sizeof(Region) * p_capacity, ""));
		if (!table)
			return false;
		for (uint32_t i = 0; i < p_capacity; i++)
			table[i].key = 0;
		for (uint32_t i = 0; i < capacity; i++) {
			if (!regions[i].key)
				continue;
			uint32_t j = kl_instance_home(regions[i].key, p_capacity);
			while (table[j].key)
				j = (j + 1) & (p_capacity - 1);
			table[j] = regions[i];
		}
	}
	if (regions)
		Memory::free_static(regions);
	regions = table;
	capacity = p_capacity;
	last = 0;
	return true;
}

void RIVoduda::InstanceList::_free_record(uint32_t p_index) {
	// Linear probing's deletion: each record after the hole that a search
	// from its home would no longer reach moves into it.
	uint32_t hole = p_index;
	for (uint32_t j = (hole + 1) & (capacity - 1); regions[j].key; j = (j + 1) & (capacity - 1)) {
		if (((j - kl_instance_home(regions[j].key, capacity)) & (capacity - 1)) >= ((j - hole) & (capacity - 1))) {
			regions[hole] = regions[j];
			hole = j;
		}
	}
	regions[hole].key = 0;
	last = 0; // the records moved
	used--;
	if (!used)
		_resize(0);
	else if (capacity > KL_INSTANCE_LIST_MIN && uint64_t(used) * 8 < capacity)
		_resize(capacity / 2); // kept as it is when that fails
}

void RIVoduda::InstanceList::add(KLInstance *p_instance) {
	const Object *const owner = p_instance->owner;
	const uintptr_t key = kl_instance_region(owner);
	const uint32_t word = kl_instance_word(owner);
	const uint64_t bit = uint64_t(1) << (word & 63);
	{
		const KLInstanceListHold hold(*this);
		Region *record = capacity && regions[last].key == key ? &regions[last] : _record_for(key);
		if (unlikely(!record))
			return; // out of memory, reported: the instance goes uncounted
		uint64_t &bits = record->words[word >> 6];
		if (unlikely(bits & bit))
			ERR_FAIL_COND(extra.push_back(owner));
		bits |= bit;
		p_instance->counted = true;
		count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
	}
	for (RIVoduda *s = p_instance->script->_base; s; s = s->_base)
		s->derived_instances.add();
}

void RIVoduda::InstanceList::remove(KLInstance *p_instance) {
	// Only the instance's own making and leaving remove it: never two at once.
	if (!p_instance->counted)
		return;
	const Object *const owner = p_instance->owner;
	const uintptr_t key = kl_instance_region(owner);
	const uint32_t word = kl_instance_word(owner);
	{
		const KLInstanceListHold hold(*this);
		p_instance->counted = false;
		count.store(count.load(std::memory_order_relaxed) - 1, std::memory_order_release);
		const int second = unlikely(extra.size()) ? extra.find(owner) : -1;
		if (second >= 0)
			extra.remove(second); // the bit stays for the other entry
		else {
			if (regions[last].key != key)
				last = _find(key);
			Region &record = regions[last];
			uint64_t &bits = record.words[word >> 6];
			bits &= ~(uint64_t(1) << (word & 63));
			if (!bits) {
				uint64_t any = 0;
				for (uint64_t w : record.words)
					any |= w;
				if (!any)
					_free_record(last);
			}
		}
	}
	for (RIVoduda *s = p_instance->script->_base; s; s = s->_base)
		s->derived_instances.remove();
}

// The steps has_current took on this thread: the records it probed and the
// objects it read. Per thread, so that counting shares no cache line.
static thread_local uint64_t kl_instance_look_up_steps_here = 0;

uint64_t kl_instance_look_up_steps() {
	return kl_instance_look_up_steps_here;
}

bool RIVoduda::InstanceList::has_current(const Object *p_owner, const RIVoduda *p_script) const {
	if (uintptr_t(p_owner) & 7)
		return false; // no object lies there
	const KLInstanceListHold hold(*this);
	if (!capacity)
		return false;
	const uintptr_t key = kl_instance_region(p_owner);
	const uint32_t i = _find(key);
	kl_instance_look_up_steps_here += ((i - kl_instance_home(key, capacity)) & (capacity - 1)) + 1;
	const uint32_t word = kl_instance_word(p_owner);
	if (!regions[i].key || !(regions[i].words[word >> 6] & (uint64_t(1) << (word & 63))))
		return false;
	kl_instance_look_up_steps_here++;
	// Listed, so whole: the instance listing it leaves the list before the
	// owner goes, and waits for this hold to do so.
	const KLInstance *instance = dynamic_cast<const KLInstance *>(p_owner->get_script_instance());
	return instance && instance->script.ptr() == p_script && instance->counted;
}

RIVoduda::InstanceList::~InstanceList() {
	if (regions)
		Memory::free_static(regions);
}

bool RIVoduda::has_source_code() const {
	return source != "";
}

String RIVoduda::get_source_code() const {
	return source;
}

void RIVoduda::set_source_code(const String &p_code) {
	if (source == p_code)
		return;
	source = p_code;
}

bool RIVoduda::is_tool() const {
	return tool;
}

String RIVoduda::get_node_type() const {
	return String();
}

ScriptLanguage *RIVoduda::get_language() const {
	return RIVodudaLanguage::get_singleton();
}

/* ---- compiling --------------------------------------------------------- */

void RIVoduda::_set_subclass_path(Ref<RIVoduda> &p_script, const String &p_path) {
	ERR_FAIL_COND(p_script.is_null());
	p_script->path = p_path;
	// Inner scripts compile with their file and are valid through it; left
	// invalid, an inner class could never be attached to an object.
	p_script->valid = true;
	for (Map<StringName, Ref<RIVoduda>>::Element *E = p_script->subclasses.front(); E; E = E->next())
		_set_subclass_path(E->get(), p_path);
}

uint32_t RIVoduda::_next_layout_stamp() {
	static std::atomic<uint32_t> last{ 0 };
	uint32_t stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
	if (unlikely(stamp == 0)) // wrapped: 0 is a member site's empty entry
		stamp = last.fetch_add(1, std::memory_order_relaxed) + 1;
	return stamp;
}

RIVoduda::~RIVoduda() {
	// Another script may come to live at this address.
	kl_code_epoch_advance();
}

Error RIVoduda::_compile_parsed(KLParser &p_parser, const char *p_func, bool p_debugger) {
	KLCompiler compiler;
	Error err = compiler.compile(&p_parser, this);
	if (err) {
		const String error = compiler.get_error();
		const int error_line = compiler.get_error_line();
		if (p_debugger && ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())
			RIVodudaLanguage::get_singleton()->debug_break_parse(get_path(), error_line, "Parser Error: " + error);
		_err_print_error(p_func, path == "" ? "built-in" : path.utf8().get_data(), error_line, ("Compile Error: " + error).utf8().get_data());
		ERR_FAIL_V(ERR_COMPILATION_FAILED);
	}
	valid = true;
	for (Map<StringName, Ref<RIVoduda>>::Element *E = subclasses.front(); E; E = E->next())
		_set_subclass_path(E->get(), path);
	return OK;
}

Error RIVoduda::reload() {
	// A compilation rebuilds the tables from nothing: the function records
	// and their run code go, and the member layout may change. Refused
	// while anything still runs that code or lays out slots by that
	// layout, rather than keeping the old tables for them: running code
	// reaches far more than its own record (the constants, the inner
	// classes, the member slots by index), which would all have to stay
	// as they were beside the new ones.
	ERR_FAIL_COND_V(instances.size(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(derived_instances.size(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(running_calls.size(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(yield_states.size(), ERR_ALREADY_IN_USE);

	const String basedir = kl_resource_base_dir(path, get_path());
	valid = false;
	KLParser parser;
	Error err = parser.parse(source, basedir, false, path);
	if (err) {
		const String text = kl_resource_parse_text(parser.get_error());
		if (ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())
			RIVodudaLanguage::get_singleton()->debug_break_parse(get_path(), parser.get_error_line(), "Parser Error: " + text);
		_err_print_error("RIVoduda::reload", path == "" ? "built-in" : path.utf8().get_data(), parser.get_error_line(), ("Parse Error: " + text).utf8().get_data());
		ERR_FAIL_V(ERR_PARSE_ERROR);
	}
	return _compile_parsed(parser, "RIVoduda::reload", true);
}

Error RIVoduda::load_source_code(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err) {
		if (f)
			memdelete(f);
		ERR_FAIL_COND_V(err, err);
	}
	ERR_FAIL_NULL_V(f, ERR_CANT_OPEN);

	// The length comes from the file: check it before it sizes the buffer.
	const uint64_t len = f->get_len();
	if (len >= uint64_t(INT32_MAX)) {
		memdelete(f);
		ERR_EXPLAIN(("Script file too large: " + p_path).utf8().get_data());
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	Vector<uint8_t> buffer;
	if (buffer.resize(int(len) + 1) != OK) {
		memdelete(f);
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	const int r = f->get_buffer(buffer.ptr(), int(len));
	f->close();
	memdelete(f);
	if (r != int(len)) {
		// Spelled out: the count read against the file's 64-bit length.
		ERR_PRINT("Condition ' r!=len ' is true. returned: ERR_CANT_OPEN");
		return ERR_CANT_OPEN;
	}
	buffer.ptr()[len] = 0;

	// Decoding stops at a zero byte, which would silently cut the script
	// short: a file holding one is refused instead.
	for (uint64_t i = 0; i < len; i++) {
		if (buffer[i] == 0) {
			ERR_EXPLAIN(("Script file holds a zero byte: " + p_path).utf8().get_data());
			ERR_FAIL_V(ERR_INVALID_DATA);
		}
	}
	String s;
	if (s.parse_utf8((const char *)buffer.ptr(), int(len))) {
		ERR_FAIL_V(ERR_INVALID_DATA);
	}
	source = s;
	path = p_path;
	return OK;
}

Error RIVoduda::load_byte_code(const String &p_path) {
	Vector<uint8_t> bytecode;

	if (p_path.ends_with("kle")) {
		FileAccess *fa = FileAccess::open(p_path, FileAccess::READ);
		ERR_FAIL_COND_V(!fa, ERR_CANT_OPEN);
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		ERR_FAIL_COND_V(!fae, ERR_CANT_OPEN);
		Vector<uint8_t> key;
		kl_script_encryption_key(key);
		Error err = fae->open_and_parse(fa, key, FileAccessEncrypted::MODE_READ);
		if (err) {
			// Not adopted by the reader: both go here.
			memdelete(fae);
			memdelete(fa);
			ERR_FAIL_COND_V(err, err);
		}
		const uint64_t len = fae->get_len();
		if (len >= uint64_t(INT32_MAX) || bytecode.resize(int(len)) != OK) {
			memdelete(fae);
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		if (len)
			fae->get_buffer(bytecode.ptr(), int(len));
		memdelete(fae);
	} else {
		bytecode = FileAccess::get_file_as_array(p_path);
	}
	ERR_FAIL_COND_V(bytecode.size()==0, ERR_PARSE_ERROR);

	path = p_path;
	const String basedir = kl_resource_base_dir(path, get_path());
	valid = false;
	KLParser parser;
	Error err = parser.parse_bytecode(bytecode, basedir, get_path());
	if (err) {
		const String text = kl_resource_parse_text(parser.get_error());
		_err_print_error("RIVoduda::load_byte_code", path == "" ? "built-in" : path.utf8().get_data(), parser.get_error_line(), ("Parse Error: " + text).utf8().get_data());
		ERR_FAIL_V(ERR_PARSE_ERROR);
	}
	return _compile_parsed(parser, "RIVoduda::load_byte_code", false);
}

/* ---- instances ------------------------------------------------------------ */

size_t RIVoduda::_instance_bytes() const {
	return KLInstance::slots_offset() + sizeof(Variant) * size_t(member_indices.size());
}

const RIVoduda *RIVoduda::_stale_base() const {
	for (const RIVoduda *s = this; s->_base; s = s->_base) {
		if (s->_base->get_layout_stamp() != s->_base_layout_stamp)
			return s;
	}
	return nullptr;
}

namespace {

// How the reports name a script: its path, "built-in" when it has none.
String kl_resource_report_path(const String &p_path) {
	return p_path == "" ? String("built-in") : p_path;
}

} // namespace

bool RIVoduda::_refuses_instances() const {
	// The base's code addresses its members by the slots it has now, which
	// a script laid out by the base's old members has for others.
	const RIVoduda *stale = _stale_base();
	if (stale) {
		ERR_EXPLAIN((kl_resource_report_path(stale->path) + ": its base " + kl_resource_report_path(stale->_base->path) + " was reloaded with other member variables; reload this script to make instances of it.").utf8().get_data());
		ERR_FAIL_V(true);
	}
	if (member_indices.size() > KLInstance::SLOTS_MAX) {
		ERR_EXPLAIN((kl_resource_report_path(path) + ": a script class has at most " + itos(KLInstance::SLOTS_MAX) + " member variables, its bases' counted; this one has " + itos(member_indices.size()) + ".").utf8().get_data());
		ERR_FAIL_V(true);
	}
	return false;
}

KLInstance *RIVoduda::_attach_instance(void *p_block, Object *p_owner, bool p_is_reference, bool p_in_place) {
	if (unlikely((_base && _stale_base()) || member_indices.size() > KLInstance::SLOTS_MAX) && _refuses_instances())
		return nullptr;
	// Built in its owner, the instance and the owner's script reference
	// count this script both at once: two counts in one step. A script no
	// Ref adopted yet is adopted by the instance, as the general way does.
	const bool counted_twice = p_in_place && is_adopted() && _reference_twice();
	KLInstance *instance = counted_twice ? new (p_block) KLInstance(Ref<RIVoduda>::_adopt_counted(this)) : new (p_block) KLInstance(this);
	instance->members.adopt(member_indices.size());
	instance->base_ref = p_is_reference;
	instance->layout_stamp = get_layout_stamp();
	instance->owner = p_owner;
	instances.add(instance);
	if (!p_in_place)
		p_owner->set_script_instance(instance);
	else if (!(counted_twice ? p_owner->set_script_instance_in_place(instance, Ref<Reference>::_adopt_counted(this)) : p_owner->set_script_instance_in_place(instance))) {
		instances.remove(instance);
		instance->~KLInstance();
		return nullptr;
	}
	return instance;
}

KLInstance *RIVoduda::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_reference, void *p_room, const Variant *p_owner_value) {
	// A script that never compiled has no initializer to run.
	if (!initializer) {
		ERR_EXPLAIN(("Script was never compiled successfully: " + (path == "" ? String("built-in") : path)).utf8().get_data());
		ERR_FAIL_V(nullptr);
	}

	// One allocation: the instance, then its member slots (memdelete frees
	// the block from the instance's address); or p_room, _instance_bytes
	// past the owner in the owner's own allocation, which the owner
	// destroys in place.
	void *block = p_room ? p_room : Memory::alloc_static(_instance_bytes(), "");
	if (!block) {
		ERR_FAIL_V(nullptr);
	}
	KLInstance *instance = _attach_instance(block, p_owner, p_is_reference, p_room != nullptr);
	if (!instance) {
		if (!p_room)
			Memory::free_static(block);
		return nullptr;
	}
	return _create_instance(instance, p_args, p_argcount, p_owner_value);
}

KLInstance *RIVoduda::_create_instance(KLInstance *p_instance, const Variant **p_args, int p_argcount, const Variant *p_owner_value) {
	Object *const owner = p_instance->owner;
	Variant::CallError err;
	initializer->_call(p_instance, p_args, p_argcount, err, nullptr, p_owner_value, p_owner_value != nullptr);
	if (err.error != Variant::CallError::CALL_OK) {
		// The instance may hold the last reference to this script: finish
		// with the tables before the owner lets it go.
		instances.remove(p_instance);
		p_instance->script = Ref<RIVoduda>();
		ERR_PRINT("Condition ' err.error!=Variant::CallError::CALL_OK ' is true. returned: __null");
		owner->set_script_instance(nullptr);
		return nullptr;
	}
	return p_instance;
}

ScriptInstance *RIVoduda::instance_create(Object *p_this) {
	ERR_FAIL_NULL_V(p_this, nullptr);
	if (!tool && !ScriptServer::is_scripting_enabled())
		return nullptr;

	RIVoduda *top = this;
	while (top->_base)
		top = top->_base;

	if (top->native.is_valid() && !ObjectTypeDB::is_type(p_this->get_type_name(), top->native->get_name())) {
		if (ScriptDebugger::get_singleton() && RIVodudaLanguage::get_singleton())
			RIVodudaLanguage::get_singleton()->debug_break_parse(get_path(), 0, "Script inherits from native type '" + String(top->native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_type() + "'");
		ERR_PRINT("Method/Function Failed, returning: __null");
		return nullptr;
	}

	return _create_instance(nullptr, 0, p_this, Object::cast_to<Reference>(p_this) != nullptr);
}

bool RIVoduda::_makes_plain_reference() const {
	const RIVoduda *top = this;
	while (top->_base)
		top = top->_base;
	return !top->native.is_valid() || (Reference::_type_ready().load(std::memory_order_acquire) && top->native->get_name() == Reference::_type_name_cache());
}

namespace {

// A plain Reference with p_extra bytes of room past it (r_room), made and
// post-initialized in one allocation; null when the memory ran out.
Reference *kl_resource_make_plain_reference(size_t p_extra, void *&r_room) {
	// The instance needs its own alignment only (a pointer's), not the
	// block's: room for it rounded further would be bytes of every object.
	const size_t reference_bytes = (sizeof(Reference) + alignof(KLInstance) - 1) & ~(alignof(KLInstance) - 1);
	uint8_t *block = static_cast<uint8_t *>(Memory::alloc_static(reference_bytes + p_extra, ""));
	r_room = nullptr;
	if (!block)
		return nullptr;
	Reference *owner = new (block) Reference;
	Reference::postinitialize_plain(owner);
	// Adopted next by the maker's value, before any other thread can reach it.
	owner->_mark_unpublished();
	r_room = block + reference_bytes;
	return owner;
}

} // namespace

Variant RIVoduda::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;

	RIVoduda *top = this;
	while (top->_base)
		top = top->_base;

	// A plain Reference is made with room for the instance past it: one
	// allocation for both.
	Object *owner = nullptr;
	void *room = nullptr;
	if (!_makes_plain_reference())
		owner = top->native->instance();
	else
		owner = kl_resource_make_plain_reference(_instance_bytes(), room);

	if (!owner)
		return Variant();

	// A Reference is held by the value returned from the start: the
	// initializer may take counts of its own and give them back.
	Reference *r = Object::cast_to<Reference>(owner);
	Variant result = r ? Variant::adopt_reference(r) : Variant(owner);

	KLInstance *instance = _create_instance(p_args, p_argcount, owner, r != nullptr, room, &result);
	if (!instance) {
		result = Variant(); // frees a Reference
		if (!r)
			memdelete(owner);
	}
	return result;
}

KLInstance *RIVoduda::_new_plain_begin(Variant &r_result) {
	void *room = nullptr;
	Reference *owner = kl_resource_make_plain_reference(_instance_bytes(), room);
	if (!owner) {
		r_result = Variant();
		return nullptr;
	}
	// The value is made in r_result's place, not moved in from a temporary:
	// the move read the fresh value's payload in one 16-byte load, which
	// waited for the several stores that had just written it (most of this
	// function's time). What r_result held goes after the new value is in,
	// as an assignment takes before it releases.
	Variant old = std::move(r_result);
	r_result.~Variant(); // NIL now: nothing to release
	new (&r_result) Variant(Variant::adopt_reference(owner));
	KLInstance *instance = _attach_instance(room, owner, true, true);
	if (!instance)
		r_result = Variant(); // frees the Reference
	return instance;
}

/* ---- the script as a value --------------------------------------------- */

Variant RIVoduda::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (RIVoduda *s = this; s; s = s->_base) {
		Map<StringName, KLFunction>::Element *E = s->member_functions.find(p_method);
		if (!E)
			continue;
		if (!E->get()._static)
			WARN_PRINT(("Can't call non-static function: '" + String(p_method) + "' in script.").utf8().get_data());
		// The script whose record runs stays while the call runs (a reload
		// of the file holding it as an inner class, or of a script that
		// extends it, may drop every other hold on it), and refuses to
		// recompile meanwhile: no instance does it for such a call.
		const Object::CallLock lock(s);
		s->running_calls.add();
		Variant ret = E->get().call(nullptr, p_args, p_argcount, r_error);
		s->running_calls.remove();
		return ret;
	}
	return Script::call(p_method, p_args, p_argcount, r_error);
}

bool RIVoduda::_get(const StringName &p_name, Variant &r_ret) const {
	for (const RIVoduda *s = this; s; s = s->_base) {
		const Map<StringName, Variant>::Element *E = s->constants.find(p_name);
		if (E) {
			r_ret = E->get();
			return true;
		}
	}
	if (p_name == kl_resource_source_name()) {
		r_ret = get_source_code();
		return true;
	}
	return false;
}

bool RIVoduda::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name != kl_resource_source_name())
		return false;
	set_source_code(p_value);
	reload();
	return true;
}

void RIVoduda::_get_property_list(List<PropertyInfo> *p_properties) const {
	p_properties->push_back(PropertyInfo(Variant::STRING, "script/source", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK));
}

StringName RIVoduda::debug_get_member_by_index(int p_idx) const {
	for (const Map<StringName, MemberInfo>::Element *E = member_indices.front(); E; E = E->next()) {
		if (E->get().index == p_idx)
			return E->key();
	}
	return "<error>";
}

void RIVoduda::_bind_methods() {
	MethodInfo mi;
	mi.name = "new";
	ObjectTypeDB::bind_native_method(METHOD_FLAGS_DEFAULT, "new", &RIVoduda::_new, mi);
}
