#pragma once
// TListPage: a page of the settings dialog that keeps the named entries of one section of
// chat.ini: the users and their passwords, the rooms and their addresses, the favourite
// sites and theirs. A list of the names, "增加", "编辑" and "删除" beside it, and a panel with
// a name box, a value box and "确定". The pages differ only in what their TListPageSpec says:
// texts, places, keyboard order and what kind of value the entries hold.
//
// "增加" empties the boxes; "编辑" fills them from the picked entry; "删除" removes the picked
// entry; "确定" writes the boxes' entry. Each write happens at its click, and a page that
// changed the file says so with Changed, after which the dialog reloads its pages.

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TConf;

struct TListPageSpec {
    // What an entry's value is. A password is masked, may be empty, must be text code page
    // 936 holds, and is kept protected (TConf's user calls, so the section is the user
    // section). An address is shown, required and checked as a room's or site's address.
    enum class TValue { Password, Address };
    // The page's controls, to say their keyboard order.
    enum class TPart { List, Add, Edit, Delete, NameBox, ValueBox, Enter };

    const char* ObjectName;
    const char* Section;
    TValue Value;

    // What the page keeps, as its buttons' names for a screen reader say it: "增加" + Noun,
    // "编辑列表中选中的" + Noun, ...
    QString Noun;
    QString ListName;
    QString ListDescription;
    // The boxes' names, which also name them in a message that refuses their text.
    QString NameField;
    QString ValueField;
    QString ValueDescription;
    QString EnterDescription;

    QString NameCaption;
    QString ValueCaption;
    QString Note; // below the boxes; none when empty

    QString PickMessage;  // "编辑" or "删除" with no entry picked
    QString EnterMessage; // "确定" with a required box empty

    QPoint ButtonStep; // from "增加" to "编辑" and from "编辑" to "删除"
    QRect Panel;
    int LabelLeft;
    int LabelWidth;
    int BoxLeft;
    int BoxWidth;
    QPoint Enter;
    std::array<TPart, 7> TabOrder;
};

// True when there is a store to work on; otherwise shows why there is none, as a refused
// write would, and gives false.
bool StoreReady(const TConf* conf, const QString& whyNone);

class TListPage : public QWidget {
    Q_OBJECT

public:
    // The spec must outlive the page.
    explicit TListPage(const TListPageSpec& spec, QWidget* parent = nullptr);

    // The store the page reads and writes; null, with why, when there is none.
    void SetStore(TConf* conf, const QString& whyNone);
    // Reloads the list from the store, in the file's order, with nothing picked.
    void Refresh();

    QListWidget* List() const { return FList; }
    QPushButton* AddButton() const { return FAddButton; }
    QPushButton* EditButton() const { return FEditButton; }
    QPushButton* DeleteButton() const { return FDeleteButton; }
    QLineEdit* NameBox() const { return FNameBox; }
    QLineEdit* ValueBox() const { return FValueBox; }
    QPushButton* EnterButton() const { return FEnterButton; }

    // The controls in the page's keyboard order.
    QList<QWidget*> TabOrder() const;

signals:
    void Changed();

private:
    void AddClick();
    void EditClick();
    void DeleteClick();
    void EnterClick();

    bool Ready() const;
    // The entry picked in the list once the store can be used; nullptr, with the reason
    // said, when none is picked or the store cannot be used.
    QListWidgetItem* PickedEntry() const;
    QWidget* Part(TListPageSpec::TPart part) const;

    const TListPageSpec& FSpec;
    TConf* FConf = nullptr;
    QString FWhyNoStore;

    QListWidget* FList;
    QPushButton* FAddButton;
    QPushButton* FEditButton;
    QPushButton* FDeleteButton;
    QLineEdit* FNameBox;
    QLineEdit* FValueBox;
    QPushButton* FEnterButton;
};
