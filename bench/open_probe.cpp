// A fresh program start that opens one file, as `orvane FILE` does, and ends as soon as the
// window has painted the picture: the process the open benchmark times from outside.
// Usage: orvane_open_probe FILE
#include "app/main_window.h"
#include "app/translations.h"
#include "canvas/graphics_view.h"
#include "io/document_work.h"
#include "model/image_load.h"
#include "model/project_state.h"
#include "ui/fonts.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process once a paint of the canvas with the picture has been done.
class FirstPicture : public QObject
{
public:
    explicit FirstPicture(const orvane::ProjectState &state)
      : state_(state)
    {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && state_.has_image())
            QTimer::singleShot(0, [] { std::_Exit(0); });
        return false;
    }

private:
    const orvane::ProjectState &state_;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_open_probe FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The start of the program's main(), without the settings of a user.
    orvane::install_translations(orvane::language_for(QLocale::system()));
    orvane::install_font_substitutions();
    orvane::install_application_font();
    orvane::configure_image_limits();
    orvane::read_image_ahead(QString::fromLocal8Bit(argv[1]));
    orvane::ProjectState state;
    orvane::MainWindow::Options options;
    options.start_update_timer = false;
    orvane::MainWindow window(state, std::move(options));
    FirstPicture first(state);
    window.view->viewport()->installEventFilter(&first);
    window.resize(1600, 1000);
    window.show();
    if (!window.open_path(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    app.exec();
    return 3; // only the first picture ends it well
}
