#include "biff/TableRecords.h"

#include <array>
#include <cstdint>

#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "model/BiffStrings.h"
#include "model/TableStyles.h"
#include "model/XlsxTables.h"

namespace zv {

namespace {

// Future records start with a 12-byte frame header (record id, flags and
// 8 bytes that are zero or a range).
constexpr size_t kTableFrtHeaderSize = 12;
// The fixed part of a table feature, before its name.
constexpr size_t kTableFeatureFixedSize = 64;
// A shared feature of this type is a table.
constexpr uint16_t kFeatureTypeList = 5;

// Source types of a table.
enum : uint32_t { SourceRange = 0, SourceSharePoint = 1, SourceXml = 2, SourceExternalData = 3 };

// Flags of the table feature.
enum : uint32_t {
    TableHasAutoFilter = 1u << 1,
    TableShowInsertRow = 1u << 3,
    TableInsertRowInsCells = 1u << 4,
    TableLoadDeletedIds = 1u << 5,
    TableShownTotalRow = 1u << 6,
    TableLoadSharePointName = 1u << 14,
    TableLoadChangedIds = 1u << 15,
    TableLoadEntryId = 1u << 20,
    TableLoadInvalidCells = 1u << 21,
    TablePublished = 1u << 24,
};

// Flags of a column.
enum : uint32_t {
    FieldHasAutoFilter = 1u << 0,
    FieldLoadXmlMap = 1u << 2,
    FieldLoadFormula = 1u << 3,
    FieldLoadTotalFormula = 1u << 7,
    FieldSaveStyleName = 1u << 9,
    FieldLoadTotalLabel = 1u << 10,
};

// Kinds of LIST12 data.
enum : uint16_t { ListBlockLevel = 0, ListTableStyle = 1, ListDisplayName = 2 };

// A string with a 2-byte count and an option byte, at the reader's position.
std::u16string ReadString(TByteReader& r)
{
    // The count and the option byte are always there, also for no text.
    if (r.Remaining() < 3)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    int64_t used = 0;
    std::u16string text;
    ReadUnicodeString(true, r.Data(), r.Position(), used, text);
    r.Skip(static_cast<size_t>(used));
    return text;
}

// Characters of a style name: a count given before, then 16-bit characters.
std::u16string ReadWideChars(TByteReader& r, uint32_t count) { return r.ReadUtf16(count); }

TXlsCellRange ReadRef8(TByteReader& r)
{
    const int32_t top = r.ReadU16(), bottom = r.ReadU16(), left = r.ReadU16(), right = r.ReadU16();
    return TXlsCellRange::Create(top, left, bottom, right);
}

TTotalsRowFunction TotalsFunctionOf(uint32_t ilta)
{
    static constexpr std::array<TTotalsRowFunction, 10> functions = {
        TTotalsRowFunction::None,  TTotalsRowFunction::Average,   TTotalsRowFunction::Count,
        TTotalsRowFunction::CountNums, TTotalsRowFunction::Max,   TTotalsRowFunction::Min,
        TTotalsRowFunction::Sum,   TTotalsRowFunction::StdDev,    TTotalsRowFunction::Var,
        TTotalsRowFunction::Custom};
    return ilta < functions.size() ? functions[ilta] : TTotalsRowFunction::None;
}

TTableType TableTypeOf(uint32_t sourceType)
{
    switch (sourceType) {
    case SourceXml: return TTableType::Xml;
    case SourceExternalData: return TTableType::QueryTable;
    default: return TTableType::Worksheet;
    }
}

// A block of the given size: differential formats of the column, an
// autofilter or a formula, which the table model does not take.
void SkipSized(TByteReader& r, uint64_t size) { r.Skip(r.CheckCount(size, 1)); }

// A column's data; complete is false when the column goes on with data of
// lists linked to XML maps or servers, whose layout the reader does not
// walk: the columns after it cannot be found.
std::unique_ptr<TXlsxTableColumn> ReadColumn(TByteReader& r, uint32_t sourceType, bool& complete)
{
    auto column = std::make_unique<TXlsxTableColumn>();
    column->Id = static_cast<int32_t>(r.ReadU32());
    r.Skip(8);  // data and format types of lists linked to a server
    column->TotalsRowFunction = TotalsFunctionOf(r.ReadU32());
    const uint32_t aggregateFormatSize = r.ReadU32();
    r.Skip(4);  // style of the totals cell
    const uint32_t flags = r.ReadU32();
    const uint32_t insertRowFormatSize = r.ReadU32();
    r.Skip(4);  // style of the insert row
    const std::u16string fieldName = ReadString(r);
    const std::u16string caption = ReadString(r);
    column->Name = caption.empty() ? fieldName : caption;
    SkipSized(r, aggregateFormatSize);
    SkipSized(r, insertRowFormatSize);
    if (flags & FieldHasAutoFilter) {
        const uint32_t size = r.ReadU32();
        r.Skip(2);
        SkipSized(r, size);
    }
    complete = !(flags & FieldLoadXmlMap) && sourceType != SourceSharePoint;
    if (!complete)
        return column;
    if (flags & FieldLoadFormula)
        SkipSized(r, r.ReadU16());
    if (flags & FieldLoadTotalFormula)
        SkipSized(r, r.ReadU16());
    if (flags & FieldLoadTotalLabel)
        column->TotalsRowLabel = ReadString(r);
    if (sourceType == SourceExternalData)
        column->QueryTableFieldId = static_cast<int32_t>(r.ReadU32());
    if (flags & FieldSaveStyleName) {
        SkipSized(r, r.ReadU32());
        column->HeaderRowCellStyle = ReadString(r);
    }
    return column;
}

} // namespace

void ReadTableStyleRecord(int32_t id, TByteSpan body, TXlsxTableStyleRecordList& styles)
{
    TByteReader r(body);
    r.Skip(kTableFrtHeaderSize);
    if (id == biff::IdTableStyles) {
        r.Skip(4);  // count of styles
        const uint16_t tableChars = r.ReadU16(), pivotChars = r.ReadU16();
        styles.DefaultTableStyle = ReadWideChars(r, tableChars);
        styles.DefaultPivotStyle = ReadWideChars(r, pivotChars);
    } else if (id == biff::IdTableStyle) {
        const uint16_t flags = r.ReadU16();
        r.Skip(4);  // count of elements that follow
        const uint16_t nameChars = r.ReadU16();
        styles.Add(std::make_unique<TXlsxTableStyleRecord>(ReadWideChars(r, nameChars), (flags & 0x0004) != 0,
                                                           (flags & 0x0002) != 0));
    } else if (id == biff::IdTableStyleElement) {
        const int32_t type = r.ReadI32(), size = r.ReadI32(), dxf = r.ReadI32();
        if (styles.Count() > 0)
            styles.GetItem(styles.Count() - 1).SetElement(type, size, dxf);
    }
}

std::unique_ptr<TXlsxTable> ReadTableFeature(TByteSpan body, const TGuid& sheetGuid)
{
    TByteReader r(body);
    r.Skip(4);
    const TXlsCellRange headerRange = ReadRef8(r);
    if (r.ReadU16() != kFeatureTypeList)
        return nullptr;
    r.Skip(5);
    const uint16_t rangeCount = r.ReadU16();
    r.Skip(6);  // size of the feature data, reserved
    TXlsCellRange range = headerRange;
    for (uint16_t i = 0; i < rangeCount; ++i) {
        const TXlsCellRange ref = ReadRef8(r);
        if (i == 0)
            range = ref;
    }
    const size_t start = r.Position();
    auto table = std::make_unique<TXlsxTable>();
    table->SheetGuid = sheetGuid;
    table->SetRange(range);
    const uint32_t sourceType = r.ReadU32();
    table->TableType = TableTypeOf(sourceType);
    const uint32_t id = r.ReadU32(), headerRows = r.ReadU32(), totalsRows = r.ReadU32();
    // A table has at most one header and one totals row.
    if (id > INT32_MAX || headerRows > 1 || totalsRows > 1)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    table->Id = static_cast<int32_t>(id);
    table->HeaderRowCount = static_cast<int32_t>(headerRows);
    table->TotalsRowCount = static_cast<int32_t>(totalsRows);
    r.Skip(4 + 4 + 2 + 2);  // next column id, size of this part, build, unused
    const uint32_t flags = r.ReadU32();
    table->InsertRow = (flags & TableShowInsertRow) != 0;
    table->InsertRowShift = (flags & TableInsertRowInsCells) != 0;
    table->TotalsRowShown = (flags & TableShownTotalRow) != 0;
    table->Published = (flags & TablePublished) != 0;
    r.Seek(start + kTableFeatureFixedSize);
    table->Name = ReadString(r);
    table->DisplayName = table->Name;
    if (flags & TableHasAutoFilter) {
        table->AutoFilter = std::make_unique<TXlsxAutoFilter>();
        table->AutoFilter->Range = TXlsCellRange::Create(table->FirstRow, table->FirstCol,
                                                         table->LastRow - table->TotalsRowCount, table->LastCol);
    }
    const uint16_t columnCount = r.ReadU16();
    if (flags & TableLoadSharePointName)
        r.Skip(4);
    if (flags & TableLoadEntryId)
        ReadString(r);
    bool complete = true;
    for (uint16_t i = 0; i < columnCount && complete; ++i)
        table->AddColumn(ReadColumn(r, sourceType, complete));
    return table;
}

TXlsxTable* TTableIdIndex::Find(TXlsxTableList& tables, int32_t id)
{
    if (&tables != list_ || tables.Count() < taken_) {
        list_ = &tables;
        taken_ = 0;
        byId_.clear();
    }
    for (; taken_ < tables.Count(); ++taken_)
        byId_.try_emplace(tables.GetItem(taken_).Id, taken_);
    const auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : &tables.EditItem(found->second);
}

void ApplyList12(TByteSpan body, TXlsxTableList& tables, TTableIdIndex* index)
{
    TByteReader r(body);
    r.Skip(kTableFrtHeaderSize);
    const uint16_t kind = r.ReadU16();
    const int32_t id = static_cast<int32_t>(r.ReadU32());
    TXlsxTable* table = nullptr;
    if (index)
        table = index->Find(tables, id);
    for (int32_t i = 0; !index && i < tables.Count() && !table; ++i)
        if (tables.GetItem(i).Id == id)
            table = &tables.EditItem(i);
    if (!table)
        return;
    if (kind == ListTableStyle) {
        const uint16_t flags = r.ReadU16();
        auto info = std::make_unique<TTableStyleInfo>();
        info->ShowFirstColumn = (flags & 0x0001) != 0;
        info->ShowLastColumn = (flags & 0x0002) != 0;
        info->ShowRowStripes = (flags & 0x0004) != 0;
        info->ShowColumnStripes = (flags & 0x0008) != 0;
        info->Name = ReadString(r);
        table->StyleInfo = std::move(info);
    } else if (kind == ListDisplayName) {
        std::u16string name = ReadString(r);
        table->Comment = ReadString(r);
        if (!name.empty()) {
            table->DisplayName = name;
            table->Name = std::move(name);
        }
    }
}

} // namespace zv
