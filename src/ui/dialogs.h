#pragma once
// The symbol catalog dialog: every symbol of the catalog, with search and categories. Run
// modally by the panel; ends accepted with selected_symbol_id set, or rejected.

#include "ui/symbol_catalog.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

class QGridLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QWidget;

namespace orvane {

class SymbolCatalogDialog : public QDialog
{
    Q_OBJECT
public:
    // `base_dir` is the program directory that holds icons/symbols.json and icons/symbols/.
    explicit SymbolCatalogDialog(const QString &base_dir, QWidget *parent = nullptr);

    QString base_dir;
    std::vector<SymbolEntry> symbols;
    std::optional<QString> selected_symbol_id;

    QLineEdit *search_entry = nullptr;
    QListWidget *cat_list = nullptr;
    QScrollArea *scroll_area = nullptr;
    QWidget *grid_widget = nullptr;
    QGridLayout *grid_layout = nullptr;
    QPushButton *btn_select = nullptr;
    QPushButton *btn_cancel = nullptr;

    void setup_ui();
    void load_symbols();
    void populate_categories();
    void filter_symbols();
    void on_symbol_clicked(const SymbolEntry &entry);
    void accept_selection();
};

} // namespace orvane
