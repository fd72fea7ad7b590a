/*
 * Exercises opening a picture file, pasting from and copying to the clipboard, and the Qt save
 * dialog. The fixture-based tests load a marked-up document into the shared state, script the
 * dialog, clipboard or focus, call the manager, and then inspect both the state and the recorded
 * messages. Those that expect the document to survive check its three objects, its path, its
 * picture or its dirty flag. The last test uses no fixture: it drives a real modal file dialog
 * from a timer queued before the call that blocks.
 */
#include "io_fixture.h"

#include "render/render_engine.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>
#include <QTimer>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Compared as a prefix only, because the text after "Details: " depends on the failure.
const QString LOAD_FAILED_PREFIX =
  QStringLiteral("Das Bild konnte nicht geladen werden. Möglicherweise ist das Dateiformat nicht "
                 "unterstützt oder die Datei ist beschädigt.\n\nDetails: ");

QClipboard &clipboard()
{
    return *QGuiApplication::clipboard();
}

class OpenImageTest : public DocumentTest
{
};

// The clipboard outlives a single test, so it is emptied before each one; otherwise an image left
// by an earlier copy could decide the next result.
class ClipboardTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        // This override hides the base set-up from the framework, so it has to be called
        // explicitly.
        DocumentTest::SetUp();
        clipboard().clear();
    }
};

} // namespace

TEST_F(OpenImageTest, LoadsChosenFileAsNewDocument)
{
    load_marked_up(state);
    const QString file = path(QStringLiteral("neu.png"));
    // PNG is lossless, which is what allows the exact picture comparison further down.
    ASSERT_TRUE(test_picture(64, 48).save(file));
    dialogs->open_answer = file;

    manager->open_image();

    // An assertion rather than an expectation, since the next checks index the first entry.
    ASSERT_EQ(dialogs->file_dialogs.size(), 1u);
    EXPECT_EQ(dialogs->file_dialogs[0].title, QStringLiteral("Bild öffnen"));
    EXPECT_EQ(
      dialogs->file_dialogs[0].filter,
      QStringLiteral("Bilder und Projekte (*.jpg *.jpeg *.png *.orvane);;Alle Dateien (*.*)"));
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(state.image_path, file);
    EXPECT_EQ(state.original_image, test_picture(64, 48));
    EXPECT_EQ(save_questions.size(), 1) << "unsaved markups are dropped only after asking";
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(state.is_dirty);
}

TEST_F(OpenImageTest, UndecodableFileKeepsDocument)
{
    load_marked_up(state);
    // QImage shares its data until written to, so this copy keeps the old pixels even if the
    // state's picture is replaced.
    const QImage before = state.original_image;
    const QString file = path(QStringLiteral("kaputt.jpg"));
    ASSERT_TRUE(write_file(file, "this is not a picture"));
    dialogs->open_answer = file;

    manager->open_image();

    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Critical);
    EXPECT_EQ(m.title, QStringLiteral("Fehler beim Laden"));
    EXPECT_TRUE(m.text.startsWith(LOAD_FAILED_PREFIX)) << m.text.toStdString();
    // Something must follow the prefix: an error without any detail fails here.
    EXPECT_GT(m.text.size(), LOAD_FAILED_PREFIX.size());
    EXPECT_EQ(state.original_image, before);
    EXPECT_EQ(state.objects.size(), 3u);
    EXPECT_TRUE(state.is_dirty);
}

TEST_F(OpenImageTest, CancelKeepsDocument)
{
    load_marked_up(state);
    // An empty path is what a cancelled file dialog returns.
    dialogs->open_answer.clear();
    manager->open_image();
    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(state.objects.size(), 3u);
    EXPECT_EQ(state.image_path, QStringLiteral("test"));
}

TEST_F(ClipboardTest, PasteWithOnlyTextShowsHintAndKeepsDocument)
{
    load_marked_up(state);
    clipboard().setText(QStringLiteral("nur Text"));

    manager->paste_image_from_clipboard();

    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Information);
    EXPECT_EQ(m.title, QStringLiteral("Hinweis"));
    EXPECT_EQ(m.text, QStringLiteral("Kein Bild in der Zwischenablage vorhanden."));
    EXPECT_EQ(state.objects.size(), 3u);
    EXPECT_EQ(state.image_path, QStringLiteral("test"));
}

TEST_F(ClipboardTest, PasteReplacesDocumentWithOpaqueCopy)
{
    load_marked_up(state);
    QImage pasted(40, 30, QImage::Format_ARGB32);
    pasted.fill(QColor(10, 200, 30, 255));
    // Gives the source a real need for an alpha channel, while the resulting document must be
    // RGB888, which has none.
    pasted.setPixelColor(5, 5, QColor(200, 100, 50, 0)); // fully transparent pixel
    clipboard().setImage(pasted);

    manager->paste_image_from_clipboard();

    EXPECT_TRUE(dialogs->messages.empty());
    EXPECT_EQ(state.image_path, QStringLiteral("Zwischenablage"));
    ASSERT_EQ(state.original_image.size(), QSize(40, 30));
    EXPECT_EQ(state.original_image.format(), QImage::Format_RGB888);
    EXPECT_EQ(state.original_image.pixelColor(0, 0), QColor(10, 200, 30));
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(state.is_dirty);
}

