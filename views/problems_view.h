// The problems pane of a document window: every error and warning line of
// the dump with its item's type and offset, then the viewer's own DER
// findings (marked as the viewer's) once their check has run. The model reads the document's
// problem list and store on demand, so a dump with many diagnostics costs
// 12 bytes per line. A chosen row selects its item.
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QWidget>

#include "model/problems.h"

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class QComboBox;
class QLabel;
class QLineEdit;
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

    // What the columns sort by: severity (errors first), offset as a
    // number, the text otherwise.
    static constexpr int kSortRole = Qt::UserRole + 1;

    // Lists the document's problems, anew after every load.
    explicit ProblemsModel(const varnel::Document &document, QObject *parent = nullptr);

    const varnel::ProblemList &problems() const;
    varnel::DumpStore::NodeId nodeOf(int row) const;
    // Rows of the viewer's DER findings, after the dump's.
    std::size_t viewerRows() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QVariant viewerData(const QModelIndex &index, int role) const;

    const varnel::Document &document_;
    std::size_t shownViewerRows_ = 0;
};

// The rows shown: all, only errors or only warnings, whose type or message
// holds a text (any case).
class ProblemsFilter : public QSortFilterProxyModel {
    Q_OBJECT
  public:
    enum class Severities { all, errors, warnings };
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSeverities(Severities which);
    void setText(const QString &text);

  protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

  private:
    Severities which_ = Severities::all;
    QString text_;
};

class CProblemsView : public QWidget {
    Q_OBJECT
  public:
    CProblemsView(const varnel::Document &document, varnel::Selection &selection,
                  QWidget *parent = nullptr);

    ProblemsModel *model() const { return model_; }
    QTableView *table() const { return table_; }
    QLabel *title() const { return title_; }
    ProblemsFilter *filter() const { return filter_; }
    QComboBox *severityBox() const { return severityBox_; }
    QLineEdit *filterEdit() const { return filterEdit_; }

    // F8 / Shift+F8: selects the next (step 1) or previous (-1) shown
    // problem after the current row, wrapping round, and its item in every
    // pane. False when no problem is shown.
    bool selectNextProblem(int step);

    // The pane's height when its table shows `rows` whole rows.
    int heightForRows(int rows) const;

  protected:
    void changeEvent(QEvent *event) override;

  private:
    void onChosen(const QModelIndex &index);
    void updateTitle();
    void retranslateUi();

    const varnel::Document &document_;
    varnel::Selection &selection_;
    ProblemsModel *model_;
    QLabel *title_;
    QTableView *table_;
    ProblemsFilter *filter_;
    QComboBox *severityBox_;
    QLineEdit *filterEdit_;
};
