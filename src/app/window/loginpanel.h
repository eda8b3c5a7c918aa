#pragma once
// TLoginPanel: the home tab's login panel, a white box laid out by pixel with the room and
// user lists, the password and the "登 录" and "设 置" buttons. It keeps the user's pick
// for the next run and opens the profile of the login it shows ahead of the press. What
// the user asks for it tells with signals; entering a room is the window's.

#include <QFrame>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TConf;
class TProfiles;
class TProgramState;

class TLoginPanel : public QFrame {
    Q_OBJECT
public:
    // The logins the panel shows are opened ahead among profiles.
    explicit TLoginPanel(TProfiles& profiles, QWidget* parent = nullptr);

    QLabel* RoomLabel() const { return FRoomLabel; } // "聊天室："
    QLabel* NameLabel() const { return FNameLabel; } // "用户名："
    QLabel* PassLabel() const { return FPassLabel; } // "密  码："
    QComboBox* RoomList() const { return FRoomList; }
    QComboBox* NameList() const { return FNameList; }
    QLineEdit* Pass() const { return FPass; }
    QPushButton* LoginBtn() const { return FLoginBtn; }
    QPushButton* SettingBtn() const { return FSettingBtn; }

    // The store the lists and the rooms' addresses come from. Taken away (null), nothing is
    // opened ahead any more and what was is let go.
    void SetConf(TConf* conf);
    // Where the pick is kept between runs.
    void SetProgramState(TProgramState* state);

    // The rooms and names of the store, the first of each shown.
    void ReadLists();
    // The room and name the last run left picked, where the lists still hold them.
    void RestorePanelPick();
    // Opens the login shown once the window and its home page are up.
    void ExpectLoginLater();

    // "登 录" and Enter: a room and a name the rooms can take are asked to be entered.
    void LoginBtnClick();
    // Keeps the room and name shown as the pick for the next run.
    void SavePanelPick();

signals:
    // The room and name shown, and the password typed (empty: the one stored for the
    // name).
    void LoginAsked(const QString& room, const QString& user, const QString& password);
    // "设 置" was pressed.
    void SettingsAsked();

private:
    // Names every control for screen readers, and describes those whose label says too
    // little.
    void NameControls();
    // Opens the profile of the login the panel shows (a stored user in a room with an
    // address), so that "登 录" finds it open; FExpectTimer calls it once the panel settles.
    void ExpectLogin();

    QLabel* FRoomLabel;
    QLabel* FNameLabel;
    QLabel* FPassLabel;
    QComboBox* FRoomList;
    QComboBox* FNameList;
    QLineEdit* FPass;
    QPushButton* FLoginBtn;
    QPushButton* FSettingBtn;
    QTimer* FExpectTimer;
    TProfiles& FProfiles;
    TConf* FConf = nullptr;
    TProgramState* FState = nullptr;
};
