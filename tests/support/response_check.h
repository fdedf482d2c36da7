#pragma once
// An output against a reference response: the readable first samples one by
// one, so a failure names the first sample that differs and by how much, then
// the checksum for the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "reference_responses.h"
#include "reference_vectors.h"

namespace sonquet::test {

inline testing::AssertionResult MatchesResponse(std::span<const int16_t> output,
                                                const reference::NoiseResponse& expected) {
  const std::size_t readable = std::min(output.size(), reference::kReadableSamples);
  for (std::size_t i = 0; i < readable; ++i) {
    if (output[i] != expected.first[i]) {
      return testing::AssertionFailure()
             << "sample " << i << " is " << output[i] << ", not " << expected.first[i]
             << " (off by " << int32_t{output[i]} - int32_t{expected.first[i]} << ")";
    }
  }
  const uint64_t checksum = reference::Checksum(output);
  if (checksum != expected.checksum) {
    return testing::AssertionFailure()
           << "the first " << readable << " samples match, a later one differs (checksum 0x"
           << std::hex << checksum << ", not 0x" << expected.checksum << ")";
  }
  return testing::AssertionSuccess();
}

}  // namespace sonquet::test
