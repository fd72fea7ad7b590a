// With an English system the interface speaks English: the toolbar, the tool palette and
// panel, the status bar, the canvas placeholder's neighbours, the document boxes and Qt's own
// buttons. German stays the default and comes back when asked for.
#include "app/main_window.h"
#include "app/translations.h"
#include "canvas/graphics_view.h"
#include "canvas/object_commands.h"
#include "io/document_host.h"
#include "ui/capture_menu.h"
#include "ui/dialogs.h"
#include "ui/sidebar.h"
#include "ui/symbol_catalog.h"
#include "ui/toolbar.h"
#include "update/updates.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace orvane;

namespace {

// Lets the document commands run without a real dialog: both file questions come back empty, as if
// cancelled, and message boxes are only noted down.
struct RecordingDialogs : DocumentDialogs
{
    // One box adds two entries, first its title and then its text.
    QStringList shown;
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
    void show_message(QWidget *, MessageKind, const QString &title, const QString &text) override
    {
        shown << title << text;
    }
};

// Answers the file dialogs with set paths and keeps every filter and box it was shown.
struct ScriptedDialogs : DocumentDialogs
{
    QString open_answer;
    // The path first, then the filter the user picked, which decides the ending when the path has
    // none.
    SaveFileChoice save_answer;
    QStringList filters;
    // Holds texts without titles, unlike the recorder above, so entry 0 is the first box's
    // message.
    QStringList shown;
    QString get_open_file_name(QWidget *, const QString &, const QString &filter) override
    {
        filters << filter;
        return open_answer;
    }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &filter) override
    {
        filters << filter;
        return save_answer;
    }
    void show_message(QWidget *, MessageKind, const QString &, const QString &text) override
    {
        shown << text;
    }
};

// A short write counts as failure too. The file is closed when the function returns, so its
// content is complete for whoever opens it next.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The program's own line on stderr in a script run under an English locale.
QString english_stderr(const QStringList &args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LANGUAGE takes precedence over LC_ALL when the interface language is chosen, so a value
    // inherited from a German desktop would undo the English locale set here.
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ORVANE_BINARY), args);
    // The substitute text matches no expected message, so a hanging program shows up as a readable
    // failed comparison.
    if (!process.waitForFinished(60'000))
        return QStringLiteral("(did not finish)");
    // Qt's own warnings may come first.
    const QStringList lines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("orvane:")))
            return line;
    // Without a line of the program's own, the whole of stderr is returned, so the failed
    // comparison shows what was printed instead.
    return lines.join(u'\n');
}

QStringList texts_of(const QList<QAbstractButton *> &buttons)
{
    QStringList texts;
    for (const QAbstractButton *b : buttons)
        texts << b->text();
    return texts;
}

// Always back to German, whatever a test did.
struct EnglishWindow : ::testing::Test
{
    // Installed translations apply to the whole application, so they would carry over into the
    // next test. GoogleTest calls this even when a failed ASSERT has ended the test early.
    void TearDown() override { install_translations(UiLanguage::German); }
};

} // namespace

TEST(UiLanguageChoice, EnglishSystemsGetEnglishAllOthersGerman)
{
    EXPECT_EQ(language_for(QLocale(QLocale::English, QLocale::UnitedKingdom)), UiLanguage::English);
    EXPECT_EQ(language_for(QLocale(QLocale::English, QLocale::UnitedStates)), UiLanguage::English);
    // Only the language counts, not the territory: both English locales above give English, and
    // German as spoken in Austria gives German.
    EXPECT_EQ(language_for(QLocale(QLocale::German, QLocale::Austria)), UiLanguage::German);
    EXPECT_EQ(language_for(QLocale(QLocale::French, QLocale::France)), UiLanguage::German);
    // The C locale's language is QLocale::C and not English, so it falls to the German default
    // like French does.
    EXPECT_EQ(language_for(QLocale::c()), UiLanguage::German);
}

