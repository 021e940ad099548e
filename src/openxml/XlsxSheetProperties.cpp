// The sheet's properties (sheetPr with its outline, page-setup and tab
// colour children) and its background picture, read into the records a
// binary sheet holds: WSBOOL flags, SYNC, SHEETEXT, the code name, the
// filter state and the BITMAP picture.
#include "containers/PackageReader.h"
#include "drawing/sheetdrawing/ImageDataRecord.h"
#include "model/RecordText.h"
#include "model/Sheet.h"
#include "model/SheetDataHolders.h"
#include "model/SheetRecords.h"
#include "model/WorkbookOptionRecords.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XmlNames.h"
#include "openxml/XmlChildren.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// The record is made at the first setting that needs one, so the callers in ReadSheetPr share a
// single record and a sheet that leaves all of them at their defaults gets none from here. The
// reference stays valid as long as the sheet keeps that record.
TSheetExtRecord& SheetExtOf(TSheet& sheet)
{
    if (!sheet.SheetExt)
        sheet.SheetExt = TSheetExtRecord::CreateFromTabColor(TExcelColor());
    return *sheet.SheetExt;
}

} // namespace

// The attributes are read first, while the reader still stands on the start tag; EnterChildren
// then moves it on to the child elements.
void TXlsxRecordLoader::ReadSheetPr(TSheet& sheet)
{
    TSheetGlobals* options = sheet.SheetGlobals.get();
    const TCellAddress sync = reader_.ReadAttributeAsCellAddress(u"syncRef");
    // The address counts from 1 and the record from 0: a syncRef of B3 is row 3, column 2 and is
    // stored as 2 and 1. A missing syncRef leaves Sync as it was.
    if (options && !sync.IsNull())
        options->Sync = TSyncRecord::Create(sync.Row() - 1, sync.Col() - 1);
    if (options) {
        options->WsBool.SyncHoriz = reader_.GetAttributeAsBool(u"syncHorizontal", false);
        options->WsBool.SyncVert = reader_.GetAttributeAsBool(u"syncVertical", false);
        options->WsBool.AltFormulaEntry = reader_.GetAttributeAsBool(u"transitionEntry", false);
        options->WsBool.AltExprEval = reader_.GetAttributeAsBool(u"transitionEvaluation", false);
    }
    // An absent attribute counts as true, so it takes an explicit false here, or at the next
    // attribute, to bring a SHEETEXT record into being.
    if (!reader_.GetAttributeAsBool(u"published", true))
        SheetExtOf(sheet).SetNotPublished(true);
    if (!reader_.GetAttributeAsBool(u"enableFormatConditionsCalculation", true))
        SheetExtOf(sheet).SetCondFmtCalc(false);
    sheet.CodeName = NewCodeNameRecord(reader_.GetAttribute(u"codeName"));
    // A holder is created for a true value alone. For a false or absent one, a holder that is
    // already there has its flag cleared, and a sheet without one stays without.
    if (reader_.GetAttributeAsBool(u"filterMode", false)) {
        if (!sheet.SortAndFilter)
            sheet.SortAndFilter = std::make_unique<TSortAndFilter>();
        sheet.SortAndFilter->FilterMode = true;
    } else if (sheet.SortAndFilter) {
        sheet.SortAndFilter->FilterMode = false;
    }
    // Copied, because the loop below still compares against the name after the reader has moved on
    // to other tags.
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        switch (reader_.TagToken()) {
        case xn::tabColor:
            SheetExtOf(sheet).SetTabColor(ReadXlsxColor(reader_, TExcelColor::AutoPlain));
            reader_.SkipElement();
            break;
        case xn::outlinePr:
            // The element is skipped even when the sheet has no globals to hold its flags;
            // otherwise the loop would meet the same tag again and never end.
            if (options) {
                options->WsBool.ApplyStyles = reader_.GetAttributeAsBool(u"applyStyles", false);
                options->WsBool.RowSumsBelow = reader_.GetAttributeAsBool(u"summaryBelow", true);
                options->WsBool.ColSumsRight = reader_.GetAttributeAsBool(u"summaryRight", true);
                options->WsBool.DisplayGuts = reader_.GetAttributeAsBool(u"showOutlineSymbols", true);
            }
            reader_.SkipElement();
            break;
        case xn::pageSetUpPr:
            if (options) {
                options->WsBool.ShowAutoBreaks = reader_.GetAttributeAsBool(u"autoPageBreaks", true);
                options->WsBool.FitToPage = reader_.GetAttributeAsBool(u"fitToPage", false);
            }
            reader_.SkipElement();
            break;
        default:
            reader_.SkipElement();
            break;
        }
    }
}

// A picture that does not read, or of a kind no reader knows, is left out;
// a later picture element replaces an earlier one.
void TXlsxRecordLoader::ReadBackgroundPicture(TSheet& sheet)
{
    // The id is copied before SkipElement leaves the tag it came from. Skipping this early means
    // that each return below leaves the reader past the element.
    const std::u16string relId(reader_.GetRelAttribute(u"id"));
    reader_.SkipElement();
    if (relId.empty())
        return;
    TRelationship rel;
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The background picture \"" + relId + u"\" names no relationship; it is left out.");
        return;
    }
    if (rel.External)
        return;
    // Pictures are cached by resolved part name, so sheets that share a background read and
    // convert it once. A picture found unusable stays in the cache too, with Usable false, and is
    // not tried again.
    auto [part, added] = backgroundParts_.try_emplace(ResolvePartTarget(reader_.CurrentPartName(), rel.Target));
    TBackgroundPart& read = part->second;
    if (added) {
        TBytes bytes;
        std::u16string contentType;
        read.Kind = TXlsImgType::Unknown;
        try {
            reader_.ReadTargetBytes(0, 0, bytes, contentType, rel.Target, reader_.CurrentPartName());
            read.Usable = PrepareBlipPicture(bytes, read.Kind, contentType);
        } catch (...) {
            // Not known to be unusable: a later sheet tries again.
            backgroundParts_.erase(part);
            throw;
        }
        if (read.Usable)
            read.Bytes = std::move(bytes);
    }
    if (!read.Usable)
        return;
    TMiscRecordList& records = *sheet.OtherRecords;
    // The remembered index is trusted only for the same sheet, inside the list, and while the very
    // record added last still sits there; otherwise the whole list is searched by record id.
    if (backgroundSheet_ == &sheet && backgroundAt_ >= 0 && backgroundAt_ < records.Count() &&
        records[backgroundAt_] == background_) {
        // The one kept before is the only one there.
        records.Delete(backgroundAt_);
    } else {
        // Runs from the end, so that a deletion does not shift the records still to be looked at.
        for (int32_t i = records.Count(); i-- > 0;)
            if (records[i]->GetId() == TBackgroundPictureRecord::RecordId)
                records.Delete(i);
    }
    // The bytes are passed without a move, since the cache entry must still serve later sheets
    // that name the same part.
    backgroundAt_ = records.Add(MakeRecord<TBackgroundPictureRecord>(read.Kind, read.Bytes));
    background_ = records[backgroundAt_];
    backgroundSheet_ = &sheet;
}

} // namespace zv
