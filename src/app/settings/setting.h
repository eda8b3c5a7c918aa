#pragma once
// TForm2: the settings dialog. It edits chat.ini through a TConf of its own: users and
// their passwords, rooms, favourite chat sites and the tray and reopen options. Every click that
// changes something writes the file at once; there is no OK or Cancel.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TConf;

class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner);
    ~TForm2() override;

    QStackedWidget* PageControl;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QListWidget* NameList;
    QFrame* Panel1;
    QTreeWidget* TreeView1;
    QFrame* Panel2;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* UserName;
    QLineEdit* UserPass;
    QPushButton* UserEnter;
    QPushButton* UserEditBtn;
    QPushButton* UserDelBtn;
    QPushButton* UserAddBtn;
    QWidget* TabSheet3;
    QListWidget* RoomList;
    QPushButton* RoomDel;
    QPushButton* RoomEdit;
    QPushButton* RoomAdd;
    QFrame* Panel3;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* RoomName;
    QLineEdit* RoomUrl;
    QPushButton* RoomEnter;
    QLabel* Label5;
    QGroupBox* GroupBox1;
    QCheckBox* TrayIcon;
    QCheckBox* DBCclose;
    QCheckBox* ReopenRooms;
    QWidget* TabSheet4;
    QFrame* Panel4;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* FavName;
    QLineEdit* FavUrl;
    QPushButton* FavEnter;
    QListWidget* favList;
    QPushButton* favAdd;
    QPushButton* favEdit;
    QPushButton* favDel;

    void FormCreate();
    void TreeView1Change(QTreeWidgetItem* node);
    void UserAddBtnClick();
    void UserEnterClick();
    void RefreshList();
    void UserEditBtnClick();
    void UserDelBtnClick();
    void RoomAddClick();
    void RoomEditClick();
    void RoomDelClick();
    void RoomEnterClick();
    void TrayIconClick();
    void ReopenRoomsClick();
    void favAddClick();
    void favEditClick();
    void favDelClick();
    void FavEnterClick();

private:
    using TReadEntry = std::function<QByteArray(const QByteArray& name)>;
    using TDeleteEntry = std::function<void(const QByteArray& name)>;
    using TWriteEntry = std::function<void(const QByteArray& name, const QByteArray& value)>;

    void CreateControls();
    bool StoreReady();
    void AddEntry(QLineEdit* nameBox, QLineEdit* valueBox);
    void EditEntry(QListWidget* list, QLineEdit* nameBox, QLineEdit* valueBox,
                   const QString& pickMessage, const TReadEntry& read);
    void DeleteEntry(QListWidget* list, const QString& pickMessage, const TDeleteEntry& remove);
    // nameField and valueField name the boxes in the message that refuses a text code
    // page 936 cannot hold; an empty valueField leaves the value box unchecked. A value that
    // is an address is checked as one and named by addressField.
    void EnterEntry(QLineEdit* nameBox, QLineEdit* valueBox, bool valueRequired,
                    const QString& enterMessage, const QString& nameField,
                    const QString& valueField, const QString& addressField,
                    const TWriteEntry& write);

    QString FIniPath;
    std::unique_ptr<TConf> FConf;
    // Why the store could not be made; shown again when a click would need it.
    QString FStoreError;
};
