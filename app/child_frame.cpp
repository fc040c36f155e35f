#include "app/child_frame.h"

#include <QDir>
#include <QMdiSubWindow>
#include <QResizeEvent>

#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "document/engine_run.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/tree_view.h"

CChildFrame::CChildFrame(QWidget *parent) : QWidget(parent) {
    outer_splitter = new QSplitter(Qt::Horizontal, this);
    outer_splitter->setObjectName(QStringLiteral("outer_splitter"));
    outer_splitter->setChildrenCollapsible(true);
    auto *tree = new CAsn1TreeView(outer_splitter);
    outer_splitter->addWidget(tree);

    inner_splitter = new QSplitter(Qt::Vertical, outer_splitter);
    inner_splitter->setObjectName(QStringLiteral("inner_splitter"));
    outer_splitter->addWidget(inner_splitter);
    inner_splitter->addWidget(new CAsn1HexView(inner_splitter));
    inner_splitter->addWidget(new CAsn1InfoView(inner_splitter));

    splitters_ready = 1;
    ApplyProportions(width(), height());
}

CAsn1TreeView *CChildFrame::tree_view() const {
    return static_cast<CAsn1TreeView *>(outer_splitter->widget(0));
}

CAsn1HexView *CChildFrame::hex_view() const {
    return static_cast<CAsn1HexView *>(inner_splitter->widget(0));
}

CAsn1InfoView *CChildFrame::info_view() const {
    return static_cast<CAsn1InfoView *>(inner_splitter->widget(1));
}

void CChildFrame::ApplyProportions(int cx, int cy) {
    outer_splitter->setGeometry(0, 0, cx, cy);
    outer_splitter->setSizes({cx * 3 / 10, cx * 7 / 10});
    inner_splitter->setSizes({cy * 6 / 10, cy * 4 / 10});
}

void CChildFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!splitters_ready) return;
    const QWidget *sub = parentWidget();
    if (sub && sub->isMinimized()) return;
    ApplyProportions(event->size().width(), event->size().height());
}

void CChildFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QWidget *sub = parentWidget();
    if (splitters_ready && !(sub && sub->isMinimized())) ApplyProportions(width(), height());
}

void CChildFrame::load_document(const QString &path) {
    const QString config = QDir::current().filePath(CVarnelApp::kConfigFileName);
    varnel::LoadResult result =
        varnel::run_load(path, encapsulation_toggle != 0, config, CVarnelApp::DefaultConfigBytes());
    outcome_ = LoadOutcome{};
    outcome_.errors = result.errors;
    outcome_.warnings = result.warnings;

    using Status = varnel::LoadResult::Status;
    switch (result.status) {
        case Status::ok:
            break;
        case Status::cannot_open_file:
            outcome_.message = QStringLiteral("无法打开文件：%1").arg(path);
            return;
        case Status::working_files_failed:
            outcome_.message = QStringLiteral("无法创建临时工作文件，未能解析：%1").arg(path);
            return;
        case Status::no_dump:
            outcome_.message = QStringLiteral("OID 配置文件有误，解析引擎未输出结果：%1").arg(path);
            return;
        case Status::no_items:
            outcome_.message = QStringLiteral("未找到可解析的 ASN.1 数据：%1").arg(path);
            return;
    }

    CAsn1TreeView *tree = tree_view();
    CAsn1HexView *hex = hex_view();
    CAsn1InfoView *info = info_view();
    hex->SetBytes(std::move(result.bytes));
    tree->LoadDump(std::move(result.dump));
    tree->SetLinks(hex, info);
    hex->SetTreeLink(tree);

    outcome_.shown = true;
    if (outcome_.errors == 0 && outcome_.warnings == 0) {
        outcome_.message = QStringLiteral("解析完成，没有错误或警告");
    } else {
        outcome_.message = QStringLiteral("解析完成：%1 个错误，%2 个警告")
                               .arg(outcome_.errors)
                               .arg(outcome_.warnings);
    }
}
