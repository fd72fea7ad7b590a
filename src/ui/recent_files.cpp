/*
 * Keeps a list of file paths under one settings key and mirrors it in a submenu. The settings hold
 * the only copy: files() syncs and filters it on each read, while add, remove and clear end in
 * store, which writes, syncs and rebuilds the menu. Choosing an entry only emits a signal; opening
 * the file is left to the receiver.
 */
#include "ui/recent_files.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace orvane {

namespace {

const QString KEY = QStringLiteral("recent_files");

} // namespace

RecentFiles::RecentFiles(const QString &settings_file, QObject *parent)
  : QObject(parent)
  , settings_(settings_file.isEmpty()
                ? std::make_unique<QSettings>(QSettings::NativeFormat,
                                              QSettings::UserScope,
                                              QStringLiteral("Orvane"),
                                              QStringLiteral("Orvane"))
                : std::make_unique<QSettings>(settings_file, QSettings::IniFormat))
{
    menu_ = new QMenu(tr("Zuletzt geöffnet"));
    connect(menu_, &QMenu::aboutToShow, this, &RecentFiles::rebuild_menu);
    rebuild_menu();
}

RecentFiles::~RecentFiles()
{
    // The menu may sit in another menu that is destroyed first; it is ours either way.
    delete menu_;
}

QStringList RecentFiles::files() const
{
    // Picks up what another running instance has written, since add and remove build on this list.
    settings_->sync();
    QStringList list;
    // Stored values are not taken as they stand: empty paths and repeats are skipped, and nothing
    // is added past MAX_ENTRIES.
    for (const QString &path : settings_->value(KEY).toStringList())
        if (!path.isEmpty() && !list.contains(path) && list.size() < MAX_ENTRIES)
            list << path;
    return list;
}

void RecentFiles::store(const QStringList &files)
{
    settings_->setValue(KEY, files);
    settings_->sync();
    rebuild_menu();
}

void RecentFiles::add(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList list = files();
    // Removing before prepending moves a known path to the front. A new path on a full list makes
    // 11 entries, and the oldest drops off.
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > MAX_ENTRIES)
        list.removeLast();
    store(list);
}

void RecentFiles::remove(const QString &path)
{
    QStringList list = files();
    // Matches the stored text exactly; unlike add, nothing is made absolute here.
    list.removeAll(path);
    store(list);
}

void RecentFiles::clear()
{
    store({});
}

void RecentFiles::rebuild_menu()
{
    // Deletes the actions the menu owns along with their connections, so repeated rebuilds do not
    // pile up handlers.
    menu_->clear();
    const QStringList list = files();
    if (list.isEmpty()) {
        menu_->addAction(tr("(keine)"))->setEnabled(false);
        return;
    }
    for (const QString &path : list) {
        const QFileInfo info(path);
        QAction *action =
          menu_->addAction(QStringLiteral("%1  —  %2")
                             .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
        action->setData(path);
        // Gone files stay visible so the user sees why, but cannot be chosen.
        action->setEnabled(info.isFile());
        connect(action, &QAction::triggered, this, [this, path] {
            if (!QFileInfo(path).isFile()) {
                remove(path);
                emit missing_file_chosen(path);
                return;
            }
            emit open_requested(path);
        });
    }
    menu_->addSeparator();
    connect(menu_->addAction(tr("Liste leeren")), &QAction::triggered, this, &RecentFiles::clear);
}

} // namespace orvane
