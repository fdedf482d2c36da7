/*
 * Defines the identifiers, styles and control layouts of the boost and filter dialogs, and
 * serialises each layout at compile time into template bytes. Both dialogs use the same control
 * identifiers, so one set of procedures can address either. The filter dialog adds the type list
 * and rearranges the sliders into two columns.
 */
#pragma once
#include <cstdint>

#include "sonquet/platform/dialog_template.h"

// The two configuration dialogs' layouts, the one source of their template
// bytes. Positions and sizes in dialog units; controls in tab order.

namespace sonquet::ui {

inline constexpr int32_t kBoostDialogResourceId = 101;
inline constexpr int32_t kFilterDialogResourceId = 102;

inline constexpr uint16_t kFrequencySliderId = 1000;  // 0..7000, logarithmic
inline constexpr uint16_t kGainSliderId = 1001;       // 0..100 for -50..+50 dB
inline constexpr uint16_t kFrequencyLabelId = 1002;
inline constexpr uint16_t kGainLabelId = 1003;
inline constexpr uint16_t kFilterTypeListId = 1004;

inline constexpr uint32_t kDialogStyle = platform::kStylePopup | platform::kStyleCaption |
                                        platform::kStyleSystemMenu |
                                        platform::kDialogStyleModalFrame |
                                        platform::kDialogStyleSetFont;
inline constexpr uint32_t kSliderStyle =
    platform::kStyleChild | platform::kStyleVisible | platform::kStyleTabStop |
    platform::kSliderStyleHorizontal | platform::kSliderStyleNoTicks |
    platform::kSliderStyleTicksOnTop;
inline constexpr uint32_t kLabelStyle = platform::kStyleChild | platform::kStyleVisible |
                                       platform::kStyleGroup | platform::kLabelStyleLeftAligned;
// Unsorted: the entries stay in type order.
inline constexpr uint32_t kListStyle = platform::kStyleChild | platform::kStyleVisible |
                                      platform::kStyleVerticalScroll | platform::kStyleTabStop |
                                      platform::kListStyleDropDownList;

// Every slider is 10 units high, with the slider class and the title "Slider1"; labels are 8 units
// high and static, and they start empty until the procedures fill them.
constexpr platform::DialogControlLayout Slider(uint16_t id, int16_t x, int16_t y, int16_t width) {
  return {kSliderStyle, 0, x, y, width, 10, id, 0, platform::kSliderClass, u"Slider1"};
}
constexpr platform::DialogControlLayout Label(uint16_t id, int16_t x, int16_t y, int16_t width) {
  return {kLabelStyle, 0, x, y, width, 8, id, platform::kClassAtomStatic, {}, u""};
}

// Stacked at the full width of 106; each label sits 8 units above its slider (7 over 15, 25 over
// 33).
inline constexpr platform::DialogControlLayout kBoostDialogControls[] = {
    Slider(kFrequencySliderId, 7, 15, 106),
    Label(kFrequencyLabelId, 7, 7, 106),
    Slider(kGainSliderId, 7, 33, 106),
    Label(kGainLabelId, 7, 25, 106),
};

// Two 50-unit columns, at x 7..57 and 63..113, sit below the list at y 7, all inside the 120-unit
// width.
inline constexpr platform::DialogControlLayout kFilterDialogControls[] = {
    Slider(kFrequencySliderId, 7, 33, 50),
    Label(kFrequencyLabelId, 7, 23, 50),
    Slider(kGainSliderId, 63, 33, 50),
    Label(kGainLabelId, 63, 23, 50),
    // The height includes the dropped-down list.
    {kListStyle, 0, 7, 7, 106, 67, kFilterTypeListId, platform::kClassAtomComboBox, {}, u""},
};

// Both dialogs are 120 by 50 units in 8-point System and differ only in title and controls.
inline constexpr platform::DialogLayout kBoostDialogLayout = {
    kDialogStyle, 0, 0, 0, 120, 50, u"Adjust Boost", 8, u"System", kBoostDialogControls};
inline constexpr platform::DialogLayout kFilterDialogLayout = {
    kDialogStyle, 0, 0, 0, 120, 50, u"Adjust Filter", 8, u"System", kFilterDialogControls};

// The template's byte count comes from DialogTemplateSize on the same layout it serialises, so the
// array is sized at compile time.
inline constexpr auto kBoostDialogTemplate =
    platform::SerializeDialogTemplate<platform::DialogTemplateSize(kBoostDialogLayout)>(
        kBoostDialogLayout);
inline constexpr auto kFilterDialogTemplate =
    platform::SerializeDialogTemplate<platform::DialogTemplateSize(kFilterDialogLayout)>(
        kFilterDialogLayout);

}  // namespace sonquet::ui
