// Copying and saving one item of a document: its bytes (offset up to offset
// + header length + content length of the bytes the engine read) as hex,
// base64 or PEM text or its SHA-1 or SHA-256 fingerprint on the clipboard,
// its part of the dump, or its bytes
// to a DER or PEM file. What went wrong is said through statusMessage.
#pragma once

#include <QObject>
#include <QString>

#include "model/dump_store.h"

class QMenu;
class QWidget;

namespace varnel {
class Document;
}

class ItemActions : public QObject {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    // sha1, sha256: the fingerprint of the item's encoding, "AB:CD:...".
    enum class CopyFormat { hex, base64, pem, dumpText, sha1, sha256 };

    explicit ItemActions(const varnel::Document &document, QObject *parent = nullptr);

    // False, with a statusMessage, when the bytes are not all there or too
    // many for the clipboard, or the file cannot be written.
    bool copyItem(NodeId node, CopyFormat format);
    bool saveItem(NodeId node, const QString &path, bool pem);
    // Asks for the file first.
    void saveItemAs(NodeId node, bool pem, QWidget *dialogParent);

    // Adds the copy and save entries for the node to a menu.
    void addToMenu(QMenu *menu, NodeId node, QWidget *dialogParent);

  signals:
    // A line for the status bar (copy refused, file saved...).
    void statusMessage(const QString &text);

  private:
    bool valid(NodeId node) const;

    const varnel::Document &document_;
};
