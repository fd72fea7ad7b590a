// With an English system the interface speaks English: the toolbar, the tool palette and
// panel, the status bar, the canvas placeholder's neighbours, the document boxes and Qt's own
// buttons. German stays the default and comes back when asked for.
#include "app/main_window.h"
#include "app/translations.h"
#include "canvas/graphics_view.h"
#include "io/document_host.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct RecordingDialogs : DocumentDialogs
{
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
    void TearDown() override { install_translations(UiLanguage::German); }
};

} // namespace

TEST(UiLanguageChoice, EnglishSystemsGetEnglishAllOthersGerman)
{
    EXPECT_EQ(language_for(QLocale(QLocale::English, QLocale::UnitedKingdom)), UiLanguage::English);
    EXPECT_EQ(language_for(QLocale(QLocale::English, QLocale::UnitedStates)), UiLanguage::English);
    EXPECT_EQ(language_for(QLocale(QLocale::German, QLocale::Austria)), UiLanguage::German);
    EXPECT_EQ(language_for(QLocale(QLocale::French, QLocale::France)), UiLanguage::German);
    EXPECT_EQ(language_for(QLocale::c()), UiLanguage::German);
}

TEST_F(EnglishWindow, EveryWindowPartSpeaksEnglish)
{
    ASSERT_TRUE(install_translations(UiLanguage::English));
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    auto scripted = std::make_unique<RecordingDialogs>();
    RecordingDialogs &dialogs = *scripted;
    options.document_dialogs = std::move(scripted);
    MainWindow window(state, std::move(options));

    // Toolbar and its menu.
    EXPECT_EQ(window.top_toolbar->btn_open->text(), QStringLiteral("📂 Open image"));
    EXPECT_EQ(window.top_toolbar->btn_redo->text(), QStringLiteral("↪\uFE0F Redo"));
    EXPECT_TRUE(window.top_toolbar->btn_undo->toolTip().startsWith(QStringLiteral("Undo")));
    EXPECT_EQ(window.top_toolbar->menu->actions().at(0)->text(), QStringLiteral("About Orvane"));

    // Tool palette and property panel.
    const QStringList tools = texts_of(window.sidebar->tool_button_group->buttons());
    EXPECT_TRUE(tools.contains(QStringLiteral("Arrow"))) << tools.join(u',').toStdString();
    EXPECT_TRUE(tools.contains(QStringLiteral("Pixelate")));
    QStringList labels;
    for (const QLabel *label : window.sidebar->findChildren<QLabel *>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Colour:"))) << labels.join(u',').toStdString();
    QStringList groups;
    for (const QGroupBox *group : window.sidebar->findChildren<QGroupBox *>())
        groups << group->title();
    EXPECT_TRUE(groups.contains(QStringLiteral("Tool")));

    // Status bar.
    QImage image(320, 200, QImage::Format_RGB888);
    image.fill(Qt::white);
    state.load_image_from_memory(image);
    QStringList status;
    for (const QLabel *label : window.statusBar()->findChildren<QLabel *>())
        status << label->text();
    EXPECT_TRUE(status.contains(QStringLiteral("320 × 200 pixels")))
      << status.join(u',').toStdString();

    // The document commands' boxes.
    state.original_image = QImage();
    window.save_image();
    EXPECT_EQ(
      dialogs.shown,
      (QStringList{ QStringLiteral("Note"), QStringLiteral("There is no image to save.") }));

    // Qt's own texts follow the same language.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    // And back: German is the source and the default.
    ASSERT_TRUE(install_translations(UiLanguage::German));
    ProjectState german_state;
    MainWindow::Options german_options;
    german_options.start_update_timer = false;
    MainWindow german(german_state, std::move(german_options));
    EXPECT_EQ(german.top_toolbar->btn_open->text(), QStringLiteral("📂 Bild öffnen"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}
