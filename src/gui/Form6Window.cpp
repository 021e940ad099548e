/*
 * Draws a form object's controls as Qt widgets and keeps the two in step. The constructor lays out
 * the widgets at fixed places, ties each to its control through Bind, connects the signals and
 * runs FormCreate last. A click goes through Run to the control, whose handler changes controls;
 * those changes come back through ControlChanged and RepaintNow, which find the widget in
 * widgets_. Run is also where failures become message boxes and a halt is recorded in haltCode_,
 * after which no further handler runs.
 */
#include "gui/Form6Window.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

namespace vf {

namespace {

// QColor needs no application object, so these may be built before main creates one; a QPixmap
// could not.
const QColor kWindowColour(255, 255, 250);
const QColor kGroupColour(240, 244, 255);
const QColor kGradientFrom(247, 21, 75);
const QColor kGradientTo(179, 5, 71);

// The named typefaces, or their metric-compatible twins where one is installed.
void AddFontSubstitutes()
{
    // Qt tries the substitutes in the order given, and only when Calibri itself is missing.
    QFont::insertSubstitutions(QStringLiteral("Calibri"), {QStringLiteral("Carlito"), QStringLiteral("DejaVu Sans")});
}

// The size is in pixels, not points, because the widgets have fixed pixel rectangles: points would
// grow with the screen's DPI and overflow them.
QFont Calibri(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("Calibri"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Left and top count from the parent's corner, not the window's: label2 at (8, 30) in group2,
// itself at (8, 132), lies at (16, 162) in the window.
void Place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
}

// The palette entry alone would not paint a plain child widget; autoFillBackground makes Qt fill
// it first. TColourGroupBox reads the same entry back when it paints itself.
void Fill(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The background is pinned to white along with the text colour, so that a dark desktop theme
// cannot put dark blue text on a dark field.
void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, Qt::white);
    widget->setPalette(palette);
}

// The model decides the checked state: a click only runs the handler, which
// checks the button through the control.
class TModelRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    // Qt calls this on a click before it emits clicked. setChecked does not pass through here, so
    // ControlChanged can still set the state.
    void nextCheckState() override {}
};

// A group box in its own colour, caption over the top of the frame: the
// style's frame would shade the colour.
class TColourGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    // The frame starts at half the caption's height, so the caption straddles its top line: with a
    // font 20 pixels high the line is at y = 10. The -1 keeps the right and bottom lines inside
    // the widget, as drawRect draws one pixel beyond the given size.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor fill = palette().color(QPalette::Window);
        painter.fillRect(rect(), fill);
        const QFontMetrics metrics(font());
        painter.setPen(QColor(170, 180, 200));
        painter.drawRect(rect().adjusted(0, metrics.height() / 2, -1, -1));
        // An empty caption would still wipe a gap of 6 pixels out of the frame line.
        if (title().isEmpty())
            return;
        const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 6, metrics.height());
        painter.fillRect(caption, fill);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter, title());
    }
};

// The status text: a red gradient over a soft shadow.
class TSmoothLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The area is 2 pixels smaller each way to leave room for the shadow's offset: a label of 341
    // by 41 draws its text in 339 by 39. The shadow goes first so that the text covers it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRect area = rect().adjusted(0, 0, -2, -2);
        // The shadow keeps the text's own face, so that it lies right under it.
        painter.setFont(font());
        painter.setPen(QColor(210, 200, 200));
        painter.drawText(area.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setFont(font());
        QLinearGradient gradient(area.topLeft(), area.bottomLeft());
        gradient.setColorAt(0, kGradientFrom);
        gradient.setColorAt(1, kGradientTo);
        // Text is drawn with the pen, not the brush, so the gradient has to be the pen's brush.
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

QPixmap HelpPicture()
{
    QPixmap picture(40, 40);
    // A new pixmap has undefined content; without the fill the corners round the disc could show
    // garbage.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(40, 90, 190));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 36, 36);
    // The pen was switched off for the disc and must be set again, or the question mark would not
    // be drawn.
    painter.setPen(Qt::white);
    QFont font = Calibri(28, true);
    painter.setFont(font);
    painter.drawText(QRect(2, 2, 36, 36), Qt::AlignCenter, QStringLiteral("?"));
    return picture;
}

} // namespace

