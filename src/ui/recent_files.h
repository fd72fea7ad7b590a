#pragma once
// "Zuletzt geöffnet": the last documents opened or saved as a project, newest first, kept
// between runs in the user's settings. The list fills a menu; files that are gone show
// greyed out, and one that vanished while the menu was open is dropped on use.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QMenu;
class QSettings;

namespace orvane {

class RecentFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_ENTRIES = 10;

    // `settings_file` empty: the user's Orvane settings; otherwise an INI file (tests).
    explicit RecentFiles(const QString &settings_file = {}, QObject *parent = nullptr);
    ~RecentFiles() override;

    QStringList files() const;
    // Puts the path first (absolute, once) and keeps at most MAX_ENTRIES.
    void add(const QString &path);
    void remove(const QString &path);
    void clear();

    // The submenu "Zuletzt geöffnet"; rebuilt each time it opens.
    QMenu *menu() const { return menu_; }
    void rebuild_menu();

signals:
    // An entry whose file exists was chosen.
    void open_requested(const QString &path);
    // An entry whose file is gone was chosen; it has been removed from the list.
    void missing_file_chosen(const QString &path);

private:
    void store(const QStringList &files);

    std::unique_ptr<QSettings> settings_;
    QMenu *menu_ = nullptr;
};

} // namespace orvane
