#pragma once
// The charts of a loaded binary workbook, built from the records the loader
// kept: a chart sheet's substream, and each embedded chart's substream after
// the OBJ record of its drawing object, anchored by that object's shape.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/chart/ChartObjects.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "formulas/ChartLinkPlace.h"

namespace zv {

class IFormulaGlobals;
class IWorkbookNames;
class TBaseRecord;
class TChartDef;
class TEscherRecord;
class TFormulaBook;
class TFunctionCache;
class TSheet;
class TWorkbook;
class TXlsFile;
struct TRangeEdit;

struct TWorkbookChart {
    // The AI formulas' functions live here: declared first, freed last.
    std::shared_ptr<TFunctionCache> Functions;

    TWorkbookChart();
    ~TWorkbookChart();
    TWorkbookChart(TWorkbookChart&&) noexcept;
    TWorkbookChart& operator=(TWorkbookChart&&) noexcept;

    bool Embedded = false;
    // The drawing object's cells; unset (rows -1) for a chart sheet.
    TClientAnchor Anchor = TClientAnchor::CreateUnset();
    // The object id of the embedded chart's OBJ record.
    int32_t ObjectId = 0;
    // The tree; nil when the substream did not read (Error says why).
    std::unique_ptr<TChartDef> Def;
    std::u16string Error;
    TChartSummary Summary;
    std::vector<TChartAxisInfo> Axes;
    std::optional<TChartLegendInfo> Legend;
    std::optional<std::u16string> Title;

    // Summary, axes, legend and title read again from the tree (after an
    // edit); formula texts through the globals.
    void Describe(const IFormulaGlobals* globals);
    // Links moved by a range edit: the description is read again when the
    // chart is next listed or asked (DescribeIfStale), once for any number
    // of edits, not at each of them.
    void DescribeLater() { stale_ = true; }
    void DescribeIfStale(const IFormulaGlobals* globals)
    {
        if (stale_)
            Describe(globals);
    }
    // Descriptions made in this process: what edits and listings cost,
    // whatever the clock says.
    static int64_t Descriptions();

private:
    bool stale_ = false;
};

using TWorkbookChartPtr = std::shared_ptr<TWorkbookChart>;

// The binary charts of a workbook object, each built from the kept records
// at the first question and kept from then on: edits made on a chart's tree
// (series, legend, links, references following range edits) are what every
// later question sees. A chart is kept per sheet and drawing object, and
// read again only when the records it came from are no longer the sheet's.
class TXlsChartStore {
public:
    TXlsChartStore();
    ~TXlsChartStore();
    TXlsChartStore(const TXlsChartStore&) = delete;
    TXlsChartStore& operator=(const TXlsChartStore&) = delete;

