#pragma once
// The table the chart tests link to on the corpus workbook with three
// charts: "Data" over Sheet1!A1:E6, its header cells H1..H5.
#include <gtest/gtest.h>

#include <string>

#include "formulas/StructRefToken.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

inline void AddDataTable(zv::TXlsFile& file)
{
    file.SetActiveSheetIndex(1);
    zv::TTableDefinition table;
    table.Name = u"Data";
    table.Range = zv::TXlsCellRange::Create(1, 1, 6, 5);
    for (int32_t col = 1; col <= 5; ++col) {
        const std::u16string header = u"H" + zv::Utf8ToUtf16(std::to_string(col));
        file.SetCellValue(1, col, zv::TCellValue::FromString(header), -1);
        table.AddColumn({header, col});
    }
    ASSERT_EQ(file.AddTable(table), u"Data");
}
