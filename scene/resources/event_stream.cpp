/*************************************************************************/
/*  event_stream.cpp                                                     */
/*************************************************************************/
#include "scene/resources/event_stream.h"

EventStreamPlayback::EventStreamPlayback() {
	// Set before the record is created, because update dereferences this pointer.
	estream.playback = this;
	if (AudioServer::get_singleton())
		stream = AudioServer::get_singleton()->event_stream_create(&estream);
}

// The derived part is already gone here and _stop is pure, so stop cannot be called.
EventStreamPlayback::~EventStreamPlayback() {
	if (stream.is_valid() && AudioServer::get_singleton())
		AudioServer::get_singleton()->free(stream);
}

AudioMixer *EventStreamPlayback::_get_mixer() {
	return estream._get_mixer();
}

Error EventStreamPlayback::play() {
	stop();
	const Error err = _play();
	if (err != OK)
		return err;
	// Raised before the record turns on: a song that ends in its first step lowers the flag on the
	// driver's thread, and raising it afterwards would mark a finished song as playing.
	playing = true;
	if (stream.is_valid())
		AudioServer::get_singleton()->stream_set_active(stream, true);
	return OK;
}

void EventStreamPlayback::stop() {
	if (!playing)
		return;
	if (stream.is_valid())
		AudioServer::get_singleton()->stream_set_active(stream, false);
	_stop();
	playing = false;
}

bool EventStreamPlayback::is_playing() const {
	return playing;
}
