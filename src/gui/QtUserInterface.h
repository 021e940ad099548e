#pragma once
// The user-interface layer on Qt Widgets: the window's dialogs are Qt's file
// dialogs and message boxes, the shell's "open" verb is the desktop's opener.
#include <QString>
#include <QStringList>

#include "app/UserInterface.h"

class QWidget;

namespace vf {

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);
// "Description|pattern;pattern|..." as Qt's name filters ("Description (pattern pattern)").
QStringList QtNameFilters(std::u16string_view filter);

class TQtUserInterface : public zv::IUserInterface {
public:
    // Message boxes have no owner; file dialogs are centred on the window.
    void SetDialogParent(QWidget* parent) { parent_ = parent; }

    bool Execute(zv::TFileDialog& dialog) override;
    zv::TModalResult MessageBox(std::u16string_view text, std::u16string_view caption, zv::TMsgButtons buttons,
                                zv::TMsgIcon icon) override;
    void ShowException(const std::exception& error) override;
    void ShellExecute(std::u16string_view verb, std::u16string_view path) override;

private:
    QWidget* parent_ = nullptr;
};

} // namespace vf
