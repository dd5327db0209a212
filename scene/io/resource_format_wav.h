/*************************************************************************/
/*  resource_format_wav.h                                                */
/*************************************************************************/
// The loader that turns RIFF WAVE files of integer PCM (8, 16, 24 or 32 bits,
// mono or stereo) into Sample resources. 8-bit data stays 8-bit; wider data
// keeps its upper 16 bits, truncated. The first "fmt " and "data" chunks are
// used; the loop comes from the last "smpl" chunk with a loop record.
#ifndef VARLO_SCENE_IO_RESOURCE_FORMAT_WAV_H
#define VARLO_SCENE_IO_RESOURCE_FORMAT_WAV_H

#include "core/io/resource_loader.h"

/// Loads ".wav" files as Sample.
class ResourceFormatLoaderWAV : public ResourceFormatLoader {
public:
	/// The sample; null, after one report, for a file that cannot be read
	/// or holds a format this loader does not play.
	virtual RES load(const String &p_path, const String &p_original_path = "") override;
	/// "wav".
	virtual void get_recognized_extensions(List<String> *p_extensions) const override;
	/// True for "Sample" only.
	virtual bool handles_type(const String &p_type) const override;
	/// "Sample" for a ".wav" path (any case), else "".
	virtual String get_resource_type(const String &p_path) const override;
};

#endif // VARLO_SCENE_IO_RESOURCE_FORMAT_WAV_H
