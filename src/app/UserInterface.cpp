/*
 * Keeps the controls' state and tells an attached observer only about real changes; setting a
 * value that is already there does nothing.
 */
#include "app/UserInterface.h"

namespace zv {

void TControl::SetText(std::u16string text)
{
    if (text == text_)
        return;
    text_ = std::move(text);
    Changed();
}

void TControl::SetVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    Changed();
}

void TControl::Repaint() const
{
    if (observer_)
        observer_->RepaintNow(*this);
}

void TControl::Changed() const
{
    if (observer_)
        observer_->ControlChanged(*this);
}

void TButton::Click()
{
    if (OnClick)
        OnClick();
}

void TRadioButton::SetChecked(bool checked)
{
    if (checked == checked_)
        return;
    checked_ = checked;
    // Ends after one level, because unchecking never enters this loop. The others report their
    // change before this button does, and checked_ is already set by then.
    if (checked)
        for (TRadioButton* other : group_)
            if (other && other != this)
                other->SetChecked(false);
    Changed();
}

void TRadioButton::Click()
{
    if (checked_)
        return;
    // The handler runs last and so finds the whole group updated.
    SetChecked(true);
    if (OnClick)
        OnClick();
}

void ShowErrorDialog(IUserInterface& ui, std::u16string_view text)
{
    ui.MessageBox(text, u"Error", TMsgButtons::OK, TMsgIcon::Error);
}

} // namespace zv
