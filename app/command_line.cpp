#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "model/print_text.h"

#ifndef VARNEL_VERSION
#define VARNEL_VERSION "unknown"
#endif

const QStringList kOwnProcessOptions = {
    QStringLiteral("help"),       QStringLiteral("version"), QStringLiteral("new-window"),
    QStringLiteral("screenshot"), QStringLiteral("print"),   QStringLiteral("asn1"),
};

namespace {

const QString kDescription = QStringLiteral(
    "Viewer for ASN.1 data in BER/DER: certificates, keys, requests, CRLs, CMS, PKCS#12.\n"
    "Each FILE (DER/BER, PEM with any number of blocks, bare base64 or hex text) opens\n"
    "in a document window of its own; --print lists it on standard output instead.\n"
    "While a viewer runs on the same display, `varnel FILE` opens the files in that\n"
    "viewer's window and raises it; --new-window starts a viewer of its own instead.");

QList<QCommandLineOption> ViewerOptions() {
    return {
        QCommandLineOption(QStringLiteral("new-window"),
                           QStringLiteral("Open the files in a new viewer, not in a running one.")),
        QCommandLineOption(QStringLiteral("print"),
                           QStringLiteral("Print what the viewer shows of each FILE to standard "
                                          "output, without a window, and exit: 0 when clean, 1 "
                                          "when the data has errors, 2 when a file cannot be "
                                          "shown.")),
        QCommandLineOption(QStringLiteral("encapsulated"),
                           QStringLiteral("With --print: decode data encapsulated in BIT STRING "
                                          "and OCTET STRING items, as the menu switch does.")),
        QCommandLineOption(QStringLiteral("screenshot"),
                           QStringLiteral("Open the files, save a picture of the main window as "
                                          "PNG to <png> and quit."),
                           QStringLiteral("png")),
        QCommandLineOption(QStringLiteral("asn1"),
                           QStringLiteral("Read an ASN.1 module of your own (may be given more "
                                          "than once): its types name the items they fit, in "
                                          "the windows of this run or with --print."),
                           QStringLiteral("FILE")),
        QCommandLineOption(QStringLiteral("lang"),
                           QStringLiteral("Window language for this run: zh (Chinese, the "
                                          "default) or en (English)."),
                           QStringLiteral("zh|en")),
    };
}

// The long name of an option as the parser reports it (short or long).
QString LongName(const QString &given) {
    if (given == QLatin1String("h") || given == QLatin1String("?") ||
        given == QLatin1String("help-all"))
        return QStringLiteral("help");
    if (given == QLatin1String("v")) return QStringLiteral("version");
    return given;
}

bool AsksForHelpOrVersion(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--") return false;
        if (arg == "-h" || arg == "--help" || arg == "-?" || arg == "--help-all" || arg == "-v" ||
            arg == "--version" || arg == "--print")
            return true;
    }
    return false;
}

}  // namespace

bool CommandLine::handsOver() const {
    for (const QString &name : options)
        if (kOwnProcessOptions.contains(name)) return false;
    return true;
}

void DeclareOptions(QCommandLineParser &parser) {
    parser.setApplicationDescription(kDescription);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(ViewerOptions());
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Files to open."),
                                 QStringLiteral("[FILE...]"));
}

std::optional<int> AnswerWithoutWindows(int argc, char **argv) {
    if (!AsksForHelpOrVersion(argc, argv)) return std::nullopt;
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNEL_VERSION));
    QCommandLineParser parser;
    DeclareOptions(parser);
    if (!parser.parse(core.arguments())) {
        std::fprintf(stderr, "varnel: %s\nTry 'varnel --help'.\n", qPrintable(parser.errorText()));
        // For --print, 1 means errors in the data: a usage mistake is a failure to show.
        return core.arguments().contains(QStringLiteral("--print")) ? 2 : 1;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("varnel %s\n", VARNEL_VERSION);
        return 0;
    }
    if (parser.isSet(QStringLiteral("print"))) {
        const QStringList files = parser.positionalArguments();
        if (files.isEmpty()) {
            std::fprintf(stderr, "varnel: --print needs at least one FILE\n");
            return 2;
        }
        return varnel::print_files(files, parser.isSet(QStringLiteral("encapsulated")), stdout,
                                   stderr, parser.values(QStringLiteral("asn1")));
    }
    return std::nullopt;  // "-h" was the value of another option
}

CommandLine ParseCommandLine(const QStringList &arguments, QString *error) {
    QCommandLineParser parser;
    DeclareOptions(parser);
    CommandLine line;
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return line;
    }
    for (const QString &given : parser.optionNames()) {
        const QString name = LongName(given);
        if (!line.options.contains(name)) line.options << name;
    }
    line.screenshot = parser.value(QStringLiteral("screenshot"));
    line.language = parser.value(QStringLiteral("lang"));
    for (const QString &file : parser.values(QStringLiteral("asn1")))
        line.definitions << QFileInfo(file).absoluteFilePath();
    for (const QString &file : parser.positionalArguments())
        line.files << QFileInfo(file).absoluteFilePath();
    return line;
}
