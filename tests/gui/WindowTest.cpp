// The conversion window on Qt: real dialogs and message boxes answered by a
// script as they open, clicks through Qt Test, the files it writes and how it looks.
#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <functional>

#include "TestData.h"
#include "app/AppTestSupport.h"
#include "app/GridExcelImport.h"
#include "gui/Form6Window.h"

using namespace vftest;

namespace {

// What a dialog showed when it opened.
struct Seen {
    // Tells the two kinds of dialog apart: it stays false for a message box. Fields that belong to
    // the other kind keep their defaults.
    bool File = false;
    QString Title;
    QString Text; // message boxes
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    Qt::TextFormat Format = Qt::AutoText;
    QString Directory; // file dialogs
    QStringList Filters;
    QString Suffix;
    QString Suggested;
    bool Save = false;
    bool ConfirmsOverwrite = false;
};

using Action = std::function<void(QWidget*)>;

// Acts on each modal dialog once, in the order they open.
class DialogScript {
public:
    // A modal dialog runs its own event loop inside the click that opens it, so the test body is
    // stuck until the dialog closes. The timer keeps firing in that inner loop and answers from
    // there. Create the script before the click, with one action for each dialog expected.
    explicit DialogScript(std::deque<Action> actions) : actions_(std::move(actions))
    {
        // Capturing this is sound because timer_ is a member: it dies with the script, and the
        // connection goes with it.
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(5);
    }
    // One entry per dialog in opening order, including a dialog that had no action left, so an
    // index here matches the index of the action that answered it.
    std::vector<Seen> Shown;
    // An action leaves the queue just before it runs, so read this after the click has returned.
    bool Finished() const { return actions_.empty(); }
    std::string Titles() const
    {
        std::string titles;
        for (const Seen& seen : Shown)
            titles += "[" + seen.Title.toStdString() + "] ";
        return titles;
    }

private:
    void Poll()
    {
        // The topmost modal widget is what counts: a question opened over the save dialog is seen
        // first, and when it closes the save dialog comes back on top. The property marks a dialog
        // as handled, so later ticks pass over it while it is still open.
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->property("scripted").toBool())
            return;
        w->setProperty("scripted", true);
        Seen seen;
        // Everything is recorded before any action runs, so Seen holds the dialog as it opened and
        // not what the script typed into it.
        seen.Title = w->windowTitle();
        if (auto* d = qobject_cast<QFileDialog*>(w)) {
            seen.File = true;
            seen.Directory = d->directory().absolutePath();
            seen.Filters = d->nameFilters();
            seen.Suffix = d->defaultSuffix();
            // value(0) yields an empty string when nothing is selected, where indexing would be
            // out of range.
            seen.Suggested = d->selectedFiles().value(0);
            seen.Save = d->acceptMode() == QFileDialog::AcceptSave;
            seen.ConfirmsOverwrite = !d->testOption(QFileDialog::DontConfirmOverwrite);
        } else if (auto* m = qobject_cast<QMessageBox*>(w)) {
            seen.Text = m->text();
            seen.Buttons = m->standardButtons();
            seen.Icon = m->icon();
            seen.Format = m->textFormat();
        }
        Shown.push_back(seen);
        // Rejecting a dialog nobody planned for lets the blocked click return, so the test fails
        // with a message instead of hanging.
        if (actions_.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << seen.Title.toStdString() << " " << seen.Text.toStdString();
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        // Taken off the queue before it runs, so a dialog opened by this action gets the next one.
        // Passing w as the timer's context drops the call if the dialog is destroyed first.
        Action action = std::move(actions_.front());
        actions_.pop_front();
        // Acting after this poll returns lets the timer see a dialog that the action opens.
        QTimer::singleShot(0, w, [w, action] { action(w); });
    }

    std::deque<Action> actions_;
    QTimer timer_;
};

// Path is captured by value because the action runs long after this function has returned.
Action Choose(const std::string& path)
{
    return [path](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr) << "expected a file dialog, got " << w->windowTitle().toStdString();
        // As a user types a full path into the name box.
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The line edit is found by the object name it has in Qt's own file dialog; a native
        // platform dialog has no such child, and the action would fail here.
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        // The call goes through QDialog because accept is protected in QFileDialog but public in
        // its base; being virtual, it still runs the override.
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept checks the name
    };
}