// form_ is given ui_, so ui_ must stay declared before form_ in the class: members are built in
// that order and destroyed in reverse.
TForm6Window::TForm6Window(IGridImport& import, TFormPaths paths, QWidget* parent)
    : QWidget(parent), form_(ui_, import, std::move(paths))
{
    AddFontSubstitutes();
    ui_.SetDialogParent(this);
    setWindowTitle(ToQString(TForm6::Caption));
    setFixedSize(895, 413);
    Fill(this, kWindowColour);
    const QFont plain = Calibri(16);
    setFont(plain);

    auto* group1 = new TColourGroupBox(this);
    Place(group1, 8, 8, 450, 73);
    group1->setFont(Calibri(16, true));
    Fill(group1, kGroupColour);
    auto* radio1 = new TModelRadioButton(group1);
    Place(radio1, 24, 24, 400, 17);
    auto* radio2 = new TModelRadioButton(group1);
    Place(radio2, 24, 48, 400, 17);
    for (QRadioButton* radio : {radio1, radio2}) {
        radio->setFont(plain);
        // In an auto-exclusive group Qt refuses to uncheck the checked button, so a
        // setChecked(false) from the model would be lost.
        radio->setAutoExclusive(false);
    }

    auto* label1 = new QLabel(this);
    Place(label1, 8, 97, 178, 19);
    label1->setWordWrap(true);
    auto* edit1 = new QLineEdit(this);
    Place(edit1, 198, 94, 675, 27);
    SetTextColour(edit1, Qt::blue);

    auto* group2 = new TColourGroupBox(this);
    Place(group2, 8, 132, 881, 273);
    group2->setFont(Calibri(16, true));
    Fill(group2, kGroupColour);
    // The font is set on each label because children would otherwise inherit the group's bold
    // caption font.
    auto label = [&](int left, int top, int width, int height) {
        auto* l = new QLabel(group2);
        Place(l, left, top, width, height);
        l->setFont(plain);
        return l;
    };
    auto pathEdit = [&](int left, int top, int width, int height, const QColor& colour, bool bold) {
        auto* e = new QLineEdit(group2);
        Place(e, left, top, width, height);
        e->setReadOnly(true);
        e->setFont(Calibri(16, bold));
        SetTextColour(e, colour);
        return e;
    };
    const QColor navy(0, 0, 128);
    QLabel* label2 = label(8, 30, 255, 19);
    QLineEdit* edit2 = pathEdit(8, 51, 857, 27, Qt::blue, false);
    QLabel* label3 = label(8, 86, 320, 19);
    QLineEdit* edit3 = pathEdit(8, 107, 857, 27, Qt::blue, false);
    QLabel* label6 = label(8, 150, 204, 19);
    QLineEdit* edit6 = pathEdit(8, 171, 857, 27, Qt::blue, false);
    QLabel* label4 = label(12, 216, 135, 19);
    QLineEdit* edit4 = pathEdit(153, 212, 50, 27, navy, true);
    QLabel* label5 = label(24, 247, 123, 19);
    QLineEdit* edit5 = pathEdit(153, 243, 50, 27, navy, true);
    auto* filecreated = new TSmoothLabel(group2);
    Place(filecreated, 312, 134, 341, 41);
    filecreated->setFont(Calibri(24));
    auto* create = new QPushButton(group2);
    Place(create, 312, 216, 217, 33);
    // This button overlaps Create almost wholly and, being made later, lies above it. Which one
    // the user sees rests on the controls' Visible, applied in ControlChanged.
    auto* newfile = new QPushButton(group2);
    Place(newfile, 312, 213, 217, 33);
    for (QPushButton* button : {create, newfile})
        button->setFont(Calibri(16, true));
    QPalette yellow = newfile->palette();
    yellow.setColor(QPalette::Button, Qt::yellow);
    newfile->setPalette(yellow);

    auto* helpb = new QToolButton(this);
    Place(helpb, 773, 8, 114, 46);
    helpb->setIcon(HelpPicture());
    helpb->setIconSize(QSize(40, 40));
    helpb->setAutoRaise(true);
    helpb->setToolTip(QStringLiteral("Help"));

    // All controls are bound before FormCreate runs; a change to an unbound control would reach no
    // widget.
    Bind(form_.GroupBox1, group1);
    Bind(form_.RadioButton1, radio1);
    Bind(form_.RadioButton2, radio2);
    Bind(form_.Label1, label1);
    Bind(form_.Edit1, edit1);
    Bind(form_.GroupBox2, group2);
    Bind(form_.Label2, label2);
    Bind(form_.Edit2, edit2);
    Bind(form_.Label3, label3);
    Bind(form_.Edit3, edit3);
    Bind(form_.Label6, label6);
    Bind(form_.Edit6, edit6);
    Bind(form_.Label4, label4);
    Bind(form_.Edit4, edit4);
    Bind(form_.Label5, label5);
    Bind(form_.Edit5, edit5);
    Bind(form_.Filecreated, filecreated);
    Bind(form_.Create, create);
    Bind(form_.Newfile, newfile);
    Bind(form_.helpb, helpb);

    // clicked is emitted for clicks but not for setChecked, so a state set by the model does not
    // start the handler again.
    QObject::connect(radio1, &QRadioButton::clicked, this, [this] { Run([this] { form_.RadioButton1.Click(); }); });
    QObject::connect(radio2, &QRadioButton::clicked, this, [this] { Run([this] { form_.RadioButton2.Click(); }); });
    QObject::connect(create, &QPushButton::clicked, this, [this] { Run([this] { form_.Create.Click(); }); });
    QObject::connect(newfile, &QPushButton::clicked, this, [this] { Run([this] { form_.Newfile.Click(); }); });
    QObject::connect(helpb, &QToolButton::clicked, this, [this] { Run([this] { form_.helpb.Click(); }); });
    // The title is the one control the user types into.
    QObject::connect(edit1, &QLineEdit::textEdited, this,
                     [this](const QString& text) { form_.Edit1.SetText(FromQString(text)); });

    // On a free area of 1920 by 1040 the centres are (959, 519) and (447, 206), which puts the
    // window at (512, 313).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // OnHalt cannot be set yet at this point, so a halt during FormCreate shows only in HaltCode,
    // which the creator must check before showing the window.
    Run([this] { form_.FormCreate(); });
}

