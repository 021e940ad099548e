/*
 * Opens a compound file, finds entries in its directory and reads or overwrites the bytes of the
 * selected one. Open loads the header and both allocation tables at once; the directory and the
 * mini stream's chain wait until something needs them. A look-up hands its entry to Select, which
 * fixes the sector chain and the readable size. Read and OverwriteInPlace then turn positions into
 * sectors through Locate. The selection, its chain, size and position are shared state, so
 * selecting another stream replaces them all.
 */
#include "containers/Ole2File.h"

#include "containers/BufferedReadStream.h"
#include "containers/Ole2FAT.h"
#include "containers/Ole2Header.h"
#include "containers/Ole2MiniFAT.h"
#include "containers/SectorBuffer.h"
#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "platform/Stream.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace zv {

namespace {

// These equal LeftOffset, RightOffset and ChildOffset of TOle2Directory and must stay equal to
// them, since LinkOf reads the raw entry bytes at these places.
constexpr size_t kLeftField = 68;
constexpr size_t kRightField = 72;
constexpr size_t kChildField = 76;

} // namespace

TOle2File::TOle2File(TStream& source, bool soft)
{
    Open(source, soft);
}

// owned_ is declared ahead of stream_ and so is destroyed after it; the buffered stream reads from
// the owned one.
TOle2File::TOle2File(std::unique_ptr<TStream> owned) : owned_(std::move(owned))
{
    Open(*owned_, false);
}

// Defined here because the header only forward-declares the types that the unique_ptr members
// delete.
TOle2File::~TOle2File() = default;

std::unique_ptr<TOle2File> TOle2File::TryOpen(TStream& source)
{
    auto file = std::make_unique<TOle2File>(source, true);
    if (file->NotOle2())
        return nullptr;
    return file;
}

std::unique_ptr<TOle2File> TOle2File::OpenFile(const std::string& utf8Path)
{
    return std::unique_ptr<TOle2File>(new TOle2File(std::make_unique<TFileStream>(utf8Path)));
}

void TOle2File::Open(TStream& source, bool soft)
{
    stream_ = std::make_unique<TBufferedReadStream>(source);
    const int64_t start = stream_->Position();
    header_ = std::make_unique<TOle2Header>(*stream_, soft);
    // On this return the tables, root_ and buffer_ stay null, so whatever uses them has to be kept
    // behind notOle2_. The directory stays empty too, which makes look-ups find nothing.
    if (header_->NotOle2()) {
        notOle2_ = true;
        stream_->Seek(start, TSeekOrigin::Begin);
        return;
    }
    // The order is fixed: loading the MiniFAT needs the finished FAT. The FAT keeps a reference to
    // *header_, so the header must stay in place as long as the table lives.
    fat_ = TOle2FAT::Load(*header_, stream_.get());
    miniFat_ = TOle2MiniFAT::Load(*header_, stream_.get(), *fat_);

    const uint32_t firstDir = static_cast<uint32_t>(header_->FirstDirectorySector());
    TBytes sector(static_cast<size_t>(header_->SectorSize()));
    header_->ReadTableSector(*stream_, firstDir, sector);
    // The root is the first entry of the first directory sector. TOle2Directory copies its 128
    // bytes, so the local sector may go.
    root_ = std::make_unique<TOle2Directory>(sector, header_->WideStreamSizes());
    buffer_ = std::make_unique<TSectorBuffer>(*header_, *stream_);
}

void TOle2File::LoadDirectory()
{
    if (directoryLoaded_ || notOle2_)
        return;
    // A broken directory chain still gives the entries before the break; only
    // what needs the entries after it fails.
    const std::vector<uint32_t> chain = fat_->Chain(static_cast<uint32_t>(header_->FirstDirectorySector()),
                                                    static_cast<uint64_t>(fat_->Count()), &directoryBroken_);
    const size_t sectorSize = static_cast<size_t>(header_->SectorSize());
    TBytes bytes;
    for (uint32_t sector : chain) {
        bytes.resize(bytes.size() + sectorSize);
        header_->ReadTableSector(*stream_, sector, TMutableByteSpan(bytes).last(sectorSize));
    }
    // Stored only after all sectors were read: a read that raises leaves directoryLoaded_ false,
    // and the next call tries again.
    directory_ = std::move(bytes);
    directoryLoaded_ = true;
}

