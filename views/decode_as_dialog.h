// "Decode as": the user picks the type an item is named as, from every type
// the definitions know, by typing part of its name or its module's.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListView;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;

class DecodeAsDialog : public QDialog {
    Q_OBJECT
  public:
    // `types`: "Module.Name" of every type; `current`: the type the item was
    // given before (empty when none), chosen at first.
    DecodeAsDialog(const QStringList &types, const QString &current, QWidget *parent = nullptr);

    // The type chosen ("Module.Name"); empty when the user asked for the
    // usual names back.
    QString chosenType() const { return chosen_; }

    QLineEdit *filterEdit() const { return filter_; }
    QListView *typeList() const { return list_; }
    // Selects the type, as a click on its row does; false when it is not listed.
    bool selectType(const QString &type);
    // OK: takes the selected type (nothing happens while none is selected).
    void accept() override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void updateButtons();
    QString selectedType() const;

    QLineEdit *filter_;
    QListView *list_;
    QStandardItemModel *types_;
    QSortFilterProxyModel *shown_;
    QPushButton *ok_ = nullptr;
    QString chosen_;
};
