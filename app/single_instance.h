// One viewer per user and display. `varnel FILE` while a viewer runs hands
// the files to it through a local socket and ends; the running viewer opens
// them and comes to the front. The socket lives in the user's runtime
// directory ($XDG_RUNTIME_DIR) and is named for the user and the display; a
// socket left behind by a viewer that crashed is detected and replaced.
//
// Protocol: the client sends one frame, a 4-byte big-endian length and that
// many bytes of JSON {"files": [absolute paths]}; the viewer answers "ok\n"
// once it has taken the files, before it opens them.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket for this user and display: a path in the runtime directory
    // on Unix, a pipe name elsewhere. Needs the application object.
    static QString ServerName();

    enum class Start {
        handedOver,  // a running viewer took the files: this process is done
        serving,     // none ran: this process is the viewer and takes later files
        alone,       // a viewer is there but did not answer: run without serving
    };
    // Hands `files` (absolute paths, possibly none) to the running viewer of
    // this user and display, or becomes that viewer.
    Start HandOverOrServe(const QStringList &files);

    // From now on files handed over are opened with `open`, one call per file
    // in order, and `window` is raised afterwards.
    void Serve(QWidget *window, std::function<void(const QString &)> open);

    // Longest frame accepted, in bytes.
    static constexpr qint64 kMaxFrame = 1 << 20;

  private:
    enum class Send { taken, noServer, refused, noAnswer };
    static Send SendFiles(const QString &name, const QStringList &files);
    bool Listen(const QString &name, bool replaceStale);
    void OnNewConnection();
    void OnReadyRead(QLocalSocket *socket);
    void Deliver(const QStringList &files);

    QLocalServer server_;
    QPointer<QWidget> window_;
    std::function<void(const QString &)> open_;
    QList<QStringList> pending_;  // handed over before Serve()
};