void TOle2File::RequireWholeDirectory()
{
    LoadDirectory();
    if (directoryBroken_)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
}

TByteSpan TOle2File::EntryBytes(size_t index) const
{
    return TByteSpan(directory_).subspan(index * TOle2Directory::EntrySize, TOle2Directory::EntrySize);
}

TOle2Directory TOle2File::MakeEntry(size_t index) const
{
    return TOle2Directory(EntryBytes(index), header_->WideStreamSizes());
}

// Returns a negative number for no link, or an index below EntryCount(). The tree walks rely on
// this and test only for >= 0 before indexing. With 8 entries a link of 7 is returned and a link
// of 8 raises.
int32_t TOle2File::LinkOf(size_t index, size_t field) const
{
    // Unused entries link nowhere, whatever their bytes say.
    if (EntryBytes(index)[66] == static_cast<uint8_t>(TOle2EntryType::Unused))
        return -1;
    const int32_t link = BytesToInt32(EntryBytes(index), field);
    if (link >= 0 && static_cast<size_t>(link) >= EntryCount())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return link;
}

std::unique_ptr<TOle2Directory> TOle2File::FindEntry(std::u16string_view name)
{
    LoadDirectory();
    for (size_t i = 0; i < EntryCount(); ++i) {
        TOle2Directory entry = MakeEntry(i);
        if (SameOle2EntryName(entry.Name(), name))
            return std::make_unique<TOle2Directory>(entry);
    }
    // With entries lost after a break, a miss does not prove that the name is absent, so it raises
    // instead of returning nullptr.
    if (directoryBroken_)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    return nullptr;
}

