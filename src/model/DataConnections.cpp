/*
 * Implements deep copying, equality and hashing for the tree of data connections, along with the
 * owning list used for its collections. A connection passes each of these operations down to its
 * parts, a part passes it on to the list it holds, and the results are combined on the way back.
 * Hashes are gathered field by field in one small accumulator, or taken straight from a table's
 * index or name. Since fields are listed by hand, a new one must go into the equality test, and
 * into the hash only if equality also compares it; for a connection it must go into the assignment
 * too.
 */
#include "model/DataConnections.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/ValueCompare.h"
#include "platform/Exception.h"

namespace zv {

using valuecmp::HashCombine;

namespace {

// Hashes fields in order; a missing part adds its own fixed value.
class THasher {
public:
    // The part types without a list pass small distinct seeds, so two kinds of part do not start
    // from the same state.
    explicit THasher(size_t seed) : h_(seed) {}
    template <typename T>
    THasher& operator<<(const T& value)
    {
        h_ = HashCombine(h_, std::hash<T>{}(value));
        return *this;
    }
    // Chosen over the general template for optional fields because it is more specialized. An
    // empty value adds a fixed marker; a collision with a real value's hash is harmless, as
    // equality still tells them apart.
    template <typename T>
    THasher& operator<<(const std::optional<T>& value)
    {
        h_ = HashCombine(h_, value.has_value() ? std::hash<T>{}(value.value()) : 0x4E554C4Cu);
        return *this;
    }
    // Being no template, this overload wins for optional doubles. NaN has many bit patterns that
    // could hash differently, so they are all folded into one constant.
    THasher& operator<<(const std::optional<double>& value)
    {
        // Every NaN hashes alike, as every NaN compares equal (SameNumber).
        const bool nan = value.has_value() && std::isnan(*value);
        h_ = HashCombine(h_, !value.has_value() ? 0x4E554C4Cu : nan ? 0x4E614Eu : std::hash<double>{}(*value));
        return *this;
    }
    template <typename T>
    THasher& Part(const T* part, size_t missing)
    {
        h_ = HashCombine(h_, part ? part->GetHashCode() : missing);
        return *this;
    }
    size_t value() const { return h_; }

private:
    size_t h_;
};

// By value, except that NaN equals NaN: a value read as NaN still equals
// its copy.
bool SameNumber(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() && b.has_value() && std::isnan(*a) && std::isnan(*b))
        return true;
    // Two empty values are equal and an empty one differs from any number, NaN included. 0.0
    // equals -0.0 here, and std::hash gives those two the same hash.
    return a == b;
}

// The null test on b comes before the call, so neither pointer is dereferenced while null.
template <typename T>
bool PartEquals(const T* a, const T* b)
{
    return a == nullptr ? b == nullptr : b != nullptr && a->Equals(*b);
}

// Makes a separate object through T's copy constructor, so source and copy share no part; a list
// inside the part is copied element by element in turn.
template <typename T>
std::unique_ptr<T> CopyPart(const std::unique_ptr<T>& part)
{
    return part ? std::make_unique<T>(*part) : nullptr;
}

} // namespace

// --- Lists ----------------------------------------------------------------------

template <typename T>
TDataConnectionList<T>& TDataConnectionList<T>::operator=(const TDataConnectionList& other)
{
    if (this == &other)
        return *this;
    // The copy is built aside and moved in last, so an allocation failure leaves this list as it
    // was. The move frees the old elements, and references to them end there.
    std::vector<std::unique_ptr<T>> copy;
    // Room for at least four, as in the default constructor: 2 elements reserve 4, 10 reserve 10.
    // The loop then never reallocates.
    copy.reserve(std::max<size_t>(4, other.items_.size()));
    for (const std::unique_ptr<T>& item : other.items_)
        copy.push_back(item ? std::make_unique<T>(*item) : nullptr);
    items_ = std::move(copy);
    return *this;
}

template <typename T>
void TDataConnectionList<T>::CheckIndex(int32_t index) const
{
    // In an empty list Count() is 0, so every index is refused.
    if (index < 0 || index >= Count())
        throw EArgumentOutOfRangeException("Index out of bounds");
}

// The reference is writable even through a const list. It stays good while other elements are
// added, since each element has its own heap object, but ends when this one is replaced or
// deleted, or the list is cleared or assigned.
template <typename T>
T& TDataConnectionList<T>::GetItem(int32_t index) const
{
    CheckIndex(index);
    return *items_[static_cast<size_t>(index)];
}

// Null is turned into a default element, so the list holds no null pointers; Equals and
// GetHashCode dereference elements without a test and depend on this.
template <typename T>
int32_t TDataConnectionList<T>::Add(std::unique_ptr<T> item)
{
    if (!item)
        item = std::make_unique<T>();
    items_.push_back(std::move(item));
    return Count() - 1;
}

template <typename T>
void TDataConnectionList<T>::SetItem(int32_t index, std::unique_ptr<T> item)
{
    // Checked before anything changes: on a bad index the list stays intact and the passed element
    // is freed with the parameter.
    CheckIndex(index);
    items_[static_cast<size_t>(index)] = item ? std::move(item) : std::make_unique<T>();
}

