#pragma once
// The property tables the drawing gives the objects it makes itself: a
// picture, a comment box, a drawn shape, a group, the drawing group's
// defaults, an autofilter arrow, the form controls, an embedded chart, and
// the pictures of controls and embedded objects.
#include <cstdint>

#include "core/ByteArray.h"

namespace zv {

enum class TOptTemplate : int32_t {
    Picture, Comment, Shape, Group, Default, FilterArrow, CheckBox, Button, GroupBox, ComboBox, ListBox, Label,
    ScrollBar, Chart, ActiveX, OleObject
};
constexpr int32_t OptTemplateCount = 16;

// The whole OPT record (0xF00B): version 3, the entry count as instance,
// the entries in their fixed order. The picture templates reference the
// blip store entry given (1-based).
TBytes OptTemplateRecord(TOptTemplate kind, uint32_t blipIndex = 0);

} // namespace zv