std::unique_ptr<TOle2Directory> TOle2File::FindEntryByPath(std::u16string_view path)
{
    RequireWholeDirectory();
    std::vector<std::u16string_view> parts;
    // The path must not be empty; SelectStream calls here only when its first unit is U+0000. That
    // unit is dropped and the rest is cut at each further one, so U+0000 Root U+0000 A U+0000 B
    // gives the parts Root, A and B.
    std::u16string_view rest = path.substr(1);
    for (;;) {
        const size_t cut = rest.find(u'\0');
        parts.push_back(rest.substr(0, cut));
        if (cut == std::u16string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    if (EntryCount() == 0)
        return nullptr;

    // Depth-first, left subtree before right, a match descending to its
    // child; every entry is entered at most once.
    std::vector<bool> visited(EntryCount());
    // Pairs an entry with the part of the path it is compared to. The walk starts at the root with
    // part 0, which is why a path has to begin with the root's name.
    std::vector<std::pair<int32_t, size_t>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        const size_t i = static_cast<size_t>(index);
        // A link back to an entry met already: what it reaches was looked at.
        if (visited[i]) {
            linksTwice_ = true;
            continue;
        }
        visited[i] = true;
        const TOle2Directory entry = MakeEntry(i);
        // A match goes down to the child and does not add the entry's own siblings. Siblings
        // pending from before are still tried if the child's tree lacks the next part.
        if (SameOle2EntryName(entry.Name(), parts[depth])) {
            if (depth + 1 == parts.size())
                return std::make_unique<TOle2Directory>(entry);
            if (const int32_t child = LinkOf(i, kChildField); child >= 0)
                pending.emplace_back(child, depth + 1);
            continue;
        }
        // The right link is pushed first so that the left one is popped first.
        if (const int32_t right = LinkOf(i, kRightField); right >= 0)
            pending.emplace_back(right, depth);
        if (const int32_t left = LinkOf(i, kLeftField); left >= 0)
            pending.emplace_back(left, depth);
    }
    return nullptr;
}

int64_t TOle2File::FindRootChild(std::u16string_view name)
{
    LoadDirectory();
    if (EntryCount() == 0)
        return -1;
    // The root's sibling tree; a link past a broken directory chain fails in
    // LinkOf, so entries before the break stay usable.
    std::vector<bool> visited(EntryCount());
    // The root counts as met from the start, so a child linking back to it sets linksTwice_ and is
    // not followed.
    visited[0] = true;
    std::vector<int32_t> pending;
    if (const int32_t first = LinkOf(0, kChildField); first >= 0)
        pending.push_back(first);
    while (!pending.empty()) {
        const size_t i = static_cast<size_t>(pending.back());
        pending.pop_back();
        // A link back to an entry met already is damage elsewhere in the
        // tree: what it reaches was looked at.
        if (visited[i]) {
            linksTwice_ = true;
            continue;
        }
        visited[i] = true;
        if (SameOle2EntryName(MakeEntry(i).Name(), name))
            return static_cast<int64_t>(i);
        // Only sibling links are followed. Child links are left alone, which keeps entries inside
        // other storages out of the search.
        for (size_t field : {kRightField, kLeftField})
            if (const int32_t link = LinkOf(i, field); link >= 0)
                pending.push_back(link);
    }
    return -1;
}

bool TOle2File::SelectRootStream(std::u16string_view name, bool soft)
{
    // The old selection goes before the look-up, so a failed one leaves nothing selected: Read
    // then does nothing and GetSize gives 0.
    selected_.reset();
    chain_.clear();
    size_ = 0;
    position_ = 0;
    const int64_t index = notOle2_ ? -1 : FindRootChild(name);
    if (index < 0) {
        if (!soft)
            RaiseXlsAdapterError(XlsErr::NotXls2OrUp);
        return false;
    }
    Select(std::make_unique<TOle2Directory>(MakeEntry(static_cast<size_t>(index))));
    return true;
}

void TOle2File::LoadMiniStream()
{
    if (miniStreamLoaded_)
        return;
    const uint64_t sectorSize = static_cast<uint64_t>(header_->SectorSize());
    const int64_t rootSize = root_->StreamSize();
    bool broken = false;
    // A root size of 5000 with 512-byte sectors asks for 10 sectors; if the chain has only 8,
    // miniStreamSize_ becomes 4096. A break is not raised here, because Locate refuses positions
    // past miniStreamSize_, and streams lying before the break can still be read.
    miniStreamChain_ = fat_->Chain(root_->StartSector(), CeilDiv(static_cast<uint64_t>(rootSize), sectorSize), &broken);
    miniStreamSize_ = std::min<int64_t>(rootSize, static_cast<int64_t>(miniStreamChain_.size() * sectorSize));
    miniStreamLoaded_ = true;
}

bool TOle2File::SelectStream(std::u16string_view name, bool soft)
{
    selected_.reset();
    chain_.clear();
    size_ = 0;
    position_ = 0;
    std::unique_ptr<TOle2Directory> entry;
    // The test for an empty name comes first, as name[0] may not be read then. A leading U+0000
    // chooses the path look-up, which needs the whole directory, while a plain name can be found
    // in a damaged one.
    if (!notOle2_)
        entry = name.empty() || name[0] != u'\0' ? FindEntry(name) : FindEntryByPath(name);
    if (!entry) {
        if (!soft)
            RaiseXlsAdapterError(XlsErr::NotXls2OrUp);
        return false;
    }
    Select(std::move(entry));
    return true;
}

void TOle2File::Select(std::unique_ptr<TOle2Directory> entry)
{
    const int64_t declared = entry->StreamSize();
    // The declared size alone decides where the stream lives, and so which table and unit size its
    // start sector refers to. The mini stream's chain must be loaded before Locate is used on a
    // mini selection.
    const bool mini = static_cast<uint64_t>(declared) < header_->MiniStreamCutoff();
    if (mini)
        LoadMiniStream();
    const TOle2AllocationTable& table = mini ? static_cast<const TOle2AllocationTable&>(*miniFat_) : *fat_;
    const uint64_t unit = static_cast<uint64_t>(mini ? header_->MiniSectorSize() : header_->SectorSize());
    bool broken = false;
    // A stream declaring 1000 bytes in 64-byte mini sectors needs 16 of them. If its chain ends
    // after 10, size_ is 640 and the shortfall is reported, once per name.
    std::vector<uint32_t> chain = table.Chain(entry->StartSector(), CeilDiv(static_cast<uint64_t>(declared), unit), &broken);
    // A chain that ends early caps the size; a broken one leaves the size as
    // stored, and reading up to the break fails there.
    size_ = broken ? declared : std::min<int64_t>(declared, static_cast<int64_t>(chain.size() * unit));
    if (size_ < declared) {
        // Some writers declare more than they store (an encrypted package's
        // last sectors): the stream is read as far as it goes, with a word.
        std::u16string name = entry->Name();
        if (std::find(reportedShort_.begin(), reportedShort_.end(), name) == reportedShort_.end()) {
            ReportInvalidValue(u"The stream \"" + name + u"\" declares " + IntToStr(declared) +
                               u" bytes; its sectors hold " + IntToStr(size_) + u", which were read.");
            reportedShort_.push_back(std::move(name));
        }
    }
    chain_ = std::move(chain);
    selectedMini_ = mini;
    position_ = 0;
    // selected_ is set last, so if a step above raises, the callers' reset still holds and no
    // half-made selection can be read.
    selected_ = std::move(entry);
}

int64_t TOle2File::GetSize() const
{
    if (!selected_ || selected_->Type() != static_cast<int32_t>(TOle2EntryType::Stream))
        return 0;
    return size_;
}

// With 512-byte sectors, position 1300 is offset 276 of the third sector in the chain, with 236
// bytes to go. In the mini stream the position is mapped twice: with 64-byte mini sectors,
// position 100 is byte 36 of the second one; if that is number 10, the byte lies at 676 in the
// mini stream, thus at offset 164 of its second sector, with a run of 28.
void TOle2File::Locate(int64_t pos, uint32_t& sector, size_t& offset, size_t& run) const
{
    const int shift = header_->SectorShift();
    const uint64_t p = static_cast<uint64_t>(pos);
    if (!selectedMini_) {
        if ((p >> shift) >= chain_.size())
            RaiseXlsAdapterError(XlsErr::InvalidFile);  // past the break of a broken chain
        sector = chain_[p >> shift];
        offset = static_cast<size_t>(p & ((uint64_t{1} << shift) - 1));
        run = static_cast<size_t>(header_->SectorSize()) - offset;
        return;
    }
    const int miniShift = header_->MiniSectorShift();
    if ((p >> miniShift) >= chain_.size())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    const uint64_t miniOffset = p & ((uint64_t{1} << miniShift) - 1);
    const uint64_t inMiniStream = (uint64_t{chain_[p >> miniShift]} << miniShift) + miniOffset;
    // A mini sector outside the mini stream (or past a break in its chain).
    if (inMiniStream >= static_cast<uint64_t>(miniStreamSize_))
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // The index is in range because LoadMiniStream holds miniStreamSize_ to what miniStreamChain_
    // covers.
    sector = miniStreamChain_[inMiniStream >> shift];
    offset = static_cast<size_t>(inMiniStream & ((uint64_t{1} << shift) - 1));
    // The run stops at the end of the mini sector, since the next one of the chain may lie
    // anywhere in the mini stream.
    run = static_cast<size_t>((uint64_t{1} << miniShift) - miniOffset);
}

void TOle2File::Read(uint8_t* dest, int64_t count)
{
    if (count <= 0 || !selected_)
        return;
    // Compared by subtraction, because position_ + count could overflow for a huge count.
    if (count > size_ - position_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {count - (size_ - position_)});
    // Skipping looks at no sector, so a break in the chain shows only when bytes behind it are
    // read.
    if (!dest) {
        position_ += count;
        return;
    }
    const int64_t sectorSize = header_->SectorSize();
    // position_ is moved only after the loop, so a read that raises halfway leaves it unchanged,
    // though dest may be partly filled.
    int64_t pos = position_;
    while (count > 0) {
        uint32_t sector;
        size_t offset, run;
        Locate(pos, sector, offset, run);
        // For a chain of 7, 8, 9, 20 with 512-byte sectors, 2000 bytes from position 0 take 1536
        // in one read straight into dest and the last 464 from sector 20 through buffer_. Mini
        // selections go through the buffer throughout, as their runs are shorter than a
        // whole-sector read.
        if (!selectedMini_ && offset == 0 && count >= sectorSize) {
            // Whole sectors that follow each other in the file come in one read.
            size_t index = static_cast<size_t>(pos / sectorSize);
            int64_t sectors = 1;
            while (index + 1 < chain_.size() && chain_[index + 1] == chain_[index] + 1 &&
                   (sectors + 1) * sectorSize <= count) {
                ++index;
                ++sectors;
            }
            const int64_t bytes = sectors * sectorSize;
            const int64_t at = header_->SectorOffset(sector);
            const int64_t got = ReadAvailable(*stream_, at, dest, bytes);
            if (got < bytes)
                RaiseByteReadError(TByteReader::StreamError, static_cast<uint64_t>(at), static_cast<uint64_t>(bytes),
                                   static_cast<uint64_t>(std::max<int64_t>(got, 0)));
            dest += bytes;
            pos += bytes;
            count -= bytes;
            continue;
        }
        const size_t n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(run)));
        buffer_->Load(sector);
        buffer_->CopyOut(dest, offset, n);
        dest += n;
        pos += static_cast<int64_t>(n);
        count -= static_cast<int64_t>(n);
    }
    position_ = pos;
}

