#pragma once
#include <sndfile.h>

#include <cstdint>
#include <optional>

// What an audio file's own header says of its length, read from its bytes.
// libsndfile trims a data chunk to the bytes present and takes a missing Ogg
// end for the end, so its counts cannot tell a cut file from a whole one.

namespace sonquet::host {

struct StatedLength {
  int64_t frames = 0;       // the frames the header promises; 0 when it does not say
  bool endMissing = false;  // an Ogg stream that stops before its last page
};

// `fd` is read with pread only; `info` is libsndfile's reading of the file
// (its container, encoding and channels; for MP3 its length, which is exact
// only when a length tag gives it).
StatedLength ReadStatedLength(int fd, const SF_INFO& info);

// Where the samples of a WAV, RF64 or Wave64 file start when its header
// marks their length unknown (as a writer to a pipe leaves it) and the file
// holds more than that mark would say: libsndfile takes the mark for a
// length, and reads an all-ones WAV only to 4 GiB.
std::optional<int64_t> UnstatedDataOffset(int fd, const SF_INFO& info);

// A CAF data chunk's size field (its offset, and the size that holds the
// whole frames present) when it claims more than the file holds: libsndfile
// refuses such a file outright.
struct CafSizePatch {
  int64_t offset = 0;
  uint64_t size = 0;
};
std::optional<CafSizePatch> OverstatedCafSize(int fd);

// The offset of an AU header's data size when it claims more bytes than the
// file holds: libsndfile reads a claim beyond 2 GiB as no audio at all, and
// one of "unknown" (all ones) as "up to the end of the file".
std::optional<int64_t> OverstatedAuSizeOffset(int fd);

}  // namespace sonquet::host
