#include "io/document_host.h"
#include "io/document_manager.h"

#include <QFileDialog>
#include <QMessageBox>

namespace orvane {

QString QtDocumentDialogs::get_open_file_name(QWidget *parent,
                                              const QString &title,
                                              const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

SaveFileChoice QtDocumentDialogs::get_save_file_name(QWidget *parent,
                                                     const QString &title,
                                                     const QString &filter)
{
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds the chosen filter's ending itself, so its overwrite question is asked
    // for the name that is really written.
    const auto set_suffix = [&dialog](const QString &name_filter) {
        dialog.setDefaultSuffix(filter_ending(name_filter).mid(1));
    };
    set_suffix(filter.section(QStringLiteral(";;"), 0, 0));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, set_suffix);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return {};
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
