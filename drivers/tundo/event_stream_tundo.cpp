/*************************************************************************/
/*  event_stream_tundo.cpp                                               */
/*************************************************************************/
#include "drivers/tundo/event_stream_tundo.h"

#include "core/error_macros.h"
#include "core/object_type_db.h"
#include "core/os/memory.h"
#include "drivers/tundo/tp_loader_it.h"
#include "drivers/tundo/tp_loader_mod.h"
#include "drivers/tundo/tp_loader_s3m.h"
#include "drivers/tundo/tp_loader_xm.h"

#include <memory>

/************************ PLAYBACK ************************/

EventStreamPlaybackTundo::EventStreamPlaybackTundo(const Ref<EventStreamTundo> &p_stream) :
		mixer(_get_mixer()), stream(p_stream) {
	// The player works on this object's own mixer bridge and on the song inside the stream. Both
	// members are set before this body runs, and the stream reference held here keeps the song
	// alive as long as the player uses it.
	player = new TPPlayer(&mixer, &stream->song);
}

// Stopped first, under the audio lock: while its record is active the
// driver's thread steps the playback, which must not meet it half gone.
EventStreamPlaybackTundo::~EventStreamPlaybackTundo() {
	AudioServerLock lock;
	stop();
	player->play_stop();
	// Members are destroyed after this body, so the mixer and the song the player points to still
	// exist while it is deleted.
	delete player;
}

Error EventStreamPlaybackTundo::_play() {
	loops = 0;
	player->play_start_song();
	// The baseline is read after the start, because _update() takes any difference from it as an
	// end of the song. With 3 read here, a later 3 means still playing and a 4 means the end was
	// reached.
	last_wraps = player->get_song_wrap_count();
	total_usec = 0;
	return OK;
}

// The end of the song is the player's order list running out, not an
// order index going down: a jump back inside the song is no end.
bool EventStreamPlaybackTundo::_update(AudioMixer *, uint64_t p_usec) {
	// This is time played, not a place in the song: tempo_scale does not alter it, and it keeps
	// growing across loops until _play() clears it.
	total_usec += p_usec;
	// The settings are read once per step, so a change made from another thread is heard from the
	// next step on.
	mixer.process_usecs((int)p_usec, volume, pitch_scale, tempo_scale);
	int wraps = player->get_song_wrap_count();
	// Only a difference is tested, so a count going from 4 to 6 within one step adds a single
	// loop.
	if (wraps != last_wraps) {
		last_wraps = wraps;
		if (!loop) {
			stop();
			return false;
		}
		// Nothing is restarted here; the player carries on by itself and only the count goes up.
		loops++;
	}
	return false;
}

void EventStreamPlaybackTundo::_stop() {
	player->play_stop();
}

// Pause requests are ignored, which is why is_paused() answers false whatever was asked.
void EventStreamPlaybackTundo::set_paused(bool) {}
bool EventStreamPlaybackTundo::is_paused() const { return false; }
void EventStreamPlaybackTundo::set_loop(bool p_loop) { loop = p_loop; }
bool EventStreamPlaybackTundo::is_loop_enabled() const { return loop; }
int EventStreamPlaybackTundo::get_loop_count() const { return loops; }
// The division is done in double and narrowed last: 1500000 microseconds give 1.5 seconds.
float EventStreamPlaybackTundo::get_pos() const { return (float)(total_usec.load() / 1000000.0); }

void EventStreamPlaybackTundo::seek_pos(float) {
	WARN_PRINT("seek_pos unimplemented.");
}

void EventStreamPlaybackTundo::set_volume(float p_volume) {
	// A refused value leaves the former one in force; the pitch and tempo setters work the same
	// way.
	ERR_FAIL_COND(!is_volume(p_volume));
	volume = p_volume;
}

float EventStreamPlaybackTundo::get_volume() const { return volume; }

void EventStreamPlaybackTundo::set_pitch_scale(float p_pitch_scale) {
	ERR_FAIL_COND(!is_pitch_scale(p_pitch_scale));
	pitch_scale = p_pitch_scale;
}

float EventStreamPlaybackTundo::get_pitch_scale() const { return pitch_scale; }

void EventStreamPlaybackTundo::set_tempo_scale(float p_tempo_scale) {
	ERR_FAIL_COND(!is_tempo_scale(p_tempo_scale));
	tempo_scale = p_tempo_scale;
}

