// The problems pane of a document window: every error and warning line of
// the dump with its item's type and offset. The model reads the document's
// problem list and store on demand, so a dump with many diagnostics costs
// 12 bytes per line. A chosen row selects its item.
#pragma once

#include <QAbstractTableModel>
#include <QWidget>

#include "model/problems.h"

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class QLabel;
class QTableView;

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

    // Lists the document's problems, anew after every load.
    explicit ProblemsModel(const varnel::Document &document, QObject *parent = nullptr);

    const varnel::ProblemList &problems() const;
    varnel::DumpStore::NodeId nodeOf(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const varnel::Document &document_;
};

class CProblemsView : public QWidget {
    Q_OBJECT
  public:
    CProblemsView(const varnel::Document &document, varnel::Selection &selection,
                  QWidget *parent = nullptr);

    ProblemsModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    QLabel *title() const { return title_; }

  protected:
    void changeEvent(QEvent *event) override;

  private:
    void onChosen(const QModelIndex &index);
    void updateTitle();

    const varnel::Document &document_;
    varnel::Selection &selection_;
    ProblemsModel *model_;
    QLabel *title_;
    QTableView *table_;
};
