#pragma once
// Preset geometry names and the numeric shape types of binary drawings.
// Types from 1000 up stand for presets that have no binary number.
#include <cstdint>
#include <map>
#include <string>

namespace zv {

// Shape type to preset name (188 entries; 13 and 1021 both name "rightArrow").
const std::map<int32_t, std::u16string>& ShapeTypeToPresetName();
// Preset name to shape type, exact and case-sensitive; "rightArrow" is 1021.
const std::map<std::u16string, int32_t, std::less<>>& PresetNameToShapeType();
// -1 when the name is no preset.
int32_t FindShapeTypeOfPreset(std::u16string_view name);

} // namespace zv
