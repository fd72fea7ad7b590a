// "Geheimnisse finden" and "Text kopieren" on the real window, driven by keys and clicks: the
// search runs off the GUI thread, proposals are dashed boxes outside the document that a
// click turns into a redaction, "Alle schwärzen" is one history step, and no output shows
// a proposal.
#include "app/secrets_controller.h"
#include "samples/quality.h"
#include "samples/sample_screenshot.h"
#include "ui/toolbar.h"
#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace orvane;
using namespace orvane::samples;

namespace {

class SecretsWindow : public test::ShownWindow
{
protected:
    // Built anew for each test and holding two secrets, one mail address and one IBAN, which is
    // where the counts of 2 below come from.
    SampleScreenshot shot = make_small_sample();

    SecretsController &secrets() { return *window->secrets; }

    // Ctrl+Shift+G, then the search's end, with the event loop running meanwhile.
    void find_by_shortcut()
    {
        // Has to exist before the key press, or a search that ends during the key press would go
        // uncounted.
        QSignalSpy finished(&secrets(), &SecretsController::search_finished);
        // The last search's progress box may have taken the activation.
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        // Shows that the shortcut reached the controller: the search is either under way or
        // already over. A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(secrets().running() || finished.count() == 1);
        // The count is looked at first because wait() reacts only to a new signal; after a search
        // that has already ended it would sit out the full 60 seconds and fail.
        ASSERT_TRUE(finished.count() == 1 || finished.wait(60'000));
    }

    int redactions() const
    {
        return int(
          std::count_if(state.objects.begin(), state.objects.end(), [](const ObjectPtr &o) {
              return o->type() == QLatin1String(RedactionObject::TYPE);
          }));
    }
};

TEST_F(SecretsWindow, ShortcutProposesBoxesAndAClickAcceptsOne)
{
    show_picture(shot.image);
    find_by_shortcut();
    const auto &proposals = secrets().overlay()->proposals();
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_TRUE(state.objects.empty()); // proposals are not in the document
    EXPECT_TRUE(secrets().panel->isVisible());
    EXPECT_EQ(secrets().panel->list->count(), 2);
    QStringList labels;
    for (const SecretProposal &p : proposals)
        labels << p.label;
    EXPECT_TRUE(labels.contains(QStringLiteral("E-Mail")));
    EXPECT_TRUE(labels.contains(QStringLiteral("IBAN")));

    // Copied before the click, since accepting takes this proposal out of the overlay's list and
    // the box is compared again afterwards.
    const QRect box = proposals[0].box;
    click_on(box.center().x(), box.center().y());
    ASSERT_EQ(redactions(), 1);
    const auto *redaction = geometry_of<BoxGeometry>(state.objects[0].get());
    // The redaction has to cover exactly the proposed box, with no pixel lost between the
    // overlay's coordinates and the document's.
    EXPECT_EQ(redaction->box().to_qrect(), box);
    EXPECT_EQ(secrets().overlay()->proposals().size(), 1u);
    EXPECT_EQ(secrets().panel->list->count(), 1);
}

TEST_F(SecretsWindow, AllBlackedOutInOneHistoryStepAndRejectedOnesGo)
{
    show_picture(shot.image);
    find_by_shortcut();
    ASSERT_EQ(secrets().panel->list->count(), 2);
    // Reject works on the list's current row, so a row is made current first.
    secrets().panel->list->setCurrentRow(0);
    QTest::mouseClick(secrets().panel->btn_reject, Qt::LeftButton);
    EXPECT_EQ(secrets().panel->list->count(), 1);
    EXPECT_TRUE(state.objects.empty());

    // A rejection is not remembered: a new search proposes both secrets again, so the list goes
    // from 1 back to 2.
    find_by_shortcut();
    ASSERT_EQ(secrets().panel->list->count(), 2);
    QTest::mouseClick(secrets().panel->btn_accept_all, Qt::LeftButton);
    EXPECT_EQ(redactions(), 2);
    EXPECT_TRUE(secrets().overlay()->proposals().empty());
    // One undo has to take the count from 2 to 0; with a history step per box it would stop at 1.
    window->undo();
    EXPECT_EQ(redactions(), 0);
    window->redo();
    EXPECT_EQ(redactions(), 2);
}

TEST_F(SecretsWindow, ProposalsAreInNoRenderOfTheScene)
{
    show_picture(shot.image);
    find_by_shortcut();
    ASSERT_FALSE(secrets().overlay()->proposals().empty());
    // The scene as the PDF export renders it: the picture only, no orange frame or label.
    QImage page(shot.image.size(), QImage::Format_RGB32);
    // The page has the picture's size and the whole picture is rendered onto it, so scene and page
    // coordinates match one to one and the proposal's box can be used on the page as it is.
    page.fill(Qt::white);
    QPainter painter(&page);
    window->scene()->render(&painter, QRectF(page.rect()), QRectF(shot.image.rect()));
    painter.end();
    const QRect box = secrets().overlay()->proposals()[0].box;
    // Half way up the left edge, a spot on the line where a frame around the box would run.
    const QColor edge = page.pixelColor(box.left(), box.center().y());
    // A range instead of one colour, so that a shade blended with the picture counts as well;
    // (255, 140, 0), for example, lies inside it and would fail.
    EXPECT_FALSE(edge.red() > 200 && edge.green() > 100 && edge.green() < 180 && edge.blue() < 60);
    EXPECT_EQ(page.pixelColor(box.left(), box.top() - 4),
              shot.image.pixelColor(box.left(), box.top() - 4));
}

TEST_F(SecretsWindow, MenuEntryAndPanelButtonStartTheSearch)
{
    show_picture(shot.image);
    QSignalSpy finished(&secrets(), &SecretsController::search_finished);
    QAction *entry = nullptr;
    for (QAction *a : window->top_toolbar->menu->actions())
        if (a->text() == QStringLiteral("Geheimnisse finden"))
            entry = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+G")));
    entry->trigger();
    // This wait needs a signal sent after trigger() has returned, so it also shows that the menu
    // entry does not block until the search is done.
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(secrets().overlay()->proposals().size(), 2u);

    // The redaction tool's panel shows the command.
    QTest::keyClick(window->view->viewport(), Qt::Key_X);
    // Index 0 both times: once the first proposal is gone, the second one has moved into its
    // place.
    secrets().reject(0);
    secrets().reject(0);
    // With no proposals left, it is the chosen redaction tool that keeps the panel, and with it
    // the search button, on show.
    EXPECT_TRUE(secrets().panel->isVisible());
    QTest::mouseClick(secrets().panel->btn_find, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(60'000));
    EXPECT_EQ(secrets().overlay()->proposals().size(), 2u);
}

TEST_F(SecretsWindow, CopyTextByShortcutAndPanelButtonReadsTheSelectedRectangle)
{
    show_picture(shot.image);
    QStringList told;
    // Collects the hints in a list the test can read. The lambda holds a reference to that list,
    // so it must not be called once the test body has ended.
    secrets().show_information = [&](const QString &, const QString &text) { told << text; };
    QApplication::setActiveWindow(window.get());
    // Nothing to read from yet: a hint, no reading.
    EXPECT_FALSE(secrets().panel->btn_copy_text->isEnabled());
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Wählen Sie zuerst ein Rechteck")))
      << told[0].toStdString();
    EXPECT_FALSE(secrets().running());

    auto frame = std::make_shared<RectangleObject>();
    // Placed over the IBAN's line and clear of the mail address, which the two text checks below
    // depend on.
    frame->set_box(CornerRect{ 0, 36, 420, 70 });
    // Adding the object is enough to show the panel and enable its button; the test makes no
    // separate selection.
    state.add_object(frame);
    EXPECT_TRUE(secrets().panel->isVisible());
    EXPECT_TRUE(secrets().panel->btn_copy_text->isEnabled());
    QSignalSpy copied(&secrets(), &SecretsController::text_copied);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(copied.wait(60'000));
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("IBAN"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Mail"))); // outside the rectangle

    // Emptied again, so that the same text can only have come from the button and not be left over
    // from the shortcut.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(secrets().panel->btn_copy_text, Qt::LeftButton);
    ASSERT_TRUE(copied.wait(60'000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

} // namespace
