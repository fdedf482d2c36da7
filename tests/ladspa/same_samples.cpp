// same_samples A B: exits 0 when two audio files hold the same 16-bit
// samples at the same rate and channel count, whatever their headers; else
// names the first difference and exits 1 (2 when a file cannot be read).

#include <sndfile.h>

#include <cstdio>
#include <vector>

namespace {

struct Samples {
  SF_INFO info{};
  std::vector<short> data;
};

bool Read(const char* path, Samples& samples) {
  SNDFILE* file = sf_open(path, SFM_READ, &samples.info);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, sf_strerror(nullptr));
    return false;
  }
  samples.data.resize(static_cast<size_t>(samples.info.frames * samples.info.channels));
  const sf_count_t read = sf_read_short(file, samples.data.data(),
                                        static_cast<sf_count_t>(samples.data.size()));
  sf_close(file);
  samples.data.resize(static_cast<size_t>(read));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: same_samples A B\n");
    return 2;
  }
  Samples a;
  Samples b;
  if (!Read(argv[1], a) || !Read(argv[2], b)) return 2;
  if (a.info.samplerate != b.info.samplerate || a.info.channels != b.info.channels) {
    std::fprintf(stderr, "%d Hz x %d channels against %d Hz x %d channels\n", a.info.samplerate,
                 a.info.channels, b.info.samplerate, b.info.channels);
    return 1;
  }
  if (a.data.size() != b.data.size()) {
    std::fprintf(stderr, "%zu samples against %zu\n", a.data.size(), b.data.size());
    return 1;
  }
  for (size_t i = 0; i < a.data.size(); ++i) {
    if (a.data[i] != b.data[i]) {
      std::fprintf(stderr, "sample %zu: %d against %d\n", i, a.data[i], b.data[i]);
      return 1;
    }
  }
  return 0;
}