TEST_F(ClipboardTest, CopyPutsRenderedImageAndKeepsDirtyFlag)
{
    // Copying is not saving, so the flag must come out as it went in: a dirty document stays dirty
    // and a saved one stays saved.
    for (const bool dirty : { true, false }) {
        SCOPED_TRACE(dirty ? "dirty" : "saved");
        load_marked_up(state);
        state.is_dirty = dirty;
        // The second pass would otherwise still hold the first pass's message, and a single one is
        // expected.
        dialogs->messages.clear();
        QList<QVariantMap> maps;
        for (const ObjectPtr &o : state.objects)
            maps.append(o->to_field_map());
        const QImage expected =
          RenderEngine(test_font).draw_all_objects(state.original_image, maps);
        // If the markups changed no pixel, copying the bare picture would pass the comparison
        // below unnoticed.
        ASSERT_NE(expected, state.original_image);

        manager->copy_image_to_clipboard();

        // The clipboard may return another pixel format, so the image is brought to the renderer's
        // before comparing.
        EXPECT_EQ(clipboard().image().convertToFormat(QImage::Format_RGB888), expected);
        EXPECT_EQ(state.is_dirty, dirty);
        const ShownMessage m = only_message();
        EXPECT_EQ(m.kind, MessageKind::Information);
        EXPECT_EQ(m.title, QStringLiteral("Kopiert"));
        EXPECT_EQ(m.text,
                  QStringLiteral("Das bearbeitete Bild wurde in die Zwischenablage kopiert."));
    }
}

TEST_F(ClipboardTest, RenderFailureOnCopyLeavesClipboardAndDocument)
{
    // Replaces the renderer with one that throws; its text must reappear below the fixed sentence
    // in the error message.
    make_manager([](const QImage &, const QList<QVariantMap> &) -> QImage {
        throw DocumentError(QStringLiteral("Zeichenfehler"));
    });
    load_marked_up(state);
    clipboard().setText(QStringLiteral("vorher"));

    manager->copy_image_to_clipboard();

    EXPECT_EQ(clipboard().text(), QStringLiteral("vorher"));
    EXPECT_FALSE(clipboard().mimeData()->hasImage());
    EXPECT_TRUE(state.is_dirty);
    const ShownMessage m = only_message();
    EXPECT_EQ(m.kind, MessageKind::Critical);
    EXPECT_EQ(m.title, QStringLiteral("Fehler"));
    EXPECT_EQ(m.text,
              QStringLiteral("Bild konnte nicht in die Zwischenablage kopiert werden:\n"
                             "Zeichenfehler"));
}

TEST_F(ClipboardTest, ShortcutCopiesNothingWhileTextEntryHasFocus)
{
    // Checks that subclasses count as text entries too, which an exact type comparison would miss.
    class NoteField : public QLineEdit
    {
    };
    QLineEdit line;
    NoteField derived_line;
    QPlainTextEdit plain;
    QTextEdit rich;
    QTextBrowser browser; // derived from QTextEdit
    QSpinBox spin;        // its focus goes to the inner line edit
    QPushButton button;
    const struct
    {
        const char *what;
        QWidget *focus;
        bool copies;
    } cases[] = {
        { "line edit", &line, false },
        { "derived line edit", &derived_line, false },
        { "plain-text editor", &plain, false },
        { "rich-text editor", &rich, false },
        { "text browser", &browser, false },
        { "spin box editor", spin.findChild<QLineEdit *>(), false },
        { "button", &button, true },
        { "nothing", nullptr, true },
    };
    // A null here would silently turn the spin box row into the "nothing" row, which expects a
    // copy.
    ASSERT_NE(spin.findChild<QLineEdit *>(), nullptr);
    load_marked_up(state);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row: after the button row the clipboard holds an image, and the
        // "nothing" row would then pass without copying.
        clipboard().setText(QStringLiteral("markierter Text"));
        dialogs->messages.clear();
        host.focus = c.focus;

        manager->copy_image_to_clipboard_from_shortcut();

        EXPECT_EQ(clipboard().mimeData()->hasImage(), c.copies);
        EXPECT_EQ(dialogs->messages.size(), c.copies ? 1u : 0u);
        if (!c.copies) {
            EXPECT_EQ(clipboard().text(), QStringLiteral("markierter Text"));
        }
    }
}

TEST_F(ClipboardTest, ToolbarCopyIgnoresFocus)
{
    QPlainTextEdit editor;
    // The same kind of focus that stops the shortcut must not stop this direct call.
    host.focus = &editor;
    load_marked_up(state);
    manager->copy_image_to_clipboard();
    EXPECT_TRUE(clipboard().mimeData()->hasImage());
}

TEST(QtSaveDialog, TypedNameGetsEndingOfSelectedFilter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Assertions inside the lambda leave only the lambda, so this flag tells the test body whether
    // the dialog was really filled in.
    bool answered = false;
    // Fill in and accept the modal dialog once it is up.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bild speichern unter"));
        dialog->setDirectory(dir.path());
        dialog->selectNameFilter(QStringLiteral("PNG Bild (*.png)"));
        // Selecting a filter from code does not announce it as a user's choice would, so the
        // signal is sent by hand.
        emit dialog->filterSelected(QStringLiteral("PNG Bild (*.png)"));
        dialog->selectFile(QStringLiteral("bild"));
        answered = true;
        // The slot is protected in QFileDialog, hence the call by name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QtDocumentDialogs dialogs;
    const SaveFileChoice choice =
      dialogs.get_save_file_name(nullptr,
                                 QStringLiteral("Bild speichern unter"),
                                 QStringLiteral("JPEG Bild (*.jpg);;PNG Bild (*.png)"));
    ASSERT_TRUE(answered);
    // The typed "bild" becomes "bild.png" from the chosen filter, although the JPEG filter comes
    // first in the list.
    EXPECT_EQ(choice.path, dir.filePath(QStringLiteral("bild.png")));
    EXPECT_EQ(choice.selected_filter, QStringLiteral("PNG Bild (*.png)"));
}
