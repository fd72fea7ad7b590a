// Program entry: one application object, one document state, one main window.
#include "app/main_window.h"
#include "model/project_state.h"
#include "ui/fonts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orvane::install_font_substitutions();
    orvane::install_application_font();
    orvane::MainWindow::install_qt_translations();
    orvane::configure_image_limits();
    orvane::ProjectState state;
    orvane::MainWindow window(state);
    window.show();
    return app.exec();
}
