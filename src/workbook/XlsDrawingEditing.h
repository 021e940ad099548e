#pragma once
// The objects of the active sheet's drawing changed through the workbook
// object, in memory: drawing order, deletion, anchors, and the objects that
// go along with inserted, deleted and moved cell ranges; and an object's
// properties as a tree. Object indexes are 1-based in drawing order (1 at
// the back), rows and columns 1-based. No open file: ZvErr 2; an object
// index outside 1..count: ZvErr 5 naming "ObjectIndex" (ZvErr 6 without
// objects); a sheet without a drawing: XlsErr 20.
#include <cstdint>
#include <vector>

#include "core/XlsCellRange.h"
#include "drawing/sheetdrawing/DrawingEditing.h"

namespace zv {

class TXlsFile;

int32_t GetObjectCount(const TXlsFile& xls);
void SendObjectToBack(TXlsFile& xls, int32_t objectIndex);
void BringObjectToFront(TXlsFile& xls, int32_t objectIndex);
void BringObjectForward(TXlsFile& xls, int32_t objectIndex);
void SendObjectBackward(TXlsFile& xls, int32_t objectIndex);
void DeleteObject(TXlsFile& xls, int32_t objectIndex);
// Corners 1-based.
void SetObjectAnchor(TXlsFile& xls, int32_t objectIndex, const TClientAnchor& anchor);
// The anchors of the tree 1-based.
TObjectPropertiesNode GetObjectProperties(const TXlsFile& xls, int32_t objectIndex);
// The objects anchored wholly inside the range, 1-based.
std::vector<int32_t> GetObjectsInRange(const TXlsFile& xls, const TXlsCellRange& range);

// Rows inserted above the range (columns left of it), negative counts
// deleted; the objects below move or stretch with them.
void InsertRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
// The objects inside the range go, the cells after it close up.
void DeleteRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
// The objects inside the range move to the destination's top-left cell;
// those lying there before go.
void MoveRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t destRow, int32_t destCol);

} // namespace zv
