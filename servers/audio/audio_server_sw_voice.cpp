/*************************************************************************/
/*  audio_server_sw_voice.cpp                                            */
/*************************************************************************/
// The voices of AudioServerSW and the command ring that carries their
// changes from the calling threads to the driver's thread.
//
// A caller never touches the mixer to change a voice: a play, stop or
// parameter change is a fixed-size command pushed into the ring, applied at
// the start of the next chunk. Getters go the other way, under the audio
// lock, reading the mixer channel itself.
//
// play_state is the one field both sides write. voice_play raises active
// and counts the play as pending; the driver's thread lowers active (no
// channel, stop, the sample played out) only while no later play is
// pending, in the same compare-and-swap that sees none pending, so a voice
// never reads inactive between a play and its application, and a voice
// whose play is decided later is left where it is on active_list.

#include "servers/audio/audio_server_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/report_after_lock.h"

#include <math.h>

VoiceRBSW::Command VoiceRBSW::pop_command() {
	// Both positions read in full order here: write_pos at least acquired,
	// as the slot it published must be seen whole.
	ERR_FAIL_COND_V(read_pos==write_pos, Command());
	int r = read_pos.load(std::memory_order_relaxed);
	Command cmd = voice_cmd_rb[r];
	read_pos.store((r + 1) % VOICE_RB_SIZE, std::memory_order_release);
	return cmd;
}

bool AudioServerSW::_push_voice_command(const VoiceRBSW::Command &p_command) {
	if (voice_rb.push_command(p_command))
		return true;
	if (!voice_rb_warned.exchange(true))
		WARN_PRINT("The voice command ring is full: the main thread applies the waiting commands itself.");
	// The consumer only runs under the audio lock, so holding it makes this
	// thread the consumer for a moment.
	AudioLock lock(this);
	if (!mixer) {
		ERR_PRINT("The voice command ring is full and no mixer runs: the command is dropped.");
		return false;
	}
	_apply_voice_commands();
	return voice_rb.push_command(p_command);
}

void AudioServerSW::_apply_voice_commands() {
	while (voice_rb.commands_left())
		_apply_voice_command(voice_rb.pop_command());
}

void AudioServerSW::_apply_voice_command(const VoiceRBSW::Command &p_command) {
	typedef VoiceRBSW::Command Command;

	if (p_command.type == Command::CMD_CHANGE_ALL_FX_VOLUMES) {
		for (SelfList<Voice> *E = active_list.first(); E; E = E->next()) {
			Voice *v = E->self();
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_volume(v->channel, fx_volume_scale * v->volume);
		}
		return;
	}
	if (!voice_owner.owns(p_command.voice))
		return;
	Voice *v = voice_owner.get(p_command.voice);

	switch (p_command.type) {
		case Command::CMD_PLAY: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_free(v->channel);
			// No sample, no channel: nothing will ever play, so the voice
			// is not left "active".
			v->channel = sample_manager->is_sample(p_command.play.sample) ? mixer->channel_alloc(p_command.play.sample) : AudioMixer::INVALID_CHANNEL;
			v->volume = 1.0;
			mixer->channel_set_volume(v->channel, fx_volume_scale);
			const bool sounds = v->channel != AudioMixer::INVALID_CHANNEL;
			_settle_voice(v, 1, sounds);
			if (sounds && !v->active_item.in_list())
				active_list.add(&v->active_item);
		} break;
		case Command::CMD_STOP: {
			if (v->channel != AudioMixer::INVALID_CHANNEL) {
				mixer->channel_free(v->channel);
				if (v->active_item.in_list())
					active_list.remove(&v->active_item);
			}
			_settle_voice(v, 0, false);
		} break;
		case Command::CMD_SET_VOLUME: {
			if (v->channel != AudioMixer::INVALID_CHANNEL) {
				v->volume = p_command.volume.volume;
				mixer->channel_set_volume(v->channel, v->volume * fx_volume_scale);
			}
		} break;
		case Command::CMD_SET_PAN: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_pan(v->channel, p_command.pan.pan, p_command.pan.depth, p_command.pan.height);
		} break;
		case Command::CMD_SET_FILTER: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_filter(v->channel, (AudioMixer::FilterType)p_command.filter.type, p_command.filter.cutoff, p_command.filter.resonance, p_command.filter.gain);
		} break;
		case Command::CMD_SET_CHORUS: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_chorus(v->channel, p_command.chorus.send);
		} break;
		case Command::CMD_SET_REVERB: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_reverb(v->channel, (AudioMixer::ReverbRoomType)p_command.reverb.room, p_command.reverb.send);
		} break;
		case Command::CMD_SET_MIX_RATE: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_mix_rate(v->channel, p_command.mix_rate.mix_rate);
		} break;
		case Command::CMD_SET_POSITIONAL: {
			if (v->channel != AudioMixer::INVALID_CHANNEL)
				mixer->channel_set_positional(v->channel, p_command.positional.positional);
		} break;
		default: {
		}
	}
}

