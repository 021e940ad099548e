#pragma once
// The data connections of a workbook (the connections part of an Open XML
// package: databases, OLAP cubes, web queries, text files) as a tree of
// plain values. Field names follow the part's attributes. Every class
// compares all its fields; a missing part equals only a missing part, and
// hash codes agree with equality.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <optional>

namespace zv {

// An ordered owning list; GetItem outside 0..Count-1 raises
// EArgumentOutOfRangeException "Index out of bounds".
template <typename T>
class TDataConnectionList {
public:
    TDataConnectionList() { items_.reserve(4); }
    TDataConnectionList(const TDataConnectionList& other) { *this = other; }
    TDataConnectionList& operator=(const TDataConnectionList& other);

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    T& GetItem(int32_t index) const;
    // Takes the element; answers its index.
    int32_t Add(std::unique_ptr<T> item);
    // The element held there is freed.
    void SetItem(int32_t index, std::unique_ptr<T> item);
    void Delete(int32_t index);
    void Clear() { items_.clear(); }

    bool Equals(const TDataConnectionList& other) const;
    size_t GetHashCode() const;

private:
    void CheckIndex(int32_t index) const;
    std::vector<std::unique_ptr<T>> items_;
};

// dbPr
struct TDataConnectionDbProperties {
    std::u16string Connection;
    std::u16string Command;
    std::u16string ServerCommand;
    int32_t CommandType = 0;

    bool Equals(const TDataConnectionDbProperties& other) const;
    size_t GetHashCode() const;
};

// olapPr
struct TDataConnectionOlapProperties {
    bool Local = false;
    std::u16string LocalConnection;
    bool LocalRefresh = false;
    bool SendLocale = false;
    int32_t RowDrillCount = 0;
    bool ServerFill = false;
    bool ServerNumberFormat = false;
    bool ServerFont = false;
    bool ServerFontColor = false;

    bool Equals(const TDataConnectionOlapProperties& other) const;
    size_t GetHashCode() const;
};

// One table of a web query: a name or an index.
class TDataConnectionTable {
public:
    std::u16string Name;

    std::optional<int32_t> GetIndex() const { return index_; }
    // A null value clears both the index and the name.
    void SetIndex(const std::optional<int32_t>& index);

    bool Equals(const TDataConnectionTable& other) const;
    size_t GetHashCode() const;

private:
    std::optional<int32_t> index_;
};

using TDataConnectionTables = TDataConnectionList<TDataConnectionTable>;

enum class THtmlFormat : int32_t { None = 0, Rtf = 1, All = 2 };

// webPr
struct TDataConnectionWebQueryProperties {
    TDataConnectionTables Tables;
    bool Xml = false;
    bool SourceData = false;
    bool ParsePre = false;
    bool Consecutive = false;
    bool FirstRow = false;
    bool Xl97 = false;
    bool TextDates = false;
    bool Xl2000 = false;
    std::u16string Url;
    std::u16string Post;
    bool HtmlTables = false;
    THtmlFormat HtmlFormat = THtmlFormat::None;
    std::u16string EditPage;

    bool Equals(const TDataConnectionWebQueryProperties& other) const;
    size_t GetHashCode() const;
};

// textField
struct TDataConnectionTextField {
    int32_t Position = 0;
    // 0 general, 1 text, 2 MDY, 3 DMY, 4 YMD, 5 MYD, 6 DYM, 7 YDM, 8 skip, 9 EMD.
    int32_t Type = 0;

    bool Equals(const TDataConnectionTextField& other) const;
    size_t GetHashCode() const;
};

using TDataConnectionTextFields = TDataConnectionList<TDataConnectionTextField>;

// fileType: 1 (win) is the default.
enum class TTextFileType : int32_t { Mac = 0, Win = 1, Dos = 2, Lin = 3, Other = 4 };
// qualifier: a double quote is the default.
enum class TTextQualifier : int32_t { DoubleQuote = 0, SingleQuote = 1, None = 2 };

// textPr
struct TDataConnectionTextImportProperties {
    TDataConnectionTextFields TextFields;
    bool Prompt = false;
    TTextFileType FileType = TTextFileType::Mac;
    std::u16string CharacterSet;
    int32_t FirstRow = 0;
    std::u16string SourceFile;
    bool Delimited = false;
    std::u16string Decimal;
    std::u16string Thousands;
    bool Tab = false;
    bool Space = false;
    bool Comma = false;
    bool Semicolon = false;
    bool Consecutive = false;
    TTextQualifier Qualifier = TTextQualifier::DoubleQuote;
    std::u16string Delimiter;

