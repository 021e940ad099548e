// What the cost benchmarks share: the case table and its report (n and 8n,
// their times and ratio), and the books they build in memory before timing
// (new books, sheets of n pictures, shapes, option buttons, tables,
// conditional formats). Header only: each benchmark is one program.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ExcelColor.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "model/ConditionalFormat.h"
#include "model/DataValidation.h"
#include "formulas/StructRefToken.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsDrawings.h"

namespace zvbench {

using TClock = std::chrono::steady_clock;

inline double Since(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

// The prefix followed by the number: "Name12".
inline std::u16string Text(const char* prefix, int32_t i)
{
    std::u16string s;
    for (const char* p = prefix; *p; ++p)
        s += static_cast<char16_t>(*p);
    for (char c : std::to_string(i))
        s += static_cast<char16_t>(c);
    return s;
}

// A case builds its data (untimed), then times only what it measures.
struct TCostCase {
    const char* Name;
    int32_t N;
    std::function<double(int32_t)> Run;
};

// SCALE=k multiplies every case's n: times under a millisecond say little.
inline int32_t CaseScale()
{
    const char* scale = std::getenv("SCALE");
    const int32_t k = scale ? std::atoi(scale) : 1;
    return k >= 1 && k <= 64 ? k : 1;
}

// Runs the case at n and 8n and prints one line; the name is padded to
// nameWidth so the figures line up.
inline void ReportCase(const TCostCase& c, int nameWidth)
{
    try {
        const int32_t n = c.N * CaseScale();
        const double small = c.Run(n);
        const double large = c.Run(8 * n);
        std::printf("%-*s n=%7d %9.4f s   8n=%8d %9.4f s   ratio %6.1f\n", nameWidth, c.Name, n, small, 8 * n,
                    large, small > 0 ? large / small : 0.0);
    } catch (const std::exception& e) {
        std::printf("%-*s error: %s\n", nameWidth, c.Name, e.what());
    }
    std::fflush(stdout);
}

// ONLY=<part of a case name> runs the cases whose name holds it.
template <size_t Count>
void RunCases(const TCostCase (&cases)[Count], int nameWidth)
{
    const char* only = std::getenv("ONLY");
    for (const TCostCase& c : cases)
        if (!only || std::string(c.Name).find(only) != std::string::npos)
            ReportCase(c, nameWidth);
}

inline std::unique_ptr<zv::TXlsFile> NewBookOfSheets(int32_t sheets)
{
    auto file = std::make_unique<zv::TXlsFile>();
    file->NewFile(sheets);
    return file;
}

inline std::unique_ptr<zv::TXlsFile> NewBook() { return NewBookOfSheets(1); }

// Object i (from 0) over two rows of its own, one row apart from the next.
inline zv::TClientAnchor RowAnchor(int32_t i)
{
    return zv::TClientAnchor::Create(zv::TZvAnchorType::MoveAndResize, 1 + 2 * i, 0, 1, 0, 2 + 2 * i, 0, 2, 0);
}

// Distinct small PNG headers: each picture a blip of its own.
inline std::vector<uint8_t> Png(uint32_t n)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int shift : {24, 16, 8, 0})
        b.push_back(static_cast<uint8_t>(n >> shift));
    b.insert(b.end(), {0, 0, 0, 1, 8, 6, 0, 0, 0});
    b.resize(b.size() + 64, 0x5A);
    return b;
}

// A rule painting the font red where the formula holds.
inline std::shared_ptr<zv::TConditionalExpressionRule> RedFontRule(const std::u16string& formula)
{
    auto rule = std::make_shared<zv::TConditionalExpressionRule>(formula, 1, false);
    rule->Def->FontColor = true;
    rule->Def->Color = zv::TExcelColor::FromArgb(0xFFFF0000);
    return rule;
}

// A whole number between 1 and 9.
inline zv::TDataValidationInfo WholeNumberRule()
{
    zv::TDataValidationInfo rule;
    rule.Kind = 1;
    rule.FirstFormula = u"=1";
    rule.SecondFormula = u"=9";
    return rule;
}