// The save dialog's suggestion taken as it stands.
Action Accept()
{
    return [](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr) << "expected a file dialog, got " << w->windowTitle().toStdString();
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept checks the name
    };
}

// Serves file dialogs and message boxes alike, since both derive from QDialog.
Action Cancel()
{
    return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
}

// Clicks the real button, so the box closes with that button as its result. A box that does not
// offer the button fails the test.
Action Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* w) {
        auto* m = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(m, nullptr) << "expected a message box, got " << w->windowTitle().toStdString();
        ASSERT_NE(m->button(button), nullptr);
        m->button(button)->click();
    };
}

// Each test gets its own temporary folder with copies of the workbooks, a start folder and an
// empty cfg folder. No settings file exists unless a test writes one or the window saves it.
class Window : public ::testing::Test {
protected:
    Window()
    {
        std::filesystem::create_directories(dir.File("start"));
        std::filesystem::create_directories(dir.File("cfg"));
        for (const char* name : {"ortho-15x3-loadings.xlsx", "oblique-12x4-loadings.xlsx"})
            std::filesystem::copy_file(zvtest::TestData(std::string("spss/xlsx/") + name), dir.File(name));
        // The correlation workbook lies in a folder of its own, so a test can tell which of the
        // two files set the last folder.
        std::filesystem::create_directories(dir.File("corr"));
        std::filesystem::copy_file(zvtest::TestData("spss/xlsx/oblique-12x4-correlations.xlsx"),
                                   dir.File("corr/oblique-12x4-correlations.xlsx"));
    }

    // A test that needs a settings file must write it before calling this.
    std::unique_ptr<vf::TForm6Window> Open()
    {
        auto window = std::make_unique<vf::TForm6Window>(import, vf::TFormPaths{Settings16(), dir.File16("start")});
        window->show();
        return window;
    }
    std::u16string Settings16() const { return dir.File16("cfg/SPSS-pathkon.dat"); }

    // Finds the Qt widget that stands for a form control. A missing widget or one of another type
    // records a failure with the control's name and returns null; it does not stop the test.
    template <typename T = QWidget>
    T* W(vf::TForm6Window& window, const zv::TControl& control)
    {
        auto* widget = qobject_cast<T*>(window.WidgetOf(control));
        EXPECT_NE(widget, nullptr) << zv::Utf16ToUtf8(control.Name());
        return widget;
    }

