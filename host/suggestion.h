#pragma once
#include <string>
#include <string_view>
#include <vector>

// Near misses of a typed name: "; did you mean 'gain'?" after an error.

namespace sonquet::host {

// The suffix naming the candidate closest to `word` (ignoring case) when it
// is near enough to be a slip of the keyboard; empty otherwise.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace sonquet::host