float EventStreamPlaybackTundo::get_tempo_scale() const { return tempo_scale; }

void EventStreamPlaybackTundo::set_channel_volume(int p_channel, float p_volume) {
	// A channel outside 0 to 63 is ignored silently, while a volume out of range is reported.
	if (p_channel < 0 || p_channel >= 64)
		return;
	ERR_FAIL_COND(!is_volume(p_volume));
	AudioServerLock lock;
	// The player takes whole steps of 1/256, and the cast drops the fraction: 0.5 becomes 128, but
	// 0.3 becomes 76 and reads back as about 0.297.
	player->set_channel_global_volume(p_channel, (int)(p_volume * 256));
}

float EventStreamPlaybackTundo::get_channel_volume(int p_channel) const {
	AudioServerLock lock;
	return player->get_channel_global_volume(p_channel) / 256.0f;
}

float EventStreamPlaybackTundo::get_last_note_time(int p_channel) const {
	AudioServerLock lock;
	double t = player->get_channel_last_note_time_usec(p_channel) / 1000000.0;
	// Any negative time from the player comes out as exactly -1, so callers can test for that one
	// value; 2500000 microseconds give 2.5.
	return t < 0 ? -1.0f : (float)t;
}

/************************ STREAM ************************/

Ref<EventStreamPlayback> EventStreamTundo::instance_playback() {
	// Each call builds a separate player and mixer bridge over the same song. The reference passed
	// in keeps this stream alive for the playback.
	return Ref<EventStreamPlayback>(memnew(EventStreamPlaybackTundo(Ref<EventStreamTundo>(this))));
}

String EventStreamTundo::get_stream_name() const {
	String name;
	// The name is read up to its zero byte, one character per byte. Going through uint8_t keeps
	// bytes above 127 positive where char is signed: 0xE9 becomes 233, not -23.
	for (const char *c = song.get_name(); *c; c++)
		name += CharType((uint8_t)*c);
	return name;
}

float EventStreamTundo::get_length() const { return 1; }
// A fixed figure, whatever the song uses; it matches the range set_channel_volume() accepts.
int EventStreamTundo::get_channel_count() const { return 64; }

/************************ FILE READER ************************/

TPFileAccessWrapper::Error TPFileAccessWrapperImpl::open(const char *p_filename, int p_mode_flags) {
	// Write modes are refused before close(), so a file already open stays open after such a call.
	ERR_FAIL_COND_V(p_mode_flags&WRITE, ERROR_WRITING_FILE);
	// A wrapper can be reused: the earlier file is released first, or its FileAccess would leak.
	close();
	f = FileAccess::open(String::utf8(p_filename), p_mode_flags);
	return f ? OK : ERROR_FILE_NOT_FOUND;
}

void TPFileAccessWrapperImpl::close() {
	if (f)
		memdelete(f);
	// Clearing the pointer makes a second close() harmless and is what is_open() goes by.
	f = nullptr;
}

// From here on the calls use f directly, so they need an open() that succeeded and no close()
// since.
void TPFileAccessWrapperImpl::seek(uint32_t p_position) { f->seek(p_position); }
void TPFileAccessWrapperImpl::seek_end() { f->seek_end(0); }
uint32_t TPFileAccessWrapperImpl::get_pos() { return (uint32_t)f->get_pos(); }
bool TPFileAccessWrapperImpl::eof_reached() { return f->eof_reached(); }
uint8_t TPFileAccessWrapperImpl::get_byte() { return f->get_8(); }
void TPFileAccessWrapperImpl::get_byte_array(uint8_t *p_dest, int p_elements) { f->get_buffer(p_dest, p_elements); }

void TPFileAccessWrapperImpl::get_word_array(uint16_t *p_dest, int p_elements) {
	// p_elements counts words, not bytes. Each is read as get_word() reads it, so the byte order
	// set by set_endian_conversion() applies here too.
	for (int i = 0; i < p_elements; i++)
		p_dest[i] = f->get_16();
}

