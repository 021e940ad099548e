#pragma once
// The user-interface layer the window's logic is written against: controls
// that hold their text, visibility and checked state, open and save dialogs,
// message boxes and the shell's "open" verb. A front end (the command line
// now, a window later) implements IUserInterface and may watch the controls.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class TControl;

// A front end that draws the controls is told of every change.
class IControlObserver {
public:
    virtual ~IControlObserver() = default;
    virtual void ControlChanged(const TControl& control) = 0;
    // The control must be drawn now, before the handler goes on.
    virtual void RepaintNow(const TControl& control) = 0;
};

class TControl {
public:
    explicit TControl(std::u16string name, std::u16string text = {}, bool visible = true)
        : name_(std::move(name)), text_(std::move(text)), visible_(visible) {}
    virtual ~TControl() = default;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::u16string& Name() const { return name_; }
    // The caption of labels, group boxes and buttons; the content of edits.
    const std::u16string& Text() const { return text_; }
    void SetText(std::u16string text);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    void Repaint() const;

    void SetObserver(IControlObserver* observer) { observer_ = observer; }

protected:
    void Changed() const;

private:
    std::u16string name_;
    std::u16string text_;
    bool visible_;
    IControlObserver* observer_ = nullptr;
};

using TNotifyEvent = std::function<void()>;

class TButton : public TControl {
public:
    using TControl::TControl;
    TNotifyEvent OnClick;
    // What a click of the user does: runs the handler.
    void Click();
};

class TRadioButton : public TControl {
public:
    using TControl::TControl;
    TNotifyEvent OnClick;

    bool Checked() const { return checked_; }
    // Sets the state without running the handler; checking one button
    // unchecks the others of its group.
    void SetChecked(bool checked);
    void SetGroup(std::vector<TRadioButton*> group) { group_ = std::move(group); }
    // What a click of the user does: nothing when already checked, else
    // check it and run the handler.
    void Click();

private:
    bool checked_ = false;
    std::vector<TRadioButton*> group_;
};

enum class TFileDialogKind : uint8_t { Open, Save };

// The settings of an open or save dialog; FileName holds the answer.
struct TFileDialog {
    TFileDialogKind Kind = TFileDialogKind::Open;
    std::u16string Title;
    std::u16string Filter;      // "Description|pattern;pattern|..."
    int32_t FilterIndex = 1;    // 1-based
    std::u16string DefaultExt;  // added to a chosen name without extension
    std::u16string InitialDir;  // empty: the dialog's own choice
    std::u16string FileName;    // suggested name in, chosen full path out
    bool OverwritePrompt = false;
};

enum class TMsgButtons : uint8_t { OK, YesNo };
enum class TMsgIcon : uint8_t { None, Error, Warning, Information, Question };
enum class TModalResult : uint8_t { None, OK, Cancel, Yes, No };

class IUserInterface {
public:
    virtual ~IUserInterface() = default;
    // Shows the dialog; true and FileName set when the user chose a name.
    virtual bool Execute(TFileDialog& dialog) = 0;
    // A message box without owner; answers the button pressed.
    virtual TModalResult MessageBox(std::u16string_view text, std::u16string_view caption, TMsgButtons buttons,
                                    TMsgIcon icon) = 0;
    // The application's default handler: shows a failure's message.
    virtual void ShowException(const std::exception& error) = 0;
    // The shell's verb on a document path (platform separators).
    virtual void ShellExecute(std::u16string_view verb, std::u16string_view path) = 0;
};

// The class library's error dialog (one OK button, caption "Error").
void ShowErrorDialog(IUserInterface& ui, std::u16string_view text);

// Ends the program at once with the exit code: raised by a handler, carried
// up to the front end, which ends the process without the window's close
// handler. Not a zv::Exception, so that no failure handler takes it for one.
class EHalt : public std::exception {
public:
    explicit EHalt(int exitCode) : exitCode_(exitCode) {}
    int ExitCode() const noexcept { return exitCode_; }
    const char* what() const noexcept override { return "program halted"; }

private:
    int exitCode_;
};

} // namespace zv
