// The main window: document windows in an MDI area, menu, toolbar, status
// bar, recent-file list, dropped files and the encapsulation switch.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "model/user_definitions.h"

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class CChildFrame;
class WindowMenu;
class PositionLabel;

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
    // load (with encapsulation_toggle as it is now), the title, maximised,
    // and the path at the top of the recent list, whatever the load
    // achieved. Returns the new window.
    CChildFrame *openPath(const QString &path);
    // Opens each file in its own window, in order; a file that is open
    // already is brought to the front instead (and loaded again when its
    // last load showed nothing). The command line, drops, the open dialog
    // and a hand-over from a second start come here.
    void openFiles(const QStringList &paths);
    // Opens bytes from the clipboard or a drop as an untitled document,
    // recognised as a file's bytes would be.
    CChildFrame *openBytes(const QByteArray &bytes);
    // The window showing the file, or null.
    CChildFrame *findOpen(const QString &path) const;

    void onFileOpen();             // the open dialog
    void onOpenRecent(int index);  // entry of the recent-file list
    void onEncapsulationToggle();  // flips encapsulation_toggle
    void onOpenClipboard();        // 文件 → 从剪贴板打开
    void onReload();               // 文件 → 重新载入: the active document
    void onAppAbout();
    void onLoadDefinitions();  // 文件 → 加载 ASN.1 定义...: the file dialog

    // The user's ASN.1 modules. Loading one (again, when it is loaded
    // already) or removing one names the items of every open document
    // anew; a module that fails to read changes nothing and a message box
    // says why (file, line, column). What is loaded is kept with the
    // preferences unless `remember` is false (the command line's --asn1).
    bool loadDefinitions(const QString &path, bool remember = true);
    bool removeDefinitions(const QString &path);
    // At start: the modules kept with the preferences, then those of the
    // command line (for this run). One that fails is left out, with a
    // message box, and no longer kept.
    void loadStartDefinitions(const QStringList &commandLine);
    const varnel::UserDefinitions &definitions() const { return definitions_; }
    QMenu *definitionsMenu() const { return definitionsMenu_; }
    QAction *loadDefinitionsAction() const { return loadDefinitionsAction_; }

    QStringList recentFiles() const;

    QMdiArea *mdiArea() const { return mdi_; }
    CChildFrame *activeChild() const;
    QList<CChildFrame *> childFrames() const;
    QAction *encapsulationAction() const { return encapsulationAction_; }
    QAction *openAction() const { return openAction_; }
    QAction *clipboardAction() const { return clipboardAction_; }
    QAction *reloadAction() const { return reloadAction_; }
    QAction *aboutAction() const { return aboutAction_; }
    QToolBar *toolBar() const { return toolBar_; }
    QMenu *fileMenu() const { return fileMenu_; }
    QMenu *viewMenu() const { return viewMenu_; }
    QMenu *languageMenu() const { return languageMenu_; }
    QMenu *windowMenu() const { return windowMenu_; }
    WindowMenu *windowList() const { return windowList_; }
    QAction *closeAction() const { return closeAction_; }
    // The active document's load outcome (errors and warnings, or why
    // nothing is shown).
    QLabel *documentStatus() const { return documentStatus_; }
    // The caret's offset and the selected item's byte range.
    PositionLabel *positionLabel() const { return position_; }

    // The open dialog's filters: ASN.1 files by their usual extensions, and all files.
    static QString openFilter();

  protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    void createActions();
    void createMenus();
    void createBars();
    // Sets every text of the window in the current language.
    void retranslateUi();
    void addRecentFile(const QString &path);
    void rebuildRecentMenu();
    void rebuildDefinitionsMenu();
    // Every document window names its items from the definitions now loaded.
    void applyDefinitions();
    void saveDefinitionFiles();
    void reportDefinitionsProblem(const QString &what,
                                  const varnel::UserDefinitions::Outcome &outcome);
    void updateForActiveChild();
    void tile(Qt::Orientation orientation);
    void arrangeIcons();
    void focusPane(int step);

    QMdiArea *mdi_;
    QToolBar *toolBar_ = nullptr;
    QMenu *fileMenu_ = nullptr;
    QMenu *viewMenu_ = nullptr;
    QMenu *languageMenu_ = nullptr;
    QMenu *windowMenu_ = nullptr;
    QMenu *helpMenu_ = nullptr;
    WindowMenu *windowList_ = nullptr;
    QAction *openAction_ = nullptr;
    QAction *closeAction_ = nullptr;
    QAction *clipboardAction_ = nullptr;
    QAction *reloadAction_ = nullptr;
    QAction *loadDefinitionsAction_ = nullptr;
    QMenu *definitionsMenu_ = nullptr;
    varnel::UserDefinitions definitions_;
    QStringList sessionDefinitions_;  // loaded from the command line, not kept
    int untitledCount_ = 0;
    QAction *recentSeparator_ = nullptr;
    QAction *recentPlaceholder_ = nullptr;
    QList<QAction *> recentActions_;
    QAction *exitAction_ = nullptr;
    QAction *toolbarAction_ = nullptr;
    QAction *statusbarAction_ = nullptr;
    QAction *cascadeAction_ = nullptr;
    QAction *tileHAction_ = nullptr;
    QAction *tileVAction_ = nullptr;
    QAction *arrangeAction_ = nullptr;
    QAction *encapsulationAction_ = nullptr;
    QAction *aboutAction_ = nullptr;
    QLabel *readyLabel_ = nullptr;
    QLabel *documentStatus_ = nullptr;
    PositionLabel *position_ = nullptr;
};
