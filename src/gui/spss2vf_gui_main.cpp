#include <QApplication>

#include <clocale>

#include "app/GridExcelImport.h"
#include "gui/Form6Window.h"
#include "platform/ProcessLocale.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt takes the user's locale for the C library; numbers are written with the engine's own settings.
    std::setlocale(LC_NUMERIC, "C");
    zv::InstallProcessFormatSettings();
    vf::TWorkbookGridImport import;
    vf::TForm6Window window(import);
    if (window.HaltCode())
        return *window.HaltCode();
    window.OnHalt = [](int exitCode) { QCoreApplication::exit(exitCode); };
    window.show();
    const int status = app.exec();
    return window.HaltCode().value_or(status);
}
