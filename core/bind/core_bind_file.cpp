/*************************************************************************/
/*  core_bind_file.cpp                                                   */
/*************************************************************************/
// The script-facing File and Directory: thin owners of one FileAccess or
// DirAccess that turn a missing object into a report and a neutral value.

#include "core/bind/core_bind.h"

#include "core/error_macros.h"
#include "core/io/marshalls.h"
#include "core/object_type_db.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

// ---- _File: opening and closing ---------------------------------------------------

Error _File::open_encrypted(const String &p_path, int p_mode_flags, const DVector<uint8_t> &p_key) {
	(void)p_path;
	(void)p_mode_flags;
	(void)p_key;
	// The encrypted-file layer is not in the core yet. Opening the plain file
	// first would truncate it for WRITE only to fail afterwards, so nothing
	// is touched: the held file is closed as any open does, and the layer's
	// absence is the answer.
	close();
	return ERR_UNAVAILABLE;
}

Error _File::open_encrypted_pass(const String &p_path, int p_mode_flags, const String &p_pass) {
	(void)p_path;
	(void)p_mode_flags;
	(void)p_pass;
	close(); // see open_encrypted
	return ERR_UNAVAILABLE;
}

// The error comes from FileAccess::open through err and is returned as it is. A script that
// ignores it finds out at the next read or write, which reports that no file is held.
Error _File::open(const String &p_path, int p_mode_flags) {
	// Closing comes before opening so that a script can reopen the path it has just written: the
	// old handle flushes its data before the new one looks at the file. The price is that a failed
	// open has already given up the previous file.
	close();
	Error err = OK;
	f = FileAccess::open(p_path, p_mode_flags, &err);
	// A new FileAccess knows nothing of the flag kept here, so it is handed over on each open.
	// Without this, a set_endian_swap made before open, or while an earlier file was held, would
	// be lost.
	if (f)
		f->set_endian_swap(eswap);
	return err;
}

void _File::close() {
	// The member is cleared before the delete, so this object never points at a file that is being
	// destroyed. With nothing held the call does nothing, which lets the open methods and the
	// destructor call it without asking first.
	FileAccess *held = f;
	f = nullptr;
	if (held)
		memdelete(held);
}

bool _File::is_open() const {
	return f != nullptr;
}

// Asks the FileAccess class rather than the held file, so the answer concerns p_name alone and the
// position and state of an open file stay as they are.
bool _File::file_exists(const String &p_name) const {
	return FileAccess::exists(p_name);
}

// ---- _File: positioning and state -------------------------------------------------

void _File::seek(int64_t p_position) {
	ERR_FAIL_COND(!f);
	f->seek(p_position);
}

void _File::seek_end(int64_t p_position) {
	ERR_FAIL_COND(!f);
	f->seek_end(p_position);
}

uint64_t _File::get_pos() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_pos();
}

uint64_t _File::get_len() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_len();
}

bool _File::eof_reached() const {
	// Without a file the answer is false, not true, so a script loop that runs until the end of
	// the file must make sure that its open succeeded.
	ERR_FAIL_COND_V(!f, false);
	return f->eof_reached();
}

bool _File::get_endian_swap() {
	return eswap;
}

void _File::set_endian_swap(bool p_swap) {
	// The flag is stored even when no file is held; open applies it later.
	eswap = p_swap;
	if (f)
		f->set_endian_swap(p_swap);
}

Error _File::get_error() const {
	// Unlike the reads and writes, this prints no report: a script may well ask for the error
	// right after a failed open, when no file is held.
	if (!f)
		return ERR_UNCONFIGURED;
	return f->get_error();
}

// ---- _File: reading ---------------------------------------------------------------

uint8_t _File::get_8() const {
	// The 0 returned without a file looks the same as a stored 0; only the report or is_open tells
	// them apart. This holds for all the numeric reads below.
	ERR_FAIL_COND_V(!f, 0);
	return f->get_8();
}

uint16_t _File::get_16() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_16();
}

uint32_t _File::get_32() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_32();
}

uint64_t _File::get_64() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_64();
}

float _File::get_float() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_float();
}

double _File::get_double() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_double();
}

real_t _File::get_real() const {
	ERR_FAIL_COND_V(!f, 0);
	return f->get_real();
}

