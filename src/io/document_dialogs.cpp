/*
 * Asks the user for file names and shows message boxes, blocking until each dialog closes. Both
 * file dialogs start from a folder kept in the settings and store the new one only after a file
 * was chosen, so a cancel changes nothing. A save also takes the document's current path, which
 * steers the preselected filter, the start folder and the suggested name.
 */
#include "io/dialog_memory.h"
#include "io/document_host.h"
#include "io/document_manager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace orvane {

QString QtDocumentDialogs::get_open_file_name(QWidget *parent,
                                              const QString &title,
                                              const QString &filter)
{
    const QString path =
      QFileDialog::getOpenFileName(parent, title, remembered_open_folder(), filter);
    // A cancelled dialog gives an empty path, which must not overwrite the remembered folder.
    if (!path.isEmpty())
        remember_open_path(path);
    return path;
}

SaveFileChoice QtDocumentDialogs::get_save_file_name(QWidget *parent,
                                                     const QString &title,
                                                     const QString &filter)
{
    // Calling an empty std::function would throw, so without a callback the document counts as
    // having no path.
    const std::optional<QString> source = document_path ? document_path() : std::nullopt;
    QString first_filter = filter.section(QStringLiteral(";;"), 0, 0);
    // An opened PNG suggests a PNG again.
    if (source) {
        // "foto.PNG" gives "(*.png)", which "PNG Bild (*.png)" ends with; a filter listing several
        // patterns does not match, and the first one stays.
        const QString own =
          QStringLiteral("(*.") + QFileInfo(*source).suffix().toLower() + QLatin1Char(')');
        for (const QString &candidate : filter.split(QStringLiteral(";;"))) {
            if (candidate.endsWith(own))
                first_filter = candidate;
        }
    }
    const QString start = remembered_save_folder(source) + QLatin1Char('/') +
                          suggested_save_name(source, filter_ending(first_filter));
    QFileDialog dialog(parent, title, start, filter);
    dialog.selectNameFilter(first_filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the chosen filter's ending itself, so its overwrite question is asked
    // for the name that is really written.
    const auto set_suffix = [&dialog](const QString &name_filter) {
        // mid(1) drops the ending's dot: ".png" becomes "png".
        dialog.setDefaultSuffix(filter_ending(name_filter).mid(1));
    };
    // filterSelected reports only later choices by the user, so the preselected filter's suffix is
    // set here.
    set_suffix(first_filter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, set_suffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return {};
    remember_save_path(files.first());
    return { files.first(), dialog.selectedNameFilter() };
}

void QtDocumentDialogs::show_message(QWidget *parent,
                                     MessageKind kind,
                                     const QString &title,
                                     const QString &text)
{
    switch (kind) {
        case MessageKind::Warning:
            QMessageBox::warning(parent, title, text);
            break;
        case MessageKind::Information:
            QMessageBox::information(parent, title, text);
            break;
        case MessageKind::Critical:
            QMessageBox::critical(parent, title, text);
            break;
    }
}

} // namespace orvane
