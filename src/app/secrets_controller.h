#pragma once
// "Geheimnisse finden" and "Text kopieren" in the window: reads the picture's text off the
// GUI thread (progress box, cancellable, the window stays usable), shows the findings as
// proposals over the canvas and in the panel, and turns accepted ones into ordinary redaction
// objects through the state. Neither the proposals nor the text read enter the document.

#include "ocr/secret_finder.h"
#include "ui/secret_proposals.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QProgressDialog;

namespace orvane {

class MainWindow;

class SecretsController : public QObject
{
    Q_OBJECT
public:
    explicit SecretsController(MainWindow &window);
    ~SecretsController() override;

    SecretsPanel *panel = nullptr;
    // The overlay in the canvas scene; made again when a new picture cleared the scene.
    SecretProposalsItem *overlay();

    // Starts the search (the menu entry, the panel's button, Ctrl+Shift+G).
    void find_secrets();
    // Reads the text inside the selected box-like object or the crop frame to the clipboard.
    void copy_text();
    bool running() const { return static_cast<bool>(worker_); }

    void accept(int index);
    void reject(int index);
    void accept_all();
    const std::vector<SecretFinding> &findings() const { return findings_; }

    // Replaces the boxes (tests; the German texts stay the same).
    std::function<void(const QString &title, const QString &text)> show_warning;
    std::function<void(const QString &title, const QString &text)> show_information;

protected:
    // A left press on a proposal accepts it, before the canvas's tools see the press.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The search ended: with findings, none, cancelled or failed.
    void search_finished();
    void text_copied(const QString &text);

private:
    using Work = std::function<void(const QImage &image,
                                    std::atomic<bool> &cancel,
                                    const std::function<void(double)> &progress)>;
    void start(const QString &label, const QImage &image, Work work, std::function<void()> done);
    void finish_worker();
    void show_findings(std::vector<SecretFinding> findings);
    void on_state_changed();
    // The box the text copy reads: the selected rectangle-like object's or the crop frame's.
    QRect text_area() const;

    MainWindow &window_;
    QPointer<SecretProposalsItem> overlay_;
    std::vector<SecretFinding> findings_;
    qint64 image_key_ = 0; // the picture the findings belong to
    std::unique_ptr<std::thread> worker_;
    std::atomic<bool> cancel_{ false };
    QPointer<QProgressDialog> progress_;
    std::function<void()> done_;
    QString failure_;
};

} // namespace orvane
