#pragma once
// The in-memory workbook: the globals section and the sheets, and the two
// ways a load is driven: the section loop of a binary record loader and the
// fixed part order of the Open XML loader. Both end with the same fix-ups.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/ZuraVezObject.h"
#include "model/RangeEdit.h"
#include "model/RecordLoader.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/WorkbookGlobals.h"

namespace zv {

class TCoreExcelFile;
class TFileProps;
class TWorkbook;

// The steps of an Open XML load, called in package order. The loader keeps
// what it collects on the way (external-link ids, defined names as text)
// for the later steps.
class IXlsxPartLoader {
public:
    virtual IVirtualReader* GetVirtualReader() const { return nullptr; }
    // The password that opened an encrypted package; nil otherwise.
    virtual const std::u16string* OpeningPassword() const { return nullptr; }

    virtual void ReadTheme(TWorkbook& workbook) = 0;
    // Sets the template flag of the globals and macroEnabled from the main
    // part's content type and fills the BOUNDSHEET records.
    virtual void ReadWorkbookPart(TWorkbook& workbook, bool& macroEnabled) = 0;
    virtual void ReadDocumentProperties(TWorkbook& workbook) = 0;
    // Custom XML, custom data, user customisation and kept package parts.
    virtual void ReadCustomParts(TWorkbook& workbook) = 0;
    virtual int32_t ExternalLinkCount() const = 0;
    virtual void ReadExternalLink(TWorkbook& workbook, int32_t index) = 0;
    virtual void ReadDefinedNames(TWorkbook& workbook) = 0;
    virtual void ReadStyles(TWorkbook& workbook) = 0;
    virtual void ReadConnections(TWorkbook& workbook) = 0;
    virtual void ReadXmlMaps(TWorkbook& workbook) = 0;
    virtual void ReadSharedStrings(TWorkbook& workbook) = 0;
    // Reads the part of BOUNDSHEET index and appends its sheet, of the kind
    // the part's root element names, to the sheets.
    virtual void ReadSheet(TWorkbook& workbook, int32_t index, const std::u16string& relId) = 0;
    // After the last sheet: what waits for every sheet to be read.
    virtual void AfterSheets(TWorkbook&) {}
    virtual void ReadVbaProject(TWorkbook& workbook) = 0;

protected:
    ~IXlsxPartLoader() = default;
};

class TCoreWorkbook : public TZuraVezObject {};

class TWorkbook final : public TCoreWorkbook {
public:
    TWorkbook(TCoreExcelFile* file, TFileProps* fileProps);
    ~TWorkbook() override;

    // New empty sheets and globals, bound to the same workbook object.
    void Clear();
    // The workbook object the model belongs to; nil once it let the model go.
    TCoreExcelFile* Owner() const { return file_; }
    // Binds the model and its globals to another workbook object (or none).
    void Rebind(TCoreExcelFile* file);

    // A binary load. A damaged stream: XlsErr 4. Afterwards there is one
    // sheet per BOUNDSHEET record: sections missing at the end of the
    // stream are empty worksheets. The opening password, if any, is copied
    // to openPassword.
    void LoadFromStream(TBinRecordLoader& loader, std::u16string* openPassword);
    // An Open XML load; macroEnabled from the main part's content type. A
    // workbook without sheets: XlsErr 4.
    void LoadFromXlsx(IXlsxPartLoader& loader, std::u16string* openPassword, bool& macroEnabled);

    // Appends empty worksheets until there are count sheets.
    void AddEmptySheets(int32_t count);
    // The index of the sheet to read next; false to stop. In virtual mode
    // skipped sheets become empty worksheets; a sheet name that does not
    // exist: ZvErr 9; one already read: XlsErr 90.
    bool NextSheetToRead(IVirtualReader* reader, int32_t& index);

    // Sheets by 0-based index ("Index out of bounds" outside the list).
    int32_t SheetKind(int32_t index) const;
    bool IsWorkSheet(int32_t index) const;
    // nil for a sheet of another kind.
    TWorkSheet* GetWorkSheet(int32_t index) const;
    bool FindSheet(std::u16string_view name, int32_t& index) const;
    int32_t ActiveSheet() const { return Globals->ActiveSheet(); }
    // The only selected sheet, shown first.
    void SetActiveSheet(int32_t index);
    bool GetIsTemplate() const { return Globals->IsTemplate; }
    void SetIsTemplate(bool value) { Globals->IsTemplate = value; }
    bool GetR1C1() const { return Globals->CalcOptions.GetRefMode() == 0; }
    void SetR1C1(bool value) { Globals->CalcOptions.SetRefMode(value ? 0 : 1); }

    // index past the sheet count: XlsErr 34; a workbook with a VBA project:
    // XlsErr 47.
    void DeleteSheets(int32_t index, int32_t count);
    // count copies of sheet sourceIndex of sourceWorkbook (this one when
    // nil) at position, or empty worksheets when sourceIndex is -1.
    void InsertAndCopySheets(bool copyNames, int32_t sourceIndex, TWorkbook* sourceWorkbook, int32_t count,
                             int32_t position);

    // --- Formula results -------------------------------------------------
    // Every formula of every sheet forgets the result the file stored.
    void ClearFormulaResults();
    // Every formula cell of sheet sheetIndex becomes its stored result as a
    // plain value, keeping its XF; with onlyExternal only the formulas that
    // use an extern sheet the test accepts (one of another workbook). A
    // sheet index outside the list: "Index out of bounds".
    void ConvertFormulasToValues(int32_t sheetIndex, bool onlyExternal, const TExternSheetTest& external = {});

    TFileProps* FileProps;
    std::unique_ptr<TWorkbookGlobals> Globals;
    std::unique_ptr<TSheetList> Sheets;
    bool Loaded = false;

private:
    void LoadSections(TBinRecordLoader& loader);
    // The BOF at the offset starts a sheet no BOUNDSHEET names, while the
    // directory lost one or its offsets held so far.
    struct TDirectoryOffsets;
    bool IsUnnamedSection(const TBinRecordLoader& loader, int64_t offset, bool offsetsMatched,
                          TDirectoryOffsets& directory) const;
    // Adds the sheet at the offset to the directory, at the place of the
    // next sheet, with a new name; reported.
    void NameUnnamedSection(TBinRecordLoader& loader, int64_t offset, int32_t sheetType, TDirectoryOffsets& directory);
    // The sheet next in the directory when its BOUNDSHEET names the offset;
    // -1 otherwise.
    int32_t SheetNamingOffset(const TBinRecordLoader& loader, int64_t offset) const;
    // A BOF of the kind the sheet's BOUNDSHEET gives, for one that is
    // missing or does not read; reported.
    TRecordPtr<TBOFRecord> SubstituteBof(const TBinRecordLoader& loader, int32_t sheet, int64_t offset,
                                         const std::u16string& what);
    void LoadXlsxParts(IXlsxPartLoader& loader, bool& macroEnabled);
    void AfterLoad(std::u16string* openPassword, const std::u16string* loaderPassword);
    std::unique_ptr<TSheet> NewSheetForBof(int32_t bofType);
    std::unique_ptr<TSheet> NewEmptyWorkSheet();

    TCoreExcelFile* file_;
};

} // namespace zv