DVector<uint8_t> _File::get_buffer(int p_length) const {
	DVector<uint8_t> data;
	ERR_FAIL_COND_V(!f, data);
	ERR_FAIL_COND_V(p_length < 0, data);
	// An empty array has no first element, so &w[0] below needs at least one byte.
	if (p_length == 0)
		return data;
	Error err = data.resize(p_length);
	ERR_FAIL_COND_V(err != OK, data);
	int len;
	{
		// The inner scope ends the write access before the array is resized or returned.
		DVector<uint8_t>::Write w = data.write();
		len = f->get_buffer(&w[0], p_length);
	}
	ERR_FAIL_COND_V(len < 0, DVector<uint8_t>());
	// The array's size is how the caller learns of a short read: asking for 10 bytes with 4 left
	// gives an array of 4, not 10 with a stale tail. get_var relies on this to notice a truncated
	// record.
	if (len < p_length)
		data.resize(len);
	return data;
}

String _File::get_line() const {
	ERR_FAIL_COND_V(!f, String());
	return f->get_line();
}

String _File::get_as_text() const {
	// Without a file the loop below would never see an end.
	ERR_FAIL_COND_V(!f, String());
	String text;
	// Each line is read before the end is tested, because only a read can run into the end. For
	// "a\nb" the first read gives "a" and the loop adds "a\n"; the read of "b" meets the end, so
	// "b" is added after the loop without a line break the file does not have. Reading starts at
	// the current position.
	String line = f->get_line();
	while (!f->eof_reached()) {
		text += line + "\n";
		line = f->get_line();
	}
	text += line;
	return text;
}

DVector<String> _File::get_csv_line() const {
	ERR_FAIL_COND_V(!f, DVector<String>());
	Vector<String> fields = f->get_csv_line();
	DVector<String> out;
	for (int i = 0; i < fields.size(); i++)
		out.push_back(fields[i]);
	return out;
}

String _File::get_pascal_string() {
	ERR_FAIL_COND_V(!f, String());
	return f->get_pascal_string();
}

Variant _File::get_var() const {
	ERR_FAIL_COND_V(!f, Variant());
	// The cast turns a stored length of 2^31 or more negative: 0xFFFFFFFF becomes -1. Such a
	// length skips the limit below, is refused by get_buffer, and ends as NIL because an empty
	// array's size differs from it.
	int len = (int32_t)get_32();
	// Never size the buffer past what the file still holds: a damaged length
	// would otherwise allocate up to 2 GiB before the short read shows. One
	// byte more than is left is asked for, so the read still consumes the
	// rest and meets the end exactly as the full-length read would.
	int want = len;
	if (want > 0) {
		uint64_t pos = f->get_pos();
		uint64_t end = f->get_len();
		// The test keeps the unsigned subtraction from wrapping to a huge count when the position
		// lies beyond the end.
		uint64_t left = end > pos ? end - pos : 0;
		// With a stored length of 1000 and 10 bytes left, want becomes 11 and get_buffer returns
		// 10. The cast back to int cannot overflow, since left + 1 is smaller than want here.
		if ((uint64_t)want > left + 1)
			want = (int)(left + 1);
	}
	DVector<uint8_t> buff = get_buffer(want);
	// Compared with len, the length the record claims, and not with want, so a record cut short is
	// rejected even though the reduced read went as planned.
	ERR_FAIL_COND_V(buff.size() != len, Variant());

	Variant v;
	Error err;
	{
		DVector<uint8_t>::Read r = buff.read();
		// The record's bytes are already consumed here, so a value that fails to decode still
		// leaves the position after its record.
		err = decode_variant(v, len ? &r[0] : nullptr, len);
	}
	ERR_FAIL_COND_V(err != OK, Variant());
	return v;
}

// ---- _File: writing ---------------------------------------------------------------

void _File::store_8(uint8_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_8(p_dest);
}

void _File::store_16(uint16_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_16(p_dest);
}

void _File::store_32(uint32_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_32(p_dest);
}

void _File::store_64(uint64_t p_dest) {
	ERR_FAIL_COND(!f);
	f->store_64(p_dest);
}

void _File::store_float(float p_dest) {
	ERR_FAIL_COND(!f);
	f->store_float(p_dest);
}

void _File::store_double(double p_dest) {
	ERR_FAIL_COND(!f);
	f->store_double(p_dest);
}

void _File::store_real(real_t p_real) {
	ERR_FAIL_COND(!f);
	f->store_real(p_real);
}

void _File::store_string(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_string(p_string);
}

void _File::store_line(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_line(p_string);
}

void _File::store_pascal_string(const String &p_string) {
	ERR_FAIL_COND(!f);
	f->store_pascal_string(p_string);
}

void _File::store_buffer(const DVector<uint8_t> &p_buffer) {
	ERR_FAIL_COND(!f);
	int len = p_buffer.size();
	if (len == 0)
		return;
	DVector<uint8_t>::Read r = p_buffer.read();
	f->store_buffer(&r[0], len);
}