    // The charts of the sheet (0-based) in file order: a chart sheet's own
    // chart first, then those of its drawing. A chart that does not read
    // keeps its place with its error; the sheet's drawing failing to read
    // raises its own coded error. Each chart is described as its tree is
    // now; a walk over the trees (describe false) leaves a chart whose links
    // it moves to be described at the next listing.
    std::vector<TWorkbookChartPtr> Charts(const TXlsFile& file, int32_t sheet, bool describe = true);
    // Describes a chart of the store whose links moved since it was listed,
    // under the store's lock, for a caller that kept the chart.
    void DescribeIfStale(TWorkbookChart& chart, const IFormulaGlobals& globals);
    // Listings made by the store: what edits cost, whatever the clock says.
    uint64_t Listings() const { return listings_; }
    // Forgets every chart; after a load.
    void Clear();
    // Forgets the charts of sheets the workbook no longer has; called as
    // soon as sheets are freed, before their addresses can come back.
    void ForgetDeletedSheets(const TWorkbook& book);
    // The same for the sheets just freed, named: one deletion among many
    // sheets costs what the freed ones held.
    void ForgetSheets(const std::vector<const TSheet*>& freed);

private:
    // Sheet, kind of place (own chart, drawing object, old OBJ) and object id.
    using TKey = std::tuple<const TSheet*, int32_t, int32_t>;
    struct TEntry {
        // The first record the chart was built from, and for a drawing
        // object its client data's serial: an address can come back, a
        // serial never does.
        const TBaseRecord* Source = nullptr;
        uint64_t Serial = 0;
        TWorkbookChartPtr Chart;
        // The listing that last found the chart.
        uint64_t Listing = 0;
    };
    std::recursive_mutex lock_;
    uint64_t listings_ = 0;
    std::map<TKey, TEntry> charts_;
};

// What the file's drawings and charts read of sheets just freed goes, before
// another sheet can be made at their address.
void ForgetFreedSheets(const TXlsFile& file);
void ForgetFreedSheets(const TXlsFile& file, const std::vector<const TSheet*>& freed);

// The charts of the sheet (0-based) as the file's chart store keeps them.
std::vector<TWorkbookChartPtr> ListXlsCharts(const TXlsFile& file, int32_t sheet);
// Whether the sheet may hold charts ListXlsCharts lists: a chart sheet
// keeping records, a substream among its kept records, or a drawing object
// that is a chart or keeps records after its OBJ (only the latter on a
// sheet whose charts are parts of an Open XML book). False answers without
// listing, from the drawing's kept summary.
bool MayHoldXlsCharts(const TXlsFile& file, const TSheet& sheet);
// The same for a walk over their trees, which may leave descriptions to
// read again (DescribeLater).
std::vector<TWorkbookChartPtr> ListXlsChartTrees(const TXlsFile& file, int32_t sheet);

// --- Chart links following the workbook's edits (XlsChartLinks.cpp) -------
// Every link of every chart of the workbook, binary (AI formulas) and Open
// XML (c:f formulas), follows as the cell formulas do. A link that cannot
// follow raises XlsErr 28 with its token id; the links before it have moved,
// so a range edit asks CheckChartLinksFollow before anything changes.
// A sheet whose drawing does not read has no charts to follow.

// The binary charts of the sheets one range edit visits, listed at its
// first check or step and reused by the others: the check and the step of
// an edit list each sheet once, not twice. The edit's steps move cells and
// objects and may remove objects (a chart removed is arranged to no
// effect); objects copied may bring charts of their own: Forget then.
class TChartTreeListing {
public:
    // The sheet's (0-based) charts; none when its drawing does not read,
    // which its own questions report.
    const std::vector<TWorkbookChartPtr>& Of(const TXlsFile& file, int32_t sheet);
    void Forget() { sheets_.clear(); }

private:
    std::map<int32_t, std::vector<TWorkbookChartPtr>> sheets_;
};

// A range edit of the sheet (1-based), whose cells have moved. sheets: the
// sheets (0-based, ascending) that may hold charts; nil for every sheet.
// listed: the charts of the edit's sheets as its check listed them (nil:
// listed here).
void ArrangeChartLinks(TXlsFile& file, int32_t sheet, const TRangeEdit& edit,
                       const std::vector<int32_t>* sheets = nullptr, TChartTreeListing* listed = nullptr);
// XlsErr 28 with its token id when a link the edit would arrange cannot
// follow it; nothing changes.
void CheckChartLinksFollow(TXlsFile& file, const TRangeEdit& edit, const std::vector<int32_t>* sheets = nullptr,
                           TChartTreeListing* listed = nullptr);
// A copy (destSheet, 1-based) of a sheet of this workbook: its binary charts
// take the source's trees as they are now, edits included; what named the
// source names the copy; map turns the source's extern sheets into the
// copy's, those of the book given (the Open XML charts whose formulas were
// read through another book keep their references).
void ArrangeChartSheetCopy(TXlsFile& file, int32_t sourceSheet, int32_t destSheet,
                           const std::function<int32_t(int32_t)>& map, const TFormulaBook* book);
// Objects of the sheet (1-based) copied within it, once per offset (rows,
// columns): each chart made by a copy takes the tree of the chart it copies
// (before: the sheet's charts before the first copy) as it is now, edits
// included. The sheet's charts are listed once for all the copies.
void CopyChartsInRange(TXlsFile& file, int32_t sheet, const std::vector<TWorkbookChartPtr>& before,
                       const std::vector<std::pair<int32_t, int32_t>>& offsets);
// The Open XML charts of the sheet whose frames were copied within its
// drawing by the offsets (copies: each record copied with its copy, the
// copies drawn after every frame already there): each copy takes a copy of
// its source's chart, whose relative references move by the offsets
// (XlsChartAccess.cpp).
void CopyXlsxChartsInRange(TXlsFile& file, TSheet& sheet,
                           const std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>& copies,
                           int32_t rowOffset, int32_t colOffset);
// A table took a new name: structured references follow.
void RenameChartTables(TXlsFile& file, std::u16string_view oldName, std::u16string_view newName);
// The same for the links at those places only (ReadChartLinkFormulas gave
// them); a place that no longer holds its link costs the walk over all.
void RenameChartTablesAt(TXlsFile& file, const std::vector<TChartLinkPlace>& places, std::u16string_view oldName,
                         std::u16string_view newName);
// Reads the formula of every chart link, binary and Open XML, changing none,
// with the place where the link is found again.
void ReadChartLinkFormulas(const TXlsFile& file,
                           const std::function<void(const TParsedTokenList&, const TChartLinkPlace&)>& read);
// The binary charts of a sheet copied from another workbook (the copy's
// drawing holds them in the source's order) take the source's trees as they
// are now, edits included; their fonts (FONTX, ALRUNS, and FBI, whose font is
// copied and not merged) and number formats (IFMT, AI) are found or added
// in this workbook's lists, and their links name what map gives for the
// source's extern sheets; a link naming a name or a table is read again
// from its text here (a link that does not read keeps its error).
void CopyChartsFromFile(const TXlsFile& source, int32_t sourceSheet, TXlsFile& dest, int32_t destSheet,
                        const std::function<int32_t(int32_t)>& map);
// The Open XML charts of a sheet copied from another workbook (from, to;
// destSheet 1-based): each gets its own chart space whose formulas are read
// through this workbook's book: their extern sheets become what mapFor
// gives for the book they were read through, and a formula naming a name or
// a table is read again from its text here (kept as text, with its error,
// when it does not read).
void CopyXlsxChartsFromFile(const TSheet& from, TSheet& to, int32_t destSheet, const std::shared_ptr<TFormulaBook>& book,
                            const std::function<std::function<int32_t(int32_t)>(const IWorkbookNames&)>& mapFor);
// Chart links, binary and Open XML, that the walks over every chart's links
// (range edits and their checks, renames) visited in this process: what
// edits cost, whatever the clock says.
int64_t ChartLinksVisited();
// Drops every binary link's cached bounds; after its tokens change in place
// (a table renamed), so that later range edits look at them again.
void ClearChartFormulaBounds(TXlsFile& file);

} // namespace zv
