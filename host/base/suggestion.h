#pragma once
#include <string>
#include <string_view>
#include <vector>

// Names as typed: compared without case ("Bass-Boost" is "bass-boost", as
// "LowPass" is "lowpass"), and near misses named after an error: "; did
// you mean 'gain'?".

namespace sonquet::host {

// Whether `typed` names `name`, whatever the case of its ASCII letters.
bool SameName(std::string_view typed, std::string_view name);

// The suffix naming the candidate closest to `word` (ignoring case) when it
// is near enough to be a slip of the keyboard; empty otherwise.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace sonquet::host
