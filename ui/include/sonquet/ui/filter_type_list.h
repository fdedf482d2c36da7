#pragma once
#include <array>

// The Variable Filters dialog's list of filter types, in type order: an
// entry's index is the type value.

namespace sonquet::ui {

inline constexpr std::array<const char16_t*, 8> kFilterTypeListEntries = {
    u"Global Preamp",        u"Lowpass (Bass Only)",      u"Highpass (Treble Only)",
    u"Bandpass (Freq Only)", u"Notch (Freq. Mute)",       u"Lowshelf (Bass Boost)",
    u"Highshelf (Treble Boost)", u"Peaking (Freq. Boost)",
};

}  // namespace sonquet::ui
