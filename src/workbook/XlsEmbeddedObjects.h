/*
 * Adapts a TXlsFile to the IEmbeddedObjects interface: each call goes straight to the file's
 * method of the same name, with the index passed on unchanged and unchecked, so ranges and errors
 * are the file's to decide.
 */
#pragma once
// The workbook object's objects and pictures as drawing code asks for them.
#include "drawing/sheetdrawing/EmbeddedObjects.h"
#include "workbook/XlsFile.h"

namespace zv {

class TXlsEmbeddedObjects final : public IEmbeddedObjects {
public:
    explicit TXlsEmbeddedObjects(const TXlsFile& file) : file_(file) {}

    int32_t GetObjectCount() override { return file_.GetObjectCount(); }
    std::u16string GetObjectName(int32_t index) override { return file_.GetObjectName(index); }
    int64_t GetObjectShapeId(int32_t index) override { return file_.GetObjectShapeId(index); }
    TClientAnchor GetObjectAnchor(int32_t index) override { return file_.GetObjectAnchor(index); }
    int32_t GetImageCount() override { return file_.GetImageCount(); }
    TXlsImgType GetImage(int32_t index, std::vector<uint8_t>& bytes) override { return file_.GetImage(index, bytes); }
    int32_t ObjectIndexOfImage(int32_t imageIndex) override { return file_.ObjectIndexOfImage(imageIndex); }

private:
    // Not owned: the file must outlive this adapter. Nothing is cached here, so each call asks the
    // file afresh.
    const TXlsFile& file_;
};

} // namespace zv
