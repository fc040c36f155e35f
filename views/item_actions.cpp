#include "views/item_actions.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/hex_text.h"
#include "model/item_export.h"
#include "model/meanings.h"
#include "model/value_preview.h"

ItemActions::ItemActions(const varnel::Document &document, QObject *parent)
    : QObject(parent), document_(document) {}

bool ItemActions::valid(NodeId node) const {
    return node != varnel::DumpStore::kNoNode && node < document_.store().size();
}

bool ItemActions::copyItem(NodeId node, CopyFormat format) {
    if (!valid(node)) return false;
    const varnel::DumpStore &store = document_.store();
    const varnel::ItemBytes item = varnel::item_bytes(store, node, document_.bytes());
    if (format == CopyFormat::dumpText) {
        if (item.end - item.begin > hex::kMaxClipboardBytes) {
            emit statusMessage(tr("该项过大，无法复制到剪贴板，请另存为文件"));
            return false;
        }
        QGuiApplication::clipboard()->setText(
            varnel::dump_text_to_qstring(varnel::dump_text_of_subtree(store, node)));
        return true;
    }
    if (!item.complete) {
        emit statusMessage(tr("该项的字节超出了数据末尾，无法复制"));
        return false;
    }
    if (item.bytes.size() > hex::kMaxClipboardBytes) {
        emit statusMessage(tr("该项过大，无法复制到剪贴板，请另存为文件"));
        return false;
    }
    std::string text;
    switch (format) {
        case CopyFormat::hex:
            text = varnel::to_hex_text(item.bytes);
            break;
        case CopyFormat::base64:
            text = varnel::to_base64(item.bytes);
            break;
        case CopyFormat::pem:
            text = varnel::to_pem(item.bytes, varnel::pem_label_for(store, node));
            break;
        case CopyFormat::sha1:
        case CopyFormat::sha256:
            QGuiApplication::clipboard()->setText(varnel::fingerprint(
                item.bytes, format == CopyFormat::sha1 ? QCryptographicHash::Sha1
                                                       : QCryptographicHash::Sha256));
            return true;
        case CopyFormat::dumpText:
            break;
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    return true;
}

bool ItemActions::saveItem(NodeId node, const QString &path, bool pem) {
    if (!valid(node)) return false;
    const varnel::DumpStore &store = document_.store();
    const varnel::ItemBytes item = varnel::item_bytes(store, node, document_.bytes());
    if (!item.complete) {
        emit statusMessage(tr("该项的字节超出了数据末尾，无法保存"));
        return false;
    }
    const std::string text =
        pem ? varnel::to_pem(item.bytes, varnel::pem_label_for(store, node)) : std::string();
    const std::string_view out = pem ? std::string_view(text) : item.bytes;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.flush()) {
        emit statusMessage(tr("无法写入文件：%1").arg(path));
        return false;
    }
    file.close();
    emit statusMessage(tr("已保存 %1 字节到 %2").arg(out.size()).arg(path));
    return true;
}

void ItemActions::saveItemAs(NodeId node, bool pem, QWidget *dialogParent) {
    if (!valid(node)) return;
    const QString suggested = QStringLiteral("item-%1.%2")
                                  .arg(varnel::offset_text(document_.store().record(node)),
                                       pem ? QStringLiteral("pem") : QStringLiteral("der"));
    const QString path = QFileDialog::getSaveFileName(
        dialogParent, pem ? tr("另存为 PEM") : tr("另存为 DER"), suggested,
        pem ? tr("PEM 文件 (*.pem);;所有文件 (*)") : tr("DER 文件 (*.der);;所有文件 (*)"));
    if (!path.isEmpty()) saveItem(node, path, pem);
}

void ItemActions::addToMenu(QMenu *menu, NodeId node, QWidget *dialogParent) {
    const bool ok = valid(node);
    const varnel::ItemBytes item =
        ok ? varnel::item_bytes(document_.store(), node, document_.bytes()) : varnel::ItemBytes{};
    const bool complete = ok && item.complete;
    // Larger items cannot go to the clipboard: their copy entries say why.
    const bool tooLarge = item.end - item.begin > hex::kMaxClipboardBytes;
    const QString why =
        tr("该项超过 %1 MB，无法复制到剪贴板；请另存为文件").arg(hex::kMaxClipboardBytes >> 20);
    auto add = [&](const QString &text, bool enabled, auto &&slot) {
        menu->addAction(text, this, slot)->setEnabled(enabled);
    };
    auto addCopy = [&](const QString &text, bool enabled, auto &&slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setEnabled(enabled && !tooLarge);
        if (tooLarge) action->setToolTip(why);
    };
    menu->setToolTipsVisible(true);
    addCopy(tr("复制为十六进制"), complete, [this, node] { copyItem(node, CopyFormat::hex); });
    addCopy(tr("复制为 Base64"), complete, [this, node] { copyItem(node, CopyFormat::base64); });
    addCopy(tr("复制为 PEM"), complete, [this, node] { copyItem(node, CopyFormat::pem); });
    addCopy(tr("复制转储文本"), ok, [this, node] { copyItem(node, CopyFormat::dumpText); });
    addCopy(tr("复制 SHA-1 指纹"), complete, [this, node] { copyItem(node, CopyFormat::sha1); });
    addCopy(tr("复制 SHA-256 指纹"), complete,
            [this, node] { copyItem(node, CopyFormat::sha256); });
    menu->addSeparator();
    add(tr("另存为 DER..."), complete,
        [this, node, dialogParent] { saveItemAs(node, false, dialogParent); });
    add(tr("另存为 PEM..."), complete,
        [this, node, dialogParent] { saveItemAs(node, true, dialogParent); });
}