bool AudioServerSW::_settle_voice(Voice *v, uint32_t p_plays, bool p_sounds) {
	uint32_t state = v->play_state.load();
	while (true) {
		uint32_t next = state - p_plays * Voice::STATE_PLAY;
		const bool ends = !p_sounds && next < Voice::STATE_PLAY;
		if (ends) {
			_voice_lowering();
			next = 0;
		} else if (p_sounds) {
			next |= Voice::STATE_ACTIVE;
		}
		// A play counted since the load fails the swap, and is seen.
		if (v->play_state.compare_exchange_weak(state, next))
			return ends;
	}
}

void AudioServerSW::_sweep_voices() {
	SelfList<Voice> *E = active_list.first();
	while (E) {
		SelfList<Voice> *next = E->next();
		Voice *v = E->self();
		// A voice with a play still queued is decided by that play.
		if ((v->channel == AudioMixer::INVALID_CHANNEL || !mixer->channel_is_valid(v->channel)) && _settle_voice(v, 0, false))
			active_list.remove(E);
		E = next;
	}
}

// ---- the voice operations (any thread) ----

RID AudioServerSW::voice_create() {
	Voice *v = memnew(Voice);
	// The driver's thread reads the table under the audio lock alone.
	AudioLock lock(this);
	MutexLock tables(table_mutex);
	return voice_owner.make_rid(v);
}

void AudioServerSW::voice_play(RID p_voice, RID p_sample) {
	uint32_t before = 0;
	// Only tested for null once table_mutex is let go.
	Voice *v;
	{
		// A miss is reported once the lock is let go
		// (core/report_after_lock.h).
		ReportAfterLock report;
		MutexLock tables(table_mutex);
		v = voice_owner.get_or_null(p_voice);
		if (v) {
			// Counted before it can be applied, so the driver's thread
			// cannot lower active under a play it has not seen yet.
			before = v->play_state.load();
			while (!v->play_state.compare_exchange_weak(before, (before + Voice::STATE_PLAY) | Voice::STATE_ACTIVE)) {
			}
		} else
			report.note_missing(voice_owner, p_voice);
	}
	ERR_FAIL_COND(!v);
	// Pushed without table_mutex: a full ring takes the audio lock.
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_PLAY;
	cmd.voice = p_voice;
	cmd.play.sample = p_sample;
	if (_push_voice_command(cmd))
		return;
	// Nothing consumes the ring without a mixer: the voice is as it was,
	// unless another play came meanwhile (or it was freed).
	MutexLock tables(table_mutex);
	Voice *still = voice_owner.get_or_null(p_voice);
	if (still)
		_settle_voice(still, 1, before & Voice::STATE_ACTIVE);
}

