#pragma once
// Proposed redactions from the search for secrets, outside the document: a canvas overlay
// that draws each proposal as a dashed box with its category and takes a click on one as
// its acceptance, and the panel group with the command and the list of proposals.

#include <QGraphicsObject>
#include <QGroupBox>
#include <QRect>
#include <QString>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace orvane {

struct SecretProposal
{
    QRect box;     // picture pixels
    QString label; // the category as the user reads it
};

// Drawn above every markup; the window takes a press on a proposal's box as its acceptance
// (proposal_at) before the canvas's tools see it. Never part of an output: it paints only into a
// view's viewport, so a render of the scene (the PDF) leaves it out, and the raster outputs never
// see the scene.
class SecretProposalsItem : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit SecretProposalsItem(QGraphicsItem *parent = nullptr);

    void set_proposals(std::vector<SecretProposal> proposals);
    const std::vector<SecretProposal> &proposals() const { return proposals_; }
    // The proposal under a scene point, or -1.
    int proposal_at(QPointF scene_point) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    std::vector<SecretProposal> proposals_;
    QRectF bounds_;
};

// The panel group: "Geheimnisse finden", "Text kopieren", the list of proposals, accept or reject
// the one chosen in the list, and "Alle schwärzen".
class SecretsPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit SecretsPanel(QWidget *parent = nullptr);

    void set_proposals(const std::vector<SecretProposal> &proposals);

    QPushButton *btn_find = nullptr;
    QPushButton *btn_copy_text = nullptr;
    QListWidget *list = nullptr;
    QPushButton *btn_accept = nullptr;
    QPushButton *btn_reject = nullptr;
    QPushButton *btn_accept_all = nullptr;
    QLabel *status = nullptr;

signals:
    void find_requested();
    void copy_text_requested();
    void accept_requested(int index);
    void reject_requested(int index);
    void accept_all_requested();

private:
    void update_buttons();
};

} // namespace orvane
