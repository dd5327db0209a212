/*************************************************************************/
/*  spatial_stream_mix.h                                                 */
/*************************************************************************/
// The mix of a positional server's stream sources, shared by the 3D and 2D
// servers: each source's stream is pulled into the server's internal buffer
// (cleared first), run through a high shelf, panned and added, saturating,
// into the output, which the caller clears once for all its sources.
//
// The values a server's per-frame update leaves for the mix (main thread)
// are read once per chunk on the mixing thread: each stands alone, so each
// is an atomic of its own.

#ifndef VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_STREAM_MIX_H
#define VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_STREAM_MIX_H

#include "servers/audio_server.h"

#include <atomic>

struct SpatialStreamData {
	struct FilterState {
		float ha[2] = {}, hb[2] = {};
	};
	// x is the pan, y the depth; z is kept for the 3D server's direction.
	std::atomic<float> panning_x, panning_y, panning_z;
	std::atomic<int> reverb;
	std::atomic<float> reverb_send;
	std::atomic<float> volume;
	std::atomic<float> filter_gain;
	std::atomic<float> filter_cutoff;
	// One history per output channel; cleared when a stream is attached.
	FilterState filter_state[4];

	void clear_filters();
	SpatialStreamData();
};

enum {
	SPATIAL_STREAM_BUFFER_FRAMES = 4096,
	SPATIAL_STREAM_BUFFER_CHANNELS = 4
};

// Adds p_frames frames of p_stream, through p_data's filter, pan and volume,
// into p_out (p_out_channels of 2 or 4 a frame), pulling chunks into
// p_internal_buffer (SPATIAL_STREAM_BUFFER_FRAMES x CHANNELS values). A
// stream of other than 1, 2 or 4 channels is not asked to mix: it would
// write past the buffer. True when the stream gave something.
bool spatial_stream_mix(AudioServer::AudioStream *p_stream, SpatialStreamData &p_data, int32_t *p_internal_buffer, int32_t *p_out, int p_frames, int p_out_channels);

#endif // VARLO_SERVERS_SPATIAL_SOUND_SPATIAL_STREAM_MIX_H
