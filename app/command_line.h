// The viewer's command line: its options, --help and --version, and which
// invocations go to a viewer that is already running.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

struct CommandLine {
    QStringList files;        // the files named, as absolute paths, in order
    QString screenshot;       // --screenshot <png>: save a picture of the window and quit
    QStringList options;      // names of the options given (long names)
    QString language;         // --lang en|zh: the window language for this run
    QStringList definitions;  // --asn1 FILE...: ASN.1 modules for this run, absolute paths

    // True when this process may hand its files to a running viewer (and
    // serve later ones itself): no option that keeps a process to itself.
    bool handsOver() const;
};

// Options after which a process keeps to itself: it neither hands its files
// over to a running viewer nor takes any over. An option added here later
// (a console mode, say) needs nothing else to keep out of the hand-over.
extern const QStringList kOwnProcessOptions;

// Declares every option and the positional files.
void DeclareOptions(QCommandLineParser &parser);

// Answers --help, --version and --print before any window system is
// touched, so that they work without a display. Returns the exit status when the command line
// asked for one of them, nothing otherwise. Call before QApplication exists.
std::optional<int> AnswerWithoutWindows(int argc, char **argv);

// Parses the arguments of the running application (after Qt removed its own
// options). A mistake (unknown option, missing value) is described in *error.
CommandLine ParseCommandLine(const QStringList &arguments, QString *error);