void TOle2File::SeekForward(int64_t target)
{
    if (target < position_)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    // Goes through Read, so a target past the readable size raises its end-of-stream error and the
    // position stays.
    Read(nullptr, target - position_);
}

void TOle2File::SetPosition(int64_t position)
{
    // A position equal to the size is allowed and means the end of the stream.
    if (position < 0 || position > GetSize())
        RaiseXlsAdapterError(XlsErr::InvalidOleStreamOperation, {u""});
    position_ = position;
}

void TOle2File::OverwriteInPlace(TByteSpan bytes)
{
    if (!selected_ || bytes.empty())
        return;
    const int64_t count = static_cast<int64_t>(bytes.size());
    // The bytes must fit into the readable size, since the chain is not extended. The test covers
    // the whole span before the first sector is touched.
    if (count > size_ - position_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {count - (size_ - position_)});
    int64_t pos = position_;
    size_t done = 0;
    while (done < bytes.size()) {
        uint32_t sector;
        size_t offset, run;
        Locate(pos, sector, offset, run);
        const size_t n = std::min(run, bytes.size() - done);
        // The sector is loaded before the copy so that its bytes outside the written range keep
        // their values.
        buffer_->Load(sector);
        buffer_->CopyIn(bytes.subspan(done, n), offset);
        // Read fetches whole sectors from stream_ without asking buffer_, so changes left only in
        // the buffer would be missed by it. A failure on a later sector does not undo those
        // already flushed.
        buffer_->Flush();
        done += n;
        pos += static_cast<int64_t>(n);
    }
}