// Later elements move down by one: deleting index 1 of A, B, C leaves C at index 1. A loop that
// deletes while walking should run from the end.
template <typename T>
void TDataConnectionList<T>::Delete(int32_t index)
{
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

template <typename T>
bool TDataConnectionList<T>::Equals(const TDataConnectionList& other) const
{
    // Equal counts keep the index into the other list in range below. Order matters: A, B does not
    // equal B, A.
    if (Count() != other.Count())
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]->Equals(*other.items_[i]))
            return false;
    return true;
}

template <typename T>
size_t TDataConnectionList<T>::GetHashCode() const
{
    size_t h = std::hash<int32_t>{}(Count());
    // The position is mixed with each element's hash, so the place of an element counts as it does
    // in Equals.
    for (size_t i = 0; i < items_.size(); ++i)
        h = HashCombine(h, HashCombine(i, items_[i]->GetHashCode()));
    return h;
}

// The member bodies above are visible only in this source file, so these lines generate the code
// other sources link to. A list of a new element type needs its own line here.
template class TDataConnectionList<TDataConnectionTable>;
template class TDataConnectionList<TDataConnectionTextField>;
template class TDataConnectionList<TDataConnectionParameter>;
template class TDataConnectionList<TDataConnection>;

// --- Parts ------------------------------------------------------------------------

bool TDataConnectionDbProperties::Equals(const TDataConnectionDbProperties& o) const
{
    return Connection == o.Connection && Command == o.Command && ServerCommand == o.ServerCommand &&
           CommandType == o.CommandType;
}

size_t TDataConnectionDbProperties::GetHashCode() const
{
    return (THasher(1) << Connection << Command << ServerCommand << CommandType).value();
}

bool TDataConnectionOlapProperties::Equals(const TDataConnectionOlapProperties& o) const
{
    return Local == o.Local && LocalConnection == o.LocalConnection && LocalRefresh == o.LocalRefresh &&
           SendLocale == o.SendLocale && RowDrillCount == o.RowDrillCount && ServerFill == o.ServerFill &&
           ServerNumberFormat == o.ServerNumberFormat && ServerFont == o.ServerFont &&
           ServerFontColor == o.ServerFontColor;
}

size_t TDataConnectionOlapProperties::GetHashCode() const
{
    return (THasher(2) << Local << LocalConnection << LocalRefresh << SendLocale << RowDrillCount << ServerFill
                       << ServerNumberFormat << ServerFont << ServerFontColor)
        .value();
}

// Giving an index leaves the name alone, so a table can hold both. A name must be assigned after a
// call with an empty index, or that call erases it.
void TDataConnectionTable::SetIndex(const std::optional<int32_t>& index)
{
    index_ = index;
    if (!index.has_value())
        Name.clear();
}

bool TDataConnectionTable::Equals(const TDataConnectionTable& o) const { return Name == o.Name && index_ == o.index_; }

size_t TDataConnectionTable::GetHashCode() const
{
    // With an index the name is left out: index 3 with name A and index 3 with name B hash alike
    // yet compare unequal, which a hash permits.
    if (index_.has_value())
        return std::hash<int32_t>{}(index_.value());
    return Name.empty() ? 0 : std::hash<std::u16string>{}(Name);
}

bool TDataConnectionWebQueryProperties::Equals(const TDataConnectionWebQueryProperties& o) const
{
    return Tables.Equals(o.Tables) && Xml == o.Xml && SourceData == o.SourceData && ParsePre == o.ParsePre &&
           Consecutive == o.Consecutive && FirstRow == o.FirstRow && Xl97 == o.Xl97 && TextDates == o.TextDates &&
           Xl2000 == o.Xl2000 && Url == o.Url && Post == o.Post && HtmlTables == o.HtmlTables &&
           HtmlFormat == o.HtmlFormat && EditPage == o.EditPage;
}

// The hash of the table list serves as the seed, so the nested tables count without a separate
// step.
size_t TDataConnectionWebQueryProperties::GetHashCode() const
{
    return (THasher(Tables.GetHashCode()) << Xml << SourceData << ParsePre << Consecutive << FirstRow << Xl97
                                          << TextDates << Xl2000 << Url << Post << HtmlTables
                                          << static_cast<int32_t>(HtmlFormat) << EditPage)
        .value();
}

bool TDataConnectionTextField::Equals(const TDataConnectionTextField& o) const
{
    return Position == o.Position && Type == o.Type;
}

size_t TDataConnectionTextField::GetHashCode() const { return (THasher(3) << Position << Type).value(); }

bool TDataConnectionTextImportProperties::Equals(const TDataConnectionTextImportProperties& o) const
{
    return TextFields.Equals(o.TextFields) && Prompt == o.Prompt && FileType == o.FileType &&
           CharacterSet == o.CharacterSet && FirstRow == o.FirstRow && SourceFile == o.SourceFile &&
           Delimited == o.Delimited && Decimal == o.Decimal && Thousands == o.Thousands && Tab == o.Tab &&
           Space == o.Space && Comma == o.Comma && Semicolon == o.Semicolon && Consecutive == o.Consecutive &&
           Qualifier == o.Qualifier && Delimiter == o.Delimiter;
}

