/*
 * Gathers parts, relationships and content types through chained calls, and only Build puts them
 * together as the bytes of a zip archive. A test hands these bytes to a reader, or lets the
 * loading struct open them as a workbook and then asks it for sheets, globals and cell values.
 * Nothing is escaped or checked on the way, so markup lands in the part exactly as the test wrote
 * it, broken markup included. The two function templates run a call and turn its exception into a
 * number that can be compared.
 */
#pragma once
// Small Open XML packages built in memory: parts given as XML text, the
// content types and the relationship parts written around them.
#include <map>
#include <string>
#include <vector>

#include "containers/ZipTestSupport.h"
#include "core/CellValue.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv::test {

inline const std::string MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string RelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct TRel {
    // Target is written as it stands. For a part's relationship it is relative to that part's
    // folder, for one of the package to the root.
    std::string Id, Type, Target;
    bool External = false;
};

class TPackageBuilder {
public:
    // A workbook part at /xl/workbook.xml, named by the package's
    // officeDocument relationship (the strict type when strict).
    explicit TPackageBuilder(bool strict = false) : strict_(strict) {}

    // The name needs its leading slash, because Build cuts off the first character to get the zip
    // entry name. Giving a name again replaces the earlier part. With an empty content type the
    // part relies on the default for its extension, except the workbook, which gets a type in
    // Build.
    TPackageBuilder& Part(const std::string& name, const std::string& xml, const std::string& contentType = "")
    {
        parts_[name] = {xml, contentType};
        return *this;
    }
    // A package without [Content_Types].xml.
    TPackageBuilder& WithoutContentTypes()
    {
        withoutTypes_ = true;
        return *this;
    }
    // The content type of an extension; an empty type drops the default.
    TPackageBuilder& Default(const std::string& extension, const std::string& contentType)
    {
        if (contentType.empty())
            defaults_.erase(extension);
        else
            defaults_[extension] = contentType;
        return *this;
    }
    // The source is a part name with its leading slash, or empty for the package itself.
    // Relationships of one source keep the order of the calls, and ids are not checked for
    // duplicates.
    TPackageBuilder& Rel(const std::string& source, TRel rel)
    {
        rels_[source].push_back(std::move(rel));
        return *this;
    }
    // A workbook with one worksheet whose part holds sheetXml (the children
    // of worksheet), plus optional styles and shared strings.
    TPackageBuilder& Workbook(const std::string& sheetXml, const std::string& styles = "",
                              const std::string& sst = "")
    {
        Part("/xl/workbook.xml", "<workbook xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs +
                                     "\"><sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
        // The ids rId1 to rId3 of the workbook are used by this method, so a test that adds
        // relationships of its own should pick others.
        Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
        Part("/xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\">" +
                                              sheetXml + "</worksheet>");
        // An empty text leaves out both the part and its relationship, which gives a workbook
        // without styles instead of one with an empty style sheet.
        if (!styles.empty()) {
            Part("/xl/styles.xml", "<styleSheet xmlns=\"" + MainNs + "\">" + styles + "</styleSheet>");
            Rel("/xl/workbook.xml", {"rId2", RelBase + "styles", "styles.xml"});
        }
        if (!sst.empty()) {
            Part("/xl/sharedStrings.xml", "<sst xmlns=\"" + MainNs + "\">" + sst + "</sst>");
            Rel("/xl/workbook.xml", {"rId3", RelBase + "sharedStrings", "sharedStrings.xml"});
        }
        return *this;
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<zvtest::TTestEntry> entries;
        std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
        for (const auto& [extension, type] : defaults_)
            types += "<Default Extension=\"" + extension + "\" ContentType=\"" + type + "\"/>";
        for (const auto& [name, part] : parts_) {
            std::string type = part.second;
            // Without this the workbook would fall under the xml default, application/xml, and
            // nothing would mark it as a spreadsheet's main part. A type given by the test takes
            // precedence.
            if (type.empty() && name == "/xl/workbook.xml")
                type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
            if (!type.empty())
                types += "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
        }
        types += "</Types>";
        if (!withoutTypes_)
            entries.emplace_back("[Content_Types].xml", zvtest::BytesOf(types));
        // Works on a copy, so the added root relationship does not stay in the builder and Build
        // can be called again with the same result.
        auto rels = rels_;
        // Added only when the test gave no package relationships at all. One Rel call with an
        // empty source is enough to switch this off, and the test then has to name the workbook
        // itself if it wants one.
        if (parts_.count("/xl/workbook.xml") && !rels.count(""))
            rels[""].push_back({"rId1",
                                strict_ ? "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"
                                        : RelBase + "officeDocument",
                                "xl/workbook.xml"});
        for (const auto& [source, list] : rels) {
            std::string xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
            for (const TRel& r : list)
                xml += "<Relationship Id=\"" + r.Id + "\" Type=\"" + r.Type + "\" Target=\"" + r.Target + "\"" +
                       (r.External ? " TargetMode=\"External\"" : "") + "/>";
            xml += "</Relationships>";
            std::string relName;
            if (source.empty()) {
                relName = "_rels/.rels";
            } else {
                const size_t slash = source.rfind('/');
                // For /xl/workbook.xml the last slash is at 3, so substr(1, 3) gives "xl/" and the
                // entry becomes xl/_rels/workbook.xml.rels. For a part at the root, such as
                // /a.xml, the slash is at 0, the folder is empty and the result is
                // _rels/a.xml.rels.
                relName = source.substr(1, slash) + "_rels/" + source.substr(slash + 1) + ".rels";
            }
            entries.emplace_back(relName, zvtest::BytesOf(xml));
        }
        // Zip entry names have no leading slash, unlike the part names in the content types.
        for (const auto& [name, part] : parts_)
            entries.emplace_back(name.substr(1), zvtest::BytesOf(part.first));
        return zvtest::BuildZip(entries).Bytes;
    }

private:
    bool strict_;
    bool withoutTypes_ = false;
    // Part name to its XML text and content type; being a sorted map, it fixes the order of the
    // entries whatever the order of the calls.
    std::map<std::string, std::pair<std::string, std::string>> parts_;
    std::map<std::string, std::vector<TRel>> rels_;
    std::map<std::string, std::string> defaults_ = {
        {"bin", "application/octet-stream"},
        {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
        {"xml", "application/xml"}};
};

// A package built in memory, opened as a workbook.
struct TLoaded {
    explicit TLoaded(const TPackageBuilder& builder) : Stream(builder.Build()) { File.OpenStream(Stream, 0); }
    // A workbook of one worksheet whose part holds sheetXml.
    explicit TLoaded(const std::string& sheetXml) : TLoaded(TPackageBuilder().Workbook(sheetXml)) {}

    // Declared before File, so the stream outlives the workbook that was opened from it.
    TMemoryStream Stream;
    TXlsFile File;

    const TSheet& Sheet(int32_t index = 0) const { return *File.Workbook().Sheets->GetSheet(index); }
    const TWorkbookGlobals& Globals() const { return *File.Workbook().Globals; }
    // 0-based.
    TCellValue Value(int32_t row, int32_t col) const { return File.GetCellValue(row + 1, col + 1); }
};

// The XlsErr code of what the call raised; -1 when it raised something
// else, -2 when it did not raise.
template <class F>
int XlsErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezXlsAdapterException& e) {
        return static_cast<int>(e.ErrorCode());
    } catch (...) {
        return -1;
    }
    return -2;
}

// Follows the scheme of XlsErrOf for the codes of EZuraVezCoreException. The two exception types
// number their errors separately, so a test has to pick the template that fits the expected
// exception.
template <class F>
int ZvErrOf(F&& f)
{
    try {
        f();
    } catch (const EZuraVezCoreException& e) {
        return static_cast<int>(e.ErrorCode());
    } catch (...) {
        return -1;
    }
    return -2;
}

} // namespace zv::test
