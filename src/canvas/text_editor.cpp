/*
 * Edits one object's text in a QTextDocument through a cursor, without a text widget. Key events
 * are matched first against the caret motions, then against the editing commands, and last as
 * typed characters; the result tells the caller whether the text changed, only the caret or
 * selection was concerned, editing ended, or the key was not used. Typing, pasting and direct
 * insertion all pass through one routine that replaces the selection and keeps the length limit.
 * Texts set from outside replace the document as a whole.
 */
#include "canvas/text_editor.h"

#include "model/field_rules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

#include <algorithm>
#include <iterator>

namespace orvane {

namespace {

// The caret keys, as the platform binds them.
struct Motion
{
    QKeySequence::StandardKey key;
    QTextCursor::MoveOperation operation;
    // MoveAnchor drops the selection and KeepAnchor extends it from where it began.
    QTextCursor::MoveMode mode;
};

// The line start and end keys use block operations: a block runs from one line break to the next,
// even where it is wrapped over several lines on display.
constexpr Motion MOTIONS[] = {
    { QKeySequence::MoveToNextChar, QTextCursor::Right, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToPreviousChar, QTextCursor::Left, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToNextWord, QTextCursor::NextWord, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToPreviousWord, QTextCursor::PreviousWord, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToStartOfLine, QTextCursor::StartOfBlock, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToEndOfLine, QTextCursor::EndOfBlock, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToNextLine, QTextCursor::Down, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToPreviousLine, QTextCursor::Up, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToStartOfDocument, QTextCursor::Start, QTextCursor::MoveAnchor },
    { QKeySequence::MoveToEndOfDocument, QTextCursor::End, QTextCursor::MoveAnchor },
    { QKeySequence::SelectNextChar, QTextCursor::Right, QTextCursor::KeepAnchor },
    { QKeySequence::SelectPreviousChar, QTextCursor::Left, QTextCursor::KeepAnchor },
    { QKeySequence::SelectNextWord, QTextCursor::NextWord, QTextCursor::KeepAnchor },
    { QKeySequence::SelectPreviousWord, QTextCursor::PreviousWord, QTextCursor::KeepAnchor },
    { QKeySequence::SelectStartOfLine, QTextCursor::StartOfBlock, QTextCursor::KeepAnchor },
    { QKeySequence::SelectEndOfLine, QTextCursor::EndOfBlock, QTextCursor::KeepAnchor },
    { QKeySequence::SelectNextLine, QTextCursor::Down, QTextCursor::KeepAnchor },
    { QKeySequence::SelectPreviousLine, QTextCursor::Up, QTextCursor::KeepAnchor },
    { QKeySequence::SelectStartOfDocument, QTextCursor::Start, QTextCursor::KeepAnchor },
    { QKeySequence::SelectEndOfDocument, QTextCursor::End, QTextCursor::KeepAnchor },
};

// Keys that change the text or the clipboard.
constexpr QKeySequence::StandardKey EDITS[] = {
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Cut,
    QKeySequence::Paste,
    QKeySequence::Delete,
    QKeySequence::Backspace,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::InsertLineSeparator,
    QKeySequence::InsertParagraphSeparator,
};

// Typed characters: text without Ctrl (AltGr, which some systems report as Ctrl+Alt, types).
bool is_typing(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Ctrl+Q is refused as a shortcut, but Ctrl+Alt+Q, which yields @ on a German keyboard,
    // passes.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return false;
    if (mods & Qt::MetaModifier)
        return false;
    // Control characters do not count as typing: Return and Tab carry text too, but Return is
    // handled as a line break command and Tab stays unused.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}

bool matches(const QKeyEvent *event, QKeySequence::StandardKey key)
{
    return event->matches(key);
}

QString plain(QString text)
{
    // The document's paragraph separators and the clipboard's Windows line ends are the
    // record's line breaks.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // Pairs go before single carriage returns: the other way round "a\r\nb" would become "a\n\nb",
    // with an empty line too many.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

CanvasTextEditor::CanvasTextEditor(const QString &object_id, const QString &text, bool select_all)
  : object_id_(object_id)
{
    document_.setUndoRedoEnabled(false);
    document_.setPlainText(text);
    cursor_ = QTextCursor(&document_);
    // The caret starts behind the last character. With select_all the anchor stays there and the
    // caret moves to the start, so the first typed character replaces the whole text.
    cursor_.movePosition(QTextCursor::End);
    if (select_all)
        cursor_.movePosition(QTextCursor::Start, QTextCursor::KeepAnchor);
}

QString CanvasTextEditor::text() const
{
    return document_.toPlainText();
}

// Tells beforehand, without touching a document, whether key() would act on the event. Both go by
// the same tests, so a new branch in key() needs its counterpart here or in the tables.
bool CanvasTextEditor::uses_key(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Backspace || is_typing(event))
        return true;
    for (const Motion &m : MOTIONS)
        if (matches(event, m.key))
            return true;
    return std::any_of(
      std::begin(EDITS), std::end(EDITS), [event](auto key) { return matches(event, key); });
}

CanvasTextEditor::KeyResult CanvasTextEditor::key(const QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return KeyResult::Finished;
    for (const Motion &m : MOTIONS) {
        if (matches(event, m.key)) {
            cursor_.movePosition(m.operation, m.mode);
            return KeyResult::Moved;
        }
    }
    // Taken after the motions, which cannot change the text, and compared at the end to tell an
    // edit from a key that had no effect.
    const QString before = text();
    if (matches(event, QKeySequence::SelectAll)) {
        cursor_.select(QTextCursor::Document);
        return KeyResult::Moved;
    }
    if (matches(event, QKeySequence::Copy) || matches(event, QKeySequence::Cut)) {
        // With nothing selected the clipboard keeps its content. The selected text separates
        // paragraphs with U+2029, which plain() turns into line breaks for other programs.
        if (cursor_.hasSelection())
            QGuiApplication::clipboard()->setText(plain(cursor_.selectedText()));
        // Copying leaves text and caret alone; Moved here only says that the key was used.
        if (matches(event, QKeySequence::Copy))
            return KeyResult::Moved;
        cursor_.removeSelectedText();
    } else if (matches(event, QKeySequence::Paste)) {
        replace_selection(plain(QGuiApplication::clipboard()->text()));
    } else if (matches(event, QKeySequence::DeleteStartOfWord) ||
               matches(event, QKeySequence::DeleteEndOfWord)) {
        // An existing selection is deleted as it is; only without one is the stretch to the word
        // boundary selected first.
        if (!cursor_.hasSelection())
            cursor_.movePosition(matches(event, QKeySequence::DeleteStartOfWord)
                                   ? QTextCursor::PreviousWord
                                   : QTextCursor::NextWord,
                                 QTextCursor::KeepAnchor);
        cursor_.removeSelectedText();
    } else if (matches(event, QKeySequence::Delete)) {
        cursor_.deleteChar();
    } else if (event->key() == Qt::Key_Backspace) {
        // Tested by key code, so Backspace with other modifiers, such as Shift, lands here too.
        // The word deletion above must be tested first, or Ctrl+Backspace would remove a single
        // character where it is bound to that.
        cursor_.deletePreviousChar();
    } else if (matches(event, QKeySequence::InsertParagraphSeparator) ||
               matches(event, QKeySequence::InsertLineSeparator)) {
        replace_selection(QStringLiteral("\n"));
    } else if (is_typing(event)) {
        replace_selection(event->text());
    } else {
        return KeyResult::Unused;
    }
    // Delete at the end of the text, or pasting a copy of the selection over itself, leaves the
    // text equal and counts as Moved.
    return text() == before ? KeyResult::Moved : KeyResult::Changed;
}

bool CanvasTextEditor::insert(const QString &typed)
{
    return replace_selection(plain(typed));
}

// Puts the typed text in place of the selection, or at the caret if there is none. The document
// counts one character more than its text, hence the minus 1: with 10 characters, 4 of them
// selected, kept is 11 - 1 - 4 = 6, and a limit of 8 would let 2 new ones in. False means nothing
// was inserted or removed.
bool CanvasTextEditor::replace_selection(const QString &typed)
{
    // A record holds at most MAX_TEXT_LENGTH characters: what goes beyond is cut off.
    const int kept =
      int(document_.characterCount()) - 1 - (cursor_.selectionEnd() - cursor_.selectionStart());
    QString part = typed.left(std::max<qsizetype>(0, MAX_TEXT_LENGTH - kept));
    // The cut may fall inside a surrogate pair; its first half alone is no valid character, so it
    // goes as well.
    if (!part.isEmpty() && part.back().isHighSurrogate())
        part.chop(1);
    // An empty part still goes on when there is a selection, because inserting it deletes the
    // selected text.
    if (part.isEmpty() && !cursor_.hasSelection())
        return false;
    cursor_.insertText(part);
    return true;
}

void CanvasTextEditor::place_caret(int position, bool extend)
{
    // The last valid position is behind the last character: "abc" allows 0 to 3, so 9 becomes 3,
    // and an empty text allows only 0.
    position = std::clamp(position, 0, int(document_.characterCount()) - 1);
    cursor_.setPosition(position, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
}

void CanvasTextEditor::select_word_at(int position)
{
    // Drops any earlier selection and clamps the position before the word is looked up there.
    place_caret(position, false);
    cursor_.select(QTextCursor::WordUnderCursor);
}

// Takes over a text changed elsewhere. An equal text returns early, which keeps the selection;
// otherwise the selection is lost and the caret keeps its index as far as the new text reaches, so
// caret 8 lands at 3 in "abc".
void CanvasTextEditor::follow(const QString &text)
{
    if (text == this->text())
        return;
    const int caret = cursor_.position();
    document_.setPlainText(text);
    cursor_ = QTextCursor(&document_);
    place_caret(caret, false);
}

} // namespace orvane
