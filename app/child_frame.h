// A document window: the tree on the left, the hex view above the detail
// view above the problems list on the right, in fixed proportions. It owns
// the document and the selection, creates the panes over them and wires
// them: the panes follow the selection and never call each other.
#pragma once

#include <QElapsedTimer>
#include <QSplitter>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "model/document.h"
#include "model/selection.h"

class CAsn1TreeView;
class CAsn1HexView;
class CAsn1InfoView;
class CProblemsView;
class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
namespace varnel {
class LoadJob;
}

class CChildFrame : public QWidget {
    Q_OBJECT
  public:
    explicit CChildFrame(QWidget *parent = nullptr);
    ~CChildFrame() override;

    // Queues a load of the file (the engine decoding encapsulated data when
    // asked) on the loader thread and returns at once. While it waits and
    // runs, a progress bar with a cancel button stands in the panes' place;
    // when it ends the panes show the file and loaded() is emitted. Never
    // fails loudly: what could not be shown is said in statusText().
    void load_document(const QString &path, bool encapsulation_on);
    // Loads the document again with the switch given: a file from disk in
    // the background as above (the panes keep the old state until the new
    // one is there), an untitled document from the same bytes at once. The
    // selected item and the expanded rows are kept where they still exist.
    void reloadDocument(bool encapsulation_on);
    // Stops the load under way. A window that never showed a file closes
    // (nothing of the load remains); one that did keeps what it showed.
    void cancelLoad();
    bool isLoading() const { return job_ != nullptr; }
    // Runs events until the load under way ends; false when it was
    // cancelled or `timeoutMs` passed first (negative: no limit).
    bool waitForLoad(int timeoutMs = -1);

    varnel::Document &document() { return *document_; }
    const varnel::Document &document() const { return *document_; }
    varnel::Selection &selection() { return *selection_; }
    const varnel::LoadOutcome &outcome() const { return document_->outcome(); }
    // What the last load achieved, one line for the status bar; empty
    // before the first load.
    QString statusText() const;
    // The input's form as the status bar names it ("PEM，3 个块").
    QString formText() const;

    CAsn1TreeView *treeView() const;
    CAsn1HexView *hexView() const;
    CAsn1InfoView *infoView() const;
    CProblemsView *problemsView() const;

    // Puts the hex caret on an offset typed as decimal or 0x-hex, which
    // selects the innermost item there as a caret move does. False, with
    // the reason in *error, for junk or an offset past the data.
    bool goToOffset(const QString &text, QString *error = nullptr);
    // Asks for the offset (Ctrl+G), again after a wrong one.
    void showGoToDialog();

    // 解码为...: asks for the type of the item, then names it so.
    void showDecodeAsDialog(varnel::DumpStore::NodeId node);
    // Names the item as the type ("Module.Name"; empty gives it its usual
    // names back) and says how well it fits: in the status bar when it fits
    // whole, else in a message box, with the item where the fit stopped
    // selected. A type that does not fit the item at all changes nothing.
    // Returns what the message box says (empty when none was needed).
    QString decodeItemAs(varnel::DumpStore::NodeId node, const QString &type);

    // Text size of the hex and detail panes, in points from the normal one.
    int zoom() const { return zoom_; }
    void setZoom(int step);

    QAction *findAction() const { return findAction_; }
    QAction *goToAction() const { return goToAction_; }

    // 1 row x 2 columns: the tree, then inner_splitter.
    QSplitter *outer_splitter = nullptr;
    // 3 rows x 1 column: the hex view above the detail view above the
    // problems list.
    QSplitter *inner_splitter = nullptr;
    // Set once all the panes exist; size changes before that leave the
    // layout alone.
    int splitters_ready = 0;

    // Puts the splitters back to 30 % / 70 % across and 60 % / 40 % down,
    // the lower part shared by the details (25 %) and the problems (15 %).
    // The problems list keeps the height the user dragged it to, and shows
    // four rows at least, both within the lower part.
    void applyProportions(int cx, int cy);

  signals:
    // A line for the main window's status bar, shown for a while.
    void statusMessage(const QString &text);
    // A load ended and the panes show its result.
    void loaded();
    // A load was cancelled; the window closes when it showed nothing yet.
    void loadCancelled();

  protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A restore from minimised shows the frame again without resizing it.
    void showEvent(QShowEvent *event) override;

  private:
    void createActions();
    void createLoadPanel();
    void showLoadPanel(bool on);
    // The load panel over the whole frame, or as a strip below the panes
    // while they show the load's first items.
    void layoutLoadPanel();
    void updateLoadProgress();
    // Shows the load's first items, and more of them as they come.
    void updatePreview();
    // Runs `adopt`, which replaces the document's state; when the state it
    // replaces held a load's first items, the rows the user opened or
    // closed, the top row and the selected item are kept.
    void adoptKeepingRows(const std::function<void()> &adopt);
    void onLoadFinished();
    // What a reload keeps: the expanded rows and the selected item, by keys
    // that do not depend on the old store.
    struct KeptView {
        std::set<std::string> expanded;
        std::string selected;
    };
    KeptView keepView() const;
    void restoreView(const KeptView &kept);
    void retranslateUi();
    void setTabOrderOfPanes();

    // Declared before the panes' pointers and made first: the panes hold
    // references to both.
    std::unique_ptr<varnel::Document> document_;
    std::unique_ptr<varnel::Selection> selection_;
    QAction *findAction_ = nullptr;
    QAction *goToAction_ = nullptr;

    // The load under way (a child of this window: deleting the window
    // cancels it) and what stands in the panes' place meanwhile.
    varnel::LoadJob *job_ = nullptr;
    QWidget *loadPanel_ = nullptr;
    QLabel *loadLabel_ = nullptr;
    QProgressBar *loadBar_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QAction *cancelAction_ = nullptr;
    QTimer *progressTimer_ = nullptr;
    // Set while a reload of a shown file runs: put back when it ends.
    std::optional<KeptView> keptView_;
    // The load's first items are shown while it runs (a window that showed
    // nothing yet); when the preview was last renewed.
    bool previewWanted_ = false;
    QElapsedTimer previewClock_;
    int zoom_ = 0;
    int problemsHeight_ = 0;  // as dragged, kept in the settings; 0: its share
};
