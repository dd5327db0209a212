/*************************************************************************/
/*  recording_rasterizer.cpp                                             */
/*************************************************************************/
#include "servers/visual/recording_rasterizer.h"

RecordingRasterizer::~RecordingRasterizer() {
}