// form_ is destroyed after this body, so its controls must first let go of the window as observer.
// The const_cast is sound because Bind received each control as non-const.
TForm6Window::~TForm6Window()
{
    for (auto& [control, widget] : widgets_)
        const_cast<zv::TControl*>(control)->SetObserver(nullptr);
}

QWidget* TForm6Window::WidgetOf(const zv::TControl& control) const
{
    auto it = widgets_.find(&control);
    return it == widgets_.end() ? nullptr : it->second;
}

// The map entry must come before ControlChanged, which looks the widget up there and would
// otherwise return without copying the control's first state.
void TForm6Window::Bind(zv::TControl& control, QWidget* widget)
{
    widget->setObjectName(ToQString(control.Name()));
    widgets_[&control] = widget;
    control.SetObserver(this);
    ControlChanged(control);
}

void TForm6Window::ControlChanged(const zv::TControl& control)
{
    QWidget* widget = WidgetOf(control);
    if (!widget)
        return;
    const QString text = ToQString(control.Text());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // setText moves the cursor to the end, so if typed text is reported back here, setting it
        // again would disturb typing in the middle.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
        if (auto* radio = dynamic_cast<const zv::TRadioButton*>(&control))
            button->setChecked(radio->Checked());
    }
    widget->setVisible(control.Visible());
}

// repaint draws before it returns, whereas update would wait for the message loop, which stands
// still while a handler runs.
void TForm6Window::RepaintNow(const zv::TControl& control)
{
    if (QWidget* widget = WidgetOf(control); widget && widget->isVisible())
        widget->repaint();
}

void TForm6Window::Run(const std::function<void()>& handler)
{
    if (haltCode_)
        return;
    try {
        handler();
    } catch (const zv::EHalt& halt) {
        // The program ends at once: no close handler, so the settings stay as they were.
        haltCode_ = halt.ExitCode();
        // haltCode_ is already set here, so a close event from now on skips FormClose.
        hide();
        if (OnHalt)
            OnHalt(halt.ExitCode());
    } catch (const std::exception& error) {
        ui_.ShowException(error);
    }
}

// The event is accepted whatever FormClose does: a failure is shown by Run and the window closes
// all the same.
void TForm6Window::closeEvent(QCloseEvent* event)
{
    if (!haltCode_)
        Run([this] { form_.FormClose(); });
    event->accept();
}

} // namespace vf