void _File::store_var(const Variant &p_var) {
	ERR_FAIL_COND(!f);
	int len = 0;
	// Encoding runs twice: with a null buffer it only works out the length, then it fills a buffer
	// of that size. The file is not touched until both passes succeed, so a value that cannot be
	// encoded leaves no partial record.
	Error err = encode_variant(p_var, nullptr, len);
	ERR_FAIL_COND(err != OK);
	ERR_FAIL_COND(len < 0);

	DVector<uint8_t> buff;
	err = buff.resize(len);
	ERR_FAIL_COND(err != OK);
	{
		DVector<uint8_t>::Write w = buff.write();
		err = encode_variant(p_var, len ? &w[0] : nullptr, len);
	}
	ERR_FAIL_COND(err != OK);

	// The order matches get_var: an encoding of 8 bytes takes 12 in the file, 4 for the length and
	// 8 for the value. The length goes through the swapped 32-bit write, so the reader needs the
	// same swap setting as the writer.
	store_32(len);
	store_buffer(buff);
}

_File::_File() {
}

_File::~_File() {
	close();
}

void _File::_bind_methods() {
	ObjectTypeDB::bind_method("open_encrypted", &_File::open_encrypted);
	// The script name differs from the C++ name; scripts know this method only as
	// "open_encrypted_with_pass".
	ObjectTypeDB::bind_method("open_encrypted_with_pass", &_File::open_encrypted_pass);
	ObjectTypeDB::bind_method("open", &_File::open);
	ObjectTypeDB::bind_method("close", &_File::close);
	ObjectTypeDB::bind_method("is_open", &_File::is_open);
	ObjectTypeDB::bind_method("seek", &_File::seek);
	// The trailing 0 is the default for p_position, repeated from the declaration because a method
	// pointer carries no default arguments. Change both together.
	ObjectTypeDB::bind_method("seek_end", &_File::seek_end, 0);
	ObjectTypeDB::bind_method("get_pos", &_File::get_pos);
	ObjectTypeDB::bind_method("get_len", &_File::get_len);
	ObjectTypeDB::bind_method("eof_reached", &_File::eof_reached);
	ObjectTypeDB::bind_method("get_8", &_File::get_8);
	ObjectTypeDB::bind_method("get_16", &_File::get_16);
	ObjectTypeDB::bind_method("get_32", &_File::get_32);
	ObjectTypeDB::bind_method("get_64", &_File::get_64);
	ObjectTypeDB::bind_method("get_float", &_File::get_float);
	ObjectTypeDB::bind_method("get_double", &_File::get_double);
	ObjectTypeDB::bind_method("get_real", &_File::get_real);
	ObjectTypeDB::bind_method("get_buffer", &_File::get_buffer);
	ObjectTypeDB::bind_method("get_line", &_File::get_line);
	ObjectTypeDB::bind_method("get_as_text", &_File::get_as_text);
	ObjectTypeDB::bind_method("get_endian_swap", &_File::get_endian_swap);
	ObjectTypeDB::bind_method("set_endian_swap", &_File::set_endian_swap);
	ObjectTypeDB::bind_method("get_error:Error", &_File::get_error);
	ObjectTypeDB::bind_method("get_var", &_File::get_var);
	ObjectTypeDB::bind_method("get_csv_line", &_File::get_csv_line);
	ObjectTypeDB::bind_method("store_8", &_File::store_8);
	ObjectTypeDB::bind_method("store_16", &_File::store_16);
	ObjectTypeDB::bind_method("store_32", &_File::store_32);
	ObjectTypeDB::bind_method("store_64", &_File::store_64);
	ObjectTypeDB::bind_method("store_float", &_File::store_float);
	ObjectTypeDB::bind_method("store_double", &_File::store_double);
	ObjectTypeDB::bind_method("store_real", &_File::store_real);
	ObjectTypeDB::bind_method("store_buffer", &_File::store_buffer);
	ObjectTypeDB::bind_method("store_line", &_File::store_line);
	ObjectTypeDB::bind_method("store_string", &_File::store_string);
	ObjectTypeDB::bind_method("store_var", &_File::store_var);
	ObjectTypeDB::bind_method("store_pascal_string", &_File::store_pascal_string);
	ObjectTypeDB::bind_method("get_pascal_string", &_File::get_pascal_string);
	ObjectTypeDB::bind_method("file_exists", &_File::file_exists);

	ObjectTypeDB::bind_integer_constant(get_type_static(), "READ", READ);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "WRITE", WRITE);
	ObjectTypeDB::bind_integer_constant(get_type_static(), "READ_WRITE", READ_WRITE);
}

// ---- _Directory -------------------------------------------------------------------