    // Returns only when the click's handler is done, including every modal dialog it opened. That
    // is why tests can check the script on the next line.
    void Click(QWidget* widget)
    {
        // The left end of a button: the radio buttons' indicator.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    }

    // Reads what the widget displays, not the form control's own text, so it also proves that form
    // changes reach the screen.
    QString Text(vf::TForm6Window& window, const zv::TControl& control) { return W<QLineEdit>(window, control)->text(); }

    TempDir dir;
    vf::TWorkbookGridImport import;
};

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

TEST_F(Window, OpensWithTheCaptionSizeFontsAndOnlyTheMatrixChoice)
{
    auto window = Open();
    vf::TForm6& form = window->Form();
    EXPECT_EQ(window->windowTitle(), "SPSS Output to Veltrane Input-file conversion utility v.1.4");
    EXPECT_EQ(window->size(), QSize(895, 413));
    // QFontInfo reports the font really used, so this fails when Carlito is unavailable and Qt
    // substitutes another; font().family() would just repeat the request.
    EXPECT_EQ(QFontInfo(window->font()).family(), "Carlito");
    EXPECT_EQ(window->font().pixelSize(), 16);

    auto* group1 = W<QGroupBox>(*window, form.GroupBox1);
    EXPECT_EQ(group1->title(), "Type of Input Matrix");
    EXPECT_EQ(group1->geometry(), QRect(8, 8, 450, 73));
    EXPECT_TRUE(group1->font().bold());
    auto* radio1 = W<QRadioButton>(*window, form.RadioButton1);
    EXPECT_EQ(radio1->text(), "Orthogonal (unrotated or Varimax) loadings matrix");
    // Qt hands a parent's font down to its children, so the bold of the group box would show here
    // unless the button has its own weight.
    EXPECT_FALSE(radio1->font().bold());
    EXPECT_EQ(W<QRadioButton>(*window, form.RadioButton2)->geometry(), QRect(24, 48, 400, 17));
    EXPECT_EQ(W(*window, form.Create)->geometry(), QRect(312, 216, 217, 33));
    // Nearly the same place as Create, three pixels higher, so the two buttons must not be shown
    // together.
    EXPECT_EQ(W(*window, form.Newfile)->geometry(), QRect(312, 213, 217, 33));
    EXPECT_EQ(Text(*window, form.Edit1), "SPSS/Excel input data");

    for (const zv::TControl* shown : std::initializer_list<const zv::TControl*>{&form.GroupBox1, &form.RadioButton1, &form.RadioButton2, &form.helpb})
        EXPECT_TRUE(W(*window, *shown)->isVisible()) << zv::Utf16ToUtf8(shown->Name());
    for (const zv::TControl* hidden : std::initializer_list<const zv::TControl*>{&form.Label1, &form.Edit1, &form.GroupBox2, &form.Create, &form.Newfile})
        EXPECT_FALSE(W(*window, *hidden)->isVisible()) << zv::Utf16ToUtf8(hidden->Name());

    const QImage image = window->grab().toImage();
    image.save(QStringLiteral(ZV_BINARY_DIR "/gui-window-start.png"));
    // The first point lies below GroupBox1, on the window's background. The second lies inside it,
    // as the box covers x 8 to 457 and y 8 to 80. Both assume one image pixel per logical pixel.
    EXPECT_EQ(Pixel(image, 470, 127), QColor(255, 255, 250));
    EXPECT_EQ(Pixel(image, 440, 40), QColor(240, 244, 255));
}

// The whole orthogonal road: the settings' folder starts the dialogs, the
// output is the expected file, the window shows the result, a new file resets
// it, and closing remembers the workbook's folder.
TEST_F(Window, OrthogonalRunWritesTheFileShowsTheResultAndResets)
{
    // The second line must not reach the dialogs. Closing the window rewrites the whole file as a
    // single line, checked at the end.
    WriteBytes(dir.File("cfg/SPSS-pathkon.dat"), dir.File("start") + "\r\nignored\r\n");
    auto window = Open();
    vf::TForm6& form = window->Form();
    // One click on the radio button opens both dialogs, first for the workbook and then for the
    // output name.
    DialogScript script({Choose(dir.File("ortho-15x3-loadings.xlsx")), Accept()});
    Click(W(*window, form.RadioButton1));
    ASSERT_TRUE(script.Finished()) << script.Titles();
    // Fatal on purpose: the entries are indexed below.
    ASSERT_EQ(script.Shown.size(), 2u);
    const Seen& open = script.Shown[0];
    EXPECT_TRUE(open.File);
    EXPECT_FALSE(open.Save);
    EXPECT_EQ(open.Title, "Orthogonal SPSS Factor Loading Matrix Excel File?");
    EXPECT_EQ(open.Directory, QString::fromStdString(dir.File("start")));
    EXPECT_EQ(open.Filters, QStringList{"Excel Files (97-2003) (*.xls *.xlsx)"});
    EXPECT_EQ(open.Suffix, "xlsx");
    const Seen& save = script.Shown[1];
    EXPECT_TRUE(save.Save);
    EXPECT_TRUE(save.ConfirmsOverwrite);
    EXPECT_EQ(save.Title, "Save the Veltrane Formatted Input File");
    // The save dialog opens in the folder of the workbook just chosen, no longer in start.
    EXPECT_EQ(save.Directory, QString::fromStdString(dir.Path()));
    EXPECT_EQ(save.Suggested, QString::fromStdString(dir.File("ortho-15x3-loadings.vf")));
    EXPECT_EQ(save.Filters, QStringList{"Veltrane Input File (*.vf) (*.vf)"});
    EXPECT_EQ(save.Suffix, "vf");

    const std::string output = dir.File("ortho-15x3-loadings.vf");
    EXPECT_TRUE(W<QRadioButton>(*window, form.RadioButton1)->isChecked());
    EXPECT_EQ(W<QGroupBox>(*window, form.GroupBox2)->title(), "Orthogonally rotated/unrotated Factor Matrix Setup");
    EXPECT_EQ(Text(*window, form.Edit2), QString::fromStdString(dir.File("ortho-15x3-loadings.xlsx")));
    EXPECT_EQ(Text(*window, form.Edit6), QString::fromStdString(output));
    EXPECT_TRUE(W(*window, form.Create)->isVisible());
    // An orthogonal matrix has no correlation workbook, so its path field stays hidden; the
    // oblique test expects it visible.
    EXPECT_FALSE(W(*window, form.Edit3)->isVisible());
    EXPECT_TRUE(W(*window, form.Edit1)->isVisible());

    Click(W(*window, form.Create));
    // Create does the conversion, and the result must match the stored file byte for byte, line
    // ends included.
    EXPECT_EQ(ReadBytes(output), ReadBytes(zvtest::TestData("spss/expected/ortho-15x3.vf")));
    EXPECT_EQ(Text(*window, form.Edit4), "15");
    EXPECT_EQ(Text(*window, form.Edit5), "3");
    EXPECT_FALSE(W(*window, form.Create)->isVisible());
    EXPECT_TRUE(W(*window, form.Newfile)->isVisible());
    EXPECT_FALSE(W(*window, form.GroupBox1)->isVisible());
    EXPECT_TRUE(W(*window, form.Filecreated)->isVisible());

    // For a person to look at: the window after the run.
    const QImage image = window->grab().toImage();
    image.save(QStringLiteral(ZV_BINARY_DIR "/gui-window-after-run.png"));
    EXPECT_EQ(Pixel(image, 470, 127), QColor(255, 255, 250));
    EXPECT_EQ(Pixel(image, 608, 392), QColor(240, 244, 255));
    // Counts reddish pixels in the status text's rectangle: x from 8 + 312 = 320 to 660, y from
    // 132 + 134 = 266 to 306, or 341 * 41 = 13981 pixels. Letters cover only part of it, hence the
    // low limit of 200.
    int red = 0;
    for (int y = 132 + 134; y < 132 + 134 + 41; ++y)
        for (int x = 8 + 312; x < 8 + 312 + 341; ++x) {
            QColor c = Pixel(image, x, y);
            // Adds one for a pixel within all three bounds. Both background colours have green
            // above 240, so they never count.
            red += c.red() > 150 && c.green() < 80 && c.blue() < 110;
        }
    EXPECT_GT(red, 200) << "the status text is not drawn in its red gradient";

    Click(W(*window, form.Newfile));
    EXPECT_TRUE(W(*window, form.GroupBox1)->isVisible());
    EXPECT_FALSE(W<QRadioButton>(*window, form.RadioButton1)->isChecked());
    for (const zv::TControl* hidden : std::initializer_list<const zv::TControl*>{&form.GroupBox2, &form.Create, &form.Newfile, &form.Filecreated})
        EXPECT_FALSE(W(*window, *hidden)->isVisible()) << zv::Utf16ToUtf8(hidden->Name());
    EXPECT_EQ(Text(*window, form.Edit2), "");
    EXPECT_EQ(Text(*window, form.Edit6), "");
    // The counts go back to "0", whereas the paths become empty.
    EXPECT_EQ(Text(*window, form.Edit4), "0");

    window->close();
    // The saved folder is the workbook's, with a trailing slash, and not the start folder the
    // settings held before.
    EXPECT_EQ(ReadBytes(dir.File("cfg/SPSS-pathkon.dat")), dir.Path() + "/\r\n");
    EXPECT_FALSE(window->HaltCode());
}

TEST_F(Window, ObliqueSameWorkbookTwiceStartsAgainThenWritesTheTitleTyped)
{
    auto window = Open();
    vf::TForm6& form = window->Form();
    const std::string loads = dir.File("oblique-12x4-loadings.xlsx");
    const std::string corr = dir.File("corr/oblique-12x4-correlations.xlsx");
    // The second Choose answers the correlation question with the loadings file. After the error
    // box the questions start over from the loadings, so both files are asked for again: six
    // dialogs from one click.
    DialogScript script({Choose(loads), Choose(loads), Press(QMessageBox::Ok), Choose(loads), Choose(corr),
                         Accept()});
    Click(W(*window, form.RadioButton2));
    ASSERT_TRUE(script.Finished()) << script.Titles();
    ASSERT_EQ(script.Shown.size(), 6u);
    EXPECT_EQ(script.Shown[1].Title, "Oblique SPSS Factor Correlation Matrix Excel File?");
    EXPECT_EQ(script.Shown[2].Title, "Same files chosen for two different matrices");
    EXPECT_EQ(script.Shown[2].Text,
              "You have chosen the same filename for the factor correlation matrix \nas well as the factor loading "
              "matrix - please respecify the files ...");
    // Ok is the only button: there is no way to keep the same file for both matrices.
    EXPECT_EQ(script.Shown[2].Buttons, QMessageBox::Ok);
    EXPECT_EQ(script.Shown[3].Title, "Oblique SPSS Factor Loading Matrix Excel File?");
    // The last folder is the correlation workbook's; the save dialog suggests
    // the loadings workbook's name, in its folder.
    EXPECT_EQ(form.LastDir, dir.File16("corr/"));
    EXPECT_EQ(script.Shown[5].Suggested, QString::fromStdString(dir.File("oblique-12x4-loadings.vf")));
    EXPECT_EQ(Text(*window, form.Edit3), QString::fromStdString(corr));
    EXPECT_TRUE(W(*window, form.Edit3)->isVisible());

    // The typing ends on the window's opening title, so the output can be compared with the stored
    // file.
    auto* title = W<QLineEdit>(*window, form.Edit1);
    title->clear();
    QTest::keyClicks(title, "Study 1");
    title->clear(); // clear() is not an edit of the user's; the typed text stands until typed over
    QTest::keyClicks(title, "SPSS/Excel input data");
    // Read from the form, not the widget, to prove that keystrokes reach the form.
    EXPECT_EQ(form.Edit1.Text(), u"SPSS/Excel input data");
    Click(W(*window, form.Create));
    EXPECT_EQ(ReadBytes(dir.File("oblique-12x4-loadings.vf")),
              ReadBytes(zvtest::TestData("spss/expected/oblique-12x4.vf")));
}

TEST_F(Window, RetryQuestionsAskAgainAndNoEndsTheProgramWithoutSettings)
{
    auto window = Open();
    vf::TForm6& form = window->Form();
    // A missing file and a cancelled dialog lead to the same question. Yes opens the file dialog
    // again, No ends the run.
    DialogScript script({Choose(dir.File("missing.xlsx")), Press(QMessageBox::Yes), Cancel(), Press(QMessageBox::No)});
    Click(W(*window, form.RadioButton1));
    ASSERT_TRUE(script.Finished()) << script.Titles();
    ASSERT_EQ(script.Shown.size(), 4u);
    // Entry 1 follows the missing file, entry 3 the cancelled dialog.
    for (size_t i : {1u, 3u}) {
        const Seen& box = script.Shown[i];
        EXPECT_EQ(box.Title, "File does not exist!");
        EXPECT_EQ(box.Text, "The file you have specified does not exist - if you want to respecify the name choose "
                            "Yes, otherwise the program will abort (No).");
        EXPECT_EQ(box.Buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        // Plain text keeps Qt from reading characters such as < in a message as markup.
        EXPECT_EQ(box.Format, Qt::PlainText);
    }
    EXPECT_EQ(script.Shown[2].Title, "Orthogonal SPSS Factor Loading Matrix Excel File?");
    EXPECT_EQ(window->HaltCode(), vf::kAbortExitCode);
    EXPECT_FALSE(window->isVisible());
    // Closing normally saves the folder; after a halt it must not.
    window->close();
    EXPECT_FALSE(std::filesystem::exists(dir.File("cfg/SPSS-pathkon.dat")));
    // A halted window runs no further handler.
    Click(W(*window, form.RadioButton2));
    // The script is still polling, so a dialog opened by this click would have been added as a
    // fifth entry and reported as unexpected.
    EXPECT_EQ(script.Shown.size(), 4u);
}

TEST_F(Window, CancelledSaveAsksAgainAndAnExistingFileIsReplacedOnlyAfterAsking)
{
    const std::string output = dir.File("ortho-15x3-loadings.vf");
    // The output must exist beforehand, or the save dialog would have nothing to ask about and the
    // last action would stay unused.
    WriteBytes(output, "old");
    auto window = Open();
    vf::TForm6& form = window->Form();
    DialogScript script({Choose(dir.File("ortho-15x3-loadings.xlsx")), Cancel(), Press(QMessageBox::Yes), Accept(),
                         Press(QMessageBox::Yes)});
    Click(W(*window, form.RadioButton1));
    ASSERT_TRUE(script.Finished()) << script.Titles();
    ASSERT_EQ(script.Shown.size(), 5u);
    EXPECT_EQ(script.Shown[2].Title, "No filename specified to save the data");
    EXPECT_EQ(script.Shown[2].Text, "You have not chosen a file name - if you want to respecify the name choose Yes, "
                                    "otherwise the program will abort (No).");
    EXPECT_TRUE(script.Shown[3].Save);
    // This box opens while the save dialog's accept is still running, on top of that dialog.
    EXPECT_FALSE(script.Shown[4].File) << "the save dialog asks before replacing the file";
    EXPECT_EQ(Text(*window, form.Edit6), QString::fromStdString(output));
    // Agreeing to replace the file only settles the name. Nothing is written until Create is
    // clicked, which this test never does.
    EXPECT_EQ(ReadBytes(output), "old");
}

TEST_F(Window, AnUnreadableWorkbookIsShownAndTheWindowStaysUsable)
{
    // The file exists and begins like a zip archive, so it passes the existence check and fails
    // only when it is read. The space after \x04 also ends the hex escape.
    WriteBytes(dir.File("damaged.xlsx"), "PK\x03\x04 not a workbook");
    auto window = Open();
    vf::TForm6& form = window->Form();
    // The first two actions belong to the radio button's click, the third to the click on Create,
    // so the script is checked after both.
    DialogScript script({Choose(dir.File("damaged.xlsx")), Accept(), Press(QMessageBox::Ok)});
    Click(W(*window, form.RadioButton1));
    Click(W(*window, form.Create));
    ASSERT_TRUE(script.Finished()) << script.Titles();
    ASSERT_EQ(script.Shown.size(), 3u);
    EXPECT_EQ(script.Shown[2].Title, "Error");
    EXPECT_FALSE(script.Shown[2].Text.isEmpty());
    // A failed conversion leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("damaged.vf")));
    EXPECT_FALSE(window->HaltCode());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(W(*window, form.Create)->isVisible());
}

namespace {
// Takes the place of the desktop's opener, so no browser starts. The URL handler is called by slot
// name, which needs Q_OBJECT and the moc include at the end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // The name must match the string given to setUrlHandler, and the parameter must be a QUrl.
    void open(const QUrl& url) { Opened << url; }
};
} // namespace

TEST_F(Window, HelpOpensThePageWithTheDesktopOpener)
{
    auto window = Open();
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    Click(W(*window, window->Form().helpb));
    // Handlers are registered for the whole process, so this one is removed before the local
    // catcher goes out of scope.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.Opened.size(), 1);
    // The page is looked up under the current working directory, so the expected address depends
    // on where the test is started.
    EXPECT_EQ(catcher.Opened[0],
              QUrl::fromLocalFile(QString::fromStdString((std::filesystem::current_path() / "HTML/index.html").string())));
}

#include "WindowTest.moc"