TEST_F(EnglishWindow, EveryWindowPartSpeaksEnglish)
{
    // Comes before the window is built, as the switch to German does for the second window, so the
    // test does not rely on an open window changing its texts.
    ASSERT_TRUE(install_translations(UiLanguage::English));
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    auto scripted = std::make_unique<RecordingDialogs>();
    // Taken before the pointer is moved into the options. The move changes the owner and not the
    // object's address, so the reference holds for as long as the new owner keeps the dialogs.
    RecordingDialogs &dialogs = *scripted;
    options.document_dialogs = std::move(scripted);
    MainWindow window(state, std::move(options));

    // Toolbar and its menu.
    EXPECT_EQ(window.top_toolbar->btn_open->text(), QStringLiteral("📂 Open image"));
    // The escape is an invisible variation selector that asks for the emoji form of the arrow. It
    // is part of the label, so the comparison fails without it.
    EXPECT_EQ(window.top_toolbar->btn_redo->text(), QStringLiteral("↪\uFE0F Redo"));
    EXPECT_EQ(window.top_toolbar->btn_capture->text(), QStringLiteral("📷 Capture"));
    EXPECT_EQ(window.top_toolbar->capture_menu->act_region->text(), QStringLiteral("Region"));
    EXPECT_TRUE(window.top_toolbar->btn_undo->toolTip().startsWith(QStringLiteral("Undo")));
    EXPECT_EQ(window.top_toolbar->menu->actions().at(0)->text(), QStringLiteral("About Orvane"));

    // Tool palette and property panel.
    const QStringList tools = texts_of(window.sidebar->tool_button_group->buttons());
    EXPECT_TRUE(tools.contains(QStringLiteral("Arrow"))) << tools.join(u',').toStdString();
    EXPECT_TRUE(tools.contains(QStringLiteral("Pixelate")));
    EXPECT_EQ(tools.first(), QStringLiteral("Select")) << "the tool at start comes first";
    QStringList labels;
    // The search goes through all levels of nested widgets in no order worth relying on, so the
    // texts are looked for and not compared by position.
    for (const QLabel *label : window.sidebar->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Colour:"))) << labels.join(u',').toStdString();
    QStringList groups;
    for (const QGroupBox *group : window.sidebar->findChildren<QGroupBox *>())
        groups << group->title();
    EXPECT_TRUE(groups.contains(QStringLiteral("Tool")));
    // Looked up by its internal name, which stays the same in every language; the entry's id then
    // leads to the button.
    const ToolEntry *redaction = find_tool_entry(QStringLiteral("redaction"));
    ASSERT_NE(redaction, nullptr);
    EXPECT_TRUE(window.sidebar->tool_button_group->button(redaction->id)
                  ->toolTip()
                  .startsWith(QStringLiteral("Covers an area completely")));

    // The symbol catalog, whose texts come from a data file.
    SymbolCatalogDialog catalog(QStringLiteral(ORVANE_TEST_RESOURCES), &window);
    QStringList categories;
    for (int i = 0; i < catalog.cat_list->count(); ++i)
        categories << catalog.cat_list->item(i)->text();
    // value(0) gives an empty string for an empty list, so a catalog without categories fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(categories.value(0), QStringLiteral("All"));
    EXPECT_TRUE(categories.contains(QStringLiteral("Safety")))
      << categories.join(u',').toStdString();
    // Reads the labels straight from the resource folder, without the dialog, to check a symbol's
    // name as well as a category's.
    EXPECT_EQ(
      read_symbol_labels(QStringLiteral(ORVANE_TEST_RESOURCES)).value(QStringLiteral("check")),
      QStringLiteral("Tick"));

    // The canvas's object menu.
    const std::unique_ptr<QMenu> object_menu(make_object_menu(state, &window));
    // Checked by position, so a changed order of the menu fails here as well as a missing
    // translation.
    EXPECT_EQ(object_menu->actions().at(0)->text(), QStringLiteral("Bring forward"));

    // Status bar.
    QImage image(320, 200, QImage::Format_RGB888);
    image.fill(Qt::white);
    // The new picture is what makes the status bar write the size that is looked for below.
    state.load_image_from_memory(image);
    QStringList status;
    for (const QLabel *label : window.statusBar()->findChildren<QLabel *>())
        status << label->text();
    EXPECT_TRUE(status.contains(QStringLiteral("320 × 200 pixels")))
      << status.join(u',').toStdString();

    // The document commands' boxes.
    state.original_image = QImage();
    // The null image leaves the command nothing to save, so it has to answer with one box,
    // recorded as title and text.
    window.save_image();
    EXPECT_EQ(
      dialogs.shown,
      (QStringList{ QStringLiteral("Note"), QStringLiteral("There is no image to save.") }));

    // Qt's own texts follow the same language.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    // And back: German is the source and the default.
    ASSERT_TRUE(install_translations(UiLanguage::German));
    // A second state and window next to the English one, which is still open, so these texts come
    // from a window built entirely under German.
    ProjectState german_state;
    MainWindow::Options german_options;
    german_options.start_update_timer = false;
    MainWindow german(german_state, std::move(german_options));
    EXPECT_EQ(german.top_toolbar->btn_open->text(), QStringLiteral("📂 Bild öffnen"));
    // translate() returns the source text when no translator knows it, so "Cancel" above would
    // pass without any catalog. "Abbrechen" can only come from a loaded German translation of Qt's
    // texts.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

// Texts raised below the window (file readers, the command line, the dialog filters) reach an
// English user in English, and the filters' endings still work with their English names.
TEST_F(EnglishWindow, LowerLayerMessagesAndFiltersSpeakEnglish)
{
    ASSERT_TRUE(install_translations(UiLanguage::English));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    auto scripted = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs &dialogs = *scripted;
    options.document_dialogs = std::move(scripted);
    MainWindow window(state, std::move(options));

    // Plays one attempt to open a file: writes the bytes, has the open dialog answer with that
    // path and returns the text of the first box raised, or an empty string if there was none. It
    // clears the boxes but not the filters, which a later case reads.
    const auto open_file = [&](const char *name, const QByteArray &bytes) {
        dialogs.open_answer = dir.filePath(QString::fromUtf8(name));
        EXPECT_TRUE(write_file(dialogs.open_answer, bytes));
        dialogs.shown.clear();
        window.document_manager->open_image();
        return dialogs.shown.value(0);
    };
    // The texts are functions, so nothing runs until the loop below calls them in table order. The
    // order matters: the filter case reads what the first case's open dialog recorded.
    const struct
    {
        const char *what;
        std::function<QString()> text;
        QString expected;
    } cases[] = {
        { "a project file that is no archive",
          [&] { return open_file("kaputt.orvane", "kein Archiv"); },
          QStringLiteral("The project could not be opened.\n\nDetails: The file is not an "
                         "Orvane project (not a ZIP archive).") },
        { "a GIF named .png",
          [&] { return open_file("bild.png", QByteArray("GIF89a\x01\x00\x01\x00", 10)); },
          QStringLiteral("The image could not be loaded. The file format may not be supported "
                         "or the file may be damaged.\n\nDetails: The file is not a supported "
                         "image (JPEG or PNG expected).") },
        { "the open dialog's filter",
          [&] { return dialogs.filters.value(0); },
          QStringLiteral("Images and projects (*.jpg *.jpeg *.png *.orvane);;All files (*.*)") },
        { "an update check on its worker thread",
          [&] {
              UpdateCheckThread check(QStringLiteral("1.0"), QUrl(QStringLiteral("http://a.b/v")));
              QString error;
              // Connected without a receiver object, so the lambda runs on the thread that emits
              // the signal. That is why the error is read only after the thread has finished.
              QObject::connect(&check,
                               &UpdateCheckThread::error_occurred,
                               [&](const QString &text) { error = text; });
              QEventLoop loop;
              QObject::connect(&check, &QThread::finished, &loop, &QEventLoop::quit);
              // Started after the connections are made, so finished cannot be missed. The loop
              // object belongs to this thread, so a quit sent from the worker is queued and still
              // ends exec() if the worker is done before it begins.
              check.start();
              loop.exec();
              QCoreApplication::processEvents();
              return error;
          },
          QStringLiteral("The address \"http://a.b/v\" is not a secure HTTPS address.") },
        { "an export to an unknown ending",
          [&] {
              // The separate process takes its language from its environment, so this checks the
              // choice made at program start and not the translations installed in this test.
              return english_stderr({ QStringLiteral("--export"),
                                      QStringLiteral("aus.xyz"),
                                      QStringLiteral("ein.png") });
          },
          QStringLiteral("orvane: The output “aus.xyz” needs the ending .jpg, .jpeg, .png or "
                         ".pdf.") },
    };
    // Each case runs here, inside the comparison. Standard strings make GoogleTest print both
    // messages as readable text.
    for (const auto &c : cases)
        EXPECT_EQ(c.text().toStdString(), c.expected.toStdString()) << c.what;

    // The save dialog offers English filter names, and a name typed without an ending gets the
    // ending of the English filter the user picked.
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::white);
    state.load_image_from_memory(image);
    // The open dialog's filters from the cases above are dropped, so entry 0 below is the save
    // dialog's.
    dialogs.filters.clear();
    // The path has no ending on purpose: "markiert" with the PNG filter has to become
    // "markiert.png". If endings were looked up by the German filter names, the English one would
    // not be recognized.
    dialogs.save_answer = { dir.filePath(QStringLiteral("markiert")),
                            QStringLiteral("PNG image (*.png)") };
    ASSERT_TRUE(window.document_manager->save_image());
    EXPECT_EQ(dialogs.filters.value(0),
              QStringLiteral("JPEG image (*.jpg);;PNG image (*.png);;Orvane project (*.orvane)"));
    QFile saved(dir.filePath(QStringLiteral("markiert.png")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The first bytes are the PNG signature, so the content follows the picked filter too, and not
    // just the file's name.
    EXPECT_TRUE(saved.read(8).startsWith("\x89PNG"));

    // The recovery question's time is written the locale's way, not with "Uhr".
    const QDateTime moment(QDate(2026, 12, 21), QTime(14, 5));
    // The time text follows the default locale, so an American one is set for this single call.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english_time = local_time_text(moment);
    // The default applies to the whole process, so it goes back to the system's locale before
    // anything else is checked.
    QLocale::setDefault(QLocale::system());
    EXPECT_TRUE(english_time.contains(QStringLiteral("12/21/26"))) << english_time.toStdString();
    // 14:05 becomes 2:05 on the twelve-hour clock. Only date and time are compared, because the
    // characters between and after them depend on the locale data.
    EXPECT_TRUE(english_time.contains(QStringLiteral("2:05"))) << english_time.toStdString();
    ASSERT_TRUE(install_translations(UiLanguage::German));
    // Expected in full whatever locale the machine has, since with German installed the pattern is
    // fixed, down to the closing "Uhr".
    EXPECT_EQ(local_time_text(moment), QStringLiteral("21.12.2026, 14:05 Uhr"));
}
