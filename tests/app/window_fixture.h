#pragma once
// A shown main window over a fresh state whose save dialog answers with a chosen path, with
// helpers that drive the canvas with real mouse and key events at scene positions.

#include "app/main_window.h"
#include "canvas/graphics_view.h"
#include "ui/sidebar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>

#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include <memory>

namespace orvane::test {

// The page of a PDF at 300 dpi (one picture pixel per page pixel).
inline QImage rasterised_pdf(const QString &pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess cairo;
    cairo.start(QStringLiteral("pdftocairo"),
                { QStringLiteral("-png"),
                  QStringLiteral("-r"),
                  QStringLiteral("300"),
                  QStringLiteral("-singlefile"),
                  pdf,
                  prefix });
    EXPECT_TRUE(cairo.waitForFinished(30000));
    EXPECT_EQ(cairo.exitCode(), 0) << cairo.readAllStandardError().toStdString();
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB888);
}

struct SavingDialogs : DocumentDialogs
{
    QString save_path;
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { save_path, QStringLiteral("PNG Bild (*.png)") };
    }
    void show_message(QWidget *, MessageKind, const QString &, const QString &) override {}
};

// A plain white picture, the usual ground for window tests.
inline QImage white_picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::white);
    return img;
}

class ShownWindow : public ::testing::Test
{
protected:
    ProjectState state;
    SavingDialogs *dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir dir;

    void SetUp() override
    {
        MainWindow::Options options;
        options.start_update_timer = false;
        auto scripted = std::make_unique<SavingDialogs>();
        dialogs = scripted.get();
        options.document_dialogs = std::move(scripted);
        window = std::make_unique<MainWindow>(state, std::move(options));
        // A picture coming into an open document opens as a new one unless a test says.
        window->document_manager->ask_picture_question = [] { return PictureAnswer::NewDocument; };
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    // Loads the picture and shows it at 1:1 around its middle.
    void show_picture(const QImage &picture)
    {
        state.load_image_from_memory(picture);
        window->view->setTransform(QTransform());
        window->view->centerOn(picture.width() / 2.0, picture.height() / 2.0);
    }

    // The window active, a white 400 × 300 picture at 1:1, the keyboard on the canvas.
    void start_on_white_picture()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        show_picture(white_picture(400, 300));
        window->view->setFocus();
        QApplication::processEvents();
    }

    // The panel's choice list for a field.
    QComboBox *choice(const char *field) const
    {
        for (const auto &[name, combo] : window->sidebar->choice_combos)
            if (name == QLatin1String(field))
                return combo;
        ADD_FAILURE() << "no panel row for " << field;
        return nullptr;
    }

    QWidget *vp() const { return window->view->viewport(); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // A key pressed where the keyboard is, as a user's key would be.
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(focused(), k, m); }
    QPoint at(double x, double y) const { return window->view->mapFromScene(QPointF(x, y)); }

    void click_on(double x, double y, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(vp(), button, Qt::NoModifier, at(x, y));
    }

    // Press, a move to every point in turn, release at the last one.
    void drag_through(const std::vector<QPointF> &points, Qt::KeyboardModifiers keys = {})
    {
        QTest::mousePress(vp(), Qt::LeftButton, keys, at(points.front().x(), points.front().y()));
        for (size_t i = 1; i < points.size(); ++i) {
            QMouseEvent move(QEvent::MouseMove,
                             QPointF(at(points[i].x(), points[i].y())),
                             vp()->mapToGlobal(QPointF(at(points[i].x(), points[i].y()))),
                             Qt::NoButton,
                             Qt::LeftButton,
                             keys);
            QApplication::sendEvent(vp(), &move);
        }
        QTest::mouseRelease(vp(), Qt::LeftButton, keys, at(points.back().x(), points.back().y()));
    }

    void keys(const char *sequence)
    {
        QTest::keySequence(window.get(), QKeySequence(QString::fromLatin1(sequence)));
    }

    // Clicks the tool palette's entry with this label.
    void choose_tool(const QString &label)
    {
        for (QAbstractButton *b : window->sidebar->tool_button_group->buttons())
            if (b->text() == label) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no tool " << label.toStdString();
    }

    QAbstractButton *tool_button(const QString &label) const
    {
        for (QAbstractButton *b : window->sidebar->tool_button_group->buttons())
            if (b->text() == label)
                return b;
        return nullptr;
    }

    // Saves through the window's save command (PNG or JPEG by the ending) and reads it back.
    QImage save_as(const QString &name)
    {
        dialogs->save_path = dir.filePath(name);
        QFile::remove(dialogs->save_path);
        window->save_image();
        const QImage saved(dialogs->save_path);
        EXPECT_FALSE(saved.isNull()) << name.toStdString();
        return saved.convertToFormat(QImage::Format_RGB888);
    }

    // Saves a PDF through the window's command; gives its path.
    QString save_pdf(const QString &name)
    {
        dialogs->save_path = dir.filePath(name);
        QFile::remove(dialogs->save_path);
        window->save_pdf();
        EXPECT_TRUE(QFile::exists(dialogs->save_path));
        return dialogs->save_path;
    }
};

// Each channel of `a` within `tolerance` of `b`'s.
inline bool colours_within(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace orvane::test
