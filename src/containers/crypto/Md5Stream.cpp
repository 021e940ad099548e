/*
 * Feeds written bytes to an MD5 digest from the installed factory and counts them as both position
 * and size, until Finish starts again from zero.
 */
#include "containers/crypto/Md5Stream.h"

#include "platform/Exception.h"

namespace zv {

TMd5Stream::TMd5Stream() : md5_(GetEncryptionFactory().CreateHash(THashKind::Md5)) {}

int64_t TMd5Stream::Read(void*, int64_t) { return 0; }

int64_t TMd5Stream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    md5_->Update(static_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
    written_ += count;
    return count;
}

int64_t TMd5Stream::Seek(int64_t offset, TSeekOrigin origin)
{
    // Going to the start passes only while nothing is written, since bytes already hashed can't be
    // taken back.
    if (offset == 0 && (origin != TSeekOrigin::Begin || written_ == 0))
        return written_;
    throw Exception(u"Unsupported operation.");
}

std::array<uint8_t, 16> TMd5Stream::Finish()
{
    std::array<uint8_t, 16> digest;
    md5_->Finish(digest.data());
    written_ = 0;
    return digest;
}

void TMd5Stream::Reset()
{
    Finish();
}

} // namespace zv