// n pictures of their own, one every other row.
inline void AddPicturesApart(zv::TXlsFile& file, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        zv::TImageProperties p;
        p.Anchor = RowAnchor(i);
        file.AddImage(Png(static_cast<uint32_t>(i)), zv::TXlsImgType::Png, p);
    }
}

// n auto shapes, one every other row.
inline void AddShapesApart(zv::TXlsFile& file, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        zv::TObjectProperties p;
        p.Anchor = RowAnchor(i);
        zv::AddAutoShape(file, p, 1);
    }
}

inline std::unique_ptr<zv::TXlsFile> BookOfPictures(int32_t n)
{
    auto file = NewBook();
    AddPicturesApart(*file, n);
    return file;
}

inline std::unique_ptr<zv::TXlsFile> BookOfShapes(int32_t n)
{
    auto file = NewBook();
    AddShapesApart(*file, n);
    return file;
}

// n option buttons of one group, one every other row.
inline std::unique_ptr<zv::TXlsFile> BookOfOptionButtons(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i)
        zv::AddRadioButton(*file, RowAnchor(i), u"Option", u"");
    return file;
}

// A conditional format of its own on each of the first n cells of column A.
inline std::unique_ptr<zv::TXlsFile> BookOfConditionalFormats(int32_t n)
{
    auto file = NewBook();
    auto rule = RedFontRule(u"TRUE");
    for (int32_t r = 1; r <= n; ++r)
        file->AddConditionalFormat(
            zv::TConditionalFormat::Create({zv::TXlsCellRange::Create(r, 1, r, 1)}, {rule}, false));
    return file;
}

// n tables of their own, three rows each, added one by one.
inline std::unique_ptr<zv::TXlsFile> BookOfTables(int32_t n)
{
    auto file = NewBook();
    for (int32_t i = 0; i < n; ++i) {
        zv::TTableDefinition table;
        table.Name = Text("Table", i);
        table.Range = zv::TXlsCellRange::Create(3 * i + 1, 1, 3 * i + 3, 2);
        file->AddTable(table);
    }
    return file;
}

// n group boxes, each holding a ring of two option buttons, as a file gives
// them (read once when loaded): building them through AddGroupBox would read
// every control at each box.
inline std::unique_ptr<zv::TXlsFile> BookOfBoxedOptionButtons(int32_t n)
{
    auto file = NewBook();
    zv::TSheetDrawingBuilder drawing;
    const auto add = [&drawing](int32_t objType, int32_t row1, int32_t row2, bool first, int32_t next) {
        zv::TBuiltShape shape;
        shape.ObjType = static_cast<zv::TBuiltObjType>(objType);
        shape.ShapeType = 201;
        shape.Anchor = zv::TClientAnchor::Create(zv::TZvAnchorType::MoveAndResize, row1, 0, 1, 0, row2, 0, 4, 0);
        shape.Control = std::make_shared<zv::TFormControlData>();
        shape.Control->ObjType = objType;
        shape.Control->HasRadio = objType == 12;
        shape.Control->FirstInGroup = first;
        shape.Control->NextRadioId = next;
        return drawing.Add(shape);
    };
    for (int32_t i = 0; i < n; ++i) {
        add(19, 4 * i, 4 * i + 3, false, 0);
        // Ids count from 1 in the order added: the box, then its two buttons.
        const int32_t first = 3 * i + 2;
        add(12, 4 * i + 1, 4 * i + 2, true, first + 1);
        add(12, 4 * i + 2, 4 * i + 3, false, first);
    }
    zv::TDrawingGroupBuilder group;
    zv::TSheet& sheet = file->ActiveSheet();
    sheet.Drawing = std::make_unique<zv::TMiscRecordList>();
    drawing.SaveTo(group, *sheet.Drawing);
    group.SaveTo(file->Workbook().Globals->DrawingGroup);
    file->Drawings().Clear();
    return file;
}

}  // namespace zvbench
