// The command-line forms of "Geheimnisse finden": the findings as JSON lines, and an export
// with every finding blacked out. Neither ever prints the text read.
#include "app/command_line.h"

#include "io/document_work.h"
#include "model/project_state.h"
#include "ocr/secret_finder.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <cstdio>

namespace orvane {

namespace {

// Errors go to stderr, so stdout carries nothing but the JSON lines and can be piped on.
void print_error(const QString &text)
{
    std::fprintf(stderr, "orvane: %s\n", qPrintable(text));
}

// The findings of the state's picture; raises with the German reason when the recognition
// data are missing.
std::vector<SecretFinding> findings_of(const ProjectState &state)
{
    // Throwing instead of returning an empty list keeps "could not search" apart from "nothing
    // found".
    if (const QString problem = text_recognition_problem(); !problem.isEmpty())
        throw std::runtime_error(problem.toStdString());
    return find_secrets_in_image(state.original_image);
}

} // namespace

// Loads the file into a state of its own, then prints one JSON object per finding. Returns 1 when
// loading or searching throws, with the reason on stderr, and 0 otherwise, even with no findings:
// only the output tells the two apart.
int run_find_secrets(const QString &file)
{
    ProjectState state;
    QWidget parent;
    try {
        load_document_file_in_background(state, &parent, file);
    } catch (const std::exception &e) {
        print_error(QCoreApplication::translate(
                      "orvane::CommandLine", "Die Datei konnte nicht geöffnet werden. Details: %1")
                      .arg(QString::fromUtf8(e.what())));
        return 1;
    }
    try {
        for (const SecretFinding &f : findings_of(state)) {
            const QJsonObject line{
                { QStringLiteral("category"), QLatin1String(category_key(f.category)) },
                { QStringLiteral("label"), category_label(f.category) },
                { QStringLiteral("x"), f.box.x() },
                { QStringLiteral("y"), f.box.y() },
                { QStringLiteral("width"), f.box.width() },
                { QStringLiteral("height"), f.box.height() },
            };
            // Compact JSON has no line breaks, so each finding takes exactly one line.
            std::fprintf(
              stdout, "%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
        }
    } catch (const std::exception &e) {
        print_error(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

// The callback turns the findings of the state it is given into redactions and adds them in one
// call. It catches nothing itself, so an error from findings_of passes up into run_export.
int run_redact_secrets(const QString &file, const QString &out)
{
    return run_export(file, out, [](ProjectState &state) {
        std::vector<ObjectPtr> redactions;
        for (const SecretFinding &f : findings_of(state)) {
            auto redaction = std::make_shared<RedactionObject>();
            // QRect::right() is the last pixel inside, while the corners are edges: a box at x 10
            // with width 5 has right() 14 and needs the edge 15.
            redaction->set_box(
              CornerRect{ f.box.left(), f.box.top(), f.box.right() + 1, f.box.bottom() + 1 });
            redactions.push_back(redaction);
        }
        state.add_objects(redactions);
    });
}

} // namespace orvane