void AudioServerSW::voice_set_volume(RID p_voice, float p_volume) {
	ERR_FAIL_COND(!isfinite(p_volume));
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_VOLUME;
	cmd.voice = p_voice;
	cmd.volume.volume = p_volume;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_pan(RID p_voice, float p_pan, float p_depth, float p_height) {
	ERR_FAIL_COND(!isfinite(p_pan) || !isfinite(p_depth) || !isfinite(p_height));
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_PAN;
	cmd.voice = p_voice;
	cmd.pan.pan = p_pan;
	cmd.pan.depth = p_depth;
	cmd.pan.height = p_height;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_filter(RID p_voice, FilterType p_type, float p_cutoff, float p_resonance, float p_gain) {
	ERR_FAIL_COND(!isfinite(p_cutoff) || !isfinite(p_resonance) || !isfinite(p_gain));
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_FILTER;
	cmd.voice = p_voice;
	cmd.filter.type = p_type;
	cmd.filter.cutoff = p_cutoff;
	cmd.filter.resonance = p_resonance;
	cmd.filter.gain = p_gain;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_chorus(RID p_voice, float p_chorus) {
	ERR_FAIL_COND(!isfinite(p_chorus));
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_CHORUS;
	cmd.voice = p_voice;
	cmd.chorus.send = p_chorus;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_reverb(RID p_voice, ReverbRoomType p_room_type, float p_reverb) {
	ERR_FAIL_COND(!isfinite(p_reverb));
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_REVERB;
	cmd.voice = p_voice;
	cmd.reverb.room = p_room_type;
	cmd.reverb.send = p_reverb;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_mix_rate(RID p_voice, int p_mix_rate) {
	// A negative rate is no pitch; 0 leaves the voice silent where it is.
	ERR_FAIL_COND(p_mix_rate < 0 || p_mix_rate > MAX_VOICE_MIX_RATE);
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_MIX_RATE;
	cmd.voice = p_voice;
	cmd.mix_rate.mix_rate = p_mix_rate;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_set_positional(RID p_voice, bool p_positional) {
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_SET_POSITIONAL;
	cmd.voice = p_voice;
	cmd.positional.positional = p_positional;
	_push_voice_command(cmd);
}

void AudioServerSW::voice_stop(RID p_voice) {
	VoiceRBSW::Command cmd;
	cmd.type = VoiceRBSW::Command::CMD_STOP;
	cmd.voice = p_voice;
	_push_voice_command(cmd);
}

bool AudioServerSW::voice_is_active(RID p_voice) const {
	// Refused outside the table lock (core/report_after_lock.h).
	ReportAfterLock report;
	MutexLock tables(table_mutex);
	if (const Voice *v = voice_owner.get_or_null(p_voice))
		return v->play_state.load() & Voice::STATE_ACTIVE;
	report.note_missing(voice_owner, p_voice);
	report.note(REPORT_NOTE_COND_V(!v, false));
	return false;
}

// The getters read the mixer channel under the audio lock; a voice that
// never played (or no mixer yet) answers as a handle that does not resolve.
#define AUDIO_VOICE_GETTER(m_type, m_name, m_channel_getter, m_neutral) \
	m_type AudioServerSW::m_name(RID p_voice) const {                   \
		AudioLock lock(this);                                           \
		Voice *v = voice_owner.get(p_voice);                            \
		ERR_FAIL_COND_V(!v, m_neutral);                                 \
		if (!mixer)                                                     \
			return m_neutral;                                           \
		return (m_type)mixer->m_channel_getter(v->channel);             \
	}

AUDIO_VOICE_GETTER(float, voice_get_volume, channel_get_volume, 0)
AUDIO_VOICE_GETTER(float, voice_get_pan, channel_get_pan, 0)
AUDIO_VOICE_GETTER(float, voice_get_pan_depth, channel_get_pan_depth, 0)
AUDIO_VOICE_GETTER(float, voice_get_pan_height, channel_get_pan_height, 0)
AUDIO_VOICE_GETTER(AS::FilterType, voice_get_filter_type, channel_get_filter_type, AS::FILTER_NONE)
AUDIO_VOICE_GETTER(float, voice_get_filter_cutoff, channel_get_filter_cutoff, 0)
AUDIO_VOICE_GETTER(float, voice_get_filter_resonance, channel_get_filter_resonance, 0)
AUDIO_VOICE_GETTER(float, voice_get_chorus, channel_get_chorus, 0)
AUDIO_VOICE_GETTER(AS::ReverbRoomType, voice_get_reverb_type, channel_get_reverb_type, REVERB_SMALL)
AUDIO_VOICE_GETTER(float, voice_get_reverb, channel_get_reverb, 0)
AUDIO_VOICE_GETTER(int, voice_get_mix_rate, channel_get_mix_rate, 0)
AUDIO_VOICE_GETTER(bool, voice_is_positional, channel_is_positional, 0)

#undef AUDIO_VOICE_GETTER
