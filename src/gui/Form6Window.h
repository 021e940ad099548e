#pragma once
// The conversion window on Qt Widgets: draws the controls of TForm6 and
// passes the user's clicks to its handlers, so that the window and the
// command line run the same code.
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "app/Form6.h"
#include "gui/QtUserInterface.h"

namespace vf {

class TForm6Window : public QWidget, private zv::IControlObserver {
public:
    explicit TForm6Window(IGridImport& import, TFormPaths paths = TFormPaths::ForCurrentUser(),
                          QWidget* parent = nullptr);
    ~TForm6Window() override;

    TForm6& Form() { return form_; }
    // The widget that draws a control of the form.
    QWidget* WidgetOf(const zv::TControl& control) const;
    // Set when a check or the user's No ended the program, with its exit code.
    std::optional<int> HaltCode() const { return haltCode_; }
    // Told when the program ends at once (the program's entry ends its message loop).
    std::function<void(int exitCode)> OnHalt;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ControlChanged(const zv::TControl& control) override;
    void RepaintNow(const zv::TControl& control) override;
    void Bind(zv::TControl& control, QWidget* widget);
    // Runs a handler as the application's message loop would: a failure is
    // shown and the window stays usable; a halt ends the program.
    void Run(const std::function<void()>& handler);

    TQtUserInterface ui_;
    TForm6 form_;
    std::map<const zv::TControl*, QWidget*> widgets_;
    std::optional<int> haltCode_;
};

} // namespace vf
