// The problems pane of a document window: every error and warning line of
// the dump with its item's type and offset. The model reads the store on
// demand, so a dump with many diagnostics costs 12 bytes per line.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include "views/model/problems.h"

class QLabel;
class QTableView;
class CAsn1TreeView;

class ProblemsModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column : int {
        kSeverityColumn = 0,
        kTypeColumn,
        kOffsetColumn,
        kMessageColumn,
        kColumnCount
    };

    explicit ProblemsModel(QObject *parent = nullptr);

    // Lists the store's diagnostics; nullptr empties the list. The store
    // must outlive its use here.
    void SetStore(const varnel::DumpStore *store);
    const varnel::ProblemList &problems() const { return problems_; }
    varnel::DumpStore::NodeId NodeOf(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const varnel::DumpStore *store_ = nullptr;
    varnel::ProblemList problems_;
};

class CProblemsView : public QWidget {
    Q_OBJECT
  public:
    explicit CProblemsView(QWidget *parent = nullptr);

    // Reads the tree's store (after a load) and links to the tree, where a
    // chosen problem's item is selected and shown as a click would.
    void SetTree(CAsn1TreeView *tree);

    ProblemsModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    QLabel *title() const { return title_; }

  private:
    void OnChosen(const QModelIndex &index);

    ProblemsModel *model_;
    QLabel *title_;
    QTableView *table_;
    QPointer<CAsn1TreeView> tree_;  // not owned
};
