#pragma once
// TSettingsDialog: the settings dialog. It edits chat.ini through a TConf of its own: users
// and their passwords, rooms, favourite chat sites and the tray and reopen options. Every
// click that changes something writes the file at once; there is no OK or Cancel.
//
// A tree on the left picks one of four pages: the options, then the users, the rooms and
// the favourite sites, each of those three a TListPage.

#include <QDialog>
#include <QString>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TConf;
class TListPage;

class TSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSettingsDialog(QWidget* owner);
    ~TSettingsDialog() override;

    QTreeWidget* PageTree() const { return FPageTree; }
    QStackedWidget* PageControl() const { return FPageControl; }
    QWidget* OptionsPage() const { return FOptionsPage; }
    QCheckBox* TrayIcon() const { return FTrayIcon; }
    QCheckBox* DBCclose() const { return FDBCclose; }
    QCheckBox* ReopenRooms() const { return FReopenRooms; }
    TListPage* UserPage() const { return FUserPage; }
    TListPage* RoomPage() const { return FRoomPage; }
    TListPage* SitePage() const { return FSitePage; }

private:
    void CreateControls();
    void FormCreate();
    void RefreshList();
    void PageTreeChange(QTreeWidgetItem* node);
    void TrayIconClick();
    void ReopenRoomsClick();

    QFrame* FTreePanel;
    QTreeWidget* FPageTree;
    QStackedWidget* FPageControl;
    QWidget* FOptionsPage;
    QGroupBox* FOptionsBox;
    QCheckBox* FTrayIcon;
    QCheckBox* FDBCclose;
    QCheckBox* FReopenRooms;
    TListPage* FUserPage;
    TListPage* FRoomPage;
    TListPage* FSitePage;

    QString FIniPath;
    std::unique_ptr<TConf> FConf;
    // Why the store could not be made; shown again when a click would need it.
    QString FStoreError;
};
