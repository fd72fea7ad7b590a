#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "io/document_host.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace orvane;

namespace {

// Records the document commands' boxes and answers their file dialogs.
struct ScriptedDialogs : DocumentDialogs
{
    // Read each time a save asks for a name, so a test can change the outcome between two saves.
    QString save_path; // empty: the user cancels
    QStringList messages;
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    // The returned filter names PNG whatever the path ends in, so a test picks the file name here
    // but not the filter.
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { save_path, QStringLiteral("PNG Bild (*.png)") };
    }
    void show_message(QWidget *, MessageKind, const QString &title, const QString &) override
    {
        messages << title;
    }
};

// Members are destroyed in reverse order, so the window goes before the state it was built on. The
// temporary directory, declared last, goes first.
struct WindowTest : ::testing::Test
{
    ProjectState state;
    // Borrowed pointer: the object itself is handed over with the window's options, so use it only
    // while the window lives.
    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    QStringList critical_titles;
    QStringList critical_texts;
    int close_questions = 0;
    // Cancel is the default, so a test that gets the question without choosing an answer sees its
    // close refused.
    MainWindow::CloseAnswer answer = MainWindow::CloseAnswer::Cancel;
    QTemporaryDir dir;

    void SetUp() override
    {
        MainWindow::Options options;
        options.start_update_timer = false;
        auto scripted = std::make_unique<ScriptedDialogs>();
        // Taken before the move below, after which the local unique_ptr is null.
        dialogs = scripted.get();
        options.document_dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(state, std::move(options));
        // Both hooks capture the fixture and write into its members, so a test reads afterwards
        // which boxes were asked for and in which order.
        window->show_critical = [this](const QString &title, const QString &text) {
            critical_titles << title;
            critical_texts << text;
        };
        // The answer is read when the question comes, not when the hook is set, so one test can
        // play several answers in turn.
        window->ask_close_question = [this] {
            ++close_questions;
            return answer;
        };
        window->show();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a window
        // that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // The check is EXPECT because ASSERT can only be used in functions that return void. The path
    // comes back even when the save failed.
    QString write_png(const QString &name, QSize size = { 64, 48 })
    {
        QImage img(size, QImage::Format_RGB888);
        img.fill(QColor(30, 60, 90));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    // The file is flushed and closed when f leaves scope, so the bytes are on disk before the
    // caller uses the path.
    QString write_bytes(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Sends the close event directly and reports whether the window accepted it. Unlike
    // QWidget::close(), sending the event does not itself hide the widget, so a test can go on and
    // close again.
    bool close_window()
    {
        QCloseEvent event;
        QApplication::sendEvent(window.get(), &event);
        return event.isAccepted();
    }

    // The picture is loaded first, then an object is added as the unsaved change. Its pixels are
    // left uninitialised, so tests may rely on its size but not its colours.
    void make_dirty()
    {
        state.load_image_from_memory(QImage(50, 50, QImage::Format_RGB888));
        state.add_object(std::make_shared<ArrowObject>());
        ASSERT_TRUE(state.is_dirty);
    }
};

// Drops reach only the widget that accepted the drag's enter event.
void drag_and_drop(QWidget *target, QMimeData *mime)
{
    // The events only point at the mime data, so the caller must keep it alive until both are
    // delivered. A failed ASSERT here leaves just this helper; the calling test continues.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The caller owns the result. Nothing checks that the paths exist, which lets a test name files it
// never wrote.
QMimeData *urls_mime(const QStringList &paths)
{
    auto *mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

} // namespace

TEST_F(WindowTest, TitleGeometryAndLayout)
{
    EXPECT_EQ(window->windowTitle(), "Orvane");
    EXPECT_EQ(window->size(), QSize(1200, 800));
    EXPECT_TRUE(window->acceptDrops());
    ASSERT_TRUE(window->top_toolbar && window->view && window->sidebar);
    // mapTo gives positions in window coordinates, so the view and the sidebar can be compared
    // even if they sit inside different containers.
    EXPECT_LT(window->top_toolbar->geometry().bottom(),
              window->view->mapTo(window.get(), QPoint()).y());
    EXPECT_LT(window->view->mapTo(window.get(), QPoint()).x(),
              window->sidebar->mapTo(window.get(), QPoint()).x());
}

TEST_F(WindowTest, CloseAsksOnlyWhenDirty)
{
    EXPECT_TRUE(close_window());
    EXPECT_EQ(close_questions, 0);

    // The close above asked nothing, so the count of 2 at the end stands for one question per
    // close of the changed document: the refused one and the discarded one.
    make_dirty();
    answer = MainWindow::CloseAnswer::Cancel;
    EXPECT_FALSE(close_window());
    answer = MainWindow::CloseAnswer::Discard;
    EXPECT_TRUE(close_window());
    EXPECT_EQ(close_questions, 2);
}

TEST_F(WindowTest, CloseWithSaveKeepsWindowWhenSaveIsCancelled)
{
    make_dirty();
    answer = MainWindow::CloseAnswer::Save;
    // An empty path plays the user cancelling the file dialog after choosing Save. The close must
    // then be refused, or the markups would be lost.
    dialogs->save_path.clear();
    EXPECT_FALSE(close_window());
    EXPECT_TRUE(state.is_dirty);

    dialogs->save_path = dir.filePath("ergebnis.png");
    EXPECT_TRUE(close_window());
    EXPECT_TRUE(state.is_dirty) << "a picture holds the markups flattened, not editable";
    EXPECT_TRUE(QFile::exists(dialogs->save_path));
}

TEST_F(WindowTest, UndoAwayFromTheSavedRevisionAsks)
{
    // Clearing the flag by hand makes the state with one arrow the saved one. Undo then leaves
    // that state, so the document counts as changed although undo stepped backwards.
    make_dirty();
    state.is_dirty = false; // as after a save
    state.undo();
    EXPECT_TRUE(state.is_dirty);
    // A new object after an undo starts another branch of history. Undoing it leads back to the
    // picture without the arrow, which still differs from the saved state, so closing has to ask.
    state.add_object(std::make_shared<ArrowObject>());
    state.undo();
    answer = MainWindow::CloseAnswer::Cancel;
    EXPECT_FALSE(close_window());
    EXPECT_EQ(close_questions, 1);
}

TEST_F(WindowTest, DragEnterAcceptsOnlyImageEndings)
{
    // None of these files is created, so the decision rests on names alone. The cases cover upper
    // case, a list in which one usable name is enough, and a name where .png is not the last
    // ending.
    struct Case
    {
        QStringList names;
        bool accepted;
    } cases[] = {
        { { "foto.JPG" }, true },        { { "bild.png" }, true },
        { { "a.gif", "b.jpeg" }, true }, { { "anim.gif" }, false },
        { { "bild.bmp" }, false },       { { "notiz.txt", "x.png.zip" }, false },
    };
    for (const Case &c : cases) {
        QStringList paths;
        for (const QString &n : c.names)
            paths << dir.filePath(n);
        std::unique_ptr<QMimeData> mime(urls_mime(paths));
        QDragEnterEvent event(
          QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Starting from refused means that an accepted result can only come from the handler.
        event.setAccepted(false);
        QApplication::sendEvent(window.get(), &event);
        EXPECT_EQ(event.isAccepted(), c.accepted) << c.names.join(",").toStdString();
    }
}

TEST_F(WindowTest, DropStopsAtFirstImageThatFails)
{
    // The drop lists a text name, a PNG name whose eight bytes are not a picture, and a real PNG.
    // One message and no loaded image show that the drop ended before the third.
    const QString broken = write_bytes("kaputt.png", "kein png");
    const QString good = write_png("gut.png");
    std::unique_ptr<QMimeData> mime(urls_mime({ dir.filePath("text.txt"), broken, good }));
    drag_and_drop(window.get(), mime.get());
    ASSERT_EQ(critical_titles, QStringList{ "Fehler beim Laden" });
    EXPECT_TRUE(critical_texts[0].startsWith(
      "Das hineingezogene Bild konnte nicht geladen werden. Möglicherweise ist das "
      "Dateiformat nicht unterstützt oder die Datei ist beschädigt.\n\nDetails: "));
    EXPECT_FALSE(state.has_image()) << "the later valid file is not tried";

    // The same good file loads when dropped alone, so its absence above was not its own fault. The
    // message count stays at the 1 from the first drop.
    std::unique_ptr<QMimeData> ok(urls_mime({ good }));
    drag_and_drop(window.get(), ok.get());
    EXPECT_EQ(state.image_path.value_or(""), good);
    EXPECT_EQ(critical_titles.size(), 1);
}

TEST_F(WindowTest, DroppedGifNamedPngIsRefusedAndKeepsDocument)
{
    // A valid 1 x 1 GIF under a PNG name: only the bytes decide, and they are not JPEG or PNG.
    const QString gif =
      write_bytes("foto.png",
                  QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0,\0\0\0\0\x01\0"
                             "\x01\0\0\x02\x02D\x01\0;",
                             35));
    // A document is open before the drop, so the checks below can tell a refused file from one
    // that replaced or cleared it. Both the size and the path must survive.
    state.load_image_from_memory(QImage(50, 50, QImage::Format_RGB888), "Vorher");
    std::unique_ptr<QMimeData> mime(urls_mime({ gif }));
    drag_and_drop(window.get(), mime.get());
    ASSERT_EQ(critical_titles, QStringList{ "Fehler beim Laden" });
    EXPECT_TRUE(critical_texts[0].contains("JPEG oder PNG erwartet"))
      << critical_texts[0].toStdString();
    EXPECT_EQ(state.original_image.size(), QSize(50, 50));
    EXPECT_EQ(state.image_path.value_or(""), "Vorher");
}

TEST_F(WindowTest, UndoButtonFollowsHistory)
{
    QPushButton *undo = window->top_toolbar->btn_undo;
    EXPECT_FALSE(undo->isEnabled());
    // Loading a picture is not an undoable step: the button stays disabled until an object is
    // added.
    state.load_image_from_memory(QImage(40, 40, QImage::Format_RGB888));
    EXPECT_FALSE(undo->isEnabled());
    state.add_object(std::make_shared<ArrowObject>());
    EXPECT_TRUE(undo->isEnabled());
    state.undo();
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(WindowTest, DeleteKeyRespectsTextFields)
{
    state.load_image_from_memory(QImage(200, 200, QImage::Format_RGB888));
    auto t = std::make_shared<TextObject>();
    t->text = "abc";
    state.add_object(t);

    // With a text field focused, Delete edits text instead of deleting the object.
    auto *field = window->sidebar->findChild<QPlainTextEdit *>();
    // A multi-line field is preferred and a single-line one is the fallback. The casts give both
    // branches of the conditional the same type.
    QWidget *editor = field ? static_cast<QWidget *>(field)
                            : static_cast<QWidget *>(window->sidebar->findChild<QLineEdit *>());
    ASSERT_TRUE(editor);
    editor->setFocus();
    // Lets pending focus changes take effect; the ASSERT after it makes sure the key press really
    // goes to a focused text field.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(state.objects.size(), 1u);

    window->view->setFocus();
    QApplication::processEvents();
    // Selected explicitly so that Delete has a target now that the view has the focus. The depth
    // is read afterwards, so exactly one new step belongs to the deletion.
    state.select_object(state.objects[0]);
    const size_t depth = state.undo_stack.size();
    QTest::keyClick(window->view, Qt::Key_Delete);
    EXPECT_TRUE(state.objects.empty());
    EXPECT_EQ(state.undo_stack.size(), depth + 1);
}

TEST_F(WindowTest, EscapeWithoutSelectionDoesNotNotify)
{
    int notified = 0;
    // Registered after the window is up, so notifications from building it are not counted.
    state.register_listener([&] { ++notified; });
    window->view->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(notified, 0);
}

TEST_F(WindowTest, ApplyCropOutsideCropToolDoesNothing)
{
    state.load_image_from_memory(QImage(300, 200, QImage::Format_RGB888));
    state.current_tool = "arrow";
    // The tool was assigned directly, so the listeners have to be told before the window is asked
    // to crop.
    state.notify_listeners();
    window->apply_crop();
    EXPECT_EQ(state.original_image.size(), QSize(300, 200));
    EXPECT_EQ(state.current_tool, "arrow");
}

TEST(WindowStyleSheet, PlaceholdersBecomeArrowPaths)
{
    QTemporaryDir dir;
    QFile qss(dir.filePath("style.qss"));
    ASSERT_TRUE(qss.open(QIODevice::WriteOnly));
    qss.write("QSpinBox::up-arrow { image: url(__UP_ARROW_PATH__); }\n"
              "QSpinBox::down-arrow { image: url(__DOWN_ARROW_PATH__); } /* __UP_ARROW_PATH__ */");
    // Closing flushes the text to disk before load_style_sheet reads it.
    qss.close();
    const QString text = MainWindow::load_style_sheet(dir.path());
    // The up arrow occurs twice, in the rule and in the trailing comment, so every occurrence must
    // be replaced and not just the first.
    EXPECT_EQ(text.count(dir.path() + "/icons/up_arrow.svg"), 2);
    EXPECT_EQ(text.count(dir.path() + "/icons/down_arrow.svg"), 1);
    EXPECT_FALSE(text.contains("__"));

    QTemporaryDir empty;
    EXPECT_TRUE(MainWindow::load_style_sheet(empty.path()).isEmpty());
}

TEST(WindowFont, ArialResolvesAtTheRequestedPixelSize)
{
    ProjectState state;
    MainWindow::Options options;
    options.start_update_timer = false;
    MainWindow window(state, std::move(options));
    for (int size : { 8, 36, 300 }) {
        const QFont f = window.get_font(size);
        EXPECT_EQ(f.pixelSize(), size);
        // QFontInfo describes the font that was actually matched, while QFont only repeats the
        // request. A fixed-pitch fallback would show up here.
        EXPECT_FALSE(QFontInfo(f).fixedPitch());
    }
}

TEST_F(WindowTest, ShortcutsWorkWhileThePanelTextFieldHasFocus)
{
    state.load_image_from_memory(QImage(200, 200, QImage::Format_RGB888));
    state.add_object(std::make_shared<TextObject>());
    auto *editor = window->sidebar->findChild<QPlainTextEdit *>();
    ASSERT_TRUE(editor);
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(state.selected_object);
}

TEST_F(WindowTest, CropButtonCropsToTheFrameAndReturnsToTheSelectTool)
{
    state.load_image_from_memory(QImage(300, 200, QImage::Format_RGB888));
    QAbstractButton *crop_tool = nullptr;
    for (QAbstractButton *b : window->sidebar->tool_button_group->buttons())
        if (b->text() == "Zuschneiden")
            crop_tool = b;
    ASSERT_TRUE(crop_tool);
    crop_tool->click();
    ASSERT_EQ(state.current_tool, "crop");
    CropGraphicsItem *frame = window->view->crop_item();
    ASSERT_TRUE(frame);
    // Corners in either order; the window normalises them.
    frame->x1 = 250;
    frame->y1 = 150;
    frame->x2 = 50;
    frame->y2 = 20;
    window->apply_crop();
    // Corners (250, 150) and (50, 20) give a width of 250 - 50 = 200 and a height of 150 - 20 =
    // 130.
    EXPECT_EQ(state.original_image.size(), QSize(200, 130));
    EXPECT_EQ(state.current_tool, "select");
    QApplication::processEvents();
    EXPECT_FALSE(window->view->crop_item());

    // A frame of 10 pixels is refused, but the tool still goes back.
    crop_tool->click();
    // Fetched again because the first frame went away with the crop; the old pointer must not be
    // used.
    frame = window->view->crop_item();
    ASSERT_TRUE(frame);
    frame->x1 = 0;
    frame->y1 = 0;
    frame->x2 = 10;
    frame->y2 = 100;
    const size_t depth = state.undo_stack.size();
    window->apply_crop();
    EXPECT_EQ(state.original_image.size(), QSize(200, 130));
    EXPECT_EQ(state.undo_stack.size(), depth);
    EXPECT_EQ(state.current_tool, "select");
}

TEST(WindowTranslations, QtDialogsSpeakGerman)
{
    // Installs the translators for the whole application; the lookups below go by context and
    // source text, so no dialog has to be opened.
    ASSERT_TRUE(MainWindow::install_qt_translations());
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
}

TEST_F(WindowTest, PressPickingAnObjectBesideItsShapeKeepsTheSelection)
{
    state.load_image_from_memory(QImage(400, 300, QImage::Format_RGB888));
    auto line = std::make_shared<LineObject>();
    line->x1 = 100;
    line->y1 = 150;
    line->x2 = 300;
    line->y2 = 150;
    line->width = 5;
    state.add_object(line);
    // With nothing selected beforehand, the selection checked at the end can only come from the
    // press.
    state.select_object(nullptr);
    state.current_tool = "arrow";
    state.notify_listeners();
    QWidget *vp = window->view->viewport();
    // Within the 12-pixel pick square of the line's band, but outside the band itself.
    QPoint p = window->view->mapFromScene(QPointF(200, 150));
    const double scale = window->view->transform().m11();
    // The first part follows the zoom, the 8 stays in view pixels. At scale 1 the press lands
    // ceil(6.5) + 8 = 15 pixels below the line's centre.
    p.ry() += int(std::ceil(6.5 * scale)) + 8;
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, p);
    EXPECT_TRUE(same_object(state.selected_object, line));
    // The arrow tool is active, so a press that missed the line could have begun a new arrow. The
    // count shows that it did not.
    EXPECT_EQ(state.objects.size(), 1u);
}