uint16_t TPFileAccessWrapperImpl::get_word() { return f->get_16(); }
uint32_t TPFileAccessWrapperImpl::get_dword() { return f->get_32(); }
void TPFileAccessWrapperImpl::set_endian_conversion(bool p_swap) { f->set_endian_swap(p_swap); }
bool TPFileAccessWrapperImpl::is_open() { return f != nullptr; }
// ::OK is the engine's code, while the plain OK is the library's own. Every engine error is
// reduced to the one reading error.
TPFileAccessWrapper::Error TPFileAccessWrapperImpl::get_error() { return f->get_error() != ::OK ? ERROR_READING_FILE : OK; }
// The store calls drop their data without a report, in keeping with open() refusing write modes.
void TPFileAccessWrapperImpl::store_byte(uint8_t) {}
void TPFileAccessWrapperImpl::store_byte_array(const uint8_t *, int) {}
void TPFileAccessWrapperImpl::store_word(uint16_t) {}
void TPFileAccessWrapperImpl::store_dword(uint32_t) {}

TPFileAccessWrapperImpl::~TPFileAccessWrapperImpl() {
	close();
}

/************************ RESOURCE LOADER ************************/

RES ResourceFormatLoaderTundo::load(const String &p_path, const String &) {
	String ext = p_path.extension().to_lower();
	// Declared before the loader, which holds its address, so it is destroyed after it. Its
	// destructor closes the file on every way out.
	TPFileAccessWrapperImpl wrapper;
	std::unique_ptr<TPLoader> loader;
	if (ext == "it")
		loader.reset(new TPLoader_IT(&wrapper));
	else if (ext == "xm")
		loader.reset(new TPLoader_XM(&wrapper));
	else if (ext == "s3m")
		loader.reset(new TPLoader_S3M(&wrapper));
	else if (ext == "mod")
		loader.reset(new TPLoader_MOD(&wrapper));
	else
		return RES();
	Ref<EventStreamTundo> stream = memnew(EventStreamTundo);
	TPLoader::Error err = loader->load_song(p_path.utf8().get_data(), &stream->song, false);
	// On failure the local reference is the one that lets go of the partly filled stream.
	ERR_FAIL_COND_V(err!=TPLoader::FILE_OK, RES());
	// Values the loaders wrote one by one reach the server now, before a
	// playback exists.
	TPSampleManagerImpl *store = TPSampleManagerImpl::get_impl();
	// Without a store the loop does not run at all. Every sample slot of the song is visited, and
	// those holding no data have a null id and are skipped.
	for (int i = 0; store && i < TPSong::MAX_SAMPLES; i++) {
		TPSample_ID id = stream->song.get_sample(i)->get_sample_data();
		if (!id.is_null())
			store->commit(id);
	}
	return stream;
}

void ResourceFormatLoaderTundo::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("it");
	p_extensions->push_back("xm");
	p_extensions->push_back("s3m");
	p_extensions->push_back("mod");
}

bool ResourceFormatLoaderTundo::handles_type(const String &p_type) const {
	// The base type is accepted too, so a request for any event stream can be met by a module.
	return p_type == "EventStreamTundo" || p_type == "EventStream";
}

String ResourceFormatLoaderTundo::get_resource_type(const String &p_path) const {
	String ext = p_path.extension().to_lower();
	// The same four extensions are listed in load() and get_recognized_extensions(); a new format
	// has to be added in all three places.
	if (ext == "it" || ext == "s3m" || ext == "xm" || ext == "mod")
		return "EventStreamTundo";
	return "";
}

/************************ MODULE ************************/

static TPSampleManagerImpl *tundo_sample_store = nullptr;
// This pointer also tells whether the module is set up: both functions below test it before doing
// anything.
static ResourceFormatLoaderTundo *tundo_loader = nullptr;

void initialize_tundo() {
	if (tundo_loader)
		return; // registered already
	// The store is created before the loader is registered, since load() commits samples through
	// it.
	tundo_sample_store = memnew(TPSampleManagerImpl);
	tundo_loader = memnew(ResourceFormatLoaderTundo);
	ObjectTypeDB::register_type<EventStreamTundo>();
	ResourceLoader::add_resource_format_loader(tundo_loader);
}

// The loader leaves the registry before it goes, so the registry never
// asks a deleted loader.
void finalize_tundo() {
	if (!tundo_loader)
		return;
	memdelete(tundo_sample_store);
	tundo_sample_store = nullptr;
	ResourceLoader::remove_resource_format_loader(tundo_loader);
	memdelete(tundo_loader);
	// With the pointer cleared, a second finalize_tundo() returns at once and initialize_tundo()
	// can set everything up again.
	tundo_loader = nullptr;
}
