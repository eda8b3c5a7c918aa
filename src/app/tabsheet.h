#pragma once
// TTabSheet: a tab that TManage makes on the tab strip, a room tab or a web tab. Its kind
// gives its Tag (1 room, 0 web), its ImageIndex (1 room, 3 web) and the picture in the tab.
// Its controls stand in a fixed order: a room tab holds its hidden login record first and
// its browser second, a web tab its browser alone. The tab hands out both, so nobody else
// has to look through its children.

#include <QByteArray>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <optional>

class QListWidget;
class TEmbeddedWB;

enum class TTabKind { Room, Web };

// What a room tab posts to log in, kept to post it again; each part is code-page-936 bytes.
struct TLogin {
    QByteArray RoomName;
    QByteArray RoomUrl;
    QByteArray UserName;
    QByteArray Password;
    friend bool operator==(const TLogin&, const TLogin&) = default;
};

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(TTabKind kind, QWidget* parent = nullptr);

    // The tab that a page of the strip is, or nullptr for any other page (the home tab).
    static TTabSheet* Of(QWidget* page);

    TTabKind Kind() const { return FKind; }
    int Tag() const { return FKind == TTabKind::Room ? 1 : 0; }
    int ImageIndex() const { return FKind == TTabKind::Room ? 1 : 3; }
    // The picture shown in the tab; none when the resource is missing.
    QIcon Picture() const;

    // Makes the login record: invisible, out of the layout, before the browser. Each of
    // its four lines shows its text and keeps its bytes.
    void SetLogin(const TLogin& login);
    // The login the record holds; none on a web tab or once the record is gone.
    std::optional<TLogin> Login() const;
    QListWidget* LoginRecord() const;

    // Places the browser on the tab, filling it.
    void SetBrowser(TEmbeddedWB* browser);
    // nullptr before the browser is made and after it is freed.
    TEmbeddedWB* Browser() const;

private:
    TTabKind FKind;
    QPointer<QListWidget> FLoginRecord;
    QPointer<TEmbeddedWB> FBrowser;
};