size_t TDataConnectionTextImportProperties::GetHashCode() const
{
    return (THasher(TextFields.GetHashCode()) << Prompt << static_cast<int32_t>(FileType) << CharacterSet
                                              << FirstRow << SourceFile << Delimited << Decimal << Thousands << Tab
                                              << Space << Comma << Semicolon << Consecutive
                                              << static_cast<int32_t>(Qualifier) << Delimiter)
        .value();
}

// Doubles go through SameNumber, as a plain comparison would make a parameter holding NaN differ
// from its own copy. An empty Boolean is distinct from false.
bool TDataConnectionParameter::Equals(const TDataConnectionParameter& o) const
{
    return Name == o.Name && SqlType == o.SqlType && ParameterType == o.ParameterType &&
           RefreshOnChange == o.RefreshOnChange && Prompt == o.Prompt && Boolean == o.Boolean &&
           SameNumber(Double, o.Double) && Integer == o.Integer && String == o.String && Cell == o.Cell;
}

size_t TDataConnectionParameter::GetHashCode() const
{
    return (THasher(4) << Name << SqlType << ParameterType << RefreshOnChange << Prompt << Boolean << Double
                       << Integer << String << Cell)
        .value();
}

// --- Connection ---------------------------------------------------------------------

TDataConnection::TDataConnection(const TDataConnection& other) { *this = other; }

// The copy constructor runs through here too, so a field left out would silently keep its default
// in each copy. Existing parts are replaced, which ends pointers obtained earlier from
// DbProperties() and its siblings.
TDataConnection& TDataConnection::operator=(const TDataConnection& o)
{
    if (this == &o)
        return *this;
    db_ = CopyPart(o.db_);
    olap_ = CopyPart(o.olap_);
    web_ = CopyPart(o.web_);
    text_ = CopyPart(o.text_);
    parameters_ = CopyPart(o.parameters_);
    Id = o.Id;
    SourceFile = o.SourceFile;
    ConnectionFile = o.ConnectionFile;
    KeepAlive = o.KeepAlive;
    Interval = o.Interval;
    Name = o.Name;
    Description = o.Description;
    Type = o.Type;
    ReconnectionMethod = o.ReconnectionMethod;
    RefreshedVersion = o.RefreshedVersion;
    MinRefreshableVersion = o.MinRefreshableVersion;
    SavePassword = o.SavePassword;
    New = o.New;
    Deleted = o.Deleted;
    OnlyUseConnectionFile = o.OnlyUseConnectionFile;
    Background = o.Background;
    RefreshOnLoad = o.RefreshOnLoad;
    SaveData = o.SaveData;
    Credentials = o.Credentials;
    SingleSignOnId = o.SingleSignOnId;
    return *this;
}

// Id and the state flags count as well, so two connections with the same settings but different
// Ids are unequal.
bool TDataConnection::Equals(const TDataConnection& o) const
{
    return PartEquals(db_.get(), o.db_.get()) && PartEquals(olap_.get(), o.olap_.get()) &&
           PartEquals(web_.get(), o.web_.get()) && PartEquals(text_.get(), o.text_.get()) &&
           PartEquals(parameters_.get(), o.parameters_.get()) && Id == o.Id && SourceFile == o.SourceFile &&
           ConnectionFile == o.ConnectionFile && KeepAlive == o.KeepAlive && Interval == o.Interval &&
           Name == o.Name && Description == o.Description && Type == o.Type &&
           ReconnectionMethod == o.ReconnectionMethod && RefreshedVersion == o.RefreshedVersion &&
           MinRefreshableVersion == o.MinRefreshableVersion && SavePassword == o.SavePassword && New == o.New &&
           Deleted == o.Deleted && OnlyUseConnectionFile == o.OnlyUseConnectionFile && Background == o.Background &&
           RefreshOnLoad == o.RefreshOnLoad && SaveData == o.SaveData && Credentials == o.Credentials &&
           SingleSignOnId == o.SingleSignOnId;
}

size_t TDataConnection::GetHashCode() const
{
    THasher h(5);
    h.Part(db_.get(), 11).Part(olap_.get(), 12).Part(web_.get(), 13).Part(text_.get(), 14).Part(parameters_.get(), 15);
    h << Id << SourceFile << ConnectionFile << KeepAlive << Interval << Name << Description << Type
      << ReconnectionMethod << RefreshedVersion << MinRefreshableVersion << SavePassword << New << Deleted
      << OnlyUseConnectionFile << Background << RefreshOnLoad << SaveData << static_cast<int32_t>(Credentials)
      << SingleSignOnId;
    return h.value();
}

// Copies of the returned pointer refer to the same list, so a change made through one holder is
// seen by all; copying the list itself gives an independent one.
IDataConnections CreateDataConnections() { return std::make_shared<TDataConnections>(); }

} // namespace zv
