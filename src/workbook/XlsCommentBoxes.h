#pragma once
// The comment boxes of the active sheet's drawing as its comments change
// through the workbook object: a comment's new text goes into its box, a
// new comment gets a box of its own and a deleted one takes its box along.
// A sheet whose drawing does not read keeps its comments without boxes.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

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
    // Copies of the boxes with the object ids, moved by the rows and
    // columns, for comments copied with their cells: each source id with
    // its copy's; ids of no box are left out.
    std::map<int32_t, int32_t> Copy(const std::vector<int32_t>& objIds, int32_t rowOffset, int32_t colOffset);
    // Copy by each pair of offsets (rows, columns) in turn: the drawing is
    // indexed and measured once for all of them.
    std::vector<std::map<int32_t, int32_t>> CopyByEach(const std::vector<int32_t>& objIds,
                                                       const std::vector<std::pair<int32_t, int32_t>>& offsets);
    // The boxes of several lists, each copy taking one of them (by its
    // index) and its offsets, in turn, as one Copy after another would.
    struct TBoxCopy {
        size_t Boxes;
        int32_t RowOffset, ColOffset;
    };
    std::vector<std::map<int32_t, int32_t>> CopyByEach(const std::vector<std::vector<int32_t>>& objIds,
                                                       const std::vector<TBoxCopy>& copies);

private:
    bool Readable() const;

    TXlsFile& xls_;
};

} // namespace zv