Error _Directory::open(const String &p_path) {
	Error err = OK;
	DirAccess *alt = DirAccess::open(p_path, &err);
	if (!alt)
		return err;
	// The member is switched to the new access before the old one is deleted. A listing under way
	// on the old access goes with it.
	DirAccess *old = d;
	d = alt;
	if (old)
		memdelete(old);
	return OK;
}

bool _Directory::list_dir_begin() {
	ERR_FAIL_COND_V(!d, false);
	return d->list_dir_begin() != OK;
}

String _Directory::get_next() {
	// The empty name is also what marks the end of a listing, so a script's loop over the entries
	// stops at once when there is no access.
	ERR_FAIL_COND_V(!d, "");
	return d->get_next();
}

bool _Directory::current_is_dir() const {
	ERR_FAIL_COND_V(!d, false);
	return d->current_is_dir();
}

void _Directory::list_dir_end() {
	ERR_FAIL_COND(!d);
	d->list_dir_end();
}

int _Directory::get_drive_count() {
	ERR_FAIL_COND_V(!d, 0);
	return d->get_drive_count();
}

String _Directory::get_drive(int p_drive) {
	ERR_FAIL_COND_V(!d, "");
	return d->get_drive(p_drive);
}

Error _Directory::change_dir(String p_dir) {
	// Methods that return an Error answer ERR_UNCONFIGURED without an access, so a script can tell
	// this case from a failure of the operation itself.
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->change_dir(p_dir);
}

String _Directory::get_current_dir() {
	ERR_FAIL_COND_V(!d, "");
	return d->get_current_dir();
}

Error _Directory::make_dir(String p_dir) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->make_dir(p_dir);
}

Error _Directory::make_dir_recursive(String p_dir) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->make_dir_recursive(p_dir);
}

bool _Directory::file_exists(String p_file) {
	ERR_FAIL_COND_V(!d, false);
	return d->file_exists(p_file);
}

bool _Directory::dir_exists(String p_dir) {
	ERR_FAIL_COND_V(!d, false);
	return d->dir_exists(p_dir);
}

// With 3 GiB free, 3221225472 bytes, a script sees -1073741824; with 5 GiB free it sees
// 1073741824, since only the low 32 bits remain.
int _Directory::get_space_left() {
	ERR_FAIL_COND_V(!d, 0);
	// Script integers are 32-bit: the low half of the count, as the binding
	// would pass it.
	return (int)(uint32_t)d->get_space_left();
}

Error _Directory::copy(String p_from, String p_to) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->copy(p_from, p_to);
}

Error _Directory::rename(String p_from, String p_to) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->rename(p_from, p_to);
}

Error _Directory::remove(String p_name) {
	ERR_FAIL_COND_V(!d, ERR_UNCONFIGURED);
	return d->remove(p_name);
}

_Directory::_Directory() {
	// Since open replaces the access but never clears it, the null checks in the other methods
	// only matter when nothing was created here and no open has succeeded since.
	d = DirAccess::create(DirAccess::ACCESS_RESOURCES);
}

_Directory::~_Directory() {
	if (d)
		memdelete(d);
}

void _Directory::_bind_methods() {
	ObjectTypeDB::bind_method("open:Error", &_Directory::open);
	ObjectTypeDB::bind_method("list_dir_begin", &_Directory::list_dir_begin);
	ObjectTypeDB::bind_method("get_next", &_Directory::get_next);
	ObjectTypeDB::bind_method("current_is_dir", &_Directory::current_is_dir);
	ObjectTypeDB::bind_method("list_dir_end", &_Directory::list_dir_end);
	ObjectTypeDB::bind_method("get_drive_count", &_Directory::get_drive_count);
	ObjectTypeDB::bind_method("get_drive", &_Directory::get_drive);
	ObjectTypeDB::bind_method("change_dir:Error", &_Directory::change_dir);
	ObjectTypeDB::bind_method("get_current_dir", &_Directory::get_current_dir);
	ObjectTypeDB::bind_method("make_dir:Error", &_Directory::make_dir);
	ObjectTypeDB::bind_method("make_dir_recursive:Error", &_Directory::make_dir_recursive);
	ObjectTypeDB::bind_method("file_exists", &_Directory::file_exists);
	ObjectTypeDB::bind_method("dir_exists", &_Directory::dir_exists);
	ObjectTypeDB::bind_method("get_space_left", &_Directory::get_space_left);
	ObjectTypeDB::bind_method("copy:Error", &_Directory::copy);
	ObjectTypeDB::bind_method("rename:Error", &_Directory::rename);
	ObjectTypeDB::bind_method("remove:Error", &_Directory::remove);
}
