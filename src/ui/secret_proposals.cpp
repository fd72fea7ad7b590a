/*
 * Shows proposed redactions in two places: as boxes painted over the scene and as rows in a panel
 * group. A proposal is known only by its index, which proposal_at returns and the panel's signals
 * carry, so the overlay and the panel must be given the same proposals in the same order. Each
 * set_proposals replaces everything shown before. Nothing here alters the picture; a decision only
 * leaves as an index or a signal.
 */
#include "ui/secret_proposals.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionGraphicsItem>
#include <QVBoxLayout>

namespace orvane {

namespace {

const QColor PROPOSAL_COLOR(0xff, 0x8c, 0x00);

// The tag stands on the box's top edge, flush with its left side. With a font height of 14 and a
// box top at 100, it covers 84 to 100.
QRectF label_rect(const SecretProposal &p, const QFontMetricsF &fm)
{
    const qreal w = fm.horizontalAdvance(p.label) + 8;
    const qreal h = fm.height() + 2;
    return QRectF(p.box.left(), p.box.top() - h, w, h);
}

QFont label_font(qreal scale)
{
    QFont f;
    // Dividing by the zoom cancels it on screen: at zoom 2 the font is 6 units high and shows as
    // 12 pixels. The floor of 0.01 avoids a division by zero, and the minimum of 1 is needed
    // because Qt rejects a pixel size of 0, which zoom 20 would give.
    f.setPixelSize(std::max(1, int(12 / std::max(scale, 0.01))));
    return f;
}

} // namespace

SecretProposalsItem::SecretProposalsItem(QGraphicsItem *parent)
  : QGraphicsObject(parent)
{
    setZValue(1e6);
    // Mouse presses pass through to the items below; hits are found through proposal_at instead.
    setAcceptedMouseButtons(Qt::NoButton);
}

void SecretProposalsItem::set_proposals(std::vector<SecretProposal> proposals)
{
    // Must come before bounds_ changes, so that the scene still knows the old area to repaint and
    // reindex.
    prepareGeometryChange();
    proposals_ = std::move(proposals);
    bounds_ = QRectF();
    // The extra room is for the outline and the tag, which lies outside the box. A box at (100,
    // 100) of 50 by 20 gives bounds from (96, 60) to (550, 124). Without proposals the bounds stay
    // empty.
    for (const SecretProposal &p : proposals_)
        bounds_ |= QRectF(p.box).adjusted(-4, -40, 400, 4);
    update();
}

int SecretProposalsItem::proposal_at(QPointF scene_point) const
{
    const QPointF p = mapFromScene(scene_point);
    // Runs backwards because later proposals are painted over earlier ones, so the topmost box
    // wins where two overlap. The box counts as one unit larger on each side. Testing before the
    // decrement lets the unsigned index end at 0 and copes with an empty list.
    for (size_t i = proposals_.size(); i-- > 0;)
        if (QRectF(proposals_[i].box).adjusted(-1, -1, 1, 1).contains(p))
            return int(i);
    return -1;
}

QRectF SecretProposalsItem::boundingRect() const
{
    return bounds_;
}

QPainterPath SecretProposalsItem::shape() const
{
    QPainterPath path;
    for (const SecretProposal &p : proposals_)
        path.addRect(QRectF(p.box));
    return path;
}

void SecretProposalsItem::paint(QPainter *painter,
                                const QStyleOptionGraphicsItem *option,
                                QWidget *widget)
{
    if (!widget)
        return; // a render of the scene for output, not the screen
    // Line and label keep their screen size at any zoom.
    const qreal scale = option->levelOfDetailFromTransform(painter->worldTransform());
    QPen pen(PROPOSAL_COLOR, 2 / std::max(scale, 0.01), Qt::DashLine);
    const QFont font = label_font(scale);
    const QFontMetricsF fm(font);
    painter->setFont(font);
    for (const SecretProposal &p : proposals_) {
        painter->setPen(pen);
        painter->setBrush(QColor(255, 140, 0, 40));
        painter->drawRect(QRectF(p.box));
        const QRectF tag = label_rect(p, fm);
        painter->setPen(Qt::NoPen);
        painter->setBrush(PROPOSAL_COLOR);
        painter->drawRect(tag);
        painter->setPen(Qt::black);
        painter->drawText(tag, Qt::AlignCenter, p.label);
    }
}

SecretsPanel::SecretsPanel(QWidget *parent)
  : QGroupBox(tr("Geheimnisse"), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    btn_find = new QPushButton(tr("Geheimnisse finden"), this);
    btn_find->setToolTip(tr("Sucht E-Mail-Adressen, Telefonnummern, IBANs, Kartennummern, "
                            "IP-Adressen und Schlüssel im Bild und schlägt Schwärzungen vor "
                            "(Strg+Umschalt+G)"));
    layout->addWidget(btn_find);
    btn_copy_text = new QPushButton(tr("Text kopieren"), this);
    btn_copy_text->setToolTip(tr("Kopiert den Text im ausgewählten Rechteck oder im "
                                 "Zuschneide-Rahmen in die Zwischenablage (Strg+Umschalt+C)"));
    layout->addWidget(btn_copy_text);
    status = new QLabel(this);
    status->setWordWrap(true);
    layout->addWidget(status);
    list = new QListWidget(this);
    list->setAccessibleName(tr("Vorschläge"));
    list->setMaximumHeight(160);
    layout->addWidget(list);
    auto *row = new QHBoxLayout;
    btn_accept = new QPushButton(tr("Schwärzen"), this);
    btn_reject = new QPushButton(tr("Verwerfen"), this);
    row->addWidget(btn_accept);
    row->addWidget(btn_reject);
    layout->addLayout(row);
    btn_accept_all = new QPushButton(tr("Alle schwärzen"), this);
    layout->addWidget(btn_accept_all);

    connect(btn_find, &QPushButton::clicked, this, &SecretsPanel::find_requested);
    connect(btn_copy_text, &QPushButton::clicked, this, &SecretsPanel::copy_text_requested);
    connect(btn_accept, &QPushButton::clicked, this, [this] {
        // Without a current row the list reports -1, which must not go out as an index.
        if (list->currentRow() >= 0)
            emit accept_requested(list->currentRow());
    });
    connect(btn_reject, &QPushButton::clicked, this, [this] {
        if (list->currentRow() >= 0)
            emit reject_requested(list->currentRow());
    });
    connect(btn_accept_all, &QPushButton::clicked, this, &SecretsPanel::accept_all_requested);
    connect(list, &QListWidget::currentRowChanged, this, &SecretsPanel::update_buttons);
    set_proposals({});
}

void SecretsPanel::set_proposals(const std::vector<SecretProposal> &proposals)
{
    // Read before clear(), which resets the current row to -1.
    const int row = list->currentRow();
    list->clear();
    for (const SecretProposal &p : proposals)
        list->addItem(tr("%1 bei %2, %3").arg(p.label).arg(p.box.x()).arg(p.box.y()));
    // Keeps the user's place: if row 2 of three was accepted, the two left over select row 1, and
    // -1 becomes 0. The check for an empty list is needed because std::clamp requires its upper
    // bound not to lie below the lower.
    if (!proposals.empty())
        list->setCurrentRow(std::clamp(row, 0, int(proposals.size()) - 1));
    list->setVisible(!proposals.empty());
    // Called directly because clearing an already empty list changes no row and so sends no
    // signal, as on the constructor's first call.
    update_buttons();
}

void SecretsPanel::update_buttons()
{
    const bool any = list->count() > 0;
    btn_accept->setVisible(any);
    btn_reject->setVisible(any);
    btn_accept_all->setVisible(any);
    btn_accept->setEnabled(list->currentRow() >= 0);
    btn_reject->setEnabled(list->currentRow() >= 0);
}

} // namespace orvane
