/*
 * Serves a file to libsndfile through its virtual I/O callbacks, with the object passed as their
 * user pointer. Reads use pread at start_ plus the object's own position, and any patch byte whose
 * absolute file offset falls in the bytes read is copied over the buffer. Writes return 0.
 */
#include "io/header_patched_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace sonquet::host {

HeaderPatchedFile::HeaderPatchedFile(int fd, int64_t offset, const Patch& bytes)
    : fd_(fd), offset_(offset), bytes_(bytes) {}

// With offset 0 and an empty patch, patchEnd is 0, so the overlay loop in Read never runs.
HeaderPatchedFile::HeaderPatchedFile(int fd, int64_t start)
    : fd_(fd), offset_(0), start_(start) {}

HeaderPatchedFile::~HeaderPatchedFile() { ::close(fd_); }

SNDFILE* HeaderPatchedFile::Open(SF_INFO* info) {
  SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
  return sf_open_virtual(&io, SFM_READ, info, this);
}

sf_count_t HeaderPatchedFile::Length(void* self) {
  const auto& file = *static_cast<HeaderPatchedFile*>(self);
  struct stat info {};
  if (::fstat(file.fd_, &info) != 0) return -1;
  // A file shorter than start_ reports length 0, not a negative one.
  return std::max<sf_count_t>(0, info.st_size - file.start_);
}

sf_count_t HeaderPatchedFile::Seek(sf_count_t offset, int whence, void* self) {
  auto& file = *static_cast<HeaderPatchedFile*>(self);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = file.position_;
  if (whence == SEEK_END) base = Length(self);
  if (base < 0 || base + offset < 0) return -1;
  file.position_ = base + offset;
  return file.position_;
}

sf_count_t HeaderPatchedFile::Read(void* buffer, sf_count_t count, void* self) {
  auto& file = *static_cast<HeaderPatchedFile*>(self);
  auto* bytes = static_cast<unsigned char*>(buffer);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.fd_, bytes + done, static_cast<size_t>(count - done),
                                static_cast<off_t>(file.start_ + file.position_ + done));
    // pread may return short, so the loop repeats; it stops at end of file or on an error and
    // returns what was read.
    if (got <= 0) break;
    done += got;
  }
  // The patch, where it overlaps what was read.
  const int64_t patchEnd = file.offset_ + static_cast<int64_t>(file.bytes_.size());
  const int64_t position = file.start_ + file.position_;
  // Example: a 4-byte patch at offset 20, with 16 bytes read from offset 16, gives from 20 and to
  // 24, so buffer bytes 4..7 get patch bytes 0..3.
  const int64_t from = std::max(file.offset_, position);
  const int64_t to = std::min(patchEnd, position + done);
  for (int64_t at = from; at < to; ++at) {
    bytes[at - position] = file.bytes_[static_cast<size_t>(at - file.offset_)];
  }
  file.position_ += done;
  return done;
}

sf_count_t HeaderPatchedFile::Write(const void*, sf_count_t, void*) { return 0; }

sf_count_t HeaderPatchedFile::Tell(void* self) {
  return static_cast<HeaderPatchedFile*>(self)->position_;
}

}  // namespace sonquet::host
