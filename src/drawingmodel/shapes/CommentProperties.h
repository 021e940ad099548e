#pragma once
// The box of a cell comment: a text box whose settings that matter are its
// text layout, whether it grows with its text and whether it is hidden.
#include "drawingmodel/shapes/ObjectProperties.h"

namespace zv {

class TCommentProperties;
using ICommentProperties = std::shared_ptr<TCommentProperties>;

class TCommentProperties final : public TObjectProperties {
public:
    TCommentProperties() = default;

    // The box a new comment gets: hidden, 130 x 75 pixels in the tooltip
    // colour, 8 pixels below the top of the row above the cell and 14
    // pixels into the column after the cell's merged range. Rows and
    // columns 1-based; `range` is the merged range holding the cell (the
    // cell itself when not merged). Without sizes: ZvErr 2.
    static ICommentProperties CreateStandard(int32_t row, int32_t col, const TXlsCellRange& range,
                                             IRowColSize* sizes);

    const TObjectTextProperties& GetTextProperties() const { return TextProperties; }
    // Nothing given stores the default layout: a box always has one.
    void SetTextProperties(const TObjectTextProperties* value) { TextProperties = value ? *value : TObjectTextProperties(); }
    bool GetAutoSize() const { return AutoSize; }
    void SetAutoSize(bool value) { AutoSize = value; }
    bool GetHidden() const { return Hidden; }
    void SetHidden(bool value) { Hidden = value; }

    ICommentProperties CloneComment() const { return std::static_pointer_cast<TCommentProperties>(Clone()); }

private:
    TCommentProperties(const TCommentProperties& other) = default;
    IBaseImageProperties CloneObject() const override;
};

} // namespace zv
