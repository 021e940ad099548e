#include "workbook/XlsFile.h"

#include "containers/Ole2File.h"
#include "formulas/UserDefinedFunctions.h"
#include "model/FileProps.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/VirtualReader.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsEmbeddedObjects.h"

namespace zv {

namespace {

constexpr std::u16string_view MacroStorageName = u"_VBA_PROJECT_CUR";

} // namespace

bool TXlsFile::HasActiveSheet() const
{
    return activeSheetIndex_ >= 1 && activeSheetIndex_ <= workbook_->Sheets->Count();
}

// --- Copies and views ----------------------------------------------------------

std::unique_ptr<TExcelFile> TXlsFile::Clone() const { return CopyOverModel(); }

std::unique_ptr<TXlsFile> TXlsFile::CloneAsView()
{
    std::unique_ptr<TXlsFile> view = CopyOverModel();
    view->sharesModel_ = true;
    return view;
}

// Both objects hold the model by shared ownership, so either may go first
// and neither frees what the other still reads.
std::unique_ptr<TXlsFile> TXlsFile::CopyOverModel() const
{
    auto copy = std::make_unique<TXlsFile>();
    CopySettingsTo(*copy);
    copy->recalcMode_ = recalcMode_;
    copy->screenScaling_ = screenScaling_;
    copy->calcIdMode_ = calcIdMode_;
    copy->fullCalcOnLoadMode_ = fullCalcOnLoadMode_;
    copy->scaleFactors_ = scaleFactors_;
    copy->layoutValues_ = layoutValues_;
    copy->layoutOption_ = layoutOption_;
    copy->optionFlags_ = optionFlags_;
    // The model the copy made for itself goes; it takes this one's.
    copy->fileProps_ = fileProps_;
    copy->userFunctions_ = userFunctions_;
    copy->workbook_ = workbook_;
    copy->drawings_ = drawings_;
    // Charts belong with their sheets: their trees and edits are shared too.
    copy->charts_ = charts_;
    copy->formulaText_.UserFunctions = userFunctions_.get();
    copy->fileName_ = fileName_;
    copy->keptFileFormat_ = keptFileFormat_;
    copy->keptContainer_ = keptContainer_;
    copy->macroBytes_ = macroBytes_;
    copy->strictOpenXml_ = strictOpenXml_;
    copy->recalcPending_ = recalcPending_;
    copy->CacheActiveSheet(activeSheetIndex_);
    return copy;
}

void TXlsFile::LeaveModel()
{
    // Views keep the model; it must not name an object that is gone.
    if (workbook_ && workbook_->Owner() == this && workbook_.use_count() > 1)
        workbook_->Rebind(nullptr);
}

void TXlsFile::PrepareModelForLoad()
{
    if (workbook_.use_count() == 1 && fileProps_.use_count() == 1 && drawings_.use_count() == 1 &&
        charts_.use_count() == 1) {
        charts_->Clear();
        // A copy whose original went holds the model alone, which then names
        // no object: it becomes this one's before the globals are made again.
        workbook_->Rebind(this);
        workbook_->Clear();
        sharesModel_ = false;
        return;
    }
    // The other objects keep the model they share; this one loads into a new one.
    LeaveModel();
    fileProps_ = std::make_shared<TFileProps>();
    workbook_ = std::make_shared<TWorkbook>(this, fileProps_.get());
    drawings_ = std::make_shared<TXlsDrawings>();
    charts_ = std::make_shared<TXlsChartStore>();
    sharesModel_ = false;
}

IEmbeddedObjects& TXlsFile::EmbeddedObjects()
{
    if (!embeddedObjects_)
        embeddedObjects_ = std::make_unique<TXlsEmbeddedObjects>(*this);
    return *embeddedObjects_;
}

// --- Virtual reading -------------------------------------------------------------

std::unique_ptr<TVirtualReader> TXlsFile::CreateVirtualReader(TWorkbook& workbook)
{
    if (!VirtualMode)
        return nullptr;
    return std::make_unique<TVirtualReader>(
        workbook, [this](TVirtualCellStartReadingEventArgs& e) { FireStartReading(e); },
        [this](TVirtualCellReadEventArgs& e) { FireVirtualCellRead(e); });
}

void TXlsFile::EndReading()
{
    TVirtualCellEndReadingEventArgs args;
    FireEndReading(args);
}

// --- Macro bytes -------------------------------------------------------------------

std::vector<uint8_t> TXlsFile::GetMacroData() const
{
    CheckOpen();
    if (!macroBytes_.empty())
        return macroBytes_;
    if (const std::vector<uint8_t>& project = workbook_->Globals->Package.VbaProject; !project.empty())
        return project;
    if (keptContainer_.empty())
        return {};
    TMemoryStream stream(keptContainer_);
    const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(stream);
    return container ? container->CopyStorageAlone(MacroStorageName) : std::vector<uint8_t>();
}

bool TXlsFile::HasMacroData() const
{
    return !macroBytes_.empty() || !workbook_->Globals->Package.VbaProject.empty();
}

void TXlsFile::SetMacroData(std::vector<uint8_t> bytes)
{
    if (bytes.empty())
        return;
    macroBytes_ = std::move(bytes);
    if (!workbook_->Globals->HasMacros())
        workbook_->Globals->SetHasMacros(true);
}

} // namespace zv
