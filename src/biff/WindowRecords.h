#pragma once
// The view records of a sheet as the loader places them (WINDOW2, SCL, PLV,
// PANE, SELECTION: the selection joined per pane into the window's typed one).
#include "model/RecordList.h"
#include "model/Selection.h"

namespace zv {

class TSheet;
class TWindow;

// Placing while loading. The record goes into the sheet's window, created
// when missing; a later WINDOW2 or PANE replaces the earlier one.
// WINDOW2 of another length than 10 or 18 bytes, SCL shorter than 4 and
// PANE shorter than 10 bytes: XlsErr 4.
void PlaceWindow2(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlaceScl(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlacePlv(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
void PlacePane(TSheet& sheet, TRecordPtr<TxBaseRecord> record);
// The body read into the window's selection; ranges past it: XlsErr 4.
void PlaceSelection(TSheet& sheet, TRecordPtr<TxBaseRecord> record);

} // namespace zv
