/*
 * Carries out the program's dialog requests with Qt's own dialogs, converting between UTF-16 views
 * and QString on the way in and out. The file dialog takes its settings from the request object
 * and writes the chosen name and filter back into it. Errors end in the same message box code, by
 * way of ShowErrorDialog. The dialogs are modal, so each call returns only once the user has
 * answered.
 */
#include "gui/QtUserInterface.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "platform/Exception.h"
#include "platform/Utf.h"

namespace vf {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

// The length is passed along, so the copy does not stop at an embedded zero character.
std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

// "Data|*.a;*.b" splits into two parts and gives "Data (*.a *.b)". A last description without a
// pattern is dropped, and an empty filter gives an empty list.
QStringList QtNameFilters(std::u16string_view filter)
{
    QStringList parts = ToQString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return filters;
}

// Returns false, with the request object unchanged, when the user cancels or no name comes back.
bool TQtUserInterface::Execute(zv::TFileDialog& dialog)
{
    const bool open = dialog.Kind == zv::TFileDialogKind::Open;
    QFileDialog box(parent_, ToQString(dialog.Title), ToQString(dialog.InitialDir));
    box.setObjectName(open ? QStringLiteral("OpenDialog") : QStringLiteral("SaveDialog"));
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A typed name that does not exist reaches the window, whose checks ask again.
    box.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(dialog.Filter);
    box.setNameFilters(filters);
    // FilterIndex counts from 1, the list from 0; an index outside the list leaves the choice to
    // Qt.
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        box.selectNameFilter(filters[dialog.FilterIndex - 1]);
    QString ext = ToQString(dialog.DefaultExt);
    // ".xls" becomes "xls", so both spellings of the extension work.
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    box.setDefaultSuffix(ext);
    box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt);
    if (!dialog.FileName.empty())
        box.selectFile(ToQString(dialog.FileName));
    if (box.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = box.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    dialog.FileName = FromQString(QDir::toNativeSeparators(chosen.first()));
    // The chosen filter comes back as text, so its place is found by comparing with the same list:
    // the second entry is index 1 and is stored as 2. Without a match the old FilterIndex stays.
    const qsizetype index = filters.indexOf(box.selectedNameFilter());
    if (index >= 0)
        dialog.FilterIndex = static_cast<int32_t>(index + 1);
    return true;
}

zv::TModalResult TQtUserInterface::MessageBox(std::u16string_view text, std::u16string_view caption,
                                              zv::TMsgButtons buttons, zv::TMsgIcon icon)
{
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case zv::TMsgIcon::None: qicon = QMessageBox::NoIcon; break;
    case zv::TMsgIcon::Error: qicon = QMessageBox::Critical; break;
    case zv::TMsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case zv::TMsgIcon::Information: qicon = QMessageBox::Information; break;
    case zv::TMsgIcon::Question: qicon = QMessageBox::Question; break;
    }
    const bool yesNo = buttons == zv::TMsgButtons::YesNo;
    QString body = ToQString(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(qicon, ToQString(caption), body, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // Messages carry file names and workbook text: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    const int answer = box.exec();
    // A box with only an OK button answers OK however it was closed.
    if (!yesNo)
        return zv::TModalResult::OK;
    // Closing the box without a button is not a Yes.
    return answer == QMessageBox::Yes ? zv::TModalResult::Yes : zv::TModalResult::No;
}

// The program's own exceptions carry their message as UTF-16; for others what() is read as UTF-8.
void TQtUserInterface::ShowException(const std::exception& error)
{
    auto* e = dynamic_cast<const zv::Exception*>(&error);
    zv::ShowErrorDialog(*this, e ? e->Message() : zv::Utf8ToUtf16(error.what()));
}

// The verb is ignored: whatever is asked for, the path is opened.
void TQtUserInterface::ShellExecute(std::u16string_view, std::u16string_view path)
{
    // A relative path is taken from the current folder; the opener's answer is not needed.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(ToQString(path)).absoluteFilePath()));
}

} // namespace vf