    bool Equals(const TDataConnectionTextImportProperties& other) const;
    size_t GetHashCode() const;
};

// parameter: 0 prompt, 1 value, 2 cell.
struct TDataConnectionParameter {
    std::u16string Name;
    int32_t SqlType = 0;
    int32_t ParameterType = 0;
    bool RefreshOnChange = false;
    std::u16string Prompt;
    std::optional<bool> Boolean;
    std::optional<double> Double;
    std::optional<int32_t> Integer;
    std::u16string String;
    std::u16string Cell;

    bool Equals(const TDataConnectionParameter& other) const;
    size_t GetHashCode() const;
};

using TDataConnectionParameters = TDataConnectionList<TDataConnectionParameter>;

// credentials: 0 integrated (the default), 1 none, 2 stored, 3 prompt.
enum class TConnectionCredentials : int32_t { Integrated = 0, None = 1, Stored = 2, Prompt = 3 };

// connection
class TDataConnection {
public:
    TDataConnection() = default;
    TDataConnection(const TDataConnection& other);
    TDataConnection& operator=(const TDataConnection& other);

    // Each setter frees the part it replaces; nil removes it.
    void SetDbProperties(std::unique_ptr<TDataConnectionDbProperties> part) { db_ = std::move(part); }
    void SetOlapProperties(std::unique_ptr<TDataConnectionOlapProperties> part) { olap_ = std::move(part); }
    void SetWebQueryProperties(std::unique_ptr<TDataConnectionWebQueryProperties> part) { web_ = std::move(part); }
    void SetTextImportProperties(std::unique_ptr<TDataConnectionTextImportProperties> part) { text_ = std::move(part); }
    void SetParameters(std::unique_ptr<TDataConnectionParameters> part) { parameters_ = std::move(part); }
    const TDataConnectionDbProperties* DbProperties() const { return db_.get(); }
    const TDataConnectionOlapProperties* OlapProperties() const { return olap_.get(); }
    const TDataConnectionWebQueryProperties* WebQueryProperties() const { return web_.get(); }
    const TDataConnectionTextImportProperties* TextImportProperties() const { return text_.get(); }
    const TDataConnectionParameters* Parameters() const { return parameters_.get(); }

    int64_t Id = 0;
    std::u16string SourceFile;
    std::u16string ConnectionFile;
    bool KeepAlive = false;
    int64_t Interval = 0;
    std::u16string Name;
    std::u16string Description;
    int32_t Type = 0;
    int32_t ReconnectionMethod = 0;
    uint8_t RefreshedVersion = 0;
    uint8_t MinRefreshableVersion = 0;
    bool SavePassword = false;
    bool New = false;
    bool Deleted = false;
    bool OnlyUseConnectionFile = false;
    bool Background = false;
    bool RefreshOnLoad = false;
    bool SaveData = false;
    TConnectionCredentials Credentials = TConnectionCredentials::Integrated;
    std::u16string SingleSignOnId;

    bool Equals(const TDataConnection& other) const;
    size_t GetHashCode() const;

private:
    std::unique_ptr<TDataConnectionDbProperties> db_;
    std::unique_ptr<TDataConnectionOlapProperties> olap_;
    std::unique_ptr<TDataConnectionWebQueryProperties> web_;
    std::unique_ptr<TDataConnectionTextImportProperties> text_;
    std::unique_ptr<TDataConnectionParameters> parameters_;
};

// The workbook's connections, shared by reference (IDataConnections).
using TDataConnections = TDataConnectionList<TDataConnection>;
using IDataConnections = std::shared_ptr<TDataConnections>;

// An empty collection.
IDataConnections CreateDataConnections();

} // namespace zv
