// The search bar above the tree: a text field, text or hex mode, next and
// previous, a line saying what the last search found. It searches the
// document from the selection and selects what it finds through the
// selection (an item as a click would; a byte sequence by going to it and
// marking it, which selects the item there as a caret move does).
//
// A search runs on the window thread in slices of a few milliseconds, driven
// by a timer, so that the window stays usable on files of millions of items;
// what the document does between slices (grafts) cannot race it. One that
// is over within its first slice is over when find() returns. One that goes
// on for longer than a moment shows its progress and a stop button in the
// bar; Esc in the field or the button stops it, a new search or closing the
// bar replaces or ends it, and a reload or a change of the field names
// stops it or starts it again before the state it reads goes away.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>

namespace varnel {
class ByteSearch;
class Document;
class Selection;
}  // namespace varnel

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;

class ItemSearchBar : public QWidget {
    Q_OBJECT
  public:
    enum Mode : int { kTextMode = 0, kHexMode = 1 };

    ItemSearchBar(const varnel::Document &document, varnel::Selection &selection,
                  QWidget *parent = nullptr);
    ~ItemSearchBar() override;

    // Shows the bar and puts the focus in the field with its text selected.
    void open();
    // Looks for the next or previous match of what the field holds, in the
    // chosen mode, and says in the status line when there is none.
    void find(bool forward);
    void setStatus(const QString &text);

    // How a search ended, or that it still runs (then searchFinished()
    // tells the end).
    enum class Result { found, notFound, badQuery, running };
    Q_ENUM(Result)
    // Text in the items' labels and value lines (see varnel::ItemSearch),
    // from the selected item, wrapping: the match is selected.
    Result findText(const QString &query, bool forward);
    // A byte sequence typed as hex, in the document's bytes, from the caret
    // (past it once a hit was marked there): the caret goes onto the hit,
    // which is marked.
    Result findBytes(const QString &hexQuery, bool forward);

    // A search started by one of the above is still running.
    bool searching() const;
    // Stops a running search, leaving the selection where it is.
    void stopSearch();

    // For tests: at most this many items (or byte positions) a slice, 0
    // for slices bounded by time alone; and how long a search runs before
    // its progress shows.
    void setSliceLimit(std::size_t units) { sliceLimit_ = units; }
    void setProgressDelay(int ms) { progressDelayMs_ = ms; }

    QLineEdit *edit() const { return edit_; }
    QComboBox *mode() const { return mode_; }
    QToolButton *nextButton() const { return next_; }
    QToolButton *previousButton() const { return previous_; }
    QLabel *status() const { return status_; }
    QProgressBar *progress() const { return progress_; }
    QToolButton *stopButton() const { return stop_; }

  signals:
    // The bar was closed (Esc or its button); the tree takes the focus back.
    void closed();
    // A search that was still running when it was started has ended (not
    // when it was stopped).
    void searchFinished(ItemSearchBar::Result result);

  protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void retranslateUi();
    void closeBar();
    struct TextRun;
    struct BytesRun;
    // Runs the first slice; what is left goes on from the timer.
    Result start();
    // One slice of the running search; true once it is over.
    bool runSlice();
    // The search is over: the hit is selected, the status says what happened.
    Result finish();
    // Drops the running search (no status).
    void dropSearch();
    void restartText();
    // Makes the text run's walk from its query, start and direction, over
    // the document's store and names as they are now (none for a blank query).
    void walkText();

    const varnel::Document &document_;
    varnel::Selection &selection_;
    QLineEdit *edit_;
    QComboBox *mode_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *status_;
    QToolButton *close_;
    QStackedWidget *switcher_;  // next and previous, or the progress
    QWidget *progressRow_;      // the progress and the stop button
    QProgressBar *progress_;
    QToolButton *stop_;
    QTimer *slices_;
    std::unique_ptr<TextRun> text_;
    std::unique_ptr<BytesRun> bytes_;
    QElapsedTimer started_;
    std::size_t sliceLimit_ = 0;
    int progressDelayMs_ = 300;
};
