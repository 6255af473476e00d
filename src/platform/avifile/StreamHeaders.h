#pragma once
// The stream headers of a RIFF AVI file, read by ourselves: the demuxer keeps neither the raw
// rate and scale (it reduces the fraction, and replaces a zero scale) nor the stream start.

#include "AVIFile.h"

#include "platform/core/Stream.h"

#include <vector>

namespace kinovaly::avi_detail {

// Reads the stream headers ("strh" chunks) in file order up to the movie data, numbered the way
// the demuxer numbers its streams: padding streams ("pads") are not streams. Missing fields of
// a short header read as 0. Raises EAVIError when the bytes are not a RIFF AVI file.
std::vector<AVIStreamInfo> ReadStreamHeaders(Stream& file);

} // namespace kinovaly::avi_detail