TBytes TOle2File::ReadSelectedStream()
{
    // Checked before the allocation below: for a broken chain size_ is still the declared size,
    // which may be as large as 2^62.
    const int64_t size = GetSize();
    // No stream can hold more than the file it is in.
    if (size > header_->StreamEnd() - header_->StartPosition())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    position_ = 0;
    TBytes out(static_cast<size_t>(size));
    Read(out);
    return out;
}

bool TOle2File::TryReadStream(std::u16string_view name, TBytes& out)
{
    // False means only that no entry was found, and out is then untouched. Damage met on the way
    // still raises.
    if (!SelectStream(name, true))
        return false;
    out = ReadSelectedStream();
    return true;
}

TDirEntryList TOle2File::ReadDirEntries(bool withCopies)
{
    RequireWholeDirectory();
    TDirEntryList list;
    list.reserve(EntryCount());
    for (size_t i = 0; i < EntryCount(); ++i) {
        TOle2Directory entry = MakeEntry(i);
        TOneDirEntry& e = list.emplace_back();
        e.Name = entry.Name();
        // The links are copied as stored, without the range check or the rule for unused entries
        // in LinkOf, so a caller must check them before using them as indexes into the list.
        e.Left = entry.LeftSibling();
        e.Right = entry.RightSibling();
        e.Child = entry.Child();
        e.Colour = entry.Colour();
        e.Type = entry.Type();
        if (withCopies)
            e.Dir = std::make_unique<TOle2Directory>(entry);
    }
    return list;
}

