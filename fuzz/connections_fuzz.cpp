// The connections part: its text read into the value tree of the model, each
// connection copied and compared with its copy, the tree written back and
// read again, and every BIFF8 record class of the kept small records made
// from the bytes and asked for its fields.
#include "FuzzSupport.h"

#include "biff/MiscRecords.h"
#include "openxml/XlsxConnections.h"
#include "platform/Utf.h"

namespace {

void ReadRecordFields(const uint8_t* data, size_t size)
{
    for (int32_t id : {0x00DA, 0x089A, 0x08A3, 0x089B, 0x088C, 0x01C1, 0x005C, 0x0097, 0x087E, 0x0090, 0x0895,
                       0x00AE, 0x00AF}) {
        zv::TRecordPtr<zv::TContinueRecord> none;
        zv::TRecordPtr<zv::TxBaseRecord> record = zv::CreateMiscRecord(id, zvfuzz::Bytes(data, size), none);
        zv::TRecordPtr<zv::TBaseRecord> copy = record->Clone();
        if (auto* r = dynamic_cast<zv::TMTRSettingsRecord*>(record.get()))
            r->GetCalcThreadCount();
        else if (auto* w = dynamic_cast<zv::TWriteAccessRecord*>(record.get()))
            w->SetUserName(w->GetUserName() + u"x");
        else if (auto* f = dynamic_cast<zv::TAutoFilter12Record*>(record.get()))
            f->GetViewId();
        else if (auto* s = dynamic_cast<zv::TSortRecord*>(record.get()))
            s->GetKeyCount();
        else if (auto* b = dynamic_cast<zv::TBookBoolRecord*>(record.get()))
            b->SetUpdateLinks(b->GetUpdateLinks());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadRecordFields(data, size);
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        zv::IDataConnections connections = zv::ReadDataConnections(zv::Utf8ToUtf16(text));
        zv::TDataConnections copy = *connections;
        // A NaN parameter value makes a copy unequal; only the walk matters.
        copy.Equals(*connections);
        copy.GetHashCode();
        // Written back, the connections read again.
        zv::ReadDataConnections(zv::WriteDataConnections(*connections));
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
