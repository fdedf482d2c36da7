#include "io/stated_length.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace sonquet::host {
namespace {

using Bytes = std::vector<unsigned char>;

// Up to `count` bytes at `offset`; fewer at the end of the file.
Bytes ReadAt(int fd, int64_t offset, size_t count) {
  Bytes bytes(count);
  size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, bytes.data() + done, count - done,
                                static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

int64_t FileSize(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

bool Is(const Bytes& bytes, size_t at, std::string_view tag) {
  return bytes.size() >= at + tag.size() && std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0;
}

uint64_t Number(const Bytes& bytes, size_t at, int width, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) {
    const size_t byte = at + static_cast<size_t>(bigEndian ? i : width - 1 - i);
    value = value << 8 | bytes[byte];
  }
  return value;
}

// Bytes a frame takes in encodings of fixed size; 0 for the others.
int64_t BytesPerFrame(const SF_INFO& info) {
  int64_t bytesPerSample = 0;
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW: bytesPerSample = 1; break;
    case SF_FORMAT_PCM_16: bytesPerSample = 2; break;
    case SF_FORMAT_PCM_24: bytesPerSample = 3; break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: bytesPerSample = 4; break;
    case SF_FORMAT_DOUBLE: bytesPerSample = 8; break;
    default: return 0;
  }
  return bytesPerSample * info.channels;
}

int64_t FramesIn(uint64_t dataBytes, const SF_INFO& info) {
  const int64_t perFrame = BytesPerFrame(info);
  if (perFrame == 0 || dataBytes > static_cast<uint64_t>(INT64_MAX)) return 0;
  return static_cast<int64_t>(dataBytes) / perFrame;
}

// A walk through a file's chunks stops here: a hostile file may hold
// millions of empty ones.
constexpr int kMostChunks = 4096;

// What sox writes for a length it cannot know (to a pipe), and reads as such:
// a WAV data size, and AIFF's frames in as many bytes as fit.
constexpr uint64_t kSoxUnknownWavBytes = 0x7FFFF000;
constexpr uint64_t kSoxUnknownAiffBytes = 0x7F000000;

// WAV and RF64: the data chunk's size, or RF64's 64-bit one in the ds64
// chunk that opens the file. A size of 0 or all ones (less a few) is what a
// writer that could not seek back leaves, and says nothing.
int64_t RiffFrames(int fd, const SF_INFO& info) {
  const Bytes head = ReadAt(fd, 0, 36);
  const bool bigEndian = Is(head, 0, "RIFX");
  const bool rf64 = Is(head, 0, "RF64");
  if (!Is(head, 0, "RIFF") && !bigEndian && !rf64) return 0;
  int64_t at = 12;
  for (int chunk = 0; chunk < kMostChunks; ++chunk) {
    const Bytes header = ReadAt(fd, at, 8);
    if (header.size() < 8) return 0;
    const uint64_t size = Number(header, 4, 4, bigEndian);
    if (Is(header, 0, "data")) {
      if (rf64 && size == 0xFFFFFFFF && Is(head, 12, "ds64") && head.size() == 36) {
        return FramesIn(Number(head, 28, 8, false), info);
      }
      if (size == 0 || size >= 0xFFFFFFF0 || size == kSoxUnknownWavBytes) return 0;
      return FramesIn(size, info);
    }
    at += 8 + static_cast<int64_t>(size + (size & 1));
  }
  return 0;
}

// Wave64: chunks named by GUIDs, with 64-bit sizes that count their own
// 24-byte heads, on 8-byte boundaries.
int64_t Wave64Frames(int fd, const SF_INFO& info) {
  constexpr unsigned char kDataGuid[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                           0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  constexpr int64_t kHeadBytes = 24;
  if (!Is(ReadAt(fd, 0, 4), 0, "riff")) return 0;
  int64_t at = 40;  // the riff GUID, the file's size and the wave GUID
  for (int chunk = 0; chunk < kMostChunks; ++chunk) {
    const Bytes header = ReadAt(fd, at, kHeadBytes);
    if (header.size() < kHeadBytes) return 0;
    const uint64_t size = Number(header, 16, 8, false);
    if (size < kHeadBytes || size > static_cast<uint64_t>(INT64_MAX / 2)) return 0;
    if (std::memcmp(header.data(), kDataGuid, sizeof kDataGuid) == 0) {
      return FramesIn(size - kHeadBytes, info);
    }
    at += static_cast<int64_t>((size + 7) & ~uint64_t{7});
  }
  return 0;
}

// AIFF and AIFF-C: the frame count in the COMM chunk, for any encoding; 0
// is what a writer that could not seek back leaves.
int64_t AiffFrames(int fd, const SF_INFO& info) {
  const Bytes head = ReadAt(fd, 0, 12);
  if (!Is(head, 0, "FORM")) return 0;
  int64_t at = 12;
  for (int chunk = 0; chunk < kMostChunks; ++chunk) {
    const Bytes header = ReadAt(fd, at, 14);
    if (header.size() < 8) return 0;
    const uint64_t size = Number(header, 4, 4, true);
    if (Is(header, 0, "COMM")) {
      if (header.size() < 14) return 0;
      const auto frames = static_cast<int64_t>(Number(header, 10, 4, true));
      const int64_t perFrame = BytesPerFrame(info);
      if (perFrame > 0 && frames == static_cast<int64_t>(kSoxUnknownAiffBytes) / perFrame) return 0;
      return frames;
    }
    at += 8 + static_cast<int64_t>(size + (size & 1));
  }
  return 0;
}

// CAF: chunks of 64-bit big-endian sizes after an 8-byte file header; the
// data chunk opens with a 4-byte edit count, and -1 is "up to the end".
struct CafData {
  int64_t sizeAt = 0;  // where the chunk's size is
  uint64_t size = 0;
};

std::optional<CafData> FindCafData(int fd) {
  if (!Is(ReadAt(fd, 0, 4), 0, "caff")) return std::nullopt;
  int64_t at = 8;
  for (int chunk = 0; chunk < kMostChunks; ++chunk) {
    const Bytes header = ReadAt(fd, at, 12);
    if (header.size() < 12) return std::nullopt;
    const uint64_t size = Number(header, 4, 8, true);
    if (Is(header, 0, "data")) return CafData{at + 4, size};
    if (size > static_cast<uint64_t>(INT64_MAX / 2)) return std::nullopt;
    at += 12 + static_cast<int64_t>(size);
  }
  return std::nullopt;
}

constexpr uint64_t kCafEditCountBytes = 4;

int64_t CafFrames(int fd, const SF_INFO& info) {
  const std::optional<CafData> data = FindCafData(fd);
  if (!data || data->size < kCafEditCountBytes || data->size == UINT64_MAX) return 0;
  return FramesIn(data->size - kCafEditCountBytes, info);
}

struct AuHeader {
  bool bigEndian = true;
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

constexpr uint64_t kAuUnknownSize = 0xFFFFFFFF;

std::optional<AuHeader> ReadAuHeader(int fd) {
  const Bytes head = ReadAt(fd, 0, 12);
  if (head.size() < 12 || (!Is(head, 0, ".snd") && !Is(head, 0, "dns."))) return std::nullopt;
  AuHeader header;
  header.bigEndian = Is(head, 0, ".snd");
  header.dataOffset = Number(head, 4, 4, header.bigEndian);
  header.dataSize = Number(head, 8, 4, header.bigEndian);
  return header;
}

int64_t AuFrames(int fd, const SF_INFO& info) {
  const std::optional<AuHeader> header = ReadAuHeader(fd);
  if (!header || header->dataSize == kAuUnknownSize) return 0;
  return FramesIn(header->dataSize, info);
}

// Ogg: no header holds the length, but the last page of a stream carries
// the end-of-stream flag. Only the end of the file is read: a page is at most
// 65,307 bytes, so the last one starts within the last two such spans.
bool OggEndMissing(int fd) {
  constexpr int64_t kMostPageBytes = 27 + 255 + 255 * 255;
  constexpr unsigned char kEndOfStream = 0x04;
  const int64_t size = FileSize(fd);
  const int64_t start = std::max<int64_t>(0, size - 2 * kMostPageBytes);
  const Bytes tail = ReadAt(fd, start, static_cast<size_t>(size - start));
  // Page by page back from the end: the last page that begins in the tail
  // either ends exactly at the end of the file or the file was cut inside it.
  for (size_t at = tail.size(); at-- > 0;) {
    if (!Is(tail, at, "OggS")) continue;
    if (tail.size() < at + 27) return true;  // cut inside the page's head
    const size_t segments = tail[at + 26];
    if (tail.size() < at + 27 + segments) return true;
    size_t end = at + 27 + segments;
    for (size_t i = 0; i < segments; ++i) end += tail[at + 27 + i];
    if (end > tail.size()) return true;
    if (end < tail.size()) return false;  // bytes after the last page: not Ogg's to judge
    return (tail[at + 5] & kEndOfStream) == 0;
  }
  return false;
}

// MP3: a Xing, Info or VBRI tag in the first frame gives the frame count,
// which mpg123 (and so libsndfile) reports exactly; without one, its length
// is an estimate from the file's size.
bool Mp3LengthTagged(int fd) {
  int64_t at = 0;
  const Bytes id3 = ReadAt(fd, 0, 10);
  if (Is(id3, 0, "ID3") && id3.size() == 10) {
    // Sizes in ID3v2 are 7 bits a byte; a footer adds 10 bytes.
    int64_t size = 0;
    for (size_t i = 6; i < 10; ++i) size = size << 7 | (id3[i] & 0x7F);
    at = 10 + size + ((id3[5] & 0x10) != 0 ? 10 : 0);
  }
  const Bytes frame = ReadAt(fd, at, 64);
  if (frame.size() < 64 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return false;
  const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
  const bool mono = (frame[3] >> 6) == 3;
  const size_t sideInfoBytes = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const size_t xing = 4 + sideInfoBytes;
  constexpr uint64_t kXingHasFrames = 1;
  if (Is(frame, xing, "Xing") || Is(frame, xing, "Info")) {
    return (Number(frame, xing + 4, 4, true) & kXingHasFrames) != 0;
  }
  return Is(frame, 4 + 32, "VBRI");
}

}  // namespace

StatedLength ReadStatedLength(int fd, const SF_INFO& info) {
  StatedLength stated;
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: stated.frames = RiffFrames(fd, info); break;
    case SF_FORMAT_W64: stated.frames = Wave64Frames(fd, info); break;
    case SF_FORMAT_AIFF: stated.frames = AiffFrames(fd, info); break;
    case SF_FORMAT_AU: stated.frames = AuFrames(fd, info); break;
    case SF_FORMAT_CAF: stated.frames = CafFrames(fd, info); break;
    // STREAMINFO's total, which libsndfile reports; 0 when not known.
    case SF_FORMAT_FLAC: stated.frames = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0; break;
    case SF_FORMAT_OGG: stated.endMissing = OggEndMissing(fd); break;
    case SF_FORMAT_MPEG:
      if (info.frames > 0 && info.frames < SF_COUNT_MAX && Mp3LengthTagged(fd)) {
        stated.frames = info.frames;
      }
      break;
    default: break;
  }
  return stated;
}

std::optional<int64_t> UnstatedDataOffset(int fd, const SF_INFO& info) {
  if (BytesPerFrame(info) == 0) return std::nullopt;
  const int64_t size = FileSize(fd);
  int64_t dataAt = 0;
  uint64_t marked = 0;  // the bytes libsndfile takes the mark for
  switch (info.format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: {
      const Bytes head = ReadAt(fd, 0, 36);
      const bool bigEndian = Is(head, 0, "RIFX");
      const bool rf64 = Is(head, 0, "RF64");
      if (!Is(head, 0, "RIFF") && !bigEndian && !rf64) return std::nullopt;
      for (int64_t at = 12, chunk = 0; chunk < kMostChunks && dataAt == 0; ++chunk) {
        const Bytes header = ReadAt(fd, at, 8);
        if (header.size() < 8) return std::nullopt;
        const uint64_t chunkSize = Number(header, 4, 4, bigEndian);
        if (Is(header, 0, "data")) {
          dataAt = at + 8;
          marked = chunkSize;
        }
        at += 8 + static_cast<int64_t>(chunkSize + (chunkSize & 1));
      }
      if (dataAt == 0) return std::nullopt;
      if (rf64 && marked == 0xFFFFFFFF && Is(head, 12, "ds64") && head.size() == 36) {
        marked = Number(head, 28, 8, false);
        if (marked != 0 && marked < 0xFFFFFFFFFFFFFFF0) return std::nullopt;
      } else if (marked != 0 && marked < 0xFFFFFFF0 && marked != kSoxUnknownWavBytes) {
        return std::nullopt;
      }
      break;
    }
    case SF_FORMAT_W64: {
      constexpr unsigned char kDataGuid[16] = {'d',  'a',  't',  'a',  0xF3, 0xAC, 0xD3, 0x11,
                                               0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
      constexpr int64_t kHeadBytes = 24;
      if (!Is(ReadAt(fd, 0, 4), 0, "riff")) return std::nullopt;
      for (int64_t at = 40, chunk = 0; chunk < kMostChunks; ++chunk) {
        const Bytes header = ReadAt(fd, at, kHeadBytes);
        if (header.size() < kHeadBytes) return std::nullopt;
        const uint64_t chunkSize = Number(header, 16, 8, false);
        if (std::memcmp(header.data(), kDataGuid, sizeof kDataGuid) == 0) {
          if (chunkSize > kHeadBytes && chunkSize <= static_cast<uint64_t>(INT64_MAX / 2)) {
            return std::nullopt;
          }
          dataAt = at + kHeadBytes;
          marked = chunkSize > kHeadBytes ? chunkSize - kHeadBytes : 0;
          break;
        }
        if (chunkSize < kHeadBytes || chunkSize > static_cast<uint64_t>(INT64_MAX / 2)) {
          return std::nullopt;
        }
        at += static_cast<int64_t>((chunkSize + 7) & ~uint64_t{7});
      }
      if (dataAt == 0) return std::nullopt;
      break;
    }
    default: return std::nullopt;
  }
  if (size <= dataAt || static_cast<uint64_t>(size - dataAt) <= marked) return std::nullopt;
  return dataAt;
}

std::optional<CafSizePatch> OverstatedCafSize(int fd) {
  const std::optional<CafData> data = FindCafData(fd);
  if (!data || data->size == UINT64_MAX || data->size < kCafEditCountBytes) return std::nullopt;
  const auto size = static_cast<uint64_t>(FileSize(fd));
  const auto payloadAt = static_cast<uint64_t>(data->sizeAt + 8);
  if (payloadAt + kCafEditCountBytes > size || data->size <= size - payloadAt) return std::nullopt;
  uint64_t held = size - payloadAt - kCafEditCountBytes;
  // Whole frames, where a frame's size is known from the claim's own unit.
  const Bytes desc = ReadAt(fd, 8, 44);
  if (Is(desc, 0, "desc") && desc.size() == 44) {
    const uint64_t bytesPerPacket = Number(desc, 12 + 16, 4, true);
    const uint64_t framesPerPacket = Number(desc, 12 + 20, 4, true);
    if (bytesPerPacket > 0 && framesPerPacket == 1) held -= held % bytesPerPacket;
  }
  return CafSizePatch{data->sizeAt, held + kCafEditCountBytes};
}

std::optional<int64_t> OverstatedAuSizeOffset(int fd) {
  const std::optional<AuHeader> header = ReadAuHeader(fd);
  if (!header || header->dataSize == kAuUnknownSize) return std::nullopt;
  const auto size = static_cast<uint64_t>(FileSize(fd));
  if (header->dataOffset > size || header->dataSize <= size - header->dataOffset) {
    return std::nullopt;
  }
  constexpr int64_t kSizeOffset = 8;
  return kSizeOffset;
}

}  // namespace sonquet::host