std::vector<TOle2StreamInfo> TOle2File::ListStreams()
{
    std::vector<TOle2StreamInfo> streams;
    RequireWholeDirectory();
    if (EntryCount() == 0)
        return streams;
    struct TStorage {
        size_t index;
        std::u16string path;
        std::u16string selectPath;
        int depth;
    };
    // Shared by the walks of all storages, so an entry linked from two of them is listed under the
    // one walked first.
    std::vector<bool> visited(EntryCount());
    visited[0] = true;
    // A stream B in storage A gets the path A/B and the selectPath U+0000 root name U+0000 A
    // U+0000 B. The first goes without the root's name, the second needs it for FindEntryByPath.
    std::vector<TStorage> storages{{0, u"", std::u16string(1, u'\0') + MakeEntry(0).Name(), 0}};
    while (!storages.empty()) {
        // Taken out by value, because the push_back further down may reallocate storages and would
        // leave a reference dangling.
        const TStorage storage = std::move(storages.back());
        storages.pop_back();
        // In-order walk of the storage's sibling tree.
        std::vector<size_t> stack;
        int32_t next = LinkOf(storage.index, kChildField);
        while (next >= 0 || !stack.empty()) {
            // Goes down the left links and stacks the entries on the way. Each is handled when
            // popped, then its right subtree is walked, so an entry with left 3 and right 5 comes
            // between those two.
            while (next >= 0) {
                const size_t i = static_cast<size_t>(next);
                // A link back to an entry met already (a loop, or a storage
                // inside itself): its streams are listed once.
                if (visited[i]) {
                    linksTwice_ = true;
                    // Ends only this descent; the entries already on the stack are still handled.
                    next = -1;
                    break;
                }
                visited[i] = true;
                stack.push_back(i);
                next = LinkOf(i, kLeftField);
            }
            if (stack.empty())
                break;
            const size_t i = stack.back();
            stack.pop_back();
            next = LinkOf(i, kRightField);
            const TOle2Directory entry = MakeEntry(i);
            const std::u16string name = entry.Name();
            const std::u16string path = storage.path.empty() ? name : storage.path + u"/" + name;
            const std::u16string selectPath = storage.selectPath + u'\0' + name;
            if (entry.Type() == static_cast<int32_t>(TOle2EntryType::Stream)) {
                streams.push_back({path, selectPath, static_cast<int32_t>(i), entry.StreamSize()});
            } else if (entry.Type() == static_cast<int32_t>(TOle2EntryType::Storage)) {
                // The root has depth 0, so storages down to depth 64 are walked and one at depth
                // 65 raises.
                if (storage.depth + 1 > MaxStorageDepth)
                    RaiseXlsAdapterError(XlsErr::InvalidFile);
                // Nested storages wait until this sibling tree is finished, and the one found last
                // is walked first.
                storages.push_back({i, path, selectPath, storage.depth + 1});
            }
        }
    }
    return streams;
}

} // namespace zv
