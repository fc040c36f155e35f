// A document window: the tree on the left, the hex view above the detail
// view on the right, in fixed proportions.
#pragma once

#include <QSplitter>
#include <QString>
#include <QWidget>

class CAsn1TreeView;
class CAsn1HexView;
class CAsn1InfoView;
class CProblemsView;
class QAction;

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
    CProblemsView *problems_view() const;

    // Puts the hex caret on an offset typed as decimal or 0x-hex, which
    // selects the innermost item there as a caret move does. False, with
    // the reason in *error, for junk or an offset past the data.
    bool GoToOffset(const QString &text, QString *error = nullptr);
    // Asks for the offset (Ctrl+G), again after a wrong one.
    void ShowGoToDialog();

    QAction *find_action() const { return find_action_; }
    QAction *go_to_action() const { return go_to_action_; }

    // 1 row x 2 columns: the tree, then inner_splitter.
    QSplitter *outer_splitter = nullptr;
    // 3 rows x 1 column: the hex view above the detail view above the
    // problems list.
    QSplitter *inner_splitter = nullptr;
    // Set once all three views exist; size changes before that leave the
    // layout alone.
    int splitters_ready = 0;

    // Puts the splitters back to 30 % / 70 % across and 60 % / 40 % down,
    // the lower part shared by the details (25 %) and the problems (15 %).
    void ApplyProportions(int cx, int cy);

  protected:
    void resizeEvent(QResizeEvent *event) override;
    // A restore from minimised shows the frame again without resizing it.
    void showEvent(QShowEvent *event) override;

  private:
    void CreateActions();
    void ShowStatusMessage(const QString &text);

    LoadOutcome outcome_;
    QAction *find_action_ = nullptr;
    QAction *go_to_action_ = nullptr;
};
