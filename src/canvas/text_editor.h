#pragma once
// Editing a markup's text where it stands on the canvas: the caret, the selected range and
// what the keys do to them. It holds a copy of the text; the view hands every change to the
// state and brings the copy in line when the text changes elsewhere (the panel's field).

#include <QString>
#include <QTextCursor>
#include <QTextDocument>

class QKeyEvent;

namespace orvane {

class CanvasTextEditor
{
public:
    // What a key did.
    enum class KeyResult
    {
        Unused,   // not an editing key: it goes on to the canvas and the window
        Moved,    // caret or selection only
        Changed,  // the text changed: text() is the new one
        Finished, // Esc: editing ends
    };

    // Starts on `text` with all of it selected (typing replaces it), or the caret at the end.
    CanvasTextEditor(const QString &object_id, const QString &text, bool select_all);

    const QString &object_id() const { return object_id_; }
    QString text() const;
    int caret() const { return cursor_.position(); }
    int anchor() const { return cursor_.anchor(); }
    bool has_selection() const { return cursor_.hasSelection(); }

    // Whether the key is one editing uses: the canvas claims it before the window's
    // shortcuts and single-key tools see it.
    static bool uses_key(const QKeyEvent *event);
    KeyResult key(const QKeyEvent *event);
    // Text that an input method composed; false when nothing changed.
    bool insert(const QString &typed);

    // The caret to `position`, keeping the anchor with `extend` (a Shift click, a drag).
    void place_caret(int position, bool extend);
    // The word around `position` selected (a double-click).
    void select_word_at(int position);
    // Takes over a text changed elsewhere; the caret stays where it was as far as it can.
    void follow(const QString &text);

private:
    bool replace_selection(const QString &typed);

    QString object_id_;
    QTextDocument document_;
    QTextCursor cursor_;
};

} // namespace orvane
