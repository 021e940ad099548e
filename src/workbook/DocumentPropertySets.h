#pragma once
// The two property-set streams of a binary workbook's kept compound file,
// each read once on first request.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Ole2Properties.h"

namespace zv {

class TDocumentPropertySets {
public:
    static constexpr int32_t DocumentSummaryBase = 65535;

    // container: the kept compound file; it must outlive this object.
    explicit TDocumentPropertySets(const std::vector<uint8_t>& container) : container_(container) {}

    // The summary set for ids up to 65534, else the document summary set;
    // nullptr when the file has no such stream.
    const TOle2Properties* SetOf(int32_t id, uint32_t& idInSet);
    // The user-defined properties (second section of the document summary
    // set); nullptr without one.
    const TOle2Properties* UserDefined();

private:
    // Section section of the stream; nullptr when it is missing.
    std::unique_ptr<TOle2Properties> Read(std::u16string_view stream, bool skipPartLists, int32_t section) const;

    const std::vector<uint8_t>& container_;
    std::unique_ptr<TOle2Properties> summary_;
    std::unique_ptr<TOle2Properties> documentSummary_;
    std::unique_ptr<TOle2Properties> userDefined_;
};

} // namespace zv
