// A document window: the tree on the left, the hex view above the detail
// view on the right, in fixed proportions.
#pragma once

#include <QSplitter>
#include <QString>
#include <QWidget>

class CAsn1TreeView;
class CAsn1HexView;
class CAsn1InfoView;

class CChildFrame : public QWidget {
    Q_OBJECT
  public:
    explicit CChildFrame(QWidget *parent = nullptr);

    // What the last load achieved, for the main window's status bar.
    struct LoadOutcome {
        bool shown = false;  // the panes show the file
        long errors = 0;
        long warnings = 0;
        QString message;  // one line for the status bar
    };

    // Reads the file, runs the engine on it and fills the three panes. Never
    // fails loudly: what could not be shown is said in outcome().
    void load_document(const QString &path);
    const LoadOutcome &outcome() const { return outcome_; }

    CAsn1TreeView *tree_view() const;
    CAsn1HexView *hex_view() const;
    CAsn1InfoView *info_view() const;

    // 1 row x 2 columns: the tree, then inner_splitter.
    QSplitter *outer_splitter = nullptr;
    // 2 rows x 1 column: the hex view above the detail view.
    QSplitter *inner_splitter = nullptr;
    // Set once all three views exist; size changes before that leave the
    // layout alone.
    int splitters_ready = 0;

    // Puts the splitters back to 30 % / 70 % across and 60 % / 40 % down.
    void ApplyProportions(int cx, int cy);

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // A restore from minimised shows the frame again without resizing it.
    void showEvent(QShowEvent *event) override;

  private:
    LoadOutcome outcome_;
};
