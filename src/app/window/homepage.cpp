#include "app/window/homepage.h"

#include "app/window/maker.h"
#include "core/errors.h"
#include "core/paths.h"
#include "platform/browser.h"
#include "platform/builtinpage.h"

#include <QColor>
#include <QFile>
#include <QRect>
#include <QSaveFile>
#include <QStringList>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <algorithm>

namespace HomePage {
namespace {

// The page's colour round its picture, as its style sheet gives it.
const QColor PageColour(0x02, 0x62, 0x7e);

// The picture, and the white box in it that the login panel stands in.
constexpr QSize PictureSize(900, 583);
constexpr QRect PictureBox(282, 133, 338, 191);

// The least extent of a view that centres a picture of the given extent and shows its span
// [from, to) whole: twice the distance from the picture's centre to the farther end of the
// span, one pixel more where the centre falls between two pixels.
constexpr int LeastExtent(int picture, int from, int to)
{
    return std::max(picture - 2 * from, 2 * to - picture) + picture % 2;
}

QString PictureUrl()
{
    return QStringLiteral("file://") +
           QString::fromLatin1(QUrl::toPercentEncoding(PicturePath(), "/"));
}

} // namespace

QString PicturePath()
{
    return Paths::UserDataDir() + QStringLiteral("temp_quorvex.gif");
}

void WritePicture()
{
    const QString path = PicturePath();
    QFile picture(QStringLiteral(":/resources/background.gif"));
    if (!picture.open(QIODevice::ReadOnly))
        throw EFCreateError(path, picture.errorString());
    const QByteArray bytes = picture.readAll();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFCreateError(path, file.errorString());
}

QSize MinimumViewSize()
{
    return {LeastExtent(PictureSize.width(), PictureBox.left(), PictureBox.right() + 1),
            LeastExtent(PictureSize.height(), PictureBox.top(), PictureBox.bottom() + 1)};
}

QString Text()
{
    const QStringList lines = {
        QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                       "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"),
        QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">"),
        QStringLiteral("<head>"),
        QStringLiteral(
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />"),
        QStringLiteral("<title></title>"),
        QStringLiteral("<style type=\"text/css\">"),
        QStringLiteral("*{"),
        QStringLiteral("\tmargin:0px;"),
        QStringLiteral("\tpadding:0px;"),
        QStringLiteral("\tborder:none;"),
        QStringLiteral("}"),
        QStringLiteral("html,body{"),
        QStringLiteral("\toverflow:hidden;"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("body{"),
        QStringLiteral("\tbackground:url(%1) no-repeat center center;").arg(PictureUrl()),
        QStringLiteral("\tbackground-color:%1;").arg(PageColour.name()),
        QStringLiteral("}"),
        QStringLiteral("</style>"),
        QStringLiteral("<script type=\"text/javascript\">"),
        QStringLiteral("document.oncontextmenu = new Function( 'return  false ');"),
        QStringLiteral("</script>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
        QStringLiteral("</body>"),
        QStringLiteral("<script type=\"text/javascript\" src=\"%1\"></script>")
            .arg(Maker::PageUrl(Maker::LoginScriptPath)),
        QStringLiteral("</html>"),
    };
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void Load(TEmbeddedWB* web)
{
    // The view shows the page's background colour until the page has painted, and where the
    // page leaves its own background clear: the page's colour, so the window opens without
    // a white flash.
    web->page()->setBackgroundColor(PageColour);
    web->setContextMenuPolicy(Qt::NoContextMenu);
    BuiltinPage::Show(web, Text(), PicturePath());
}

void OpenNewWindowsOutside(TEmbeddedWB* web)
{
    // A page whose browser takes in no new window asks for one this way instead.
    QObject::connect(web->page(), &QWebEnginePage::newWindowRequested, web,
                     [](QWebEngineNewWindowRequest& request) {
                         const QUrl url = request.requestedUrl();
                         // A script that opens windows by itself could start browser after
                         // browser, and a local file or another scheme could start a program.
                         if (!request.isUserInitiated() ||
                             (url.scheme() != u"http" && url.scheme() != u"https"))
                             return;
                         Maker::OpenUrl(url);
                     });
}

} // namespace HomePage
