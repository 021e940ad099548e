#pragma once
// The comment boxes of the active sheet's drawing as its comments change
// through the workbook object: a comment's new text goes into its box, a
// new comment gets a box of its own and a deleted one takes its box along.
// A sheet whose drawing does not read keeps its comments without boxes.
#include <cstdint>
#include <set>

#include "core/RichString.h"
#include "drawingmodel/shapes/CommentProperties.h"

namespace zv {

class TXlsFile;

class TCommentBoxes {
public:
    explicit TCommentBoxes(TXlsFile& xls) : xls_(xls) {}

    // The box with the OBJ object id shows the text; no box: nothing.
    void SetText(int32_t objId, const TRichString& text);
    // The box leaves the drawing.
    void Remove(int32_t objId);
    // The boxes of all the ids leave it at once, in time linear in the
    // drawing's size.
    void Remove(const std::set<int32_t>& objIds);
    // A new box for the comment of the cell (1-based), where the properties
    // put it and as shown as they say; its object id, 0 when the sheet's
    // drawing does not read.
    int32_t Add(const TCommentProperties& properties, const TRichString& text);
    // A copy of the box with the object id, moved by the rows and columns,
    // for a comment copied with its cell; its object id, 0 when there is no
    // such box.
    int32_t Copy(int32_t objId, int32_t rowOffset, int32_t colOffset);

private:
    bool Readable() const;

    TXlsFile& xls_;
};

} // namespace zv
