// The main window: document windows in an MDI area, menu, toolbar, status
// bar, recent-file list, dropped files and the encapsulation switch.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class CChildFrame;

// 1 while data encapsulated in OCTET STRING and BIT STRING items is decoded;
// 0 at program start. Read by each load.
extern int encapsulation_toggle;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kMaxRecentFiles = 10;

    explicit CMainFrame(QWidget *parent = nullptr);
    ~CMainFrame() override;

    // Every way of opening a file ends here: a new document window, the
    // load, the title, maximised, and the path at the top of the recent
    // list, whatever the load achieved. Returns the new window.
    CChildFrame *open_path(const QString &path);

    void OnFileOpen();             // the open dialog
    void OnOpenRecent(int index);  // entry of the recent-file list
    void OnEncapsulationToggle();  // flips encapsulation_toggle
    void OnAppAbout();

    QStringList recent_files() const;

    QMdiArea *mdi_area() const { return mdi_; }
    CChildFrame *active_child() const;
    QList<CChildFrame *> children_frames() const;
    QAction *encapsulation_action() const { return encapsulation_action_; }
    QAction *open_action() const { return open_action_; }
    QAction *about_action() const { return about_action_; }
    QToolBar *tool_bar() const { return tool_bar_; }
    QMenu *file_menu() const { return file_menu_; }
    // The active document's load outcome (errors and warnings, or why
    // nothing is shown).
    QLabel *document_status() const { return document_status_; }

    static const QString kOpenFilter;

  protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void CreateActions();
    void CreateMenus();
    void CreateBars();
    void AddRecentFile(const QString &path);
    void RebuildRecentMenu();
    void UpdateForActiveChild();
    void Tile(Qt::Orientation orientation);
    void ArrangeIcons();
    void FocusPane(int step);

    QMdiArea *mdi_;
    QToolBar *tool_bar_ = nullptr;
    QMenu *file_menu_ = nullptr;
    QAction *open_action_ = nullptr;
    QAction *close_action_ = nullptr;
    QAction *recent_separator_ = nullptr;
    QAction *recent_placeholder_ = nullptr;
    QList<QAction *> recent_actions_;
    QAction *exit_action_ = nullptr;
    QAction *toolbar_action_ = nullptr;
    QAction *statusbar_action_ = nullptr;
    QAction *cascade_action_ = nullptr;
    QAction *tile_h_action_ = nullptr;
    QAction *tile_v_action_ = nullptr;
    QAction *arrange_action_ = nullptr;
    QAction *encapsulation_action_ = nullptr;
    QAction *about_action_ = nullptr;
    QLabel *ready_label_ = nullptr;
    QLabel *document_status_ = nullptr;
};
