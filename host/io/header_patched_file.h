#pragma once
#include <sndfile.h>

#include <vector>
#include <cstdint>

namespace sonquet::host {

// A file open for reading, shown to libsndfile with a few bytes at one offset
// replaced: how a header field libsndfile misreads is mended. The file
// itself is never written.
class HeaderPatchedFile {
 public:
  using Patch = std::vector<unsigned char>;

  // Takes `fd` over: it is closed with this object.
  HeaderPatchedFile(int fd, int64_t offset, const Patch& bytes);
  // The file from `start` on, unpatched: a header's samples alone, read as
  // raw ones.
  HeaderPatchedFile(int fd, int64_t start);
  ~HeaderPatchedFile();
  HeaderPatchedFile(const HeaderPatchedFile&) = delete;
  HeaderPatchedFile& operator=(const HeaderPatchedFile&) = delete;

  // As sf_open_fd for reading; the SNDFILE must be closed before this
  // object goes.
  SNDFILE* Open(SF_INFO* info);

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* buffer, sf_count_t count, void* self);
  static sf_count_t Write(const void* buffer, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);

  int fd_;
  int64_t offset_;
  Patch bytes_;
  int64_t position_ = 0;  // from start_
  int64_t start_ = 0;
};

}  // namespace sonquet::host
