#pragma once
// The file dialogs' memory between runs: the last folder of the open dialog and of the save
// dialogs, and the file name a save suggests for the opened image ("foto.jpg" ->
// "foto_markiert.jpg").

#include <QString>

#include <optional>

namespace orvane {

// `ending` with its dot (".jpg"); a document without a path suggests "bild_markiert", one
// from memory with a file-like name (a screen shot) that name with the ending, a project
// saved as a project its own name.
QString suggested_save_name(const std::optional<QString> &source, const QString &ending);

// The folder the open dialog starts in: the last one used, else the pictures folder.
QString remembered_open_folder();
void remember_open_path(const QString &path);

// The folder the save dialogs start in: the last one saved to, else the opened image's
// folder, else the open dialog's.
QString remembered_save_folder(const std::optional<QString> &source);
void remember_save_path(const QString &path);

} // namespace orvane
