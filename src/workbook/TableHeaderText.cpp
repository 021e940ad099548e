#include "workbook/TableHeaderText.h"

#include "core/UIColor.h"
#include "core/ZuraVezException.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

class TTableHeaderText final : public ITableCellText {
public:
    explicit TTableHeaderText(const TXlsFile& xls) : xls_(xls) {}

    bool GetTableCellText(int32_t sheet, int32_t row, int32_t col, std::u16string& text) const override
    {
        if (busy_ || sheet < 1 || sheet > xls_.GetSheetCount())
            return false;
        busy_ = true;
        struct TDone {
            bool& Busy;
            ~TDone() { Busy = false; }
        } done{busy_};
        try {
            int32_t xf = -1;
            TUIColor color = TUIColor::CreateEmpty();
            text = xls_.GetCellTextAndColor(sheet, row, col, xf, color).Value();
        } catch (const EZuraVezException&) {
            // A cell outside the sheet or a sheet without cells (a damaged
            // table's range): the table keeps the name it stores.
            return false;
        }
        return true;
    }

private:
    const TXlsFile& xls_;
    mutable bool busy_ = false;
};

} // namespace

std::unique_ptr<ITableCellText> CreateTableHeaderText(const TXlsFile& xls)
{
    return std::make_unique<TTableHeaderText>(xls);
}

} // namespace zv
