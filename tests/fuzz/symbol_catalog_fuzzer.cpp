// Catalog text through the reader and the catalog dialog: build it, search, pick every
// category, click a symbol and accept.
#include "fuzz_support.h"

#include "ui/dialogs.h"
#include "ui/symbol_catalog.h"

#include <QLineEdit>
#include <QListWidget>

using namespace orvane;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start_application(argc, argv);
    // Two pictures the catalog can name; every other id has none.
    const QString dir = fuzz::scratch_dir();
    fuzz::write_file(symbol_svg_path(dir, QStringLiteral("check")),
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
                     "<path d=\"M1 5 L4 8 L9 2\" stroke=\"#e0e0e6\" fill=\"none\"/></svg>");
    fuzz::write_file(symbol_svg_path(dir, QStringLiteral("broken")), "<svg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString dir = fuzz::scratch_dir();
    if (!fuzz::write_file(symbol_catalog_path(dir), fuzz::bytes_of(data, size)))
        return 0;

    const SymbolCatalog catalog = read_symbol_catalog(dir);
    const QHash<QString, QString> labels = read_symbol_labels(dir);
    for (const SymbolEntry &e : catalog.entries)
        (void)label_from_id(e.id);
    (void)labels;

    // The dialog draws one button per symbol; keep the widget count bounded.
    if (catalog.entries.size() > 200)
        return 0;
    SymbolCatalogDialog dialog(dir);
    if (!catalog.entries.empty()) {
        dialog.search_entry->setText(catalog.entries.front().label.left(3));
        dialog.search_entry->setText(QString());
    }
    for (int row = 0; row < dialog.cat_list->count(); ++row)
        dialog.cat_list->setCurrentRow(row);
    if (!dialog.symbols.empty()) {
        dialog.on_symbol_clicked(dialog.symbols.back());
        dialog.accept_selection();
        if (!dialog.selected_symbol_id)
            __builtin_trap();
    }
    return 0;
}
